#pragma once

// The two modules that bound the per-voice part of a design: the combiner sums a polyphonic
// signal over the sounding voices, the reduction frees a voice once the signal it watches (an
// envelope) stayed at zero.

#include "spmodules/midi_sources.h"

inline constexpr int32_t kVoiceCombinerType = 61;
inline constexpr int32_t kVoiceReductionType = 105;

// One per voice: runs what lies upstream of the combiner for its voice.
class TDSPVoiceCombiner : public TDSPControl {
public:
    TDSPVoiceCombiner();
    TRTProcsList List;

private:
    static void RunList(TDSPControl& Self);
};

class TSPVoiceCombiner : public TSignalProcessor {
public:
    TSPVoiceCombiner();

    void SetInfo(TDSPRateInfo& Record) override;
    void CreateEngine(int16_t Voice) override;
    bool MarkLive(int16_t Output, bool VoiceRegion) override;
    bool MarkCriticalInputs(int16_t Output) override;
    void ResetInputValue(int16_t Input) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    bool CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                           int16_t Voice) override;
    bool GetProcessMethod(TDSPRoutine& Method, int16_t Voice) override;
    bool GetLoopProcessMethod(TDSPRoutine& Method, int16_t Voice) override { return false; }
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    bool ReachesVoiceCombiner() override { return Active; }

    void SetMaxVoices(int32_t Count);
    void CombineVoices();
    TDSPVoiceCombiner* CombinerEngine(int16_t Voice) const;

    int16_t MaxVoices = 1;

private:
    int32_t TotalVoices() const;

    dsp::OwnedBlock FCombined;
    // Values pushed into input 0 per voice, for a source that is not live.
    std::array<float, spm::kMaxVoices> FHeld{};
    spm::ModuleRoutineNode FRoutine;
};

class TSPVoiceReduction : public TSPAlwaysCritical {
public:
    TSPVoiceReduction();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPControl>(); }
    void PropertiesChanged() override;
    void ResetInputValue(int16_t Input) override {}
    void NonCriticalInputChanged(TSPPushRecord& Record) override {}
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    // Binds every voice's engine to the watched signal; false when nothing is watched.
    bool AttachVoices();
    // One check: a bit per voice whose watched signal stayed at zero past the timeout.
    uint32_t CheckVoices();

    int32_t VoiceTimeout = 10;
    int32_t ResolvedOutput = 0;
};
