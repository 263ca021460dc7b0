#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cards/zrp/vurorar_card.h"
#include "cards/zrp/zrp_family.h"
#include "dsp/param_name_tables.h"
#include "require_tools.h"
#include "support/fm_card_rig.h"
#include "test_files.h"

namespace {

using namespace zrp;
using Rig = zrp_test::FMCardRig<TVURorarCard>;
using zrp_test::Energy;
using Row = zrp_test::OwnRow;

TEST(VURorar, ParametersRolesAndDestinationsSitAtTheirStoredIndexes)
{
    Rig r(VURorarRizudUdivMain);
    TVURorarCard& c = *r.C;
    EXPECT_EQ(kVURorarLibraryName, "UCFMSYNTH1LIB.DLL");
    EXPECT_EQ(c.EffectName, "VURorar");
    EXPECT_EQ(c.VendorString, "Brenmoor");
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "UCsY");
    EXPECT_EQ(c.ParameterCount, 1679);
    EXPECT_EQ(c.HelpContext, 1321);
    EXPECT_EQ(c.RandomizeMenuFlags, 31u);
    EXPECT_EQ(c.ResetGroupFlags, 47u);
    EXPECT_EQ(c.LegacyParameterCount, 129);
    EXPECT_EQ(c.EditorWidth, 784);
    EXPECT_EQ(c.EditorHeight, 591);

