#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/multi_filter.h"
#include "dsp/stereo_effect.h"

namespace dsp {

// The per-block constants of one curve at one drive.
struct CurveSetup {
    uint8_t Curve = 1;
    float Drive = 0.0f;
    float D2 = 0.0f;
    float W = 0.0f;
    float R = 0.0f;
};
CurveSetup MakeCurveSetup(uint8_t Curve, float Drive);
void ShapeCurve(int32_t Count, const float* Source, float* Destination, const CurveSetup& Setup);

// The distortion curves: Count samples of Source through curve Curve (0 and 17 up are the
// sigmoid) at Drive 0..1 into Destination, which may be Source.
void ShapeCurve(int32_t Count, const float* Source, float* Destination, uint8_t Curve, float Drive);

} // namespace dsp

// Stereo waveshaper: seventeen curves with level tracking, clipping before or after the
// curve, two filters per channel and a surround control that mixes the channels.
class TVORNDistortion : public TDSPStereoEffect {
public:
    enum TrackModes : uint8_t { kTrackNone, kTrackNormalise, kTrackDrive, kTrackRestore };
    enum ClipModes : uint8_t {
        kClipNone,
        kClipMagnitudeBefore,
        kClipMagnitudeAfter,
        kClipSignedBefore,
        kClipSignedAfter
    };

    TVORNDistortion();

    void SetInfo(TDSPRateInfo& Record) override;
    void ProcessStereo(float* Left, float* Right) override;

    void SetSurround(float Value);
    void SetDriveLeft(float Value);
    void SetDriveRight(float Value);
    void SetTrackAmount(float Value);
    void SetTrackMode(int32_t Value) { TrackMode = static_cast<uint8_t>(Value); }
    void SetNegate(bool Value) { Negate = Value; }
    void SetPreFilter(bool Value) { PreFilter = Value; }
    void SetCurveLeft(uint8_t Value) { CurveLeft = Value == 0 ? 1 : Value; }
    void SetCurveRight(uint8_t Value) { CurveRight = Value == 0 ? 1 : Value; }
    void SetClipThreshold(float Value) { ClipThreshold = Value; }
    void SetClipLevel(float Value) { ClipLevel = Value; }
    void SetClipMode(uint8_t Value) { ClipMode = Value; }
    void SetClipType(uint8_t Value) { ClipType = Value; }
    void SetFilterLeft1On(bool Value) { FilterLeft1On = Value; }
    void SetFilterLeft2On(bool Value) { FilterLeft2On = Value; }
    void SetFilterRight1On(bool Value) { FilterRight1On = Value; }
    void SetFilterRight2On(bool Value) { FilterRight2On = Value; }
    // Kept for its callers: the engine's own passes shape in place with their kept constants.
    void ShapeBlock(int32_t Count, const float* Source, float* Destination, uint8_t Curve, float Drive) const;

    float Surround = 0.4f;
    float DriveLeft = 0.0001223f;
    float DriveRight = 0.0600121f;
    float ClipLevel = 0.5f;
    float ClipThreshold = 10.0f;
    float TrackerLeft = 0.0f;
    float TrackerRight = 0.0f;
    float TrackAmount = 0.0f;
    uint8_t TrackMode = kTrackNone;
    uint8_t ClipMode = kClipNone;
    uint8_t ClipType = 0;
    uint8_t CurveLeft = 1;
    uint8_t CurveRight = 1;
    bool PreFilter = false;
    bool Negate = false;
    bool FilterLeft1On = false;
    bool FilterLeft2On = false;
    bool FilterRight1On = false;
    bool FilterRight2On = false;
    TDSPMultiFilter FilterLeft1;
    TDSPMultiFilter FilterLeft2;
    TDSPMultiFilter FilterRight1;
    TDSPMultiFilter FilterRight2;

private:
    // The input gain of a drive and the curve constants, kept while the settings stay.
    struct SideCache {
        float Drive = NAN;
        float Gain = 0.0f;
        dsp::CurveSetup Shape{0, NAN};
    };
    static float DriveGain(SideCache& Cache, float Drive);
    static const dsp::CurveSetup& Shape(SideCache& Cache, uint8_t Curve, float Drive);

    SideCache FCacheLeft;
    SideCache FCacheRight;

    void RunFilters(float* WorkL, float* WorkR);
    void Clip(float* Buffer, int32_t Count) const;
};

