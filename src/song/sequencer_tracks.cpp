#include "song/sequencer_tracks.h"

#include <algorithm>

#include "song/sequencer.h"
#include "song/sequencer_track.h"

TSequencerTracks::TSequencerTracks(TSequencer* owner) : TSequencerList(owner), FOwner(owner) {}

TSequencerTracks::~TSequencerTracks()
{
    FDestroying = true;
    TSequencerTracks::Clear();
    FOwned.clear();
}

void TSequencerTracks::Clear() { TList::Clear(); }

void TSequencerTracks::DoChange()
{
    TSequencerList::DoChange();
    if (OnTracksChange && !FDestroying) OnTracksChange(FOwner);
}

void TSequencerTracks::Assign(const TSequencerTracks& other)
{
    Clear();
    FOwned.clear();
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < other.Count(); ++i) {
        auto copy = std::make_unique<TSequencerTrack>(this, FOwner);
        copy->AssignFrom(*other.GetTrack(i), true, true);
        FOwned.push_back(std::move(copy));
    }
    SortByNumber();
}

TSequencerTrack* TSequencerTracks::FindById(int32_t number) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetTrack(i)->TrackNumber == number) return GetTrack(i);
    return nullptr;
}

int32_t TSequencerTracks::TrackIndex(const TSequencerTrack* track) const
{
    const int32_t i = IndexOf(const_cast<TSequencerTrack*>(track));
    return i < 0 ? 0 : i;
}

TSequencerTrack* TSequencerTracks::FindByPlugin(const song::SongCard* card, int32_t channel) const
{
    if (!card) return nullptr;
    // Priority: armed on the channel, on the channel, armed elsewhere, any.
    TSequencerTrack* found[3] = {};
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        if (t->Plugin != card) continue;
        if (channel == -1) return t;
        const bool onChannel = t->MIDIChannel == channel;
        if (onChannel && t->RecordArm) return t;
        TSequencerTrack*& slot = found[onChannel ? 0 : (t->RecordArm ? 1 : 2)];
        if (!slot) slot = t;
    }
    for (TSequencerTrack* t : found)
        if (t) return t;
    return nullptr;
}

void TSequencerTracks::SortByNumber()
{
    song::ListUpdate u(*this);
    if (Count() < 2) return;
    std::stable_sort(Items(), Items() + Count(), [](void* a, void* b) {
        return static_cast<TSequencerTrack*>(a)->TrackNumber < static_cast<TSequencerTrack*>(b)->TrackNumber;
    });
    Changed();
}

void TSequencerTracks::ResolveOutputs()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->ResolveOutput();
}

void TSequencerTracks::UpdateOutputs()
{
    ResolveOutputs();
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->SetMark(song::TrackMark::Output);
}

void TSequencerTracks::SendProgramChanges()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->SendProgramChange();
}

void TSequencerTracks::AllTracksNotesOff()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->TrackAllNotesOff();
}

bool TSequencerTracks::AnyFrozen() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetTrack(i)->OfflineTrackId >= 0) return true;
    return false;
}

void TSequencerTracks::SetRecordSourceIndex(TSequencerTrack& track, int16_t index) { track.InputSource = index; }
