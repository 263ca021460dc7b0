// The MultiFilter and MultiShaper cards: one user-chosen filter or shaper per channel, mixed
// with the dry input.

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/filter_pair.h"
#include "cards/effects/single_panel_card.h"
#include "dsp/shapers.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Both cards' Dry and Wet rows share these two texts, so a change here shows in both.
constexpr const char* kDryHint = "Amount of input signal to mix into the output";
constexpr const char* kWetHint = "Amount of processed signal to mix into the output";

namespace multifilter {

// Type, cutoff, Q and bandwidth must stay adjacent and in this order, because the filter pair is
// told only where the group starts (kType) and works out the rest from the distance.
enum : int32_t { kDry = 10, kWet, kType, kCutoff, kQ, kBandwidth };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = kBandwidth, .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 24, .Left = 66},
    {.Index = kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
    {.Index = kBandwidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 236},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 26, .Left = 302},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 26, .Left = 348},
};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"Multi-Filter", 80, Rows, Controls})
    {
        // The closing 16 is one past kBandwidth, which is 15. A parameter added after it needs
        // this number raised too.
        efx::SetIdentity(*this, {"MultiFilter",
                                 "Different types of filters . The bandwidth and Q controls do not work for all "
                                 "filter types .",
                                 1243,
                                 467,
                                 116,
                                 {'M', 'f', 'l', 'T'},
                                 16});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        // The base class cannot know about filters_, so the new rate has to be handed on here.
        filters_.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // An index taken by ApplyLevel stops here. Any other index is offered to the filters, and
        // their answer whether it was one of their four is not needed.
        if (ApplyLevel(Index)) return;
        filters_.Apply(Index, kType, GetParameter(Index));
    }
    void Process() override
    {
        // Set for each block without looking at the samples, since a filter can ring on after its
        // input has gone quiet.
        OutputSounding = true;
        // Done before the first frame, so a filter type chosen since the last block comes in at a
        // block edge and not between two samples.
        filters_.AdoptPending();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            // The samples are interleaved: frame 3 has its left sample at in[6] and its right at
            // in[7]. Copies are taken because ProcessValue changes its argument in place, while
            // the mix below still needs the dry sample.
            float l = in[2 * i], r = in[2 * i + 1];
            filters_.Left.ProcessValue(l);
            filters_.Right.ProcessValue(r);
            // With WetLevel 0.65 and DryLevel 0.35, an input of 0.4 that the filter turns into 0.2
            // gives 0.13 + 0.14 = 0.27. Nothing limits the sum.
            out[2 * i] = l * WetLevel + in[2 * i] * DryLevel;
            out[2 * i + 1] = r * WetLevel + in[2 * i + 1] * DryLevel;
        }
    }

private:
    // One filter per channel, because a filter's memory must follow a single signal. Both receive
    // the same settings.
    efx::FilterPair filters_;
};

} // namespace multifilter

namespace multishaper {

// Programs hold their values under these indexes, so renumbering would make stored programs load
// values into the wrong parameters.
enum : int32_t { kDry = 10, kWet, kType, kShape };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kType, .Name = "Shape Type", .Kind = ParamKind::ShaperType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Determines the shape function that will be used to shape the signal."},
    {.Index = kShape, .Name = "Shape", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1024, .Default = 512, .Randomizable = 1, .Hint = "Shape factor between 0 and 1 , the meaning of this is variable depending upon the shape type"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 34, .Left = 16},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 34, .Left = 60},
    {.Index = kShape, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 34, .Left = 104},
    {.Index = kType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "Type", .Top = 34, .Left = 168},
};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"Multi-Shaper", 80, Rows, Controls})
    {
        // The closing 14 is one past kShape, which is 13, and must grow with the list.
        efx::SetIdentity(
            *this, {"MultiShaper", "Different types of wave shaping ...", 1250, 467, 116, {'M', 's', 'h', 'P'}, 14});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        left_.SetInfo(Record);
        right_.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        // Brings 0..1024 to 0..1, so the default 512 becomes 0.5, the value amount_ starts with.
        // Both channels must get the same amount or the stereo image would shift.
        if (Index == kShape) {
            amount_ = v / 1024.0f;
            left_.SetAmount(amount_);
            right_.SetAmount(amount_);
        } else if (Index == kType) {
            // In the block or under the rack lock: each shaper builds the new type in its room.
            left_.SetType(v);
            right_.SetType(v);
        }
    }
    void Process() override
    {
        // Cleared first, so that the flag after this block depends on what DetectSignal finds and
        // not on the block before.
        OutputSounding = false;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            float l = in[2 * i], r = in[2 * i + 1];
            left_.ProcessValue(l);
            right_.ProcessValue(r);
            out[2 * i] = l * WetLevel + in[2 * i] * DryLevel;
            out[2 * i + 1] = r * WetLevel + in[2 * i + 1] * DryLevel;
        }
        // Has to follow the loop, as it looks at the mixed output: dry signal counts as well as
        // shaped signal.
        DetectSignal(out);
    }

private:
    // Separate shapers for the two channels. ParameterChanged sets them in pairs, so they share
    // type and amount.
    TDSPMultiShaper1 left_, right_;
    float amount_ = 0.5f;
};

} // namespace multishaper

} // namespace

namespace efx {
// The two card classes have the same name and are told apart only by their namespace. The card
// lives on after the return, and the caller gets its handle, not the object.
TDSPPLuginX** MultiFilterRizudUdivMain() { return (new multifilter::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** MultiShaperRizudUdivMain() { return (new multishaper::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
