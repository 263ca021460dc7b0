/*
 * Opens, saves, converts and copies an audio document, and tells its listeners when the data
 * changed. The samples are edited either in the user's own file or in a headerless work copy that
 * saving turns back into a wave file. FInfo holds the formats and the data range, FWorkStream does
 * the reading and writing, and whatever replaces the file underneath closes the stream first and
 * reopens it afterwards. An edit ends in RefreshAfterEdit, which brings sizes, selection, peaks
 * and views back in line with the data. Whole-file writes go to a stream that replaces its target
 * only on Commit.
 */
#include "audiofiles/wave_document.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "audiofiles/document_files.h"
#include "audiofiles/document_recovery.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/peak_cache.h"
#include "audiofiles/record_writer.h"
#include "audiofiles/wave_files_manager.h"
#include "soundengine/recorders.h"
#include "audiofiles/riff_text.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/unique_file.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

// Copy pieces: multiples of the sizes the progress was designed around, 24-bit ones of 3 bytes.
constexpr int64_t kCopyChunk = 8192 * 64;
constexpr int64_t kCopyChunk24 = 9000 * 64;
constexpr int64_t kConvertChunk = 1024 * 64;
// The 24-bit sizes divide by 6 as well as by 3, so a chunk ends on a whole stereo frame too: 999 *
// 64 is 63936 bytes, or 10656 frames of 6 bytes.
constexpr int64_t kConvertChunk24 = 999 * 64;
constexpr int64_t kWorkCopyChunk = 48000 * 16;
constexpr int64_t kStreamCopyChunk = 32768;
// What a RIFF size field can describe.
constexpr int64_t kMaxRiffBytes = int64_t(UINT32_MAX);

void RemoveFile(const std::string& name)
{
    // An empty name means the file was never made. The result of unlink is ignored, so a name that
    // was already moved away can be passed as well.
    if (!name.empty()) ::unlink(name.c_str());
}

int32_t Bps(const TWaveFormatEx& f) { return BytesPerSample(uint8_t(f.wBitsPerSample)); }

bool SameSampleFormat(const TWaveFormatEx& a, const TWaveFormatEx& b)
{
    // Only these four fields decide whether samples can be copied byte for byte. A difference in
    // cbSize alone does not force a conversion.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

std::string TooLargeText(const std::string& name)
{
    return "Cannot save " + name + ": a wave file cannot hold more than 4 GB of data.";
}

// Fills the header's two size fields for what the stream holds now and writes it at 0.
void FinishHeader(TStream& out, TWaveHeader& header, int64_t dataBytes)
{
    // Offset 40 takes the size of the audio data and offset 4 the size of everything after the
    // first 8 bytes. A stream of 1044 bytes with 1000 bytes of audio gets 1000 and 1036.
    riff::Put32(header.data() + 40, uint32_t(dataBytes));
    riff::Put32(header.data() + 4, uint32_t(std::min<int64_t>(out.Size() - 8, kMaxRiffBytes)));
    out.Seek(0, soBeginning);
    out.Write(header.data(), int64_t(header.size()));
}

} // namespace

TWaveFile::TWaveFile() : FInfo(std::make_unique<TAudioFileInfo>()), FUndo(std::make_unique<TUndoManager>())
{
    FUndo->Limit = files::WaveOptions().AudioUndoLimit;
    FUndo->SetExtension(".wav");
    FUndo->SetFolder(AudioTempFolder);
    // Registered last, once the undo manager is set up, because from here on the manager can reach
    // the document.
    if (TWaveFilesManager* m = WaveFilesManager()) m->Add(*this);
}

