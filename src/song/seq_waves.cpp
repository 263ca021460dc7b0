/*
 * Keeps the song's pool of audio files: entries with an id, an open wave file and flags that tell
 * recorded, new and missing files apart. Clips and patterns refer to entries by id, so removal
 * goes through DetachId and then Take, which also drops entry pointers cached in patterns.
 * AddFileByName finds files and avoids duplicates; SearchMissing looks for files a loaded song no
 * longer finds. RemoveIds records id lists for undo, which ApplyIdList plays back. Write and Read
 * store the pool as one SqWv chunk of WAVE records, and PurgeGarbage deletes leftover recordings
 * from disk.
 */
#include "song/seq_waves.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "audiofiles/peak_cache.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/chunk_fields.h"
#include "song/clip_master.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_hooks.h"
#include "song/song_ids.h"

namespace {

constexpr int16_t kSqWvVersion = 1;
// Version 2 added the byte that marks a new or recorded file; Read takes it as 0 for version 1.
constexpr int16_t kWaveVersion = 2;
// The smallest entry record: tag, version, id and an empty name.
constexpr int64_t kMinEntryBytes = 4 + 2 + 4 + 4;
// An id-list record: id and an empty name.
constexpr int64_t kMinIdRecordBytes = 4 + 4;
} // namespace

namespace song {
const char* const kPurgeQuestion =
    "There are unused audio files from track recording and the wave editor still on disk. Delete these files?\r\n\r\n"
    "These unused files are probably not used by any of your other programs because you just recorded or created "
    "them. If you are not sure, just click YES.\r\n\r\n"
    "If you click NO then the files will remain on the hard disk, taking up lots of space in most cases.";
} // namespace song

namespace {
using song::kPurgeQuestion;

// The form in which file names are compared: names that differ only in case or outer blanks count
// as the same file.
std::string Key(const std::string& name) { return fnd::LowerCase(fnd::TrimBlanks(name)); }

// Stored names may carry the other system's separators.
std::string Slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A file of that name in any case below the folder; links are not followed, so a loop of
// folders cannot hold the search.
std::string FindNoCaseBelow(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    plat::UserInterface& ui = plat::CurrentUserInterface();
    // Returns the first match in whatever order the directory lists its files. An iteration error
    // and a cancel by the user both end the search with an empty result, just like finding
    // nothing.
    for (; !ec && it != std::filesystem::recursive_directory_iterator() && !ui.CancelRequested(); it.increment(ec))
        if (it->is_regular_file(ec) && fnd::EqualNoCase(it->path().filename().string(), name))
            return it->path().string();
    return {};
}

} // namespace

// ---- entry ----

TSeqWave::TSeqWave(TSeqWaves* owner) : Owner(owner), File(std::make_unique<TWaveFile>())
{
    // The pool is asked for a free id before the entry is in it; Read later replaces it with the
    // stored one.
    Id = uint32_t(owner ? owner->NewId() : 1);
    // The callbacks capture this, so an entry must stay at one address; the pool holds entries by
    // unique_ptr for that. Owner is tested when the callback runs, because Add may set it later.
    File->OnChange = [this](TWaveFile&) {
        if (Owner) Owner->WaveChanged(*this);
    };
    File->FOnClipRequest = [this](TWaveFile&) {
        if (Owner) Owner->WaveClipRequest(*this);
    };
    // A saved file is the user's to keep: with Recorded cleared, IsGarbage can pick it only while
    // it still counts as a new file.
    File->OnSaved = [this](TWaveFile&) {
        Saved = 1;
        Recorded = 0;
        StoredNew = 0;
    };
}

// The callbacks go first, so that closing the file while the members are destroyed cannot call
// into an entry that is half gone.
TSeqWave::~TSeqWave()
{
    if (!File) return;
    File->OnChange = nullptr;
    File->FOnClipRequest = nullptr;
    File->OnSaved = nullptr;
}

bool TSeqWave::OpenWave(const std::string& name)
{
    File->SetForceDirect(true);
    File->SetOfflineBits(0);
    return File->OpenFile(name);
}

std::string TSeqWave::FileName() const { return File ? File->Filename() : std::string(); }
// A missing entry has no open file to name, so the name from the song stands in for it.
std::string TSeqWave::FileNameOnly() const { return fnd::ExtractFileName(Missing ? StoredName : FileName()); }

