// ReverbX, ChorusX and PhaserX: one stereo effect engine each, run as a card, with a level
// test that ends the engine's tail and a channel-link mode for the chorus and the phaser.

#include <algorithm>
#include <cmath>
#include <span>

#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "dsp/reverb_x.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/effect_lfo_engines.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Blocks the engine keeps running once its own output stayed below the level.
constexpr int32_t kTailBlocks = 375;
constexpr float kTailLevel = 0.001f;
// The three cards' version, which their program and bank files store.
constexpr int32_t kXVersion = 1100;

float Lvl(float v) { return LevelToLin(v * 0.001f); }
float Note(float v) { return FastNoteToHz(v) * 10.0f; }
bool On(float v) { return std::lround(v) == 1; }

template <class Engine> struct XRow {
    efx::ParamRow Param;
    void (*Apply)(Engine&, float);
    int32_t LinkTo = -1;
    int32_t LinkedFrom = -1;
    // 'R' a real parameter (-128..60, step 0.1), 'S' an integer one with step 0.1.
    char Declared = 0;
};

template <class Engine> class TEffectXBase : public efx::EffectCard<TRizududivFX> {
    using Base = efx::EffectCard<TRizududivFX>;

public:
    TEffectXBase(std::span<const XRow<Engine>> Rows, std::span<const efx::ControlRow> Controls, int32_t ModeIndex)
        : rows_(Rows), controls_(Controls), modeIndex_(ModeIndex)
    {
        HasEditorFlag = true;
        EditorWidth = 772;
        EditorHeight = 188;
        WantsTimeInfo = true;
        EngineX.SetSplitBuffers(true);
    }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        EngineX.SetInfo(Record);
        PassTempo();
    }
    void TempoChanged() override
    {
        Base::TempoChanged();
        PassTempo();
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel(EffectName);
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        PlaceMainPanel(150, 2);
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        if (ParamInfos->Declared) return;
        for (const XRow<Engine>& x : rows_) {
            const efx::ParamRow& r = x.Param;
            TParamInfo& p = ParamInfo(r.Index);
            if (x.Declared == 'R')
                InitParamInfoReal(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, float(r.Min),
                                  float(r.Max), 0.1f, 0, r.Hint);
            else if (x.Declared == 'S')
                InitParamInfoStep(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, 0.1f, r.Hint);
            else
                InitParamInfo(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.Hint);
        }
        efx::PlaceControls(*this, MainPanel, controls_);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == modeIndex_) {
            link_ = GetParameterInt(Index);
            for (int32_t i = cards::kFirstOwnParameter; i < ParameterCount; ++i)
                if (i != modeIndex_) Apply(i);
            return;
        }
        Apply(Index);
    }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0;
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            Text = "---";
            return true;
        }
        if (index == modeIndex_) {
            const int32_t v = std::lround(value);
            Text = v == 0 ? "LeftRight" : v == 1 ? "Left" : "";
            return true;
        }
        if (OwnDisplay(index, value, Text)) return true;
        return Base::GetParameterDisplay(KindCode, Number, Text, X);
    }

    void Process() override
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t n = 2 * Frames();
        OutputSounding = false;
        if (IdleBlocks < TailLimit()) {
            EngineX.ProcessInterleaved(in, out);
            for (int32_t i = 0; i < n; ++i)
                if (std::fabs(out[i]) > kTailLevel) {
                    OutputSounding = true;
                    break;
                }
        }
        if (OutputSounding)
            IdleBlocks = 0;
        else
            std::fill_n(out, n, 0.0f);
        ++IdleBlocks;
    }

    Engine EngineX;

protected:
    virtual bool OwnDisplay(int32_t Index, float Value, std::string& Text) { return false; }
    // The silent count at which the engine stops; it grows by two per silent block.
    virtual int32_t TailLimit() const { return kTailBlocks; }

private:
    void PassTempo()
    {
        if (SongTempo > 0) EngineX.SetTempo(float(SongTempo));
    }
    void Apply(int32_t Index)
    {
        for (const XRow<Engine>& r : rows_) {
            if (r.Param.Index != Index) continue;
            const bool linked = link_ == 1;
            const int32_t from = linked && r.LinkedFrom >= 0 ? r.LinkedFrom : Index;
            if (r.Apply) r.Apply(EngineX, GetParameter(from));
            if (linked && r.LinkTo >= 0) Apply(r.LinkTo);
            return;
        }
    }

    std::span<const XRow<Engine>> rows_;
    std::span<const efx::ControlRow> controls_;
    int32_t modeIndex_;
    int32_t link_ = 0;
};

