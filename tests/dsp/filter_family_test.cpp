// Behaviour shared by every filter class: parameter handling, the block, per-sample and
// in-place paths, the hand-over of parameters from another thread, and staying finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/filter_butterworth.h"
#include "dsp/filter_designer.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_one_pole.h"
#include "dsp/filter_rbj.h"
#include "dsp/filter_simple.h"
#include "dsp/filter_state_variable.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "support/dsp_test_support.h"

namespace {

// One filter class as the shared tests see it: a name for failure traces, a factory giving a fresh
// filter with no history at each call, and two flags that swap a general limit for one the class
// can meet.
struct FilterKind {
    const char* name;
    std::function<std::unique_ptr<TDSPFilter>()> make;
    // The band filters' wide bands near 0 Hz lift the top of the spectrum by tens of thousands
    // by their formula: there only finiteness is checked.
    bool hugeGain = false;
    // The designer's output guard zeroes values within 1e-5, which keeps a resonant peak
    // ringing at about that level instead of decaying.
    bool guardRings = false;
};

// The class is fixed by the template argument, so the lambda captures nothing. The name is kept as
// a bare pointer and must outlive the list, which the string literals made by the macros below do.
template <class T> FilterKind Kind(const char* name, bool hugeGain = false, bool guardRings = false)
{
    return {name, [] { return std::unique_ptr<TDSPFilter>(std::make_unique<T>()); }, hugeGain, guardRings};
}

// The macros turn the class name itself into the trace text, so a label can't drift from the class
// it builds.
#define KIND(T) Kind<T>(#T)
#define KIND_HUGE_GAIN(T) Kind<T>(#T, true)
#define KIND_GUARD_RINGS(T) Kind<T>(#T, false, true)

// Built on the first call and then shared by reference. A class added here is picked up by each
// test that loops over the list, so it has to meet all their limits or carry a flag.
const std::vector<FilterKind>& AllKinds()
{
    static const std::vector<FilterKind> kinds = {
        KIND(TButterworthFilter1LP),
        KIND(TButterworthFilter1HP),
        KIND(TLowLP1),
        KIND(TLowLP4),
        KIND(TButterworthFilter2LP),
        KIND(TButterworthFilter2HP),
        KIND(TButterworthFilter2BP),
        KIND(TButterworthFilter2BR),
        KIND(TStateVariableFilter1LP),
        KIND(TStateVariableFilter1HP),
        KIND(TStateVariableFilter1BP),
        KIND(TStateVariableFilter1NOTCH),
        KIND(TStateVariableFilter1PEAKING),
        KIND(TIIRNotchFilter1),
        KIND(TResonatorFilter2),
        KIND(TRBJFilterLP),
        KIND(TRBJFilterHP),
        KIND(TLowLP2),
        KIND(TRBJFilterBPFS),
        KIND(TRBJFilterBPFP),
        KIND(TRBJFilterNotch),
        KIND(TRBJFilterAPF),
        KIND(TRBJFilterPeakIngEQ),
        KIND(TRBJFilterLowShelf),
        KIND(TRBJFilterHighShelf),
        KIND(T24DBResonantLPFilter1),
        KIND(T24DBResonantFilter2),
        KIND(T24DBResonantFilter2LP),
        KIND(T24DBResonantFilter2HP),
        KIND(T24DBResonantFilter2BP),
        KIND(T24DBResonantFilter3),
        KIND(TXResonantFilter1),
        KIND(TMoogFilter),
        KIND(T303Filter),
        KIND(TLowLP3),
        KIND(TSimpleFilter),
        KIND(TDummyFilter),
        KIND(TSimpleLP),
        KIND(TSimpleHP),
        KIND(TSimpleLP2Pole),
        KIND(TSimple1F2Pole),
        KIND(TPoleDCBlockFilter),
        KIND(TPoleAllpassFilter),
        KIND(TPinkNoiseFilter),
        KIND(TCFilterXBP),
        KIND(TCFilterXPhaser),
        KIND(TBiquadFilter14PoleEQ1),
        KIND(TBiquadFilter14PoleEQ2),
        KIND(TBiquadFilter14PoleLP),
        KIND_GUARD_RINGS(TBiquadFilter1Vocal1),
        KIND_GUARD_RINGS(TBiquadFilter1Vocal2),
        KIND(TDSPOnePoleFilterLP),
        KIND(TDSPOnePoleFilterHP),
        KIND(TDSPOnePoleFilterLP4),
        KIND_HUGE_GAIN(TDSPOnePoleFilterBP),
        KIND_HUGE_GAIN(TDSPOnePoleFilterBR),
    };
    return kinds;
}

// A filter on its own rate record, buffered, with its parameters applied.
std::unique_ptr<TDSPFilter> Build(const FilterKind& kind, int32_t rate, float cutoff, float res, float bw)
{
    auto f = kind.make();
    dsp_test::SetUpFilter(*f, rate, cutoff, res, bw, true);
    return f;
}

// The default seed is fixed, so a failure repeats with the same samples on the next run.
std::vector<float> Noise(size_t n, float amplitude, unsigned seed = 7)
{
    return dsp_test::UniformNoise(n, amplitude, seed);
}

// Catches infinities as well as NaN. An empty vector passes, so a caller must make sure there was
// output to look at.
bool AllFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// Runs a signal through ProcessInputBuffer, block by block.
std::vector<float> RunBlocks(TDSPFilter& f, const std::vector<float>& in)
{
    // Only whole blocks are run and a remainder is dropped, so the result can be shorter than the
    // input. With a block of 44, for example, 44100 samples give 1002 blocks and 44088 outputs;
    // callers index from the size of the result.
    const int32_t n = f.Info->BlockLength;
    std::vector<float> out;
    std::vector<float> block(static_cast<size_t>(n) + kBlockSpareSamples);
    // The pointer is good only during this call, as the block is a local. It is set again each
    // time, while the filter's own state carries on, so two calls in a row act as one longer
    // signal.
    f.Inputs[0] = block.data();
    for (size_t pos = 0; pos + n <= in.size(); pos += n) {
        std::copy(in.begin() + pos, in.begin() + pos + n, block.begin());
        f.ProcessInputBuffer();
        out.insert(out.end(), f.OutputBlock, f.OutputBlock + n);
    }
    return out;
}

// A bare filter that counts recalculations and writes down the order of cutoff and bandwidth
// calls. Each override logs first and then forwards, so a call shows up even when the base class
// ignores its value. Resonance calls are not logged.
class ParameterLog : public TDSPFilter {
public:
    void Recalculate() override
    {
        ++recalculations;
        TDSPFilter::Recalculate();
    }
    void SetCutoff(float v) override
    {
        order += 'c';
        TDSPFilter::SetCutoff(v);
    }
    void SetBandwidth(float v) override
    {
        order += 'b';
        TDSPFilter::SetBandwidth(v);
    }
    int recalculations = 0;
    std::string order;
};

} // namespace

