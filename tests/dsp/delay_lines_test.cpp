#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/comb_allpass.h"
#include "dsp/delay_lines.h"
#include "dsp/waveguide_delays.h"
#include "foundation/conversions.h"
#include "foundation/system_utils.h"
#include "noise.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/line_signals.h"

#ifdef TLV_HAVE_STK
#include <stk/DelayL.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 44;
constexpr int kBlocks = 60;

template <class Line> std::unique_ptr<Line> MakeLine(int32_t Rate = kRate)
{
    auto line = std::make_unique<Line>();
    line->SetBuffered(true);
    line->CreatePrivateInfo();
    line->SetSampleRate(Rate, -1);
    line->SetMaxDelay(TDSPDelay::kDefaultMaxDelay);
    return line;
}

struct Family {
    const char* name;
    std::function<std::unique_ptr<TDSPDelay>()> make;
};

const std::vector<Family>& AllLines()
{
    static const std::vector<Family> lines = {
        {"Delay", [] { return MakeLine<TDSPDelay>(); }},
        {"IntegerDelay", [] { return MakeLine<TDSPIntegerDelay>(); }},
        {"DelaySetLength", [] { return MakeLine<TDSPDelaySetLength>(); }},
        {"LoopDelay", [] { return MakeLine<TDSPLoopDelay>(); }},
        {"FractionalDelay", [] { return MakeLine<TDSPFractionalDelay>(); }},
        {"FractionalDelayX", [] { return MakeLine<TDSPFractionalDelayX>(); }},
        {"FractionalLoopDelay", [] { return MakeLine<TDSPFractionalLoopDelay>(); }},
        {"FbkDelaySetLength", [] { return MakeLine<TDSPFbkDelaySetLength>(); }},
        {"FbkDelayBase", [] { return MakeLine<TDSPFbkDelayBase>(); }},
        {"CombFilter", [] { return MakeLine<TDSPCombFilter>(); }},
        {"CombFilter2", [] { return MakeLine<TDSPCombFilter2>(); }},
        {"AllPassFilter", [] { return MakeLine<TDSPAllPassFilter>(); }},
        {"AllPassFilter2", [] { return MakeLine<TDSPAllPassFilter2>(); }},
        {"CombFilterFrac", [] { return MakeLine<TDSPCombFilterFrac>(); }},
        {"CombFilter2Frac", [] { return MakeLine<TDSPCombFilter2Frac>(); }},
        {"AllPassFilterFrac", [] { return MakeLine<TDSPAllPassFilterFrac>(); }},
        {"AllPassFilter2Frac", [] { return MakeLine<TDSPAllPassFilter2Frac>(); }},
        {"WaveguideDelay", [] { return MakeLine<TDSPWaveguideDelay>(); }},
        {"WaveGuideDelay2", [] { return MakeLine<TDSPWaveGuideDelay2>(); }},
        {"WaveGuideDelayFM1", [] { return MakeLine<TDSPWaveGuideDelayFM1>(); }},
        {"WaveGuideDelayFM2", [] { return MakeLine<TDSPWaveGuideDelayFM2>(); }},
    };
    return lines;
}

// Input blocks of a design module: each control changes now and then inside a block.
struct Ports {
    std::vector<std::vector<float>> blocks;
    Ports() : blocks(6, std::vector<float>(kBlock + kBlockSpareSamples, 0.0f)) {}
    void Fill(int Block, std::mt19937& Rng)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kBlock; ++i) {
            const int step = (Block * kBlock + i) / 500;
            blocks[0][size_t(i)] = u(Rng);
            blocks[1][size_t(i)] = 2.0f + float(step % 5) * 1.37f;
            blocks[2][size_t(i)] = 0.9f - 0.3f * float(step % 3);
            blocks[3][size_t(i)] = 0.3f + 0.1f * float(step % 4);
            blocks[4][size_t(i)] = float(step % 7) * 0.8f - 2.0f;
            blocks[5][size_t(i)] = 0.5f + 0.1f * float(step % 3);
        }
    }
    void Connect(TDSPDelay& Line) const
    {
        for (size_t p = 0; p < blocks.size(); ++p)
            Line.Inputs[p] = blocks[p].data();
    }
};

struct RoutinePair {
    const char* name;
    void (TDSPDelay::*block)();
    void (TDSPDelay::*sample)();
};