int64_t TSeqWave::Write(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "WAVE");
    WriteInt16(s, kWaveVersion);
    WriteInt32(s, int32_t(Id));
    // StoredNew carries the mark of a loaded song into the next save even though this run did not
    // record the file.
    WriteByte(s, (File->IsNewFile() || Recorded || StoredNew) ? 1 : 0);
    // A missing file is written back under its stored name, so saving the song does not lose the
    // reference.
    WriteLongStr(s, fnd::TrimBlanks(Missing ? StoredName : FileName()));
    // The song now refers to the file; IsGarbage looks at this flag when unsaved entries are
    // included.
    Saved = 1;
    return s.Position() - start;
}

// Returns 0 when no WAVE record is there. A file that cannot be found or opened is no error: the
// record is consumed, the file is left closed and StoredName keeps the name.
int64_t TSeqWave::Read(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "WAVE")) return 0;
    const int16_t version = ReadInt16(s);
    const int32_t id = ReadInt32(s);
    const uint8_t isNew = version > 1 ? ReadByte(s) : 0;
    std::string name = fnd::TrimBlanks(ReadLongStr(s));
    StoredName = name;
    Id = uint32_t(id);
    // Kept for the next save only: a flag read from a file never lets a purge delete the file.
    StoredNew = isNew;
    Recorded = 0;
    // Files marked new are not searched for. SearchMissing may hand back the same name, so the
    // next line tests for the file again.
    if (!name.empty() && !plat::FileExists(name) && isNew == 0 && Owner) name = Owner->SearchMissing(name);
    if (name.empty() || !plat::FileExists(name) || !OpenWave(name)) File->CloseFile();
    return s.Position() - start;
}

// ---- pool ----

TSeqWaves::TSeqWaves(TSequencer* sequencer) : FSequencer(sequencer) {}

// The flag comes first so that Sort and RefreshWindow do nothing from here on, and the window goes
// before the entries it shows. Clear still asks the sequencer for its master, so the sequencer
// must be alive.
TSeqWaves::~TSeqWaves()
{
    FDestroying = true;
    FWindow.reset();
    Clear();
}

bool TSeqWaves::ShowWindow()
{
    // The window is created on first use through the hook and kept; without a hook there is none
    // and the result is false.
    if (const auto& create = song::Hooks().CreatePoolWindow; !FWindow && create) FWindow = create(*this);
    if (!FWindow) return false;
    FWindow->RefreshPool();
    FWindow->ShowPool();
    return true;
}

void TSeqWaves::RefreshWindow()
{
    if (FWindow && !FDestroying) FWindow->RefreshPool();
}

void TSeqWaves::Clear()
{
    // Goes through Take so that patterns drop their cached pointers, and from the back so that no
    // entries have to move up.
    while (!FEntries.empty())
        Take(FEntries.back().get());
}

TSeqWave* TSeqWaves::GetEntry(int32_t index) const
{
    return index >= 0 && index < Count() ? FEntries[size_t(index)].get() : nullptr;
}

TSeqWave* TSeqWaves::FindById(int32_t id) const
{
    for (const auto& e : FEntries)
        if (int32_t(e->Id) == id) return e.get();
    return nullptr;
}

int32_t TSeqWaves::FindIdByFileName(const std::string& name) const
{
    const std::string key = Key(name);
    for (const auto& e : FEntries)
        if (Key(e->FileName()) == key) return int32_t(e->Id);
    return -1;
}

// Draws until no pool entry has the number. An entry that is not yet added is not seen, which is
// why Read adds one entry before it makes the next.
int32_t TSeqWaves::NewId() const
{
    int32_t id;
    do
        id = song::RandomId(song::kPoolIdRange) + 1;
    while (FindById(id));
    return id;
}

// Orders by the name shown, under the current locale. Positions change with an insertion, so hold
// on to an id or an entry pointer, not an index.
void TSeqWaves::Sort()
{
    if (FDestroying) return;
    std::stable_sort(FEntries.begin(), FEntries.end(), [](const auto& a, const auto& b) {
        return std::strcoll(a->FileNameOnly().c_str(), b->FileNameOnly().c_str()) < 0;
    });
}

