#pragma once

// The 429-byte parameter block every sampler zone carries. Bank files store it byte for byte,
// so the layout is packed and little-endian (the host's order on every platform we build for).

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the zone block is stored in host order");

#pragma pack(push, 1)
struct TSBZoneParams {
    float Volume;
    float VolToLFO1, VolToLFO2, VolToLFO3;
    float Pan;
    float PanToLFO1, PanToLFO2, PanToLFO3;
    float PitchToLFO1, PitchToLFO2, PitchToLFO3;
    float FineTune;
    int32_t Env1Attack, Env1Decay, Env1Hold, Env1Attack2, Env1Decay2, Env1Hold2;
    float Env1Sustain;
    int32_t Env1Release;
    int32_t Env2Attack, Env2Decay, Env2Hold, Env2Attack2, Env2Decay2, Env2Hold2;
    float Env2Sustain;
    int32_t Env2Release;
    float Filter1Cutoff, Filter1Q, Filter1B;
    float Filter1CToLFO1, Filter1CToLFO2, Filter1CToLFO3, Filter1CToEnv1, Filter1CToEnv2;
    float Filter2Cutoff, Filter2Q, Filter2B;
    float Filter2CToLFO1, Filter2CToLFO2, Filter2CToLFO3, Filter2CToEnv1, Filter2CToEnv2;
    float LFO1Freq, LFO1Amp, LFO1Hold, Env1LFO1, Env2LFO1;
    float LFO2Freq, LFO2Amp, LFO2Hold, Env1LFO2, Env2LFO2;
    float LFO3Freq, LFO3Amp, LFO3Hold, Env1LFO3, Env2LFO3;
    float DistPosClamp, DistNegClamp, DistPosThresh, DistNegThresh;
    float DistAmount;
    float Shape1Amount, Shape2Amount;
    float PitchAttackStart, PitchAttackEnd, PitchAttackLength;
    float PitchReleaseEnd, PitchReleaseLength, PitchGlideLength;
    float VolEnv2;
    int32_t Env1Wait, Env2Wait;
    int32_t Env1Hold0, Env2Hold0;
    int32_t LoopStart, LoopEnd;
    int32_t SampleStartOffset, SampleEndOffset;
    float KeyToVol;
    float KeyToFlt1Cutoff, KeyToFlt2Cutoff;
    float KeyToEnv1Hold, KeyToEnv1Decay, KeyToEnv2Hold, KeyToEnv2Decay;
    float SampleScale;
    float ChorusSend, ReverbSend;
    float Env1ToPitch, Env2ToPitch;
    int32_t SampleId;
    int16_t Shape1Type, Shape2Type;
    int16_t ScaleTune;
    uint8_t ExclusiveClass;
    uint8_t ForceMIDIVel, ForceMIDIKey;
    uint8_t Env1Log, Env2Log;
    uint8_t LoopType;
    uint8_t Env1dBLog, Env2dBLog;
    uint8_t OwnSampleScale;
    uint8_t Filter2On;
    uint8_t KeyLow, KeyHigh;
    uint8_t VelLow, VelHigh;
    int8_t Tune;
    uint8_t LegacyFlag;
    uint8_t SustainOn;
    uint8_t Env2On;
    uint8_t Env2SustainOn;
    uint8_t Filter1On;
    uint8_t Filter1Type, Filter2Type;
    uint8_t LFO1On, LFO1Wave, LFO1Reset;
    uint8_t LFO2On, LFO2Wave, LFO2Reset;
    uint8_t LFO3On, LFO3Wave, LFO3Reset;
    uint8_t DistOn, Shape1On, Shape2On;
    uint8_t PitchAttackOn, PitchReleaseOn, PitchGlideOn;
    uint8_t OwnSampleRange;
    uint8_t OwnLoopType, OwnLoopPoints, OwnRootKey;
    uint8_t RootKey;
    uint8_t Flt1ModMode, Flt2ModMode;
    uint8_t LFO1PitchMode, LFO2PitchMode, LFO3PitchMode;
};
#pragma pack(pop)

inline constexpr int32_t kZoneParamsSize = 429;
static_assert(sizeof(TSBZoneParams) == kZoneParamsSize);
static_assert(offsetof(TSBZoneParams, Env1Attack) == 48 && offsetof(TSBZoneParams, Filter1Cutoff) == 112 &&
              offsetof(TSBZoneParams, LFO1Freq) == 176 && offsetof(TSBZoneParams, SampleId) == 372 &&
              offsetof(TSBZoneParams, ExclusiveClass) == 382 && offsetof(TSBZoneParams, KeyLow) == 392 &&
              offsetof(TSBZoneParams, RootKey) == 423 && offsetof(TSBZoneParams, LFO3PitchMode) == 428);

// The "not set" marker of real fields in preset zones (bit pattern 0x584CA2E5).
inline constexpr float NotSetReal = 9.0e14f;

extern TSBZoneParams InstrumentZoneDefaults;
extern TSBZoneParams SoundFontZoneDefaults;
extern TSBZoneParams PresetZoneDefaults;

void FillInstrumentZoneDefaults(TSBZoneParams& p);
void FillSoundFontZoneDefaults(TSBZoneParams& p);
void FillDLSZoneDefaults(TSBZoneParams& p);
void FillPresetZoneDefaults(TSBZoneParams& p);
void InitZoneDefaults();

void ApplySoundFontLimits(TSBZoneParams& p);
void ApplyDLSLimits(TSBZoneParams& p);

float AddClamp(float lo, float hi, float a, float b);
int32_t AddClampInt(int32_t lo, int32_t hi, int32_t a, int32_t b);
int32_t ScaleTime(int32_t a, int32_t b);
float ScaleTimeF(float a, float b);
float ShiftCutoff(float cents, float hz);
float ShiftLFOFreq(float semitones, float note);

// A block read from a file, limited to what plays: real fields outside their ranges are taken
// to the nearer end, and non-numbers go back to the default (in a preset zone, to "not set").
void SanitizeZoneParams(TSBZoneParams& p);
void SanitizePresetZoneParams(TSBZoneParams& p);

// Applies the relative values of a preset zone's block to a copy of an instrument zone's block.
void CombineZoneParams(const TSBZoneParams& preset, TSBZoneParams& block, bool legacyLevel);