const RoutinePair kRoutines[] = {
    {"Delay", &TDSPDelay::DelayBlock, &TDSPDelay::DelaySample},
    {"DelayFeedback", &TDSPDelay::DelayFeedbackBlock, &TDSPDelay::DelayFeedbackSample},
    {"Feedback", &TDSPDelay::FeedbackBlock, &TDSPDelay::FeedbackSample},
    {"Pitch", &TDSPDelay::PitchBlock, &TDSPDelay::PitchSample},
    {"Damp", &TDSPDelay::DampBlock, &TDSPDelay::DampSample},
    {"Full", &TDSPDelay::FullBlock, &TDSPDelay::FullSample},
};

std::vector<float> Impulse(size_t Length, size_t At = 0)
{
    std::vector<float> x(Length, 0.0f);
    x[At] = 1.0f;
    return x;
}

using dsp_test::Render;

size_t Peak(const std::vector<float>& Y)
{
    size_t at = 0;
    for (size_t i = 1; i < Y.size(); ++i)
        if (std::fabs(Y[i]) > std::fabs(Y[at])) at = i;
    return at;
}

// Three lines of one kind and length for a mute: the one muted, its peer, and one that takes the
// muted line's state just after the mute; with ports for their blocks.
struct MuteTrio {
    std::unique_ptr<TDSPDelay> muted, cleared, taken;
    size_t n = 0;
    std::vector<std::vector<float>> ports;

    template <class Make>
    MuteTrio(const Make& MakeLine, int32_t Rate, int32_t LineMs)
        : muted(MakeLine(Rate)), cleared(MakeLine(Rate)), taken(MakeLine(Rate))
    {
        for (TDSPDelay* line : All())
            line->SetMaxDelay(LineMs);
        n = size_t(muted->RenderBlockLength());
        ports.assign(6, std::vector<float>(n + kBlockSpareSamples, 0.0f));
    }
    std::vector<TDSPDelay*> All() const { return {muted.get(), cleared.get(), taken.get()}; }
    // A block of Line from the ports, by Routine's block or one-sample routine.
    std::vector<float> Play(TDSPDelay& Line, const RoutinePair& Routine, bool BySample) const
    {
        for (size_t p = 0; p < ports.size(); ++p)
            Line.Inputs[p] = ports[p].data();
        if (!BySample) {
            (Line.*Routine.block)();
        } else {
            for (size_t i = 0; i < n; ++i) {
                CurrentSampleIndex = int16_t(i);
                (Line.*Routine.sample)();
            }
            CurrentSampleIndex = 0;
        }
        return std::vector<float>(Line.OutputBlock, Line.OutputBlock + n);
    }
};

} // namespace

TEST(DelayLines, BlockAndOneSampleRoutinesGiveTheSameOutput)
{
    for (const Family& f : AllLines()) {
        for (const RoutinePair& r : kRoutines) {
            // The fractional delay's one-sample routine delays by one sample more (checked below).
            const bool fractional = std::string(f.name).rfind("FractionalDelay", 0) == 0;
            if (fractional && std::string(r.name) == "Delay") continue;
            SCOPED_TRACE(std::string(f.name) + " " + r.name);
            auto byBlock = f.make();
            auto bySample = f.make();
            byBlock->SetDelay(1.0f);
            bySample->SetDelay(1.0f);
            Ports ports;
            ports.Connect(*byBlock);
            ports.Connect(*bySample);
            std::mt19937 rng(3);
            std::vector<float> a, b;
            for (int k = 0; k < kBlocks; ++k) {
                ports.Fill(k, rng);
                fnd::RandSeed(11 + uint64_t(k));
                (byBlock.get()->*r.block)();
                a.insert(a.end(), byBlock->OutputBlock, byBlock->OutputBlock + kBlock);
                fnd::RandSeed(11 + uint64_t(k));
                for (int i = 0; i < kBlock; ++i) {
                    CurrentSampleIndex = int16_t(i);
                    (bySample.get()->*r.sample)();
                }
                b.insert(b.end(), bySample->OutputBlock, bySample->OutputBlock + kBlock);
            }
            CurrentSampleIndex = 0;
            ASSERT_EQ(a, b);
            float energy = 0.0f;
            for (float v : a)
                energy += v * v;
            EXPECT_GT(energy, 0.0f);
        }
    }
}

