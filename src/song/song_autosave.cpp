/*
 * Keeps copies of a song's unsaved work on disk and offers back those whose owner is gone. A
 * slot's tag ties everything together, since its three file names and its lock name are all built
 * from it. While the song lives, Write moves the current copy to the previous one, writes a new
 * copy and then a note naming the song's own file. At start OfferLeftAutosaves asks about the
 * slots FindLeftAutosaves returns; a restored slot's files move into the live song's slot, a
 * declined one's are deleted.
 */
#include "song/song_autosave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "foundation/folders.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/path_lookup.h"
#include "platform/process.h"
#include "platform/user_interface.h"
#include "song/project_file.h"
#include "song/sequencer.h"

namespace song {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSlotPrefix = "Song ";
constexpr const char* kCopyExt = ".cmc";
constexpr const char* kPreviousExt = ".previous.cmc";
constexpr const char* kNoteExt = ".txt";
constexpr const char* kNoteHead = "Tolvane autosave";
constexpr const char* kUntitledMark = "untitled";

// The constructor takes the lock under this name and FindLeftAutosaves looks for it under the same
// one, so both must build it here.
std::string LockName(const std::string& tag) { return "Tolvane autosave " + tag; }
std::string SlotFile(const std::string& tag, const char* ext) { return AutosaveFolder() + kSlotPrefix + tag + ext; }

// Unique among the songs of this process and among the processes that ever had this id.
std::string NewTag()
{
    static std::atomic<int> count{0};
    static const int64_t started = int64_t(time(nullptr));
    // For process 4242 first asking at second 1000, the songs get 4242-1000-1, 4242-1000-2 and so
    // on. OwnerRuns relies on the process id standing before the first dash.
    return std::to_string(getpid()) + "-" + std::to_string(started) + "-" + std::to_string(++count);
}

// Where no lock can be taken (no runtime folder) the owner's process id still tells; a reused
// id only keeps the slot for a later start.
bool OwnerRuns(const std::string& tag)
{
    const std::string id = tag.substr(0, tag.find('-'));
    // Nine digits at most keep the number within a 32-bit pid_t. A tag that doesn't start with a
    // plain number counts as having no running owner.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9) return false;
    const pid_t pid = pid_t(std::stol(id));
    // This process's own id proves nothing, as an earlier process may have had it; its live songs
    // are told by their locks instead.
    return pid != getpid() && plat::ProcessRuns(pid);
}

void Remove(const std::string& file)
{
    std::error_code e;
    // The error_code form reports a failure in e instead of throwing, which matters because the
    // slot's destructor gets here through Clear.
    fs::remove(file, e);
}

int64_t WrittenAt(const std::string& file)
{
    const DiskStamp stamp = StampOf(file);
    return stamp.Size < 0 ? 0 : stamp.ModifiedNs / 1000000000;
}

} // namespace

std::string AutosaveFolder() { return fnd::DataPath("Autosave/"); }

// The lock's name is built from tag_, so tag_ must stay declared before lock_ in the class:
// members are initialised in declaration order.
AutosaveSlot::AutosaveSlot() : tag_(NewTag()), lock_(LockName(tag_)) { lock_.Create(); }

AutosaveSlot::~AutosaveSlot()
{
    if (!kept_) Clear();
}

std::string AutosaveSlot::Copy() const { return SlotFile(tag_, kCopyExt); }

bool AutosaveSlot::Write(TSequencer& Song)
{
    fnd::ForceFolders(AutosaveFolder());
    const std::string copy = Copy();
    // The old copy is moved aside before the new one is written, so a write that fails or is cut
    // short still leaves the previous copy to restore.
    if (plat::FileExists(copy)) {
        std::error_code e;
        fs::rename(copy, SlotFile(tag_, kPreviousExt), e);
    }
    if (!Song.WriteProjectFile(copy, false)) return false;
    // Which file the work belongs to, for the offer after a crash.
    // An untitled song keeps the name it will be offered under (an imported file's, say).
    const std::string note = std::string(kNoteHead) + "\n" +
                             (Song.Untitled && Song.FileName == "Untitled" ? std::string() : Song.FileName) + "\n" +
                             (Song.Untitled ? kUntitledMark : "") + "\n";
    std::string error;
    // A missing note doesn't fail the autosave: the slot is still found by its copy and offered as
    // an untitled song.
    if (!plat::WriteFileAtomically(SlotFile(tag_, kNoteExt), note, error))
        plat::LogLine("The autosave's note was not written: " + error);
    return true;
}

void AutosaveSlot::TakeOver(const LeftAutosave& Left)
{
    // Empties this slot first, so that a file the left slot lacks, such as a previous copy,
    // doesn't leave this slot's older one beside the restored work.
    Clear();
    // The note last: a kill midway leaves the old tag's copy still offered with its note.
    for (const char* ext : {kCopyExt, kPreviousExt, kNoteExt}) {
        std::error_code e;
        if (plat::FileExists(SlotFile(Left.Tag, ext))) fs::rename(SlotFile(Left.Tag, ext), SlotFile(tag_, ext), e);
        if (e) plat::LogLine("The restored autosave " + SlotFile(Left.Tag, ext) + " stays where it is: " + e.message());
    }
}

