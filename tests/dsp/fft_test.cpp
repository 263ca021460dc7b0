/*
 * Tests an FFT over power-of-two sizes from 2 to 32768, then the streaming processor and the
 * spectral filter that work on frames. The transform is held against separate references: a direct
 * sum in double, a recurrence, a plain loop and numpy. Random input comes from generators with
 * fixed seeds, so a failure repeats on the next run. The streaming tests write the settings, call
 * SetChanged and then Process, and read derived values such as the hop and window only after that
 * first Process.
 */
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/fft.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

// Real and imaginary parts lie in separate arrays of equal length, the form the transforms take.
struct Signal {
    std::vector<float> Re, Im;
};

// Draws from the caller's generator, so the values depend on each earlier draw: adding or
// reordering calls changes the later signals of a test.
Signal RandomSignal(std::mt19937& Gen, int N)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Signal s{std::vector<float>(static_cast<size_t>(N)), std::vector<float>(static_cast<size_t>(N))};
    for (int i = 0; i < N; ++i) {
        s.Re[size_t(i)] = d(Gen);
        s.Im[size_t(i)] = d(Gen);
    }
    return s;
}

// The sum of x[n] e^(+2 pi i nk/N), in double.
std::vector<std::complex<double>> NaiveDft(const Signal& S)
{
    const size_t n = S.Re.size();
    std::vector<std::complex<double>> out(n);
    // The remainder drops whole turns, which leave the factor unchanged, and keeps the angle small
    // and precise: with n = 8, j = 3 and k = 5, 15 becomes 7, or 7/8 of a turn. The cost grows
    // with n squared, about a million terms at 1024.
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            out[k] +=
                std::complex<double>(S.Re[j], S.Im[j]) * std::polar(1.0, 2.0 * M_PI * double(j * k % n) / double(n));
    return out;
}

// A bin sums N terms, so its size and rounding error can grow with N. The limit is about 0.01 at
// 1024 and 0.33 at 32768.
double Tolerance(int N) { return 1e-5 * N; }

TEST(FFT, SizesAndBits)
{
    // Valid sizes are the powers of two from 2 to 32768; 65536 is a power of two but too large.
    struct Case {
        int32_t N;
        bool Valid;
    } cases[] = {{2, true},  {32768, true}, {1024, true},   {0, false},
                 {1, false}, {3, false},    {65536, false}, {-4, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsFFTSize(c.N), c.Valid) << c.N;
    // Zero has no set bit and gives 0, the same answer as 1 would. For a power of two the result
    // is its logarithm, 10 for 1024, which the transforms take as their bit count.
    EXPECT_EQ(LowestSetBit(0), 0);
    EXPECT_EQ(LowestSetBit(1024), 10);
    EXPECT_EQ(LowestSetBit(12), 2);
    // Only the given number of low bits is mirrored: 001 becomes 100, 0110 reads the same both
    // ways, and 3 in ten bits becomes 1100000000, or 768.
    EXPECT_EQ(BitReverse(1, 3), 4);
    EXPECT_EQ(BitReverse(6, 4), 6);
    EXPECT_EQ(BitReverse(3, 10), 768);
}

TEST(FFT, MatchesANaiveTransformAtEverySize)
{
    std::mt19937 gen(3);
    for (int n = 2; n <= 1024; n *= 2) {
        const Signal s = RandomSignal(gen, n);
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        ASSERT_TRUE(FFT(n, s.Re.data(), s.Im.data(), re.data(), im.data()));
        const auto expected = NaiveDft(s);
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(re[size_t(k)], expected[size_t(k)].real(), Tolerance(n)) << "N " << n << " bin " << k;
            ASSERT_NEAR(im[size_t(k)], expected[size_t(k)].imag(), Tolerance(n)) << "N " << n << " bin " << k;
        }
        // Inverse of forward is the identity.
        std::vector<float> backRe(static_cast<size_t>(n)), backIm(static_cast<size_t>(n));
        // Nothing here rescales the result, so the inverse must divide by n itself. That brings
        // values back to the range of the input, and the tolerance below therefore does not grow
        // with n.
        ASSERT_TRUE(InverseFFT(n, re.data(), im.data(), backRe.data(), backIm.data()));
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(backRe[size_t(i)], s.Re[size_t(i)], 1e-5) << "N " << n;
            ASSERT_NEAR(backIm[size_t(i)], s.Im[size_t(i)], 1e-5) << "N " << n;
        }
    }
}

