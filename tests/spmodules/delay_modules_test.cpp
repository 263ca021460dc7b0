/*
 * Renders delay, comb, all-pass, waveguide, reverb and multi-filter modules in small designs and
 * compares the samples with known echoes or with Python models of the same equations. Most tests
 * use a Rig, which feeds an impulse or noise into input 0, puts constants on the other inputs and
 * compiles in its constructor, so Run and the engine accessors are ready at once. Many cases run
 * twice, with controls pushed as constants and with controls live, because both paths must give
 * the same sound. Later tests cover stored data, limits and allocation while rendering.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/comb_allpass.h"
#include "dsp/waveguide_delays.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "require_tools.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/glide_modules.h"
#include "spmodules/mixer_module.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/signal_mode_modules.h"
#include "spmodules/math_modules.h"
#include "support/live_value.h"
#include "support/module_rig.h"
#include "support/test_design.h"
#include "support/test_modules.h"
#include "test_files.h"

namespace {

using namespace spm_test;

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 64;
// Cut down from 44.1, so 10 ms is 440 samples here and not 441. The expected positions below all
// rest on this whole number.
constexpr int32_t kPerMs = 44; // whole samples per millisecond at 44.1 kHz

// A live source of seeded white noise in -1..1.
class NoiseEngine : public TDSPControl {
public:
    void ProcessInputBuffer() override
    {
        for (int32_t i = 0; i < RenderBlockLength(); ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which the Python script repeats with its own
            // modulo. The constants and the start value 12345 must stay the same in both places.
            State = State * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up
            // to just under 2, and the subtraction moves that to -1 up to just under 1.
            OutputBlock[i] = float(State >> 8) / float(1 << 23) - 1.0f;
        }
    }
    uint32_t State = 12345;
};

class Noise : public Sine {
public:
    // Only the engine is replaced, so the compile still treats the module like the Sine it derives
    // from.
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<NoiseEngine>(); }
};

// The case tables fill this by position, so the order of the fields matters: {1, 10.0f, true} is a
// live 10 on input 1.
struct In {
    int16_t Index;
    float Value;
    bool Live = false;
};

using Maker = TSPBAse& (*)(TestDesign&);
// Turns a module type into a plain function pointer, so that tables can list different module
// types in one column.
template <class T> TSPBAse& AddModule(TestDesign& D) { return D.Add<T>(); }

// One module fed a live impulse (or noise) on input 0 and constants on the listed inputs,
// pushed or live; Setup changes properties before the compile.
struct Rig {
    // Members are built in the order they are declared: d first, then m, which Make adds to d,
    // then out. Moving d below the two references would make them use a design that does not exist
    // yet.
    Rig(Maker Make, const std::vector<In>& Inputs, const std::function<void(TSPBAse&)>& Setup = {},
        bool WithNoise = false)
        : m(Make(d))
    {
        // Runs before the wiring and the compile, so the engines are created with the changed
        // properties and no PropertiesChanged call is needed.
        if (Setup) Setup(m);
        TSPBAse& signal = WithNoise ? static_cast<TSPBAse&>(d.Add<Noise>()) : d.Add<Impulse>();
        m.ConnectInput(0, 0, &signal);
        for (const In& i : Inputs) {
            m.ConnectInput(i.Index, 0, &ValueSource(d, i.Value, i.Live));
        }
        out.ConnectInput(0, 0, &m);
        d.Compile();
    }
    std::vector<float> Run(int32_t Samples) { return RenderLeft(d, out, Samples); }
    TestDesign d{kRate, kBlock};
    TSPBAse& m;
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
};

// Indices and values of the samples that are not 0.
std::vector<std::pair<int32_t, float>> Peaks(const std::vector<float>& V)
{
    // The comparison is with exactly 0, so the faintest residue counts as a peak and upsets the
    // size checks of the callers.
    std::vector<std::pair<int32_t, float>> p;
    for (size_t i = 0; i < V.size(); ++i)
        if (V[i] != 0.0f) p.emplace_back(int32_t(i), V[i]);
    return p;
}

// The cast is not checked at run time, so these two helpers may only be given modules that derive
// from TSPDelay.
void MaxDelay2048(TSPBAse& M) { static_cast<TSPDelay&>(M).MaxDelay = 2048; }
void Seconds(TSPBAse& M) { static_cast<TSPDelay&>(M).TimeUnit = 1; }

TEST(DelayModules, ImpulseResponsesPushedAndLive)
{
    struct Case {
        const char* What;
        Maker Make;
        std::vector<In> Inputs;
        std::function<void(TSPBAse&)> Setup;
        std::vector<std::pair<int32_t, float>> Expected;
        int32_t Length;
    };
    // The longest delay a 2048 ms buffer gives is two samples short of its length: 2048 * 44 - 2 =
    // 90110. A request of 3000 ms would be 132000 samples and ends up here.
    const int32_t top = 2048 * kPerMs - 2;
    // The expected echoes show the limits on the controls. A comb feedback of 1.5 is held at 0.999
    // and -2 at -0.999, so the second echo at 880 has that height; the third, at 1320, falls
    // outside the 1000 samples rendered. The second all-pass also passes the input straight
    // through inverted, which gives -1 at sample 0.
    std::vector<Case> cases = {
        {"time 0", &AddModule<TSPIntegerDelay>, {{1, 0.0f}}, {}, {{0, 1.0f}}, 100},
        {"time 0 live", &AddModule<TSPIntegerDelay>, {{1, 0.0f, true}}, {}, {{0, 1.0f}}, 100},
        {"10 ms", &AddModule<TSPIntegerDelay>, {{1, 10.0f}}, {}, {{440, 1.0f}}, 1000},
        {"beyond the buffer", &AddModule<TSPIntegerDelay>, {{1, 3000.0f}}, &MaxDelay2048, {{top, 1.0f}}, top + 100},
        {"beyond the buffer live",
         &AddModule<TSPIntegerDelay>,
         {{1, 3000.0f, true}},
         &MaxDelay2048,
         {{top, 1.0f}},
         top + 100},
        {"seconds", &AddModule<TSPIntegerDelay>, {{1, 0.5f}}, &Seconds, {{500 * kPerMs, 1.0f}}, 500 * kPerMs + 10},
        {"seconds live",
         &AddModule<TSPIntegerDelay>,
         {{1, 0.5f, true}},
         &Seconds,
         {{500 * kPerMs, 1.0f}},
         500 * kPerMs + 10},
        {"looped", &AddModule<TSPLoopDelay>, {{1, 10.0f}}, {}, {{440, 1.0f}}, 1000},
        {"comb 1.5", &AddModule<TSPCombFilter>, {{1, 10.0f}, {2, 1.5f}}, {}, {{440, 1.0f}, {880, 0.999f}}, 1000},
        {"comb -2 live",
         &AddModule<TSPCombFilter>,
         {{1, 10.0f, true}, {2, -2.0f, true}},
         {},
         {{440, 1.0f}, {880, -0.999f}},
         1000},
        {"comb feedback live only",
         &AddModule<TSPCombFilter>,
         {{1, 10.0f}, {2, 0.5f, true}},
         {},
         {{440, 1.0f}, {880, 0.5f}},
         1000},
        {"all-pass 0", &AddModule<TSPAllPassFilter>, {{1, 10.0f}, {2, 0.0f}}, {}, {{440, 1.0f}}, 1000},
        {"all-pass 2 0", &AddModule<TSPAllPassFilter2>, {{1, 10.0f}, {2, 0.0f}}, {}, {{0, -1.0f}, {440, 1.0f}}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Rig r(c.Make, c.Inputs, c.Setup);
        const auto p = Peaks(r.Run(c.Length));
        // Stops the case on a wrong count, as the loop below would otherwise index past the
        // shorter list.
        ASSERT_EQ(p.size(), c.Expected.size());
        for (size_t k = 0; k < p.size(); ++k) {
            EXPECT_EQ(p[k].first, c.Expected[k].first);
            EXPECT_NEAR(p[k].second, c.Expected[k].second, 1e-6f);
        }
    }
}

TEST(DelayModules, PropertiesChooseTheEngine)
{
    struct Case {
        Maker Make;
        uint8_t Interpolate, Loop;
        std::function<bool(TDSPDelay*)> Is;
    };
    // The pointer passed in is null and is never followed; it only carries the engine type into
    // the lambda.
    auto is = [](auto* Sample) {
        using T = std::remove_pointer_t<decltype(Sample)>;
        // typeid compares the exact dynamic type, so an engine derived from the expected one does
        // not pass.
        return [](TDSPDelay* e) { return typeid(*e) == typeid(T); };
    };
    // The integer delay is tried with all four settings and gets a different engine for each.
    // Other modules fix part of the choice: the loop delay keeps its engine with Interpolate on,
    // and the fractional delay interpolates with it off.
    const Case cases[] = {
        {&AddModule<TSPIntegerDelay>, 0, 0, is((TDSPIntegerDelay*)nullptr)},
        {&AddModule<TSPIntegerDelay>, 1, 0, is((TDSPFractionalDelay*)nullptr)},
        {&AddModule<TSPIntegerDelay>, 0, 1, is((TDSPLoopDelay*)nullptr)},
        {&AddModule<TSPIntegerDelay>, 1, 1, is((TDSPFractionalLoopDelay*)nullptr)},
        {&AddModule<TSPLoopDelay>, 1, 0, is((TDSPLoopDelay*)nullptr)},
        {&AddModule<TSPFractionalDelay>, 0, 0, is((TDSPFractionalDelayX*)nullptr)},
        {&AddModule<TSPCombFilter>, 1, 0, is((TDSPCombFilterFrac*)nullptr)},
        {&AddModule<TSPCombFilter2>, 1, 0, is((TDSPCombFilter2Frac*)nullptr)},
        {&AddModule<TSPAllPassFilter>, 1, 0, is((TDSPAllPassFilterFrac*)nullptr)},
        {&AddModule<TSPAllPassFilter2>, 1, 0, is((TDSPAllPassFilter2Frac*)nullptr)},
        {&AddModule<TSPAllPassFilter2>, 0, 0, is((TDSPAllPassFilter2*)nullptr)},
        {&AddModule<TSPWaveGuideDelayFM2>, 1, 1, is((TDSPWaveGuideDelayFM2*)nullptr)},
    };
    for (const Case& c : cases) {
        Rig r(c.Make, {{1, 10.0f}}, [&](TSPBAse& M) {
            auto& d = static_cast<TSPDelay&>(M);
            d.Interpolate = c.Interpolate;
            d.Loop = c.Loop;
        });
        auto& d = static_cast<TSPDelay&>(r.m);
        EXPECT_TRUE(c.Is(d.DelayEngine(0))) << d.Name << " " << int(c.Interpolate) << int(c.Loop);
    }
}

// Changing Interpolate or Loop rebuilds every voice's engine: what was on its way is gone.
TEST(DelayModules, SwappingTheEngineStartsSilent)
{
    for (int swap = 0; swap < 2; ++swap) {
        // A 50 ms limit makes a line of 50 * 44 = 2200 samples, well away from the default, so a
        // rebuilt engine that lost the setting would show.
        Rig r(&AddModule<TSPIntegerDelay>, {{1, 10.0f}}, [](TSPBAse& M) { static_cast<TSPDelay&>(M).MaxDelay = 50; });
        auto& d = static_cast<TSPDelay&>(r.m);
        r.Run(2 * kBlock); // the impulse is inside the line
        const TDSPDelay* old = d.DelayEngine(0);
        // Makes sure the impulse really sits in the old buffer; otherwise the silence found below
        // would prove nothing. After 128 samples it has not reached the output, which is 440
        // samples away.
        ASSERT_NE(std::count(old->Buffer.begin(), old->Buffer.end(), 1.0f), 0);
        (swap == 0 ? d.Interpolate : d.Loop) = 1;
        // A direct write to a property has no effect on a compiled module until this call. It
        // replaces the engines, so the old pointer must not be used afterwards and the engine is
        // fetched again.
        d.PropertiesChanged();
        const TDSPDelay* e = d.DelayEngine(0);
        EXPECT_NE(typeid(*e), typeid(TDSPIntegerDelay)) << swap;
        EXPECT_EQ(e->BufferLength(), 50 * kPerMs) << "the new engine keeps the module's length";
        // Counts the zeros against the whole buffer, so one sample carried over is enough to fail.
        EXPECT_EQ(std::count(e->Buffer.begin(), e->Buffer.end(), 0.0f), std::ptrdiff_t(e->Buffer.size())) << swap;
    }
}

// The combs and all-passes against scipy's lfilter of the same difference equations.
TEST(DelayModules, CombsAndAllPassesEqualTheirDifferenceEquations)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    constexpr int32_t kLength = 4000;
    struct Case {
        const char* Kind;
        Maker Make;
        bool Damped;
    };
    const Case cases[] = {{"comb", &AddModule<TSPCombFilter>, false},
                          {"comb2", &AddModule<TSPCombFilter2>, true},
                          {"allpass", &AddModule<TSPAllPassFilter>, false},
                          {"allpass2", &AddModule<TSPAllPassFilter2>, false}};
    tlv_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        for (bool live : {false, true}) {
            std::vector<In> inputs = {{1, 10.0f, live}, {2, 0.7f, live}};
            // Only the second comb gets an input 3 here, the damping of its feedback path.
            if (c.Damped) inputs.push_back({3, 0.3f, live});
            Rig r(c.Make, inputs, {}, true);
            const auto y = r.Run(kLength);
            const std::string path = dir.File("y.txt");
            {
                std::ofstream f(path);
                // Nine significant digits are enough to bring any float back unchanged. The block
                // around the stream closes the file before the script opens it.
                f.precision(9);
                for (float s : y)
                    f << s << '\n';
            }
            // The script makes the same noise and filters it with lfilter. The comb is y[n] =
            // x[n-N] + g * y[n-N]; comb2 puts a one-pole low-pass with coefficient d into the
            // feedback path. The values 0.7 and 0.3 are written out in the script and must match
            // the inputs above. The largest error is taken relative to the output's peak, or to 1
            // if the peak is smaller, and has to stay under 1e-4.
            const std::string script = R"(
import sys, numpy as np
from scipy.signal import lfilter
kind, path, n, g, d, length = sys.argv[1], sys.argv[2], int(sys.argv[3]), 0.7, 0.3, int(sys.argv[4])
x = np.empty(length)
s = 12345
for i in range(length):
    s = (s * 1664525 + 1013904223) % 2**32
    x[i] = np.float32((s >> 8) / float(1 << 23)) - 1.0
zn = np.zeros(n + 1); zn[n] = 1.0
one = np.zeros(n + 1); one[0] = 1.0
if kind == 'comb':
    y = lfilter(zn, one - g * zn, x)
elif kind == 'allpass':
    y = lfilter(zn - g * one, one - g * zn, x)
elif kind == 'allpass2':
    y = lfilter((1 + g) * zn - one, one - g * zn, x)
else:
    lp = np.zeros(n + 1); lp[0] = 1.0; lp[1] = -(1 - d)
    a = lp - g * d * zn
    b = np.convolve(zn, [1.0, -(1 - d)])[: n + 2]
    y = lfilter(b, np.append(a, 0.0), x)
ours = np.loadtxt(path)
err = np.max(np.abs(ours - y)) / max(1.0, np.max(np.abs(y)))
print(err)
sys.exit(0 if err < 1e-4 else 1)
)";
            std::string output;
            // The arguments follow the order in which the script reads them: kind, file, delay in
            // samples (440) and length. The script's exit code is the verdict and its printed
            // error goes into the message.
            const int rc = tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, c.Kind, path,
                                                 std::to_string(10 * kPerMs), std::to_string(kLength)},
                                                &output);
            EXPECT_EQ(rc, 0) << (live ? "live: " : "pushed: ") << output;
        }
    }
}

TEST(DelayModules, WaveguideTwoFiltersOnlyWithItsProbability)
{
    const std::vector<In> base = {{1, 5.0f}, {2, 0.9f}, {3, 60.0f}};
    // Copies the base inputs and builds a new Rig on each call, so no sound or earlier probability
    // is left over from the call before.
    auto with = [&](float P) {
        auto inputs = base;
        inputs.push_back({5, P});
        return Rig(&AddModule<TSPWaveGuideDelay2>, inputs).Run(3000);
    };
    for (float s : with(0.0f))
        ASSERT_EQ(s, 0.0f) << "probability 0 never writes the loop";
    const auto always = with(1.0f);
    const auto plain = Rig(&AddModule<TSPWaveGuideDelay>, base).Run(3000);
    // Compared for exact equality: with probability 1 the module must do the same arithmetic as
    // the plain waveguide, not merely come close.
    EXPECT_EQ(always, plain);
    // Without this check two silent outputs would also count as equal.
    EXPECT_FALSE(Peaks(plain).empty());
}

// Unconnected engine inputs read the shared blocks (time 100, pitch 0.5, feedback 0), not the
// port defaults, once a live input makes the engine re-read them.
TEST(DelayModules, UnconnectedInputsReadTheSharedBlocks)
{
    {
        // Only the time is live here. The block after this one makes the pitch live instead, so
        // each setting is seen both connected and read from its shared block.
        Rig r(&AddModule<TSPWaveGuideDelay>, {{1, 10.0f, true}});
        // One block has to be rendered first, since the engine takes live values while it renders
        // and not at the compile.
        r.Run(kBlock);
        TDSPDelay& e = *static_cast<TSPDelay&>(r.m).DelayEngine(0);
        EXPECT_EQ(e.Note, 0.5f);
        EXPECT_EQ(e.Feedback, 0.0f);
        EXPECT_EQ(e.DelaySetting, 10.0f);
    }
    {
        Rig r(&AddModule<TSPWaveGuideDelay>, {{3, 48.0f, true}});
        r.Run(kBlock);
        TDSPDelay& e = *static_cast<TSPDelay&>(r.m).DelayEngine(0);
        EXPECT_EQ(e.DelaySetting, 100.0f);
        EXPECT_EQ(e.Feedback, 0.0f);
        EXPECT_EQ(e.Note, 48.0f);
    }
}

// The feedback input follows the comb's own output times 1.5 through a one-sample loop:
// whatever it asks, the loop gain stays below 1.
TEST(DelayModules, CombInAOneSampleLoopStaysBounded)
{
    TestDesign d(kRate, kBlock);
    auto& noise = d.Add<Noise>();
    auto& comb = d.Add<TSPCombFilter>();
    // The delay gives the cycle its one sample of lag: the feedback for a sample comes from the
    // comb's previous output.
    auto& z = d.Add<TSPOneSampleDelay>();
    auto& gain = d.Add<Gain>();
    auto& amount = d.Add<LiveValue>(1.5f);
    auto& time = d.Add<TSPConstant>();
    time.ValueText = "3";
    time.PropertiesChanged();
    comb.ConnectInput(0, 0, &noise);
    comb.ConnectInput(1, 0, &time);
    z.ConnectInput(0, 0, &comb);
    gain.ConnectInput(0, 0, &z);
    gain.ConnectInput(1, 0, &amount);
    comb.ConnectInput(2, 0, &gain);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &comb);
    d.Compile();
    float peak = 0.0f;
    // 10 * 44100 / 64 is 6890 blocks, about ten seconds, which gives a loop with a gain above 1
    // ample time to grow.
    for (int b = 0; b < 10 * kRate / kBlock; ++b) {
        d.Render();
        for (int i = 0; i < kBlock; ++i) {
            // The block is interleaved, so index 2 * i takes the first value of each stereo pair.
            const float s = out.StereoBlock()[2 * i];
            // Checked for each sample before the maximum is taken, because std::max with a NaN as
            // its second argument returns the first and would hide it.
            ASSERT_TRUE(std::isfinite(s)) << b;
            peak = std::max(peak, std::fabs(s));
        }
    }
    // The bound is the sum of the geometric series, 1 / (1 - 0.999) = 1000, for an input that
    // never exceeds 1.
    EXPECT_LE(peak, 1000.0f) << "|x| <= 1 through a loop gain of at most 0.999";
    EXPECT_GT(peak, 0.0f);
}

// ---- Schroeder reverb ----

constexpr float kDelays[6] = {3.0f, 5.0f, 7.0f, 11.0f, 2.0f, 1.0f};

// Lines take the inputs in pairs, the time on the odd one and the feedback on the even one: k = 0
// uses inputs 1 and 2, k = 5 uses 11 and 12. The first four are the combs and the last two the
// all-passes. Feedbacks must point to six values.
std::vector<In> ReverbInputs(const float* Feedbacks, bool Live)
{
    std::vector<In> v;
    for (int k = 0; k < 6; ++k) {
        v.push_back({int16_t(1 + 2 * k), kDelays[k], Live});
        v.push_back({int16_t(2 + 2 * k), Feedbacks[k], Live});
    }
    return v;
}

TEST(SchroederReverb, WithoutFeedbackItSumsTheDelayedCopies)
{
    const float zero[6] = {};
    for (bool live : {false, true}) {
        Rig r(&AddModule<TSPSchroederReverb>, ReverbInputs(zero, live));
        const auto p = Peaks(r.Run(1000));
        ASSERT_EQ(p.size(), 4u) << live;
        // The all-passes follow the combs in series, so their 2 ms and 1 ms add to each path: 3 *
        // 44 = 132 samples. The first comb's copy then comes out at 132 + 132 = 264.
        const int32_t tail = int32_t(kDelays[4] + kDelays[5]) * kPerMs;
        // Peaks are in order of time, and the four comb delays rise, so the index k fits both
        // lists.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p[size_t(k)].first, int32_t(kDelays[k]) * kPerMs + tail);
            // Each comb's copy is scaled by 0.25 and then 0.6, which makes 0.15.
            EXPECT_NEAR(p[size_t(k)].second, 0.15f, 1e-7f);
        }
    }
}

TEST(SchroederReverb, MatchesAModelOfTheNetwork)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    // The script repeats these six gains and the six delays as literals, so a change here or in
    // kDelays has to be made there as well.
    const float feedbacks[6] = {0.25f, 0.15f, 0.2f, 0.3f, 0.12f, 0.26f};
    constexpr int32_t kLength = 6000;
    tlv_test::TempDir dir;
    const std::string path = dir.File("y.txt");
    for (bool live : {false, true}) {
        Rig r(&AddModule<TSPSchroederReverb>, ReverbInputs(feedbacks, live));
        const auto y = r.Run(kLength);
        {
            std::ofstream f(path);
            f.precision(9);
            for (float s : y)
                f << s << '\n';
        }
        // Steps through the network one sample at a time and rounds to 32-bit floats along the
        // way, to stay close to the engine's own arithmetic. Four combs run side by side, their
        // sum is scaled, and the all-passes follow in series. Results under 1e-7 become 0 in the
        // model. The limit of 1e-6 is absolute, as the input is a single impulse of height 1.
        const std::string script = R"(
import sys, numpy as np
path, per_ms, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
f32 = np.float32
delays = [3, 5, 7, 11, 2, 1]
gains = [f32(v) for v in (0.25, 0.15, 0.2, 0.3, 0.12, 0.26)]
loops = [np.zeros(d * per_ms, dtype=f32) for d in delays]
pos = [0] * 6
def comb(k, x):
    y = loops[k][pos[k]]
    loops[k][pos[k]] = f32(y * gains[k] + x)
    pos[k] = (pos[k] + 1) % len(loops[k])
    return y
def allpass(k, x):
    t = loops[k][pos[k]]
    s = f32(gains[k] * t + x)
    loops[k][pos[k]] = s
    pos[k] = (pos[k] + 1) % len(loops[k])
    return f32(t - gains[k] * s)
out = np.zeros(length, dtype=f32)
for i in range(length):
    x = f32(1.0 if i == 0 else 0.0)
    s = f32(f32(f32(comb(0, x) + comb(1, x)) + comb(2, x)) + comb(3, x))
    s = f32(f32(s * f32(0.25)) * f32(0.6))
    v = allpass(5, allpass(4, s))
    out[i] = 0.0 if abs(v) < 1e-7 else v
ours = np.loadtxt(path)
err = np.max(np.abs(ours - out))
print(err)
sys.exit(0 if err < 1e-6 else 1)
)";
        std::string output;
        const int rc = tlv_test::RunProgram(
            {tlv_test::kSystemPython, "-c", script, path, std::to_string(kPerMs), std::to_string(kLength)}, &output);
        EXPECT_EQ(rc, 0) << (live ? "live: " : "pushed: ") << output;
    }
}

TEST(SchroederReverb, DelaysBeyondTheBufferAndUnconnectedInputs)
{
    {
        Rig r(&AddModule<TSPSchroederReverb>, {{1, 2000.0f}},
              [](TSPBAse& M) { static_cast<TSPSchroederReverb&>(M).MaxDelay = 1024; });
        r.Run(kBlock);
        TDSPSchroederReverb& e = *static_cast<TSPSchroederReverb&>(r.m).ReverbEngine(0);
        // 2000 ms would need 88000 samples, but the buffer of 1024 * 44 = 45056 allows 45054.
        EXPECT_EQ(e.Comb1->DelaySamples, float(1024 * kPerMs - 2));
        EXPECT_EQ(e.Comb1->BufferLength(), 1024 * kPerMs);
    }
    {
        // Input 3 is the second comb's time. Being live, it makes the engine read its controls
        // again, and the lines without a wire then get 100 ms and a feedback of 0.5, unlike the 0
        // seen on the single delay modules.
        Rig r(&AddModule<TSPSchroederReverb>, {{3, 20.0f, true}});
        r.Run(kBlock);
        TDSPSchroederReverb& e = *static_cast<TSPSchroederReverb&>(r.m).ReverbEngine(0);
        EXPECT_EQ(e.Comb2->DelaySetting, 20.0f);
        for (TDSPDelay* line : {static_cast<TDSPDelay*>(e.Comb1.get()), static_cast<TDSPDelay*>(e.Comb4.get()),
                                static_cast<TDSPDelay*>(e.AllPass2.get())}) {
            EXPECT_EQ(line->DelaySetting, 100.0f);
            EXPECT_EQ(line->Feedback, 0.5f);
        }
    }
    {
        // Seconds: the default-sized buffer limits a 12 s time.
        Rig r(&AddModule<TSPSchroederReverb>, {{1, 12.0f}},
              [](TSPBAse& M) { static_cast<TSPSchroederReverb&>(M).TimeUnit = 1; });
        // Nothing has been rendered yet: the pushed time is already in the engine after the
        // compile. 12 s would be 528000 samples and is held at 90110.
        TDSPSchroederReverb& e = *static_cast<TSPSchroederReverb&>(r.m).ReverbEngine(0);
        EXPECT_EQ(e.Comb1->DelaySamples, float(2048 * kPerMs - 2));
    }
}

// ---- multi-filter ----

TEST(MultiFilter, TypesAndUnconnectedSettings)
{
    {
        // Only the signal is connected, so these are the values the filter falls back on: type 6,
        // cutoff 1024 and bandwidth 0.5.
        Rig r(&AddModule<TSPMultiFilter>, {});
        TDSPMultiFilter& e = *static_cast<TSPMultiFilter&>(r.m).FilterEngine(0);
        EXPECT_EQ(e.FilterType(), 6);
        EXPECT_EQ(e.Filter().Cutoff(), 1024.0f);
        EXPECT_EQ(e.Filter().Bandwidth(), 0.5f);
        EXPECT_FALSE(Peaks(r.Run(kBlock)).empty());
    }
    struct Case {
        float Pushed;
        int16_t Type;
    };
    // The type arrives as a float and must become a whole number from 0 to 50: 50.4 gives 50,
    // while 73 and -3 are brought to the ends of the range.
    for (const Case c : {Case{50.4f, 50}, Case{73.0f, 50}, Case{-3.0f, 0}, Case{7.0f, 7}}) {
        Rig r(&AddModule<TSPMultiFilter>, {{1, c.Pushed}});
        EXPECT_EQ(static_cast<TSPMultiFilter&>(r.m).FilterEngine(0)->FilterType(), c.Type) << c.Pushed;
    }
    Rig r(&AddModule<TSPMultiFilter>, {{1, 20.0f}, {2, 99999.0f}});
    auto& m = static_cast<TSPMultiFilter&>(r.m);
    TDSPMultiFilter& e = *m.FilterEngine(0);
    // The cutoff is limited to half the sample rate, 44100 / 2.
    EXPECT_EQ(e.Filter().Cutoff(), 22050.0f);
    // The filter's address serves as its identity: it stays the same as long as the object is not
    // replaced.
    const TDSPFilter* before = &e.Filter();
    TSPPushRecord again{0, 20.0f, 1};
    // Delivers the pushed value for input 1 directly to the module, without a new compile, so the
    // same engine is watched through both changes.
    m.NonCriticalInputChanged(again);
    EXPECT_EQ(&e.Filter(), before) << "the same type keeps its filter";
    TSPPushRecord other{0, 21.0f, 1};
    m.NonCriticalInputChanged(other);
    EXPECT_NE(&e.Filter(), before);
    EXPECT_EQ(e.Filter().Cutoff(), 22050.0f) << "the cutoff carries over";
}

// ---- design-file data ----

TEST(DelayModules, DataReadsBackByteExactAndClamped)
{
    // The settings differ from the defaults seen elsewhere in this test, so a field left out of
    // the record would show up in the second write.
    TSPCombFilter2 a;
    a.MaxDelay = 5000;
    a.TimeUnit = 1;
    a.Interpolate = 1;
    a.Loop = 1;
    TSPSchroederReverb ra;
    ra.MaxDelay = 333;
    ra.TimeUnit = 1;
    for (TSPBAse* m : {static_cast<TSPBAse*>(&a), static_cast<TSPBAse*>(&ra)}) {
        TMemoryStream first;
        m->WriteDataToStream(first);
        const auto bytes = StreamBytes(first);
        std::unique_ptr<TSPBAse> b;
        // The reader has to be the same type as the writer, as the delay and reverb modules keep
        // their own records.
        if (m == &a)
            b = std::make_unique<TSPCombFilter2>();
        else
            b = std::make_unique<TSPSchroederReverb>();
        b->ReadDataFromStream(first, "2.00");
        EXPECT_EQ(first.Position(), first.Size());
        TMemoryStream second;
        b->WriteDataToStream(second);
        EXPECT_EQ(StreamBytes(second), bytes) << m->Name;
    }
    // Files before 1.63 hold no record.
    TSPIntegerDelay old;
    TMemoryStream none;
    old.ReadDataFromStream(none, "1.62");
    EXPECT_EQ(old.MaxDelay, 2048);
    // Lengths a file cannot mean are brought into range.
    for (int32_t stored : {0, -5, 2000000000}) {
        // Built by hand: a 32-bit length followed by three single bytes, seven bytes in all. It is
        // rewound because the reader starts at the current position.
        TMemoryStream s;
        WriteInt32(s, stored);
        WriteByte(s, 0);
        WriteByte(s, 0);
        WriteByte(s, 0);
        s.Seek(0, soBeginning);
        TSPIntegerDelay m;
        m.ReadDataFromStream(s, "1.63");
        // 0 and -5 become 1, the smallest length, and 2000000000 becomes the largest one allowed.
        EXPECT_EQ(m.MaxDelay, stored > 0 ? spm::kMaxMaxDelay : 1) << stored;
    }
    // A short record throws and keeps the settings.
    for (size_t n = 0; n < 7; ++n) {
        // Lengths 0 to 6 all fall short of the seven-byte record. An empty vector may have a null
        // data pointer, so nothing is written for 0.
        TMemoryStream s;
        const std::vector<uint8_t> data(n, 1);
        if (n) s.Write(data.data(), int64_t(n));
        s.Seek(0, soBeginning);
        TSPIntegerDelay m;
        EXPECT_THROW(m.ReadDataFromStream(s, "1.63"), EReadError) << n;
        // From n = 4 the length itself can be read in full, yet it must not be kept: the settings
        // change only once the whole record has been read.
        EXPECT_EQ(m.MaxDelay, 2048);
        EXPECT_EQ(m.Interpolate, 0);
    }
    TSPWaveGuideDelay w;
    // Old properties come as floats and are taken by position: length, time unit, interpolate,
    // loop.
    w.AssignOldProperties({{100.0f, ""}, {1.0f, ""}, {1.0f, ""}, {0.0f, ""}});
    EXPECT_EQ(w.MaxDelay, 100);
    EXPECT_EQ(w.TimeUnit, 1);
    EXPECT_EQ(w.Interpolate, 1);
    EXPECT_EQ(w.Loop, 0);
    TSPSchroederReverb sr;
    sr.AssignOldProperties({{-3.0f, ""}, {1.0f, ""}});
    // The same lower limit applies on this path, so -3 becomes 1.
    EXPECT_EQ(sr.MaxDelay, 1);
    EXPECT_EQ(sr.TimeUnit, 1);
}

// Every module of this catalogue in one chain, with live and pushed controls: rendering
// allocates nothing.
TEST(DelayModules, RenderingAllocatesNothing)
{
    // A module added to the catalogue has to be listed here by hand to be covered.
    const Maker makers[] = {
        &AddModule<TSPIntegerDelay>,        &AddModule<TSPLoopDelay>,         &AddModule<TSPFractionalDelay>,
        &AddModule<TSPFractionalLoopDelay>, &AddModule<TSPCombFilter>,        &AddModule<TSPCombFilterFrac>,
        &AddModule<TSPCombFilter2>,         &AddModule<TSPCombFilter2Frac>,   &AddModule<TSPAllPassFilter>,
        &AddModule<TSPAllPassFilterFrac>,   &AddModule<TSPAllPassFilter2>,    &AddModule<TSPAllPassFilter2Frac>,
        &AddModule<TSPWaveGuideDelay>,      &AddModule<TSPWaveGuideDelayFM1>, &AddModule<TSPWaveGuideDelay2>,
        &AddModule<TSPWaveGuideDelayFM2>,   &AddModule<TSPSchroederReverb>,   &AddModule<TSPMultiFilter>,
    };
    TestDesign d(kRate, kBlock);
    auto& noise = d.Add<Noise>();
    auto& time = d.Add<Sine>(0.001f);
    auto& amount = d.Add<LiveValue>(0.3f);
    auto& pushed = d.Add<TSPConstant>();
    TSPBAse* last = &noise;
    for (size_t k = 0; k < std::size(makers); ++k) {
        TSPBAse& m = makers[k](d);
        m.ConnectInput(0, 0, last);
        // Modules at odd places get the pushed constant on all their controls. Those at even
        // places get live ones, the sine on input 1 and the fixed live value on the rest, so both
        // ways of reading controls are run in one chain.
        for (int16_t i = 1; i < m.InputCount(); ++i)
            m.ConnectInput(i, 0, k % 2 ? static_cast<TSPBAse*>(&pushed) : (i == 1 ? &time : &amount));
        last = &m;
    }
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, last);
    d.Compile();
    // One block is rendered before counting starts, so that anything set up on the first block is
    // not held against the steady state.
    d.Render();
    // The count belongs to this object, so it has to be created after the design is compiled and
    // read while it is still alive.
    tlv_test::RenderScope scope;
    for (int b = 0; b < 200; ++b)
        d.Render();
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