// Takes ownership; the entry's address stays the same, so references to its file taken beforehand
// remain valid.
void TSeqWaves::Add(std::unique_ptr<TSeqWave> entry)
{
    entry->Owner = this;
    FEntries.push_back(std::move(entry));
    Sort();
    RefreshWindow();
}

// Hands ownership to the caller, or null when the entry is not in the pool. A caller that ignores
// the result destroys the entry at once, after the patterns have let go of it. Ids in clips and
// patterns are not touched; DetachId does that.
std::unique_ptr<TSeqWave> TSeqWaves::Take(TSeqWave* entry)
{
    auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& e) { return e.get() == entry; });
    if (it == FEntries.end()) return nullptr;
    std::unique_ptr<TSeqWave> owned = std::move(*it);
    FEntries.erase(it);
    // Patterns that cached the entry look it up again.
    if (song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr) {
        TPatternList& patterns = m->Patterns();
        for (int32_t i = 0; i < patterns.Count(); ++i)
            if (auto* p = dynamic_cast<TAudioPattern*>(patterns.GetPattern(i)); p && p->Wave == entry)
                p->Wave = nullptr;
    }
    RefreshWindow();
    return owned;
}

// Empty for a song that has no file on disk yet; callers skip the folder then.
std::string TSeqWaves::SongFolder() const
{
    if (!FSequencer || !plat::FileExists(FSequencer->FileName)) return {};
    const std::string folder = fnd::ExtractFilePath(FSequencer->FileName);
    return plat::FolderExists(folder) ? folder : std::string();
}

// Tries the song's folder, then the data folder, then the audio folder, in each by
// FindFileInFolders and then by bare file name in any case. Only after that is the user asked. If
// nothing turns up the stored name comes back unchanged, so the caller has to check that the file
// exists.
std::string TSeqWaves::SearchMissing(const std::string& stored) const
{
    const std::string name = Slashed(stored);
    plat::ProgressStep step(50, "File Search", "Locating File");
    for (const std::string& folder : {SongFolder(), DataFolder, AudioFolder}) {
        // Never the whole system, whatever folder a song lies in.
        if (folder.empty() || !plat::FolderExists(folder) || fnd::SameFolder(folder, "/")) continue;
        const std::string hit = FindFileInFolders(name, folder);
        if (plat::FileExists(hit)) return hit;
        if (std::string other = FindNoCaseBelow(folder, fnd::ExtractFileName(name)); !other.empty()) return other;
    }
    if (ConfirmYesNo("Could not find file " + stored + ". Would you like to find it yourself?")) {
        std::string path;
        if (FindDataFile(fnd::ExtractFileName(name), path)) return path;
    }
    return stored;
}

// Returns the id of the entry for the file, made here or already present, or -1 when the file is
// not found or does not open.
int32_t TSeqWaves::AddFileByName(const std::string& given)
{
    std::string name = Slashed(fnd::TrimBlanks(given));
    if (name.empty()) return -1;
    if (!plat::FileExists(name)) {
        if (const std::string folder = SongFolder(); !folder.empty()) name = FindFileInFolders(name, folder);
    }
    if (!plat::FileExists(name)) {
        // Below the song's and the user's audio folders only: a name read from a file may
        // sit anywhere, even at the root.
        const std::string found = LocateFile(name, {SongFolder(), AudioFolder}, true);
        if (!found.empty()) name = found;
    }
    if (!plat::FileExists(name)) return -1;
    // Compared after the search, so two spellings that lead to the same path share one entry.
    if (const int32_t id = FindIdByFileName(name); id >= 0) return id;
    auto entry = std::make_unique<TSeqWave>(this);
    if (!entry->OpenWave(name)) return -1;
    // Read before the move, which leaves entry empty.
    const int32_t id = int32_t(entry->Id);
    Add(std::move(entry));
    return id;
}

bool TSeqWaves::AddFiles(const std::vector<std::string>& names, bool notify, bool rememberFolder)
{
    bool added = false;
    for (const std::string& n : names)
        added = AddFileByName(n) > 0 || added;
    // The call stands before the "or": the other way round, the first success would keep the
    // remaining names from being added. A file already in the pool counts as added too.
    if (!added) return false;
    if (rememberFolder && !names.empty()) IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(names.front()));
    if (notify)
        if (song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr) m->MarkEdited();
    return true;
}

bool TSeqWaves::AddFile(const std::string& name, bool notify, bool rememberFolder)
{
    return AddFiles({name}, notify, rememberFolder);
}

