/*
 * Tests oscillators that compute their waveform, from single values at a given phase up to pitch,
 * aliasing and agreement between block routines. Most tests make oscillators through the Maker
 * factories, so that one loop can cover many classes through the base type. Playing resets the
 * phase and sets the pitch, and Render then collects output a millisecond at a time while the
 * oscillator keeps its state between calls. Tests that depend on the sample rate hold a
 * ScopedGlobalRate and create their oscillators inside it. The last test runs a class's routine
 * and the base's on two identically prepared objects and expects exact equality.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/computed_oscillators.h"
#include "dsp/noise_oscillators.h"
#include "support/dsp_test_support.h"

namespace {

using TMaker = std::function<std::unique_ptr<TDSPBaseOscillator>()>;

// Each call of the returned function builds a new oscillator, so no phase or filter state passes
// from one case to the next. T must derive from TDSPBaseOscillator.
template <class T> TMaker Maker()
{
    return [] { return std::unique_ptr<TDSPBaseOscillator>(std::make_unique<T>()); };
}

struct TOscKind {
    const char* Name;
    TMaker Make;
};

const std::vector<TOscKind>& AllKinds()
{
    // Built on the first call and then shared by the tests that loop over the kinds.
    static const std::vector<TOscKind> kinds = {
        {"TSawOsc1", Maker<TSawOsc1>()},           {"TSquareOsc1", Maker<TSquareOsc1>()},
        {"TTriangleOsc1", Maker<TTriangleOsc1>()}, {"TSineOsc1", Maker<TSineOsc1>()},
        {"TCosineOsc1", Maker<TCosineOsc1>()},     {"TParabolaOsc1", Maker<TParabolaOsc1>()},
        {"TTriangleOsc2", Maker<TTriangleOsc2>()}, {"TSineOsc3", Maker<TSineOsc3>()},
        {"TCosineOsc2", Maker<TCosineOsc2>()},     {"TBlitSawOsc1", Maker<TBlitSawOsc1>()},
    };
    return kinds;
}

// Renders Samples samples one millisecond at a time.
std::vector<float> Render(TDSPBaseOscillator& osc, size_t samples)
{
    const size_t ms = size_t(osc.Info->SamplesPerMs);
    // The spare millisecond takes the overrun of the last step: at 44 samples per millisecond, a
    // request for 100 takes three steps and 132 samples. The resize drops the surplus, but the
    // oscillator has already moved past it, so a following Render starts after the dropped
    // samples.
    std::vector<float> out(samples + ms);
    for (size_t pos = 0; pos < samples; pos += ms)
        osc.ProcessInPlace(out.data() + pos);
    out.resize(samples);
    return out;
}

// The reset matters for the recursive sine and cosine, which stay silent without it.
std::unique_ptr<TDSPBaseOscillator> Playing(const TOscKind& kind, float note)
{
    auto osc = kind.Make();
    osc->ResetPhase();
    osc->SetPitch(note);
    return osc;
}

TEST(ComputedOscillators, ValuesAtPhase)
{
    struct Case {
        TMaker Make;
        float Phase, PulseWidth, Expected;
    };
    // The saw is twice the phase, less 2 once past the half cycle: 0.75 gives -0.5, while exactly
    // 0.5 still gives 1. The square drops whole cycles first, so 3.0 counts as 0 and is high; 2.25
    // leaves 0.25, which equals the pulse width and is already low. The parabola's three values
    // fit p * (2 - |p|), as in 0.5 * 1.5 = 0.75.
    const Case cases[] = {
        {Maker<TSawOsc1>(), 0.0f, 0.5f, 0.0f},        {Maker<TSawOsc1>(), 0.25f, 0.5f, 0.5f},
        {Maker<TSawOsc1>(), 0.5f, 0.5f, 1.0f},        {Maker<TSawOsc1>(), 0.75f, 0.5f, -0.5f},
        {Maker<TSquareOsc1>(), 0.1f, 0.25f, 1.0f},    {Maker<TSquareOsc1>(), 0.3f, 0.25f, -1.0f},
        {Maker<TSquareOsc1>(), 3.0f, 0.25f, 1.0f},    {Maker<TSquareOsc1>(), 2.25f, 0.25f, -1.0f},
        {Maker<TTriangleOsc1>(), 0.0f, 0.5f, 0.0f},   {Maker<TTriangleOsc1>(), 0.25f, 0.5f, 1.0f},
        {Maker<TTriangleOsc1>(), 0.75f, 0.5f, -1.0f}, {Maker<TSineOsc1>(), 0.25f, 0.5f, 1.0f},
        {Maker<TSineOsc1>(), 0.75f, 0.5f, -1.0f},     {Maker<TCosineOsc1>(), 0.0f, 0.5f, 1.0f},
        {Maker<TCosineOsc1>(), 0.5f, 0.5f, -1.0f},    {Maker<TParabolaOsc1>(), 1.0f, 0.5f, 1.0f},
        {Maker<TParabolaOsc1>(), -1.0f, 0.5f, -1.0f}, {Maker<TParabolaOsc1>(), 0.5f, 0.5f, 0.75f},
        {Maker<TTriangleOsc2>(), 0.0f, 0.5f, 0.625f}, {Maker<TTriangleOsc2>(), 0.5f, 0.5f, -0.625f},
        {Maker<TTriangleOsc2>(), 2.0f, 0.5f, 0.625f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto osc = cases[i].Make();
        osc->SetPulseWidth(cases[i].PulseWidth);
        osc->ValueAt(cases[i].Phase);
        EXPECT_NEAR(osc->OutputValue, cases[i].Expected, 1e-6);
    }
}

TEST(ComputedOscillators, SineAndCosineOfACycleCountFollowTheLibrary)
{
    // Keeps just the largest error over 800001 points, so a failure prints one number instead of a
    // flood.
    double worst = 0;
    for (int i = -400000; i <= 400000; ++i) {
        const float c = float(i) * 1e-4f; // -40 .. 40 cycles, past both phase bounds
        // Starts from the float c, not from i, so the rounding of the argument itself does not
        // count as an error of the functions.
        const double a = 6.283185307179586 * double(c);
        worst = std::max(worst, std::fabs(double(dsp::SinCycles(c)) - std::sin(a)));
        worst = std::max(worst, std::fabs(double(dsp::CosCycles(c)) - std::cos(a)));
    }
    EXPECT_LE(worst, 1e-6);
}

TEST(ComputedOscillators, TheBlockSawStartsAtMinusOneWhereTheOtherPathsStartAtZero)
{
    dsp_test::EnsureSignalBlocks();
    TSawOsc1 saw;
    saw.CreatePrivateInfo();
    saw.SetBuffered(true);
    saw.SetSampleRate(44100, -1);
    saw.Phase = 0.0f;
    saw.SetPitchAndFill(60.0f);
    saw.SetAmplitudeAndFill(1.0f);
    saw.ProcessBlock();
    // Pins both start values. The block routine and ValueAt give samples 1 apart at phase 0, so
    // they are not interchangeable at the same phase.
    EXPECT_EQ(saw.OutputBlock[0], -1.0f);
    saw.ValueAt(0.0f);
    EXPECT_EQ(saw.OutputValue, 0.0f);
}

TEST(ComputedOscillators, TheRecursionStartsFromItsResetValuesAndIsSilentWithout)
{
    // No ResetPhase here: the recursion has nothing to start from, and its output is exactly 0.
    TSineOsc3 never;
    never.SetPitch(69.0f);
    never.Process();
    EXPECT_EQ(never.OutputValue, 0.0f);

    TSineOsc3 sine;
    TCosineOsc2 cosine;
    for (TSineCososc1* o : {static_cast<TSineCososc1*>(&sine), static_cast<TSineCososc1*>(&cosine)}) {
        o->SetAmplitude(2.0f);
        o->ResetPhase();
        o->SetPitch(69.0f);
        o->Process();
    }
    // The first sample is half the amplitude for the sine, here 1.0. For the cosine the same half
    // is multiplied by the coefficient 2 sin(pi * 440 / 44100), about 0.0627.
    EXPECT_FLOAT_EQ(sine.OutputValue, 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(cosine.OutputValue, 0.5f * cosine.Coefficient * 2.0f);
    EXPECT_NEAR(cosine.Coefficient, 2.0 * std::sin(M_PI * 440.0 / 44100.0), 1e-6);
}

TEST(ComputedOscillators, PitchByZeroCrossingsAtBothRates)
{
    for (int32_t rate : {44100, 48000}) {
        // Opened before the oscillators of this pass are made, and closed at the end of the pass,
        // before the next rate is set.
        dsp_test::ScopedGlobalRate scoped(rate, 1);
        for (const auto& kind : AllKinds())
            for (float note : {21.0f, 69.0f, 108.0f}) {
                SCOPED_TRACE(std::string(kind.Name) + " rate " + std::to_string(rate) + " note " +
                             std::to_string(note));
                auto osc = Playing(kind, note);
                Render(*osc, size_t(rate) / 4); // the band-limited saw's integrator settles first
                // A full second gives even note 21, at 27.5 Hz, some 27 cycles to measure. The
                // tolerance of 1.5 cents is a little under 0.09 percent of the frequency.
                const auto out = Render(*osc, size_t(rate));
                const double expected = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
                // A single-precision phase running up to 32 rounds each low-note step a little.
                EXPECT_NEAR(dsp_test::CentsBetween(dsp_test::ZeroCrossingFrequency(out, rate), expected), 0.0, 1.5);
            }
    }
}

TEST(ComputedOscillators, TheParabolaAdvancesFourPhaseUnitsPerCycle)
{
    dsp_test::ScopedGlobalRate scoped(44100, 1);
    TParabolaOsc1 p;
    p.SetPitch(69.0f);
    // About 0.0399 per sample, four times the 0.00998 of an oscillator whose cycle is one unit
    // long. Code that copies increments between classes has to allow for that factor.
    EXPECT_NEAR(p.Increment, 4.0 * 440.0 / 44100.0, 1e-5);
}

TEST(ComputedOscillators, TheBandLimitedSawKeepsItsHarmonicsBelowHalfTheRate)
{
    dsp_test::ScopedGlobalRate scoped(44100, 1);
    TBlitSawOsc1 blit;
    blit.SetPitch(69.0f);
    blit.Process();
    EXPECT_EQ(blit.HarmonicCount, 51.0f);
    // The period is counted in samples: 44100 / 440 is about 100.23.
    EXPECT_NEAR(blit.Period, 100.23f, 0.01f);

    TDSPBlitOscillator settled;
    float low = 0, high = 0;
    // A step of 0.01 makes a cycle of 100 samples. The first 300 cycles let the leaky integrator
    // lose its starting offset, and the last 100 give the extremes, which should lie evenly around
    // 0.
    for (int i = 0; i < 40000; ++i) {
        const float y = settled.ImpulseSample(0.01f);
        if (i >= 30000) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    EXPECT_NEAR(high, 0.22f, 0.02f);
    EXPECT_NEAR(low, -0.22f, 0.02f);
}

// Energy off the harmonics of f0, relative to all energy, in dB.
double AliasLevelDb(const std::vector<float>& signal, double rate, double f0)
{
    const auto m = dsp_test::MagnitudeSpectrum(signal);
    const double binHz = rate / double(m.size() * 2);
    double total = 0, alias = 0;
    // Starts at 1 to leave the constant offset out of both sums.
    for (size_t k = 1; k < m.size(); ++k) {
        const double f = double(k) * binHz;
        // The nearest multiple of f0. With f0 at 2637 Hz, a bin at 5000 Hz belongs to the second
        // harmonic, 5274 Hz, and lies 274 Hz from it. Bins below half of f0 round to multiple 0,
        // so only those close to 0 Hz escape being counted as aliases.
        const double harmonic = std::round(f / f0) * f0;
        const double e = m[k] * m[k];
        total += e;
        // Wide enough that the window's leakage from the harmonics stays far below.
        if (std::fabs(f - harmonic) > 32 * binHz) alias += e;
    }
    // The sums hold squared magnitudes, hence the factor 10 and not 20.
    return 10.0 * std::log10(alias / total);
}

TEST(ComputedOscillators, TheBandLimitedSawAliasesFarLessThanANaiveSaw)
{
    constexpr int32_t kRate = 44100;
    dsp_test::ScopedGlobalRate scoped(kRate, 1);
    constexpr float kNote = 100.0f; // about 2.6 kHz: a naive saw folds many harmonics back
    const double f0 = 440.0 * std::pow(2.0, (kNote - 69.0) / 12.0);
    TSawOsc1 naive;
    TBlitSawOsc1 blit;
    for (TDSPBaseOscillator* o : {static_cast<TDSPBaseOscillator*>(&naive), static_cast<TDSPBaseOscillator*>(&blit)})
        o->SetPitch(kNote);
    // Only the band-limited saw needs this. Its settling drift would otherwise be spread over the
    // spectrum and counted as alias energy.
    Render(blit, 8192); // let the integrator settle
    const double naiveDb = AliasLevelDb(Render(naive, 65536), kRate, f0);
    const double blitDb = AliasLevelDb(Render(blit, 65536), kRate, f0);
    // A margin of 60 dB means that the share of energy off the harmonics is less than a millionth
    // of the naive saw's share.
    EXPECT_LT(blitDb, naiveDb - 60.0) << "naive " << naiveDb << " dB, band-limited " << blitDb << " dB";
}

TEST(ComputedOscillators, EveryOscillatorStaysFiniteAtTheLowestNote)
{
    for (const auto& kind : AllKinds()) {
        SCOPED_TRACE(kind.Name);
        auto osc = Playing(kind, TDSPBaseOscillator::kMinNote);
        const auto out = Render(*osc, 20000);
        // Rejects NaN as well as infinity at any point of the render, not just at its end.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float y) { return std::isfinite(y); }));
    }
}

TEST(ComputedOscillators, LeakAndRollOffRestartTheTrainOnlyOnAChange)
{
    TDSPBlitOscillator b;
    EXPECT_EQ(b.Leak, TDSPBlitOscillator::kDefaultLeak);
    EXPECT_EQ(b.RollOff, TDSPBlitOscillator::kDefaultRollOff);
    // Moves the train off its start, so that an unwanted restart would show as a changed Position.
    for (int i = 0; i < 30; ++i)
        b.ImpulseSample(0.01f);
    const float position = b.Position;
    b.SetLeak(TDSPBlitOscillator::kDefaultLeak);
    EXPECT_EQ(b.Position, position);
    // The request is cut to the upper limit of 0.9999. As that differs from the leak in force, the
    // train restarts and the integrator's memory is cleared.
    b.SetLeak(5.0f);
    EXPECT_EQ(b.Leak, 0.9999f);
    EXPECT_EQ(b.Position, 0.0f);
    EXPECT_EQ(b.OutputMemory, 0.0f);
    // A leak set alone keeps the constructor's roll-off: the train is not empty.
    b.SetLeak(0.001f);
    // Ten cycles at a step of 0.01, enough for the pulses to show in the peak even with almost no
    // integration.
    float peak = 0;
    for (int i = 0; i < 1000; ++i)
        peak = std::max(peak, std::fabs(b.ImpulseSample(0.01f)));
    EXPECT_GT(peak, 0.05f);
}

TEST(ComputedOscillators, APitchChangeInsideACycleIsHeardFromTheNextCycle)
{
    TDSPBlitOscillator b;
    b.ImpulseSample(0.01f); // starts a cycle of 100 samples
    for (int i = 0; i < 40; ++i)
        b.ImpulseSample(0.02f);
    // Forty calls with the new step have not touched the running cycle, which keeps the increment
    // it began with.
    EXPECT_EQ(b.CycleIncrement, 0.01f);
    // One call started the cycle and forty followed. The loop counts on to the call that begins
    // the next cycle, expected to be the 101st, with one sample either way for rounding of the
    // position. The bound of 200 ends the loop if the change never comes.
    int samples = 41;
    while (b.CycleIncrement == 0.01f && samples < 200) {
        b.ImpulseSample(0.02f);
        ++samples;
    }
    EXPECT_NEAR(samples, 101, 1);
    EXPECT_EQ(b.CycleIncrement, 0.02f);
}

TEST(ComputedOscillators, BandLimitedSawAmplitudeFactors)
{
    dsp_test::EnsureSignalBlocks();
    dsp_test::ScopedGlobalRate scoped(44100, 1);
    const std::vector<float> pitch(200, 60.0f);
    // Each path gets its own oscillator in the same starting state. A shared one would carry its
    // train position and integrator memory from one path into the next, and the outputs could not
    // be compared sample by sample.
    auto twin = [&] {
        auto b = std::make_unique<TBlitSawOsc1>();
        b->Inputs[0] = pitch.data();
        b->SetBuffered(true);
        b->SetInfo(*b->Info);
        b->SetPitch(60.0f);
        return b;
    };
    // The bare train without any amplitude stage is the yardstick for the three paths below.
    auto reference = twin();
    std::vector<float> plain(44);
    for (float& y : plain)
        y = reference->ImpulseSample(reference->Increment);

    auto inPlace = twin();
    inPlace->SetAmplitude(1.0f);
    std::vector<float> buffer(44);
    inPlace->ProcessInPlace(buffer.data());
    auto inputs = twin();
    inputs->ProcessInputBuffer();
    auto sample = twin();
    for (int i = 0; i < 44; ++i) {
        CurrentSampleIndex = int16_t(i);
        sample->ProcessInputSample();
    }
    // The paths do not share one gain. A bare sample of 0.1 becomes 0.3 in place, 0.9 through the
    // input buffer and 0.3 through the per-sample input, so moving a caller from one path to
    // another can change its level threefold.
    for (int i = 0; i < 44; ++i) {
        EXPECT_FLOAT_EQ(buffer[i], plain[i] * 3.0f);
        EXPECT_FLOAT_EQ(inputs->OutputBlock[i], plain[i] * 9.0f);
        EXPECT_FLOAT_EQ(sample->OutputBlock[i], plain[i] * 3.0f);
    }
}

// The inline block routines against the base's, which step through the virtual Process(): the
// same samples, phase and last value, over two blocks longer than the routines' chunks, with
// wraps, pulse-width and phase-modulation inputs and sync resets inside them.
TEST(ComputedOscillators, InlineBlockRoutinesMatchTheBaseRoutines)
{
    dsp_test::EnsureSignalBlocks();
    // 150000 samples per second make a block of 150 samples, which the length check in the loop
    // confirms.
    dsp_test::ScopedGlobalRate scoped(150000, 1);
    const int32_t n = 150;
    std::vector<float> pitch(n, 70.0f), amp(n), pw(n);
    // The amplitude climbs from 0.25 to 0.995. The pulse width sweeps from 0.1 to about 0.88 and
    // starts again after 37 samples, so the two inputs do not repeat together.
    for (int32_t i = 0; i < n; ++i) {
        amp[i] = 0.25f + 0.005f * float(i);
        pw[i] = 0.1f + 0.8f * float(i % 37) / 37.0f;
    }
    struct Kind {
        const char* Name;
        std::function<std::unique_ptr<TDSPBaseOscillator>()> Make;
        // Marks classes whose ProcessBlock is not meant to equal the base's, such as the saw that
        // starts at -1. They skip only the "block" row and still run the others.
        bool OwnBlockRoutine;
    };
    const Kind kinds[] = {
        {"TSawOsc1", Maker<TSawOsc1>(), true},
        {"TSquareOsc1", Maker<TSquareOsc1>(), false},
        {"TTriangleOsc1", Maker<TTriangleOsc1>(), false},
        {"TSineOsc1", Maker<TSineOsc1>(), false},
        {"TParabolaOsc1", Maker<TParabolaOsc1>(), true},
        {"TSineOsc3", Maker<TSineOsc3>(), false},
        {"TCosineOsc2", Maker<TCosineOsc2>(), false},
        {"TNoiseOsc2", Maker<TNoiseOsc2>(), false},
        {"TNoiseOsc4", Maker<TNoiseOsc4>(), false},
    };
    using Run = void (*)(TDSPBaseOscillator&, bool Base);
    struct Routine {
        const char* Name;
        Run Step;
        bool Block;
    };
// The routine as the class runs it, or the base's.
#define BOTH_ROUTINES(R) [](TDSPBaseOscillator& o, bool b) { b ? o.TDSPBaseOscillator::R() : o.R(); }
    // The qualified call inside the macro reaches the base version whatever the object's class. A
    // pointer to a virtual member would not do, because calling through it still picks the
    // override. The lambdas capture nothing, so they convert to the plain function pointer Run.
    const Routine routines[] = {
        {"block", BOTH_ROUTINES(ProcessBlock), true},
        {"inputs", BOTH_ROUTINES(ProcessInputBuffer), false},
        {"increments", BOTH_ROUTINES(ProcessIncrementBlock), false},
        {"pw inputs", BOTH_ROUTINES(ProcessPWInputs), false},
        {"pw blocks", BOTH_ROUTINES(ProcessPWBlocks), false},
        {"pm sync", BOTH_ROUTINES(ProcessPMSyncBlocks), false},
        {"pm sync pw", BOTH_ROUTINES(ProcessPMSyncPWBlocks), false},
    };
#undef BOTH_ROUTINES
    auto make = [&](const Kind& kind) {
        auto o = kind.Make();
        // Selected before SetBuffered and SetInfo, as the loop below writes into all six control
        // blocks.
        o->BlockSelection = TOscBlockSelection::All;
        o->SetBuffered(true);
        o->SetInfo(*o->Info);
        o->Inputs[0] = pitch.data();
        o->Inputs[1] = amp.data();
        o->Inputs[2] = pw.data();
        o->ResetPhase();
        o->SetPitch(70.0f);
        // Runs after SetPitch because the increments are scaled from the resulting Increment, by
        // up to 10 percent. The sync gate is high for the first 3 of each 40 samples, so resets
        // fall at the block's start and inside it.
        for (int32_t i = 0; i < n; ++i) {
            o->AmplitudeBlock[i] = amp[i];
            o->IncrementBlock[i] = o->Increment * (1.0f + 0.01f * float(i % 11));
            o->PulseWidthBlock[i] = pw[i];
            o->PhaseModBlock[i] = 0.3f * float(i % 5) / 5.0f;
            o->SyncGateBlock[i] = i % 40 < 3 ? 1.0f : 0.0f;
            o->SyncPhaseBlock[i] = 0.125f;
        }
        return o;
    };
    for (const Kind& kind : kinds)
        for (const Routine& r : routines) {
            if (r.Block && kind.OwnBlockRoutine) continue;
            SCOPED_TRACE(testing::Message() << kind.Name << " " << r.Name);
            // Two objects, since each routine advances the phase and other state of the one it
            // runs on.
            auto fast = make(kind), base = make(kind);
            // The inputs and control blocks were filled for n samples, so a longer block would
            // read past the input vectors.
            ASSERT_EQ(fast->RenderBlockLength(), n);
            // The second block begins from the state the first one left, which brings out an error
            // in what a routine stores at its end.
            for (int block = 0; block < 2; ++block) {
                r.Step(*fast, false);
                r.Step(*base, true);
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(fast->OutputBlock[i], base->OutputBlock[i]) << "block " << block << " sample " << i;
                ASSERT_EQ(fast->Phase, base->Phase);
                ASSERT_EQ(fast->OutputValue, base->OutputValue);
            }
        }
}

} // namespace
