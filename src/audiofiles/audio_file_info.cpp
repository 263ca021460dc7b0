/*
 * Opens an audio file with the reader that suits its extension and content, records the format and
 * where the sound lies, and then decodes it to a work file or edits the WAV itself. AnalyseFile
 * chooses the Reader, and the editing methods depend on the chunk list it holds. Deleting and
 * inserting move the sound bytes first, then go through AdjustDataSize to RewriteAround, which
 * mends the sizes and later chunks in place or builds a spare copy. The Reader is not reopened by
 * an edit, so its chunk positions and sizes are those found at opening.
 */
#include "audiofiles/audio_file_info.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "audiofiles/compressed_readers.h"
#include "audiofiles/document_files.h"
#include "audiofiles/riff_text.h"
#include "audiofiles/wave_file_stream.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

using namespace audiostream;
using riff::Get32;
using riff::Put32;

namespace {

// Leaves the stream just past the value written, so a caller must seek again before writing
// elsewhere.
void WriteU32At(TStream& f, int64_t at, uint32_t v)
{
    f.Seek(at, soBeginning);
    WriteUInt32(f, v);
}

// The RIFF size at byte 4 leaves out its own eight-byte head, so a 1,044-byte file stores 1,036.
// Call this after the last write that changes the file's length. A size beyond 32 bits is held at
// the maximum.
void FixRiffSize(TStream& f)
{
    const int64_t size = f.Size();
    WriteU32At(f, 4, uint32_t(std::clamp<int64_t>(size - 8, 0, UINT32_MAX)));
}

// Bytes of one sample of one channel; a frame is this times the channel count.
int32_t Bps(const TWaveFormatEx& f) { return BytesPerSample(uint8_t(f.wBitsPerSample)); }

// The reader skips a pad byte only when a printable id follows it, so a chunk written after
// a pad must have one; any other chunk would not be found again.
bool PrintableId(const std::string& name)
{
    return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Compares start, end and type in list order. Identifier, fraction and play count may differ, but
// lists of unequal length do not match.
bool SameLoops(const TSampleLoops& a, const TSampleLoops& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TSampleLoop& x, const TSampleLoop& y) {
        return x.Start == y.Start && x.End == y.End && x.Type == y.Type;
    });
}

// The data chunk's size as the reader finds it now; -1 when the file does not open.
int64_t DataSizeOnDisk(const std::string& path, TWaveFile& reader)
{
    if (reader.Open(path) < 1) return -1;
    // A file that opens without a data chunk also gives -1, which cannot equal a real size.
    const TWaveChunk* data = reader.FindDataChunk();
    return data ? data->Size : -1;
}

// A refusal names the file and, when the reader knows it, why.
std::string Refusal(const char* text, const std::string& path, const std::string& reason)
{
    return text + path + (reason.empty() ? "" : ": " + reason);
}

} // namespace

TAudioFileInfo::~TAudioFileInfo() { Close(); }

// Reports no result itself: Valid tells afterwards whether the file was accepted.
void TAudioFileInfo::OpenFile(const std::string& path)
{
    FileName = path;
    AnalyseFile();
}

void TAudioFileInfo::FreeReader() { Reader.reset(); }

// FileName must survive this, because AnalyseFile calls Close first and then opens that name.
// Formats and data positions also keep their old values, and Valid is what says whether they
// count.
void TAudioFileInfo::Close()
{
    FreeReader();
    ClearLoops();
    Valid = false;
    DirectEdit = false;
    CanEditDirect = false;
}

void TAudioFileInfo::ClearLoops()
{
    SampleInfo = TSampleInfo{};
    Loops.clear();
    HasLoops = false;
}

