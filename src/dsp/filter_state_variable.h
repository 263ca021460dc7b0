#pragma once

#include <algorithm>

#include "dsp/filter_base.h"

// Two-pass state-variable filter with a cubic limit on the band state; the mode picks
// low (0), high (1), band (2), notch (3) or peak (4).
class TStateVariableFilter1 : public dsp::TFilterSteps<TStateVariableFilter1, TDSPFilter> {
public:
    TStateVariableFilter1();

    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        if (TunedClock) return StepOnTunedClock(x);
        return RunPasses(InputGain * x);
    }

    float RunPasses(float v)
    {
        float y = 0.0f;
        for (int pass = 0; pass < Passes; ++pass) {
            FlushDenormal(v);
            FlushDenormal(Low);
            Band = Band - 0.001f * Band * Band * Band;
            High = v - Low - Damping * Band;
            Band = Band + f * High;
            Low = Low + f * Band;
            Notch = Low + High;
            Peak = Low - High;
            switch (Mode) {
            case 1:
                y = High;
                break;
            case 2:
                y = Band;
                break;
            case 3:
                y = Notch;
                break;
            case 4:
                y = Peak;
                break;
            default:
                y = Low;
                break;
            }
            v = y;
        }
        return y;
    }

    // The peaking response feeds each pass's output into the next and holds together only with
    // the tuned rate's f: at another rate it steps on a clock of the tuned rate, its input read
    // between samples, its output lifted a little above the peak (for the droop of the cubic
    // that joins the steps) and joined by a Catmull-Rom cubic.
    float StepOnTunedClock(float x)
    {
        ClockPhase += ClockShare;
        while (ClockPhase >= 1.0f) {
            ClockPhase -= 1.0f;
            // The step's instant lies ClockPhase / ClockShare samples back.
            const float back = std::min(ClockPhase / ClockShare, 1.0f);
            Raw[0] = Raw[1];
            Raw[1] = Raw[2];
            Raw[2] = RunPasses(InputGain * (x + (ClockLastInput - x) * back));
            Joined[0] = Joined[1];
            Joined[1] = Joined[2];
            Joined[2] = Joined[3];
            Joined[3] = Raw[1] + ClockEmphasis * (2.0f * Raw[1] - Raw[0] - Raw[2]);
        }
        ClockLastInput = x;
        const float t = ClockPhase;
        const float* y = Joined;
        return y[1] + 0.5f * t *
                          (y[2] - y[0] +
                           t * (2.0f * y[0] - 5.0f * y[1] + 4.0f * y[2] - y[3] + t * (3.0f * (y[1] - y[2]) + y[3] - y[0])));
    }

    float f = 0.0f;
    float g2 = 0.0f;
    float InputGain = 0.0f;
    int16_t Passes = 2;
    float High = 0.0f;
    float Band = 0.0f;
    float Low = 0.0f;
    float Peak = 0.0f;
    float Notch = 0.0f;
    float Damping = 0.0f;
    // The tuned-rate clock of the peaking mode at other rates.
    bool TunedClock = false;
    float ClockShare = 1.0f; // tuned rate over running rate
    float ClockEmphasis = 0.0f;
    float ClockPhase = 0.0f;
    float ClockLastInput = 0.0f;
    float Raw[3] = {};
    float Joined[4] = {};
};

class TStateVariableFilter1LP : public TStateVariableFilter1 {
public:
    TStateVariableFilter1LP();
};

class TStateVariableFilter1HP : public TStateVariableFilter1 {
public:
    TStateVariableFilter1HP();
};

class TStateVariableFilter1BP : public TStateVariableFilter1 {
public:
    TStateVariableFilter1BP();
};

class TStateVariableFilter1NOTCH : public TStateVariableFilter1 {
public:
    TStateVariableFilter1NOTCH();
};

class TStateVariableFilter1PEAKING : public TStateVariableFilter1 {
public:
    TStateVariableFilter1PEAKING();
};

// Second-order notch whose gain is normalised to about 1 away from the notch. The output is
// limited to the 16-bit range; the history keeps the unlimited value.
class TIIRNotchFilter1 : public dsp::TFilterSteps<TIIRNotchFilter1, TDSPFilter> {
public:
    TIIRNotchFilter1();

    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float y0 = (x + x2) * g + c1 * x1 - d1 * y1 - d2 * y2;
        y2 = y1;
        y1 = y0;
        x2 = x1;
        x1 = x;
        LastOutput = y0;
        float y = y0;
        ClampF(y, -32768.0f, 32767.0f);
        return y;
    }

    float c1 = 0.0f;
    float d1 = 0.0f;
    float d2 = 0.0f;
    float CosW = 0.0f;
    float g = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float LastOutput = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
};

// Two-pole resonator; its history survives ClearBuffers.
class TResonatorFilter2 : public dsp::TFilterSteps<TResonatorFilter2, TDSPFilter> {
public:
    TResonatorFilter2();

    void Recalculate() override;

    float Step(float x)
    {
        const float y = a0 * x - b1 * y1 - b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

    float a0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
};
