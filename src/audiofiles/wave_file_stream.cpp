#include "audiofiles/wave_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "audiofiles/document_files.h"
#include "audiofiles/riff_text.h"
#include "platform/user_interface.h"

namespace {

constexpr int64_t kEditBlock = 32768;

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
    int64_t source = to, target = from;
    while (source < size) {
        const int64_t block = std::min(blockBytes, size - source);
        f.Seek(source, soBeginning);
        const int64_t got = f.Read(buf.data(), block);
        f.Seek(target, soBeginning);
        if (got != block || f.Write(buf.data(), block) != block) throw EWriteError("Cannot move data in " + fileName);
        if (moved) moved->Seen(buf.data(), source, block);
        plat::CurrentUserInterface().Progress(riff::Percent(source + block - from, size - from), "Working...");
        source += block;
        target += block;
    }
    f.SetSize(size - (to - from));
}

void ShiftFileTail(const std::string& fileName, int64_t at, int64_t to, int32_t bits, const TMovedBytes* moved)
{
    TWaveFileStream f(fileName, fmWaveReadWriteExclusive);
    const int64_t size = f.Size();
    if (at < 0 || at >= size || to <= at) return;
    plat::ProgressStep step(0, "Creating space in file", "Creating space in file", "", 1000);
    const int64_t gap = to - at;
    // A full disk stops the edit here, before anything has moved.
    if (!f.Reserve(size + gap)) throw EWriteError("Not enough disk space to insert into " + fileName);
    const int64_t blockBytes = MoveBlock(moved, gap);
    std::vector<uint8_t> buf(static_cast<size_t>(blockBytes));
    // Blocks counted from at, so each holds whole granules; the last one first.
    for (int64_t k = (size - at - 1) / blockBytes; k >= 0; --k) {
        const int64_t source = at + k * blockBytes;
        const int64_t block = std::min(blockBytes, size - source);
        f.Seek(source, soBeginning);
        const int64_t got = f.Read(buf.data(), block);
        f.Seek(source + gap, soBeginning);
        if (got != block || f.Write(buf.data(), block) != block) throw EWriteError("Cannot move data in " + fileName);
        if (moved) moved->Seen(buf.data(), source, block);
        plat::CurrentUserInterface().Progress(riff::Percent(size - source, size - at), "Working...");
    }
    std::fill(buf.begin(), buf.end(), uint8_t(bits == 8 ? 128 : 0));
    f.Seek(at, soBeginning);
    for (int64_t left = gap; left > 0;) {
        const int64_t block = std::min(blockBytes, left);
        if (f.Write(buf.data(), block) != block) throw EWriteError("Cannot insert space in " + fileName);
        left -= block;
    }
}

void InsertFileSpace(const std::string& fileName, int64_t at, int64_t to, int32_t bits)
{
    auto f = std::make_unique<TWaveFileStream>(fileName, uint16_t(2));
    const int64_t size = f->Size();
    if (at < 0 || at >= size || to <= at) return;
    std::vector<uint8_t> buf(kEditBlock);
    plat::ProgressStep step(0, "Creating space in file", "Creating space in file", "", 1000);

    bool ok = true;
    {
        files::TSafeFileStream out(fileName);
        ok = CopyFileRange(*f, 0, at, out);
        std::fill(buf.begin(), buf.end(), uint8_t(bits == 8 ? 128 : 0));
        for (int64_t left = to - at; ok && left > 0;) {
            const int64_t block = std::min(kEditBlock, left);
            ok = out.Write(buf.data(), block) == block;
            left -= block;
        }
        ok = ok && CopyFileRange(*f, at, size, out);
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
