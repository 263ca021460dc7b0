#pragma once

// The arrangement's tree: folders hold tracks and further folders, and every change of a
// node's state climbs to the root so that folders show combined states.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "foundation/streams.h"
#include "song/sequencer_list.h"

class TSequencerTracks;
class TTrackClip;
class TTrackFolder;
class TTrackObject;

// A folder's children, owned by the folder.
class TTrackList : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    TTrackObject* Track(int32_t index) const { return static_cast<TTrackObject*>(Get(index)); }
    // Kept for its callers: the list's named accessor, same as Track.
    TTrackObject* GetTrackObject(int32_t index) const { return Track(index); }
    // Folders first, then tracks by MIDI channel; equal ones keep their order.
    // Kept for its callers: orders a folder's children by MIDI channel.
    void SortByChannel();
};

namespace song {
enum class TrackMark : uint8_t {
    Mute,
    Solo,
    RecordArm,
    ClipExtents,
    ClipList,
    Enabled,
    Mix,
    Output,
    Name,
    ChildList,
    General,
};
inline constexpr size_t kTrackMarkCount = 11;

// Stored kinds of the children of a folder.
inline constexpr uint8_t kChildFolder = 0;
inline constexpr uint8_t kChildTrack = 1;

} // namespace song

namespace song {
// How many track objects this process has freed so far: a view that keeps rows of them lays
// out again when it changed.
uint64_t TrackObjectsFreed();
} // namespace song

class TTrackObject {
public:
    static constexpr int32_t kTrackHeight = 36;

    explicit TTrackObject(TSequencerTracks* tracks, song::SequencerLink* sequencer = nullptr);
    virtual ~TTrackObject();
    TTrackObject(const TTrackObject&) = delete;
    TTrackObject& operator=(const TTrackObject&) = delete;

    virtual void SetMute(bool value);
    virtual void SetSolo(bool value);
    virtual void SetRecordArm(bool value);
    virtual void ProcessChanges() {}
    virtual void GetName(std::string& text) const { text = Name; }
    virtual void ClearTrackObject() {}
    virtual bool Contains(const TTrackObject*) const { return false; }
    virtual void ResetAtPosition(int32_t) {}
    virtual void SelectAllClips(bool) {}
    virtual void SelectClipsInRange(int32_t, int32_t, int32_t, bool) {}
    // Both return the bytes consumed or produced.
    virtual int64_t LoadFromStream(TStream& s);
    virtual int64_t SaveToStream(TStream& s);
    virtual void AddTrackObject(TTrackObject*) {}
    virtual void Invalidate();
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate();
    virtual TTrackClip* GetClipById(int32_t) const { return nullptr; }
    virtual bool IsClipIdFree(int32_t) const { return true; }
    virtual void CollectClipIds(std::unordered_set<int32_t>&) const {}
    virtual void ClearClipMarks() {}
    virtual void ReleaseClipCaches() {}
    virtual bool IsFolder() const { return false; }
    // The sequencer track takes its number from the tree's numbering.
    virtual void SetTrackNumber(int32_t) {}

    // Both throw EFOpenError when the file cannot be opened.
    int64_t LoadFromFile(const std::string& fileName);
    int64_t SaveToFile(const std::string& fileName);

    void SetName(const std::string& text);
    void SetEnabled(bool value);
    void SetParent(TTrackFolder* folder);
    void InvalidateAll();
    void SetMark(song::TrackMark mark);
    bool HasMark(song::TrackMark mark) const { return FMarks[size_t(mark)] != 0; }
    bool IsAudible() const { return Mute == 0 && Enabled == 1; }
    bool Destroying() const { return FDestroying; }
    int32_t UpdateCount() const { return FUpdateCount; }
    TTrackFolder* Parent() const { return FParent; }
    TSequencerTracks* Tracks() const { return FTracks; }
    song::SequencerLink* Sequencer() const { return FSequencer; }

    uint8_t OwnsChildren = 1;
    int32_t Height = kTrackHeight;
    uint8_t HasSelectedClip = 0;
    int32_t ContentEnd = 0;
    uint8_t Enabled = 1;
    uint8_t Mute = 0;
    uint8_t Solo = 0;
    uint8_t RecordArm = 0;
    std::string Name;

protected:
    void ClearMark(song::TrackMark mark) { FMarks[size_t(mark)] = 0; }
    // Passes the mark to the parent when it is set, and clears it.
    void PassMarkToParent(song::TrackMark mark);
    void SetUpdateCount(int32_t count) { FUpdateCount = count; }

    bool FDestroying = false;
    song::SequencerLink* FSequencer;

private:
    friend class TTrackFolder;
    std::array<uint8_t, song::kTrackMarkCount> FMarks{};
    TTrackFolder* FParent = nullptr;
    TSequencerTracks* FTracks;
    int32_t FUpdateCount = 0;
};

class TTrackFolder : public TTrackObject {
public:
    static constexpr int32_t kFolderHeight = 22;
    static constexpr int32_t kIndexEnd = -100;

    explicit TTrackFolder(TSequencerTracks* tracks, song::SequencerLink* sequencer = nullptr);
    ~TTrackFolder() override;

    void SetMute(bool value) override;
    void SetSolo(bool value) override;
    void SetRecordArm(bool value) override;
    void ProcessChanges() override;
    void ClearTrackObject() override;
    bool Contains(const TTrackObject* object) const override;
    void ResetAtPosition(int32_t position) override;
    void SelectAllClips(bool value) override;
    void SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value) override;
    int64_t LoadFromStream(TStream& s) override;
    int64_t SaveToStream(TStream& s) override;
    void AddTrackObject(TTrackObject* object) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    TTrackClip* GetClipById(int32_t id) const override;
    bool IsClipIdFree(int32_t id) const override;
    void CollectClipIds(std::unordered_set<int32_t>& ids) const override;
    void ClearClipMarks() override;
    void ReleaseClipCaches() override;
    bool IsFolder() const override { return true; }
    virtual void NumberTracks(int32_t& counter);

    TTrackObject* Child(int32_t index) const { return Children.Track(index); }
    void AddChild(TTrackObject* object);
    void RemoveChild(TTrackObject* object);
    void FreeChildren();
    void InsertChild(TTrackObject* object, int32_t index);
    bool AnySoloInTree() const;

    TTrackList Children;

protected:
    // The root of a song keeps whether any track plays solo.
    virtual void SoloChanged() {}

private:
    void SetChildren(void (TTrackObject::*set)(bool), bool value, song::TrackMark mark, uint8_t& field);
};

namespace song {
// The folder that holds the object's tree.
TTrackObject* RootOf(TTrackObject* object);
} // namespace song

// A clip id 1..20000000 that no clip of the tree has.
int32_t NewClipId(TTrackObject& root);

namespace song {
// While one lives, the new clip ids of that tree are drawn against the ids it held at the
// start and those drawn since, instead of a walk of the tree per id: an import that makes
// thousands of clips takes linear time. Only clips made with new ids may join it meanwhile.
class ClipIdBatch {
public:
    explicit ClipIdBatch(TTrackObject& root);
    ~ClipIdBatch();
    ClipIdBatch(const ClipIdBatch&) = delete;
    ClipIdBatch& operator=(const ClipIdBatch&) = delete;

    const TTrackObject* Root() const { return root_; }
    // A free id, taken.
    int32_t Take(int32_t range);

private:
    const TTrackObject* root_;
    std::unordered_set<int32_t> ids_;
    ClipIdBatch* outer_;
};
} // namespace song
void SoloExclusive(TTrackObject* track);
void ClearAllSolo(TTrackObject* track);