TEST(FilterFamily, SettersClampIgnoreNanAndRecalculateOnlyOnChange)
{
    ParameterLog f;
    // Each value lies outside the range, and the getter must return the nearest limit: 30000
    // becomes 22050, and 0 becomes 0.001 rather than zero.
    f.SetCutoff(30000.0f);
    EXPECT_EQ(f.Cutoff(), 22050.0f);
    f.SetCutoff(0.0f);
    EXPECT_EQ(f.Cutoff(), 0.001f);
    f.SetResonance(1.0f);
    EXPECT_EQ(f.Resonance(), 0.999f);
    f.SetBandwidth(-1.0f);
    EXPECT_EQ(f.Bandwidth(), 0.001f);

    // Counted after the clamping calls, so just the five below matter. The first 440 is a change,
    // the second is not, and the three NaNs must be dropped. NaN differs from everything, itself
    // included, so a plain "is it different" test would let it in.
    const int before = f.recalculations;
    f.SetCutoff(440.0f);
    f.SetCutoff(440.0f);
    f.SetResonance(NAN);
    f.SetBandwidth(NAN);
    f.SetCutoff(NAN);
    EXPECT_EQ(f.recalculations, before + 1);
    EXPECT_EQ(f.Cutoff(), 440.0f);
    EXPECT_EQ(f.Resonance(), 0.999f);
}