TEST(FFT, ImpulseAndCosine)
{
    const int n = 8;
    std::vector<float> impulse(n, 0.0f), re(n), im(n), backRe(n), backIm(n);
    impulse[0] = 1.0f;
    // A null imaginary pointer stands for an input whose imaginary part is zero.
    ASSERT_TRUE(FFT(n, impulse.data(), nullptr, re.data(), im.data()));
    // An impulse at sample 0 meets only the factor 1, so each bin is exactly 1 and no tolerance is
    // needed.
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(re[size_t(k)], 1.0f);
        EXPECT_EQ(im[size_t(k)], 0.0f);
    }
    ASSERT_TRUE(InverseFFT(n, re.data(), im.data(), backRe.data(), backIm.data()));
    EXPECT_EQ(backRe, impulse);

    const int m = 64;
    std::vector<float> cosine(m), cre(m), cim(m);
    for (int i = 0; i < m; ++i)
        cosine[size_t(i)] = float(std::cos(2.0 * M_PI * i / m));
    ASSERT_TRUE(FFT(m, cosine.data(), nullptr, cre.data(), cim.data()));
    // One cycle over 64 samples splits evenly between bins 1 and 63, 32 in each.
    for (int k = 0; k < m; ++k)
        EXPECT_NEAR(cre[size_t(k)], k == 1 || k == m - 1 ? m / 2.0 : 0.0, 1e-4) << k;
}

// The table transform against its scalar twin, the rotated-twiddle one, both ways and at the
// sizes the naive check leaves out.
TEST(FFT, TableTransformAgreesWithTheRotatedTwiddlesAtEverySize)
{
    std::mt19937 gen(5);
    for (int n = 2; n <= 32768; n *= 2) {
        const Signal s = RandomSignal(gen, n);
        // 32768 is bit 15, the highest that the cast to uint16_t can keep.
        const int bits = LowestSetBit(uint16_t(n));
        for (float angle : {kFFTForwardAngle, kFFTInverseAngle}) {
            const auto len = static_cast<size_t>(n);
            std::vector<float> re(len), im(len), wantRe(len), wantIm(len);
            // These are called beneath FFT and InverseFFT, with the angle choosing the direction.
            // Neither result is divided by n, even for the inverse angle, so the tolerance grows
            // with n here.
            FourierBits(n, bits, s.Re.data(), s.Im.data(), re.data(), im.data(), angle);
            FourierBitsByRecurrence(n, bits, s.Re.data(), s.Im.data(), wantRe.data(), wantIm.data(), angle);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(re[size_t(k)], wantRe[size_t(k)], Tolerance(n)) << "N " << n << " bin " << k;
                ASSERT_NEAR(im[size_t(k)], wantIm[size_t(k)], Tolerance(n)) << "N " << n << " bin " << k;
            }
        }
    }
}

// Callers pass arrays of every alignment and at any distance from each other: the shared plans
// must give the same transform wherever the data lies, with and without an imaginary input.
TEST(FFT, TheTransformHoldsWhereverItsArraysLie)
{
    std::mt19937 gen(6);
    struct Layout {
        size_t InRe, InIm, OutRe, OutIm; // float offsets into one buffer of 4 n + 8
    };
    for (const int n : {256, 4096, 32768}) {
        const auto len = static_cast<size_t>(n);
        // The four ranges of a layout never overlap. The furthest ends at 4 n + 7, in the
        // misaligned one, which is why the buffer has 8 floats to spare.
        const Layout layouts[] = {
            {0, len, 2 * len, 3 * len},             // aligned, imaginary after real
            {3 * len, 2 * len, len, 0},             // aligned, imaginary before real
            {1, len + 2, 2 * len + 5, 3 * len + 7}, // each at its own misalignment
            {2 * len + 4, 4, 3 * len + 4, len + 4}, // aligned but the pairs interleaved
        };
        const Signal s = RandomSignal(gen, n);
        for (const bool withImag : {true, false}) {
            std::vector<float> wantRe(len), wantIm(len);
            const std::vector<float> zero(len, 0.0f);
            // The reference uses separate arrays and is worked out once for all layouts. It gets
            // real zeros where FFT gets a null pointer.
            FourierBitsByRecurrence(n, LowestSetBit(uint16_t(n)), s.Re.data(), withImag ? s.Im.data() : zero.data(),
                                    wantRe.data(), wantIm.data(), kFFTForwardAngle);
            for (const Layout& l : layouts) {
                SCOPED_TRACE(testing::Message() << "N " << n << " imaginary " << withImag << " offsets " << l.InRe
                                                << " " << l.InIm << " " << l.OutRe << " " << l.OutIm);
                // A new buffer for each layout, so no earlier output can pass for a result.
                std::vector<float> buffer(4 * len + 8, 0.0f);
                std::copy(s.Re.begin(), s.Re.end(), buffer.begin() + long(l.InRe));
                // The imaginary part is copied in even when it is not passed, so the buffer is
                // filled the same way in both runs.
                std::copy(s.Im.begin(), s.Im.end(), buffer.begin() + long(l.InIm));
                float* b = buffer.data();
                ASSERT_TRUE(FFT(n, b + l.InRe, withImag ? b + l.InIm : nullptr, b + l.OutRe, b + l.OutIm));
                for (size_t k = 0; k < len; ++k) {
                    ASSERT_NEAR(b[l.OutRe + k], wantRe[k], Tolerance(n)) << "bin " << k;
                    ASSERT_NEAR(b[l.OutIm + k], wantIm[k], Tolerance(n)) << "bin " << k;
                }
                for (size_t i = 0; i < len; ++i)
                    ASSERT_EQ(b[l.InRe + i], s.Re[i]) << "the input is left alone";
            }
        }
    }
}

