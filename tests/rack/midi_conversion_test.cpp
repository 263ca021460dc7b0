// An imported MIDI song's tracks turned into cards: a sampler card per track playing the General
// MIDI SoundFont loaded into the project's sampler, the percussion track on its drum banks,
// every card wired to the master; the song then sounds through them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "rack/midi_conversion.h"
#include "require_tools.h"
#include "sampler/multi_channel_synth.h"
#include "sampler/sampler.h"
#include "scripted_user_interface.h"
#include "song/pattern.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The sampler outlives the rack, as in the program: the cards' voices hold its banks' play copies.
struct SamplerFirst {
    TSampler Sampler;
};

struct ImportedSong : SamplerFirst, SongRig {
    ImportedSong()
    {
        Rack->UseSampler(&Sampler);
        for (int16_t channel : {0, 1, 9}) {
            TSequencerTrack* t = Track(*Rack->Master);
            t->TrackType = ttMidi;
            t->MIDIChannel = channel;
            Clip(*t, 0, 960, {{0, 240, 100}, {480, 240, 90}});
            Tracks.push_back(t);
        }
        // A reset-all-controllers in the first track's clip.
        Tracks[0]->Clips.GetClip(0)->Pattern()->Add(song_test::Ev(fnd::kKindControl, 10, 121, 0));
        // A track without clips.
        Tracks.push_back(Track(*Rack->Master));
        Tracks.back()->TrackType = ttMidi;
        Tracks[1]->SetName("Bass");
    }
    std::vector<TSequencerTrack*> Tracks;
};

int32_t Controllers(TSequencerTrack& Track, int32_t Number)
{
    int32_t n = 0;
    TPattern* p = Track.Clips.GetClip(0)->Pattern();
    for (int32_t i = 0; i < p->Count(); ++i)
        n += p->Event(i)->Kind == fnd::kKindControl && p->Event(i)->Data1 == Number;
    return n;
}

} // namespace

TEST(MidiConversion, EachTrackGetsASamplerCardPlayingTheGeneralMidiBank)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    ImportedSong song;
    song::MidiConvertOptions options;
    options.Mode = song::MidiConvertMode::SamplerPerTrack;
    options.BankFile = kTimGM6mb;
    const int32_t before = song.Rack->NextFreeCardId();
    rack::ConvertMidiTracks(song.Sequencer, options);

    EXPECT_EQ(song.Sampler.Banks.Count(), 1);
    EXPECT_EQ(song.Rack->NextFreeCardId(), before + 3) << "no card for the track without clips";
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TSequencerTrack& t = *song.Tracks[i];
        TDSPPLuginX* card = song.Rack->GetCardById(t.Port);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->EffectName, "Sampler1");
        EXPECT_EQ(t.TrackType, ttSynth);
        EXPECT_EQ(t.Name, song.Rack->GetCardRecordById(t.Port)->Caption);
        EXPECT_TRUE(card->HasOutputConnectionTo(song.Rack->Master, 0, int16_t(song.Rack->Master->PortNumber), false));
        EXPECT_EQ(card->GetParameter(335), i == 2 ? 1.0f : 0.0f) << "channel 10 plays the drum banks";
    }
    EXPECT_EQ(song.Tracks[0]->Name, "Track-0") << "a track without a name is named by its index";
    EXPECT_EQ(song.Tracks[1]->Name, "Bass") << "a named track keeps its name";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GE(song.Rack->GetCardById(song.Tracks[i]->Port)->GetVoiceCount(), 24) << "a GM part's voices";
    EXPECT_EQ(song.Tracks[3]->TrackType, ttMidi);
    EXPECT_EQ(Controllers(*song.Tracks[0], 121), 0);

    const std::vector<float> out = song.RenderSong();
    double sum = 0;
    for (size_t i = 0; i < 44100 * 2; ++i)
        sum += double(out[i]) * out[i];
    EXPECT_GT(std::sqrt(sum / (44100 * 2)), 0.005) << "the song sounds through the new cards";
}

// The multi-channel mode: one Melodrum card for every track, on the tracks' own channels.
TEST(MidiConversion, AllTracksPlayThroughOneMultiChannelCard)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    ImportedSong song;
    song::MidiConvertOptions options;
    options.Mode = song::MidiConvertMode::MultiChannelCard;
    options.RemoveSystemControllers = true;
    options.BankFile = kTimGM6mb;
    const int32_t before = song.Rack->NextFreeCardId();
    rack::ConvertMidiTracks(song.Sequencer, options);
    EXPECT_EQ(song.Rack->NextFreeCardId(), before + 1) << "one card for all tracks";
    TDSPPLuginX* card = song.Rack->GetCardById(song.Tracks[0]->Port);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->EffectName, "Melodrum");
    EXPECT_TRUE(card->HasOutputConnectionTo(song.Rack->Master, 0, int16_t(song.Rack->Master->PortNumber), false));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(song.Tracks[i]->TrackType, ttSynth) << i;
        EXPECT_EQ(song.Tracks[i]->Port, song.Tracks[0]->Port) << i;
    }
    EXPECT_EQ(song.Tracks[3]->TrackType, ttMidi);
    EXPECT_EQ(Controllers(*song.Tracks[0], 121), 0);

    // The rack hands the multi-channel card the project's sampler, as it does its sampler cards.
    auto* multi = dynamic_cast<TMIDIMultiChannelSynth*>(card);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->Sampler, &song.Sampler);
    const std::vector<float> out = song.RenderSong();
    double sum = 0;
    for (size_t i = 0; i < 44100 * 2; ++i)
        sum += double(out[i]) * out[i];
    EXPECT_GT(std::sqrt(sum / (44100 * 2)), 0.005) << "the song sounds through the card";
}
