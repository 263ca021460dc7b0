/*
 * Pins how effect roles, which are fixed numbers, map to the parameters of an instrument and on to
 * the engines behind them. Set goes through the parameter and works in its units, while SetTarget
 * hands a value to an engine directly, so a drive of 500 in the one is 0.5 in the other. The tests
 * cover the declared ranges and texts, the routing of roles to engines, the links between left and
 * right and the NRPN numbering. Role numbers in the tables are literal on purpose, so that
 * renumbering a role makes them fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/fx_test_instrument.h"

using synth_test::FXTestInstrument;

namespace {

std::unique_ptr<FXTestInstrument> MakeCard() { return synth_test::MakeFXTestInstrument(); }

} // namespace

// Programs and songs store FX values by parameter index: this placement must not move.
TEST(FXRoles, TestInstrumentPlacementIsPinned)
{
    auto card = MakeCard();
    EXPECT_EQ(card->ParameterCount, 325);
    for (int32_t r = 0; r < synth::kRoleCount; ++r) {
        // Roles follow each other from parameter 10, so role 0 is parameter 10 and role 12 is
        // parameter 22. Roles from kFirstOptionalRole on are not declared by this instrument and
        // give -1.
        const int32_t expected = r < synth::kFirstOptionalRole ? 10 + r : -1;
        ASSERT_EQ(card->RoleIndex(r), expected) << r;
        if (expected >= 0) {
            // The way back from parameter to role must be the exact inverse, or a change of a
            // parameter would reach another role.
            ASSERT_EQ(card->ParamRoleOf(expected), r);
        }
    }
    for (int32_t i = 0; i < card->ParameterCount; ++i) {
        EXPECT_NE(card->ParamInfo(i).Name, "DistVolTrackAmt");
        EXPECT_NE(card->ParamInfo(i).Name, "DistVolTrackType");
    }
}

TEST(FXRoles, DeclaredAsTheTableSays)
{
    const struct {
        int32_t Role;
        const char* Name;
        int16_t Kind;
        float Min, Max, Default;
        // A null hint means that the hint is not compared, while an empty string demands an empty
        // hint.
        const char* Hint;
    } rows[] = {
        {0, "FxPower", 11, 0, 1, 0, "On/Off for all effects"},
        {3, "Reverb Index", 8, 0, 12, 5, "Order Reverb is processed. 0..6"},
        {9, "EQ Index", 8, 0, 12, 6, "Order EQ is processed. 0..6"},
        {16, "Reverb Feedback", 60, -1000, 1000, 500, "The feedback for the reverb delay."},
        {26, "Reverb Filter1 Cutoff", 49, 10, 16384, 4096,
         "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
        {49, "DstLF2Typ", 39, 0, 50, 1, "Filter type"},
        {51, "DstLF2B", 59, 1, 1000, 1, "Filter Resonance or Q"},
        {65, "Dist Type Left", 67, 1, 64, 1, "Type of distortion"},
        {83, "PhsPpthR", 59, 0, 1000, 904, "Right Depth"},
        {93, "PhsModRFrq", 28, -128, 60, -87, "Frequency of the LFO"},
        {103, "DlyL", 8, 1, 2048, 90, "Delay left length"},
        {100, "DlyTimeUnit", 16, 0, 1, 1, nullptr},
        {146, "ChrsMod2LFrq", 28, -128, 60, -14, "Frequency of the LFO"},
        {150, "ChrsSizeR", 8, 0, 512, 6, "Right size"},
        {160, "XFltL1B", 34, 1, 1000, 1, "Filter Bandwidth - for bandpass and notch filters"},
        {195, "XFltR4Band", 34, 1, 1000, 1, nullptr},
        {196, "XFilter Wet/Dry", 59, 0, 200, 200, ""},
        {214, "EQ Left-Frequency", 49, 1, 32767, 1000, "Center Frequency of the equalizer"},
        {219, "EQ Right-Frequency", 49, 1, 32767, 1000, nullptr},
        {230, "FXMod LFO1Amp", 75, -1502, 1502, 1000, ""},
        {242, "FXMod Src1", 70, 0, 12, 0, "Source modulator signal..."},
        {288, "FX Mod Dst16", 71, 0, 256, 0, "Destination of source modulator."},
        {289, "FXMod Amt16", 75, -1502, 1502, 1000, "Amount of modulator."},
        {290, "FX Process Type", 8, 0, 32, 0, "Series or parallel. 0=Series,1=Parallel"},
        {294, "Limiter Attack", 72, -13160, 4000, -7657, nullptr},
        {297, "Output Gain", 75, -1502, 1502, 1000, "Final output gain before vol/pan"},
        {309, "EQ In Amt", 75, 0, 1502, 1000, "Input amount of effect"},
        {314, "MIDIModCCAmt", 83, 0, 4000, 1000, "MIDI ModCC Amt"},
    };
    auto card = MakeCard();
    for (const auto& r : rows) {
        const TParamInfo& d = card->ParamInfo(card->RoleIndex(r.Role));
        EXPECT_EQ(d.Name, r.Name) << r.Role;
        EXPECT_EQ(d.Kind, r.Kind) << r.Role;
        EXPECT_FLOAT_EQ(d.Min, r.Min) << r.Role;
        EXPECT_FLOAT_EQ(d.Max, r.Max) << r.Role;
        // DefaultValue is stored as a fraction of the range, the table holds it in parameter
        // units. For role 294 a fraction of about 0.3207 gives -13160 + 0.3207 * 17160, about
        // -7657. The tolerance absorbs the float rounding on such wide ranges.
        EXPECT_NEAR(d.Min + d.DefaultValue * (d.Max - d.Min), r.Default, 1e-3) << r.Role;
        if (r.Hint) {
            EXPECT_EQ(d.Hint, r.Hint) << r.Role;
        }
        // A new instrument must also start at the declared default, not merely announce it.
        EXPECT_NEAR(card->GetParameter(card->RoleIndex(r.Role)), r.Default, 1e-3) << r.Role;
    }
    EXPECT_EQ(card->ParamInfo(card->RoleIndex(294)).ProgramIndependent, 1);
    EXPECT_EQ(card->ParamInfo(card->RoleIndex(297)).ProgramIndependent, 0);
    EXPECT_EQ(card->ParamInfo(card->RoleIndex(215)).Randomizable, 0);
    EXPECT_EQ(card->ParamInfo(card->RoleIndex(212)).Randomizable, 1);
}

// A value without an entry shows as an empty text, not as a number. Role 3 accepts values up to 12
// but has texts only up to 6, and the destination list of role 243 ends at 133, so 134 is empty.
TEST(FXRoles, DisplayTexts)
{
    const struct {
        int32_t Role;
        float Value;
        const char* Text;
    } rows[] = {
        {3, 6, "6"},     {3, 7, ""},        {68, 3, "Pre-+"},    {68, 5, ""},         {290, 1, "Parallel"},
        {290, 2, ""},    {71, 0, "Linear"}, {71, 1, ""},         {72, 1, "Left"},     {221, 0, "LeftRight"},
        {97, 2, ""},     {311, 8, "8"},     {311, 9, ""},        {312, 5, ""},        {242, 3, "FXLFO3"},
        {245, 0, "---"}, {245, 7, ""},      {243, 1, "RvbGain"}, {243, 17, "DstPre"}, {243, 133, "LFO6Amp"},
        {243, 134, ""},  {288, 200, ""},
    };
    auto card = MakeCard();
    for (const auto& r : rows)
        EXPECT_EQ(card->ParameterDisplay(card->RoleIndex(r.Role), r.Value), r.Text) << r.Role << " " << r.Value;
    std::string text;
    card->GetParameterDisplay(2, card->RoleIndex(3), text, 7.0f);
    EXPECT_EQ(text, "");
}

// In mode 1 the right side takes over the values of the left, but the right parameters keep their
// own. That is why leaving the mode can bring the old right drive back.
TEST(FXRoles, DistortionChannelModeLinksTheRightSide)
{
    auto card = MakeCard();
    card->Set(41, 500); // left drive 0.5
    card->Set(42, 100);
    card->Set(45, 1000); // left filter 1 cutoff
    card->Set(55, 3000);
    card->Set(43, 1); // left filter 1 on, right off
    card->Set(65, 5);
    card->Set(66, 2);
    // Proves that the sides differ before the link, so the equal drives afterwards come from the
    // mode change.
    ASSERT_FLOAT_EQ(card->Distortion->DriveRight, 0.1f);
    card->Set(synth::kRoleDistChannelMode, 1);
    EXPECT_FLOAT_EQ(card->Distortion->DriveRight, 0.5f);
    EXPECT_FLOAT_EQ(card->Distortion->FilterRight1.Filter().Cutoff(), 1000.0f);
    EXPECT_FALSE(card->Distortion->FilterRight1On); // switches follow at their next change
    // The curve type is not taken over by the mode change itself. It follows at the next change of
    // role 66, which then yields the left curve 5 instead of the 3 that was sent.
    EXPECT_EQ(card->Distortion->CurveRight, 2);
    card->Set(66, 3);
    EXPECT_EQ(card->Distortion->CurveRight, 5);
    // While linked, a change on the left reaches the right side at once.
    card->Set(41, 800);
    EXPECT_FLOAT_EQ(card->Distortion->DriveRight, 0.8f);
    // Modes above 1 keep the sides apart.
    card->Set(synth::kRoleDistChannelMode, 2);
    // The right side returns to its own parameter, 100 or 0.1, which the link left untouched.
    EXPECT_FLOAT_EQ(card->Distortion->DriveRight, 0.1f);
    card->Set(66, 4);
    EXPECT_EQ(card->Distortion->CurveRight, 4);
}

// The reset acts from a value of 50 on and then puts its own parameter back to 0. A lower value is
// merely stored. The engines lose their sound but get the current settings again.
TEST(FXRoles, ResetRebuildsFromFifty)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(12, 1);
    card->Set(13, 1270);
    card->Set(18, 100); // a small room answers within the note
    TCardMidiEvent on{144, 60, 127, 0}, off{128, 60, 0, 0};
    card->NoteOn(on);
    // Gives the reverb 300 blocks to fill, so that a tail is left after the note has ended.
    for (int b = 0; b < 300; ++b)
        card->ProcessBlock();
    card->NoteOff(off);
    // One block takes in the note-off, so what sounds after it is the tail and not the held key.
    card->ProcessBlock();
    card->Set(synth::kRoleFXReset, 49);
    EXPECT_EQ(card->GetParameterInt(card->RoleIndex(synth::kRoleFXReset)), 49);
    EXPECT_TRUE(card->ProcessBlock()); // the reverb tail still sounds
    card->Set(synth::kRoleFXReset, 50);
    EXPECT_EQ(card->GetParameterInt(card->RoleIndex(synth::kRoleFXReset)), 0);
    EXPECT_TRUE(card->Reverb->Enabled); // re-applied
    EXPECT_FALSE(card->ProcessBlock()); // the tail is gone
}

TEST(FXRoles, ProcessTypeAboveOneIsSerial)
{
    auto card = MakeCard();
    // The order matters: 2 follows 1, so the card has to leave parallel mode again and not just
    // stay in its starting state.
    for (float v : {1.0f, 2.0f, 32.0f, 0.0f}) {
        card->Set(synth::kRoleProcessType, v);
        EXPECT_EQ(card->ProcessType, v == 1 ? 1 : 0) << v;
    }
}

// The parameter of role 65 is declared from 1 to 64, so the 0 is sent through SetTarget, past that
// range. It must select curve 1, while other numbers pass unchanged.
TEST(FXRoles, DistortionTypeZeroIsCurveOne)
{
    auto card = MakeCard();
    card->SetTarget(65, 0);
    EXPECT_EQ(card->Distortion->CurveLeft, 1);
    card->SetTarget(66, 9);
    EXPECT_EQ(card->Distortion->CurveRight, 9);
}

// SetTarget finds each role's engine through a table of role spans: the roles at the ends of
// every span must still reach their own engine.
TEST(FXRoles, TargetsAtTheEndsOfEveryEngineReachIt)
{
    using Card = synth_test::FXTestInstrument;
    const struct {
        int32_t Role;
        float Value;
        // Reads the one engine field that the role should move. The lambdas capture nothing and
        // therefore convert to this plain function pointer.
        float (*Read)(Card&);
    } rows[] = {
        {13, 0.3f, [](Card& c) { return c.Reverb->Time; }},
        {34, 0.3f, [](Card& c) { return c.Reverb->DryGain; }},
        {36, 0.3f, [](Card& c) { return c.Distortion->WetGain; }},
        {73, 0.3f, [](Card& c) { return c.Distortion->DryGain; }},
        {315, 0.5f, [](Card& c) { return c.Distortion->TrackAmount; }},
        {316, 2.0f, [](Card& c) { return float(c.Distortion->TrackMode); }},
        {75, 0.3f, [](Card& c) { return c.Phaser->WetGain; }},
        {98, 0.3f, [](Card& c) { return c.Phaser->DryGain; }},
        {101, 0.3f, [](Card& c) { return c.Delay->Mix; }},
        {123, 0.3f, [](Card& c) { return c.Delay->DryGain; }},
        {125, 0.3f, [](Card& c) { return c.Chorus->WetGain; }},
        {152, 0.3f, [](Card& c) { return c.Chorus->DryGain; }},
        {196, 0.3f, [](Card& c) { return c.XFilter->Mix; }},
        {204, 0.3f, [](Card& c) { return c.XFilter->DryGain; }},
        {206, 0.3f, [](Card& c) { return c.EQ->WetGain; }},
        {220, 0.3f, [](Card& c) { return c.EQ->EqRight.Width; }},
        {224, 3.0f, [](Card& c) { return c.FXLFO[0].GetFrequency(); }},
        {235, 0.3f, [](Card& c) { return c.FXLFO[5].GetAmplitude(); }},
        {synth::kRoleFirstInAmt, 0.3f, [](Card& c) { return c.Reverb->InputAmount; }},
        {synth::kRoleAllInAmt - 1, 0.3f, [](Card& c) { return c.EQ->InputAmount; }},
        {311, 3.0f, [](Card& c) { return float(c.Reverb->CombCount); }},
        {312, 2.0f, [](Card& c) { return float(c.Reverb->AllpassCount); }},
        {222, 0.3f, [](Card& c) { return c.EQ->DryGain; }},
        {137, 64.0f, [](Card& c) { return c.Chorus->Lfos[0].WaveformValue; }},
        {148, 3.0f, [](Card& c) { return c.Chorus->Lfos[3].GetFrequency(); }},
        {156, 300.0f, [](Card& c) { return float(c.XFilter->Slots[0][0].SegmentLength); }},
        {195, 0.3f, [](Card& c) { return c.XFilter->Slots[1][3].Filter.Filter().Bandwidth(); }},
    };
    for (const auto& row : rows) {
        // A new card for each row, so the value before is the engine's starting value. A value
        // added to the table must differ from that starting value, or the row fails although the
        // routing is right.
        auto card = MakeCard();
        const float before = row.Read(*card);
        card->SetTarget(row.Role, row.Value);
        EXPECT_NE(row.Read(*card), before) << row.Role;
    }
}

// Every role that the layer does not handle itself goes to exactly one engine setter.
TEST(FXRoles, EveryRoleLeftToTheEnginesHasATarget)
{
    // First and last role of each span, both inclusive, that must have no engine target. A role
    // that moves between the layer and an engine has to be moved here as well.
    const std::pair<int32_t, int32_t> ownSpans[] = {
        {0, 11},    {72, 72},   {97, 97},   {122, 122}, {151, 151}, {203, 203},
        {221, 221}, {223, 223}, {242, 302}, {310, 310}, {313, 314},
    };
    // Runs one step past both ends, so that -1 and kRoleCount are checked to give no target.
    for (int32_t r = -1; r <= synth::kRoleCount; ++r) {
        bool own = r < 0 || r >= synth::kRoleCount;
        for (auto [first, last] : ownSpans)
            own = own || (r >= first && r <= last);
        const synth::FXTarget* t = synth::TargetOfRole(r);
        EXPECT_EQ(t == nullptr, own) << r;
        if (t) {
            // A span found for a role must also contain it, which catches a lookup that lands on a
            // neighbouring span.
            EXPECT_TRUE(r >= t->First && r <= t->Last) << r;
        }
    }
}

TEST(FXRoles, FXParametersGetNRPNNumbersInOrder)
{
    auto card = MakeCard();
    // NRPN number of each parameter that has one.
    std::vector<int32_t> number(size_t(card->ParameterCount), -1);
    // Turns the controller map round: it is keyed by NRPN number, and the test needs the number of
    // each parameter. An NRPN number has 14 bits, hence 16384 of them. If several numbers aim at
    // one parameter, the highest stays.
    for (int32_t n = 0; n < 16384; ++n)
        if (const TCCMapping* c = card->CtrlMap->GetController(cards::kKindNRPN, n))
            for (const auto& t : c->Targets)
                if (t.TargetKind == cards::kTargetParameter && t.Target >= 0 && t.Target < card->ParameterCount)
                    number[size_t(t.Target)] = n;
    int32_t previous = -1;
    for (int16_t r : synth::NRPNRoles()) {
        const int32_t n = number[size_t(card->RoleIndex(r))];
        // Starting from -1, this demands both that each listed role has a number and that the
        // numbers rise strictly in list order.
        EXPECT_GT(n, previous) << r;
        previous = n;
    }
    for (int32_t r :
         {int32_t(synth::kRoleFXModOn), int32_t(synth::kRolePreShift), 3, 243, int32_t(synth::kRoleLimiterOn)})
        EXPECT_EQ(number[size_t(card->RoleIndex(r))], -1) << r;
}

// A channel mode that copies the left side copies each left role onto its right twin: every
// modulation destination whose name says left has its right-hand twin's role linked to it.
TEST(FXRoles, EveryLeftRoleLinksToItsRightTwin)
{
    // Tries each capital L on its own, since a name can hold more than one and only one of them
    // marks the side. DlyL becomes DlyR this way.
    const auto twins = [](const std::string& Left, const std::string& Right) {
        for (size_t at = Left.find('L'); at != std::string::npos; at = Left.find('L', at + 1))
            if (std::string(Left).replace(at, 1, "R") == Right) return true;
        return false;
    };
    int32_t pairs = 0;
    for (const synth::ModDestination& l : synth::ModDestinationTable())
        for (const synth::ModDestination& r : synth::ModDestinationTable()) {
            if (!twins(l.Name, r.Name)) continue;
            SCOPED_TRACE(l.Name);
            ++pairs;
            EXPECT_EQ(synth::RightCounterpart(l.Role), r.Role);
            EXPECT_EQ(synth::LeftCounterpart(r.Role), l.Role);
        }
    // Without a minimum the test would pass when the names no longer match and no pair is compared
    // at all.
    EXPECT_GT(pairs, 30);
    for (int32_t role = 0; role < synth::kRoleCount; ++role)
        if (const int32_t right = synth::RightCounterpart(role); right >= 0) {
            // The two lookups must undo each other, and a left role must never be the right twin
            // of another one, so a copy cannot run on through a chain of roles. A result of -1
            // means no counterpart.
            EXPECT_EQ(synth::LeftCounterpart(right), role) << role;
            EXPECT_EQ(synth::LeftCounterpart(role), -1) << role;
        }
}
