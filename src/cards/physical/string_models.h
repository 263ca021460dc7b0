#pragma once

// Waveguide string models: a plucked string, a stiff string with a pickup, a sitar whose delay
// drifts toward its note and a bowed string. Each is one voice's sound source: note and control
// calls come between blocks, Process makes one output sample and allocates nothing.

#include <array>
#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/stk_bow_table.h"
#include "dsp/stk_delays.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/stk_noise.h"
#include "dsp/wavetable_oscillators.h"

namespace physical {

// Raw control value (cards send 0..127) to 0..1.
float StringControl(float Value);

} // namespace physical

// Karplus-Strong string: a noise burst through a pick filter fills an all-pass-tuned loop.
class TDSPSTK_Plucked final : public TDSPSTK_Instrmnt {
public:
    TDSPSTK_Plucked();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void Process() override;
    // The same per-sample loop as the base, without a virtual call per sample.
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;

    // The pick noise comes from this model's own generator, so voices never share one.
    void SetRandomSeed(uint64_t Seed) override { Random.SetSeed(Seed); }
    void Pluck(float Amplitude);

    TDSPSTK_DElayA StringDelay;
    TDSPSTK_OneZero LoopFilter;
    TDSPSTK_OnePole PickFilter;
    int32_t Length = 0;
    float LoopGain = 0.0f;

private:
    void Setup();

    dsp::CardRandom Random;
    float PlacedDelay = 0.0f; // the string delay last placed
};

// Plucked string with dispersion (four all-pass sections in the loop) and a comb that stands for
// the pickup's place along the string.
class TDSPSTK_StifKarp final : public TDSPSTK_Instrmnt {
public:
    TDSPSTK_StifKarp();

    // Passes the record on but keeps the lengths sized at construction.
    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void Process() override;
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;

    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }
    void SetStretch(float Stretch);
    void SetPickupPosition(float Position);
    void SetBaseLoopGain(float Gain);
    void Pluck(float Amplitude);

    TDSPSTK_DElayA StringDelay;
    TDSPSTK_DelayL CombDelay;
    TDSPSTK_OneZero LoopFilter;
    TDSPSTK_Noise Noise;
    std::array<TDSPSTK_BiQuad, 4> Stretch;
    int32_t Length = 0;
    float LoopGain = 0.0f;
    float BaseLoopGain = 0.0f;
    float LastFrequency = 0.0f;
    float LastLength = 0.0f;
    float Stretching = 0.0f;
    float PluckAmplitude = 0.0f;
    float PickupPosition = 0.0f;

private:
    void Setup();
};

// String excited by an enveloped noise burst; its delay starts detuned and drifts to the note.
class TDSPSTK_Sitar final : public TDSPSTK_Instrmnt {
public:
    TDSPSTK_Sitar();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void Process() override;
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;

    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }

    int8_t LoopSign = 1;
    TDSPSTK_DElayA StringDelay;
    TDSPSTK_OneZero LoopFilter;
    TDSPSTK_Noise Noise;
    TDSPSTK_ADSR Envelope;
    int32_t Length = 0;
    float LoopGain = 0.0f;
    float ExcitationGain = 0.0f;
    float CurrentDelay = 0.0f;
    float Detune = 0.0f;
    float TargetDelay = 0.0f;

private:
    void Setup();
};

// Bowed string: neck and bridge lines meet at the bow, whose friction table feeds both.
class TDSPSTK_Bowed final : public TDSPSTK_Instrmnt {
public:
    TDSPSTK_Bowed();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void Process() override;
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;

    void StartBowing(float Amplitude, float Rate);
    void StopBowing(float Rate);

    TDSPSTK_DelayL NeckDelay;
    TDSPSTK_DelayL BridgeDelay;
    TDSPSTK_BowTabl BowTable;
    TDSPSTK_OnePole StringFilter;
    TDSPSTK_BiQuad BodyFilter;
    TSineOsc2 Vibrato;
    TDSPSTK_ADSR Envelope;
    float MaxBowVelocity = 0.0f;
    float BaseDelay = 0.0f;
    float VibratoGain = 0.0f;
    float BetaRatio = 0.0f;

private:
    void Setup();
    void PlaceBow();
};
