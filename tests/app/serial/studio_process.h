#pragma once

// The real studio program run from a test: where it is, the processes xvfb-run starts for it
// and waiting on them with a deadline.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>

#include "platform/process.h"

namespace app {

inline std::string StudioProgram()
{
    // The test programs are built in tests/ below the studio's build folder.
    std::error_code e;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", e);
    return (self.parent_path().parent_path() / "tolvane").string();
}

// A process that xvfb-run started (its direct child), by its name in parentheses.
inline pid_t Child(pid_t wrapper, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (stat >> pid >> comm >> state >> parent && parent == wrapper && comm == name) return std::stoi(pid);
    }
    return 0;
}

// Polls until pred holds; false when it still does not after about 30 seconds.
template <typename Pred> bool WaitUntil(Pred pred)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 600; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Starts the studio under xvfb-run; the display it got and its X authority go to displayFile,
// for looking at its windows. Returns xvfb-run's process id.
inline pid_t StartStudio(const std::string& program, const std::string& displayFile)
{
    return plat::SpawnDetached(
        {"xvfb-run", "-a", "sh", "-c", "echo \"$DISPLAY $XAUTHORITY\" > \"$1\"; exec \"$0\"", program, displayFile});
}

// The wrapper's exit code; a studio that does not end is killed and gives -1.
inline int WaitForEnd(pid_t wrapper, pid_t studio)
{
    int status = 0;
    if (!WaitUntil([&] { return waitpid(wrapper, &status, WNOHANG) == wrapper; })) {
        if (studio) kill(studio, SIGKILL);
        waitpid(wrapper, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends the studio a signal and waits for its end, as WaitForEnd.
inline int StopStudio(pid_t wrapper, int signal)
{
    pid_t studio = 0;
    WaitUntil([&] { return (studio = Child(wrapper, "(tolvane)")) != 0; });
    if (studio) kill(studio, signal);
    return WaitForEnd(wrapper, studio);
}

} // namespace app
