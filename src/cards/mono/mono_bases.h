#pragma once

// The card bases of the mono-synth family, stacked on the voice pool: TMonoSynthBase (gain,
// tuning, legato, glide, voices, scaling), TMonoSynthModBase (modulation envelope and LFO,
// filter, distortion, the voice render) and TMonoSynthVEBase (a volume envelope of its own).
// They declare no effect-rack parameters and create no effect panels.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/mono/mono_panels.h"
#include "cards/mono/mono_render.h"
#include "cards/mono/mono_voices.h"
#include "dsp/card_random.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"
#include "synthengine/voice_pool.h"

namespace mono {

using cards::IndexOf;

// The kind and label of a parameter's control.
struct ControlColumns {
    cards::ControlKind Control;
    const char* Label;
};
// One declared parameter of the family, with its control.
struct ParamRow : cards::ParamRow, ControlColumns {};
using cards::ControlKind;

// The family's shared parameters; a card's own follow from kFirstModCardParam (54) or
// kFirstVECardParam (61).
enum class BaseParam : int32_t {
    Gain = 10,
    TuneCoarse = 11,
    TuneFine = 12,
    Legato = 13,
    NumVoices = 14,
    GlideTime = 15,
    PitchbendRange = 16,
    KeyVol = 17,
    KeySpd = 18,
    VelSpd = 19,
    ModEnvDelay = 20,
    ModEnvAttack = 21,
    ModEnvHold = 22,
    ModEnvDecay = 23,
    ModEnvSustain = 24,
    ModEnvRelease = 25,
    ModEnvSpeed = 26,
    ModEnvCurve = 27,
    ModEnvToPitch = 28,
    ModEnvToCutoff = 29,
    ModEnvToCutoffRange = 30,
    ModEnvToPitchRange = 31,
    ModLFODelay = 32,
    ModLFOWave = 33,
    ModLFONNRst = 34,
    ModLFOFrq = 35,
    ModLFOAmp = 36,
    ModLFOAbs = 37,
    ModLFOToPitch = 38,
    ModLFOToCutoff = 39,
    ModLFOToVolume = 40,
    ModLFOToCutoffRange = 41,
    ModLFOToPitchRange = 42,
    FilterType = 43,
    Cutoff = 44,
    CutoffFine = 45,
    Q = 46,
    Bandwidth = 47,
    DistModePreFlt = 48,
    PreFltDrive = 49,
    DistModePostFlt = 50,
    PostFltDrive = 51,
    Clip = 52,
    ClipScale = 53,
    VolEnvAttack = 54,
    VolEnvHold = 55,
    VolEnvDecay = 56,
    VolEnvSustain = 57,
    VolEnvRelease = 58,
    VolEnvSpeed = 59,
    VolEnvCrv = 60,
};
constexpr int32_t P(BaseParam X) { return IndexOf(X); }

// The envelope-continue and legato settings, counted from the first a card gives them.
enum class ContinueParam : int32_t {
    EnvContAmt = 0,
    VelToEnvCont = 1,
    KeyToEnvCont = 2,
    MDWToEnvCont = 3,
    EnvContXFadeLen = 4,
    LegatoPattern = 5,
    LegatoMode = 6,
    XNNMode = 7,
};

inline constexpr ParamKind kTimeKind = ParamKind::Timecents;
inline constexpr int32_t kFirstModParam = P(BaseParam::ModEnvDelay);
inline constexpr int32_t kFirstModCardParam = P(BaseParam::VolEnvAttack);
inline constexpr int32_t kFirstVECardParam = P(BaseParam::VolEnvCrv) + 1;
inline constexpr int32_t kPortamentoTimeCC = 5, kPortamentoFineCC = 37, kPortamentoCC = 65;

// Declares Rows on Card with their control kinds and labels.
void DeclareRows(TDSPBasePlugin& Card, const ParamRow* Rows, size_t Count);

// Who a card is: its name (also the product name), description, unique id, help topic and
// editor size (0 keeps the base's).
struct CardIdentity {
    const char* Name;
    const char* Description;
    const char* Id;
    int32_t Help;
    int16_t Width, Height;
};

// A card's own parameters the controller map puts on the next free NRPNs, in order.
struct NrpnList {
    const int16_t* Params;
    int32_t Count;
};

// The envelope-continue and legato settings every card of the family carries: eight
// parameters from First ("EnvContAmt" .. "XNNMode").
inline constexpr int32_t kContinueCount = 8;
void DeclareContinueRows(TDSPBasePlugin& Card, int16_t First);

// A generator pitch in note units: below 0 or not a number gives 0, above 120 gives 120.
inline float LimitPitch(float Pitch) { return std::isnan(Pitch) || Pitch < 0.0f ? 0.0f : std::min(Pitch, 120.0f); }

} // namespace mono

