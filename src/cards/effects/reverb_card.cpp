// The Reverb card: one long recirculating line per channel, fed back with up to seven short
// taps just behind the write position and an optional filter in the loop.

#include <algorithm>

#include "cards/effects/effect_family.h"
#include "cards/effects/line_reverb.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace reverb {

// Sends each channel through one circular line whose oldest sample is both heard and fed back. Up
// to seven taps close behind the write position are added to the feedback at a small weight; they
// are not heard directly but come out with the line one turn later. The levels and tap count are
// stored when a parameter changes, whereas the tap offsets are read afresh at the start of each
// block. Process needs the line's size before it can reduce those offsets, so the allocation step
// comes first. Pos1 to Pos7 must follow Taps without a gap, because Process computes their indices
// from it.
enum class Param : int32_t {
    Unit = 10,
    Length = 11,
    Feedback = 12,
    Dry = 13,
    Wet = 14,
    FilterOn = 15,
    FilterType = 16,
    Cutoff = 17,
    Q = 18,
    Bandwidth = 19,
    Taps = 20,
    Pos1 = 21,
    Pos2 = 22,
    Pos3 = 23,
    Pos4 = 24,
    Pos5 = 25,
    Pos6 = 26,
    Pos7 = 27,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// Also the size of the offset array in Process and the top of the Taps row; the three have to
// agree with the number of Pos parameters.
constexpr int32_t kMaxTaps = 7;
// The same limit as the top of the Length row, here 2048 where the unit is milliseconds.
constexpr int32_t kMaxLengthMs = 2048;
// Seven taps of this weight stay below unity before the feedback factor.
constexpr float kTapWeight = 0.01086956521739f;
constexpr const char* kPosHint = "Offset from delay position for tap";

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Unit), .Name = "Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {.Index = P(Param::Length), .Name = "Len", .Kind = ParamKind::Number, .Min = 1, .Max = 2048, .Default = 90, .Randomizable = 0, .Hint = "Length in milliseconds or ticks , depending on length unit."},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Dry), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::Wet), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::FilterOn), .Name = "Filter On", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Filter On/Off"},
    {.Index = P(Param::FilterType), .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::Number, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
    {.Index = P(Param::Taps), .Name = "Taps", .Kind = ParamKind::Number, .Min = 0, .Max = 7, .Default = 4, .Randomizable = 0, .Hint = "Number of taps into the delay line"},
    {.Index = P(Param::Pos1), .Name = "Pos1", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 5, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos2), .Name = "Pos2", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 10, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos3), .Name = "Pos3", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 20, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos4), .Name = "Pos4", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 40, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos5), .Name = "Pos5", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 80, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos6), .Name = "Pos6", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 161, .Randomizable = 0, .Hint = kPosHint},
    {.Index = P(Param::Pos7), .Name = "Pos7", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 254, .Randomizable = 0, .Hint = kPosHint},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow MainControls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Unit", .Top = 4, .Left = 70},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::Wet), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::Dry), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(Param::Taps), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Taps", .Top = 108, .Left = 30},
    {.Index = P(Param::Pos1), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1", .Top = 108, .Left = 76},
    {.Index = P(Param::Pos2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2", .Top = 108, .Left = 122},
    {.Index = P(Param::Pos3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3", .Top = 108, .Left = 168},
    {.Index = P(Param::Pos4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4", .Top = 108, .Left = 214},
    {.Index = P(Param::Pos5), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos5", .Top = 108, .Left = 260},
    {.Index = P(Param::Pos6), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos6", .Top = 108, .Left = 306},
    {.Index = P(Param::Pos7), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos7", .Top = 108, .Left = 352},
};
// clang-format on

class TRizudUdivEffect : public efx::LineReverbCard {
public:
    // The base receives the indices of the unit, the length and the first filter parameter, since
    // this card numbers them in its own way. The other filter parameters are not passed, so their
    // order after FilterOn matters.
    TRizudUdivEffect()
        : LineReverbCard(
              {"Reverb", P(Param::Unit), P(Param::Length), P(Param::FilterOn), kMaxLengthMs, Rows, MainControls})
    {
        cards::SetIdentity(*this, {"Reverb", "Reverberation by extracting different points from a single delay line",
                                   "rvTr", 1246, 28});
    }
    void ParameterChanged(int32_t Index) override
    {
        LineReverbCard::ParameterChanged(Index);
        // An index accepted by the line base is finished here; the rest are compared one by one
        // below, and an index that matches none changes nothing in this method. The Pos parameters
        // need no code here, as Process reads them itself.
        if (ApplyLineParameter(Index)) return;
        const float v = GetParameter(Index);
        if (Index == P(Param::Feedback)) ExtraLevel = v / 127.0f;
        // Hundredths, so the default 35 gives 0.35 and the top of the range, 200, gives a gain of
        // 2.
        if (Index == P(Param::Dry)) DryLevel = v * 0.01f;
        if (Index == P(Param::Wet)) WetLevel = v * 0.01f;
        // The clamp keeps the loops in Process within the fixed offset array, whatever value
        // arrives.
        if (Index == P(Param::Taps)) taps_ = int16_t(std::clamp(GetParameterInt(Index), 0, kMaxTaps));
    }

    void Process() override
    {
        // Set before the early return below, so it holds for silent blocks without a line too.
        OutputSounding = true;
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        if (n <= 0) {
            // The output is interleaved stereo, so silence takes two samples per frame. Leaving
            // without this would keep whatever the buffer held before.
            std::fill_n(OutputBlock(0), 2 * Frames(), 0.0f);
            return;
        }
        int32_t offsets[kMaxTaps];
        // Offsets are in samples, and only the first taps_ entries are filled and later read. The
        // remainder brings each into 0 to n - 1: on a line of 100 samples, an offset of 254
        // becomes 54. An offset equal to the line length becomes 0 and reads the sample at the
        // write position.
        for (int32_t k = 0; k < taps_; ++k)
            offsets[k] = std::max(GetParameterInt(P(Param::Taps) + 1 + k), 0) % n;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        int32_t pos = DelayPosition;
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            const float a = in[2 * i], b = in[2 * i + 1];
            // Taken before the line is written, so the wet part is the sample stored n frames ago.
            // The taps are left out of it.
            float oL = l[pos] * WetLevel;
            float oR = r[pos] * WetLevel;
            float sumL = 0, sumR = 0;
            for (int32_t k = 0; k < taps_; ++k) {
                // An offset beyond the line wraps around it, as often as it takes.
                int32_t j = pos - offsets[k];
                // One addition is enough because the offset is already smaller than n. At position
                // 3 with offset 10 on a line of 100, j goes from -7 to 93.
                if (j < 0) j += n;
                sumL += l[j];
                sumR += r[j];
            }
            // The returning sample keeps full weight, the input enters at half, and the taps add
            // little: four of them weigh about 0.043 together. Both sums must be complete before
            // this write, since a tap with offset 0 reads the very sample that is replaced here.
            l[pos] = (a * 0.5f + l[pos]) + sumL * kTapWeight;
            r[pos] = (b * 0.5f + r[pos]) + sumR * kTapWeight;
            oL += a * DryLevel;
            oR += b * DryLevel;
            // The feedback factor covers the whole mix, new input included. At the default 64 it
            // is about 0.504, so an input of 1 into an empty line is stored as about 0.252. At 0
            // the line takes in only silence.
            l[pos] *= ExtraLevel;
            r[pos] *= ExtraLevel;
            // Filtering in place after scaling puts the filter inside the loop: a sample is
            // filtered once more on each turn, while the output of the current frame is already
            // settled in oL and oR.
            if (FilterOn) {
                Filters.Left.ProcessValue(l[pos]);
                Filters.Right.ProcessValue(r[pos]);
            }
            out[2 * i] = oL;
            out[2 * i + 1] = oR;
            if (++pos >= n) pos = 0;
        }
        // The loop works on a local copy, so the position is stored back for the next block to
        // continue from.
        DelayPosition = pos;
    }

private:
    // Matches the default of the Taps row; ParameterChanged keeps it between 0 and kMaxTaps. At 0
    // the line is a plain feedback delay.
    int16_t taps_ = 4;
};

} // namespace reverb
} // namespace

namespace efx {
TDSPPLuginX** ReverbRizudUdivMain() { return (new reverb::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