// The recurrence as a plain loop, stage by stage with its factor turned after each k: the
// order in which a caller's sound was made, which the transform by recurrence must keep to the
// bit at +-2 pi, where it reads the factors from tables.
void PlainRecurrence(int n, const Signal& S, float Angle, std::vector<float>& Re, std::vector<float>& Im)
{
    // Slot j takes the sample whose index is j with its bits mirrored: for n = 8, slot 1 takes
    // sample 4 and slot 3 takes sample 6. The stages below can then work in place and leave the
    // bins in natural order.
    for (int j = 0; j < n; ++j) {
        const int i = BitReverse(j, LowestSetBit(uint16_t(n)));
        Re[size_t(j)] = S.Re[size_t(i)];
        Im[size_t(j)] = S.Im[size_t(i)];
    }
    // Each stage joins pairs of transforms of length m / 2 into one of length m.
    for (int m = 2; m <= n; m *= 2) {
        const double theta = double(Angle) / m;
        const double s = std::sin(0.5 * theta);
        // alpha is 1 - cos(theta), written with the half angle because the direct subtraction
        // loses digits when theta is small. The sines are taken in double and rounded to float
        // once.
        const float alpha = float(2.0 * s * s), beta = float(std::sin(theta));
        float wr = 1.0f, wi = 0.0f;
        // One factor serves each group of the stage before it is turned, so k is the outer loop.
        for (int k = 0; k < m / 2; ++k) {
            for (int i = k; i < n; i += m) {
                const auto a = size_t(i), b = size_t(i + m / 2);
                // Both products are taken before either b value is overwritten, and b is written
                // before a because it needs the old a.
                const float tr = wr * Re[b] - wi * Im[b], ti = wr * Im[b] + wi * Re[b];
                Re[b] = Re[a] - tr;
                Im[b] = Im[a] - ti;
                Re[a] += tr;
                Im[a] += ti;
            }
            // The turn of wi needs wr from before this step. For m = 4 and an angle of 2 pi, alpha
            // and beta are both 1 and the factor goes from (1, 0) to (0, 1). Float sums depend on
            // their grouping, so rearranging these two lines could change the last bits and fail
            // the exact comparison.
            const float r = wr;
            wr = wr - (wr * alpha + wi * beta);
            wi = wi - (wi * alpha - r * beta);
        }
    }
}

TEST(FFT, TheRecurrenceKeepsItsSamplesToTheBit)
{
    std::mt19937 gen(8);
    for (int n = 2; n <= 32768; n *= 2) {
        const Signal s = RandomSignal(gen, n);
        for (float angle : {kFFTForwardAngle, kFFTInverseAngle}) {
            SCOPED_TRACE(testing::Message() << "N " << n << " angle " << angle);
            const auto len = static_cast<size_t>(n);
            std::vector<float> re(len), im(len), wantRe(len), wantIm(len);
            FourierBitsByRecurrence(n, LowestSetBit(uint16_t(n)), s.Re.data(), s.Im.data(), re.data(), im.data(),
                                    angle);
            PlainRecurrence(n, s, angle, wantRe, wantIm);
            // Exact equality, unlike the table transform's test: even a different order of the
            // same operations could fail here.
            ASSERT_EQ(re, wantRe);
            ASSERT_EQ(im, wantIm);
        }
    }
}

