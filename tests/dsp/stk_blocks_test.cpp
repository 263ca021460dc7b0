/*
 * Runs the DSP nodes sample by sample and checks their output against two kinds of reference: the
 * STK library, when TLV_HAVE_STK is defined, and values worked out by hand. Signal builds a
 * repeatable input, Feed pushes it through a node, RunOracle pushes it through the library object,
 * and ExpectClose compares the two outputs. Envelopes take no input, so they are driven by lists
 * of events applied to both sides at the same sample index. The library keeps its sample rate in
 * one global setting, so tests that depend on it set it before making objects. The tests after the
 * #endif need no library and cover limits, defaults, rate handling and the noise generator.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/rate_info.h"
#include "dsp/stk_bow_table.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/stk_jet_table.h"
#include "dsp/stk_noise.h"
#include "dsp/stk_reed_table.h"
#include "foundation/signal_blocks.h"
#include "require_tools.h"

#ifdef TLV_HAVE_STK
#include <stk/ADSR.h>
#include <stk/BiQuad.h>
#include <stk/BowTable.h>
#include <stk/Envelope.h>
#include <stk/JetTable.h>
#include <stk/OnePole.h>
#include <stk/OneZero.h>
#include <stk/PoleZero.h>
#include <stk/ReedTable.h>
#include <stk/TwoZero.h>
#endif

namespace {

// Signal writes at fixed indexes up to 1000 and fills the rest with noise, so a shorter length
// than 1000 would write past the end of the vector.
constexpr int kLength = 2000;

// An impulse, a ramp and noise: the impulse response, a slow sweep through the tables'
// ranges and the steady state.
std::vector<float> Signal(float Scale)
{
    std::vector<float> x(kLength, 0.0f);
    x[0] = Scale;
    // Runs from -Scale at sample 500 to 0.996 * Scale at 999. The gap of zeros before it, samples
    // 1 to 499, lets the impulse response ring out on its own.
    for (int i = 500; i < 1000; ++i)
        x[i] = Scale * (float(i - 750) / 250.0f);
    // The fixed seed gives the same noise in each run, so a failing sample index can be
    // reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-Scale, Scale);
    for (int i = 1000; i < kLength; ++i)
        x[i] = noise(rng);
    return x;
}

// Calls Process once per input value and collects the outputs. The node is taken by reference and
// keeps its state, so a second call on the same node would carry on from where the first one
// stopped.
std::vector<float> Feed(TDSPControl& Node, const std::vector<float>& X)
{
    std::vector<float> y;
    for (float v : X) {
        Node.InputValue = v;
        Node.Process();
        y.push_back(Node.OutputValue);
    }
    return y;
}

// Two's-complement arithmetic of the congruential types done in 64 bits, apart from the code.
double U(uint64_t S) { return double(S) / 4294967295.0 * 0.9999999 * 2.0 - 1.0; }

} // namespace

#ifdef TLV_HAVE_STK
namespace {

template <class Oracle> std::vector<float> RunOracle(Oracle& O, const std::vector<float>& X)
{
    std::vector<float> y;
    for (float v : X)
        y.push_back(float(O.tick(v)));
    return y;
}

// The tolerance is absolute while the reference lies within -1..1 and relative beyond that: at a
// reference of 5 with 2e-4, a difference of 1e-3 passes. The sizes are checked first because the
// loop indexes both vectors. A failed ASSERT leaves this function but not the calling test, so the
// cases after it still run.
void ExpectClose(const std::vector<float>& Ours, const std::vector<float>& Theirs, float Tolerance)
{
    ASSERT_EQ(Ours.size(), Theirs.size());
    for (size_t i = 0; i < Ours.size(); ++i)
        ASSERT_NEAR(Ours[i], Theirs[i], Tolerance * std::max(1.0f, std::fabs(Theirs[i]))) << "sample " << i;
}

// Hides the concrete filter types behind two functions from input to output, so that filters of
// different classes fit in one vector.
struct FilterCase {
    std::string name;
    std::function<std::vector<float>(const std::vector<float>&)> ours;
    std::function<std::vector<float>(const std::vector<float>&)> theirs;
};

// Each returned function makes a new filter when it is called, so no state leaks between cases.
// The setters are captured by value because the functions outlive this call. Both template
// arguments have to be written out by the caller, since a lambda converts to std::function but
// cannot be used to deduce its type.
template <class Ours, class Theirs>
FilterCase Case(std::string Name, std::function<void(Ours&)> SetOurs, std::function<void(Theirs&)> SetTheirs)
{
    return {Name,
            [SetOurs](const std::vector<float>& X) {
                Ours f;
                SetOurs(f);
                return Feed(f, X);
            },
            [SetTheirs](const std::vector<float>& X) {
                Theirs f;
                SetTheirs(f);
                return RunOracle(f, X);
            }};
}

} // namespace

TEST(StkBlocks, FiltersMatchTheLibrary)
{
    // The library turns frequencies into coefficients with this rate. Our filters are given no
    // rate in this test, so the resonance cases match only if they work at 44100 Hz as well.
    stk::Stk::setSampleRate(44100.0);
    using B = TDSPSTK_BiQuad;
    using PZ = TDSPSTK_PoleZero;
    using P1 = TDSPSTK_OnePole;
    using Z1 = TDSPSTK_OneZero;
    using Z2 = TDSPSTK_TwoZero;
    const std::vector<FilterCase> cases = {
        Case<B, stk::BiQuad>(
            "biquad normalised", [](B& f) { f.SetResonance(440.0f, 0.99f, true); },
            [](stk::BiQuad& f) { f.setResonance(440.0, 0.99, true); }),
        Case<B, stk::BiQuad>(
            "biquad not normalised, gain",
            [](B& f) {
                f.SetResonance(3000.0f, 0.9f, false);
                f.SetGain(0.25f);
            },
            [](stk::BiQuad& f) {
                f.setResonance(3000.0, 0.9, false);
                f.setGain(0.25);
            }),
        Case<PZ, stk::PoleZero>(
            "block zero", [](PZ& f) { f.SetBlockZero(0.99f); }, [](stk::PoleZero& f) { f.setBlockZero(0.99); }),
        Case<P1, stk::OnePole>(
            "one pole default", [](P1&) {}, [](stk::OnePole&) {}),
        Case<P1, stk::OnePole>(
            "one pole 0.95", [](P1& f) { f.SetPole(0.95f); }, [](stk::OnePole& f) { f.setPole(0.95); }),
        Case<P1, stk::OnePole>(
            "one pole reset -0.5", [](P1& f) { f.ResetPole(-0.5f); }, [](stk::OnePole& f) { f.setPole(-0.5); }),
        Case<Z1, stk::OneZero>(
            "one zero default", [](Z1&) {}, [](stk::OneZero&) {}),
        Case<Z1, stk::OneZero>(
            "one zero 0.7", [](Z1& f) { f.SetZero(0.7f); }, [](stk::OneZero& f) { f.setZero(0.7); }),
        Case<Z1, stk::OneZero>(
            "one zero -0.3", [](Z1& f) { f.SetZero(-0.3f); }, [](stk::OneZero& f) { f.setZero(-0.3); }),
        Case<Z2, stk::TwoZero>(
            "two zero default", [](Z2&) {}, [](stk::TwoZero&) {}),
        Case<Z2, stk::TwoZero>(
            "two zero b2 -1, gain",
            [](Z2& f) {
                // With b0 at 1, the impulse response to expect is 0.7, 0.21, -0.7: each
                // coefficient times the gain.
                f.SetB1(0.3f);
                f.SetB2(-1.0f);
                f.SetGain(0.7f);
            },
            [](stk::TwoZero& f) {
                f.setB1(0.3);
                f.setB2(-1.0);
                f.setGain(0.7);
            }),
    };
    const std::vector<float> x = Signal(1.0f);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Our side gets float settings such as 0.99f and the library gets doubles. The recursive
        // filters feed that small difference back, hence a wider tolerance than for the tables.
        ExpectClose(c.ours(x), c.theirs(x), 2e-4f);
    }
}

TEST(StkBlocks, EnvelopesMatchTheLibrary)
{
    stk::Stk::setSampleRate(44100.0);
    // Events at sample indexes; each applies to both envelopes before that sample.
    struct Event {
        int at;
        std::function<void(TDSPSTK_Envelope&)> ours;
        std::function<void(stk::Envelope&)> theirs;
    };
    // The level climbs at 1/256 per sample and reaches 1 after 256 samples, then falls to 0.3 in
    // about 180 samples after 600. From 900 it climbs at 1/882 (0.02 s * 44100) and has reached
    // about 0.75 when the key-off at 1300 turns it round. SetValue jumps to 0.8 at 1500 and the
    // level holds there until the last key-off, whose release is still running at the end.
    const std::vector<Event> plain = {
        {0, [](TDSPSTK_Envelope& e) { e.SetRate(0.00390625f); }, [](stk::Envelope& e) { e.setRate(0.00390625); }},
        {0, [](TDSPSTK_Envelope& e) { e.KeyOn(); }, [](stk::Envelope& e) { e.keyOn(); }},
        {600, [](TDSPSTK_Envelope& e) { e.SetTarget(0.3f); }, [](stk::Envelope& e) { e.setTarget(0.3); }},
        // The library scales a time by the distance still to go; here it is the time from 0 to 1.
        {900, [](TDSPSTK_Envelope& e) { e.SetTime(0.02f); }, [](stk::Envelope& e) { e.setRate(1.0 / 882.0); }},
        {900, [](TDSPSTK_Envelope& e) { e.KeyOn(); }, [](stk::Envelope& e) { e.keyOn(); }},
        {1300, [](TDSPSTK_Envelope& e) { e.KeyOff(); }, [](stk::Envelope& e) { e.keyOff(); }},
        {1500, [](TDSPSTK_Envelope& e) { e.SetValue(0.8f); }, [](stk::Envelope& e) { e.setValue(0.8); }},
        {1700, [](TDSPSTK_Envelope& e) { e.KeyOff(); }, [](stk::Envelope& e) { e.keyOff(); }},
    };
    TDSPSTK_Envelope ours;
    stk::Envelope theirs;
    std::vector<float> a, b;
    size_t next = 0;
    for (int i = 0; i < kLength; ++i) {
        // An event fires only when its index equals i, so the list has to be sorted by index: one
        // out of order would block those after it. Events with the same index are applied in list
        // order, which puts the new rate in place before the key-on that uses it.
        for (; next < plain.size() && plain[next].at == i; ++next) {
            plain[next].ours(ours);
            plain[next].theirs(theirs);
        }
        ours.Process();
        a.push_back(ours.OutputValue);
        b.push_back(float(theirs.tick()));
    }
    ExpectClose(a, b, 1e-4f);

    // The library's decay and release times scale with the sustain level, so both sides get
    // their decay as a step: the time setter here, the rate setter there. At 32768 Hz every step
    // and level is a power of two, so no transition moves by a sample through rounding.
    stk::Stk::setSampleRate(32768.0);
    struct AdsrEvent {
        int at;
        std::function<void(TDSPSTK_ADSR&)> ours;
        std::function<void(stk::ADSR&)> theirs;
    };
    // Attack takes 256 samples to reach 1, decay another 256 to reach 0.5, and the level holds
    // until 700. The release at 1/1024 is down to 12/1024 when the key-on at 1200 starts a new
    // attack from there. Fifty steps of 1/256 bring it to 212/1024 at 1250, so the last release
    // ends 212 samples later, well before the end of the run.
    const std::vector<AdsrEvent> adsr = {
        {0,
         [](TDSPSTK_ADSR& e) {
             e.SetAttackRate(1.0f / 256);
             // 1/64 s at 32768 Hz is 512 samples for a full drop from 1 to 0, which equals the
             // rate of 1/512 given to the library.
             e.SetDecayTime(1.0f / 64);
             e.SetSustainLevel(0.5f);
             e.SetReleaseRate(1.0f / 1024);
             e.KeyOn();
         },
         [](stk::ADSR& e) {
             e.setAttackRate(1.0 / 256);
             e.setDecayRate(1.0 / 512);
             e.setSustainLevel(0.5);
             e.setReleaseRate(1.0 / 1024);
             e.keyOn();
         }},
        {700, [](TDSPSTK_ADSR& e) { e.KeyOff(); }, [](stk::ADSR& e) { e.keyOff(); }},
        {1200, [](TDSPSTK_ADSR& e) { e.KeyOn(); }, [](stk::ADSR& e) { e.keyOn(); }},
        {1250, [](TDSPSTK_ADSR& e) { e.KeyOff(); }, [](stk::ADSR& e) { e.keyOff(); }},
    };
    TDSPSTK_ADSR ours2;
    ours2.CreatePrivateInfo();
    // This has to come before the events at sample 0, because SetDecayTime converts seconds to a
    // step with the rate in force when it is called.
    ours2.SetSampleRate(32768, -1);
    stk::ADSR theirs2;
    a.clear();
    b.clear();
    next = 0;
    for (int i = 0; i < kLength; ++i) {
        for (; next < adsr.size() && adsr[next].at == i; ++next) {
            adsr[next].ours(ours2);
            adsr[next].theirs(theirs2);
        }
        ours2.Process();
        a.push_back(ours2.OutputValue);
        b.push_back(float(theirs2.tick()));
    }
    ExpectClose(a, b, 1e-6f);
    EXPECT_EQ(ours2.GetState(), TDSPSTK_ADSR::kDone);
    // The rate is global to the library, so it is put back for tests that run later in the same
    // process. This line is reached even if ExpectClose fails, as its ASSERT returns only from the
    // helper.
    stk::Stk::setSampleRate(44100.0);
}

TEST(StkBlocks, TablesMatchTheLibrary)
{
    // A scale of 3 drives the tables past their linear parts and into their limits.
    const std::vector<float> x = Signal(3.0f);
    TDSPSTK_JetTabl jet;
    // Needed for a useful comparison: a node with no limit set clips its output to 0, as the edge
    // cases below show.
    jet.SetLimit(1.0f);
    stk::JetTable jetLib;
    ExpectClose(Feed(jet, x), RunOracle(jetLib, x), 1e-5f);

    // With the slope of -0.35, inputs from -3 to 3 give 1.65 to -0.45 for offset 0.6 and 1.25 to
    // -0.85 for offset 0.2. The upper limit of 1 is therefore reached here, while the lower limit
    // of -1 is left to the edge cases.
    for (float offset : {0.6f, 0.2f}) {
        TDSPSTK_ReedTabl reed;
        reed.SetOffset(offset);
        reed.SetSlope(-0.35f);
        stk::ReedTable reedLib;
        reedLib.setOffset(offset);
        reedLib.setSlope(-0.35);
        ExpectClose(Feed(reed, x), RunOracle(reedLib, x), 1e-5f);
    }

    // The library also keeps its friction to 0.01..0.98; ours is only capped at 1, so its
    // output goes through the same limits before the comparison (the cap itself is tabled below).
    for (float slope : {0.1f, 3.0f}) {
        // The friction is (|slope * x| + 0.75)^-4. Slope 0.1 keeps it above 0.8 for this input and
        // reaches the upper limit, while slope 3 drives it down to about 1e-4 and reaches the
        // lower one.
        TDSPSTK_BowTabl bow;
        bow.SetSlope(slope);
        stk::BowTable bowLib;
        bowLib.setSlope(slope);
        std::vector<float> ours = Feed(bow, x);
        for (float& v : ours)
            v = std::min(std::max(v, 0.01f), 0.98f);
        ExpectClose(ours, RunOracle(bowLib, x), 1e-5f);
    }
}

#else
// Keeps a test of this name in builds without the library and names what is needed; it compares
// nothing.
TEST(StkBlocks, FiltersMatchTheLibrary) { TLV_NEED(false, "libstk"); }
#endif

TEST(StkBlocks, EdgeCases)
{
    // Each run makes its own node and returns the values to compare, which may be outputs, a state
    // number or coefficients, all as floats.
    struct Case {
        std::string name;
        std::function<std::vector<float>()> run;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"fresh ADSR: 0, then the sustain level",
         [] {
             TDSPSTK_ADSR e;
             std::vector<float> y;
             for (int i = 0; i < 3; ++i) {
                 e.Process();
                 y.push_back(e.OutputValue);
             }
             return y;
         },
         {0.0f, 0.5f, 0.5f}},
        {"key-off during attack releases from the value reached",
         [] {
             // Three attack steps of 0.1 reach 0.3, then release steps of 0.15 give 0.15 and 0.
             // The third release step must stay at 0 and not go to -0.15. The last value, 5, is
             // the state once the release has finished.
             TDSPSTK_ADSR e;
             e.SetAttackRate(0.1f);
             e.SetReleaseRate(0.15f);
             e.KeyOn();
             std::vector<float> y;
             for (int i = 0; i < 3; ++i) {
                 e.Process();
                 y.push_back(e.OutputValue);
             }
             e.KeyOff();
             for (int i = 0; i < 3; ++i) {
                 e.Process();
                 y.push_back(e.OutputValue);
             }
             y.push_back(e.GetState());
             return y;
         },
         {0.1f, 0.2f, 0.3f, 0.15f, 0.0f, 0.0f, 5.0f}},
        {"envelope key-on at 1 stays idle",
         [] {
             // The target of the key-on equals the current value, so there is nothing to ramp and
             // the state stays 0.
             TDSPSTK_Envelope e;
             e.SetValue(1.0f);
             e.KeyOn();
             e.Process();
             return std::vector<float>{float(e.GetState()), e.OutputValue};
         },
         {0.0f, 1.0f}},
        {"jet table without a limit",
         [] {
             TDSPSTK_JetTabl t;
             return Feed(t, {2.0f, -2.0f, 0.5f});
         },
         {0.0f, 0.0f, 0.0f}},
        {"jet table limit 1",
         [] {
             // The curve is x^3 - x, clipped to the limit: 2 gives 6 and is cut to 1, -2 gives -6
             // and is cut to -1, and 0.5 gives 0.125 - 0.5 = -0.375.
             TDSPSTK_JetTabl t;
             t.SetLimit(1.0f);
             return Feed(t, {2.0f, -2.0f, 0.5f});
         },
         {1.0f, -1.0f, -0.375f}},
        {"reed table defaults and limits",
         [] {
             TDSPSTK_ReedTabl t;
             return Feed(t, {0.0f, -5.0f, 5.0f});
         },
         {0.6f, 1.0f, -1.0f}},
        {"bow table sticks inside 2.5, 10 gives 1.75^-4",
         [] {
             // At the default slope the base is 0.1 * |x| + 0.75. It is exactly 1 at 2.5 and 1.75
             // at 10; below 2.5 the fourth power would exceed 1 and is capped.
             TDSPSTK_BowTabl t;
             return Feed(t, {0.0f, 2.5f, -2.5f, 10.0f});
         },
         {1.0f, 1.0f, 1.0f, float(std::pow(1.75, -4.0))}},
        {"biquad radius 0, normalised",
         [] {
             // Radius 0 makes both feedback coefficients 0. Normalising then sets b0 to 0.5 - 0.5
             // * a2 = 0.5 and b2 to -b0, with b1 at 0.
             TDSPSTK_BiQuad f;
             f.SetResonance(1000.0f, 0.0f, true);
             return std::vector<float>{f.A[1], f.A[2], f.B[0], f.B[1], f.B[2]};
         },
         {0.0f, 0.0f, 0.5f, 0.0f, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> y = c.run();
        ASSERT_EQ(y.size(), c.expected.size());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(y[i], c.expected[i], 1e-6f) << "value " << i;
    }
    // Just past the sticking zone the friction drops below 1.
    TDSPSTK_BowTabl t;
    // The base is 0.26 + 0.75 = 1.01, which gives a friction of about 0.96.
    t.InputValue = 2.6f;
    t.Process();
    EXPECT_LT(t.OutputValue, 1.0f);
}

TEST(StkBlocks, RateDependentSettersReadTheRecordWhenCalled)
{
    TDSPSTK_ADSR e;
    e.CreatePrivateInfo();
    e.SetSampleRate(48000, -1);
    e.SetAllTimes(0.5f, 0.25f, 0.3f, 2.0f);
    // Rates are steps per sample for a full range of 1: 0.5 s at 48000 Hz is 24000 samples. The
    // decay rate likewise ignores the sustain level, so 0.25 s gives 1/12000 although the level
    // falls only from 1 to 0.3.
    EXPECT_FLOAT_EQ(e.AttackRate, 1.0f / 24000.0f);
    EXPECT_FLOAT_EQ(e.DecayRate, 1.0f / 12000.0f);
    EXPECT_FLOAT_EQ(e.SustainLevel, 0.3f);
    EXPECT_FLOAT_EQ(e.ReleaseRate, 1.0f / 96000.0f);
    // A time of -1 gives the same rate as a time of 1, whereas a negative sustain level is raised
    // to 0.
    e.SetReleaseTime(-1.0f);
    e.SetSustainLevel(-0.2f);
    EXPECT_FLOAT_EQ(e.ReleaseRate, 1.0f / 48000.0f);
    EXPECT_EQ(e.SustainLevel, 0.0f);

    TDSPSTK_BiQuad f;
    f.CreatePrivateInfo();
    f.SetSampleRate(48000, -1);
    f.SetResonance(12000.0f, 0.5f, false);
    EXPECT_NEAR(f.A[1], 0.0f, 1e-6f); // a quarter of the rate: cos = 0
    EXPECT_FLOAT_EQ(f.A[2], 0.25f);
    // A later rate change recomputes nothing.
    f.SetSampleRate(44100, -1);
    // Had the change been applied, the attack rate would now be 1/22050 and A[1] about 0.14.
    // Callers must repeat the time and resonance setters after a rate change.
    e.SetSampleRate(44100, -1);
    EXPECT_NEAR(f.A[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(e.AttackRate, 1.0f / 24000.0f);
}

TEST(StkBlocks, FixedFiltersRefuseAnotherShape)
{
    TDSPSTK_BiQuad f;
    const float b[2] = {1.0f, 2.0f};
    const float a[1] = {1.0f};
    // A call with the wrong number of coefficients returns false and leaves the filter's shape of
    // three and three as it was.
    EXPECT_FALSE(f.SetCoefficients(2, b, 1, a));
    EXPECT_EQ(f.NB, 3);
    EXPECT_EQ(f.NA, 3);
    const float b3[3] = {2.0f, 0.0f, 0.0f};
    // The leading feedback coefficient of 2 has to be divided out: b0 becomes 2 / 2 = 1 and the
    // impulse comes back as 1, not 2.
    const float a3[3] = {2.0f, 0.0f, 0.0f};
    EXPECT_TRUE(f.SetCoefficients(3, b3, 3, a3));
    EXPECT_EQ(Feed(f, {1.0f, 0.0f}), (std::vector<float>{1.0f, 0.0f}));
}

TEST(StkBlocks, NoiseTypes)
{
    InitSignalBlocks();
    struct TypeCase {
        int32_t set;
        int8_t bound;
    };
    // Type 40 is cut to 32 and -3 is raised to 0. Type 200 ends at 0 and not 32, which fits a
    // value narrowed to 8 bits first: 200 becomes -56 and is then raised to 0.
    for (const TypeCase& c :
         {TypeCase{200, 0}, TypeCase{40, 32}, TypeCase{-3, 0}, TypeCase{12, 12}, TypeCase{32, 32}}) {
        SCOPED_TRACE(c.set);
        TDSPSTK_Noise n;
        n.SetNoiseType(c.set);
        EXPECT_EQ(n.NoiseType, c.bound);
    }

    // The congruential types from their formulas, worked in 64 bits.
    using Step = std::function<uint64_t(uint64_t)>;
    // Masking to 32 bits after each product reproduces unsigned wrap-around. The 64-bit products
    // cannot overflow, since the state is below 2^32 and the largest multiplier is below 2^31.
    const uint64_t m = 0xFFFFFFFFull;
    struct LcgCase {
        int type;
        Step step;
        bool smoothed;
    };
    const std::vector<LcgCase> lcg = {
        {3, [m](uint64_t s) { return (s * 1234567 + 890123) & m; }, false},
        {4, [m](uint64_t s) { return (s * 1234567 + 890123) & m; }, true},
        {5, [m](uint64_t s) { return (((s * 1672311291 + 268528396) & m) * 4321) & m; }, false},
        {6, [m](uint64_t s) { return ((((s * 100000) & m) >> 1) + 1000000) * 2 & m; }, true},
    };
    for (const LcgCase& c : lcg) {
        SCOPED_TRACE(c.type);
        TDSPSTK_Noise n;
        n.SetNoiseType(c.type);
        // A fresh node starts from seed 1, so no seed is set here. The first step of type 3 then
        // gives 1234567 + 890123 = 2124690, which U maps to about -0.999.
        uint64_t s = 1;
        double y = 0.0;
        for (int i = 0; i < 50; ++i) {
            s = c.step(s);
            // The smoothed types mix a quarter of the new value with three quarters of the
            // previous output, starting from 0.
            y = c.smoothed ? 0.25 * U(s) + 0.75 * y : U(s);
            n.Generate();
            ASSERT_NEAR(n.OutputValue, y, 1e-5) << "sample " << i;
        }
        // The output tolerance of 1e-5 spans some 20000 seed values, so the exact state is
        // compared as well to catch errors in the low bits.
        EXPECT_EQ(n.Seed, uint32_t(s));
    }

    // The table types read windows of the shared table, scaled by the amount.
    TDSPSTK_Noise t;
    t.SetAmount(3);
    t.SetNoiseType(12);
    EXPECT_EQ(t.TablePosition, 256);
    // Position 19000 is still read as it stands, and then the position returns to the window start
    // at 256 instead of moving on to 19001.
    t.TablePosition = 19000;
    t.Generate();
    EXPECT_FLOAT_EQ(t.OutputValue, 3.0f * NoiseTable[19000]);
    EXPECT_EQ(t.TablePosition, 256);
    t.Generate();
    EXPECT_FLOAT_EQ(t.OutputValue, 3.0f * NoiseTable[256]);
    struct Window {
        int type, start, end;
    };
    for (const Window& w : {Window{10, 0, 16383}, Window{11, 512, 8000}, Window{13, 1024, 16383},
                            Window{14, 2048, 15500}, Window{15, 4096, 15000}}) {
        SCOPED_TRACE(w.type);
        TDSPSTK_Noise n;
        n.SetNoiseType(w.type);
        EXPECT_EQ(n.WindowStart, w.start);
        EXPECT_EQ(n.WindowEnd, w.end);
        EXPECT_EQ(n.TablePosition, w.start);
    }
    // A new amount keeps the read position.
    t.SetAmount(10);
    EXPECT_EQ(t.TablePosition, 257);
    // Gain is the amount times 0.02, so 10 gives 0.2. The table types above multiply by the amount
    // itself: 3 gave 3 times the table value.
    EXPECT_FLOAT_EQ(t.Gain, 0.2f);
}

TEST(StkBlocks, RandomNoiseTypesStayInTheirRangesAndRepeatPerSeed)
{
    struct RangeCase {
        int type;
        float low, high;
    };
    // Amount 1000 (gain 20): type 0 is 2N/1001 - 1 with N up to 99999.
    for (const RangeCase& c : {RangeCase{0, -1.0f, 2.0f * 99999 / 1001 - 1}, RangeCase{1, -20.0f, 20.0f},
                               RangeCase{2, -20.0f, 20.0f}, RangeCase{7, -10.0f, 40.0f}, RangeCase{8, -10.0f, 40.0f},
                               RangeCase{9, -1.0f, 1.0f}, RangeCase{20, -1.0f, 199.0f}}) {
        SCOPED_TRACE(c.type);
        // Two nodes with the same seed and type must agree exactly at each step, which shows that
        // the sequence depends on the node's own seed and not on state shared between nodes.
        TDSPSTK_Noise a, b;
        a.SetRandomSeed(99);
        b.SetRandomSeed(99);
        a.SetNoiseType(c.type);
        b.SetNoiseType(c.type);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 5000; ++i) {
            a.Generate();
            b.Generate();
            ASSERT_EQ(a.OutputValue, b.OutputValue);
            lo = std::min(lo, a.OutputValue);
            hi = std::max(hi, a.OutputValue);
        }
        // The bounds alone would pass for a constant output, so the spread is tested too. Types 2
        // and 8 need only a quarter of their range, 10 and 12.5, where the others need half.
        EXPECT_GE(lo, c.low);
        EXPECT_LE(hi, c.high);
        // Spread over most of the range, not stuck.
        EXPECT_GT(hi - lo, 0.5f * (c.high - c.low) * (c.type == 2 || c.type == 8 ? 0.5f : 1.0f));
    }
    // Process is type 0 whatever type is bound.
    TDSPSTK_Noise n;
    // Type 9 stays within -1..1, so a value above 1 shows that Process used the type 0 formula,
    // which exceeds 1 once N is above 1001.
    n.SetNoiseType(9);
    bool above1 = false;
    for (int i = 0; i < 200; ++i) {
        n.Process();
        above1 = above1 || n.OutputValue > 1.0f;
    }
    EXPECT_TRUE(above1);
}
