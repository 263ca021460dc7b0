/*
 * Checks what cards with two, three and six oscillators have in common: where their parameters
 * lie, how their pitch moves, when voices end and how the editor places their panels. Tests build
 * fresh rigs, so no state passes from one to the next. The sound tests set parameters on the rig's
 * card, play keys with Note, then render samples or run single blocks and read the sounding voice.
 * Where an LFO moves the pitch, the expected value comes from the LFO output read after the same
 * block, so the order of block and reading matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "support/control_places.h"
#include "support/key_song.h"
#include "lock_scope.h"
#include "support/osc_base_card.h"

namespace {

using namespace zrp;
using zrp_test::KeyHz;
using zrp_test::OscBaseRig;

// The rigs for different N are different types, but their parameter lists share one type. This
// lets a test pick a list by N at run time.
template <int N> const std::vector<TParamInfo>& Items(OscBaseRig<N>& R) { return R.C.ParamInfos->Items; }

TEST(ZrpOscBases, IndexLayoutsAreStored)
{
    struct Case {
        int32_t N, Index;
        const char* Name;
    };
    // With N oscillators the first run starts at 25 and the second at 62 + 6N. In the second,
    // pitch depths go LFO by LFO but amplitude depths go oscillator by oscillator. For N = 6, OSC6
    // PITCH->LFO3 is 98 + 2 * 6 + 5 = 115, while OSC6.AMP->LFO3 is 158 + 5 * 3 + 2 = 175.
    const Case cases[] = {
        {2, 25, "OSC1 Amount"},        {2, 26, "OSC2 Amount"},       {2, 28, "OSC2 Pan"},
        {2, 36, "Osc2 Tune Diatonic"}, {2, 74, "OSC1 PITCH->LFO1"},  {2, 77, "OSC2 PITCH->LFO2"},
        {2, 81, "OSC2 PITCH->ENV1"},   {2, 82, "OSC1 PITCH->ENV2"},  {2, 89, "OSC2.PATT TIME"},
        {2, 94, "OSC1.AMP->LFO1"},     {2, 99, "OSC2.AMP->LFO3"},    {2, 103, "OSC2->ENV2"},
        {3, 27, "OSC3 Amount"},        {3, 28, "OSC1 Pan"},          {3, 40, "Osc1 Tune Diatonic"},
        {3, 116, "OSC3.AMP->LFO1"},    {3, 121, "OSC3->ENV1"},       {3, 124, "OSC3->ENV2"},
        {6, 25, "OSC1 Amount"},        {6, 30, "OSC6 Amount"},       {6, 55, "Osc1 Tune Diatonic"},
        {6, 98, "OSC1 PITCH->LFO1"},   {6, 103, "OSC6 PITCH->LFO1"}, {6, 104, "OSC1 PITCH->LFO2"},
        {6, 115, "OSC6 PITCH->LFO3"},  {6, 158, "OSC1.AMP->LFO1"},   {6, 160, "OSC1.AMP->LFO3"},
        {6, 161, "OSC2.AMP->LFO1"},    {6, 175, "OSC6.AMP->LFO3"},   {6, 187, "OSC6->ENV2"},
    };
    OscBaseRig<2> r2;
    OscBaseRig<3> r3;
    OscBaseRig<6> r6;
    // The count is 62 + 21N: 25 slots before the first run, 37 between the runs and 21 for each
    // oscillator. Six oscillators give 62 + 126 = 188.
    EXPECT_EQ(OscParamCount(2), 104);
    EXPECT_EQ(OscParamCount(3), 125);
    EXPECT_EQ(OscParamCount(6), 188);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.N) + " " + c.Name);
        const auto& items = c.N == 2 ? Items(r2) : c.N == 3 ? Items(r3) : Items(r6);
        EXPECT_EQ(items[size_t(c.Index)].Name, c.Name);
    }
    // Every index of both runs decodes to itself; the 37 between them belong to the card.
    for (int32_t n : {1, 2, 3, 6}) {
        int32_t own = 0;
        for (int32_t i = 0; i < OscParamCount(n); ++i) {
            const OscParam p = DecodeOscParam(n, i);
            if (p.Field == OscField::None) continue;
            ++own;
            ASSERT_EQ(OscParamIndex(n, p.Field, p.Osc, p.Lfo), i) << n << " " << i;
        }
        // The count guards the round trip above: a decoder that answered None for every index
        // would skip all its checks and still pass.
        EXPECT_EQ(own, 21 * n) << n;
        // These are the first and last card slots between the runs, 61 and 97 for six oscillators.
        // They catch a run that reaches one slot too far.
        EXPECT_EQ(DecodeOscParam(n, 25 + 6 * n).Field, OscField::None);
        EXPECT_EQ(DecodeOscParam(n, 61 + 6 * n).Field, OscField::None);
    }
    // The one-oscillator layout is the same rule with N = 1.
    EXPECT_EQ(OscParamIndex(1, OscField::PitchLfo, 0, 0), kOsc1PitchLfo1);
    EXPECT_EQ(OscParamIndex(1, OscField::AmpLfo, 0, 0), kOsc1AmpLfo1);
    EXPECT_EQ(OscParamCount(1), kOneOscParamCount);
    const auto& d = Items(r6)[size_t(r6.C.Param(OscField::PattTime, 5))];
    EXPECT_EQ(d.Kind, 72);
    EXPECT_NEAR(r6.C.GetParameter(r6.C.Param(OscField::PattTime, 5)), float(MsToTimecentsInt(100)), 0.5f);
    EXPECT_EQ(Items(r6)[size_t(r6.C.Param(OscField::PrelEnd, 3))].Step, 0.1f);
    EXPECT_EQ(Items(r2)[26].Randomizable, 1);
    EXPECT_EQ(Items(r2)[31].Randomizable, 0);
    EXPECT_EQ(r6.C.EffectName, "ZRP Osc Base Test 6");
}

// Frequency of a sine from its rising zero crossings inside [From, To).
double CrossingHz(const std::vector<float>& X, size_t From, size_t To, double Rate)
{
    std::vector<double> at;
    // Starting no lower than 1 keeps X[i - 1] inside the vector; To must not exceed its size. A
    // straight line between the two samples places each crossing: samples -1 and 3 cross a quarter
    // of the way from the first to the second.
    for (size_t i = std::max<size_t>(From, 1); i < To; ++i)
        if (X[i - 1] < 0 && X[i] >= 0) at.push_back(double(i - 1) + X[i - 1] / double(X[i - 1] - X[i]));
    // A single crossing encloses no period, so there is no frequency to measure.
    if (at.size() < 2) return 0;
    // Crossings enclose one period fewer than their count: 11 of them spread over 1000 samples at
    // 44100 Hz give 441 Hz.
    return Rate * double(at.size() - 1) / (at.back() - at.front());
}

TEST(ZrpOscBases, ControlTickBeforeTheFirstSampleThenEveryMillisecond)
{
    OscBaseRig<3> r;
    // A start an octave low tells a tick that ran before the first sample from one that came too
    // late.
    r.C.SetParameter(r.C.Param(OscField::PattStart, 0), -12);
    r.Note(144, 69);
    r.C.ProcessBlock();
    auto* v = r.Sounding();
    EXPECT_EQ(v->Age, 0); // the first tick counts no age
    EXPECT_EQ(v->TickCounter, 44);
    EXPECT_NEAR(r.Frequency(0), KeyHz(57), 0.01); // set before the first sample
    for (int32_t b = 1; b < 10; ++b) {
        r.C.ProcessBlock();
        ASSERT_EQ(v->Age, 44 * b); // one tick per 44 samples of this voice
    }
}

TEST(ZrpOscBases, PitchAttackAndReleaseRampOverTheirTimes)
{
    OscBaseRig<2> r;
    const float t100 = float(MsToTimecents(100));
    r.C.SetParameter(r.C.Param(OscField::PattStart, 0), -12);
    r.C.SetParameter(r.C.Param(OscField::PattTime, 0), t100);
    r.C.SetParameter(r.C.Param(OscField::PrelEnd, 0), -12);
    r.C.SetParameter(r.C.Param(OscField::PrelTime, 0), t100);
    // Envelope 1 has to fade far more slowly than the 100 ms pitch ramp, or the voice would die
    // away before the release glide could be measured.
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv1 + kEnvRelease), float(MsToTimecents(2000)));
    r.Note(144, 69);
    std::vector<float> x = r.Render(300);
    r.Note(128, 69);
    const std::vector<float> rel = r.Render(300);
    // Once joined, the release begins 300 ms into the signal, so the middle of its ramp lies at
    // 350 ms.
    x.insert(x.end(), rel.begin(), rel.end());
    // A millisecond is taken as 44 samples. Key 69 is 440 Hz, so the result is the distance from
    // the played note in semitones.
    auto semis = [&](int32_t FromMs, int32_t ToMs) {
        return 12.0 * std::log2(CrossingHz(x, size_t(FromMs * 44), size_t(ToMs * 44), 44100) / 440.0);
    };
    // The window from 0 to 10 ms has its middle at 5 ms, where the ramp has done 5 of its 100 ms:
    // -12 + 12 * 0.05 = -11.4.
    struct Case {
        int32_t From, To;
        double Semitones;
    };
    // Straight ramps in semitones: the mean over a window is the ramp at its middle.
    for (Case c : {Case{0, 10, -11.4}, {45, 55, -6.0}, {150, 290, 0.0}, {345, 355, -6.0}, {450, 590, -12.0}}) {
        SCOPED_TRACE(c.From);
        EXPECT_NEAR(semis(c.From, c.To), c.Semitones, 0.15);
    }
    // Oscillator 2 keeps the note.
    EXPECT_NEAR(r.Frequency(1), KeyHz(69), 0.01);
}

TEST(ZrpOscBases, PitchModulationMethodHzOrSemitones)
{
    // Key 45 is 110 Hz and key 81 is 880 Hz, far enough apart to show a shift in Hz that wrongly
    // scales with the note.
    for (int32_t method : {0, 1})
        for (int16_t key : {45, 81}) {
            SCOPED_TRACE(std::to_string(method) + " " + std::to_string(key));
            OscBaseRig<2> r;
            // Depth 0.5 for oscillator 2: a full LFO swing stays above 0 Hz at the low key.
            r.C.SetParameter(r.C.Param(OscField::PitchLfo, 1, 0), float(LinToLevel(0.5f)));
            // The depth is read back because the parameter only has to land near 0.5, while the
            // 0.05 Hz tolerance below needs the factor actually in use.
            const double depth = r.C.Osc[1].PitchLfo[0];
            ASSERT_NEAR(depth, 0.5, 0.01);
            r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1), 20);
            r.C.SetParameter(r.C.Roles.ParamOf(kRolePitchMethod), float(method));
            r.Note(144, key);
            int32_t moved = 0;
            for (int32_t b = 0; b < 30; ++b) {
                r.C.ProcessBlock();
                // The output read after the block is the one its tick used. At l = 0.25 method 0
                // adds 41 Hz at either key, and method 1 adds a quarter of a semitone.
                const double l = depth * r.Sounding()->LFO[0].OutputValue;
                moved += std::fabs(l) > 0.02;
                // "Frq": 164 Hz per unit whatever the key (+82 Hz at 0.5); "Pitch": semitones.
                const double want = method == 0 ? KeyHz(key) + l * 164.0 : KeyHz(key + l);
                ASSERT_NEAR(r.Frequency(1), want, 0.05) << b;
                ASSERT_NEAR(r.Frequency(0), KeyHz(key), 0.01);
            }
            // Near an LFO output of zero both methods give the plain note, so the loop proves
            // something only if enough blocks were away from it.
            EXPECT_GT(moved, 5);
        }
}

// The modulation-wheel depths D0..D5 each oscillator adds to its LFO 1 and LFO 2 depths.
template <int N> void CheckWheelRouting(const std::vector<std::array<int, 2>>& Want)
{
    // Want holds one pair per oscillator: the index of the depth that scales LFO 1, then of the
    // one that scales LFO 2. A -1 means that no depth reaches that LFO.
    SCOPED_TRACE(N);
    OscBaseRig<N> r;
    r.C.SetParameter(r.C.Roles.ParamOf(kRolePitchMethod), 1);
    // The two LFOs get different settings so that their outputs drift apart; with equal outputs,
    // swapped routes would go unnoticed.
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1), 20);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1 + 4), 13);
    r.C.ModulationDepthsEnabled = false; // the test sets the depths itself
    float* d = r.C.ChannelValues + cards::kFirstModDepth;
    // Six different depths, 0.1 to 0.6, reveal which one arrived: the pair {3, 0} must give 0.4 of
    // LFO 1 plus 0.1 of LFO 2.
    for (int32_t i = 0; i < 6; ++i)
        d[i] = 0.1f * float(i + 1);
    r.Note(144, 60);
    for (int32_t b = 0; b < 20; ++b) {
        r.C.ProcessBlock();
        const float l1 = r.Sounding()->LFO[0].OutputValue, l2 = r.Sounding()->LFO[1].OutputValue;
        for (int32_t n = 0; n < N; ++n) {
            const double w1 = Want[size_t(n)][0] < 0 ? 0 : d[Want[size_t(n)][0]];
            const double w2 = Want[size_t(n)][1] < 0 ? 0 : d[Want[size_t(n)][1]];
            ASSERT_NEAR(r.Frequency(n), KeyHz(60 + l1 * w1 + l2 * w2), 0.01) << n << " " << b;
        }
    }
}

// With two oscillators both share D0 on LFO 2. With six, the first three use up all the depths and
// the last three must stay on the note.
TEST(ZrpOscBases, WheelDepthsReachTheOscillatorsOfTheTable)
{
    CheckWheelRouting<2>({{-1, 0}, {-1, 0}});
    CheckWheelRouting<3>({{1, 0}, {3, 0}, {5, 2}});
    CheckWheelRouting<6>({{1, 0}, {3, 2}, {5, 4}, {-1, -1}, {-1, -1}, {-1, -1}});
}

TEST(ZrpOscBases, AKeyChangeRetunesOnlyDiatonicOscillators)
{
    OscBaseRig<6> r;
    zrp_test::KeySong song;
    r.C.Sequencer = &song;
    // Plain tuning counts semitones, so E plus 2 is 66 in any key. Diatonic tuning counts scale
    // steps, so it reaches G (67) in C major and G sharp (68) in E major.
    for (int32_t n = 0; n < 6; ++n)
        r.C.SetParameter(r.C.Param(OscField::Tune, n), 2);
    for (int32_t n : {1, 4})
        r.C.SetParameter(r.C.Param(OscField::Diatonic, n), 1);
    r.C.SetParameter(r.C.Param(OscField::Waveform, 3), 3);
    r.Note(144, 64); // E
    r.C.ProcessBlock();
    auto* v = r.Sounding();
    const float amp = VoiceOsc(*v, 2).Osc.GetAmplitude();
    for (int32_t n = 0; n < 6; ++n)
        EXPECT_NEAR(r.Frequency(n), KeyHz(n == 1 || n == 4 ? 67 : 66), 0.01) << n; // G in C major, else F#
    song.SongKey = 4;                                                              // E major
    r.C.ProcessBlock();
    for (int32_t n = 0; n < 6; ++n)
        EXPECT_NEAR(r.Frequency(n), KeyHz(n == 1 || n == 4 ? 68 : 66), 0.01) << n;
    // Retuning may change nothing but the pitch: the waveform and amplitude of sounding
    // oscillators must come through the key change as they were.
    EXPECT_EQ(VoiceOsc(*v, 3).Osc.WaveformIndex, 3);
    EXPECT_EQ(VoiceOsc(*v, 2).Osc.GetAmplitude(), amp);
    // The song is declared after the rig and so destroyed first; the card must not keep a pointer
    // to it.
    r.C.Sequencer = nullptr;
}

TEST(ZrpOscBases, SilentUntilTheCardSetsGainsAndAmountActsAtOnce)
{
    OscBaseRig<2> r;
    // Clearing oscillator 1 is enough for silence, which shows that oscillator 2 has no gain of
    // its own until one is set below.
    r.C.Osc[0].LeftGain = r.C.Osc[0].RightGain = 0.0f;
    r.Note(144, 60);
    for (float s : r.Render(20))
        ASSERT_EQ(s, 0.0f);
    // A voice with zero gains still counts as sounding; the flag does not depend on the level of
    // the output.
    EXPECT_TRUE(r.C.OutputSounding);
    r.C.Osc[1].LeftGain = 1.0f;
    double e = 0;
    for (float s : r.Render(20))
        e += double(s) * s;
    EXPECT_GT(e, 1.0);
    r.C.SetParameter(r.C.Param(OscField::Amount, 1), 500);
    EXPECT_NEAR(VoiceOsc(*r.Sounding(), 1).Osc.GetAmplitude(), LevelToLin(0.5f), 1e-6f); // no tick needed
}

TEST(ZrpOscBases, AVoiceEndsOnlyWhenBothEnvelopesHaveFinished)
{
    OscBaseRig<3> r;
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv1 + kEnvRelease), float(MsToTimecents(5)));
    // Envelope 2 holds at full sustain and releases over 200 ms against 5 ms for envelope 1, which
    // opens a gap where only one of them has finished. Oscillator 1 is routed to envelope 2 so
    // that the gap can be heard.
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv2 + kEnvSustain), 127);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv2 + kEnvRelease), float(MsToTimecents(200)));
    r.C.SetParameter(r.C.Param(OscField::ToEnv2, 0), 1000);
    r.Note(144, 60);
    r.Render(20);
    r.Note(128, 60);
    r.Render(30);
    auto* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Envelope1.Finished);
    EXPECT_FALSE(v->Envelope2.Finished);
    double e = 0;
    for (float s : r.Render(20))
        e += double(s) * s;
    EXPECT_GT(e, 0.01); // envelope 2 still sounds
    // Now far more than 200 ms have passed since the key went up, so the voice must be free and
    // the count back at zero.
    r.Render(400);
    EXPECT_EQ(r.Sounding(), nullptr);
    EXPECT_EQ(r.C.SoundingCount, 0);
}

TEST(ZrpOscBases, OnlyTheTwoOscillatorHookTakesTheGlobalLock)
{
    OscBaseRig<2> r2;
    OscBaseRig<6> r6;
    {
        // Both rigs are built before any scope opens, so locks taken during setup are not counted.
        // The braces end this count before the next one starts.
        tlv_test::LockScope locks;
        r2.C.InstrumentParameterChanged(r2.C.Param(OscField::Pan, 1));
        EXPECT_GT(locks.Others(), 0u);
    }
    tlv_test::LockScope locks;
    r6.C.InstrumentParameterChanged(r6.C.Param(OscField::Pan, 5));
    EXPECT_EQ(locks.Others(), 0u);
    // The hook did its work without the lock: the pan of 64 arrives scaled to 64 / 127.
    EXPECT_FLOAT_EQ(r6.C.Osc[5].PanPosition, 64.0f / 127.0f);
}

} // namespace

namespace {

TEST(ZrpOscBases, OscillatorPanelsShareNotebookPagesInPairs)
{
    OscBaseRig<6> r6;
    OscBaseRig<3> r3;
    OscBaseRig<2> r2;
    auto& c = r6.C;
    auto panel = [&](int32_t I) { return c.Panels[size_t(I)]; };
    // Oscillators n and n + 2 use the same place on different pages. The sixth (n = 5) is on page
    // 2 at the height of the second.
    for (int32_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const zrp::OscPanelSet& p = c.OscUi[size_t(n)];
        // A negative index would mean no panel, and the lines below use it to index the panel
        // list, so the test stops here if it fails.
        ASSERT_GE(p.Osc, 0);
        EXPECT_EQ(panel(p.Osc)->Caption, "Osc" + std::to_string(n + 1));
        EXPECT_EQ(panel(p.PitchAttack)->Parent, panel(p.Osc));
        EXPECT_EQ(panel(p.Osc)->PageIndex, n / 2);
        EXPECT_EQ(panel(p.Osc)->AbsTop, panel(c.OscUi[size_t(n % 2)].Osc)->AbsTop); // in the place of 1 or 2
    }
    EXPECT_EQ(panel(c.OscUi[1].Osc)->AbsTop, panel(c.OscUi[0].Osc)->AbsTop + 81);
    // Six oscillators push the effect pages one pixel lower than two or three do.
    EXPECT_EQ(panel(c.Ui.Filters)->AbsTop, r2.C.Panels[size_t(r2.C.Ui.Filters)]->AbsTop + 1);
    EXPECT_EQ(panel(c.Ui.Filters)->AbsTop, r3.C.Panels[size_t(r3.C.Ui.Filters)]->AbsTop + 1);
    EXPECT_EQ(panel(c.Ui.Master)->Width, 390);

    // OscButtons holds only the buttons for pages after the first, whose button is UiButtons[0].
    // An odd last oscillator gets a page alone, hence "Osc3" without a pair.
    std::vector<std::string> captions;
    for (auto* b : c.OscButtons)
        captions.push_back(b->Caption);
    EXPECT_EQ(c.UiButtons[0]->Caption, "Osc 1+2");
    EXPECT_EQ(captions, (std::vector<std::string>{"Osc 3+4", "Osc 5+6"}));
    EXPECT_EQ(c.OscButtons[1]->Left - c.UiButtons[0]->Left, 128);
    EXPECT_EQ(c.OscButtons[1]->PageIndex, 2);
    ASSERT_EQ(r3.C.OscButtons.size(), 1u);
    EXPECT_EQ(r3.C.OscButtons[0]->Caption, "Osc3");
    EXPECT_TRUE(r2.C.OscButtons.empty());

    // Places are relative to the panel, so a later oscillator's controls stand at the same numbers
    // as those of the first.
    zrp_test::ExpectControls(c, {
                                    {c.Param(OscField::PattTime, 4), c.OscUi[4].PitchAttack, 58, 30, "Time"},
                                    {c.Param(OscField::PitchLfo, 1, 2), c.OscUi[1].PMod, 40, 104, "Lfo3"},
                                    {c.Param(OscField::AmpLfo, 5, 1), c.OscUi[5].AMod, 22, 104, "Lfo2"},
                                    {c.Param(OscField::Amount, 2), c.OscUi[2].Osc, 36, 8, "AMT"},
                                    {c.Param(OscField::PrelEnd, 0), c.OscUi[0].PitchRelease, 40, 30, "To"},
                                });
}

} // namespace
