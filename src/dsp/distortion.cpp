/*
 * Shapes a stereo block with a choice of distortion curves and mixes the result with the dry
 * input. MakeCurveSetup does the costly maths once per curve and drive, and ShapeCurve applies it
 * to each sample. ProcessStereo copies the input with gain into work buffers, optionally tracks
 * its level, then filters, clips and shapes there in the order the settings ask for. Left and
 * Right stay untouched until the final mix, which still needs them as the dry signal. Each channel
 * has its own cache, so unchanged settings are not computed again.
 */
#include "dsp/distortion.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/fast_atan.h"
#include "dsp/float4.h"
#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

// Division by a set-up value: by its reciprocal, and by zero gives zero.
float Reciprocal(float T) { return T == 0.0f ? 0.0f : 1.0f / T; }

// Each sample is read before the same index is written, so Src and Dst may be the same buffer.
template <class F> void Map(int32_t Count, const float* Src, float* Dst, F Fn)
{
    for (int32_t i = 0; i < Count; ++i)
        Dst[i] = Fn(Src[i]);
}

} // namespace

CurveSetup MakeCurveSetup(uint8_t Curve, float d)
{
    CurveSetup c;
    c.Curve = Curve;
    c.Drive = d;
    c.D2 = d * d;
    const float d2 = c.D2;
    const float d3 = d2 * d;
    float& w = c.W;
    float& r = c.R;
    switch (Curve) {
    case 1:
        // The clip point falls from 1 at drive 0 to 1/256 at drive 1. At drive 0.5 it is 0.25 and
        // r is 4, so 0.1 becomes 0.4 and 0.3 becomes 1.
        w = std::exp2(-8.0f * d2);
        r = Reciprocal(w);
        break;
    case 2:
        // The small offset keeps w above zero at drive 0, where the curve is then almost a
        // straight line. Below a quarter turn the sine has not peaked at x = 1, so r lifts that
        // point to 1.
        w = 32.0f * d3 + 0.0001f;
        r = Reciprocal(w < 1.57f ? std::sin(w) : 1.0f);
        break;
    case 3:
        w = 32.0f * d2 + 0.0001f;
        r = Reciprocal(w < 1.0f ? std::sin(w) + 0.1f : 1.1f);
        break;
    case 4:
        // w is the step of a quantiser, and the offset keeps its reciprocal finite at drive 0.
        w = d2 + 0.000001f;
        r = 1.0f / w;
        break;
    case 5:
        // w runs from 0.001 to about 999, and r brings the curve to about 1 at x = 1 for any
        // drive.
        w = std::pow(10.0f, 3.0f * d2) - 1.0f + 0.001f;
        r = Reciprocal(std::atan(w));
        break;
    case 6:
        w = 32.0f * d3 + 0.0001f;
        r = Reciprocal(w < 1.0f ? std::sin(w) : 1.0f);
        break;
    case 7: w = std::pow(5.0f, d2) - 1.0f + 0.5f; break;
    case 8:
    case 9: w = std::exp2(-8.0f * d2); break;
    case 10:
        w = 30.0f * d3 + 0.001f;
        r = Reciprocal(w < 0.3f ? w : 1.0f);
        break;
    case 11:
        w = 32.0f * d3 + 0.0001f;
        r = Reciprocal(w < 1.0f ? w * (w + 1.0f) * 0.5f : 1.0f);
        break;
    // The dead zone grows from 0 to 63/64; at drive 0.5 it is 7/64, about 0.11.
    case 12: w = (std::exp2(6.0f * d) - 1.0f) / 64.0f; break;
    // These three curves work from Drive and D2 alone, so W and R stay 0.
    case 13:
    case 14:
    case 15: break;
    case 16:
        w = 20.0f * d3 + 0.0001f;
        r = w < 1.0f ? 1.0f / w : 1.0f;
        break;
    default:
        w = 80.0f * d2 * d3 + 0.0001f;
        // Past w = 10 the sigmoid is practically at its limit of 0.5, so r becomes 2 without an
        // exp that grows with w.
        r = Reciprocal(w > 10.0f ? 0.5f : 0.5f - 1.0f / (std::exp(w) + 1.0f));
        break;
    }
    return c;
}

void ShapeCurve(int32_t Count, const float* Src, float* Dst, uint8_t Curve, float d)
{
    // The constants are worked out on each call here; a caller with steady settings saves that by
    // keeping a CurveSetup.
    ShapeCurve(Count, Src, Dst, MakeCurveSetup(Curve, d));
}

