/*
 * Turns compressed audio files into 16-bit or float samples: RIFF/WAVE and the other libsndfile
 * formats through that library, MP3 through a decoder fed by hand, and Ogg Vorbis through its own.
 * A reader's ReadHeader opens the codec and fills Info and the format, and the decoding calls
 * depend on that state. MP3 and Vorbis hand out values through ReadSamples, with the ring holding
 * what a call did not take; the libsndfile paths write whole files in blocks. Long Vorbis files
 * are shared among threads that decode spans while the calling thread writes them in order, and
 * anything unexpected there falls back to the plain decode from start to end.
 */
#include "audiofiles/compressed_readers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "audiofiles/riff_text.h"
#include "foundation/conversions.h"
#include "platform/fpu_state.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace audiostream {

namespace {

// Counts single values, not frames: a stereo block of 1024 is 512 frames.
constexpr int32_t kSndItems = 1024;
// The decoder is fed large pieces; what one call cannot hand out it keeps for the next.
constexpr int32_t kMp3Feed = 16384;
// In bytes, so one full output is 16384 values; half of this is the free ring space needed before
// another decoder call.
constexpr int32_t kMp3Output = 32768;
// 10-byte units: room for a turn of the generic decoder and a full output on top.
constexpr int32_t kMp3RingBlocks = (kDecodeValues * 2 + kMp3Output) * 2 / 10;
// In bytes: a read can give up to 2048 values, which is the room both loops of the Vorbis
// ReadSamples require before they read.
constexpr int32_t kVorbisRead = 4096;
constexpr int kMaxBadBlocks = 64; // a stream that only gives errors ends instead of spinning

// Lets a handle be closed on every way out of a scope, early returns and exceptions included.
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
    // Decode takes its output type from this member, so it must be set before the call.
    DecodeFloat = true;
    return Decode(fileName);
}

bool TACMWaveFile::DecodeToPCMFile(const std::string& fileName)
{
    DecodeFloat = false;
    return Decode(fileName);
}

