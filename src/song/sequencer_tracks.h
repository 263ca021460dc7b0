#pragma once

// The flat, numbered view of a song's sequencer tracks; the track tree owns the tracks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "song/sequencer_list.h"

class TSequencer;
class TSequencerTrack;
class TTrackFolder;
enum TTrackType : uint8_t;

namespace song {
class SongCard;
struct RecordSource;

// A track editor window as the track list keeps it: one per clip.
class ClipEditor : public SongWindow {
public:
    virtual int32_t ClipId() const = 0;
    virtual void SetClipId(int32_t id) = 0;
};

// What the "New Plugin Track..." dialog gives back.
struct NewPluginTrackChoice {
    int32_t FolderNumber = 0;
    bool AtEndOfFolder = true;
    bool TrackPerChannel = false;
};

inline constexpr int16_t kUndoPluginTracks = 47;
} // namespace song

class TSequencerTracks : public TSequencerList {
public:
    using TTracksChange = std::function<void(TSequencer* owner)>;

    explicit TSequencerTracks(TSequencer* owner = nullptr);
    ~TSequencerTracks() override;

    // Empties the list; the tracks stay with the tree.
    void Clear() override;
    void DoChange() override;
    // This list becomes a list of copies of the other's tracks, which it owns.
    virtual void Assign(const TSequencerTracks& other);

    TSequencerTrack* GetTrack(int32_t index) const { return static_cast<TSequencerTrack*>(Get(index)); }
    TSequencerTrack* FindById(int32_t number) const;
    // Kept for its callers: a track's place in the list.
    int32_t TrackIndex(const TSequencerTrack* track) const;
    TSequencerTrack* FindByPlugin(const song::SongCard* card, int32_t channel) const;
    void SortByNumber();
    TSequencer* Owner() const { return FOwner; }

    void ResolveOutputs();
    void UpdateOutputs();
    void SendProgramChanges();
    void AllTracksNotesOff();
    bool AnyFrozen() const;
    void SetRecordSourceIndex(TSequencerTrack& track, int16_t index);
    // Every clip list of a track with changed events is sorted.
    // Kept for its callers: one of the song's clip clean-ups after edits.
    void SortChangedClips();
    // Each clip with events starts at its first event: the events move back, the clip forward.
    // Kept for its callers: one of the song's clip clean-ups after edits.
    void MoveEventsToClipStart();
    // MIDI clips whose pattern has no events go, with the pattern once no clip uses it.
    // Kept for its callers: one of the song's clip clean-ups after edits.
    void RemoveEmptyClips();
    // Kept for its callers: gives every clip a fresh id.
    void RenewClipIds();
    // Only clips whose id another clip of the song also holds get a new one.
    // Kept for its callers: mends ids two clips share.
    void RenewDuplicateClipIds();
    // Tracks sharing the track's frozen track take its solo state.
    // Kept for its callers: tracks sharing a frozen track follow its solo.
    void SyncFrozenSolo(const TSequencerTrack& track);
    void RefreshAudioPatterns();
    // Gives the armed audio tracks the settings of their record sources.
    void ApplyRecordSources();

    // Track editors: one window per clip.
    void OpenClipEditor(int32_t clipId);
    // An editor that closes leaves the list.
    void EditorClosed(song::SongWindow* editor);

    // Tracks that play through rack cards.
    song::SongCard* CreateCardByMenuName(const std::string& menuName);
    TSequencerTrack* AddPluginTrack(song::SongCard* card, int32_t folderNumber, const std::string& name,
                                    TTrackType type, int16_t channel);
    bool PutPluginTracks(const std::string& menuName, int32_t count, bool perChannel, bool cardPerTrack);
    // One track on a new card, channel 0.
    bool PutPluginTrack(const std::string& menuName) { return PutPluginTracks(menuName, 1, false, false); }
    bool InsertPluginTrackDialog(song::SongCard* card, bool forced);

    TTracksChange OnTracksChange;
    // Seams of the record options: the number of sources, a source's settings (0 is the
    // default source) and the start of the audio inputs.
    std::function<int32_t()> OnRecordSourceCount;
    std::function<song::RecordSource(int32_t index)> OnRecordSource;
    std::function<void()> OnStartAudioInputs;
    // Seam of the "New Plugin Track..." dialog (false on cancel); track editors come from the
    // sequencer's window factory.
    std::function<bool(song::NewPluginTrackChoice& choice)> OnNewPluginTrackDialog;

private:
    TSequencerTrack* InsertPluginTrack(song::SongCard& card, TTrackFolder& folder, int32_t position,
                                       const std::string& name, TTrackType type, int16_t channel);

    TSequencer* FOwner;
    // Tracks made by Assign.
    std::vector<std::unique_ptr<TSequencerTrack>> FOwned;
    std::vector<song::ClipEditor*> FEditors;
};
