#pragma once

// What the light mono cards share: one voice with its phase, a control tick per millisecond,
// the cutoff LFO, the two-pole filter, sample-and-hold noise and their parameter rows. Each
// card is its own class on the glide layer and holds a LightFrame; everything a block touches
// runs on the audio thread and allocates nothing.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/card_random.h"
#include "dsp/computed_oscillators.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"
#include "synthengine/glide.h"

namespace mono::light {

using cards::IndexOf;

using Card = TRizududivSynth<>;

// One voice: the amplitude envelope is Envelope1 (buffered), Age counts samples since the
// note started, GlideFromKey and GlidePitch are where the glide starts and the key of the last
// tick. The pool's trigger clears OscPhase unless the note is legato.
class TLightVoice : public TDSPEnvVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;

    float OscPhase = 0.0f;
    // Phases of further sources beside OscPhase.
    std::array<float, 3> MorePhases{};
};

// What a fill of the envelope moves, kept at a tick so that an event inside the tick can bring
// the envelope back to its own frame.
struct EnvelopeMark {
    float Level = 0, HeldLevel = 0, OutputValue = 0;
    int32_t Position = 0, CrossfadeCounter = 0;
    bool Crossfading = false, Finished = false;

    void Take(const TDSPEnvelope& E);
    void Put(TDSPEnvelope& E) const;
};

// A light voice whose tick fills its envelope for the whole millisecond at once: a release
// inside the millisecond brings the envelope back to its frame, lets it go there and fills the
// rest of the millisecond again, so it is heard from that sample.
class TTickFillVoice : public TLightVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    void Release() override;
    // At a tick, before it fills the envelope.
    void MarkFill()
    {
        Mark.Take(Envelope1);
        MarkFrame = 0;
    }
    // Where the next sample stands in the tick's fill; -1 while no fill is ahead of the render
    // (before the first tick, after a note's start or its end).
    int32_t FillFrame = -1;

protected:
    // The envelope as it stood at FillFrame of the fill; false when no fill is ahead.
    bool ToFillFrame();

private:
    EnvelopeMark Mark;
    int32_t MarkFrame = 0;
};

// The cutoff LFO: the value of a tick is taken before the phase moves; the phase wraps by 100.
struct CutoffLFO {
    float Step = 0.0f, Phase = 0.0f, Depth = 0.0f;
    bool ResetOnNote = false;

    float Next()
    {
        const float v = std::sin(Phase) * Depth;
        Phase += Step;
        if (Phase > 100.0f) Phase -= 100.0f;
        return v;
    }
    // Radians per tick of a speed parameter (125: 0.0006875).
    static float StepFor(float Speed);
};