class TMonoSynthBase : public TRizudUdivSynthBase<> {
public:
    TMonoSynthBase();

    void ParameterChanged(int32_t Index) override;
    void ApplyModulation(int32_t Controller);
    void DeclareParameters() override;
    void DefaultControllerMap() override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    bool ProcessBlock() override;
    // The family always shows its own panels, with the preset buttons in the title.
    void UpdatePanels() override;

    void UpdateGlideTime();
    // The controller-derived values the modulation update reads this block.
    mono::ControllerInputs Inputs() const;
    // A program of an older format gets back at their defaults what it could not hold: the
    // banks (Banks of them from FirstBank) below format 12, the continue and legato group from
    // FirstContinue below 19 (the wave-reset mode first), its crossfade length below 27.
    void ResetOlderProgram(int32_t Program, int32_t Version, int32_t FirstContinue, int32_t FirstBank, int32_t Banks);
    void SetIdentity(const mono::CardIdentity& Identity);
    void MapNrpns(const mono::NrpnList& List);
    // Setting Which (0..7) of the continue and legato group took the value V.
    void ApplyContinueParameter(int32_t Which, float V);

    // Draws of the randomize and edit commands; a fixed seed makes them repeat.
    void SetRandomSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    void SeedRandomFromClock();
    float Random01() { return Random.NextFloat(); }
    // 0 .. Below - 1.
    int32_t RandomInt(int32_t Below) { return std::min(int32_t(Random01() * float(Below)), Below - 1); }

    // The framework's randomize helpers, drawing from the card's generator. Style becomes the
    // record's working envelope style; the family has no pan, and Wave and Bank may be -1.
    void RandomizeEnvelopeWith(int32_t Style, int32_t Attack, int32_t Decay, int32_t Sustain, int32_t Release,
                               const TRandomizeSettings& Settings);
    void RandomizeOscillatorWith(int32_t Amp, int32_t Wave, int32_t Bank, int32_t Coarse, int32_t Fine,
                                 const TRandomizeSettings& Settings);

    // Fields and operations shared by the family's render.
    mono::MonoSynthRender Render;

protected:
    // Every voice of the pool as the family's voice.
    template <class F> void ForEachMonoVoice(F&& Fn)
    {
        ForEachVoice([&](TVORNVoice& v) { Fn(static_cast<TDSPMonoSynthVoice&>(v)); });
    }
    // A bank change: Fn switches the wave source of every voice under the card lock, which the
    // oscillator rebuild needs; the next block refreshes the wave selectors.
    template <class F> void SwitchWaveSources(F&& Fn)
    {
        {
            cards::PluginLock lock(*this);
            ForEachMonoVoice(Fn);
        }
        WaveControlsPending = true;
    }

public:
    // Set by a bank change, read and cleared by the next block.
    std::atomic<bool> WaveControlsPending{false};

