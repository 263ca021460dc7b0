#pragma once

// Stochastic collision instruments: objects collide at random, each collision feeds a decaying
// noise burst, and the burst rings up to seven two-pole resonators into a short FIR stage. The
// note chooses one of 23 kinds (shakers, rattles, chimes, scrapers, rocks, coins in a mug).

#include <algorithm>
#include <array>
#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/stk_bases.h"

class TDSPSTK_Shakers : public TDSPSTK_Instrmnt {
public:
    static constexpr int32_t kResonators = 8;
    static constexpr int32_t kKinds = 23;
    // The by-kind tables have room for the default kind's entries past the last kind.
    static constexpr int32_t kKindEntries = 25;
    static constexpr float kMaxEnergy = 2000.0f;
    // At or below this shake energy the non-ratchet kinds are silent.
    static constexpr float kSilentEnergy = 0.3f;

    enum ShakerKind : int16_t { kWater = 4, kRatchet = 3, kWrench = 10, kTunedChimes = 22 };

    TDSPSTK_Shakers();

    void ResetState() override;
    void SetInfo(TDSPRateInfo& Record) override;
    // One sample scaled by 0.0001 (the tuned chimes come scaled already).
    void Process() override;
    // The block the cards hear, scaled by the kind's own output factor.
    void ProcessBlock() override;

    // Silences and resets the model, takes the kind from the rounded note, applies the stored
    // controls and adds the shake.
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void ControlChange(int32_t Number, float Value) override;

    // The draws of the collisions and the noise; a card sets its own seed.
    void SetRandomSeed(uint64_t Seed) override { Random.SetSeed(Seed); }

    // Sets up kind k and returns the kind set up: 0 for k outside 0..22.
    int16_t SetupKind(int16_t K);
    // False, changing nothing, for an index outside 0..7.
    bool SetFreqAndReson(int16_t Index, float Frequency, float Radius);
    void SetDecays(float Sound, float System);
    void SetFinalZs(float C0, float C1, float C2);
    void ApplyControls();

    // The kind a note frequency selects, 0..23 (23 being the default kind).
    static int16_t KindFromFrequency(float Frequency);

    float EnergyControl = 0.0f;
    float AftertouchControl = 0.0f;
    float TuningControl = 0.0f;
    float DecayControl = 0.0f;
    float ObjectsControl = 0.0f;
    float OutputLevel = 0.0f;
    float AngularStep = 0.0f;
    int16_t Kind = 0;
    int16_t RatchetPosition = 0;
    int16_t LastRatchetPosition = 0;
    float ShakeEnergy = 0.0f;
    std::array<float, kResonators> Inputs{};
    // Per resonator: last and previous output.
    std::array<std::array<float, 2>, kResonators> Outputs{};
    // Per resonator: a1 and a2.
    std::array<std::array<float, 2>, kResonators> Coefficients{};
    float SoundLevel = 0.0f;
    float BaseGain = 0.0f;
    std::array<float, kResonators> Gains{};
    int16_t FrequencyCount = 0;
    std::array<float, kResonators> TunedCentres{};
    std::array<float, kResonators> Centres{};
    std::array<float, kResonators> Radii{};
    std::array<float, kResonators> FrequencyRandomness{};
    std::array<int16_t, kResonators> FrequencyAllocation{};
    float SoundDecay = 0.0f;
    float SystemDecay = 0.0f;
    float Objects = 0.0f;
    float TotalEnergy = 0.0f;
    float Ratchet = 0.0f;
    float RatchetStep = 0.0005f;
    std::array<float, 3> FinalZ{};
    std::array<float, 3> FinalZCoefficients{1.0f, 0.0f, 0.0f};
    std::array<float, kKindEntries> DefaultObjects{};
    std::array<float, kKindEntries> DefaultDecays{};
    std::array<float, kKindEntries> DecayScales{};

private:
    bool IsRatchet() const { return Kind == kRatchet || Kind == kWrench; }
    // The sound path of the kind gives silence and changes nothing: out of energy, or a ratchet
    // out of clicks.
    bool Resting() const { return IsRatchet() ? RatchetPosition <= 0 : ShakeEnergy <= kSilentEnergy; }
    // The current kind's entry of a by-kind table.
    float Entry(const std::array<float, kKindEntries>& Table) const;

    void EnergyStep(float N);
    void TuningStep(float V);
    void DecayStep(float V);
    void ObjectsStep(float V);
    void GainRule();
    void SetCoefficients(int32_t I, float Hz);

    // Unscaled samples of the four sound paths.
    float GeneralSample();
    float WaterSample();
    float ChimeSample();
    float RatchetSample();
    // The resonators in use on their inputs, into the final zeros; clamped.
    float ResonateAndShape();
    template <float (TDSPSTK_Shakers::*Step)()> void RenderBlock(float Scale);

    // The draws: R(n) an integer 0..n - 1, F(x) a real in [0, x), N a real in [-1, 1).
    int32_t R(int32_t Count) { return std::min(int32_t(Random.NextFloat() * float(Count)), Count - 1); }
    float F(float Range) { return Random.NextFloat() * Range; }
    float N() { return Random.NextFloat() * 2.0f - 1.0f; }

    dsp::CardRandom Random;
};
