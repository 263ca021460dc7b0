// The two-sequencer layer: its role table as stored by programs, the fan-out of a change to
// the sequencers of every voice, the voice gain routines, the step commands of the
// "Compose" menu, old programs and renders.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "support/layer_test_card.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// A card with its voices already built. Tests address it by role number, which P() turns into a
// parameter number. With Enabled false the same card serves to show that the layer stays inactive.
struct Card : LayerTestCard {
    explicit Card(bool Enabled = true, int32_t Voices = 4) : LayerTestCard(Enabled)
    {
        Initialize();
        Build(Voices);
    }
    void Set(int32_t Role, float V) { SetParameter(P(Role), V); }
    // Reads a step back through the parameter, not from a voice. Each sequencer owns a run of
    // kSeqRoleCount roles, so step 0 of Seq 1 is role 69 + 37 = 106.
    float Step(int32_t Seq, int32_t K) const { return GetParameter(P(Seq * kSeqRoleCount + kSeqFirstStep + K)); }
    void Seeded(uint32_t Seed)
    {
        // The engine is held by a shared pointer, so copies of the function draw from one
        // sequence. Equal seeds on two cards give equal draws.
        auto gen = std::make_shared<std::mt19937>(Seed);
        RandomSource = [gen] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*gen); };
    }
    // Formats with the parameter's own kind and range, so the text is what that role would show
    // for V.
    std::string Display(int32_t Role, float V)
    {
        std::string text;
        const TParamInfo& i = ParamInfo(P(Role));
        FormatParameterValue(i.Kind, text, V, i.Min, i.Max);
        return text;
    }
    std::vector<float> Steps(int32_t Seq) const
    {
        std::vector<float> v;
        for (int32_t k = 0; k < kGateSeqSteps; ++k)
            v.push_back(Step(Seq, k));
        return v;
    }
};