    // Panel indexes (-1 without an editor); CardPanels holds the card's own panels in order of
    // creation, the first two also in CardPanelA and CardPanelB.
    int32_t ContainerPanel = -1, VolEnvPanel = -1, ModEnvPanel = -1, ModLFOPanel = -1, FilterPanel = -1,
            CardPanelA = -1, CardPanelB = -1, OverdrivePanel = -1, MainPanel = -1;
    std::vector<int32_t> CardPanels;

protected:
    dsp::CardRandom Random;

private:
    // The card's generator as the framework's source of draws.
    class CardSource : public TRandomSource {
    public:
        explicit CardSource(dsp::CardRandom& R) : r_(R) {}
        float Real() override { return r_.NextFloat(); }

    private:
        dsp::CardRandom& r_;
    };
    CardSource Draws{Random};
};

class TMonoSynthModBase : public TMonoSynthBase {
public:
    TMonoSynthModBase();

    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    void DefaultControllerMap() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;

    // The container with "Main", "Modulation Envelope", "Modulation LFO", "Overdrive" and
    // "Filter", "Volume Envelope" and the card's own panels; the card's shape places them.
    void CreatePanels() override;
    void LayoutPanels() override;
    // The panel index of a slot of the family's layout (-1: none).
    int32_t PanelOf(int32_t Slot) const;
    // The "Cmd" popup button of the card's shape, filled by Fill each time it opens.
    TSPThemeGUIPopupButton* AddCommandButton(std::function<void(TMenuItemModel&)> Fill);

