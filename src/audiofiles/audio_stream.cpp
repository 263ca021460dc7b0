/*
 * Opens audio streams, reads the chunk structure of WAVE files and decodes their sound to files of
 * bare sample values with no header. The base class's Open calls ReadHeader, which fills the
 * format record, chunk list and stream info that later calls rely on. A refused header leaves its
 * reason in FailReason and makes Open return 0. Streams that use the base decoding pull 16-bit
 * values through ReadSamples, while wave files copy or convert the bytes of their data chunk
 * directly. The ring buffer and the chunk writers at namespace level are helpers that work apart
 * from this path.
 */
#include "audiofiles/audio_stream.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "audiofiles/riff_text.h"
#include "foundation/conversions.h"
#include "foundation/riff_chunks.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace audiostream {

namespace {

using riff::Get32;
using riff::Percent;
using riff::Put32;

// A multiple of 1, 2 and 4, so a full block never splits an 8, 16 or 32-bit sample; 131072 leaves
// a remainder of 2 when divided by 3, hence the separate 24-bit size.
constexpr int64_t kCopyBlock = 131072;
constexpr int64_t kCopyBlock24 = 90000; // whole 24-bit frames for mono and stereo

// Chunk ids compare in upper case, ASCII only.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = plat::AsciiUpper(c);
    return s;
}

} // namespace

TAudioStream::TAudioStream() { ResetSampleInfo(); }

// Inside a destructor the derived parts are already gone, so the qualified call names the Close
// that can still run.
TAudioStream::~TAudioStream()
{
    Loops.clear();
    TAudioStream::Close();
    FreeRing();
    FreeChunks();
}

void TAudioStream::ResetSampleInfo()
{
    // The record is initialised first, because the marker set after it must survive.
    InitSampleInfoRecord(SampleInfo);
    SampleInfo.MIDIUnityNote = -1; // no smpl chunk
}

// Keeps the decoded record and its encoded bytes in step; changing only one would let the two
// disagree.
void TAudioStream::SetFormat(const TWaveFormatEx& fmt)
{
    FormatRecord = fmt;
    EncodeWaveFormat(fmt, FormatBuffer.data());
}

void TAudioStream::SetSamplePos(int64_t frames)
{
    // Positions are set in milliseconds: at 44100 Hz there are 44.1 frames per ms, so frame 22050
    // becomes 500 ms. A sample rate of 0 goes to the start instead of dividing by zero.
    const double perMs = SampleRate * 0.001;
    SetTimePos(perMs != 0.0 ? RoundD(double(frames) / perMs) : 0);
}

int32_t TAudioStream::GetProgress()
{
    if (!Stream) return 0;
    // The size known from the header: asking the file for it costs a system call per turn.
    return Percent(Stream->Position(), Info.FileSize > 0 ? Info.FileSize : Stream->Size());
}

int64_t TAudioStream::Open(const std::string& fileName)
{
    FailReason.clear();
    Truncated = false;
    if (!plat::FileExists(fileName)) return 0;
    FileName = fileName;
    bool ok = false;
    try {
        // ReadHeader reads the path from FileName, so the name is set before this call and cleared
        // again if the header is refused.
        ok = ReadHeader();
    } catch (const EStreamError& e) {
        // A read error met while parsing becomes an ordinary refusal that carries the exception's
        // text.
        ok = Refuse(e.what());
    }
    Opened = ok;
    if (!ok) {
        // Covers a ReadHeader that returned false without giving a reason of its own.
        if (FailReason.empty()) FailReason = "the file is not in a format this reader knows";
        FileName.clear();
        return 0;
    }
    FailReason.clear();
    // The result doubles as the success flag, so a stream whose size is given as 0 still returns
    // 1.
    return std::max<int64_t>(Info.FileSize, 1);
}

// Returns false so that a header check can record its reason and fail in a single return
// statement.
bool TAudioStream::Refuse(std::string reason)
{
    FailReason = std::move(reason);
    return false;
}

