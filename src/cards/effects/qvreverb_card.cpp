// The QVReverb card: per channel an optional pre-filter into a fixed comb and all-pass reverb
// engine, mixed with the dry input. The base's delay store is never used.

#include <algorithm>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "cards/effects/filter_pair.h"
#include "dsp/schroeder_reverb.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace qvreverb {

// Runs each channel of an interleaved stereo block through an optional filter and then a reverb
// engine, and adds the unfiltered input back at the dry level. Parameter changes go straight to
// both engines or to the filter pair, so the two channels share one set of settings but keep
// separate state. Each block first lets the filter pair adopt what is pending and only then
// touches samples. The numbers are the indices the parameter and control tables are keyed by, and
// the filter group from FilterType to Bandwidth has to stay together.
enum class Param : int32_t {
    Dry = 10,
    Wet = 11,
    Size = 12,
    Reserved = 13,
    Feedback = 14,
    Absorb = 15,
    FilterOn = 16,
    FilterType = 17,
    Cutoff = 18,
    Q = 19,
    Bandwidth = 20,
};
// Has to be constexpr: the results fill the constexpr tables and serve as case labels in
// ParameterChanged.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Dry), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::Wet), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Size), .Name = "Size", .Kind = ParamKind::Number, .Min = -127, .Max = 127, .Default = 12, .Randomizable = 0, .Hint = "Adjust to create reverbs of different sizes"},
    {.Index = P(Param::Reserved), .Name = "Reserved", .Kind = ParamKind::Number, .Min = 1, .Max = 300, .Default = 100, .Randomizable = 0, .Hint = "Do Not Use"},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::Absorb), .Name = "Absorb", .Kind = ParamKind::Number, .Min = 10, .Max = 22000, .Default = 2000, .Randomizable = 0, .Hint = "How much of the sound to absorb"},
    {.Index = P(Param::FilterOn), .Name = "Filter On/Off", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "On/OFF"},
    {.Index = P(Param::FilterType), .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow MainControls[] = {
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 8},
    {.Index = P(Param::Wet), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 52},
    {.Index = P(Param::Dry), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 96},
    {.Index = P(Param::Size), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Size", .Top = 36, .Left = 140},
    {.Index = P(Param::Absorb), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Absorb", .Top = 36, .Left = 184},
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

class TRizudUdivEffect : public efx::EffectCard<TRizududivReverb> {
    using Base = efx::EffectCard<TRizududivReverb>;

public:
    TRizudUdivEffect()
    {
        efx::SetIdentity(
            *this, {"QVReverb", "Multi Size Utility Reverb with pre-filter", 1240, 540, 116, {'q', 'v', 'R', 'v'}, 21});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        filters_.SetInfo(Record);
        left_.SetInfo(Record);
        right_.SetInfo(Record);
        // Called last, it leaves DelayReallocPending set after a rate change; the next block
        // clears the flag again without allocating a delay store.
        EffectTempoChanged();
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel("QVReverb");
        // The index returned here is needed by both LayoutPanels and DeclareParameters, so the
        // panels must exist before either runs.
        filterPanel_ = AddInnerPanel("Filter");
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        PlaceMainPanel(80);
        PlaceInnerPanel(filterPanel_, 278, 276, 76);
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        // Rows are declared before the controls that refer to them by index, and the base's own
        // parameters come before both.
        efx::DeclareRows(*this, Rows);
        efx::PlaceControls(*this, MainPanel, MainControls);
        efx::PlaceControls(*this, filterPanel_, FilterControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // An index that ApplyLevel accepts ends here. The switch has no cases for Dry and Wet, so
        // without this return they would fall into its default branch and be passed to the
        // filters.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        // The signed range -127 to 127 maps to -1 to 1; the default 12 gives about 0.094. Both
        // engines get the same value.
        case P(Param::Size):
            // The size sets the engines' comb and all-pass coefficients.
            left_.SetDiffusion(v / 127.0f);
            right_.SetDiffusion(v / 127.0f);
            break;
        case P(Param::Reserved):
            reserved_ = GetParameterInt(Index);
            break;
        case P(Param::Feedback):
            // The loop feedback is also -1 to 1, so the default 64 gives about 0.504 and a
            // negative setting inverts the signal on each pass. ExtraLevel keeps the same number
            // that the engines receive.
            ExtraLevel = v / 127.0f;
            left_.SetLoopFeedback(ExtraLevel);
            right_.SetLoopFeedback(ExtraLevel);
            break;
        case P(Param::Absorb):
            absorb_ = v;
            left_.SetCutoff(v);
            right_.SetCutoff(v);
            break;
        case P(Param::FilterOn):
            filterOn_ = v > 0;
            break;
        default:
            // Every index without a case above arrives here, not just the filter's own. Apply is
            // given the index of FilterType as the start of the group, which runs from 17 to 20 in
            // the order type, cutoff, Q, bandwidth.
            filters_.Apply(Index, P(Param::FilterType), v);
            break;
        }
    }
    // Replaces the base's allocation: it clears the request flag and has the filter pair adopt its
    // pending state. Process calls it before the sample loop, so the adoption falls between blocks
    // and not between two samples.
    void AllocateDelayBuffers() override
    {
        DelayReallocPending = false;
        filters_.AdoptPending();
    }
    void EffectTempoChanged() override { DelayReallocPending = true; }
    void Process() override
    {
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i)
            for (auto [c, f, e] : {std::tuple{0, &filters_.Left, &left_}, std::tuple{1, &filters_.Right, &right_}}) {
                const float x = in[2 * i + c];
                float y = x;
                // The filter works in place on y, which leaves x untouched for the dry part. While
                // the switch is off the filter is not run at all, so its state stands still and is
                // picked up from there when it is switched on again.
                if (filterOn_) f->ProcessValue(y);
                out[2 * i + c] = e->Step(y) * WetLevel + x * DryLevel;
            }
    }

private:
    efx::FilterPair filters_;
    TDSPQVReverb1 left_, right_;
    int32_t reserved_ = 100;
    bool filterOn_ = true;
    float absorb_ = 2000;
    // Stays -1 until CreatePanels stores the real panel index.
    int32_t filterPanel_ = -1;
};

} // namespace qvreverb
} // namespace

namespace efx {
TDSPPLuginX** QVReverbRizudUdivMain() { return (new qvreverb::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
