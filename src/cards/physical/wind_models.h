#pragma once

// The six wind instruments of the physical-model cards: waveguide bores driven by lips, jets
// and reeds, built from the toolkit's blocks. Each model is one voice's sound source; its
// setup runs again after every rate change and puts back the defaults it lists.

#include <algorithm>
#include <cstdint>

#include "dsp/interp_func.h"
#include "dsp/stk_bases.h"
#include "dsp/stk_delays.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/stk_jet_table.h"
#include "dsp/stk_noise.h"
#include "dsp/stk_reed_table.h"
#include "dsp/wavetable_oscillators.h"

namespace physical {

// Control values arrive raw (0..127); the models work on value / 127.
inline constexpr float kControlScale = 1.0f / 127.0f;

// v / 127 kept to 0..1.
float NormalControl(float Value);

// The vibrato's read and advance by one sample (the oscillator's Tick) inline, without the two
// virtual calls that cost the models half their time.
inline void TickVibrato(TSineOsc2& V)
{
    V.Phase = WrapTablePhase(V.Phase, V.TableLength);
    V.OutputValue = InterpolateTable(V.Table, V.TableLength, V.Phase);
    V.OutputValue *= V.Amplitude;
    V.Phase += V.Increment + V.IncrementOffset;
}

// Per-sample Step without a virtual call in the block loop; the block path is the per-sample
// path run over the block.
template <class Derived> class TWindModel : public TDSPSTK_Instrmnt {
public:
    void Process() override { Self().Step(); }
    void ProcessBlock() override
    {
        const int32_t n = RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            InputValue = InputBlock[i];
            Self().Step();
            OutputBlock[i] = OutputValue;
        }
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace physical

// Lip-driven bore with a slide: the lips are a resonant biquad whose squared output gates
// mouth against bore pressure.
class TDSPSTK_Brass : public physical::TWindModel<TDSPSTK_Brass> {
public:
    static constexpr float kLowestHz = 3.0f;

    TDSPSTK_Brass();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();
    // The per-sample step over the block, its state in locals: the lip and blocker filters'
    // coefficients and histories as doubles (exact copies of their floats), so each sample
    // converts only the filters' new inputs and outputs.
    void ProcessBlock() override;

    TDSPSTK_DElayA BoreDelay;
    TDSPSTK_BiQuad LipFilter;
    TDSPSTK_PoleZero DcBlock;
    TDSPSTK_ADSR Envelope;
    TSineOsc2 Vibrato;
    double Length = 0.0;
    float LipTarget = 0.0f;
    float SlideTarget = 0.0f;
    float VibratoGain = 0.0f;
    float MaxPressure = 0.0f;
    float MouthFactor = 0.0f;
    float SlidePosition = 0.0f;
    float BoreFactor = 0.0f;

private:
    void Setup();
    void SetLip(float Frequency);
};

// Air jet across an embouchure: a jet delay into the jet shape 16 j |j|, then the bore with a
// one-pole reflection at its end. Once loud, the saturated jet keeps the bore sounding after
// the breath has stopped; the voice's envelope ends the note.
class TDSPSTK_Flute : public physical::TWindModel<TDSPSTK_Flute> {
public:
    static constexpr float kLowestHz = 8.0f;

    TDSPSTK_Flute();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();

    void SetJetDelay(float Ratio);
    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }
    // The blocker's zero: fixed at its 44.1 kHz corner, or following the note (BlockerFollowsKey).
    void PlaceBlocker();
    // The jet's nonlinearity, kept to -1..1.
    static float JetShape(float J)
    {
        const float m = 16.0f * J * (J < 0.0f ? -J : J);
        return m > 1.0f ? 1.0f : (m < -1.0f ? -1.0f : m);
    }

    float SustainNext = 0.0f;
    TDSPSTK_DelayL JetDelay;
    TDSPSTK_DelayL BoreDelay;
    TDSPSTK_OnePole Filter;
    TDSPSTK_PoleZero DcBlock;
    TDSPSTK_Noise Noise;
    TDSPSTK_ADSR Envelope;
    TSineOsc2 Vibrato;
    int32_t Length = 0;
    float LastFrequency = 0.0f;
    float MaxPressure = 0.0f;
    float JetReflection = 0.0f;
    float EndReflection = 0.0f;
    float NoiseGain = 0.0f;
    float VibratoGain = 0.0f;
    float OutputGain = 0.0f;
    float JetRatio = 0.0f;
    // Set by the card's form control; kept through rate changes.
    bool BlockerFollowsKey = false;

private:
    void Setup();
    // Bore delay for the last frequency, kept to 0.3..length.
    float BoreLength() const;
};

// Single reed on a cylindrical bore.
class TDSPSTK_Clarinet : public physical::TWindModel<TDSPSTK_Clarinet> {
public:
    static constexpr float kLowestHz = 8.0f;

