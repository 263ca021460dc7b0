/*
 * Tests the Sablet card through a rig that builds it, plays notes and can run the oscillator stage
 * of one voice alone. Stored indexes, role placement and destination order are compared with
 * literal numbers, while sound is compared between two renderings, with an outside model, or with
 * facts that follow from the phase arithmetic. HeldNote gives several tests a voice past its
 * attack with one oscillator audible. The remaining tests cover upgrades, program chunks,
 * randomizing and group resets, partly through checks shared with other cards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cards/zrp/sablet_card.h"
#include "foundation/conversions.h"
#include "scripted_user_interface.h"
#include "support/control_places.h"
#include "support/fm_card_rig.h"

namespace {

using namespace zrp;
using Rig = zrp_test::FMCardRig<TSabletCard>;
using zrp_test::Energy;
using zrp_test::Num;
using Row = zrp_test::OwnRow;

TEST(Sablet, ParametersRolesAndDestinationsSitAtTheirStoredIndexes)
{
    Rig r(SabletRizudUdivMain);
    TSabletCard& c = *r.C;
    EXPECT_EQ(kSabletLibraryName, "SPSABLETLIBXVXABC.DLL");
    EXPECT_EQ(c.EffectName, "Sablet");
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "SbLt");
    EXPECT_EQ(c.ParameterCount, 1665);
    EXPECT_EQ(c.RandomizeMenuFlags, 127u);
    EXPECT_EQ(c.ResetGroupFlags, 63u);
    EXPECT_EQ(c.HelpContext, 4107);

    std::vector<Row> rows;
    for (int32_t o = 0; o < 2; ++o) {
        const std::string n = std::to_string(o + 1);
        for (int32_t j = 0; j < 3; ++j) {
            const std::string s = std::to_string(j + 1);
            // The rows keep bare c_str pointers, so the strings must neither die nor move before
            // the comparison. Growing the vector would move them, and a short string carries its
            // characters inside itself. The loops add 8 texts in each of 6 passes, 48 in all,
            // which fits the 64 reserved; more rows may need a larger reservation.
            static std::vector<std::string> names; // owns the texts for the table
            names.reserve(64);
            auto keep = [](std::string X) { return names.emplace_back(std::move(X)).c_str(); };
            // Amounts alternate between the oscillators: 106, 108 and 110 belong to the first,
            // 107, 109 and 111 to the second.
            rows.push_back({106 + 2 * j + o, keep("Mod" + n + "." + s + "Amt"), 75, -1502, 1502, -1000, 1000, 3, 1000,
                            1, o == 0 ? 36 : 98, 8 + 39 * j, 0, 1, keep("M" + n + "-" + s), 0});
            // Envelope amounts are grouped by oscillator instead of alternating. Oscillator 1 has
            // 112 to 114 for envelope 1 and 115 to 117 for envelope 2; oscillator 2 follows with
            // 118 to 120 and 121 to 123.
            rows.push_back({(o == 0 ? 112 : 118) + j, keep("Mod" + n + "." + s + "Env1"), 75, -1502, 1502, -128, 127, 4,
                            1000, 23, o == 0 ? 34 : 98, 144 + 54 * j, 0, 0, keep(n + "-" + s + " Env1"), 0});
            rows.push_back({(o == 0 ? 115 : 121) + j, keep("Mod" + n + "." + s + "Env2"), 75, -1502, 1502, -128, 127, 4,
                            1000, 23, o == 0 ? 34 : 98, 306 + 54 * j, 0, 0, keep(n + "-" + s + " Env2"), 0});
            // The LFO amounts alternate again, from 124 for oscillator 1 with LFO 1 to 129 for
            // oscillator 2 with LFO 3.
            rows.push_back({124 + 2 * j + o, keep("Mod" + n + "LFO" + s), 75, -1502, 1502, -1000, 1000, 5, 0, 23,
                            o == 0 ? 34 : 98, 468 + 54 * j, 0, 0, keep("M" + n + "-LFO" + s), 0});
        }
    }
    const std::vector<Row> fixed = {
        {130, "Mod1.*Abs", 11, 0, 1, 0, 1, 0, 1, 25, 62, 144, 0, 0, "M1-Abs", 0},
        {131, "Mod2.*Abs", 11, 0, 1, 0, 1, 0, 1, 25, 126, 144, 0, 0, "M2-Abs", 0},
        {132, "Mod1.*LFOAbs", 11, 0, 1, 0, 1, 0, 1, 25, 62, 198, 0, 0, "M1-LFOAbs", 0},
        {133, "Mod2.*LFOAbs", 11, 0, 1, 0, 1, 0, 1, 25, 126, 198, 0, 0, "M2-LFOAbs", 0},
        {134, "MaxPhase", 46, 100, 320, 100, 320, 0, 100, 1, 36, 636, 0, 1, "MaxPhs", 0},
        {135, "PhaseDiff", 46, 100, 640, 100, 640, 0, 100, 1, 98, 636, 0, 1, "PhsDiff", 0},
        {143, "Osc1ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 43, 130, 34, 0, "Scale", 1},
        {144, "Osc1RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 58, 130, 34, 0, "RootKey", 1},
        {145, "Osc2ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 43, 130, 34, 0, "Scale", 2},
        {146, "Osc2RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 58, 130, 34, 0, "RootKey", 2},
        {735, "KeyToFM", 83, -1000, 1000, -1000, 1000, 0, -250, 23, 2, 356, 34, 0, "Key->FM", 0},
        {736, "FMAmt", 75, -1502, 1502, -1502, 1502, 0, 1000, 23, 2, 256, 34, 0, "FM-Amt", 0},
        {744, "Osc1VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 220, 34, 0, "VMod+", 1},
        {745, "Osc2VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 220, 34, 0, "VMod+", 2},
    };
    rows.insert(rows.end(), fixed.begin(), fixed.end());
    // The index is used on the panel list below, so a negative one has to end the test here.
    ASSERT_GE(c.ModPanel, 0);
    // The last column of a row picks its panel from this list: 0 is the modulator page, 1 and 2
    // are the oscillators' own panels. That is why the scale and root key rows of both oscillators
    // can share one position.
    zrp_test::ExpectOwnRows(c, std::vector<Row>(std::begin(rows), std::end(rows)),
                            {c.ModPanel, c.OscUi[0].Osc, c.OscUi[1].Osc});
    EXPECT_EQ(c.ParamInfo(106).Hint, "Amplitude to apply to modulation waveform");
    EXPECT_EQ(c.ParamInfo(121).Hint, "Amount of envelope to apply to modulator");
    EXPECT_EQ(c.ParamInfo(129).Hint, "Amount of LFO to apply to modulator");
    EXPECT_EQ(c.ParamInfo(131).Hint, "Use only absolute values of modulator amplitudes");
    EXPECT_EQ(c.ParamInfo(133).Hint, "Use only absolute values of LFO output");
    EXPECT_EQ(c.ParamInfo(134).Hint, "Maximum phase - sort of sync adjustment");
    EXPECT_EQ(c.ParamInfo(135).Hint, "Phase Difference - sort of sync adjustment");
    EXPECT_EQ(c.ParamInfo(146).Hint, "Osc2 Root Key");
    EXPECT_EQ(c.ParamInfo(745).Hint, "Base of VMod apply for osc amp.");
    EXPECT_EQ(c.ParamInfo(736).Hint, "");

    // Every index is declared but the unused run 746..776.
    for (int32_t i = 10; i < c.ParameterCount; ++i)
        EXPECT_EQ(c.ParamInfo(i).Name.empty(), i >= 746 && i <= 776) << i;

    struct RoleAt {
        int32_t Role, Param;
    };
    // Roles of one group need not have neighbouring parameters. Filter 1 starts at 37, but its
    // role 10 is at 162, and envelope 2 has its release at 24 and its amp role at 105. A parameter
    // therefore has to be found through the map and not by adding a role offset.
    for (RoleAt k : {RoleAt{kRoleGain, 10},        {kRoleBendRange, 16},        {kRoleEnv2 + kEnvRelease, 24},
                     {kRoleFilter1, 37},           {kRoleFilter2 + 9, 56},      {kRoleLfo1 + 11, 68},
                     {kRolePitchMethod, 73},       {kRoleEnv1 + kEnvAmp, 104},  {kRoleEnv2 + kEnvAmp, 105},
                     {kRoleEnv1 + kEnvCurve, 136}, {kRoleEnv2Delay, 140},       {kRoleEnv2 + kEnvScaleTo, 142},
                     {kRoleLfo1Timing, 147},       {kRoleLfo1Timing + 14, 161}, {kRoleFilter1 + 10, 162},
                     {kRoleFilter2 + 19, 181},     {kRoleShaper + 7, 185},      {kRoleMatrix1On, 186},
                     {kRoleMatrix1Rows + 65, 252}, {kRoleEnv1Speed, 683},       {kRoleKeyVol, 728},
                     {kRoleVelSpd, 730},           {kRoleXnnMode, 731},         {kRoleOscXFade, 734},
                     {kRoleEnvContAmt, 737},       {kRoleLegatoMode, 743},      {kRoleOscEnvGlobal + 2, 777},
                     {kRoleOscEnvs, 779},          {kRoleOscEnvs + 29, 808}})
        EXPECT_EQ(c.Roles.ParamOf(k.Role), k.Param) << k.Role;
    // Two envelopes of 15 roles fill 30 places, 779 to 808, so the first role of a third envelope
    // has no parameter.
    EXPECT_EQ(c.Roles.ParamOf(kRoleOscEnvs + 30), -1);
    EXPECT_EQ(c.Roles.OscEnvCount(), 2);
    EXPECT_EQ(c.RoleIndex(0), 253);
    EXPECT_EQ(c.RoleIndex(157), 704);
    EXPECT_EQ(c.RoleParam[0], 391);
    EXPECT_EQ(c.RoleParam[314], 727);
    EXPECT_EQ(c.RoleParam[316], 733);
    // This block begins right after the last oscillator envelope parameter, 808.
    EXPECT_EQ(c.Seq64RoleIndex(0), 809);
    EXPECT_EQ(c.Seq64RoleIndex(synth::Seq64Role(0, 0)), 1296);
    // The last role lands on 1664, the highest index with a ParameterCount of 1665.
    EXPECT_EQ(c.Seq64RoleIndex(synth::Seq64Role(0, synth::kSeq64RolesPerSeq - 1)), 1664);
    c.PrepareEditor(); // a second build places nothing anew
    EXPECT_EQ(c.Roles.ParamOf(kRoleEnv1Speed), 683);
    EXPECT_EQ(c.Roles.OscEnvCount(), 2);

    // A matrix row refers to a destination by its position in this list, so the order matters as
    // much as the content. Inserting an entry in the middle would redirect every later one.
    const std::vector<std::pair<int32_t, std::string>> dests = {
        {11, "Tune"},        {31, "Osc1Pitch"},    {27, "Osc1Pan"},        {25, "Osc1Amt"},
        {143, "Osc1Scale"},  {32, "Osc2Pitch"},    {28, "Osc2Pan"},        {26, "Osc2Amt"},
        {145, "Osc2Scale"},  {39, "Flt1-C"},       {40, "Flt1-Q"},         {41, "F1t1-B"},
        {42, "Flt1-Env1"},   {43, "Flt1-Env2"},    {44, "Flt1-LFO1"},      {45, "Flt1-LFO2"},
        {46, "Flt1-LFO3"},   {163, "RFlt1-C"},     {164, "RFlt1-Q"},       {165, "RF1t1-B"},
        {166, "RFlt1-Env1"}, {167, "RFlt1-Env2"},  {168, "RFlt1-LFO1"},    {169, "RFlt1-LFO2"},
        {170, "RFlt1-LFO3"}, {49, "Flt2-C"},       {50, "Flt2-Q"},         {51, "Flt2-B"},
        {52, "Flt2-Env1"},   {53, "Flt2-Env2"},    {54, "Flt2-LFO1"},      {55, "Flt2-LFO2"},
        {56, "Flt2-LFO3"},   {173, "RFlt2-C"},     {174, "RFlt2-Q"},       {175, "RFlt2-B"},
        {176, "RFlt2-Env1"}, {177, "RFlt2-Env2"},  {178, "RFlt2-LFO1"},    {179, "RFlt2-LFO2"},
        {180, "RFlt2-LFO3"}, {70, "ShapeA"},       {182, "RShapeA"},       {57, "LFO1-FRQ"},
        {59, "LFO1-Amp"},    {61, "LFO2-Frq"},     {63, "LFO2-Amp"},       {65, "LFO3-Frq"},
        {67, "LFO3-Amp"},    {258, "Seq1Gate"},    {259, "Seq1Lvl"},       {261, "Seq1Pitch"},
        {327, "Seq2Gate"},   {328, "Seq2Lvl"},     {330, "Seq2Pitch"},     {106, "M1-1"},
        {108, "M1-2"},       {110, "M1-3"},        {107, "M2-1"},          {109, "M2-2"},
        {111, "M2-3"},       {112, "M1ENV1"},      {115, "M1ENV2"},        {113, "M2ENV1"},
        {116, "M2ENV2"},     {114, "M3ENV1"},      {117, "M3ENV2"},        {118, "2M1ENV1"},
        {121, "2M1ENV2"},    {119, "2M2ENV1"},     {122, "2M2ENV2"},       {120, "2M3ENV1"},
        {123, "2M3ENV2"},    {124, "1MLFO1"},      {126, "1MLFO2"},        {128, "1MLFO3"},
        {125, "2MLFO1"},     {127, "2MLFO2"},      {129, "2MLFO3"},        {134, "MAXPHASE"},
        {135, "PHASEDIFF"},  {255, "Seq1Len"},     {256, "Seq1LenF"},      {257, "Seq1Swing"},
        {262, "Seq1Glide"},  {275, "Seq1GateOn"},  {273, "Seq1GateOff"},   {272, "Seq1StepLevel"},
        {324, "Seq2Len"},    {325, "Seq2LenF"},    {326, "Seq2Swing"},     {331, "Seq2Glide"},
        {344, "Seq2GateOn"}, {342, "Seq2GateOff"}, {341, "Seq2StepLevel"}, {141, "Env1ScaleTo"},
        {683, "Env1Speed"},  {17, "Env1Attack"},   {18, "Env1Decay"},      {19, "Env1Sustain"},
        {20, "Env1Release"}, {142, "Env2ScaleTo"}, {684, "Env2Speed"},     {140, "Env2Delay"},
        {21, "Env2Attack"},  {22, "Env2Decay"},    {23, "Env2Sustain"},    {24, "Env2Release"},
        {734, "XFade"},      {736, "FM-Amt"},
    };
    const auto& list = c.Roles.Dests(1);
    // One more than the table, because the list opens with "---" at position 0; the loop below
    // compares at i + 1 for the same reason.
    ASSERT_EQ(list.size(), dests.size() + 1);
    EXPECT_EQ(list[0].Name, "---");
    for (size_t i = 0; i < dests.size(); ++i) {
        EXPECT_EQ(list[i + 1].Param, dests[i].first) << i;
        EXPECT_EQ(list[i + 1].Name, dests[i].second) << i;
    }
    // The page of its own in the oscillator notebook.
    const TSPThemeGUIPanel* mod = c.Panels[size_t(c.ModPanel)];
    EXPECT_EQ(mod->Caption, "Modulator Parameters");
    EXPECT_EQ(mod->Height, 160);
    EXPECT_EQ(mod->PageIndex, 2);
    ASSERT_NE(c.ModButton, nullptr);
    EXPECT_EQ(c.ModButton->Caption, "Mod");
    // The button and the panel carry the same page index, 2, which ties one to the other.
    EXPECT_EQ(c.ModButton->PageIndex, 2);
}

TEST(Sablet, PlaysANoteTheSameTwiceWithoutAllocating)
{
    zrp_test::ExpectPlaysTheSameTwice<TSabletCard>(SabletRizudUdivMain);
}

TEST(Sablet, InlineSinesReadAsTheOscillatorDoes)
{
    for (const zrp_test::SineTwinCase c : zrp_test::SineTwinCases()) {
        for (float abs : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << c.Rate << " Hz, wide " << c.Wide << ", abs " << abs);
            // Both runs differ in InlineSine alone, so any difference in the samples comes from
            // the choice of sine path.
            auto play = [abs, c](bool Inline) {
                Rig r(SabletRizudUdivMain, 4, c.Rate);
                r.C->InlineSine = Inline;
                r.C->WideSines = c.Wide;
                r.C->SetParameter(130, abs);
                // Moves the wrap away from its default of 100, so that the two paths are also
                // compared with a changed phase range.
                r.C->SetParameter(kSabletPhaseDiff, 180);
                return r.Play(45, 100);
            };
            const std::vector<float> a = play(true);
            // Two silent renderings would be equal as well, so there has to be sound first.
            EXPECT_GT(Energy(a), 1.0);
            // Exact equality, not a tolerance: the two paths have to agree to the last bit.
            EXPECT_EQ(a, play(false));
        }
    }
}

// A note held past its attack, oscillator 2 silent, both waves sines.
struct HeldNote {
    // The settings go in before the note starts, so the voice sounds with them from its first
    // sample. V points into the card held by R and stays null if no voice sounds the key, which is
    // why the tests assert it before use.
    explicit HeldNote(std::initializer_list<std::pair<int32_t, float>> Settings)
    {
        R.C->SetParameter(26, 0); // oscillator 2's amount
        for (auto [p, v] : Settings)
            R.C->SetParameter(p, v);
        R.Play(Key, 300);
        V = R.Sounding<TSabletVoice>(Key);
    }
    // Key 57 is the A at 220 Hz, the figure the period check relies on.
    static constexpr int16_t Key = 57;
    Rig R{SabletRizudUdivMain};
    TSabletVoice* V = nullptr;
};

TEST(Sablet, WarpAndWrapCases)
{
    // All amounts 0: t is 0 after the first stage, so a square reads its first value throughout.
    {
        HeldNote h({{106, 0}, {108, 0}, {110, 0}, {29, 5}});
        ASSERT_NE(h.V, nullptr);
        const std::vector<float> x = h.R.Stage(*h.V);
        // Rules out a constant zero, which would pass the comparison below without the square
        // being read at all.
        EXPECT_GT(std::fabs(x[0]), 0.01f);
        for (float v : x)
            EXPECT_EQ(v, x[0]);
    }
    // "PhaseDiff" 200: the wrap goes from 1 back to -1, the increment doubles (one octave up)
    // and the output repeats after Q / increment samples, the period of the note.
    {
        // Both notes share the same envelope amounts and differ only in "PhaseDiff", 100 by
        // default against 200.
        HeldNote plain({{112, 400}, {115, 0}}), twice({{kSabletPhaseDiff, 200}, {112, 400}, {115, 0}});
        ASSERT_NE(plain.V, nullptr);
        ASSERT_NE(twice.V, nullptr);
        EXPECT_NEAR(twice.V->Inc[0] / plain.V->Inc[0], 2.0f, 0.002f);
        // The phase travels a distance of 2 per cycle, from -1 to 1, so a cycle lasts 2 /
        // increment samples. At 220 Hz and 44100 samples per second that is about 200.45.
        const float period = 2.0f / twice.V->Inc[0];
        EXPECT_NEAR(period, 44100.0f / 220.0f, 0.5f);
        std::vector<float> x;
        // The joined blocks have to be longer than one period. If they were not, nothing would be
        // compared, and the final check would fail on 0 < 0.
        for (int32_t b = 0; b < 12; ++b) {
            const std::vector<float> s = twice.R.Stage(*twice.V);
            x.insert(x.end(), s.begin(), s.end());
            EXPECT_GE(twice.V->Phase[0], -1.0f);
            EXPECT_LT(twice.V->Phase[0], 1.0f);
        }
        // Compared a period later, between the two samples around it.
        const size_t lag = size_t(period);
        // The period is no whole number: 200.45 splits into a lag of 200 and a fraction of about
        // 0.45.
        const float frac = period - float(lag);
        double diff = 0, energy = 0;
        for (size_t i = 0; i + lag + 1 < x.size(); ++i) {
            // Linear interpolation between the two samples around the exact period. Without it,
            // the rounding of the lag would count as a difference.
            const float later = x[i + lag] + frac * (x[i + lag + 1] - x[i + lag]);
            diff += std::fabs(later - x[i]);
            energy += std::fabs(x[i]);
        }
        // The summed difference is measured against the summed signal, so the limit of a tenth
        // holds at any output level.
        EXPECT_LT(diff, 0.1 * energy);
    }
    // Modulation driving both limits to -1 or below leaves them at 0.01: a high note whose
    // increment exceeds that still wraps below the limit at every sample.
    {
        Rig r(SabletRizudUdivMain);
        r.Play(120, 20);
        auto* v = r.Sounding<TSabletVoice>(120);
        ASSERT_NE(v, nullptr);
        // An increment above 0.05 is more than five times the lowest limit of 0.01, so taking the
        // limit off once per sample would not bring the phase back into range.
        ASSERT_GT(v->Inc[0], 0.05f);
        r.C->State->ModAccumulator[kSabletMaxPhase] = -3.0f;
        r.C->State->ModAccumulator[kSabletPhaseDiff] = -3.0f;
        // Fifty blocks give an error time to build up; the phase has to lie in 0 to 0.01 after
        // each of them.
        for (int32_t b = 0; b < 50; ++b) {
            for (float x : r.Stage(*v))
                ASSERT_TRUE(std::isfinite(x));
            ASSERT_LT(v->Phase[0], 0.01f);
            ASSERT_GE(v->Phase[0], 0.0f);
        }
    }
    // Out-of-range wrap limits are clamped to pi and 2 pi.
    {
        Rig r(SabletRizudUdivMain);
        // Both parameters count in hundredths: 320 means 3.2, just above pi, and 640 means 6.4,
        // just above 2 pi. The tops of both ranges are therefore cut slightly.
        r.C->SetParameter(kSabletMaxPhase, 320);
        r.C->SetParameter(kSabletPhaseDiff, 640);
        EXPECT_FLOAT_EQ(r.C->MaxPhase, kPiF);
        EXPECT_FLOAT_EQ(r.C->PhaseDiff, kTwoPiF);
    }
}

TEST(Sablet, StagesAgreeWithAModelWithAndWithoutTheAbsoluteValue)
{
    // The expected samples come from a model that runs in Python, so this test depends on an
    // interpreter with numpy.
    TLV_NEED(zrp_test::HaveNumpy(), "python3 with numpy");
    for (int32_t abs : {1, 0}) {
        SCOPED_TRACE(abs);
        HeldNote h({{130, float(abs)}, {134, 180}, {135, 150}, {112, 600}});
        ASSERT_NE(h.V, nullptr);
        h.R.Stage(*h.V); // the gain ramps settle at their targets
        const TSabletVoice& v = *h.V;
        // Equal start and stored gain show that the ramp has ended, so a single gain figure
        // describes the whole block to the model.
        ASSERT_EQ(v.Gain[0].Start, v.Gain[0].Stored);
        // The phase has to be read before Stage runs again below, since that call moves it on. The
        // model then begins at the same phase as the voice.
        std::string config = "card 0\nphase " + Num(v.Phase[0]) + "\ninc " + Num(v.Inc[0]) + "\nd";
        // The modulation level follows the key, with 60 as the neutral one. Key 57 lies 3 below,
        // so the factor is 1 - 0.05 * KeyToFM.
        const float H = h.R.C->FMLevel * (1.0f + (float(HeldNote::Key) - 60.0f) / 60.0f * h.R.C->KeyToFM);
        for (int32_t j = 0; j < 3; ++j)
            config += " " + Num(H * v.Warp[0][size_t(j)]);
        // The limits are taken from the card's own fields and not from the 180 and 150 set above,
        // so the model gets the values the stage uses.
        config += "\nabs " + std::to_string(abs) + "\nP " + Num(h.R.C->MaxPhase) + "\nQ " + Num(h.R.C->PhaseDiff) +
                  "\ngain " + Num(v.Gain[0].Stored) + "\n";
        zrp_test::ExpectModel(h.R.Stage(*h.V), config);
    }
}

TEST(Sablet, ANoteRestartsBothPhasesAlsoOnAStolenVoice)
{
    Rig r(SabletRizudUdivMain, 1);
    r.Play(57, 30);
    auto* v = r.Sounding<TSabletVoice>(57);
    ASSERT_NE(v, nullptr);
    // The phase has to have moved first, or the zero expected after the second note would prove
    // nothing.
    EXPECT_NE(v->Phase[0], 0.0f);
    r.On(64); // steals the only voice while it sounds
    // The same voice object now sounds key 64, which shows that the voice was stolen and not a
    // second one started.
    ASSERT_EQ(r.Sounding<TSabletVoice>(64), v);
    // Nothing is rendered between the new note and this check, so it sees the phases exactly as
    // the note start left them.
    EXPECT_EQ(v->Phase[0], 0.0f);
    EXPECT_EQ(v->Phase[1], 0.0f);
}

TEST(Sablet, OldProgramsAreUpgradedStepByStep)
{
    zrp_test::ExpectUpgrades<TSabletCard>(SabletRizudUdivMain, 144, kSabletKeyToFM, kSabletVModX + 1, 741);
}

TEST(Sablet, ChunksRoundTripOldOnesMoveTheLateBlockAndDamageChangesNothing)
{
    // 809 and 1296 are where the two late parameter runs begin, 900 lies between them and 1664 is
    // the card's last parameter.
    zrp_test::ExpectProgramChunks<TSabletCard>(SabletRizudUdivMain, "Sablet", 737, {809, 900, 1296, 1664}, 71);
}

TEST(Sablet, RandomizeWithASeedIsPinnedAndResetsTakeTheirGroups)
{
    Rig r(SabletRizudUdivMain);
    TSabletCard& c = *r.C;
    TRandomizeSettings none;
    none.FMMode = -1;
    c.SetParameter(106, 300);
    c.Randomize(none);
    // The value is kept in normalized form, so reading it back may differ from 300 by a rounding
    // error.
    EXPECT_NEAR(c.GetParameter(106), 300, 0.5);
    auto values = [&] {
        std::vector<int32_t> v;
        // Collects the 30 modulator parameters, 106 to 135, in index order: the first six are the
        // modulation amounts and the last is "PhaseDiff".
        for (int32_t p = kSabletWarpAmt; p <= kSabletPhaseDiff; ++p)
            v.push_back(c.GetParameterInt(p));
        return v;
    };
    TRandomizeSettings s;
    s.FMMode = 0;
    std::vector<std::vector<int32_t>> runs;
    for (uint32_t seed : {1u, 2u, 3u}) {
        c.SetSeed(seed);
        c.Randomize(s);
        runs.push_back(values());
        // The second draw starts from the parameter values the first one left. Equal results show
        // that a draw depends on the seed and not on what was set before.
        c.SetSeed(seed);
        c.Randomize(s);
        EXPECT_EQ(values(), runs.back());
        const std::vector<int32_t>& v = runs.back();
        for (size_t i = 0; i < 6; ++i) // amounts within +-2.5 linear
            EXPECT_LE(std::fabs(LevelToLin(float(v[i]) * 0.001f)), 2.5f + 1e-3f);
        // "PhaseDiff" runs from 100 to 640, so 0.3 of its range ends at 100 + 0.3 * 540 = 262.
        EXPECT_LE(v.back(), 262); // "PhaseDiff" at most 0.3 of its range
    }
    // Without this, a card that ignored its seed would pass the repeat check above.
    EXPECT_NE(runs[0], runs[1]);
    c.SetSeed(7);
    c.Randomize(s);
    // Exact values for seed 7. Adding, removing or reordering a single draw shifts those after it,
    // so this fails even when every range is still kept. The four ones near the end are the
    // absolute value switches, 130 to 133.
    EXPECT_EQ(values(),
              (std::vector<int32_t>{-850, 854, -791, -635, 932, 822, 952, -820, 587, -850, 75, -931, -936, -694, -847,
                                    -954, 0,   540,  0,    0,   0,   0,   0,    0,   1,    1,  1,    1,    100,  100}));

    for (int32_t p : {25, 80, 144, 734, 110, 135})
        c.SetParameterNormalized(p, 0.9f);
    // Group 4 covers the modulator page: 110 returns to 1000 and 135 to 100, while the oscillator
    // amount at 25 keeps its 0.9.
    c.ResetParameterGroup(4);
    EXPECT_EQ(c.GetParameterInt(110), 1000);
    EXPECT_EQ(c.GetParameterInt(135), 100);
    EXPECT_NE(c.GetParameterNormalized(25), c.ParamInfo(25).DefaultValue);
    // Comes after group 4 on purpose, since the check that 25 was left alone only means something
    // before this reset takes it back to its default.
    c.ResetParameterGroup(0);
    for (int32_t p : {25, 80, 144, 734})
        EXPECT_EQ(c.GetParameterNormalized(p), c.ParamInfo(p).DefaultValue) << p;
}

} // namespace

// Stands after the unnamed namespace and still finds TSabletCard, because the using directive
// inside it also applies to the rest of the file.
TEST(Sablet, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    // Each pair joins a starting point with the pinned result of the upgrade. Entries 20, 23 and
    // 25 share one pin, so all three are expected to end in the same result, while 26 has its own.
    // A pin that changes means that stored programs would load differently.
    zrp_test::ExpectUpgradePins<TSabletCard>(SabletRizudUdivMain, {{4, 14225438839863270325u},
                                                                   {11, 15431623791952358981u},
                                                                   {18, 5817630280818772900u},
                                                                   {20, 8762821066549888605u},
                                                                   {23, 8762821066549888605u},
                                                                   {25, 8762821066549888605u},
                                                                   {26, 10510349866761963016u}});
}
