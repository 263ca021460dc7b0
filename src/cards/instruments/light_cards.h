#pragma once

// The light oscillator cards: polyphonic subtractive instruments of one, two, three and six
// oscillators per voice straight on the glide layer, with no effect rack, sequencers or editor.
// A chain TLightInstr1Osc > 2Osc > 3Osc > 6Osc whose levels each declare and handle their whole
// table (the layout and the table variant each constructor sets); named apart from the ZRP
// oscillator bases so that a search finds the family it means.
//
// Parameter handlers reconfigure voice objects under the card lock, which the audio thread holds
// for a whole block, so a block never sees a half-changed voice.

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "cards/instruments/light_layout.h"
#include "synthengine/glide.h"
#include "synthengine/voice_pool.h"
#include "synthengine/voices.h"

namespace inst::light {

// What the card keeps per oscillator; every voice's control update reads it.
struct TLightOscSettings {
    float Amount = 0.9f;
    float LeftGain = 0.5f, RightGain = 0.5f;
    std::array<float, 3> AmpLfo{}, PitchLfo{};
    std::array<float, 2> PitchEnv{}, OscEnv{1.0f, 0.0f};
    float AttackStart = 0, AttackEnd = 0, AttackTime = 0, AttackRecip = 0;
    float ReleaseEnd = 0, ReleaseTime = 0, ReleaseRecip = 0;
    float CurrentPitch = 0; // scratch of the control update
};

struct TLightFilterSettings {
    uint8_t On = 0;
    float Cutoff = 4096.0f;
    std::array<float, 2> Env{};
    std::array<float, 3> Lfo{};
};

inline constexpr int32_t kMaxLightOscs = 6;

// The voice chain after the oscillator mix, fixed for one block: the shaper before the filters
// or between them, and the two filter stages, on the left and right objects of a voice.
struct LightChain {
    bool ShapeBefore = false, ShapeBetween = false, Filter1 = false, Filter2 = false;

    static void Through(TDSPControl& C, float& X)
    {
        C.InputValue = X;
        C.Process();
        X = C.OutputValue;
    }
    // The same chain over a whole 1 ms block of each side, in place.
    void RunBlock(TDSPSynthVoice& V, float* L, float* R) const
    {
        if (ShapeBefore) {
            V.Shaper1.ProcessInPlace(L);
            V.Shaper2.ProcessInPlace(R);
        }
        if (Filter1) {
            V.Filter1.ProcessInPlace(L);
            V.Filter2.ProcessInPlace(R);
        }
        if (ShapeBetween) {
            V.Shaper1.ProcessInPlace(L);
            V.Shaper2.ProcessInPlace(R);
        }
        if (Filter2) {
            V.Filter3.ProcessInPlace(L);
            V.Filter4.ProcessInPlace(R);
        }
    }
    void Run(TDSPSynthVoice& V, float& L, float& R) const
    {
        if (ShapeBefore) {
            Through(V.Shaper1, L);
            Through(V.Shaper2, R);
        }
        if (Filter1) {
            Through(V.Filter1, L);
            Through(V.Filter2, R);
        }
        if (ShapeBetween) {
            Through(V.Shaper1, L);
            Through(V.Shaper2, R);
        }
        if (Filter2) {
            Through(V.Filter3, L);
            Through(V.Filter4, R);
        }
    }
};

// Pool voices of the light cards: the level's voice class with its oscillators at hand, and
// the per-voice values of the cards that replace the oscillator render.
template <class V> class TLightVoice : public V {
public:
    TLightVoice()
    {
        Oscs[0] = &this->Level1.Oscs[0];
        if constexpr (std::is_base_of_v<TDSPSynthVoice2, V>) Oscs[1] = &this->Level2.Oscs[0];
        if constexpr (std::is_base_of_v<TDSPSynthVoice3, V>) Oscs[2] = &this->Level3.Oscs[0];
        if constexpr (std::is_base_of_v<TDSPSynthVoice6, V>)
            for (int32_t k = 0; k < 3; ++k)
                Oscs[size_t(3 + k)] = &this->Levels4To6[size_t(k)].Oscs[0];
    }
    std::array<TVoiceOscillator*, kMaxLightOscs> Oscs{};
    std::array<float, 2> FMPhase{}, FMInc{};
    std::array<std::array<float, 3>, 2> WarpAmp{};
};

using LightBase = TRizududivSynth<TDSPPLuginX>;

class TLightInstr1Osc : public LightBase {
public:
    TLightInstr1Osc();

