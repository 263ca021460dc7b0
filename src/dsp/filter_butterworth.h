#pragma once

#include "dsp/filter_base.h"

// Second-order Butterworth with variable damping (resonance); mode 0 low-pass, 1 high-pass.
// Its in-place render runs through ButterworthFlt32.
class TButterworthFilter1 : public dsp::TRecordBiquadFilter {
public:
    TButterworthFilter1();

    void Recalculate() override;
    void ProcessInputBuffer() override;

    float CutoffOffset = 0.0f;
    float CutoffScale = 1.0f;
};

class TButterworthFilter1LP : public TButterworthFilter1 {};

class TButterworthFilter1HP : public TButterworthFilter1 {
public:
    TButterworthFilter1HP() { Mode = 1; }
};

class TLowLP1 : public TButterworthFilter1LP {
public:
    TLowLP1() { CutoffScale = 0.0625f; }
};

class TLowLP4 : public TButterworthFilter1LP {
public:
    TLowLP4()
    {
        CutoffScale = 0.03125f;
        CutoffOffset = 300.0f;
    }
};

// Bilinear Butterworth biquads. The parent computes nothing and outputs silence.
class TButterworthFilter2 : public dsp::TRecordBiquadFilter {
public:
    TButterworthFilter2();

    float C = 0.0f;
    float D = 0.0f;

protected:
    // The cutoff in Hz at the current rate, kept inside the open band so the tangent of
    // the designs stays finite.
    double DesignFrequency() const;
    // Band width in Hz from the raw bandwidth (kept as the working bandwidth).
    double BandWidthHz();
};

class TButterworthFilter2LP : public TButterworthFilter2 {
public:
    void Recalculate() override;
};

class TButterworthFilter2HP : public TButterworthFilter2 {
public:
    void Recalculate() override;
};

class TButterworthFilter2BP : public TButterworthFilter2 {
public:
    void Recalculate() override;
};

class TButterworthFilter2BR : public TButterworthFilter2 {
public:
    void Recalculate() override;
};
