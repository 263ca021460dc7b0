/*
 * Starts programs through posix_spawnp with an argument vector and tells whether a process is
 * alive. Both ways of starting share the argv conversion; one returns at once with the id, the
 * other drains the child's stdout first and then reaps it.
 */
#include "platform/process.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// The pointers refer to the strings in argv, which must stay alive and unchanged until the spawn
// call returns. The final null ends the list for exec.
std::vector<char*> ToArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

} // namespace

int SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty()) return -1;
    std::vector<char*> args = ToArgv(argv);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that it outlives us and gets none of our terminal signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group with its own id.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int RunAndWait(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty()) return -1;
    std::vector<char*> args = ToArgv(argv);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        // The duplicate loses the close-on-exec flag, so the child keeps only its stdout, not the
        // two pipe descriptors.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read below would never see end of file.
    if (output) close(pipeFds[1]);
    if (rc != 0) {
        if (output) close(pipeFds[0]);
        return -1;
    }
    // Reading comes before waitpid, because a child that fills the pipe blocks until someone reads
    // it.
    if (output) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                output->append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target[0] == '-') return false; // never an option to the opener
    return SpawnDetached({"xdg-open", target}) > 0;
}

bool ProcessRuns(int pid)
{
    // Signal 0 only tests for existence; EPERM means that the process exists but belongs to
    // someone else.
    if (pid <= 0 || (kill(pid_t(pid), 0) != 0 && errno != EPERM)) return false;
    // A killed process that is not reaped yet still answers kill(); its state says it is gone.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The name stands in parentheses and may itself hold spaces or ")", so the last one counts:
    // "12 (a) b) Z 1" gives state Z.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return true;
    const char state = stat[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

} // namespace plat
