#pragma once

// The engine of the multi-section envelope generator: a chain of straight-line sections while
// the gate is on and a chain of release sections after it, every level and length a signal input.

#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

class TDSPEnvGen : public TDSPControl {
public:
    static constexpr int32_t kMaxSections = 1024;

    struct Section {
        const float* Start;
        const float* End;
        const float* Length;
    };
    enum : int32_t { kGateInput, kSpeedInput, kAntiClickInput };

    TDSPEnvGen();

    void SetInfo(TDSPRateInfo& Record) override;
    // Set-up only: allocates. Every section input reads silence until connected.
    void Configure(int32_t OnSections, int32_t ReleaseSections);
    // Field (Index mod 3) of section (Index div 3), counting the on-sections first.
    void SetSectionPointer(int32_t Index, const float* Pointer);

    // The per-sample routine at the global sample index, and the once-per-block one.
    void ProcessInputSample() override;
    void ProcessInputBuffer() override;
    void Process() override;
    void CopyVoiceState(const TDSPEnvGen& From);
    // From silence, as a new voice's: no level, no gate seen yet.
    void ResetState() override;

    int32_t OnCount = 1;
    int32_t ReleaseCount = 1;
    bool NaturalRelease = true;
    std::vector<Section> OnInputs;
    std::vector<Section> ReleaseInputs;
    float Output = 0.0f;
    float PreviousGate = 0.0f;
    bool Attacking = false;
    bool AntiClicking = false;
    bool Finished = false;
    float StartLevel = 0.0f;
    float ReleaseLevel = 0.0f;
    float Position = 0.0f;
    float AntiClickLength = 0.0f;
    float Rate = 0.0f;
    float MsPerSample = 0.0f;

private:
    void Step(int32_t Index);
    void StartRelease();
    // The level of a chain at Position, or false when Position lies beyond its end.
    bool Walk(const std::vector<Section>& Chain, int32_t Index, bool Natural);
};
