// The studio's resident size at its main window: the built program starts offscreen with an
// empty home folder, and eight seconds later (the window is up and idle) the sizes are read
// from /proc. Aim: "rss_mb" under 50.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

// A field of /proc/<pid>/status in kB; -1 when the process is gone.
long StatusKb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == field + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

void BM_StudioResidentAtMainWindow(benchmark::State& State)
{
    const std::filesystem::path studio =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tolvane";
    if (!std::filesystem::exists(studio)) return State.SkipWithError("build the tolvane target first");
    char home[] = "/tmp/tlv_startup_XXXXXX";
    if (!mkdtemp(home)) return State.SkipWithError("no temporary home folder");
    long rss = 0, anon = 0;
    for (auto _ : State) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home, 1);
        const std::string path = studio.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) return State.SkipWithError("the studio does not start");
        // The main window is up and idle well within this.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < until && StatusKb(pid, "VmRSS") >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rss = StatusKb(pid, "VmRSS");
        anon = StatusKb(pid, "RssAnon");
        kill(pid, SIGINT);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    std::filesystem::remove_all(home);
    State.counters["rss_mb"] = double(rss) / 1024.0;
    State.counters["anon_mb"] = double(anon) / 1024.0;
}

} // namespace

BENCHMARK(BM_StudioResidentAtMainWindow)->Unit(benchmark::kSecond)->Iterations(1);
