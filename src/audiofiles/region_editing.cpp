// Region edits of the audio document: delete, gap, silence, clipboard, crop and paste.
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "foundation/unique_file.h"
#include "audiofiles/riff_text.h"
#include "audiofiles/sample_operations.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

constexpr int64_t kZeroPiece = 4096;
constexpr int64_t kPasteChunk = 8192;
// A 24-bit stereo frame has 6 bytes: 9000 holds 1500 of them, while 8192 would end 2 bytes into a
// frame and hand MixBuffers a split sample.
constexpr int64_t kPasteChunk24 = 9000;

// Removes a temporary file on every way out.
class TempFileGuard {
public:
    ~TempFileGuard()
    {
        if (!name.empty()) ::unlink(name.c_str());
    }
    std::string name;
};

// Tells whether sample bytes can be copied from one file to the other without conversion; fields
// beyond these four are not compared.
bool SameStoredFormat(const TWaveFormatEx& a, const TWaveFormatEx& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace

// Normalizes a whole file through a document of its own and saves it. False when the file is
// missing, cannot be opened or cannot be saved.
bool NormalizeWaveFile(const std::string& name)
{
    if (!plat::FileExists(name)) return false;
    TWaveFile doc;
    doc.SetForceDirect(true);
    doc.BeginUpdate();
    if (!doc.OpenFile(name)) return false;
    doc.FSelStart = 0;
    doc.FSelEnd = uint32_t(doc.FrameCount());
    doc.Normalize(0, doc.FrameCount());
    return doc.Save();
}

// The range is clamped to the document, and an empty one counts as done. The bytes after the
// region move down over it in the file itself, so the work stream is closed and reopened around
// the move.
bool TWaveFile::DeleteRegion(int64_t start, int64_t end, bool adjustLoop)
{
    start = std::max<int64_t>(start, 0);
    end = std::min(end, FrameCount());
    if (end <= start) return true;
    files::UpdateBracket bracket(*this);
    if (adjustLoop && FInfo->HasLoops && !FInfo->Loops.empty()) {
        TSampleLoop& loop = FInfo->Loops[0];
        // A loop moves only when it starts at or after the removed range; one that overlaps it or
        // lies before it stays. Deleting 1000 to 3000 turns a loop of 5000 to 8000 into 3000 to
        // 6000. The minimum keeps End from wrapping below zero.
        if (int32_t(loop.Start) >= 0 && int64_t(loop.Start) >= end) {
            loop.Start -= uint32_t(end - start);
            loop.End -= uint32_t(std::min<int64_t>(end - start, loop.End));
        }
    }
    const int64_t was = FWorkStream ? FWorkStream->Position() : 0;
    // FrameToByte gives an offset in the file, FramesToBytes a length; the two are not
    // interchangeable.
    const int64_t from = FInfo->FrameToByte(start), to = FInfo->FrameToByte(end);
    bool ok = true;
    const bool carried = CarryPeaks(
        start, end, start - end,
        [&](const TMovedBytes* moved) {
            // The edit reaches the file through FInfo or its name and not through this stream,
            // which would otherwise stay open over bytes that move.
            CloseStream();
            bool done = true;
            {
                files::WorkFileLock lock(*this);
                if (FInfo->DirectEdit) {
                    done = FInfo->DeleteBytes(from, to, moved);
                } else {
                    // A stream error becomes a false result here, so that the stream is reopened
                    // below even after a failed edit.
                    try {
                        DeleteFileRegion(FWorkFileName, from, to, moved);
                    } catch (const EStreamError&) {
                        done = false;
                    }
                }
            }
            OpenStream(true);
            return done;
        },
        ok);
    // The file is shorter now, so the old position is held to its last byte, or to 0 when it is
    // empty.
    FWorkStream->Seek(std::min(was, std::max<int64_t>(FWorkStream->Size() - 1, 0)), soBeginning);
    RefreshAfterEdit(carried);
    return true;
}

// The gap is as long as the range and begins at its start or at its end: 100 to 150 inserts 50
// frames at frame 100 or at frame 150. An empty or reversed range is refused.
bool TWaveFile::InsertGap(int64_t start, int64_t end, bool atStart)
{
    if (start >= end) return false;
    files::UpdateBracket bracket(*this);
    const int64_t first = atStart ? start : end;
    const int64_t length = end - start;
    bool ok = true, carried = false;
    // The silence also covers the distance from the document's end to the gap. With 1000 frames, a
    // gap of 50 at 1200 writes 250 frames from frame 1000.
    if (first >= FrameCount()) {
        // Nothing follows: the gap is silence written past the end.
        ok = WriteZeroes(FInfo->FrameToByte(FrameCount()), FInfo->FramesToBytes(first - FrameCount() + length));
    } else {
        // The tail that began at the first offset begins at the second afterwards; the distance is
        // the gap in bytes.
        const int64_t at = FInfo->FrameToByte(first), to = at + FInfo->FramesToBytes(length);
        // The work copy's tail moves back in place: the user's file and the undo data are
        // files of their own, untouched by it.
        carried = CarryPeaks(
            first, first, length,
            [&](const TMovedBytes* moved) {
                CloseStream();
                bool done = true;
                {
                    files::WorkFileLock lock(*this);
                    if (FInfo->DirectEdit) {
                        done = FInfo->InsertBytes(at, to, moved);
                    } else {
                        try {
                            ShiftFileTail(FWorkFileName, at, to, FInfo->WaveFormat.wBitsPerSample, moved);
                        } catch (const EStreamError&) {
                            done = false;
                        }
                    }
                }
                OpenStream(true);
                return done;
            },
            ok);
    }
    Changed(true, carried);
    RefreshAfterEdit(carried);
    return ok;
}

// Overwrites bytes with silence and may run past the end of the data. Having nothing to write
// counts as success.
bool TWaveFile::WriteZeroes(int64_t bytePos, int64_t byteCount)
{
    if (!FWorkStream || byteCount <= 0) return true;
    // 8-bit wave samples are unsigned with their middle at 128; for the wider integer formats and
    // for float, silence is zero bytes.
    std::vector<uint8_t> piece(kZeroPiece, FInfo->WaveFormat.wBitsPerSample == 8 ? 128 : 0);
    bool ok = true;
    {
        plat::ProgressStep step(0, "", "Writing Zeroes", "Working...", 250);
        files::WorkFileLock lock(*this);
        FWorkStream->Seek(bytePos, soBeginning);
        // A short write ends the loop, and the result is then false.
        for (int64_t done = 0; done < byteCount && ok;) {
            const int64_t n = std::min(kZeroPiece, byteCount - done);
            ok = FWorkStream->Write(piece.data(), n) == n;
            done += n;
            plat::CurrentUserInterface().Progress(riff::Percent(done, byteCount), "Working...");
        }
    }
    // When the document edits its file directly, the data size has to grow by what was written
    // past the end. With DataEnd at 44044, 200 bytes written at 44000 exceed it by 156. The stream
    // is closed while FInfo adjusts the file.
    if (FInfo->DirectEdit && bytePos + byteCount > FInfo->DataEnd) {
        const int64_t excess = bytePos + byteCount - FInfo->DataEnd;
        CloseStream();
        ok = FInfo->AdjustDataSize(excess) && ok;
        OpenStream(true);
    }
    RefreshAfterEdit();
    return ok;
}

// Clamps the range to the document. A range that is empty after that writes nothing and returns
// false, and Changed is told so.
bool TWaveFile::SilenceRegion(int64_t start, int64_t end)
{
    end = std::min(end, FrameCount());
    const int64_t from = FInfo->FrameToByte(std::max<int64_t>(start, 0)), to = FInfo->FrameToByte(end);
    const bool ok = from < to && WriteZeroes(from, to - from);
    Changed(ok);
    return ok;
}

// The clipboard is an audio file on disk; without a name for it the copy fails, and Cut then
// deletes nothing.
bool TWaveFile::CopyToClipboard(int64_t start, int64_t end)
{
    return !ClipboardAudioFile.empty() && CopyToFile(ClipboardAudioFile, start, end);
}

bool TWaveFile::CopyToFileDialog()
{
    plat::FileDialogOptions options;
    options.title = "Copy To File...";
    options.defaultExt = "wav";
    options.filter = "Wave Files(*.wav)|*.wav";
    options.overwritePrompt = true;
    options.initialDir = IniReadStr("PATHS", "WAVE", DataFolder);
    std::string chosen = fnd::ExtractFileName(FFilename);
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, chosen)) return false;
    const bool ok = CopyToFile(chosen, FSelStart, FSelEnd);
    // The chosen folder is remembered even if the copy failed; a cancelled dialog leaves the
    // setting alone.
    IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(chosen));
    return ok;
}

