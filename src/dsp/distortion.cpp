#include "dsp/distortion.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

// Division by a set-up value: by its reciprocal, and by zero gives zero.
float Reciprocal(float T) { return T == 0.0f ? 0.0f : 1.0f / T; }

template <class F> void Map(int32_t Count, const float* Src, float* Dst, F Fn)
{
    for (int32_t i = 0; i < Count; ++i)
        Dst[i] = Fn(Src[i]);
}

} // namespace

void ShapeCurve(int32_t Count, const float* Src, float* Dst, uint8_t Curve, float d)
{
    const float d2 = d * d;
    const float d3 = d2 * d;
    switch (Curve) {
    case 1: {
        const float w = std::exp2(-8.0f * d2);
        const float r = Reciprocal(w);
        Map(Count, Src, Dst, [=](float x) { return std::fabs(x) > w ? (x < 0.0f ? -1.0f : 1.0f) : x * r; });
        break;
    }
    case 2: {
        const float w = 32.0f * d3 + 0.0001f;
        const float r = Reciprocal(w < 1.57f ? std::sin(w) : 1.0f);
        Map(Count, Src, Dst, [=](float x) { return std::sin(w * x) * r; });
        break;
    }
    case 3: {
        const float w = 32.0f * d2 + 0.0001f;
        const float r = Reciprocal(w < 1.0f ? std::sin(w) + 0.1f : 1.1f);
        Map(Count, Src, Dst, [=](float x) { return std::sin(x * (0.1f + w - w * x)) * r; });
        break;
    }
    case 4: {
        const float w = d2 + 0.000001f;
        const float r = 1.0f / w;
        Map(Count, Src, Dst, [=](float x) { return w * std::floor(x * r + 0.5f); });
        break;
    }
    case 5: {
        const float w = std::pow(10.0f, 3.0f * d2) - 1.0f + 0.001f;
        const float r = Reciprocal(std::atan(w));
        Map(Count, Src, Dst, [=](float x) { return std::atan(w * x) * r; });
        break;
    }
    case 6: {
        const float w = 32.0f * d3 + 0.0001f;
        const float r = Reciprocal(w < 1.0f ? std::sin(w) : 1.0f);
        Map(Count, Src, Dst, [=](float x) { return std::asin(std::sin(w * x)) * r; });
        break;
    }
    case 7: {
        const float w = std::pow(5.0f, d2) - 1.0f + 0.5f;
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x * 0.9999f;
            return (u - std::floor(u + 0.5f)) * 1.6f;
        });
        break;
    }
    case 8: {
        const float w = std::exp2(-8.0f * d2);
        Map(Count, Src, Dst, [=](float x) { return x < -w ? -w : 2.0f * x; });
        break;
    }
    case 9: {
        const float w = std::exp2(-8.0f * d2);
        Map(Count, Src, Dst, [=](float x) { return x > w ? w : 2.0f * x; });
        break;
    }
    case 10: {
        const float w = 30.0f * d3 + 0.001f;
        const float r = Reciprocal(w < 0.3f ? w : 1.0f);
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            return u > -2.0f && u < 1.0f ? u * (1.0f - u) * (u + 2.0f) * r : 0.0f;
        });
        break;
    }
    case 11: {
        const float w = 32.0f * d3 + 0.0001f;
        const float r = Reciprocal(w < 1.0f ? w * (w + 1.0f) * 0.5f : 1.0f);
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            if (u > -1.0f && u < 1.618034f) return u * (1.0f - u) * r;
            return u > 0.0f ? -1.0f : -2.0f;
        });
        break;
    }
    case 12: {
        const float w = (std::exp2(6.0f * d) - 1.0f) / 64.0f;
        Map(Count, Src, Dst, [=](float x) {
            if (std::fabs(x) <= w) return 0.0f;
            return x >= 0.0f ? x - w : x + w;
        });
        break;
    }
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
    case 16: {
        const float w = 20.0f * d3 + 0.0001f;
        const float r = w < 1.0f ? 1.0f / w : 1.0f;
        Map(Count, Src, Dst, [=](float x) {
            const float u = w * x;
            if (std::fabs(u) >= 1.0f) return 0.0f;
            return std::min(3.0f * (u - u * u * u) * r, 10.0f);
        });
        break;
    }
    default: {
        const float w = 80.0f * d2 * d3 + 0.0001f;
        const float r = Reciprocal(w > 10.0f ? 0.5f : 0.5f - 1.0f / (std::exp(w) + 1.0f));
        Map(Count, Src, Dst, [=](float x) {
            const float u = std::clamp(w * x, -10.0f, 10.0f);
            return (0.5f - 1.0f / (std::exp(u) + 1.0f)) * r;
        });
        break;
    }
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

void TVORNDistortion::RunFilters(float* WorkL, float* WorkR)
{
    if (FilterLeft1On) FilterLeft1.ProcessInPlace(WorkL);
    if (FilterLeft2On) FilterLeft2.ProcessInPlace(WorkL);
    if (FilterRight1On) FilterRight1.ProcessInPlace(WorkR);
    if (FilterRight2On) FilterRight2.ProcessInPlace(WorkR);
}

void TVORNDistortion::Clip(float* Buffer, int32_t Count) const
{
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
    if (!wl || !wr || WorkLeft.Samples() < n) return;
    const float* z = DenormalTable;
    float gl = std::pow(5.0f, (DriveLeft * 127.0f - 32.0f) / 127.0f);
    float gr = std::pow(5.0f, (DriveRight * 127.0f - 32.0f) / 127.0f);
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
            sumL += std::fabs(a);
            sumR += std::fabs(b);
        }
        TrackerLeft = (sumL * InvSamplesPerMs + TrackerLeft) * 0.5f;
        TrackerRight = (sumR * InvSamplesPerMs + TrackerRight) * 0.5f;
        const float rawL = TrackerLeft > 0.001f ? 1.0f / TrackerLeft : 0.0f;
        const float rawR = TrackerRight > 0.001f ? 1.0f / TrackerRight : 0.0f;
        gainL = (1.0f - TrackAmount) + rawL * TrackAmount;
        gainR = (1.0f - TrackAmount) + rawR * TrackAmount;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            wl[i] = (Left[i] + z[i]) * gl;
            wr[i] = (Right[i] + z[i]) * gr;
        }
    }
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
    ShapeBlock(n, wl, wl, CurveLeft, driveL);
    ShapeBlock(n, wr, wr, CurveRight, driveR);
    if (ClipMode == kClipMagnitudeAfter || ClipMode == kClipSignedAfter) {
        Clip(wl, n);
        Clip(wr, n);
    }
    if (!PreFilter) RunFilters(wl, wr);
    if (TrackMode == kTrackRestore) {
        const float il = gainL == 0.0f ? 0.0f : 1.0f / gainL;
        const float ir = gainR == 0.0f ? 0.0f : 1.0f / gainR;
        for (int32_t i = 0; i < n; ++i) {
            wl[i] *= il;
            wr[i] *= ir;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const float l = wl[i] + (wr[i] - wl[i]) * Surround;
        const float r = wr[i] + (wl[i] - wr[i]) * Surround;
        Left[i] = l * WetLeft + Left[i] * DryLeft;
        Right[i] = r * WetRight + Right[i] * DryRight;
    }
}
