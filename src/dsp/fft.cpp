#include "dsp/fft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fftw3.h>

#include "dsp/fftw_split_plans.h"
#include "dsp/fftw_wisdom.h"
#include "foundation/conversions.h"

namespace {

constexpr int32_t kMaxFFTSize = 32768;
static_assert(kMaxFFTSize == 1 << dsp::kMaxFFTBits);

// The recurrence that turns a stage's twiddle factor: two sines per stage, in double.
struct Rotation {
    float alpha, beta;
};

Rotation StageRotation(float Angle, int32_t M)
{
    const double theta = double(Angle) / M;
    const double s = std::sin(0.5 * theta);
    return {float(2.0 * s * s), float(std::sin(theta))};
}

void Rotate(float& Wr, float& Wi, Rotation R)
{
    const float r = Wr;
    Wr = Wr - (Wr * R.alpha + Wi * R.beta);
    Wi = Wi - (Wi * R.alpha - r * R.beta);
}

// Scatters the input into bit-reversed order, then combines stages of growing size with the
// twiddle factor rotated by the recurrence. Any angle; at +-2 pi the stages read the same
// factors from RecurrenceTables.
void Radix2Recurrence(int32_t N, int32_t Bits, const int32_t* Reversal, const float* RealIn, const float* ImagIn,
                      float* RealOut, float* ImagOut, float Angle)
{
    // A bit reversal is its own inverse: each slot fetches its source, so the writes go in order.
    for (int32_t j = 0; j < N; ++j) {
        const int32_t i = Reversal ? Reversal[j] : BitReverse(j, Bits);
        RealOut[j] = RealIn[i];
        ImagOut[j] = ImagIn ? ImagIn[i] : 0.0f;
    }
    for (int32_t m = 2; m <= N; m *= 2) {
        const int32_t half = m / 2;
        const Rotation rotation = StageRotation(Angle, m);
        float wr = 1.0f;
        float wi = 0.0f;
        for (int32_t k = 0; k < half; ++k) {
            for (int32_t i = k; i < N; i += m) {
                const int32_t j = i + half;
                const float tr = wr * RealOut[j] - wi * ImagOut[j];
                const float ti = wr * ImagOut[j] + wi * RealOut[j];
                RealOut[j] = RealOut[i] - tr;
                ImagOut[j] = ImagOut[i] - ti;
                RealOut[i] += tr;
                ImagOut[i] += ti;
            }
            Rotate(wr, wi, rotation);
        }
    }
}

// The recurrence's factors of every stage at +-2 pi (half size h at [h, 2h)), made by the same
// float steps, and the 15-bit reversal of each index: with them a stage runs its butterflies
// in order of memory, and gives the recurrence's samples to the bit.
struct RecurrenceTables {
    RecurrenceTables()
    {
        for (int32_t i = 0; i < kMaxFFTSize; ++i)
            Reversal[size_t(i)] = uint16_t(BitReverse(i, dsp::kMaxFFTBits));
        for (int inverse = 0; inverse < 2; ++inverse) {
            const float angle = inverse ? kFFTInverseAngle : kFFTForwardAngle;
            Re[inverse].resize(size_t(kMaxFFTSize));
            Im[inverse].resize(size_t(kMaxFFTSize));
            for (int32_t h = 1; h < kMaxFFTSize; h *= 2) {
                const Rotation rotation = StageRotation(angle, 2 * h);
                float wr = 1.0f, wi = 0.0f;
                for (int32_t k = 0; k < h; ++k) {
                    Re[inverse][size_t(h + k)] = wr;
                    Im[inverse][size_t(h + k)] = wi;
                    Rotate(wr, wi, rotation);
                }
            }
        }
    }
    std::vector<float> Re[2], Im[2];
    std::array<uint16_t, kMaxFFTSize> Reversal{};
};

const RecurrenceTables& Recurrence()
{
    static const RecurrenceTables t;
    return t;
}

void Radix2RecurrenceTable(int32_t N, int32_t Bits, const float* RealIn, const float* ImagIn, float* RealOut,
                           float* ImagOut, bool Inverse)
{
    const RecurrenceTables& t = Recurrence();
    const int32_t shift = dsp::kMaxFFTBits - Bits;
    for (int32_t j = 0; j < N; ++j) {
        const int32_t i = t.Reversal[size_t(j)] >> shift;
        RealOut[j] = RealIn[i];
        ImagOut[j] = ImagIn ? ImagIn[i] : 0.0f;
    }
    const float* tableRe = t.Re[Inverse].data();
    const float* tableIm = t.Im[Inverse].data();
    for (int32_t half = 1; half < N; half *= 2) {
        const float* wRe = tableRe + half;
        const float* wIm = tableIm + half;
        for (int32_t g = 0; g < N; g += 2 * half) {
            float* ar = RealOut + g;
            float* ai = ImagOut + g;
            float* br = ar + half;
            float* bi = ai + half;
            for (int32_t k = 0; k < half; ++k) {
                const float tr = wRe[k] * br[k] - wIm[k] * bi[k];
                const float ti = wRe[k] * bi[k] + wIm[k] * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
}

// The transforms at +-2 pi run on FFTW's split-array interface, out of place. Every plan is made
// once, before the first transform, from the wisdom kept beside this file, else with
// FFTW_ESTIMATE: neither runs trials, so the same plan (and the same last bits) comes out in
// every process. A plan serves any arrays of its alignment, so a call only picks one; the tests
// run them on arrays apart by any distance. FFTW's transform sums with e^(-2 pi i nk/N);
// swapping real and imaginary parts on both sides gives the +2 pi one.
class FFTWPlans {
public:
    FFTWPlans()
    {
        fftwf_make_planner_thread_safe();
        fftwf_import_wisdom_from_string(kFFTWWisdom);
        zeros_ = fftwf_alloc_real(size_t(kMaxFFTSize));
        std::fill_n(zeros_, kMaxFFTSize, 0.0f);
        dsp::PlanSplitTransforms([&](int32_t bits, int unaligned, auto plan) {
            fftwf_plan wise = plan(FFTW_ESTIMATE | FFTW_WISDOM_ONLY);
            plans_[bits][unaligned] = wise ? wise : plan(FFTW_ESTIMATE);
        });
        alignedOffset_ = fftwf_alignment_of(zeros_);
    }
    // Plans live as long as the process: freeing them at exit would race FFTW's own clean-up.
    FFTWPlans(const FFTWPlans&) = delete;
    FFTWPlans& operator=(const FFTWPlans&) = delete;

    // A null imaginary input reads as zeros.
    void Run(int32_t Bits, const float* Ri, const float* Ii, float* Ro, float* Io) const
    {
        // FFTW takes its input through non-const pointers but leaves it alone out of place.
        auto* ri = const_cast<float*>(Ri ? Ri : zeros_);
        auto* ii = const_cast<float*>(Ii ? Ii : zeros_);
        const bool aligned = fftwf_alignment_of(ri) == alignedOffset_ && fftwf_alignment_of(ii) == alignedOffset_ &&
                             fftwf_alignment_of(Ro) == alignedOffset_ && fftwf_alignment_of(Io) == alignedOffset_;
        fftwf_execute_split_dft(plans_[Bits][aligned ? 0 : 1], ri, ii, Ro, Io);
    }

private:
    fftwf_plan plans_[dsp::kMaxFFTBits + 1][2] = {};
    float* zeros_ = nullptr;
    int alignedOffset_ = 0;
};

const FFTWPlans& Plans()
{
    static const FFTWPlans p;
    return p;
}

void PlannedTransform(int32_t Bits, const float* RealIn, const float* ImagIn, float* Re, float* Im, bool Inverse)
{
    if (Inverse)
        Plans().Run(Bits, RealIn, ImagIn, Re, Im);
    else
        Plans().Run(Bits, ImagIn, RealIn, Im, Re);
}

void Radix2(int32_t N, int32_t Bits, const int32_t* Reversal, const float* RealIn, const float* ImagIn, float* RealOut,
            float* ImagOut, float Angle)
{
    if (Angle == kFFTForwardAngle)
        PlannedTransform(Bits, RealIn, ImagIn, RealOut, ImagOut, false);
    else if (Angle == kFFTInverseAngle)
        PlannedTransform(Bits, RealIn, ImagIn, RealOut, ImagOut, true);
    else
        Radix2Recurrence(N, Bits, Reversal, RealIn, ImagIn, RealOut, ImagOut, Angle);
}

int32_t Wrap(int32_t Pos) { return Pos >= TVORNFFT::RingSize ? Pos - TVORNFFT::RingSize : Pos; }
int32_t WrapBack(int32_t Pos) { return Pos < 0 ? Pos + TVORNFFT::RingSize : Pos; }

// The largest power of two from 2 to the processor's limit that is not above Size.
int32_t FittingSize(int32_t Size)
{
    int32_t n = 2;
    while (n * 2 <= std::min(Size, TVORNFFT::kMaxSize))
        n *= 2;
    return n;
}

} // namespace

bool IsFFTSize(int32_t N) { return N >= 2 && N <= kMaxFFTSize && (N & (N - 1)) == 0; }

int32_t LowestSetBit(uint16_t N)
{
    if (N == 0) return 0;
    int32_t bit = 0;
    while (!(N & (1u << bit)))
        ++bit;
    return bit;
}

int32_t BitReverse(int32_t Value, int32_t Bits)
{
    int32_t r = 0;
    for (int32_t b = 0; b < Bits; ++b) {
        r = (r << 1) | (Value & 1);
        Value >>= 1;
    }
    return r;
}

bool Fourier(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut, float Angle)
{
    if (!IsFFTSize(N)) return false;
    FourierBits(N, LowestSetBit(uint16_t(N)), RealIn, ImagIn, RealOut, ImagOut, Angle);
    return true;
}

void FourierBits(int32_t N, int32_t Bits, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut,
                 float Angle)
{
    Radix2(N, Bits, nullptr, RealIn, ImagIn, RealOut, ImagOut, Angle);
}

void FourierBitsByRecurrence(int32_t N, int32_t Bits, const float* RealIn, const float* ImagIn, float* RealOut,
                             float* ImagOut, float Angle)
{
    if (Angle == kFFTForwardAngle || Angle == kFFTInverseAngle)
        Radix2RecurrenceTable(N, Bits, RealIn, ImagIn, RealOut, ImagOut, Angle == kFFTInverseAngle);
    else
        Radix2Recurrence(N, Bits, nullptr, RealIn, ImagIn, RealOut, ImagOut, Angle);
}

void PrepareFFTTables()
{
    Plans();
    Recurrence();
}

bool FFT(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut)
{
    return Fourier(N, RealIn, ImagIn, RealOut, ImagOut, kFFTForwardAngle);
}

bool InverseFFT(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut)
{
    if (!Fourier(N, RealIn, ImagIn, RealOut, ImagOut, kFFTInverseAngle)) return false;
    // 1/N is exact for a power of two, so this equals dividing by N.
    const float scale = 1.0f / float(N);
    for (int32_t i = 0; i < N; ++i) {
        RealOut[i] *= scale;
        ImagOut[i] *= scale;
    }
    return true;
}

// ---- streaming processor ----

TVORNFFT::TVORNFFT()
{
    PrepareFFTTables(); // made here, where allocating is fine, not in a block
    InitFFTSettings(FFTSettings);
    SetupPending = ReallocPending = true;
    Setup();
}

void TVORNFFT::InitFFTSettings(TFFTSettings& Settings)
{
    Settings.Angle = kFFTInverseAngle;
    Settings.Enabled = false;
    Settings.BandCount = 5;
    std::fill(std::begin(Settings.BandGainMods), std::end(Settings.BandGainMods), 0.0f);
    Settings.CutoffMod = Settings.SlopeMod = Settings.BandwidthMod = 0.0f;
    Settings.LowLimitMod = Settings.HighLimitMod = 0.0f;
}

void TVORNFFT::SetChanged(bool Realloc)
{
    SetupPending = true;
    if (!Realloc) return;
    ReallocPending = true;
    // Frames are allocated at the largest size, so a later size change needs no memory.
    if (Settings->Enabled && !Allocated()) {
        TFrames f = MakeFrames();
        SwapFrames(f);
    } else if (!Settings->Enabled && Allocated()) {
        TFrames none;
        SwapFrames(none);
    }
}

TVORNFFT::TFrames TVORNFFT::MakeFrames()
{
    TFrames f;
    f.InputRing.assign(size_t(RingSize), 0.0f);
    f.OutputRing.assign(size_t(RingSize), 0.0f);
    for (auto* v : {&f.RealIn, &f.RealOut, &f.ImagIn, &f.ImagOut, &f.Window})
        v->assign(size_t(kMaxSize), 0.0f);
    f.BitReversal.assign(size_t(kMaxSize), 0);
    return f;
}

void TVORNFFT::SwapFrames(TFrames& F)
{
    InputRing.swap(F.InputRing);
    OutputRing.swap(F.OutputRing);
    RealIn.swap(F.RealIn);
    RealOut.swap(F.RealOut);
    ImagIn.swap(F.ImagIn);
    ImagOut.swap(F.ImagOut);
    Window.swap(F.Window);
    BitReversal.swap(F.BitReversal);
    Restart();
}

void TVORNFFT::ResetPositions()
{
    InputWritePos = FrameReadPos = Pending = 0;
    OutputReadPos = 0;
    OutputWritePos = Size;
}

void TVORNFFT::Clear()
{
    std::fill(InputRing.begin(), InputRing.end(), 0.0f);
    std::fill(OutputRing.begin(), OutputRing.end(), 0.0f);
    ResetPositions();
}

void TVORNFFT::Setup()
{
    // Sizes that do not fit the rings are clamped rather than trusted.
    if (Settings->Size != FittingSize(Settings->Size)) Settings->Size = FittingSize(Settings->Size);
    Size = Settings->Size;
    Hop = std::clamp(RoundF((1.0f - Settings->OverlapFraction) * float(Size)), Size / 2, Size);
    Overlap = Size - Hop;
    Scale = 1.0f / float(Size);
    const bool realloc = ReallocPending;
    SetupPending = ReallocPending = false;
    if (!Settings->Enabled || !Allocated()) return;
    if (realloc) Clear();
    Bits = LowestSetBit(uint16_t(Size));
    for (int32_t i = 0; i < Size; ++i)
        BitReversal[size_t(i)] = BitReverse(i, Bits);
    for (int32_t j = 0; j < Size; ++j)
        Window[size_t(j)] = 1.0f;
    for (int32_t j = 0; j < Overlap; ++j)
        Window[size_t(j)] = Window[size_t(Size - 1 - j)] = float(j) / float(Overlap);
}

void TVORNFFT::Transform(const float* Re, const float* Im, float* OutRe, float* OutIm, float Angle)
{
    Settings->Angle = Angle;
    Radix2(Size, Bits, BitReversal.data(), Re, Im, OutRe, OutIm, Settings->Angle);
}

void TVORNFFT::Process(float* Buffer, int32_t Count)
{
    if (SetupPending) Setup();
    if (!Settings->Enabled || !Allocated()) return;
    for (int32_t done = 0; done < Count; done += kMaxCount)
        ProcessChunk(Buffer + done, std::min(kMaxCount, Count - done));
}

void TVORNFFT::ProcessChunk(float* Buffer, int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i) {
        InputRing[size_t(InputWritePos)] = Buffer[i];
        InputWritePos = Wrap(InputWritePos + 1);
    }
    Pending += Count;
    const int32_t n = Size;
    while (Pending >= n) {
        for (int32_t j = 0; j < n; ++j) {
            RealIn[size_t(j)] = InputRing[size_t(FrameReadPos)];
            FrameReadPos = Wrap(FrameReadPos + 1);
        }
        std::fill_n(ImagIn.begin(), n, 0.0f);
        std::fill_n(RealOut.begin(), n, 0.0f);
        std::fill_n(ImagOut.begin(), n, 0.0f);
        FrameReadPos = WrapBack(FrameReadPos - Overlap);
        Transform(RealIn.data(), ImagIn.data(), RealOut.data(), ImagOut.data(), kFFTForwardAngle);
        ProcessSpectrum();
        Transform(RealOut.data(), ImagOut.data(), RealIn.data(), ImagIn.data(), kFFTInverseAngle);
        for (int32_t j = 0; j < n; ++j) {
            OutputRing[size_t(OutputWritePos)] += RealIn[size_t(j)] * Scale * Window[size_t(j)];
            OutputWritePos = Wrap(OutputWritePos + 1);
        }
        OutputWritePos = WrapBack(OutputWritePos - Overlap);
        Pending -= Hop;
    }
    for (int32_t i = 0; i < Count; ++i) {
        Buffer[i] = OutputRing[size_t(OutputReadPos)];
        OutputRing[size_t(OutputReadPos)] = 0.0f;
        OutputReadPos = Wrap(OutputReadPos + 1);
    }
}

// ---- spectral filter ----

void TVORNFFTFilter::ScaleBins(int32_t From, int32_t To, float Gain)
{
    From = std::clamp(From, 0, Size);
    To = std::clamp(To, 0, Size);
    for (int32_t k = From; k < To; ++k) {
        RealOut[size_t(k)] *= Gain;
        ImagOut[size_t(k)] *= Gain;
    }
}

// Bins fall linearly by S over the range.
void TVORNFFTFilter::Tilt(int32_t From, int32_t To, float S)
{
    const int32_t length = To - From;
    if (length <= 0 || S == 0.0f) return;
    const float step = S / float(length);
    for (int32_t j = 0; j < length; ++j)
        ScaleBins(From + j, From + j + 1, 1.0f - float(j) * step);
}

// The first half of the range climbs from 1 - S to 1.
void TVORNFFTFilter::Rise(int32_t From, int32_t To, float S)
{
    const int32_t length = To - From;
    if (length <= 0) return;
    for (int32_t j = 0; j < length; ++j) {
        const float t = float(j) / float(length);
        if (t >= 0.5f) break;
        ScaleBins(From + j, From + j + 1, (1.0f - S) + 2.0f * t * S);
    }
}

void TVORNFFTFilter::ProcessSpectrum()
{
    const TFFTSettings& p = *Settings;
    const auto unit = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    const int32_t half = Size / 2;
    const float c = unit((p.Cutoff + p.CutoffOffset) * (1.0f + p.CutoffMod));
    const float s = unit(p.Slope * (1.0f + p.SlopeMod));
    const float low = unit(p.LowLimit * (1.0f + p.LowLimitMod));
    const float high = unit(p.HighLimit * (1.0f + p.HighLimitMod));
    const int32_t b0 = RoundF(low * float(half));
    const int32_t b1 = std::min(b0 + RoundF(high * float(half)), half);
    const int32_t span = b1 - b0;
    ScaleBins(0, b0, 0.0f);
    ScaleBins(b1, Size, 0.0f);
    const int32_t e = b0 + RoundF(float(span) * (p.FilterType == 0 ? c : p.Cutoff));
    const int32_t f = e + RoundF(float(span) * p.Bandwidth);
    switch (p.FilterType) {
    case 0:
        Tilt(b0, e, s);
        ScaleBins(e, b1, 0.0f);
        break;
    case 1:
        Tilt(e, b1, s);
        ScaleBins(b0, e, 0.0f);
        break;
    case 2:
        ScaleBins(b0, e, 0.0f);
        Rise(e, f, s);
        ScaleBins(f, b1, 0.0f);
        break;
    case 3:
        Tilt(b0, e, s);
        Tilt(e, b1, s);
        ScaleBins(e, f, 0.0f);
        break;
    case 4: {
        const int32_t bands = std::clamp<int32_t>(p.BandCount, 0, kFFTBandCount);
        float width = std::ldexp(1.0f, -bands);
        int32_t start = b0;
        for (int32_t b = 0; b < bands; ++b) {
            const int32_t end = RoundF(float(span) * width + float(start));
            Rise(start, end, s);
            ScaleBins(start, end, (1.0f + p.BandGainMods[b]) * p.BandGains[b]);
            start = end;
            width *= 2.0f;
        }
        break;
    }
    default:
        break;
    }
}
