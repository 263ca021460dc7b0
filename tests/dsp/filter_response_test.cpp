// Frequency responses of the linear filters against the analogue prototypes their designs
// transform (evaluated at the bilinear-warped frequency), and the frequency mappings.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/filter_butterworth.h"
#include "dsp/filter_designer.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_one_pole.h"
#include "dsp/filter_rbj.h"
#include "dsp/filter_simple.h"
#include "dsp/filter_state_variable.h"
#include "support/dsp_test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr int32_t kRate = 44100;

using dsp_test::Build;

// |H| at Hz, from the filter's own impulse response.
double MeasuredMagnitude(TDSPFilter& f, double hz)
{
    // At 44100 Hz this is about 1.49 seconds of response. Whatever a filter still rings after that
    // is cut off, so the result holds only for responses that have died away by then.
    constexpr int kLength = 1 << 16;
    std::vector<float> h(kLength);
    // The same filter is measured at several frequencies in a row, so each run has to start from
    // rest.
    f.ClearBuffers();
    for (int n = 0; n < kLength; ++n) {
        // ProcessValue works in place: v goes in as the input sample and comes back as the output.
        float v = n == 0 ? 1.0f : 0.0f;
        f.ProcessValue(v);
        h[n] = v;
    }
    const double w = 2 * M_PI * hz / f.Info->SampleRate;
    cplx sum = 0;
    // Evaluates the transform sum at a single frequency, H = sum of h[n] e^(-jwn), so hz need not
    // fall on an FFT bin. Summing in double keeps rounding over 65536 terms far below the
    // tolerances.
    for (int n = 0; n < kLength; ++n)
        sum += double(h[n]) * std::polar(1.0, -w * n);
    return std::abs(sum);
}

// Analogue frequency that the bilinear transform prewarped at f0 maps Hz onto.
double Warped(double hz, double f0, double rate = kRate)
{
    // The ratio is 1 at hz == f0, so the prototypes can be written with their corner at 1. With f0
    // = 4000 and hz = 11025 it is 1 / 0.293 = 3.41, not the plain ratio 2.76. Both frequencies
    // must stay below rate / 2, where the tangent has its pole.
    return std::tan(M_PI * hz / rate) / std::tan(M_PI * f0 / rate);
}

// 1/Q of a band given in octaves at w0, as the cookbook defines it.
double InvQFromOctaves(double octaves, double f0, double rate = kRate)
{
    const double w0 = 2 * M_PI * f0 / rate;
    // The factor w0 / sin(w0) compensates for the bilinear squeeze and tends to 1 at low
    // frequencies. There one octave gives 2 sinh(0.3466) = 0.707, a Q of 1.41.
    return 2 * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
}

// One filter and its theoretical curve. The curve receives the built filter because most designs
// map their settings first, and the formulas need the mapped Working values rather than the
// arguments passed to Build.
struct ResponseCase {
    std::string name;
    std::function<std::unique_ptr<TDSPFilter>()> make;
    // Expected |H| at Hz, given the built filter.
    std::function<double(TDSPFilter&, double)> expected;
};

double SecondOrder(cplx numerator, double omega, double invQ)
{
    // The denominator is s^2 + s/Q + 1 at s = j omega, and the caller passes its numerator
    // evaluated at the same s. At omega = 1 only j invQ remains, so a numerator of 1 gives exactly
    // Q.
    return std::abs(numerator / cplx(1 - omega * omega, omega * invQ));
}

} // namespace

TEST(FilterResponse, MagnitudesFollowThePrototypes)
{
    // Every point lies strictly between 0 and half the rate, which keeps the tangents finite and
    // the divisions by sin(w) below defined.
    const double frequencies[] = {60, 400, 1000, 2500, 6000, 12000, 18000};
    const std::vector<ResponseCase> cases = {
        {"RBJ low-pass", [] { return Build<TRBJFilterLP>(4000, 0.03f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff);
             // Q is 32 times the working resonance: a working value of 0.03 gives a Q of 0.96.
             return SecondOrder(1.0, W, 1 / (32.0 * f.WorkingResonance));
         }},
        {"RBJ high-pass", [] { return Build<TRBJFilterHP>(4000, 0.02f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff);
             // The high-pass numerator s^2 becomes -W^2 on the frequency axis.
             return SecondOrder(-W * W, W, 1 / (32.0 * f.WorkingResonance));
         }},
        {"RBJ band-pass, constant skirt", [] { return Build<TRBJFilterBPFS>(5000, 0.7f, 0.6f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff), iq = InvQFromOctaves(f.WorkingBandwidth, f.WorkingCutoff);
             // At W = 1 the iq terms cancel and the working resonance is left as the peak gain.
             return SecondOrder(cplx(0, W * iq) * double(f.WorkingResonance), W, iq);
         }},
        {"RBJ band-pass, 0 dB peak", [] { return Build<TRBJFilterBPFP>(5000, 0.5f, 0.6f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff), iq = InvQFromOctaves(f.WorkingBandwidth, f.WorkingCutoff);
             // Without the resonance factor the centre gain is 1 whatever the bandwidth.
             return SecondOrder(cplx(0, W * iq), W, iq);
         }},
        {"RBJ notch", [] { return Build<TRBJFilterNotch>(5000, 0.5f, 0.1f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff);
             // The working bandwidth counts tens of octaves here, so 0.1 means one octave. The
             // numerator vanishes at W = 1, which makes the null.
             return SecondOrder(1 - W * W, W, InvQFromOctaves(f.WorkingBandwidth * 10.0, f.WorkingCutoff));
         }},
        {"RBJ all-pass", [] { return Build<TRBJFilterAPF>(5000, 0.5f, 0.1f); },
         [](TDSPFilter&, double) { return 1.0; }},
        {"RBJ peaking EQ", [] { return Build<TRBJFilterPeakIngEQ>(5000, 0.6f, 0.8f); },
         [](TDSPFilter& f, double hz) {
             // At the centre the ratio reduces to A^2. A working resonance of 0.5 gives A = 3.16
             // and a centre gain of 10, or 20 dB.
             const double W = Warped(hz, f.WorkingCutoff), A = std::pow(10.0, f.WorkingResonance);
             const double iq = InvQFromOctaves(f.WorkingBandwidth, f.WorkingCutoff);
             return std::abs(cplx(1 - W * W, W * iq * A) / cplx(1 - W * W, W * iq / A));
         }},
        {"RBJ low shelf", [] { return Build<TRBJFilterLowShelf>(2000, 0.8f, 0.7f); },
         [](TDSPFilter& f, double hz) {
             // Dividing by 40 makes the working resonance a gain in decibels: at W = 0 the shelf
             // reaches A^2 = 10^(resonance / 20), and far above the corner it returns to 1.
             const double W = Warped(hz, f.WorkingCutoff), A = std::pow(10.0, f.WorkingResonance / 40.0);
             // The working bandwidth acts as the shelf slope. At 1 the first term drops out and
             // beta is sqrt(2A); it must not be 0.
             const double beta = std::sqrt(A) * std::sqrt((A + 1 / A) * (1 / f.WorkingBandwidth - 1) + 2);
             return A * std::abs(cplx(A - W * W, beta * W) / cplx(1 - A * W * W, beta * W));
         }},
        {"RBJ high shelf", [] { return Build<TRBJFilterHighShelf>(2000, 0.8f, 0.7f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff), A = std::pow(10.0, f.WorkingResonance / 40.0);
             const double beta = std::sqrt(A) * std::sqrt((A + 1 / A) * (1 / f.WorkingBandwidth - 1) + 2);
             // Numerator and denominator swap the places of A compared with the low shelf, so the
             // gain A^2 moves to the top and the bottom stays at 1.
             return A * std::abs(cplx(1 - A * W * W, beta * W) / cplx(A - W * W, beta * W));
         }},
        {"Butterworth low-pass", [] { return Build<TButterworthFilter2LP>(3000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             // The cutoff is a fraction of 22050 applied to half the rate, which at kRate is 3000
             // Hz again. The gain there is 0.707.
             const double W = Warped(hz, 3000.0 / 22050 * (kRate / 2));
             return 1 / std::sqrt(1 + std::pow(W, 4));
         }},
        {"Butterworth high-pass", [] { return Build<TButterworthFilter2HP>(3000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, 3000.0 / 22050 * (kRate / 2));
             return W * W / std::sqrt(1 + std::pow(W, 4));
         }},
        {"Butterworth band-pass", [] { return Build<TButterworthFilter2BP>(3000, 0.5f, 0.05f); },
         [](TDSPFilter& f, double hz) {
             const double w = 2 * M_PI * hz / kRate, w0 = 2 * M_PI * 3000 / kRate;
             const double C = 1 / std::tan(M_PI * f.WorkingBandwidth / kRate);
             // Evaluated directly on the digital frequency, so Warped is not needed. x is 0 at the
             // centre, where the gain is 1, and reaches 1 in size at the half-power edges. The
             // working bandwidth is in hertz.
             const double x = C * (std::cos(w) - std::cos(w0)) / std::sin(w);
             return 1 / std::sqrt(1 + x * x);
         }},
        {"Butterworth band-reject", [] { return Build<TButterworthFilter2BR>(3000, 0.5f, 0.05f); },
         [](TDSPFilter& f, double hz) {
             const double w = 2 * M_PI * hz / kRate, w0 = 2 * M_PI * 3000 / kRate;
             const double C = std::tan(M_PI * f.WorkingBandwidth / kRate);
             const double x = std::cos(w) - std::cos(w0);
             // The complement of the band-pass: C is now the tangent itself, and multiplying
             // through by sin(w) leaves the fraction 0 at the centre frequency.
             return std::fabs(x) / std::hypot(x, C * std::sin(w));
         }},
        {"variable-damping high-pass", [] { return Build<TButterworthFilter1HP>(2000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             // Resonance is subtracted from the damping, so more of it sharpens the corner. A
             // working value of 0.5 gives d = 0.8 and a gain of 1.25 at W = 1.
             const double W = Warped(hz, f.WorkingCutoff), d = 1.3 - f.WorkingResonance;
             return W * W / std::hypot(1 - W * W, d * W);
         }},
        {"variable-damping low-pass (mirrored design)", [] { return Build<TButterworthFilter1LP>(2000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             // The working cutoff is counted down from half the rate. W equals 1 where hz +
             // WorkingCutoff = 22050, and it grows as hz falls, so the high-pass formula below
             // describes a low-pass.
             const double W = 1 / (std::tan(M_PI * hz / kRate) * std::tan(M_PI * f.WorkingCutoff / kRate));
             const double d = 1.3 - f.WorkingResonance;
             return W * W / std::hypot(1 - W * W, d * W);
         }},
        {"designer peaking EQ", [] { return Build<TBiquadFilter14PoleEQ2>(3000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             const double W = Warped(hz, f.WorkingCutoff);
             // Far from the centre the gain is 0.5. At W = 1 it is 0.5 * (9/8) / (1/8) = 4.5.
             return 0.5 * SecondOrder(cplx(1 - W * W, W * 9 / 8), W, 1 / 8.0);
         }},
        {"one-pole low-pass", [] { return Build<TDSPOnePoleFilterLP>(20000, 0.5f, 0.5f); },
         [](TDSPFilter& f, double hz) {
             // The setting of 20000 gives p = 0.093 as input gain and 0.907 as feedback, so the
             // gain at 0 Hz is exactly 1.
             const double p = 1 - 20000.0 / 22050, w = 2 * M_PI * hz / kRate;
             return p / std::abs(1.0 - (1 - p) * std::polar(1.0, -w));
         }},
    };
    for (const auto& c : cases) {
        auto f = c.make();
        for (double hz : frequencies) {
            SCOPED_TRACE(c.name + " at " + std::to_string(hz) + " Hz");
            const double want = c.expected(*f, hz);
            // One percent of the expected value, plus a small absolute part that takes over where
            // the response is close to zero, as in the stop bands.
            EXPECT_NEAR(MeasuredMagnitude(*f, hz), want, 0.01 * want + 1e-4);
        }
    }
}

// These designs are checked only at the points that define them, not along a whole curve.
TEST(FilterResponse, PeaksAndNullsSitWhereTheDesignsPutThem)
{
    auto resonator = Build<TResonatorFilter2>(6000, 0.5f, 0.01f);
    EXPECT_NEAR(MeasuredMagnitude(*resonator, 6000.0 / 22050 * (kRate / 2)), 1.0, 0.02);

    auto notch = Build<TIIRNotchFilter1>(6000, 0.9f, 0.5f);
    // Rounded coefficients leave a small remainder at the null, so the test asks for a bound and
    // not for zero.
    EXPECT_LT(MeasuredMagnitude(*notch, 6000.0 / 22050 * (kRate / 2)), 1e-3);

    auto lowPass = Build<TBiquadFilter14PoleLP>(3000, 0.001f, 0.5f);
    // 1 Hz stands in for the gain at 0 Hz.
    EXPECT_NEAR(MeasuredMagnitude(*lowPass, 1.0), 1.0, 1e-3);
    EXPECT_LT(MeasuredMagnitude(*lowPass, 15000.0), 0.1);
}

TEST(FilterResponse, FrequencyMappings)
{
    // The value is produced by a callable so that each filter is built inside the loop, under the
    // trace that names its case. A tolerance of 0 demands exact equality.
    struct Case {
        const char* name;
        std::function<float()> actual;
        double expected;
        double tolerance;
    };
    // Reading a field straight off Build's temporary works because the float is copied out before
    // the filter is destroyed.
    const Case cases[] = {
        {"RBJ top at 44.1 kHz", [] { return Build<TRBJFilterLP>(22050, 0.5f, 0.5f)->WorkingCutoff; }, 10804.5, 0.01},
        // The same hertz at every rate, though 48 kHz could reach higher.
        {"RBJ top at 48 kHz", [] { return Build<TRBJFilterHP>(22050, 0.5f, 0.5f, 48000)->WorkingCutoff; }, 10804.5,
         0.01},
        {"low LP2 bottom", [] { return Build<TLowLP2>(0, 0.5f, 0.5f)->WorkingCutoff; }, 166.6, 0.05},
        {"low LP2 top", [] { return Build<TLowLP2>(22050, 0.5f, 0.5f)->WorkingCutoff; }, 841.9, 0.05},
        {"Butterworth HP floor", [] { return Build<TButterworthFilter1HP>(0.001f, 0.5f, 0.5f)->WorkingCutoff; }, 40, 0},
        {"Butterworth LP mirrored top", [] { return Build<TButterworthFilter1LP>(22050, 0.5f, 0.5f)->WorkingCutoff; },
         40, 0},
        {"Butterworth LP bandwidth offset",
         [] {
             // Built by hand so that the offset is switched on before the bandwidth and cutoff are
             // set. The sum of cutoff and offset is then mirrored: 22050 - 3039.808 = 19010.192.
             auto f = std::make_unique<TButterworthFilter1LP>();
             f->SetBandwidthOffsetsCutoff(true);
             f->SetBandwidth(0.5f);
             f->SetCutoff(1000);
             return f->WorkingCutoff;
         },
         22050 - (1000 + 2039.808), 0.01},
        {"Butterworth band width floor",
         [] { return Build<TButterworthFilter2BP>(1000, 0.5f, 0.001f)->WorkingBandwidth; }, 22.05, 0.001},
        {"Moog top", [] { return Build<TMoogFilter>(16384, 0.5f, 0.5f)->WorkingCutoff; }, 11025, 0},
        {"Moog floor", [] { return Build<TMoogFilter>(14, 0.5f, 0.5f)->WorkingCutoff; }, 10, 0},
        {"ladder 3 top", [] { return Build<T24DBResonantFilter3>(22050, 0.5f, 0.5f)->CoefA; }, 0.24, 1e-6},
        {"vocal formant at the top",
         [] { return FormantCurve(800, 400, 270, Build<TBiquadFilter1Vocal1>(16384, 0.5f, 0.5f)->WorkingCutoff); },
         21845.3, 0.1},
        {"vocal 2 formant at the top",
         [] { return FormantCurve(650, 400, 270, Build<TBiquadFilter1Vocal2>(16384, 0.5f, 0.5f)->WorkingCutoff); },
         13803, 1},
        {"vocal formant at 0", [] { return FormantCurve(800, 400, 270, 0); }, 270, 0},
        {"vocal formant at the knee",
         [] { return FormantCurve(800, 400, 270, Build<TBiquadFilter1Vocal1>(300, 0.5f, 0.5f)->WorkingCutoff); }, 400,
         0.01},
        {"simple LP top",
         [] {
             auto f = Build<TSimpleLP>(16384, 0.5f, 0.5f);
             // Dividing by RadiansPerHz turns the coefficient back into hertz, so the limit can be
             // stated as a frequency.
             return f->CoefA / f->RadiansPerHz;
         },
         5512.5, 0.01},
        {"simple LP floor",
         [] {
             auto f = Build<TSimpleLP>(0.001f, 0.5f, 0.5f);
             return f->CoefA / f->RadiansPerHz;
         },
         10, 1e-3},
        {"two-pole simple LP in Hz",
         [] {
             auto f = Build<TSimpleLP2Pole>(3000, 0.999f, 0.5f);
             return f->CoefA / f->RadiansPerHz;
         },
         3000, 0.01},
        {"state-variable f, lowest cutoff", [] { return Build<TStateVariableFilter1LP>(0.001f, 0.5f, 0.5f)->f; }, 0.80,
         0.01},
        {"state-variable f, LP at 8000", [] { return Build<TStateVariableFilter1LP>(8000, 0.5f, 0.5f)->f; }, 1.01,
         0.01},
        {"state-variable f, HP at 8000", [] { return Build<TStateVariableFilter1HP>(8000, 0.5f, 0.5f)->f; }, 0.84,
         0.01},
        {"state-variable f, LP at top", [] { return Build<TStateVariableFilter1LP>(22050, 0.5f, 0.5f)->f; }, 1.35,
         0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.actual(), c.expected, c.tolerance);
    }
}

TEST(FilterResponse, SmallFiltersAtTheirEdges)
{
    auto dcBlock = Build<TPoleDCBlockFilter>(16384, 0.5f, 0.5f);
    auto allPass = Build<TPoleAllpassFilter>(8192, 0.5f, 0.5f);
    // These values are exact in binary, which allows the exact comparisons below.
    const float in[] = {0.5f, -0.25f, 1.0f, 0.75f};
    float previous = 0;
    for (float x : in) {
        // Each filter overwrites its argument, so each needs its own copy. At these settings the
        // DC blocker passes the input unchanged and the all-pass delays it by one sample, starting
        // from 0.
        float a = x, b = x;
        dcBlock->ProcessValue(a);
        allPass->ProcessValue(b);
        EXPECT_EQ(a, x);
        EXPECT_EQ(b, previous);
        previous = x;
    }

    TDummyFilter dummy;
    dummy.SetCutoff(99999);
    EXPECT_EQ(dummy.Cutoff(), 99999);

    auto phaser = Build<TCFilterXPhaser>(3000, 0.999f, 0.2f);
    float peak = 0;
    for (int i = 0; i < 5000; ++i) {
        // A full-scale square wave that flips every 7 samples, run long enough for the resonance
        // to build up.
        float v = (i / 7) % 2 ? 1.0f : -1.0f;
        phaser->ProcessValue(v);
        peak = std::max(peak, std::fabs(v));
    }
    // The limit is 1.05 for the bandwidth of 0.2 passed to Build, plus a margin for rounding.
    EXPECT_LE(peak, 0.2f * 4 + 0.25f + 1e-6f);
}