void ShapeCurve(int32_t Count, const float* Src, float* Dst, const CurveSetup& Setup)
{
    const float d = Setup.Drive;
    const float d2 = Setup.D2;
    const float w = Setup.W;
    const float r = Setup.R;
    switch (Setup.Curve) {
    case 1:
        Map(Count, Src, Dst, [=](float x) { return std::fabs(x) > w ? (x < 0.0f ? -1.0f : 1.0f) : x * r; });
        break;
    case 2: Map(Count, Src, Dst, [=](float x) { return std::sin(w * x) * r; }); break;
    case 3: Map(Count, Src, Dst, [=](float x) { return std::sin(x * (0.1f + w - w * x)) * r; }); break;
    // Rounds to the nearest multiple of w: with w near 0.25, an input of 0.3 gives about 0.25.
    case 4: Map(Count, Src, Dst, [=](float x) { return w * std::floor(x * r + 0.5f); }); break;
    case 5:
        Lanes(Count, [=](auto L, int32_t i) { L.Put(Dst + i, FastAtan(w * L.Get(Src + i)) * r); });
        break;
    // The arcsine of a sine is a triangle wave that folds back at 1.57: w * x = 2 gives about
    // 1.14.
    case 6: Map(Count, Src, Dst, [=](float x) { return std::asin(std::sin(w * x)) * r; }); break;
    case 7:
        Map(Count, Src, Dst, [=](float x) {
            // Wraps into a sawtooth of about ±0.8. The factor just below 1 matters at drive 0,
            // where w is 0.5: x = 1 gives 0.49995 and stays on the ramp instead of jumping to the
            // negative end.
            const float u = w * x * 0.9999f;
            return (u - std::floor(u + 0.5f)) * 1.6f;
        });
        break;
    case 8: Map(Count, Src, Dst, [=](float x) { return x < -w ? -w : 2.0f * x; }); break;
    case 9: Map(Count, Src, Dst, [=](float x) { return x > w ? w : 2.0f * x; }); break;
    case 10:
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            // The cubic is zero at both -2 and 1, so cutting to silence outside that range makes
            // no jump.
            return u > -2.0f && u < 1.0f ? u * (1.0f - u) * (u + 2.0f) * r : 0.0f;
        });
        break;
    case 11:
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            // The parabola reaches -2 at u = -1 and -1 at u = 1.618034, so with r at 1 it meets
            // the two flat ends without a step.
            if (u > -1.0f && u < 1.618034f) return u * (1.0f - u) * r;
            return u > 0.0f ? -1.0f : -2.0f;
        });
        break;
    case 12:
        Map(Count, Src, Dst, [=](float x) {
            if (std::fabs(x) <= w) return 0.0f;
            // Subtracting the threshold makes the output start from 0 at the edge of the dead
            // zone, with no jump.
            return x >= 0.0f ? x - w : x + w;
        });
        break;
    case 13:
        Map(Count, Src, Dst, [=](float x) { return std::fabs(x) <= 1.0f - d ? d2 * x : 4.0f * d * x * x; });
        break;
    case 14:
        Map(Count, Src, Dst, [=](float x) {
            const float u = 1.2f * x;
            const float y = u >= d ? 2.0f * d * u : -d * u;
            return y < -1.5f ? -2.0f : y;
        });
        break;
    case 15:
        Map(Count, Src, Dst, [=](float x) {
            const float c = std::fabs(x) <= 1.0f - d ? x * x * x : d * x * std::fabs(x);
            return std::fabs(c) <= 3.0f * d ? c : 0.1f * c;
        });
        break;
    case 16:
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            if (std::fabs(u) >= 1.0f) return 0.0f;
            return std::min(3.0f * (u - u * u * u) * r, 10.0f);
        });
        break;
    default:
        Map(Count, Src, Dst, [=](float x) {
            // Keeps exp from overflowing; at 10 the sigmoid is already within 0.00005 of its
            // limit.
            const float u = std::clamp(w * x, -10.0f, 10.0f);
            return (0.5f - 1.0f / (std::exp(u) + 1.0f)) * r;
        });
        break;
    }
}

} // namespace dsp

TVORNDistortion::TVORNDistortion()
{
    for (TDSPMultiFilter* f : {&FilterLeft1, &FilterLeft2, &FilterRight1, &FilterRight2})
        f->FollowSharedInfo();
}

