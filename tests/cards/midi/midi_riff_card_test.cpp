/*
 * Plays notes, bends and settings into the riff card block by block and compares what it sends
 * with pinned events. Each test makes fresh cards; most feed them through Riff, where Run takes
 * events and a number of blocks, Events gathers the output with its block number, and Of picks one
 * kind out of it. Settings mostly go in before the note they shape, because several tests read the
 * first event only. The parameter table and the program upgrade are checked on a bare MidiRig
 * without playing a block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/midi/midi_family.h"
#include "cards/midi/midi_riff_card.h"
#include "plugins/param_info.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;
using mcard_test::Out;
using mcard_test::Timed;
using R = TMIDIRiff;

struct Riff : mcard_test::CardRun {
    Riff() : CardRun(mcard::MIDIRiffRizudUdivMain) {}
};

// Notes of the first 300 blocks as block, kind and key.
struct NoteAt {
    int32_t Block;
    int16_t Kind, Key;
    bool operator==(const NoteAt&) const = default;
};
// Lets a failed comparison print a note as 150:144/67, that is block 150, note-on, key 67. It is
// found by argument lookup, so it has to stay in the namespace of NoteAt.
std::ostream& operator<<(std::ostream& s, const NoteAt& n) { return s << n.Block << ':' << n.Kind << '/' << n.Key; }

TEST(MidiRiff, ParameterTableAndStepRowsArePinned)
{
    const mcard_test::ParamExpect rows[] = {
        {10, "Tune", 25, -36, 36, 0, false},
        {11, "Voices", 8, 1, 8, 1, false},
        {14, "Seq1Len", 8, 0, 1024, 30, false},
        {17, "Seq1Glide", 59, 0, 100, 0, false},
        {22, "CtrlPrecision", 8, 1, 500, 30, true},
        {23, "SendBend", 11, 0, 1, 1, false},
        {24, "SendPan", 11, 0, 1, 1, false},
        {30, "ComposeStepMod1", 11, 0, 1, 0, false},
        {35, "ComposeChord", 76, 0, 256, 0, false},
        {39, "ComposeEnabled", 11, 0, 1, 1, true},
        {43, "ComposePitchMax", 46, -100, 100, 15, false},
        {49, "ComposePanMax", 46, -100, 100, 25, false},
        {242, "OverlapMode", 111, 0, 256, 0, false},
        {244, "EnvAttack", 72, -13160, 12000, -13160, false},
        {245, "EnvDecay", 72, -13160, 12000, -2359, false},
        {247, "EnvRelease", 72, -13160, 12000, -13160, false},
    };
    MidiRig card(mcard::MIDIRiffRizudUdivMain);
    // The last row above is parameter 247, so the count is one more.
    ASSERT_EQ(card->ParameterCount, 248);
    EXPECT_TRUE(static_cast<R&>(*card).InternalPitchBend);
    mcard_test::ExpectParams(*card, rows);
    struct StepRow {
        int32_t Start;
        const char* Name;
        const char* Hint;
        int16_t Kind;
        int32_t Min, Max, Default;
    };
    // Six rows of 32 steps fill 50 to 241 without a gap: 50 + 32 = 82 starts the next row, and 210
    // + 32 = 242 is OverlapMode.
    const StepRow steps[] = {
        {50, "LevelMod-", "Velocity ", 8, -64, 64, 0},
        {82, "PitchMod-", "Pitch - ", 8, -64, 63, 0},
        {114, "Len%-", "Len scale - ", 110, -100, 100, 0},
        {146, "Glide%-", "Glide scale % - ", 60, -100, 100, 0},
        {178, "PitchBend-", "Step Pitchbend - ", 60, -100, 100, 0},
        {210, "Pan-", "Pan - ", 109, -1, 1000, -1},
    };
    // Names count from 1 and parameters from the row's start, so LevelMod-32 is 50 + 32 - 1 = 81.
    // Both ends and one middle step are sampled.
    for (const StepRow& r : steps)
        for (int32_t n : {1, 17, 32}) {
            SCOPED_TRACE(r.Name + std::to_string(n));
            const TParamInfo& p = card->ParamInfo(r.Start + n - 1);
            EXPECT_EQ(p.Name, r.Name + std::to_string(n));
            EXPECT_EQ(p.Hint, r.Hint + std::to_string(n));
            EXPECT_EQ(p.Kind, r.Kind);
            EXPECT_EQ(p.IntMin, r.Min);
            EXPECT_EQ(p.IntMax, r.Max);
            EXPECT_EQ(card->GetParameterInt(r.Start + n - 1), r.Default);
        }
}

TEST(MidiRiff, FirstTickCentresThePanOncePerVoiceSlot)
{
    Riff r;
    // With two slots the third note below has to reuse one that has already sent its pan.
    r.Rig.Set(R::kVoices, 2);
    // Two blocks pass without a note, so a pan on block 2 shows that the note's first tick sends
    // it and not the idle card.
    r.Run(2);
    r.Run(400, {On(60, 100), On(64, 100)});
    r.Run(400, {Off(60), Off(64)});
    r.Run(100, {On(60, 100)});
    const auto pans = r.Of(176, 10);
    ASSERT_EQ(pans.size(), 2u) << "a repeated value is not sent again, also for a later note";
    for (const Timed& t : pans) {
        EXPECT_EQ(t.Event.Value, 32) << "round((0.5 - 0.501 / 2) x 127)";
        EXPECT_EQ(t.Block, 2);
    }
}

TEST(MidiRiff, SendPanOffCentresThePanOnceAtTheNextTick)
{
    Riff r;
    r.Rig.Set(R::kPanRow, 1000);
    r.Run(50, {On(60, 100, 3)});
    ASSERT_EQ(r.Of(176, 10).back().Event, (Out{0, 176, 10, 95, 3}));
    r.Rig.Set(R::kSendPan, 0);
    // Drops the 95 sent so far, so the count below covers just the reaction to the switch. The
    // note is still held.
    r.Events.clear();
    r.Run(300);
    const auto pans = r.Of(176, 10);
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(pans[0].Event, (Out{0, 176, 10, 64, 3}));
}

TEST(MidiRiff, ReceivedBendWithSendBendOffGoesOnceAtTheNextTickOfALiveVoice)
{
    Riff r;
    r.Rig.Set(R::kSendBend, 0);
    r.Run(10, {{224, 0, 4096, 0}});
    EXPECT_TRUE(r.Of(224).empty()) << "no live voice: the bend waits";
    r.Run(200, {On(60, 100, 2)});
    auto bends = r.Of(224);
    ASSERT_EQ(bends.size(), 1u);
    // The bend came in on channel 0 but leaves on channel 2, the channel of the note that carries
    // it.
    EXPECT_EQ(bends[0].Event, (Out{0, 224, 0, 4096, 2}));
    EXPECT_EQ(bends[0].Block, 10);
    r.Events.clear();
    r.Run(100, {{224, 0, -8192, 2}});
    bends = r.Of(224);
    ASSERT_EQ(bends.size(), 1u);
    EXPECT_EQ(bends[0].Event.Value, -8192);
}

TEST(MidiRiff, BendStreamAddsTheStepBendAndClamps)
{
    struct Case {
        float Step;
        int16_t Received, Sent;
    };
    // A step bend of 100 percent is worth 8192. So 50 with 4096 received makes 4096 + 4096 = 8192,
    // held at 8191, and -100 with -8192 makes -16384, held at -8192.
    const Case cases[] = {{100, 0, 8191}, {-50, 0, -4096}, {0, 100, 100}, {50, 4096, 8191}, {-100, -8192, -8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        Riff r;
        r.Rig.Set(R::kBendRow, c.Step);
        // The bend arrives one block ahead of the note, so the first bend sent for the note
        // already holds the sum.
        r.Run(1, {{224, 0, c.Received, 0}});
        r.Run(5, {On(60, 100)});
        const auto bends = r.Of(224);
        ASSERT_FALSE(bends.empty());
        EXPECT_EQ(bends[0].Event.Value, c.Sent);
    }
}

TEST(MidiRiff, LengthRowTiesOverlapsOrSilencesAStep)
{
    struct Case {
        float Length;
        std::vector<NoteAt> Notes;
    };
    // Two steps of 30 ticks at 5 ms a tick, the second a fifth up.
    const Case cases[] = {
        {0, {{0, 144, 60}, {114, 128, 60}, {150, 144, 67}, {264, 128, 67}}},
        {100, {{0, 144, 60}, {264, 128, 60}}},
        {99, {{0, 144, 60}, {150, 144, 67}, {150, 128, 60}, {264, 128, 67}}},
        {-100, {{150, 144, 67}, {264, 128, 67}}},
    };
    // A step lasts 150 blocks. Length 0 ends its note after 114; 100 holds key 60 through the
    // second step, which then starts no note; 99 starts key 67 before key 60 ends in the same
    // block, so the order of those two events matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        Riff r;
        r.Rig.Set(R::kSteps, 2);
        r.Rig.Set(R::kLengthRow, c.Length);
        r.Rig.Set(R::kPitchRow + 1, 7);
        // Stops right before the pattern would start again at block 300.
        r.Run(300, {On(60, 100)});
        std::vector<NoteAt> notes;
        for (const Timed& t : r.Events)
            if (t.Event.Kind == 144 || t.Event.Kind == 128) notes.push_back({t.Block, t.Event.Kind, t.Event.Number});
        EXPECT_EQ(notes, c.Notes);
    }
}

TEST(MidiRiff, VolumeIsTheVelocityFactorAndLevelsAddToTheVelocity)
{
    struct Case {
        float Volume, Level;
        int16_t Velocity;
    };
    // The level is added before the volume scales the sum: with volume 0 and level 64 the result
    // is 0, not 64. At volume 1, 100 + 64 is held at 127.
    const Case cases[] = {{0, 0, 0}, {0, 64, 0}, {1, 20, 120}, {1, 64, 127}, {1, -64, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        Riff r;
        r.Rig->SetParameterNormalized(0, c.Volume);
        r.Rig.Set(R::kLevelRow, c.Level);
        r.Run(5, {On(60, 100)});
        const auto ons = r.Of(144);
        ASSERT_EQ(ons.size(), 1u);
        EXPECT_EQ(ons[0].Event.Value, c.Velocity);
    }
}

TEST(MidiRiff, OlderProgramsGetEnvelopeDefaultsAndLevelMarksBecomeLengths)
{
    MidiRig card(mcard::MIDIRiffRizudUdivMain);
    auto& riff = static_cast<R&>(*card);
    // Any value that differs from the defaults will do, so that the reset becomes visible.
    for (int32_t i = R::kOverlap; i <= R::kEnvRelease; ++i)
        card->SetParameterNormalized(i, 0.9f);
    card.Set(R::kSteps, 8);
    // Level marks of the old layout: 64 ties into the step before, -64 silences its own.
    card.Set(R::kLevelRow + 0, 64);
    // The tie lands on the step before: this mark becomes length 100 at offset 1, and the one at
    // offset 0 wraps round the eight steps to offset 7.
    card.Set(R::kLevelRow + 2, 64);
    card.Set(R::kLevelRow + 4, -64);
    card.Set(R::kLevelRow + 5, 30);
    card.Set(R::kLengthRow + 3, 50);
    card.Set(R::kLengthRow + 6, -100);
    riff.UpgradeProgram(card->CurrentProgram, 11);
    for (int32_t i = R::kOverlap; i <= R::kEnvRelease; ++i)
        EXPECT_FLOAT_EQ(card->GetParameterNormalized(i), card->ParamInfo(i).DefaultValue) << i;
    // Old length l becomes round((l / 100 + 1) / 2 x 198 - 99), within -99..98.
    const int32_t lengths[8] = {0, 100, 0, 50, -100, 0, -99, 100};
    // Marks are cleared to 0 once converted, while the 30 at offset 5 is an ordinary level and
    // stays.
    const int32_t levels[8] = {0, 0, 0, 0, 0, 30, 0, 0};
    for (int32_t n = 0; n < 8; ++n) {
        // Old 50 gives 49.5 and rounds to 50; old -100 gives -99. The marks' 100 and -100 lie
        // outside the converted range, so an old length cannot turn into a tie or a silent step.
        EXPECT_EQ(card->GetParameterInt(R::kLengthRow + n), lengths[n]) << n;
        EXPECT_EQ(card->GetParameterInt(R::kLevelRow + n), levels[n]) << n;
    }
}

} // namespace
