/*
 * Replaces a file whole: the new content is built in a temporary file beside the target and then
 * renamed over it. The constructor refuses read-only targets, has the folder swept on its first
 * use, and creates, locks and sets the mode of the temporary; writing works on its descriptor, and
 * Commit flushes, closes, asks the watch and renames. Fail latches the first error; Write, SetSize
 * and Commit test it, so callers may check only the result of Commit. The installed watch and the
 * set of swept folders are shared by all writers of the process.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Not owned: nothing here deletes the watch, so it must stay alive while a save may still call it.
std::atomic<AtomicWriteWatch*> gWatch{nullptr};

AtomicWriteWatch* Watch() { return gWatch.load(std::memory_order_acquire); }

// Gives "." for "a.txt", "/" for "/a.txt" and "/x" for "/x/a.txt". The root case is apart because
// cutting at position 0 would leave an empty name.
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Mark and suffix length must match the ".tmp-XXXXXX" template in the AtomicFileWriter
// constructor, or the sweep no longer recognises its own leftovers.
constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempSuffix = 6;

// An empty temporary made since then may belong to a save of this process that has not locked
// it yet.
const time_t gProcessStart = time(nullptr);

// Tests the name from its end. "song.wav.tmp-a1B2c3" has 19 characters, so the mark is looked for
// at 19 - 6 - 5 = 8. A name of 11 characters or fewer has nothing before the mark and is rejected.
bool IsTemporaryName(std::string_view name)
{
    if (name.size() <= kTempMark.size() + kTempSuffix) return false;
    const size_t mark = name.size() - kTempSuffix - kTempMark.size();
    if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
    for (char c : name.substr(name.size() - kTempSuffix))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// The first save into a folder in this process sweeps what crashed saves left there.
void SweepOnce(const std::string& folder)
{
    // Never destroyed: saves still run from exit handlers (the session marker).
    static std::mutex& lock = *new std::mutex;
    static std::set<std::string>& swept = *new std::set<std::string>;
    {
        // The lock covers only the set, not the sweep, so a slow folder does not hold up saves
        // into others. A second save into the same folder goes on without waiting for the sweep to
        // end.
        const std::lock_guard<std::mutex> hold(lock);
        if (!swept.insert(folder).second) return;
    }
    CleanStrayTemporaries(folder);
}

} // namespace

bool IsReadOnlyFile(const std::string& fileName)
{
    // A missing target or one that is not a regular file counts as writable, so new files can be
    // created. stat follows links: the file a link points to decides.
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The superuser may write anything: the mode alone says what the user meant.
    return (st.st_mode & 0222) == 0 || access(fileName.c_str(), W_OK) != 0;
}

int CleanStrayTemporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const std::string path = (folder == "/" ? folder : folder + "/") + entry->d_name;
        struct stat st {};
        // lstat and O_NOFOLLOW keep the sweep to regular files: a link with a fitting name is left
        // alone.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A save locks its temporary before it writes a byte: one with bytes and no lock is
        // left by a save that ended, whenever that was.
        if (st.st_size == 0 && st.st_mtime >= gProcessStart) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A save still running elsewhere holds its temporary locked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0) ++removed;
        // Closing also drops the lock taken above, which is held across the unlink.
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // errno is read before close can change it.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    close(fd);
    return ok;
}

AtomicFileWriter::AtomicFileWriter(std::string target, FileSync sync)
    : target_(std::move(target)), temp_(target_ + ".tmp-XXXXXX"), sync_(sync)
{
    // A rename needs write permission on the folder, not on the file, so without this test a
    // read-only target would be replaced. Clearing temp_ tells the destructor that there is
    // nothing to remove.
    if (IsReadOnlyFile(target_)) {
        Fail(EACCES);
        temp_.clear();
        return;
    }
    SweepOnce(FolderOf(target_));
    // mkostemp overwrites the six X's inside temp_ with the name it chose.
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
        temp_.clear();
        return;
    }
    flock(fd_, LOCK_EX | LOCK_NB);
    // Keep the permissions of the file it replaces.
    struct stat st {};
    // mkostemp creates the file readable and writable by its owner only, so the mode must be set.
    // fchmod ignores the umask: a new target gets exactly 0644.
    const mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (fchmod(fd_, mode) != 0) Fail(errno);
}

// After Commit all three steps do nothing. Without it, the temporary goes and the watch hears of a
// failed save.
AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
    Finish(false);
}

// Keeps the first reason, since later errors are often just its consequences. Error number 0
// becomes EIO, so that the text never reads like a success.
void AtomicFileWriter::Fail(int err)
{
    if (!failed_) error_ = std::strerror(err ? err : EIO);
    failed_ = true;
}

// Reports to the watch once per writer, and finished_ also shuts out later Write, SetSize and
// Commit calls.
void AtomicFileWriter::Finish(bool ok)
{
    if (finished_) return;
    finished_ = true;
    if (AtomicWriteWatch* watch = Watch()) watch->Finished(target_, ok);
}

int64_t AtomicFileWriter::Write(const void* data, int64_t count)
{
    if (failed_ || finished_ || count <= 0) return 0;
    const auto* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
        // A write that returns 0 sets no errno; without the reset a stale value would be reported
        // as the reason.
        errno = 0;
        const ssize_t n = write(fd_, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stops short without an error ran out of room.
            Fail(errno ? errno : ENOSPC);
            break;
        }
        done += n;
    }
    return done;
}

// Reads at the position that Write and Seek share. A short count means end of file or an error,
// and neither fails the writer.
int64_t AtomicFileWriter::Read(void* data, int64_t count)
{
    if (fd_ < 0 || count <= 0) return 0;
    auto* p = static_cast<char*>(data);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd_, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t AtomicFileWriter::Seek(int64_t offset, SeekFrom from)
{
    if (fd_ < 0) return -1;
    const int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    const off_t r = lseek(fd_, offset, whence);
    if (r < 0) Fail(errno);
    return r < 0 ? -1 : int64_t(r);
}

int64_t AtomicFileWriter::Size() const
{
    struct stat st {};
    return fd_ >= 0 && fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
}

// Leaves the position where it was; bytes added by growing read as zero.
bool AtomicFileWriter::SetSize(int64_t size)
{
    if (failed_ || finished_) return false;
    if (ftruncate(fd_, size) != 0) Fail(errno);
    return !failed_;
}

bool AtomicFileWriter::Commit()
{
    if (finished_) return false;
    const bool durable = sync_ == FileSync::Durable;
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    if (!failed_ && durable && fsync(fd_) != 0) Fail(errno);
    // close can still report a write error, so it is checked before the target is touched. The
    // descriptor is given up either way and must not be closed twice.
    if (fd_ >= 0 && close(fd_) != 0) Fail(errno);
    fd_ = -1;
    AtomicWriteWatch* watch = Watch();
    if (!failed_ && watch && !watch->TemporaryWritten(target_)) Fail(ECANCELED);
    if (!failed_ && rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (failed_) {
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
        Finish(false);
        return false;
    }
    // The temporary name no longer exists after the rename, so the destructor must not try to
    // remove it.
    temp_.clear();
    if (durable && !SyncFolder(FolderOf(target_))) Fail(errno);
    Finish(!failed_);
    return !failed_;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view content, std::string& error, FileSync sync)
{
    AtomicFileWriter writer(fileName, sync);
    // The count can be ignored: a short write latches the failure and Commit returns false. Empty
    // content writes nothing and gives an empty file.
    writer.Write(content.data(), int64_t(content.size()));
    const bool ok = writer.Commit();
    error = ok ? std::string() : writer.Error();
    return ok;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view content, FileSync sync)
{
    std::string error;
    return WriteFileAtomically(fileName, content, error, sync);
}

AtomicWriteWatch* SetAtomicWriteWatch(AtomicWriteWatch* watch)
{
    // The release half publishes a fully built watch to the acquire load in Watch; the acquire
    // half does the same for the one handed back.
    return gWatch.exchange(watch, std::memory_order_acq_rel);
}

} // namespace plat
