/*
 * Moves blocks of samples to a WAVE file whose sizes are not known until the end. Open either
 * writes a provisional header or walks an existing file to the end of its audio, then leaves the
 * write position there. WriteBlock sends each block to the file or copies it into the last RAM
 * buffer, and counts it in bytesWritten_. Close and Fail both end in Finish, which writes the kept
 * buffers in order, corrects the header and lets the file go. dataStart_, oldBytes_ and
 * bytesWritten_ together give the end of the audio, so the size limit and the header both rest on
 * them.
 */
#include "rack/audio_disk_streamer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_interface.h"

namespace rack {

namespace {

// The data size a new file's header states while streaming runs; WriteHeader puts the real count
// over it.
constexpr uint32_t kPlaceholderDataSize = 1234;
// A four-byte chunk name and a four-byte length, which counts the body alone.
constexpr int64_t kChunkHeader = 8;
constexpr int64_t kRiffHeader = 12;
constexpr size_t kFormatBytes = 16;

// Owns the descriptor it is given and closes it on destruction, so dropping the StreamFile pointer
// is what closes the file.
class DiskStreamFile : public StreamFile {
public:
    explicit DiskStreamFile(int Fd) : fd_(Fd) {}
    ~DiskStreamFile() override { ::close(fd_); }

    bool Write(const void* Data, size_t Bytes) override
    {
        const auto* p = static_cast<const uint8_t*>(Data);
        while (Bytes > 0) {
            // One call may take fewer bytes than asked, so the loop goes on from where it stopped.
            // A call interrupted by a signal is repeated; a result of 0 counts as failure, or the
            // loop could spin forever.
            const ssize_t n = ::write(fd_, p, Bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            Bytes -= size_t(n);
        }
        return true;
    }
    bool Seek(int64_t Position) override { return ::lseek(fd_, off_t(Position), SEEK_SET) == off_t(Position); }
    int64_t Size() const override
    {
        struct stat st {};
        // The -1 of a failed query is below the smallest header size, so FindAppendPoint rejects
        // the file without a separate check.
        return ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    bool ReadAt(int64_t Position, void* Data, size_t Bytes) const override
    {
        auto* p = static_cast<uint8_t*>(Data);
        while (Bytes > 0) {
            // pread leaves the descriptor's own position alone. At the end of the file it returns
            // 0, which makes a short read fail.
            const ssize_t n = ::pread(fd_, p, Bytes, off_t(Position));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            Bytes -= size_t(n);
            Position += n;
        }
        return true;
    }
    bool Sync() override { return ::fsync(fd_) == 0; }

private:
    int fd_;
};

// Built byte by byte, so the result does not depend on the machine's byte order: 10 27 00 00 in
// hex gives 10000.
uint32_t Le32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void PutLe32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

// Returns null instead of throwing when memory is short, which lets AddBuffer try a smaller size.
std::unique_ptr<uint8_t[]> NewBuffer(size_t Bytes)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[Bytes]);
}

} // namespace

std::unique_ptr<StreamFile> OpenDiskStreamFile(const std::string& Name, bool Create, std::string& Error)
{
    // Reading is needed as well as writing, because appending first examines the existing chunks
    // through the same descriptor.
    const int fd = ::open(Name.c_str(), Create ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        Error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DiskStreamFile>(fd);
}

// Walks the chunks from byte 12 until it meets the audio. Point may already hold a format when the
// result is false, so use it only after true.
bool FindAppendPoint(const StreamFile& File, AppendPoint& Point, std::string& Error)
{
    const int64_t size = File.Size();
    uint8_t riff[kRiffHeader];
    if (size < kRiffHeader || !File.ReadAt(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        Error = "it is not a wave file";
        return false;
    }
    bool haveFormat = false;
    // Every step moves forward by at least a chunk header, so damaged sizes end the walk.
    for (int64_t at = kRiffHeader; at + kChunkHeader <= size;) {
        uint8_t chunk[kChunkHeader];
        if (!File.ReadAt(at, chunk, sizeof chunk)) break;
        // Held in 64 bits, so adding even the largest 32-bit length to the offset cannot wrap
        // round.
        const int64_t length = Le32(chunk + 4);
        const int64_t body = at + kChunkHeader;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[kFormatBytes];
            // A format chunk longer than 16 bytes is accepted, but just its first 16 are read and
            // decoded.
            if (length < int64_t(kFormatBytes) || body + int64_t(kFormatBytes) > size ||
                !File.ReadAt(body, fmt, sizeof fmt))
                break;
            Point.Format = DecodeWaveFormat(fmt, sizeof fmt);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Audio that comes before its format cannot be checked against the new audio, so such
            // a file is refused.
            if (!haveFormat) break;
            // The audio must run to the end of the file, or new audio would land in what follows.
            const int64_t present = size - body;
            if (length < present) {
                Error = "other data follow its audio";
                return false;
            }
            Point.DataStart = body;
            // The count comes from the file's real size, not the stated length, which may be
            // larger than what is there.
            Point.DataBytes = present;
            return true;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: a chunk at 12
        // with length 5 has its body at 20 and its successor at 26.
        at = body + length + (length & 1);
    }
    Error = "it holds no readable wave audio";
    return false;
}

TAudioDiskStreamer::TAudioDiskStreamer() : AllocateBuffer(NewBuffer) {}

TAudioDiskStreamer::~TAudioDiskStreamer()
{
    // A streamer destroyed while open still writes its kept buffers and final header.
    if (open_) Close();
}

bool TAudioDiskStreamer::Open()
{
    // An open session is finished first, since the resets below would lose its buffers and counts.
    if (open_) Close();
    FreeBuffers();
    bytesWritten_ = 0;
    oldBytes_ = 0;
    dataStart_ = int64_t(kWaveHeaderBytes);
    std::string error;
    const bool exists = ::access(FileName.c_str(), F_OK) == 0;
    const bool create = Overwrite || !exists;
    file_ = OpenFile ? OpenFile(FileName, create, error) : nullptr;
    if (!file_) {
        ShowErrorMessage("Cannot open \"" + FileName + "\" for streaming: " + error);
        return false;
    }
    if (create) {
        const TWaveHeader header = WaveHeaderFor(Format, kPlaceholderDataSize);
        if (!file_->Write(header.data(), header.size())) {
            file_.reset();
            ShowErrorMessage("Cannot write to \"" + FileName + "\".");
            return false;
        }
    } else {
        AppendPoint point;
        if (!FindAppendPoint(*file_, point, error)) {
            file_.reset();
            ShowErrorMessage("Cannot add audio to \"" + FileName + "\": " + error +
                             ". Choose a new file, or turn \"Overwrite file\" on.");
            return false;
        }
        const TWaveFormatEx& f = point.Format;
        // One header describes old and new samples alike, so a differing rate or channel count
        // would make one part play wrongly.
        if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || f.nChannels != Format.nChannels ||
            f.nSamplesPerSec != Format.nSamplesPerSec) {
            file_.reset();
            ShowErrorMessage("\"" + FileName + "\" holds audio of another format (" + WaveFormatText(f) +
                             "). Choose a new file, or turn \"Overwrite file\" on.");
            return false;
        }
        dataStart_ = point.DataStart;
        oldBytes_ = point.DataBytes;
    }
    // Puts the write position right after the existing audio. RAM mode gets its first buffer here,
    // because WriteBlock takes buffers_.back() without checking for an empty list.
    if (!file_->Seek(dataStart_ + oldBytes_) || (RamMode && !AddBuffer())) {
        file_.reset();
        FreeBuffers();
        ShowErrorMessage("Cannot stream to \"" + FileName + "\".");
        return false;
    }
    open_ = true;
    return true;
}

bool TAudioDiskStreamer::AddBuffer()
{
    // Tries 200,000 bytes, then 100,000. After the second failure 50,000 <= 50,000 holds and the
    // search ends.
    for (size_t capacity = kRamBufferBytes;; capacity /= 2) {
        if (auto data = AllocateBuffer ? AllocateBuffer(capacity) : nullptr) {
            buffers_.push_back({std::move(data), capacity, 0});
            return true;
        }
        if (capacity / 2 <= kSmallRamBufferBytes / 2) return false;
    }
}

bool TAudioDiskStreamer::WriteBlock(const int16_t* Samples, int32_t Count)
{
    // An empty block is no error: the result just tells whether the streamer is open.
    if (!open_ || Count <= 0) return open_;
    busy_ = true;
    const size_t bytes = size_t(Count) * sizeof(int16_t);
    // The RIFF size leaves out the file's first 8 bytes. With audio starting at 44, 36 bytes of
    // header count against the limit. A block that would pass it is refused whole.
    if (dataStart_ - kChunkHeader + oldBytes_ + bytesWritten_ + int64_t(bytes) > kRiffLimit) {
        busy_ = false;
        Fail("\"" + FileName + "\" has reached the largest size a wave file can have; streaming stopped.");
        return false;
    }
    if (!RamMode) {
        const bool written = file_->Write(Samples, bytes);
        // Cleared before Fail, so a callback that asks Busy() gets false.
        busy_ = false;
        if (!written) {
            Fail("Writing to \"" + FileName + "\" failed (is the disk full?); streaming stopped.");
            return false;
        }
        // A failed block is not counted, so the header leaves it out even if part of it reached
        // the disk.
        bytesWritten_ += int64_t(bytes);
        return true;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(Samples);
    size_t left = bytes;
    while (left > 0) {
        // Fetched anew on each pass, because AddBuffer can move the vector's elements. With
        // 199,000 of 200,000 bytes used, a block of 4,000 puts 1,000 here and 3,000 in the next
        // buffer; a full buffer takes 0 and leads straight to AddBuffer.
        RamBuffer& b = buffers_.back();
        const size_t n = std::min(left, b.Capacity - b.Used);
        std::memcpy(b.Data.get() + b.Used, p, n);
        b.Used += n;
        p += n;
        left -= n;
        bytesWritten_ += int64_t(n);
        // The part already copied stays counted and can still be written out by Close.
        if (left > 0 && !AddBuffer()) {
            busy_ = false;
            if (OnOutOfMemory)
                OnOutOfMemory();
            else
                Close();
            return false;
        }
    }
    busy_ = false;
    return true;
}

bool TAudioDiskStreamer::WriteHeader()
{
    const int64_t total = oldBytes_ + bytesWritten_;
    // With no older audio behind a header of the standard size, the whole header is rewritten.
    // Otherwise just the two size fields change, which keeps the other chunks of an appended file.
    if (dataStart_ == int64_t(kWaveHeaderBytes) && oldBytes_ == 0) {
        const TWaveHeader header = WaveHeaderFor(Format, uint32_t(total));
        return file_->Seek(0) && file_->Write(header.data(), header.size());
    }
    uint8_t size[4];
    // For audio at 44 and 1,000 bytes in total this states 1,036.
    PutLe32(size, uint32_t(dataStart_ + total - kChunkHeader));
    if (!file_->Seek(4) || !file_->Write(size, 4)) return false;
    PutLe32(size, uint32_t(total));
    // The data chunk's length field is the four bytes right before the first sample.
    return file_->Seek(dataStart_ - 4) && file_->Write(size, 4);
}

bool TAudioDiskStreamer::Close()
{
    if (!open_ || !file_) return false;
    const bool ok = Finish();
    if (!ok) ShowErrorMessage("Writing to \"" + FileName + "\" failed (is the disk full?).");
    return ok;
}

bool TAudioDiskStreamer::Finish()
{
    // Dropped first, so a WriteBlock that comes during the saving is refused.
    open_ = false;
    bool ok = true;
    if (RamMode && !buffers_.empty()) {
        plat::ProgressStep step(0, "Saving RAM Stream to disk", "Buffers " + std::to_string(buffers_.size()));
        int64_t kept = 0;
        const size_t count = buffers_.size();
        // Stops at the first failed write, as later buffers would otherwise follow a gap. Each
        // buffer's memory is released as soon as its write has been tried.
        for (size_t i = 0; i < count && ok; ++i) {
            ok = file_->Write(buffers_[i].Data.get(), buffers_[i].Used);
            if (ok) kept += int64_t(buffers_[i].Used);
            buffers_[i].Data.reset();
            plat::CurrentUserInterface().Progress(int32_t((i + 1) * 100 / count),
                                                  "Buffers done : " + std::to_string(i + 1) +
                                                      "   Buffers Left : " + std::to_string(count - i - 1));
        }
        // The header states only what reached the file.
        bytesWritten_ = kept;
    }
    FreeBuffers();
    // The call stands before ok so that it runs even after a failed buffer; the same holds for
    // Sync below.
    ok = WriteHeader() && ok;
    ok = file_->Sync() && ok;
    file_.reset();
    return ok;
}

void TAudioDiskStreamer::FreeBuffers() { buffers_.clear(); }

// Finish's own result is dropped here, since the caller's message already reports the failure.
void TAudioDiskStreamer::Fail(const std::string& Message)
{
    // Whatever the disk took stays readable: the header states it.
    if (file_) Finish();
    if (OnStop)
        OnStop(Message);
    else
        ShowErrorMessage(Message);
}

} // namespace rack
