#include "audiofiles/wave_file_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audiofiles/document_files.h"
#include "audiofiles/riff_text.h"
#include "platform/fpu_state.h"
#include "platform/user_interface.h"

namespace {

constexpr int64_t kEditBlock = 262144;
constexpr int64_t kShiftInPlaceMinGap = 65536;

} // namespace

TWaveFileStream::TWaveFileStream(const std::string& fileName, uint16_t mode)
{
    if (mode == fmWaveCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) throw EFOpenError("Cannot create file " + fileName);
    } else {
        const int access = mode & 3;
        const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
        if (fd_ < 0) throw EFOpenError("Cannot open file " + fileName);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

TWaveFileStream::~TWaveFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

void TWaveFileStream::SetSize(int64_t newSize)
{
    Seek(newSize, soBeginning);
    if (::ftruncate(fd_, newSize) != 0) throw EWriteError(std::strerror(errno));
}

int64_t TWaveFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd_, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

bool TWaveFileStream::Reserve(int64_t bytes)
{
    const int64_t size = Size();
    if (bytes <= size) return true;
    // The size stays: only the blocks are taken. A file system that cannot do this gives no
    // guarantee either way.
    return ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(size), off_t(bytes - size)) == 0 || errno == EOPNOTSUPP;
}

int64_t TWaveFileStream::ReadAt(void* buffer, int64_t count, int64_t offset)
{
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, p + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TWaveFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TWaveFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fd_, offset, whence);
    if (r < 0) throw EStreamError("Seek error");
    return r;
}

int64_t TWaveFileStream::Size()
{
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
}

namespace {

// The edit block cut to whole granules, and never longer than Limit.
int64_t MoveBlock(const TMovedBytes* moved, int64_t limit = kEditBlock)
{
    const int64_t granule = moved ? std::max<int64_t>(moved->Granule, 1) : 1;
    const int64_t block = std::min(kEditBlock, limit);
    return std::max(block / granule * granule, std::min(granule, limit));
}

// Shows the blocks of a move to its watcher on a thread of its own while the move goes on.
// The thread reads each block back from where the move wrote it, which no later write of the
// move touches: a buffer shared with the mover would be pulled from core to core, which costs
// the mover more than the watcher's work. The blocks come far apart for the little work each
// takes, and waking a sleeping thread for each would cost more than that work too: the thread
// spins a while before it sleeps.
class MoveWatcher {
public:
    MoveWatcher(const TMovedBytes* moved, TWaveFileStream& file, int64_t blockBytes) : moved_(moved), file_(file)
    {
        if (!moved_) return;
        buffer_.resize(size_t(blockBytes));
        try {
            // Computed as on the mover's thread, denormal handling included.
            worker_ = std::thread([this, word = plat::ReadMxcsr()] { Show(word); });
        } catch (const std::system_error&) {
            // No thread to be had: each block is shown on the mover's thread instead.
        }
    }
    ~MoveWatcher()
    {
        if (!worker_.joinable()) return;
        Publish(stop_, true);
        worker_.join();
    }
    MoveWatcher(const MoveWatcher&) = delete;
    MoveWatcher& operator=(const MoveWatcher&) = delete;

    // The block Bytes read from From now lies at At. Throws what showing an earlier one threw.
    void Moved(const uint8_t* bytes, int64_t from, int64_t at, int64_t count)
    {
        if (!moved_) return;
        if (!worker_.joinable()) return moved_->Seen(bytes, from, count);
        const int64_t next = handed_.load(std::memory_order_relaxed);
        // Tiny blocks can come faster than they are shown.
        if (next >= kSpans) Await([&] { return shown_.load() > next - kSpans || failed_.load(); });
        if (failed_.load()) std::rethrow_exception(failure_);
        spans_[size_t(next % kSpans)] = {from, at, count};
        Publish(handed_, next + 1);
    }
    // Waits until every block has been shown.
    void Finish()
    {
        if (!worker_.joinable()) return;
        const int64_t handed = handed_.load(std::memory_order_relaxed);
        Await([&] { return shown_.load() >= handed || failed_.load(); });
        if (failed_.load()) std::rethrow_exception(failure_);
    }

private:
    struct Span {
        int64_t From = 0, At = 0, Count = 0;
    };

