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
    template <bool Lazy> float ReadAtLoop() const { return LoopAt<Lazy>(LoopPosition, LoopLength); }
    // One tick at the loop position: Body rewrites the sample under it and returns the output;
    // the position then moves on by ReadStep.
    template <bool Lazy, class Body> float AtLoop(Body&& Tick)
    {
        const float y = Tick(EntryToWrite<Lazy>(static_cast<int32_t>(LoopPosition)));
        LoopPosition = dsp::WrapInto(LoopPosition + ReadStep, float(LoopLength));
        return y;
    }
};

class TDSPCombFilter : public dsp::DelayRoutines<TDSPCombFilter, TDSPFbkDelaySetLength> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtWrite<Lazy>([this, X](float& s) {
            const float y = s;
            s = y * Feedback + X;
            return y;
        });
    }
};

// Comb with a one-pole low-pass in its loop.
class TDSPCombFilter2 : public dsp::DelayRoutines<TDSPCombFilter2, TDSPFbkDelaySetLength> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtWrite<Lazy>([this, X](float& s) {
            const float v = dsp::FlushTiny(s);
            FilterState = dsp::FlushTiny(v * DampFactor + FilterState * DampComplement);
            s = FilterState * Feedback + X;
            return v;
        });
    }
};

class TDSPAllPassFilter : public dsp::DelayRoutines<TDSPAllPassFilter, TDSPDelaySetLength> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtWrite<Lazy>([this, X](float& s) {
            const float t = s;
            s = Feedback * t + X;
            return t - Feedback * s;
        });
    }
};

class TDSPAllPassFilter2 : public dsp::DelayRoutines<TDSPAllPassFilter2, TDSPDelaySetLength> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtWrite<Lazy>([this, X](float& s) {
            const float a = s;
            s = X + a * Feedback;
            return a - X;
        });
    }
};

class TDSPCombFilterFrac : public dsp::DelayRoutines<TDSPCombFilterFrac, TDSPFbkDelayBase> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtLoop<Lazy>([this, X](float& s) {
            const float y = dsp::FlushTiny(ReadAtLoop<Lazy>());
            s = dsp::FlushTiny(s * Feedback + X);
            return y;
        });
    }
};

class TDSPCombFilter2Frac : public dsp::DelayRoutines<TDSPCombFilter2Frac, TDSPFbkDelayBase> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtLoop<Lazy>([this, X](float& s) {
            const float v = dsp::FlushTiny(ReadAtLoop<Lazy>());
            FilterState = dsp::FlushTiny(v * DampFactor + FilterState * DampComplement);
            s = FilterState * Feedback + X;
            return v;
        });
    }
};

class TDSPAllPassFilterFrac : public dsp::DelayRoutines<TDSPAllPassFilterFrac, TDSPFbkDelayBase> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtLoop<Lazy>([this, X](float& s) {
            const float t = s;
            s = Feedback * t + X;
            return t - Feedback * ReadAtLoop<Lazy>();
        });
    }
};

class TDSPAllPassFilter2Frac : public dsp::DelayRoutines<TDSPAllPassFilter2Frac, TDSPFbkDelayBase> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtLoop<Lazy>([this, X](float& s) {
            const float b = dsp::FlushTiny(ReadAtLoop<Lazy>());
            s = X + Feedback * b;
            return b - X;
        });
    }
};
