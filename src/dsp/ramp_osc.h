#pragma once

// The engine of the multiple-ramp oscillator: one cycle drawn as straight-line ramps, with
// frequency, linear FM, hard sync and a start phase. It can also play nine band-limited tables
// of the cycle, chosen by note.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

class TDSPRampOsc : public TDSPControl {
public:
    enum : int32_t { kFrequencyInput, kFMInput, kSyncInput, kSyncThresholdInput, kPhaseInput };
    enum class Player { Plain, Single, Blended };
    static constexpr int32_t kMaxRamps = 1024;
    static constexpr int32_t kTables = 10;
    static constexpr int32_t kBands = 9;
    struct Section {
        const float* Start;
        const float* End;
        const float* Share;
    };
    struct NoteEntry {
        int32_t Low;
        int32_t High;
        int32_t Single;
        float LowWeight;
        float HighWeight;
    };

    TDSPRampOsc();

    // Set-up only: allocates the sections, the tables and the transform's scratch.
    void Configure(int32_t Ramps, int32_t Length, float Oversampling);
    void SetSectionPointer(int32_t Index, const float* Pointer);
    void UsePlayer(Player P);
    // Renders the cycle from the section inputs' current values into the band tables. Writes
    // only into what Configure sized, under the process-wide lock the audio thread holds.
    void BuildTables();

    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    void Process() override;

    // The level of the cycle at x (0..1) from the section inputs at Index; false beyond the
    // last ramp.
    bool RampLevel(float X, int32_t Index, float& Level) const;

    float LastSync = 0.0f;
    float Increment = 0.0f;
    float Phase = 0.0f;
    float Output = 0.0f;
    int32_t RampCount = 1;
    bool BandLimited = false;
    int32_t TableLength = 1024;
    float Oversample = 2.0f;
    std::array<std::vector<float>, kTables> Tables;
    std::array<float, kBands> CutoffFactors{};
    std::array<NoteEntry, 256> NoteMap{};
    int32_t BuiltLength = 0;
    std::vector<Section> Sections;
    Player Mode = Player::Plain;

private:
    void Step(int32_t Index);
    template <bool Blend> void StepBandLimited(int32_t Index);
    void StepWithPlayer(int32_t Index);
    float ReadTable(int32_t Table, float X) const;
    void BuildNoteMap();

    std::vector<float> FScratchRe;
    std::vector<float> FScratchIm;
    std::vector<float> FSpectrumRe;
    std::vector<float> FSpectrumIm;
    std::vector<float> FDiscard;
    // The note map entry of the last frequency: a steady pitch skips the logarithm.
    float FEntryHz = -1.0f;
    const NoteEntry* FEntry = nullptr;
};