bool TWaveFile::Cut(int64_t start, int64_t end)
{
    // The copy comes first and its failure stops the deletion, so audio leaves the document only
    // once the clipboard has it.
    const bool ok = CopyToClipboard(start, end) && DeleteRegion(start, end, false);
    if (ok) SetModified(true);
    return ok;
}

bool TWaveFile::Crop(int64_t start, int64_t end)
{
    files::UpdateBracket bracket(*this);
    // The tail goes first, because removing the head would shift the end. Keeping 200 to 600 of
    // 1000 frames deletes 600 to 1000, then 0 to 200, and leaves 400.
    const bool ok = DeleteRegion(std::min(end, FrameCount()), FrameCount(), false) && DeleteRegion(0, start, false);
    if (ok) SetModified(true);
    return ok;
}

bool TWaveFile::DeleteSelection(int64_t start, int64_t end, bool adjustLoop)
{
    const bool ok = DeleteRegion(start, end, adjustLoop);
    if (ok) {
        NotifyViews(kWaveMsgChanged);
        SetModified(true);
    }
    return ok;
}

// Brings the source into the document's format, saves what undo needs, makes room, writes the
// frames and then saves what redo needs. The order matters: the undo data must be taken before the
// document changes and the redo data after.
bool TWaveFile::PasteFile(int64_t position, uint8_t mode, const std::string& fileName, TundoRedo* undoStep,
                          int64_t* outRange, bool normalize)
{
    if (fileName.empty() || !plat::FileExists(fileName)) return false;
    files::UpdateBracket bracket(*this);
    // Declared before info, so it is destroyed after it and the temporary file is unlinked once
    // info is gone.
    TempFileGuard temp;
    auto info = std::make_unique<TAudioFileInfo>();
    info->OpenFile(fileName);
    if (info->Valid) {
        const bool plainWave = info->IsPCMWave();
        // PasteData opens the source with an exclusive mode, so the reader is given up here; later
        // steps need just the offsets and the format.
        info->FreeReader();
        plat::ProgressStep step(0, "", "Pasting Data", "Working...", 250);
        std::string source = fileName;
        // A plain wave in the document's own format is pasted straight from the user's file. Other
        // plain waves, and a paste to be normalized, go through a temporary copy; a source that is
        // not a plain wave ends in the error below.
        if (!plainWave || !SameStoredFormat(info->FileFormat, FInfo->WaveFormat) || normalize) {
            bool ok = false;
            try {
                temp.name = fnd::CreateUniqueFile(AudioTempFolder, "tempPaster", ".wav", 1);
                ok = plainWave && ConvertWaveFile(fileName, temp.name, info->DataOffset, info->DataEnd,
                                                  info->FileFormat, FInfo->WaveFormat, false, false);
            } catch (const EStreamError&) {
            }
            if (ok) {
                // The offsets and format must now describe the converted file, not the one the
                // user chose.
                info = std::make_unique<TAudioFileInfo>();
                info->OpenFile(temp.name);
                info->FreeReader();
            }
            if (!ok || !info->Valid || !SameStoredFormat(info->FileFormat, FInfo->WaveFormat)) {
                ShowErrorMessage("Error converting to destination format during paste!");
                return false;
            }
            source = temp.name;
            // Normalized in a copy: the user's own file stays as it is.
            if (normalize) {
                // Normalizing rewrites the file, so the old info is dropped first and read anew
                // afterwards.
                info.reset();
                NormalizeWaveFile(source);
                info = std::make_unique<TAudioFileInfo>();
                info->OpenFile(source);
                info->FreeReader();
                if (!info->Valid) return false;
            }
        }
        position = std::clamp<int64_t>(position, 0, FrameCount());
        const int64_t dataBytes = std::max<int64_t>(info->DataEnd - info->DataOffset, 0);
        // Whole frames only: 4010 bytes of 16-bit stereo give 1002 frames and the last 2 bytes are
        // left out. The lower bound of 1 prevents a division by zero.
        const int64_t frames = dataBytes / std::max<int64_t>(FInfo->FramesToBytes(1), 1);
        const int64_t end = position + frames;
        if (undoStep) {
            WriteByte(*undoStep->UndoStream, mode);
            WriteInt32(*undoStep->UndoStream, int32_t(position));
            WriteInt32(*undoStep->UndoStream, int32_t(end));
            // Overwriting and mixing lose the frames underneath, so these are saved; an insert
            // loses none and needs just its range.
            if (mode != files::kPasteInsert) {
                undoStep->UndoFiles[0]->Seek(0, soBeginning);
                CopyToStream(*undoStep->UndoFiles[0], position, end);
            }
        }
        // PasteData overwrites in place, so its range must exist first. An insert opens a gap;
        // otherwise the document is lengthened with silence: 300 frames at 900 of 1000 add 200.
        if (mode == files::kPasteInsert) {
            if (frames > 0) InsertGap(position, end, true);
        } else if (end > FrameCount()) {
            WriteZeroes(FInfo->FrameToByte(FrameCount()), FInfo->FramesToBytes(end - FrameCount()));
        }
        if (!PasteData(position, mode, source, *info, frames)) return false;
        if (outRange) {
            outRange[0] = position;
            outRange[1] = end;
        }
        // The same layout as the undo record, but with the frames as they are after the paste, so
        // a mix is stored as its result.
        if (undoStep) {
            WriteByte(*undoStep->RedoStream, mode);
            WriteInt32(*undoStep->RedoStream, int32_t(position));
            WriteInt32(*undoStep->RedoStream, int32_t(end));
            undoStep->RedoFiles[0]->Seek(0, soBeginning);
            CopyToStream(*undoStep->RedoFiles[0], position, end);
        }
    }
    info.reset();
    RefreshAfterEdit();
    SetModified(true);
    return true;
}