bool TSeqWaves::ImportDialog()
{
    song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr;
    if (m && !m->CheckStoppedEditAllowed()) return false;
    plat::FileDialogOptions o;
    o.title = "Open File/s";
    o.defaultExt = "wav";
    o.mustExist = true;
    o.initialDir = IniReadStr("PATHS", "WAVE", ProgramFolder);
    std::string name;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, name)) return false;
    IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(name));
    // The folder has just been stored, hence the false for remembering it again.
    return AddFiles({name}, true, false);
}

bool TSeqWaves::NewWave()
{
    song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr;
    if (m && !m->CheckStoppedEditAllowed()) return false;
    auto entry = std::make_unique<TSeqWave>(this);
    if (!entry->File->NewFile()) return false;
    if (m) m->MarkEdited();
    // Marks the wave as not yet part of a saved song, so a purge that includes unsaved entries may
    // pick it even while a pattern uses it.
    entry->Saved = 0;
    // The reference is taken before the move; the wave file itself stays where it is on the heap.
    // The editor opens after Add, when the entry can be found by its id.
    TWaveFile& file = *entry->File;
    Add(std::move(entry));
    file.ShowEditor();
    return true;
}

// Without a master no entry counts as used.
bool TSeqWaves::UsedByPattern(int32_t id) const
{
    song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr;
    return m && m->Patterns().UsesAudioFile(id);
}

// Releases the id in the clips of all tracks and in the patterns. The entry stays in the pool;
// callers take it out next, while nothing refers to it any more.
void TSeqWaves::DetachId(int32_t id)
{
    if (!FSequencer) return;
    TSequencerTracks& tracks = FSequencer->Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        tracks.GetTrack(i)->Clips.DetachWave(id);
    if (song::ClipMaster* m = FSequencer->Master()) m->Patterns().DetachAudioFile(id);
}

// Removes the entries and, when asked and a master exists, records one undo step. Both undo
// streams begin with the same list of ids and names, followed by the master's image from before or
// after the removal. With ids 5, 7 and 9, where 7 is a new file and 9 unknown, found is 2 and
// listed is 1: 5 and 7 go, and the lists hold 5.
void TSeqWaves::RemoveIds(const TSeqWaveIdList& ids, bool undoable)
{
    song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr;
    undoable = undoable && m;
    std::unique_ptr<TMemoryStream> before, after;
    if (undoable) {
        before = std::make_unique<TMemoryStream>();
        after = std::make_unique<TMemoryStream>();
        // Holds the place of the count, which is known only after the loop.
        WriteInt32(*before, 0);
        WriteInt32(*after, 0);
    }
    int32_t found = 0, listed = 0;
    for (int32_t id : ids) {
        TSeqWave* e = FindById(id);
        if (!e) continue;
        ++found;
        // A new file goes with its entry: undo cannot bring it back.
        if (!undoable || e->File->IsNewFile()) continue;
        ++listed;
        for (TMemoryStream* s : {before.get(), after.get()}) {
            WriteInt32(*s, id);
            WriteLongStr(*s, fnd::TrimBlanks(e->FileName()));
        }
    }
    // Nothing to remove: no undo step, and the song is not marked as edited.
    if (found == 0) return;
    if (undoable) {
        song::PatchCount(*before, 0, listed);
        song::PatchCount(*after, 0, listed);
        // Must be written before the loop below changes the patterns and clips.
        m->WriteUndoImage(*before);
    }
    for (int32_t id : ids) {
        // An id given twice is already gone at its second turn.
        if (!FindById(id)) continue;
        DetachId(id);
        Take(FindById(id));
    }
    if (undoable) {
        m->WriteUndoImage(*after);
        // If only new files were removed there is nothing to bring back, so no step is added; the
        // song still counts as edited.
        if (listed > 0) m->AddUndoStep("Clear Wave/s", song::kUndoClearWaves, std::move(before), std::move(after));
    }
    if (m) m->MarkEdited();
}

void TSeqWaves::RemoveEntry(TSeqWave* entry, bool ask)
{
    if (!entry || !FindById(int32_t(entry->Id)) || FindById(int32_t(entry->Id)) != entry) return;
    if (ask && !AskSave(*entry)) return;
    RemoveIds({int32_t(entry->Id)}, true);
}

