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

// The values are the parameter indices shared by the rows, both control tables and
// ParameterChanged, so renumbering an entry moves the parameter itself and not just its name.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Unit = 12,
    Length = 13,
    MinDelay = 14,
    Feedback = 15,
    Freq = 16,
    Amp = 17,
    Wave = 18,
};
// Constexpr, so that a scoped enum value can fill the integer Index fields of the tables below.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// The largest "Length" in milliseconds; tick lengths are held to it too.
constexpr int32_t kMaxLengthMs = 4096;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Unit), .Name = "Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Unit"},
    {.Index = P(Param::Length), .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 2048, .Randomizable = 0, .Hint = "Length of the delay line . Meaning is variable depending on length unit selection"},
    {.Index = P(Param::MinDelay), .Name = "Min Delay", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 1024, .Default = 5, .Randomizable = 0, .Hint = "This is the offset from the delay position that is used as the base position for modulation ."},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Freq), .Name = "LFO Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of LFO in hertz"},
    {.Index = P(Param::Amp), .Name = "LFO Amp", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 10, .Randomizable = 0, .Hint = "Amount to amplify LFO position by"},
    {.Index = P(Param::Wave), .Name = "LFO Wave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform type of modulator LFO"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Unit", .Top = 4, .Left = 100},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow LfoControls[] = {
    {.Index = P(Param::Wave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Wave", .Top = 24, .Left = 66},
    {.Index = P(Param::Freq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 26, .Left = 144},
    {.Index = P(Param::Amp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amp", .Top = 26, .Left = 190},
    {.Index = P(Param::MinDelay), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "MinDly", .Top = 26, .Left = 236},
};
// clang-format on

class TRizudUdivEffect : public efx::SweptLineCard {
public:
    // Wave, Freq, Unit, Length, MinDelay and Feedback are handed to the base by index.
    // ParameterChanged here adds only the levels and Amp on top of what the base does with them.
    TRizudUdivEffect()
        : SweptLineCard({"Flanger/Chorus", 80, Rows, Controls, "LFO", 2, LfoControls}, P(Param::Wave), P(Param::Freq),
                        {P(Param::Unit), P(Param::Length), P(Param::MinDelay), P(Param::Feedback), kMaxLengthMs})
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
        // The base sees each index first, including those the base was given in the constructor
        // and for which this override has no branch.
        SweptLineCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        // Process halves this again, so Amp is the sweep in samples at an LFO output of 1: Amp 10
        // stores 20 and moves each tap by 10 samples.
        if (Index == P(Param::Amp)) depth_ = GetParameter(Index) * 2.0f;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        // Length and MinDelay are the two values passed on as lengths, together with the index of
        // the Unit parameter. Feedback, Freq and Amp are not lengths and stay out of the list.
        static constexpr int32_t kLengths[] = {P(Param::Length), P(Param::MinDelay)};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, P(Param::Unit), kLengths);
    }
    void Process() override
    {
        // Comes before DelaySize, DelayPosition and the line pointers are read, because copies
        // taken earlier would not follow a change of the store.
        AllocateDelayBuffers();
        Lfo.Process();
        Counter = 0;
        // The sign of the LFO is dropped, so either half of a bipolar wave pushes the taps apart
        // and they meet where the wave crosses zero. With depth_ 20 and an output of -0.6, k is 6
        // samples.
        const float k = std::fabs(Lfo.OutputValue) * 0.5f * depth_;
        // Tap A never reads ahead of the write position; at 0 it reads the oldest sample.
        const int32_t offsetA = std::min(FastRound(k) - MinDelay, 0);
        // Tap B mirrors tap A on the far side of MinDelay. With MinDelay 240 and k 10 the offsets
        // are -230 and -250. It needs no upper limit of its own, since k is not negative while
        // depth_ is not.
        const int32_t offsetB = FastRound(-k) - MinDelay;
        const int32_t n = DelaySize;
        // The sum is formed in 64 bits, then brought into the line, so a position near the start
        // with a negative offset continues from the line's end.
        int32_t a = efx::WrapIndex(int64_t(DelayPosition) + offsetA, n);
        int32_t b = efx::WrapIndex(int64_t(DelayPosition) + offsetB, n);
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                // Both taps are read before this frame's sample is stored; that order is what
                // makes offset 0 a full line of delay instead of no delay. Halving the sum keeps
                // two equal taps at the level of one.
                const float m = (lines[c][a] + lines[c][b]) * 0.5f;
                out[2 * i + c] = x * DryLevel + m * WetLevel;
                // The feedback uses the tap average before WetLevel, so the wet amount changes the
                // loudness of the effect but not how quickly its repeats fade.
                lines[c][DelayPosition] = m * ExtraLevel + x;
            }
            if (++DelayPosition >= n) DelayPosition = 0;
            // The taps step along with the write position and wrap on their own, which holds their
            // distances fixed for the whole block.
            if (++a >= n) a = 0;
            if (++b >= n) b = 0;
        }
        OutputSounding = true;
    }

private:
    // Equals the default Amp of 10 doubled, as ParameterChanged would store it.
    float depth_ = 20;
};

} // namespace flanger3

