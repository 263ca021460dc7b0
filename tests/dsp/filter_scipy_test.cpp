// One filter of each linear family against scipy.signal.lfilter on the same coefficients.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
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
#include "noise.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

using Poly = std::vector<double>;

// Index i holds the coefficient of z^-i, so multiplying polynomials is convolving the lists: {1,
// 1} by {1, 1} gives {1, 2, 1}. Neither list may be empty, since the size is computed as the sum
// less one.
Poly Multiply(const Poly& p, const Poly& q)
{
    Poly r(p.size() + q.size() - 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j)
            r[i + j] += p[i] * q[j];
    return r;
}

// Starts from the constant 1, so n = 0 gives {1}.
Poly Power(const Poly& p, int n)
{
    Poly r{1.0};
    for (int i = 0; i < n; ++i)
        r = Multiply(r, p);
    return r;
}

// Takes p by value so it can be padded. Both lists align at z^0, and the shorter one counts as
// having zeros at the end.
Poly Add(Poly p, const Poly& q)
{
    if (p.size() < q.size()) p.resize(q.size(), 0.0);
    for (size_t i = 0; i < q.size(); ++i)
        p[i] += q[i];
    return p;
}

using dsp_test::Build;

void WriteValues(std::ostringstream& out, const char* key, const std::vector<double>& values)
{
    out << key;
    char text[32];
    for (double v : values) {
        // 17 significant digits let a double survive the trip through text unchanged.
        std::snprintf(text, sizeof text, " %.17g", v);
        out << text;
    }
    out << '\n';
}

Poly BiquadB(const TButterworthRecord& r) { return {r.a0, r.a1, r.a2}; }
// b1 and b2 go over with their sign, as lfilter also subtracts its feedback terms. Filters below
// that add theirs are negated at the call.
Poly BiquadA(const TButterworthRecord& r) { return {1.0, r.b1, r.b2}; }

} // namespace

TEST(FilterScipy, LinearFamiliesMatchLfilterOnTheirCoefficients)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    // The import runs in a separate process, and exit status 0 means the module is there.
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");

    // The length must be a whole number of milliseconds, because the loop below hands over
    // complete blocks.
    const std::vector<float> input = tlv_test::UniformNoise(44 * 100, 0.5f, 11);

    std::ostringstream cases;
    WriteValues(cases, "input", std::vector<double>(input.begin(), input.end()));
    // Renders a copy of the shared input and records coefficients and output for the Python script
    // to compare. It does not clear the filter, so f must be freshly built, as lfilter starts from
    // rest too.
    auto add = [&](const char* name, TDSPFilter& f, const Poly& b, const Poly& a) {
        std::vector<float> work = input;
        // The one-millisecond in-place render: it is the ButterworthFlt32 path of the
        // variable-damping Butterworth.
        for (size_t pos = 0; pos < work.size(); pos += f.Info->SamplesPerMs)
            f.ProcessInPlace(work.data() + pos);
        cases << "filter " << name << '\n';
        WriteValues(cases, "b", b);
        WriteValues(cases, "a", a);
        WriteValues(cases, "y", std::vector<double>(work.begin(), work.end()));
    };

    auto rbj = Build<TRBJFilterLP>(6000, 0.1f, 0.5f);
    add("RBJ low-pass", *rbj, BiquadB(rbj->Biquad), BiquadA(rbj->Biquad));
    auto bw1 = Build<TButterworthFilter1HP>(3000, 0.7f, 0.5f);
    add("variable-damping high-pass", *bw1, BiquadB(bw1->Biquad), BiquadA(bw1->Biquad));
    auto bw2 = Build<TButterworthFilter2BR>(4000, 0.5f, 0.1f);
    add("Butterworth band-reject", *bw2, BiquadB(bw2->Biquad), BiquadA(bw2->Biquad));
    auto notch = Build<TIIRNotchFilter1>(2000, 0.8f, 0.5f);
    add("IIR notch", *notch, {notch->g, notch->c1, notch->g}, {1.0, notch->d1, notch->d2});
    auto reson = Build<TResonatorFilter2>(3000, 0.5f, 0.02f);
    add("resonator", *reson, {reson->a0}, {1.0, reson->b1, reson->b2});
    auto eq = Build<TBiquadFilter14PoleEQ1>(5000, 0.3f, 0.5f);
    add("designer peaking EQ", *eq, {eq->c0, eq->c1, eq->c2}, {1.0, eq->d1, eq->d2});
    auto lp4 = Build<TDSPOnePoleFilterLP4>(12000, 0.5f, 0.5f);
    // Four equal stages in series: the gains multiply to StageGain^4, and the denominator is (1 -
    // CoefA z^-1)^4, with five coefficients.
    add("one-pole four-pole low-pass", *lp4, {std::pow(double(lp4->StageGain), 4)},
        Power({1.0, -double(lp4->CoefA)}, 4));
    // Off whole-Hz cutoffs, where the band filters' gain is enormous by design.
    auto band = Build<TDSPOnePoleFilterBP>(12345.6f, 0.5f, 0.6f);
    add("one-pole band-pass", *band, {band->a0, band->a1, band->a2}, {1.0, -double(band->b1), -double(band->b2)});
    auto dc = Build<TPoleDCBlockFilter>(8000, 0.5f, 0.5f);
    add("DC blocker", *dc, {dc->c0, dc->c1}, {1.0, dc->d1});
    auto simple = Build<TSimpleLP>(3000, 0.5f, 0.5f);
    // A one-pole smoother moves by CoefA of the remaining distance, so its pole is 1 - CoefA.
    add("simple low-pass", *simple, {simple->CoefA}, {1.0, -(1.0 - double(simple->CoefA))});
    auto cbp = Build<TCFilterXBP>(3000, 0.8f, 0.5f);
    add("clipped-family band-pass", *cbp, {cbp->Coefs[0]}, {1.0, -double(cbp->Coefs[1]), -double(cbp->Coefs[2])});

    // The bilinear ladder: four stages p (1 + z^-1) / (1 + k z^-1) closed by feedback fb
    // through one sample of delay: H = S^4 / (1 + fb z^-1 S^4).
    auto ladder = Build<T24DBResonantFilter3>(4000, 0.6f, 0.5f);
    const double p = ladder->p, k = ladder->k, fb = ladder->CoefB;
    const Poly num = Multiply({std::pow(p, 4)}, Power({1.0, 1.0}, 4));
    // The leading 0 in {0, fb} is the one-sample delay in the loop. It makes the product six
    // coefficients long, one more than the fourth power, and Add pads that.
    const Poly den = Add(Power({1.0, k}, 4), Multiply({0.0, fb}, num));
    add("bilinear ladder", *ladder, num, den);

    tlv_test::TempDir dir;
    const std::string file = dir.File("cases.txt");
    tlv_test::WriteFileText(file, cases.str());
    std::string report;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/dsp/filter_scipy_check.py"), file}, &report);
    // A nonzero exit status fails the test and prints what the script reported.
    EXPECT_EQ(rc, 0) << report;
}
