/*
 * Moves recorded blocks from the thread that delivers them to a writer thread, and turns blocks
 * into a RIFF/WAVE take on disk. The delivering thread copies a block into a byte ring; the writer
 * thread copies it out and hands it to a callback. A take converts a block's channels and bits,
 * then appends it behind a 44-byte header. The format has to be set before BeginWrite, which
 * writes that header, and BeginWrite has to precede WriteBlock. Finish puts the real sizes into
 * the header, closes the file and moves it to its final name.
 */
#include "audiofiles/record_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audiofiles/document_files.h"
#include "audiofiles/riff_text.h"
#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "soundengine/sound_engine_types.h"

namespace {

constexpr int64_t kHeaderBytes = 44;
// What the RIFF size field can describe.
constexpr int64_t kMaxRiffFileBytes = int64_t(UINT32_MAX);

// pwrite takes its own offset, so the header can be rewritten at 0 without disturbing where
// samples go. A partial write continues with the rest, an interrupted one is repeated, and a
// return of 0 counts as failure so that the loop cannot spin.
bool WriteAll(int fd, const uint8_t* bytes, int64_t count, int64_t at)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, bytes + done, size_t(count - done), at + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

namespace files {

// The minimum size keeps the modulo in CopyIn and CopyOut from dividing by zero. The thread starts
// in the body, once the members that Run uses exist.
TakeQueue::TakeQueue(size_t bytes, Consumer consume)
    : FRing(std::max<size_t>(bytes, sizeof(Header) + 1)), FConsume(std::move(consume))
{
    FThread = std::thread([this] { Run(); });
}

TakeQueue::~TakeQueue()
{
    // Run reads this flag before it drains, so a set flag still gets one full pass over what was
    // pushed earlier.
    FStop.store(true, std::memory_order_release);
    if (!FWakePending.exchange(true, std::memory_order_acq_rel)) FWake.release();
    FThread.join();
}

// Positions are byte counts that keep growing; the modulo finds the slot and the copy splits at
// the ring's end. With a ring of 100, at 290 and count 30, 10 bytes go to slot 90 and 20 to slot
// 0. The count must not exceed the ring.
void TakeQueue::CopyIn(uint64_t at, const void* from, size_t count)
{
    const size_t slot = size_t(at % FRing.size()), first = std::min(count, FRing.size() - slot);
    std::memcpy(FRing.data() + slot, from, first);
    std::memcpy(FRing.data(), static_cast<const uint8_t*>(from) + first, count - first);
}

void TakeQueue::CopyOut(uint64_t at, void* to, size_t count) const
{
    const size_t slot = size_t(at % FRing.size()), first = std::min(count, FRing.size() - slot);
    std::memcpy(to, FRing.data() + slot, first);
    std::memcpy(static_cast<uint8_t*>(to) + first, FRing.data(), count - first);
}

bool TakeQueue::Push(const TSPAudioInputBlock& block)
{
    if (!block.Format || !block.Buffer || block.ByteCount <= 0) return true;
    const uint64_t head = FHead.load(std::memory_order_relaxed);
    const size_t need = sizeof(Header) + size_t(block.ByteCount);
    // Head minus tail is the fill: a ring of 1000 with head 5300 and tail 4600 has 300 bytes free.
    // The acquire pairs with Drain's release, so bytes are overwritten only after they were copied
    // out.
    if (need > FRing.size() - size_t(head - FTail.load(std::memory_order_acquire))) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const Header h{block.SampleCount, block.ByteCount, block.PortIndex, *block.Format};
    CopyIn(head, &h, sizeof h);
    CopyIn(head + sizeof h, block.Buffer, size_t(block.ByteCount));
    // Published after both copies, so the writer thread sees a record whole or not at all.
    FHead.store(head + need, std::memory_order_release);
    if (!FWakePending.exchange(true, std::memory_order_acq_rel)) FWake.release();
    return true;
}

bool TakeQueue::Drain(std::vector<uint8_t>& payload)
{
    bool any = false;
    uint64_t tail = FTail.load(std::memory_order_relaxed);
    while (tail != FHead.load(std::memory_order_acquire)) {
        Header h;
        CopyOut(tail, &h, sizeof h);
        payload.resize(size_t(h.ByteCount));
        CopyOut(tail + sizeof h, payload.data(), payload.size());
        tail += sizeof h + payload.size();
        // The payload is a copy by now, so the space is given back before the consumer runs and a
        // slow disk does not hold it.
        FTail.store(tail, std::memory_order_release);
        // The block points into local storage and is valid just for the duration of the call.
        TSPAudioInputBlock block{payload.data(), h.SampleCount, h.ByteCount, &h.Format, h.PortIndex};
        FConsume(block);
        any = true;
    }
    return any;
}

void TakeQueue::Run()
{
    std::vector<uint8_t> payload;
    for (;;) {
        // Read before draining: read afterwards, a block pushed between the drain and the stop
        // could be left behind.
        const bool stop = FStop.load(std::memory_order_acquire);
        Drain(payload);
        if (stop) return;
        (void)FWake.try_acquire_for(std::chrono::milliseconds(20));
        FWakePending.store(false, std::memory_order_release);
    }
}

bool MoveFileOver(const std::string& from, const std::string& to)
{
    std::string why;
    return MoveFileReplacing(from, to, why);
}

} // namespace files

TCustomQVWaveFile::TCustomQVWaveFile() : FBuffer1(512), FBuffer2(512)
{
    MakePCMWaveFormat(2, 44100, 16, Format);
    SetWaveFormat(Format);
}

void TCustomQVWaveFile::Close()
{
    FBuffer1.clear();
    FBuffer2.clear();
}

void TCustomQVWaveFile::MakeTakeName(const std::string& folder)
{
    for (int n = 1;; ++n) {
        const std::string name = fnd::IncludeSlash(folder) + "RecordTake" + std::to_string(n) + ".wav";
        if (!plat::FileExists(name)) {
            FileName = name;
            return;
        }
    }
}

void TCustomQVWaveFile::SetFormat(int32_t channelMode, uint8_t inputChannel, const TWaveFormatEx& block,
                                  int32_t bitsMode)
{
    // Inputs 1 and 2 pick one side of a stereo block; 0 and larger values leave both. A 24-bit
    // stereo block with input 1 and both modes 0 gives a mono 24-bit take.
    InputChannel = inputChannel > 2 ? 0 : inputChannel;
    uint16_t channels = 1;
    if (channelMode == 0)
        channels = block.nChannels == 2 && InputChannel != 0 ? 1 : block.nChannels;
    else if (channelMode == 2)
        channels = 2;
    uint16_t bits = 16, tag = WAVE_FORMAT_PCM;
    switch (bitsMode) {
    case 0:
        bits = block.wBitsPerSample;
        // At 32 bits the samples may be integer or float, so the block's own tag decides; other
        // depths are stored as PCM.
        tag = bits == 32 ? block.wFormatTag : WAVE_FORMAT_PCM;
        break;
    case 1:
        bits = 8;
        break;
    case 3:
        bits = 32;
        break;
    case 4:
        bits = 32;
        tag = WAVE_FORMAT_IEEE_FLOAT;
        break;
    default:
        break;
    }
    TWaveFormatEx f;
    MakeWaveFormatEx(tag, std::max<uint16_t>(channels, 1), block.nSamplesPerSec, f, bits);
    SetWaveFormat(f);
}

void TCustomQVWaveFile::SetWaveFormat(const TWaveFormatEx& format)
{
    Format = format;
    Header = WaveHeaderFor(format, 0);
    riff::Put32(Header.data() + 4, 0);
}

bool TCustomQVWaveFile::WriteBlock(const TSPAudioInputBlock& block)
{
    // An earlier error refuses further blocks, while an empty block on a healthy take counts as
    // success.
    if (!Error.empty() || !block.Format || !block.Buffer || block.ByteCount <= 0) return Error.empty();
    const TWaveFormatEx& in = *block.Format;
    int32_t n = block.ByteCount;
    // 8-bit mono to 32-bit stereo grows eightfold, which fits. The buffers grow with the largest
    // block and are reused.
    if (FBuffer1.size() < size_t(n) * 18) {
        FBuffer1.assign(size_t(n) * 18, 0);
        FBuffer2.assign(size_t(n) * 18, 0);
    }
    std::memcpy(FBuffer1.data(), block.Buffer, size_t(n));
    const int32_t bps = BytesPerSample(uint8_t(in.wBitsPerSample));
    if (bps <= 0) return true;
    // Both sides then carry the chosen input, so the mono and stereo paths below need no case of
    // their own.
    if (in.nChannels == 2 && InputChannel != 0) {
        // The chosen input over the other, whatever the depth.
        const int32_t from = InputChannel == 1 ? 0 : bps, to = InputChannel == 1 ? bps : 0;
        for (int32_t f = 0; f + 2 * bps <= n; f += 2 * bps)
            std::memcpy(FBuffer1.data() + f + to, FBuffer1.data() + f + from, size_t(bps));
    }
    // Follows what the buffer holds after the channel step, because the bit conversion needs the
    // current layout and not the block's.
    TWaveFormatEx now = in;
    if (Format.nChannels == 1 && in.nChannels == 2) {
        DownmixToMono(FBuffer1.data(), in.wBitsPerSample, in.wFormatTag, n);
        n /= 2;
        now.nChannels = 1;
    } else if (Format.nChannels == 2 && in.nChannels == 1) {
        MonoToStereo(FBuffer1.data(), FBuffer2.data(), in.wBitsPerSample, n, in.wFormatTag);
        n *= 2;
        now.nChannels = 2;
    }
    const int32_t out = ConvertSampleBits(FBuffer1.data(), FBuffer2.data(), now, n, Format);
    if (out <= 0) return true;
    if (kHeaderBytes + BytesWritten + out > kMaxRiffFileBytes) {
        Error = "The recording reached the largest size a wave file can hold (4 GB) and was stopped.";
        return false;
    }
    if (!WriteBytes(FBuffer2.data(), out)) {
        Error = "Could not write the recording to " + FileName + ": " + std::strerror(errno);
        return false;
    }
    // Advanced only after a complete write, since WriteBytes derives the next file offset from it.
    BytesWritten += out;
    FBytesShown.store(BytesWritten, std::memory_order_relaxed);
    return true;
}

void TCustomQVWaveFile::Discard()
{
    // Close is virtual, so a disk take gives up its descriptor before the file is unlinked.
    Close();
    if (!FileName.empty() && plat::FileExists(FileName)) ::unlink(FileName.c_str());
    FileName.clear();
}

TQVCustomDiskWaveFile::~TQVCustomDiskWaveFile()
{
    if (FFd >= 0) ::close(FFd);
}

void TQVCustomDiskWaveFile::Close()
{
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    TCustomQVWaveFile::Close();
}

bool TQVCustomDiskWaveFile::BeginWrite()
{
    if (FFd >= 0) ::close(FFd);
    FFd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFd < 0) {
        Error = "Cannot create file " + FileName + ": " + std::strerror(errno);
        return false;
    }
    if (!WriteAll(FFd, Header.data(), kHeaderBytes, 0)) {
        Error = "Could not write the recording to " + FileName + ": " + std::strerror(errno);
        return false;
    }
    // Set once the header is on disk; the zero count makes the first samples land at byte 44.
    Recording = true;
    BytesWritten = 0;
    FBytesShown.store(0, std::memory_order_relaxed);
    return true;
}

