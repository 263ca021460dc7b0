// Preloaded by scripts/tsan. Qt is not built with the sanitizer, and its own threads (the
// painter's thread pool, D-Bus) are ordered by futexes the sanitizer cannot see, so every
// block they share with the GUI thread would look raced. None of our code runs on a thread
// Qt starts, so the sanitizer ignores the memory accesses of those threads alone; the GUI
// thread, the audio thread and every other thread of ours stay checked in full. In programs
// without the sanitizer it only forwards.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

void __tsan_ignore_thread_begin(void) __attribute__((weak));
void __tsan_ignore_thread_end(void) __attribute__((weak));

typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct Start {
    void* (*Routine)(void*);
    void* Arg;
};

static void* IgnoredStart(void* p)
{
    struct Start start = *(struct Start*)p;
    free(p);
    __tsan_ignore_thread_begin();
    void* result = start.Routine(start.Arg);
    // A thread that ends inside an ignore is reported.
    __tsan_ignore_thread_end();
    return result;
}

// Whether the code at that address is in one of Qt's libraries.
static int InQt(void* address)
{
    Dl_info info;
    return dladdr(address, &info) && info.dli_fname && strstr(info.dli_fname, "/libQt6");
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    static Create real;
    if (!real) real = (Create)dlsym(RTLD_NEXT, "pthread_create");
    if (!__tsan_ignore_thread_begin || !__tsan_ignore_thread_end || !InQt(__builtin_return_address(0))) return real(thread, attr, routine, arg);
    struct Start* start = malloc(sizeof *start);
    if (!start) return real(thread, attr, routine, arg);
    start->Routine = routine;
    start->Arg = arg;
    const int result = real(thread, attr, IgnoredStart, start);
    if (result != 0) free(start);
    return result;
}