// Checks the role table against literal numbers and names instead of the constants, so that a role
// moved or renumbered by accident shows up here. Programs store values by these positions, which
// makes a shift change the meaning of saved data.
TEST(ArpRoles, TableIsPinned)
{
    const struct {
        int32_t Role;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
        const char* Label;
    } rows[] = {
        {0, "Seq1", 117, 0, 64, 0, "On"},
        {1, "Seq1Steps", 8, 1, 32, 8, "Steps"},
        {2, "Seq1Len", 8, 0, 1024, 30, "Len"},
        {4, "Seq1Swing", 59, 1, 99, 50, "Swing"},
        {10, "Seq1RstNew", 11, 0, 1, 1, "Reset"},
        {11, "Sq1PtchM", 64, 0, 3, 0, "PchM"},
        {14, "Sq1LvlAmt", 60, -200, 200, 100, "LvlAmt"},
        {22, "Seq1Unit", 16, 0, 1, 1, "TUnit"},
        {25, "Seq1EnvType", 73, 0, 255, 1, "EType"},
        {26, "Seq1GtEnvAmt", 46, -400, 400, 0, "G-E"},
        {32, "Seq1StepAtk", 60, -1000, 1000, 0, ""},
        {35, "Seq1StepEnvMode", 8, 0, 255, 0, ""},
        {36, "Seq1ToPitch", 46, -200, 200, 0, "2P"},
        {37, "Seq1Step1", 63, -64, 64, 0, "1"},
        {68, "Seq1Step32", 63, -64, 64, 0, "32"},
        {69, "Seq2", 117, 0, 64, 0, "On"},
        {80, "Sq1PtchM", 64, 0, 3, 0, "PchM"},
        {83, "Sq1LvlAmt", 60, -200, 200, 100, "LvlAmt"},
        {91, "Seq2Unit", 16, 0, 1, 1, "T-Unit"},
        {95, "Seq2GtEnvAmt", 46, -400, 400, 100, "G-E"},
        {105, "Seq2ToPitch", 46, -200, 200, 0, "2P"},
        {106, "Seq2Step1", 63, -64, 64, 0, "1"},
        {137, "Seq2Step32", 63, -64, 64, 0, "32"},
        {138, "Seq1ArpChord", 76, 0, 256, 0, "Arp"},
        {143, "Seq1KeySig", 78, -8, 7, -8, "Key"},
        {144, "Seq2ArpChord", 76, 0, 256, 0, "Arp"},
        {146, "Seq2ArpChance", 59, 0, 100, 100, "Arp%"},
        {149, "Seq2KeySig", 78, -8, 7, -8, "Key"},
        {150, "SeqComposeMin", 8, -64, 64, 0, ""},
        {151, "SeqComposeMax", 8, -64, 64, 12, ""},
        {155, "SeqComposeTieChance", 8, 0, 100, 12, ""},
        {157, "SeqComposeAlter", 8, 0, 100, 5, ""},
    };
    const auto& t = ArpRoles();
    for (const auto& r : rows) {
        const ArpRoleInfo& i = t[size_t(r.Role)];
        EXPECT_EQ(i.Name, r.Name) << r.Role;
        EXPECT_EQ(i.Kind, r.Kind) << r.Role;
        EXPECT_EQ(i.Min, r.Min) << r.Role;
        EXPECT_EQ(i.Max, r.Max) << r.Role;
        EXPECT_EQ(i.Default, r.Default) << r.Role;
        EXPECT_EQ(i.Label, r.Label) << r.Role;
    }
    // Only Seq2's four mode and amount roles repeat a name; the compose roles alone are
    // program-independent; only the length has a fine step.
    std::map<std::string, int32_t> seen;
    // emplace refuses a name already seen, so this collects the second holder of each repeated
    // name. Roles 80 to 83 carry the names of 11 to 14, so a lookup by name alone cannot tell them
    // apart.
    std::set<int32_t> repeats;
    for (int32_t r = 0; r < kArpRoleCount; ++r) {
        if (!seen.emplace(t[size_t(r)].Name, r).second) repeats.insert(r);
        EXPECT_EQ(t[size_t(r)].ProgramIndependent, r >= kComposeFirstRole) << r;
        // Role 71 is the second sequencer's length, 2 + 69.
        EXPECT_EQ(t[size_t(r)].Step, r == 2 || r == 71 ? 0.1f : 1.0f) << r;
    }
    EXPECT_EQ(repeats, (std::set<int32_t>{80, 81, 82, 83}));
    // Seq2's roles mirror Seq1's.
    for (int32_t r = 0; r < kSeqRoleCount; ++r) {
        EXPECT_EQ(t[size_t(r)].Kind, t[size_t(r + 69)].Kind) << r;
        EXPECT_EQ(ArpRoleSequencer(r), 0);
        EXPECT_EQ(ArpRoleSequencer(r + 69), 1);
    }
    // Roles 138 to 143 belong to the first sequencer and 144 to 149 to the second, outside their
    // main runs. From 150 on a role belongs to neither, which is reported as -1.
    EXPECT_EQ(ArpRoleSequencer(143), 0);
    EXPECT_EQ(ArpRoleSequencer(144), 1);
    EXPECT_EQ(ArpRoleSequencer(150), -1);
    EXPECT_EQ(ArpRoleSequencer(158), -1);
}

// RoleIndex and RoleOf must be inverses for each role, and the declared parameter must carry the
// table's name, range and default. Numbers outside the roles give -1 in both directions.
TEST(ArpRoles, CardDeclaresThemAndTheMapsAgree)
{
    Card card;
    const auto& t = ArpRoles();
    // The reverse map has one entry per parameter of the card, with or without a role.
    ASSERT_EQ(card.ArpParamRole.size(), size_t(card.ParameterCount));
    for (int32_t r = 0; r < kArpRoleCount; ++r) {
        const int32_t p = card.RoleIndex(r);
        ASSERT_EQ(p, LayerTestCard::P(r));
        EXPECT_EQ(card.RoleOf(p), r);
        EXPECT_EQ(card.ParamInfo(p).Name, t[size_t(r)].Name);
        EXPECT_EQ(card.ParamInfo(p).Min, float(t[size_t(r)].Min));
        EXPECT_EQ(card.ParamInfo(p).Max, float(t[size_t(r)].Max));
        EXPECT_EQ(card.GetParameter(p), float(t[size_t(r)].Default)) << r;
    }
    EXPECT_EQ(card.RoleOf(synth_test::kArpVoicesParameter), -1);
    EXPECT_EQ(card.RoleOf(100000), -1);
    EXPECT_EQ(card.RoleIndex(kArpRoleCount), -1);
    // The two ends of the step range are markers and not pitches: 64 reads as a tie and -64 as an
    // off step.
    EXPECT_EQ(card.Display(kSeqFirstStep, 64.0f), "Tie");
    EXPECT_EQ(card.Display(kSeqFirstStep, -64.0f), "Off");
}

