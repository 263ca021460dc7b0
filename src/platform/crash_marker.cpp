#include "platform/crash_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/cycle_counter.h"
#include "platform/log.h"

namespace plat {

namespace {

thread_local const char* tRunning = nullptr;
thread_local bool tAudio = false;

// The threads' marks as the other threads see them: a thread takes a slot with its first
// plug-in call and frees it when it ends.
constexpr size_t kSlots = 64;
std::atomic<const char*> gSlots[kSlots];
std::atomic<bool> gTaken[kSlots];
// For audio threads: when the outermost plug-in call began (monotonic ns), 0 outside one.
std::atomic<int64_t> gSince[kSlots];
std::atomic<bool> gAudio[kSlots];

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
// The thread's slot: its index in a plain thread-local, so that a card's call reaches it without
// the check a thread-local object with a constructor costs on every use; the owner, made once
// a thread when it takes its slot, frees it when the thread ends.
constexpr int kNoSlotYet = -2;
constinit thread_local int tSlotIndex = kNoSlotYet;
struct SlotOwner {
    ~SlotOwner()
    {
        const int index = tSlotIndex;
        if (index < 0) return;
        gSlots[index].store(nullptr);
        gSince[index].store(0);
        gAudio[index].store(false);
        gTaken[index].store(false);
        // Calls made while the thread ends take no slot again.
        tSlotIndex = -1;
    }
};
thread_local SlotOwner tSlotOwner;

[[gnu::noinline]] int TakeSlot()
{
    tSlotIndex = -1;
    for (size_t i = 0; i < kSlots; ++i)
        if (bool free = false; gTaken[i].compare_exchange_strong(free, true)) {
            tSlotIndex = int(i);
            break;
        }
    // Made now, so that its end frees the slot with the thread.
    [[maybe_unused]] SlotOwner& owner = tSlotOwner;
    return tSlotIndex;
}

struct Slot {
    static int Index()
    {
        const int index = tSlotIndex;
        return index != kNoSlotYet ? index : TakeSlot();
    }
    static void Set(const char* Path)
    {
        // Once per card call on the audio thread: a plain store, no fence.
        if (const int index = Index(); index >= 0) gSlots[index].store(Path, std::memory_order_release);
    }
    static void Began(int64_t Ns)
    {
        if (const int index = Index(); index >= 0) gSince[index].store(Ns, std::memory_order_relaxed);
    }
};

// Filled before the handlers go in; the handler reads them only.
char gFile[4096];
char gTemporary[4096 + 8];
char gMarker[64];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];

std::mutex gCrashedLock;
std::string gCrashed;
std::string gHung;

void WriteAll(int Fd, const char* Text)
{
    size_t left = std::strlen(Text);
    while (left > 0) {
        const ssize_t n = write(Fd, Text, left);
        if (n <= 0) return;
        Text += n;
        left -= size_t(n);
    }
}

// Only async-signal-safe calls. The previous action goes back in place: a fault happens again
// when the instruction runs again, and a sent signal is sent once more, so the process ends as
// it would have.
void OnFatalSignal(int Signal, siginfo_t* Info, void*)
{
    if (const char* plugin = tRunning; plugin && *plugin) {
        const int fd = open(gTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            WriteAll(fd, gMarker);
            WriteAll(fd, "\n");
            WriteAll(fd, plugin);
            WriteAll(fd, "\n");
            close(fd);
            rename(gTemporary, gFile);
        }
    }
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == Signal) sigaction(Signal, &gPrevious[i], nullptr);
    if (!Info || Info->si_code <= 0) raise(Signal);
}

std::string Canonical(const std::string& Path)
{
    // A built-in card's library name is no path.
    if (Path.find('/') == std::string::npos) return Path;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(Path, ec);
    return ec ? Path : p.string();
}

