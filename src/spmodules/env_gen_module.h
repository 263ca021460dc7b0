#pragma once

// The multi-section envelope generator: a chain of straight-line sections while the gate is
// on and a chain of release sections after it, every level and length a signal input.

#include <cstdint>
#include <string>
#include <vector>

#include "spmodules/midi_sources.h"

inline constexpr int32_t kEnvGenType = 173;

class TDSPEnvGen : public TDSPControl {
public:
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

class TSPEnvGen : public TSPAlwaysCritical {
public:
    static constexpr int32_t kMaxSections = 1024;

    TSPEnvGen();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPEnvGen>(); }
    void EnginesCreated() override;
    void UpdateEngineFlags() override;
    void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) override;
    void PropertiesChanged() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    TDSPEnvGen* EnvEngine(int16_t Voice) const { return static_cast<TDSPEnvGen*>(Engine(Voice)); }
    // The index of release section 0's start level (AR0).
    int16_t ReleaseStartInput() const { return int16_t(3 + 3 * OnSections); }

    int32_t OnSections = 2;
    int32_t ReleaseSections = 1;

private:
    void RebuildPorts();
};
