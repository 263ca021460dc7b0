// Songs older than 2.02 kept volume and pan on the cards; this version keeps them on the
// synth tracks and leaves the cards at full volume, centred.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"

namespace {

constexpr int32_t kVolumeParameter = 0;

int16_t TrackLevel(float Normalized) { return int16_t(std::lround(std::clamp(Normalized, 0.0f, 1.0f) * 127.0f)); }

} // namespace

void TSynth::ConvertVolumePanToTracks(TSequencer& Song)
{
    TProjectSettings& settings = Song.ProjectSettings;
    const bool chaseAll = settings.Byte(kPsChaseEverything) != 0;
    // Taken once: the flags turned on below must not stop the conversion of later tracks.
    const bool convertVolume = !chaseAll && settings.Byte(kPsSynthVolume) == 0;
    const bool convertPan = !chaseAll && settings.Byte(kPsSynthPan) == 0;
    bool anyTrack = false;
    {
        std::lock_guard lock(GlobalSection);
        for (int32_t i = 0; i < Cards.Count(); ++i) {
            TDSPPLuginX* card = Cards.CardAt(i);
            if (!card || card->MultiChannel) continue;
            const float volume = card->GetParameterNormalized(kVolumeParameter);
            const float pan = card->GetParameterNormalized(cards::kPanParameter);
            bool first = true;
            for (int32_t k = 0; k < Song.Tracks().Count(); ++k) {
                TSequencerTrack& track = *Song.Tracks().GetTrack(k);
                if (track.TrackType != ttSynth || track.Port != card->PortNumber) continue;
                if (first) {
                    first = false;
                    card->RestoreVolumePanMapping();
                    card->SetParameterNormalized(kVolumeParameter, 1.0f);
                    card->SetParameterNormalized(cards::kPanParameter, 0.5f);
                }
                if (convertVolume) track.Volume = TrackLevel(volume);
                if (convertPan) track.Pan = TrackLevel(pan);
                anyTrack = true;
            }
        }
    }
    if (chaseAll || (anyTrack && convertVolume)) settings.SetByte(kPsSynthVolume, 1);
    if (chaseAll || (anyTrack && convertPan)) settings.SetByte(kPsSynthPan, 1);
}