void TVORNDistortion::SetInfo(TDSPRateInfo& Record)
{
    TDSPStereoEffect::SetInfo(Record);
    TrackerLeft = 0.0f;
    TrackerRight = 0.0f;
    for (TDSPMultiFilter* f : {&FilterLeft1, &FilterLeft2, &FilterRight1, &FilterRight2})
        f->SetInfo(*Info);
}

void TVORNDistortion::SetSurround(float Value) { Surround = std::clamp(Value, 0.0f, 1.0f); }
void TVORNDistortion::SetDriveLeft(float Value) { DriveLeft = std::clamp(Value, 0.0f, 1.0f); }
void TVORNDistortion::SetDriveRight(float Value) { DriveRight = std::clamp(Value, 0.0f, 1.0f); }
void TVORNDistortion::SetTrackAmount(float Value) { TrackAmount = std::clamp(Value, 0.0f, 1.0f); }

void TVORNDistortion::ShapeBlock(int32_t Count, const float* Source, float* Destination, uint8_t Curve,
                                 float Drive) const
{
    dsp::ShapeCurve(Count, Source, Destination, Curve, Drive);
}

namespace {

// Bit equality, so a cached value is only reused for the very same setting (-0 and NaN too).
bool Same(float A, float B) { return std::bit_cast<uint32_t>(A) == std::bit_cast<uint32_t>(B); }

} // namespace

float TVORNDistortion::DriveGain(SideCache& Cache, float Drive)
{
    if (!Same(Cache.Drive, Drive)) {
        Cache.Drive = Drive;
        // The gain is 1 at a drive of 32/127, about 0.67 at 0 and 3.33 at 1. The cached drive
        // starts as NaN, so an ordinary first setting fills the cache.
        Cache.Gain = std::pow(5.0f, (Drive * 127.0f - 32.0f) / 127.0f);
    }
    return Cache.Gain;
}

const dsp::CurveSetup& TVORNDistortion::Shape(SideCache& Cache, uint8_t Curve, float Drive)
{
    // Shape has its own drive because level tracking can scale the one used for the curve, while
    // the gain still follows the plain setting. The returned reference changes with the next
    // refill of the same cache.
    if (Cache.Shape.Curve != Curve || !Same(Cache.Shape.Drive, Drive)) Cache.Shape = dsp::MakeCurveSetup(Curve, Drive);
    return Cache.Shape;
}

void TVORNDistortion::RunFilters(float* WorkL, float* WorkR)
{
    // The two filters of a channel run in series, the second on the output of the first.
    if (FilterLeft1On) FilterLeft1.ProcessInPlace(WorkL);
    if (FilterLeft2On) FilterLeft2.ProcessInPlace(WorkL);
    if (FilterRight1On) FilterRight1.ProcessInPlace(WorkR);
    if (FilterRight2On) FilterRight2.ProcessInPlace(WorkR);
}

void TVORNDistortion::Clip(float* Buffer, int32_t Count) const
{
    // Threshold and level are independent: with 0.8 and 0.5, an input of 0.9 drops to 0.5. For
    // -0.9 the signed modes give -0.5, the magnitude modes +0.5.
    const bool signedClip = ClipMode == kClipSignedBefore || ClipMode == kClipSignedAfter;
    for (int32_t i = 0; i < Count; ++i) {
        const float x = Buffer[i];
        if (signedClip) {
            if (x > ClipThreshold)
                Buffer[i] = ClipLevel;
            else if (x < -ClipThreshold)
                Buffer[i] = -ClipLevel;
        } else if (std::fabs(x) > ClipThreshold) {
            Buffer[i] = ClipLevel;
        }
    }
}

