#pragma once

// Named event lists that clips place on the timeline, and the song's list of them.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "song/event_list.h"

namespace song {

// What a pattern needs of the clips that show it.
class LinkedClip {
public:
    virtual ~LinkedClip() = default;
    virtual int32_t Position() const = 0;
    virtual void SetPosition(int32_t position) = 0;
    virtual int32_t StartOffset() const = 0;
    virtual void SetStartOffset(int32_t offset) = 0;
    virtual int32_t Duration() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Sets the clip's pattern to nil, which takes the clip out of the pattern's Clips.
    virtual void UnlinkPattern() = 0;
    // The pattern's events changed: the clip recomputes its extents.
    virtual void PatternChanged() = 0;
};

inline constexpr uint32_t kPatternTextColor = 0x00FFFFFF;
inline constexpr uint32_t kPatternFillColor = 0x00BE0000; // RGB 0, 0, 190
inline constexpr uint32_t kPatternEventColor = 0x00000000;
inline constexpr uint32_t kPatternWaveColor = 0x0069070F; // RGB 15, 7, 105

} // namespace song

// The clips linked to a pattern; not owned.
class TPatternClips : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    song::LinkedClip* Clip(int32_t index) const { return static_cast<song::LinkedClip*>(Get(index)); }
};

class TPattern : public TEventList {
public:
    explicit TPattern(song::SequencerLink* owner = nullptr) : TEventList(owner) {}
    ~TPattern() override;

    void DoChange() override;
    int64_t LoadFromStream(TStream& s) override;
    int64_t SaveToStream(TStream& s) override;
    virtual std::string GetName() const { return Name; }
    virtual void PatternChanged();
    // Audio patterns play a region of an audio file instead of events.
    virtual bool IsAudioPattern() const { return false; }
    // The audio file an audio pattern plays (-1: none); detaching leaves it without one.
    virtual int32_t AudioFileId() const { return -1; }
    virtual void DetachAudioFile() {}

    void SetName(const std::string& text);
    void SetId(int32_t value);
    void SetFillColor(uint32_t value);
    void SetEventColor(uint32_t value);
    void SetWaveColor(uint32_t value);
    void SetTextColor(uint32_t value);
    void SetOwnColors(uint8_t value);
    void SetLabelColor(uint32_t value);
    // Kept for its callers: the rest of the pattern's label setters.
    void SetLabelBox(uint8_t value);

    bool SameAs(TPattern* other);
    void NormalizeNegativeTimes();
    void ShiftLinkedClips(int32_t amount);
    void UnlinkAllClips();

    int32_t PendingAudioFileId = -1;
    int32_t Id = -1;
    std::string Name;
    TPatternClips Clips;
    uint32_t TextColor = song::kPatternTextColor;
    uint32_t FillColor = song::kPatternFillColor;
    uint32_t EventColor = song::kPatternEventColor;
    uint8_t OwnColors = 0;
    uint32_t WaveColor = song::kPatternWaveColor;
    uint8_t LabelBox = 0;
    uint32_t LabelColor = 0;
    uint8_t StreamEvents = 1;
    uint8_t TakeStoredId = 1;

private:
    template <typename T> void SetField(T& field, T value);
};

namespace song {
class PatternIdBatch;
}

class TPatternList : public TSequencerList {
public:
    static constexpr int32_t kIdRange = 2147483646; // ids 0..2147483645

    explicit TPatternList(song::SequencerLink* owner = nullptr) : TSequencerList(owner) {}
    ~TPatternList() override;

    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;

    TPattern* GetPattern(int32_t index) const { return static_cast<TPattern*>(Get(index)); }
    void SetPatternAt(int32_t index, TPattern* pattern) { Put(index, pattern); }
    TPattern* FindPatternById(int32_t id) const;
    int32_t NewPatternId() const;
    // An audio-file id of 0 or more makes an audio pattern of that file.
    TPattern* AddPattern(int32_t audioFileId);
    TPattern* AddAudioPattern();
    void RemoveUnusedPatterns();
    void DetachAudioFile(int32_t audioFileId);
    bool UsesAudioFile(int32_t audioFileId) const;
    void AudioFileChanged(int32_t audioFileId);
    void RefreshAllPatterns();
    void RefreshAudioPatterns();

    int64_t LoadFromStream(TStream& s);
    int64_t SaveToStream(TStream& s);

private:
    friend class song::PatternIdBatch;
    // The batch open on this list, or null.
    song::PatternIdBatch* FIdBatch = nullptr;
};

namespace song {
// While one lives, new ids of the list are drawn against the ids it held at the start and
// those drawn since, instead of a search of the list per id (see ClipIdBatch).
class PatternIdBatch {
public:
    explicit PatternIdBatch(TPatternList& list);
    ~PatternIdBatch();
    PatternIdBatch(const PatternIdBatch&) = delete;
    PatternIdBatch& operator=(const PatternIdBatch&) = delete;

    int32_t Take(int32_t range);

private:
    TPatternList& list_;
    std::unordered_set<int32_t> ids_;
    PatternIdBatch* outer_;
};
} // namespace song
