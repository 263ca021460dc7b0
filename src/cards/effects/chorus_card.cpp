// Chorus: six voices read around an LFO-moved base point behind a minimum delay, the right
// channel's points shifted further; the voices' mean is mixed and fed back into the line.
// Without input the line can keep sounding as a delay.

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

enum : int32_t {
    kUnit = 12,
    kLength = 13,
    kFeedback = 14,
    kMinDelay = 15,
    kWave = 16,
    kFreq = 17,
    kAmount = 18,
    kInvertDry = 19,
    kInvertWet = 20,
    kKeep = 21,
    kShift = 22,
    kVoice2 = 23
};
constexpr int32_t kVoices = 6;
// The largest "Length" in milliseconds; tick lengths are held to it too.
constexpr int32_t kMaxLengthMs = 2048;

constexpr efx::ParamRow Rows[] = {
    {10, "Dry Out", ParamKind::Hundredths, 0, 200, 35, 0, "Amount of input signal to mix into the output"},
    {11, "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kUnit, "Unit", ParamKind::MsTick, 0, 1, 1, 0, "Unit"},
    {kLength, "Length", ParamKind::Number, 1, 2048, 2048, 0,
     "Length of the delay line . Meaning is variable depending on length unit selection"},
    {kFeedback, "Feedback", ParamKind::Bipolar, -127, 127, 64, 0, "Feedback amount"},
    {kMinDelay, "Min Delay", ParamKind::Number, 1, 512, 60, 0,
     "This is the offset from the delay position that is used as the base position for modulation ."},
    {kWave, "LFO Wave", ParamKind::Waveform, 0, 127, 6, 0, "Waveform type of delay position modulator"},
    {kFreq, "LFO Freq", ParamKind::NoteFrequency, -128, 60, -14, 0, "Frequency of delay position modulator in hertz"},
    {kAmount, "Amount", ParamKind::Ratio, 1, 256, 8, 0,
     "Once the modulated position has been calculated , it is amplified by amount * 2"},
    {kInvertDry, "Invert Dry", ParamKind::OffOn, 0, 1, 0, 0, "Invert Dry Signal (Multiplies the dry signal by -1)"},
    {kInvertWet, "Invert Wet", ParamKind::OffOn, 0, 1, 0, 0, "Invert Wet Signal (Multiplies the wet signal by -1)"},
    {kKeep, "Keep Data", ParamKind::OffOn, 0, 1, 0, 0,
     "Allows the delay line of the chorus to be added to the output when there is no input thereby creating a "
     "delay effect"},
    {kShift, "ShiftBy", ParamKind::Number, -1024, 1024, -12, 0, "Shift Min Delay Offset For Right Channel Effect ."},
    {23, "Voice2", ParamKind::Number, -1024, 1024, -54, 0, "Offset from modulation position for Voice 2"},
    {24, "Voice3", ParamKind::Number, -1024, 1024, -321, 0, "Offset from modulation position for Voice 3"},
    {25, "Voice4", ParamKind::Number, -1024, 1024, -101, 0, "Offset from modulation position for Voice 4"},
    {26, "Voice5", ParamKind::Number, -1024, 1024, -79, 0, "Offset from modulation position for Voice 5"},
    {27, "Voice6", ParamKind::Number, -1024, 1024, -254, 0, "Offset from modulation position for Voice 6"},
};
constexpr efx::ControlRow Controls[] = {
    {kUnit, ControlKind::ChoiceBox, CaptionLook::Centred, "Unit", 4, 70},
    {kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 36, 8},
    {kFeedback, ControlKind::Knob, CaptionLook::Plain, "Fbk", 36, 52},
    {11, ControlKind::Knob, CaptionLook::Plain, "Wet", 36, 96},
    {10, ControlKind::Knob, CaptionLook::Plain, "Dry", 36, 140},
    {kInvertWet, ControlKind::ChoiceBox, CaptionLook::Left, "-Dry", 84, 340},
    {kInvertDry, ControlKind::ChoiceBox, CaptionLook::Left, "-Wet", 104, 340},
    {kKeep, ControlKind::ChoiceBox, CaptionLook::Left, "Keep", 124, 340},
    {23, ControlKind::Knob, CaptionLook::Plain, "Voice1", 106, 20},
    {24, ControlKind::Knob, CaptionLook::Plain, "Voice2", 106, 66},
    {25, ControlKind::Knob, CaptionLook::Plain, "Voice3", 106, 112},
    {26, ControlKind::Knob, CaptionLook::Plain, "Voice4", 106, 158},
    {27, ControlKind::Knob, CaptionLook::Plain, "Voice5", 106, 204},
    {kShift, ControlKind::Knob, CaptionLook::Plain, "Shift+", 106, 250},
};
constexpr efx::ControlRow LfoControls[] = {
    {kWave, ControlKind::ChoiceBox, CaptionLook::Left, "Wave", 24, 66},
    {kFreq, ControlKind::Knob, CaptionLook::Plain, "Frq", 26, 144},
    {kAmount, ControlKind::Knob, CaptionLook::Plain, "Amp", 26, 190},
    {kMinDelay, ControlKind::Knob, CaptionLook::Plain, "MinDly", 26, 236},
};

class TRizudUdivEffect : public efx::SweptLineCard {
public:
    TRizudUdivEffect()
        : SweptLineCard({"Chorus", 170, Rows, Controls, "LFO", 2, LfoControls}, kWave, kFreq,
                        {kUnit, kLength, kMinDelay, kFeedback, kMaxLengthMs})
    {
        efx::SetIdentity(*this, {"Chorus", "Chorus - Chorus FX ...", 1311, 467, 200, {'C', 'H', 'r', 'S'}, 28});
        Lfo.SetAmplitude(1.0f);
    }
    void ParameterChanged(int32_t Index) override
    {
        SweptLineCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case kAmount:
            amount_ = v * 2.0f;
            break;
        // "Invert Dry" turns the wet part over and "Invert Wet" the dry part, as their panel
        // labels "-Wet" and "-Dry" say.
        case kInvertDry:
            wetSign_ = v == 1 ? -1.0f : 1.0f;
            break;
        case kInvertWet:
            drySign_ = v == 1 ? -1.0f : 1.0f;
            break;
        case kKeep:
            keep_ = v == 1;
            break;
        default:
            // Offsets count samples at 44.1 kHz and scale with the rate.
            if (Index >= kShift && Index < kVoice2 + kVoices - 1)
                offsets_[size_t(Index - kShift)] = FastRound(v * float(Info->SampleRate) / 44100.0f);
            break;
        }
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        static constexpr int32_t kLengths[] = {kLength};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, kUnit, kLengths);
    }
    void Process() override
    {
        AllocateDelayBuffers();
        Lfo.Process();
        Counter = 0;
        if (ProducedSignal)
            Voices();
        else
            Replay();
    }