TWaveFile::~TWaveFile()
{
    // Out of the manager first: its audio thread must not see a document being torn down.
    if (TWaveFilesManager* m = WaveFilesManager()) m->Remove(*this);
    // From here on RefreshAfterEdit, Changed and NotifyManager return at once, so the teardown
    // below cannot call listeners or rebuild peaks through them.
    FDestroying = true;
    StopRecording();
    StopPlayback();
    // FreeEffectHost does nothing while the lock is above zero, so the lock is cleared first.
    FEffectLock = 0;
    FreeEffectHost();
    FreePlayWindow();
    FreeRecordWriter();
    // Opened without a matching EndUpdate: the end of a bracket is where peaks are rebuilt and
    // views repainted, and neither may happen any more.
    BeginUpdate();
    FPeaksDirty = false;
    // Requests still queued carry a handler bound to this object and must not arrive after it is
    // gone.
    CancelPostBacks(Handler());
    FViews.clear();
    CloseStream();
    if (FKeepEditedWork) {
        // Only the lock goes: the mark and its work copy are now left work.
        FMarkLock.reset();
    } else {
        RemoveEditedMark();
        // In direct editing both names are the same file, the user's own. Without the comparison,
        // closing the document would delete it.
        if (!FWorkFileName.empty() && FWorkFileName != FFilename && plat::FileExists(FWorkFileName))
            RemoveFile(FWorkFileName);
    }
    // A new document that was never saved exists only as its temporary file, which goes together
    // with its peak cache.
    if (FIsNewFile && !FFilename.empty()) {
        files::RemovePeakCache(FFilename);
        RemoveFile(FFilename);
    }
    FEditor.reset();
    FUndo.reset();
}

// ---- files ----

bool TWaveFile::OpenFile(const std::string& fileName)
{
    // A copy: callers pass FFilename, which closing clears.
    const std::string name = fileName;
    // Declared before the bracket and therefore destroyed after it: peaks built when the bracket
    // ends still count as those of the file on disk and may be stored for it.
    const SourcePeakScope source(*this);
    files::UpdateBracket bracket(*this, true);
    CloseFile();
    FInfo->OpenFile(name);
    if (!FInfo->Valid) return false;
    FFilename = name;
    if (!DataFolder.empty()) fnd::ForceFolders(fnd::DataPath("Work/Wave"));
    bool ok = false;
    if ((files::WaveOptions().PCMDirect || FForceDirect) && FInfo->CanEditDirect) {
        // Equal names are the sign of direct editing that the destructor relies on, so whatever
        // renames one must rename the other.
        FWorkFileName = FFilename;
        FInfo->DirectEdit = true;
        ok = true;
    } else {
        const int32_t optionBits = files::WaveOptions().OfflineBits;
        // A document setting of 0 or more wins over the option, even 0 itself. With FOfflineBits
        // at -1 and the option at 24 the result is 24; with FOfflineBits at 0 and the option at 32
        // it is 0.
        const int32_t bits = FOfflineBits >= 0 ? FOfflineBits : optionBits > 0 ? optionBits : 0;
        FWorkFileName = fnd::CreateUniqueFile(AudioTempFolder, "tmp_" + FileNameNoExt(FFilename), ".wav", 1);
        ok = FInfo->DecodeToFile(FWorkFileName, bits);
        FInfo->DirectEdit = false;
        if (!ok) {
            // CreateUniqueFile has already made the file on disk, so a failed decode has to take
            // it away again.
            RemoveFile(FWorkFileName);
            FWorkFileName.clear();
        }
    }
    if (!ok) {
        FInfo->Close();
        return false;
    }
    // The reader lets go of the file before OpenStream opens it for exclusive reading and writing;
    // in direct editing both use the same file.
    if (FInfo->Reader) FInfo->Reader->Close();
    OpenStream(false);
    SetModified(false);
    // DeletePeakFile removes a cache only when it was rebuilt since the open, so the count starts
    // afresh here.
    FPeaksRebuilt = false;
    FPlayPos = 0;
    FSelStart = FSelEnd = 0;
    RefreshAfterEdit();
    return true;
}

void TWaveFile::SetFilename(const std::string& value)
{
    // Setting the current name again does not reopen the file, which would throw away unsaved
    // edits.
    if (value != FFilename) {
        FFilename = value;
        OpenFile(value);
    }
}