    TDSPSTK_Clarinet();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();

    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }

    TDSPSTK_DelayL BoreDelay;
    TDSPSTK_ReedTabl Reed;
    TDSPSTK_Envelope Envelope;
    TSineOsc2 Vibrato;
    int32_t Length = 0;
    float OutputGain = 1.0f;
    float NoiseGain = 0.2f;
    float VibratoGain = 0.1f;
    // Nothing comes back from the bore until the card sends its feedback control.
    float Reflection = 0.0f;
    TDSPSTK_OneZero Filter;
    TDSPSTK_Noise Noise;

private:
    void Setup();
};

// Reed on a conical bore, faked by two lines meeting at the blowing point.
class TDSPSTK_Saxofony : public physical::TWindModel<TDSPSTK_Saxofony> {
public:
    static constexpr float kLowestHz = 7.5f;
    // With the reed held at -1 the bore's loop gain is 1.9, so strong breath noise can latch
    // it into growing without end; played pressures stay far below this.
    static constexpr float kBoreLimit = 4.0f;

    TDSPSTK_Saxofony();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();

    // Share of the bore after the blowing point, kept to 0.001..0.999.
    void SetBlowPosition(float Position);
    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }

    TDSPSTK_DelayL Delay0;
    TDSPSTK_DelayL Delay1;
    TDSPSTK_ReedTabl Reed;
    TDSPSTK_OneZero Filter;
    TDSPSTK_Envelope Envelope;
    TSineOsc2 Vibrato;
    int32_t Length = 0;
    float OutputGain = 0.0f;
    float NoiseGain = 0.0f;
    float VibratoGain = 0.0f;
    float BlowPosition = 0.0f;
    TDSPSTK_Noise Noise;

private:
    void Setup();
};

// Clarinet bore with a register vent and one tone hole on a three-port junction.
class TDSPSTK_Blowhole : public physical::TWindModel<TDSPSTK_Blowhole> {
public:
    static constexpr float kLowestHz = 24.0f;

    TDSPSTK_Blowhole();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();

    // 0 closed .. 1 open.
    void SetVent(float Amount);
    void SetToneHole(float Amount);
    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }

    TDSPSTK_DelayL Delay0;
    TDSPSTK_DelayL Delay1;
    TDSPSTK_DelayL Delay2;
    TDSPSTK_ReedTabl Reed;
    TDSPSTK_OneZero BoreFilter;
    TDSPSTK_PoleZero ToneHole;
    TDSPSTK_PoleZero Vent;
    TDSPSTK_Envelope Envelope;
    TDSPSTK_Noise Noise;
    TSineOsc2 Vibrato;
    int32_t Length = 0;
    float Scatter = 0.0f;
    float ToneHoleCoeff = 0.0f;
    float ToneHoleRadius = 0.0f;
    float VentCoeff = 0.0f;
    float VentGain = 0.0f;
    float OutputGain = 0.0f;
    float NoiseGain = 0.0f;
    float VibratoGain = 0.0f;

private:
    void Setup();
};

// Air jet over a Helmholtz resonator. The jet table's limit is never set, so the jet term is 0
// and the resonator is driven by breath and noise alone.
class TDSPSTK_BlowBotl : public physical::TWindModel<TDSPSTK_BlowBotl> {
public:
    // The pressure difference scales the noise that drives the resonator, so loud noise can
    // feed it without end; played differences stay far below this.
    static constexpr float kJetLimit = 32.0f;
    // The setup waits for the first rate record.
    TDSPSTK_BlowBotl() = default;

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;
    void Step();

    void SetRandomSeed(uint64_t Seed) override { Noise.SetRandomSeed(Seed); }

    TDSPSTK_JetTabl Jet;
    TDSPSTK_BiQuad Resonator;
    TDSPSTK_PoleZero DcBlock;
    TDSPSTK_Noise Noise;
    TDSPSTK_ADSR Envelope;
    TSineOsc2 Vibrato;
    float MaxPressure = 0.0f;
    float NoiseGain = 0.0f;
    float VibratoGain = 0.0f;
    float OutputGain = 0.0f;

private:
    void Setup();
};

// ---- per-sample steps, inline so the block loops fold them in ----

