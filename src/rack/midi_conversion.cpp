/*
 * Gives the tracks of a song cards to play on. The conversion can empty the rack and refill the
 * sampler's banks first, then walks the tracks in order: it finds or creates a card, points the
 * track's port at it and wires a newly made one to the master, and at the end it brings the cards
 * to the sample rate. Shared mode settles its card at the first included track and uses that
 * result for the rest, while per-track mode makes a card for each included track.
 */
#include "rack/midi_conversion.h"

#include <cmath>

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "rack/synth.h"
#include "sampler/sampler.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "synthengine/master_card.h"

namespace rack {
namespace {

constexpr const char* kMultiChannelLibrary = "VORNSPMELODRUM_X5002.DLL";
constexpr const char* kSamplerLibrary = "ZRPSAMPLERCARDLIB.DLL";
constexpr int32_t kPercussionBanksParameter = 335;
constexpr int32_t kGMVoicesPerPart = 24;

// Reset All Controllers and the channel-mode controllers around it, which a file's tracks
// often carry and which would cut the cards' notes.
void RemoveSystemControllers(TSequencerTrack& Track)
{
    for (int32_t c = 0; c < Track.Clips.Count(); ++c) {
        TTrackClip* clip = Track.Clips.GetClip(c);
        TPattern* p = clip ? clip->Pattern() : nullptr;
        if (!p) continue;
        // The range is half the int32 limits on each side, so its length, 2147483647, still fits
        // in 32 bits.
        for (int32_t cc = 120; cc <= 123; ++cc)
            p->DeleteLaneEvents(INT32_MIN / 2, INT32_MAX / 2, cc, fnd::kKindControl);
    }
}

TDSPPLuginX* FindByTypeName(TSynth& Rack, const std::string& Name)
{
    // Ids may have gaps, which give null and are passed over; the lowest matching id wins.
    for (int32_t id = 0; id < Rack.NextFreeCardId(); ++id)
        if (TDSPPLuginX* card = Rack.GetCardById(id);
            card && fnd::LowerCase(fnd::TrimBlanks(card->EffectName)) == fnd::LowerCase(Name))
            return card;
    return nullptr;
}

} // namespace

void ConvertMidiTracks(TSequencer& Song, const song::MidiConvertOptions& Options)
{
    auto* rack = dynamic_cast<TSynth*>(Song.Rack());
    if (!rack || Options.Mode == song::MidiConvertMode::ExternalDevice) return;
    const bool perTrack = Options.Mode == song::MidiConvertMode::SamplerPerTrack;
    if (Options.ClearRack) rack->ResetRack();
    // With OnlyLoadBankWhenNone a sampler that already has banks keeps them. Otherwise they are
    // cleared even when no bank file is named, which leaves the sampler empty.
    if (auto* sampler = static_cast<TSampler*>(rack->Sampler);
        sampler && !(Options.OnlyLoadBankWhenNone && sampler->Banks.Count() > 0)) {
        sampler->ClearBanks();
        if (!Options.BankFile.empty()) sampler->Banks.LoadBank(Options.BankFile, 0, false);
    }
    const std::string library = perTrack ? kSamplerLibrary : kMultiChannelLibrary;
    plat::ProgressStep step(0, "Converting MIDI", "Initializing", "", 100);
    TSequencerTracks& tracks = Song.Tracks();
    const int32_t count = tracks.Count();
    int32_t top = 1, left = 1;
    // One card for all tracks: made (or found) for the first included track only.
    TDSPPLuginX* shared = nullptr;
    // sharedTried is separate from shared so that a failed creation is not repeated for each
    // track; the later tracks then stay as they were.
    bool sharedCreated = false, sharedTried = false;
    for (int32_t i = 0; i < count; ++i) {
        TSequencerTrack* track = tracks.GetTrack(i);
        const bool included = track && (Options.IncludeEmptyTracks || track->Clips.Count() > 0);
        if (included) {
            TDSPPLuginX* card = shared;
            bool created = false;
            if (perTrack || !sharedTried) {
                sharedTried = true;
                // The tracks exist already, so the rack's own track creation is off while the card
                // is made; the earlier setting comes back afterwards.
                const bool wasOffering = rack->CreateTracks;
                rack->SetCreateTracks(false);
                if (!perTrack && Options.ReuseMultiChannelCard) card = FindByTypeName(*rack, "Melodrum");
                if (!card) {
                    const int32_t port = rack->NextFreeCardId();
                    if (rack->CreateCard(library, top, true, port, left)) {
                        card = rack->GetCardById(port);
                        // Stays false for a card that was found rather than made, which keeps its
                        // existing wiring.
                        created = card != nullptr;
                    }
                }
                rack->SetCreateTracks(wasOffering);
                if (!perTrack) {
                    shared = card;
                    sharedCreated = created;
                }
            }
            if (card) {
                if (Options.RemoveSystemControllers) RemoveSystemControllers(*track);
                track->TrackType = ttSynth;
                track->Port = int16_t(card->PortNumber);
                track->ResolveOutput();
                if (perTrack) {
                    // The card is named after the track, which keeps the name the file gave it.
                    if (fnd::TrimBlanks(track->Name).empty()) track->SetName("Track-" + std::to_string(i));
                    if (TRizudUdivRecord* record = rack->GetCardRecordById(card->PortNumber))
                        record->Caption = track->Name;
                    // A General MIDI part may sound 24 notes at once; a new card starts with fewer.
                    if (card->ValidParameter(card->VoicesParameter) &&
                        card->GetParameterInt(card->VoicesParameter) < kGMVoicesPerPart)
                        card->SetParameter(card->VoicesParameter, float(kGMVoicesPerPart));
                    card->ReceiveConnectedMidi({110, 2, 0, 0});
                    // The track counts channels from 0 and the option from 1: channel 9 matches a
                    // PercussionChannel of 10.
                    if (track->MIDIChannel + 1 == Options.PercussionChannel)
                        card->SetParameter(kPercussionBanksParameter, 1.0f);
                }
                // In shared mode created is true only in the pass that made the card, so the card
                // is wired to the master once and not again for each track.
                if (Options.ConnectToMaster && rack->Master && (perTrack ? created : created && sharedCreated))
                    rack->ConnectCards(card->PortNumber, 0, false, false, 0, rack->Master->PortNumber);
            }
            left += 100;
            // Boxes fill rows of six: left runs 1, 101 and so on to 501, then 601 passes the limit
            // and the next row starts at left 1, 100 lower.
            if (left > 600) {
                left = 1;
                top += 100;
            }
        }
        plat::CurrentUserInterface().Progress(int32_t(std::lround((i + 1) * 100.0 / count)),
                                              "Done track " + std::to_string(i + 1) + " of " + std::to_string(count));
    }
    if (rack->EngineClient)
        rack->UpdateSampleRate(0);
    else
        rack->ApplyRateToCards();
}

std::string ConversionSoundFont() { return FindGMSoundFont(); }

std::string NoConversionSoundFontText() { return NoGMSoundFontText(); }

} // namespace rack
