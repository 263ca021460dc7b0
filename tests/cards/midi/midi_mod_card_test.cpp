/*
 * Plays held keys through the MIDI modulation card and checks the strummed chords, the modulators
 * and the upgrade of older programs. Mod runs the card and collects events with their block
 * numbers, which Of filters by kind and number. ChordIndex finds a chord by its intervals, and
 * StrumSteps cuts the stream of note-ons back into steps. Timings rest on blocks of 1 ms, with 150
 * blocks to a default step and 30 to a modulator tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cards/midi/midi_family.h"
#include "cards/midi/midi_mod_card.h"
#include "foundation/music_theory.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::CC;
using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;
using mcard_test::Out;
using mcard_test::Timed;
using M = TMidiMod;

struct Mod : mcard_test::CardRun {
    Mod() : CardRun(mcard::MIDIModRizudUdivMain) {}
};

// The chord table's entry with exactly these intervals.
int32_t ChordIndex(std::vector<int8_t> Intervals)
{
    const auto& t = ChordTable();
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i].Intervals == Intervals) return int32_t(i);
    return -1;
}

// The keys of each strummed step in the order they sounded, over Steps steps.
std::vector<std::vector<int16_t>> StrumSteps(Mod& m, int32_t Steps)
{
    std::vector<std::vector<int16_t>> steps;
    // Far enough before block 0 that the first note-on opens a step; without that, steps.back()
    // would be called on an empty vector.
    int32_t last = -1000;
    for (const Timed& t : m.Events) {
        if (t.Event.Kind != 144) continue;
        // The gap is measured from the previous note, not from the start of the step, so a spread
        // chord stays together while its notes are at most 20 blocks apart.
        if (t.Block - last > 20) steps.emplace_back();
        last = t.Block;
        steps.back().push_back(t.Event.Number);
    }
    // A run may reach into one more step than asked for, and that surplus is dropped.
    if (int32_t(steps.size()) > Steps) steps.resize(size_t(Steps));
    return steps;
}

TEST(MidiMod, ParameterTableAndStepRowsArePinned)
{
    const mcard_test::ParamExpect rows[] = {
        {10, "Gain", 46, 0, 1000, 100, false},
        {14, "Send Notes", 11, 0, 1, 1, false},
        {15, "Use Pan", 11, 0, 1, 0, true},
        {16, "Use Vol", 11, 0, 1, 0, true},
        {17, "Seq1", 11, 0, 1, 1, true},
        {27, "Mod1Type", 103, 0, 32, 0, false},
        {28, "Mod1Number", 8, 0, 16183, 0, false},
        {32, "Mod3Number", 8, 0, 16183, 0, false},
        {35, "CtrlPrecision", 8, 1, 500, 30, true},
        {36, "RouteNotesOnly", 11, 0, 1, 0, true},
        {43, "SmartMod", 11, 0, 1, 1, true},
        {47, "StrumSpacing", 8, 0, 8192, 0, false},
        {48, "StrumMode", 104, 0, 256, 0, false},
        {57, "Min", 46, -100, 100, -25, false},
        {65, "ComposeEnabled", 11, 0, 1, 1, true},
        {66, "LvlMin", 46, -100, 100, -25, false},
        {328, "Seq1DiatonicMode", 105, 0, 16, 0, false},
        {329, "Seq1OverlapMode", 111, 0, 256, 0, false},
        {332, "Seq1EnvDecay", 72, -13160, 12000, -2359, false},
        {334, "Seq1EnvRelease", 72, -13160, 12000, -13160, false},
    };
    MidiRig card(mcard::MIDIModRizudUdivMain);
    ASSERT_EQ(card->ParameterCount, 335);
    EXPECT_FALSE(static_cast<M&>(*card).InternalPitchBend);
    mcard_test::ExpectParams(*card, rows);
    const char* names[] = {"LevelMod-", "PitchMod-", "Len%-", "Glide%-", "PitchBend-", "SM1-", "SM2-", "SM3-"};
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t n : {1, 32}) {
            // Eight rows of 32 steps follow each other from 72: the last is 72 + 32 * 7 + 31 =
            // 327, right before Seq1DiatonicMode at 328.
            const int32_t i = 72 + 32 * r + n - 1;
            EXPECT_EQ(card->ParamInfo(i).Name, names[r] + std::to_string(n)) << i;
            // The three SM rows start at -1, not at 0, which would be a value of its own.
            EXPECT_EQ(card->GetParameterInt(i), r >= 5 ? -1 : 0) << i;
        }
}

TEST(MidiMod, StrumPatternsSetTheDirectionOfEachStep)
{
    struct Case {
        int32_t Mode;
        std::vector<bool> Up;
    };
    // True means the chord runs upwards. Mode 8 goes two up, two down, mode 3 starts down and
    // alternates, and mode 7 plays two down, one up. Mode 200 has no pattern of its own and plays
    // upwards.
    const Case cases[] = {
        {8, {true, true, false, false, true, true, false, false}},
        {0, {true, true, true, true}},
        {1, {true, true, true}},
        {3, {false, true, false, true}},
        {7, {false, false, true, false, false, true}},
        {200, {true, true}},
    };
    const int32_t major = ChordIndex({0, 4, 7});
    ASSERT_GT(major, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        Mod m;
        m.Rig.Set(M::kStrumChord, float(major));
        m.Rig.Set(M::kStrumMode, float(c.Mode));
        // The extra 20 blocks let the last wanted step sound in full. Eight steps run for 1220
        // blocks, so a ninth starts at 1200 and is cut off by StrumSteps.
        m.Run(int32_t(c.Up.size()) * 150 + 20, {On(60, 100)});
        const auto steps = StrumSteps(m, int32_t(c.Up.size()));
        ASSERT_EQ(steps.size(), c.Up.size());
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i], c.Up[i] ? (std::vector<int16_t>{60, 64, 67}) : (std::vector<int16_t>{67, 64, 60}))
                << "step " << i;
    }
}

TEST(MidiMod, StrumSpacingSpreadsTheChordInTicks)
{
    const int32_t major = ChordIndex({0, 4, 7});
    for (float spacing : {0.f, 100.f}) {
        SCOPED_TRACE(spacing);
        Mod m;
        m.Rig.Set(M::kStrumChord, float(major));
        m.Rig.Set(M::kStrumSpacing, spacing);
        // Stops short of the second step at 150, so the three notes counted are one chord.
        m.Run(140, {On(60, 100)});
        const auto ons = m.Of(144);
        ASSERT_EQ(ons.size(), 3u);
        // Spacing is in tenths of a tick: 100 is 10 ticks, or 50 ms at 5 ms per tick, which puts
        // the notes at 0, 50 and 100.
        const float apart = spacing * 0.1f * m.Rig->MsPerTick;
        for (size_t i = 0; i < ons.size(); ++i)
            EXPECT_NEAR(float(ons[i].Block), float(i) * apart, 1.0f) << i;
    }
}

TEST(MidiMod, AChordOutsideTheTablePlaysPlainNotes)
{
    Mod m;
    // The table's size is the first index past its end. The card then plays the held key alone,
    // still with the gain applied: 50 percent of 100.
    m.Rig.Set(M::kStrumChord, float(ChordTable().size()));
    m.Rig.Set(M::kGain, 50);
    m.Run(140, {On(60, 100)});
    const auto ons = m.Of(144);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0].Event, (Out{0, 144, 60, 50, 0}));
}

TEST(MidiMod, DeferredStrumReleasesGoOutAtTheNextGateEnd)
{
    const int32_t major = ChordIndex({0, 4, 7});
    Mod m;
    m.Rig.Set(M::kStrumChord, float(major));
    m.Rig.Set(M::kStrumSpacing, 100);
    m.Run(600, {On(60, 100)});
    // Gates end 3/4 into each step of 30 ticks.
    const float step = 30 * m.Rig->MsPerTick;
    // The notes of a chord may end together, so a set of blocks counts gate ends, not notes.
    std::set<int32_t> offBlocks;
    for (const Timed& t : m.Of(128))
        offBlocks.insert(t.Block);
    ASSERT_GE(offBlocks.size(), 3u);
    for (int32_t b : offBlocks) {
        // The first step starts at block 0, so the remainder is the position within a step. With
        // 150 blocks to a step, the note-offs belong near 112, 262, 412 and so on.
        const float inStep = std::fmod(float(b), step);
        EXPECT_NEAR(inStep, 0.75f * step, 2.0f) << "a note-off outside a gate end, block " << b;
    }
    // Every strummed note ends, none twice before it sounded again.
    m.Run(2000, {Off(60)});
    EXPECT_EQ(m.Of(144).size(), m.Of(128).size());
}

TEST(MidiMod, ControllerModulatorSkipsRepeatsOnlyWithSmartMod)
{
    for (float smart : {1.f, 0.f}) {
        SCOPED_TRACE(smart);
        Mod m;
        m.Rig.Set(M::kMod1Type, 1);
        m.Rig.Set(M::kMod1Number, 7);
        m.Rig.Set(M::kSmartMod, smart);
        m.Rig.Set(M::kSteps, 2);
        // Both steps hold the same value, so every tick after the first is a repeat. 500 of 1000
        // becomes 63.5 and is sent as 64.
        m.Rig.Set(M::kMod1Row, 500);
        m.Rig.Set(M::kMod1Row + 1, 500);
        m.Run(301, {On(60, 100)});
        const auto sent = m.Of(176, 7);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].Event, (Out{0, 176, 7, 64, 0}));
        // In 301 blocks the ticks fall on 0, 30 and so on up to 300, which makes 11.
        EXPECT_EQ(sent.size(), smart == 1 ? 1u : 11u) << "one tick every 30 blocks";
    }
}

TEST(MidiMod, ModulatorKindsAndTheOffValue)
{
    struct Case {
        int32_t Type, Number;
        float Row;
        Out Sent;
    };
    // Rows run to 1000. Type 1 scales that to 127, types 2 and 3 to 16383, so 250 gives 4095.75
    // and is sent as 4096. A row of -1 still sends, with the value 0.
    const Case cases[] = {
        {1, 74, 1000, {0, 176, 74, 127, 0}},
        {2, 5, 250, {0, 20, 5, 4096, 0}},
        {3, 300, 1000, {0, 21, 300, 16383, 0}},
        {1, 1, -1, {0, 176, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Mod m;
        m.Rig.Set(M::kMod2Type, float(c.Type));
        m.Rig.Set(M::kMod2Number, float(c.Number));
        m.Rig.Set(M::kMod2Row, c.Row);
        // Two blocks hold a single modulator tick, so exactly one event is expected.
        m.Run(2, {On(60, 100)});
        const auto sent = m.Of(int16_t(c.Sent.Kind), int16_t(c.Number));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Event, c.Sent);
    }
}

TEST(MidiMod, ParameterModulatorSetsTheConnectedCardsParameter)
{
    Mod m;
    m.Rig.Set(M::kMod1Type, 4);
    m.Rig.Set(M::kMod1Number, 10);
    m.Rig.Set(M::kSteps, 2);
    m.Rig.Set(M::kMod1Row, 200);
    m.Rig.Set(M::kMod1Row + 1, 800);
    m.Run(300, {On(60, 100)});
    const auto& sets = m.Rig.CaptureAt(0).Parameters;
    // The ticks at 0 to 270 make ten. SmartMod is left on, its default, yet equal values are set
    // again for this kind of modulator.
    ASSERT_EQ(sets.size(), 10u) << "every tick, repeats included";
    for (const auto& [index, value] : sets)
        EXPECT_EQ(index, 10);
    // The row's value is divided by 1000 and follows the steps: 0.2 during the first, 0.8 from
    // block 150.
    EXPECT_FLOAT_EQ(sets.front().second, 0.2f);
    EXPECT_FLOAT_EQ(sets.back().second, 0.8f);
}

TEST(MidiMod, RouteNotesOnlyStopsReceivedControllers)
{
    struct Case {
        float Route, Seq;
        size_t Controllers;
    };
    // The controller gets through exactly when the route setting is 0, whether or not the
    // sequencer runs.
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        // Puts both settings in one label: 10 is route on with the sequencer off, 11 is both on.
        SCOPED_TRACE(c.Route * 10 + c.Seq);
        Mod m;
        m.Rig.Set(M::kSendBend, 0);
        m.Rig.Set(M::kRouteNotesOnly, c.Route);
        m.Rig.Set(M::kSeq1, c.Seq);
        m.Run(2, {CC(1, 90), On(60, 100)});
        EXPECT_EQ(m.Of(176, 1).size(), c.Controllers);
        EXPECT_EQ(m.Of(144).size(), 1u) << "notes pass or play either way";
    }
}

TEST(MidiMod, OlderProgramsGetEnvelopeDefaultsAndTheLengthRow)
{
    MidiRig card(mcard::MIDIModRizudUdivMain);
    for (int32_t i = M::kOverlap; i <= M::kEnvRelease; ++i)
        card->SetParameterNormalized(i, 0.9f);
    card->SetParameterNormalized(M::kDiatonicMode, 0.5f);
    // A level of 64 at the third step is an old tie. The upgrade clears it and writes length 100
    // to the step before, at offset 1. Offset 3 has no tie behind it and keeps its 50.
    card.Set(M::kLevelRow + 2, 64);
    card.Set(M::kLengthRow + 3, 50);
    static_cast<M&>(*card).UpgradeProgram(card->CurrentProgram, 11);
    for (int32_t i = M::kOverlap; i <= M::kEnvRelease; ++i)
        EXPECT_FLOAT_EQ(card->GetParameterNormalized(i), card->ParamInfo(i).DefaultValue) << i;
    // The diatonic mode lies right before the overlap, so it marks where the reset to defaults
    // must begin.
    EXPECT_FLOAT_EQ(card->GetParameterNormalized(M::kDiatonicMode), 0.5f);
    EXPECT_EQ(card->GetParameterInt(M::kLengthRow + 1), 100);
    EXPECT_EQ(card->GetParameterInt(M::kLengthRow + 3), 50);
    EXPECT_EQ(card->GetParameterInt(M::kLevelRow + 2), 0);
}

TEST(MidiMod, StrumsAndModulatesWithoutAllocating)
{
    Mod m;
    m.Rig.Set(M::kVoices, 8);
    m.Rig.Set(M::kStrumChord, float(ChordIndex({0, 4, 7})));
    m.Rig.Set(M::kStrumSpacing, 30);
    m.Rig.Set(M::kSmartMod, 0);
    // With a tick this short and repeats not skipped, the three modulators send as often as they
    // can.
    m.Rig.Set(M::kCtrlPrecision, 1);
    for (int32_t j = 0; j < 3; ++j) {
        // Type and number alternate in the parameter list, so modulator j lies 2 * j further on.
        // The controllers used are 20, 21 and 22.
        m.Rig.Set(M::kMod1Type + 2 * j, 1);
        m.Rig.Set(M::kMod1Number + 2 * j, 20 + j);
    }
    m.Run(2);
    m.Run(2, {On(60, 100), On(62, 100), On(64, 100), On(67, 100)});
    // Reserved ahead so that the log has room for the whole run without growing inside the scope.
    m.Rig.Log.reserve(100000);
    size_t sent = 0;
    {
        tlv_test::RenderScope render;
        for (int i = 0; i < 1000; ++i)
            m.Rig->ProcessBlock();
        sent = m.Rig.Log.size();
    }
    EXPECT_GT(sent, 1000u);
}

} // namespace