    // Panels: 0 the oscillator-envelope panel, 1 and 2 the oscillator panels given per call.
    const Row first[] = {
        {134, "OSC1ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 42, 130, 34, 0, "Scale", 1, 0},
        {135, "OSC1RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 56, 130, 34, 0, "RootKey", 1, 0},
        {139, "OSC3RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 56, 130, 34, 0, "RootKey", 2, 0},
        {724, "KeyToUC", 83, -1000, 1000, -1000, 1000, 0, -250, 23, 15, 640, 34, 0, "Key->UC", 0, 0},
        {725, "UCMode", 113, 0, 64, 0, 64, 0, 0, 25, 28, 640, 34, 0, "UC-Mode", 0, 0},
        {726, "UCAmt", 75, -1502, 1502, -1502, 1502, 0, 1000, 23, 2, 640, 34, 0, "UC-Amt", 0, 0},
        {727, "UC2To3", 75, -1502, 1502, -1502, 1502, 0, 0, 23, 41, 640, 34, 0, "2->3", 0, 0},
        {728, "UC3To2", 75, -1502, 1502, -1502, 1502, 0, 0, 23, 54, 640, 34, 0, "3->2", 0, 0},
        {730, "Osc1WaveBank", 107, 0, 256, 0, 256, 0, 0, 25, 2, 218, 34, 0, "Bank", 1, 0},
        {732, "Osc3WaveBank", 107, 0, 256, 0, 256, 0, 0, 25, 2, 218, 34, 0, "Bank", 2, 0},
        {743, "Osc1VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 308, 34, 0, "VMod+", 1, 0},
        {745, "Osc3VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 308, 34, 0, "VMod+", 2, 0},
    };
    zrp_test::ExpectOwnRows(c, std::vector<Row>(std::begin(first), std::end(first)),
                            {c.Ui.OE, c.OscUi[0].Osc, c.OscUi[2].Osc});
    const Row second[] = {
        {136, "OSC2ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 42, 130, 34, 0, "Scale", 1, 0},
        {137, "OSC2RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 56, 130, 34, 0, "RootKey", 1, 0},
        {731, "Osc2WaveBank", 107, 0, 256, 0, 256, 0, 0, 25, 2, 218, 34, 0, "Bank", 1, 0},
        {744, "Osc2VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 308, 34, 0, "VMod+", 1, 0},
    };
    zrp_test::ExpectOwnRows(c, std::vector<Row>(std::begin(second), std::end(second)),
                            {c.Ui.OE, c.OscUi[1].Osc, c.OscUi[1].Osc});
    // The third root key keeps the hint it was stored with.
    EXPECT_EQ(c.ParamInfo(139).Hint, "Osc1 Root Key");
    EXPECT_EQ(c.ParamInfo(730).Hint, "Osc wavebank select.");

    for (int32_t i = 746; i <= 775; ++i)
        EXPECT_TRUE(c.ParamInfo(i).Name.empty()) << i;
    EXPECT_EQ(c.ParamInfo(25).Name, "OSC1 Amount");
    EXPECT_EQ(c.ParamInfo(42).Name, "Osc3 Tune Diatonic");
    EXPECT_EQ(c.ParamInfo(124).Name, "OSC3->ENV2");

    struct RoleAt {
        int32_t Role, Param;
    };
    for (RoleAt k : {RoleAt{kRoleGain, 10},
                     {kRoleEnv2 + kEnvRelease, 24},
                     {kRoleFilter1, 43},
                     {kRoleFilter2 + 9, 62},
                     {kRoleLfo1, 63},
                     {kRoleShaper + 3, 78},
                     {kRolePitchMethod, 79},
                     {kRoleEnv1 + kEnvAmp, 125},
                     {kRoleEnv2 + kEnvAmp, 126},
                     {kRoleEnv1 + kEnvCurve, 127},
                     {kRoleEnv2 + kEnvCurve, 128},
                     {kRoleEnv1 + kEnvScaleBy, 129},
                     {kRoleEnv2 + kEnvScaleBy, 130},
                     {kRoleEnv2Delay, 131},
                     {kRoleEnv1 + kEnvScaleTo, 132},
                     {kRoleEnv2 + kEnvScaleTo, 133},
                     {kRoleLfo1Timing, 140},
                     {kRoleLfo1Timing + 14, 154},
                     {kRoleFilter1 + 10, 155},
                     {kRoleFilter2 + 19, 174},
                     {kRoleShaper + 7, 178},
                     {kRoleMatrix1On, 179},
                     {kRoleMatrix1Rows + 65, 245},
                     {kRoleEnv1Speed, 676},
                     {kRoleEnv2Speed, 677},
                     {kRoleKeyVol, 721},
                     {kRoleVelSpd, 723},
                     {kRoleOscXFade, 729},
                     {kRoleXnnMode, 733},
                     {kRoleEnvContAmt, 736},
                     {kRoleLegatoMode, 742},
                     {kRoleOscEnvGlobal + 2, 776},
                     {kRoleOscEnvGlobal + 3, 777},
                     {kRoleOscEnvs, 778},
                     {kRoleOscEnvs + 15, 793},
                     {kRoleOscEnvs + 44, 822}})
        EXPECT_EQ(c.Roles.ParamOf(k.Role), k.Param) << k.Role;
    EXPECT_EQ(c.Roles.OscEnvCount(), 3);
    for (int32_t r0 : {0, 137})
        EXPECT_EQ(c.RoleIndex(r0), 246 + r0);
    for (int32_t r0 : {138, 157})
        EXPECT_EQ(c.RoleIndex(r0), 540 + r0);
    for (int32_t r0 : {0, 291})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 384 + r0);
    for (int32_t r0 : {292, 314})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 406 + r0);
    for (int32_t r0 : {315, 316})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 419 + r0);
    EXPECT_EQ(c.Seq64RoleIndex(0), 823);
    EXPECT_EQ(c.Seq64RoleIndex(synth::Seq64Role(0, 0)), 1310);
    // A second editor build keeps the numbering.
    c.PrepareEditor();
    EXPECT_EQ(c.Roles.OscEnvCount(), 3);
    EXPECT_EQ(c.Roles.ParamOf(kRoleOscEnvs + 44), 822);

    // After the engine's "---": the card's destinations in their stored order.
    const std::vector<std::pair<int32_t, std::string>> dests = {
        {11, "Tune"},           {34, "Osc1Pitch"},      {28, "Osc1Pan"},     {25, "Osc1Amt"},
        {134, "Osc1Scale"},     {35, "Osc2Pitch"},      {29, "Osc2Pan"},     {26, "Osc2Amt"},
        {136, "Osc2Scale"},     {36, "Osc3Pitch"},      {30, "Osc3Pan"},     {27, "Osc3Amt"},
        {138, "Osc3Scale"},     {45, "Flt1-C"},         {46, "Flt1-Q"},      {47, "F1t1-B"},
        {48, "Flt1-Env1"},      {49, "Flt1-Env2"},      {50, "Flt1-LFO1"},   {51, "Flt1-LFO2"},
        {52, "Flt1-LFO3"},      {156, "RFlt1-C"},       {157, "RFlt1-Q"},    {158, "RF1t1-B"},
        {159, "RFlt1-Env1"},    {160, "RFlt1-Env2"},    {161, "RFlt1-LFO1"}, {162, "RFlt1-LFO2"},
        {163, "RFlt1-LFO3"},    {55, "Flt2-C"},         {56, "Flt2-Q"},      {57, "Flt2-B"},
        {58, "Flt2-Env1"},      {59, "Flt2-Env2"},      {60, "Flt2-LFO1"},   {61, "Flt2-LFO2"},
        {62, "Flt2-LFO3"},      {166, "RFlt2-C"},       {167, "RFlt2-Q"},    {168, "RFlt2-B"},
        {169, "RFlt2-Env1"},    {170, "RFlt2-Env2"},    {171, "RFlt2-LFO1"}, {172, "RFlt2-LFO2"},
        {173, "RFlt2-LFO3"},    {76, "ShapeA"},         {175, "RShapeA"},    {63, "LFO1-FRQ"},
        {65, "LFO1-Amp"},       {67, "LFO2-Frq"},       {69, "LFO2-Amp"},    {71, "LFO3-Frq"},
        {73, "LFO3-Amp"},       {251, "Seq1Gate"},      {252, "Seq1Lvl"},    {254, "Seq1Pitch"},
        {320, "Seq2Gate"},      {321, "Seq2Lvl"},       {323, "Seq2Pitch"},  {248, "Seq1Len"},
        {249, "Seq1LenF"},      {250, "Seq1Swing"},     {255, "Seq1Glide"},  {268, "Seq1GateOn"},
        {266, "Seq1GateOff"},   {265, "Seq1StepLevel"}, {317, "Seq2Len"},    {318, "Seq2LenF"},
        {319, "Seq2Swing"},     {324, "Seq2Glide"},     {337, "Seq2GateOn"}, {335, "Seq2GateOff"},
        {334, "Seq2StepLevel"}, {132, "Env1ScaleTo"},   {676, "Env1Speed"},  {17, "Env1Attack"},
        {18, "Env1Decay"},      {19, "Env1Sustain"},    {20, "Env1Release"}, {133, "Env2ScaleTo"},
        {677, "Env2Speed"},     {131, "Env2Delay"},     {21, "Env2Attack"},  {22, "Env2Decay"},
        {23, "Env2Sustain"},    {24, "Env2Release"},    {729, "XFade"},
    };
    const auto& list = c.Roles.Dests(1);
    ASSERT_EQ(list.size(), dests.size() + 1);
    for (size_t i = 0; i < dests.size(); ++i) {
        EXPECT_EQ(list[i + 1].Param, dests[i].first) << i;
        EXPECT_EQ(list[i + 1].Name, dests[i].second) << i;
    }
}

TEST(VURorar, AnglesWrapAt320DegreesInModesOneToThreeAndAt360Otherwise)
{
    struct Case {
        float degrees;
        int32_t mode;
        float want;
    };
    for (const Case k : {Case{100.0f, 1, 100.0f}, Case{319.0f, 2, 319.0f}, Case{321.0f, 3, 1.0f},
                         Case{330.0f, 0, 330.0f}, Case{361.0f, 0, 1.0f}, Case{361.0f, 4, 1.0f},
                         Case{-330.0f, 1, -10.0f}, Case{-330.0f, 0, -330.0f}, Case{700.0f, 1, 60.0f}}) {
        SCOPED_TRACE(std::to_string(k.degrees) + " in mode " + std::to_string(k.mode));
        EXPECT_NEAR(WrapUnitCircleAngle(k.degrees, k.mode), k.want, 1e-3);
    }
    // An angle too large for whole turns to be counted still wraps into one turn.
    for (float huge : {3.0e9f, -3.0e9f, 1.0e30f}) {
        const float w = WrapUnitCircleAngle(huge, 1);
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_LE(std::fabs(w), 320.0f);
    }
    // Just below the wrap the nearest whole angle already counts as a turn.
    EXPECT_NEAR(WrapUnitCircleAngle(319.6f, 1), -0.4f, 1e-3);
}

TEST(VURorar, EveryModePlaysAndOscillatorOneIsHeardOnlyInModesTwoAndThree)
{
    for (int32_t mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        Rig r(VURorarRizudUdivMain);
        r.C->SetParameter(kVURorarUCMode, float(mode));
        const std::vector<float> out = r.Play(57, 200);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(Energy(out), 0.0);
    }
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Rig r(VURorarRizudUdivMain);
        r.C->SetParameter(kVURorarUCMode, float(mode));
        r.C->SetParameter(26, 0.0f); // oscillators 2 and 3 silent
        r.C->SetParameter(27, 0.0f);
        const std::vector<float> out = r.Play(57, 200);
        if (mode == 2 || mode == 3)
            EXPECT_GT(Energy(out), 0.0);
        else
            EXPECT_EQ(Energy(out), 0.0);
    }
}

// A note held past its attack with the stage's ramps settled; the model's view of the next
// sub-block.
struct HeldNote {
    explicit HeldNote(const std::vector<std::pair<int32_t, float>>& Settings)
    {
        for (auto [p, v] : Settings)
            R.C->SetParameter(p, v);
        R.Play(Key, 300);
        V = R.Sounding<TVURorarVoice>(Key);
        if (V)
            for (int32_t b = 0; b < 100; ++b)
                R.Stage(*V);
    }
    std::string Config() const
    {
        const TVURorarCard& c = *R.C;
        std::string s = "mode " + std::to_string(c.UCMode) + "\nU " + zrp_test::Num(c.UCAmount) + "\nX23 " +
                        zrp_test::Num(c.X23) + "\nX32 " + zrp_test::Num(c.X32) + "\nK " + zrp_test::Num(c.KeyToUC) +
                        "\nkey " + std::to_string(V->SoundingKey);
        const char* fields[] = {"phase", "inc", "units", "bound", "wrap"};
        for (int32_t f = 0; f < 5; ++f) {
            s += std::string("\n") + fields[f];
            for (int32_t n = 0; n < 3; ++n) {
                TDSPBaseOscillator& o = *VoiceOsc(*V, n).Osc.Oscillator;
                const float v[] = {o.Phase, o.Increment, o.PhaseUnitsPerCycle(false), o.PhaseBound, o.WrapAmount};
                s += " " + zrp_test::Num(v[f]);
            }
        }
        s += "\namp1 " + zrp_test::Num(VoiceOsc(*V, 0).Osc.Oscillator->Amplitude) + "\nr";
        for (const GainRamp& g : V->Ramp)
            s += " " + zrp_test::Num(g.Stored);
        return s + "\ny3 " + zrp_test::Num(V->LastY3) + "\n";
    }
    static constexpr int16_t Key = 69;
    Rig R{VURorarRizudUdivMain};
    TVURorarVoice* V = nullptr;
};

TEST(VURorar, TheUnitCircleStageAgreesWithAModelOfItsFormulas)
{
    TLV_NEED(zrp_test::HaveNumpy(), "python3 with numpy");
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, float>> Settings;
    };
    const Case cases[] = {
        {"mode 0", {{kVURorarUCMode, 0}}},
        {"mode 1", {{kVURorarUCMode, 1}}},
        {"mode 2", {{kVURorarUCMode, 2}}},
        {"mode 3", {{kVURorarUCMode, 3}}},
        {"mode 4", {{kVURorarUCMode, 4}}},
        {"3 into 2", {{kVURorarUCMode, 1}, {kVURorarUC3To2, 900}}},
        {"2 into 3", {{kVURorarUCMode, 3}, {kVURorarUC2To3, 800}}},
        {"key and amount", {{kVURorarUCMode, 2}, {kVURorarKeyToUC, 600}, {kVURorarUCAmt, 700}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        HeldNote h(k.Settings);
        ASSERT_NE(h.V, nullptr);
        const std::string config = h.Config();
        const std::vector<float> stage = h.R.Stage(*h.V);
        tlv_test::TempDir dir;
        const std::string raw = dir.File("stage.f32"), text = dir.File("stage.txt");
        std::vector<uint8_t> bytes(stage.size() * sizeof(float));
        std::memcpy(bytes.data(), stage.data(), bytes.size());
        tlv_test::WriteFileBytes(raw, bytes);
        tlv_test::WriteFileBytes(text, std::vector<uint8_t>(config.begin(), config.end()));
        std::string report;
        const int rc = tlv_test::RunProgram(
            {tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/zrp/unit_circle_model.py"), text, raw},
            &report);
        EXPECT_EQ(rc, 0) << config << report;
    }
}

// Voices rendered side by side, in lanes, give what each rendered alone through the engine's
// loop gives, with or without the wide vectors: sample for sample in every mode and coupling, at
// each rate, with staggered releases and more voices than one group holds; a wave other than
// the sine renders each voice alone within the group.
TEST(VURorar, VoicesInGroupsRenderAsEachAlone)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, float>> Settings;
    };
    const Case cases[] = {
        {"mode 0", {{kVURorarUCMode, 0}}},
        {"mode 1 with 3 into 2", {{kVURorarUCMode, 1}, {kVURorarUC3To2, 900}}},
        {"mode 2 with key and amount", {{kVURorarUCMode, 2}, {kVURorarKeyToUC, 600}, {kVURorarUCAmt, 700}}},
        {"mode 3 with 2 into 3", {{kVURorarUCMode, 3}, {kVURorarUC2To3, 800}, {kVURorarUC3To2, -500}}},
        {"mode 4", {{kVURorarUCMode, 4}}},
        {"oscillator 2 not a sine", {{kVURorarUCMode, 1}, {32, 3.0f}}},
    };
    const int32_t voices = TVURorarCard::kVoiceGroup + 3;
    for (const int32_t rate : {44100, 48000, 96000})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(rate));
            auto play = [&](bool Grouped, bool Wide) {
                Rig r(VURorarRizudUdivMain, voices, rate);
                r.C->GroupVoices = Grouped;
                r.C->WideLanes = Wide;
                for (auto [p, v] : c.Settings)
                    r.C->SetParameter(p, v);
                r.C->SetParameter(20, -2000); // short releases
                r.Render(2);
                for (int16_t k = 0; k < voices; ++k)
                    r.On(int16_t(36 + 5 * k));
                std::vector<float> out = r.Render(30);
                for (int16_t k = 0; k < voices; k += 2) {
                    TCardMidiEvent e;
                    e.Kind = 128;
                    e.Number = int16_t(36 + 5 * k);
                    r.C->NoteOff(e);
                    const std::vector<float> more = r.Render(7, k % 4 == 0 ? 0 : 1);
                    out.insert(out.end(), more.begin(), more.end());
                }
                const std::vector<float> tail = r.Render(60);
                out.insert(out.end(), tail.begin(), tail.end());
                return out;
            };
            const std::vector<float> grouped = play(true, true);
            EXPECT_GT(Energy(grouped), 1.0);
            EXPECT_EQ(grouped, play(false, true));
            EXPECT_EQ(grouped, play(true, false));
        }
}

TEST(VURorar, AWaveBankChangeSwitchesEveryVoiceAndTheWaveformTextFollows)
{
    Rig r(VURorarRizudUdivMain);
    TVURorarCard& c = *r.C;
    c.SetParameter(31, 0.0f);
    EXPECT_EQ(c.GetWaveformDisplay(31, 0.0f), std::string(WaveListItemName(0, 0)).substr(0, 20));
    EXPECT_EQ(c.GetWaveformDisplay(99, 0.0f), "Undefined!");
    c.SetParameter(kVURorarWaveBank, 1.0f);
    EXPECT_TRUE(c.WaveBankChanged);
    r.Render(1);
    EXPECT_FALSE(c.WaveBankChanged);
    EXPECT_EQ(c.GetWaveformDisplay(31, 0.0f), std::string(WaveListItemName(1, 0)).substr(0, 20));
}

TEST(VURorar, OlderProgramsAreUpgradedAndChunksRoundTrip)
{
    zrp_test::ExpectUpgrades<TVURorarCard>(VURorarRizudUdivMain, 135, kVURorarKeyToUC, kVURorarVModX, 740);
    zrp_test::ExpectProgramChunks<TVURorarCard>(VURorarRizudUdivMain, "VURorar", 736, {776, 823, 1310, 1678}, 94);
}

} // namespace

TEST(VURorar, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    zrp_test::ExpectUpgradePins<TVURorarCard>(VURorarRizudUdivMain, {{4, 5158590506405443613u},
                                                                     {11, 18295837294142076533u},
                                                                     {18, 3631478614809231392u},
                                                                     {20, 12772474920500034206u},
                                                                     {23, 12772474920500034206u},
                                                                     {25, 12772474920500034206u},
                                                                     {26, 6435231335577403599u}});
}