// Stream is used only to check the header; the decoding opens the file a second time by name
// through libsndfile. Answers false on a short write or a stream error, and a partly written
// output file is then left in place.
bool TACMWaveFile::Decode(const std::string& fileName)
{
    if (!Stream || !CodecLibraries().Acm) return false;
    // The decoder needs the fmt chunk right after the RIFF header.
    uint8_t head[16];
    // Sixteen bytes cover "RIFF", the 4-byte size, which is not compared, and "WAVEfmt ". Letter
    // case is ignored. A file with another chunk ahead of fmt is turned down here.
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
    // Describes the 16-bit values libsndfile hands out; ConvertSampleBits needs it as the source
    // format when float is wanted.
    MakePCMWaveFormat(uint16_t(info.channels), uint32_t(info.samplerate), 16, DecodedFormat);
    TWaveFormatEx floatFmt;
    MakeFloatWaveFormat(DecodedFormat.nChannels, DecodedFormat.nSamplesPerSec, floatFmt);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        std::vector<int16_t> items(kSndItems);
        std::vector<uint8_t> conv(kSndItems * 4);
        // At least 1, since it divides the progress: a file that states 0 frames would otherwise
        // give a zero divisor.
        const int64_t total = std::max<int64_t>(int64_t(info.frames) * info.channels, 1);
        int64_t done = 0;
        for (;;) {
            const sf_count_t n = sf_read_short(snd.get(), items.data(), kSndItems);
            if (n <= 0) break;
            done += n;
            if (DecodeFloat) {
                // n values are n * 2 bytes going in and 4 bytes each coming out: a full block of
                // 1024 turns 2048 bytes into 4096, exactly the size of conv.
                const int32_t bytes =
                    ConvertSampleBits(items.data(), conv.data(), DecodedFormat, int32_t(n * 2), floatFmt);
                ok = out.Write(conv.data(), bytes) == bytes;
            } else {
                ok = out.Write(items.data(), n * 2) == n * 2;
            }
            if (!ok) break;
            plat::CurrentUserInterface().Progress(riff::Percent(done, total), "Working...");
        }
        // A failed write also arrives here, so OutputSize then tells how much did get written
        // while ok stays false.
        out.Flush();
        OutputSize = out.Size();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

// ---- libsndfile ----

TLibSndFile::~TLibSndFile() { TLibSndFile::Close(); }

// Can be called repeatedly: the handle is set to null once closed. ReadHeader relies on this to
// drop an earlier file before it opens the next.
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
    // Later code divides by the sample rate and multiplies by the channel count and frame count,
    // so unusable values end the open here.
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
            // A basenote of 49 gives 48 - 49 = -1, which is replaced by note 60. An ordinary value
            // such as -12 gives 48 + 12 = 60 directly.
            if (SampleInfo.MIDIUnityNote == -1) SampleInfo.MIDIUnityNote = 60;
            const auto& l = inst.loops[0];
            // Only the first loop is taken, and only when it is not empty and lies inside the
            // sample. With 1000 frames, 200 to 1000 is kept, while 200 to 1001 or 300 to 300 is
            // dropped.
            if (inst.loop_count > 0 && l.mode != SF_LOOP_NONE && l.start < l.end && l.end <= uint32_t(SndInfo.frames)) {
                TSampleLoop loop;
                // Only alternating loops are told apart; forward and backward ones both become
                // type 0.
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
// Gives the same 32-bit float output as DecodeToFloatFile; 16-bit values come from
// DecodeToShortFile.
bool TLibSndFile::DecodeToPCMFile(const std::string& fileName) { return DecodeToFloatFile(fileName); }
bool TLibSndFile::DecodeToShortFile(const std::string& fileName) { return DecodeItems(fileName, true); }

bool TLibSndFile::DecodeItems(const std::string& fileName, bool asShort)
{
    if (!SndHandle) return false;
    // The handle stays open between decodes, so each one has to rewind or it would start where the
    // last one stopped.
    sf_seek(SndHandle, 0, SEEK_SET);
    bool ok = true;
    try {
        TFileStream out(fileName, fmCreate);
        std::vector<float> floats(kSndItems);
        std::vector<int16_t> shorts(kSndItems);
        const int64_t target = int64_t(SndInfo.frames) * SndInfo.channels;
        // The stated length bounds the loop. For 1500 stereo frames the target is 3000 values,
        // read in three turns of 1024, 1024 and 952.
        for (int64_t done = 0; done < target; done += kSndItems) {
            const sf_count_t n = asShort ? sf_read_short(SndHandle, shorts.data(), kSndItems)
                                         : sf_read_float(SndHandle, floats.data(), kSndItems);
            if (n <= 0) break; // a frame count that promises more than the file holds
            // Sized by what was read, not by the block, so a short last read of 952 floats writes
            // 3808 bytes and no stale values.
            const int64_t bytes = n * (asShort ? 2 : 4);
            // The cast gives both arms of the choice a common type; int16_t and float pointers
            // have none of their own.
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
    // Taken before the base Close runs, so the test below sees the state on entry.
    const bool wasOpen = Opened;
    TAudioStream::Close();
    // The handle is tested as well because ReadHeader opens the decoder before it sets Opened; an
    // open that broke off in between still has a decoder to free.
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
    // The header gives kilobits per second: 128 becomes 128000.
    Info.BitRate = h.BitRate * 1000;
    Info.Duration = uint32_t(std::max(Mp3Info.Duration, 0));
    Info.Title = Mp3Info.Title;
    Info.Artist = Mp3Info.Artist;
    Info.Album = Mp3Info.Album;
    Info.Genre = Id3GenreName(Mp3Info.GenreIndex);
    // Mode 3 is mono in an MPEG frame header; stereo, joint stereo and dual channel all have two.
    Info.Channels = h.ChannelMode == 3 ? 1 : 2;
    Channels = Info.Channels;
    SampleRate = uint32_t(h.SampleRate);
    BytesPerSample = 2;
    TWaveFormatEx fmt;
    MakePCMWaveFormat(uint16_t(Channels), SampleRate, 16, fmt);
    SetFormat(fmt);
    FirstFrame = h.Position;
    // An ID3v1 tag fills the last 128 bytes and must not reach the decoder as audio. A tagged file
    // of 1000000 bytes ends its audio at 999872.
    AudioEnd = Info.FileSize - (Mp3Info.HasTag ? 128 : 0);
    FrameBytes = h.FrameLength + 4;
    Stream->Seek(FirstFrame, soBeginning);
    // The constant works out as (16384 * 2 + 32768) * 2 / 10 = 13107 units, about four full
    // decoder outputs.
    RingBlocks = kMp3RingBlocks;
    AllocRing();
    atEnd_ = false;
    // Set last, because ReadSamples and SetTimePos take it as the sign that stream, decoder and
    // ring are all in place.
    Opened = true;
    return true;
}

// Replaces the decoder and empties the ring, so no audio from before a seek comes out after it.
// The position in Stream is left alone, so callers seek first. If the new decoder can't be opened
// the handle is null, which MpgLib_DecodeChunk answers with an error.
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
    // The two buffers are members so that repeated small reads reuse their memory.
    std::vector<uint8_t>& in = feed_;
    std::vector<int16_t>& outValues = decoded_;
    in.resize(kMp3Feed);
    outValues.resize(kMp3Output / 2);
    auto* out = reinterpret_cast<uint8_t*>(outValues.data());
    // Reading stops while a full output of 16384 values might not fit, so RingPush never has to
    // turn values away. A request larger than the ring can gather therefore gets fewer values than
    // asked.
    while (RingCount < count && !atEnd_ && RingFree() >= kMp3Output / 2) {
        int32_t outBytes = 0;
        // What the decoder holds comes out first; at the end of the file this is the flush.
        if (MpgLib_DecodeChunk(DecoderHandle, nullptr, 0, out, kMp3Output, outBytes) == MPGLIB_OK) {
            // An OK answer may carry 0 bytes when the decoder only announces a new format; the
            // push then adds nothing and the decoder is asked again.
            RingPush(outValues.data(), outBytes / 2);
            continue;
        }
        const int64_t pos = Stream->Position();
        // Reached only once the decoder had nothing more to give, so setting atEnd_ here loses no
        // decoded values.
        if (pos >= AudioEnd) {
            atEnd_ = true;
            break;
        }
        const int64_t n = Stream->Read(in.data(), std::min<int64_t>(kMp3Feed, AudioEnd - pos));
        if (n <= 0) {
            atEnd_ = true;
            break;
        }
        // A piece that answers with an error or a call for more input pushes nothing, and the loop
        // goes on with the next piece. Damage in the middle of a file thus does not end it.
        if (MpgLib_DecodeChunk(DecoderHandle, in.data(), int32_t(n), out, kMp3Output, outBytes) == MPGLIB_OK)
            RingPush(outValues.data(), outBytes / 2);
    }
    return RingPop(static_cast<int16_t*>(buffer), count);
}

// Estimates the byte position from the first frame's bit rate, so it is exact only for a constant
// rate. At 128 kbit/s a millisecond is 128 / 8 = 16 bytes, and 10000 ms lands 160000 bytes after
// the first frame.
void TMP3File::SetTimePos(int64_t ms)
{
    if (!Opened || !Stream) return;
    const int64_t at = FirstFrame + std::max<int64_t>(ms, 0) * (Mp3Info.Header.BitRate / 8);
    Stream->Seek(std::min(at, Stream->Size()), soBeginning);
    TMp3FrameHeader h;
    // The estimate usually falls inside a frame, so decoding resumes at a frame header found from
    // there. When none is found, playback goes back to the first frame.
    if (FindFrame(*Stream, 1729, h)) {
        Stream->Seek(h.Position, soBeginning);
        FrameBytes = h.FrameLength + 4;
    } else {
        Stream->Seek(FirstFrame, soBeginning);
    }
    restart();
}

// ---- Ogg Vorbis ----

namespace {

// A long file read in full is decoded by several decoders at once, each seeking to the spans it
// takes in turn; the spans are written in order. The library decodes one stream on one core.
constexpr int32_t kSpanBytesPerRead = 16384;
// Each decoder brings two slots of one span each, so this also bounds the memory: at most eight
// spans are held at once.
constexpr unsigned kMaxSpanDecoders = 4;
// Beyond this the stated length is not believed; such a file is decoded from start to end.
constexpr int64_t kMaxParallelFrames = int64_t(1) << 40;

// Serial asks the caller to decode again from start to end. Failed means the output took fewer
// bytes than given, which a second decode would not help.
enum class SpanDecode { Done, Serial, Failed };

// Threads take span numbers in rising order and decode span k into slot k modulo the slot count;
// Run writes the slots in the same order. A span may start only when its slot's previous content
// is written. With 4 slots, span 5 uses slot 1 and waits until written_ reaches 2, that is, until
// span 1 is out.
class SpanDecoders {
public:
    // The span count is rounded up, so a rest shorter than a span gets one of its own. The control
    // word is read here, on the constructing thread, for the decoders to take over.
    SpanDecoders(const std::string& path, uint32_t channels, int64_t frames, bool toFloat, unsigned decoders)
        : path_(path), channels_(channels), frames_(frames), spans_((frames + kOggSpanFrames - 1) / kOggSpanFrames),
          valueBytes_(toFloat ? 4 : 2), slots_(2 * decoders), word_(plat::ReadMxcsr()), decoders_(decoders)
    {
        for (Slot& s : slots_)
            s.Bytes.resize(size_t(kOggSpanFrames) * channels_ * valueBytes_);
    }
    SpanDecoders(const SpanDecoders&) = delete;
    SpanDecoders& operator=(const SpanDecoders&) = delete;

    // Serial when any decoder saw the stream other than a read from its start would: that read
    // then decides what the file holds, as it does for every other file.
    SpanDecode Run(TStream& out, const char* status)
    {
        std::vector<std::thread> threads;
        // Declared after the thread list and so destroyed before it: on every way out, an
        // exception from the write included, the decoders are told to stop and joined. A joinable
        // thread destroyed without that would end the program.
        struct Joiner {
            SpanDecoders& d;
            std::vector<std::thread>& t;
            ~Joiner()
            {
                d.Stop();
                for (std::thread& x : t)
                    x.join();
            }
        } joiner{*this, threads};
        try {
            for (unsigned i = 0; i < decoders_; ++i)
                threads.emplace_back([this] {
                    // An exception that left a thread's function would end the whole program, so
                    // it is turned into a stop that Run sees as Serial.
                    try {
                        Decode();
                    } catch (const std::exception&) {
                        Stop(); // no memory for its buffer: the file is decoded from start to end
                    }
                });
        } catch (const std::system_error&) {
            return SpanDecode::Serial;
        }
        // The pages are checked while the first spans decode: damage the decoders might step
        // over by seeking is then found all the same.
        if (!OggPagesIntact(path_)) return SpanDecode::Serial;
        int32_t shown = -1;
        for (int64_t k = 0; k < spans_; ++k) {
            Slot& slot = slots_[size_t(k % int64_t(slots_.size()))];
            {
                std::unique_lock lock(mutex_);
                // Waits for this one span even if later ones are ready, which keeps the output in
                // order.
                changed_.wait(lock, [&] { return failed_ || slot.Span == k; });
                if (failed_) return SpanDecode::Serial;
            }
            // Written without the lock: between the span being marked ready and written_ moving
            // past it, no decoder may touch this slot.
            if (out.Write(slot.Bytes.data(), slot.Length) != slot.Length) return SpanDecode::Failed;
            {
                std::lock_guard lock(mutex_);
                // Both change under one lock, and raising written_ is what opens the slot to span
                // k plus the slot count.
                slot.Span = -1;
                written_ = k + 1;
            }
            // Writer and decoders wait on the same condition, so all are woken; a single wake-up
            // could reach a thread whose condition is still false.
            changed_.notify_all();
            if (const int32_t percent = int32_t((k + 1) * 100 / spans_); percent != shown) {
                plat::CurrentUserInterface().Progress(percent, status);
                shown = percent;
            }
        }
        return SpanDecode::Done;
    }

private:
    struct Slot {
        std::vector<uint8_t> Bytes;
        // In bytes; the last span is usually shorter than the buffer.
        int64_t Length = 0;
        int64_t Span = -1; // the span the bytes hold once decoded
    };

    // The flag is set under the lock so that a thread between its test and its sleep can't miss
    // the wake-up. It also serves the normal end, when the joiner calls it after the last write.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
        }
        changed_.notify_all();
    }

    void Decode()
    {
        // Rounding and denormals as on the caller's thread, so the values are the same.
        plat::FpuStateGuard fpu(word_);
        // A decoder state can't be shared between threads, so each opens the file for itself and
        // checks that it sees the same channels and length.
        TVorbisDecoder decoder;
        TVorbisComments comments;
        if (vbDecOpen(decoder, comments, path_) != 0 || uint32_t(decoder.Channels) != channels_ ||
            vbDecFrames(decoder) != frames_)
            return Stop();
        // Needed only for float output; 16-bit values are decoded straight into the slot.
        std::vector<int16_t> shorts(valueBytes_ == 4 ? size_t(kOggSpanFrames) * channels_ : 0);
        // The frame this decoder stands at. A thread that gets two spans in a row reads on without
        // a seek.
        int64_t at = 0;
        for (;;) {
            int64_t k = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock,
                              [&] { return failed_ || next_ >= spans_ || next_ < written_ + int64_t(slots_.size()); });
                // Ends the thread both after a stop and once all spans are handed out.
                if (failed_ || next_ >= spans_) return;
                k = next_++;
            }
            Slot& slot = slots_[size_t(k % int64_t(slots_.size()))];
            if (at != k * kOggSpanFrames && !vbDecSeekFrame(decoder, k * kOggSpanFrames)) return Stop();
            auto* values = valueBytes_ == 4 ? shorts.data() : reinterpret_cast<int16_t*>(slot.Bytes.data());
            const int64_t n = DecodeSpan(decoder, values, k == spans_ - 1);
            if (n < 0) return Stop();
            if (valueBytes_ == 4) {
                auto* floats = reinterpret_cast<float*>(slot.Bytes.data());
                // Full scale maps to -1.0 up to just under 1.0: 16384 becomes 0.5 and -32768
                // becomes -1.0.
                for (int64_t i = 0; i < n; ++i)
                    floats[i] = float(values[i]) * (1.0f / 32768.0f);
            }
            at = (k + 1) * kOggSpanFrames;
            {
                std::lock_guard lock(mutex_);
                slot.Length = n * valueBytes_;
                // Marks the slot ready for the writer, so it comes only after the bytes and their
                // length are complete.
                slot.Span = k;
            }
            changed_.notify_all();
        }
    }

    // The values of one span, or -1 when the stream breaks off or errs inside it. The last span
    // runs to the stream's end, which must come within a span.
    int64_t DecodeSpan(TVorbisDecoder& decoder, int16_t* values, bool last) const
    {
        const int64_t frameBytes = int64_t(channels_) * 2;
        const int64_t capacity = kOggSpanFrames * int64_t(channels_);
        int64_t done = 0;
        while (done < capacity) {
            // Whole frames only, in bytes. With 6 channels a frame is 12 bytes, so a read asks for
            // 1365 * 12 = 16380 rather than 16384.
            const int64_t room = std::min<int64_t>((capacity - done) * 2, kSpanBytesPerRead / frameBytes * frameBytes);
            int32_t bytes = 0;
            const int32_t r = vbDecRead(decoder, reinterpret_cast<uint8_t*>(values + done), int32_t(room), bytes);
            if (r == VB_END_OF_STREAM) return last ? done : -1;
            // Even a gap the serial reader would skip counts as an error here, since skipped audio
            // would shift what follows against the fixed span borders.
            if (r != 0) return -1;
            done += bytes / 2;
        }
        if (!last) return done;
        uint8_t probe[2 * 255]; // a frame of the most channels a stream can have
        int32_t bytes = 0;
        // A last span that filled up completely must be followed by the end. If another frame
        // comes out, the stream is longer than stated and the file goes to the serial decode.
        return vbDecRead(decoder, probe, int32_t(frameBytes), bytes) == VB_END_OF_STREAM ? done : -1;
    }

    const std::string path_;
    const uint32_t channels_;
    const int64_t frames_, spans_;
    const int64_t valueBytes_;
    std::vector<Slot> slots_;
    const uint32_t word_;
    const unsigned decoders_;
    // Guards failed_, next_, written_ and the Span marks of the slots. The sample bytes need no
    // lock, as a slot belongs to one side at a time.
    std::mutex mutex_;
    std::condition_variable changed_;
    // Means stop rather than error alone, as a finished run sets it too.
    bool failed_ = false;
    // The next span to hand out and the number already written. next_ never runs ahead of written_
    // by more than the slot count.
    int64_t next_ = 0, written_ = 0;
};

} // namespace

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
    // vbDecOpen fills in fields without clearing them first, so a fresh record keeps values of an
    // earlier file out.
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
    // At least the 1024 units the decoder asks for, which are 10240 bytes or 5120 values; a larger
    // size set before is kept.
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
    // Values can bypass the ring without changing their order, because a request that gets this
    // far has just emptied it. For 5000 values and full reads of 2048, two go straight to the
    // caller and the last 904 come through the ring.
    while (count - done >= kVorbisRead / 2 && !atEnd_) {
        int32_t bytes = 0;
        const int32_t r = vbDecRead(VorbisInfo, reinterpret_cast<uint8_t*>(out + done), kVorbisRead, bytes);
        if (r != 0 && r != VB_END_OF_STREAM) {
            // A failed read gives no bytes and is tried again. The count runs across both loops of
            // one call, and the 65th error ends the stream.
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
    // count now holds only the rest, so the sum is the total for this call; less than asked means
    // the end was reached or the ring could not gather enough.
    return done + RingPop(out + done, count);
}

bool TOGGFile::DecodeToFloatFile(const std::string& fileName) { return DecodeWhole(fileName, true); }
bool TOGGFile::DecodeToPCMFile(const std::string& fileName) { return DecodeWhole(fileName, false); }

bool TOGGFile::DecodeWhole(const std::string& fileName, bool toFloat)
{
    const unsigned cores = std::thread::hardware_concurrency();
    // An unseekable or chained stream answers -1 and so takes the serial path, as does a machine
    // whose core count is unknown and reported as 0.
    const int64_t frames = Opened ? vbDecFrames(VorbisInfo) : -1;
    if (cores >= 2 && frames >= kOggParallelFrames && frames <= kMaxParallelFrames) {
        SpanDecode result = SpanDecode::Serial;
        {
            // The inner block ends this step and closes the output before DecodeValues might write
            // the same file again.
            plat::ProgressStep step(0, "Decoding", "Decoding " + fnd::ExtractFileName(FileName), "", 1250);
            try {
                // Two cores give 2 decoders and 4 slots; sixteen are held to 4 decoders and 8
                // slots.
                SpanDecoders decoders(FileName, Channels, frames, toFloat, std::min(cores, kMaxSpanDecoders));
                TFileStream out(fileName, fmCreate);
                result = decoders.Run(out, toFloat ? "Decoding to 32 Bits" : "Decoding to PCM...");
                if (result == SpanDecode::Done) {
                    out.Flush();
                    OutputSize = out.Size();
                    // Left at the end, as a decode from start to end leaves it.
                    vbDecSeekFrame(VorbisInfo, frames);
                    RingCount = RingRead = RingWrite = 0;
                    atEnd_ = true;
                }
            } catch (const EStreamError&) {
                // A stream error ends the decode here; only a Serial result leads to another
                // attempt.
                return false;
            }
        }
        if (result != SpanDecode::Serial) return result == SpanDecode::Done;
    }
    return DecodeValues(fileName, toFloat);
}

// Follows the decoder's reads, so values still waiting in the ring already count as passed.
int64_t TOGGFile::GetTimePos() { return Opened ? VorbisInfo.PositionMs : 0; }

// Derived from whole milliseconds, so it is not exact to the frame: 1500 ms at 44100 Hz gives
// 66150.
int64_t TOGGFile::GetSamplePos() { return RoundD(double(GetTimePos()) * SampleRate * 0.001); }

void TOGGFile::SetTimePos(int64_t ms)
{
    if (!Opened) return;
    if (ms >= 0) ms = std::min<int64_t>(ms, Info.Duration);
    // A request for the current position leaves ring and decoder untouched. Otherwise the ring is
    // emptied, or audio from the old position would come out first. Times past the end go to the
    // duration, negative ones to 0.
    if (ms != int64_t(VorbisInfo.PositionMs)) {
        vbDecSeek(VorbisInfo, uint32_t(std::max<int64_t>(ms, 0)));
        RingCount = RingRead = RingWrite = 0;
        atEnd_ = false;
    }
}

int32_t TOGGFile::GetProgress()
{
    // An unknown length of 0 reports 0 instead of dividing by it; 30000 of 120000 ms gives 25.
    return VorbisInfo.LengthMs ? RoundF(float(double(VorbisInfo.PositionMs) / VorbisInfo.LengthMs * 100.0)) : 0;
}

} // namespace audiostream