// ---- stream ----

void TWaveFile::OpenStream(bool reopenInfo)
{
    files::UpdateBracket bracket(*this);
    files::WorkFileLock lock(*this);
    FWorkStream = std::make_unique<TWaveFileStream>(FWorkFileName, fmWaveReadWriteExclusive);
    // A second descriptor for positioned reads from other threads, which leave the position of the
    // work stream alone. It is -1 when the open fails, and CloseStream then has nothing to close.
    FReadFd = ::open(FWorkFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FInfo->DirectEdit) {
        // Needed after the file was changed or replaced underneath: the data offsets and format
        // are read again from its header. DirectEdit is set again because the mode belongs to the
        // document, not to the analysis.
        if (reopenInfo) {
            FInfo->FileName.clear();
            FInfo->OpenFile(FFilename);
            FInfo->DirectEdit = true;
            if (FInfo->Reader) FInfo->Reader->Close();
        }
        // In direct editing the audio is only the part between DataOffset and DataEnd, as other
        // chunks may surround it. The clamp keeps a bad range at zero and a large one within 32
        // bits.
        FInfo->SetDataBytes(uint32_t(std::clamp<int64_t>(FInfo->DataEnd - FInfo->DataOffset, 0, kMaxRiffBytes)));
    } else {
        // The work copy has no header, so its whole size is audio.
        FInfo->SetDataBytes(uint32_t(std::min<int64_t>(FWorkStream->Size(), kMaxRiffBytes)));
    }
    FWorkStream->Seek(0, soBeginning);
    FStreamOpen = true;
}

void TWaveFile::CloseStream()
{
    files::WorkFileLock lock(*this);
    FWorkStream.reset();
    // Taking the descriptor and leaving -1 in one step means it is closed once, and a reader that
    // looks afterwards finds no stale number.
    const int fd = FReadFd.exchange(-1);
    if (fd >= 0) ::close(fd);
    FStreamOpen = false;
}

int64_t TWaveFile::WorkDataBytes()
{
    if (FInfo->DirectEdit) return std::max<int64_t>(FInfo->DataEnd - FInfo->DataOffset, 0);
    // With the stream closed the size comes from the file itself. ConvertFormat depends on this,
    // because it closes the stream before it asks for the length.
    return FWorkStream ? FWorkStream->Size() : plat::FileExists(FWorkFileName) ? FileSizeOf(FWorkFileName) : 0;
}

void TWaveFile::FlushDirect(bool finish)
{
    // A work copy has no header to bring up to date. For a direct file the stream is closed while
    // FInfo updates the file, then reopened with a fresh analysis so that the data range matches
    // what was written.
    if (!FInfo->DirectEdit) return;
    CloseStream();
    if (finish)
        FInfo->FinishDirectFile();
    else
        FInfo->AdjustDataSize(0);
    OpenStream(true);
}

// Puts newFile in place of workFile and reads its header again. newFile is used up either way:
// moved on success, deleted on failure.
bool TWaveFile::ReplaceWorkFile(const std::string& newFile, const std::string& workFile)
{
    const bool wasOpen = FStreamOpen;
    CloseStream();
    std::string why;
    // Renamed over the old file, never deleted first: a failed move keeps the old data.
    const bool ok = files::MoveFileReplacing(newFile, workFile, why);
    if (!ok) RemoveFile(newFile);
    FInfo->FinishDirectFile();
    // Opened even when the stream was closed on entry, because OpenStream is what refreshes FInfo
    // from the new file. The lines below then restore the state found on entry.
    OpenStream(true);
    CloseStream();
    if (wasOpen) OpenStream(true);
    return ok;
}

// ---- saving ----

bool TWaveFile::SaveFailed(const std::string& name, const std::string& why)
{
    ShowErrorMessage("Cannot save " + name + ": " + why);
    return false;
}

bool TWaveFile::Save() { return FIsNewFile ? SaveAs() : SaveToFile(FFilename); }

