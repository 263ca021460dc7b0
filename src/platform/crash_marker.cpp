#include "platform/crash_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace plat {

namespace {

thread_local const char* tRunning = nullptr;

// The threads' marks as the other threads see them: a thread takes a slot with its first
// plug-in call and frees it when it ends.
constexpr size_t kSlots = 64;
std::atomic<const char*> gSlots[kSlots];
std::atomic<bool> gTaken[kSlots];
struct Slot {
    int index = -1;
    Slot()
    {
        for (size_t i = 0; i < kSlots; ++i)
            if (bool free = false; gTaken[i].compare_exchange_strong(free, true)) {
                index = int(i);
                break;
            }
    }
    ~Slot()
    {
        if (index < 0) return;
        gSlots[index].store(nullptr);
        gTaken[index].store(false);
    }
    void Set(const char* Path)
    {
        // Once per card call on the audio thread: a plain store, no fence.
        if (index >= 0) gSlots[index].store(Path, std::memory_order_release);
    }
};
thread_local Slot tSlot;

// Filled before the handlers go in; the handler reads them only.
char gFile[4096];
char gTemporary[4096 + 8];
char gMarker[64];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];

std::mutex gCrashedLock;
std::string gCrashed;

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

} // namespace

RunningPlugin::RunningPlugin(const char* Path) : previous_(tRunning)
{
    tRunning = Path;
    tSlot.Set(Path);
}

RunningPlugin::~RunningPlugin()
{
    tRunning = previous_;
    tSlot.Set(previous_);
}

std::string PluginRunningElsewhere()
{
    for (size_t i = 0; i < kSlots; ++i)
        if (int(i) != tSlot.index)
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