TEST(FFT, BadSizesReturnFalseAndWriteNothing)
{
    // The arrays hold only 100 floats, so 65536 must be refused before any sample is read or
    // written.
    std::vector<float> in(100, 1.0f), re(100, 0.0f), im(100, 0.0f);
    for (const int32_t n : {0, 1, 3, 100, 65536}) {
        EXPECT_FALSE(FFT(n, in.data(), in.data(), re.data(), im.data())) << n;
        EXPECT_FALSE(InverseFFT(n, in.data(), in.data(), re.data(), im.data())) << n;
    }
    for (float x : re)
        ASSERT_EQ(x, 0.0f);
}

TEST(FFT, AgreesWithNumpy)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    std::mt19937 gen(4);
    // Both lists keep the same order, and the report is read back in that order too.
    std::vector<Signal> inputs, outputs;
    for (const int n : {2, 16, 256, 4096, 32768}) {
        inputs.push_back(RandomSignal(gen, n));
        Signal out{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n))};
        ASSERT_TRUE(FFT(n, inputs.back().Re.data(), inputs.back().Im.data(), out.Re.data(), out.Im.data()));
        outputs.push_back(out);
    }
    tlv_test::TempDir dir;
    std::ostringstream full;
    full.precision(9); // every float's digits
    // Each case takes three lines: the length, the real parts and the imaginary parts.
    for (const auto& s : inputs) {
        full << s.Re.size() << '\n';
        for (const auto* part : {&s.Re, &s.Im}) {
            for (float x : *part)
                full << ' ' << x;
            full << '\n';
        }
    }
    tlv_test::WriteFileText(dir.File("cases.txt"), full.str());
    std::string report;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/dsp/fft_numpy_check.py"),
                                    dir.File("cases.txt")},
                                   &report),
              0)
        << report;
    // The report holds two lines per case, real then imaginary, each with at least n numbers. A
    // missing line or number fails the test rather than being taken as zero.
    std::istringstream lines(report);
    for (const auto& out : outputs) {
        const int n = int(out.Re.size());
        for (const auto* part : {&out.Re, &out.Im}) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream values(line);
            for (int k = 0; k < n; ++k) {
                double expected = 0;
                ASSERT_TRUE(values >> expected);
                ASSERT_NEAR((*part)[size_t(k)], expected, Tolerance(n)) << "N " << n << " bin " << k;
            }
        }
    }
}

// ---- streaming processor ----

std::unique_ptr<TVORNFFT> MakeProcessor(int32_t Size, float Overlap, std::unique_ptr<TVORNFFT> P = nullptr)
{
    // Ownership passes in and back out. A caller may hand over a derived processor, such as the
    // filter; with none, a plain one is made.
    if (!P) P = std::make_unique<TVORNFFT>();
    // Size and overlap are requests: Process may lower them, as the tests below show with 8192
    // becoming 4096 and an overlap of 0.9 acting as 0.5.
    P->FFTSettings.Size = Size;
    P->FFTSettings.OverlapFraction = Overlap;
    P->FFTSettings.Enabled = true;
    P->SetChanged(true);
    P->Clear();
    return P;
}

TEST(FFTProcessor, HopAndWindow)
{
    // The hop is the size less the overlap, and the overlap stops at half a frame. At 0.25 the hop
    // is 1024 - 256 = 768, while 0.9 gives 512, as 0.5 does.
    struct Case {
        float Overlap;
        int32_t Hop;
    } cases[] = {{0.5f, 512}, {0.9f, 512}, {0.0f, 1024}, {0.25f, 768}};
    for (const auto& c : cases) {
        auto p = MakeProcessor(1024, c.Overlap);
        float x = 0.0f;
        // One sample is enough for the new settings to take effect, well before a frame is full.
        p->Process(&x, 1);
        EXPECT_EQ(p->Hop, c.Hop) << c.Overlap;
        const int32_t ramp = 1024 - c.Hop;
        EXPECT_EQ(p->Overlap, ramp);
        for (int32_t j = 0; j < 1024; ++j) {
            // With a ramp of 256 the window is 0.25 at 64, flat at 1 from 256 to 767, and back to
            // 0 at 1023. With no overlap the ramp is 0 and neither sloping branch is reached, so
            // nothing is divided by zero.
            const float expected = j < ramp           ? float(j) / float(ramp)
                                   : j >= 1024 - ramp ? float(1023 - j) / float(ramp)
                                                      : 1.0f;
            ASSERT_EQ(p->Window[size_t(j)], expected) << c.Overlap << " at " << j;
        }
    }
}

