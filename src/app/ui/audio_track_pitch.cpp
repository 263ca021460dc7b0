/*
 * A track whose port leads to no card, or to a card of another kind, counts as using note pitch.
 */
#include "app/ui/audio_track_pitch.h"

#include "rack/audio_card.h"
#include "rack/synth.h"
#include "song/sequencer_track.h"

bool app::AudioTrackUsesNotePitch(const TSynth& rack, const TSequencerTrack& track)
{
    auto* card = dynamic_cast<TAudioCard*>(rack.GetCardById(track.Port));
    return !card || card->GetParameter(TAudioCard::kUseNotePitch) > 0;
}
