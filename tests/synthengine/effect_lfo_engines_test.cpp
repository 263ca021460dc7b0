// The chorus and the phaser with oscillator nodes as their LFOs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/wave_tables.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "synthengine/effect_lfo_engines.h"

namespace {

// The block length of 44 has to agree with the step that Render takes through its buffers.
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);
constexpr float kSine = 6.0f;

// The shared tables are set up before anything is rendered, since Render takes its burst from
// NoiseTable.
void Prepare(TDSPStereoEffect& Fx)
{
    InitSignalBlocks();
    InitWaveTables();
    Fx.SetInfo(Rate44);
    Fx.SetWetGain(1.0f);
    Fx.SetPan(0.5f);
    Fx.SetMix(1.0f);
}

// Two seconds: a burst of noise, then silence; every block inside the render-scope guard.
std::vector<float> Render(TDSPStereoEffect& Fx)
{
    const size_t n = 44 * 2000;
    std::vector<float> l(n), r(n);
    // 4410 samples are a tenth of a second at 44100. Both channels get the same noise, and the
    // rest stays zero so that the tail can be measured.
    for (size_t i = 0; i < 4410; ++i)
        l[i] = r[i] = NoiseTable[i] * 0.5f;
    for (size_t pos = 0; pos < n; pos += 44) {
        tlv_test::RenderScope guard;
        // The effect works in place, so the input is overwritten block by block. Only the left
        // channel is returned.
        Fx.ProcessStereo(l.data() + pos, r.data() + pos);
        EXPECT_EQ(guard.Allocations(), 0u);
    }
    return l;
}

// Sum of squares over From up to but not including To.
double Energy(const std::vector<float>& X, size_t From, size_t To)
{
    double e = 0;
    for (size_t i = From; i < To; ++i)
        e += double(X[i]) * X[i];
    return e;
}

template <class Fx> void SetLfo(TDSPOscillator& Lfo, float Amplitude, float Frequency)
{
    Lfo.SetWaveform(kSine);
    Lfo.SetAmplitude(Amplitude);
    Lfo.SetFrequency(Frequency);
}

TEST(EffectLfoEngines, ChorusLfosRunOnTheControlRateAndModulate)
{
    // The two differ only in LFO frequency, 0 against 20, so a difference in their output comes
    // from the moving LFO.
    TVORNChorus still, moving;
    for (TVORNChorus* fx : {&still, &moving}) {
        Prepare(*fx);
        fx->SetLengthLeft(40.0f);
        fx->SetFeedbackLeft(0.6f);
        for (TDSPOscillator& lfo : fx->Lfos)
            SetLfo<TVORNChorus>(lfo, 3.0f, fx == &moving ? 20.0f : 0.0f);
    }
    EXPECT_EQ(moving.Lfos[0].Info, &LFORateInfo);
    const std::vector<float> a = Render(still), b = Render(moving);
    EXPECT_GT(Energy(b, 0, 44100), 1e-2);
    // The last tenth of a second must lie 100 dB below the first, which shows that the feedback
    // dies away.
    EXPECT_LT(Energy(b, b.size() - 4410, b.size()), Energy(b, 0, 4410) * 1e-10);
    double diff = 0;
    for (size_t i = 0; i < 44100; ++i)
        diff += std::fabs(a[i] - b[i]);
    EXPECT_GT(diff, 1.0);
    // 20 at the control rate stepped once a millisecond is 2 Hz: 500 steps a cycle.
    TDSPOscillator& lfo = moving.Lfos[0];
    // Rendering has already advanced this LFO, and the checks below count steps from the start of
    // a cycle.
    lfo.ResetPhase();
    std::vector<float> out;
    for (int i = 0; i < 1000; ++i) {
        lfo.Process();
        out.push_back(lfo.OutputValue);
    }
    // Entries 499 and 999 are one cycle of 500 steps apart. Entry 124 is the 125th step, a quarter
    // cycle, where a sine reaches its amplitude of 3.
    EXPECT_NEAR(out[499], out[999], 1e-3f);
    EXPECT_NEAR(out[124], 3.0f, 1e-2f);
}

TEST(EffectLfoEngines, PhaserSweepsAndDecays)
{
    TVORNPhaser fx;
    Prepare(fx);
    fx.SetStagesLeft(8);
    fx.SetDepthLeft(1.0f);
    fx.SetPhaseLeft(0.5f);
    fx.SetFeedbackLeft(0.7f);
    SetLfo<TVORNPhaser>(fx.LfoLeft, 0.5f, 5.0f);
    SetLfo<TVORNPhaser>(fx.LfoRight, 0.5f, 5.0f);
    const std::vector<float> l = Render(fx);
    EXPECT_GT(Energy(l, 0, 4410), 1.0);
    EXPECT_LT(Energy(l, l.size() - 4410, l.size()), Energy(l, 0, 4410) * 1e-10);
    // The render has moved the phase on, so equality here shows that Restart reaches the LFO's
    // oscillator.
    fx.Restart();
    EXPECT_EQ(fx.LfoLeft.Oscillator->Phase, fx.LfoLeft.Oscillator->StartPhase);
}

} // namespace