private:
    void Voices()
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        const int32_t n = DelaySize;
        // The LFO holds its value for the whole block while input arrives.
        const int32_t d = FastRound((Lfo.OutputValue + 1.0f) * 0.5f * amount_);
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            const int64_t base = int64_t(DelayPosition) - d - MinDelay;
            for (int c = 0; c < 2; ++c) {
                const int32_t shift = c == 0 ? 0 : offsets_[0];
                const float* line = lines[c];
                float sum = 0;
                for (int32_t k = 0; k < kVoices; ++k) {
                    const int32_t voice = k == 0 ? 0 : offsets_[size_t(k)];
                    const int32_t at = efx::WrapIndex(efx::WrapIndex(base + voice, n) + int64_t(shift), n);
                    sum += line[at];
                }
                const float w = sum * 0.16666667f;
                const float x = in[2 * i + c];
                out[2 * i + c] = drySign_ * x * DryLevel + wetSign_ * w * WetLevel;
                lines[c][DelayPosition] = ExtraLevel * w + x;
            }
            if (++DelayPosition >= n) DelayPosition = 0;
        }
        OutputSounding = true;
    }
    // No input: the line replays decaying by the feedback once per pass, or empties frame by frame.
    void Replay()
    {
        float* out = OutputBlock(0);
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            CountFrame();
            const int32_t p = DelayPosition;
            if (keep_) {
                l[p] *= ExtraLevel;
                r[p] *= ExtraLevel;
            } else {
                l[p] = r[p] = 0.0f;
            }
            out[2 * i] = l[p];
            out[2 * i + 1] = r[p];
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        if (keep_) DetectSignal(out);
    }

    float amount_ = 16, drySign_ = 1, wetSign_ = 1;
    bool keep_ = false;
    // The right channel's shift, then the offsets of voices 2 to 6.
    std::array<int32_t, kVoices> offsets_{};
};

} // namespace

namespace efx {
TDSPPLuginX** ChorusRizudUdivMain() { return (new TRizudUdivEffect)->GetHandle(); }
} // namespace efx
