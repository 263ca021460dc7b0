#pragma once

#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/multi_filter.h"
#include "dsp/stereo_effect.h"

// Stereo reverb: a mono sum through an initial delay and two optional input filters into
// eight damped feedback combs and up to four all-passes per side. Parameters are 0..127.
// Every line is allocated at the largest length the room types, room sizes and rate allow,
// so parameter changes between blocks only move lengths and clear state.
class TDSPReverbX : public TDSPStereoEffect {
public:
    static constexpr int32_t kCombsPerSide = 8;
    static constexpr int32_t kAllpassesPerSide = 4;
    static constexpr int32_t kOverloadLimit = 380;
    static constexpr int32_t kMinLength = 10;

    TDSPReverbX();

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ProcessStereo(float* Left, float* Right) override;
    void Clear() override;

    void SetTime(float Value);
    void SetInitialDelay(float Value);
    void SetInitialDelayFeedback(float Value);
    void SetDamping(float Value);
    void SetRoomSize(float Value);
    void SetType(int32_t Value);
    void SetInputFilter1Enabled(bool Value) { InputFilter1Enabled = Value; }
    void SetInputFilter2Enabled(bool Value) { InputFilter2Enabled = Value; }
    void SetAllpassCount(int32_t Value);
    void SetCombCount(int32_t Value);
    // The random type's line lengths come from this seed alone, so every build of one
    // setting gives the same room; a new seed takes effect at the next build.
    void SetSeed(uint64_t Value) { Seed = Value; }

    int32_t AllpassCount = kAllpassesPerSide;
    int32_t CombCount = kCombsPerSide;
    float Time = 0.0f;
    float InitialDelay = 0.0f;
    float InitialDelayFeedback = 0.0f;
    float Damping = 0.0f;
    float RoomSize = 0.0f;
    int32_t InitialDelayLength = 2;
    int32_t InitialDelayPos = 0;
    float DampingFactor = 0.0f;
    float RoomFactor = 1.0f;
    int32_t CombLengths[2 * kCombsPerSide] = {};
    int32_t AllpassLengths[2 * kAllpassesPerSide] = {};
    int32_t CombPositions[2 * kCombsPerSide] = {};
    float CombFeedbacks[2 * kCombsPerSide] = {};
    float CombStates[2 * kCombsPerSide] = {};
    int32_t AllpassPositions[2 * kAllpassesPerSide] = {};
    bool InputFilter1Enabled = false;
    bool InputFilter2Enabled = false;
    uint8_t ReverbType = 0;
    uint64_t Seed = dsp::kCardRandomSeed;
    TDSPMultiFilter InputFilter1;
    TDSPMultiFilter InputFilter2;
    // Owners point this at their own counter; above kOverloadLimit only the dry signal passes.
    const int32_t* OverloadCounter;

private:
    void BuildLengths();
    void LayOutLines();
    void ClearLines();

    dsp::OwnedBlock FCombPool;
    dsp::OwnedBlock FAllpassPool;
    dsp::OwnedBlock FInitialLine;
    dsp::OwnedBlock FInput;
    int32_t FCombOffsets[2 * kCombsPerSide] = {};
    int32_t FAllpassOffsets[2 * kAllpassesPerSide] = {};
    int32_t FCombCapacity = 0;
    int32_t FAllpassCapacity = 0;
    int32_t FInitialCapacity = 0;
};