void TVORNDistortion::ProcessStereo(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    float* wl = WorkLeft.Data();
    float* wr = WorkRight.Data();
    // Without work buffers for the block, the input passes through unchanged.
    if (!wl || !wr || WorkLeft.Samples() < n) return;
    const float* z = DenormalTable;
    float gl = DriveGain(FCacheLeft, DriveLeft);
    float gr = DriveGain(FCacheRight, DriveRight);
    // Turning the gain round mirrors the wave going into the curve, which matters for the lopsided
    // curves; the dry signal keeps its sign.
    if (Negate) {
        gl = -gl;
        gr = -gr;
    }
    gl *= InputLevel;
    gr *= InputLevel;

    const bool tracking = TrackMode == kTrackNormalise || TrackMode == kTrackDrive || TrackMode == kTrackRestore;
    float gainL = 1.0f;
    float gainR = 1.0f;
    if (tracking) {
        float sumL = 0.0f;
        float sumR = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float a = Left[i] + z[i];
            const float b = Right[i] + z[i];
            wl[i] = a * gl;
            wr[i] = b * gr;
            // The level is summed before the drive gain, so turning up the drive does not change
            // what the tracker sees.
            sumL += std::fabs(a);
            sumR += std::fabs(b);
        }
        // Half of the old value remains after each block: from zero, a steady 0.8 gives 0.4, then
        // 0.6.
        TrackerLeft = (sumL * InvSamplesPerMs + TrackerLeft) * 0.5f;
        TrackerRight = (sumR * InvSamplesPerMs + TrackerRight) * 0.5f;
        // Near silence the reciprocal would pass 1000 and blow up noise, so it is taken as 0.
        const float rawL = TrackerLeft > 0.001f ? 1.0f / TrackerLeft : 0.0f;
        const float rawR = TrackerRight > 0.001f ? 1.0f / TrackerRight : 0.0f;
        // Blends between no correction and full correction: a tracker of 0.25 gives a reciprocal
        // of 4, and at an amount of 0.5 a gain of 2.5.
        gainL = (1.0f - TrackAmount) + rawL * TrackAmount;
        gainR = (1.0f - TrackAmount) + rawR * TrackAmount;
    } else {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const dsp::Float4 zi = dsp::Load4(z + i);
            dsp::Store4(wl + i, (dsp::Load4(Left + i) + zi) * gl);
            dsp::Store4(wr + i, (dsp::Load4(Right + i) + zi) * gr);
        }
        for (; i < n; ++i) {
            wl[i] = (Left[i] + z[i]) * gl;
            wr[i] = (Right[i] + z[i]) * gr;
        }
    }
    // Local copies, so that tracking can scale the drive for this block, even past 1, without
    // changing the settings.
    float driveL = DriveLeft;
    float driveR = DriveRight;
    if (TrackMode == kTrackNormalise || TrackMode == kTrackRestore) {
        for (int32_t i = 0; i < n; ++i) {
            wl[i] *= gainL;
            wr[i] *= gainR;
        }
    } else if (TrackMode == kTrackDrive) {
        driveL *= gainL;
        driveR *= gainR;
    }
    if (PreFilter) RunFilters(wl, wr);
    if (ClipMode == kClipMagnitudeBefore || ClipMode == kClipSignedBefore) {
        Clip(wl, n);
        Clip(wr, n);
    }
    dsp::ShapeCurve(n, wl, wl, Shape(FCacheLeft, CurveLeft, driveL));
    dsp::ShapeCurve(n, wr, wr, Shape(FCacheRight, CurveRight, driveR));
    if (ClipMode == kClipMagnitudeAfter || ClipMode == kClipSignedAfter) {
        Clip(wl, n);
        Clip(wr, n);
    }
    if (!PreFilter) RunFilters(wl, wr);
    // Undoes the normalising after the curve, so the curve sees an even level while the output
    // follows the input again. A gain of 0 has no inverse and gives silence.
    if (TrackMode == kTrackRestore) {
        const float il = gainL == 0.0f ? 0.0f : 1.0f / gainL;
        const float ir = gainR == 0.0f ? 0.0f : 1.0f / gainR;
        for (int32_t i = 0; i < n; ++i) {
            wl[i] *= il;
            wr[i] *= ir;
        }
    }
    // Surround 0 keeps the channels apart, 0.5 makes both the same and 1 swaps them. The outputs
    // come in holding the dry samples, and the same code serves four lanes or a single sample.
    auto mix = [&](auto a, auto b, auto& outL, auto& outR) {
        const auto l = a + (b - a) * Surround;
        const auto r = b + (a - b) * Surround;
        outL = l * WetLeft + outL * DryLeft;
        outR = r * WetRight + outR * DryRight;
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        dsp::Float4 outL = dsp::Load4(Left + i);
        dsp::Float4 outR = dsp::Load4(Right + i);
        mix(dsp::Load4(wl + i), dsp::Load4(wr + i), outL, outR);
        dsp::Store4(Left + i, outL);
        dsp::Store4(Right + i, outR);
    }
    // Takes the samples left over from the groups of four: for a block of 10, the last two.
    for (; i < n; ++i)
        mix(wl[i], wr[i], Left[i], Right[i]);
}
