/*
 * Checks the one-block sound and the parameter table of the QVFMSynth card with phase-modulated
 * voices. Play makes a fresh card, applies settings, strikes one note and returns interleaved
 * stereo, so two settings can be compared sample by sample. Other tests hold a rig themselves and
 * read the sounding voice's phase between blocks. The last one passes the card's own phase,
 * increment and depths to a Python model and compares a single block with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "cards/instruments/qvfm1_card.h"
#include "require_tools.h"
#include "support/light_rig.h"
#include "test_files.h"

namespace {

using inst::light::TLightVoice2;
using inst::qvfm1::TRizudUdivInstrument;
using inst_test::Energy;
using QRig = inst_test::Rig<TRizudUdivInstrument>;

constexpr std::string_view kLibrary = "SPQVFMSYNTH1LIBXVX.DLL";

TEST(QVFMSynth, DeclaresItsWholeTable)
{
    QRig r(kLibrary, 3);
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 118);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "2Ofm");
    EXPECT_EQ(c.HelpContext, 1322);
    EXPECT_EQ(c.EffectName, "QVFMSynth");
    EXPECT_EQ(c.VoicesParameter, 14);
    // A row with a null Hint leaves the hint unchecked; the other columns are compared in every
    // row.
    struct Row {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
        uint8_t Random;
        const char* Hint;
    };
    const Row rows[] = {
        {10, "Gain", 8, 0, 1000, 100, 0, "Master gain , useful for faint instruments that need lots of volume ."},
        {11, "Tune", 29, -36, 36, 0, 0, "Number of semi-tones by which to adjust the pitch ."},
        {14, "Voices", 8, 1, 12, 3, 0, "Number of voices to allocate"},
        {26, "OSC2 Amount", 27, 0, 200, 90, 1, "Oscillator output amplitude"},
        {28, "OSC2 Pan", 30, 0, 127, 66, 1, "Oscillator Panning"},
        {34, "OSC2 Finetune", 26, -100, 100, 4, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"},
        {36, "Osc2 Tune Diatonic", 11, 0, 1, 0, 0, nullptr},
        {47, "Filter2", 11, 0, 1, 0, 0, "Turn filter on/off"},
        {64, "LFO2 Reset", 11, 0, 1, 0, 0, "Reset phase of LFO2 on new note event"},
        {72, "Shape Route", 8, 0, 1, 0, 0, "Apply wave shaping before or after filters"},
        {73, "MODTYPE", 50, 0, 1, 1, 0, "Modulates either pitch or frequency (not linear)"},
        {75, "OSC2 PITCH->LFO1", 59, 0, 100, 0, 0, "Modulate pitch with LFO"},
        {94, "OSC1.AMP->LFO1", 27, 0, 200, 0, 0, "Amount of LFO to modulate amplitude with."},
        {99, "OSC2.AMP->LFO3", 27, 0, 200, 0, 0, nullptr},
        {101, "OSC2->ENV1", 59, 0, 200, 100, 0, "Oscillator amplitude to envelope level"},
        {103, "OSC2->ENV2", 59, 0, 200, 0, 0, nullptr},
        {104, "FM Route", 52, 0, 4, 0, 1, "States the order in which the modulators are applied"},
        {105, "Mod1 Depth", 53, -127, 127, 64, 1, "Modulator depth"},
        {107, "Mod3 Depth", 53, -127, 127, 64, 1, nullptr},
        {108, "Mod1->Env1", 53, -127, 127, 0, 1, "Amount of envelope to apply to modulator"},
        {113, "Mod3->Env2", 53, -127, 127, 0, 1, nullptr},
        {114, "Amp->Env1", 53, -100, 100, 100, 0, "Amplitude to Envelope"},
        {115, "Amp->Env2", 53, -100, 100, 0, 0, nullptr},
        {116, "Env1DB", 11, 0, 1, 1, 0, nullptr},
        {117, "Env2DB", 11, 0, 1, 1, 0, nullptr},
    };
    for (const Row& w : rows) {
        SCOPED_TRACE(w.Index);
        const TParamInfo& p = c.ParamInfo(w.Index);
        EXPECT_EQ(p.Name, w.Name);
        EXPECT_EQ(p.Kind, w.Kind);
        EXPECT_EQ(p.IntMin, w.Min);
        EXPECT_EQ(p.IntMax, w.Max);
        EXPECT_EQ(c.GetParameterInt(w.Index), w.Default);
        EXPECT_EQ(p.Randomizable, w.Random);
        if (w.Hint) {
            EXPECT_EQ(p.Hint, w.Hint);
        }
    }
}

// Setup runs before the note, so its settings are in place when the voice starts. Each call has
// its own card, which makes exact comparison of two results meaningful.
std::vector<float> Play(const std::function<void(QRig&)>& Setup, int32_t Blocks = 20)
{
    QRig r(kLibrary, 2);
    Setup(r);
    r.On(62);
    return r.Render(Blocks);
}

TEST(QVFMSynth, RouteFourOrNoDepthsPlayTheCarrierAlone)
{
    const std::vector<float> four = Play([](QRig& r) { r.C->SetParameter(104, 4); });
    const std::vector<float> none = Play([](QRig& r) {
        // The depths become 0, -20 and -40. Equality with route 4 below therefore also shows that
        // negative depths modulate nothing.
        for (int32_t m = 0; m < 3; ++m)
            r.C->SetParameter(105 + m, float(-20 * m));
    });
    // Oscillator 2's and the pans' settings do not reach the sound.
    const std::vector<float> other = Play([](QRig& r) {
        r.C->SetParameter(104, 4);
        r.C->SetParameter(26, 10);
        r.C->SetParameter(27, 0);
        r.C->SetParameter(28, 127);
        r.C->SetParameter(32, 7);
    });
    EXPECT_EQ(four, none);
    EXPECT_EQ(four, other);
    // The default patch has to differ; otherwise the equalities above would hold even if the route
    // had no effect.
    EXPECT_NE(four, Play([](QRig&) {}));
    EXPECT_GT(Energy(four), 1.0);
}

TEST(QVFMSynth, OnlyLeftFiltersActAndBothChannelsAreEqual)
{
    const std::vector<float> plain = Play([](QRig&) {});
    const std::vector<float> filtered = Play([](QRig& r) {
        r.C->SetParameter(37, 1);
        r.C->SetParameter(39, 300);
    });
    // Shows that the filter settings reach the sound, so the channel comparison below is made on a
    // filtered signal.
    EXPECT_NE(plain, filtered);
    for (size_t i = 0; i < filtered.size(); i += 2)
        ASSERT_EQ(filtered[i], filtered[i + 1]) << i;
}

TEST(QVFMSynth, ALegatoNoteKeepsThePhaseANewNoteStartsAtZero)
{
    QRig r(kLibrary, 1);
    r.On(60);
    r.Render(3);
    auto* v = r.Sounding<TLightVoice2>();
    ASSERT_NE(v, nullptr);
    // The phase must have left zero first, or keeping it and restarting it would look the same.
    ASSERT_GT(v->FMPhase[0], 0.0f);
    r.C->Legato = true;
    const float before = v->FMPhase[0];
    // The second key goes down while 60 is still held, which is what makes it a legato note. The
    // phase must survive to the bit, as no block is rendered in between.
    r.On(64);
    EXPECT_EQ(v->FMPhase[0], before);
    r.C->Legato = false;
    r.Off(64);
    r.Off(60);
    r.On(67);
    // The voice is looked up again, since the new note need not sound in the object that v points
    // to.
    EXPECT_EQ(r.Sounding<TLightVoice2>()->FMPhase[0], 0.0f);
}

// The default serial chain and an envelope-driven modulator against the numpy model of the
// routes on one block.
TEST(QVFMSynth, OneBlockMatchesAModelOfTheRoutes)
{
    // The import is tried only when the interpreter exists, because && stops at the first false
    // operand.
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,
             "python3 with numpy");
    struct Case {
        int32_t Route;
        std::array<int32_t, 3> Depth, Env1;
    };
    // The third case has all base depths at 0 and drives modulator 1 by envelope 1 alone; the last
    // repeats route 0 with the middle modulator off.
    const Case cases[] = {
        {0, {64, 64, 64}, {0, 0, 0}},  {1, {50, 90, -5}, {0, 0, 0}}, {2, {0, 0, 0}, {127, 0, 0}},
        {3, {30, 60, 127}, {0, 0, 0}}, {0, {64, 0, 64}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Route);
        QRig r(kLibrary, 1);
        auto& c = *r.C;
        for (int32_t e = 0; e < 2; ++e) {
            c.SetParameter(c.Layout.Env(e, 0), 0);
            c.SetParameter(c.Layout.Env(e, 1), 0);
            c.SetParameter(c.Layout.Env(e, 2), 100);
        }
        c.SetParameter(inst::qvfm1::kEnv1DB, 0);
        c.SetParameter(inst::qvfm1::kRouteParam, float(k.Route));
        for (int32_t m = 0; m < 3; ++m) {
            c.SetParameter(inst::qvfm1::kDepthParam + m, float(k.Depth[size_t(m)]));
            c.SetParameter(inst::qvfm1::kEnv1Param + m, float(k.Env1[size_t(m)]));
        }
        r.On(57, 90);
        r.Render(4);
        auto* v = r.Sounding<TLightVoice2>();
        ASSERT_NE(v, nullptr);
        // Taken before the compared block because rendering moves the phase on, and the model has
        // to start where the card starts.
        const float p = v->FMPhase[0];
        const std::vector<float> out = r.Render(1);
        const float e1 = v->Envelope1.Level;
        std::ostringstream args;
        // Nine significant digits are enough for a 32-bit float to survive the trip through text
        // unchanged.
        args.precision(9);
        args << p << ' ' << v->FMInc[0] << ' ' << k.Route;
        // The depth in effect is the base plus the envelope share at this block's level. With
        // Depth 0 and Env1 127 just the second term is left.
        for (int32_t m = 0; m < 3; ++m)
            args << ' ' << c.DepthBase[size_t(m)] + c.DepthEnv1[size_t(m)] * e1;
        args << ' ' << e1 << ' ' << v->LevelTarget;
        inst_test::ExpectModelAgrees("phase_route_model.py", out, args.str());
    }
}

} // namespace