void TAudioFileInfo::AnalyseFile()
{
    Valid = false;
    Close();
    // A missing file ends here without a message, leaving Valid false.
    if (!plat::FileExists(FileName)) return;
    const std::string ext = fnd::LowerCase(std::filesystem::path(FileName).extension().string());
    const TCodecLibraries& codecs = CodecLibraries();
    if (ext == ".wav") {
        Reader = std::make_unique<TWaveFile>();
    } else if (ext == ".mp3") {
        if (!codecs.MpgLib) {
            ShowInfoMessage("Cannot load MP3 files because the MP3 decoder library libmpg123 is not installed.");
            return;
        }
        Reader = std::make_unique<TMP3File>();
    } else if (ext == ".ogg") {
        if (!codecs.Vorbis) {
            ShowInfoMessage("Cannot load Vorbis files because the Ogg Vorbis library libvorbisfile is not installed.");
            return;
        }
        Reader = std::make_unique<TOGGFile>();
    } else {
        // Any other extension goes to the sndfile reader; without that library the file is refused
        // silently.
        if (!codecs.SndFile) return;
        Reader = std::make_unique<TLibSndFile>();
    }
    if (Reader->Open(FileName) < 1) {
        ShowInfoMessage(Refusal("Cant load ", FileName, Reader->FailReason));
        return;
    }
    // Told once the file is loaded, whichever reader then decodes it.
    const bool truncated = Reader->Truncated;
    // Valid is still false here, so the refusal needs nothing undone.
    if (Reader->Format().nChannels > 2) {
        ShowInfoMessage("Cannot load files with more than two channels.");
        return;
    }
    const bool compressedStream = dynamic_cast<TMP3File*>(Reader.get()) || dynamic_cast<TOGGFile*>(Reader.get());
    // These streams have no data chunk to point at, so positions and sizes stay zero until
    // DecodeToFile supplies them.
    if (compressedStream) {
        Valid = true;
        DataOffset = 0;
        CopyWaveFormat(Reader->Format(), FileFormat);
        CopyWaveFormat(Reader->Format(), WaveFormat);
        // Whole samples only: a rate of 44,100 gives 44.
        SamplesPerMs = int32_t(WaveFormat.nSamplesPerSec / 1000);
        DataEnd = 0;
        SetDataBytes(0);
        HasLoops = false;
        return;
    }
    if (dynamic_cast<TWaveFile*>(Reader.get())) {
        // Copied by value, since the reader that owns it is replaced below.
        const TWaveFormatEx f = Reader->Format();
        // Sample layouts that can be used as they lie in the file. Anything else, such as 64-bit
        // float or a compressed format tag, needs a decoder.
        const bool direct = (f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16 ||
                                                                 f.wBitsPerSample == 24 || f.wBitsPerSample == 32)) ||
                            (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32);
        // Stays true when the plain reader refuses the file, so that a decoder still gets a try.
        bool needsCodec = true;
        if (direct) {
            Reader = std::make_unique<TPCMWaveFile>();
            if (Reader->Open(FileName) >= 1) {
                needsCodec = false;
                CanEditDirect = true;
            } else {
                Reader.reset();
            }
        }
        // The sndfile library is tried first and the ACM reader only if that is absent or fails.
        // The first failure's reason is kept for the message.
        if (needsCodec) {
            Reader.reset();
            std::string reason;
            if (codecs.SndFile) {
                Reader = std::make_unique<TLibSndFile>();
                if (Reader->Open(FileName) < 1) {
                    reason = Reader->FailReason;
                    Reader.reset();
                }
            }
            if (!Reader) {
                Reader = std::make_unique<TACMWaveFile>();
                if (Reader->Open(FileName) < 1) {
                    // The library that tried to decode the format knows more than the ACM stand-in.
                    ShowInfoMessage(Refusal("Cannot load ", FileName, reason.empty() ? Reader->FailReason : reason));
                    Reader.reset();
                    return;
                }
            }
        }
    }
    Valid = true;
    // The formats are copied before SetDataBytes is called, because it divides by the frame size
    // of WaveFormat.
    CopyWaveFormat(Reader->Format(), FileFormat);
    CopyWaveFormat(Reader->Format(), WaveFormat);
    SamplesPerMs = int32_t(WaveFormat.nSamplesPerSec / 1000);
    if (const TWaveChunk* data = Reader->FindDataChunk()) {
        // Position is the first sound byte, past the chunk's eight-byte head. With a lone 16-byte
        // format chunk that is 12 + 8 + 16 + 8 = 44.
        DataOffset = data->Position;
        DataEnd = data->Position + data->Size;
        SetDataBytes(uint32_t(std::min<int64_t>(data->Size, UINT32_MAX)));
    } else {
        DataOffset = 0;
        DataEnd = 512;
        SetDataBytes(512);
    }
    // A chunk after the data that was too large to keep would be lost by an in-place edit.
    if (const TWaveChunk* data = Reader->FindDataChunk())
        for (const TWaveChunk& c : Reader->Chunks)
            if (c.Position > data->Position && c.Data.empty() && c.Size > kMaxKeptChunkBytes) CanEditDirect = false;
    // So would a format chunk too large to keep, where an edit must write it anew.
    if (CanEditDirect && !PlainLayout() && Reader->FormatChunk.Data.empty()) CanEditDirect = false;
    // A unity note alone counts as sample information worth keeping, even when the loop list is
    // empty.
    HasLoops = !Reader->Loops.empty() || Reader->SampleInfo.MIDIUnityNote >= 0;
    if (HasLoops || dynamic_cast<TWaveFile*>(Reader.get())) {
        SampleInfo = Reader->SampleInfo;
        Loops = Reader->Loops;
        // The count is taken from the loops actually read, so that it agrees with the list.
        SampleInfo.SampleLoops = int32_t(Loops.size());
    }
    if (truncated)
        ShowInfoMessage("The file " + FileName +
                        " is truncated: it holds less sound than its header says. What is there was loaded.");
}

