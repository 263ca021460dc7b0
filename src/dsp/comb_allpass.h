#pragma once

#include "dsp/delay_lines.h"

// Parent of the integer combs.
class TDSPFbkDelaySetLength : public dsp::DelayRoutines<TDSPFbkDelaySetLength, TDSPDelaySetLength> {};

// Parent of the fractional combs and all-passes: a loop of floor(delay) + 1 samples.
class TDSPFbkDelayBase : public dsp::DelayRoutines<TDSPFbkDelayBase, TDSPDelaySetLength> {
public:
    TDSPFbkDelayBase() { SetDelay(DelaySetting); }
    void SetDelay(float Units) override;

protected:
    // The loop index under the position and the interpolated sample there.
    float ReadAtLoop() const { return dsp::ReadLoop(Buffer.data(), LoopPosition, LoopLength); }
    int32_t LoopIndex() const { return static_cast<int32_t>(LoopPosition); }
    void AdvanceLoopPosition() { LoopPosition = dsp::WrapInto(LoopPosition + ReadStep, float(LoopLength)); }
};

class TDSPCombFilter : public dsp::DelayRoutines<TDSPCombFilter, TDSPFbkDelaySetLength> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        int32_t w = WritePosition;
        const float y = s[w];
        s[w] = y * Feedback + X;
        AdvanceLoop(w);
        WritePosition = w;
        return y;
    }
};

// Comb with a one-pole low-pass in its loop.
class TDSPCombFilter2 : public dsp::DelayRoutines<TDSPCombFilter2, TDSPFbkDelaySetLength> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        int32_t w = WritePosition;
        const float v = dsp::FlushTiny(s[w]);
        FilterState = dsp::FlushTiny(v * DampFactor + FilterState * DampComplement);
        s[w] = FilterState * Feedback + X;
        AdvanceLoop(w);
        WritePosition = w;
        return v;
    }
};

class TDSPAllPassFilter : public dsp::DelayRoutines<TDSPAllPassFilter, TDSPDelaySetLength> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        int32_t w = WritePosition;
        const float t = s[w];
        s[w] = Feedback * t + X;
        const float y = t - Feedback * s[w];
        AdvanceLoop(w);
        WritePosition = w;
        return y;
    }
};

class TDSPAllPassFilter2 : public dsp::DelayRoutines<TDSPAllPassFilter2, TDSPDelaySetLength> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        int32_t w = WritePosition;
        const float a = s[w];
        s[w] = X + a * Feedback;
        AdvanceLoop(w);
        WritePosition = w;
        return a - X;
    }
};

class TDSPCombFilterFrac : public dsp::DelayRoutines<TDSPCombFilterFrac, TDSPFbkDelayBase> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        const int32_t k = LoopIndex();
        const float y = dsp::FlushTiny(ReadAtLoop());
        s[k] = dsp::FlushTiny(s[k] * Feedback + X);
        AdvanceLoopPosition();
        return y;
    }
};

class TDSPCombFilter2Frac : public dsp::DelayRoutines<TDSPCombFilter2Frac, TDSPFbkDelayBase> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        const int32_t k = LoopIndex();
        const float v = dsp::FlushTiny(ReadAtLoop());
        FilterState = dsp::FlushTiny(v * DampFactor + FilterState * DampComplement);
        s[k] = FilterState * Feedback + X;
        AdvanceLoopPosition();
        return v;
    }
};

class TDSPAllPassFilterFrac : public dsp::DelayRoutines<TDSPAllPassFilterFrac, TDSPFbkDelayBase> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        const int32_t k = LoopIndex();
        const float t = s[k];
        s[k] = Feedback * t + X;
        const float y = t - Feedback * ReadAtLoop();
        AdvanceLoopPosition();
        return y;
    }
};

class TDSPAllPassFilter2Frac : public dsp::DelayRoutines<TDSPAllPassFilter2Frac, TDSPFbkDelayBase> {
public:
    float Step(float X)
    {
        float* s = Buffer.data();
        const int32_t k = LoopIndex();
        const float b = dsp::FlushTiny(ReadAtLoop());
        s[k] = X + Feedback * b;
        AdvanceLoopPosition();
        return b - X;
    }
};
