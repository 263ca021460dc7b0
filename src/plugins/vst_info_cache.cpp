#include "plugins/vst_info_cache.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "plugins/vst_plugin.h"

extern char** environ;

namespace cards {

std::atomic<int32_t> VstProbeTimeoutSeconds{20};
std::atomic<int32_t> VstProbeCount{0};

namespace {
constexpr const char* kSection = "PLUGINFO";
// An answer longer than this is not the probe's.
constexpr size_t kMaxAnswer = 4096;

std::mutex& SettingsMutex()
{
    static std::mutex m;
    return m;
}
std::string& ProbeOverride()
{
    static std::string s;
    return s;
}
std::string& FolderOverride()
{
    static std::string s;
    return s;
}

uint64_t Fnv1a(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

int64_t ModifiedNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }
} // namespace

std::string VstProbeProgram()
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    if (!ProbeOverride().empty()) return ProbeOverride();
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "tlv_vst_probe").string();
}

void SetVstProbeProgram(const std::string& Path)
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    ProbeOverride() = Path;
}

std::string VstInfoFolder()
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    if (!FolderOverride().empty()) return FolderOverride();
    const std::string folder = fnd::DataPath("FXPlugFilesInfo");
    return folder.empty() ? folder : folder + "/";
}

void SetVstInfoFolder(const std::string& Folder)
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    FolderOverride() = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

std::string VstInfoFile(const std::string& Path)
{
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(Path, ec), ec);
    if (ec) real = Path;
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(real.string())));
    const std::string folder = VstInfoFolder();
    if (folder.empty()) return {}; // no data folder: nothing is cached
    return folder + std::filesystem::path(Path).stem().string() + "-" + hash + ".pli";
}

std::string FormatProbeAnswer(const TVSTDllInfo& Info)
{
    if (!Info.IsVST) return "0\n";
    std::string name = Info.Name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return std::string("1\t") + (Info.IsSynth ? "1" : "0") + "\t" + name + "\n";
}

bool ParseProbeAnswer(const std::string& Text, TVSTDllInfo& Info)
{
    Info = TVSTDllInfo{};
    if (Text.size() < 5 || Text.compare(0, 2, "1\t") != 0 || Text[3] != '\t' || (Text[2] != '0' && Text[2] != '1') ||
        Text.back() != '\n')
        return false;
    Info.IsVST = true;
    Info.IsSynth = Text[2] == '1';
    Info.Name = Text.substr(4, Text.size() - 5);
    return Info.Name.find('\n') == std::string::npos;
}

bool ProbeVstLibrary(const std::string& Path, TVSTDllInfo& Info)
{
    Info = TVSTDllInfo{};
    ++VstProbeCount;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = VstProbeProgram();
    std::string arg0 = program, arg1 = Path;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string answer;
    bool overflow = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(VstProbeTimeoutSeconds.load());
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[512];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buf, size_t(n));
        if (answer.size() > kMaxAnswer) {
            overflow = true;
            break;
        }
        // One line is the whole answer; a helper the library started may hold the pipe open.
        if (answer.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    // The probe closes its output before it unloads the library and ends; it gets the rest of
    // the time for that. One still running then hangs or talks too much: it is stopped.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && !overflow && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    if (overflow || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return ParseProbeAnswer(answer, Info);
}

void GetVSTInfo(const std::string& Path, TVSTDllInfo& Info)
{
    Info = TVSTDllInfo{};
    struct stat st {};
    const bool exists = stat(Path.c_str(), &st) == 0;
    const std::string size = exists ? std::to_string(int64_t(st.st_size)) : "0";
    const std::string mtime = exists ? std::to_string(ModifiedNs(st)) : "0";
    const std::string file = VstInfoFile(Path);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        plat::IniFile ini(file);
        if (ini.ReadString(kSection, "OLDSIZE", "") == size && ini.ReadString(kSection, "MTIME", "") == mtime) {
            Info.IsVST = ini.ReadBool(kSection, "ISVST", false);
            Info.IsSynth = ini.ReadBool(kSection, "ISSYNTH", false);
            Info.Name = ini.ReadString(kSection, "NAME", "XPlugin");
            return;
        }
    }
    if (!ProbeVstLibrary(Path, Info)) Info = TVSTDllInfo{};
    if (file.empty()) return;
    std::filesystem::create_directories(VstInfoFolder(), ec);
    plat::IniFile ini(file);
    plat::IniFile::Batch batch(ini);
    ini.WriteBool(kSection, "ISVST", Info.IsVST);
    ini.WriteBool(kSection, "ISSYNTH", Info.IsSynth);
    ini.WriteString(kSection, "NAME", Info.IsVST ? Info.Name : std::string());
    ini.WriteString(kSection, "OLDSIZE", size);
    ini.WriteString(kSection, "MTIME", mtime);
    batch.End();
}

} // namespace cards