inline void TDSPSTK_Brass::Step()
{
    Envelope.Process();
    physical::TickVibrato(Vibrato);
    const float breath = VibratoGain * Vibrato.OutputValue + MaxPressure * Envelope.OutputValue;
    const float mouth = MouthFactor * breath;
    const float bore = BoreFactor * BoreDelay.OutputValue;
    LipFilter.InputValue = mouth - bore;
    LipFilter.Process();
    float g = LipFilter.OutputValue * LipFilter.OutputValue;
    if (g > 1.0f) g = 1.0f;
    DcBlock.InputValue = mouth * g + bore * (1.0f - g);
    DcBlock.Process();
    OutputValue = BoreDelay.Tick(DcBlock.OutputValue);
}

inline void TDSPSTK_Flute::Step()
{
    Envelope.Process();
    Noise.Generate();
    physical::TickVibrato(Vibrato);
    Filter.InputValue = BoreDelay.OutputValue;
    Filter.Process();
    DcBlock.InputValue = Filter.OutputValue;
    DcBlock.Process();
    const float t = DcBlock.OutputValue;
    float p = MaxPressure * Envelope.OutputValue;
    p += p * NoiseGain * Noise.OutputValue;
    p += p * VibratoGain * Vibrato.OutputValue;
    const float m = JetShape(JetDelay.Tick(p - JetReflection * t));
    OutputValue = BoreDelay.Tick(t * EndReflection + m) * OutputGain;
}

inline void TDSPSTK_Clarinet::Step()
{
    Envelope.Process();
    Noise.Generate();
    physical::TickVibrato(Vibrato);
    Filter.InputValue = BoreDelay.OutputValue;
    Filter.Process();
    const float e = Envelope.OutputValue;
    float p = e + e * NoiseGain * Noise.OutputValue;
    p += p * VibratoGain * Vibrato.OutputValue;
    const float d = Reflection * Filter.OutputValue - p;
    Reed.InputValue = d;
    Reed.Process();
    OutputValue = BoreDelay.Tick(p + d * Reed.OutputValue) * OutputGain;
}

inline void TDSPSTK_Saxofony::Step()
{
    Envelope.Process();
    Noise.Generate();
    physical::TickVibrato(Vibrato);
    Filter.InputValue = Delay0.OutputValue;
    Filter.Process();
    const float t = -0.95f * Filter.OutputValue;
    const float y = t - Delay1.OutputValue;
    Delay1.Tick(t);
    const float e = Envelope.OutputValue;
    float p = e + e * NoiseGain * Noise.OutputValue;
    p += p * VibratoGain * Vibrato.OutputValue;
    Reed.InputValue = p - y;
    Reed.Process();
    const float bore = p - (p - y) * Reed.OutputValue - t;
    Delay0.Tick(std::clamp(bore, -kBoreLimit, kBoreLimit));
    OutputValue = y * OutputGain;
}

inline void TDSPSTK_Blowhole::Step()
{
    Envelope.Process();
    Noise.Generate();
    physical::TickVibrato(Vibrato);
    const float e = Envelope.OutputValue;
    float p = e + e * NoiseGain * Noise.OutputValue;
    p += p * VibratoGain * Vibrato.OutputValue;
    const float d = Delay0.OutputValue - p;
    Reed.InputValue = d;
    Reed.Process();
    float pa = p + d * Reed.OutputValue;
    float pb = Delay1.OutputValue;
    Vent.InputValue = pa + pb;
    Vent.Process();
    OutputValue = Delay0.Tick(pb + Vent.OutputValue) * OutputGain;
    // Three-port junction at the tone hole.
    pa += Vent.OutputValue;
    pb = Delay2.OutputValue;
    const float pth = ToneHole.OutputValue;
    const float x = Scatter * (pa + pb - 2.0f * pth);
    BoreFilter.InputValue = pa + x;
    BoreFilter.Process();
    Delay2.Tick(-0.95f * BoreFilter.OutputValue);
    Delay1.Tick(pb + x);
    ToneHole.InputValue = pa + pb - pth + x;
    ToneHole.Process();
}

inline void TDSPSTK_BlowBotl::Step()
{
    Envelope.Process();
    physical::TickVibrato(Vibrato);
    const float r = Resonator.OutputValue;
    Noise.Generate();
    const float p = VibratoGain * Vibrato.OutputValue + MaxPressure * Envelope.OutputValue;
    const float d = std::clamp(p - r, -kJetLimit, kJetLimit);
    Jet.InputValue = d;
    Jet.Process();
    Resonator.InputValue = p + (d + 1.0f) * (p * NoiseGain * Noise.OutputValue) - d * Jet.OutputValue;
    Resonator.Process();
    DcBlock.InputValue = d;
    DcBlock.Process();
    OutputValue = OutputGain * DcBlock.OutputValue;
}
