/*
 * Tells whether a library is a VST plug-in, first from an INI file kept for that library and
 * otherwise by running a probe program as a child process. GetVSTInfo takes the library's size and
 * time, asks ReadCache, and on a miss calls ProbeVstLibrary and stores the verdict under the stamp
 * it took beforehand. FormatProbeAnswer and ParseProbeAnswer are the two ends of the one-line
 * answer and have to change together. The two overrides share a mutex that is not recursive, so
 * VstProbeProgram and VstInfoFolder must not be called while it is held.
 */
#include "plugins/vst_info_cache.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "plugins/vst_plugin.h"

extern char** environ;

std::string VstFaultText(uint8_t Fault)
{
    switch (Fault) {
    case kVstFaultCrashed:
        return "crashed while processing a test signal";
    case kVstFaultHung:
        return "hung while processing a test signal";
    default:
        return {};
    }
}

namespace cards {

std::atomic<int32_t> VstProbeTimeoutSeconds{20};
std::atomic<int32_t> VstProbeCount{0};

namespace {
constexpr const char* kSection = "PLUGINFO";
// An answer longer than this is not the probe's.
constexpr size_t kMaxAnswer = 4096;

// A static inside the function is built on first use, so static initializers elsewhere can already
// call the setters.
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

// Unsigned overflow wraps, and the hash relies on it. Both numbers end up in the cache file names:
// changing one makes the existing entries impossible to find.
uint64_t Fnv1a(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020. Two writes within one
// second still differ where the file system records that finely.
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

// A folder that is not empty ends in "/", because VstInfoFile simply appends the file name. Empty
// means there is no place for a cache.
std::string VstInfoFolder()
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    if (!FolderOverride().empty()) return FolderOverride();
    const std::string folder = fnd::DataPath("FXPlugFilesInfo");
    return folder.empty() ? folder : folder + "/";
}

// An empty Folder brings the default back; "/tmp/x" is stored as "/tmp/x/".
void SetVstInfoFolder(const std::string& Folder)
{
    std::lock_guard<std::mutex> g(SettingsMutex());
    FolderOverride() = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

// A library "foo.so" gives "foo-", 16 hex digits and ".pli" in the cache folder. One that cannot
// be examined is keyed by its path alone.
std::string VstInfoFile(const std::string& Path)
{
    std::error_code ec;
    // Symbolic links are resolved first, so two links to one library share an entry.
    auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(Path, ec), ec);
    if (ec) real = Path;
    // The file itself is the key: another file of the same name, or this one changed, has an
    // entry of its own and never meets a stale one.
    std::string key = real.string();
    if (struct stat st {}; stat(real.c_str(), &st) == 0)
        key += "\n" + std::to_string(int64_t(st.st_size)) + "\n" + std::to_string(ModifiedNs(st));
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
    const std::string folder = VstInfoFolder();
    if (folder.empty()) return {}; // no data folder: nothing is cached
    return folder + real.stem().string() + "-" + hash + ".pli";
}

// A plug-in "Foo" that is a synth, without fixed blocks and with fault 0, gives
// "1\t1\t0\t0\tFoo\n".
std::string FormatProbeAnswer(const TVSTDllInfo& Info)
{
    if (!Info.IsVST) return "0\n";
    std::string name = Info.Name;
    // A line end inside the name would cut the answer short, so control characters become blanks.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    // The limit keeps the fault within what ParseProbeAnswer accepts.
    return std::string("1\t") + (Info.IsSynth ? "1" : "0") + "\t" + (Info.FixedBlocks ? "1" : "0") + "\t" +
           char('0' + std::min<uint8_t>(Info.Fault, kVstFaultHung)) + "\t" + name + "\n";
}

// Reads by fixed positions: flags at 2 and 4, the fault at 6, the name from 8 up to the final line
// end. In "1\t1\t0\t0\tFoo\n", 12 characters, the name is the 12 - 9 = 3 characters from 8. The
// size test comes first so that the indexing stays in range; 9 characters mean an empty name. The
// answer "0\n" is refused here, so ProbeVstLibrary tests for it beforehand.
bool ParseProbeAnswer(const std::string& Text, TVSTDllInfo& Info)
{
    Info = TVSTDllInfo{};
    const auto flag = [&Text](size_t at) { return Text[at] == '0' || Text[at] == '1'; };
    if (Text.size() < 9 || Text.compare(0, 2, "1\t") != 0 || !flag(2) || Text[3] != '\t' || !flag(4) ||
        Text[5] != '\t' || Text[6] < '0' || Text[6] > '0' + kVstFaultHung || Text[7] != '\t' || Text.back() != '\n')
        return false;
    Info.IsVST = true;
    Info.IsSynth = Text[2] == '1';
    Info.FixedBlocks = Text[4] == '1';
    Info.Fault = uint8_t(Text[6] - '0');
    Info.Name = Text.substr(8, Text.size() - 9);
    return Info.Name.find('\n') == std::string::npos;
}

ChildRun RunChild(const std::vector<std::string>& Argv, size_t MaxOutput, bool OneLine, std::chrono::milliseconds Limit)
{
    ChildRun run;
    if (Argv.empty()) return run;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of other children; the copy made on the child's
    // standard output does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.StartError = errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn wants writable strings, so argv points into this copy, which must not change
    // until the call is done.
    std::vector<std::string> args = Argv;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end left open in the parent, read would never see the end of the child's output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        run.StartError = rc;
        return run;
    }
    run.Started = true;
    // One deadline covers both the reading and the wait for the child's end.
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.Output.append(buf, size_t(n));
        // More than asked for is not the answer; a helper the library started may also hold
        // the pipe open after the line.
        if (run.Output.size() > MaxOutput || (OneLine && run.Output.find('\n') != std::string::npos)) break;
    }
    // Closed before the wait, so a child that goes on writing gets an error instead of blocking on
    // a full pipe.
    close(fds[0]);
    // It gets the rest of the time to end; one still running then hangs and is stopped.
    pid_t ended = 0;
    while ((ended = waitpid(pid, &run.Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    if (ended != pid) {
        // The second wait collects the killed child, so no zombie process is left.
        kill(pid, SIGKILL);
        waitpid(pid, &run.Status, 0);
        run.TimedOut = true;
    }
    return run;
}

// VstProbeCount goes up before the start, so a probe that could not be started counts too. Error
// is written only when the result is false.
bool ProbeVstLibrary(const std::string& Path, TVSTDllInfo& Info, std::string* Error)
{
    Info = TVSTDllInfo{};
    ++VstProbeCount;
    const std::string program = VstProbeProgram();
    const int32_t seconds = VstProbeTimeoutSeconds.load();
    const ChildRun run = RunChild({program, Path}, kMaxAnswer, true, std::chrono::seconds(seconds));
    // The answer counts, not how the probe ended: a sanitizer may fail it at exit for a
    // plug-in's own leaks.
    if (run.Output == "0\n") return true;
    if (ParseProbeAnswer(run.Output, Info)) return true;
    // A refused answer may have filled some fields already.
    Info = TVSTDllInfo{};
    // TimedOut is tested before the signal: a probe killed at the limit also ended by a signal and
    // would otherwise be reported as a crash.
    if (Error) {
        const std::string what = "The VST plug-in \"" + Path + "\" cannot be checked: ";
        if (!run.Started)
            *Error = what + "the helper program \"" + program + "\" cannot be started (" +
                     std::strerror(run.StartError) + ").";
        else if (run.TimedOut)
            *Error = what + "it did not finish loading within " + std::to_string(seconds) + " seconds.";
        else if (WIFSIGNALED(run.Status))
            *Error = what + "it crashed while loading (signal " + std::to_string(WTERMSIG(run.Status)) + ").";
        else
            *Error = what + "the check ended without an answer (exit code " +
                     std::to_string(WIFEXITED(run.Status) ? WEXITSTATUS(run.Status) : -1) + ").";
    }
    return false;
}

namespace {
// Kept as text because it is compared with the INI values as text. A file that cannot be examined
// keeps "0" for both.
struct FileStamp {
    std::string Size = "0", Time = "0";
};
FileStamp StampOf(const std::string& Path)
{
    struct stat st {};
    FileStamp stamp;
    if (stat(Path.c_str(), &st) == 0) {
        stamp.Size = std::to_string(int64_t(st.st_size));
        stamp.Time = std::to_string(ModifiedNs(st));
    }
    return stamp;
}

// A missing stamp reads as "", which never equals a real one, since that is at least "0". Info is
// changed only after all checks have passed.
bool ReadCache(const std::string& File, const FileStamp& Stamp, TVSTDllInfo& Info)
{
    std::error_code ec;
    if (!std::filesystem::exists(File, ec)) return false;
    plat::IniFile ini(File);
    // An entry from before the block check has none of its own: it is made again.
    if (ini.ReadString(kSection, "OLDSIZE", "") != Stamp.Size || ini.ReadString(kSection, "MTIME", "") != Stamp.Time ||
        !ini.ValueExists(kSection, "FIXEDBLOCKS") || !ini.ValueExists(kSection, "FAULT"))
        return false;
    const int32_t fault = ini.ReadInteger(kSection, "FAULT", 0);
    // Checked before the cast to eight bits, which would turn 256 into 0.
    if (fault < kVstFaultNone || fault > kVstFaultHung) return false;
    Info.Fault = uint8_t(fault);
    Info.IsVST = ini.ReadBool(kSection, "ISVST", false);
    Info.IsSynth = ini.ReadBool(kSection, "ISSYNTH", false);
    Info.Name = ini.ReadString(kSection, "NAME", "XPlugin");
    Info.FixedBlocks = ini.ReadBool(kSection, "FIXEDBLOCKS", false);
    return true;
}
} // namespace

// Starts no probe; on a miss Info is left cleared.
bool ReadVstInfoCache(const std::string& Path, TVSTDllInfo& Info)
{
    Info = TVSTDllInfo{};
    return ReadCache(VstInfoFile(Path), StampOf(Path), Info);
}

bool GetVSTInfo(const std::string& Path, TVSTDllInfo& Info, std::string* Error)
{
    Info = TVSTDllInfo{};
    // Taken before the probe: if the library is replaced meanwhile, the entry carries the old
    // stamp and does not match the new file.
    const FileStamp stamp = StampOf(Path);
    const std::string file = VstInfoFile(Path);
    if (ReadCache(file, stamp, Info)) return true;
    if (!ProbeVstLibrary(Path, Info, Error)) return false;
    if (file.empty()) return true; // no data folder: nothing is cached
    std::error_code ec;
    std::filesystem::create_directories(VstInfoFolder(), ec);
    plat::IniFile ini(file);
    plat::IniFile::Batch batch(ini);
    // A library that is not a plug-in is cached as well, with an empty name, so it is not probed
    // on each scan.
    ini.WriteBool(kSection, "ISVST", Info.IsVST);
    ini.WriteBool(kSection, "ISSYNTH", Info.IsSynth);
    ini.WriteString(kSection, "NAME", Info.IsVST ? Info.Name : std::string());
    ini.WriteBool(kSection, "FIXEDBLOCKS", Info.FixedBlocks);
    ini.WriteInteger(kSection, "FAULT", Info.Fault);
    ini.WriteString(kSection, "OLDSIZE", stamp.Size);
    ini.WriteString(kSection, "MTIME", stamp.Time);
    batch.End();
    return true;
}

} // namespace cards
