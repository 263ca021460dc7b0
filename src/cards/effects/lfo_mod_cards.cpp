// AmpMod (tremolo) and PanMod (auto-pan): one LFO stepped once per millisecond of audio. The
// LFO runs on the shared 10 000 Hz control record, so its frequency is set ten times over.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/rate_info.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// "Freq" is at the same index on both cards.
constexpr int32_t kFreq = 11;

// Both panels: the wave button, then the "Frq", "Amt" and "Base" faders.
constexpr std::array<efx::ControlRow, 4> LfoControls(int32_t Wave, int32_t Amount, int32_t Base)
// clang-format off
{
    return {{{.Index = Wave, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Wave", .Top = 4, .Left = 70},
             {.Index = kFreq, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 36, .Left = 8},
             {.Index = Amount, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 36, .Left = 52},
             {.Index = Base, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Base", .Top = 36, .Left = 96}}};
}
// clang-format on

// What both cards share: identity, one panel, the LFO and its millisecond counter.
class LfoCard : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    // Rows and Controls are views that own nothing; both cards pass constexpr arrays at namespace
    // scope, which last as long as the program. WaveIndex is handed in because the waveform has
    // index 13 on one card and 10 on the other.
    LfoCard(const char* Name, const char* Text, int32_t Help, char A, char B, char C, char D,
            std::span<const efx::ParamRow> Rows, std::span<const efx::ControlRow> Controls, int32_t WaveIndex)
        : Base({Name, 80, Rows, Controls}), waveIndex_(WaveIndex)
    {
        efx::SetIdentity(*this, {Name, Text, Help, 467, 116, {A, B, C, D}, 14});
        Lfo.SetInfo(LFORateInfo);
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        Lfo.SetInfo(LFORateInfo);
        // -1 marks that no LFO value has been taken since the rate was set, so the next Process
        // steps before its first frame.
        Counter = -1;
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == waveIndex_) Lfo.SetWaveform(GetParameter(Index));
        // The LFO is stepped about 1000 times a second, a tenth of what its rate record assumes.
        // For 2 Hz it is set to 20: 20 / 10000 of a cycle per step, times 1000 steps, makes 2
        // cycles a second.
        if (Index == kFreq) Lfo.SetFrequency(NoteToHz(GetParameter(Index)) * 10.0f);
    }

protected:
    void Step()
    {
        Lfo.Process();
        Counter = 0;
    }
    // Whole frames only: 48000 gives 48 and 44100 gives 44. The division drops the rest, so at
    // 44100 a step is slightly shorter than a millisecond.
    int32_t StepLength() const { return Info->SampleRate / 1000; }

    TDSPOscillator Lfo;
    int32_t Counter = -1;
    float GainLeft = 1, GainRight = 1;

private:
    int32_t waveIndex_;
};

namespace amp_mod {

enum : int32_t { kAmount = 10, kBase = 12, kWave = 13 };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kAmount, .Name = "LFO Amplitude", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Amplitude of the amplitude modulator LFO"},
    {.Index = kFreq, .Name = "Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of amplitude modulator LFO"},
    {.Index = kBase, .Name = "Base", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 500, .Default = 100, .Randomizable = 0, .Hint = "Amplitude modulation center position."},
    {.Index = kWave, .Name = "Waveform", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform type of amplitude modulator LFO"},
};
// clang-format on
constexpr auto Controls = LfoControls(kWave, kAmount, kBase);

// The gain is the base plus the LFO's value, the same for both channels and held for one step. The
// default amplitude and base are both 1.0, so an LFO swinging from -1 to 1 would move the gain
// between 0 and 2.
class TRizudUdivEffect : public LfoCard {
public:
    TRizudUdivEffect() : LfoCard("AmpMod", "Modulate Amplitude", 1213, 'A', 'm', 'O', 'd', Rows, Controls, kWave) {}
    void ParameterChanged(int32_t Index) override
    {
        LfoCard::ParameterChanged(Index);
        const float v = GetParameter(Index);
        switch (Index) {
        case kAmount:
            Lfo.SetAmplitude(v * 0.01f);
            break;
        case kBase:
            base_ = v * 0.01f;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        OutputSounding = true;
        if (Counter == -1) Step();
        // Runs even if no step is due, so a Base changed since the last block takes effect now.
        Update();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t ms = StepLength();
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            // Tested before the frame is written: with 44 frames to a step, Counter goes from 0 to
            // 44 over frames 0 to 43, and frame 44 gets the new value. Counter lives on between
            // blocks, so a step can span two of them.
            if (Counter >= ms) {
                Step();
                Update();
            }
            ++Counter;
            out[2 * i] = in[2 * i] * GainLeft;
            out[2 * i + 1] = in[2 * i + 1] * GainLeft;
        }
        DetectSignal(out);
    }

private:
    void Update() { GainLeft = GainRight = base_ + Lfo.OutputValue; }
    float base_ = 1;
};

} // namespace amp_mod

namespace pan_mod {

enum : int32_t { kWave = 10, kAmount = 12, kCentre = 13 };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kWave, .Name = "Waveform", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform type of pan modulator LFO"},
    {.Index = kFreq, .Name = "Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of Pan modulator LFO in hertz"},
    {.Index = kAmount, .Name = "Amt", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 10, .Randomizable = 0, .Hint = "Amplitude to apply to pan modulator LFO "},
    {.Index = kCentre, .Name = "Pos", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Center position of pan modulator"},
};
// clang-format on
constexpr auto Controls = LfoControls(kWave, kAmount, kCentre);

// Each channel is scaled and not mixed into the other: a position p gives the left 1 - p and the
// right p. The two gains add up to 1, so in the middle both channels are at half level.
class TRizudUdivEffect : public LfoCard {
public:
    TRizudUdivEffect()
        : LfoCard("PanMod",
                  "Modulate the pan position of a stereo audio stream between left and right by an adjustable "
                  "amount at an adjustable frequency.",
                  1214, 'p', 'M', 'O', 'd', Rows, Controls, kWave)
    {
    }
    void ParameterChanged(int32_t Index) override
    {
        LfoCard::ParameterChanged(Index);
        const float v = GetParameter(Index);
        switch (Index) {
        case kAmount:
            // Amplitude and centre share the scale of 127 to 1, so they can be added in Update.
            // The default 10 gives about 0.079.
            Lfo.SetAmplitude(v / 127.0f);
            break;
        case kCentre:
            centre_ = v / 127.0f;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        OutputSounding = true;
        if (Counter == -1) Step();
        Update();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t ms = StepLength();
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            out[2 * i] = in[2 * i] * GainLeft;
            out[2 * i + 1] = in[2 * i + 1] * GainRight;
            // Counted after the frame, so a step due at the end of a block is taken there and not
            // at the start of the next. A step still lasts StepLength() frames.
            if (++Counter >= ms) {
                Step();
                Update();
            }
        }
        DetectSignal(out);
    }

private:
    void Update()
    {
        // Centre and swing together can leave the range 0 to 1: 0.504 + 0.6 = 1.104 is held at 1,
        // which gives left 0 and right 1.
        float p = centre_ + Lfo.OutputValue;
        // Not a number counts as below the left end.
        p = p >= 0.0f ? std::min(p, 1.0f) : 0.0f;
        GainLeft = 1.0f - p;
        GainRight = p;
    }
    float centre_ = 64.0f / 127.0f;
};

} // namespace pan_mod

} // namespace

namespace efx {
// Each call makes another card with new and hands out only its handle.
TDSPPLuginX** AmpModRizudUdivMain() { return (new amp_mod::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** PanModRizudUdivMain() { return (new pan_mod::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