// Setting 1 on each role must change nothing the layer derives from it: the gain routine stays the
// empty one, the step count keeps its earlier value and ComposeMax stays 0, although its role was
// written too.
TEST(ArpLayer, DisabledCardIgnoresEveryRole)
{
    Card card(false);
    const int32_t steps = card.Voice(0) ? static_cast<TDSPSynthVoice*>(card.Voice(0))->GateSeq1.Steps : -1;
    for (int32_t r = 0; r < kArpRoleCount; ++r)
        card.SetParameter(LayerTestCard::P(r), 1.0f);
    card.ParameterChanged(100000);
    EXPECT_EQ(card.VoiceGainRoutine, &Card::GainEmpty);
    EXPECT_EQ(static_cast<TDSPSynthVoice*>(card.Voice(0))->GateSeq1.Steps, steps);
    EXPECT_EQ(card.ComposeMax, 0.0f);
}

// Each row writes one role and reads the matching field in all four voices, so a change that
// reached only the first voice would fail. The expected values also pin the conversion from
// parameter to sequencer units: most percentages are divided by 100, 60.4 gives 0.6 because it is
// rounded first, a length of 0.04 is raised to 0.1, and an off-step gate of 100 gives 0.5.
TEST(ArpLayer, ChangesReachTheSequencerOfEveryVoice)
{
    Card card;
    card.ParameterChanged(100000); // beyond the map: ignored
    using Get = float (*)(const TDSPSequencer&);
    const struct {
        int32_t Role;
        float Value;
        Get Read;
        float Expected;
    } rows[] = {
        {kSeqSteps, 12, [](const TDSPSequencer& s) { return float(s.Steps); }, 12},
        {kSeqLen, 0.04f, [](const TDSPSequencer& s) { return s.StepLength; }, 0.1f},
        {kSeqLenF, 33, [](const TDSPSequencer& s) { return s.GateLength; }, 0.33f},
        {69 + kSeqSwing, 60.4f, [](const TDSPSequencer& s) { return s.Swing; }, 0.6f},
        {kSeqGateOff, -50, [](const TDSPSequencer& s) { return s.GateOffLevel; }, -0.5f},
        {69 + kSeqGate, 40.4f, [](const TDSPSequencer& s) { return s.GateOnLevel; }, 0.4f},
        {kSeqStpOffGate, 100, [](const TDSPSequencer& s) { return s.OffStepGate; }, 0.5f},
        {kSeqGtEnvAmt, 400, [](const TDSPSequencer& s) { return s.GateEnvAmount; }, 4.0f},
        {69 + kSeqLvlEBase, -200, [](const TDSPSequencer& s) { return s.LevelEnvBase; }, -2.0f},
        {kSeqCycles, 7, [](const TDSPSequencer& s) { return s.Cycles; }, 7},
        {69 + kSeqRstNew, 0, [](const TDSPSequencer& s) { return float(s.ResetOnNewNote); }, 0},
        {kSeqUnit, 0, [](const TDSPSequencer& s) { return float(s.UseTicks); }, 0},
        {kSeqFirstStep + 4, -64, [](const TDSPSequencer& s) { return float(s.StepTable[4].RawValue); }, -64},
        {69 + kSeqFirstStep + 31, 17, [](const TDSPSequencer& s) { return float(s.StepTable[31].RawValue); }, 17},
        {138 + kSeqArpChance, 25, [](const TDSPSequencer& s) { return s.ArpChance; }, 0.25f},
        {144 + kSeqDiatonic, 1, [](const TDSPSequencer& s) { return float(s.Diatonic); }, 1},
    };
    for (const auto& r : rows) {
        card.Set(r.Role, r.Value);
        for (int32_t v = 0; v < 4; ++v) {
            auto* voice = static_cast<TDSPSynthVoice*>(card.Voice(v));
            // The role itself decides which sequencer to read, so the arp roles from 138 on need
            // no separate handling.
            const TDSPSequencer& s = ArpRoleSequencer(r.Role) == 0 ? voice->GateSeq1 : voice->GateSeq2;
            EXPECT_NEAR(r.Read(s), r.Expected, 1e-5f) << r.Role << " voice " << v;
        }
    }
    // The pitch amounts and the compose settings are kept on the card, not in the sequencers, so
    // they are read there. Percentages become fractions here too, while ComposeMin stays in steps.
    card.Set(kSeqToPitch, 50);
    card.Set(69 + kSeqToPitch, -200);
    EXPECT_FLOAT_EQ(card.Seq1ToPitch, 0.5f);
    EXPECT_FLOAT_EQ(card.Seq2ToPitch, -2.0f);
    card.Set(kRoleComposeMin, -7);
    card.Set(kRoleComposeTieChance, 30);
    EXPECT_EQ(card.ComposeMin, -7.0f);
    EXPECT_FLOAT_EQ(card.ComposeTieChance, 0.3f);
}