// What the crash handler writes, written by the watchdog for a plug-in that does not return.
void WriteHangMark(const char* Plugin)
{
    if (!*gFile) return;
    const int fd = open(gTemporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    WriteAll(fd, gMarker);
    WriteAll(fd, "\n");
    WriteAll(fd, Plugin);
    WriteAll(fd, "\n");
    const bool written = fsync(fd) == 0;
    close(fd);
    if (written) rename(gTemporary, gFile);
}

void WatchLoop(std::chrono::milliseconds Limit)
{
    const int64_t limitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Limit).count();
    const auto step = std::max(std::chrono::milliseconds(10), Limit / 8);
    int64_t reported[kSlots] = {};
    for (;;) {
        std::this_thread::sleep_for(step);
        const int64_t now = MonotonicNs();
        for (size_t i = 0; i < kSlots; ++i) {
            const int64_t since = gSince[i].load(std::memory_order_relaxed);
            if (!gAudio[i].load(std::memory_order_relaxed) || since == 0 || now - since <= limitNs ||
                reported[i] == since)
                continue;
            const char* plugin = gSlots[i].load(std::memory_order_acquire);
            if (!plugin || !*plugin) continue;
            reported[i] = since;
            const std::string name = plugin;
            {
                std::lock_guard lock(gCrashedLock);
                if (gHung == name) continue;
                gHung = name;
            }
            WriteHangMark(name.c_str());
            LogLine("The audio thread is stuck in " + name + ": the next start offers its songs without it");
        }
    }
}

bool Outermost(const char* Previous) { return !Previous || !*Previous; }

} // namespace

RunningPlugin::RunningPlugin(const char* Path) : previous_(tRunning)
{
    tRunning = Path;
    Slot::Set(Path);
    // The coarse clock: a few nanoseconds a card instead of a full read, the start a timer tick
    // early at most, nothing beside a hang limit of seconds.
    if (tAudio && Outermost(previous_) && !Outermost(Path)) Slot::Began(CoarseSteadyNs());
}

RunningPlugin::~RunningPlugin()
{
    tRunning = previous_;
    Slot::Set(previous_);
    if (tAudio && Outermost(previous_)) Slot::Began(0);
}

void MarkAudioThread()
{
    if (tAudio) return;
    tAudio = true;
    if (const int index = Slot::Index(); index >= 0) gAudio[index].store(true);
}

void WatchForHangs(std::chrono::milliseconds Limit)
{
    static std::once_flag started;
    std::call_once(started, [Limit] { std::thread(WatchLoop, Limit).detach(); });
}

std::string HungPlugin()
{
    std::lock_guard lock(gCrashedLock);
    return gHung;
}

std::string PluginRunningElsewhere()
{
    for (size_t i = 0; i < kSlots; ++i)
        if (int(i) != tSlotIndex)
            if (const char* path = gSlots[i].load(std::memory_order_acquire); path && *path) return path;
    return {};
}

void ArmCrashMarker(const std::string& File, const std::string& Marker)
{
    static std::once_flag armed;
    if (File.empty() || File.size() >= sizeof(gFile) || Marker.size() >= sizeof(gMarker)) return;
    std::call_once(armed, [&] {
        std::snprintf(gFile, sizeof(gFile), "%s", File.c_str());
        std::snprintf(gTemporary, sizeof(gTemporary), "%s.crash", File.c_str());
        std::snprintf(gMarker, sizeof(gMarker), "%s", Marker.c_str());
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &action, &gPrevious[i]);
    });
}

std::string PluginNamedInMarker(const std::string& Content)
{
    const size_t start = Content.find('\n');
    if (start == std::string::npos) return {};
    const size_t end = Content.find('\n', start + 1);
    if (end == std::string::npos) return {};
    return Content.substr(start + 1, end - start - 1);
}

void RememberCrashedPlugin(const std::string& Path)
{
    std::lock_guard lock(gCrashedLock);
    gCrashed = Path.empty() ? std::string() : Canonical(Path);
}

bool CrashedIn(const std::string& Path)
{
    std::lock_guard lock(gCrashedLock);
    return !gCrashed.empty() && !Path.empty() && Canonical(Path) == gCrashed;
}

void ForgetCrashedPlugin() { RememberCrashedPlugin({}); }

} // namespace plat
