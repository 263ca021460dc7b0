#pragma once

#include "dsp/stereo_effect.h"

// One second-order section setting three bands at once: the response is the low gain at
// 0 Hz, the high gain at Nyquist and the mid gain at the centre frequency. The centre is
// given at 44.1 kHz and scales with the rate. Coefficients come only from the setters.
class TDSP3BandEQ : public TDSPControl {
public:
    void Process() override;
    void Recalculate() override;
    // One engine block in place.
    void ProcessInPlace(float* Buffer) override;

    void SetFrequency(float Hz);
    void SetHighGain(float Db);
    void SetLowGain(float Db);
    void SetMidGain(float Db);
    void SetWidth(float Value);

    float A1 = 0.0f;
    float A2 = 0.0f;
    float B0 = 0.0f;
    float B1 = 0.0f;
    float B2 = 0.0f;
    float X0 = 0.0f;
    float X1 = 0.0f;
    float X2 = 0.0f;
    float Y1 = 0.0f;
    float Y2 = 0.0f;
    float HighGain = 1.0f;
    float LowGain = 3.0f;
    float MidGain = 2.0f;
    float Frequency = 1000.0f;
    float Width = 0.01f;
    // The centre in hertz at the current rate, after the Nyquist limit.
    float CentreHz = 0.0f;
};

// Stereo equaliser: one three-band section per channel inside the stereo effect frame.
class TVORNEq : public TDSPStereoEffect {
public:
    TVORNEq();

    void SetInfo(TDSPRateInfo& Record) override;
    void ProcessStereo(float* Left, float* Right) override;

    TDSP3BandEQ EqLeft;
    TDSP3BandEQ EqRight;
};