// Runs the gain routine chosen by each pair of power values on constant sequencer outputs. With
// both powers at 1 the outputs add, 0.5 + 0.25 = 0.75, while 1 with 4 gives 0.5 because the second
// output is left out. For 1 and 1 the second sample is 0.75 * 0.81 = 0.6075.
TEST(ArpLayer, VoiceGainRoutines)
{
    // Seq1 outputs 0.5, Seq2 0.25; the level ramps 0.8, 0.81, ...
    const struct {
        int32_t Power1, Power2;
        float Gain; // at level 1
    } rows[] = {
        {0, 0, 1.0f}, {1, 0, 0.5f},  {3, 0, 1.0f},  {4, 0, 1.0f}, {0, 1, 0.25f},
        {0, 3, 1.0f}, {1, 1, 0.75f}, {3, 1, 1.25f}, {1, 4, 0.5f}, {3, 3, 1.0f},
    };
    Card card;
    auto& v = *static_cast<TDSPSynthVoice*>(card.Voice(0));
    const int32_t n = card.Frames();
    for (const auto& r : rows) {
        card.Set(kSeqPower, float(r.Power1));
        card.Set(69 + kSeqPower, float(r.Power2));
        EXPECT_EQ(card.Seq1On, r.Power1 > 0);
        EXPECT_EQ(card.Seq2On, r.Power2 > 0);
        // Both blocks are refilled for each row because RunVoiceGain writes its result over the
        // first sequencer's output.
        std::fill(v.GateSeq1.OutputBlock, v.GateSeq1.OutputBlock + n, 0.5f);
        std::fill(v.GateSeq2.OutputBlock, v.GateSeq2.OutputBlock + n, 0.25f);
        card.RunVoiceGain(v, 0.8f, 0.01f, n);
        // The first two samples check the start and slope of the level ramp, and the last one
        // shows that it runs to the end of the block.
        for (int32_t i : {0, 1, n - 1})
            EXPECT_NEAR(v.GateSeq1.OutputBlock[i], r.Gain * (0.8f + 0.01f * float(i)), 1e-5f)
                << r.Power1 << "/" << r.Power2 << " at " << i;
    }
}

TEST(ArpLayer, ComposeRangeAndRounding)
{
    // Composes on a new card with the same seed each time, so two results differ only through the
    // arguments. The tie and off chances are zero because their values, 64 and -64, would break
    // the range checks below.
    auto compose = [](float Min, float Max, int32_t Chord) {
        Card card;
        card.Set(kRoleComposeMin, Min);
        card.Set(kRoleComposeMax, Max);
        card.Set(kRoleComposeChord, float(Chord));
        card.Set(kRoleComposeChordChance, 0);
        card.Set(kRoleComposeTieChance, 0);
        card.Set(kRoleComposeOffChance, 0);
        card.Seeded(7);
        card.ComposeSteps(card.FirstStepIndex(0));
        return card.Steps(0);
    };
    // Limits given in the wrong order must act as if they were exchanged, down to the same random
    // draws.
    const auto swapped = compose(12, -12, 0);
    EXPECT_EQ(swapped, compose(-12, 12, 0));
    std::set<float> distinct(swapped.begin(), swapped.end());
    // Guards the loop below, which a row of equal steps would also pass.
    EXPECT_GT(distinct.size(), 4u);
    for (float s : swapped) {
        EXPECT_EQ(s, std::round(s));
        EXPECT_GE(s, -12.0f);
        EXPECT_LE(s, 12.0f);
    }
    // With a chord but no snapping the steps keep their fractions.
    const auto unrounded = compose(-12, 12, 1);
    EXPECT_TRUE(std::any_of(unrounded.begin(), unrounded.end(), [](float s) { return s != std::round(s); }));
}

