#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/dsp_base_control.h"

class TDSPControl;

// A processing routine bound to its node, as design modules cache it per engine.
struct TDSPRoutine {
    using Code = void (*)(TDSPControl& Self);
    Code Run = nullptr;
    TDSPControl* Self = nullptr;
    void operator()() const { Run(*Self); }
    explicit operator bool() const { return Run != nullptr; }
};

struct TDSPCounter {
    int32_t Count = 0;
    int32_t Limit = 0;
};

// Sample index that one-sample feedback loops set before calling SampleRoutine. Per thread,
// because offline renders run beside the audio thread.
extern thread_local int16_t CurrentSampleIndex;

inline constexpr int kDSPInputCount = 16;

// 32-bit pi constants of the node formulas.
inline constexpr float kPiF = 3.14159274f;
inline constexpr float kTwoPiF = 6.28318548f;
inline constexpr float kInvTwoPiF = 0.15915494f;

// The per-sample processing node: every processing path is built on Process.
class TDSPControl : public TDSPBaseControl {
public:
    TDSPControl();
    ~TDSPControl() override;

    void SetInfo(TDSPRateInfo& Record) override { TDSPBaseControl::SetInfo(Record); }
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ResetBuffers() override { TDSPBaseControl::ResetBuffers(); }
    void ClearBuffers() override;

    virtual void SetOutputValue(float Value) { OutputValue = Value; }
    virtual void ProcessBlock();
    virtual void ProcessBlockSample(int32_t Index);
    virtual void Process() { OutputValue = 0.0f; }
    virtual void ProcessValue(float& Value);
    virtual void Recalculate() {}
    virtual void AdvanceControlCounter();
    virtual void AdvanceAuxCounter();
    // Kept for its callers: the counter step by index, beside the control and aux steps.
    virtual void AdvanceCounter(int32_t Index);
    virtual void SetInput(float Value) { InputValue = Value; }
    virtual void CopyToInputBlock(const float* Source);
    virtual void FillInputBlock(float Value);
    virtual void SetInputSample(float Value, int32_t Index);
    virtual void ResetState() {}
    virtual void FillBlock(float* Buffer, float Value);
    virtual void ProcessInputBuffer();
    virtual void ProcessInputSample();
    virtual void ProcessInPlace(float* Buffer);
    virtual void ProcessStereo(float* Left, float* Right) {}
    virtual void FuseChain(std::span<TDSPControl* const> Chain, int32_t& LastIndex, TDSPRoutine& Routine,
                           bool BlockMode, int32_t Unused);

    float FreqToIncrement(float Hz) const { return Hz * Info->InvSampleRate; }
    float NoteToFreq(float Note) const;
    float FreqToNote(float Hz) const;

    float InputValue = 0.0f;
    float OutputValue = 0.0f;
    const float* Inputs[kDSPInputCount];
    const float* FusedOperands[16] = {};
    float* FusedOutputs[8] = {};
    const float* FusedSignalOperands[6] = {};
    const float* FusedControlOperands[6] = {};
    bool Input0IsControl = false;
    bool Input1IsControl = false;
    bool OutputHasSingleReader = false;
    std::vector<TDSPCounter> Counters;
    int16_t AuxCounter = 0;
    int16_t AuxCounterLimit = 0;
    int16_t ControlCounter = 0;
    int16_t ControlCounterLimit = 0;
    TDSPRoutine BlockRoutine;
    TDSPRoutine SampleRoutine;
};
