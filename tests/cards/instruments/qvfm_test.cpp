/*
 * Checks the QVFMSynth2 card, in which two modulators warp the oscillator phases, against the
 * SPSynth2 table, against rules on phase and level, and against a numpy model. The warp cases are
 * a table of functions, each run on a new rig by one test. Several of them change parameters and
 * then read the sounding voice directly, so a note has to be on and at least one block rendered
 * first. The model test captures the state before a block, renders that block and hands both to a
 * Python script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <sstream>

#include "cards/instruments/qvfm_card.h"
#include "require_tools.h"
#include "support/light_rig.h"
#include "test_files.h"

namespace {

using inst::light::TLightVoice2;
using inst::qvfm::TRizudUdivInstrument;
using inst_test::Energy;
using QRig = inst_test::Rig<TRizudUdivInstrument>;

constexpr std::string_view kLibrary = "SPQVFMSYNTH2LIBXVX.DLL";

TEST(QVFMSynth2, KeepsSPSynth2sTableAndAddsItsOwn)
{
    QRig q(kLibrary);
    inst_test::Rig<> two("SPSYNTH2LIB.DLL");
    auto& c = *q.C;
    EXPECT_EQ(c.ParameterCount, 138);
    EXPECT_EQ(two.C->ParameterCount, 104);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "QvF2");
    EXPECT_EQ(c.HelpContext, 1323);
    EXPECT_EQ(c.VoicesParameter, 14);
    // 10..103 are SPSynth2's but for the LFO reset hints and oscillator 1's pitch-LFO amounts.
    for (int32_t i = 10; i < 104; ++i) {
        const TParamInfo &a = c.ParamInfo(i), &b = two.C->ParamInfo(i);
        // The pitch amounts of oscillator 1 sit at every second index from 74 to 78. They alone
        // become bipolar: the minimum drops to -100 and the normalized default moves to 0.5, while
        // the maximum stays.
        const bool reset = i == 60 || i == 64 || i == 68, pitch1 = i == 74 || i == 76 || i == 78;
        EXPECT_EQ(a.Name, b.Name) << i;
        EXPECT_EQ(a.Hint, reset ? "Reset phase of LFO on new note" : b.Hint) << i;
        EXPECT_EQ(a.Kind, pitch1 ? 53 : b.Kind) << i;
        EXPECT_EQ(a.IntMin, pitch1 ? -100 : b.IntMin) << i;
        EXPECT_EQ(a.IntMax, b.IntMax) << i;
        EXPECT_EQ(a.DefaultValue, pitch1 ? 0.5f : b.DefaultValue) << i;
        EXPECT_EQ(a.Randomizable, b.Randomizable) << i;
    }
    // The loop compares two cards with each other; this pins the number itself for a neighbour at
    // an odd index that must not turn bipolar.
    EXPECT_EQ(c.ParamInfo(75).Kind, 59);
    struct Own {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
    };
    const Own own[] = {
        {104, "Amp->Env1", 53, -100, 100, 100}, {105, "Amp->Env2", 53, -100, 100, 0},
        {106, "Mod1.1Amt", 8, -1000, 1000, 75}, {107, "Mod2.1Amt", 8, -1000, 1000, 75},
        {111, "Mod2.3Amt", 8, -1000, 1000, 75}, {112, "Mod1.1Env1", 8, -128, 127, 64},
        {115, "Mod1.1Env2", 8, -128, 127, 64},  {118, "Mod2.1Env1", 8, -128, 127, 64},
        {123, "Mod2.3Env2", 8, -128, 127, 64},  {124, "Mod1LFO1", 8, -1000, 1000, 0},
        {129, "Mod2LFO3", 8, -1000, 1000, 0},   {130, "Mod1.*Abs", 11, 0, 1, 1},
        {133, "Mod2.*LFOAbs", 11, 0, 1, 1},     {134, "MaxPhase", 46, 100, 320, 100},
        {135, "PhaseDiff", 46, 100, 640, 100},  {136, "Env1DB", 11, 0, 1, 1},
        {137, "Env2DB", 11, 0, 1, 1},
    };
    for (const Own& o : own) {
        const TParamInfo& p = c.ParamInfo(o.Index);
        EXPECT_EQ(p.Name, o.Name) << o.Index;
        EXPECT_EQ(p.Kind, o.Kind) << o.Index;
        EXPECT_EQ(p.IntMin, o.Min) << o.Index;
        EXPECT_EQ(p.IntMax, o.Max) << o.Index;
        EXPECT_EQ(c.GetParameterInt(o.Index), o.Default) << o.Index;
        EXPECT_EQ(p.Randomizable, 0) << o.Index;
    }
    EXPECT_EQ(c.ParamInfo(137).Hint.size(), 96u);
}

// What names the case in a failure trace; Run gets a rig with default settings and no note on.
struct WarpCase {
    const char* What;
    std::function<void(QRig&)> Run;
};

// The lowest and highest FM phase of oscillator 1 over Blocks blocks of the sounding voice.
std::pair<float, float> PhaseRange(QRig& R, int32_t Blocks)
{
    // The phase is sampled once per block, after rendering. If no voice sounds, the result is
    // {1e9, -1e9}, which fails the callers' checks that hi exceeds 0.9 or that lo is below -1.5.
    float lo = 1e9f, hi = -1e9f;
    for (int32_t b = 0; b < Blocks; ++b) {
        R.Render(1);
        auto* v = R.Sounding<TLightVoice2>();
        if (!v) break;
        lo = std::min(lo, v->FMPhase[0]);
        hi = std::max(hi, v->FMPhase[0]);
    }
    return {lo, hi};
}

const WarpCase kWarp[] = {
    {"warp amplitudes 0: phase 0 and no tone",
     [](QRig& r) {
         for (int32_t i = 106; i < 112; ++i)
             r.C->SetParameter(i, 0);
         r.On(69);
         const std::vector<float> out = r.Render(20);
         // The card must report sound while the samples are exactly zero: the silence comes from
         // the warps, not from a missing voice.
         EXPECT_TRUE(r.C->OutputSounding);
         EXPECT_EQ(Energy(out), 0.0);
     }},
    {"the defaults follow 0.75 (E1 + E2)",
     [](QRig& r) {
         r.On(60, 100);
         r.Render(7);
         auto* v = r.Sounding<TLightVoice2>();
         ASSERT_NE(v, nullptr);
         // Recomputes the warp amplitudes from the levels the voice has now, so that both sides of
         // the comparison use the same envelope values.
         r.C->UpdateFMControls(*v);
         const float e = 0.75f * (v->Envelope1.Level + v->Envelope2.Level);
         EXPECT_GT(e, 0.0f);
         for (const auto& m : v->WarpAmp)
             for (float a : m)
                 EXPECT_FLOAT_EQ(a, e);
     }},
    {"MaxPhase and PhaseDiff are clamped phase ranges",
     [](QRig& r) {
         auto& c = *r.C;
         // The parameters are in hundredths: 3.2 is cut to pi (3.1416) and 6.4 to twice pi
         // (6.2832). The later value of 100 gives 1.0, which needs no clamping.
         c.SetParameter(inst::qvfm::kMaxPhase, 320);
         c.SetParameter(inst::qvfm::kPhaseDiff, 640);
         EXPECT_FLOAT_EQ(c.PhaseLimit, std::numbers::pi_v<float>);
         EXPECT_FLOAT_EQ(c.PhaseWrap, 2.0f * std::numbers::pi_v<float>);
         c.SetParameter(inst::qvfm::kMaxPhase, 100);
         c.SetParameter(inst::qvfm::kPhaseDiff, 100);
         r.On(69);
         auto [lo, hi] = PhaseRange(r, 40);
         EXPECT_GE(lo, 0.0f);
         EXPECT_LE(hi, 1.0f);
         // A phase stuck at 0 would pass the two bounds above; this one requires it to come close
         // to the limit.
         EXPECT_GT(hi, 0.9f);
     }},
    {"PhaseDiff above MaxPhase wraps to negative phases",
     [](QRig& r) {
         r.C->SetParameter(inst::qvfm::kMaxPhase, 100);
         // With a limit of 1 and a wrap of 3, a phase just past 1 falls to about -2, which is why
         // lo must drop below -1.5.
         r.C->SetParameter(inst::qvfm::kPhaseDiff, 300);
         r.On(69);
         auto [lo, hi] = PhaseRange(r, 40);
         EXPECT_LT(lo, -1.5f);
         EXPECT_LE(hi, 1.0f);
     }},
    {"a table waveform whose step passes PhaseDiff stays finite over a minute",
     [](QRig& r) {
         r.C->SetParameter(r.C->Layout.Waveform(0), 10);
         r.C->SetParameter(r.C->Layout.Env(0, 2), 127);
         r.On(120);
         double sum = 0;
         for (int32_t b = 0; b < 60000; ++b) {
             r.C->Process();
             const float* o = r.C->OutputBlock(0);
             for (int32_t i = 0; i < 2 * r.C->Frames(); ++i)
                 sum += std::fabs(o[i]);
         }
         auto* v = r.Sounding<TLightVoice2>();
         ASSERT_NE(v, nullptr);
         EXPECT_TRUE(std::isfinite(sum));
         EXPECT_TRUE(std::isfinite(v->FMPhase[0]));
     }},
    {"Amp->Env1 100, 0 and -100 give the curved level, 1 and 2 minus it",
     [](QRig&) {
         // Every amount gets a rig of its own, so the three renders start from the same state and
         // can be added sample by sample.
         auto play = [](float Amount) {
             QRig q(kLibrary, 2);
             q.C->SetParameter(104, Amount);
             q.On(60);
             return q.Render(30);
         };
         const std::vector<float> follow = play(100), ignore = play(0), invert = play(-100);
         double worst = 0;
         for (size_t i = 0; i < follow.size(); ++i)
             worst = std::max(worst, double(std::fabs(follow[i] + invert[i] - 2.0f * ignore[i])));
         EXPECT_LT(worst, 1e-5);
         EXPECT_GT(Energy(ignore), Energy(follow) * 1.01);
     }},
};

TEST(QVFMSynth2, WarpCases)
{
    for (const WarpCase& k : kWarp) {
        SCOPED_TRACE(k.What);
        QRig r(kLibrary, 2);
        k.Run(r);
    }
}

// One block of a held note against a numpy model of the three warps: envelopes held at 1, no
// LFOs, filters or shaper, linear curves; the card's increments, warp amplitudes, pan gains and
// voice level go to the model.
TEST(QVFMSynth2, OneBlockMatchesAModelOfTheWarps)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,
             "python3 with numpy");
    QRig r(kLibrary, 1);
    auto& c = *r.C;
    for (int32_t e = 0; e < 2; ++e) {
        c.SetParameter(c.Layout.Env(e, 0), 0);
        c.SetParameter(c.Layout.Env(e, 1), 0);
        c.SetParameter(c.Layout.Env(e, 2), 127);
    }
    // The amounts alternate between the modulators: 40, 250 and -30 go to the first, -120, 90 and
    // 175 to the second. Both sets hold a negative value, so dropping or keeping signs matters in
    // each.
    const int32_t amounts[] = {40, -120, 250, 90, -30, 175};
    for (int32_t i = 0; i < 6; ++i)
        c.SetParameter(106 + i, float(amounts[i]));
    c.SetParameter(131, 0); // modulator 2 keeps signs
    c.SetParameter(136, 0);
    c.SetParameter(137, 0);
    c.SetParameter(inst::qvfm::kMaxPhase, 200);
    c.SetParameter(inst::qvfm::kPhaseDiff, 150);
    r.On(57, 110);
    r.Render(3);
    auto* v = r.Sounding<TLightVoice2>();
    ASSERT_NE(v, nullptr);
    // The model assumes envelopes at 1, so there is no point in going on if the voice has not
    // reached that level.
    ASSERT_FLOAT_EQ(v->Envelope1.Level, 1.0f);
    // A copy, not a reference: the render below moves the voice's phases on.
    const std::array<float, 2> phase = v->FMPhase;
    // The card's DC blocker runs on from the blocks before: the model takes its state.
    const std::array<float, 4> blocker = {c.DCBlocker.LastInput(0), c.DCBlocker.LastOutput(0), c.DCBlocker.LastInput(1),
                                          c.DCBlocker.LastOutput(1)};
    const std::vector<float> out = r.Render(1); // its control update comes first
    std::ostringstream args;
    args.precision(9);
    // The script reads its numbers by position. For each oscillator come phase, increment, sign
    // flag, left and right gain, amount and the warp amplitudes; after both follow the limits, the
    // level, the blocker's pole and its four state values. A change of order here needs the same
    // change in the script.
    for (int32_t m = 0; m < 2; ++m) {
        args << phase[size_t(m)] << ' ' << v->FMInc[size_t(m)] << ' ' << int(c.WarpAbs[size_t(m)]) << ' '
             << c.Osc[size_t(m)].LeftGain << ' ' << c.Osc[size_t(m)].RightGain << ' ' << c.Osc[size_t(m)].Amount;
        for (float a : v->WarpAmp[size_t(m)])
            args << ' ' << a;
        args << ' ';
    }
    args << c.PhaseLimit << ' ' << c.PhaseWrap << ' ' << v->LevelTarget << ' '
         << zrp::TStereoDCBlocker::Pole(float(c.Info->SampleRate));
    for (float s : blocker)
        args << ' ' << s;
    tlv_test::TempDir dir;
    const std::string raw = dir.File("block.f32");
    std::vector<uint8_t> bytes(out.size() * sizeof(float));
    std::memcpy(bytes.data(), out.data(), bytes.size());
    // The samples travel as raw floats in a file rather than as text, so the script compares the
    // bits the card produced.
    tlv_test::WriteFileBytes(raw, bytes);
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython,
                                    tlv_test::SourcePath("tests/cards/instruments/warp_model.py"), raw, args.str()},
                                   &report),
              0)
        << report;
}

} // namespace
