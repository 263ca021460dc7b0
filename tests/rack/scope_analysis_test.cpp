// The oscilloscope's analysis on blocks fed as the rack feeds them: the frame clock, the
// spectrum against numpy's FFT, the shown bins and bands, the scope columns and the place a
// window outside the screen reopens at.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "rack/scope_analysis.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

using rack::ScopeAnalysis;

namespace {

// The tests follow the path of a frame: Capture takes blocks, Tick is given a millisecond clock
// and tells when a frame is due, and Collect then takes the captured floats for analysis. After
// that the columns, spectrum and bands can be read. The first Tick only starts the clock, so a
// test calls it before feeding, and Collect refuses until a later Tick has found a frame due. The
// static helpers for interval, bins, bands and window place are checked on their own.
constexpr int32_t kRate = 44100;
constexpr int32_t kBlockFloats = 88;

// Blocks of a stereo signal, one millisecond each, into the capture.
template <class F> void Feed(ScopeAnalysis& Scope, int32_t Blocks, int64_t& Frame, F&& Signal)
{
    float block[kBlockFloats];
    // The count covers every Capture call, since the rack calls it while rendering. The Signal
    // function runs inside it too and must not allocate either.
    tlv_test::RenderScope render;
    for (int32_t b = 0; b < Blocks; ++b) {
        // Frame belongs to the caller and keeps counting across blocks, so the signal's phase runs
        // on without a jump at block edges.
        for (int32_t i = 0; i < kBlockFloats / 2; ++i, ++Frame) {
            block[2 * i] = Signal(Frame, 0);
            block[2 * i + 1] = Signal(Frame, 1);
        }
        Scope.Capture(block, kBlockFloats);
    }
    EXPECT_EQ(render.Allocations(), 0u);
}

} // namespace

TEST(ScopeAnalysis, FramesPerSecondOutsideOneToTenAreTaken)
{
    struct Case {
        int32_t FPS, IntervalMs;
    };
    // The interval is 2000 / FPS milliseconds: 10 gives 200 and 1 gives 2000. Above ten counts as
    // ten, so 15 also gives 200, while zero and negative values are taken as five and give 400.
    for (const Case& c : {Case{15, 200}, Case{10, 200}, Case{0, 400}, Case{-3, 400}, Case{5, 400}, Case{1, 2000}}) {
        SCOPED_TRACE(c.FPS);
        EXPECT_EQ(ScopeAnalysis::FrameIntervalMs(c.FPS), c.IntervalMs);
        ScopeAnalysis scope;
        scope.Settings.FPS = c.FPS;
        // The first Tick returns false and starts the clock at 1000. A frame is due only when more
        // than the interval has passed: for 200 ms, 1200 is still too early and 1201 is due.
        EXPECT_FALSE(scope.Tick(1000));
        EXPECT_FALSE(scope.Tick(1000 + uint32_t(c.IntervalMs)));
        EXPECT_TRUE(scope.Tick(1001 + uint32_t(c.IntervalMs)));
    }
}

TEST(ScopeAnalysis, ShownBinsAndBands)
{
    // Half the FFT size times the percentage, rounded: 4096 * 10 % = 409.6 gives 410, and 256 * 50
    // % gives 128.
    EXPECT_EQ(ScopeAnalysis::ShownBins(8192, 10), 410);
    EXPECT_EQ(ScopeAnalysis::ShownBins(512, 50), 128);
    EXPECT_EQ(ScopeAnalysis::BinsPerBand(128, 16), 8);
    // More bands than bins: one bin each.
    const int32_t few = ScopeAnalysis::ShownBins(128, 30);
    // Makes sure the case is the intended one: 30 % of 64 bins is about 19, and whole-number
    // division by 64 bands would give zero bins per band.
    ASSERT_LT(few, 64);
    EXPECT_EQ(ScopeAnalysis::BinsPerBand(few, 64), 1);
}

TEST(ScopeAnalysis, SaveAsOnlyWhilePausedAndOffScreenPlacesReopenAtTheOrigin)
{
    ScopeAnalysis scope;
    EXPECT_FALSE(scope.SaveAsEnabled());
    scope.Running = false;
    EXPECT_TRUE(scope.SaveAsEnabled());
    struct Case {
        int32_t Left, Top, WantLeft, WantTop;
    };
    // One coordinate beyond the 800 by 600 screen sends both to zero, even when the other would
    // fit; a place inside is left alone.
    for (const Case& c : {Case{900, 10, 0, 0}, Case{10, 700, 0, 0}, Case{200, 150, 200, 150}}) {
        int32_t left = c.Left, top = c.Top;
        ScopeAnalysis::Place(left, top, 800, 600);
        EXPECT_EQ(left, c.WantLeft);
        EXPECT_EQ(top, c.WantTop);
    }
}

