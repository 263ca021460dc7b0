/*
 * Plays the six-oscillator card offline and judges it mostly by comparing rendered samples: with
 * another card, with a second instance that differs in one setting, or with an external Python
 * model. Every case builds a fresh rig, sets parameters, starts notes and then renders, so no
 * state passes from one case to the next. The oscillator-to-oscillator routes are the common
 * thread: their table layout, sign, silence at 0 and block-level arithmetic are each pinned down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "cards/instruments/spfm6_card.h"
#include "require_tools.h"
#include "support/light_rig.h"
#include "test_files.h"

namespace {

using inst::light::TLightVoice6;
using inst::spfm::RouteIndex;
using inst::spfm::TSPFMSynth6;
using inst_test::Energy;
using FRig = inst_test::Rig<TSPFMSynth6>;

constexpr std::string_view kLibrary = "SPFMSYNTH6LIB.DLL";

TEST(SPFMSynth6, IdentityRoutingIndexesAndRandomizeFlags)
{
    FRig r(kLibrary);
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 228);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "SFm6");
    EXPECT_EQ(c.HelpContext, 1310);
    for (int32_t j = 1; j <= 6; ++j)
        for (int32_t k = 1; k <= 6; ++k) {
            // The routes form a row-major 6 by 6 table from 190: OSC2->OSC1 is 190 + 6 * 1 + 0 =
            // 196, and the last, OSC6->OSC6, is 225, just below Env1DB at 226.
            const TParamInfo& p = c.ParamInfo(190 + 6 * (j - 1) + (k - 1));
            EXPECT_EQ(p.Name, "OSC" + std::to_string(j) + "->OSC" + std::to_string(k));
            EXPECT_EQ(p.Kind, 53);
            EXPECT_EQ(p.IntMin, -10000);
            EXPECT_EQ(p.IntMax, 10000);
            EXPECT_EQ(p.Hint, "Oscillator routing");
        }
    struct Row {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
    };
    for (const Row& w : {Row{188, "Amp->Env1", 53, -100, 100, 100}, Row{189, "Amp->Env2", 53, -100, 100, 0},
                         Row{226, "Env1DB", 11, 0, 1, 1}, Row{227, "Env2DB", 11, 0, 1, 1}}) {
        const TParamInfo& p = c.ParamInfo(w.Index);
        EXPECT_EQ(p.Name, w.Name);
        EXPECT_EQ(p.Kind, w.Kind);
        EXPECT_EQ(p.IntMin, w.Min);
        EXPECT_EQ(p.IntMax, w.Max);
        EXPECT_EQ(c.GetParameterInt(w.Index), w.Default);
    }
    for (int32_t i = 0; i < c.ParameterCount; ++i) {
        // These five are the routes from an oscillator to the one numbered just below it: 196 is
        // 2->1, 203 is 3->2, up to 224 for 6->5. The step is 7 because both row and column advance
        // by one.
        const bool chain = i == 196 || i == 203 || i == 210 || i == 217 || i == 224;
        EXPECT_EQ(c.ParamInfo(i).Randomizable != 0, chain) << i;
    }
}

// Oscillator 1 alone through the ZRPSynth6 chain sounds as SPFMSynth6 with every route at 0.
TEST(SPFMSynth6, RoutesAtZeroPlayOscillatorOneAlone)
{
    using SixRig = inst_test::Rig<inst::light::TLightInstr6Osc>;
    FRig fm(kLibrary, 2);
    SixRig six("ZRPSYNTH6LIB.DLL", 2);
    // Layout indexes count from 0, so 1 to 5 silence oscillators 2 to 6.
    for (int32_t k = 1; k < 6; ++k)
        six.C->SetParameter(six.C->Layout.Amount(k), 0);
    fm.On(57);
    six.On(57);
    const std::vector<float> a = fm.Render(30), b = six.Render(30);
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    EXPECT_LT(worst, 1e-6);
    // Two silent renders would also agree, so the note must be shown to sound.
    EXPECT_GT(Energy(a), 1.0);
}

// The inline sine step is the node's phase-modulated step, sample for sample.
TEST(SPFMSynth6, InlineSinesMatchTheOscillatorNodes)
{
    auto play = [](bool Inline) {
        FRig r(kLibrary, 2);
        r.C->InlineSine = Inline;
        // The values run from -600 at i = 0 to 800 at i = 35 and pass 0 only at i = 15, so both
        // signs and nearly the whole matrix are in use.
        for (int32_t i = 0; i < 36; ++i)
            r.C->SetParameter(inst::spfm::kFirstRoute + i, float(40 * i - 600));
        r.C->SetParameter(r.C->Layout.Waveform(3), 1); // a saw among the sines
        r.On(50);
        r.On(57);
        return r.Render(30);
    };
    // Equality is exact, with no tolerance: a change in rounding on either path fails here.
    EXPECT_EQ(play(true), play(false));
}

struct PanCase {
    const char* What;
    std::function<void(FRig&)> Setup;
    // Whether the render must differ from the base; a single differing sample counts.
    bool Changes;
};

TEST(SPFMSynth6, OnlyOscillatorOnesPanAndTheRoutesSign)
{
    auto play = [](const std::function<void(FRig&)>& Setup) {
        FRig r(kLibrary, 2);
        r.C->SetParameter(RouteIndex(2, 1), 1000);
        // Runs after the base route is set, so a case can overwrite it, as the negative route
        // does.
        Setup(r);
        r.On(60);
        return r.Render(30);
    };
    const std::vector<float> base = play([](FRig&) {});
    const PanCase cases[] = {
        {"pans 2..6",
         [](FRig& r) {
             for (int32_t k = 1; k < 6; ++k)
                 r.C->SetParameter(r.C->Layout.Pan(k), 127);
         },
         false},
        {"pan 1", [](FRig& r) { r.C->SetParameter(r.C->Layout.Pan(0), 127); }, true},
        {"negative route", [](FRig& r) { r.C->SetParameter(RouteIndex(2, 1), -1000); }, true},
        {"oscillator 2 without envelope amounts modulates nothing",
         [](FRig& r) { r.C->SetParameter(r.C->Layout.OscEnv(1, 0), 0); }, true},
    };
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(play(c.Setup) != base, c.Changes);
    }
    // Without its envelope amounts oscillator 2 is as silent a modulator as route 0.
    FRig plain(kLibrary, 2);
    plain.On(60);
    // The table above only shows that the sound changes; this shows what it changes to, a card
    // whose routes were left alone.
    EXPECT_EQ(play([](FRig& r) { r.C->SetParameter(r.C->Layout.OscEnv(1, 0), 0); }), plain.Render(30));
}

TEST(SPFMSynth6, TheFirstFrameOfANoteReadsWhatThePreviousNoteLeft)
{
    auto rig = [] {
        auto r = std::make_unique<FRig>(kLibrary, 1);
        r->C->SetParameter(RouteIndex(2, 1), 1000);
        r->On(60);
        r->Render(10);
        return r;
    };
    auto a = rig(), b = rig();
    auto* va = a->Sounding<TLightVoice6>();
    auto* vb = b->Sounding<TLightVoice6>();
    ASSERT_TRUE(va && vb);
    // If this were already 0, clearing it in the other rig would change nothing and the final
    // comparison would prove nothing.
    ASSERT_NE(va->Oscs[1]->Osc.OutputValue, 0.0f);
    a->On(64);
    b->On(64);
    // Cleared after the note starts and before it renders, so this value is the only difference
    // between the rigs. The pointer dates from the first note, so the test relies on the second
    // note taking the same voice.
    vb->Oscs[1]->Osc.OutputValue = 0.0f;
    const std::vector<float> x = a->Render(1), y = b->Render(1);
    EXPECT_NE(x[0], y[0]);
}

// Feedback 1->1 and 2->1 on one block against the numpy model of the matrix.
TEST(SPFMSynth6, OneBlockMatchesAModelOfTheMatrix)
{
    // The interpreter alone is not enough, so a trial import checks for numpy too; it runs only if
    // the interpreter was found.
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,
             "python3 with numpy");
    struct Case {
        int32_t R11, R21;
    };
    // Cross modulation alone, with feedback, with inverted sign, then feedback alone. Amounts
    // reach the model times 0.001, so 150 becomes 0.15 and 1000 becomes 1.
    for (const Case& k : {Case{0, 1000}, Case{150, 1000}, Case{0, -1000}, Case{150, 0}}) {
        SCOPED_TRACE(std::to_string(k.R11) + " " + std::to_string(k.R21));
        FRig r(kLibrary, 1);
        auto& c = *r.C;
        for (int32_t e = 0; e < 2; ++e) {
            c.SetParameter(c.Layout.Env(e, 0), 0);
            c.SetParameter(c.Layout.Env(e, 1), 0);
            c.SetParameter(c.Layout.Env(e, 2), 127);
        }
        c.SetParameter(inst::spfm::kEnv1DB, 0);
        c.SetParameter(c.Layout.OscTune(1), 7);
        c.SetParameter(RouteIndex(1, 1), float(k.R11));
        c.SetParameter(RouteIndex(2, 1), float(k.R21));
        r.On(57);
        // The model gets one envelope value for the whole block, so the compared block comes after
        // four others rather than at the note's start.
        r.Render(4);
        auto* v = r.Sounding<TLightVoice6>();
        ASSERT_NE(v, nullptr);
        TDSPBaseOscillator &o1 = *v->Oscs[0]->Osc.Oscillator, &o2 = *v->Oscs[1]->Osc.Oscillator;
        // Phases and last outputs are copied before the render because it advances them; the model
        // needs the state the block started from.
        const float p1 = o1.Phase, p2 = o2.Phase;
        const float out1 = v->Oscs[0]->Osc.OutputValue, out2 = v->Oscs[1]->Osc.OutputValue;
        const std::vector<float> out = r.Render(1);
        std::ostringstream args;
        // Nine significant digits carry a float through text unchanged; the stream's default of
        // six would not.
        args.precision(9);
        // The script receives bare numbers, so their order here must match the order it reads them
        // in. Only oscillator 1's gains are passed, as oscillator 2 is heard only through its
        // route.
        args << p1 << ' ' << o1.Increment << ' ' << o1.Amplitude << ' ' << p2 << ' ' << o2.Increment << ' '
             << o2.Amplitude << ' ' << out1 << ' ' << out2 << ' ' << k.R11 * 0.001f << ' ' << k.R21 * 0.001f << ' '
             << v->Envelope1.OutputValue << ' ' << c.Osc[0].LeftGain << ' ' << c.Osc[0].RightGain << ' '
             << v->LevelTarget;
        inst_test::ExpectModelAgrees("pm_matrix_model.py", out, args.str());
    }
}

} // namespace