// Afterwards WaveFormat describes the samples in the work file and FileFormat the matching format
// for the file itself. An MP3 decoded with bits at 32 gets a 32-bit float WaveFormat and a 16-bit
// PCM FileFormat.
bool TAudioFileInfo::DecodeToFile(const std::string& workFile, int32_t bits)
{
    if (!Reader) return false;
    const TWaveFormatEx src = Reader->Format();
    const uint16_t ch = src.nChannels;
    const uint32_t rate = src.nSamplesPerSec;
    TWaveFormatEx file = FileFormat, work = WaveFormat;
    bool ok = false;
    if (dynamic_cast<TMP3File*>(Reader.get()) || dynamic_cast<TOGGFile*>(Reader.get())) {
        MakeWaveFormatEx(WAVE_FORMAT_PCM, ch, rate, file, 16);
        if (bits == 32) {
            ok = Reader->DecodeToFloatFile(workFile);
            MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, ch, rate, work, 32);
        } else {
            ok = Reader->DecodeToPCMFile(workFile);
            work = file;
        }
    } else if (auto* snd = dynamic_cast<TLibSndFile*>(Reader.get())) {
        // Here 16 is the special case and any other value decodes to float, whereas the other
        // branches test for 32 and otherwise decode to PCM.
        if (bits == 16) {
            ok = snd->DecodeToShortFile(workFile);
            MakeWaveFormatEx(WAVE_FORMAT_PCM, ch, rate, file, 16);
            work = file;
        } else {
            ok = snd->DecodeToFloatFile(workFile);
            MakeWaveFormatEx(WAVE_FORMAT_PCM, ch, rate, file, 32);
            MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, ch, rate, work, 32);
        }
    } else {
        // Null when the reader is not the ACM one. The ACM decoder may settle on its own channel
        // count and rate, so the work format below follows its DecodedFormat rather than the
        // source.
        auto* acm = dynamic_cast<TACMWaveFile*>(Reader.get());
        ok = bits == 32 ? Reader->DecodeToFloatFile(workFile) : Reader->DecodeToPCMFile(workFile);
        if (acm) file = acm->DecodedFormat;
        if (bits == 32)
            MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, acm ? file.nChannels : ch, acm ? file.nSamplesPerSec : rate, work,
                             32);
        else if (acm)
            work = file;
    }
    FileFormat = file;
    WaveFormat = work;
    SamplesPerMs = int32_t(WaveFormat.nSamplesPerSec / 1000);
    if (ok) {
        // From here the positions refer to the work file, whose sound starts at byte 0, and the
        // length is what the decoder produced.
        DataOffset = 0;
        DataEnd = Reader->OutputSize;
        SetDataBytes(uint32_t(std::min<int64_t>(Reader->OutputSize, UINT32_MAX)));
    }
    return ok;
}