// In direct editing the document is the file, so saving under another name moves it instead of
// writing a copy.
bool TWaveFile::MoveDocumentFile(const std::string& name)
{
    CloseStream();
    std::string why;
    const bool ok = files::MoveFileReplacing(FFilename, name, why);
    if (ok) {
        // The three names change together, and only after the move succeeded. On failure the
        // stream below reopens under the old name.
        FFilename = FWorkFileName = FInfo->FileName = name;
    }
    OpenStream(true);
    return ok || SaveFailed(name, why);
}

bool TWaveFile::WriteWorkCopyTo(const std::string& name)
{
    files::WorkFileLock lock(*this);
    const TWaveFormatEx& work = FInfo->WaveFormat;
    const TWaveFormatEx& stored = FInfo->FileFormat;
    const bool same = SameSampleFormat(stored, work);
    const int64_t workBytes = FWorkStream ? FWorkStream->Size() : 0;
    const int32_t workBps = std::max(Bps(work), 1);
    // The size after conversion, by sample count: 4000000 bytes of 32-bit float are 1000000
    // samples, which makes 2000000 bytes at 16 bits.
    const int64_t outBytes = same ? workBytes : workBytes / workBps * Bps(stored);
    // Checked before the target is opened, so a document that is too large fails without writing
    // anything. The RIFF size leaves out the first 8 bytes, hence the subtraction.
    if (outBytes + int64_t(kWaveHeaderBytes) - 8 > kMaxRiffBytes) {
        ShowErrorMessage(TooLargeText(name));
        return false;
    }
    std::unique_ptr<files::TSafeFileStream> out;
    try {
        // Each return before Commit leaves the existing file of that name as it was.
        out = std::make_unique<files::TSafeFileStream>(name);
    } catch (const EStreamError& e) {
        return SaveFailed(name, e.what());
    }
    plat::ProgressStep step(0, "Working", "Saving File", "Working", 250);
    // Holds the place with a data size of 0; the real sizes are known only after the samples and
    // the extra chunks are written.
    TWaveHeader header = WaveHeaderFor(stored, 0);
    out->Write(header.data(), int64_t(header.size()));
    int64_t written = 0;
    // When converting, a chunk must end on a whole sample, or the converter would see a sample cut
    // in two. That is why the size follows the work format, which is the one being read.
    const int64_t chunk = same ? (stored.wBitsPerSample == 24 ? kCopyChunk24 : kCopyChunk)
                               : (work.wBitsPerSample == 24 ? kConvertChunk24 : kConvertChunk);
    // Room for the widest output, 4 bytes per sample, plus a small reserve. A 65536-byte chunk of
    // 16-bit samples holds 32768 of them and gets 131088 bytes.
    std::vector<uint8_t> in(static_cast<size_t>(chunk)), conv(same ? 0 : static_cast<size_t>(chunk / workBps * 4 + 16));
    FWorkStream->Seek(0, soBeginning);
    for (int64_t pos = 0; pos < workBytes && !out->Failed();) {
        const int64_t got = FWorkStream->Read(in.data(), std::min(chunk, workBytes - pos));
        // The loop knows how many bytes must come, so an empty read here is an error and not the
        // end of the data.
        if (got <= 0) return SaveFailed(name, "the work file could not be read");
        if (same) {
            written += out->Write(in.data(), got);
        } else {
            const bool floatToShort = work.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && work.wBitsPerSample == 32 &&
                                      stored.wFormatTag == WAVE_FORMAT_PCM && stored.wBitsPerSample == 16;
            const int32_t n = floatToShort ? files::ConvertFloatToPcm16(in.data(), conv.data(), int32_t(got))
                                           : ConvertSampleBits(in.data(), conv.data(), work, int32_t(got), stored);
            written += out->Write(conv.data(), n);
        }
        pos += got;
        plat::CurrentUserInterface().Progress(riff::Percent(pos, workBytes), "Working");
    }
    if (out->Failed()) return SaveFailed(name, out->Error());
    out->Seek(0, soEnd);
    // RIFF chunks start at even offsets, so odd data gets a padding byte. It is not added to
    // written: one mono 24-bit frame occupies 4 bytes but is recorded as 3.
    if (written & 1) {
        const uint8_t pad = 0;
        out->Write(&pad, 1);
    }
    FInfo->WriteSampleLoops(*out);
    if (FInfo->Reader) FInfo->Reader->WriteExtraChunks(*out);
    // Checked a second time because the loops and extra chunks were not part of the first
    // estimate.
    if (out->Size() - 8 > kMaxRiffBytes) {
        ShowErrorMessage(TooLargeText(name));
        return false;
    }
    FinishHeader(*out, header, written);
    if (!out->Commit()) return SaveFailed(name, out->Error());
    return true;
}

