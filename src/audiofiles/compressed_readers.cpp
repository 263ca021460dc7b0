#include "audiofiles/compressed_readers.h"

#include <algorithm>

#include "audiofiles/riff_text.h"
#include "foundation/conversions.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace audiostream {

namespace {

constexpr int32_t kSndItems = 1024;
// The decoder is fed large pieces; what one call cannot hand out it keeps for the next.
constexpr int32_t kMp3Feed = 16384;
constexpr int32_t kMp3Output = 32768;
// 10-byte units: room for a turn of the generic decoder and a full output on top.
constexpr int32_t kMp3RingBlocks = (kDecodeValues * 2 + kMp3Output) * 2 / 10;
constexpr int32_t kVorbisRead = 4096;
constexpr int kMaxBadBlocks = 64; // a stream that only gives errors ends instead of spinning

struct SndCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndPtr = std::unique_ptr<SNDFILE, SndCloser>;

} // namespace

// ---- compressed RIFF/WAVE ----

bool TACMWaveFile::ReadHeader()
{
    if (!CodecLibraries().Acm) return Refuse("no decoder for its wave format is present");
    return TWaveFile::ReadHeader();
}

bool TACMWaveFile::DecodeToFloatFile(const std::string& fileName)
{
    DecodeFloat = true;
    return Decode(fileName);
}

bool TACMWaveFile::DecodeToPCMFile(const std::string& fileName)
{
    DecodeFloat = false;
    return Decode(fileName);
}