    void KeyChanged() override;
    void ParameterChanged(int32_t Index) override;
    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override;
    bool ProcessBlock() override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void InitVoice(TVORNVoice& Voice) override;
    void InstrumentParameterChanged(int32_t Index) override;
    int32_t DeclareInstrumentParameters() override;

    // The level's table and voices.
    LightLayout Layout;
    TableVariant Variant = TableVariant::Synth1;

    // Card settings written by the handlers, read by the control update and the render.
    float OutputGain = 1.0f;
    std::array<TLightFilterSettings, 2> Filters{};
    uint8_t ShaperOn = 0;
    int16_t ShaperRoute = 0;
    uint8_t ModType = 1;
    std::array<TLightOscSettings, kMaxLightOscs> Osc{};
    // Controller-driven additions to the amplitude- and pitch-LFO amounts of each oscillator
    // (0 on the light cards; cards derived from them fill them before a block).
    std::array<std::array<float, 3>, kMaxLightOscs> AmpLfoOffset{}, PitchLfoOffset{};

    // Whole 1 ms runs between control updates go through the oscillators' and the chain's
    // block routines; off, every frame steps them one by one (the same samples, slower).
    bool BlockPath = true;

    // One control update of a voice (the counter at -1 asks for one before the first frame);
    // without Advance the values alone, the voice's time staying where it is.
    void UpdateVoiceControls(TDSPSynthVoice& Voice, TVoiceOscillator* const* Oscs, bool Advance = true);

protected:
    // The start of a block: the pool, the cleared output; false when no voice sounds.
    bool BeginBlock(float*& Out);
    // The block in runs between the frames of its events, each taken where it falls:
    // Run(Out, From, To) renders the voices over frames From..To while any sounds.
    template <class F> void RenderRuns(F&& Run)
    {
        float* out = nullptr;
        BeginBlock(out);
        ReadControllerDepths();
        RenderAtEvents(
            [&](int32_t From, int32_t To) {
                if (SoundingCount >= 1) Run(out, From, To);
            },
            [this] {
                ReadControllerDepths();
                RefreshVoices();
            });
    }
    // Cards that add controller depths to their LFO amounts read them here.
    virtual void ReadControllerDepths() {}
    // A controller inside the block: each sounding voice takes the card's values at once,
    // its envelopes, LFOs and millisecond count going on where they are.
    void RefreshVoices();
    virtual void RefreshVoice(TDSPSynthVoice& Voice);
    LightChain Chain() const;
    // A sounding voice's block starts: filters whose type changed take their new filter.
    static void BeginVoiceBlock(TDSPSynthVoice& Voice);
    // After a voice's block: a voice whose two envelopes ended is free from the next block on.
    void EndVoiceBlock(TDSPSynthVoice& Voice);
    // Applies a decoded parameter to the card settings and, with Only set, to that voice alone
    // (a voice being built takes every setting that lives in voice objects).
    void ApplyLightParam(const LightParam& P, int32_t Index, TVORNVoice* Only);
    // Frames From..To of N oscillators on voices of class V.
    template <class V, int N> void RenderLevel(float* Out, int32_t From, int32_t To);
    template <class F> void ForEachLightVoice(TVORNVoice* Only, F&& Fn);
    // The level's oscillators of a pool voice.
    virtual TVoiceOscillator* const* OscsOf(TVORNVoice& Voice) const;
};

class TLightInstr2Osc : public TLightInstr1Osc {
public:
    TLightInstr2Osc();
    void Process() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;

protected:
    TVoiceOscillator* const* OscsOf(TVORNVoice& Voice) const override;
};

class TLightInstr3Osc : public TLightInstr2Osc {
public:
    TLightInstr3Osc();
    void Process() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;

protected:
    TVoiceOscillator* const* OscsOf(TVORNVoice& Voice) const override;
};

class TLightInstr6Osc : public TLightInstr3Osc {
public:
    TLightInstr6Osc();
    void Process() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;

protected:
    TVoiceOscillator* const* OscsOf(TVORNVoice& Voice) const override;
};

using TLightVoice1 = TLightVoice<TDSPSynthVoice1>;
using TLightVoice2 = TLightVoice<TDSPSynthVoice2>;
using TLightVoice3 = TLightVoice<TDSPSynthVoice3>;
using TLightVoice6 = TLightVoice<TDSPSynthVoice6>;

} // namespace inst::light