TEST(FilterFamily, UpdateLockDefersRecalculationToTheLastEnd)
{
    ParameterLog f;
    // The lock nests: two begins need two ends. The count is read after the inner end, so the one
    // recalculation has to come from the outer end and cover both setters.
    f.BeginUpdate();
    f.BeginUpdate();
    f.SetCutoff(1000.0f);
    f.SetResonance(0.5f);
    f.EndUpdate();
    const int before = f.recalculations;
    f.EndUpdate();
    EXPECT_EQ(f.recalculations, before + 1);
    // The working value is checked as well as the count, to show that the late recalculation used
    // the new resonance of 0.5.
    EXPECT_GT(f.WorkingResonance, 0.49f);
}

TEST(FilterFamily, BlockAndModulatedPathsFlushDenormalsButInputBufferKeepsThem)
{
    InitSignalBlocks();
    TDummyFilter f;
    f.CreatePrivateInfo();
    f.SetBuffered(true);
    f.SetSampleRate(44100, -1);
    // Below the smallest normal float, about 1.2e-38, yet not zero, so a path that flushes and one
    // that passes it on give different results.
    const float tiny = 1e-40f;
    std::vector<float> in(256, tiny);
    // The value goes both into the filter's own input block and behind Inputs[0], so each path
    // finds it whichever of the two it reads.
    std::copy(in.begin(), in.begin() + f.Info->BlockLength, f.InputBlock);
    f.Inputs[0] = in.data();

    using Path = void (TDSPFilter::*)();
    const struct {
        const char* name;
        Path path;
        bool flushed;
    } cases[] = {
        {"ProcessBlock", &TDSPFilter::ProcessBlock, true},
        {"ProcessInputBuffer", &TDSPFilter::ProcessInputBuffer, false},
        {"ProcessCutoffModBlock", &TDSPFilter::ProcessCutoffModBlock, true},
        {"ProcessCutoffBandwidthModBlock", &TDSPFilter::ProcessCutoffBandwidthModBlock, true},
        {"ProcessResonanceModSample", &TDSPFilter::ProcessResonanceModSample, true},
        {"ProcessInputSample", &TDSPFilter::ProcessInputSample, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Minus one is neither of the accepted results, so a path that writes nothing at the
        // checked place fails instead of passing on what the previous path left there.
        std::fill(f.OutputBlock, f.OutputBlock + f.Info->BlockLength, -1.0f);
        // The per-sample paths work at this shared index while the block paths fill the whole
        // block, so looking at element 3 serves both.
        CurrentSampleIndex = 3;
        (f.*c.path)();
        const float out = f.OutputBlock[3];
        if (c.flushed) {
            EXPECT_EQ(out, 0.0f);
            // Negative zero compares equal to 0.0, so the sign needs a check of its own.
            EXPECT_FALSE(std::signbit(out));
        } else {
            EXPECT_EQ(out, tiny);
        }
    }
    // The index is global and outlives the test; put back to zero, it can't shift the per-sample
    // work of a later test.
    CurrentSampleIndex = 0;
}

TEST(FilterFamily, ModulatedPathsSetParametersInTheirOrder)
{
    InitSignalBlocks();
    ParameterLog f;
    f.CreatePrivateInfo();
    f.SetBuffered(true);
    f.SetSampleRate(44100, -1);
    // Set-up may call the setters too, so the log is emptied just before the call being watched.
    // The exact match also catches repeats: a second cutoff call would give "bcc".
    f.order.clear();
    CurrentSampleIndex = 1;
    f.ProcessBandwidthCutoffModSample();
    EXPECT_EQ(f.order, "bc");
    f.order.clear();
    f.ProcessCutoffBandwidthModBlock();
    EXPECT_EQ(f.order, "cb");
    CurrentSampleIndex = 0;
}

TEST(FilterFamily, BlockInPlaceAndPerSamplePathsAgreeForEveryClass)
{
    const auto in = Noise(44 * 40, 0.5f);
    for (const auto& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        // Two filters with equal settings and separate state get the same noise, one through the
        // block paths and one sample by sample. The results must be equal to the bit, not merely
        // close, so the paths have to do the same arithmetic in the same order.
        auto blockwise = Build(kind, 44100, 2500.0f, 0.4f, 0.3f);
        auto single = Build(kind, 44100, 2500.0f, 0.4f, 0.3f);
        // The variable-damping Butterworth reads its cutoff and resonance from inputs 1 and 2.
        const std::vector<float> cutoff(20000, 2500.0f), res(20000, 0.4f);
        blockwise->Inputs[1] = cutoff.data();
        blockwise->Inputs[2] = res.data();

        const int32_t n = blockwise->Info->BlockLength;
        std::vector<float> expected, actual;
        std::vector<float> block(static_cast<size_t>(n) + kBlockSpareSamples);
        blockwise->Inputs[0] = block.data();
        for (size_t pos = 0, k = 0; pos + n <= in.size(); pos += n, ++k) {
            std::copy(in.begin() + pos, in.begin() + pos + n, block.begin());
            // Even blocks go through the input buffer and odd ones in place, on the same filter.
            // State left by one path is picked up by the other, so a path that saves its state
            // differently shows up in the next block.
            if (k % 2 == 0) {
                blockwise->ProcessInputBuffer();
                actual.insert(actual.end(), blockwise->OutputBlock, blockwise->OutputBlock + n);
            } else {
                blockwise->ProcessInPlace(block.data());
                actual.insert(actual.end(), block.begin(), block.begin() + n);
            }
            for (int32_t i = 0; i < n; ++i) {
                float v = in[pos + i];
                single->ProcessValue(v);
                expected.push_back(v);
            }
        }
        ASSERT_EQ(actual.size(), expected.size());
        // Mismatches are counted so that a broken class gives one failure rather than thousands.
        // The negated comparison also counts a NaN, which is not equal even to another NaN.
        size_t mismatches = 0;
        for (size_t i = 0; i < actual.size(); ++i)
            if (!(actual[i] == expected[i])) ++mismatches;
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST(FilterFamily, ExtremeSettingsStayFinite)
{
    const auto in = Noise(48 * 500, 1.0f);
    for (const auto& kind : AllKinds()) {
        // Sixteen corner settings per class, each on a fresh filter. A cutoff of 22050 Hz is
        // exactly half the rate at 44.1 kHz but well under half at 96 kHz, so both cases are
        // covered.
        for (int32_t rate : {44100, 96000})
            for (float cutoff : {0.001f, 22050.0f})
                for (float res : {0.001f, 0.999f})
                    for (float bw : {0.001f, 0.999f}) {
                        SCOPED_TRACE(std::string(kind.name) + " rate " + std::to_string(rate) + " cutoff " +
                                     std::to_string(cutoff) + " res " + std::to_string(res) + " bw " +
                                     std::to_string(bw));
                        auto f = Build(kind, rate, cutoff, res, bw);
                        auto out = RunBlocks(*f, in);
                        // Silence afterwards: a NaN or inf left in the state would show here.
                        const auto tail = RunBlocks(*f, std::vector<float>(in.size() / 4, 0.0f));
                        out.insert(out.end(), tail.begin(), tail.end());
                        EXPECT_TRUE(AllFinite(out));
                    }
    }
}

TEST(FilterFamily, ImpulseResponsesDecay)
{
    for (const auto& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        auto f = Build(kind, 44100, 1000.0f, 0.3f, 0.3f);
        std::vector<float> in(44100, 0.0f);
        in[0] = 1.0f;
        const auto out = RunBlocks(*f, in);
        // Compares the energy of the first 100 ms with that of the last 100 ms of a one-second
        // response.
        double head = 0, tail = 0;
        for (size_t i = 0; i < 4410; ++i)
            head += double(out[i]) * out[i];
        float tailPeak = 0;
        for (size_t i = out.size() - 4410; i < out.size(); ++i) {
            tail += double(out[i]) * out[i];
            tailPeak = std::max(tailPeak, std::fabs(out[i]));
        }
        // A response held up by the output guard keeps its energy, so no ratio could pass; its
        // peak is bounded instead. The others must lose a factor of a million in energy, 60 dB.
        // "At most" rather than "less than" lets a filter with no output at all pass, with zero on
        // both sides.
        if (kind.guardRings) {
            EXPECT_LT(tailPeak, 100 * TBiquadFilter1Base::kQuiet);
        } else {
            EXPECT_LE(tail, head * 1e-6);
        }
    }
}

TEST(FilterFamily, CutoffSweepThroughModulationStaysBounded)
{
    const auto in = Noise(44100, 0.5f);
    for (const auto& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        auto f = Build(kind, 44100, 20.0f, 0.5f, 0.5f);
        const int32_t n = f->Info->BlockLength;
        std::vector<float> block(20000), cutoff(20000);
        f->Inputs[0] = block.data();
        f->Inputs[1] = cutoff.data();
        float peak = 0;
        bool finite = true;
        const size_t blocks = in.size() / n;
        for (size_t k = 0; k < blocks; ++k) {
            // 20 Hz to 20 kHz, exponentially, up and back down.
            const double phase = double(k) / blocks;
            // A triangle from 0 to 1 and back. A quarter of the way through, up is 0.5 and the
            // cutoff 20 * sqrt(1000), about 632 Hz; halfway it reaches 20 kHz. The cutoff is
            // constant within a block and steps between blocks.
            const double up = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
            std::fill(cutoff.begin(), cutoff.begin() + n, float(20.0 * std::pow(1000.0, up)));
            std::copy(in.begin() + k * n, in.begin() + (k + 1) * n, block.begin());
            f->ProcessCutoffModBlock();
            for (int32_t i = 0; i < n; ++i) {
                // Finiteness is tracked apart from the peak because std::max keeps its first
                // argument when the second is NaN, so a NaN would leave no trace in the peak.
                finite = finite && std::isfinite(f->OutputBlock[i]);
                peak = std::max(peak, std::fabs(f->OutputBlock[i]));
            }
        }
        EXPECT_TRUE(finite);
        if (!kind.hugeGain) {
            EXPECT_LT(peak, 1e5f);
        }
    }
}

TEST(FilterFamily, RenderPathsDoNotAllocate)
{
    for (const auto& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        auto f = Build(kind, 44100, 1000.0f, 0.5f, 0.5f);
        std::vector<float> buffer(200, 0.25f);
        // With a value waiting, the first block must also do the hand-over and the recalculation
        // it causes, so these are held to the no-allocation rule too.
        f->QueueCutoff(2000.0f);
        // Opened after the filter and the buffer exist, so their own allocations are not counted.
        tlv_test::RenderScope scope;
        f->ProcessBlock();
        f->ProcessCutoffResonanceModBlock();
        f->ProcessInPlace(buffer.data());
        EXPECT_EQ(scope.Allocations(), 0u);
    }
}

TEST(FilterFamily, QueuedParametersWaitForTheNextBlock)
{
    auto built = Build(KIND(TRBJFilterLP), 44100, 1000.0f, 0.5f, 0.5f);
    // The cast holds because the kind built on the line above is this very class; it gives access
    // to the coefficients. The filter stays owned by the unique_ptr.
    auto* f = static_cast<TRBJFilterLP*>(built.get());
    const float before = f->Biquad.a0;
    std::thread gui([&] {
        f->QueueCutoff(3000.0f);
        f->QueueResonance(0.2f);
    });
    // After the join both values have certainly been queued. The unchanged cutoff and coefficient
    // below therefore show that they wait for a block, not that the other thread was late.
    gui.join();
    EXPECT_EQ(f->Cutoff(), 1000.0f);
    EXPECT_EQ(f->Biquad.a0, before);
    f->ProcessBlock();
    EXPECT_EQ(f->Cutoff(), 3000.0f);
    EXPECT_EQ(f->Resonance(), 0.2f);
    EXPECT_NE(f->Biquad.a0, before);
}

TEST(FilterFamily, ParameterHandOverWhileRenderingKeepsTheLastValue)
{
    auto f = Build(KIND(TButterworthFilter2LP), 44100, 1000.0f, 0.5f, 0.5f);
    std::vector<float> block(200, 0.5f);
    std::atomic<bool> done{false};
    std::thread gui([&] {
        for (int i = 0; i < 2000; ++i)
            f->QueueCutoff(100.0f + float(i % 50) * 300.0f);
        // The loop above queues 100 to 14800 Hz in steps of 300, and 4321 is not among them, so
        // finding it at the end proves that the last value won. It must be queued before the flag
        // is set.
        f->QueueCutoff(4321.0f);
        done = true;
    });
    bool finite = true;
    // The block is never refilled, so the filter works on its own earlier output. If the other
    // thread finishes first, the loop may not run at all.
    while (!done) {
        f->ProcessInPlace(block.data());
        finite = finite && std::isfinite(block[0]);
    }
    gui.join();
    // The last value may arrive after the loop's final block, so one more block is needed to take
    // it over before the cutoff is read.
    f->ProcessInPlace(block.data());
    EXPECT_TRUE(finite);
    EXPECT_EQ(f->Cutoff(), 4321.0f);
}

TEST(FilterFamily, LadderWithTanhSaturationStaysFiniteAndBoundedUnderHugeInput)
{
    for (const auto& kind : {KIND(T303Filter), KIND(TLowLP3)}) {
        SCOPED_TRACE(kind.name);
        auto f = Build(kind, 44100, 16384.0f, 0.999f, 0.999f);
        std::vector<float> in(44 * 200);
        // A square wave that flips every 50 samples, starting at -1000: 441 Hz at this rate, and
        // far beyond the limit of 1 demanded of the output.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = (i / 50) % 2 ? 1000.0f : -1000.0f;
        const auto out = RunBlocks(*f, in);
        ASSERT_TRUE(AllFinite(out));
        for (float y : out)
            ASSERT_LE(std::fabs(y), 1.0f);
    }
}

TEST(FilterFamily, OnePoleFourPoleLowPassStartsAtItsGainAndStaysStableAtLowCutoffs)
{
    auto f = Build(KIND(TDSPOnePoleFilterLP4), 44100, 8000.0f, 0.5f, 0.5f);
    // The pole for 8000 Hz is 1 - 8000 / 22050, about 0.637. From rest, each of the four stages
    // passes 1 - p, about 0.363, of the first sample, so an input of 1 gives about 0.0173.
    const double p = 1.0 - 8000.0 / 22050.0;
    float y = 1.0f;
    f->ProcessValue(y);
    EXPECT_NEAR(y, std::pow(1 - p, 4), 1e-6);

    // A long low-cutoff step settles at 1 instead of running away.
    f = Build(KIND(TDSPOnePoleFilterLP4), 44100, 20.0f, 0.5f, 0.5f);
    // At 20 Hz the same formula puts the pole near 0.9991, a time constant of some 1100 samples.
    // Four seconds are about 160 of those, so what is left at the end is the gain at 0 Hz.
    const auto out = RunBlocks(*f, std::vector<float>(44100 * 4, 1.0f));
    ASSERT_TRUE(AllFinite(out));
    EXPECT_NEAR(out.back(), 1.0f, 1e-3);
}

// A narrow band pass keeps its cutoff (in Hz at the current rate) and takes out two octaves
// either side; the band reject does the opposite. The cutoff is read as a fraction of the rate.
TEST(FilterFamily, OnePoleBandFiltersPassAndRejectTheirCutoffAtEveryRate)
{
    struct Case {
        FilterKind kind;
        // Zero asks for a gain within 0.5 dB of unity; a negative figure is a ceiling the gain
        // must stay under.
        double atCutoffDb, awayDb; // the gain at the cutoff and at a quarter and four times it
    };
    const Case cases[] = {{KIND(TDSPOnePoleFilterBP), 0, -20}, {KIND(TDSPOnePoleFilterBR), -30, 0}};
    for (const Case& c : cases)
        for (const int32_t rate : {44100, 48000, 96000}) {
            auto f = Build(c.kind, rate, 2000.0f, 0.5f, 0.02f);
            // The test tones follow the cutoff the filter reports, not the 2000 asked for, so the
            // check sits on the centre actually in use.
            const double centre = f->CutoffHz();
            for (const double ratio : {1.0, 0.25, 4.0}) {
                SCOPED_TRACE(std::string(c.kind.name) + " at " + std::to_string(rate) + " Hz, x" +
                             std::to_string(ratio));
                // The same filter serves all three tones, so the ringing of the last one has to be
                // cleared first.
                f->ClearBuffers();
                std::vector<float> in(static_cast<size_t>(rate));
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = float(0.5 * std::sin(2 * M_PI * centre * ratio * double(i) / rate));
                const auto out = RunBlocks(*f, in);
                double sumIn = 0, sumOut = 0;
                // The first half second is skipped to let the narrow filter settle. The bounds
                // come from the output, which may be a partial block shorter than the input.
                for (size_t i = out.size() / 2; i < out.size(); ++i) {
                    sumIn += double(in[i]) * in[i];
                    sumOut += double(out[i]) * out[i];
                }
                // The tiny addend keeps the logarithm finite when the output is silent: the gain
                // then reads -300 dB.
                const double gainDb = 10 * std::log10(sumOut / sumIn + 1e-30);
                // Picks the figure for this tone, then the kind of check. The band-reject filter
                // at its centre has -30, so the gain must lie below that; at a quarter of the
                // centre it has 0, so it must be near unity.
                if (ratio == 1.0 ? c.atCutoffDb == 0 : c.awayDb == 0)
                    EXPECT_NEAR(gainDb, 0.0, 0.5);
                else
                    EXPECT_LT(gainDb, ratio == 1.0 ? c.atCutoffDb : c.awayDb);
            }
        }
}

TEST(FilterFamily, MoogLadderClearsItselfAfterABlockWithDenormals)
{
    auto built = Build(KIND(TMoogFilter), 44100, 8000.0f, 0.2f, 0.5f);
    auto& f = static_cast<TMoogFilter&>(*built);
    std::vector<float> buffer(64, 0.0f);
    buffer[0] = 1.0f;
    bool cleared = false;
    for (int block = 0; block < 20000 && !cleared; ++block) {
        f.ProcessInPlace(buffer.data());
        // Processing in place overwrites the buffer, so it is zeroed again. The impulse is heard
        // once and the ladder then decays on silence towards the denormal range.
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        // Exact zeros are asked for in the feedback and the last stage's state; a value that is
        // merely tiny doesn't count. The loop ends at the first block that achieves this.
        cleared = f.Feedback == 0.0f && f.S[3] == 0.0f && f.U[3] == 0.0f && f.T[3] == 0.0f;
    }
    EXPECT_TRUE(cleared);
}

TEST(FilterFamily, CubicLadderSettlesAtUnityAndOutputsNothingInAnUnknownMode)
{
    // A steady input of 1 leaves, once settled, the gain at 0 Hz: one for mode 0, in the derived
    // class as in the base class, and silence for mode 5.
    struct Case {
        FilterKind kind;
        int16_t mode;
        float settles;
    };
    const Case cases[] = {
        {KIND(T24DBResonantFilter2LP), 0, 1.0f},
        {KIND(T24DBResonantFilter2), 0, 1.0f},
        {KIND(T24DBResonantFilter2), 5, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " mode " + std::to_string(c.mode));
        auto f = Build(c.kind, 44100, 2000.0f, 0.001f, 0.5f);
        // Set after the filter is built, so it replaces whatever mode the constructor or set-up
        // chose.
        f->Mode = c.mode;
        const auto out = RunBlocks(*f, std::vector<float>(44100, 1.0f));
        EXPECT_NEAR(out.back(), c.settles, 0.01f);
    }
}

TEST(FilterFamily, SetCutoffAndFillWritesTheStoredCutoffIntoTheFirstParameterBlock)
{
    auto f = Build(KIND(TRBJFilterLP), 44100, 1000.0f, 0.5f, 0.5f);
    // The argument is above the limit on purpose: the block must hold the clamped 22050, not the
    // 50000 passed in. The loop runs to the padded length, so the samples past the block proper
    // must be filled as well.
    f->SetCutoffAndFill(50000.0f);
    for (int32_t i = 0; i < f->Info->PaddedBlockLength; ++i)
        ASSERT_EQ(f->ParamBlocks[0][i], 22050.0f);
}
