#pragma once

#include <cmath>

#include "dsp/fast_tanh.h"
#include "dsp/float4.h"
#include "dsp/filter_base.h"

// Four one-pole stages with 0.3 feed-forward and resonance feedback. Coefficient A holds f,
// coefficient B the feedback.
class T24DBResonantLPFilter1 : public dsp::TFilterSteps<T24DBResonantLPFilter1, TDSPFilter> {
public:
    T24DBResonantLPFilter1();

    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float v = (x - CoefB * y4) * InputGain;
        y1 = v + 0.3f * x1 + OneMinusF * y1;
        x1 = v;
        y2 = y1 + 0.3f * x2 + OneMinusF * y2;
        x2 = y1;
        y3 = y2 + 0.3f * x3 + OneMinusF * y3;
        x3 = y2;
        y4 = y3 + 0.3f * x4 + OneMinusF * y4;
        x4 = y3;
        return y4;
    }

    float F2 = 0.0f;
    float F4 = 0.0f;
    float InputGain = 0.0f;
    float OneMinusF = 0.0f;
    float y1 = 0, x1 = 0, y2 = 0, x2 = 0, y3 = 0, x3 = 0, y4 = 0, x4 = 0;
};

// Four-stage ladder with a cubic soft clip on the last stage. Mode 0 low-pass, 1 high-pass,
// 2 band-pass; coefficient A holds the pole coefficient, coefficient B the feedback k.
class T24DBResonantFilter2 : public dsp::TFilterSteps<T24DBResonantFilter2, TDSPFilter> {
public:
    T24DBResonantFilter2();

    void Recalculate() override;
    void ClearBuffers() override;
    // The memory of From, a filter of the same settings.
    void CopyVoiceState(const T24DBResonantFilter2& From)
    {
        b0 = From.b0, b1 = From.b1, b2 = From.b2, b3 = From.b3, b4 = From.b4, t1 = From.t1, t2 = From.t2;
        InputValue = From.InputValue;
        OutputValue = From.OutputValue;
    }

    float Step(float x)
    {
        const float pole = CoefA;
        const float v = x * InScale - CoefB * b4;
        t1 = b1;
        b1 = (v + b0) * p - b1 * pole;
        t2 = b2;
        b2 = (b1 + t1) * p - b2 * pole;
        t1 = b3;
        b3 = (b2 + t2) * p - b3 * pole;
        b4 = (b3 + t1) * p - b4 * pole;
        b4 = b4 - b4 * b4 * b4 * 0.166667f;
        b0 = v;
        float out;
        switch (FixedMode >= 0 ? FixedMode : Mode) {
        case 0:
            out = b4;
            break;
        case 1:
            out = v - b4;
            break;
        case 2:
            out = 3.0f * (b3 - b4);
            break;
        default:
            out = 0.0f;
            break;
        }
        return out * OutScale;
    }

    float p = 0.0f;
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, t1 = 0, t2 = 0;

protected:
    // Input and output scaling, and the response of the fixed-mode ladders (-1: by Mode).
    float InScale = 0.001f;
    float OutScale = 1000.0f;
    int16_t FixedMode = -1;
};

class T24DBResonantFilter2LP : public T24DBResonantFilter2 {
public:
    T24DBResonantFilter2LP();
};

class T24DBResonantFilter2HP : public T24DBResonantFilter2 {
public:
    T24DBResonantFilter2HP();
};

class T24DBResonantFilter2BP : public T24DBResonantFilter2 {
public:
    T24DBResonantFilter2BP();
};

// Four bilinear one-pole stages with resonance feedback. Coefficient A holds the normalised
// frequency, coefficient B the feedback.
class T24DBResonantFilter3 : public dsp::TFilterSteps<T24DBResonantFilter3, TDSPFilter> {
public:
    T24DBResonantFilter3();

    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float v = x - CoefB * y4;
        y1 = v * p + x0 * p - k * y1;
        y2 = y1 * p + p1 * p - k * y2;
        y3 = y2 * p + p2 * p - k * y3;
        y4 = y3 * p + p3 * p - k * y4;
        x0 = v;
        p1 = y1;
        p2 = y2;
        p3 = y3;
        return y4;
    }

    float y1 = 0, y2 = 0, y3 = 0, y4 = 0, x0 = 0, p1 = 0, p2 = 0, p3 = 0;
    float k = 0.0f;
    float p = 0.0f;
};

// Two-pole resonant low-pass with feedback.
class TXResonantFilter1 : public dsp::TFilterSteps<TXResonantFilter1, TDSPFilter> {
public:
    TXResonantFilter1();

    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        const float p = WorkingCutoff;
        b0 = b0 + p * (x - b0 + Feedback * (b0 - b1));
        b1 = b1 + p * (b0 - b1);
        return b1;
    }

    float b0 = 0.0f;
    float b1 = 0.0f;
    float Feedback = 0.0f;
};

// Four-stage ladder run twice per sample, the first half step on interpolated coefficients
// and input. Clears itself after a block in which denormals appeared.
class TMoogFilter : public dsp::TFilterSteps<TMoogFilter, TDSPFilter> {
public:
    void SetInfo(TDSPRateInfo& Record) override;
    void Recalculate() override;
    void ClearBuffers() override;
    void ProcessInPlace(float* Buffer) override;