bool TWaveFile::SaveToFile(const std::string& name)
{
    // Direct edits are already in the file, so saving only settles its header and, for another
    // name, moves it. A work copy is written out in full.
    if (FInfo->DirectEdit) {
        FlushDirect(false);
        if (name != FFilename && !MoveDocumentFile(name)) return false;
    } else if (!WriteWorkCopyTo(name)) {
        return false;
    }
    FIsNewFile = false;
    SetModified(false);
    if (FOnAfterSave) FOnAfterSave(*this);
    return true;
}

bool TWaveFile::SaveAs()
{
    if (!FInfo->IsPCMWave()) return ExportToFormat(-1);
    plat::FileDialogOptions options;
    options.title = "Save As ...";
    options.defaultExt = "wav";
    options.filter = "Wave Files(*.wav)|*.wav";
    options.overwritePrompt = true;
    options.initialDir = IniReadStr("PATHS", "WAVE", DataFolder);
    // A new or temporary file suggests only its bare name, so the dialog does not point into the
    // temp folder.
    std::string chosen = FIsNewFile || fnd::SameFolder(fnd::ExtractFilePath(FFilename), AudioTempFolder)
                             ? fnd::ExtractFileName(FFilename)
                             : FFilename;
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, chosen)) return false;
    const bool wasNew = FIsNewFile;
    const std::string previous = FFilename;
    bool ok;
    // A new direct file is itself the only copy of the sound, so it is moved to the chosen name.
    // If that name is unchanged, updating its header is enough.
    if (FInfo->DirectEdit && wasNew && chosen != FFilename) {
        FlushDirect(false);
        ok = MoveDocumentFile(chosen);
    } else if (FInfo->DirectEdit && wasNew) {
        FWorkFileName = FFilename;
        FlushDirect(false);
        ok = true;
    } else {
        ok = SaveToFile(chosen);
    }
    if (!ok) return false;
    FIsNewFile = false;
    SetModified(false);
    IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(chosen));
    // Removes the temporary file behind a new document once the chosen file has been written.
    // After a move nothing exists under the old name, and the test skips it.
    if (wasNew && previous != chosen && plat::FileExists(previous)) {
        files::RemovePeakCache(previous);
        RemoveFile(previous);
    }
    FFilename = chosen;
    if (!FInfo->DirectEdit) FInfo->FileName = chosen;
    if (FOnAfterSave) FOnAfterSave(*this);
    // The work copy and the saved file now hold the same sound, so peaks built in this refresh may
    // be stored for that file.
    const SourcePeakScope source(*this);
    RefreshAfterEdit();
    return true;
}

std::string TWaveFile::GetDefaultSavePath() const
{
    return fnd::IncludeSlash(IniReadStr("PATHS", "WAVE", DataFolder)) + fnd::ExtractFileName(FFilename);
}

bool TWaveFile::ExportToFormat(int32_t forcedFormat)
{
    if (const auto& exporter = files::Hooks().ExportToFormat) return exporter(*this, forcedFormat);
    // Without the export dialog a wave file is still saved as it is.
    return FInfo->IsPCMWave() && Save();
}

