#pragma once

// The module that closes a feedback loop: its engine delays by one sample and, when the
// compile found a loop through it, runs the whole loop sample by sample.

#include <array>
#include <string>

#include "spmodules/signal_processor.h"

inline constexpr int32_t kOneSampleDelayType = 170;

enum class TUndenormalizeMode : int16_t { None = 0, TestBits = 1, Silence = 2, TestAndSilence = 3, AddNoise = 4 };

class TDSPOneSampleDelay : public TDSPControl {
public:
    TDSPOneSampleDelay();

    void SetInfo(TDSPRateInfo& Record) override;
    // Output sample := Value, and the next output comes from it again.
    void ResetLoop(float Value);
    void UseUndenormalize(bool On);
    // Takes the loop list (starting with this engine's own entry) and picks the runner.
    void SetLoop(const TRTProcsList& List);
    void UsePlainDelay();
    // The runner without the cached routines, kept for comparison with the cached one.
    void UsePlainLoopRunner();

    int32_t LastBlockLength = -1;
    const float* ReadPointer = nullptr;
    std::array<TDSPRoutine, 5> Cached{};
    int16_t LoopLength = 0;
    TRTProcsList LoopList;

private:
    static void PlainStep(TDSPControl& Self);
    static void UndenormalizedStep(TDSPControl& Self);
    static void PlainBlockDelay(TDSPControl& Self);
    static void RunLoop(TDSPControl& Self);
    template <int N> static void RunCachedLoop(TDSPControl& Self);
};

class TSPOneSampleDelay : public TSignalProcessor {
public:
    TSPOneSampleDelay();

    void CreateEngine(int16_t Voice) override;
    void EnginesCreated() override;
    void UpdateEngineFlags() override;
    void NonCriticalUpdate() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    void SetInitialValueText(const std::string& Text);
    void SetResetForNoteOn(bool Value) { ResetForNoteOn = Value; }
    void SetUndenormalizeMode(int16_t Mode) { UndenormalizeMode = Mode; }
    TDSPOneSampleDelay* DelayEngine(int16_t Voice) const;

    bool ResetForNoteOn = false;
    int16_t UndenormalizeMode = int16_t(TUndenormalizeMode::Silence);
    float InitialValue = 0.0f;
    std::string InitialValueText = "0";

private:
    void ResetEngine(TDSPOneSampleDelay& Engine) const;
};
