#pragma once

#include "dsp/butterworth_flt32.h"
#include "dsp/filter_base.h"

// Cookbook biquads. The cutoff covers 0..0.245 x rate; resonance and bandwidth become Q,
// bandwidth in octaves or gain; every response ends in Normalize. The intermediate classes
// only compute shared terms: the response that follows normalises once.
class TRBJFilter : public dsp::TRecordBiquadFilter {
public:
    TRBJFilter();

    void Recalculate() override;
    virtual void Normalize();

    // Raw coefficients, kept in double so Normalize loses nothing before the float store.
    double a0 = 0, b0 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    float CutoffScale = 1.0f;
    float CutoffOffset = 0.0f;
    double GainA = 0;
    double W0 = 0;
    double BetaSin = 0;
    double SinW0 = 0;
    double CosW0 = 0;
    double Alpha = 0;
    double Beta = 0;

protected:
    // w0 of the working cutoff with its sine and cosine.
    void SetAngle();
};

// Q-based alpha: Q = 32 x working resonance.
class TRBJFilterLH : public TRBJFilter {
public:
    void Recalculate() override;
};

class TRBJFilterLP : public TRBJFilterLH {
public:
    void Recalculate() override;
};

class TRBJFilterHP : public TRBJFilterLH {
public:
    void Recalculate() override;
};

class TLowLP2 : public TRBJFilterLP {
public:
    TLowLP2();
};

// Bandwidth-based alpha: bandwidth in octaves = working bandwidth x factor.
class TRBJFilterBTP : public TRBJFilter {
public:
    void Recalculate() override;
    float BandwidthFactor = 1.0f;
};

class TRBJFilterBPFS : public TRBJFilterBTP {
public:
    void Recalculate() override;
};

class TRBJFilterBPFP : public TRBJFilterBTP {
public:
    void Recalculate() override;
};

class TRBJFilterNotch : public TRBJFilterBTP {
public:
    TRBJFilterNotch() { BandwidthFactor = 10.0f; }
    void Recalculate() override;
};

class TRBJFilterAPF : public TRBJFilterBTP {
public:
    TRBJFilterAPF() { BandwidthFactor = 10.0f; }
    void Recalculate() override;
};

// Boost only: gain 10^(1.9675 x working resonance) at the cutoff.
class TRBJFilterPeakIngEQ : public TRBJFilter {
public:
    void Recalculate() override;
};

// Gain 16 x working resonance dB, slope the raw bandwidth.
class TRBJFilterShelf : public TRBJFilter {
public:
    void Recalculate() override;
};

class TRBJFilterLowShelf : public TRBJFilterShelf {
public:
    void Recalculate() override;
};

class TRBJFilterHighShelf : public TRBJFilterShelf {
public:
    void Recalculate() override;
};