bool TWaveFile::SaveModified()
{
    // True tells the caller it may go on: nothing to save, saved, or changes given up. Cancel and
    // a failed export both answer false.
    if (!FModified) return true;
    const TModalResult r =
        ShowMessageDialog("Save changes to \"" + FFilename + "\" ?", mtConfirmation, mbYesNoCancel, 0);
    if (r == mrCancel) return false;
    if (r == mrYes) return ExportToFormat(-1);
    DeletePeakFile();
    return true;
}

bool TWaveFile::QuerySave()
{
    // Answers like SaveModified, but a No leaves the peak cache file alone.
    if (!FModified) return true;
    const TModalResult r = ShowMessageDialog("Save changes?", mtConfirmation, mbYesNoCancel, 0);
    if (r == mrCancel) return false;
    return r == mrYes ? ExportToFormat(-1) : true;
}

void TWaveFile::DiscardPeakCache() { DeletePeakFile(); }

void TWaveFile::DeletePeakFile()
{
    if (!FFilename.empty() && FPeaksRebuilt && !FInfo->DirectEdit) files::RemovePeakCache(FFilename);
}

bool TWaveFile::Revert()
{
    // Direct edits have gone into the file itself, so there is no untouched source to open again.
    if (FInfo->DirectEdit) {
        ShowInfoMessage("Cannot undo all/revert for this file because it is being directly edited. Enable the audio "
                        "undo option to undo editing for this file.");
        return false;
    }
    const bool ok = OpenFile(FFilename);
    InvalidatePeaks();
    NotifyManager();
    Repaint();
    return ok;
}

// Converts into a temporary file first and replaces the audio only when that succeeded. The stream
// is reopened in either case, so a failed conversion leaves a usable document with its old data.
bool TWaveFile::ConvertFormat(const TWaveFormatEx& format)
{
    files::UpdateBracket bracket(*this);
    CloseStream();
    bool ok = false;
    {
        // Held across the conversion and the replacement, so no other thread reads while data and
        // format disagree. The mutex is recursive, which lets OpenStream and CloseStream lock
        // again inside.
        files::WorkFileLock lock(*this);
        std::string target;
        try {
            target = fnd::CreateUniqueFile(AudioTempFolder, "temp", ".wav", 0);
            const int64_t dataBytes = WorkDataBytes();
            ok = ConvertWaveFile(FWorkFileName, target, FInfo->ToFilePos(0), FInfo->ToFilePos(dataBytes),
                                 FInfo->WaveFormat, format, false, false);
        } catch (const EStreamError&) {
            ok = false;
        }
        if (ok) {
            if (FInfo->DirectEdit) {
                // A direct document takes the converted file whole, header included; a work copy
                // takes only the audio out of it.
                ok = ReplaceWorkFile(target, FWorkFileName);
                CloseStream();
            } else {
                ok = CopyAudioToWorkFile(target, FWorkFileName);
            }
            if (ok && !FInfo->DirectEdit) {
                // A headerless copy cannot tell its format, so it is recorded here, while a direct
                // file has it read from its new header. Setting FileFormat too makes the next save
                // write the converted format instead of converting back.
                FInfo->WaveFormat = format;
                FInfo->WaveFormat.cbSize = 0;
                FInfo->FileFormat = FInfo->WaveFormat;
            }
        }
        RemoveFile(target);
        if (plat::FileExists(FWorkFileName)) {
            OpenStream(true);
            FlushDirect(false);
        } else {
            TFileStream create(FWorkFileName, fmCreate);
            FWorkStream = std::make_unique<TWaveFileStream>(FWorkFileName, fmWaveReadWriteExclusive);
            FStreamOpen = true;
        }
    }
    if (ok) RefreshAfterEdit();
    return ok;
}

