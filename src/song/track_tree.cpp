/*
 * Keeps a tree of folders and tracks consistent: mute, solo and record arm set on a folder go down
 * to its children, while marks climb from a changed node towards the root and folders on the way
 * recompute their combined state. SetMark records a change and ProcessChanges handles it, at once
 * or when the last open BeginUpdate is closed by EndUpdate. A parent pointer and a child list
 * describe the same link, so SetParent and InsertChild keep both in step. Saving and loading
 * recurse through the nodes as tagged chunks. New clip ids are drawn at random and tested against
 * the tree or an active ClipIdBatch.
 */
#include "song/track_tree.h"

#include <atomic>
#include <optional>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/log.h"
#include "song/chunk_fields.h"
#include "song/sequencer_link.h"
#include "song/song_list_lock.h"
#include "song/song_hooks.h"
#include "song/song_ids.h"

using song::TrackMark;

namespace {

constexpr int32_t kTrkOVersion = 1;
constexpr int32_t kTrkFVersion = 1;
constexpr int32_t kClipIdRange = 20000000;
// Folders nest by recursion: a file cannot nest them deeper than this.
constexpr int32_t kMaxFolderDepth = 200;

// Counts the folder loads open on this thread; per thread, so that loads running side by side do
// not add to each other's depth.
thread_local int32_t tFolderDepth = 0;

void DebugLog(const char* line)
{
    if (TheApplication && TheApplication->Settings.DebugLog) plat::LogLine(line);
}

// Marks handled by a folder, in the order it handles them.
constexpr TrackMark kFolderMarks[] = {TrackMark::ClipList, TrackMark::ClipExtents, TrackMark::Mute,
                                      TrackMark::Enabled,  TrackMark::Solo,        TrackMark::RecordArm,
                                      TrackMark::Name,     TrackMark::ChildList};

// Lowers the depth again on every way out of a load, exceptions included.
struct DepthGuard {
    DepthGuard() { ++tFolderDepth; }
    ~DepthGuard() { --tFolderDepth; }
};

} // namespace

// A node without a parent is its own root, and null gives null.
TTrackObject* song::RootOf(TTrackObject* object)
{
    while (object && object->Parent())
        object = object->Parent();
    return object;
}

// ---- track object ----

TTrackObject::TTrackObject(TSequencerTracks* tracks, song::SequencerLink* sequencer)
    : FSequencer(sequencer), FTracks(tracks)
{
    // A new node starts with its marks pending but processes nothing yet; they climb once it has a
    // parent and an update closes or a mark is set.
    FMarks.fill(1);
    ClearMark(TrackMark::ChildList);
}

namespace song {
namespace {
std::atomic<uint64_t> gTrackObjectsFreed{0};
} // namespace

uint64_t TrackObjectsFreed() { return gTrackObjectsFreed.load(std::memory_order_relaxed); }
} // namespace song

TTrackObject::~TTrackObject()
{
    song::gTrackObjectsFreed.fetch_add(1, std::memory_order_relaxed);
    // The node takes itself out of its parent's list here, so deleting a child is enough to unlink
    // it; FreeChildren builds on that.
    FDestroying = true;
    DebugLog("TRACKOBJECT : BEFORE CLEAR");
    SetParent(nullptr);
    DebugLog("TRACKOBJECT : REMOVED FROM PARENT");
}

void TTrackObject::SetMark(TrackMark mark)
{
    FMarks[size_t(mark)] = 1;
    Invalidate();
}

// The mark is cleared before the parent hears of it, so a call that comes back to this node does
// not pass it on twice.
void TTrackObject::PassMarkToParent(TrackMark mark)
{
    if (!HasMark(mark)) return;
    ClearMark(mark);
    if (FParent) FParent->SetMark(mark);
}

void TTrackObject::InvalidateAll()
{
    FMarks.fill(1);
    ClearMark(TrackMark::ChildList);
    Invalidate();
}

void TTrackObject::Invalidate()
{
    // With an update open nothing happens here; the mark stays set and is handled by the EndUpdate
    // that brings the count to 0.
    if (FUpdateCount <= 0) ProcessChanges();
}

void TTrackObject::EndUpdate()
{
    if (--FUpdateCount <= 0) {
        // A node that joined a folder after its BeginUpdate gets an EndUpdate without a matching
        // begin: its count goes from 0 to -1, is put back to 0 here, and its pending marks are
        // processed.
        FUpdateCount = 0;
        ProcessChanges();
    }
}

