// The three-band section and the stereo equaliser.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dsp/equalisers.h"
#include "require_tools.h"
#include "support/dsp_test_support.h"
#include "support/stereo_blocks.h"
#include "test_files.h"

namespace {

// The second number is the block length in samples, so 44100 goes with 44. Buffers below are built
// as multiples of it, such as 44 * 50.
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);
TDSPRateInfo Rate88 = MakeRateInfo(88200, 88);
TDSPRateInfo Rate48 = MakeRateInfo(48000, 48);

// Sets the section up through its setters, which clamp what they are given, so a test of limits
// can pass values out of range. A gain of 0 is flat and 6 doubles the level.
void Configure(TDSP3BandEQ& Eq, TDSPRateInfo& Rate, float Low, float Mid, float High, float Hz, float Width)
{
    Eq.FollowSharedInfo();
    Eq.SetInfo(Rate);
    Eq.SetLowGain(Low);
    Eq.SetMidGain(Mid);
    Eq.SetHighGain(High);
    Eq.SetWidth(Width);
    Eq.SetFrequency(Hz);
}

// Takes X by value, so the caller keeps its input to compare with. Eq needs its Info first, which
// Configure sets, because the block length is read from there. Only whole blocks are processed: a
// shorter tail would come back untouched, so lengths must be multiples of the block.
std::vector<float> RunSection(TDSP3BandEQ& Eq, std::vector<float> X)
{
    const size_t n = size_t(Eq.Info->SamplesPerMs);
    for (size_t pos = 0; pos + n <= X.size(); pos += n)
        Eq.ProcessInPlace(X.data() + pos);
    return X;
}

TEST(ThreeBandEQ, FlatSectionPassesExactly)
{
    // The comparison is exact, not near: with all three gains at 0 no rounding may creep in,
    // whatever the centre or width.
    const std::vector<float> in = dsp_test::UniformNoise(44 * 50, 1.0f, 12);
    for (float hz : {50.0f, 1000.0f, 15000.0f})
        for (float width : {0.01f, 0.5f, 0.99f}) {
            TDSP3BandEQ eq;
            Configure(eq, Rate44, 0, 0, 0, hz, width);
            EXPECT_EQ(RunSection(eq, in), in) << hz << ' ' << width;
            TDSP3BandEQ one;
            Configure(one, Rate44, 0, 0, 0, hz, width);
            // The single-sample path, InputValue to OutputValue, must be as exact as the block
            // path.
            one.InputValue = in[0];
            one.Process();
            EXPECT_EQ(one.OutputValue, in[0]);
        }
}

TEST(ThreeBandEQ, SilentUntilTheFirstSetterAndClamps)
{
    // No setter has run yet, so an input of 1 must still give 0.
    TDSP3BandEQ eq;
    eq.InputValue = 1.0f;
    eq.Process();
    EXPECT_EQ(eq.OutputValue, 0.0f);

    struct Case {
        float Hz, Width, Gain;
        float StoredHz, StoredWidth, StoredGain;
    };
    // Both ends of each range: frequency is held to 1..32767, width to 0.01..0.99 and gains to
    // -15..15.
    for (const Case& c : {Case{0, 0, 20, 1, 0.01f, 15}, Case{40000, 1, -20, 32767, 0.99f, -15}}) {
        TDSP3BandEQ e;
        Configure(e, Rate44, c.Gain, c.Gain, c.Gain, c.Hz, c.Width);
        EXPECT_EQ(e.Frequency, c.StoredHz);
        EXPECT_EQ(e.Width, c.StoredWidth);
        EXPECT_EQ(e.LowGain, c.StoredGain);
        EXPECT_EQ(e.MidGain, c.StoredGain);
        EXPECT_EQ(e.HighGain, c.StoredGain);
    }
}

TEST(ThreeBandEQ, CentreScalesWithRateAndStopsBelowNyquist)
{
    struct Case {
        TDSPRateInfo* Rate;
        float Hz, Centre;
    };
    // The centre scales with the rate against 44100, so 1000 Hz at 88200 becomes 2000. At 44100 a
    // request for 30000 stops just short of 22050, half the rate.
    for (const Case& c : {Case{&Rate44, 30000, 21940.3f}, Case{&Rate88, 1000, 2000}, Case{&Rate44, 1000, 1000}}) {
        TDSP3BandEQ eq;
        Configure(eq, *c.Rate, 0, 0, 0, c.Hz, 0.5f);
        EXPECT_NEAR(eq.CentreHz, c.Centre, 0.05f) << c.Hz;
    }
}