// Picking a chord entry both stores the chord at full chance and composes at once. The menu was
// opened for sequencer 1, so its steps change and those of sequencer 0 stay at zero.
TEST(ArpLayer, ComposeSnapsToTheChordAndSetsTiesAndOffs)
{
    Card card;
    card.Set(kRoleComposeMin, -12);
    card.Set(kRoleComposeMax, 12);
    card.Set(kRoleComposeTieChance, 30);
    card.Set(kRoleComposeOffChance, 30);
    card.Seeded(3);
    card.OpenComposeMenu(1);
    card.ComposeChordEntry(1);
    EXPECT_EQ(card.ComposeChord, 1);
    EXPECT_FLOAT_EQ(card.ComposeChordChance, 1.0f);
    int32_t ties = 0, offs = 0;
    for (float s : card.Steps(1)) {
        // Ties and offs are counted apart, since they are markers with no place in a chord. Any
        // other step is looked up as an offset from note 60: a step of -5 becomes note 55, and a
        // negative result would mean it is not in the chord.
        if (s == 64.0f)
            ++ties;
        else if (s == -64.0f)
            ++offs;
        else
            EXPECT_GE(NoteInChord(1, int32_t(s) + 60, 60), 0) << s;
    }
    // With a chance of 30 percent over 32 steps and a fixed seed both kinds must turn up,
    // otherwise the chances had no effect.
    EXPECT_GT(ties, 0);
    EXPECT_GT(offs, 0);
    EXPECT_EQ(card.Steps(0), std::vector<float>(kGateSeqSteps, 0.0f));
}

TEST(ArpLayer, ComposeMenuStepCommands)
{
    // Each step gets a value of its own, 1 to 32, so a step that lands in the wrong place is
    // visible.
    std::vector<float> ramp;
    for (int32_t k = 0; k < kGateSeqSteps; ++k)
        ramp.push_back(float(k + 1));
    // Builds the expected order by moving one place at a time, left when By is negative. Only the
    // first Count steps turn and the rest keep their places: rotated(5, 4) starts 2 3 4 5 1 and
    // goes on with 6.
    auto rotated = [&](int32_t Count, int32_t By) {
        auto v = ramp;
        for (int32_t i = 0; i < std::abs(By); ++i)
            if (By < 0)
                std::rotate(v.begin(), v.begin() + 1, v.begin() + Count);
            else
                std::rotate(v.begin(), v.begin() + Count - 1, v.begin() + Count);
        return v;
    };
    // Shifts work inside the active step count, so with one active step nothing moves. The all-off
    // and all-zero commands cover the whole table, even when only 8 steps are active.
    const struct {
        int32_t Seq, Steps, Code;
        std::vector<float> Expected;
    } rows[] = {
        {0, 8, kComposeShiftLeft, rotated(8, -1)},
        {1, 8, kComposeShiftRight, rotated(8, 1)},
        {0, 32, kComposeShiftLeft4, rotated(32, -4)},
        {1, 5, kComposeShiftRight4, rotated(5, 4)},
        {0, 1, kComposeShiftLeft, ramp},
        {1, 8, kComposeAllOff, std::vector<float>(kGateSeqSteps, -64.0f)},
        {0, 8, kComposeAllOff, std::vector<float>(kGateSeqSteps, -64.0f)},
        {0, 8, kComposeAllZero, std::vector<float>(kGateSeqSteps, 0.0f)},
    };
    for (const auto& r : rows) {
        Card card;
        // The steps and the step count must be in place before the command runs. A new card per
        // row keeps the other sequencer at its zero defaults for the last check.
        for (int32_t k = 0; k < kGateSeqSteps; ++k)
            card.Set(r.Seq * kSeqRoleCount + kSeqFirstStep + k, ramp[size_t(k)]);
        card.Set(r.Seq * kSeqRoleCount + kSeqSteps, float(r.Steps));
        card.OpenComposeMenu(r.Seq);
        card.ComposeMenuAction(r.Code);
        EXPECT_EQ(card.Steps(r.Seq), r.Expected) << "code " << r.Code << " seq " << r.Seq;
        EXPECT_EQ(card.Steps(1 - r.Seq), std::vector<float>(kGateSeqSteps, 0.0f));
    }
}