void TAudioFileInfo::SetLoop(uint32_t start, uint32_t end)
{
    // With sample information present only the first loop changes; further loops and the other
    // sample fields stay as they are.
    if (HasLoops) {
        if (Loops.empty()) Loops.resize(1);
        // No loop was in use, so the first entry is cleared of leftovers before it gets its new
        // bounds.
        if (SampleInfo.SampleLoops <= 0) {
            SampleInfo.SampleLoops = 1;
            Loops[0].Identifier = Loops[0].Type = Loops[0].Fraction = Loops[0].PlayCount = 0;
        }
        Loops[0].Start = start;
        Loops[0].End = end;
        return;
    }
    HasLoops = true;
    // Nothing to preserve: start from an initialised record with this one loop.
    InitSampleInfoRecord(SampleInfo);
    SampleInfo.SampleLoops = 1;
    TSampleLoop l;
    l.Start = start;
    l.End = end;
    Loops = {l};
}

// Counts the samples of all channels together: 400 bytes of 16-bit stereo are 200 samples but 100
// frames.
uint32_t TAudioFileInfo::SampleCount() const { return DataBytes / uint32_t(Bps(WaveFormat)); }

// Both headers carry the same DataBytes and differ only in the format: the file's here, the work
// data's in MakeHeader.
void TAudioFileInfo::MakeFileHeader(TWaveHeader& header) const { header = WaveHeaderFor(FileFormat, DataBytes); }
void TAudioFileInfo::MakeHeader(TWaveHeader& header) const { header = WaveHeaderFor(WaveFormat, DataBytes); }

// Keeps DataBytes and FrameCount in step, so set the size through here and only once WaveFormat is
// filled. A partial last frame is not counted: 403 bytes of 16-bit stereo give 100 frames. A
// channel count of 0 is taken as 1 for the division.
void TAudioFileInfo::SetDataBytes(uint32_t n)
{
    DataBytes = n;
    const uint32_t frame = uint32_t(Bps(WaveFormat)) * std::max<uint32_t>(WaveFormat.nChannels, 1);
    FrameCount = n == 0 ? 0 : n / frame;
}

// In direct editing the sound sits inside the WAV, so its offset is added; a work file needs none.
// Frame 10 of 16-bit stereo is byte 40 in a work file, or 84 in a WAV whose sound starts at 44.
int64_t TAudioFileInfo::FrameToByte(int64_t frame) const
{
    return frame * Bps(WaveFormat) * WaveFormat.nChannels + (DirectEdit ? DataOffset : 0);
}
// The index runs over the channels' samples in turn, so the channel count does not enter: sample
// 10 at 16 bits is byte 20 plus any offset.
int64_t TAudioFileInfo::SampleToByte(int64_t sample) const
{
    return sample * Bps(WaveFormat) + (DirectEdit ? DataOffset : 0);
}
int64_t TAudioFileInfo::ToFilePos(int64_t offset) const { return offset + (DirectEdit ? DataOffset : 0); }
// Converts a length, not a position, so no data offset is added.
int64_t TAudioFileInfo::FramesToBytes(int64_t count) const { return count * Bps(WaveFormat) * WaveFormat.nChannels; }

// The format alone is not enough: after DecodeToFile an MP3 also has a PCM FileFormat. The
// reader's type shows that the file itself holds plain samples.
bool TAudioFileInfo::IsPCMWave() const
{
    return (FileFormat.wFormatTag == WAVE_FORMAT_PCM || FileFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) &&
           dynamic_cast<TPCMWaveFile*>(Reader.get()) != nullptr;
}

// Expects the stream at the chunk's id. A different id or a short read clears the loops instead of
// leaving old ones.
void TAudioFileInfo::ReadSampleLoops(TStream& s)
{
    uint8_t id[4];
    if (s.Read(id, 4) != 4 || riff::ChunkKey(std::string(reinterpret_cast<char*>(id), 4)) != "smpl") {
        ClearLoops();
        return;
    }
    // Four bytes for the chunk's size, then the fixed part that precedes the loops.
    uint8_t b[kSampleInfoBytes + 4];
    if (s.Read(b, sizeof b) != int64_t(sizeof b)) {
        ClearLoops();
        return;
    }
    // The size is only the file's claim. The loop reader below gets the smaller of that size less
    // the fixed part and the bytes really left in the stream.
    const int64_t size = Get32(b);
    HasLoops = true;
    SampleInfo = DecodeSampleInfo(b + 4);
    ::ReadSampleLoops(s, std::min(size, s.Remaining() + int64_t(kSampleInfoBytes)) - int64_t(kSampleInfoBytes),
                      SampleInfo, Loops);
}