TEST(DelayLines, FractionalDelayBlockIsOneSampleShorterThanItsSampleRoutine)
{
    for (const Family& f : AllLines()) {
        if (std::string(f.name).rfind("FractionalDelay", 0) != 0) continue;
        SCOPED_TRACE(f.name);
        auto byBlock = f.make();
        auto bySample = f.make();
        std::vector<float> delay(kBlock + kBlockSpareSamples, 10.0f / 44.0f);
        std::vector<float> x(kBlock + kBlockSpareSamples, 0.0f);
        x[3] = 1.0f;
        for (auto* line : {byBlock.get(), bySample.get()}) {
            line->Inputs[TDSPDelay::kDelayInput] = delay.data();
            line->Inputs[TDSPDelay::kSignalInput] = x.data();
        }
        byBlock->DelayBlock();
        for (int i = 0; i < kBlock; ++i) {
            CurrentSampleIndex = int16_t(i);
            bySample->DelaySample();
        }
        CurrentSampleIndex = 0;
        EXPECT_NEAR(byBlock->OutputBlock[3 + 9], 1.0f, 1e-5f);
        EXPECT_NEAR(bySample->OutputBlock[3 + 10], 1.0f, 1e-5f);
    }
}

TEST(DelayLines, FractionalDelayMatchesTheLibrarysLinearDelay)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    const std::vector<float> x = tlv_test::UniformNoise(8000, 1.0f, 5);
    for (float ms : {0.05f, 1.0f, 7.3f, 45.67f}) {
        SCOPED_TRACE(ms);
        auto line = MakeLine<TDSPFractionalDelay>();
        line->SetDelay(ms);
        // Written before the advance and read after: one sample less than the delay.
        stk::DelayL theirs(double(line->DelaySamples) - 1.0, 4095);
        const std::vector<float> ours = Render(*line, x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(ours[i], float(theirs.tick(x[i])), 1e-5f) << i;
    }
#endif
}