// A two-pole filter whose coefficients change once per tick; its state carries over.
struct TwoPole {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Low-pass at c: the tangent is taken at Rate/2 - c, clamped to 50..Upper first.
    void SetLowPass(float C, float Damping, float Rate, float Upper);
    // High-pass at c, clamped to 50..Nyquist.
    void SetHighPass(float C, float Damping, float Rate);
    float Run(float X)
    {
        const float y = b0 * X + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = X;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Sample-and-hold noise: a new value when the phase enters another half of its cycle.
struct SampleHold {
    float Value = 0.0f;
    uint8_t Half = 1;

    // UpperMark is the half marker of the upper half (the lower half is 2).
    float Next(float Phase, uint8_t UpperMark, dsp::CardRandom& Random)
    {
        const uint8_t h = Phase - std::floor(Phase) > 0.5f ? UpperMark : 2;
        if (h != Half) {
            Value = 2.0f * Random.NextFloat() - 1.0f;
            Half = h;
        }
        return Value;
    }
};

// MonoSynth's oscillator at phase Ph (cycles) through its threshold T: 0 saw, 1 sine, 2 square,
// 3 triangle, any other type sample-and-hold noise from Noise.
inline float SynthWave(uint8_t Type, float Ph, float T, SampleHold& Noise, dsp::CardRandom& Random);

// The state every light card keeps beside its own fields.
struct LightFrame {
    int32_t ControlCounter = -1; // samples since the last tick; -1: tick before the next sample
    float Cutoff = 0.0f, EnvToCutoff = 0.0f, FilterDamping = 1.2f, ClipThreshold = 0.5f;
    float LFOValue = 0.0f;
    CutoffLFO LFO;
    TwoPole Filter;
    float OscStep = 0.0f;
    float VoiceAmplitude = 0.0f;
    // Phase-modulation depths of the tick, cycles.
    std::array<float, 3> ModDepth{};
    uint8_t FilterIsHighPass = 0;
    std::array<SampleHold, 4> Noise{};
    dsp::CardRandom Random;
};

// Lets the rack's tests and tools reach a light card's frame without knowing its class.
class LightFrameHolder {
public:
    virtual ~LightFrameHolder() = default;
    LightFrame Frame;
};

// A declared parameter with its control's label and place; a "real" row has a real range apart
// from its integer range (Min, Max).
struct PlaceColumns {
    const char* Label;
    int16_t Top, Left;
    float RealMin = 0, RealMax = 0; // equal: the integer range
    uint8_t DisplayMode = 0;
};
struct Row : cards::ParamRow, PlaceColumns {};

// Real ranges of the family.
inline constexpr float kTimecentMin = -13160.0f, kTimecentMax = 12000.0f, kLevelMax = 1502.0f;

// Declares Rows, with control kind 1 at the rows' places on Panel when Controls is set.
void DeclareRows(TDSPBasePlugin& Target, const Row* Rows, size_t Count, bool Controls, int32_t Panel = -1);

// The card's one panel, captioned with its name, right below the title panel: added after the
// framework's panels (its index, -1 without an editor), placed at the title's left and width
// Height high, then the preset buttons and the name label 120 wide at the title's right.
int32_t AddCardPanel(TDSPPLuginX& C);
void PlaceCardPanel(TDSPPLuginX& C, int32_t Panel, int16_t Height);
void FinishCardPanel(TDSPPLuginX& C);

// A light card that draws its own panel below the title, Height pixels high; its rows are
// declared on CardPanel.
template <int16_t Height> class PanelCard : public Card {
public:
    void CreatePanels() override
    {
        Card::CreatePanels();
        CardPanel = AddCardPanel(*this);
    }
    void LayoutPanels() override
    {
        Card::LayoutPanels();
        PlaceCardPanel(*this, CardPanel, Height);
    }
    void UpdatePanels() override
    {
        Card::UpdatePanels();
        FinishCardPanel(*this);
    }

protected:
    int32_t CardPanel = -1;
};

// Pitch in note units to a step per sample: f = 6.875 x 2^((p + 3) / 12) Hz over the rate.
float PitchStep(float Pitch, float Rate);

// The glide pitch at the voice's age, GlideTime and GlideRate of the card in samples.
float GlidedKey(const Card& C, const TLightVoice& V);

// The tick's cutoff: closed by EnvToCutoff x Cutoff x (gate - output) of the envelope, plus the LFO.
float TickCutoff(const LightFrame& F, const TDSPEnvelope& Envelope);

// Who a card is and what its editor and controller map hold.
struct Identity {
    const char* Name;
    const char* Description;
    const char* Id;
    int32_t Help;
    int32_t ParamCount;
    int16_t Width, Height; // 0: the framework's default editor; else the card's own panels
    bool Nrpns;            // own parameters on the default NRPNs
    const char* Vendor = cards::kBuiltInVendor;
};
void SetIdentity(TDSPPLuginX& C, const Identity& Who);

// The parameters the light cards that use the routines below share (each card's rows name them
// the same; Flt is the noise cards' filter type, the mono synth's wave).
enum class LightParam : int32_t {
    Gain = 10,
    Tune,
    Fine,
    Glide,
    PitchbendRange,
    Attack,
    Decay,
    Sustain,
    Release,
    Flt,
    Cutoff,
    Q,
    EnvAmt,
    Distortion,
    ModAmt,
    ModSpd,
    ModRst,
};
constexpr int32_t P(LightParam X) { return cards::IndexOf(X); }
// The filter and LFO settings, counted from Cutoff.
enum class FilterSetting : int32_t { Cutoff, Q, EnvAmt, Distortion, ModAmt, ModSpd, ModRst };

// The seven filter and LFO parameters from Cutoff on (Which 0..6: Cutoff, Q, EnvAmt,
// Distortion, ModAmt, ModSpd, ModRst); false for any other.
bool ApplyFilterParameter(LightFrame& F, int32_t Which, float Value);
// A voice start on the pool-based cards: ModRst restarts the LFO at 0.001; a tick comes first.
void StartFrameVoice(LightFrame& F);

// Settings every light card takes the same way.
void SetGain(Card& C, float Value);
void SetTune(Card& C);
void SetGlideSamples(Card& C, float Samples);
void SetBendRange(Card& C, float Value);
// Attack .. Release on every voice's envelope: attack, decay, sustain (0..127), release, in ms.
void SetEnvelope(Card& C, int32_t Which, float Value);

// Block start of the pool-based cards: the pool swap, a cleared output, and the voice that
// sounds (null when none does, and the block stays silent).
TLightVoice* BeginBlock(Card& C);
// The same for a card that renders its block in runs between its events: the pool swap and a
// cleared output; each run asks StartSplitRun for the voice, which a note inside may start.
void BeginSplitBlock(Card& C);
TLightVoice* StartSplitRun(Card& C);
// The voice that sounds, or null.
TLightVoice* SoundingVoice(Card& C);
// The voice ends when its envelope has: it goes free and stops being counted.
bool EndVoiceIfFinished(Card& C, TLightVoice& V);
// A value through the card's envelope curve table (none: unchanged), as its curve routine
// gives it, without the routine's call per sample.
inline float CurveValue(const float* Table, float V) { return Table ? Table[CurveIndex(V)] : V; }
// +1 above 0, else -1.
inline float SignOf(float V) { return V > 0.0f ? 1.0f : -1.0f; }
// Wraps a phase by 100 cycles.
inline float WrapPhase(float Ph) { return Ph > 100.0f ? Ph - 100.0f : Ph; }

// The noise cards' filter at the tick's cutoff: low-pass below Nyquist - 8 x samples per
// millisecond, or high-pass.
void SetNoiseFilter(LightFrame& F, float C, const TDSPRateInfo& Rate);
// Rows 10..26 the two noise cards share, as MonoNoise declares them.
std::vector<Row> NoiseRows();
// Parameters 10..26 of a noise card; MonoNoise reads Glide and ModAmt as real values.
void ApplyNoiseParameter(Card& C, LightFrame& F, int32_t Index, bool RealValues);
// The noise cards' tick up to the pitch: the LFO, one envelope block, the cutoff and the
// filter. Returns the played pitch, bent by Bend semitones, plus 36 semitones.
float NoiseTick(Card& C, LightFrame& F, TLightVoice& V, float Bend);

// A new light voice (or one of a card's own kind of it) with a buffered envelope.
template <class Voice = TLightVoice> std::unique_ptr<TVORNVoice> MakeVoice()
{
    auto v = std::make_unique<Voice>();
    v->SetFilterMode(0);
    v->Envelope1.SetBuffered(true);
    return v;
}

inline float SynthWave(uint8_t Type, float Ph, float T, SampleHold& Noise, dsp::CardRandom& Random)
{
    const float frac = FastFracPos(Ph);
    float x;
    switch (Type) {
    case 0:
        x = 2.0f * frac - 1.0f;
        return std::fabs(x) > T ? 2.0f * SignOf(x) : x;
    case 1:
        x = dsp::SinCycles(Ph);
        return std::fabs(x) > T ? SignOf(x) : x;
    case 2:
        return frac > 0.5f ? 1.0f + (1.0f - T) * std::tan(frac + 0.01f) : -1.0f;
    case 3:
        x = frac < 0.5f ? 4.0f * frac - 1.0f : 3.0f - 4.0f * frac;
        return std::fabs(x) > T ? SignOf(x) - T : x;
    default:
        x = Noise.Next(Ph, 1, Random);
        return std::fabs(x) > T ? SignOf(x) * Random.NextFloat() : x;
    }
}

} // namespace mono::light