// Drops the file, the loops and the sample info, but leaves the chunk list and format in place;
// ReadHeader clears those itself through FreeChunks.
bool TAudioStream::Close()
{
    Loops.clear();
    CloseStream();
    ResetSampleInfo();
    Opened = false;
    return true;
}

void TAudioStream::GetInfoText(std::string& text)
{
    text.clear();
    if (!Opened) return;
    text = "Filename:- " + fnd::ExtractFileName(Info.FileName) + "\r\nFilesize:- " + std::to_string(Info.FileSize) +
           "\r\nSampleRate:- " + std::to_string(Info.SampleRate) + "\r\nChannels:- " + std::to_string(Info.Channels) +
           "\r\nBitRate:- " + std::to_string(Info.BitRate) + "\r\nDuration:- " + std::to_string(Info.Duration) +
           "\r\nTitle:- " + Info.Title + "\r\nArtist:- " + Info.Artist + "\r\nAlbum:- " + Info.Album + "\r\nGenre:- " +
           Info.Genre;
}

void TAudioStream::AllocRing()
{
    // FreeRing sets RingBlocks to 0, so the requested count is saved across the call. Each block
    // is 10 bytes, or five 16-bit values: 100 blocks give a ring of 500 values.
    const int32_t blocks = RingBlocks;
    FreeRing();
    RingBlocks = blocks;
    if (RingBlocks > 0) Ring.assign(size_t(RingBlocks) * 10 / sizeof(int16_t), 0);
}

void TAudioStream::FreeRing()
{
    Ring.clear();
    // Clearing alone keeps the capacity, so the vector is also asked to give its memory back.
    Ring.shrink_to_fit();
    RingCount = RingRead = RingWrite = RingBlocks = 0;
}

int32_t TAudioStream::RingPush(const int16_t* values, int32_t n)
{
    // Values that do not fit are not stored, and the result tells the caller how many were taken.
    // With a ring of 10, RingWrite at 8 and 5 values to store, the first run writes 2 at the end
    // and the second writes 3 from index 0.
    n = std::min(n, RingFree());
    const int32_t size = int32_t(Ring.size());
    // At most two runs: up to the ring's end, then from its start.
    for (int32_t done = 0; done < n;) {
        const int32_t run = std::min(n - done, size - RingWrite);
        std::memcpy(Ring.data() + RingWrite, values + done, size_t(run) * sizeof(int16_t));
        RingWrite = RingWrite + run == size ? 0 : RingWrite + run;
        done += run;
    }
    RingCount += n;
    return n;
}

int32_t TAudioStream::RingPop(int16_t* values, int32_t n)
{
    // Mirrors RingPush: it hands out at most what is stored, oldest first, and returns 0 when the
    // ring is empty.
    n = std::min(n, RingCount);
    const int32_t size = int32_t(Ring.size());
    for (int32_t done = 0; done < n;) {
        const int32_t run = std::min(n - done, size - RingRead);
        std::memcpy(values + done, Ring.data() + RingRead, size_t(run) * sizeof(int16_t));
        RingRead = RingRead + run == size ? 0 : RingRead + run;
        done += run;
    }
    RingCount -= n;
    return n;
}

void TAudioStream::FreeChunks()
{
    Chunks.clear();
    FormatChunk = TWaveChunk{};
}

void TAudioStream::CloseStream() { Stream.reset(); }

const TWaveChunk* TAudioStream::FindDataChunk() const
{
    // The first data chunk wins if a file has several. The pointer refers to an element of Chunks
    // and is invalid once that list is changed.
    for (const TWaveChunk& c : Chunks)
        if (riff::ChunkKey(c.Name) == "data") return &c;
    return nullptr;
}

TWaveChunk* TAudioStream::FindDataChunk() { return const_cast<TWaveChunk*>(std::as_const(*this).FindDataChunk()); }