// A sine with Cycles periods in every N samples. A whole number of cycles puts it squarely in one
// bin, and its mirror, of a transform of size N.
std::vector<float> Tone(double Cycles, int N, int Samples)
{
    std::vector<float> v(static_cast<size_t>(Samples));
    for (int i = 0; i < Samples; ++i)
        v[size_t(i)] = float(std::sin(2.0 * M_PI * Cycles * i / N));
    return v;
}

TEST(FFTProcessor, FlatWindowDelaysBySizeAndClampsOversizedRequests)
{
    struct Case {
        int32_t Asked, Used, Count;
    } cases[] = {{256, 256, 100}, {1024, 1024, 1000}, {8192, 4096, 5000}, {3000, 2048, 777}};
    // Sizes are cut to a power of two no larger than 4096, so 3000 becomes 2048. The call lengths
    // differ from the frame size, so frames fill up in the middle of calls.
    for (const auto& c : cases) {
        auto p = MakeProcessor(c.Asked, 0.0f);
        // 3.3 cycles in 100 samples is not a whole number of cycles in any of the frame sizes
        // used, so a delay wrong by a frame would show.
        const auto input = Tone(3.3, 100, 20000);
        std::vector<float> output = input;
        {
            tlv_test::RenderScope scope;
            // The last call is cut to what is left: with 777 a call, 25 full calls leave 575
            // samples.
            for (size_t pos = 0; pos < output.size(); pos += size_t(c.Count))
                p->Process(output.data() + pos, std::min<int32_t>(c.Count, int32_t(output.size() - pos)));
        }
        EXPECT_EQ(p->FFTSettings.Size, c.Used);
        for (int i = 0; i < c.Used; ++i)
            ASSERT_EQ(output[size_t(i)], 0.0f) << "the first frame's worth is silent";
        // With no overlap the processor is a pure delay of one frame: output i is input i - Used.
        for (size_t i = size_t(c.Used); i < output.size(); ++i)
            ASSERT_NEAR(output[i], input[i - size_t(c.Used)], 1e-4) << c.Asked << " at " << i;
    }
}

TEST(FFTProcessor, DisabledLeavesTheBufferAlone)
{
    // A newly made processor is disabled until its settings say otherwise.
    TVORNFFT p;
    std::vector<float> buffer(100, 0.5f);
    p.Process(buffer.data(), 100);
    EXPECT_EQ(buffer, std::vector<float>(100, 0.5f));
    EXPECT_TRUE(p.InputRing.empty()) << "nothing is allocated while disabled";
}

// ---- spectral filter ----

std::vector<float> FilteredSpectrum(TFFTSettings Settings, int32_t N = 64)
{
    TVORNFFTFilter f;
    f.FFTSettings = Settings;
    // N replaces whatever size the settings carried.
    f.FFTSettings.Size = N;
    f.FFTSettings.Enabled = true;
    f.SetChanged(true);
    float x = 0.0f;
    // This call makes the spectrum buffers ready to be filled below; no full frame has come in
    // yet.
    f.Process(&x, 1);
    // With every bin set to 1 + i, what ProcessSpectrum leaves in a bin is the gain it applied
    // there.
    std::fill_n(f.RealOut.begin(), N, 1.0f);
    std::fill_n(f.ImagOut.begin(), N, 1.0f);
    f.ProcessSpectrum();
    // Equal parts mean the gain is real and the phase is kept.
    EXPECT_EQ(std::vector<float>(f.RealOut.begin(), f.RealOut.begin() + N),
              std::vector<float>(f.ImagOut.begin(), f.ImagOut.begin() + N));
    return {f.RealOut.begin(), f.RealOut.begin() + N};
}