    virtual void UpdateVoiceModulation(TDSPMonoSynthVoice& Voice) { Render.UpdateVoiceModulation(Voice, Inputs()); }
    // One voice block into the card's stereo output; the card counts the voice off when it ends.
    void CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output);
    void MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output);
    // The one sounding voice as the whole output through DC, when MonoSynthRender::FitsDCBlocked.
    void CopyVoiceDCBlocked(TDSPMonoSynthVoice& Voice, float* Block, float* Output, mono::TStereoDCBlock& DC);
    // Voices not free among those the card renders.
    int32_t SoundingVoices() const;

    // A controller inside the block is noted with the controller inputs before it, so that the
    // generators take its pitch from its frame on.
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    bool ProcessBlock() override;

    // One block of every sounding voice into the card's output: Generate(voice, From, To)
    // renders frames From..To of the voice's generators after its modulation update, at the
    // pitch Render.ModPitch holds, and at To = Frames() returns their mono block. A block whose
    // pitch changes inside it at a controller renders in parts. The first voice overwrites the
    // output, later ones add; with none the output is zeros.
    template <class V, class F> void RenderVoices(F&& Generate)
    {
        RenderVoices<V>(Generate,
                        [this](V& Voice, float* Block, float* Output) { CopyVoiceToOutput(Voice, Block, Output); });
    }
    // The same with CopyFirst(voice, block, output) putting the first voice into the output.
    template <class V, class F, class C> void RenderVoices(F&& Generate, C&& CopyFirst)
    {
        OutputSounding = false;
        VoicesAtTheirFrame = true;
        float* out = OutputBlock(0);
        const int32_t used = std::min<int32_t>(HighestUsedVoice, int32_t(Voices.size()));
        bool first = true;
        for (int32_t i = 0; i < used; ++i) {
            TVORNVoice* base = Voices[size_t(i)].get();
            if (!base) continue;
            if (base->State == kVoiceFree) {
                // The end of a voice that started inside a block is still on its way.
                if (base->Delay.Frames() == 0) continue;
                if (first) std::fill(out, out + 2 * Frames(), 0.0f);
                base->Delay.Drain(out);
                OutputSounding = true;
                first = false;
                continue;
            }
            auto& v = static_cast<V&>(*base);
            OutputSounding = true;
            UpdateVoiceModulation(v);
            float* block = nullptr;
            if (SplitCount > 0) [[unlikely]]
                block = GenerateInParts(v, Generate);
            else
                block = Generate(v, 0, Frames());
            if (v.Delay.Frames() > 0) {
                // A voice started inside a block goes to the output through its delay.
                std::array<float, 2 * dsp::StartDelay::kMaxFrames> own;
                CopyFirst(v, block, own.data());
                v.Delay.Apply(own.data(), Frames());
                if (first)
                    std::copy_n(own.begin(), 2 * Frames(), out);
                else
                    for (int32_t j = 0; j < 2 * Frames(); ++j)
                        out[j] += own[size_t(j)];
            } else if (first) {
                CopyFirst(v, block, out);
            } else {
                MixVoiceToOutput(v, block, out);
            }
            first = false;
        }
        if (first) std::fill(out, out + 2 * Frames(), 0.0f);
        SplitCount = 0;
    }
    // The voice's generators in parts between the frames where the controllers change its pitch,
    // counted in the voice's render (after its start delay). Out of line, so that the block
    // without a controller inside keeps its render inlined.
    template <class V, class F> [[gnu::noinline]] float* GenerateInParts(V& Voice, F& Generate)
    {
        const int32_t n = Frames();
        const float after = Render.ModPitch;
        float pitch = Render.PitchFor(Voice, Splits[0].Before);
        int32_t from = 0;
        for (int32_t s = 1; s <= SplitCount; ++s) {
            const float next = s < SplitCount ? Render.PitchFor(Voice, Splits[size_t(s)].Before) : after;
            if (next == pitch) continue;
            const int32_t at = std::clamp(Splits[size_t(s - 1)].Frame - Voice.Delay.Frames(), 0, n);
            if (at > from) {
                Render.ModPitch = pitch;
                Generate(Voice, from, at);
                from = at;
            }
            pitch = next;
        }
        Render.ModPitch = pitch;
        return Generate(Voice, from, n);
    }
    // Frames From..To of an oscillator's block: the whole block as it always rendered.
    void RenderOscillatorPart(TDSPOscillator& Osc, int32_t From, int32_t To) const
    {
        if (From == 0 && To == Frames())
            Osc.ProcessInPlace(Osc.OutputBlock);
        else
            Osc.ProcessPart(Osc.OutputBlock + From, To - From);
    }
    // Crossfades B into A (S1 + c x (S2 - S1)) at the mix position of Voice, whose modulation
    // was just updated: Mix moved by the envelope, by the LFO and by controller 70, limited to
    // 0..1 (not a number: 0). Where its generators let the envelope go inside the block, the
    // position moves there to the released envelope's.
    void CrossfadeByMix(const TDSPMonoSynthVoice& Voice, float* A, const float* B, float Mix, float EnvToMix,
                        float LFOToMix);
    // The mix position CrossfadeByMix uses before any release, for a render that crossfades as
    // it goes; with EnvLevel, at that level of the modulation envelope.
    float MixPosition(float Mix, float EnvToMix, float LFOToMix) const
    {
        return MixPosition(Mix, EnvToMix, LFOToMix, Render.ModEnvLevel);
    }
    float MixPosition(float Mix, float EnvToMix, float LFOToMix, float EnvLevel) const;
    // The wave selector's text of Wave in bank List, as the family shows it.
    static std::string WaveName(int32_t List, int32_t Wave);
    // Text of a wave parameter (kind 108) at Value; "Undefined!" for any other index.
    virtual std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const { return "Undefined!"; }

protected:
    // Puts the declared parameters' controls on their panels; cards call it last in their
    // declaration.
    void PlaceControls();
    // Which of the family's editors the card has; none: only the bases' panels.
    std::optional<mono::PanelShape> Shape;

private:
    struct ModSetter;
    void VoiceEnded(bool Ended);

    // Controllers inside the block, in order: the render frame each falls at and the inputs
    // before it. Later ones than the list holds act at the last frame it holds.
    struct ControllerSplit {
        int32_t Frame = 0;
        mono::ControllerInputs Before;
    };
    static constexpr int32_t kMaxSplits = 8;
    std::array<ControllerSplit, kMaxSplits> Splits{};
    int32_t SplitCount = 0;
};

class TMonoSynthVEBase : public TMonoSynthModBase {
public:
    TMonoSynthVEBase();

    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
};
