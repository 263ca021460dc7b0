/*
 * BuildTable writes one cycle of a waveform into the caller's buffer, runs finishing steps over it
 * and passes the result to the kernel record. The source kind decides whether the cycle is
 * captured, copied, rendered from an image or made by a callback. A flag records whether the
 * buffer was refilled, because the finishing steps work in place and would otherwise be applied
 * again to finished data. SelectTable then picks the built, harmonics or string-loop table, and
 * the phases are fitted to the chosen length.
 */
#include "cards/pam/pam_table_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cards/pam/pam_osc.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/picture_source.h"
#include "dsp/wavetable_oscillators.h"
#include "foundation/conversions.h"

namespace pam {

namespace {

// Linear interpolation of T (N entries) at Y, the neighbour of the last entry being the first.
inline float ReadWrapped(const float* T, int32_t N, float Y)
{
    // Y must lie in [0, N). With N = 4 and Y = 3.5, i is 3 and j is 0, giving the midpoint of the
    // last and first entries.
    const int32_t i = FloorIndex(Y);
    const int32_t j = i + 1 >= N ? 0 : i + 1;
    return T[i] + (T[j] - T[i]) * (Y - float(i));
}

// N entries of T read at steps of N / 256 into Out's 256 entries.
void ResampleTo256(const float* T, int32_t N, float* Out)
{
    const float step = float(N) / float(kShapeLength);
    float y = 0.0f;
    for (int32_t k = 0; k < kShapeLength; ++k) {
        Out[k] = ReadWrapped(T, N, y);
        y += step;
        // One subtraction is enough, as a step of N / 256 is always shorter than the table.
        if (y >= float(N)) y -= float(N);
    }
}

// One cycle of the capture oscillator's wave; the length, or 0 without an oscillator.
int32_t Capture(TDSPOscillator& Osc, int32_t Wave, float* T, int32_t Capacity, float* Scratch)
{
    Osc.SetWaveform(float(Wave));
    auto* table = dynamic_cast<TDSPTableOscillator*>(Osc.Oscillator);
    // A table oscillator already holds its cycle, so it is resampled directly instead of being
    // run. T needs room for kShapeLength entries here, since Capacity limits only the rendered
    // path below.
    if (table && table->Table && table->CycleLength > 0) {
        ResampleTo256(table->Table, table->CycleLength, Scratch);
        std::memcpy(T, Scratch, sizeof(float) * kShapeLength);
        return kShapeLength;
    }
    Osc.ResetPhase();
    Osc.SetAmplitude(1.0f);
    Osc.SetPitch(36.0f);
    // One cycle of note 36 on the 10 kHz clock.
    const float step = 6.875f * std::exp2(39.0f / 12.0f) / 10000.0f;
    // The step is about 0.00654, so a full cycle takes 153 samples unless Capacity ends it sooner.
    int32_t count = 0;
    for (float j = 0.0f; j < 1.0f && count < Capacity; j += step) {
        Osc.Process();
        T[count++] = Osc.OutputValue;
    }
    return count;
}

int32_t ClampRounded(float Length, int32_t Low, int32_t High)
{
    // Clamping before rounding keeps huge values out of the integer conversion, and a NaN or
    // infinity becomes Low.
    const float c = std::clamp(std::isfinite(Length) ? Length : float(Low), float(Low), float(High));
    return std::clamp(FastRound(c), Low, High);
}

} // namespace

void SmoothTable(float* T, int32_t N, int32_t Passes)
{
    // Each pair keeps its sum, so the table's mean stays the same. The pairs overlap and run in
    // place: one pass turns {4, 0, 0} into {3, 0.75, 0.25}, and the closing pair of last and first
    // makes it {2.3125, 0.75, 0.9375}.
    if (N < 2) return;
    for (int32_t p = 0; p < Passes; ++p) {
        for (int32_t i = 0; i + 1 < N; ++i) {
            const float a = T[i], b = T[i + 1];
            T[i] = 0.75f * a + 0.25f * b;
            T[i + 1] = 0.25f * a + 0.75f * b;
        }
        const float last = T[N - 1], first = T[0];
        T[N - 1] = 0.75f * last + 0.25f * first;
        T[0] = 0.25f * last + 0.75f * first;
    }
}

void SelectTable(const TTableBuildInput& In, TTableState& S)
{
    const bool harmonics = In.HarmonicsMode >= 1 && S.HarmonicsBuilt && S.Harmonics;
    if (harmonics) {
        S.SourceTable = S.Harmonics;
        S.SourceLength = S.HarmonicsLength;
    } else {
        // SourceLength is not set here; BuildTable stores it when no harmonics table was made.
        S.SourceTable = S.Built;
    }
    TKernelState& k = *S.Kernel;
    if (!In.WGEnabled || !S.StringLoop || S.StringLoopLength < 2) {
        k.Table = S.SourceTable;
        k.Length = S.SourceLength;
        return;
    }
    float length = In.StringLength + 128.0f * (In.StringLengthMod + In.StringLenTrack);
    // The negated test also catches NaN. The length ends up at most StringLoopLength: with a loop
    // of 512, a request for 600 becomes 511 and then 512 entries, while 100.4 gives 101.
    if (!(length >= 2.0f)) length = 2.0f;
    if (length >= float(S.StringLoopLength)) length = float(S.StringLoopLength - 1);
    k.Table = S.StringLoop;
    k.Length = FloorIndex(length + 1.0f);
}

bool BuildTable(const TTableBuildInput& In, TTableState& S, const TTableGenerators& G)
{
    const int32_t oldLength = S.Kernel->Length;
    float* t = S.Built;
    const int32_t cap = S.Capacity;
    int32_t& L = S.BuiltLength;
    bool built = false;
    auto zeros = [&] {
        std::fill(t, t + kShapeLength, 0.0f);
        L = kShapeLength;
        built = true;
    };

    switch (In.Source) {
    case kXStatic:
    case kXFree:
        // An unchanged wave and kind leave the finished table alone, so built stays false and the
        // steps below skip it.
        if (S.CaptureOsc && (In.XWave != S.CapturedWave || In.Source != S.CapturedKind || In.CaptureForced)) {
            const int32_t n = Capture(*S.CaptureOsc, In.XWave, t, cap, S.Scratch);
            if (n > 0) {
                L = n;
                built = true;
            }
            S.CapturedWave = In.XWave;
            S.CapturedKind = In.Source;
        }
        break;
    case kShape:
        if (In.Shape)
            std::memcpy(t, In.Shape, sizeof(float) * kShapeLength);
        else
            std::fill(t, t + kShapeLength, 0.0f);
        L = kShapeLength;
        built = true;
        break;
    case kPAM:
        if (In.PAMPeakCount < 2) {
            zeros();
        } else if (G.PAMPeaks) {
            // The callback's length is forced into 2..cap, which requires a capacity of at least
            // 2.
            L = std::clamp(G.PAMPeaks(G.Owner, t, cap), 2, cap);
            built = true;
        }
        break;
    case kDynamic:
        if (G.DynamicShape) {
            const float length = In.DynVWSLen + 128.0f * (In.DynVWSLenMod + In.DynLenTrack);
            // A modulation of 0.5 adds 64 entries, so a setting of 256 gives 320.
            L = ClampRounded(length, 4, cap - 1);
            G.DynamicShape(G.Owner, t, L);
            built = true;
        }
        break;
    case kImage:
        if (!In.Image || !S.ImageScan) {
            zeros();
        } else {
            L = ClampRounded(In.ImgWaveLen + 128.0f * (In.ImgWaveLenMod + In.ImgWaveLenTrack), 2, cap);
            TImageScanState& scan = *S.ImageScan;
            scan.SampleCount = L;
            scan.AdvanceMod = In.ImgSpeedMod;
            scan.StepMod = In.ImgReadSpeedMod;
            scan.RedWeight = In.ImgRed;
            scan.GreenWeight = In.ImgGreen;
            scan.BlueWeight = In.ImgBlue;
            scan.ColourMode = uint32_t(In.ImgMode);
            scan.WaveMode = In.ImgFunc;
            In.Image->RenderScan(scan, t);
            built = true;
        }
        break;
    case kSamplerVWS:
        if (G.SamplerCapture) {
            L = std::clamp(G.SamplerCapture(G.Owner, t, cap), 2, cap);
            built = true;
        }
        break;
    default:
        break;
    }

    if (built && In.Mirror > 0.002f) {
        // The tail never passes the capacity (nor mirrors more than the table holds).
        const int32_t r = std::min({RoundF(float(L) * In.Mirror), L, cap - L});
        // With L = 256 and Mirror = 0.5, 128 entries are appended in reverse, starting with a
        // repeat of entry 255, and L becomes 384. A capacity of 300 would cut the tail to 44.
        if (r > 2) {
            for (int32_t i = 0; i < r; ++i)
                t[L + i] = t[L - 1 - i];
            L += r;
        }
    }
    // A nonzero ForceLen256 keeps the table at its own length; only without it is another length
    // resampled to 256.
    if (L == kShapeLength || In.ForceLen256 || !built) {
        if (built && In.PAMDCAdjust != 0.0f)
            for (int32_t i = 0; i < L; ++i)
                t[i] += In.PAMDCAdjust;
    } else {
        // Scratch is needed because writing into t directly would overwrite entries still to be
        // read.
        ResampleTo256(t, L, S.Scratch);
        for (int32_t i = 0; i < kShapeLength; ++i)
            t[i] = S.Scratch[i] + In.PAMDCAdjust;
        L = kShapeLength;
    }
    // The offset is already in the table and counts towards the peak. A silent table is skipped to
    // avoid dividing by zero.
    if (built && In.Normalize && L > 0) {
        float peak = 0.0f;
        for (int32_t i = 0; i < L; ++i)
            peak = std::max(peak, std::fabs(t[i]));
        if (peak != 0.0f)
            for (int32_t i = 0; i < L; ++i)
                t[i] /= peak;
    }
    if (built && In.SmoothFactor > 0 && L > 0) SmoothTable(t, L, In.SmoothFactor);
    // A table that is itself the shape is left out, as it would be multiplied by itself. The index
    // mask relies on kShapeLength being a power of two: with L = 512, entry 511 reads at 255.5,
    // between shape entries 255 and 0.
    if (built && In.UseShape && In.Source != kShape && In.Shape && L > 0) {
        const float step = float(kShapeLength) / float(L);
        for (int32_t i = 0; i < L; ++i) {
            const float y = float(i) * step;
            const int32_t a = FloorIndex(y);
            const float sa = In.Shape[a & (kShapeLength - 1)], sb = In.Shape[(a + 1) & (kShapeLength - 1)];
            t[i] *= sa + (sb - sa) * (y - float(a));
        }
    }
    S.HarmonicsBuilt = false;
    // This runs even when the table was not refilled, and a successful callback must set
    // SourceLength and HarmonicsLength itself.
    if (In.HarmonicsMode > 0 && In.HarmonicsMapHasValues && G.Harmonics) S.HarmonicsBuilt = G.Harmonics(G.Owner, S);
    if (!S.HarmonicsBuilt) S.SourceLength = S.HarmonicsLength = L;

    SelectTable(In, S);
    TKernelState& k = *S.Kernel;
    const float n = float(k.Length);
    k.PhaseOffset = n * In.Phase;
    // A Phase of 1 would point one past the end, so it is moved to the last entry.
    if (k.PhaseOffset >= n) k.PhaseOffset = n - 1.0f;
    // The running phase may lie beyond a table that has just become shorter.
    if (S.MainPhase && k.Length > 0) *S.MainPhase = WrapIntoTable(*S.MainPhase, n);
    return k.Length != oldLength;
}

} // namespace pam
