// Songs older than 2.02: the cards' volume and pan move onto the synth tracks that play them.
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

constexpr int kChaseEverything = 8, kSendVolume = 14, kSendPan = 15;

// Card A (volume 0.5, pan 0.25) plays two synth tracks and shares its port with a MIDI
// track; card B (0.8, 0.75) plays one.
struct OldSong : SongRig {
    OldSong()
    {
        A = AddNamed(kInstrumentName);
        B = AddNamed(kInstrumentName);
        for (auto [card, volume, pan] : {std::tuple{A, 0.5f, 0.25f}, std::tuple{B, 0.8f, 0.75f}}) {
            card->SetParameterNormalized(0, volume);
            card->SetParameterNormalized(cards::kPanParameter, pan);
        }
        a1 = Track(*A);
        a2 = Track(*A);
        b = Track(*B);
        midi = Track(*A);
        midi->TrackType = ttMidi;
        for (int offset : {kChaseEverything, kSendVolume, kSendPan})
            Sequencer.ProjectSettings.SetByte(offset, 0);
    }
    void Convert() { static_cast<TCustomSynthMaster&>(*Rack).ConvertVolumePanToTracks(Sequencer); }
    static std::pair<int16_t, int16_t> Levels(const TSequencerTrack* t) { return {t->Volume, t->Pan}; }
    std::pair<float, float> CardLevels(TDSPPLuginX* c) const
    {
        return {c->GetParameterNormalized(0), c->GetParameterNormalized(cards::kPanParameter)};
    }
    bool VolumeIsAChannelController(TDSPPLuginX* c) const
    {
        const TCCMapping* e = c->CtrlMap->GetController(cards::kKindCC, 7);
        return e && !e->Targets.empty() && e->Targets[0].TargetKind == cards::kTargetController;
    }

    TDSPPLuginX *A, *B;
    TSequencerTrack *a1, *a2, *b, *midi;
};

using Levels = std::pair<int16_t, int16_t>;

} // namespace

TEST(RackConvert, EverySynthTrackOfACardTakesItsVolumeAndPan)
{
    OldSong song;
    song.A->CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, 0);
    song.Convert();
    // Every track of the card, not only the first: the flags turned on by the first
    // conversion must not stop the later ones.
    EXPECT_EQ(OldSong::Levels(song.a1), Levels(64, 32));
    EXPECT_EQ(OldSong::Levels(song.a2), Levels(64, 32));
    EXPECT_EQ(OldSong::Levels(song.b), Levels(102, 95));
    EXPECT_EQ(OldSong::Levels(song.midi), Levels(100, 64));
    for (TDSPPLuginX* c : {song.A, song.B}) {
        EXPECT_EQ(song.CardLevels(c), (std::pair{1.0f, 0.5f}));
        EXPECT_TRUE(song.VolumeIsAChannelController(c));
    }
    EXPECT_EQ(song.Sequencer.ProjectSettings.Byte(kSendVolume), 1);
    EXPECT_EQ(song.Sequencer.ProjectSettings.Byte(kSendPan), 1);
}

TEST(RackConvert, SettingsAndMultiChannelCardsLimitTheConversion)
{
    {
        // Chasing everything sends the track levels anyway: only the flags change.
        OldSong song;
        song.Sequencer.ProjectSettings.SetByte(kChaseEverything, 1);
        song.Convert();
        EXPECT_EQ(OldSong::Levels(song.a1), Levels(100, 64));
        EXPECT_EQ(song.Sequencer.ProjectSettings.Byte(kSendVolume), 1);
        EXPECT_EQ(song.Sequencer.ProjectSettings.Byte(kSendPan), 1);
    }
    {
        // A song that already sends the track volume keeps it; the pan still moves.
        OldSong song;
        song.Sequencer.ProjectSettings.SetByte(kSendVolume, 1);
        song.Convert();
        EXPECT_EQ(OldSong::Levels(song.a1), Levels(100, 32));
    }
    {
        // A card serving several channels keeps its own levels and its tracks theirs.
        OldSong song;
        song.A->MultiChannel = true;
        song.Convert();
        EXPECT_EQ(OldSong::Levels(song.a1), Levels(100, 64));
        EXPECT_EQ(song.CardLevels(song.A), (std::pair{0.5f, 0.25f}));
        EXPECT_EQ(OldSong::Levels(song.b), Levels(102, 95));
    }
}

TEST(RackConvert, TheSongsQuestionRunsTheRacksConversion)
{
    for (TModalResult answer : {mrYes, mrNo}) {
        OldSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("LOADING PRE VERSION 2.02 PROJECT", answer);
        song.Sequencer.AskPre202Conversion();
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(OldSong::Levels(song.a1), answer == mrYes ? Levels(64, 32) : Levels(100, 64));
    }
}