TEST(ScopeAnalysis, ScopeColumnsHoldEachColumnsPeaks)
{
    ScopeAnalysis scope;
    // Starts the clock at zero, so that 401 below is past the default interval.
    scope.Tick(0);
    int64_t frame = 0;
    // Left a square of 0.5, right silent.
    Feed(scope, 500, frame, [](int64_t f, int c) { return c == 0 ? (f % 20 < 10 ? 0.5f : -0.5f) : 0.0f; });
    EXPECT_FALSE(scope.Collect(kBlockFloats)); // no frame due yet
    ASSERT_TRUE(scope.Tick(401));
    ASSERT_TRUE(scope.Collect(kBlockFloats));
    // Everything fed is drawn: 44000 floats are 22000 frames, or 110 frames for each of the 200
    // columns. The square repeats every 20 frames, so each column meets both levels.
    EXPECT_EQ(scope.FloatsToDraw(), 500 * kBlockFloats);
    for (const auto& c : scope.ScopeColumns(0, 200)) {
        ASSERT_FLOAT_EQ(c.Max, 0.5f);
        ASSERT_FLOAT_EQ(c.Min, -0.5f);
    }
    // The silent right channel would show any mixing of the two channels.
    for (const auto& c : scope.ScopeColumns(1, 200))
        ASSERT_TRUE(c.Max == 0 && c.Min == 0);
}

TEST(ScopeAnalysis, ASinePeaksInItsBinAsNumpysFFTHasIt)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    constexpr int32_t kN = 4096;
    ScopeAnalysis scope;
    scope.Settings.Type = rack::kSpectrum;
    scope.Settings.FFTSize = kN;
    // With the full scale all 2048 bins are shown, so a width of kN / 2 pixels puts one bin under
    // each pixel for the SpectrumAt check below.
    scope.Settings.FrqScale = 100;
    scope.Tick(0);
    int64_t frame = 0;
    auto sine = [](int64_t f, int c) {
        return float((c == 0 ? 0.5 : 0.25) * std::sin(2 * M_PI * (c == 0 ? 1000.0 : 3000.0) * double(f) / kRate));
    };
    // 300 blocks are 13200 frames, more than the 4096 the transform needs.
    Feed(scope, 300, frame, sine);
    ASSERT_TRUE(scope.Tick(500));
    ASSERT_TRUE(scope.Collect(kBlockFloats));

    tlv_test::TempDir dir;
    std::ostringstream in;
    // Nine significant digits bring a float back exactly, so numpy works on the same samples as
    // the scope.
    in.precision(9);
    for (int32_t c = 0; c < 2; ++c) {
        // The reference is built from frames 0 to 4095, so the spectrum has to come from the start
        // of the capture and not from its latest frames.
        for (int32_t f = 0; f < kN; ++f)
            in << sine(f, c) << ' ';
        in << '\n';
    }
    tlv_test::WriteFileText(dir.File("in.txt"), in.str());
    std::string out;
    // numpy's inverse FFT divides by the length, which the script multiplies back. The same
    // samples serve as real and imaginary part, so the real part of a bin is the sum of x * (cos -
    // sin).
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c",
                                    "import sys, numpy as np\n"
                                    "for line in open(sys.argv[1]).read().split('\\n')[:2]:\n"
                                    "    x = np.array(line.split(), dtype=np.float64)\n"
                                    "    y = len(x) * np.fft.ifft(x + 1j * x)\n"
                                    "    print(' '.join(repr(v) for v in y.real))\n",
                                    dir.File("in.txt")},
                                   &out),
              0)
        << out;
    std::istringstream lines(out);
    for (int32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        int32_t peak = 0, expectedPeak = 0;
        double peakValue = 0, expectedValue = 0;
        for (int32_t k = 0; k < kN / 2; ++k) {
            double v = 0;
            ASSERT_TRUE(values >> v);
            const float mine = scope.SpectrumRe(c)[size_t(k)];
            // The fixed 0.02 covers bins near zero and the relative part covers the large ones: a
            // value of 1000 may be off by 0.12.
            ASSERT_NEAR(mine, v, 0.02 + 1e-4 * std::fabs(v)) << "bin " << k;
            if (std::fabs(mine) > peakValue) peakValue = std::fabs(mine), peak = k;
            if (std::fabs(v) > expectedValue) expectedValue = std::fabs(v), expectedPeak = k;
        }
        EXPECT_EQ(peak, expectedPeak);
        const double hz = double(peak) * kRate / kN;
        // A bin is about 10.8 Hz wide. 1000 Hz falls at bin 92.9, so bin 93, at 1001.3 Hz, is
        // within one bin.
        EXPECT_NEAR(hz, c == 0 ? 1000.0 : 3000.0, double(kRate) / kN);
        // The pixel over the peak bin shows it.
        EXPECT_FLOAT_EQ(scope.SpectrumAt(c, peak, kN / 2), float(std::fabs(scope.SpectrumRe(c)[size_t(peak)])));
    }
    std::vector<std::string> labels;
    // Changed after Collect: the bands are grouped from the spectrum already computed, 2048 / 4 =
    // 512 bins each.
    scope.Settings.EQBands = 4;
    const std::vector<float> bands = scope.Bands(0, &labels, kRate);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(labels[0], "5.5khz"); // bin 512 closes the first band
    // The left channel's 1000 Hz lies in the first band; the second, from about 5.5 to 11 kHz,
    // holds only leakage.
    EXPECT_GT(bands[0], bands[1]);
}
