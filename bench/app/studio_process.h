#pragma once

// The built studio as the benchmarks start it: offscreen, its output dropped, in a new home.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_app {

// The tolvane program beside the benchmark programs' folder; empty when it was not built.
inline std::filesystem::path StudioProgram()
{
    const std::filesystem::path studio =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tolvane";
    return std::filesystem::exists(studio) ? studio : std::filesystem::path{};
}

// A new empty home folder for the studios this process starts: HOME names it, the XDG folders
// fall back to their places in it (the runtime folder too, so no other running studio takes part)
// and the programs run offscreen. Removed with the object.
class FreshHome {
public:
    FreshHome()
    {
        char name[] = "/tmp/tlv_startup_XXXXXX";
        if (!mkdtemp(name)) return;
        path_ = name;
        const std::string runtime = path_ + "/run";
        mkdir(runtime.c_str(), 0700);
        setenv("HOME", path_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            unsetenv(v);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~FreshHome()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    // Empty when it could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class StudioProcess {
public:
    // Starts the studio with this process's environment (a FreshHome's); with ReadyNotice it
    // tells through a pipe when its main window is up and the event loop first waits. With
    // IgnoreInterrupt it ignores Ctrl+C until it takes end signals itself.
    StudioProcess(const std::filesystem::path& Studio, bool ReadyNotice, bool IgnoreInterrupt = false)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("TLV_READY_FD=")) env.emplace_back(*e);
        int ready[2] = {-1, -1};
        if (ReadyNotice) {
            if (pipe2(ready, O_CLOEXEC) != 0) return;
            env.push_back("TLV_READY_FD=" + std::to_string(kReadyFd));
        }
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string path = Studio.string();
        char* argv[] = {path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (ReadyNotice) posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
        // An ignored signal stays ignored across the spawn.
        struct sigaction ignore = {};
        struct sigaction before = {};
        ignore.sa_handler = SIG_IGN;
        if (IgnoreInterrupt) sigaction(SIGINT, &ignore, &before);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        if (IgnoreInterrupt) sigaction(SIGINT, &before, nullptr);
        posix_spawn_file_actions_destroy(&actions);
        if (ReadyNotice) {
            close(ready[1]);
            readyFd_ = ready[0];
        }
    }
    ~StudioProcess()
    {
        Stop();
        if (readyFd_ >= 0) close(readyFd_);
    }
    StudioProcess(const StudioProcess&) = delete;
    StudioProcess& operator=(const StudioProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits for the ready line; false when the studio ended or stayed silent until Timeout.
    bool WaitReady(std::chrono::milliseconds Timeout)
    {
        if (readyFd_ < 0) return false;
        pollfd p{readyFd_, POLLIN, 0};
        if (poll(&p, 1, int(Timeout.count())) != 1) return false;
        char line[8] = {};
        return read(readyFd_, line, sizeof line) == 6 && std::string(line, 6) == "ready\n";
    }

    // Asks it to end as a terminal's Ctrl+C does; ends it when it does not end within five seconds.
    void Stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }

    // Ends it as soon as it takes end signals, which also answers the questions it asks until
    // then with their cancel side; false when it did not end cleanly within Timeout.
    bool EndEarly(std::chrono::milliseconds Timeout)
    {
        const auto until = std::chrono::steady_clock::now() + Timeout;
        int status = 0;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            kill(pid_, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
        return false;
    }

private:
    static constexpr int kReadyFd = 3;
    pid_t pid_ = 0;
    int readyFd_ = -1;
};

// The first start in a new home asks for the data folder and the sound setup before any window
// shows; ending it at once takes the proposed folder and the default setup, as a user does who
// cancels both. False when it did not end cleanly.
inline bool AnswerFirstStart(const std::filesystem::path& Studio)
{
    StudioProcess first(Studio, false, true);
    return first.Started() && first.EndEarly(std::chrono::seconds(30));
}

// A field of /proc/<pid>/status in kB; -1 when the process is gone.
inline long StatusKb(pid_t Pid, const std::string& Field)
{
    std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == Field + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace bench_app
