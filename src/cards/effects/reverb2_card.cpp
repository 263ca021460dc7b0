// The Reverb2 card: one recirculating line per channel, read at its write position and at six
// more positions spread over it, with an optional filter inside the loop.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/effects/effect_family.h"
#include "cards/effects/line_reverb.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace reverb2 {

// Keeps one circular line per channel, in which each sample comes back after a full turn, scaled
// by the feedback and optionally filtered. What is heard is the sum of the sample at the write
// position and six others, but only the first of these is fed back. The position parameters are
// stored as fractions of the line and become sample indices at the start of a block, once the
// line's size is known. Process then moves the write position and all six reads forward together,
// so their spacing holds until the positions are worked out again. Parameters FirstPos to Pos6
// must stay consecutive, since their slot is found by subtraction.
enum class Param : int32_t {
    Dry = 10,
    Wet = 11,
    Unit = 12,
    Length = 13,
    Feedback = 14,
    FilterOn = 15,
    FilterType = 16,
    Cutoff = 17,
    Q = 18,
    Bandwidth = 19,
    FirstPos = 20,
    Pos2 = 21,
    Pos3 = 22,
    Pos4 = 23,
    Pos5 = 24,
    Pos6 = 25,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// Must match the number of position parameters and the six terms written out in the sums of
// Process; changing it alone does not add or remove a read there.
constexpr int32_t kReads = 6;
// Equals the top of the Length row, so the line base is told the same limit that the parameter can
// reach.
constexpr int32_t kMaxLengthMs = 4096;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Dry), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::Wet), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Unit), .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {.Index = P(Param::Length), .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 257, .Randomizable = 0, .Hint = "Length of delay buffer . Meaning is variable depending on length unit selection ."},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::FilterOn), .Name = "Filter On/Off", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 1, .Hint = "Filter On/Off"},
    {.Index = P(Param::FilterType), .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 522, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 45, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
    {.Index = P(Param::FirstPos), .Name = "Pos1", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 56, .Randomizable = 1, .Hint = ""},
    {.Index = P(Param::Pos2), .Name = "Pos2", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 194, .Randomizable = 1, .Hint = ""},
    {.Index = P(Param::Pos3), .Name = "Pos3", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 356, .Randomizable = 1, .Hint = ""},
    {.Index = P(Param::Pos4), .Name = "Pos4", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 544, .Randomizable = 1, .Hint = ""},
    {.Index = P(Param::Pos5), .Name = "Pos5", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 719, .Randomizable = 1, .Hint = ""},
    {.Index = P(Param::Pos6), .Name = "Pos6", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 925, .Randomizable = 1, .Hint = ""},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow MainControls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Unit", .Top = 4, .Left = 70},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::Wet), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::Dry), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(Param::FirstPos), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1", .Top = 108, .Left = 30},
    {.Index = P(Param::Pos2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2", .Top = 108, .Left = 76},
    {.Index = P(Param::Pos3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3", .Top = 108, .Left = 122},
    {.Index = P(Param::Pos4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4", .Top = 108, .Left = 168},
    {.Index = P(Param::Pos5), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos5", .Top = 108, .Left = 214},
    {.Index = P(Param::Pos6), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos6", .Top = 108, .Left = 260},
};
// clang-format on

class TSCReverb2 : public efx::LineReverbCard {
public:
    // For the filter the base is told only the index of FilterOn, so the type, cutoff, Q and
    // bandwidth have to keep their places right after it.
    TSCReverb2()
        : LineReverbCard(
              {"Reverb2", P(Param::Unit), P(Param::Length), P(Param::FilterOn), kMaxLengthMs, Rows, MainControls})
    {
        cards::SetIdentity(*this, {"Reverb2", "A multi-tap filtered delay line that reverberates.", "rvb2", 1245, 26});
    }
    void ParameterChanged(int32_t Index) override
    {
        LineReverbCard::ParameterChanged(Index);
        // The line parameters are tried only if ApplyLevel did not accept the index. An index
        // taken by either one skips the feedback and position code below.
        if (ApplyLevel(Index) || ApplyLineParameter(Index)) return;
        const float v = GetParameter(Index);
        // Gives -1 to 1; the default 110 becomes about 0.866. This factor scales new input as well
        // as the returning sample, so at 0 nothing enters the line.
        if (Index == P(Param::Feedback)) ExtraLevel = v / 127.0f;
        if (Index >= P(Param::FirstPos) && Index < P(Param::FirstPos) + kReads) {
            // Thousandths of the line: Pos3 has index 22, so it goes to slot 2, and its default
            // 356 becomes 0.356. The flag only asks for new read indices; they are computed at the
            // next block, which keeps them fixed while a block runs.
            fractions_[size_t(Index - P(Param::FirstPos))] = v * 0.001f;
            DelayBuffersChanged = true;
        }
    }
    void AllocateDelayBuffers() override
    {
        // The base goes first so that the positions are worked out from the size it leaves behind.
        LineReverbCard::AllocateDelayBuffers();
        // With no line yet the flag stays set, so the work is tried again at the next block. The
        // test also keeps the modulo below from dividing by zero.
        if (!DelayBuffersChanged || DelaySize <= 0) return;
        DelayBuffersChanged = false;
        // Absolute places in the line; a fraction that rounds up to the length wraps to 0.
        for (int32_t k = 0; k < kReads; ++k) {
            // With a line of 1000 samples, 0.056 gives index 56. With 10 samples, 0.999 gives
            // 9.99, which rounds to 10 and wraps to 0. The indices count from the start of the
            // line and not from the write position.
            const int32_t p = int32_t(std::lround(float(DelaySize) * fractions_[size_t(k)]));
            reads_[size_t(k)] = std::clamp(p, 0, DelaySize) % DelaySize;
        }
    }
    void Process() override
    {
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        if (n <= 0) {
            std::fill_n(out, 2 * Frames(), 0.0f);
            return;
        }
        // Taken after AllocateDelayBuffers, because pointers fetched earlier could be left over
        // from a line that has since been replaced.
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        int32_t pos = DelayPosition;
        auto& p = reads_;
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            const float a = in[2 * i], b = in[2 * i + 1];
            // The sums are formed before the write below, so l[pos] still holds the sample stored
            // one full turn ago. All indices must already lie within 0 to n - 1, as nothing checks
            // them here.
            const float sl = l[pos] + l[p[0]] + l[p[1]] + l[p[2]] + l[p[3]] + l[p[4]] + l[p[5]];
            const float sr = r[pos] + r[p[0]] + r[p[1]] + r[p[2]] + r[p[3]] + r[p[4]] + r[p[5]];
            // At the default feedback and without the filter, an input of 1 is stored as 0.866,
            // returns after n samples and is stored again as about 0.75.
            l[pos] = (l[pos] + a) * ExtraLevel;
            r[pos] = (r[pos] + b) * ExtraLevel;
            out[2 * i] = sl * WetLevel + a * DryLevel;
            out[2 * i + 1] = sr * WetLevel + b * DryLevel;
            // Runs on the stored sample after the output is written, so the filtering is first
            // heard when a read position reaches that sample, and it builds up with each turn.
            if (FilterOn) {
                Filters.Left.ProcessValue(l[pos]);
                Filters.Right.ProcessValue(r[pos]);
            }
            if (++pos >= n) pos = 0;
            // p refers to reads_ itself, so the moved positions carry over to the next block
            // without being copied back.
            for (int32_t& q : p)
                if (++q >= n) q = 0;
        }
        DelayPosition = pos;
    }

private:
    // The same values as the defaults of the Pos rows divided by 1000.
    std::array<float, kReads> fractions_{0.056f, 0.194f, 0.356f, 0.544f, 0.719f, 0.925f};
    std::array<int32_t, kReads> reads_{};
};

} // namespace reverb2
} // namespace

namespace efx {
TDSPPLuginX** Reverb2RizudUdivMain() { return (new reverb2::TSCReverb2)->GetHandle(); }
} // namespace efx