bool TWaveFile::CopyToStream(TStream& stream, int64_t start, int64_t end)
{
    files::WorkFileLock lock(*this);
    if (!FWorkStream) return false;
    const int64_t from = FInfo->FrameToByte(std::max<int64_t>(start, 0));
    // An end before the start gives an empty range, and an end past the data stops at its last
    // byte. With start 100 and end 50 both positions are those of frame 100, and only a header is
    // written.
    const int64_t to = std::min(FInfo->FrameToByte(std::max(end, start)), FInfo->ToFilePos(WorkDataBytes()));
    if (to - from + int64_t(kWaveHeaderBytes) - 8 > kMaxRiffBytes) {
        ShowErrorMessage(TooLargeText("the copy"));
        return false;
    }
    plat::ProgressStep step(0, "", "Copying Data", "Working...", 250);
    TWaveHeader header = WaveHeaderFor(FInfo->WaveFormat, 0);
    const int64_t headerAt = stream.Position();
    if (stream.Write(header.data(), int64_t(header.size())) != int64_t(header.size())) return false;
    std::vector<uint8_t> buf(kStreamCopyChunk);
    int64_t written = 0;
    for (int64_t pos = from; pos < to;) {
        FWorkStream->Seek(pos, soBeginning);
        const int64_t got = FWorkStream->Read(buf.data(), std::min(kStreamCopyChunk, to - pos));
        if (got <= 0) break;
        const int64_t put = stream.Write(buf.data(), got);
        written += put;
        if (put != got) break;
        pos += got;
        plat::CurrentUserInterface().Progress(riff::Percent(pos - from, to - from), "Working...");
    }
    // After a short read or write the data size still matches the bytes that arrived, while the
    // return value reports the copy as incomplete.
    riff::Put32(header.data() + 40, uint32_t(written));
    riff::Put32(header.data() + 4, uint32_t(std::min<int64_t>(stream.Size() - 8, kMaxRiffBytes)));
    stream.Seek(headerAt, soBeginning);
    stream.Write(header.data(), int64_t(header.size()));
    stream.Seek(0, soEnd);
    return written == to - from;
}

bool TWaveFile::CopyToFile(const std::string& name, int64_t start, int64_t end)
{
    try {
        files::TSafeFileStream out(name);
        // Without Commit an incomplete copy never replaces a file that already has this name.
        if (!CopyToStream(out, start, end) || !out.Commit())
            return SaveFailed(name, out.Failed() ? out.Error() : "the work file could not be read");
        return true;
    } catch (const EStreamError& e) {
        return SaveFailed(name, e.what());
    }
}

// ---- notification ----

void TWaveFile::UpdateFileBytes() { FFileBytes = FWorkStream ? FWorkStream->Size() : 0; }

void TWaveFile::RefreshAfterEdit(bool peaksFollow)
{
    if (FDestroying) return;
    if (FWorkStream) {
        // The disk thread reads the length while it holds the work file.
        const files::WorkFileLock held(*this);
        if (FInfo->DirectEdit)
            FInfo->SetDataBytes(uint32_t(std::clamp<int64_t>(FInfo->DataEnd - FInfo->DataOffset, 0, kMaxRiffBytes)));
        else
            FInfo->SetDataBytes(uint32_t(std::min<int64_t>(FWorkStream->Size(), kMaxRiffBytes)));
    }
    UpdateFileBytes();
    // The selection lies within the frames: an edit that shortened the sound (a cut, a
    // deletion, a faster speed, a lower rate) brings what lay past its new end back to it.
    const uint32_t length = uint32_t(std::clamp<int64_t>(FrameCount(), 0, UINT32_MAX));
    // With 1000 frames left, a selection from 800 to 1200 becomes 800 to 1000, and one from 1100
    // to 1200 collapses to an empty one at 1000.
    if (FSelStart > length || FSelEnd > length)
        SetSelection(std::min(FSelStart.load(), length), std::min(FSelEnd.load(), length));
    // A conversion changes the work copy's format.
    if (FModified) UpdateEditedMark();
    if (peaksFollow) {
        // Inside an update bracket the build is left to the end of the bracket, so a compound edit
        // builds once.
        if (FPeakUpdateCount == 0) BuildPeakCache();
    } else {
        InvalidatePeaks();
    }
    if (OnWaveChange) OnWaveChange(*this);
    if (OnChange) OnChange(*this);
    RefreshEditor();
    Repaint();
}

