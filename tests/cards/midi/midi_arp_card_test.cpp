/*
 * Checks the MIDI arpeggio card from its parameter table to the notes it plays. Tests of plain
 * settings use a bare MidiRig, while those that need time or the card's voices use Arp, which runs
 * blocks and keeps each event with its block number. Settings are made first and keys are fed in
 * with a later Run, because they take effect through the blocks that follow. KeyedSong supplies a
 * song key to the one test that needs it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/midi/midi_arp_card.h"
#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;
using mcard_test::Out;
using mcard_test::Timed;
using A = TMIDIArpGen;

// Lifts Voice to public so that a test can look into the sequencer of a single voice.
class ArpProbe : public TMIDIArpGen {
public:
    using TStepCardBase::Voice;
};
TDSPPLuginX** MakeProbe() { return (new ArpProbe)->GetHandle(); }

struct Arp : mcard_test::CardRun {
    Arp() : CardRun(MakeProbe) {}
    // The cast holds because the constructor above hands MakeProbe to the rig, so the object
    // behind it is an ArpProbe.
    ArpProbe& Card() { return static_cast<ArpProbe&>(*Rig); }
};

// A stopped song at 120 BPM in a chosen key.
struct KeyedSong : cards::SongLink {
    int32_t SongKey = 0;
    int32_t BeatsPerMeasure() const override { return 4; }
    int32_t BeatValue() const override { return 4; }
    double Tempo() const override { return 120; }
    double Tempo2() const override { return 120; }
    int32_t Key() const override { return SongKey; }
    bool Playing() const override { return false; }
    double Position() const override { return 0; }
    void SetModified() override {}
};

TEST(MidiArp, ParameterTableIsPinned)
{
    const mcard_test::ParamExpect rows[] = {
        {10, "Gain", 46, 0, 1000, 100, false},
        {11, "Tune", 25, -36, 36, 0, false},
        {12, "Voices", 8, 1, 8, 1, false},
        {13, "Use note first envelope", 11, 0, 1, 1, false},
        {14, "Use Pan", 11, 0, 1, 0, true},
        {15, "Use Vol", 11, 0, 1, 0, true},
        {16, "Seq1", 11, 0, 1, 1, true},
        {17, "Seq1Steps", 8, 1, 32, 8, false},
        {18, "Seq1Len", 8, 0, 1024, 30, false},
        {19, "Seq1LenF", 59, 1, 100, 75, false},
        {20, "Seq1Swing", 59, 1, 99, 50, false},
        {21, "Seq1Oct", 8, 0, 6, 0, false},
        {22, "Seq1Unit", 16, 0, 1, 1, false},
        {23, "Seq1Mode", 62, 0, 128, 0, false},
        {24, "Seq1PitchMode", 64, 0, 3, 0, false},
        {25, "CtrlPrecision", 8, 1, 500, 30, true},
        {26, "Seq1Arp", 76, 0, 256, 0, false},
        {27, "Seq1ArpMode", 77, 0, 256, 0, false},
        {28, "Seq1ArpChance", 59, 0, 100, 100, false},
        {29, "Seq1Diatonic", 11, 0, 1, 0, false},
        {30, "Seq1DiatChance", 59, 0, 100, 100, false},
        {31, "Seq1KeySig", 78, -8, 7, -8, false},
        {32, "SmartMod", 11, 0, 1, 1, true},
        {33, "Seq1ArpOffset", 8, 0, 128, 0, false},
        {34, "Seq1DiatonicMode", 105, 0, 16, 0, false},
        {35, "Seq1Overlap", 111, 0, 256, 0, false},
        {36, "EnvMix", 59, 0, 1000, 0, false},
        {37, "EnvAttack", 72, -13160, 12000, -13160, false},
        {38, "EnvDecay", 72, -13160, 12000, -2359, false},
        {39, "EnvSustain", 59, 0, 127, 127, false},
        {40, "EnvRelease", 72, -13160, 12000, -13160, false},
    };
    MidiRig card(mcard::MIDIArpRizudUdivMain);
    ASSERT_EQ(card->ParameterCount, 41);
    // Indices 10 to 40 make 31 rows. A parameter added to the card needs a row here as well, and
    // both counts must move together.
    ASSERT_EQ(std::size(rows), size_t(41 - 10));
    mcard_test::ExpectParams(*card, rows);
    EXPECT_FLOAT_EQ(card->ParamInfo(A::kLength).Step, 0.1f);
    EXPECT_FALSE(static_cast<A&>(*card).InternalPitchBend);
    EXPECT_EQ(card->EditorHeight, 258);
    EXPECT_EQ(card->EditorWidth, 444);
    EXPECT_EQ(card->HelpContext, 4131);
}

TEST(MidiArp, DefaultsRepeatTheHeldNoteEverySixteenthWithAThreeQuarterGate)
{
    Arp a;
    a.Run(1000, {On(60, 100)});
    const auto ons = a.Of(144), offs = a.Of(128);
    ASSERT_GE(ons.size(), 4u);
    ASSERT_GE(offs.size(), 3u);
    const float msPerTick = a.Card().MsPerTick;
    ASSERT_GT(msPerTick, 0);
    // Blocks are compared with milliseconds directly, as a block is 1 ms long. At 5 ms per tick
    // the step would be 150 blocks and the gate 112.5, and the tolerance of 1.5 allows for events
    // landing on whole blocks.
    const float step = 30 * msPerTick, gate = 0.75f * step;
    // The last note-on is left out because its note-off may lie beyond the run. With a gate
    // shorter than the step, notes do not overlap, so offs[i] belongs to ons[i].
    for (size_t i = 0; i + 1 < ons.size(); ++i) {
        EXPECT_EQ(ons[i].Event, (Out{0, 144, 60, 100, 0}));
        EXPECT_NEAR(float(ons[i + 1].Block - ons[i].Block), step, 1.5f) << i;
        EXPECT_EQ(offs[i].Event, (Out{0, 128, 60, 0, 0}));
        EXPECT_NEAR(float(offs[i].Block - ons[i].Block), gate, 1.5f) << i;
    }
    EXPECT_EQ(a.Of(176).size(), 0u) << "no controllers at the controller tick";
}

TEST(MidiArp, GainTuneAndThePassThroughWhenTheSequencerIsOff)
{
    struct Case {
        float Gain, Tune, Seq;
        Out First;
    };
    // Gain is a percentage of the key's velocity: 1000 on velocity 100 would be 1000 and stops at
    // 127, while 0 still sends a note-on, with velocity 0. Gain and tune also apply with the
    // sequencer off: 60 - 3 = 57 at velocity 50.
    const Case cases[] = {
        {0, 0, 1, {0, 144, 60, 0, 0}},
        {1000, 0, 1, {0, 144, 60, 127, 0}},
        {100, 12, 1, {0, 144, 72, 100, 0}},
        {50, -3, 0, {0, 144, 57, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Gain);
        Arp a;
        a.Rig.Set(A::kGain, c.Gain);
        a.Rig.Set(A::kTune, c.Tune);
        a.Rig.Set(A::kSeq1, c.Seq);
        a.Run(200, {On(60, 100)});
        const auto ons = a.Of(144);
        ASSERT_FALSE(ons.empty());
        EXPECT_EQ(ons[0].Event, c.First);
        if (c.Seq == 0) {
            EXPECT_EQ(ons.size(), 1u) << "passed through once, no pattern";
        }
    }
}

TEST(MidiArp, ParametersReachEveryVoicesSequencerAndEnvelope)
{
    Arp a;
    // Percent settings arrive as fractions, 40 as 0.4 and 60 as 0.6. A length of 0 is raised to
    // the sequencer's smallest step.
    a.Rig.Set(A::kUnit, 0);
    a.Rig.Set(A::kLength, 0);
    a.Rig.Set(A::kLengthFactor, 40);
    a.Rig.Set(A::kSwing, 60);
    a.Rig.Set(A::kEnvSustain, 63.5f);
    a.Run(2, {On(60, 100)});
    auto* v = static_cast<TStepCardVoice*>(a.Card().Voice(0));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->Sequencer.StepLength, 0.1f) << "the sequencer's minimum";
    EXPECT_EQ(v->Sequencer.Unit, 0);
    EXPECT_FLOAT_EQ(v->Sequencer.GateLength, 0.4f);
    EXPECT_FLOAT_EQ(v->Sequencer.Swing, 0.6f);
    // A voice made later by a new pool gets the same values.
    a.Rig.Set(A::kVoices, 3);
    a.Run(2, {On(64, 100)});
    for (int32_t s = 0; s < 3; ++s) {
        // Fetched afresh, since the changed voice count brings a new pool. All three slots are
        // checked although just one more key went down, so voices that have not played must hold
        // the settings too.
        auto* w = static_cast<TStepCardVoice*>(a.Card().Voice(s));
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Sequencer.StepLength, 0.1f);
        EXPECT_FLOAT_EQ(w->Sequencer.GateLength, 0.4f);
    }
}

TEST(MidiArp, EnvelopeTimesComeFromTimecents)
{
    struct Case {
        float Timecents, Ms;
    };
    // The time is 1000 * 2^(timecents / 1200) ms, so 1200 doubles one second and -2359 gives 256
    // ms. Times under 1 ms become 0: -12000 would be 0.98 ms and counts as none, while -11950,
    // just over 1 ms, stays. The tolerance of 0.1 is narrow enough to tell the two apart.
    const Case cases[] = {{-13160, 0}, {0, 1000}, {1200, 2000}, {-2359, 256.0f}, {-12000, 0}, {-11950, 1.0029f}};
    for (const Case& c : cases)
        EXPECT_NEAR(mcard::TimecentsToMs(c.Timecents), c.Ms, 0.1f) << c.Timecents;
}

TEST(MidiArp, BeatMenuSetsTickUnitAndTheNoteLength)
{
    for (const mcard::BeatRow& r : mcard::kBeatMenu) {
        SCOPED_TRACE(std::string(r.Item));
        MidiRig card(mcard::MIDIArpRizudUdivMain);
        // The unit defaults to 1, so it is moved away first; otherwise the check below would pass
        // without SetBeatLength touching it.
        card.Set(A::kUnit, 0);
        ASSERT_TRUE(static_cast<A&>(*card).SetBeatLength(r.Tag));
        EXPECT_EQ(card->GetParameter(A::kUnit), 1);
        EXPECT_EQ(card->GetParameter(A::kLength), float(r.Ticks));
    }
    MidiRig card(mcard::MIDIArpRizudUdivMain);
    ASSERT_TRUE(static_cast<A&>(*card).SetBeatLength(35));
    EXPECT_EQ(card->GetParameter(A::kLength), 40);
    // This 40 is a menu tag, not a number of ticks. No row has it, so the call is refused and the
    // length set by tag 35 stays.
    EXPECT_FALSE(static_cast<A&>(*card).SetBeatLength(40));
    EXPECT_EQ(card->GetParameter(A::kLength), 40);
}

TEST(MidiArp, DefaultKeySignatureShowsDefaultAndFollowsTheSongsKey)
{
    MidiRig card(mcard::MIDIArpRizudUdivMain);
    std::string text;
    card->GetParameterDisplay(2, A::kKeySig, text, -8);
    EXPECT_EQ(text, "Default");
    // Diatonic forcing of a held C sharp: the default key signature plays as the song's key does.
    const auto firstNote = [](float KeySig, int32_t SongKey) {
        // Declared before the card so that it outlives it; the card holds a bare pointer, which is
        // cleared again before both go.
        KeyedSong song;
        song.SongKey = SongKey;
        Arp a;
        a.Card().Sequencer = &song;
        a.Rig.Set(A::kDiatonic, 1);
        a.Rig.Set(A::kDiatonicMode, 1);
        a.Rig.Set(A::kKeySig, KeySig);
        a.Run(5, {On(61, 100)});
        const auto ons = a.Of(144);
        a.Card().Sequencer = nullptr;
        return ons.empty() ? -1 : int32_t(ons[0].Event.Number);
    };
    // If the forced note were the same in both keys, the comparisons below would hold whatever the
    // card did with the song's key.
    EXPECT_NE(firstNote(0, 0), firstNote(2, 0)) << "the check must see the key";
    for (int32_t key : {0, 2})
        EXPECT_EQ(firstNote(-8, key), firstNote(float(key), 0)) << key;
    // A key signature of its own ignores the song's key.
    EXPECT_EQ(firstNote(0, 2), firstNote(0, 0));
}

TEST(MidiArp, UsePanSendsThePanOnceThenOnEachChange)
{
    Arp a;
    // Counts over the whole log, which is not cleared here, so the expected numbers add up: 0, 1,
    // still 1, then 2.
    const auto pans = [&] {
        int n = 0;
        for (const Out& o : a.Rig.Log)
            n += o.Kind == 176 && o.Number == 10;
        return n;
    };
    // Parameter 1 moves the pan. With Use Pan off the change is kept but not sent, and switching
    // it on then sends the current value.
    a.Rig.Set(1, 0.25f);
    EXPECT_EQ(pans(), 0);
    a.Rig.Set(A::kUsePan, 1);
    ASSERT_EQ(pans(), 1);
    EXPECT_EQ(a.Rig.Log.back().Value, int16_t(std::lround(a.Card().EffectivePan * 127)));
    a.Rig.Set(A::kUsePan, 1);
    EXPECT_EQ(pans(), 1);
    a.Rig.Set(1, 0.75f);
    EXPECT_EQ(pans(), 2);
    EXPECT_EQ(a.Rig.Log.back().Value, int16_t(std::lround(a.Card().EffectivePan * 127)));
}

TEST(MidiArp, OlderProgramsGetTheOverlapAndEnvelopeDefaults)
{
    for (int32_t version : {11, 12}) {
        SCOPED_TRACE(version);
        MidiRig card(mcard::MIDIArpRizudUdivMain);
        // A value of 0.9 plays the part of a stored setting. Version 11 must lose it from the
        // overlap on, while version 12 keeps it throughout.
        for (int32_t i = A::kSwing; i <= A::kEnvRelease; ++i)
            card->SetParameterNormalized(i, 0.9f);
        const float swing = card->GetParameter(A::kSwing);
        card->UpgradeProgram(card->CurrentProgram, version);
        EXPECT_EQ(card->GetParameter(A::kSwing), swing) << "parameters before the overlap stay";
        for (int32_t i = A::kOverlap; i <= A::kEnvRelease; ++i)
            EXPECT_FLOAT_EQ(card->GetParameterNormalized(i), version == 11 ? card->ParamInfo(i).DefaultValue : 0.9f)
                << i;
    }
}

TEST(MidiArp, PlaysWithoutAllocating)
{
    Arp a;
    a.Rig.Set(A::kVoices, 4);
    // The pool for four voices comes in during these blocks, ahead of the keys and of the measured
    // part.
    a.Run(2);
    a.Run(2, {On(60, 100), On(64, 90), On(67, 80)});
    a.Rig.Log.reserve(4096);
    tlv_test::RenderScope render;
    for (int i = 0; i < 500; ++i)
        a.Rig->ProcessBlock();
    EXPECT_EQ(render.Allocations(), 0u);
    // Shows that notes were really played while allocations were counted.
    EXPECT_GT(a.Rig.Log.size(), 10u);
}

} // namespace