    // In the order the blocks moved.
    void Show(uint32_t fpuWord)
    {
        plat::FpuStateGuard fpu(fpuWord);
        for (int64_t block = 0;; ++block) {
            Await([&] { return handed_.load() > block || stop_.load(); });
            if (stop_.load()) return;
            const Span s = spans_[size_t(block % kSpans)];
            try {
                if (file_.ReadAt(buffer_.data(), s.Count, s.At) != s.Count)
                    throw EReadError("Cannot read moved data back");
                moved_->Seen(buffer_.data(), s.From, s.Count);
            } catch (...) {
                failure_ = std::current_exception();
                Publish(failed_, true);
                return;
            }
            Publish(shown_, block + 1);
        }
    }

    // A store the other side may sleep on. Stores and loads are sequentially consistent, so
    // either the sleeper finds the new value or the storer finds the sleeper.
    template <class T> void Publish(std::atomic<T>& what, T value)
    {
        what.store(value);
        if (sleepers_.load() == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        woken_.notify_all();
    }
    template <class Done> void Await(const Done& done)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (int spin = 1; !done(); ++spin) {
            __builtin_ia32_pause();
            if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        }
        if (done()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        woken_.wait(lock, done);
        --sleepers_;
    }

    // Longer than a block takes to read and write from the page cache.
    static constexpr std::chrono::microseconds kSpin{2000};
    static constexpr int64_t kSpans = 1024;
    const TMovedBytes* moved_;
    TWaveFileStream& file_;
    Span spans_[kSpans];
    std::vector<uint8_t> buffer_;
    std::atomic<int64_t> handed_{0}, shown_{0};
    std::atomic<bool> failed_{false}, stop_{false};
    std::exception_ptr failure_;
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable woken_;
    std::thread worker_;
};

} // namespace

void DeleteFileRegion(const std::string& fileName, int64_t from, int64_t to, const TMovedBytes* moved)
{
    plat::ProgressStep step(0, "Deleting", "Deleting from " + std::to_string(from) + " to " + std::to_string(to), "",
                            1000);
    TWaveFileStream f(fileName, fmWaveReadWriteExclusive);
    const int64_t size = f.Size();
    to = std::min(to, size);
    if (from < 0 || to <= from) return;
    const int64_t blockBytes = MoveBlock(moved);
    std::vector<uint8_t> buf(static_cast<size_t>(blockBytes));
    MoveWatcher watcher(moved, f, blockBytes);
    int64_t source = to, target = from;
    while (source < size) {
        const int64_t block = std::min(blockBytes, size - source);
        f.Seek(source, soBeginning);
        const int64_t got = f.Read(buf.data(), block);
        f.Seek(target, soBeginning);
        if (got != block || f.Write(buf.data(), block) != block) throw EWriteError("Cannot move data in " + fileName);
        watcher.Moved(buf.data(), source, target, block);
        plat::CurrentUserInterface().Progress(riff::Percent(source + block - from, size - from), "Working...");
        source += block;
        target += block;
    }
    f.SetSize(size - (to - from));
    watcher.Finish();
}

void ShiftFileTail(const std::string& fileName, int64_t at, int64_t to, int32_t bits, const TMovedBytes* moved)
{
    // In place, no block is longer than the gap, so every byte stays in the file until its copy
    // is written; a small gap would take one block per gap's worth of tail (minutes for a frame
    // in an hour), so it goes through a copy of the file instead.
    if (to - at < kShiftInPlaceMinGap) {
        InsertFileSpace(fileName, at, to, bits, moved);
        return;
    }
    TWaveFileStream f(fileName, fmWaveReadWriteExclusive);
    const int64_t size = f.Size();
    if (at < 0 || at >= size || to <= at) return;
    plat::ProgressStep step(0, "Creating space in file", "Creating space in file", "", 1000);
    const int64_t gap = to - at;
    // A full disk stops the edit here, before anything has moved.
    if (!f.Reserve(size + gap)) throw EWriteError("Not enough disk space to insert into " + fileName);
    const int64_t blockBytes = MoveBlock(moved, gap);
    std::vector<uint8_t> buf(static_cast<size_t>(blockBytes));
    MoveWatcher watcher(moved, f, blockBytes);
    // Blocks counted from at, so each holds whole granules; the last one first.
    for (int64_t k = (size - at - 1) / blockBytes; k >= 0; --k) {
        const int64_t source = at + k * blockBytes;
        const int64_t block = std::min(blockBytes, size - source);
        f.Seek(source, soBeginning);
        const int64_t got = f.Read(buf.data(), block);
        f.Seek(source + gap, soBeginning);
        if (got != block || f.Write(buf.data(), block) != block) throw EWriteError("Cannot move data in " + fileName);
        watcher.Moved(buf.data(), source, source + gap, block);
        plat::CurrentUserInterface().Progress(riff::Percent(size - source, size - at), "Working...");
    }
    std::fill(buf.begin(), buf.end(), uint8_t(bits == 8 ? 128 : 0));
    f.Seek(at, soBeginning);
    for (int64_t left = gap; left > 0;) {
        const int64_t block = std::min(blockBytes, left);
        if (f.Write(buf.data(), block) != block) throw EWriteError("Cannot insert space in " + fileName);
        left -= block;
    }
    watcher.Finish();
}

void InsertFileSpace(const std::string& fileName, int64_t at, int64_t to, int32_t bits, const TMovedBytes* moved)
{
    auto f = std::make_unique<TWaveFileStream>(fileName, uint16_t(2));
    const int64_t size = f->Size();
    if (at < 0 || at >= size || to <= at) return;
    const int64_t blockBytes = MoveBlock(moved);
    std::vector<uint8_t> buf(static_cast<size_t>(blockBytes));
    plat::ProgressStep step(0, "Creating space in file", "Creating space in file", "", 1000);

    bool ok = true;
    {
        files::TSafeFileStream out(fileName);
        ok = CopyFileRange(*f, 0, at, out);
        std::fill(buf.begin(), buf.end(), uint8_t(bits == 8 ? 128 : 0));
        for (int64_t left = to - at; ok && left > 0;) {
            const int64_t block = std::min(blockBytes, left);
            ok = out.Write(buf.data(), block) == block;
            left -= block;
        }
        if (!moved) {
            ok = ok && CopyFileRange(*f, at, size, out);
        } else {
            // The tail from its end down, in the blocks and order of a move in place, each shown
            // to the watcher once it is written.
            for (int64_t k = (size - at - 1) / blockBytes; ok && k >= 0; --k) {
                const int64_t source = at + k * blockBytes;
                const int64_t block = std::min(blockBytes, size - source);
                f->Seek(source, soBeginning);
                out.Seek(source + (to - at), soBeginning);
                ok = f->Read(buf.data(), block) == block && out.Write(buf.data(), block) == block;
                if (ok && moved->Seen) moved->Seen(buf.data(), source, block);
            }
        }
        f.reset();
        ok = ok && out.Commit();
    }
    if (!ok) throw EWriteError("Cannot insert space in " + fileName);
}

bool CopyFileRange(TStream& from, int64_t begin, int64_t end, TStream& to)
{
    std::vector<uint8_t> buf(size_t(std::clamp<int64_t>(end - begin, 0, kEditBlock)));
    from.Seek(begin, soBeginning);
    for (int64_t p = begin; p < end;) {
        const int64_t block = std::min(kEditBlock, end - p);
        if (from.Read(buf.data(), block) != block || to.Write(buf.data(), block) != block) return false;
        p += block;
    }
    return true;
}

uint32_t SwapInt32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }
