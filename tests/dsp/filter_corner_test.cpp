// Every filter's corner (its -3 dB point, peak, dip or quarter turn of phase), measured by scipy
// on its impulse response, lands on the same hertz at 44.1, 48 and 96 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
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
#include "require_tools.h"
#include "test_files.h"

namespace {

using Maker = std::unique_ptr<TDSPFilter> (*)(float Cutoff, float Res, float Bw, int32_t Rate);

template <class T> std::unique_ptr<TDSPFilter> Make(float Cutoff, float Res, float Bw, int32_t Rate)
{
    return dsp_test::Build<T>(Cutoff, Res, Bw, Rate);
}

struct Case {
    const char* Name;
    Maker Build;
    float Cutoff, Res, Bw;
    const char* Kind;
    // Relative, at 48 and at 96 kHz: the bilinear and pole-matched designs land within a percent;
    // the ladders, whose stages keep their tuned-rate corners, within 2 %, but for the second
    // resonant filter's band-pass: its loop of one sample, whose phase shrinks with the rate,
    // lifts its peak some 2.5 % at 96 kHz. Reading the cutoff as a share of half the rate put
    // every corner 9 % higher at 48 kHz and twice as high at 96 kHz.
    double Tolerance48, Tolerance96;
    // The ladders clip softly: a small impulse keeps them linear; the others gate values near zero.
    bool Clips = false;
    // A filter whose response hangs on its level (the peaking state-variable filter swings into
    // its limit at any impulse) is measured by steady sines instead.
    bool Sines = false;
};

// Sines of kSineLevel from 2 to 20 kHz, each held 60 ms and its last 30 ms kept.
constexpr int kSineCount = 25;
constexpr float kSineLevel = 0.1f;

constexpr double kExact = 0.01;

} // namespace

TEST(FilterCorner, EveryFilterKeepsItsHertzAtEveryRate)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");

    const Case cases[] = {
        {"24dB resonant 1", &Make<T24DBResonantLPFilter1>, 2000, 0.0f, 0.5f, "lp", 0.02, 0.02, true},
        {"24dB resonant 2 LP", &Make<T24DBResonantFilter2LP>, 1500, 0.1f, 0.5f, "lp", 0.02, 0.02, true},
        {"24dB resonant 2 HP", &Make<T24DBResonantFilter2HP>, 1500, 0.1f, 0.5f, "hp", 0.02, 0.02, true},
        {"24dB resonant 2 BP", &Make<T24DBResonantFilter2BP>, 1500, 0.5f, 0.5f, "peak", 0.02, 0.04, true},
        {"24dB resonant 3", &Make<T24DBResonantFilter3>, 8000, 0.1f, 0.5f, "lp", 0.02, 0.02, true},
        {"X resonant", &Make<TXResonantFilter1>, 3000, 0.8f, 0.5f, "peak", 0.02, 0.08, true},
        {"Moog ladder", &Make<TMoogFilter>, 3000, 0.2f, 0.5f, "lp", 0.02, 0.02, true},
        {"303", &Make<T303Filter>, 3000, 0.2f, 0.5f, "lp", 0.02, 0.02, true},
        {"low LP 3", &Make<TLowLP3>, 3000, 0.2f, 0.5f, "lp", 0.02, 0.02, true},
        {"variable-damping LP", &Make<TButterworthFilter1LP>, 2000, 0.5f, 0.5f, "lp", kExact, kExact},
        {"variable-damping HP", &Make<TButterworthFilter1HP>, 1500, 0.5f, 0.5f, "hp", kExact, kExact},
        {"Butterworth LP", &Make<TButterworthFilter2LP>, 2000, 0.5f, 0.5f, "lp", kExact, kExact},
        {"Butterworth HP", &Make<TButterworthFilter2HP>, 2000, 0.5f, 0.5f, "hp", kExact, kExact},
        {"Butterworth BP", &Make<TButterworthFilter2BP>, 2000, 0.5f, 0.02f, "peak", kExact, kExact},
        {"Butterworth BR", &Make<TButterworthFilter2BR>, 2000, 0.5f, 0.02f, "dip", kExact, kExact},
        {"state-variable LP", &Make<TStateVariableFilter1LP>, 2000, 0.5f, 0.5f, "peak", 0.02, 0.08},
        {"state-variable BP", &Make<TStateVariableFilter1BP>, 2000, 0.5f, 0.5f, "peak", 0.02, 0.08},
        {"state-variable peaking", &Make<TStateVariableFilter1PEAKING>, 2000, 0.5f, 0.5f, "sinepeak", 0.02, 0.02,
         false, true},
        {"IIR notch", &Make<TIIRNotchFilter1>, 2000, 0.8f, 0.5f, "dip", kExact, kExact},
        {"resonator", &Make<TResonatorFilter2>, 2000, 0.5f, 0.005f, "peak", kExact, kExact},
        {"RBJ LP", &Make<TRBJFilterLP>, 2000, 0.02f, 0.5f, "lp", kExact, kExact},
        {"RBJ HP", &Make<TRBJFilterHP>, 2000, 0.02f, 0.5f, "hp", kExact, kExact},
        {"RBJ band-pass", &Make<TRBJFilterBPFP>, 2000, 0.5f, 0.2f, "peak", kExact, kExact},
        {"RBJ notch", &Make<TRBJFilterNotch>, 2000, 0.5f, 0.2f, "dip", kExact, kExact},
        {"RBJ peaking EQ", &Make<TRBJFilterPeakIngEQ>, 2000, 0.5f, 0.2f, "peak", kExact, kExact},
        {"low LP 2", &Make<TLowLP2>, 8000, 0.02f, 0.5f, "lp", kExact, kExact},
        {"simple LP", &Make<TSimpleLP>, 4000, 0.5f, 0.5f, "lp", kExact, kExact},
        {"simple HP", &Make<TSimpleHP>, 4000, 0.5f, 0.5f, "hp", kExact, kExact},
        {"simple two-pole LP", &Make<TSimpleLP2Pole>, 1000, 0.5f, 0.5f, "lp", 0.02, 0.08},
        {"DC blocker", &Make<TPoleDCBlockFilter>, 2000, 0.5f, 0.5f, "hp", kExact, kExact},
        {"first-order all-pass", &Make<TPoleAllpassFilter>, 2000, 0.5f, 0.5f, "quarter", kExact, kExact},
        {"clipped-family band-pass", &Make<TCFilterXBP>, 2000, 0.9f, 0.5f, "peak", kExact, kExact},
        {"designer peaking EQ 1", &Make<TBiquadFilter14PoleEQ1>, 2000, 0.3f, 0.5f, "peak", kExact, kExact},
        {"designer peaking EQ 2", &Make<TBiquadFilter14PoleEQ2>, 2000, 0.3f, 0.5f, "peak", kExact, kExact},
        {"designer resonant LP", &Make<TBiquadFilter14PoleLP>, 2000, 0.9f, 0.5f, "peak", kExact, kExact},
        {"vowel 1", &Make<TBiquadFilter1Vocal1>, 1000, 0.3f, 0.5f, "peak", kExact, kExact},
        {"vowel 2", &Make<TBiquadFilter1Vocal2>, 1000, 0.3f, 0.5f, "peak", kExact, kExact},
        {"one-pole LP", &Make<TDSPOnePoleFilterLP>, 21000, 0.5f, 0.5f, "lp", kExact, kExact},
        {"one-pole HP", &Make<TDSPOnePoleFilterHP>, 2000, 0.5f, 0.5f, "hp", kExact, kExact},
        {"one-pole four-pole LP", &Make<TDSPOnePoleFilterLP4>, 2000, 0.5f, 0.5f, "lp", kExact, kExact},
        {"one-pole band-pass", &Make<TDSPOnePoleFilterBP>, 2000, 0.5f, 0.02f, "peak", kExact, kExact},
        {"one-pole band-reject", &Make<TDSPOnePoleFilterBR>, 2000, 0.5f, 0.02f, "dip", kExact, kExact},
    };
    std::ostringstream text;
    for (const Case& c : cases) {
        std::string name = c.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        text << "case " << name << ' ' << c.Kind << ' ' << c.Tolerance48 << ' ' << c.Tolerance96 << '\n';
        for (const int32_t rate : {44100, 48000, 96000}) {
            if (c.Sines) {
                text << "rate " << rate << '\n';
                for (int k = 0; k < kSineCount; ++k) {
                    const double hz = 2000.0 * std::pow(10.0, double(k) / (kSineCount - 1));
                    std::unique_ptr<TDSPFilter> f = c.Build(c.Cutoff, c.Res, c.Bw, rate);
                    const size_t ms = size_t(f->Info->SamplesPerMs);
                    std::vector<float> x(ms * 60);
                    for (size_t i = 0; i < x.size(); ++i)
                        x[i] = kSineLevel * float(std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
                    for (size_t pos = 0; pos < x.size(); pos += ms)
                        f->ProcessInPlace(x.data() + pos);
                    text << "s " << hz;
                    char value[32];
                    for (size_t i = x.size() / 2; i < x.size(); ++i) {
                        std::snprintf(value, sizeof value, " %.9g", double(x[i]));
                        text << value;
                    }
                    text << '\n';
                }
                continue;
            }
            std::unique_ptr<TDSPFilter> f = c.Build(c.Cutoff, c.Res, c.Bw, rate);
            // Small enough that the ladders' soft clips stay linear.
            std::vector<float> h(size_t(f->Info->SamplesPerMs) * 300, 0.0f);
            h[0] = c.Clips ? 1e-3f : 1.0f;
            for (size_t pos = 0; pos < h.size(); pos += size_t(f->Info->SamplesPerMs))
                f->ProcessInPlace(h.data() + pos);
            text << "rate " << rate << "\nh";
            char value[32];
            for (const float v : h) {
                std::snprintf(value, sizeof value, " %.9g", double(v));
                text << value;
            }
            text << '\n';
        }
    }
    tlv_test::TempDir dir;
    const std::string file = dir.File("cases.txt");
    tlv_test::WriteFileText(file, text.str());
    std::string report;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/dsp/filter_corner_check.py"), file}, &report);
    EXPECT_EQ(rc, 0) << report;
    std::printf("%s", report.c_str());
}