void AutosaveSlot::Clear()
{
    for (const char* ext : {kCopyExt, kPreviousExt, kNoteExt})
        Remove(SlotFile(tag_, ext));
}

// The slot a file of the autosave folder belongs to, or empty.
std::string SlotTag(const std::string& name)
{
    const std::string prefix = kSlotPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return {};
    // The previous extension must be tried before the plain one, which it also ends with. "Song
    // 41-1000-2.previous.cmc" gives the tag 41-1000-2; with .cmc tried first it would give
    // 41-1000-2.previous, a slot of its own.
    for (const char* ext : {kPreviousExt, kCopyExt, kNoteExt}) {
        const size_t n = std::char_traits<char>::length(ext);
        if (name.size() > prefix.size() + n && name.compare(name.size() - n, n, ext) == 0)
            return name.substr(prefix.size(), name.size() - prefix.size() - n);
    }
    return {};
}

std::vector<LeftAutosave> FindLeftAutosaves()
{
    // A slot is found by any of its files: a kill between the copy and its note leaves no note.
    std::set<std::string> tags;
    std::error_code e;
    // With the error_code a missing folder yields no entries instead of an exception. The set
    // folds a slot's two or three files into one tag.
    for (const auto& entry : fs::directory_iterator(AutosaveFolder(), e))
        if (std::string tag = SlotTag(entry.path().filename().string()); !tag.empty()) tags.insert(std::move(tag));
    std::vector<LeftAutosave> found;
    for (const std::string& tag : tags) {
        LeftAutosave left;
        left.Tag = tag;
        if (plat::NamedMutex::Exists(LockName(left.Tag)) || OwnerRuns(left.Tag)) continue;
        std::string text;
        fnd::ReadWholeFile(SlotFile(left.Tag, kNoteExt), text);
        std::istringstream note(text);
        std::string head;
        std::getline(note, head);
        left.Untitled = true;
        if (head == kNoteHead) {
            std::string mark;
            std::getline(note, left.SongFile);
            // The third line counts only when the second names a file. A name followed by an empty
            // line is a saved song, a name followed by the mark is an untitled one.
            left.Untitled = left.SongFile.empty() || (std::getline(note, mark) && mark == kUntitledMark);
        }
        left.Copy = SlotFile(left.Tag, kCopyExt);
        left.Previous = SlotFile(left.Tag, kPreviousExt);
        if (!plat::FileExists(left.Previous)) left.Previous.clear();
        // With the newest copy gone the previous one takes its place, and Previous becomes empty
        // so the same file isn't tried twice. A slot with neither has only a note and is deleted.
        if (!plat::FileExists(left.Copy)) left.Copy = std::exchange(left.Previous, std::string());
        if (left.Copy.empty()) {
            DiscardAutosave(left);
            continue;
        }
        left.Time = WrittenAt(left.Copy);
        found.push_back(std::move(left));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Time > b.Time; });
    return found;
}

std::string RestoreQuestion(const LeftAutosave& Left)
{
    const std::string song = Left.SongFile.empty() ? std::string("an untitled song") : Left.SongFile;
    return "Restore unsaved work from " + LocalMinuteText(Left.Time) + "?\r\n\r\nThe studio ended without saving " +
           song + ". No lets this work go.";
}

bool RestoreAutosave(TSequencer& Song, const LeftAutosave& Left)
{
    // The slot is taken over only after a copy has been read in; if both fail, its files stay
    // under the old tag.
    for (const std::string& copy : {Left.Copy, Left.Previous}) {
        if (copy.empty() || !Song.RestoreFromAutosave(copy, Left.SongFile, Left.Untitled)) continue;
        Song.TakeOverAutosave(Left);
        return true;
    }
    return false;
}

void DiscardAutosave(const LeftAutosave& Left)
{
    for (const char* ext : {kCopyExt, kPreviousExt, kNoteExt})
        Remove(SlotFile(Left.Tag, ext));
}

bool OfferLeftAutosaves(TSequencer& Song, const std::function<bool()>& SessionEnding)
{
    for (const LeftAutosave& left : FindLeftAutosaves()) {
        if (!ConfirmYesNo(RestoreQuestion(left))) {
            // Asked only after a "no", and before the discard, because that answer may come from
            // the session closing the question.
            if (SessionEnding && SessionEnding()) return false;
            DiscardAutosave(left);
            continue;
        }
        if (RestoreAutosave(Song, left)) {
            plat::LogLine("Restored the unsaved work of " + left.Copy);
            return true;
        }
        ShowErrorMessage("The unsaved work in " + left.Copy + " could not be read back; it stays there.");
    }
    return false;
}

} // namespace song
