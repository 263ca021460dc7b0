// Phaser: the input mixed with copies of itself read a short, slowly sweeping distance back
// (a comb sweep), optionally inverted, with up to four more taps at fixed extra distances and a
// filter on the delayed sum. The lines take the input alone: "Feedback" is kept and shown but
// feeds nothing, so songs made with it keep their sound.

#include <algorithm>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/filter_pair.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// The values are the parameter indexes shared by both tables, the switch in ParameterChanged and
// the reads in Process. Pos1 to Pos4 must stay consecutive and in this order, because Process
// reaches them as P(Param::Pos1) + k, so k = 2 reads index 22, Pos3.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Unit = 12,
    Length = 13,
    Feedback = 14,
    Mode = 15,
    Min = 16,
    Max = 17,
    Invert = 18,
    Repeat = 19,
    Pos1 = 20,
    Pos2 = 21,
    Pos3 = 22,
    Pos4 = 23,
    FilterOn = 24,
    FilterType = 25,
    Cutoff = 26,
    Q = 27,
    Bandwidth = 28,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// In milliseconds: it is multiplied by SamplesPerMs wherever frames are needed. The constructor,
// SetInfo and EffectTempoChanged share it, so the base length, the reserved store and the smallest
// requested size stay in step.
constexpr int32_t kStoreMs = 4096;
// Sizes the array of extra distances in Process and caps repeat_. It has to match both the number
// of Pos parameters and the Max of the Repeat row.
constexpr int32_t kExtraTaps = 4;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Unit), .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {.Index = P(Param::Length), .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 90, .Randomizable = 0, .Hint = "Length of delay buffer . Meaning is variable depending on length unit selection ."},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Mode), .Name = "Mode", .Kind = ParamKind::ManualAuto, .Min = 1, .Max = 2, .Default = 2, .Randomizable = 0, .Hint = "When the phaser mode is manual, you can use the controllers to modulate the phase position. Gives it more synchronicity with tempo."},
    {.Index = P(Param::Min), .Name = "Min or Amt", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 64, .Randomizable = 0, .Hint = "Min Phase or Manual"},
    {.Index = P(Param::Max), .Name = "Max phase", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 64, .Randomizable = 0, .Hint = "Max phase . Highest offset that can be taken from the phase position ."},
    {.Index = P(Param::Invert), .Name = "Invert", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Inverts the phased samples ."},
    {.Index = P(Param::Repeat), .Name = "Repeat Phaser", .Kind = ParamKind::Number, .Min = 0, .Max = 4, .Default = 0, .Randomizable = 0, .Hint = "Adds Multiple phase offsets to the phase position."},
    {.Index = P(Param::Pos1), .Name = "Pos1", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 166, .Randomizable = 0, .Hint = "Offset from phase position for extra phase 1"},
    {.Index = P(Param::Pos2), .Name = "Pos2", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 332, .Randomizable = 0, .Hint = "Offset from phase position for extra phase 2"},
    {.Index = P(Param::Pos3), .Name = "Pos3", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 664, .Randomizable = 0, .Hint = "Offset from phase position for extra phase 3"},
    {.Index = P(Param::Pos4), .Name = "Pos4", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 88, .Randomizable = 0, .Hint = "Offset from phase position for extra phase 4"},
    {.Index = P(Param::FilterOn), .Name = "Filter On/Off", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Turns the filter on or off"},
    {.Index = P(Param::FilterType), .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Len Unit", .Top = 4, .Left = 70},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(Param::Mode), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Mode", .Top = 100, .Left = 332},
    {.Index = P(Param::Invert), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Invert", .Top = 120, .Left = 332},
    {.Index = P(Param::Repeat), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Repeat", .Top = 102, .Left = 8},
    {.Index = P(Param::Min), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Min", .Top = 102, .Left = 54},
    {.Index = P(Param::Max), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Max", .Top = 102, .Left = 100},
    {.Index = P(Param::Pos1), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1", .Top = 102, .Left = 146},
    {.Index = P(Param::Pos2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2", .Top = 102, .Left = 192},
    {.Index = P(Param::Pos3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3", .Top = 102, .Left = 238},
    {.Index = P(Param::Pos4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4", .Top = 102, .Left = 284},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow FilterControls[] = {
    {.Index = P(Param::FilterOn), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Power", .Top = 24, .Left = 66},
    {.Index = P(Param::FilterType), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 48, .Left = 66},
    {.Index = P(Param::Cutoff), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = P(Param::Q), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
    {.Index = P(Param::Bandwidth), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 236},
};
// clang-format on

// An odd distance made even upward.
int32_t EvenUp(int32_t D) { return D + (D & 1); }

// Parameter changes are turned into plain fields here, and Process uses those fields frame by
// frame. Anything that alters the period or the size of the lines goes through EffectTempoChanged,
// which records a request, and AllocateDelayBuffers, which Process runs before it touches the
// lines. NextDistance holds the state of the sweep and is called once for each frame, so both
// channels share one tap distance.
class TRizudUdivEffect : public efx::PanelPairCard<TRizudUdivDelay> {
    using Base = efx::PanelPairCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect() : Base({"Phaser", 182, Rows, Controls, "Feedback Filter", 8, FilterControls})
    {
        efx::SetIdentity(*this, {"Phaser",
                                 "Creates a modulated phase signal from the input signal",
                                 1253,
                                 467,
                                 186,
                                 {'p', 'H', 's', 'r'},
                                 29});
        DelayBaseLength = kStoreMs;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        // The base comes first so that the rate record is in place before the store is reserved
        // and the filters are told the rate.
        Base::SetInfo(Record);
        efx::ReserveStore(*this, kStoreMs);
        filters_.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // An index that ApplyLevel accepts is finished here; otherwise it would drop to the
        // default branch and be offered to the filters.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case P(Param::Unit):
        case P(Param::Length):
            // Length and Unit together decide the period, so a change to either works it out again
            // from both.
            EffectTempoChanged();
            break;
        case P(Param::Feedback):
            // Maps -127..127 onto -1..1; the default of 64 gives about 0.504.
            ExtraLevel = v / 127.0f;
            break;
        case P(Param::Mode):
            auto_ = GetParameterInt(Index) == 2;
            break;
        case P(Param::Min):
            min_ = GetParameterInt(Index);
            break;
        case P(Param::Max):
            max_ = GetParameterInt(Index);
            break;
        case P(Param::Invert):
            // The sign is applied to the delayed sum in Process and never to the dry input, so
            // switching it turns the notches of the comb into peaks and back.
            invert_ = v > 0 ? -1.0f : 1.0f;
            break;
        case P(Param::Repeat):
            // The clamp is a memory bound as well as a range: repeat_ counts the entries written
            // to extra in Process, which has room for kExtraTaps.
            repeat_ = std::clamp(GetParameterInt(Index), 0, kExtraTaps);
            break;
        case P(Param::FilterOn):
            filterOn_ = v > 0;
            break;
        default:
            // The filter type, cutoff, Q and bandwidth arrive here, with the index of the first of
            // them passed along as the reference point. Pos1 to Pos4 have no case either; Process
            // reads them directly at the start of a block.
            filters_.Apply(Index, P(Param::FilterType), v);
            break;
        }
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        // Length is the one parameter here measured in the unit that Unit selects. Min, Max and
        // the Pos values are used directly as distances in frames, so they don't belong in this
        // list.
        static constexpr int32_t kLengths[] = {P(Param::Length)};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, P(Param::Unit), kLengths);
    }
    // The sweep's period in ticks follows the tempo; the store holds at least what a new card
    // sets aside and grows for a longer period.
    void EffectTempoChanged() override
    {
        // The lower limit of 1 matters because NextDistance divides by period_.
        period_ = std::max(efx::LengthWithinRange(*this, P(Param::Length), P(Param::Unit)), 1);
        // With SamplesPerMs at 44 the floor is 4096 * 44 = 180224 frames, whatever the period.
        // Info is read here, so it must be set before this runs.
        DelayRequestedSize = std::max(growth_.Fit(period_), kStoreMs * Info->SamplesPerMs);
        // This only leaves a request. The lines are not replaced here, so pointers taken earlier
        // in a running block are not disturbed by this call.
        DelayReallocPending = true;
    }
    // Called at the top of Process. When growth_ reports a finished store, the period and
    // requested size are worked out again first, so that the base call below acts on the new
    // figures.
    void AllocateDelayBuffers() override
    {
        if (growth_.TakeBuilt()) EffectTempoChanged();
        Base::AllocateDelayBuffers();
        // The lines may be shorter than the period asked for, so the period is cut to what is
        // there. The inner limit keeps it at 1 or more even if DelaySize is 0.
        period_ = std::min(period_, std::max(DelaySize, 1));
        // A counter left beyond a shortened period would take far too long to come down: from 4000
        // at 0.01 a frame, about 400000 frames, even if the period is now 100. Starting again at 0
        // keeps the sweep within the new period.
        if (float(period_) <= counter_) counter_ = 0;
    }
    void Process() override
    {
        OutputSounding = true;
        // This must come before the line pointers and DelaySize are read below, since a
        // reallocation may move the lines and change their length.
        AllocateDelayBuffers();
        filters_.AdoptPending();
        float* out = OutputBlock(0);
        const int32_t frames = Frames();
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        const int32_t n = DelaySize;
        // This return comes before the frame loop, so through a block without signal the sweep and
        // DelayPosition stay where they were and carry on from there when signal returns.
        if (!ProducedSignal) {
            std::fill_n(l, std::min(frames, n), 0.0f);
            std::fill_n(r, std::min(frames, n), 0.0f);
            std::fill_n(out, 2 * frames, 0.0f);
            return;
        }
        const float* in = InputBlock(0);
        int32_t extra[kExtraTaps];
        // The extra distances are read once per block and hold for all its frames. Odd values go
        // up by one, so 167 becomes 168.
        for (int32_t k = 0; k < repeat_; ++k)
            extra[k] = EvenUp(GetParameterInt(P(Param::Pos1) + k));
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t d = NextDistance();
            const int32_t p = DelayPosition;
            // The subtraction can go below zero and is done in 64 bits before wrapping. With p =
            // 10 and d = 64 the index is -54, which lands 54 frames before the end of the line.
            float sl = l[efx::WrapIndex(int64_t(p) - d, n)];
            float sr = r[efx::WrapIndex(int64_t(p) - d, n)];
            // The extra taps are measured from the moving main tap, so they sweep along with it.
            // They are added at full level: with repeat_ at 4 the sum holds five samples and can
            // reach five times the input's peak.
            for (int32_t k = 0; k < repeat_; ++k) {
                const int32_t at = efx::WrapIndex(int64_t(p) - d - extra[k], n);
                sl += l[at];
                sr += r[at];
            }
            // The filters change the summed value in place, after the taps are added and before
            // the sign and wet level are applied. The dry signal and the lines themselves stay
            // unfiltered.
            if (filterOn_) {
                filters_.Left.ProcessValue(sl);
                filters_.Right.ProcessValue(sr);
            }
            const float a = in[2 * i], b = in[2 * i + 1];
            // With both levels at 0.65, inversion on, a = 0.5 and sl = 0.2, the result is 0.325 -
            // 0.13 = 0.195.
            out[2 * i] = a * DryLevel + invert_ * sl * WetLevel;
            out[2 * i + 1] = b * DryLevel + invert_ * sr * WetLevel;
            // The input is stored after the taps are read, so a distance that wraps to a whole
            // line length reads the oldest frame rather than the one just arriving.
            l[p] = a;
            r[p] = b;
            if (++DelayPosition >= n) DelayPosition = 0;
        }
    }

private:
    // One frame of the sweep, then the tap distance it gives; even except in auto mode with
    // both bounds equal.
    int32_t NextDistance()
    {
        // Manual mode leaves the counter and position untouched, so auto mode later resumes the
        // sweep from where it stopped.
        if (!auto_) return EvenUp(min_);
        if (rising_) {
            // At 0.01 a frame, one direction lasts about 100 frames per unit of period_; a period
            // of 4096 takes about 409600 frames. This counter, not position_, decides when the
            // sweep turns.
            counter_ += 0.01f;
            if (float(period_) <= counter_) {
                rising_ = false;
                // Each turn puts position_ back on a bound, which drops accumulated rounding error
                // and takes up changed bounds. Using the larger and smaller of the two lets Min be
                // set above Max.
                position_ = float(std::max(min_, max_));
            }
        } else {
            counter_ -= 0.01f;
            if (counter_ < 0) {
                rising_ = true;
                position_ = float(std::min(min_, max_));
            }
        }
        // Checked after the counter has moved, so the sweep keeps its timing while the bounds are
        // equal. The distance is returned as it is, without rounding to even.
        if (min_ == max_) return min_;
        // The distance moved per frame: bounds 100 and 500, a period of 1000 and 50 samples per
        // millisecond give 400 / 1000 / 50 = 0.008.
        const float step = float(std::abs(max_ - min_)) / float(period_) / float(Info->SamplesPerMs);
        if (rising_) {
            position_ += step;
            return EvenUp(FastRound(position_));
        }
        position_ -= step;
        const int32_t d = FastRound(position_);
        // Falling, an odd distance goes down to even, where rising it goes up: 65 becomes 64 here
        // and 66 above. A result below 1 is replaced by 2, so the tap stays behind the write
        // position.
        const int32_t even = d - (d & 1);
        return even < 1 ? 2 : even;
    }
    efx::FilterPair filters_;
    int32_t period_ = 4096, min_ = 64, max_ = 64, repeat_ = 0;
    // The sweep starts in the falling direction with the counter at 1, so after about 100 auto
    // frames it passes zero and begins its first rise from the lower bound.
    float counter_ = 1.0f, position_ = 1.0f, invert_ = -1.0f;
    bool rising_ = false, auto_ = true, filterOn_ = false;
    efx::StoreGrowth growth_{*this};
};

} // namespace

namespace efx {
// Each call creates a new card. No pointer to it is kept here, so the returned handle is the
// caller's one link to it.
TDSPPLuginX** PhaserRizudUdivMain() { return (new TRizudUdivEffect)->GetHandle(); }
} // namespace efx
