// Flanger (one LFO or a hand-set look-back) and Flanger2 (stereo: regeneration, a shifted right
// read, an optional mirrored second read and inverted outputs), both on the delay base's store
// at its default length; only the read position follows the parameters.

#include <algorithm>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Both cards use index 12 for this parameter, which is why it stands outside their enums, and why
// those skip from 11 to 13. FlangerBase can then handle it for either card.
constexpr int32_t kMinDelay = 12;
// Used as an offset added to the LFO output in the Flanger sweep, not as an angle.
constexpr float kPi = 3.1415927f;
constexpr const char* kMinDelayHint =
    "This is the offset from the delay position that is used as the base position for modulation .";
constexpr const char* kDryHint = "Amount of input signal to mix into the output";
constexpr const char* kWetHint = "Amount of processed signal to mix into the output";

// What both flangers share: the store reserved at its base length and the base delay in samples.
class FlangerBase : public efx::LfoDelayCard {
public:
    using LfoDelayCard::LfoDelayCard;
    // Derived cards call this before their own switch, so neither needs a case for kMinDelay.
    void ParameterChanged(int32_t Index) override
    {
        LfoDelayCard::ParameterChanged(Index);
        // The recalculation is shared with the tempo hook, which leaves a single place where
        // BaseDelay is written.
        if (Index == kMinDelay) EffectTempoChanged();
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        LfoDelayCard::SetInfo(Record);
        // Follows the base call, so the store is reserved after the new rate record has been taken
        // in. The length is the base's own, since neither card sets DelayBaseLength.
        efx::ReserveStore(*this, DelayBaseLength);
    }
    // Turns Min Delay into samples: a value of 5 at 48 samples per millisecond gives 240. The
    // tempo itself does not enter the result.
    void EffectTempoChanged() override
    {
        // Whole milliseconds, though the display shows a hundredth of the value.
        BaseDelay = GetParameterInt(kMinDelay) * Info->SamplesPerMs;
        // Only marks the store here. Both Process methods call AllocateDelayBuffers before they
        // take any line pointer.
        DelayReallocPending = true;
    }

protected:
    // In samples. The moving offsets of the derived cards are added to it for every frame.
    int32_t BaseDelay = 0;
    // Scale of the LFO sweep in samples, set by both cards as twice their Amount parameter.
    float Depth = 0;
};