// Transposing is limited to the step range: 60 + 12 would be 72 and stops at 64, which then reads
// as a tie. Steps already at 64 or -64 keep their value, even when the move points back into the
// range, as with -64 going up by 1.
TEST(ArpLayer, TransposeStopsAtTieAndOff)
{
    Card card;
    const struct {
        float From;
        int32_t Code;
        float To;
    } rows[] = {
        {60, kComposeTransposeUp12, 64},     {64, kComposeTransposeUp, 64}, {-64, kComposeTransposeUp, -64},
        {-60, kComposeTransposeDown12, -64}, {5, kComposeTransposeDown, 4}, {-3, kComposeTransposeUp12, 9},
    };
    for (const auto& r : rows) {
        card.Set(kSeqFirstStep, r.From);
        card.OpenComposeMenu(0);
        card.ComposeMenuAction(r.Code);
        EXPECT_EQ(card.Step(0, 0), r.To) << r.From << " code " << r.Code;
        if (r.To == 64.0f) {
            EXPECT_EQ(card.Display(kSeqFirstStep, card.Step(0, 0)), "Tie");
        }
    }
}

// Commands act on the sequencer the menu was opened for, here the second, hence the 69 in front of
// the roles. The beat lengths are in ticks: 30 for a sixteenth and 480, sixteen times that, for
// the first entry.
TEST(ArpLayer, BeatPresetsAndRoutes)
{
    Card card;
    card.OpenComposeMenu(1);
    card.ComposeMenuAction(kComposeFirstBeat + 5); // sixteenth
    EXPECT_EQ(card.GetParameter(LayerTestCard::P(69 + kSeqLen)), 30.0f);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(69 + kSeqUnit)), 1);
    card.ComposeMenuAction(kComposeFirstBeat + 0);
    EXPECT_EQ(card.GetParameter(LayerTestCard::P(69 + kSeqLen)), 480.0f);
    // A route sets all three amounts, so choosing level and gate also clears the pitch amount.
    card.ComposeMenuAction(kComposeRouteLevelGate);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(69 + kSeqToPitch)), 0);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(69 + kSeqGateAmt)), 100);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(69 + kSeqLvlAmt)), 100);
    // The source is seeded first because a compose preset fills the steps as well as the settings,
    // as the last check shows.
    card.Seeded(1);
    card.ComposeMenuAction(kComposeFirstPreset + 5); // expression coarse
    EXPECT_EQ(card.ComposeMin, -24.0f);
    EXPECT_EQ(card.ComposeMax, 24.0f);
    EXPECT_FLOAT_EQ(card.ComposeOffChance, 0.58f);
    EXPECT_EQ(card.ComposeAlter, 7);
    EXPECT_NE(card.Steps(1), std::vector<float>(kGateSeqSteps, 0.0f));
}

// With a strength of 3 a step at 10 may end anywhere from 7 to 13, in whole numbers. The first
// step starts at 64, the top of the range, so it can only stay or fall, at the lowest to 61.
TEST(ArpLayer, AlterMovesStepsWithinTheAlterStrength)
{
    Card card;
    card.Set(kRoleComposeAlter, 3);
    for (int32_t k = 0; k < kGateSeqSteps; ++k)
        card.Set(kSeqFirstStep + k, k == 0 ? 64.0f : 10.0f);
    card.Seeded(5);
    card.OpenComposeMenu(0);
    card.ComposeMenuAction(kComposeAlter);
    const auto v = card.Steps(0);
    EXPECT_LE(v[0], 64.0f);
    EXPECT_GE(v[0], 61.0f);
    // Without this flag the range checks would also pass if the command did nothing.
    bool moved = false;
    for (int32_t k = 1; k < kGateSeqSteps; ++k) {
        EXPECT_GE(v[size_t(k)], 7.0f);
        EXPECT_LE(v[size_t(k)], 13.0f);
        EXPECT_EQ(v[size_t(k)], std::round(v[size_t(k)]));
        moved |= v[size_t(k)] != 10.0f;
    }
    EXPECT_TRUE(moved);
}