bool TAudioStream::WriteExtraChunks(TStream& stream) const
{
    // Names are compared in the form ChunkKey returns, so the entry for the format chunk has no
    // trailing blank. Chunks listed without bytes, such as those too large to keep, are passed
    // over as well.
    static constexpr const char* kSkipped[] = {"smpl", "data", "wave", "fmt", "fact", "peak"};
    for (const TWaveChunk& c : Chunks) {
        const std::string name = riff::ChunkKey(c.Name);
        if (c.Data.empty() || name.empty() ||
            std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped))
            continue;
        if (!WriteChunk(stream, c.Name, c.Data)) return false;
    }
    return true;
}

bool WriteChunkHead(TStream& stream, const std::string& name, int64_t size)
{
    // Starting from blanks pads a short name to the four characters RIFF requires, so "fmt" is
    // written as "fmt ". Longer names are cut at four.
    uint8_t head[8] = {' ', ' ', ' ', ' '};
    std::memcpy(head, name.data(), std::min<size_t>(4, name.size()));
    Put32(head + 4, uint32_t(std::clamp<int64_t>(size, 0, UINT32_MAX)));
    return stream.Write(head, 8) == 8;
}

bool WriteChunkPad(TStream& stream, int64_t size)
{
    // RIFF pads odd chunks, so that other readers find the next one.
    const uint8_t pad = 0;
    // The pad byte is not counted in the chunk's size field: 5 bytes of data are followed by one
    // zero, 6 by none.
    return !(size & 1) || stream.Write(&pad, 1) == 1;
}

bool WriteChunk(TStream& stream, const std::string& name, const std::vector<uint8_t>& data)
{
    const int64_t n = int64_t(data.size());
    return WriteChunkHead(stream, name, n) && stream.Write(data.data(), n) == n && WriteChunkPad(stream, n);
}

bool TAudioStream::DecodeToFloatFile(const std::string& fileName) { return DecodeValues(fileName, true); }
bool TAudioStream::DecodeToPCMFile(const std::string& fileName) { return DecodeValues(fileName, false); }

