#pragma once

#include "dsp/filter_base.h"

// Direct-form biquad designed from analogue prototypes through one bilinear transform.
// Its output is guarded: near-zero values become 0, runaway ones stop at +-900000.
class TBiquadFilter1Base : public dsp::TFilterSteps<TBiquadFilter1Base, TDSPFilter> {
public:
    TBiquadFilter1Base();

    void SetInfo(TDSPRateInfo& Record) override;
    void ClearBuffers() override;

    float Step(float x)
    {
        float v = c0 * x + c1 * x1 + c2 * x2 - d1 * y1 - d2 * y2;
        if (v >= -kQuiet && v <= kQuiet) v = 0.0f;
        if (v > kLimit)
            v = kLimit;
        else if (!(v >= -kLimit)) // NaN included
            v = -kLimit;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = v;
        return v;
    }

    virtual float PrewarpTan(float F);
    virtual float PrewarpCot(float F);
    // Run coefficients of H(s) = (d s^2 + e s + f) / (a s^2 + b s + c); the history stays.
    virtual void SetBilinear(double a, double b, double c, double d, double e, double f);
    virtual void DesignLowShelf(float R, float G, float Q, float F);
    virtual void DesignHighShelf(float R, float G, float Q, float F);
    virtual void DesignPeak(float P, float R, float G, float Q, float F);
    virtual void DesignLowPass1(float F);
    virtual void DesignHighPass1(float F);
    virtual void DesignShelf1(float F);
    virtual void DesignAllPass1(float F);
    virtual void DesignAllPass2(float X, float F);
    virtual void DesignBandPass(float R, float W, float F);
    virtual void DesignNotch(float F);
    virtual void DesignIntegrator();
    // Both need |X| >= 1.
    virtual void DesignLowPass2(float X, float F);
    virtual void DesignHighPass2(float X, float F);

    float FormantScale = 0.0f;
    float HighestDesignFrequency = 0.0f;
    float d1 = 0, d2 = 0, c0 = 0, c1 = 0, c2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static constexpr float kQuiet = 0.00001f;
    static constexpr float kLimit = 900000.0f;

protected:
    // c := min(cutoff, 16384) / 22050, after the working resonance.
    double NormalisedCutoff();
    // One formant peak gliding along the vowel line that ends at Peak.
    void DesignVowel(float Peak, float GainDivisor, float QDivisor);

private:
    void SetShelf(double t, double G, double Q, bool High);
};

class TBiquadFilter1 : public TBiquadFilter1Base {};

class TBiquadFilter14PoleEQ1 : public TBiquadFilter1 {
public:
    void Recalculate() override;
};

class TBiquadFilter14PoleEQ2 : public TBiquadFilter1 {
public:
    void Recalculate() override;
};

class TBiquadFilter14PoleLP : public TBiquadFilter1 {
public:
    void Recalculate() override;
};

class TBiquadFilter1Vocal1 : public TBiquadFilter1 {
public:
    TBiquadFilter1Vocal1() { ResonanceHigh = 6000.0f; }
    void Recalculate() override;
};

class TBiquadFilter1Vocal2 : public TBiquadFilter1 {
public:
    TBiquadFilter1Vocal2() { ResonanceHigh = 5000.0f; }
    void Recalculate() override;
};

// Two straight segments joined at x = 120: L at 0, M at 120, then on toward P at 240.
float FormantCurve(float P, float M, float L, float x);
