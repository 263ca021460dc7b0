#pragma once

// A clip places a pattern on a track's row: where the pattern's time 0 lies, how much of its
// beginning is skipped and how long it plays. Clips showing one pattern are linked.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "song/pattern.h"
#include "song/sequencer_list.h"

class TAudioPattern;
class TSequencerTrack;

namespace song {
class ClipMaster;
class WavePlayBuffer;

inline constexpr int32_t kMaxClipId = 20000000;
inline constexpr int32_t kNoteKeys = 511; // keys -255..255
inline constexpr int32_t kEmptyPatternQuarters = 16;
inline constexpr int32_t kClipBlockSize = 31;
inline constexpr const char* kClipFileFilter = "Clip Files(*.xclip)|*.xclip";
} // namespace song

class TTrackClip : public song::LinkedClip {
public:
    explicit TTrackClip(TSequencerTrack* track);
    ~TTrackClip() override;
    TTrackClip(const TTrackClip&) = delete;
    TTrackClip& operator=(const TTrackClip&) = delete;

    virtual int32_t GetStart() const { return Start; }
    // Kept for its callers: the getter beside GetStart.
    virtual int32_t GetContentEnd() const { return ContentEnd; }
    virtual int32_t GetEnd() const { return End; }
    virtual void Recalculate();

    // What a linked pattern asks of its clips.
    int32_t Position() const override { return FPosition; }
    void SetPosition(int32_t value) override;
    int32_t StartOffset() const override { return FStartOffset; }
    void SetStartOffset(int32_t value) override;
    int32_t Duration() const override { return FDuration; }
    void BeginUpdate() override { ++UpdateCount; }
    void EndUpdate() override;
    void UnlinkPattern() override { SetPattern(nullptr); }
    void PatternChanged() override { ContentChanged(); }

    void SetDuration(int32_t value);
    void SetPattern(TPattern* pattern);
    void SetPatternId(int32_t id);
    void SetTrack(TSequencerTrack* track);
    void SetSelected(bool value);
    void SetId(int32_t value) { Id = value; }
    void SetHasSelectedEvents(bool value) { HasSelectedEvents = value; }
    void Invalidate();
    void Refresh();
    void ContentChanged();
    void Locate(int32_t tick);
    void PrepareAudio();
    void FreeAudioBuffer();
    void Assign(const TTrackClip& source);
    bool IsLinked() const;
    bool Unlink(bool adjustTimes);
    bool UnlinkAsk();
    bool UnlinkWith(bool adjustTimes);
    void SnapStart(int32_t snap);
    bool EditProperties();
    bool ShowEventList();
    void CloseEventWindow();
    // The window closed by itself.
    void ForgetEventWindow() { EventWindowOpen = false; }

    // Both return the bytes consumed or written; a damaged chunk throws EReadError and leaves
    // the clip as it was.
    int64_t ReadChunk(TStream& s);
    int64_t WriteChunk(TStream& s) const;
    int64_t ReadClipFile(TStream& s, int32_t insertTick);
    int64_t WriteClipFile(TStream& s) const;
    int64_t LoadFromFile(const std::string& fileName, int32_t insertTick);
    // 0 when the file could not be written; the old file is then as it was.
    int64_t SaveToFile(const std::string& fileName) const;
    std::string AskLoadFileName() const;
    bool SaveDialog() const;

    TPattern* Pattern() const { return FPattern; }
    TAudioPattern* AudioPattern() const;
    TSequencerTrack* Track() const { return FTrack; }
    song::ClipMaster* Master() const { return FMaster; }
    song::WavePlayBuffer* PlayBuffer() const { return FPlayBuffer.get(); }
    bool Destroying() const { return FDestroying; }

    std::array<int32_t, 3> ViewCache{-1, -1, -1};
    int32_t ContentEnd = 0;
    int32_t End = 0;
    int32_t Start = 0;
    int32_t PatternLength = 0;
    int32_t Id = 0;
    int32_t PatternId = 0;
    int32_t EventIndex = 0;
    // Read on the audio thread: a fixed array, never allocated there.
    std::array<int16_t, song::kNoteKeys> NoteCounters{};
    int32_t UpdateCount = 0;
    int32_t SampleEnd = 0;
    int32_t FirstSample = 0;
    int32_t AudioStart = 0;
    int32_t AudioEnd = 0;
    bool Selected = false;
    bool NeedsRecalc = true;
    bool AudioLocate = false;
    // Started and located, waiting to join its track's playing clips.
    bool WaitingToPlay = false;
    bool MergeMark = false;
    bool CaptionVisible = true;
    bool HasSelectedEvents = false;
    bool EventWindowOpen = false;

private:
    void Extents(int32_t content);
    song::SequencerLink* Link() const;
    template <typename T> void SetPlacement(T& field, T value);

    int32_t FDuration = -1;
    int32_t FPosition = 0;
    int32_t FStartOffset = 0;
    song::ClipMaster* FMaster = nullptr;
    TSequencerTrack* FTrack;
    TPattern* FPattern = nullptr;
    std::unique_ptr<song::WavePlayBuffer> FPlayBuffer;
    bool FDestroying = false;
};

// A list of clips; whether it owns them is its holder's business (a track's Clips does).
class TTrackClips : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    ~TTrackClips() override;

    TTrackClip* GetClip(int32_t index) const { return static_cast<TTrackClip*>(Get(index)); }
    void SetClip(int32_t index, TTrackClip* clip) { Put(index, clip); }
    TTrackClip* FindById(int32_t id) const;
    bool IsIdFree(int32_t id) const { return FindById(id) == nullptr; }
    void CollectAt(int32_t tick, TTrackClips& list) const;
    int32_t CountStartedAt(int32_t tick) const;
    void CollectSelected(TTrackClips& list) const;
    bool AnySelected() const;
    void SetAllSelected(bool value);
    void SetMergeMarks(bool value);
    virtual void SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value);
    virtual void ClearClipMarks();
    static bool Overlaps(const TTrackClip& clip, int32_t from, int32_t to);
    void RenewIds();
    void RenewDuplicateIds(const std::function<bool(int32_t)>& isFreeInSong);
    int32_t LastEnd() const;
    void FreeAll();
    void Sort();
    void DetachWave(int32_t waveId);
    int64_t ReadChunk(TStream& s, TSequencerTrack* track);
    int64_t WriteChunk(TStream& s) const;
    // A list that owns its clips frees them when it goes.
    bool OwnsClips = false;
};