// Asks about all entries before removing any, so a cancel halfway removes nothing, though files
// saved by then stay saved. The removal is a single undo step.
void TSeqWaves::ClearAll(bool ask)
{
    TSeqWaveIdList ids;
    for (const auto& e : FEntries) {
        if (ask && !AskSave(*e)) return;
        ids.push_back(int32_t(e->Id));
    }
    if (!ids.empty()) RemoveIds(ids, true);
}

void TSeqWaves::ClearUnused(bool ask)
{
    TSeqWaveIdList ids;
    for (const auto& e : FEntries) {
        if (UsedByPattern(int32_t(e->Id))) continue;
        if (ask && !AskSave(*e)) return;
        ids.push_back(int32_t(e->Id));
    }
    if (!ids.empty()) RemoveIds(ids, true);
}

// True means the caller may go on, and that includes the answer No, which drops the changes.
// Cancel and a failed save give false. Unmodified files that are not new pass without a question.
bool TSeqWaves::AskSave(TSeqWave& entry)
{
    TWaveFile& f = *entry.File;
    if (!f.Modified() && !f.IsNewFile()) return true;
    const TModalResult r =
        ShowMessageDialog("Save changes to \"" + f.Filename() + "\" ?", mtConfirmation, mbYes | mbNo | mbCancel);
    if (r == mrCancel) return false;
    if (r != mrYes) return true;
    if (!f.Save()) return false;
    f.SetModified(false);
    // No longer new, so RemoveIds lists the file for undo.
    f.SetIsNewFile(false);
    return true;
}

bool TSeqWaves::SaveAll()
{
    for (const auto& e : FEntries)
        if (!AskSave(*e)) return false;
    return true;
}

bool TSeqWaves::AnyModified() const
{
    return std::any_of(FEntries.begin(), FEntries.end(), [](const auto& e) { return e->File->Modified(); });
}

bool TSeqWaves::IsGarbage(const TSeqWave& entry, bool includeUnsaved) const
{
    // Only what this run recorded or created, in the program's own record folder, may go.
    if (!entry.File->IsNewFile() && !entry.Recorded) return false;
    if (!fnd::IsInsideFolder(entry.FileName(), AudioTempFolder)) return false;
    // An unused file qualifies either way. One that a pattern uses qualifies only with
    // includeUnsaved and while no song has stored it: recorded, used and unsaved is kept with
    // false and goes with true.
    return !UsedByPattern(int32_t(entry.Id)) || (includeUnsaved && !entry.Saved);
}

bool TSeqWaves::AnyGarbage(bool includeUnsaved) const
{
    return std::any_of(FEntries.begin(), FEntries.end(), [&](const auto& e) { return IsGarbage(*e, includeUnsaved); });
}

// Deletes files for good: no undo step is recorded. The question comes up once, at the first
// match, and No leaves everything in place.
void TSeqWaves::PurgeGarbage(bool askFirst, bool includeUnsaved)
{
    bool asked = false;
    size_t i = 0;
    while (i < FEntries.size()) {
        TSeqWave* e = FEntries[i].get();
        if (!IsGarbage(*e, includeUnsaved)) {
            // Moves on only past a kept entry; after Take the next one has slid into position i.
            ++i;
            continue;
        }
        if (askFirst && !asked) {
            asked = true;
            if (!ConfirmYesNo(kPurgeQuestion)) return;
        }
        const int32_t id = int32_t(e->Id);
        DetachId(id);
        std::unique_ptr<TSeqWave> owned = Take(e);
        // Only the file the entry itself records goes, with its peak cache.
        const std::string file = owned->FileName();
        // Destroys the entry, and its wave file object with it, before the file is deleted; the
        // name was copied first because it comes from that object.
        owned.reset();
        if (!file.empty()) {
            files::RemovePeakCache(file);
            fnd::RemoveFileIfExists(file);
        }
    }
}

void TSeqWaves::EditWave(int32_t id)
{
    if (TSeqWave* e = FindById(id)) e->File->ShowEditor();
}

void TSeqWaves::WaveChanged(TSeqWave& entry)
{
    song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr;
    if (!m) return;
    song::ListUpdate u(m->Patterns());
    m->Patterns().AudioFileChanged(int32_t(entry.Id));
}

