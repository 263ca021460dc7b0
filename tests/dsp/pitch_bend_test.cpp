/*
 * Measures a pitch bender by its numbers and its sound: clamping in the setters, the frequency of
 * the shifted tone, silence after clearing, and agreement between block and per-sample processing.
 * MakeBend builds a node running at 44100 Hz, Sine supplies the input, and Render sends it through
 * in blocks of one millisecond, replacing the input with the output. A test that needs the
 * original signal must therefore copy it first.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/pitch_bend.h"
#include "support/dsp_test_support.h"
#include "render_scope.h"

namespace {

constexpr double kRate = 44100.0;

std::unique_ptr<TDSPPitchBend1> MakeBend()
{
    auto node = std::make_unique<TDSPPitchBend1>();
    node->CreatePrivateInfo();
    node->SetSampleRate(int32_t(kRate), -1);
    return node;
}

std::vector<float> Sine(double Hz, int Samples)
{
    std::vector<float> v(static_cast<size_t>(Samples));
    for (int i = 0; i < Samples; ++i)
        v[size_t(i)] = float(std::sin(2.0 * M_PI * Hz * i / kRate));
    return v;
}

void Render(TDSPPitchBend1& Node, std::vector<float>& Signal)
{
    const int ms = Node.Info->SamplesPerMs;
    tlv_test::RenderScope scope;
    // Only whole blocks are processed and a shorter tail keeps its input: with 44 samples per
    // block, 4410 samples leave the last 10 untouched.
    for (size_t pos = 0; pos + size_t(ms) <= Signal.size(); pos += size_t(ms))
        Node.ProcessInPlace(Signal.data() + pos);
}

TEST(PitchBend, SettersClampTheirValues)
{
    struct Case {
        float Semitones, Window, Bend, WindowHz;
    } cases[] = {{100, 0, 48, 15}, {-60, 2, -48, 120}, {12, -1, 12, 15}, {0, 0.5f, 0, 67.5f}};
    // The bend is held to 48 semitones either way, and a window of 0 to 1 maps to 15 to 120 Hz:
    // 0.5 gives 15 + 0.5 * 105 = 67.5. At 15 Hz a cycle lasts 44100 / 15 = 2940 samples.
    auto node = MakeBend();
    for (const auto& c : cases) {
        node->SetBend(c.Semitones, c.Window);
        EXPECT_EQ(node->Bend, c.Bend);
        EXPECT_NEAR(node->PhaseIncrement, c.WindowHz / kRate, 1e-9);
        EXPECT_NEAR(node->CycleLength, kRate / c.WindowHz, 1e-2);
        EXPECT_NEAR(node->Ratio, std::pow(2.0, c.Bend / 12.0), 1e-5);
    }
    EXPECT_EQ(node->WindowRate, 1.0f) << "SetBend leaves the window rate alone";

    struct RateCase {
        float Asked, Expected;
    } rates[] = {{5, 15}, {500, 100}, {50, 50}};
    // This setter takes Hz directly and stops at 100, below the 120 that SetBend can reach.
    for (const auto& r : rates) {
        node->SetWindowRate(r.Asked);
        EXPECT_EQ(node->WindowRate, r.Expected);
        EXPECT_NEAR(node->PhaseIncrement, r.Expected / kRate, 1e-9);
    }
    node->SetBendAmount(-60.0f);
    EXPECT_EQ(node->Bend, -60.0f) << "the amount setter does not clamp";
    // The modulation is added to the bend: -60 + 36 is -24 semitones, two octaves down, so the
    // ratio is 0.25.
    node->SetBendModulation(36.0f);
    EXPECT_NEAR(node->Ratio, 0.25f, 1e-6);
}

TEST(PitchBend, RatioOnePassesTheSignal)
{
    for (const float window : {0.0f, 0.5f}) {
        auto node = MakeBend();
        // The first pass leaves the node as built, so its default state must pass the signal too.
        if (window > 0) node->SetBend(0.0f, window);
        auto signal = Sine(440.0, 4410);
        const auto input = signal;
        Render(*node, signal);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR(signal[i], input[i], 1e-6) << i;
    }
}

TEST(PitchBend, ShiftsTheSpectralPeak)
{
    struct Case {
        float Semitones;
        double Expected;
    } cases[] = {{12, 880}, {-12, 220}, {7, 440 * std::pow(2.0, 7 / 12.0)}};
    for (const auto& c : cases) {
        auto node = MakeBend();
        node->SetBend(c.Semitones, 0.0f);
        auto signal = Sine(440.0, 44100);
        Render(*node, signal);
        // The first tenth of a second is dropped; it is longer than one window cycle of 2940
        // samples, so the start-up does not colour the spectrum.
        const std::vector<float> settled(signal.begin() + 4410, signal.end());
        // Each head restarts once per window cycle, so the shifted tone lies on lines spaced by
        // the window rate (15 Hz here) around the target.
        EXPECT_NEAR(dsp_test::PeakFrequency(settled, kRate), c.Expected, 15.0) << c.Semitones;
    }
}

TEST(PitchBend, ClearBuffersSilencesTheRing)
{
    auto node = MakeBend();
    node->SetBend(5.0f, 0.3f);
    auto signal = Sine(440.0, 8820);
    Render(*node, signal);
    node->ClearBuffers();
    std::vector<float> silence(size_t{4410}, 0.0f);
    Render(*node, silence);
    // Compared with exact zero, so even a faint rest of the earlier tone would fail.
    for (float x : silence)
        ASSERT_EQ(x, 0.0f);
}

TEST(PitchBend, HugeDelaysStayInsideTheRing)
{
    auto node = MakeBend();
    node->SetBend(48.0f, 0.0f);
    // Together with the bend of 48 this asks for -152 semitones, far below what SetBend accepts.
    node->SetBendModulation(-200.0f);
    auto signal = Sine(1000.0, 44100);
    Render(*node, signal);
    for (float x : signal)
        ASSERT_TRUE(std::isfinite(x));
}

// The block path turns the crossfade's sine by rotation; the per-sample path calls sin. Both
// must shape the same sound: within 1e-5 (-100 dB) of a full-scale input.
TEST(PitchBend, BlockPathMatchesPerSamplePath)
{
    struct Case {
        float Semitones, Window;
    } cases[] = {{0, 0}, {12, 0}, {-7, 0.4f}, {5.5f, 1}, {-48, 0.7f}};
    for (const auto& c : cases) {
        auto block = MakeBend();
        auto sample = MakeBend();
        block->SetBend(c.Semitones, c.Window);
        sample->SetBend(c.Semitones, c.Window);
        // A partial block would stay unprocessed in Render and so differ from the per-sample
        // result.
        auto signal = Sine(330.0, 44 * 3000); // whole blocks
        std::vector<float> expected(signal.size());
        for (size_t i = 0; i < signal.size(); ++i) {
            sample->InputValue = signal[i];
            sample->Process();
            expected[i] = sample->OutputValue;
        }
        Render(*block, signal);
        double worst = 0;
        for (size_t i = 0; i < signal.size(); ++i)
            worst = std::max(worst, double(std::fabs(signal[i] - expected[i])));
        EXPECT_LT(worst, 1e-5) << c.Semitones << " " << c.Window;
        // The positions must agree exactly, although the samples may differ slightly.
        EXPECT_EQ(block->WindowPhase, sample->WindowPhase);
        EXPECT_EQ(block->WritePos, sample->WritePos);
    }
}

} // namespace