void TTrackObject::SetName(const std::string& text)
{
    if (text == Name) return;
    Name = text;
    SetMark(TrackMark::Name);
}

void TTrackObject::SetEnabled(bool value)
{
    if (Enabled == uint8_t(value)) return;
    Enabled = value;
    SetMark(TrackMark::Enabled);
}

void TTrackObject::SetMute(bool value)
{
    if (Mute == uint8_t(value)) return;
    Mute = value;
    SetMark(TrackMark::Mute);
}

void TTrackObject::SetRecordArm(bool value)
{
    if (RecordArm == uint8_t(value)) return;
    RecordArm = value;
    SetMark(TrackMark::RecordArm);
}

void TTrackObject::SetSolo(bool value)
{
    if (Solo == uint8_t(value)) return;
    {
        // The clock reads solo states while it plays.
        const song::SongListLock lock;
        Solo = value;
    }
    // Runs after the list lock is released, because it may start ProcessChanges up the tree, which
    // takes the section lock.
    SetMark(TrackMark::Solo);
}

void TTrackObject::SetParent(TTrackFolder* folder)
{
    if (folder == FParent) return;
    TTrackFolder* old = FParent;
    // The pointer changes before the lists do, so code called back by a list change already sees
    // the new parent. AddUnique leaves an object that InsertChild has already placed where it is.
    FParent = folder;
    if (old) old->Children.RemoveItem(this);
    if (folder) folder->Children.AddUnique(this);
}

int64_t TTrackObject::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "TrkO");
    WriteUInt16(s, kTrkOVersion);
    WriteLongStr(s, fnd::TrimBlanks(Name));
    WriteByte(s, Enabled);
    WriteByte(s, Mute);
    WriteByte(s, RecordArm);
    WriteByte(s, Solo);
    WriteInt32(s, Height);
    return s.Position() - start;
}

int64_t TTrackObject::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    BeginUpdate();
    // The fields below are assigned directly and set no marks; the folder's load calls
    // InvalidateAll on each child afterwards so that the values reach the parents.
    ClearTrackObject();
    if (ReadTagIf(s, "TrkO")) {
        try {
            ReadUInt16(s);
            std::string name = ReadLongStr(s);
            // Keeps a name from the stream within the length limit by cutting the rest off.
            if (name.size() > song::kMaxShortName) name.resize(song::kMaxShortName);
            Name = name;
            Enabled = ReadByte(s);
            Mute = ReadByte(s);
            RecordArm = ReadByte(s);
            Solo = ReadByte(s);
            Height = ReadInt32(s);
        } catch (const EReadError&) {
        }
    }
    EndUpdate();
    return s.Position() - start;
}

int64_t TTrackObject::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenReadWrite);
    return LoadFromStream(file);
}

int64_t TTrackObject::SaveToFile(const std::string& fileName)
{
    // The data is complete in memory before the file is touched, so an exception while saving the
    // tree leaves an existing file as it was.
    TMemoryStream memory;
    const int64_t n = SaveToStream(memory);
    if (!memory.SaveToFile(fileName)) throw EFOpenError("cannot write " + fileName);
    return n;
}

// ---- folder ----

TTrackFolder::TTrackFolder(TSequencerTracks* tracks, song::SequencerLink* sequencer)
    : TTrackObject(tracks, sequencer), Children(sequencer)
{
    Name = "Folder";
    Height = kFolderHeight;
    // Changes reported by the list become a ChildList mark, which ProcessChanges hands up the tree
    // without recomputing anything for it.
    Children.OnChange = [this](TSequencerList*) { SetMark(TrackMark::ChildList); };
}

TTrackFolder::~TTrackFolder()
{
    // Set before the children go, so that ProcessChanges returns at once instead of combining
    // states while they leave.
    FDestroying = true;
    DebugLog("TFOLDER : BEFORE CLEAR");
    FreeChildren();
    DebugLog("TFOLDER : BEFORE CHILDTRACKS");
    // The list is destroyed after this body has run and must not call back into a folder that is
    // half gone.
    Children.OnChange = nullptr;
}