TEST(FFTFilter, ModesShapeTheirBins)
{
    TFFTSettings s;
    TVORNFFT::InitFFTSettings(s);
    s.Cutoff = 1.0f;
    s.LowLimit = 0.0f;
    s.HighLimit = 1.0f;
    auto lowPass = FilteredSpectrum(s);
    // Even a fully open low-pass clears bins 32 to 63, the mirrored upper half of the spectrum.
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(lowPass[size_t(k)], k < 32 ? 1.0f : 0.0f) << k;

    s.Cutoff = 0.5f;
    s.Slope = 0.5f;
    lowPass = FilteredSpectrum(s);
    EXPECT_EQ(lowPass[0], 1.0f);
    // The cutoff of 0.5 falls at bin 16 of 32. The slope lowers the gain in a straight line from 1
    // at bin 0, so bin 8, halfway to the cutoff, has 0.75.
    EXPECT_NEAR(lowPass[8], 1.0f - 8 * 0.5f / 16, 1e-6) << "tilted";
    EXPECT_EQ(lowPass[16], 0.0f);

    // Cutoff 0.5 and bandwidth 0.25 over bins 0..31: the edges lie at 16 and 24.
    struct Case {
        int32_t Type;
        std::vector<std::pair<int, float>> Bins;
    } cases[] = {
        {1, {{15, 0}, {16, 1}, {31, 1}, {32, 0}}}, // high-pass
        {2, {{15, 0}, {16, 1}, {23, 1}, {24, 0}}}, // band-pass
        {3, {{15, 1}, {16, 0}, {23, 0}, {24, 1}}}, // band-reject
    };
    s.Slope = 0.0f;
    s.Bandwidth = 0.25f;
    for (const auto& c : cases) {
        s.FilterType = c.Type;
        const auto bins = FilteredSpectrum(s);
        // The listed bins lie on both sides of each edge, so an edge wrong by one bin is caught.
        for (const auto& [bin, gain] : c.Bins)
            EXPECT_EQ(bins[size_t(bin)], gain) << "type " << c.Type << " bin " << bin;
    }
}

TEST(FFTFilter, MultiBandWidthsDoubleFromTheLowLimit)
{
    TFFTSettings s;
    TVORNFFT::InitFFTSettings(s);
    s.FilterType = 4;
    s.HighLimit = 1.0f;
    // Gains start at 2, so a band cannot be mistaken for an untouched bin at 1 or a cleared one at
    // 0.
    for (int b = 0; b < kFFTBandCount; ++b)
        s.BandGains[b] = float(b + 2);
    const auto bins = FilteredSpectrum(s, 512); // a span of 256 bins
    // The widths are 8, 16, 32, 64 and 128 bins, 248 in all, which leaves 8 of the 256 above the
    // last band.
    const int edges[] = {0, 8, 24, 56, 120, 248};
    for (int b = 0; b < 5; ++b)
        for (int k = edges[b]; k < edges[b + 1]; ++k)
            ASSERT_EQ(bins[size_t(k)], float(b + 2)) << "band " << b << " bin " << k;
    for (int k = 248; k < 256; ++k)
        EXPECT_EQ(bins[size_t(k)], 1.0f) << "above the last band";
    // Bin 256 is the first of the upper half, which is cleared in this mode too.
    EXPECT_EQ(bins[256], 0.0f);
}

TEST(FFTFilter, LowPassKeepsTheLowToneAtHalfAmplitude)
{
    auto p = MakeProcessor(256, 0.0f, std::make_unique<TVORNFFTFilter>());
    // Set after MakeProcessor but before the first Process call, so it is in place when the first
    // frame is filtered.
    p->FFTSettings.Cutoff = 0.25f; // bins below 32 of 128
    auto signal = Tone(10, 256, 256 * 20);
    const auto high = Tone(60, 256, 256 * 20);
    // Both tones make whole cycles in a frame, so they sit in bins 10 and 60 without leaking: the
    // first passes, the second is removed.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += high[i];
    {
        tlv_test::RenderScope scope;
        p->Process(signal.data(), 1000);
        for (size_t pos = 1000; pos < signal.size(); pos += 1000)
            p->Process(signal.data() + pos, std::min<int32_t>(1000, int32_t(signal.size() - pos)));
    }
    const auto low = Tone(10, 256, 256 * 20);
    // A real tone is shared equally between a bin and its mirror in the upper half. The filter
    // clears the mirror, so half the amplitude is left. Output lags by one frame of 256, and the
    // check starts one frame after that.
    for (size_t i = 512; i < signal.size(); ++i)
        ASSERT_NEAR(signal[i], 0.5f * low[i - 256], 1e-4) << i;
}

} // namespace
