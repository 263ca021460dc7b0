#pragma once

#include "dsp/filter_base.h"

// Cheap recursive filters whose coefficients come from p = 1 - cutoff / 22050 at 44.1 kHz; at
// other rates their poles move so that the corners keep their hertz. p is kept in coefficient A,
// the cutoff in Hz in the working cutoff.
class TDSPOnePoleFilter : public TDSPFilter {
public:
    void Recalculate() override;
    void ClearBuffers() override;
    // The memory of From, a filter of the same settings.
    void CopyVoiceState(const TDSPOnePoleFilter& From)
    {
        y1 = From.y1, y2 = From.y2, y3 = From.y3, y4 = From.y4, x1 = From.x1, x2 = From.x2;
        InputValue = From.InputValue;
        OutputValue = From.OutputValue;
    }
    // A pole worked out at 44.1 kHz, at the running rate.
    float Pole(float TunedPole) const;

    float y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    float x1 = 0, x2 = 0;
    float a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
};

// Weighs the input by p and the previous output by 1 - p.
class TDSPOnePoleFilterLP : public dsp::TFilterSteps<TDSPOnePoleFilterLP, TDSPOnePoleFilter> {
public:
    void Recalculate() override;
    float Step(float x) { return a0 * x + b1 * OutputValue; }
};

class TDSPOnePoleFilterHP : public dsp::TFilterSteps<TDSPOnePoleFilterHP, TDSPOnePoleFilter> {
public:
    void Recalculate() override;
    float Step(float x)
    {
        const float y = a0 * x + a1 * x1 + b1 * OutputValue;
        x1 = x;
        return y;
    }
};

// Four identical one-pole low-passes. Run as four stages rather than one fourth-order
// recursion: near p = 1 the folded float coefficients put the poles outside the unit circle
// and the output runs away to infinity, while the stages have the same response and stay
// stable. y1..y4 hold the stage outputs; a0..b4 keep the folded coefficients.
class TDSPOnePoleFilterLP4 : public dsp::TFilterSteps<TDSPOnePoleFilterLP4, TDSPOnePoleFilter> {
public:
    void Recalculate() override;
    float Step(float x)
    {
        y1 = StageGain * x + StagePole * y1;
        y2 = StageGain * y1 + StagePole * y2;
        y3 = StageGain * y2 + StagePole * y3;
        y4 = StageGain * y3 + StagePole * y4;
        return y4;
    }

    float StagePole = 0.0f; // p at 44.1 kHz
    float StageGain = 0.0f; // 1 - the pole
};

// Two-pole band base: pole radius R from the bandwidth, C from the cutoff over the rate.
class TDSPOnePoleFilterB : public dsp::TFilterSteps<TDSPOnePoleFilterB, TDSPOnePoleFilter> {
public:
    void Recalculate() override;
    float Step(float x)
    {
        const float y = a0 * x + a1 * x1 + a2 * x2 + b1 * y1 + b2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    float K = 0.0f;
    float R = 0.0f;

protected:
    float C = 0.0f;
};

class TDSPOnePoleFilterBP : public TDSPOnePoleFilterB {
public:
    void Recalculate() override;
};

class TDSPOnePoleFilterBR : public TDSPOnePoleFilterB {
public:
    void Recalculate() override;
};