void TTrackFolder::AddChild(TTrackObject* object)
{
    if (!object) return;
    object->SetParent(this);
    // SetParent returns early when this folder already is the parent; this call then still makes
    // sure that the object is in the list.
    Children.AddUnique(object);
}

// Unlinks without deleting, so the object's lifetime passes to the caller. The parent pointer is
// cleared only if it points here.
void TTrackFolder::RemoveChild(TTrackObject* object)
{
    Children.RemoveItem(object);
    if (object && object->FParent == this) object->FParent = nullptr;
}

void TTrackFolder::FreeChildren()
{
    while (Children.Count() > 0) {
        TTrackObject* child = Child(0);
        delete child;
        // A child that did not leave by itself is dropped, so the loop always ends.
        if (Children.Count() > 0 && Child(0) == child) Children.Delete(0);
    }
}

void TTrackFolder::ClearTrackObject()
{
    // A folder that does not own its children keeps them, also when a load clears it first.
    if (!OwnsChildren) return;
    BeginUpdate();
    FreeChildren();
    EndUpdate();
}

void TTrackFolder::InsertChild(TTrackObject* object, int32_t index)
{
    if (!object) return;
    BeginUpdate();
    if (Children.Count() > 0) {
        // The object leaves its old place first, so the index counts the list without it. With
        // three children, moving one of them to index 3 finds a count of 2 and puts it last.
        object->SetParent(nullptr);
        const int32_t count = Children.Count();
        // kIndexEnd is negative itself, so it has to be tested before other negative values are
        // raised to 0.
        if (index == kIndexEnd || index > count)
            index = count;
        else if (index < 0)
            index = 0;
        Children.Insert(index, object);
    }
    // For an empty folder this call also adds the object to the list; otherwise it only sets the
    // parent, as the object is already in place.
    object->SetParent(this);
    EndUpdate();
}

// A track goes in as the first child. A folder is placed just before this one in the same parent,
// or becomes the first child when this folder has no parent.
void TTrackFolder::AddTrackObject(TTrackObject* object)
{
    if (!object || object == this) return;
    if (!object->IsFolder()) {
        InsertChild(object, 0);
        return;
    }
    // A folder cannot move next to or into a folder that lies below it, as that would close a loop
    // in the tree.
    if (object->Contains(this)) return;
    if (TTrackFolder* parent = Parent()) {
        object->SetParent(nullptr);
        // The position is looked up after the object has left. In a parent holding object, x,
        // this, the detached list has this folder at 1, and inserting there gives x, object, this;
        // the earlier index 2 would put it behind.
        parent->InsertChild(object, parent->Children.IndexOf(this));
    } else {
        InsertChild(object, 0);
    }
}

// Searches the whole subtree but does not count the folder itself, which is why AddTrackObject
// compares with itself separately.
bool TTrackFolder::Contains(const TTrackObject* object) const
{
    for (int32_t i = 0; i < Children.Count(); ++i) {
        const TTrackObject* c = Child(i);
        if (c == object || (c && c->Contains(object))) return true;
    }
    return false;
}

void TTrackFolder::SetChildren(void (TTrackObject::*set)(bool), bool value, TrackMark mark, uint8_t& field)
{
    if (field == uint8_t(value)) return;
    // The open update holds back the children's marks, so the folder combines their states once at
    // the end and not after each child. An empty folder set to true falls back to 0 there, since
    // no child carries the state.
    BeginUpdate();
    for (int32_t i = 0; i < Children.Count(); ++i)
        (Child(i)->*set)(value);
    field = value;
    SetMark(mark);
    EndUpdate();
}

void TTrackFolder::SetMute(bool value) { SetChildren(&TTrackObject::SetMute, value, TrackMark::Mute, Mute); }
void TTrackFolder::SetSolo(bool value) { SetChildren(&TTrackObject::SetSolo, value, TrackMark::Solo, Solo); }
void TTrackFolder::SetRecordArm(bool value)
{
    SetChildren(&TTrackObject::SetRecordArm, value, TrackMark::RecordArm, RecordArm);
}

