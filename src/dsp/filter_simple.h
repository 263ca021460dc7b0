#pragma once

#include "dsp/filter_base.h"

// Pass-through base of the small smoothing filters. The cutoff 0..16384 sweeps 0..rate/8
// with 10 Hz as the floor; coefficient A holds the smoothing factor k.
class TSimpleFilter : public dsp::TFilterSteps<TSimpleFilter, TDSPFilter> {
public:
    void SetInfo(TDSPRateInfo& Record) override;
    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x) { return x; }

    float HighestFrequency = 0.0f;
    float RadiansPerHz = 0.0f;
    float s = 0.0f;

protected:
    // Smoothing factor of a frequency in Hz, limited to 10 Hz .. rate/8.
    float SmoothingOf(float Hz) const;
};

class TSimpleLP : public dsp::TFilterSteps<TSimpleLP, TSimpleFilter> {
public:
    float Step(float x)
    {
        s = s + (x - s) * CoefA;
        return s;
    }
};

class TSimpleHP : public dsp::TFilterSteps<TSimpleHP, TSimpleFilter> {
public:
    float Step(float x)
    {
        const float d = x - s;
        s = s + d * CoefA;
        return d;
    }
};

// Passes everything and stores parameters as given.
class TDummyFilter : public TSimpleFilter {
public:
    void Recalculate() override {}
    void ProcessInPlace(float* Buffer) override {}
    void SetBandwidth(float Value) override { FBandwidth = Value; }
    void SetResonance(float Value) override { FResonance = Value; }
    void SetCutoff(float Value) override { FCutoff = Value; }
};

// Adds a damping feedback (coefficient B); the cutoff is read in Hz directly.
class TSimpleFilter2 : public TSimpleFilter {
public:
    void Recalculate() override;
    void ClearBuffers() override;

    float s2 = 0.0f;
};

class TSimpleLP2Pole : public dsp::TFilterSteps<TSimpleLP2Pole, TSimpleFilter2> {
public:
    float Step(float x)
    {
        const float d = s + CoefA * (x - (s * CoefB + s2));
        const float e = s2 + CoefA * d;
        s2 = e;
        s = d;
        return e;
    }
};

// A 1..6 Hz smoother blended with the input, then a second low-pass, times 30.
class TSimple1F2Pole : public dsp::TFilterSteps<TSimple1F2Pole, TSimpleFilter> {
public:
    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        s = s + (x - s) * k1;
        const float t = s * DryWeight + x * InputMix;
        s2 = s2 + (t - s2) * k2;
        return OutputGain * s2;
    }

    float InputMix = 0.0f;
    float DryWeight = 0.0f;
    float k1 = 0.0f;
    float k2 = 0.0f;
    float OutputGain = 0.0f;
    float s2 = 0.0f;
};

// First-order section y = c0 x + c1 x1 - d1 y1; the base outputs 0.
class TPoleFilter : public dsp::TFilterSteps<TPoleFilter, TDSPFilter> {
public:
    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float y = c0 * x + c1 * x1 - d1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    float p = 0.0f;
    float c0 = 0.0f;
    float c1 = 0.0f;
    float d1 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

class TPoleDCBlockFilter : public TPoleFilter {
public:
    void Recalculate() override;
};

class TPoleAllpassFilter : public TPoleFilter {
public:
    void Recalculate() override;
};

// Three-pole colouring of white noise into pink; the cutoff scales the outer poles' inputs.
class TPinkNoiseFilter : public dsp::TFilterSteps<TPinkNoiseFilter, TDSPFilter> {
public:
    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float D = WorkingCutoff;
        b0 = 0.99765f * b0 + 0.0990460f * D * x;
        b1 = 0.96300f * b1 + 0.2965164f * x;
        b2 = 0.57000f * b2 + 1.0526913f * D * x;
        return b0 + b1 + b2 + 0.1848f * x;
    }

    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

// Base of two resonant two-pole filters; working resonance 1..255.
class TCFilterX : public TDSPFilter {
public:
    TCFilterX();

    void Process() override {}
    void Recalculate() override {}
    void ClearBuffers() override;

    float History[6] = {}; // y1, y2, x1, x2
    float Coefs[6] = {};   // c0..c4
    float ClipLevel = 0.0f;
};

class TCFilterXBP : public dsp::TFilterSteps<TCFilterXBP, TCFilterX> {
public:
    void Recalculate() override;

    float Step(float x)
    {
        const float y = Coefs[0] * x + Coefs[1] * History[0] + Coefs[2] * History[1];
        History[1] = History[0];
        History[0] = y;
        return y;
    }
};

// Overdriven two-pole filter whose pole radius may exceed 1; the clip keeps it bounded and
// the clipped value enters the history.
class TCFilterXPhaser : public dsp::TFilterSteps<TCFilterXPhaser, TCFilterX> {
public:
    void Recalculate() override;

    float Step(float x)
    {
        float y = Coefs[0] * x + Coefs[1] * History[2] + Coefs[2] * History[3] + Coefs[3] * History[0] +
                  Coefs[4] * History[1];
        ClampF(y, -ClipLevel, ClipLevel);
        History[3] = History[2];
        History[2] = x;
        History[1] = History[0];
        History[0] = y;
        return y;
    }
};