// ---- ReverbX ----

namespace reverb_x {

using E = TDSPReverbX;
using Row = XRow<E>;
constexpr const char* kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";

enum class Param : int32_t {
    ReverbTime = 10,
    ReverbDamp = 11,
    ReverbDelay = 12,
    ReverbFeedback = 13,
    ReverbMode = 14,
    ReverbSize = 15,
    ReverbWetGain = 16,
    ReverbPan = 17,
    ReverbMix = 18,
    ReverbInvL = 19,
    ReverbInvR = 20,
    ReverbFilter1Power = 21,
    ReverbFilter1Type = 22,
    ReverbFilter1Cutoff = 23,
    ReverbFilter1Q = 24,
    ReverbFilter1Bandwidth = 25,
    ReverbFilter2Power = 26,
    ReverbFilter2Type = 27,
    ReverbFilter2Cutoff = 28,
    ReverbFilter2Q = 29,
    ReverbFilter2Bandwidth = 30,
    ReverbDryGain = 31,
    ReverbInAmt = 32,
    ReverbDepth1 = 33,
    ReverbDepth2 = 34,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

const Row Rows[] = {
    {P(Param::ReverbTime), "Reverb Time", ParamKind::Ratio, 0, 1270, 1000, 0, "Time",
     [](E& e, float v) { e.SetTime(v * 0.1f); }},
    {P(Param::ReverbDamp), "Reverb Damp", ParamKind::Ratio, 0, 1270, 800, 0,
     "Damping of high frequencies for reverb loop.", [](E& e, float v) { e.SetDamping(v * 0.1f); }},
    {P(Param::ReverbDelay), "Reverb Delay", ParamKind::Ratio, 0, 1270, 50, 0,
     "A pre-delay for the reverb input signal.", [](E& e, float v) { e.SetInitialDelay(v * 0.1f); }},
    {P(Param::ReverbFeedback), "Reverb Feedback", ParamKind::Bipolar, -1000, 1000, 500, 0,
     "The feedback for the reverb delay.", [](E& e, float v) { e.SetInitialDelayFeedback(v * 0.001f); }},
    {P(Param::ReverbMode), "Reverb Mode", ParamKind::SizeClass, 0, 64, 0, 0, "Type of reverb.",
     [](E& e, float v) { e.SetType(int32_t(std::lround(v))); }},
    {P(Param::ReverbSize), "Reverb Size", ParamKind::Ratio, 0, 1270, 1000, 0, "Size",
     [](E& e, float v) { e.SetRoomSize(v * 0.1f); }},
    {P(Param::ReverbWetGain), "Reverb Wet Gain", ParamKind::Level, -1502, 1502, 1000, 0, "Reverb gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {P(Param::ReverbPan), "Reverb Pan", ParamKind::Ratio, 0, 200, 100, 0, "Pan for reverb",
     [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {P(Param::ReverbMix), "Reverb Mix", ParamKind::Ratio, 0, 200, 100, 0, "Dry Wet Balance",
     [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {P(Param::ReverbInvL), "Reverb InvL", ParamKind::OffOn, 0, 1, 0, 0, "Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {P(Param::ReverbInvR), "Reverb InvR", ParamKind::OffOn, 0, 1, 0, 0, "Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {P(Param::ReverbFilter1Power), "Reverb Filter1 Power", ParamKind::OffOn, 0, 1, 0, 0,
     "Power switch for reverb filter1.", [](E& e, float v) { e.SetInputFilter1Enabled(On(v)); }},
    {P(Param::ReverbFilter1Type), "Reverb Filter1 Type", ParamKind::FilterType, 0, 50, 0, 1,
     "Type of filter. LP,HP etc...", [](E& e, float v) { e.InputFilter1.SetFilterType(v); }},
    {P(Param::ReverbFilter1Cutoff), "Reverb Filter1 Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, 1, kCutoffHint,
     [](E& e, float v) { e.InputFilter1.Filter().SetCutoff(v); }},
    {P(Param::ReverbFilter1Q), "Reverb Filter1 Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q",
     [](E& e, float v) { e.InputFilter1.Filter().SetResonance(v * 0.001f); }},
    {P(Param::ReverbFilter1Bandwidth), "Reverb Filter1 Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1,
     "Filter Bandwidth - for bandpass and notch filters",
     [](E& e, float v) { e.InputFilter1.Filter().SetBandwidth(v * 0.001f); }},
    {P(Param::ReverbFilter2Power), "Reverb Filter2 Power", ParamKind::OffOn, 0, 1, 0, 0,
     "Power switch for second reverb filter.", [](E& e, float v) { e.SetInputFilter2Enabled(On(v)); }},
    {P(Param::ReverbFilter2Type), "Reverb Filter2 Type", ParamKind::FilterType, 0, 50, 0, 1, "Filter type",
     [](E& e, float v) { e.InputFilter2.SetFilterType(v); }},
    {P(Param::ReverbFilter2Cutoff), "Reverb Filter2 Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, 1, kCutoffHint,
     [](E& e, float v) { e.InputFilter2.Filter().SetCutoff(v); }},
    {P(Param::ReverbFilter2Q), "Reverb Filter2 Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q",
     [](E& e, float v) { e.InputFilter2.Filter().SetResonance(v * 0.001f); }},
    {P(Param::ReverbFilter2Bandwidth), "Reverb Filter2 Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1,
     "Filter Bandwidth - for bandpass and notch filters",
     [](E& e, float v) { e.InputFilter2.Filter().SetBandwidth(v * 0.001f); }},
    {P(Param::ReverbDryGain), "Reverb Dry Gain", ParamKind::Level, -1502, 1502, 1000, 0, "Reverb dry gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {P(Param::ReverbInAmt), "Reverb In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
    {P(Param::ReverbDepth1), "Reverb Depth 1", ParamKind::Number, 0, 128, 8, 0, "Depth of reverb",
     [](E& e, float v) { e.SetCombCount(std::lround(v)); }},
    {P(Param::ReverbDepth2), "Reverb Depth 2", ParamKind::Number, 0, 128, 4, 0, "Depth of reverb",
     [](E& e, float v) { e.SetAllpassCount(std::lround(v)); }},
};

constexpr efx::ControlRow Controls[] = {
    {P(Param::ReverbMode), ControlKind::ChoiceBox, CaptionLook::Left, "Type", 2, 86, 1},
    {P(Param::ReverbMix), ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 176, 1},
    {P(Param::ReverbWetGain), ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 266, 1},
    {P(Param::ReverbDryGain), ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 356, 1},
    {P(Param::ReverbPan), ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 446, 1},
    {P(Param::ReverbInvR), ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {P(Param::ReverbInvL), ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 626, 1},
    {P(Param::ReverbTime), ControlKind::Knob, CaptionLook::Plain, "Time", 48, 90, 2},
    {P(Param::ReverbDelay), ControlKind::Knob, CaptionLook::Plain, "Dly", 48, 146, 2},
    {P(Param::ReverbSize), ControlKind::Knob, CaptionLook::Plain, "Size", 48, 202, 2},
    {P(Param::ReverbDamp), ControlKind::Knob, CaptionLook::Plain, "Damp", 48, 258, 2},
    {P(Param::ReverbFeedback), ControlKind::Knob, CaptionLook::Plain, "FBK", 48, 314, 2},
    {P(Param::ReverbFilter1Power), ControlKind::ChoiceBox, CaptionLook::Plain, "FLT1", 36, 396, 1},
    {P(Param::ReverbFilter1Type), ControlKind::ChoiceBox, CaptionLook::Centred, "?", 54, 396, 1},
    {P(Param::ReverbFilter1Cutoff), ControlKind::ValueBox, CaptionLook::Centred, "C", 72, 396, 1},
    {P(Param::ReverbFilter1Q), ControlKind::ValueBox, CaptionLook::Centred, "Q", 90, 396, 1},
    {P(Param::ReverbFilter1Bandwidth), ControlKind::ValueBox, CaptionLook::Centred, "B", 108, 396, 1},
    {P(Param::ReverbFilter2Power), ControlKind::ChoiceBox, CaptionLook::Plain, "FLT2", 36, 476, 1},
    {P(Param::ReverbFilter2Type), ControlKind::ChoiceBox, CaptionLook::Centred, "?", 54, 476, 1},
    {P(Param::ReverbFilter2Cutoff), ControlKind::ValueBox, CaptionLook::Centred, "C", 72, 476, 1},
    {P(Param::ReverbFilter2Q), ControlKind::ValueBox, CaptionLook::Centred, "Q", 90, 476, 1},
    {P(Param::ReverbFilter2Bandwidth), ControlKind::ValueBox, CaptionLook::Centred, "B", 108, 476, 1},
    {P(Param::ReverbInAmt), ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 126, 120, 1},
    {P(Param::ReverbDepth1), ControlKind::ChoiceBox, CaptionLook::Centred, "Depth 1", 126, 250, 1},
    {P(Param::ReverbDepth2), ControlKind::ChoiceBox, CaptionLook::Centred, "Depth 2", 126, 380, 1},
};

constexpr const char* kModeNames[] = {"Big1", "Big2", "Medium1", "Medium2", "Medium3", "Medium4", "Small"};

class TReverbX : public TEffectXBase<E> {
public:
    // The first echo of a large room comes later than the fixed limit allows, and a tail cut
    // there never sounds: the limit also waits out the longest line once.
    int32_t TailLimit() const override
    {
        int32_t longest = EngineX.InitialDelayLength;
        for (int32_t c = 0; c < 2 * E::kCombsPerSide; ++c)
            longest = std::max(longest, EngineX.CombLengths[c]);
        return kTailBlocks + 2 * (longest / std::max(Info->SamplesPerMs, 1) + 1);
    }
    TReverbX() : TEffectXBase<E>(Rows, Controls, -1)
    {
        cards::SetIdentity(*this, {.Name = "ReverbX",
                                   .Description = "Reverb effect",
                                   .Id = "RvBX",
                                   .Help = 4121,
                                   .ParameterCount = 35,
                                   .Version = kXVersion});
    }

protected:
    bool OwnDisplay(int32_t Index, float Value, std::string& Text) override
    {
        const int32_t v = std::lround(Value);
        if (Index == P(Param::ReverbDepth1) || Index == P(Param::ReverbDepth2)) {
            Text = v <= (Index == P(Param::ReverbDepth1) ? 8 : 4) ? std::to_string(v) : "";
            return true;
        }
        if (ParamInfo(Index).Kind == 65) {
            Text = v >= 0 && v < 7 ? kModeNames[v] : "";
            return true;
        }
        return false;
    }
};

} // namespace reverb_x

// ---- ChorusX ----

namespace chorus_x {

using E = TVORNChorus;
using Row = XRow<E>;
constexpr const char* kWaveHint = "Selects which waveform to generate.";
constexpr const char* kUnitHint =
    "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick";

template <int K> void Wave(E& e, float v) { e.Lfos[K].SetWaveform(v); }
template <int K> void Amp(E& e, float v) { e.Lfos[K].SetAmplitude(Lvl(v)); }
template <int K> void Freq(E& e, float v) { e.Lfos[K].SetFrequency(Note(v)); }

enum class Param : int32_t {
    ChrsGain = 10,
    ChrsPan = 11,
    ChrsMix = 12,
    ChrsInvL = 13,
    ChrsInvR = 14,
    ChrsTimeUnit = 15,
    ChrsLenL = 16,
    ChrsLenR = 17,
    ChrsLFB = 18,
    ChrsRFB = 19,
    ChrsLR = 20,
    ChrsRL = 21,
    ChrsMod1LWave = 22,
    ChrsMod2LWave = 23,
    ChrsMod1RWave = 24,
    ChrsMod2RWave = 25,
    ChrsMod1LAmp = 26,
    ChrsMod2LAmp = 27,
    ChrsMod1RAmp = 28,
    ChrsMod2RAmp = 29,
    ChrsMod1LFrq = 30, // stored as "ChrsMod2LFrq"
    ChrsMod2LFrq = 31,
    ChrsMod1RFrq = 32,
    ChrsMod2RFrq = 33,
    ChrsSizeL = 34,
    ChrsSizeR = 35,
    ChrsChnMode = 36,
    ChrsDry = 37,
    ChorusInAmt = 38,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

const Row Rows[] = {
    {P(Param::ChrsGain), "ChrsGain", ParamKind::Level, -1502, 1502, 1000, 0, "Chorus gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {P(Param::ChrsPan), "ChrsPan", ParamKind::Ratio, 0, 200, 100, 0, "Pan",
     [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {P(Param::ChrsMix), "ChrsMix", ParamKind::Ratio, 0, 200, 100, 0, "Dry Wet Balance",
     [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {P(Param::ChrsInvL), "ChrsInvL", ParamKind::OffOn, 0, 1, 0, 0, "Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {P(Param::ChrsInvR), "ChrsInvR", ParamKind::OffOn, 0, 1, 0, 0, "Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {P(Param::ChrsTimeUnit), "ChrsTimeUnit", ParamKind::MsTick, 0, 1, 0, 0, kUnitHint,
     [](E& e, float v) { e.SetTempoSync(On(v)); }},
    {P(Param::ChrsLenL), "ChrsLenL", ParamKind::Number, 1, 1024, 100, 0, "", [](E& e, float v) { e.SetLengthLeft(v); },
     17},
    {P(Param::ChrsLenR), "ChrsLenR", ParamKind::Number, 1, 1024, 100, 0, "", [](E& e, float v) { e.SetLengthRight(v); },
     -1, 16},
    {P(Param::ChrsLFB), "ChrsLFB", ParamKind::Bipolar, -200, 200, 0, 0, "Feedback for left channel",
     [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, 19},
    {P(Param::ChrsRFB), "ChrsRFB", ParamKind::Bipolar, -200, 200, 0, 0, "Feedback for right channel",
     [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, -1, 18},
    {P(Param::ChrsLR), "ChrsLR", ParamKind::Bipolar, -200, 200, 0, 0, "Left to right amount",
     [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {P(Param::ChrsRL), "ChrsRL", ParamKind::Bipolar, -200, 200, 0, 0, "Right to left amount",
     [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {P(Param::ChrsMod1LWave), "ChrsMod1LWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<0>, 24},
    {P(Param::ChrsMod2LWave), "ChrsMod2LWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<1>, 25},
    {P(Param::ChrsMod1RWave), "ChrsMod1RWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<2>, -1, 22},
    {P(Param::ChrsMod2RWave), "ChrsMod2RWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<3>, -1, 23},
    {P(Param::ChrsMod1LAmp), "ChrsMod1LAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<0>, 28},
    {P(Param::ChrsMod2LAmp), "ChrsMod2LAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<1>, 29},
    {P(Param::ChrsMod1RAmp), "ChrsMod1RAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<2>, -1, 26},
    {P(Param::ChrsMod2RAmp), "ChrsMod2RAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<3>, -1, 27},
    {P(Param::ChrsMod1LFrq), "ChrsMod2LFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO",
     Freq<0>, 32, -1, 'R'},
    {P(Param::ChrsMod2LFrq), "ChrsMod2LFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO",
     Freq<1>, 33, -1, 'R'},
    {P(Param::ChrsMod1RFrq), "ChrsMod1RFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO",
     Freq<2>, -1, 30, 'R'},
    {P(Param::ChrsMod2RFrq), "ChrsMod2RFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO",
     Freq<3>, -1, 31, 'R'},
    {P(Param::ChrsSizeL), "ChrsSizeL", ParamKind::Number, 0, 512, 6, 0, "Left size",
     [](E& e, float v) { e.SetSizeLeft(v); }, 35, -1, 'S'},
    {P(Param::ChrsSizeR), "ChrsSizeR", ParamKind::Number, 0, 512, 6, 0, "Right size",
     [](E& e, float v) { e.SetSizeRight(v); }, -1, 34, 'S'},
    {P(Param::ChrsChnMode), "ChrsChnMode", ParamKind::Number, 0, 7, 0, 0,
     "Channel mode for chorus. Left uses left channel settings for both channels.", nullptr},
    {P(Param::ChrsDry), "ChrsDry", ParamKind::Level, -1502, 1502, 1000, 0, "Chorus gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {P(Param::ChorusInAmt), "Chorus In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};

// The wave selectors stand 18 apart, less than a box and a caption above it: their captions
// stand at their left, and the column five pixels right of 56 so that they start inside the editor.
constexpr efx::ControlRow Controls[] = {
    {P(Param::ChrsMix), ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 86, 1},
    {P(Param::ChrsGain), ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 176, 1},
    {P(Param::ChrsDry), ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 266, 1},
    {P(Param::ChrsPan), ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 356, 1},
    {P(Param::ChrsInvL), ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 446, 1},
    {P(Param::ChrsInvR), ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {P(Param::ChrsChnMode), ControlKind::ChoiceBox, CaptionLook::Left, "Chn", 2, 626, 1},
    {P(Param::ChrsMod1LWave), ControlKind::ChoiceBox, CaptionLook::Left, "M1LWave", 25, 61, 1},
    {P(Param::ChrsMod2LWave), ControlKind::ChoiceBox, CaptionLook::Left, "M2LWave", 43, 61, 1},
    {P(Param::ChrsMod1RWave), ControlKind::ChoiceBox, CaptionLook::Left, "M1RWave", 61, 61, 1},
    {P(Param::ChrsMod2RWave), ControlKind::ChoiceBox, CaptionLook::Left, "M2RWave", 79, 61, 1},
    {P(Param::ChrsLenL), ControlKind::Knob, CaptionLook::Plain, "LenL", 34, 122, 1},
    {P(Param::ChrsLFB), ControlKind::Knob, CaptionLook::Plain, "FBL", 34, 161, 1},
    {P(Param::ChrsLR), ControlKind::Knob, CaptionLook::Plain, "LR", 34, 200, 1},
    {P(Param::ChrsSizeL), ControlKind::Knob, CaptionLook::Plain, "SizeL", 34, 239, 1},
    {P(Param::ChrsLenR), ControlKind::Knob, CaptionLook::Plain, "LenR", 96, 122, 1},
    {P(Param::ChrsRFB), ControlKind::Knob, CaptionLook::Plain, "FBR", 96, 161, 1},
    {P(Param::ChrsRL), ControlKind::Knob, CaptionLook::Plain, "RL", 96, 200, 1},
    {P(Param::ChrsSizeR), ControlKind::Knob, CaptionLook::Plain, "SizeR", 96, 239, 1},
    {P(Param::ChrsMod1LFrq), ControlKind::Knob, CaptionLook::Plain, "M1LFrq", 49, 290, 2},
    {P(Param::ChrsMod1LAmp), ControlKind::Knob, CaptionLook::Plain, "M1LAmp", 49, 346, 2},
    {P(Param::ChrsMod2LFrq), ControlKind::Knob, CaptionLook::Plain, "M2LFrq", 49, 402, 2},
    {P(Param::ChrsMod2LAmp), ControlKind::Knob, CaptionLook::Plain, "M2LAmp", 49, 458, 2},
    {P(Param::ChrsMod1RFrq), ControlKind::Knob, CaptionLook::Plain, "M1RFrq", 49, 514, 2},
    {P(Param::ChrsMod1RAmp), ControlKind::Knob, CaptionLook::Plain, "M1RAmp", 49, 570, 2},
    {P(Param::ChrsMod2RFrq), ControlKind::Knob, CaptionLook::Plain, "M2RFrq", 49, 626, 2},
    {P(Param::ChrsMod2RAmp), ControlKind::Knob, CaptionLook::Plain, "M2RAmp", 49, 682, 2},
    {P(Param::ChrsTimeUnit), ControlKind::ChoiceBox, CaptionLook::Plain, "Unit", 119, 320, 1},
    {P(Param::ChorusInAmt), ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 119, 420, 1},
};

class TChorusX : public TEffectXBase<E> {
public:
    TChorusX() : TEffectXBase<E>(Rows, Controls, 36)
    {
        cards::SetIdentity(*this, {.Name = "ChorusX",
                                   .Description = "Chorus effect",
                                   .Id = "CrSX",
                                   .Help = 4122,
                                   .ParameterCount = 39,
                                   .Version = kXVersion});
    }
};

} // namespace chorus_x

// ---- PhaserX ----

namespace phaser_x {

using E = TVORNPhaser;
using Row = XRow<E>;
constexpr const char* kWaveHint = "Selects which waveform to generate.";

enum class Param : int32_t {
    PhsWetGain = 10,
    PhsPan = 11,
    PhsMix = 12,
    PhsInvL = 13,
    PhsInvR = 14,
    PhsL = 15,
    PhsR = 16,
    PhsDpthL = 17,
    PhsPpthR = 18,
    PhsFBL = 19,
    PhsFBR = 20,
    PhsLR = 21,
    PhsRL = 22,
    PhsLWave = 23,
    PhsRWave = 24,
    PhsModLAmp = 25,
    PhsModRAmp = 26,
    PhsModLFrq = 27,
    PhsModRFrq = 28,
    PhsStrL = 29,
    PhsStrR = 30,
    PhsRShft = 31,
    PhsChnMode = 32,
    PhsDryGain = 33,
    PhaserInAmt = 34,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

const Row Rows[] = {
    {P(Param::PhsWetGain), "PhsWetGain", ParamKind::Level, -1502, 1502, 1000, 0, "Phaser wet gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {P(Param::PhsPan), "PhsPan", ParamKind::Ratio, 0, 200, 100, 0, "Phaser Pan",
     [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {P(Param::PhsMix), "PhsMix", ParamKind::Ratio, 0, 200, 100, 0, "Phaser Dry/Wet Balance",
     [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {P(Param::PhsInvL), "PhsInvL", ParamKind::OffOn, 0, 1, 0, 0, "Phaser Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {P(Param::PhsInvR), "PhsInvR", ParamKind::OffOn, 0, 1, 0, 0, "Phaser Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {P(Param::PhsL), "PhsL", ParamKind::Ratio, 0, 1000, 900, 0, "Left Phase",
     [](E& e, float v) { e.SetPhaseLeft(v * 0.001f); }, 16},
    {P(Param::PhsR), "PhsR", ParamKind::Ratio, 0, 1000, 910, 0, "Right Phase",
     [](E& e, float v) { e.SetPhaseRight(v * 0.001f); }, -1, 15},
    {P(Param::PhsDpthL), "PhsDpthL", ParamKind::Ratio, 0, 1000, 900, 0, "Left Depth",
     [](E& e, float v) { e.SetDepthLeft(v * 0.001f); }, 18},
    {P(Param::PhsPpthR), "PhsPpthR", ParamKind::Ratio, 0, 1000, 904, 0, "Right Depth",
     [](E& e, float v) { e.SetDepthRight(v * 0.001f); }, -1, 17},
    {P(Param::PhsFBL), "PhsFBL", ParamKind::Bipolar, -200, 200, 95, 0, "Left feedback",
     [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, 20},
    {P(Param::PhsFBR), "PhsFBR", ParamKind::Bipolar, -200, 200, 95, 0, "Right feedback",
     [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, -1, 19},
    {P(Param::PhsLR), "PhsLR", ParamKind::Bipolar, -200, 200, 45, 0, "Left Right",
     [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {P(Param::PhsRL), "PhsRL", ParamKind::Bipolar, -200, 200, 45, 0, "Right Left",
     [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {P(Param::PhsLWave), "PhsLWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint,
     [](E& e, float v) { e.LfoLeft.SetWaveform(v); }, 24},
    {P(Param::PhsRWave), "PhsRWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint,
     [](E& e, float v) { e.LfoRight.SetWaveform(v); }, -1, 23},
    {P(Param::PhsModLAmp), "PhsModLAmp", ParamKind::Level, -1502, 1502, 1000, 0, "",
     [](E& e, float v) { e.LfoLeft.SetAmplitude(Lvl(v)); }, 26},
    {P(Param::PhsModRAmp), "PhsModRAmp", ParamKind::Level, -1502, 1502, 1000, 0, "",
     [](E& e, float v) { e.LfoRight.SetAmplitude(Lvl(v)); }, -1, 25},
    {P(Param::PhsModLFrq), "PhsModLFrq", ParamKind::NoteFrequency, -128, 60, -90, 0, "Frequency of the LFO",
     [](E& e, float v) { e.LfoLeft.SetFrequency(Note(v)); }, 28, -1, 'R'},
    {P(Param::PhsModRFrq), "PhsModRFrq", ParamKind::NoteFrequency, -128, 60, -87, 0, "Frequency of the LFO",
     [](E& e, float v) { e.LfoRight.SetFrequency(Note(v)); }, -1, 27, 'R'},
    {P(Param::PhsStrL), "PhsStrL", ParamKind::Number, 1, 100, 6, 0, "StrengthL",
     [](E& e, float v) { e.SetStagesLeft(std::lround(v)); }, 30},
    {P(Param::PhsStrR), "PhsStrR", ParamKind::Number, 1, 100, 6, 0, "StrengthR",
     [](E& e, float v) { e.SetStagesRight(std::lround(v)); }, -1, 29},
    {P(Param::PhsRShft), "PhsRShft", ParamKind::Hundredths, -2550, 2550, 0, 0, "Shift",
     [](E& e, float v) { e.SetStereoOffset(v * 0.1f); }},
    {P(Param::PhsChnMode), "PhsChnMode", ParamKind::Number, 0, 7, 0, 0,
     "Phaser channel mode. Left uses left channel settings for right channel.", nullptr},
    {P(Param::PhsDryGain), "PhsDryGain", ParamKind::Level, -1502, 1502, 1000, 0, "Phaser dry gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {P(Param::PhaserInAmt), "Phaser In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};

constexpr efx::ControlRow Controls[] = {
    {P(Param::PhsMix), ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 86, 1},
    {P(Param::PhsWetGain), ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 176, 1},
    {P(Param::PhsDryGain), ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 266, 1},
    {P(Param::PhsPan), ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 356, 1},
    {P(Param::PhsInvL), ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 446, 1},
    {P(Param::PhsInvR), ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {P(Param::PhsChnMode), ControlKind::ChoiceBox, CaptionLook::Left, "Chn", 2, 626, 1},
    {P(Param::PhsLWave), ControlKind::ChoiceBox, CaptionLook::Centred, "WaveL", 34, 4, 1},
    {P(Param::PhsRWave), ControlKind::ChoiceBox, CaptionLook::Centred, "WaveR", 52, 4, 1},
    {P(Param::PhsModLFrq), ControlKind::Knob, CaptionLook::Plain, "FrqL", 54, 120, 1},
    {P(Param::PhsModLAmp), ControlKind::Knob, CaptionLook::Plain, "AmpL", 54, 159, 1},
    {P(Param::PhsL), ControlKind::Knob, CaptionLook::Plain, "PhsL", 54, 198, 1},
    {P(Param::PhsDpthL), ControlKind::Knob, CaptionLook::Plain, "DpthL", 54, 237, 1},
    {P(Param::PhsFBL), ControlKind::Knob, CaptionLook::Plain, "FBL", 54, 276, 1},
    {P(Param::PhsLR), ControlKind::Knob, CaptionLook::Plain, "LR", 54, 315, 1},
    {P(Param::PhsStrL), ControlKind::Knob, CaptionLook::Plain, "StrL", 54, 354, 1},
    {P(Param::PhsModRFrq), ControlKind::Knob, CaptionLook::Plain, "FrqR", 54, 432, 1},
    {P(Param::PhsModRAmp), ControlKind::Knob, CaptionLook::Plain, "AmpR", 54, 471, 1},
    {P(Param::PhsR), ControlKind::Knob, CaptionLook::Plain, "PhsR", 54, 510, 1},
    {P(Param::PhsPpthR), ControlKind::Knob, CaptionLook::Plain, "DpthR", 54, 549, 1},
    {P(Param::PhsFBR), ControlKind::Knob, CaptionLook::Plain, "FBR", 54, 588, 1},
    {P(Param::PhsRL), ControlKind::Knob, CaptionLook::Plain, "RL", 54, 627, 1},
    {P(Param::PhsStrR), ControlKind::Knob, CaptionLook::Plain, "StrR", 54, 666, 1},
    {P(Param::PhsRShft), ControlKind::ValueBox, CaptionLook::Left, "Shift", 110, 120, 1},
    {P(Param::PhaserInAmt), ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 110, 220, 1},
};

class TPhaserX : public TEffectXBase<E> {
public:
    TPhaserX() : TEffectXBase<E>(Rows, Controls, 32)
    {
        cards::SetIdentity(*this, {.Name = "PhaserX",
                                   .Description = "Phaser effect",
                                   .Id = "PhrX",
                                   .Help = 4123,
                                   .ParameterCount = 35,
                                   .Version = kXVersion});
    }
};

} // namespace phaser_x

} // namespace

namespace efx {
TDSPPLuginX** ReverbXRizudUdivMain() { return (new reverb_x::TReverbX)->GetHandle(); }
TDSPPLuginX** ChorusXRizudUdivMain() { return (new chorus_x::TChorusX)->GetHandle(); }
TDSPPLuginX** PhaserXRizudUdivMain() { return (new phaser_x::TPhaserX)->GetHandle(); }
} // namespace efx