// Turns pending marks into combined states and hands each one to the parent. Mute, Solo and
// RecordArm need every child, Enabled and HasSelectedClip need one: with two of three children
// muted the folder counts as unmuted, with one of three enabled it counts as enabled.
void TTrackFolder::ProcessChanges()
{
    if (FDestroying) return;
    // Inside an edit no block reads the song, and the lock may be held by a hung card.
    std::optional<song::SongSectionLock> lock;
    // The lock is held until the method returns, also while marks climb, so a parent's
    // ProcessChanges may take it again on the same thread.
    if (!FSequencer || !FSequencer->EditOpen()) lock.emplace();
    const int32_t n = Children.Count();
    auto every = [&](uint8_t TTrackObject::*field) {
        // Without this test an empty folder would count as muted, solo and armed, as no child
        // speaks against it.
        if (n == 0) return uint8_t(0);
        for (int32_t i = 0; i < n; ++i)
            if (!(Child(i)->*field)) return uint8_t(0);
        return uint8_t(1);
    };
    auto any = [&](uint8_t TTrackObject::*field) {
        for (int32_t i = 0; i < n; ++i)
            if (Child(i)->*field) return uint8_t(1);
        return uint8_t(0);
    };
    for (const TrackMark mark : kFolderMarks) {
        if (!HasMark(mark)) continue;
        // Cleared before the work, so that a nested call does not handle the same mark again.
        ClearMark(mark);
        switch (mark) {
        case TrackMark::ClipList:
            HasSelectedClip = any(&TTrackObject::HasSelectedClip);
            break;
        case TrackMark::ClipExtents:
            // Starts again from 0, so the end can also shrink when the longest child gets shorter
            // or leaves.
            ContentEnd = 0;
            for (int32_t i = 0; i < n; ++i)
                ContentEnd = std::max(ContentEnd, Child(i)->ContentEnd);
            break;
        case TrackMark::Mute:
            Mute = every(&TTrackObject::Mute);
            break;
        case TrackMark::Enabled:
            // An empty folder counts as enabled, unlike the states above and below, which fall to
            // 0.
            Enabled = n == 0 ? 1 : any(&TTrackObject::Enabled);
            break;
        case TrackMark::Solo:
            Solo = every(&TTrackObject::Solo);
            SoloChanged();
            break;
        case TrackMark::RecordArm:
            RecordArm = every(&TTrackObject::RecordArm);
            break;
        default:
            break;
        }
        // Outside an update the parent handles the mark right here, so one change reaches the root
        // before the next mark is looked at.
        if (Parent()) Parent()->SetMark(mark);
    }
    // These marks end at the folder: it combines no state for them and does not tell its parent.
    ClearMark(TrackMark::Mix);
    ClearMark(TrackMark::Output);
    ClearMark(TrackMark::General);
}

void TTrackFolder::BeginUpdate()
{
    TTrackObject::BeginUpdate();
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->BeginUpdate();
}

void TTrackFolder::EndUpdate()
{
    // Children close first, while the folder's own count is still up. Their marks gather here, and
    // the base call then processes them together.
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->EndUpdate();
    TTrackObject::EndUpdate();
}

void TTrackFolder::ResetAtPosition(int32_t position)
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->ResetAtPosition(position);
}

void TTrackFolder::SelectAllClips(bool value)
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->SelectAllClips(value);
}

void TTrackFolder::SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value)
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->SelectClipsInRange(from, to, mode, value);
}

void TTrackFolder::ClearClipMarks()
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->ClearClipMarks();
}

void TTrackFolder::ReleaseClipCaches()
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->ReleaseClipCaches();
}

TTrackClip* TTrackFolder::GetClipById(int32_t id) const
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (TTrackClip* c = Child(i)->GetClipById(id)) return c;
    return nullptr;
}

bool TTrackFolder::IsClipIdFree(int32_t id) const
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (!Child(i)->IsClipIdFree(id)) return false;
    return true;
}

void TTrackFolder::CollectClipIds(std::unordered_set<int32_t>& ids) const
{
    for (int32_t i = 0; i < Children.Count(); ++i)
        Child(i)->CollectClipIds(ids);
}

// Numbers tracks depth first, and folders use up no number. Starting at 1, a track, a folder with
// two tracks and another track get 1, 2 and 3, and 4.
void TTrackFolder::NumberTracks(int32_t& counter)
{
    for (int32_t i = 0; i < Children.Count(); ++i) {
        TTrackObject* c = Child(i);
        if (c->IsFolder())
            static_cast<TTrackFolder*>(c)->NumberTracks(counter);
        else
            c->SetTrackNumber(counter++);
    }
}

