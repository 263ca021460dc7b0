// The BWFilter card: a two-pole Butterworth low-pass or high-pass with resonance, its cutoff
// swept by a sine once per millisecond.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/effects/biquad_section.h"
#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace bwfilter {

// Filters each block through one second-order section per channel and mixes the result with the
// input. A change of type, cutoff or Q stores its value and marks the coefficients stale, and
// Process calls Recompute before its sample loop. A counter that runs on across blocks calls
// MillisecondStep every SamplesPerMs frames, which moves the sweep and, while modulation is on,
// recomputes the coefficients as well. Both channels share c_ but keep their own entry in state_.
enum : int32_t { kDry = 10, kWet, kType, kCutoff, kQ, kModAmount, kModSpeed };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = kType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Filtertype"},
    {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 522, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1300, .Default = 100, .Randomizable = 0, .Hint = "Resonance"},
    {.Index = kModAmount, .Name = "ModAmt", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"},
    {.Index = kModSpeed, .Name = "ModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 24, .Left = 66},
    {.Index = kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 26, .Left = 246},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 26, .Left = 292},
    {.Index = kModAmount, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod+", .Top = 26, .Left = 348},
    {.Index = kModSpeed, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod*", .Top = 26, .Left = 394},
};
// clang-format on

class TSCReverb3 : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TSCReverb3() : Base({"Butterworth Filter", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"BWFilter",
                                 "Butterworth filter with lowpass or highpass output and modulated cutoff level .",
                                 1237,
                                 467,
                                 116,
                                 {'B', 'w', 'f', 'L'},
                                 17});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        // -1 is a marker that no running count reaches: it makes the next Process take a
        // MillisecondStep before its first frame instead of finishing the old count.
        counter_ = -1;
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case kType:
            type_ = int32_t(v);
            pending_ = true;
            break;
        case kCutoff:
            cutoff_ = v;
            // The offset of the sweep is kept, so a cutoff moved in mid-sweep shifts the centre
            // and does not restart the motion.
            inUse_ = cutoff_ + offset_;
            pending_ = true;
            break;
        case kQ:
            // "Q" 1300 would leave no damping and the filter oscillating; it sounds as 1299.
            r_ = std::max(1.3f - v * 0.001f, 0.001f);
            pending_ = true;
            break;
        case kModAmount:
            // An amount of 1000 gives a swing of 3000 to either side of the cutoff; a negative
            // amount turns the sine over.
            depth_ = v * 3.0f;
            modOn_ = depth_ != 0;
            break;
        case kModSpeed:
            // Radians per millisecond step. Where NoteToHz gives 100 the step is 0.01, so one turn
            // of the sine takes about 628 steps, or 0.63 s.
            increment_ = NoteToHz(v - 128.0f) * 0.0001f;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        if (counter_ == -1) MillisecondStep();
        if (pending_) Recompute();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t perMs = Info->SamplesPerMs;
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            if (counter_ >= perMs) MillisecondStep();
            ++counter_;
            for (size_t c = 0; c < 2; ++c) {
                const float x = in[2 * i + c];
                out[2 * i + c] = state_[c].Run(c_, x) * WetLevel + x * DryLevel;
            }
        }
    }

private:
    void MillisecondStep()
    {
        if (modOn_) {
            const float next = std::sin(phase_) * depth_;
            phase_ += increment_;
            // A phase left to grow would in time be too coarse in a float for small increments to
            // move it.
            if (phase_ > 100) phase_ -= 100;
            // The coefficients trail the sweep by one millisecond.
            Recompute();
            offset_ = next;
        } else {
            offset_ = 0;
        }
        inUse_ = cutoff_ + offset_;
        counter_ = 0;
    }
    void Recompute()
    {
        const float rate = float(Info->SampleRate), half = float(Info->HalfRate);
        const float pi = std::numbers::pi_v<float>;
        float k;
        if (type_ == 0) {
            // The low-pass measures down from half the rate, which turns the tangent into its
            // reciprocal and lets both types share the formulas below. The bounds hold the
            // tangent's argument above zero and short of the quarter turn, where it has no value.
            const float f = std::clamp(half - inUse_, 50.0f, half - 20.0f * float(Info->SamplesPerMs));
            k = TanF(pi * f / rate);
        } else {
            // A sweep can go below zero: cutoff 522 with a swing of 3000 reaches -2478, which is
            // held at 25.
            k = TanF(pi * std::clamp(inUse_, 25.0f, half) / rate);
        }
        // r_ is the damping: at the corner frequency the gain of the section is 1 / r_, about 0.83
        // for an r_ of 1.2, and a smaller r_ gives a higher peak.
        const float b0 = 1.0f / (1.0f + r_ * k + k * k);
        const float sign = type_ == 0 ? 1.0f : -1.0f;
        // For the low-pass 1 + A1 + A2 comes to 4 * b0, which is also the sum of its B terms, so
        // the gain at zero frequency is 1 for any r_ and k. For the high-pass the same holds at
        // half the rate.
        c_ = {b0, 2.0f * sign * b0, b0, sign * (1.0f - k * k) * 2.0f * b0, (1.0f - r_ * k + k * k) * b0};
        pending_ = false;
    }

    int32_t type_ = 0;
    float cutoff_ = 522, r_ = 1.2f, depth_ = 0, phase_ = 0.001f, increment_ = 0, offset_ = 0, inUse_ = 522;
    bool modOn_ = false, pending_ = true;
    int32_t counter_ = -1;
    efx::BiquadCoefficients c_;
    efx::StereoBiquadState state_;
};

} // namespace bwfilter
} // namespace

namespace efx {
TDSPPLuginX** BWFilterRizudUdivMain() { return (new bwfilter::TSCReverb3)->GetHandle(); }
} // namespace efx
