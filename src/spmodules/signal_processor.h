#pragma once

// A module that computes with one DSP engine per voice: the module keeps ports, properties
// and file data, the engines do the arithmetic.

#include <array>
#include <memory>
#include <typeinfo>

#include "spmodules/sp_base.h"

class TSignalProcessor : public TSPBAse {
public:
    TSignalProcessor();
    ~TSignalProcessor() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;

    void SetVoiceCount(int16_t Count) override;
    void FreeEngines() override;
    void RateChanged() override;
    virtual void PushRateInfo();
    virtual void AfterRateChange() {}
    // Kept for its callers: the slot of a voice in the processor's per-voice state.
    int16_t VoiceIndex(int16_t Voice) const;
    virtual void ValueChanged() {}

    void GetOutputValue(TSPSampleRequest& Request) override;
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void GetOutputBlock(TSPBlockRequest& Request) override;
    void GetOutputBlockBySample(TSPBlockRequest& Request) override;
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    bool GetProcessMethod(TDSPRoutine& Method, int16_t Voice) override;
    bool GetLoopProcessMethod(TDSPRoutine& Method, int16_t Voice) override;
    void UpdateEngineFlags() override;
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void ResetReadCounters() override;
    bool HasSingleReader() override;
    bool HasMultipleReaders() override;
    bool AnyMultipleReaders() override;
    bool NoMultipleReaders() override;
    bool OnlyFirstOutputConnected() override;
    int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3) override;
    void MarkFeedbackConnection(int16_t Input) override;
    int16_t BindInputGetter(int16_t Input, int16_t Port, TSPBAse* Looping) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    TDSPControl* EngineOf(int16_t Voice) override;

    std::array<std::unique_ptr<TDSPControl>, spm::kMaxVoices> Engines;

protected:
    // The engine at Voice when it exists and Voice is within the voice count.
    TDSPControl* Engine(int16_t Voice) const;
    void RunAndPush(TDSPControl& Engine, int16_t Voice);
    // The block getters' blocks into the engine, and the engine's block out to the request.
    void PullBlocks(TDSPControl& Engine, int16_t Voice);
    void FinishBlockPull(TDSPControl& Engine, TSPBlockRequest& Request);

    TDSPControl* FLastPulled = nullptr;
};

namespace spm {

// CopyVoiceStateFrom for engines of Family: every voice's engine of From of the very class of
// To's, and each takes its state by Family's CopyVoiceState.
template <class Family> bool CopyEngineStates(TSPBAse& To, TSPBAse& From)
{
    if (To.VoiceCount != From.VoiceCount || To.ModuleType != From.ModuleType) return false;
    for (int16_t v = 0; v < To.VoiceCount; ++v) {
        TDSPControl* to = To.EngineOf(v);
        TDSPControl* from = From.EngineOf(v);
        if (!to || !from || typeid(*to) != typeid(*from) || !dynamic_cast<Family*>(to)) return false;
    }
    for (int16_t v = 0; v < To.VoiceCount; ++v)
        static_cast<Family&>(*To.EngineOf(v)).CopyVoiceState(static_cast<const Family&>(*From.EngineOf(v)));
    return true;
}

} // namespace spm