// Writes at the stream's present position. Having no loops is a success with nothing written.
bool TAudioFileInfo::WriteSampleLoops(TStream& s)
{
    if (!HasLoops) return true;
    SampleInfo.SampleLoops = int32_t(Loops.size());
    std::vector<uint8_t> bytes(8 + kSampleInfoBytes + Loops.size() * kSampleLoopBytes);
    std::memcpy(bytes.data(), "smpl", 4);
    // The stored size leaves out the eight bytes of id and size.
    Put32(bytes.data() + 4, uint32_t(bytes.size() - 8));
    EncodeSampleInfo(SampleInfo, bytes.data() + 8);
    for (size_t i = 0; i < Loops.size(); ++i)
        EncodeSampleLoop(Loops[i], bytes.data() + 8 + kSampleInfoBytes + i * kSampleLoopBytes);
    return s.Write(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}

// Takes file positions, with the end excluded; an empty or reversed range succeeds untouched. The
// bytes go first, then the sizes shrink: removing 1,000 to 1,400 passes -400 on.
bool TAudioFileInfo::DeleteBytes(int64_t from, int64_t to, const TMovedBytes* moved)
{
    if (to - from <= 0) return true;
    try {
        DeleteFileRegion(FileName, from, to, moved);
    } catch (const EStreamError&) {
        return false;
    }
    return AdjustDataSize(from - to);
}

// Opens a gap in one of three ways, depending on what follows the insertion point, then mends the
// sizes and reads the file back to confirm the growth.
bool TAudioFileInfo::InsertBytes(int64_t from, int64_t to, const TMovedBytes* moved)
{
    if (to - from <= 0) return true;
    const TWaveChunk* data = Reader ? Reader->FindDataChunk() : nullptr;
    if (!data) return false;
    // Worked out from the size at opening, for use in the header and in the final check.
    const int64_t expected = data->Size + (to - from);
    try {
        if (from == FileSizeOf(FileName)) {
            // Space at the very end of the file: the data chunk ends it, so this appends.
            TWaveFileStream f(FileName, fmWaveReadWriteExclusive);
            // Silence in blocks of at most 65,536 bytes. Eight-bit WAV samples are unsigned, so
            // their silence is 128 and not 0.
            const std::vector<uint8_t> fill(size_t(std::min<int64_t>(to - from, 1 << 16)),
                                            uint8_t(WaveFormat.wBitsPerSample == 8 ? 128 : 0));
            f.Seek(from, soBeginning);
            for (int64_t left = to - from; left > 0;) {
                const int64_t block = std::min<int64_t>(left, int64_t(fill.size()));
                if (f.Write(fill.data(), block) != block) return false;
                left -= block;
            }
        } else if (data->Position + data->Size == FileSizeOf(FileName) && expected < UINT32_MAX) {
            // The data ends the file: its tail moves back in place. The sizes are written
            // first, so that a move cut short still shows the whole tail.
            {
                TWaveFileStream f(FileName, fmWaveReadWriteExclusive);
                // The room is asked for before either size is written, so a refusal here leaves
                // the header as it was.
                if (!f.Reserve(f.Size() + (to - from))) return false;
                WriteU32At(f, data->Position - 4, uint32_t(expected));
                WriteU32At(f, 4, uint32_t(std::min<int64_t>(f.Size() + (to - from) - 8, UINT32_MAX)));
            }
            // The exclusive stream above has been closed by its block, since this works on the
            // file by name.
            ShiftFileTail(FileName, from, to, WaveFormat.wBitsPerSample, moved);
        } else {
            // Chunks after the data would land on the tail as it moves: through a copy.
            InsertFileSpace(FileName, from, to, WaveFormat.wBitsPerSample);
        }
    } catch (const EStreamError&) {
        return false;
    }
    if (!AdjustDataSize(to - from)) return false;
    // Done only when the data chunk grew by what was inserted.
    TWaveFile check;
    // Compared through a new reader, because Reader still holds the size from before the
    // insertion.
    return DataSizeOnDisk(FileName, check) == std::min<int64_t>(expected, UINT32_MAX);
}

// True when the chunks up to the data follow one another without gaps and hold exactly one format
// chunk. Only then may RewriteAround edit in place.
bool TAudioFileInfo::PlainLayout() const
{
    const TWaveChunk* data = Reader ? Reader->FindDataChunk() : nullptr;
    if (!data) return false;
    int formats = 0;
    // The first chunk head is at 12, after the RIFF header. A 16-byte format chunk must then have
    // its content at 20, which moves this to 36, and the data must start at 44.
    int64_t expected = 12;
    for (const TWaveChunk& c : Reader->Chunks) {
        const bool before = c.Position < data->Position;
        if (riff::ChunkKey(c.Name) == "fmt") {
            // A format chunk after the data rules out the plain layout too.
            if (!before) return false;
            ++formats;
        }
        if (!before) continue;
        if (c.Position != expected + 8) return false;
        // An odd chunk takes one pad byte more; a file that left the pad out fails the position
        // test on the next chunk.
        expected = c.Position + c.Size + (c.Size & 1);
    }
    return formats == 1 && data->Position == expected + 8;
}

// Writes the loops as they are now, then the later chunks from the Reader's memory. The stream
// must already stand past the data and its pad.
bool TAudioFileInfo::WriteChunksAfterData(TStream& f)
{
    if (!WriteSampleLoops(f)) return false;
    const TWaveChunk* data = Reader->FindDataChunk();
    TWaveChunks after;
    for (const TWaveChunk& c : Reader->Chunks)
        if (c.Position > data->Position) after.push_back(c);
    // Filters the local copy only; the Reader's own list keeps these chunks.
    std::erase_if(after, [](const TWaveChunk& c) { return !PrintableId(c.Name); });
    // WriteExtraChunks works from the Reader's list, so the shortened one is lent to it and the
    // full one put back afterwards.
    std::swap(after, Reader->Chunks);
    const bool ok = Reader->WriteExtraChunks(f);
    std::swap(after, Reader->Chunks);
    return ok;
}

// Needs the plain layout and the sound bytes already in their final place. Everything after the
// data is cut off and written again from memory.
bool TAudioFileInfo::RewriteTail(TStream& f, int64_t dataSize)
{
    const TWaveChunk* data = Reader->FindDataChunk();
    // The size field is the four bytes just before the sound.
    WriteU32At(f, data->Position - 4, uint32_t(std::clamp<int64_t>(dataSize, 0, UINT32_MAX)));
    const int64_t end = data->Position + dataSize;
    // With sound at 44 and 3,601 bytes of it, the file is cut at 3,645, a pad byte follows and the
    // next chunk starts at 3,646. The old later chunks are gone from the disk after this.
    f.SetSize(end);
    f.Seek(end, soBeginning);
    if (!WriteChunkPad(f, dataSize)) return false;
    // Only what lay after the data is appended again; chunks before it are still in place.
    // A smpl chunk before the data becomes filler, so that the loops as they are now are
    // written once, after the data.
    for (const TWaveChunk& c : Reader->Chunks)
        if (riff::ChunkKey(c.Name) == "smpl" && c.Position < data->Position) {
            // The id lies eight bytes before the content. Only the name changes, so the chunk
            // keeps its length and nothing after it moves.
            f.Seek(c.Position - 8, soBeginning);
            f.WriteBuffer("junk", 4);
        }
    // Renaming may have moved the stream back into the header, so return to just past the data and
    // its pad.
    f.Seek(end + (dataSize & 1), soBeginning);
    if (!WriteChunksAfterData(f)) return false;
    FixRiffSize(f);
    return true;
}

// The route for irregular layouts: a new file is written beside the old one, with the chunks in a
// plain order.
bool TAudioFileInfo::RewriteThroughCopy(int64_t dataSize)
{
    const TWaveChunk* data = Reader->FindDataChunk();
    const TWaveChunk& format = Reader->FormatChunk;
    // Without the kept format bytes the new file could not describe its sound, so give up before
    // opening anything.
    if (format.Data.empty()) return false;
    bool ok = false;
    try {
        TWaveFileStream in(FileName, fmWaveReadExclusive);
        files::TSafeFileStream out(FileName);
        // Limits the copy to the sound the file really holds after the position of the data.
        dataSize = std::clamp<int64_t>(dataSize, 0, in.Size() - data->Position);
        // The format the reader used comes first, where every reader looks for it; the other
        // chunks before the data follow as they were, each padded.
        ok = out.Write("RIFF\0\0\0\0WAVE", 12) == 12 && WriteChunk(out, format.Name, format.Data);
        for (const TWaveChunk& c : Reader->Chunks) {
            // Chunks from the data onwards are handled below.
            if (!ok || c.Position >= data->Position) break;
            const std::string key = riff::ChunkKey(c.Name);
            // The format is already written, and the loops are written after the data from their
            // present values, so neither is copied here.
            if (key == "fmt" || key == "smpl" || !PrintableId(c.Name)) continue;
            ok = WriteChunkHead(out, c.Name, c.Size) && CopyFileRange(in, c.Position, c.Position + c.Size, out) &&
                 WriteChunkPad(out, c.Size);
        }
        ok = ok && WriteChunkHead(out, data->Name, dataSize) &&
             CopyFileRange(in, data->Position, data->Position + dataSize, out) && WriteChunkPad(out, dataSize) &&
             WriteChunksAfterData(out);
        // Must precede the check below, which opens the spare as a complete file.
        if (ok) FixRiffSize(out);
        // Commit is reached only when the spare reads back with the expected size, format and
        // loops.
        ok = ok && SpareReadsAsExpected(out.TemporaryName(), dataSize) && out.Commit();
    } catch (const EStreamError&) {
        ok = false;
    }
    return ok;
}

// Opens the spare with a new reader and compares it with what was meant to be written, before it
// may take the original's place.
bool TAudioFileInfo::SpareReadsAsExpected(const std::string& spare, int64_t dataSize) const
{
    TWaveFile check;
    if (DataSizeOnDisk(spare, check) != std::min<int64_t>(dataSize, UINT32_MAX)) return false;
    const TWaveFormatEx& a = check.Format();
    const TWaveFormatEx& b = Reader->Format();
    const bool sameFormat = a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
                            a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample &&
                            a.nBlockAlign == b.nBlockAlign;
    // Without HasLoops no loop was written, so the spare must show none.
    return sameFormat && SameLoops(check.Loops, HasLoops ? Loops : TSampleLoops{});
}

// Both callers have checked that the Reader has a data chunk, which the two routes use without
// asking again. They also catch the stream errors raised here.
bool TAudioFileInfo::RewriteAround(int64_t dataSize)
{
    if (!PlainLayout()) return RewriteThroughCopy(dataSize);
    TWaveFileStream f(FileName, fmWaveReadWriteExclusive);
    return RewriteTail(f, dataSize);
}

bool TAudioFileInfo::AdjustDataSize(int64_t change)
{
    const TWaveChunk* data = Reader ? Reader->FindDataChunk() : nullptr;
    if (!data) return false;
    try {
        // The size is the one from opening, so the change is added once: 4,000 bytes with -400
        // become 3,600. The result does not go below zero.
        return RewriteAround(std::max<int64_t>(data->Size + change, 0));
    } catch (const EStreamError&) {
        return false;
    }
}

// Completes a file whose sound was written directly: takes the data size from the header on disk,
// then rebuilds what follows the sound.
bool TAudioFileInfo::FinishDirectFile()
{
    // The data chunk where the reader found it, never a byte search or a walk of our own: the
    // reader also accepts odd chunks without their pad byte. Its size is read back, since the
    // caller may have changed it.
    const TWaveChunk* data = Reader ? Reader->FindDataChunk() : nullptr;
    if (!data) return false;
    try {
        int64_t dataSize = 0;
        {
            // Held in its own block, so that the exclusive stream is closed before RewriteAround
            // opens the file again.
            TWaveFileStream f(FileName, fmWaveReadExclusive);
            uint8_t h[8];
            f.Seek(data->Position - 8, soBeginning);
            // Refuses to write if the chunk head is no longer where the reader found it.
            if (f.Read(h, 8) != 8 || riff::ChunkKey(std::string(reinterpret_cast<char*>(h), 4)) != "data") return false;
            // A header claiming 5,000 bytes with only 4,000 left in the file counts as 4,000.
            dataSize = std::min<int64_t>(Get32(h + 4), f.Size() - data->Position);
        }
        return RewriteAround(dataSize);
    } catch (const EStreamError&) {
        return false;
    }
}