namespace flanger {

// Index 12 is left free for kMinDelay. From 14 on the meanings differ from those in flanger2, so
// the two cards' tables are not interchangeable.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Feedback = 13,
    Wave = 14,
    Freq = 15,
    Amount = 16,
    Auto = 17,
    Position = 18,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kMinDelay, .Name = "Min Delay", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 256, .Default = 5, .Randomizable = 0, .Hint = kMinDelayHint},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Wave), .Name = "Waveform", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform of flange modulator"},
    {.Index = P(Param::Freq), .Name = "Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of flange modulator"},
    {.Index = P(Param::Amount), .Name = "Amount", .Kind = ParamKind::Ratio, .Min = 1, .Max = 256, .Default = 8, .Randomizable = 0, .Hint = "Once the modulated position has been calculated , it is amplified by amount * 2"},
    {.Index = P(Param::Auto), .Name = "Auto", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Self modulates when this is on , otherwise uses the position parameter to flange ."},
    {.Index = P(Param::Position), .Name = "Position", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 256, .Randomizable = 0, .Hint = "When auto is off , the value of position is used to flange . Use it with controllers"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Auto), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Auto", .Top = 4, .Left = 70},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 8},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 54},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 100},
    {.Index = P(Param::Position), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos", .Top = 36, .Left = 146},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow LfoControls[] = {
    {.Index = P(Param::Wave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Wave", .Top = 24, .Left = 66},
    {.Index = P(Param::Freq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 26, .Left = 144},
    {.Index = P(Param::Amount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amp", .Top = 26, .Left = 190},
    {.Index = kMinDelay, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "MinDly", .Top = 26, .Left = 236},
};
// clang-format on

class TRizudUdivEffect : public FlangerBase {
public:
    TRizudUdivEffect()
        : FlangerBase({"Flanger", 80, Rows, Controls, "LFO", 2, LfoControls}, P(Param::Wave), P(Param::Freq))
    {
        // The offset formula in ControlStep expects an output within -1 to 1; a larger amplitude
        // would widen the sweep beyond the range given there.
        Lfo.SetAmplitude(1.0f);
        efx::SetIdentity(*this, {"Flanger",
                                 "Flanger effect using a short delay line and modulating the position \"look-back\" "
                                 "in the delay line .",
                                 1241,
                                 467,
                                 116,
                                 {'f', 'l', 'n', 'G'},
                                 19});
    }
    void ParameterChanged(int32_t Index) override
    {
        FlangerBase::ParameterChanged(Index);
        // The dry and wet levels need no sign here, so the shared helper deals with them and the
        // switch covers the rest.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case P(Param::Feedback):
            // Maps -127..127 to -1..1; the default 64 gives about 0.504. A negative value feeds
            // the delayed signal back inverted.
            ExtraLevel = v / 127.0f;
            break;
        case P(Param::Amount):
            // In samples after the LFO formula: Amount 8 gives a depth of 16, and the offset then
            // moves between about 17.1 and 33.1 samples above BaseDelay.
            Depth = v * 2.0f;
            break;
        case P(Param::Auto):
            // Switching this does not touch manual_, so a return to manual mode resumes from where
            // the glide last stood.
            auto_ = v > 0;
            break;
        case P(Param::Position):
            // Only the goal is set. ControlStep walks manual_ towards it, so a controller moving
            // Position does not make the read position jump.
            target_ = v;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        // Must run before the line pointers and DelaySize are used, as a pending change of the
        // store is marked elsewhere and not carried out there.
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            // The offset is renewed only on frames where CountFrame returns true and is held in
            // between, so the glide speed in manual mode depends on how often that happens.
            if (CountFrame()) ControlStep();
            // Kept as a float, so the fractional part of the offset reaches ReadBehind.
            const float d = float(BaseDelay) + offset_;
            for (int c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                // Read before the current sample is written, because the value written below
                // depends on v.
                const float v = efx::ReadBehind(lines[c], DelaySize, DelayPosition, d);
                out[2 * i + c] = DryLevel * x + WetLevel * v;
                // The feedback takes v before WetLevel, so the wet level does not change the decay
                // of the repeats.
                lines[c][DelayPosition] = v * ExtraLevel + x;
            }
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        OutputSounding = true;
    }

private:
    // Updates offset_ from one of two sources: the LFO while auto_ is set, otherwise the hand-set
    // position, which is approached gradually.
    void ControlStep()
    {
        if (auto_) {
            // The sweep never reaches the base delay: it runs about 1.07 to 2.07 depths above it.
            offset_ = (Lfo.OutputValue + kPi) * 0.5f * Depth;
            return;
        }
        // Moves by 0.01 sample per step, so going from 0 to the default 256 takes about 25600
        // steps. Near the goal the value may pass it by less than a step and turn back, since
        // repeated float additions need not hit it exactly.
        if (manual_ < target_)
            manual_ += 0.01f;
        else if (manual_ > target_)
            manual_ -= 0.01f;
        offset_ = manual_;
    }
    bool auto_ = true;
    // Offsets in samples. target_ starts at the default of Position while manual_ starts at 0, so
    // manual mode begins with a glide outwards from BaseDelay.
    float manual_ = 0, target_ = 256, offset_ = 0;
};

} // namespace flanger

namespace flanger2 {

// Index 12 is again left to kMinDelay. The three switches at the end take 0 or 1 in their rows.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Feedback = 13,
    Regen = 14,
    Wave = 15,
    Freq = 16,
    LfoAmp = 17,
    Amount = 18,
    Shift = 19,
    AddInverse = 20,
    InvertWet = 21,
    InvertDry = 22,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kMinDelay, .Name = "Min Delay", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 150, .Default = 6, .Randomizable = 0, .Hint = kMinDelayHint},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Regen), .Name = "Regeneration", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Mixes the output back into the input"},
    {.Index = P(Param::Wave), .Name = "Waveform", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform of flange modulator"},
    {.Index = P(Param::Freq), .Name = "Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of the LFO"},
    {.Index = P(Param::LfoAmp), .Name = "LFO Amp", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 50, .Randomizable = 0, .Hint = "Amplitude of the LFO waveform at synthesis"},
    {.Index = P(Param::Amount), .Name = "Amount", .Kind = ParamKind::Ratio, .Min = 0, .Max = 256, .Default = 10, .Randomizable = 0, .Hint = "Amount to increase LFO->POSITION by"},
    {.Index = P(Param::Shift), .Name = "Shift", .Kind = ParamKind::Number, .Min = 0, .Max = 1024, .Default = 0, .Randomizable = 0, .Hint = "Shift right channel modulation position"},
    {.Index = P(Param::AddInverse), .Name = "Add Inverse", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Adds the sample at the inverse position of the modulation position"},
    {.Index = P(Param::InvertWet), .Name = "Invert Wet", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Inverts the wet signal at output"},
    {.Index = P(Param::InvertDry), .Name = "Invert Dry", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Inverts the dry signal at output"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 8},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 52},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 96},
    {.Index = P(Param::Regen), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Regen", .Top = 106, .Left = 20},
    {.Index = P(Param::Shift), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Shift+", .Top = 106, .Left = 66},
    {.Index = P(Param::InvertDry), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "-Dry", .Top = 84, .Left = 340},
    {.Index = P(Param::InvertWet), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "-Wet", .Top = 104, .Left = 340},
    {.Index = P(Param::AddInverse), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Add-", .Top = 124, .Left = 340},
};
// clang-format on
// Four faders 46 apart from left 144 would put the last past the 276-wide panel and the
// editor's edge: they stand 36 apart, the first where it was.
// clang-format off
constexpr efx::ControlRow LfoControls[] = {
    {.Index = P(Param::Wave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Wave", .Top = 24, .Left = 66},
    {.Index = P(Param::Freq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 26, .Left = 144},
    {.Index = P(Param::Amount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 26, .Left = 180},
    {.Index = P(Param::LfoAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amp", .Top = 26, .Left = 216},
    {.Index = kMinDelay, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "MinDly", .Top = 26, .Left = 252},
};
// clang-format on

class TRizudUdivEffect : public FlangerBase {
public:
    TRizudUdivEffect()
        : FlangerBase({"Flanger2", 170, Rows, Controls, "LFO", 2, LfoControls}, P(Param::Wave), P(Param::Freq))
    {
        efx::SetIdentity(*this, {"Flanger2",
                                 "Stereo Flanger with inversion, right channel shifting and regeneration.",
                                 1242,
                                 467,
                                 200,
                                 {'f', 'l', 'n', '2'},
                                 23});
        // Agrees with the default LFO Amp of 50, which ParameterChanged scales by 0.01.
        Lfo.SetAmplitude(0.5f);
    }
    void ParameterChanged(int32_t Index) override
    {
        FlangerBase::ParameterChanged(Index);
        const float v = GetParameter(Index);
        switch (Index) {
        case P(Param::DryOut):
        case P(Param::WetOut):
        case P(Param::InvertWet):
        case P(Param::InvertDry):
            // Each level combines an amount with a sign, so a change to any of these four
            // parameters rebuilds both levels. ApplyLevel is not used here because the sign has to
            // be part of the result. Dry Out 35 with Invert Dry on gives -0.35.
            drySign_ = Sign(P(Param::InvertDry), drySign_);
            wetSign_ = Sign(P(Param::InvertWet), wetSign_);
            DryLevel = GetParameter(P(Param::DryOut)) * 0.01f * float(drySign_);
            WetLevel = GetParameter(P(Param::WetOut)) * 0.01f * float(wetSign_);
            break;
        case P(Param::Feedback):
        case P(Param::Regen):
            // Two separate paths back into the line: ExtraLevel scales the delayed signal alone
            // and may be negative, while regen_ scales the mixed output and runs from 0 to 1.
            ExtraLevel = GetParameter(P(Param::Feedback)) / 127.0f;
            regen_ = GetParameter(P(Param::Regen)) / 127.0f;
            break;
        case P(Param::LfoAmp):
            // The row allows up to 1000, an amplitude of 10. Above 100 the output can leave -1..1,
            // and then one of the two offsets in Process turns negative and reads nearer than
            // BaseDelay.
            Lfo.SetAmplitude(v * 0.01f);
            break;
        case P(Param::Amount):
            Depth = v * 2.0f;
            break;
        case P(Param::Shift):
            // The row's range of 0 to 1024 fits in 16 bits.
            shift_ = int16_t(GetParameterInt(Index));
            break;
        case P(Param::AddInverse):
            // Values other than 0 and 1 leave the switch as it was, the same rule that Sign
            // follows for the inversions.
            if (GetParameterInt(Index) == 1) addInverse_ = true;
            if (GetParameterInt(Index) == 0) addInverse_ = false;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        // As in the other card, this precedes every use of the line pointers and DelaySize.
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            if (CountFrame()) {
                const float m = Lfo.OutputValue;
                // The two offsets always add up to Depth, so they mirror each other around half of
                // it. Amount 10 gives Depth 20; with an LFO output of 0.5 they become 15 and 5
                // samples, and at 0 both are 10.
                offsetA_ = (m + 1.0f) * 0.5f * Depth;
                offsetB_ = (1.0f - m) * 0.5f * Depth;
            }
            // Both delays are worked out before the channel loop, so left and right share one LFO
            // position and differ only by the shift.
            const float dA = float(BaseDelay) + offsetA_;
            const float dB = float(BaseDelay) + offsetB_;
            for (int c = 0; c < 2; ++c) {
                // The right channel reads Shift samples later than the left.
                const float shift = c == 0 ? 0.0f : float(shift_);
                const float x = in[2 * i + c];
                // Subtracting the shift shortens the right delay. With BaseDelay 288, offset 15
                // and Shift 100, the left channel reads 303 samples back and the right 203.
                float v = efx::ReadBehind(lines[c], DelaySize, DelayPosition, dA - shift);
                // The mirrored read is averaged with the first one, not added, so switching it on
                // does not double the level where the two agree.
                if (addInverse_) v = (efx::ReadBehind(lines[c], DelaySize, DelayPosition, dB - shift) + v) * 0.5f;
                // Contains both signed levels, so the inversion switches also change what
                // regeneration sends back into the line.
                const float y = DryLevel * x + WetLevel * v;
                out[2 * i + c] = y;
                // The limit bounds what circulates. With Feedback and Regeneration at 127 and Wet
                // Out at 200 the gain around the loop can reach 1 + 2 x 1 = 3, and the stored
                // values would otherwise keep growing. The sample put out above is not limited
                // here.
                lines[c][DelayPosition] =
                    std::clamp(v * ExtraLevel + x + y * regen_, -efx::kLineLimit, efx::kLineLimit);
            }
            // Advances once per frame after both channels are written, since they share the
            // position.
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        OutputSounding = true;
    }

private:
    // 1 when the switch is off, -1 when on; other values keep the sign.
    int8_t Sign(int32_t Index, int8_t Now) const
    {
        // Returning the current sign for other values lets the caller assign the result without a
        // check.
        const int32_t v = GetParameterInt(Index);
        return v == 0 ? int8_t(1) : v == 1 ? int8_t(-1) : Now;
    }
    // The offsets are in samples and stay 0, leaving both reads at BaseDelay, until CountFrame
    // first returns true.
    float regen_ = 0, offsetA_ = 0, offsetB_ = 0;
    int16_t shift_ = 0;
    bool addInverse_ = false;
    // Kept as members because Sign needs the previous value when a switch holds neither 0 nor 1.
    int8_t drySign_ = 1, wetSign_ = 1;
};

} // namespace flanger2

} // namespace

namespace efx {
// The new card is not stored here; the caller gets its handle, and a further call makes an
// independent card with its own lines and LFO state.
TDSPPLuginX** FlangerRizudUdivMain() { return (new flanger::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** Flanger2RizudUdivMain() { return (new flanger2::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