bool TACMWaveFile::Decode(const std::string& fileName)
{
    if (!Stream || !CodecLibraries().Acm) return false;
    // The decoder needs the fmt chunk right after the RIFF header.
    uint8_t head[16];
    Stream->Seek(0, soBeginning);
    if (Stream->Read(head, 16) != 16 || fnd::LowerCase(std::string(reinterpret_cast<char*>(head), 4)) != "riff" ||
        fnd::LowerCase(std::string(reinterpret_cast<char*>(head) + 8, 8)) != "wavefmt ")
        return false;
    plat::ProgressStep step(0, "", "Decoding wave via ACM", "", 250);
    SF_INFO info{};
    SndPtr snd(sf_open(FileName.c_str(), SFM_READ, &info));
    if (!snd || info.channels < 1 || info.channels > 2 || info.samplerate < 1) {
        ShowInfoMessage("ACM fails to decode " + FileName);
        return false;
    }
    sf_command(snd.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    MakePCMWaveFormat(uint16_t(info.channels), uint32_t(info.samplerate), 16, DecodedFormat);
    TWaveFormatEx floatFmt;
    MakeFloatWaveFormat(DecodedFormat.nChannels, DecodedFormat.nSamplesPerSec, floatFmt);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        std::vector<int16_t> items(kSndItems);
        std::vector<uint8_t> conv(kSndItems * 4);
        const int64_t total = std::max<int64_t>(int64_t(info.frames) * info.channels, 1);
        int64_t done = 0;
        for (;;) {
            const sf_count_t n = sf_read_short(snd.get(), items.data(), kSndItems);
            if (n <= 0) break;
            done += n;
            if (DecodeFloat) {
                const int32_t bytes =
                    ConvertSampleBits(items.data(), conv.data(), DecodedFormat, int32_t(n * 2), floatFmt);
                ok = out.Write(conv.data(), bytes) == bytes;
            } else {
                ok = out.Write(items.data(), n * 2) == n * 2;
            }
            if (!ok) break;
            plat::CurrentUserInterface().Progress(riff::Percent(done, total), "Working...");
        }
        out.Flush();
        OutputSize = out.Size();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

// ---- libsndfile ----

TLibSndFile::~TLibSndFile() { TLibSndFile::Close(); }

bool TLibSndFile::Close()
{
    TAudioStream::Close();
    if (SndHandle) {
        sf_close(SndHandle);
        SndHandle = nullptr;
    }
    return true;
}

bool TLibSndFile::ReadHeader()
{
    Close();
    if (!CodecLibraries().SndFile) return Refuse("libsndfile is not present");
    if (!plat::FileExists(FileName)) return false;
    SndInfo = SF_INFO{};
    SndHandle = sf_open(FileName.c_str(), SFM_READ, &SndInfo);
    if (!SndHandle) return Refuse(sf_strerror(nullptr)); // the library's own words
    if (SndInfo.channels < 1 || SndInfo.samplerate < 1 || SndInfo.frames < 0) {
        Close();
        return Refuse("libsndfile reports no channels or no sample rate");
    }
    // Float data read as 16-bit clips instead of wrapping.
    sf_command(SndHandle, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    if ((SndInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_XI) {
        SF_INSTRUMENT inst{};
        if (sf_command(SndHandle, SFC_GET_INSTRUMENT, &inst, sizeof inst) == SF_TRUE) {
            // The library reports the sample's relative note, a signed offset from note 48.
            SampleInfo.MIDIUnityNote = 48 - int32_t(inst.basenote);
            if (SampleInfo.MIDIUnityNote == -1) SampleInfo.MIDIUnityNote = 60;
            const auto& l = inst.loops[0];
            if (inst.loop_count > 0 && l.mode != SF_LOOP_NONE && l.start < l.end && l.end <= uint32_t(SndInfo.frames)) {
                TSampleLoop loop;
                loop.Type = l.mode == SF_LOOP_ALTERNATING ? 1 : 0;
                loop.Start = l.start;
                loop.End = l.end;
                Loops = {loop};
                SampleInfo.SampleLoops = 1;
            }
        }
    }

    TWaveFormatEx fmt;
    MakeWaveFormatEx(0, uint16_t(SndInfo.channels), uint32_t(SndInfo.samplerate), fmt, 16);
    SetFormat(fmt);
    BytesPerSample = 2;
    Info = TStreamInfo{};
    Info.FileName = FileName;
    Info.FileSize = FileSizeOf(FileName);
    Info.SampleRate = SndInfo.samplerate;
    Info.BitRate = int32_t(fmt.nAvgBytesPerSec);
    // From the frame count: the file size says nothing about the length of a compressed file.
    Info.Duration = uint32_t(RoundD(double(SndInfo.frames) / double(SndInfo.samplerate) * 1000.0));
    Info.Channels = uint16_t(SndInfo.channels);
    return true;
}

bool TLibSndFile::DecodeToFloatFile(const std::string& fileName) { return DecodeItems(fileName, false); }
bool TLibSndFile::DecodeToPCMFile(const std::string& fileName) { return DecodeToFloatFile(fileName); }
bool TLibSndFile::DecodeToShortFile(const std::string& fileName) { return DecodeItems(fileName, true); }

bool TLibSndFile::DecodeItems(const std::string& fileName, bool asShort)
{
    if (!SndHandle) return false;
    sf_seek(SndHandle, 0, SEEK_SET);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        std::vector<float> floats(kSndItems);
        std::vector<int16_t> shorts(kSndItems);
        const int64_t target = int64_t(SndInfo.frames) * SndInfo.channels;
        for (int64_t done = 0; done < target; done += kSndItems) {
            const sf_count_t n = asShort ? sf_read_short(SndHandle, shorts.data(), kSndItems)
                                         : sf_read_float(SndHandle, floats.data(), kSndItems);
            if (n <= 0) break; // a frame count that promises more than the file holds
            const int64_t bytes = n * (asShort ? 2 : 4);
            if (out.Write(asShort ? static_cast<const void*>(shorts.data()) : floats.data(), bytes) != bytes) {
                ok = false;
                break;
            }
        }
        out.Flush();
        OutputSize = out.Size();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

// ---- MP3 ----

TMP3File::~TMP3File() { TMP3File::Close(); }

bool TMP3File::Close()
{
    const bool wasOpen = Opened;
    TAudioStream::Close();
    if (wasOpen || DecoderHandle) {
        MpgLib_CloseStream(DecoderHandle);
        DecoderHandle = nullptr;
        FreeRing();
    }
    return true;
}

bool TMP3File::ReadHeader()
{
    Close();
    bool found = false;
    if (!CodecLibraries().MpgLib) return Refuse("the MP3 decoder is not present");
    ReadMp3Info(FileName, found, Mp3Info);
    if (!found) return Refuse("no MPEG audio frame begins in its first 4096 bytes");
    Stream = std::make_unique<TFileStream>(FileName, fmOpenRead);
    if (MpgLib_OpenStream(DecoderHandle) == -1) return Refuse("the MP3 decoder could not start");
    const TMp3FrameHeader& h = Mp3Info.Header;
    Info = TStreamInfo{};
    Info.FileName = Mp3Info.FileName;
    Info.FileSize = Stream->Size();
    Info.SampleRate = h.SampleRate;
    Info.BitRate = h.BitRate * 1000;
    Info.Duration = uint32_t(std::max(Mp3Info.Duration, 0));
    Info.Title = Mp3Info.Title;
    Info.Artist = Mp3Info.Artist;
    Info.Album = Mp3Info.Album;
    Info.Genre = Id3GenreName(Mp3Info.GenreIndex);
    Info.Channels = h.ChannelMode == 3 ? 1 : 2;
    Channels = Info.Channels;
    SampleRate = uint32_t(h.SampleRate);
    BytesPerSample = 2;
    TWaveFormatEx fmt;
    MakePCMWaveFormat(uint16_t(Channels), SampleRate, 16, fmt);
    SetFormat(fmt);
    FirstFrame = h.Position;
    AudioEnd = Info.FileSize - (Mp3Info.HasTag ? 128 : 0);
    FrameBytes = h.FrameLength + 4;
    Stream->Seek(FirstFrame, soBeginning);
    RingBlocks = kMp3RingBlocks;
    AllocRing();
    atEnd_ = false;
    Opened = true;
    return true;
}

bool TMP3File::restart()
{
    MpgLib_CloseStream(DecoderHandle);
    DecoderHandle = nullptr;
    RingCount = RingRead = RingWrite = 0;
    atEnd_ = false;
    return MpgLib_OpenStream(DecoderHandle) != -1;
}

int32_t TMP3File::ReadSamples(void* buffer, int32_t count)
{
    if (!Opened || !Stream || count <= 0) return 0;
    std::vector<uint8_t>& in = feed_;
    std::vector<int16_t>& outValues = decoded_;
    in.resize(kMp3Feed);
    outValues.resize(kMp3Output / 2);
    auto* out = reinterpret_cast<uint8_t*>(outValues.data());
    while (RingCount < count && !atEnd_ && RingFree() >= kMp3Output / 2) {
        int32_t outBytes = 0;
        // What the decoder holds comes out first; at the end of the file this is the flush.
        if (MpgLib_DecodeChunk(DecoderHandle, nullptr, 0, out, kMp3Output, outBytes) == MPGLIB_OK) {
            RingPush(outValues.data(), outBytes / 2);
            continue;
        }
        const int64_t pos = Stream->Position();
        if (pos >= AudioEnd) {
            atEnd_ = true;
            break;
        }
        const int64_t n = Stream->Read(in.data(), std::min<int64_t>(kMp3Feed, AudioEnd - pos));
        if (n <= 0) {
            atEnd_ = true;
            break;
        }
        if (MpgLib_DecodeChunk(DecoderHandle, in.data(), int32_t(n), out, kMp3Output, outBytes) == MPGLIB_OK)
            RingPush(outValues.data(), outBytes / 2);
    }
    return RingPop(static_cast<int16_t*>(buffer), count);
}

void TMP3File::SetTimePos(int64_t ms)
{
    if (!Opened || !Stream) return;
    const int64_t at = FirstFrame + std::max<int64_t>(ms, 0) * (Mp3Info.Header.BitRate / 8);
    Stream->Seek(std::min(at, Stream->Size()), soBeginning);
    TMp3FrameHeader h;
    if (FindFrame(*Stream, 1729, h)) {
        Stream->Seek(h.Position, soBeginning);
        FrameBytes = h.FrameLength + 4;
    } else {
        Stream->Seek(FirstFrame, soBeginning);
    }
    restart();
}

// ---- Ogg Vorbis ----

TOGGFile::~TOGGFile() { TOGGFile::Close(); }

bool TOGGFile::Close()
{
    const bool wasOpen = Opened;
    TAudioStream::Close();
    if (wasOpen || VorbisInfo.File) {
        vbDecClose(VorbisInfo);
        FreeRing();
    }
    return true;
}

bool TOGGFile::ReadHeader()
{
    Close();
    if (!CodecLibraries().Vorbis) return Refuse("the Vorbis decoder is not present");
    if (!plat::FileExists(FileName)) return false;
    VorbisInfo = TVorbisDecoder{};
    if (vbDecOpen(VorbisInfo, Comments, FileName) != 0)
        return Refuse("it is not an Ogg Vorbis stream the decoder can read");
    Info = TStreamInfo{};
    Info.FileName = FileName;
    Info.Channels = uint16_t(VorbisInfo.Channels);
    Info.SampleRate = int32_t(VorbisInfo.SampleRate);
    Info.Duration = VorbisInfo.LengthMs;
    Info.BitRate = VorbisInfo.BitRate;
    Info.Title = Comments.Title;
    Info.Artist = Comments.Artist;
    Info.Album = Comments.Album;
    Info.FileSize = FileSizeOf(FileName);
    Info.Genre = Comments.Genre;
    Channels = Info.Channels;
    SampleRate = VorbisInfo.SampleRate;
    BytesPerSample = 2;
    TWaveFormatEx fmt;
    MakePCMWaveFormat(uint16_t(Channels), SampleRate, 16, fmt);
    SetFormat(fmt);
    RingBlocks = std::max<int32_t>(RingBlocks, int32_t(VorbisInfo.RingUnits));
    AllocRing();
    atEnd_ = false;
    Opened = true;
    return true;
}

int32_t TOGGFile::ReadSamples(void* buffer, int32_t count)
{
    if (!Opened || count <= 0) return 0;
    auto* out = static_cast<int16_t*>(buffer);
    // What the ring holds goes first; then the decoder writes straight into the caller's buffer
    // while a whole read fits there, so that long decodes copy nothing twice.
    int32_t done = RingPop(out, count);
    int bad = 0;
    while (count - done >= kVorbisRead / 2 && !atEnd_) {
        int32_t bytes = 0;
        const int32_t r = vbDecRead(VorbisInfo, reinterpret_cast<uint8_t*>(out + done), kVorbisRead, bytes);
        if (r != 0 && r != VB_END_OF_STREAM) {
            if (++bad > kMaxBadBlocks) atEnd_ = true;
            continue;
        }
        done += bytes / 2;
        if (r == VB_END_OF_STREAM) atEnd_ = true;
    }
    if (done == count || atEnd_) return done + RingPop(out + done, count - done);
    alignas(int16_t) uint8_t block[kVorbisRead];
    // The stream's end decides, not the rounded length: the last milliseconds are kept.
    count -= done;
    while (RingCount < count && !atEnd_ && RingFree() >= kVorbisRead / 2) {
        int32_t bytes = 0;
        const int32_t r = vbDecRead(VorbisInfo, block, kVorbisRead, bytes);
        if (r != 0 && r != VB_END_OF_STREAM) {
            if (++bad > kMaxBadBlocks) atEnd_ = true;
            continue;
        }
        RingPush(reinterpret_cast<int16_t*>(block), bytes / 2);
        if (r == VB_END_OF_STREAM) atEnd_ = true;
    }
    return done + RingPop(out + done, count);
}

int64_t TOGGFile::GetTimePos() { return Opened ? VorbisInfo.PositionMs : 0; }

int64_t TOGGFile::GetSamplePos() { return RoundD(double(GetTimePos()) * SampleRate * 0.001); }

void TOGGFile::SetTimePos(int64_t ms)
{
    if (!Opened) return;
    if (ms >= 0) ms = std::min<int64_t>(ms, Info.Duration);
    if (ms != int64_t(VorbisInfo.PositionMs)) {
        vbDecSeek(VorbisInfo, uint32_t(std::max<int64_t>(ms, 0)));
        RingCount = RingRead = RingWrite = 0;
        atEnd_ = false;
    }
}

int32_t TOGGFile::GetProgress()
{
    return VorbisInfo.LengthMs ? RoundF(float(double(VorbisInfo.PositionMs) / VorbisInfo.LengthMs * 100.0)) : 0;
}

} // namespace audiostream