TEST(ThreeBandEQ, LowShelfDoublesDcAndLeavesNyquist)
{
    // Two sections, because each keeps its filter state from one block to the next and the signals
    // must not mix.
    TDSP3BandEQ dc, nyq;
    Configure(dc, Rate44, 6, 0, 0, 1000, 0.5f);
    Configure(nyq, Rate44, 6, 0, 0, 1000, 0.5f);
    // A constant is DC, and a sign that flips at each sample is half the sample rate, the two ends
    // of the spectrum. Only the last sample is checked, after 200 blocks for the filter to settle.
    std::vector<float> ones(44 * 200, 1.0f), alternating(44 * 200);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? -1.0f : 1.0f;
    // The tolerance is tight enough to tell a true doubling from 10^(6/20), which is 1.9953.
    EXPECT_NEAR(RunSection(dc, ones).back(), 2.0f, 1e-4f);
    // The settled output still alternates, so only its size is compared.
    EXPECT_NEAR(std::fabs(RunSection(nyq, alternating).back()), 1.0f, 1e-4f);
}

TEST(ThreeBandEQ, ResponseMatchesScipyFreqz)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    struct Case {
        TDSPRateInfo* Rate;
        float Low, Mid, High, Hz, Width;
    };
    const Case cases[] = {
        {&Rate44, 6, 0, 0, 1000, 0.5f},     {&Rate44, -12, 9, 3, 2500, 0.3f},  {&Rate44, 0, -15, 0, 800, 0.8f},
        {&Rate48, 15, -6, -15, 5000, 0.1f}, {&Rate88, 3, 12, -9, 1000, 0.99f}, {&Rate44, 4, -10, 4, 3000, 0.2f},
    };
    std::ostringstream out;
    for (const Case& c : cases) {
        TDSP3BandEQ eq;
        Configure(eq, *c.Rate, c.Low, c.Mid, c.High, c.Hz, c.Width);
        // The impulse response runs for 400 blocks, 17600 samples at 44 a block, so that its tail
        // has room to die away.
        std::vector<float> ir(size_t(c.Rate->SamplesPerMs) * 400, 0.0f);
        ir[0] = 1.0f;
        ir = RunSection(eq, ir);
        // Centre and width are read back from the section, so the script gets the values in use:
        // 2000, not 1000, for the 88200 case.
        out << "case " << c.Rate->SampleRate << ' ' << c.Low << ' ' << c.Mid << ' ' << c.High << ' ' << eq.CentreHz
            << ' ' << eq.Width << "\nir";
        char text[32];
        for (float v : ir) {
            // Nine significant digits are enough to restore a float exactly.
            std::snprintf(text, sizeof text, " %.9g", v);
            out << text;
        }
        out << '\n';
    }
    tlv_test::TempDir dir;
    const std::string file = dir.File("cases.txt");
    tlv_test::WriteFileText(file, out.str());
    std::string report;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/dsp/equalisers_scipy_check.py"), file}, &report);
    EXPECT_EQ(rc, 0) << report;
}

TEST(StereoEq, SectionsRunInsideTheEffectFrame)
{
    dsp_test::EnsureSignalBlocks();
    TVORNEq fx;
    fx.SetInfo(Rate44);
    fx.EqLeft.SetLowGain(0);
    fx.EqLeft.SetMidGain(0);
    fx.EqLeft.SetHighGain(0);
    fx.EqRight.SetLowGain(6);
    fx.EqRight.SetMidGain(0);
    fx.EqRight.SetHighGain(0);
    fx.SetPan(0.5f);
    fx.SetWetGain(1.0f);
    fx.SetMix(0.5f);
    // 200 blocks let the right shelf settle before the last sample is read.
    dsp_test::StereoSignal s(44 * 200);
    for (size_t i = 0; i < s.L.size(); ++i)
        s.L[i] = s.R[i] = 0.5f;
    dsp_test::RunBlocks(fx, s);
    // Half wet, half dry: the flat left stays, the right's DC doubles in its wet half.
    EXPECT_NEAR(s.L.back(), 0.5f, 1e-5f);
    // The dry half is 0.5 * 0.5 = 0.25, and the wet half is 0.5 doubled to 1, then halved to 0.5.
    EXPECT_NEAR(s.R.back(), 0.25f + 0.5f, 1e-4f);
}

} // namespace
