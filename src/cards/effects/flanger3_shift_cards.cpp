// Flanger3 (two taps moved symmetrically around a minimum delay by an LFO stepped once per
// block) and Shift (one channel delayed against the other by up to 64 ms).

#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/look_back_card.h"
#include "cards/effects/single_panel_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

namespace flanger3 {

enum : int32_t { kUnit = 12, kLength = 13, kMinDelay = 14, kFeedback = 15, kFreq = 16, kAmp = 17, kWave = 18 };
// The largest "Length" in milliseconds; tick lengths are held to it too.
constexpr int32_t kMaxLengthMs = 4096;

constexpr efx::ParamRow Rows[] = {
    {10, "Dry Out", ParamKind::Hundredths, 0, 200, 35, 0, "Amount of input signal to mix into the output"},
    {11, "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kUnit, "Unit", ParamKind::MsTick, 0, 1, 1, 0, "Unit"},
    {kLength, "Length", ParamKind::Number, 1, 4096, 2048, 0,
     "Length of the delay line . Meaning is variable depending on length unit selection"},
    {kMinDelay, "Min Delay", ParamKind::Milliseconds, 1, 1024, 5, 0,
     "This is the offset from the delay position that is used as the base position for modulation ."},
    {kFeedback, "Feedback", ParamKind::Bipolar, -127, 127, 64, 0, "Feedback amount"},
    {kFreq, "LFO Freq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of LFO in hertz"},
    {kAmp, "LFO Amp", ParamKind::Number, 0, 127, 10, 0, "Amount to amplify LFO position by"},
    {kWave, "LFO Wave", ParamKind::Waveform, 0, 127, 6, 0, "Waveform type of modulator LFO"},
};
constexpr efx::ControlRow Controls[] = {
    {kUnit, ControlKind::ChoiceBox, CaptionLook::Centred, "Unit", 4, 100},
    {kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 36, 8},
    {kFeedback, ControlKind::Knob, CaptionLook::Plain, "Fbk", 36, 52},
    {11, ControlKind::Knob, CaptionLook::Plain, "Wet", 36, 96},
    {10, ControlKind::Knob, CaptionLook::Plain, "Dry", 36, 140},
};
constexpr efx::ControlRow LfoControls[] = {
    {kWave, ControlKind::ChoiceBox, CaptionLook::Left, "Wave", 24, 66},
    {kFreq, ControlKind::Knob, CaptionLook::Plain, "Frq", 26, 144},
    {kAmp, ControlKind::Knob, CaptionLook::Plain, "Amp", 26, 190},
    {kMinDelay, ControlKind::Knob, CaptionLook::Plain, "MinDly", 26, 236},
};

class TRizudUdivEffect : public efx::SweptLineCard {
public:
    TRizudUdivEffect()
        : SweptLineCard({"Flanger/Chorus", 80, Rows, Controls, "LFO", 2, LfoControls}, kWave, kFreq,
                        {kUnit, kLength, kMinDelay, kFeedback, kMaxLengthMs})
    {
        efx::SetIdentity(*this, {"Flanger3",
                                 "Flanger/Chorus effect. Use short delay length for flanger.",
                                 1257,
                                 467,
                                 116,
                                 {'C', 'h', 'l', 'N'},
                                 19});
        Lfo.SetAmplitude(1.0f);
    }
    void ParameterChanged(int32_t Index) override
    {
        SweptLineCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        if (Index == kAmp) depth_ = GetParameter(Index) * 2.0f;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        static constexpr int32_t kLengths[] = {kLength, kMinDelay};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, kUnit, kLengths);
    }
    void Process() override
    {
        AllocateDelayBuffers();
        Lfo.Process();
        Counter = 0;
        const float k = std::fabs(Lfo.OutputValue) * 0.5f * depth_;
        // Tap A never reads ahead of the write position; at 0 it reads the oldest sample.
        const int32_t offsetA = std::min(FastRound(k) - MinDelay, 0);
        const int32_t offsetB = FastRound(-k) - MinDelay;
        const int32_t n = DelaySize;
        int32_t a = efx::WrapIndex(int64_t(DelayPosition) + offsetA, n);
        int32_t b = efx::WrapIndex(int64_t(DelayPosition) + offsetB, n);
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                const float m = (lines[c][a] + lines[c][b]) * 0.5f;
                out[2 * i + c] = x * DryLevel + m * WetLevel;
                lines[c][DelayPosition] = m * ExtraLevel + x;
            }
            if (++DelayPosition >= n) DelayPosition = 0;
            if (++a >= n) a = 0;
            if (++b >= n) b = 0;
        }
        OutputSounding = true;
    }

private:
    float depth_ = 20;
};

} // namespace flanger3

namespace shift {

enum : int32_t { kWet = 10, kDry = 11, kShift = 12, kAmount = 13 };
// The store covers the longest delay, 64 ms at full "Amt".
constexpr int32_t kStoreMs = 65;

constexpr efx::ParamRow Rows[] = {
    {kWet, "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kDry, "Dry Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of input signal to mix into the output"},
    {kShift, "Shift", ParamKind::Pan7, 0, 127, 64, 0, "Shift time"},
    {kAmount, "Amt", ParamKind::Ratio, 1, 100, 100, 0, "To get really small phase shifts"},
};
constexpr efx::ControlRow Controls[] = {
    {kWet, ControlKind::Knob, CaptionLook::Plain, "Wet", 36, 8},
    {kDry, ControlKind::Knob, CaptionLook::Plain, "Dry", 36, 56},
    {kShift, ControlKind::Knob, CaptionLook::Plain, "Shift", 36, 104},
    {kAmount, ControlKind::Knob, CaptionLook::Plain, "Amt", 36, 152},
};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizudUdivDelay> {
    using Base = efx::SinglePanelCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect() : Base({"Shift", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"Shift",
                                 "Stereo shifter - delays either left channel or right channel slightly to create a "
                                 "\"phase shift\" in the signal . ",
                                 1046,
                                 467,
                                 116,
                                 {'s', 'H', 'F', 't'},
                                 14});
        DelayBaseLength = kStoreMs;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        efx::ReserveStore(*this, kStoreMs);
        // The shift is set in milliseconds: kept as such at a new rate.
        UpdateDelays();
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        switch (Index) {
        case kWet:
            WetLevel = GetParameter(Index) * 0.01f;
            break;
        case kDry:
            DryLevel = GetParameter(Index) * 0.01f;
            break;
        case kShift:
        case kAmount:
            UpdateDelays();
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        AllocateDelayBuffers();
        OutputSounding = true;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        const int32_t delays[2] = {left_, right_};
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                lines[c][DelayPosition] = x;
                const float v = lines[c][efx::WrapIndex(int64_t(DelayPosition) - delays[c], DelaySize)];
                out[2 * i + c] = x * DryLevel + v * WetLevel;
            }
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        DetectSignal(out);
    }

private:
    void UpdateDelays()
    {
        const float s = float(Info->SamplesPerMs);
        const float scale = GetParameter(kAmount) * 0.01f;
        const float shift = GetParameter(kShift);
        left_ = shift <= 64 ? FastRound(s * (64.0f - shift) * scale) : 0;
        right_ = shift <= 64 ? 0 : FastRound(scale * (shift - 64.0f) * s);
    }
    int32_t left_ = 0, right_ = 0;
};

} // namespace shift

} // namespace

namespace efx {
TDSPPLuginX** Flanger3RizudUdivMain() { return (new flanger3::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** ShiftRizudUdivMain() { return (new shift::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