bool TAudioStream::DecodeValues(const std::string& fileName, bool toFloat)
{
    // Decoding covers the whole stream from its start, wherever playback stood before.
    SetSamplePos(0);
    plat::ProgressStep step(0, "Decoding", "Decoding " + fnd::ExtractFileName(FileName), "", 1250);
    const char* status = toFloat ? "Decoding to 32 Bits" : "Decoding to PCM...";
    // Large turns, and the progress told only when its percentage changes: a turn per few
    // values made the decode loop cost more than the decoder.
    std::vector<int16_t> values(kDecodeValues);
    std::vector<float> floats(toFloat ? kDecodeValues : 0);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        // No percentage equals -1, so the first turn always reports.
        int32_t shown = -1;
        for (;;) {
            if (const int32_t percent = GetProgress(); percent != shown) {
                plat::CurrentUserInterface().Progress(percent, status);
                shown = percent;
            }
            // Here the result counts single values, not frames or bytes; 0 or less ends the loop
            // as the normal end of the sound.
            const int32_t n = ReadSamples(values.data(), kDecodeValues);
            if (n <= 0) break;
            if (toFloat) {
                // Scales to the range from -1 up to just below 1: -32768 becomes -1.0 and 16384
                // becomes 0.5.
                for (int32_t i = 0; i < n; ++i)
                    floats[size_t(i)] = float(values[size_t(i)]) * (1.0f / 32768.0f);
                ok = out.Write(floats.data(), int64_t(n) * 4) == int64_t(n) * 4;
            } else {
                ok = out.Write(values.data(), int64_t(n) * 2) == int64_t(n) * 2;
            }
            if (!ok) break;
        }
        out.Flush();
        OutputSize = out.Size();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

bool TWaveFile::ReadHeader()
{
    // Clears the stream, loops and sample info of an earlier file, so that nothing of it remains
    // if this one is refused.
    Close();
    FreeChunks();
    Truncated = false;
    if (!plat::FileExists(FileName)) return false;
    FormatBuffer.fill(0);
    FormatRecord = TWaveFormatEx{};
    Stream = std::make_unique<TFileStream>(FileName, fmOpenRead);
    TStream& s = *Stream;
    const int64_t size = s.Size();
    uint8_t head[12];
    if (s.Read(head, 12) != 12 || Upper(std::string(reinterpret_cast<char*>(head), 4)) != "RIFF" ||
        Upper(std::string(reinterpret_cast<char*>(head) + 8, 4)) != "WAVE")
        return Refuse("it has no RIFF/WAVE header");

    bool haveFormat = false;
    // The RIFF size is not trusted: chunks are read up to the file's end.
    fnd::TRiffWalker walker(s, 12, size, fnd::RiffPad::ZeroBeforeId);
    walker.SkipBlankIds = true;
    fnd::TRiffChunk c;
    while (walker.Next(c)) {
        const std::string id = c.Name();
        const int64_t declared = c.Declared;
        // Ids are matched without regard to case, while the chunk keeps the spelling found in the
        // file.
        const std::string key = Upper(id);
        TWaveChunk chunk{id, declared, c.Start, {}};
        if (key == "DATA") {
            chunk.Size = c.Size;
            // All ones is what writers that cannot seek back leave: a length not known, not a cut.
            if (!c.Fits() && declared != int64_t(UINT32_MAX)) Truncated = true;
        } else if (!c.Fits()) {
            break; // a chunk that does not fit ends the list
        } else if (key == "FMT ") {
            const int64_t n = std::min<int64_t>(declared, int64_t(kFormatBufferBytes));
            // Zeroed again so that a chunk shorter than the buffer leaves zeros behind it, not
            // bytes from an earlier format chunk.
            FormatBuffer.fill(0);
            s.ReadBuffer(FormatBuffer.data(), n);
            FormatRecord = DecodeWaveFormat(FormatBuffer.data(), kWaveFormatExBytes);
            // The bytes are kept, so that an edit can write this chunk again wherever it lay.
            if (declared <= kMaxKeptChunkBytes) {
                chunk.Data.resize(size_t(declared));
                if (n > 0) std::memcpy(chunk.Data.data(), FormatBuffer.data(), size_t(n));
                // Only the part beyond the format buffer is still unread; the first n bytes were
                // copied from it.
                if (declared > n) s.ReadBuffer(chunk.Data.data() + n, declared - n);
            }
            FormatChunk = chunk;
            haveFormat = true;
        } else if (key == "SMPL") {
            // A chunk too short for the fixed record is listed but not decoded, so SampleInfo
            // keeps its "no smpl chunk" marker.
            if (declared >= int64_t(kSampleInfoBytes)) {
                uint8_t b[kSampleInfoBytes];
                s.ReadBuffer(b, kSampleInfoBytes);
                SampleInfo = DecodeSampleInfo(b);
                ReadSampleLoops(s, declared - int64_t(kSampleInfoBytes), SampleInfo, Loops);
            }
        } else if (declared > 0 && declared <= kMaxKeptChunkBytes) {
            // Larger chunks stay in the list with their position and size but no bytes.
            chunk.Data = fnd::ReadRiffBytes(s, c);
        }
        Chunks.push_back(std::move(chunk));
    }

    // Looked up only after the loop, because adding to Chunks can move its elements and leave the
    // pointer dangling.
    TWaveChunk* data = FindDataChunk();
    const TWaveFormatEx& f = FormatRecord;
    // Compressed formats may properly state 0 bits per sample, so the bit depth is demanded of
    // these two tags only.
    const bool pcmOrFloat = f.wFormatTag == WAVE_FORMAT_PCM || f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (!haveFormat) return Refuse("it has no format chunk");
    if (!data) return Refuse("it has no data chunk");
    // Values that every later size and frame computation divides by.
    if (f.nChannels == 0) return Refuse("its format has no channels");
    if (f.nSamplesPerSec == 0) return Refuse("its format has a sample rate of 0");
    if (f.nBlockAlign == 0 || (pcmOrFloat && f.wBitsPerSample == 0)) return Refuse("its format has samples of 0 bytes");
    // A cut file keeps its whole frames; a part of one would shift every channel after it.
    if (Truncated) data->Size -= data->Size % f.nBlockAlign;

    switch (f.wBitsPerSample) {
    case 8:
        BytesPerSample = 1;
        break;
    case 16:
        BytesPerSample = 2;
        break;
    case 24:
        BytesPerSample = 3;
        break;
    default:
        BytesPerSample = 4;
        break;
    }
    Info = TStreamInfo{};
    Info.FileName = FileName;
    Info.FileSize = size;
    Info.SampleRate = int32_t(f.nSamplesPerSec);
    Info.BitRate = int32_t(f.nAvgBytesPerSec);
    // Bytes divided by bytes per second, in milliseconds: 352800 bytes at 176400 per second give
    // 2000. A header with an average of 0 yields a duration of 0.
    Info.Duration = f.nAvgBytesPerSec ? uint32_t(RoundD(double(data->Size) / double(f.nAvgBytesPerSec) * 1000.0)) : 0;
    Info.Channels = f.nChannels;
    return true;
}

bool TWaveFile::DecodeToPCMFile(const std::string& fileName) { return CopyData(fileName, false); }
bool TWaveFile::DecodeToFloatFile(const std::string& fileName) { return CopyData(fileName, true); }

bool TWaveFile::CopyData(const std::string& fileName, bool toFloat)
{
    // Needs a successful ReadHeader first, for the open stream as well as for the chunk's position
    // and size.
    const TWaveChunk* data = FindDataChunk();
    if (!Stream || !data) return false;
    plat::ProgressStep step(0, "", "Loading wave", "", 2000);
    const TWaveFormatEx& src = FormatRecord;
    // 24-bit samples are converted in blocks divisible by 3; 90000 bytes hold 15000 stereo frames
    // of 6 bytes. A plain copy can split anywhere, as the bytes are joined again in the output.
    const int64_t block = toFloat && src.wBitsPerSample == 24 ? kCopyBlock24 : kCopyBlock;
    TWaveFormatEx dst;
    MakeFloatWaveFormat(src.nChannels, src.nSamplesPerSec, dst);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        // Four times the input covers the worst growth, an 8-bit sample turning into a 4-byte
        // float.
        std::vector<uint8_t> in(static_cast<size_t>(block)), conv(toFloat ? static_cast<size_t>(block) * 4 : 0);
        Stream->Seek(data->Position, soBeginning);
        for (int64_t done = 0; ok && done < data->Size;) {
            plat::CurrentUserInterface().Progress(Percent(done, data->Size), "Working...");
            const int64_t want = std::min(block, data->Size - done);
            const int64_t got = Stream->Read(in.data(), want);
            // The file ended before the data chunk did, so the copy is reported as failed.
            if (got <= 0) {
                ok = false;
                break;
            }
            if (toFloat) {
                const int32_t n = ConvertSampleBits(in.data(), conv.data(), src, int32_t(got), dst);
                ok = out.Write(conv.data(), n) == n;
            } else {
                ok = out.Write(in.data(), got) == got;
            }
            done += want;
        }
        out.Flush();
        OutputSize = out.Size();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

int32_t TPCMWaveFile::ReadSamples(void* buffer, int32_t count)
{
    if (!Stream || count <= 0) return 0;
    // The count is in frames but the result is in bytes: 100 frames of 16-bit stereo ask for 400
    // bytes. Reading starts wherever the stream stands, so it must be positioned beforehand.
    return int32_t(Stream->Read(buffer, int64_t(count) * FormatRecord.nChannels * BytesPerSample));
}

int32_t TPCMWaveFile::WriteSamples(const void* buffer, int32_t count)
{
    if (!Stream || count <= 0) return 0;
    try {
        // Takes frames and returns bytes, like ReadSamples; a stream error is reported as 0 bytes
        // written.
        return int32_t(Stream->Write(buffer, int64_t(count) * FormatRecord.nChannels * BytesPerSample));
    } catch (const EStreamError&) {
        return 0;
    }
}

} // namespace audiostream