bool TQVCustomDiskWaveFile::WriteBytes(const uint8_t* bytes, int64_t count)
{
    return FFd >= 0 && WriteAll(FFd, bytes, count, kHeaderBytes + BytesWritten);
}

void TQVCustomDiskWaveFile::UpdateHeaderSizes()
{
    int64_t size = kHeaderBytes + BytesWritten;
    struct stat st {};
    if (FFd >= 0 && ::fstat(FFd, &st) == 0) size = st.st_size;
    // The lower bound keeps the data size from going negative. A file of 176444 bytes gives data
    // 176400 and RIFF 176436. This changes the header in memory; Finish writes it.
    size = std::clamp<int64_t>(size, kHeaderBytes, kMaxRiffFileBytes);
    riff::Put32(Header.data() + 40, uint32_t(size - kHeaderBytes));
    riff::Put32(Header.data() + 4, uint32_t(size - 8));
}

// A blank name returns before anything is touched, leaving the take open. An earlier Error does
// not prevent the header or the move, so the audio recorded up to it is kept, though the result is
// false.
bool TQVCustomDiskWaveFile::Finish(const std::string& name)
{
    const std::string target = fnd::TrimBlanks(name);
    if (target.empty()) return false;
    UpdateHeaderSizes();
    const bool written = FFd >= 0 && WriteAll(FFd, Header.data(), kHeaderBytes, 0);
    // Closing can report a write failure that came late, so its result counts too.
    if (FFd >= 0 && ::close(FFd) != 0 && Error.empty()) Error = "Could not complete the recording " + FileName;
    FFd = -1;
    if (!written && Error.empty()) Error = "Could not complete the recording " + FileName;
    if (target == FileName) return Error.empty();
    // A failed move keeps the take under its own name.
    if (!files::MoveFileOver(FileName, target)) return false;
    FileName = target;
    return Error.empty();
}