// Copies frames from the source's data over the document from position on, or mixes them with what
// is there. The work file stays locked throughout. False means that the source could not be
// opened; a short read or write is reported in a message.
bool TWaveFile::PasteData(int64_t position, uint8_t mode, const std::string& pasted, const TAudioFileInfo& info,
                          int64_t frames)
{
    files::WorkFileLock lock(*this);
    std::unique_ptr<TWaveFileStream> in;
    try {
        in = std::make_unique<TWaveFileStream>(pasted, fmWaveReadExclusive);
    } catch (const EStreamError& e) {
        ShowErrorMessage(e.what());
        return false;
    }
    const int64_t total = FInfo->FramesToBytes(frames);
    const int64_t chunk = FInfo->WaveFormat.wBitsPerSample == 24 ? kPasteChunk24 : kPasteChunk;
    std::vector<uint8_t> buf(static_cast<size_t>(chunk)), mine(static_cast<size_t>(chunk));
    in->Seek(info.DataOffset, soBeginning);
    FWorkStream->Seek(FInfo->FrameToByte(position), soBeginning);
    const char* status = mode == files::kPasteMix ? "Pasting" : "Pasting...";
    for (int64_t done = 0; done < total;) {
        const int64_t want = std::min(chunk, total - done);
        const int64_t got = std::max<int64_t>(in->Read(buf.data(), want), 0);
        if (got < want) ShowMessageDialog("ERROR :- Pasting Data . (READ)", mtError, mbOK);
        if (mode == files::kPasteMix) {
            const int64_t at = FWorkStream->Position();
            const int64_t have = std::max<int64_t>(FWorkStream->Read(mine.data(), got), 0);
            // Where the document has fewer bytes than were read, the rest of the buffer is
            // silence. With 8192 read and 5000 present, bytes 5000 to 8191 are filled, so nothing
            // from the previous chunk is mixed in.
            std::fill(mine.begin() + have, mine.begin() + got, FInfo->WaveFormat.wBitsPerSample == 8 ? 128 : 0);
            MixBuffers(buf.data(), mine.data(), FInfo->WaveFormat, int32_t(got));
            // Reading the document's bytes moved the stream on; going back makes the mix replace
            // the very bytes it was made from.
            FWorkStream->Seek(at, soBeginning);
        }
        if (FWorkStream->Write(buf.data(), got) < got)
            ShowMessageDialog("ERROR :- Pasting Data . (WRITE)", mtError, mbOK);
        // A file shorter than its header said ends the copy.
        if (got <= 0) break;
        done += got;
        plat::CurrentUserInterface().Progress(riff::Percent(done, total), status);
    }
    return true;
}
