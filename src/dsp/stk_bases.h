#pragma once

#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

// Root of the physical-model toolkit; a tick is Process and the output sample is the last output.
class TDSPSTK_Stk : public TDSPControl {};

// Note and control entry points; the instruments fill them in.
class TDSPSTK_Instrmnt : public TDSPSTK_Stk {
public:
    TDSPSTK_Instrmnt() { OutputValue = 0.0f; }

    virtual void NoteOn(float Frequency, float Amplitude) {}
    virtual void NoteOff(float Amplitude) {}
    virtual void SetFrequency(float Frequency) {}
    virtual void ControlChange(int32_t Number, float Value) {}
    // Models that draw random numbers take their seed from the card; the others ignore it.
    virtual void SetRandomSeed(uint64_t Seed) {}
};

// General IIR filter; its input history doubles as the sample buffer of the delay lines.
class TDSPSTK_Filter : public TDSPControl {
public:
    TDSPSTK_Filter();

    void Clear();
    void SetB0(float Value) { B[0] = Value; }
    void SetB1(float Value) { SetCoefficient(B, InputHistory, NB, 1, Value); }
    void SetB2(float Value) { SetCoefficient(B, InputHistory, NB, 2, Value); }
    void SetA1(float Value) { SetCoefficient(A, OutputHistory, NA, 1, Value); }
    void SetA2(float Value) { SetCoefficient(A, OutputHistory, NA, 2, Value); }
    void SetGain(float Value) { Gain = Value; }
    float GetDelay() const { return Delay; }

    virtual void SetMaximumDelay(int32_t Maximum, float NewDelay);
    virtual void SetDelay(float NewDelay) {}
    // False, changing nothing, for counts below 1 or an a[0] that is zero or not finite.
    virtual bool SetCoefficients(int32_t NB, const float* NewB, int32_t NA, const float* NewA);
    void Process() override;

    int32_t InPoint = 0;
    int32_t OutPoint = 0;
    float Alpha = 0.0f;
    float Coeff = 0.0f;
    float ApInput = 0.0f;
    int32_t NB = 1;
    int32_t NA = 1;
    std::vector<float> A{1.0f};
    std::vector<float> B{1.0f};
    std::vector<float> InputHistory{0.0f};
    std::vector<float> OutputHistory{0.0f};
    int32_t Length = 0;
    float Delay = 0.0f;
    float LastRequestedDelay = kNoDelayRequested;
    float Gain = 1.0f;
    float OmAlpha = 1.0f;

protected:
    static constexpr float kNoDelayRequested = -1000.0f;
    // Delay lines keep this many entries behind their length.
    static constexpr int32_t kSpareEntries = 100;

private:
    // Coefficients past the current count would not be used by the tick, so the count grows.
    static void SetCoefficient(std::vector<float>& Coefficients, std::vector<float>& History, int32_t& Count,
                               int32_t Index, float Value);
    // Zeroes a history, never shrinking it: a delay line's history is its whole sample buffer.
    static void ResetHistory(std::vector<float>& History, int32_t Count);
};