// Reports an edit: marks the document modified and informs manager and views. It does not take up
// a new length or clip the selection; that is the work of RefreshAfterEdit.
void TWaveFile::Changed(bool really, bool peaksFollow)
{
    if (FDestroying || !really) return;
    // Modified first: peaks rebuilt for edited data must not be stored as the source's.
    SetModified(true);
    if (!peaksFollow) InvalidatePeaks();
    NotifyManager();
    NotifyViews(kWaveMsgChanged);
    if (OnChange) OnChange(*this);
}

void TWaveFile::NotifyManager()
{
    if (FDestroying) return;
    if (TWaveFilesManager* m = WaveFilesManager()) m->Changed(*this);
    RefreshEditor();
}

void TWaveFile::RefreshEditor()
{
    if (FEditor) FEditor->Refresh();
}

void TWaveFile::SetModified(bool value)
{
    if (value != FModified) {
        FModified = value;
        // Stays set through a save, so it tells whether anything was ever edited. EditModal clears
        // it before the window opens.
        if (value) FEverModified = true;
    }
    // Called even when the flag keeps its value, because the mark also follows the file name and
    // the formats.
    UpdateEditedMark();
}

// ---- editor window and requests ----

void TWaveFile::ShowEditor()
{
    // An existing window is reused. Without a factory there is no editor, and the call does
    // nothing.
    if (const auto& create = files::Hooks().CreateEditor; !FEditor && create)
        FEditor = create(*this, files::kEditorModeWindow);
    if (FEditor) FEditor->Show();
}

bool TWaveFile::EditModal()
{
    FEverModified = false;
    if (const auto& create = files::Hooks().CreateEditor; !FEditor && create)
        FEditor = create(*this, files::kEditorModeModal);
    if (!FEditor) return false;
    const bool ok = FEditor->ShowModal();
    // The window is destroyed after a modal run, so the next ShowEditor makes one in its own mode.
    FEditor.reset();
    return ok;
}

void TWaveFile::RequestClip()
{
    if (FSelStart == FSelEnd)
        ShowInfoMessage("The selection is not defined. Select the part of the file you want as a clip and then "
                        "repeat the command.");
    else if (FIsNewFile)
        ShowInfoMessage("Please save the wave before using sections of it in the sequencer!");
    else if (FOnClipRequest)
        FOnClipRequest(*this);
}

bool CopyAudioToWorkFile(const std::string& source, const std::string& dest)
{
    TAudioFileInfo info;
    info.OpenFile(source);
    if (!info.Valid) return false;
    // The analysis is done, and its reader must release the source before the exclusive open
    // below.
    info.FreeReader();
    try {
        TWaveFileStream in(source, fmWaveReadExclusive);
        files::TSafeFileStream out(dest);
        // Limited to what the file really holds, since a header can promise more. With an offset
        // of 44, a data end of 10044 and a file of 5044 bytes, 5000 bytes are copied.
        const int64_t total = std::clamp<int64_t>(info.DataEnd - info.DataOffset, 0, in.Size() - info.DataOffset);
        plat::ProgressStep step(0, "Creating work file", "Creating Work File", "Working", 250);
        std::vector<uint8_t> buf(static_cast<size_t>(kWorkCopyChunk));
        in.Seek(info.DataOffset, soBeginning);
        for (int64_t done = 0; done < total;) {
            const int64_t got = in.Read(buf.data(), std::min(kWorkCopyChunk, total - done));
            // A short read or write gives up before Commit, so dest keeps its previous content.
            if (got <= 0 || out.Write(buf.data(), got) != got) return false;
            done += got;
            plat::CurrentUserInterface().Progress(riff::Percent(done, total), "Working");
        }
        return out.Commit();
    } catch (const EStreamError&) {
        return false;
    }
}