namespace shift {

// Wet comes before Dry here, the reverse of the order in flanger3, so indices 10 and 11 cannot be
// carried from one card to the other.
enum class Param : int32_t {
    Wet = 10,
    Dry = 11,
    Shift = 12,
    Amount = 13,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// The store covers the longest delay, 64 ms at full "Amt".
constexpr int32_t kStoreMs = 65;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Wet), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Dry), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::Shift), .Name = "Shift", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Shift time"},
    {.Index = P(Param::Amount), .Name = "Amt", .Kind = ParamKind::Ratio, .Min = 1, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "To get really small phase shifts"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Wet), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 8},
    {.Index = P(Param::Dry), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 56},
    {.Index = P(Param::Shift), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Shift", .Top = 36, .Left = 104},
    {.Index = P(Param::Amount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 36, .Left = 152},
};
// clang-format on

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
        // In milliseconds, and the same length that SetInfo reserves; the two must agree, or the
        // longest shift could outgrow the line.
        DelayBaseLength = kStoreMs;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        // The base goes first so that UpdateDelays finds the new rate in Info.
        Base::SetInfo(Record);
        efx::ReserveStore(*this, kStoreMs);
        // The shift is set in milliseconds: kept as such at a new rate.
        UpdateDelays();
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        switch (Index) {
        case P(Param::Wet):
            WetLevel = GetParameter(Index) * 0.01f;
            break;
        case P(Param::Dry):
            DryLevel = GetParameter(Index) * 0.01f;
            break;
        case P(Param::Shift):
        // Either parameter changes the product of shift and scale, so both channel delays are
        // worked out again from the stored values.
        case P(Param::Amount):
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
        // Copied once, so the delays stay constant through the block.
        const int32_t delays[2] = {left_, right_};
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                // Stored before the read below, so a delay of 0 gives back the current sample. The
                // undelayed channel then puts out x times the sum of DryLevel and WetLevel.
                lines[c][DelayPosition] = x;
                // The delay must stay below DelaySize, or the wrapped index would land on a newer
                // sample. The 65 ms store leaves a millisecond above the 64 ms maximum.
                const float v = lines[c][efx::WrapIndex(int64_t(DelayPosition) - delays[c], DelaySize)];
                out[2 * i + c] = x * DryLevel + v * WetLevel;
            }
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        // Looks at the finished output, so it has to follow the loop.
        DetectSignal(out);
    }

private:
    // At most one channel is delayed at a time. Shift 64 is the centre with no delay; lower values
    // delay the left channel and higher ones the right. At 48 samples per millisecond, Shift 32
    // with Amt 50 gives 32 x 0.5 = 16 ms, or 768 samples on the left. The range is one step
    // uneven: 64 ms at Shift 0, but 63 ms at Shift 127.
    void UpdateDelays()
    {
        const float s = float(Info->SamplesPerMs);
        const float scale = GetParameter(P(Param::Amount)) * 0.01f;
        const float shift = GetParameter(P(Param::Shift));
        left_ = shift <= 64 ? FastRound(s * (64.0f - shift) * scale) : 0;
        right_ = shift <= 64 ? 0 : FastRound(scale * (shift - 64.0f) * s);
    }
    int32_t left_ = 0, right_ = 0;
};

} // namespace shift

} // namespace

namespace efx {
// Each call creates a separate card and keeps no pointer to it here, so the returned handle is the
// caller's way to reach it. The namespace picks between the two classes of the same name.
TDSPPLuginX** Flanger3RizudUdivMain() { return (new flanger3::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** ShiftRizudUdivMain() { return (new shift::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