void TSeqWaves::WaveClipRequest(TSeqWave& entry)
{
    if (song::ClipMaster* m = FSequencer ? FSequencer->Master() : nullptr) m->InsertAudioClip(entry);
}

// ---- undo images ----

int64_t TSeqWaves::WriteIdList(TStream& s) const
{
    const int64_t start = s.Position();
    WriteInt32(s, 0);
    for (const auto& e : FEntries) {
        WriteInt32(s, int32_t(e->Id));
        WriteLongStr(s, fnd::TrimBlanks(e->FileName()));
    }
    // Fills in the count over the zero written at the start.
    song::PatchCount(s, start, Count());
    return s.Position() - start;
}

void TSeqWaves::ReadIdList(TStream& s, TSeqWaveInfoArray& info)
{
    // Records are collected aside, so if reading fails the caller is left with an empty list, not
    // a partial one.
    info.clear();
    const int32_t count = ReadCount(s, kMinIdRecordBytes, "audio id list count beyond the data");
    TSeqWaveInfoArray read;
    for (int32_t i = 0; i < count; ++i) {
        TSeqWaveInfo item;
        item.Id = ReadInt32(s);
        item.FileName = ReadLongStr(s);
        read.push_back(std::move(item));
    }
    info = std::move(read);
}

// Runs backwards so that an erasure does not shift entries still to be checked. An empty list
// empties the pool. Ids in clips and patterns are kept, unlike in RemoveIds.
void TSeqWaves::RemoveUnlisted(const TSeqWaveInfoArray& info)
{
    for (size_t i = FEntries.size(); i-- > 0;) {
        const int32_t id = int32_t(FEntries[i]->Id);
        if (std::none_of(info.begin(), info.end(), [&](const TSeqWaveInfo& x) { return x.Id == id; }))
            Take(FEntries[i].get());
    }
}

void TSeqWaves::RestoreListed(const TSeqWaveInfoArray& info)
{
    for (const TSeqWaveInfo& item : info) {
        if (FindById(item.Id)) continue;
        const int32_t before = Count();
        // The count tells a new entry from an existing one, since AddFileByName returns an id in
        // both cases: from 3 to 4 entries means it was made here.
        const int32_t id = AddFileByName(item.FileName);
        // Only an entry made here takes the listed id; one that had the file keeps its own.
        if (id > 0 && Count() > before) FindById(id)->Id = uint32_t(item.Id);
    }
}

// Reads the whole list before touching the pool, so a damaged list changes nothing. With remove
// the listed entries are detached and dropped, otherwise those not present are added again from
// their files.
void TSeqWaves::ApplyIdList(bool remove, TStream& s)
{
    TSeqWaveInfoArray info;
    ReadIdList(s, info);
    if (!remove) {
        RestoreListed(info);
        return;
    }
    for (const TSeqWaveInfo& item : info) {
        if (!FindById(item.Id)) continue;
        DetachId(item.Id);
        Take(FindById(item.Id));
    }
}

// ---- chunk ----

int64_t TSeqWaves::Write(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "SqWv");
    WriteInt16(s, kSqWvVersion);
    const int64_t countAt = s.Position();
    WriteInt32(s, Count());
    int32_t written = 0;
    for (const auto& e : FEntries) {
        e->Write(s);
        ++written;
    }
    song::PatchCount(s, countAt, written);
    return s.Position() - start;
}

// Adds to whatever the pool already holds and does not clear it. MissingFiles describes this read
// alone and is emptied even when the tag is absent, in which case the result is 0.
int64_t TSeqWaves::Read(TStream& s)
{
    const int64_t start = s.Position();
    MissingFiles.clear();
    if (!ReadTagIf(s, "SqWv")) return 0;
    ReadInt16(s);
    const int32_t count = ReadCount(s, kMinEntryBytes, "audio pool count beyond the chunk");
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TSeqWave>(this);
        // The count promised another record, so a different tag here is damage and not the end of
        // the pool.
        if (entry->Read(s) == 0) throw EReadError("audio pool entry missing");
        // An entry whose file is found nowhere stays, flagged; its patterns report it too.
        if (!plat::FileExists(entry->FileName())) {
            entry->Missing = true;
            // The name as the song stored it, since that is what the user can recognise.
            MissingFiles.push_back(entry->StoredName);
        }
        Add(std::move(entry));
    }
    return s.Position() - start;
}