TEST(ArpLayer, OldProgramsTakeTheNewPowerValues)
{
    const struct {
        int32_t Version;
        float Power1, Power2;
        int32_t Expected1, Expected2;
    } rows[] = {
        {11, 1, 0.05f, 2, 0},
        {11, 0, 5, 0, 2},
        {3, 1, 1, 2, 2},
        {12, 1, 5, 1, 5},
    };
    for (const auto& r : rows) {
        Card card;
        card.SetProgramParameter(0, LayerTestCard::P(kSeqPower), r.Power1);
        card.SetProgramParameter(0, LayerTestCard::P(69 + kSeqPower), r.Power2);
        card.UpgradeProgram(0, r.Version);
        EXPECT_EQ(card.GetProgramParameter(0, LayerTestCard::P(kSeqPower)), r.Expected1) << r.Version;
        EXPECT_EQ(card.GetProgramParameter(0, LayerTestCard::P(69 + kSeqPower)), r.Expected2) << r.Version;
    }
    // A disabled card must leave the program's values untouched, even for an old version that
    // would otherwise be converted.
    Card off(false);
    off.SetProgramParameter(0, LayerTestCard::P(kSeqPower), 1.0f);
    const auto before = off.Programs[0].Values;
    off.UpgradeProgram(0, 11);
    EXPECT_EQ(off.Programs[0].Values, before);
}

// A held note through Seq1 gating every other sixteenth.
std::vector<float> GatedRender(bool StepEnvelope)
{
    Card card;
    card.Set(kSeqPower, 1);
    card.Set(kSeqSteps, 4);
    card.Set(kSeqUnit, 0); // milliseconds: no transport needed
    card.Set(kSeqLen, 20);
    // Odd steps are off and even ones play at no offset. With steps of 20 ms the pattern opens and
    // closes the gate every 40 ms.
    for (int32_t k = 0; k < 4; ++k)
        card.Set(kSeqFirstStep + k, k % 2 ? -64.0f : 0.0f);
    if (StepEnvelope) {
        card.Set(kSeqStepAtk, 700);
        card.Set(kSeqStepDcy, -300);
        card.Set(kSeqStepEnvType, 9);
        card.Set(kSeqStepEnvMode, 2);
    }
    // A note-on message for note 60 at velocity 100. No note-off follows, so the quiet stretches
    // can only come from the sequencer.
    card.ReceiveConnectedMidi({144, 60, 100, 0});
    return card.Render(200);
}

// Each render uses a new card, so equal output means that nothing carries over between them. The
// third render sets the step envelope roles and must still match sample for sample.
TEST(ArpLayer, RenderIsRepeatableAndStepEnvelopesAreSilent)
{
    const auto a = GatedRender(false);
    EXPECT_EQ(a, GatedRender(false));
    EXPECT_EQ(a, GatedRender(true));
    // The off steps close the gate: both loud and quiet stretches.
    float loud = 0, quietest = 1;
    // Takes the peak of each 44-sample window and drops an incomplete one at the end. The quietest
    // peak counts only from sample 264 on, so a quiet start of the note cannot pass for a closed
    // gate.
    for (size_t b = 0; b + 44 <= a.size(); b += 44) {
        float peak = 0;
        for (size_t i = b; i < b + 44; ++i)
            peak = std::max(peak, std::fabs(a[i]));
        loud = std::max(loud, peak);
        if (b > 44 * 5) quietest = std::min(quietest, peak);
    }
    EXPECT_GT(loud, 0.1f);
    EXPECT_LT(quietest, 0.02f);
}

} // namespace
