/*
 * Implements one base class of checked transfers on top of virtual Read, Write, Seek and Size, and
 * three streams below it: bytes in memory, a file, and a window of another stream. Each of the
 * three keeps its own position; the file stream hands its position to pread and pwrite, so the
 * descriptor's own offset plays no part. Its single buffer holds either bytes cached by a read or
 * one pending run of writes, and Read, Write and SetSize settle the old contents before reusing
 * it. Pending bytes reach the file only through Flush, so a caller that must know whether they
 * were written calls it before destruction.
 */
#include "foundation/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/atomic_file.h"

namespace {

constexpr size_t kFileBufferSize = 64 * 1024;
constexpr int64_t kCopyChunk = 64 * 1024;

// Turns an offset and origin into an absolute position. The overflow test comes first, so the sum
// after it cannot wrap. A target past the end is accepted: size 10, offset 5 from soEnd gives 15.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t pos, int64_t size)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos : size;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) throw EStreamError("Invalid stream position");
    return base + offset;
}

} // namespace

// ---- TStream ----

int64_t TStream::Size()
{
    // Seeking to the end moves the position, so it is saved and put back. A derived Seek that
    // calls Size, as TFileStream's does, must come with its own Size or the two would recurse.
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

int64_t TStream::Remaining()
{
    const int64_t left = Size() - Position();
    return left > 0 ? left : 0;
}

// On a short read the position has already moved and the buffer may be partly filled when this
// throws. A count of 0 never touches the buffer.
void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

void TStream::RequireRemaining(int64_t count)
{
    if (count < 0 || count > Remaining()) throw EReadError("Stream read error");
}

// Works in pieces of at most 64 KB: 150,000 bytes go as 65,536, 65,536 and 18,928. If the source
// runs short, the pieces already written stay in this stream.
int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buf(size_t(std::min(count, kCopyChunk)));
    int64_t done = 0;
    while (done < count) {
        const int64_t n = std::min<int64_t>(count - done, int64_t(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t size = Size();
    if (count <= 0 || pos_ >= size) return 0;
    const int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const int64_t end = pos_ + count;
    // After a seek past the end, resize fills the gap with zeros: size 4, position 10 and 2 bytes
    // written give size 12 with bytes 4 to 9 zero.
    if (end > Size()) data_.resize(size_t(end));
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    pos_ = SeekTarget(offset, origin, pos_, Size());
    return pos_;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0) throw EStreamError("Invalid stream size");
    data_.resize(size_t(newSize));
    pos_ = std::min(pos_, newSize);
}

void TMemoryStream::Clear()
{
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes()
{
    pos_ = 0;
    return std::exchange(data_, {});
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const int64_t size = source.Size();
    // Reads into a separate vector, so a failed read leaves the present content and position as
    // they were.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    source.ReadBuffer(bytes.data(), size);
    data_ = std::move(bytes);
    pos_ = 0;
}

bool TMemoryStream::SaveToFile(const std::string& fileName) const
{
    return plat::WriteFileAtomically(fileName,
                                     std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmOpenRead:
        flags |= O_RDONLY;
        break;
    case fmOpenWrite:
        flags |= O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
    case fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    fd_ = ::open(fileName.c_str(), flags, 0666);
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    struct stat st {};
    // POSIX lets a folder be opened read-only, so open succeeding is not enough. The destructor
    // does not run when a constructor throws, hence the close here.
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". It is a folder.");
    }
    buf_.resize(kFileBufferSize);
}

TFileStream::~TFileStream()
{
    try {
        Flush();
    } catch (const EStreamError&) {
        // A destructor cannot report; callers that care call Flush themselves.
    }
    if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Flush()
{
    if (!bufDirty_) return;
    size_t done = 0;
    while (done < bufLen_) {
        const ssize_t n = ::pwrite(fd_, buf_.data() + done, bufLen_ - done, bufStart_ + int64_t(done));
        // A signal may interrupt the call before anything is written; the same piece is then tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The run is dropped before throwing, so the destructor's Flush does not try it again.
            bufDirty_ = false;
            bufLen_ = 0;
            throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
        }
        done += size_t(n);
    }
    bufDirty_ = false;
    bufLen_ = 0;
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Pending writes must be in the file before pread can see them. Without any, Flush returns
    // early and the read cache survives.
    Flush();
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (pos_ >= bufStart_ && pos_ < bufStart_ + int64_t(bufLen_)) {
            const int64_t n = std::min(count - done, bufStart_ + int64_t(bufLen_) - pos_);
            std::memcpy(out + done, buf_.data() + (pos_ - bufStart_), size_t(n));
            done += n;
            pos_ += n;
            continue;
        }
        // A remainder at least as large as the buffer goes straight to the caller. With 100 bytes
        // cached, a read of 70,000 copies those 100 and then asks pread for 69,900 directly.
        if (count - done >= int64_t(buf_.size())) {
            const ssize_t n = ::pread(fd_, out + done, size_t(count - done), pos_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
            pos_ += n;
            continue;
        }
        const ssize_t n = ::pread(fd_, buf_.data(), buf_.size(), pos_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bufLen_ = 0;
            break;
        }
        bufStart_ = pos_;
        bufLen_ = size_t(n);
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Appending to the pending run keeps small writes in memory.
    if (!bufDirty_ || pos_ != bufStart_ + int64_t(bufLen_) || bufLen_ + size_t(count) > buf_.size()) {
        Flush();
        // Flush leaves a read cache in place, so it is discarded here; otherwise the new bytes
        // would be appended to cached ones and written at the wrong offset.
        bufLen_ = 0;
        bufStart_ = pos_;
    }
    if (size_t(count) > buf_.size()) {
        const auto* in = static_cast<const uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(fd_, in + done, size_t(count - done), pos_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
            pos_ += n;
        }
        return done;
    }
    std::memcpy(buf_.data() + bufLen_, buffer, size_t(count));
    bufLen_ += size_t(count);
    bufDirty_ = true;
    pos_ += count;
    return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (origin == soCurrent && offset == 0) return pos_;
    // Size costs a system call, so it is asked for only with soEnd. The buffer is untouched: a
    // pending run keeps its own start, and the next Write that does not continue it flushes it.
    pos_ = SeekTarget(offset, origin, pos_, origin == soEnd ? Size() : 0);
    return pos_;
}

int64_t TFileStream::Size()
{
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw EStreamError("Cannot read the size of \"" + fileName_ + "\"");
    // A pending run may reach past the end on disk: 100 bytes in the file and 20 pending at 100
    // give 120.
    const int64_t pending = bufDirty_ ? bufStart_ + int64_t(bufLen_) : 0;
    return std::max<int64_t>(st.st_size, pending);
}

void TFileStream::SetSize(int64_t newSize)
{
    Flush();
    // Cached bytes could otherwise still be read after the file was cut.
    bufLen_ = 0;
    if (newSize < 0 || ::ftruncate(fd_, newSize) != 0)
        throw EWriteError("Cannot change the size of \"" + fileName_ + "\"");
    pos_ = std::min(pos_, newSize);
}

// ---- TBoundedStream ----

TBoundedStream::TBoundedStream(TStream& base, int64_t start, int64_t length) : base_(base), start_(start)
{
    const int64_t baseSize = base.Size();
    start_ = std::clamp<int64_t>(start, 0, baseSize);
    // With a base of 100 bytes, start 90 and length 50 give a window of 10.
    length_ = std::clamp<int64_t>(length, 0, baseSize - start_);
}

TBoundedStream::TBoundedStream(TStream& base, int64_t length) : TBoundedStream(base, base.Position(), length) {}

int64_t TBoundedStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= length_) return 0;
    const int64_t n = std::min(count, length_ - pos_);
    // The base is repositioned on every read, so other users may move it in between; it is left
    // after the bytes just read. The base is held by reference and must outlive the window.
    base_.SetPosition(start_ + pos_);
    const int64_t got = base_.Read(buffer, n);
    pos_ += got;
    return got;
}

int64_t TBoundedStream::Write(const void*, int64_t) { throw EWriteError("Stream is read-only"); }

int64_t TBoundedStream::Seek(int64_t offset, TSeekOrigin origin)
{
    pos_ = SeekTarget(offset, origin, pos_, length_);
    return pos_;
}

void TBoundedStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }
