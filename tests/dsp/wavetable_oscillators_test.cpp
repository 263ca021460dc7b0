/*
 * Checks the table, detune and sampler oscillators: how they step, loop and keep pitch, and that
 * their rendering paths agree. An oscillator first picks its wave or recording, Prepare then gives
 * it a rate, and a pitch or frequency sets Increment, the phase step per sample. RenderNote drives
 * one block at a time through Inputs[0] and collects the output. The per-sample path also depends
 * on the global CurrentSampleIndex, which the comparison helper moves along.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/wave_tables.h"
#include "dsp/wavetable_oscillators.h"
#include "render_scope.h"
#include "support/dsp_test_support.h"

namespace {

// SetInfo derives the steps anew from the rate, so tests that set Increment or Phase by hand do it
// after this call.
template <typename Osc> void Prepare(Osc& osc, TDSPRateInfo& rate)
{
    osc.SetBuffered(true);
    osc.SetInfo(rate);
}

// A looped sine recording: Period samples per cycle at 44.1 kHz.
std::vector<int16_t> SineRecording(int32_t Length, int32_t Period)
{
    std::vector<int16_t> w(static_cast<size_t>(Length));
    for (int32_t i = 0; i < Length; ++i)
        w[i] = static_cast<int16_t>(std::lround(30000.0 * std::sin(2.0 * std::numbers::pi * i / Period)));
    return w;
}

class WavetableOscillators : public testing::Test {
protected:
    void SetUp() override
    {
        dsp_test::EnsureSignalBlocks();
        BuildRateInfo(Rate44, 44100, 44);
        BuildRateInfo(Rate48, 48000, 48);
    }
    TDSPRateInfo Rate44{}, Rate48{};
};

// Renders Ms milliseconds through the input-driven block routine at a fixed note.
std::vector<float> RenderNote(TDSPBaseOscillator& osc, float Note, int Ms)
{
    // The note fills the whole padded length, so a routine that works on padded blocks finds it
    // there too. OutputBlock is reused by each call, so its samples are copied out before the next
    // one.
    std::vector<float> pitch(static_cast<size_t>(osc.Info->PaddedBlockLength), Note);
    osc.Inputs[0] = pitch.data();
    std::vector<float> out;
    for (int b = 0; b < Ms; ++b) {
        osc.BlockRoutine();
        out.insert(out.end(), osc.OutputBlock, osc.OutputBlock + osc.Info->SamplesPerMs);
    }
    // The pitch vector is destroyed on return, so the input goes back to the shared Buffer48
    // instead of pointing at freed memory.
    osc.Inputs[0] = Buffer48;
    return out;
}

TEST_F(WavetableOscillators, TableOscillatorStepsThroughItsTable)
{
    TDSPTableOscillator osc;
    Prepare(osc, Rate44);
    osc.SetPitch(69.0f);
    EXPECT_NEAR(osc.Increment, 440.0f * 256.0f / 44100.0f, 1e-5f);

    // Process wraps the phase but doesn't advance it, so -1 becomes exactly 255. At 255.5 the
    // sample is blended from the last point and point 0, since the cycle continues there and not
    // in the zeros behind the table.
    osc.Phase = -1.0f;
    osc.Process();
    EXPECT_EQ(osc.Phase, 255.0f);
    osc.Phase = 255.5f;
    osc.Process();
    EXPECT_FLOAT_EQ(osc.OutputValue, 0.5f * (osc.Table[255] + osc.Table[0]));

    osc.SelectWave(48);
    EXPECT_FLOAT_EQ(osc.PitchOffset, -27.89f);
    TDSPTableOscillator detuned;
    detuned.SelectWave(93);
    Prepare(detuned, Rate44);
    detuned.SetPitch(69.0f);
    // Table 93 holds 32768 points made of 256-point cycles. The step follows the cycle length, so
    // the note gets the same increment as with a 256-point table, while WaveLength still reports
    // the full table.
    EXPECT_EQ(detuned.TableLength, 32768);
    EXPECT_EQ(detuned.CycleLength, 256);
    EXPECT_NEAR(detuned.Increment, 440.0f * 256.0f / 44100.0f, 1e-5f);
    EXPECT_EQ(detuned.PhaseUnitsPerCycle(false), 256.0f);
    EXPECT_EQ(detuned.WaveLength(), 32768.0f);
}

TEST_F(WavetableOscillators, FixedWaveOscillators)
{
    TSineOsc2 sine;
    TWavBlnkOsc1 blink;
    int32_t size = 0;
    EXPECT_EQ(sine.Table, GetWaveTable(36, size));
    EXPECT_EQ(blink.Table, GetWaveTable(37, size));
}

TEST_F(WavetableOscillators, DetuneVoicesFollowTheirRatios)
{
    TDSPDetuneOsc osc;
    osc.SelectWave(113);
    Prepare(osc, Rate44);
    EXPECT_EQ(osc.TableLength, 65536);
    EXPECT_EQ(osc.Spread, 0.5f);
    // Dividing by IncrementScale makes the base step 100, so the expected steps read as
    // percentages: the voices lie at -1, -1.5, about +1 and +1.6 percent.
    osc.SetFrequency(100.0f / osc.IncrementScale);
    const float expected[4] = {99.0f, 98.5f, 101.001f, 101.6f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(osc.VoiceIncrements[k], expected[k], 2e-3f) << k;

    osc.StartPhase = 0.0f;
    osc.ResetPhase();
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(osc.VoicePhases[k] / 65536.0f, 0.1f * float(k + 1), 1e-6f) << k;

    TDSPDetuneOsc sine;
    int32_t size = 0;
    EXPECT_EQ(sine.Table, GetWaveTable(118, size));
    EXPECT_EQ(sine.Detune, 0.012f);
}

// A new rate keeps the frequency and re-derives its steps: setting the same frequency again
// changes nothing, so an owner could not bring them to the new rate itself.
TEST_F(WavetableOscillators, ARateChangeKeepsTheFrequencyInTune)
{
    TDSPTableOscillator osc;
    Prepare(osc, Rate44);
    osc.SetFrequency(440.0f);
    osc.SetInfo(Rate48);
    EXPECT_NEAR(osc.Increment, 440.0f * 256.0f / 48000.0f, 1e-5f);

    TDSPDetuneOsc detune;
    detune.SelectWave(113);
    Prepare(detune, Rate44);
    detune.SetFrequency(440.0f);
    const float before = detune.VoiceIncrements[2];
    detune.SetInfo(Rate48);
    EXPECT_NEAR(detune.VoiceIncrements[2], before * 44100.0f / 48000.0f, 1e-4f);
}

TEST_F(WavetableOscillators, SamplerLoopsAndEnds)
{
    const auto wave = SineRecording(1000, 100);
    TDSPSamplerWaveOsc once;
    once.SampleData = wave.data();
    once.SetLoop(1000, 0, 0, false);
    Prepare(once, Rate44);
    EXPECT_EQ(once.LoopEnd, 999);
    // Nine steps of 1 lead from 990 to the end at 999, so samples 0 to 8 sound and the rest are 0.
    // The sine has no zero between 990 and 998, which is what lets a 0 mean silence here.
    once.Increment = 1.0f;
    once.Phase = 990.0f;
    std::vector<float> out(44, 1.0f);
    once.ProcessInPlace(out.data());
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(out[i] == 0.0f, i >= 9) << i;
    once.Phase = 1000.0f;
    once.Advance();
    EXPECT_FLOAT_EQ(once.Phase, 2.0f); // Advance wraps back by 999 even when not looped

    TDSPSamplerWaveOsc looped;
    looped.SampleData = wave.data();
    // The loop runs from 200 to 800. A phase past the end loses the loop length, 850 - 600 = 250.
    // A negative phase counts back from the loop end, giving 799 and not the 599 that adding 600
    // would give. NaN goes to the loop start.
    looped.SetLoop(1000, 800, 200, true);
    EXPECT_FLOAT_EQ(looped.WrapPhase(850.0f), 250.0f);
    EXPECT_FLOAT_EQ(looped.WrapPhase(-1.0f), 799.0f);
    EXPECT_FLOAT_EQ(looped.WrapPhase(NAN), 200.0f);
    EXPECT_EQ(looped.LoopLength(), 600.0f);

    looped.SampleRate = 22050;
    Prepare(looped, Rate44);
    // A recording at half the output rate needs a step of 0.5, and 12 semitones up double it to 1.
    // Pitch 200 would ask for a step of about 52000, which is cut to 792.
    looped.SetPitch(12.0f);
    EXPECT_FLOAT_EQ(looped.Increment, 1.0f);
    looped.SetPitch(200.0f);
    EXPECT_EQ(looped.Increment, 792.0f); // kept below the loop end
}

TEST_F(WavetableOscillators, SamplerRestartClasses)
{
    // Kind 0 restarts even class 0, kind 4 needs class 1 or 2, kind 5 restarts class 2 but not 1,
    // and kind 3 leaves class 2 running. A restart sets the phase to StartPhase times the loop
    // length, 0.5 * 999 = 499.5.
    struct Case {
        uint8_t Kind, Class;
        bool Resets;
    } cases[] = {{0, 0, true}, {4, 0, false}, {4, 1, true}, {4, 2, true}, {5, 1, false}, {5, 2, true}, {3, 2, false}};
    const auto wave = SineRecording(1000, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " class " << int(c.Class));
        TDSPSamplerWaveOsc osc;
        osc.SampleData = wave.data();
        osc.SetLoop(1000, 999, 0, true);
        osc.RestartClass = c.Class;
        osc.StartPhase = 0.5f;
        osc.Phase = 10.0f;
        TVoiceNoteStart start;
        start.SamplerRestart = c.Kind;
        osc.NoteStart(start);
        EXPECT_EQ(osc.Phase, c.Resets ? 499.5f : 10.0f);
    }
}

TEST_F(WavetableOscillators, EmptyLoopsAndMissingDataStaySilent)
{
    const auto wave = SineRecording(1000, 100);
    struct Case {
        const int16_t* Data;
        int32_t Length, End, Start;
    } cases[] = {
        {wave.data(), 1000, 500, 500}, {wave.data(), 0, 0, 0}, {nullptr, 1000, 800, 200}, {wave.data(), 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.Length << " loop " << c.Start << ".." << c.End);
        TDSPSamplerWaveOsc osc;
        osc.SampleData = c.Data;
        osc.SetLoop(c.Length, c.End, c.Start, true);
        Prepare(osc, Rate44);
        osc.SetPitch(0.0f);
        // Thirty blocks come to more than 1000 samples, so even the full recording has played to
        // its end by the last one.
        const auto out = RenderNote(osc, 0.0f, 30);
        for (int i = 0; i < 100; ++i) {
            osc.Tick();
            osc.TickWithPhaseOffset(0.3f);
            osc.AddPhase(0.7f);
        }
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(out.back(), 0.0f); // an empty loop plays once and ends
    }
}

// Make builds a new oscillator for each rate and note, so no phase or setting carries over from
// one case to the next.
struct PitchKind {
    const char* Name;
    std::function<std::unique_ptr<TDSPBaseOscillator>()> Make;
    double (*Expected)(float Note);
    std::vector<float> Notes;
};

double NoteHz(float Note) { return 440.0 * std::pow(2.0, (Note - 69.0) / 12.0); }
// The recording holds 441 Hz; the note transposes it in semitones.
double Transposed(float Note) { return 441.0 * std::pow(2.0, Note / 12.0); }

TEST_F(WavetableOscillators, OscillatorsSoundAtTheirPitch)
{
    // The recording is static so that the sampler's lambda, which captures nothing, can still name
    // it.
    static const auto wave = SineRecording(44100, 100);
    const std::vector<float> notes = {24.0f, 60.0f, 69.0f, 100.0f, 115.0f};
    const PitchKind kinds[] = {
        {"table", [] { return std::make_unique<TDSPTableOscillator>(); }, NoteHz, notes},
        {"sine2", [] { return std::make_unique<TSineOsc2>(); }, NoteHz, notes},
        {"detune",
         [] {
             auto o = std::make_unique<TDSPDetuneOsc>();
             o->SelectWave(118);
             o->Detune = 0.0f; // all voices in unison, so the sum stays a pure tone
             return o;
         },
         NoteHz, notes},
        {"sampler",
         [] {
             auto o = std::make_unique<TDSPSamplerWaveOsc>();
             o->SampleData = wave.data();
             // The loop of 44000 samples holds 440 whole periods, so the sine runs on across the
             // seam without a jump.
             o->SetLoop(44100, 44000, 0, true);
             return o;
         },
         Transposed,
         {-12.0f, 0.0f, 7.0f, 19.0f}},
    };
    for (const PitchKind& kind : kinds)
        for (TDSPRateInfo* rate : {&Rate44, &Rate48})
            for (float note : kind.Notes) {
                SCOPED_TRACE(testing::Message() << kind.Name << " at " << rate->SampleRate << " Hz, note " << note);
                auto osc = kind.Make();
                Prepare(*osc, *rate);
                const auto out = RenderNote(*osc, note, 1000);
                const double hz = dsp_test::ZeroCrossingFrequency(out, rate->SampleRate);
                // A float phase rounds every step to half its spacing at the top of the
                // table; that bias is what the phase format allows.
                const float top = osc->WaveLength();
                const double step = osc->Increment;
                // The allowance grows with the table and shrinks with the step. Note 24 in a
                // 65536-point table at 44.1 kHz steps by about 48.6, and half the float spacing
                // there is 0.0039, which adds about 0.14 cents to the fixed 0.3. A 256-point table
                // at note 69 adds only about 0.01.
                const double allowed = 0.3 + 1200.0 * std::log2(1.0 + 0.5 * (std::nextafter(top, 1e9f) - top) / step);
                EXPECT_NEAR(dsp_test::CentsBetween(hz, kind.Expected(note)), 0.0, allowed);
                float peak = 0.0f;
                for (float v : out)
                    peak = std::max(peak, std::fabs(v));
                EXPECT_LE(peak, 1.0f + 1e-5f);
                EXPECT_GT(peak, 0.5f);
            }
}

TEST_F(WavetableOscillators, DetuneSpectrumPeaksNearTheNote)
{
    TDSPDetuneOsc osc;
    osc.SelectWave(119);
    Prepare(osc, Rate48);
    const auto out = RenderNote(osc, 69.0f, 3000);
    // The strongest partial is one of the five voices, all within 2 % of the note.
    const double hz = dsp_test::PeakFrequency(out, 48000.0);
    // Two percent is about 34 cents, so 60 leaves room for the resolution of the measurement.
    EXPECT_NEAR(dsp_test::CentsBetween(hz, 440.0), 0.0, 60.0);
}

// Block render against the per-sample routine at CurrentSampleIndex, bit for bit.
void ExpectBlockEqualsSamples(TDSPBaseOscillator& block, TDSPBaseOscillator& sample, bool useProcessBlock)
{
    std::vector<float> pitch(200, 62.3f);
    block.Inputs[0] = sample.Inputs[0] = pitch.data();
    if (useProcessBlock) {
        // ProcessBlock works from the filled pitch and amplitude, so the pitch is set to the same
        // note the per-sample path reads from its input.
        block.SetPitchAndFill(62.3f);
        block.SetAmplitudeAndFill(1.0f);
    }
    const int32_t n = block.Info->SamplesPerMs;
    for (int b = 0; b < 50; ++b) {
        if (useProcessBlock)
            block.ProcessBlock();
        else
            block.ProcessInputBuffer();
        for (int32_t i = 0; i < n; ++i) {
            // The per-sample routine takes its position in the block from this global, so it must
            // be set before each call. It goes back to 0 at the end for the tests that follow.
            CurrentSampleIndex = static_cast<int16_t>(i);
            sample.ProcessInputSample();
        }
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(block.OutputBlock[i], sample.OutputBlock[i]) << "block " << b << " sample " << i;
    }
    CurrentSampleIndex = 0;
}

TEST_F(WavetableOscillators, BlockPathEqualsSamplePath)
{
    for (int32_t type : {0, 6, 48, 93, 110}) {
        SCOPED_TRACE(testing::Message() << "table wave " << type);
        TDSPTableOscillator a, b;
        for (TDSPTableOscillator* o : {&a, &b}) {
            o->SelectWave(type);
            Prepare(*o, Rate44);
        }
        ExpectBlockEqualsSamples(a, b, false);
    }
    {
        SCOPED_TRACE("sampler");
        const auto wave = SineRecording(5000, 77);
        TDSPSamplerWaveOsc a, b;
        for (TDSPSamplerWaveOsc* o : {&a, &b}) {
            o->SampleData = wave.data();
            // At 62.3 semitones the step is about 36 samples, so the 50 blocks cross the loop end
            // more than twenty times.
            o->SetLoop(5000, 4500, 1000, true);
            Prepare(*o, Rate44);
        }
        ExpectBlockEqualsSamples(a, b, false);
    }
    {
        SCOPED_TRACE("detune");
        TDSPDetuneOsc a, b;
        for (TDSPDetuneOsc* o : {&a, &b})
            Prepare(*o, Rate48);
        ExpectBlockEqualsSamples(a, b, true);
    }
    {
        SCOPED_TRACE("detune lite");
        TDSPDetuneOscLite a, b;
        for (TDSPDetuneOscLite* o : {&a, &b}) {
            o->SelectWave(116);
            Prepare(*o, Rate44);
        }
        ExpectBlockEqualsSamples(a, b, true);
    }
}

TEST_F(WavetableOscillators, PhaseResetsAtNoteStartAndOnAddPhase)
{
    TDSPTableOscillator osc;
    Prepare(osc, Rate44);
    osc.Phase = 100.0f;
    osc.NoteStart(TVoiceNoteStart{});
    EXPECT_FLOAT_EQ(osc.Phase, 256.0f * 0.001f);
    // AddPhase counts in cycles and wraps the result: -0.5 gives 0.256 - 128 + 256 = 128.256. Of
    // 3.25 only the fraction matters, 64 points, which leads to 192.256.
    osc.AddPhase(-0.5f);
    EXPECT_FLOAT_EQ(osc.Phase, 256.0f * 0.001f + 128.0f);
    osc.AddPhase(3.25f);
    EXPECT_FLOAT_EQ(osc.Phase, 256.0f * 0.001f + 192.0f);
}

TEST_F(WavetableOscillators, OutputStaysBoundedAtExtremes)
{
    const auto wave = SineRecording(3000, 64);
    std::vector<std::unique_ptr<TDSPBaseOscillator>> oscs;
    oscs.push_back(std::make_unique<TDSPTableOscillator>());
    oscs.push_back(std::make_unique<TDSPDetuneOsc>());
    oscs.push_back(std::make_unique<TDSPDetuneOscLite>());
    auto sampler = std::make_unique<TDSPSamplerWaveOsc>();
    sampler->SampleData = wave.data();
    sampler->SetLoop(3000, 2500, 100, true);
    oscs.push_back(std::move(sampler));
    for (auto& osc : oscs) {
        Prepare(*osc, Rate44);
        for (float note : {-200.0f, 0.0f, 256.0f, 1000.0f})
            for (float offset : {-3.7f, 0.0f, 0.9f}) {
                SCOPED_TRACE(testing::Message() << "note " << note << " offset " << offset);
                osc->SetIncrementOffset(offset);
                // Stepping can't repair either start: NaN stays NaN, and 1e30 is too large for a
                // subtracted table length to change it. The wrap has to bring the phase back into
                // range directly.
                osc->Phase = offset < 0 ? NAN : 1e30f;
                const auto out = RenderNote(*osc, note, 5);
                for (float v : out)
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f + 1e-5f) << v;
                EXPECT_TRUE(std::isfinite(osc->Phase));
            }
    }
}

TEST_F(WavetableOscillators, RenderingAllocatesNothing)
{
    const auto wave = SineRecording(3000, 64);
    TDSPTableOscillator table;
    TDSPDetuneOsc detune;
    TDSPSamplerWaveOsc sampler;
    sampler.SampleData = wave.data();
    sampler.SetLoop(3000, 2500, 100, true);
    TDSPBaseOscillator* oscs[] = {&table, &detune, &sampler};
    std::vector<float> buffer(200);
    for (TDSPBaseOscillator* osc : oscs) {
        Prepare(*osc, Rate44);
        osc->SetPitchAndFill(60.0f);
        osc->SetAmplitudeAndFill(0.5f);
    }
    // The recording, the buffer and the preparation all come before the scope, since they may
    // allocate. Inside it only rendering calls run, so a single allocation points to one of them.
    tlv_test::RenderScope scope;
    for (TDSPBaseOscillator* osc : oscs)
        for (int b = 0; b < 10; ++b) {
            osc->BlockRoutine();
            osc->ProcessBlock();
            osc->ProcessInPlace(buffer.data());
            osc->Tick();
        }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
