#pragma once

// The flat, numbered view of a song's sequencer tracks; the track tree owns the tracks.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "song/sequencer_list.h"

class TSequencer;
class TSequencerTrack;

namespace song {
class SongCard;
}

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

    TTracksChange OnTracksChange;

private:
    TSequencer* FOwner;
    // Tracks made by Assign.
    std::vector<std::unique_ptr<TSequencerTrack>> FOwned;
};