bool TTrackFolder::AnySoloInTree() const
{
    for (int32_t i = 0; i < Children.Count(); ++i) {
        const TTrackObject* c = Child(i);
        // Asks the tracks and not a folder's Solo, which is set only when all its children are
        // solo.
        if (c->IsFolder() ? static_cast<const TTrackFolder*>(c)->AnySoloInTree() : c->Solo != 0) return true;
    }
    return false;
}

int64_t TTrackFolder::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    TTrackObject::SaveToStream(s);
    WriteTag(s, "TrkF");
    WriteUInt16(s, kTrkFVersion);
    WriteInt32(s, Children.Count());
    for (int32_t i = 0; i < Children.Count(); ++i) {
        TTrackObject* c = Child(i);
        // The kind goes ahead of each child's body, because the load must know which type to
        // create before it can read it.
        WriteByte(s, c->IsFolder() ? song::kChildFolder : song::kChildTrack);
        c->SaveToStream(s);
    }
    return s.Position() - start;
}

int64_t TTrackFolder::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    DepthGuard depth;
    BeginUpdate();
    ClearTrackObject();
    TTrackObject::LoadFromStream(s);
    if (ReadTagIf(s, "TrkF")) {
        try {
            ReadUInt16(s);
            const int32_t count = ReadInt32(s);
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t kind = ReadByte(s);
                TTrackObject* child = nullptr;
                if (kind == song::kChildFolder) {
                    // The outermost folder loads at depth 1, so a child folder is still accepted
                    // at depth 199 and refused at 200. The exception ends this folder's list in
                    // the handler below, and children already read stay.
                    if (tFolderDepth >= kMaxFolderDepth) throw EReadError("folders nested too deep");
                    child = new TTrackFolder(Tracks(), FSequencer);
                } else if (kind == song::kChildTrack) {
                    const auto& factory = song::Hooks().CreateTrack;
                    // Without the track type its body cannot be skipped: the chunk ends.
                    if (!factory) break;
                    child = factory(Tracks(), FSequencer);
                }
                if (!child) continue;
                // The child joins the open update, so that the folder's close reaches it.
                child->SetUpdateCount(UpdateCount());
                child->SetParent(this);
                child->LoadFromStream(s);
                // The child is still inside the update, so this only sets its marks; they are
                // handled when the folder closes.
                child->InvalidateAll();
            }
        } catch (const EReadError&) {
        }
    }
    InvalidateAll();
    EndUpdate();
    return s.Position() - start;
}

// ---- tree-wide ----

namespace {
song::ClipIdBatch* gClipIdBatch = nullptr;
} // namespace

// Batches nest: the new one remembers the one before it and the destructor puts that back, so they
// must end in the reverse order of their start.
song::ClipIdBatch::ClipIdBatch(TTrackObject& root) : root_(&root), outer_(gClipIdBatch)
{
    root.CollectClipIds(ids_);
    gClipIdBatch = this;
}

song::ClipIdBatch::~ClipIdBatch() { gClipIdBatch = outer_; }

int32_t song::ClipIdBatch::Take(int32_t range)
{
    int32_t r;
    do
        r = song::RandomId(range) + 1;
    while (!ids_.insert(r).second);
    // The insert both tests and reserves the id, so it counts as taken even before a clip carries
    // it. The loop ends only if the range still has a free id.
    return r;
}

// Without a batch for this root each draw is tested by a walk of the tree. An id is not reserved
// then, so its clip has to be in the tree before the next one is drawn. Only clips below the given
// node are compared, so it should be the root.
int32_t NewClipId(TTrackObject& root)
{
    if (gClipIdBatch && gClipIdBatch->Root() == &root) return gClipIdBatch->Take(kClipIdRange);
    int32_t r;
    do
        r = song::RandomId(kClipIdRange);
    while (!root.IsClipIdFree(r + 1));
    return r + 1;
}

void SoloExclusive(TTrackObject* track)
{
    if (!track) return;
    // The root comes first, since clearing a folder can reach the track as well; the track's own
    // state is set last and stays.
    song::RootOf(track)->SetSolo(false);
    track->SetSolo(true);
}

void ClearAllSolo(TTrackObject* track)
{
    if (!track) return;
    song::RootOf(track)->SetSolo(false);
    track->SetSolo(false);
}
