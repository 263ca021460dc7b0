/*
 * Checks the delay lines, general filter and reverbs of the dsp headers, partly against libstk as
 * a reference and partly against values worked out by hand. The library comparisons are compiled
 * only with TLV_HAVE_STK; they push one test signal through our node with Render and through the
 * library object with RunOracle, then compare within a tolerance. The other tests need no library
 * and pin clamping, resizing, coefficient checks and line lengths. The block tests keep two equal
 * objects, drive one per sample and the other in blocks, and demand exactly equal floats, because
 * both paths must do the same arithmetic.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/stk_delays.h"
#include "dsp/stk_effects.h"
#include "dsp/stk_reverbs.h"
#include "require_tools.h"
#include "support/line_signals.h"

#ifdef TLV_HAVE_STK
#include <stk/Delay.h>
#include <stk/DelayA.h>
#include <stk/DelayL.h>
#include <stk/Iir.h>
#include <stk/PRCRev.h>
#endif

namespace {

// Long enough for an impulse at sample 0 to leave the longest line compared here, 4095 samples.
// The noise starts at 3000, so with that delay it would appear at 7095, past the end, and the
// impulse alone is seen.
constexpr int kSignalLength = 6000;

std::vector<float> TestSignal() { return dsp_test::ImpulseThenNoise(kSignalLength); }

using dsp_test::Render;

#ifdef TLV_HAVE_STK
// Oracles keep their state between ticks, so each comparison starts with a freshly built one. The
// library calculates in double; narrowing here puts both sides in float before they are compared.
template <class Oracle> std::vector<float> RunOracle(Oracle& O, const std::vector<float>& X)
{
    std::vector<float> y;
    for (float v : X)
        y.push_back(float(O.tick(v)));
    return y;
}

// Stops at the first differing sample, since later ones usually differ too. ASSERT leaves this
// helper alone, so the calling loop still goes on to its next case.
void ExpectClose(const std::vector<float>& Ours, const std::vector<float>& Theirs, float Tolerance)
{
    ASSERT_EQ(Ours.size(), Theirs.size());
    for (size_t i = 0; i < Ours.size(); ++i)
        ASSERT_NEAR(Ours[i], Theirs[i], Tolerance) << "sample " << i;
}

// The library's reverb with its lines set to the lengths this toolkit uses at 44.1 kHz.
class OracleRev : public stk::PRCRev {
public:
    explicit OracleRev(double T60)
    {
        // Entries 0 and 1 are the all-pass lines, 2 and 3 the combs, hence l[i + 2] below.
        const auto& l = TDSPSTK_PRCRev::kLengths44k;
        for (int i = 0; i < 2; ++i) {
            // The maximum has to grow first: the library refuses a delay longer than the line can
            // hold.
            allpassDelays_[i].setMaximumDelay(l[i]);
            allpassDelays_[i].setDelay(l[i]);
            combDelays_[i].setMaximumDelay(l[i + 2]);
            combDelays_[i].setDelay(l[i + 2]);
        }
        // Must follow the new lengths, because the library derives each comb's feedback from its
        // current delay and the global sample rate. Calling it earlier would leave decay factors
        // that belong to the old lines.
        setT60(T60);
        clear();
    }
    float Mono(float X)
    {
        tick(X);
        // The library's reverb gives two outputs; their average is what our single output is
        // compared with.
        return float((lastOut(0) + lastOut(1)) * 0.5);
    }
};
#endif

} // namespace

TEST(StkToolkit, DelayLinesMatchTheLibrary)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    stk::Stk::setSampleRate(44100.0);
    const std::vector<float> x = TestSignal();
    // Whole-sample delays only move values, so the tolerance is far tighter than for the two
    // interpolating lines below, where float and double rounding differ.
    for (float d : {0.0f, 1.0f, 3.0f, 100.0f, 4095.0f}) {
        SCOPED_TRACE(d);
        TDSPSTK_DElay ours;
        ours.SetDelay(d);
        stk::Delay theirs(static_cast<unsigned long>(d), 4095);
        ExpectClose(Render(ours, x), RunOracle(theirs, x), 1e-7f);
    }
    for (float d : {0.0f, 0.5f, 1.25f, 10.7f, 333.3f, 4000.9f}) {
        SCOPED_TRACE(d);
        TDSPSTK_DelayL ours;
        ours.SetDelay(d);
        // The two interpolation weights must add up to one, or a constant input would change
        // level.
        EXPECT_FLOAT_EQ(ours.OmAlpha, 1.0f - ours.Alpha);
        stk::DelayL theirs(d, 4095);
        ExpectClose(Render(ours, x), RunOracle(theirs, x), 1e-5f);
    }
    // Starts at 0.5, the shortest delay the library's all-pass line accepts.
    for (float d : {0.5f, 0.7f, 1.3f, 2.5f, 150.25f, 4000.6f}) {
        SCOPED_TRACE(d);
        TDSPSTK_DElayA ours;
        // Sets size and delay together: at its default size this line clamps at 200 (see
        // DelayEdgeCases), so 4000.6 would not fit.
        ours.SetMaximumDelay(4095, d);
        stk::DelayA theirs(d, 4095);
        ExpectClose(Render(ours, x), RunOracle(theirs, x), 1e-5f);
    }
#endif
}

TEST(StkToolkit, GeneralFilterMatchesTheLibrary)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    struct Case {
        std::vector<float> b, a;
        float gain;
    };
    // Covers a leading a of 2, which both sides must divide out (b becomes 0.5, 0.25, 0.125 and a
    // becomes 1, -0.2, 0.05), more b than a, more a than b, and gains other than one.
    const Case cases[] = {
        {{0.2f, 0.3f}, {1.0f, -0.5f}, 1.0f},
        {{0.0675f, 0.135f, 0.0675f}, {1.0f, -1.143f, 0.4128f}, 1.0f},
        {{1.0f, 0.5f, 0.25f}, {2.0f, -0.4f, 0.1f}, 1.0f},
        {{0.1f, 0.2f, 0.3f, 0.2f}, {1.0f, -0.6f}, 0.5f},
        {{0.5f}, {1.0f, -0.3f, 0.2f, -0.1f}, 2.0f},
    };
    const std::vector<float> x = TestSignal();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.b) + " / " + testing::PrintToString(c.a));
        TDSPSTK_Filter ours;
        ASSERT_TRUE(ours.SetCoefficients(int32_t(c.b.size()), c.b.data(), int32_t(c.a.size()), c.a.data()));
        ours.SetGain(c.gain);
        std::vector<stk::StkFloat> b(c.b.begin(), c.b.end()), a(c.a.begin(), c.a.end());
        stk::Iir theirs;
        // The last argument clears the library filter's state.
        theirs.setCoefficients(b, a, true);
        theirs.setGain(c.gain);
        ExpectClose(Render(ours, x), RunOracle(theirs, x), 2e-5f);
    }
#endif
}

TEST(StkToolkit, ReverbMatchesTheLibraryWithTheSameLines)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    // This rate is global to the library and is read while OracleRev is built, so it is set first.
    // It is set again here because tests may run alone or in another order.
    stk::Stk::setSampleRate(44100.0);
    const std::vector<float> x = TestSignal();
    for (float t60 : {0.05f, 1.0f, 4.0f}) {
        SCOPED_TRACE(t60);
        TDSPSTK_PRCRev ours;
        ours.CreatePrivateInfo();
        ours.SetSampleRate(44100, -1);
        ours.SetT60(t60);
        // Has to come after SetT60, which puts the mix back to 0.5.
        ours.SetEffectMix(0.3f);
        OracleRev theirs(t60);
        theirs.setEffectMix(0.3);
        std::vector<float> expected;
        for (float v : x)
            expected.push_back(theirs.Mono(v));
        ExpectClose(Render(ours, x), expected, 1e-4f);
    }
#endif
}

TEST(StkToolkit, DelayEdgeCases)
{
    struct Case {
        float requested;
        float expectedDelay;
    };
    // Length 4097: the longest delay is 4096.
    const Case plain[] = {{3.0f, 3.0f}, {5000.0f, 4096.0f}, {-2.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : plain) {
        SCOPED_TRACE(c.requested);
        TDSPSTK_DElay line;
        line.SetDelay(c.requested);
        EXPECT_EQ(line.GetDelay(), c.expectedDelay);
        // With the longest delay the impulse from sample 10 comes out at 10 + 4096 = 4106, still
        // inside 5000 samples.
        std::vector<float> x(5000, 0.0f);
        x[10] = 1.0f;
        const std::vector<float> y = Render(line, x);
        const auto at = static_cast<size_t>(10 + c.expectedDelay);
        EXPECT_EQ(y[at], 1.0f);
        float energy = 0.0f;
        for (float v : y)
            energy += v * v;
        // With a 1 already found at the expected place, a total energy of 1 means that no second
        // copy or stray value came out.
        EXPECT_EQ(energy, 1.0f);
    }
    // The all-pass line has a lower limit of 0.5 and, at its default size, an upper limit of 200.
    const Case interpolating[] = {{0.2f, 0.5f}, {-1.0f, 0.5f}, {0.5f, 0.5f}, {300.0f, 200.0f}, {17.5f, 17.5f}};
    for (const Case& c : interpolating) {
        SCOPED_TRACE(c.requested);
        TDSPSTK_DElayA line;
        line.SetDelay(c.requested);
        EXPECT_FLOAT_EQ(line.GetDelay(), c.expectedDelay);
        // The fraction handled by the all-pass stays within 0.5 to 1.5; a delay of 17.5 can be
        // split as 17 + 0.5 or 16 + 1.5, but not as 18 - 0.5.
        EXPECT_GE(line.Alpha, 0.5f);
        EXPECT_LE(line.Alpha, 1.5f);
    }
    TDSPSTK_DelayL linear;
    // Far beyond the integer range, so the limit must be applied to the float before it is turned
    // into an index.
    linear.SetDelay(1e30f);
    EXPECT_EQ(linear.GetDelay(), 4096.0f);
    linear.SetDelay(-3.0f);
    EXPECT_EQ(linear.GetDelay(), 0.0f);
}

TEST(StkToolkit, ResizingALineKeepsARepeatedDelayExact)
{
    TDSPSTK_DelayL line;
    line.SetDelay(7.5f);
    // More samples than the new maximum of 100, so a position kept from the old buffer would lie
    // outside the new one.
    std::vector<float> warm(123, 0.3f);
    Render(line, warm);
    // The delay equals the one already set; treating it as unchanged and skipping the work would
    // leave positions that belong to the old size.
    line.SetMaximumDelay(100, 7.5f);
    std::vector<float> x(40, 0.0f);
    x[0] = 1.0f;
    const std::vector<float> y = Render(line, x);
    // A delay of 7.5 splits the impulse evenly over samples 7 and 8. It also shows that the old
    // contents are gone: a leftover 0.3 before the impulse would make this 0.5 + 0.15 = 0.65.
    EXPECT_FLOAT_EQ(y[7], 0.5f);
    EXPECT_FLOAT_EQ(y[8], 0.5f);
}

TEST(StkToolkit, CoefficientsAreNormalisedAndCheckedBeforeUse)
{
    TDSPSTK_Filter f;
    const float b[] = {2.0f, 1.0f};
    const float a[] = {2.0f, 0.5f, -1.0f};
    ASSERT_TRUE(f.SetCoefficients(2, b, 3, a));
    // Both sets are divided by a[0] = 2, so a ends with a leading 1.
    EXPECT_EQ(f.B, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(f.A, (std::vector<float>{1.0f, 0.25f, -0.5f}));

    const float zero[] = {0.0f};
    // A leading a of zero cannot be divided out, and an empty b has no first coefficient. Both are
    // refused, and the earlier three a coefficients remain.
    EXPECT_FALSE(f.SetCoefficients(2, b, 1, zero));
    EXPECT_FALSE(f.SetCoefficients(0, b, 3, a));
    EXPECT_EQ(f.A.size(), 3u);

    // A new filter passes its input through, so only the gain shows: 3 x 0.25 = 0.75.
    TDSPSTK_Filter unity;
    unity.SetGain(0.25f);
    float v = 3.0f;
    unity.ProcessValue(v);
    EXPECT_EQ(v, 0.75f);
    unity.SetGain(1.0f);
    unity.SetB1(0.5f);
    // The value processed before must not leak through the new B1; a remembered 0.75 would make
    // the first output 1.375.
    EXPECT_EQ(Render(unity, {1.0f, 0.0f, 0.0f}), (std::vector<float>{1.0f, 0.5f, 0.0f}));

    // A delay line's history is its buffer: new coefficients must not shrink it.
    TDSPSTK_DElay line;
    line.SetDelay(3.0f);
    ASSERT_TRUE(line.SetCoefficients(2, b, 2, a));
    ASSERT_GE(line.InputHistory.size(), size_t(line.Length));
    // Still a plain delay of 3 at full level: the coefficients just set do not colour a delay
    // line's output.
    EXPECT_EQ(Render(line, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}), (std::vector<float>{0, 0, 0, 1.0f, 0}));
}

TEST(StkToolkit, ReverbLengthsStayPrimeAtOtherRates)
{
    struct Case {
        int32_t rate;
        std::array<int32_t, 4> lengths;
    };
    // Lengths are scaled by rate / 44100 and moved up to a prime: 353 x 48000 / 44100 is about
    // 384.2, and the next prime is 389.
    const Case cases[] = {
        {44100, {353, 1097, 1777, 2137}}, {48000, {389, 1201, 1949, 2333}}, {22050, {179, 557, 907, 1069}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(TDSPSTK_PRCRev::LineLengths(c.rate), c.lengths);
        TDSPSTK_PRCRev rev;
        rev.CreatePrivateInfo();
        rev.SetSampleRate(c.rate, -1);
        // The buffer has one slot more than its longest delay, so Length - 1 is the comb's delay.
        EXPECT_EQ(rev.Comb2->Length - 1, c.lengths[3]);
        EXPECT_EQ(rev.AllPass1->GetDelay(), float(c.lengths[0]));
    }
    struct Prime {
        uint16_t n;
        bool prime;
    };
    // Here 1 counts as prime and 0 does not. The squares 9 and 25 catch a divisor search that
    // stops just before the root; 65521 is the largest prime in 16 bits.
    for (const Prime& p : {Prime{1, true}, Prime{2, true}, Prime{4, false}, Prime{9, false}, Prime{25, false},
                           Prime{389, true}, Prime{65521, true}, Prime{0, false}}) {
        SCOPED_TRACE(p.n);
        EXPECT_EQ(TDSPSTK_Reverb::IsPrime(p.n), p.prime);
    }
}

TEST(StkToolkit, DryReverbPassesTheInputAndBadTimesAreIgnored)
{
    TDSPSTK_PRCRev rev;
    rev.SetT60(2.0f);
    rev.SetEffectMix(0.0f);
    const std::vector<float> x = TestSignal();
    EXPECT_EQ(Render(rev, x), x);

    // NaN compares false with everything, so a plain "not above zero" check written as <= 0 would
    // let it in. An ignored call also leaves the mix alone, which is why it is still 0 below.
    for (float bad : {0.0f, -1.0f, NAN}) {
        rev.SetT60(bad);
        EXPECT_EQ(rev.T60, 2.0f);
    }
    // Feedback of 1 or more would never die away.
    EXPECT_LT(rev.CombCoefficient1, 1.0f);
    // Setting the time resets the mix, as owners expect.
    EXPECT_EQ(rev.EffectMix, 0.0f);
    rev.SetT60(1.0f);
    EXPECT_EQ(rev.EffectMix, 0.5f);
}

namespace {

enum class Change { None, Time, Mix, Rate };

struct ReverbBlockCase {
    int32_t rate;
    float t60;
    float mix;
    std::vector<int32_t> blocks; // sizes used in turn
    Change change;               // applied to both at the first block past half the signal
};

// At 4000 Hz the shortest line is 37 samples (PRCRev) or 5 (NRev), shorter than a chunk, so
// blocks cross it; the other rates' lines are longer than one chunk, so blocks cross chunks.
const ReverbBlockCase kReverbBlockCases[] = {
    {44100, 1.0f, 0.3f, {44}, Change::None},
    {44100, 0.05f, 1.0f, {1, 63, 64, 65, 200}, Change::Time},
    {4000, 4.0f, 0.5f, {4, 5, 6, 36, 37, 38, 75}, Change::Mix},
    {22050, 1.5f, 0.7f, {128, 3}, Change::Rate},
    {48000, 0.3f, -0.4f, {512}, Change::Rate},
};

// The block path, run on one channel of an interleaved pair, against Process sample by sample:
// every output sample and the state left after (checked by running on per sample) are equal.
template <class Rev> void ExpectBlockPathIsProcess(const ReverbBlockCase& C)
{
    const std::vector<float> x = TestSignal();
    Rev perSample, block;
    for (Rev* r : {&perSample, &block}) {
        r->CreatePrivateInfo();
        r->SetSampleRate(C.rate, -1);
        r->SetT60(C.t60);
        r->SetEffectMix(C.mix);
    }
    // Outside the signal's range of -1 to 1, so reading or writing with the wrong stride shows at
    // once.
    constexpr float kOther = 7.0f;
    std::vector<float> in(2 * x.size(), kOther), out(2 * x.size(), kOther), expected;
    for (size_t i = 0; i < x.size(); ++i)
        in[2 * i] = x[i];
    bool changed = false;
    size_t at = 0;
    for (size_t k = 0; at < x.size(); ++k) {
        // Changes fall on a block boundary, where both paths have consumed the same samples. With
        // blocks of 44 that is sample 3036, the first multiple of 44 at or past 3000.
        if (!changed && at >= x.size() / 2) {
            changed = true;
            for (Rev* r : {&perSample, &block}) {
                // Also resets the mix to 0.5 on both, so the block path must pick up two changed
                // values.
                if (C.change == Change::Time) r->SetT60(2.5f);
                if (C.change == Change::Mix) r->SetEffectMix(0.9f);
                if (C.change == Change::Rate) r->SetSampleRate(C.rate == 4000 ? 44100 : 4000, -1);
            }
        }
        // The last block is cut to what is left: blocks of 44 end with one of 16.
        const auto n = std::min(size_t(C.blocks[k % C.blocks.size()]), x.size() - at);
        for (size_t i = at; i < at + n; ++i) {
            perSample.InputValue = x[i];
            perSample.Process();
            expected.push_back(perSample.OutputValue);
        }
        block.RunBlock(in.data() + 2 * at, out.data() + 2 * at, int32_t(n), 2);
        at += n;
    }
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(out[2 * i], expected[i]) << "sample " << i;
        ASSERT_EQ(out[2 * i + 1], kOther) << "the other channel, sample " << i;
    }
    EXPECT_EQ(block.LastOutputLeft, perSample.LastOutputLeft);
    EXPECT_EQ(block.LastOutputRight, perSample.LastOutputRight);
    EXPECT_EQ(block.InputValue, perSample.InputValue);
    // Equal outputs so far do not prove equal line contents; running on brings out what is still
    // stored.
    EXPECT_EQ(Render(block, x), Render(perSample, x));
}

} // namespace

TEST(StkToolkit, ReverbBlockPathsGiveProcessSampleForSample)
{
    for (const ReverbBlockCase& c : kReverbBlockCases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, T60 " << c.t60 << ", mix " << c.mix << ", change "
                                        << int(c.change));
        ExpectBlockPathIsProcess<TDSPSTK_PRCRev>(c);
        ExpectBlockPathIsProcess<TDSPSTK_NRev>(c);
    }
}

TEST(StkToolkit, AllPassLineBlockIsTickSampleForSample)
{
    struct Case {
        int32_t maximum;
        float delay, later; // the delay set halfway
        std::vector<int32_t> blocks;
    };
    // The shortest delay reads the sample just stored; blocks cross the buffer's end.
    const Case cases[] = {
        {200, 0.5f, 1.3f, {1, 7, 64}},   {200, 50.3f, 0.2f, {201, 300}},
        {200, 199.9f, 17.5f, {200, 2}},  {4095, 4000.6f, 2.5f, {512, 1000}},
    };
    const std::vector<float> x = TestSignal();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << " " << c.delay << " " << c.later);
        TDSPSTK_DElayA perSample, block;
        for (TDSPSTK_DElayA* l : {&perSample, &block})
            l->SetMaximumDelay(c.maximum, c.delay);
        std::vector<float> expected, got(x.size());
        bool changed = false;
        size_t at = 0;
        for (size_t k = 0; at < x.size(); ++k) {
            if (!changed && at >= x.size() / 2) {
                changed = true;
                // The lines are not cleared here, so the new delay reads old samples and the
                // interpolator's state carries over.
                for (TDSPSTK_DElayA* l : {&perSample, &block})
                    l->SetDelay(c.later);
            }
            const auto n = std::min(size_t(c.blocks[k % c.blocks.size()]), x.size() - at);
            for (size_t i = at; i < at + n; ++i)
                expected.push_back(perSample.Tick(x[i]));
            block.TickBlock(x.data() + at, got.data() + at, int32_t(n));
            at += n;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Render(block, x), Render(perSample, x));
    }
}
