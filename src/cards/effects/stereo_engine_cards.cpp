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

const Row Rows[] = {
    {10, "Reverb Time", ParamKind::Ratio, 0, 1270, 1000, 0, "Time", [](E& e, float v) { e.SetTime(v * 0.1f); }},
    {11, "Reverb Damp", ParamKind::Ratio, 0, 1270, 800, 0, "Damping of high frequencies for reverb loop.",
     [](E& e, float v) { e.SetDamping(v * 0.1f); }},
    {12, "Reverb Delay", ParamKind::Ratio, 0, 1270, 50, 0, "A pre-delay for the reverb input signal.",
     [](E& e, float v) { e.SetInitialDelay(v * 0.1f); }},
    {13, "Reverb Feedback", ParamKind::Bipolar, -1000, 1000, 500, 0, "The feedback for the reverb delay.",
     [](E& e, float v) { e.SetInitialDelayFeedback(v * 0.001f); }},
    {14, "Reverb Mode", ParamKind::SizeClass, 0, 64, 0, 0, "Type of reverb.",
     [](E& e, float v) { e.SetType(int32_t(std::lround(v))); }},
    {15, "Reverb Size", ParamKind::Ratio, 0, 1270, 1000, 0, "Size", [](E& e, float v) { e.SetRoomSize(v * 0.1f); }},
    {16, "Reverb Wet Gain", ParamKind::Level, -1502, 1502, 1000, 0, "Reverb gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {17, "Reverb Pan", ParamKind::Ratio, 0, 200, 100, 0, "Pan for reverb", [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {18, "Reverb Mix", ParamKind::Ratio, 0, 200, 100, 0, "Dry Wet Balance",
     [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {19, "Reverb InvL", ParamKind::OffOn, 0, 1, 0, 0, "Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {20, "Reverb InvR", ParamKind::OffOn, 0, 1, 0, 0, "Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {21, "Reverb Filter1 Power", ParamKind::OffOn, 0, 1, 0, 0, "Power switch for reverb filter1.",
     [](E& e, float v) { e.SetInputFilter1Enabled(On(v)); }},
    {22, "Reverb Filter1 Type", ParamKind::FilterType, 0, 50, 0, 1, "Type of filter. LP,HP etc...",
     [](E& e, float v) { e.InputFilter1.SetFilterType(v); }},
    {23, "Reverb Filter1 Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, 1, kCutoffHint,
     [](E& e, float v) { e.InputFilter1.Filter().SetCutoff(v); }},
    {24, "Reverb Filter1 Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q",
     [](E& e, float v) { e.InputFilter1.Filter().SetResonance(v * 0.001f); }},
    {25, "Reverb Filter1 Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1,
     "Filter Bandwidth - for bandpass and notch filters",
     [](E& e, float v) { e.InputFilter1.Filter().SetBandwidth(v * 0.001f); }},
    {26, "Reverb Filter2 Power", ParamKind::OffOn, 0, 1, 0, 0, "Power switch for second reverb filter.",
     [](E& e, float v) { e.SetInputFilter2Enabled(On(v)); }},
    {27, "Reverb Filter2 Type", ParamKind::FilterType, 0, 50, 0, 1, "Filter type",
     [](E& e, float v) { e.InputFilter2.SetFilterType(v); }},
    {28, "Reverb Filter2 Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, 1, kCutoffHint,
     [](E& e, float v) { e.InputFilter2.Filter().SetCutoff(v); }},
    {29, "Reverb Filter2 Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q",
     [](E& e, float v) { e.InputFilter2.Filter().SetResonance(v * 0.001f); }},
    {30, "Reverb Filter2 Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1,
     "Filter Bandwidth - for bandpass and notch filters",
     [](E& e, float v) { e.InputFilter2.Filter().SetBandwidth(v * 0.001f); }},
    {31, "Reverb Dry Gain", ParamKind::Level, -1502, 1502, 1000, 0, "Reverb dry gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {32, "Reverb In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
    {33, "Reverb Depth 1", ParamKind::Number, 0, 128, 8, 0, "Depth of reverb",
     [](E& e, float v) { e.SetCombCount(std::lround(v)); }},
    {34, "Reverb Depth 2", ParamKind::Number, 0, 128, 4, 0, "Depth of reverb",
     [](E& e, float v) { e.SetAllpassCount(std::lround(v)); }},
};

constexpr efx::ControlRow Controls[] = {
    {14, ControlKind::ChoiceBox, CaptionLook::Left, "Type", 2, 86, 1},
    {18, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 176, 1},
    {16, ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 266, 1},
    {31, ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 356, 1},
    {17, ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 446, 1},
    {20, ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {19, ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 626, 1},
    {10, ControlKind::Knob, CaptionLook::Plain, "Time", 48, 90, 2},
    {12, ControlKind::Knob, CaptionLook::Plain, "Dly", 48, 146, 2},
    {15, ControlKind::Knob, CaptionLook::Plain, "Size", 48, 202, 2},
    {11, ControlKind::Knob, CaptionLook::Plain, "Damp", 48, 258, 2},
    {13, ControlKind::Knob, CaptionLook::Plain, "FBK", 48, 314, 2},
    {21, ControlKind::ChoiceBox, CaptionLook::Plain, "FLT1", 36, 396, 1},
    {22, ControlKind::ChoiceBox, CaptionLook::Centred, "?", 54, 396, 1},
    {23, ControlKind::ValueBox, CaptionLook::Centred, "C", 72, 396, 1},
    {24, ControlKind::ValueBox, CaptionLook::Centred, "Q", 90, 396, 1},
    {25, ControlKind::ValueBox, CaptionLook::Centred, "B", 108, 396, 1},
    {26, ControlKind::ChoiceBox, CaptionLook::Plain, "FLT2", 36, 476, 1},
    {27, ControlKind::ChoiceBox, CaptionLook::Centred, "?", 54, 476, 1},
    {28, ControlKind::ValueBox, CaptionLook::Centred, "C", 72, 476, 1},
    {29, ControlKind::ValueBox, CaptionLook::Centred, "Q", 90, 476, 1},
    {30, ControlKind::ValueBox, CaptionLook::Centred, "B", 108, 476, 1},
    {32, ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 126, 120, 1},
    {33, ControlKind::ChoiceBox, CaptionLook::Centred, "Depth 1", 126, 250, 1},
    {34, ControlKind::ChoiceBox, CaptionLook::Centred, "Depth 2", 126, 380, 1},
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
        if (Index == 33 || Index == 34) {
            Text = v <= (Index == 33 ? 8 : 4) ? std::to_string(v) : "";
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

const Row Rows[] = {
    {10, "ChrsGain", ParamKind::Level, -1502, 1502, 1000, 0, "Chorus gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {11, "ChrsPan", ParamKind::Ratio, 0, 200, 100, 0, "Pan", [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {12, "ChrsMix", ParamKind::Ratio, 0, 200, 100, 0, "Dry Wet Balance", [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {13, "ChrsInvL", ParamKind::OffOn, 0, 1, 0, 0, "Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {14, "ChrsInvR", ParamKind::OffOn, 0, 1, 0, 0, "Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {15, "ChrsTimeUnit", ParamKind::MsTick, 0, 1, 0, 0, kUnitHint, [](E& e, float v) { e.SetTempoSync(On(v)); }},
    {16, "ChrsLenL", ParamKind::Number, 1, 1024, 100, 0, "", [](E& e, float v) { e.SetLengthLeft(v); }, 17},
    {17, "ChrsLenR", ParamKind::Number, 1, 1024, 100, 0, "", [](E& e, float v) { e.SetLengthRight(v); }, -1, 16},
    {18, "ChrsLFB", ParamKind::Bipolar, -200, 200, 0, 0, "Feedback for left channel",
     [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, 19},
    {19, "ChrsRFB", ParamKind::Bipolar, -200, 200, 0, 0, "Feedback for right channel",
     [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, -1, 18},
    {20, "ChrsLR", ParamKind::Bipolar, -200, 200, 0, 0, "Left to right amount",
     [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {21, "ChrsRL", ParamKind::Bipolar, -200, 200, 0, 0, "Right to left amount",
     [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {22, "ChrsMod1LWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<0>, 24},
    {23, "ChrsMod2LWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<1>, 25},
    {24, "ChrsMod1RWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<2>, -1, 22},
    {25, "ChrsMod2RWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, Wave<3>, -1, 23},
    {26, "ChrsMod1LAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<0>, 28},
    {27, "ChrsMod2LAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<1>, 29},
    {28, "ChrsMod1RAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<2>, -1, 26},
    {29, "ChrsMod2RAmp", ParamKind::Level, -1502, 1502, 1000, 0, "", Amp<3>, -1, 27},
    {30, "ChrsMod2LFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO", Freq<0>, 32, -1, 'R'},
    {31, "ChrsMod2LFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO", Freq<1>, 33, -1, 'R'},
    {32, "ChrsMod1RFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO", Freq<2>, -1, 30, 'R'},
    {33, "ChrsMod2RFrq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of the LFO", Freq<3>, -1, 31, 'R'},
    {34, "ChrsSizeL", ParamKind::Number, 0, 512, 6, 0, "Left size", [](E& e, float v) { e.SetSizeLeft(v); }, 35, -1,
     'S'},
    {35, "ChrsSizeR", ParamKind::Number, 0, 512, 6, 0, "Right size", [](E& e, float v) { e.SetSizeRight(v); }, -1, 34,
     'S'},
    {36, "ChrsChnMode", ParamKind::Number, 0, 7, 0, 0,
     "Channel mode for chorus. Left uses left channel settings for both channels.", nullptr},
    {37, "ChrsDry", ParamKind::Level, -1502, 1502, 1000, 0, "Chorus gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {38, "Chorus In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};

// The wave selectors stand 18 apart, less than a box and a caption above it: their captions
// stand at their left, and the column five pixels right of 56 so that they start inside the editor.
constexpr efx::ControlRow Controls[] = {
    {12, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 86, 1},
    {10, ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 176, 1},
    {37, ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 266, 1},
    {11, ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 356, 1},
    {13, ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 446, 1},
    {14, ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {36, ControlKind::ChoiceBox, CaptionLook::Left, "Chn", 2, 626, 1},
    {22, ControlKind::ChoiceBox, CaptionLook::Left, "M1LWave", 25, 61, 1},
    {23, ControlKind::ChoiceBox, CaptionLook::Left, "M2LWave", 43, 61, 1},
    {24, ControlKind::ChoiceBox, CaptionLook::Left, "M1RWave", 61, 61, 1},
    {25, ControlKind::ChoiceBox, CaptionLook::Left, "M2RWave", 79, 61, 1},
    {16, ControlKind::Knob, CaptionLook::Plain, "LenL", 34, 122, 1},
    {18, ControlKind::Knob, CaptionLook::Plain, "FBL", 34, 161, 1},
    {20, ControlKind::Knob, CaptionLook::Plain, "LR", 34, 200, 1},
    {34, ControlKind::Knob, CaptionLook::Plain, "SizeL", 34, 239, 1},
    {17, ControlKind::Knob, CaptionLook::Plain, "LenR", 96, 122, 1},
    {19, ControlKind::Knob, CaptionLook::Plain, "FBR", 96, 161, 1},
    {21, ControlKind::Knob, CaptionLook::Plain, "RL", 96, 200, 1},
    {35, ControlKind::Knob, CaptionLook::Plain, "SizeR", 96, 239, 1},
    {30, ControlKind::Knob, CaptionLook::Plain, "M1LFrq", 49, 290, 2},
    {26, ControlKind::Knob, CaptionLook::Plain, "M1LAmp", 49, 346, 2},
    {31, ControlKind::Knob, CaptionLook::Plain, "M2LFrq", 49, 402, 2},
    {27, ControlKind::Knob, CaptionLook::Plain, "M2LAmp", 49, 458, 2},
    {32, ControlKind::Knob, CaptionLook::Plain, "M1RFrq", 49, 514, 2},
    {28, ControlKind::Knob, CaptionLook::Plain, "M1RAmp", 49, 570, 2},
    {33, ControlKind::Knob, CaptionLook::Plain, "M2RFrq", 49, 626, 2},
    {29, ControlKind::Knob, CaptionLook::Plain, "M2RAmp", 49, 682, 2},
    {15, ControlKind::ChoiceBox, CaptionLook::Plain, "Unit", 119, 320, 1},
    {38, ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 119, 420, 1},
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

const Row Rows[] = {
    {10, "PhsWetGain", ParamKind::Level, -1502, 1502, 1000, 0, "Phaser wet gain amount",
     [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {11, "PhsPan", ParamKind::Ratio, 0, 200, 100, 0, "Phaser Pan", [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {12, "PhsMix", ParamKind::Ratio, 0, 200, 100, 0, "Phaser Dry/Wet Balance",
     [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {13, "PhsInvL", ParamKind::OffOn, 0, 1, 0, 0, "Phaser Invert left channel",
     [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {14, "PhsInvR", ParamKind::OffOn, 0, 1, 0, 0, "Phaser Invert right channel",
     [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {15, "PhsL", ParamKind::Ratio, 0, 1000, 900, 0, "Left Phase", [](E& e, float v) { e.SetPhaseLeft(v * 0.001f); },
     16},
    {16, "PhsR", ParamKind::Ratio, 0, 1000, 910, 0, "Right Phase", [](E& e, float v) { e.SetPhaseRight(v * 0.001f); },
     -1, 15},
    {17, "PhsDpthL", ParamKind::Ratio, 0, 1000, 900, 0, "Left Depth", [](E& e, float v) { e.SetDepthLeft(v * 0.001f); },
     18},
    {18, "PhsPpthR", ParamKind::Ratio, 0, 1000, 904, 0, "Right Depth",
     [](E& e, float v) { e.SetDepthRight(v * 0.001f); }, -1, 17},
    {19, "PhsFBL", ParamKind::Bipolar, -200, 200, 95, 0, "Left feedback",
     [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, 20},
    {20, "PhsFBR", ParamKind::Bipolar, -200, 200, 95, 0, "Right feedback",
     [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, -1, 19},
    {21, "PhsLR", ParamKind::Bipolar, -200, 200, 45, 0, "Left Right",
     [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {22, "PhsRL", ParamKind::Bipolar, -200, 200, 45, 0, "Right Left",
     [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {23, "PhsLWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, [](E& e, float v) { e.LfoLeft.SetWaveform(v); },
     24},
    {24, "PhsRWave", ParamKind::Waveform, 0, 127, 30, 0, kWaveHint, [](E& e, float v) { e.LfoRight.SetWaveform(v); },
     -1, 23},
    {25, "PhsModLAmp", ParamKind::Level, -1502, 1502, 1000, 0, "",
     [](E& e, float v) { e.LfoLeft.SetAmplitude(Lvl(v)); }, 26},
    {26, "PhsModRAmp", ParamKind::Level, -1502, 1502, 1000, 0, "",
     [](E& e, float v) { e.LfoRight.SetAmplitude(Lvl(v)); }, -1, 25},
    {27, "PhsModLFrq", ParamKind::NoteFrequency, -128, 60, -90, 0, "Frequency of the LFO",
     [](E& e, float v) { e.LfoLeft.SetFrequency(Note(v)); }, 28, -1, 'R'},
    {28, "PhsModRFrq", ParamKind::NoteFrequency, -128, 60, -87, 0, "Frequency of the LFO",
     [](E& e, float v) { e.LfoRight.SetFrequency(Note(v)); }, -1, 27, 'R'},
    {29, "PhsStrL", ParamKind::Number, 1, 100, 6, 0, "StrengthL",
     [](E& e, float v) { e.SetStagesLeft(std::lround(v)); }, 30},
    {30, "PhsStrR", ParamKind::Number, 1, 100, 6, 0, "StrengthR",
     [](E& e, float v) { e.SetStagesRight(std::lround(v)); }, -1, 29},
    {31, "PhsRShft", ParamKind::Hundredths, -2550, 2550, 0, 0, "Shift",
     [](E& e, float v) { e.SetStereoOffset(v * 0.1f); }},
    {32, "PhsChnMode", ParamKind::Number, 0, 7, 0, 0,
     "Phaser channel mode. Left uses left channel settings for right channel.", nullptr},
    {33, "PhsDryGain", ParamKind::Level, -1502, 1502, 1000, 0, "Phaser dry gain amount",
     [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {34, "Phaser In Amt", ParamKind::Level, 0, 1502, 1000, 0, "Input amount of effect",
     [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};

constexpr efx::ControlRow Controls[] = {
    {12, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 86, 1},
    {10, ControlKind::ValueBox, CaptionLook::Left, "Wet", 2, 176, 1},
    {33, ControlKind::ValueBox, CaptionLook::Left, "Dry", 2, 266, 1},
    {11, ControlKind::ValueBox, CaptionLook::Left, "Pan", 2, 356, 1},
    {13, ControlKind::ChoiceBox, CaptionLook::Left, "InvL", 2, 446, 1},
    {14, ControlKind::ChoiceBox, CaptionLook::Left, "InvR", 2, 536, 1},
    {32, ControlKind::ChoiceBox, CaptionLook::Left, "Chn", 2, 626, 1},
    {23, ControlKind::ChoiceBox, CaptionLook::Centred, "WaveL", 34, 4, 1},
    {24, ControlKind::ChoiceBox, CaptionLook::Centred, "WaveR", 52, 4, 1},
    {27, ControlKind::Knob, CaptionLook::Plain, "FrqL", 54, 120, 1},
    {25, ControlKind::Knob, CaptionLook::Plain, "AmpL", 54, 159, 1},
    {15, ControlKind::Knob, CaptionLook::Plain, "PhsL", 54, 198, 1},
    {17, ControlKind::Knob, CaptionLook::Plain, "DpthL", 54, 237, 1},
    {19, ControlKind::Knob, CaptionLook::Plain, "FBL", 54, 276, 1},
    {21, ControlKind::Knob, CaptionLook::Plain, "LR", 54, 315, 1},
    {29, ControlKind::Knob, CaptionLook::Plain, "StrL", 54, 354, 1},
    {28, ControlKind::Knob, CaptionLook::Plain, "FrqR", 54, 432, 1},
    {26, ControlKind::Knob, CaptionLook::Plain, "AmpR", 54, 471, 1},
    {16, ControlKind::Knob, CaptionLook::Plain, "PhsR", 54, 510, 1},
    {18, ControlKind::Knob, CaptionLook::Plain, "DpthR", 54, 549, 1},
    {20, ControlKind::Knob, CaptionLook::Plain, "FBR", 54, 588, 1},
    {22, ControlKind::Knob, CaptionLook::Plain, "RL", 54, 627, 1},
    {30, ControlKind::Knob, CaptionLook::Plain, "StrR", 54, 666, 1},
    {31, ControlKind::ValueBox, CaptionLook::Left, "Shift", 110, 120, 1},
    {34, ControlKind::ValueBox, CaptionLook::Centred, "Input Vol", 110, 220, 1},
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