TEST(DelayLines, SettersClampAndConvert)
{
    auto line = MakeLine<TDSPIntegerDelay>();
    const int32_t length = line->BufferLength();
    EXPECT_EQ(length, 2048 * 44);

    struct Case {
        float units;
        float samples;
    };
    const Case cases[] = {{0.0f, 44e-7f},
                          {-5.0f, 44e-7f},
                          {NAN, 44e-7f},
                          {3.0f / 44.0f, 3.0f},
                          {5000.0f, float(length - 2)},
                          {1e30f, float(length - 2)},
                          {INFINITY, float(length - 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        line->SetDelay(c.units);
        EXPECT_FLOAT_EQ(line->DelaySamples, c.samples);
        EXPECT_EQ(line->LoopLength, int32_t(std::floor(c.samples)));
    }

    line->SetDelay(0.0f);
    std::vector<float> x = {0.5f, -0.25f, 1.0f};
    EXPECT_EQ(Render(*line, x), x);
    line->SetDelay(1.0f);
    line->ClearBuffer();
    const std::vector<float> y = Render(*line, Impulse(100, 2));
    EXPECT_EQ(Peak(y), 46u);

    for (auto [in, out] : {std::pair{1.5f, 0.999f}, {-3.0f, -0.999f}, {0.25f, 0.25f}, {NAN, 0.0f}}) {
        line->SetFeedback(in);
        EXPECT_EQ(line->Feedback, out);
    }
    for (auto [in, out] : {std::pair{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}}) {
        line->SetDamping(in);
        EXPECT_EQ(line->DampFactor, out);
        EXPECT_FLOAT_EQ(line->DampComplement, 1.0f - out);
        line->SetProbability(in);
        EXPECT_EQ(line->Probability, out);
    }

    line->SetTimeUnit(1);
    line->SetDelay(1.0f);
    EXPECT_EQ(line->DelaySamples, 44000.0f);
    line->SetDelay(3.0f);
    EXPECT_EQ(line->DelaySamples, float(length - 2));
    line->SetMaxDelay(4000);
    EXPECT_EQ(line->DelaySamples, 132000.0f);
    line->SetTimeUnit(0);
    line->SetDelay(1.0f);
    EXPECT_EQ(line->DelaySamples, 44.0f);
}

TEST(DelayLines, WritePositionWrapsOncePastTheDelay)
{
    auto line = MakeLine<TDSPDelay>();
    struct Case {
        float samples; // delay set in samples (1/44 ms each at 44.1 kHz)
        std::vector<int32_t> positions;
    };
    const Case cases[] = {{3.0f, {1, 2, 3, 0, 1}}, {2.5f, {1, 2, 0, 1}}, {0.0f, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        line->SetDelay(c.samples / 44.0f);
        line->WritePosition = 0;
        for (int32_t expected : c.positions) {
            line->AdvanceWritePosition();
            EXPECT_EQ(line->WritePosition, expected);
        }
    }
    // A delay at the buffer's limit never walks the write position off the buffer.
    line->SetDelay(1e9f);
    line->WritePosition = line->BufferLength() - 1;
    line->AdvanceWritePosition();
    EXPECT_EQ(line->WritePosition, 0);
}

TEST(DelayLines, ResizingKeepsTheDelayInTimeUnits)
{
    auto line = MakeLine<TDSPIntegerDelay>();
    line->SetDelay(10.0f);
    line->SetMaxDelay(500);
    EXPECT_EQ(line->DelaySamples, 440.0f);
    EXPECT_EQ(line->BufferLength(), 500 * 44);
    auto fresh = MakeLine<TDSPIntegerDelay>();
    EXPECT_EQ(fresh->DelaySamples, 4400.0f); // a new line starts at 100 ms
}

TEST(DelayLines, CombAndAllPassImpulseResponses)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TDSPDelay>()> make;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"Comb", [] { return MakeLine<TDSPCombFilter>(); }, {0, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0.25f}},
        {"AllPass", [] { return MakeLine<TDSPAllPassFilter>(); }, {-0.5f, 0, 0, 0.75f, 0, 0, 0.375f}},
        {"AllPass2", [] { return MakeLine<TDSPAllPassFilter2>(); }, {-1, 0, 0, 1, 0, 0, 0.5f}},
        {"LoopDelay", [] { return MakeLine<TDSPLoopDelay>(); }, {0, 0, 0, 1, 0, 0, 0}},
        // A whole-sample delay through the fractional loop: D = 4, step 4/3.
        {"CombFrac", [] { return MakeLine<TDSPCombFilterFrac>(); }, {0, 0, 0, 1, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = c.make();
        line->SetDelay(3.0f / 44.0f);
        line->SetFeedback(0.5f);
        const std::vector<float> y = Render(*line, Impulse(c.expected.size()));
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(y[i], c.expected[i], 1e-6f) << i;
    }
}

TEST(DelayLines, DampedCombLosesHighsAndEnergy)
{
    auto plain = MakeLine<TDSPCombFilter2>();
    auto damped = MakeLine<TDSPCombFilter2>();
    for (auto* c : {plain.get(), damped.get()}) {
        c->SetDelay(1.0f);
        c->SetFeedback(0.9f);
    }
    plain->SetDamping(1.0f);
    damped->SetDamping(0.3f);
    const std::vector<float> a = Render(*plain, Impulse(44 * 3 + 1));
    const std::vector<float> b = Render(*damped, Impulse(44 * 3 + 1));
    EXPECT_FLOAT_EQ(a[88], 0.9f);
    EXPECT_LT(b[88], 0.9f * 0.3f + 1e-6f);
}

TEST(DelayLines, WaveguideWithoutWriteChanceNeverChangesItsLoop)
{
    for (const Family& f : AllLines()) {
        const std::string name = f.name;
        if (name != "WaveGuideDelay2" && name != "WaveGuideDelayFM2") continue;
        SCOPED_TRACE(name);
        auto line = f.make();
        line->SetDelay(0.5f);
        line->SetFeedback(0.9f);
        line->SetProbability(0.0f);
        const std::vector<float> before = line->Buffer;
        std::vector<float> x(500, 1.0f);
        Render(*line, x);
        EXPECT_EQ(line->Buffer, before);

        line->SetProbability(1.0f);
        Render(*line, x);
        EXPECT_NE(line->Buffer, before);
    }
}

TEST(DelayLines, TunedWaveguideRingsAtItsNote)
{
    auto line = MakeLine<TDSPWaveguideDelay>();
    line->SetDelay(5.0f); // a 220-sample loop
    line->SetFeedback(0.999f);
    line->SetPitch(69.0f); // 440 Hz
    // One period of a sine fills the 221-sample loop; the read passes it 440 * 220 / 221 times a second.
    std::vector<float> x(44100, 0.0f);
    for (int i = 0; i < 221; ++i)
        x[size_t(i)] = std::sin(6.2831853f * float(i) / 221.0f);
    const std::vector<float> y = Render(*line, x);
    int crossings = 0;
    for (size_t i = 22050; i + 1 < y.size(); ++i)
        if (y[i] < 0.0f && y[i + 1] >= 0.0f) ++crossings;
    EXPECT_NEAR(crossings, 219, 3);
}

TEST(DelayLines, GarbageControlInputsNeverReadOutsideTheBuffer)
{
    const float garbage[] = {NAN, 1e30f, -1e30f, INFINITY, -INFINITY, 0.0f, 1e-30f, 7.0f, -7.0f};
    constexpr float kSentinel = 1e20f;
    for (const Family& f : AllLines()) {
        SCOPED_TRACE(f.name);
        auto line = f.make();
        line->SetMaxDelay(20);
        // The spare entries behind the buffer hold a value no in-range read could produce.
        for (size_t i = size_t(line->BufferLength()); i < line->Buffer.size(); ++i)
            line->Buffer[i] = kSentinel;
        Ports ports;
        ports.Connect(*line);
        size_t n = 0;
        for (int k = 0; k < 40; ++k) {
            for (size_t p = 1; p < ports.blocks.size(); ++p) {
                for (int i = 0; i < kBlock; ++i)
                    ports.blocks[p][size_t(i)] = garbage[(n++ * 7 + size_t(k)) % std::size(garbage)];
            }
            ports.blocks[0][0] = 1.0f;
            {
                tlv_test::RenderScope scope;
                line->FullBlock();
                EXPECT_EQ(scope.Allocations(), 0u);
            }
            const float limit = float(line->BufferLength() - 2);
            ASSERT_GE(line->DelaySamples, 0.0f);
            ASSERT_LE(line->DelaySamples, limit);
            ASSERT_GE(line->WritePosition, 0);
            ASSERT_LT(line->WritePosition, line->BufferLength());
            ASSERT_TRUE(line->LoopPosition >= 0.0f && line->LoopPosition <= limit + 1.0f);
            ASSERT_TRUE(line->ReadPosition >= 0.0f && line->ReadPosition <= limit + 1.0f);
            for (int i = 0; i < kBlock; ++i)
                ASSERT_LT(std::fabs(line->OutputBlock[i]), 1e10f) << "block " << k;
        }
    }
}

TEST(DelayLines, RoutinesAllocateNothing)
{
    for (const Family& f : AllLines()) {
        SCOPED_TRACE(f.name);
        auto line = f.make();
        Ports ports;
        std::mt19937 rng(9);
        ports.Fill(0, rng);
        ports.Connect(*line);
        tlv_test::RenderScope scope;
        for (const RoutinePair& r : kRoutines) {
            (line.get()->*r.block)();
            CurrentSampleIndex = 5;
            (line.get()->*r.sample)();
        }
        line->ProcessBlock();
        line->ProcessInputBuffer();
        CurrentSampleIndex = 0;
        EXPECT_EQ(scope.Allocations(), 0u);
    }
}

// A muted voice's line starts again as a new one: silent, at its start. The reset clears only
// what the notes wrote, so a long line cut after a short note costs a short clear (the audio
// block a mute falls in must not miss); nothing past that extent ever held a sample.
TEST(DelayLines, AResetLineIsSilentAndClearsOnlyWhatWasWritten)
{
    constexpr int32_t kLongMs = 2000;
    for (const Family& f : AllLines()) {
        for (const RoutinePair& r : kRoutines) {
            SCOPED_TRACE(std::string(f.name) + " " + r.name);
            auto line = f.make();
            line->SetMaxDelay(kLongMs);
            Ports ports;
            ports.Connect(*line);
            std::mt19937 rng(3);
            const auto play = [&](int Blocks, bool BySample) {
                for (int b = 0; b < Blocks; ++b) {
                    ports.Fill(b, rng);
                    if (!BySample) {
                        (line.get()->*r.block)();
                        continue;
                    }
                    for (int i = 0; i < kBlock; ++i) {
                        CurrentSampleIndex = i;
                        (line.get()->*r.sample)();
                    }
                    CurrentSampleIndex = 0;
                }
            };
            const auto expectNothingPastTheExtent = [&] {
                const auto end = size_t(line->WrittenEnd());
                ASSERT_LE(end, line->Buffer.size());
                for (size_t i = end; i < line->Buffer.size(); ++i)
                    ASSERT_EQ(line->Buffer[i], 0.0f) << "entry " << i << " past the written extent " << end;
            };
            for (const bool bySample : {false, true}) {
                play(kBlocks, bySample);
                expectNothingPastTheExtent();
                // The ports' delays stay under 8 ms: a tenth of the line's length is far more.
                EXPECT_LT(line->WrittenEnd(), line->BufferLength() / 10);
                {
                    tlv_test::RenderScope scope;
                    line->ResetState();
                    EXPECT_EQ(scope.Allocations(), 0u);
                }
                for (const float x : line->Buffer)
                    ASSERT_EQ(x, 0.0f);
                EXPECT_EQ(line->WritePosition, 0);
                EXPECT_EQ(line->LoopPosition, 0.0f);
                EXPECT_EQ(line->FilterState, 0.0f);
            }
            // Round the whole line: its extent is all of it, and a reset still clears it all.
            line->SetMaxDelay(20);
            play(kBlocks, false);
            expectNothingPastTheExtent();
            line->ResetState();
            for (const float x : line->Buffer)
                ASSERT_EQ(x, 0.0f);
        }
    }
}

// A copy of the design takes each voice's line on where it is: the same input then gives the
// same output. A line of another length (an edit changed its longest delay) starts again.
TEST(DelayLines, ACopiedLinePlaysOnAsTheOriginalAndOneOfAnotherLengthStartsAgain)
{
    for (const Family& f : AllLines()) {
        SCOPED_TRACE(f.name);
        auto played = f.make();
        auto copy = f.make();
        auto longer = f.make();
        longer->SetMaxDelay(2 * TDSPDelay::kDefaultMaxDelay);
        Ports ports;
        std::mt19937 rng(11);
        const auto fill = [&](int Block) {
            ports.Fill(Block, rng);
            // The gated waveguides draw their writes from a source of their own: always write.
            std::fill(ports.blocks[5].begin(), ports.blocks[5].end(), 1.0f);
        };
        const auto run = [&](TDSPDelay& Line) {
            ports.Connect(Line);
            Line.FullBlock();
            return std::vector<float>(Line.OutputBlock, Line.OutputBlock + kBlock);
        };
        for (int b = 0; b < kBlocks; ++b) {
            fill(b);
            run(*played);
            run(*copy);
            run(*longer);
        }
        // The copy's own blocks differ from the original's from here on.
        for (int b = 0; b < 5; ++b) {
            fill(b);
            run(*copy);
        }
        copy->CopyVoiceState(*played);
        longer->CopyVoiceState(*played);
        for (const float x : longer->Buffer)
            ASSERT_EQ(x, 0.0f);
        for (int b = 0; b < kBlocks; ++b) {
            fill(b);
            const std::vector<float> a = run(*played), c = run(*copy);
            ASSERT_EQ(a, c) << "block " << b;
        }
    }
}

// A mute after a long note on a long line: the reset, in the audio block the mute falls in,
// clears a bounded start of the line, and the line then plays exactly as a cleared one does,
// its reads anywhere in the old note's entries included, until it has come round; so does a
// design's copy that takes the line on just after the mute.
TEST(DelayLines, ALongLineResetByAMuteClearsLittleInItsBlockAndPlaysAsACleared)
{
    constexpr int32_t kLineMs = 3000;
    struct Ring {
        const char* name;
        std::unique_ptr<TDSPDelay> (*make)(int32_t Rate);
    };
    const Ring rings[] = {
        {"Delay", [](int32_t R) -> std::unique_ptr<TDSPDelay> { return MakeLine<TDSPDelay>(R); }},
        {"IntegerDelay", [](int32_t R) -> std::unique_ptr<TDSPDelay> { return MakeLine<TDSPIntegerDelay>(R); }},
        {"FractionalDelay", [](int32_t R) -> std::unique_ptr<TDSPDelay> { return MakeLine<TDSPFractionalDelay>(R); }},
        {"FractionalDelayX",
         [](int32_t R) -> std::unique_ptr<TDSPDelay> { return MakeLine<TDSPFractionalDelayX>(R); }},
    };
    for (const int32_t rate : {44100, 48000, 96000})
        for (const Ring& ring : rings)
            for (const RoutinePair& r : kRoutines)
                for (const bool bySample : {false, true}) {
                    SCOPED_TRACE(std::to_string(rate) + " Hz " + ring.name + " " + r.name +
                                 (bySample ? " by sample" : ""));
                    MuteTrio trio(ring.make, rate, kLineMs);
                    auto& [muted, cleared, taken, n, ports] = trio;
                    std::mt19937 rng(7);
                    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
                    // Delays from a few milliseconds to nearly the line's length, changing
                    // inside blocks: reads land all over the line.
                    const auto fill = [&](int Block) {
                        for (size_t i = 0; i < n; ++i) {
                            const auto step = (size_t(Block) * n + i) / 300;
                            ports[0][i] = u(rng);
                            ports[1][i] = step % 3 == 0 ? 5.0f : float(kLineMs) * (0.3f + 0.2f * float(step % 4));
                            ports[2][i] = 0.5f;
                            ports[3][i] = 0.4f;
                            ports[4][i] = 1.0f;
                            ports[5][i] = 1.0f;
                        }
                    };
                    const auto play = [&](TDSPDelay& Line) { return trio.Play(Line, r, bySample); };
                    int block = 0;
                    while (muted->WrittenEnd() < muted->BufferLength()) {
                        fill(block++);
                        play(*muted);
                        play(*taken);
                    }
                    {
                        tlv_test::RenderScope scope;
                        muted->ResetState();
                        EXPECT_EQ(scope.Allocations(), 0u);
                    }
                    // Most of the old note's entries are left to the blocks after.
                    const auto left = size_t(std::count_if(muted->Buffer.begin(), muted->Buffer.end(),
                                                           [](float x) { return x != 0.0f; }));
                    EXPECT_GT(left, muted->Buffer.size() / 2);
                    taken->CopyVoiceState(*muted);
                    const int blocks = int(size_t(muted->BufferLength()) / n) + 20;
                    for (int b = 0; b < blocks; ++b) {
                        fill(b);
                        const std::vector<float> heard = play(*muted);
                        ASSERT_EQ(heard, play(*cleared)) << "block " << b;
                        ASSERT_EQ(heard, play(*taken)) << "block " << b;
                    }
                    EXPECT_EQ(muted->StaleEnd(), 0);
                    EXPECT_EQ(muted->Buffer, cleared->Buffer);
                }
}

// A mute after a long note on a long loop (a comb, all-pass, loop delay or waveguide), at each
// rate: the reset clears a bounded start of the loop in the mute's block, and the loop then
// plays exactly as one cleared whole, whatever the delay and pitch do (a loop that shrinks and
// grows into the old entries, a read that runs ahead of the write), and so does a design's copy
// taken just after the mute.
class LongLoopMute : public testing::TestWithParam<int32_t> {};

TEST_P(LongLoopMute, ClearsABoundedStartInItsBlockAndPlaysAsAClearedLoop)
{
    constexpr int32_t kLineMs = 4000;
    constexpr size_t kAtOnce = size_t(1) << 16;
    const int32_t rate = GetParam();
    struct Loop {
        const char* name;
        std::unique_ptr<TDSPDelay> (*make)(int32_t Rate);
    };
#define TLV_LOOP(Type) {#Type, [](int32_t R) -> std::unique_ptr<TDSPDelay> { return MakeLine<Type>(R); }}
    const Loop loops[] = {
        TLV_LOOP(TDSPLoopDelay),          TLV_LOOP(TDSPFractionalLoopDelay), TLV_LOOP(TDSPCombFilter),
        TLV_LOOP(TDSPCombFilter2),        TLV_LOOP(TDSPAllPassFilter),       TLV_LOOP(TDSPAllPassFilter2),
        TLV_LOOP(TDSPCombFilterFrac),     TLV_LOOP(TDSPCombFilter2Frac),     TLV_LOOP(TDSPAllPassFilterFrac),
        TLV_LOOP(TDSPAllPassFilter2Frac), TLV_LOOP(TDSPWaveguideDelay),      TLV_LOOP(TDSPWaveGuideDelay2),
        TLV_LOOP(TDSPWaveGuideDelayFM1),  TLV_LOOP(TDSPWaveGuideDelayFM2),
    };
#undef TLV_LOOP
    struct Routine {
        size_t routine; // into kRoutines
        bool bySample;
    };
    // Every routine that reads the delay, by block and by sample.
    const Routine routines[] = {{0, false}, {1, true}, {3, false}, {4, true}, {5, false}, {5, true}};
    for (const Loop& loop : loops)
        for (const Routine& routine : routines) {
            const RoutinePair& r = kRoutines[routine.routine];
            SCOPED_TRACE(std::string(loop.name) + " " + r.name + (routine.bySample ? " by sample" : ""));
            MuteTrio trio(loop.make, rate, kLineMs);
            auto& [muted, cleared, taken, n, ports] = trio;
            std::mt19937 rng(5);
            std::uniform_real_distribution<float> u(-1.0f, 1.0f);
            const float longMs = 0.95f * float(kLineMs);
            const float longSamples = longMs * float(rate) / 1000.0f;
            // The note that reads a loop of Ms at Step samples a step.
            const auto noteFor = [&](float Ms, float Step) {
                return FastHzToNote(1000.0f / Ms) + 12.0f * std::log2(Step);
            };
            // After the mute, stretches of a thousand samples: the loop long, short or in
            // between, read slower or faster than written (the fastest reach the old entries
            // before they are cleared), the FM waveguides' reads moved anywhere in it.
            struct Stretch {
                float ms, step, offset;
            };
            const Stretch after[] = {{longMs, 37.0f, 0.0f},
                                     {longMs, 37.0f, 0.4f},
                                     {5.0f, 0.6f, 0.0f},
                                     {0.7f * longMs, 1.9f, 0.8f},
                                     {0.85f * longMs, 37.0f, 0.2f}};
            // The note first writes the longest loop whole.
            const auto fill = [&](int Block, bool Before) {
                for (size_t i = 0; i < n; ++i) {
                    const Stretch& a = after[(size_t(Block) * n + i) / 1000 % std::size(after)];
                    const float ms = Before ? longMs : a.ms;
                    ports[0][i] = u(rng);
                    ports[1][i] = ms;
                    ports[2][i] = Before ? 0.7f : 0.5f;
                    ports[3][i] = noteFor(ms, Before ? 1.0f : a.step);
                    ports[4][i] = Before ? 0.0f : a.offset * longSamples;
                    ports[5][i] = Before ? 1.0f : 0.8f;
                }
            };
            const auto play = [&](TDSPDelay& Line) { return trio.Play(Line, r, routine.bySample); };
            const int before = int(longMs * float(rate) / 1000.0f / float(n)) + 20;
            for (int b = 0; b < before; ++b) {
                fill(b, true);
                for (TDSPDelay* line : trio.All())
                    play(*line);
            }
            const auto held = [](const TDSPDelay& Line) {
                return size_t(std::count_if(Line.Buffer.begin(), Line.Buffer.end(), [](float x) { return x != 0.0f; }));
            };
            const size_t written = held(*muted);
            ASSERT_GT(written, kAtOnce + 1000) << "the note wrote too little of the loop";
            {
                tlv_test::RenderScope scope;
                muted->ResetState();
                EXPECT_EQ(scope.Allocations(), 0u);
            }
            // The rest of the old note's entries are left to the blocks after.
            EXPECT_GE(held(*muted), written - kAtOnce);
            taken->CopyVoiceState(*muted);
            // The peer is cleared whole, without the old entries' bookkeeping.
            cleared->ResetState();
            cleared->ClearBuffer();
            bool same = true;
            for (int b = 0; same && (b < 200 || muted->StaleEnd() != 0); ++b) {
                ASSERT_LT(b, 20000) << "the old entries are never cleared";
                fill(b, false);
                const std::vector<float> heard = play(*muted);
                const bool asCleared = heard == play(*cleared), asTaken = heard == play(*taken);
                EXPECT_TRUE(asCleared) << "block " << b;
                EXPECT_TRUE(asTaken) << "block " << b << " of the copy";
                same = asCleared && asTaken;
            }
            if (same) {
                EXPECT_EQ(muted->Buffer, cleared->Buffer);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, LongLoopMute, testing::Values(44100, 48000, 96000));
