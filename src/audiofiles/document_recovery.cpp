/*
 * Marks unsaved edits on disk and brings them back after their editor has ended. UpdateEditedMark
 * takes a lock named after the work copy and then writes the mark. A later process calls
 * FindLeftWork, which lists the marks whose lock nobody holds and whose writer no longer runs.
 * RestoreLeftWork puts such work back into its source document or, failing that, into a new sound.
 * EditedMarkText and ParseEditedMark must agree line by line, since the text is all that passes
 * between the two processes.
 */
#include "audiofiles/document_recovery.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "audiofiles/document_files.h"
#include "audiofiles/peak_cache.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "foundation/streams.h"
#include "foundation/unique_file.h"
#include "platform/atomic_file.h"
#include "platform/lock_file.h"
#include "platform/log.h"
#include "platform/process.h"

namespace files {

namespace {

namespace fs = std::filesystem;

// Compared exactly by ParseEditedMark. With another text here, marks already on disk would count
// as unreadable and FindLeftWork would drop them.
constexpr const char* kMarkHead = "Ferrolyn unsaved work";
constexpr const char* kUntitledMark = "untitled";
// A mark is a few short lines; anything larger is not one.
constexpr uintmax_t kMaxMarkBytes = 64 * 1024;

bool gMarks = false;

// Writes tag, channels, rate and bits in the order ParseFormat reads them: 16-bit stereo PCM at
// 44100 Hz gives "1 2 44100 16".
std::string FormatLine(const TWaveFormatEx& f)
{
    return std::to_string(f.wFormatTag) + " " + std::to_string(f.nChannels) + " " + std::to_string(f.nSamplesPerSec) +
           " " + std::to_string(f.wBitsPerSample);
}

// Only the formats a work copy can have: PCM of 8 to 32 bits or 32-bit floats.
bool ParseFormat(const std::string& line, TWaveFormatEx& format)
{
    std::istringstream in(line);
    uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
    if (!(in >> tag >> channels >> rate >> bits)) return false;
    const bool pcm = tag == WAVE_FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floats = tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32;
    // Checked before the casts to 16 bits, which would otherwise turn 65538 channels into 2.
    if ((!pcm && !floats) || channels < 1 || channels > 32 || rate < 1 || rate > 1536000) return false;
    MakeWaveFormatEx(uint16_t(tag), uint16_t(channels), rate, format, uint16_t(bits));
    return true;
}

// The process id a mark names, when it still runs: where no lock can be taken (no runtime
// folder) it still tells.
bool WriterRuns(const std::string& text)
{
    // The last match counts, because the process id is written on the final line. Five is the
    // length of the text searched for, and text without digits gives 0, which is refused below.
    const size_t at = text.rfind("\npid ");
    if (at == std::string::npos) return false;
    const long pid = std::strtol(text.c_str() + at + 5, nullptr, 10);
    return pid > 0 && pid <= std::numeric_limits<int>::max() && plat::ProcessRuns(int(pid));
}

// Answers 0 when the file cannot be examined, which sorts that work last.
int64_t WrittenAt(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

} // namespace

void SetEditedWorkMarks(bool on) { gMarks = on; }
bool EditedWorkMarks() { return gMarks; }

std::string EditedMarkOf(const std::string& workFile) { return workFile + kEditedWorkMark; }

std::string EditedMarkLockName(const std::string& workFile)
{
    // Work files are numbered per temporary folder: the name alone would tie an editor to
    // the same-numbered work of another data folder, whose left work would then look in use.
    std::error_code e;
    // Made absolute and normalized so that two spellings share a lock: /tmp/a/../w1 and /tmp/w1
    // give the same name. Symbolic links are not resolved here.
    const fs::path full = fs::absolute(workFile, e).lexically_normal();
    return "Ferrolyn work " + fs::path(workFile).filename().string() + " " + TextDigest(full.string());
}

// Six lines: head, source, untitled word, work format, file format and process id. An untitled
// document leaves the source line empty, but the line itself must stay because the reader counts
// lines.
std::string EditedMarkText(const std::string& sourceFile, bool untitled, const TWaveFormatEx& workFormat,
                           const TWaveFormatEx& fileFormat)
{
    return std::string(kMarkHead) + "\n" + (untitled ? std::string() : sourceFile) + "\n" +
           (untitled ? kUntitledMark : "") + "\n" + FormatLine(workFormat) + "\n" + FormatLine(fileFormat) + "\npid " +
           std::to_string(getpid()) + "\n";
}

bool ParseEditedMark(const std::string& text, LeftWork& left)
{
    std::istringstream in(text);
    std::string head, source, untitled, work, file;
    if (!std::getline(in, head) || head != kMarkHead || !std::getline(in, source) || !std::getline(in, untitled) ||
        !std::getline(in, work) || !std::getline(in, file))
        return false;
    // A false answer may leave left partly filled, so callers must not use it then.
    if (!ParseFormat(work, left.WorkFormat) || !ParseFormat(file, left.FileFormat)) return false;
    left.Untitled = untitled == kUntitledMark || source.empty();
    left.SourceFile = left.Untitled ? std::string() : source;
    return true;
}

std::vector<LeftWork> FindLeftWork()
{
    std::vector<LeftWork> found;
    std::error_code e;
    const std::string ending = kEditedWorkMark;
    // With the error code form a missing folder ends the loop at once, and the list comes back
    // empty.
    for (const auto& entry : fs::directory_iterator(AudioTempFolder, e)) {
        const std::string mark = entry.path().string();
        // A name that is nothing but the ending names no work copy, hence the test for less or
        // equal.
        if (mark.size() <= ending.size() || mark.compare(mark.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        LeftWork left;
        left.Mark = mark;
        left.Work = mark.substr(0, mark.size() - ending.size());
        // Asked before the file is read, so work whose editor holds its lock is passed over
        // whatever its mark contains.
        if (plat::NamedMutex::Exists(EditedMarkLockName(left.Work))) continue;
        std::error_code sizeError;
        const uintmax_t bytes = fs::file_size(mark, sizeError);
        std::string text;
        const bool read = !sizeError && bytes <= kMaxMarkBytes && fnd::ReadWholeFile(mark, text);
        if (read && WriterRuns(text)) continue;
        if (!read || !ParseEditedMark(text, left) || !fs::is_regular_file(left.Work, sizeError)) {
            plat::LogLine("Dropped the unreadable work mark " + mark);
            // Just Mark is set, so DiscardLeftWork removes the mark and leaves the work copy
            // alone.
            DiscardLeftWork(LeftWork{.Mark = mark});
            continue;
        }
        left.Time = WrittenAt(left.Work);
        found.push_back(std::move(left));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Time > b.Time; });
    return found;
}

std::string RestoreWorkQuestion(const LeftWork& left)
{
    const std::string file = left.Untitled ? std::string("an untitled sound") : left.SourceFile;
    return "Restore unsaved work from " + LocalMinuteText(left.Time) + "?\r\n\r\nFerrolyn ended without saving " +
           file + ". No lets this work go.";
}

void DiscardLeftWork(const LeftWork& left)
{
    std::error_code e;
    // The work goes before its mark. If the process ends between the two, FindLeftWork drops the
    // lone mark later; the other way round, a work copy would stay with nothing to name it.
    if (!left.Work.empty()) fs::remove(left.Work, e);
    fs::remove(left.Mark, e);
}

} // namespace files

// ---- the document's side ----

void TWaveFile::UpdateEditedMark()
{
    // A mark is wanted for changes held in a separate work copy inside the temp folder, the one
    // place FindLeftWork searches. Direct edits have no such copy to bring back.
    const bool marked = files::EditedWorkMarks() && FModified && !FDestroying && FInfo && !FInfo->DirectEdit &&
                        !FWorkFileName.empty() && FWorkFileName != FFilename &&
                        fnd::IsInsideFolder(FWorkFileName, AudioTempFolder);
    const std::string mark = marked ? files::EditedMarkOf(FWorkFileName) : std::string();
    // Covers a work copy with a new name as well as a mark no longer wanted: the old mark and its
    // lock go before a new lock is made.
    if (mark != FMarkFile) RemoveEditedMark();
    if (!marked) return;
    if (!FMarkLock) {
        // Held before the mark exists, so no start in between takes it for left work.
        FMarkLock = std::make_unique<plat::NamedMutex>(files::EditedMarkLockName(FWorkFileName));
        FMarkLock->Create();
    }
    FMarkFile = mark;
    const std::string text = files::EditedMarkText(FFilename, FIsNewFile, FInfo->WaveFormat, FInfo->FileFormat);
    // Saves rewriting the file when nothing it records has changed. FMarkText is set after a
    // successful write alone, so a failed write is tried again at the next call.
    if (text == FMarkText) return;
    std::string error;
    if (plat::WriteFileAtomically(mark, text, error))
        FMarkText = text;
    else
        plat::LogLine("The work mark was not written: " + error);
}

bool TWaveFile::KeepEditedWork()
{
    // FMarkText is empty until a mark has been written, so this is true just for work that a later
    // start can find.
    FKeepEditedWork = FModified && !FMarkFile.empty() && !FMarkText.empty();
    return FKeepEditedWork;
}

void TWaveFile::RemoveEditedMark()
{
    if (!FMarkFile.empty()) {
        std::error_code e;
        // Removed while the lock is still held; released first, the mark could be taken for left
        // work by another process.
        std::filesystem::remove(FMarkFile, e);
    }
    FMarkFile.clear();
    FMarkText.clear();
    FMarkLock.reset();
}

bool TWaveFile::RestoreLeftWork(const files::LeftWork& left)
{
    namespace fs = std::filesystem;
    std::error_code e;
    bool ok = false;
    // The edits of a file that is still there go back into its document, which saves to it.
    if (!left.Untitled && fs::is_regular_file(left.SourceFile, e) && OpenFile(left.SourceFile) && !FInfo->DirectEdit) {
        files::UpdateBracket bracket(*this);
        // Closed before the move, since a descriptor left open would go on reading the replaced
        // work copy. The stream is opened again below even when the move failed.
        CloseStream();
        std::string why;
        ok = files::MoveFileReplacing(left.Work, FWorkFileName, why);
        if (ok) {
            // The moved data is in the left work's format, which may differ from the one OpenFile
            // found in the source file.
            FInfo->WaveFormat = left.WorkFormat;
            FInfo->FileFormat = left.FileFormat;
        } else {
            plat::LogLine("The left work " + left.Work + " could not be taken: " + why);
        }
        OpenStream(false);
    }
    // Reached for untitled work, for a source that is gone or will not open, for a direct edit and
    // for a failed move.
    if (!ok) {
        // Otherwise it comes back as a new sound, saved where the user chooses.
        const std::string restored = fnd::CreateUniqueFile(AudioTempFolder, "Restored", ".wav", 1);
        bool copied = false;
        try {
            TFileStream in(left.Work, fmOpenRead);
            TFileStream out(restored, fmOpenWrite);
            const int64_t bytes = in.Size();
            const TWaveHeader header =
                WaveHeaderFor(left.WorkFormat, uint32_t(std::min<int64_t>(bytes, UINT32_MAX - 36)));
            out.WriteBuffer(header.data(), int64_t(header.size()));
            std::vector<uint8_t> buffer(1 << 20);
            copied = bytes + 36 <= int64_t(UINT32_MAX);
            for (int64_t done = 0; copied && done < bytes;) {
                const int64_t got = in.Read(buffer.data(), std::min<int64_t>(int64_t(buffer.size()), bytes - done));
                // A read that gives nothing or a short write ends the loop with copied false, so
                // it cannot spin on a file that shrank.
                copied = got > 0 && out.Write(buffer.data(), got) == got;
                done += got;
            }
        } catch (const EStreamError& error) {
            plat::LogLine("The left work " + left.Work + " could not be read: " + error.what());
            copied = false;
        }
        // Both streams were closed at the end of the try block, so the file is complete before it
        // is opened.
        ok = copied && OpenFile(restored);
        if (ok) {
            SetIsNewFile(true);
            files::DiscardLeftWork(left);
        } else {
            fs::remove(restored, e);
        }
    } else {
        files::DiscardLeftWork(left);
    }
    // The left work and its mark are discarded on success alone, so after a failure they can be
    // offered again.
    if (!ok) return false;
    // The edits are back but still not saved to the user's file.
    SetModified(true);
    RefreshAfterEdit();
    return true;
}
