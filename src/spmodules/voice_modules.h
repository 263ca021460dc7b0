#pragma once

// The module that frees a voice once the signal it watches (an envelope) stayed at zero.

#include "spmodules/midi_sources.h"

inline constexpr int32_t kVoiceReductionType = 105;

class TSPVoiceReduction : public TSPAlwaysCritical {
public:
    TSPVoiceReduction();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPControl>(); }
    void PropertiesChanged() override;
    void ResetInputValue(int16_t Input) override {}
    void NonCriticalInputChanged(TSPPushRecord& Record) override {}

    // Binds every voice's engine to the watched signal; false when nothing is watched.
    bool AttachVoices();
    // One check: a bit per voice whose watched signal stayed at zero past the timeout.
    uint32_t CheckVoices();

    int32_t VoiceTimeout = 10;
    int32_t ResolvedOutput = 0;
};