    float Step(float x)
    {
        B = K - 1.0f;
        A = K * 0.7692308f;
        MeanB = (B + PrevB) / 2.0f;
        MeanA = (A + PrevA) / 2.0f;
        if (Steps.Stale(*this)) PrepareSteps();
        PrevB = B;
        PrevA = A;
        float v0;
        const float s[4] = {S[0], S[1], S[2], S[3]};
        const float y = Steps.Run(x, S, U, Feedback, PrevInput, v0);
        Steps.FirstHalfT(s, v0, T);
        return y;
    }

    float K = 0.0f;
    float Resonance4 = 0.0f;
    float HighestFrequency = 0.0f;
    float W = 0.0f;
    float PrevInput = 0.0f;
    float S[4] = {}, T[4] = {}, U[4] = {};
    float B = 0, MeanB = 0, A = 0, MeanA = 0, PrevB = 0, PrevA = 0;
    float Feedback = 0.0f;

protected:
    void RunBlock(const float* In, float* Out, int32_t N, bool Flush) override;

private:
    // The ladder is linear: a half step's four stages are its input v0 times a^i plus a sum
    // over the state alone, so the step is a product of the state S with one matrix, plus x
    // and v0 times fixed vectors, and the new feedback depends on the old one through a single
    // product. T, only a go-between of the two half steps, is not needed for the output.
    // These are the coefficients' products for one set of A, B, their previous values and the
    // resonance (Key; NaN at first so that the first step builds).
    struct TSteps {
        float Key[5] = {__builtin_nanf(""), 0, 0, 0, 0};
        float MeanA = 0, MeanA2 = 0, MeanA03 = 0, MeanB = 0, Resonance4 = 0;
        float A4 = 0, Loop = 0, LoopFeedback = 0;
        float FromS[4][4] = {}, OutFromS[4] = {}, UFromX[4] = {}, UFromV0[4] = {}, TFromV0[4] = {};

        bool Stale(const TMoogFilter& F) const
        {
            return F.A != Key[0] || F.B != Key[1] || F.PrevA != Key[2] || F.PrevB != Key[3] || F.Resonance4 != Key[4];
        }

        // One sample: S takes U, U the new stage terms; V0 gets the first half's input.
        float Run(float x, float* S, float* U, float& Feedback, float& PrevInput, float& V0) const
        {
            using dsp::Load4;
            const dsp::Float4 s = Load4(S);
            const dsp::Float4 fromS =
                (s[0] * Load4(FromS[0]) + s[1] * Load4(FromS[1])) + (s[2] * Load4(FromS[2]) + s[3] * Load4(FromS[3]));
            const dsp::Float4 outFromS = s * Load4(OutFromS);
            const float in = (x + PrevInput) / 2.0f;
            const float free = A4 * x + Loop * in + ((outFromS[0] + outFromS[1]) + (outFromS[2] + outFromS[3]));
            const float out = free - Loop * Feedback;
            V0 = (in - Feedback) * MeanA;
            dsp::Store4(S, Load4(U));
            dsp::Store4(U, x * Load4(UFromX) + V0 * Load4(UFromV0) + fromS);
            Feedback = Resonance4 * free - LoopFeedback * Feedback;
            PrevInput = x;
            return out;
        }

        // The first half's T terms from the state S it started with.
        void FirstHalfT(const float* S, float V0, float* T) const
        {
            const dsp::Float4 first = dsp::PoleScan(dsp::Load4(S), MeanA, MeanA2);
            dsp::Store4(T, V0 * dsp::Load4(TFromV0) + dsp::ShiftUp1(first) * MeanA03 - first * MeanB);
        }
    };

    void PrepareSteps();
    template <bool Flush> void RunLadder(const float* In, float* Out, int32_t N);
    bool StateHasDenormal() const;

    TSteps Steps;
};

// Four bilinear stages with hyperbolic-tangent feedback and output. Coefficient A holds the
// clamped frequency in Hz, coefficient B the resonance x 1.15.
class T303Filter : public dsp::TFilterSteps<T303Filter, TDSPFilter> {
public:
    void SetInfo(TDSPRateInfo& Record) override;
    void Recalculate() override;
    void ClearBuffers() override;

    float Step(float x)
    {
        s = Drive * y4;
        const float fb = Saturate(PrevS);
        PrevS = s;
        const float v = x - k * fb;
        y1 = StageGain * (v + x1) - p * y1;
        x1 = v;
        y2 = StageGain * (y1 + x2) - p * y2;
        x2 = y1;
        y3 = StageGain * (y2 + x3) - p * y3;
        x3 = y2;
        y4 = StageGain * (y3 + x4) - p * y4;
        x4 = y3;
        return Saturate(y4);
    }

    float Drive = 0.0f;
    float fc = 0.0f;
    float p = 0.0f;
    float k = 0.0f;
    float StageGain = 0.0f;
    float y1 = 0, x1 = 0, y2 = 0, x2 = 0, y3 = 0, x3 = 0, y4 = 0, x4 = 0;
    float s = 0.0f;
    float PrevS = 0.0f;
    float HighestFrequency = 0.0f;
    float CutoffScale = 1.0f;
    float CutoffOffset = 0.0f;

private:
    // (e^2z - 1) / (e^2z + 1) with e = 2.71828, written as a tangent so that a large z
    // gives +-1 instead of inf / inf = NaN, which would stay in the ladder for good.
    static float Saturate(float z)
    {
        constexpr float kLnBase = 0.99999933f; // ln 2.71828
        return dsp::FastTanh(z * kLnBase);
    }
};

class TLowLP3 : public T303Filter {
public:
    TLowLP3()
    {
        CutoffScale = 0.14285715f;
        CutoffOffset = 900.0f;
    }
};
