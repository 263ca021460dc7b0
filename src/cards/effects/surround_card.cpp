// The Surround card: one filter per channel; what the filter passes stays in phase on both
// sides, the rest is inverted on the left. It never uses its delay store.

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "cards/effects/filter_pair.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace surround {

// Splits each channel with its own filter into a passed part and a remainder, then recombines the
// two with opposite signs on the left and equal signs on the right. The base card deals with the
// wet and dry levels, while filter settings go to the shared filter pair. Process adopts pending
// filter changes at the start of a block, before any sample runs.
enum : int32_t { kDry = 10, kWet = 11, kFilterType = 12, kCutoff = 13, kQ = 14, kBandwidth = 15 };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = kBandwidth, .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Flt", .Top = 4, .Left = 70},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 8},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 52},
    {.Index = kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 36, .Left = 96},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 36, .Left = 140},
    {.Index = kBandwidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 36, .Left = 184},
};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizudUdivDelay> {
    using Base = efx::SinglePanelCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect() : Base({"Surround", 80, Rows, Controls})
    {
        // The closing 16 is one past the highest index in Rows, 15, so adding a parameter row at
        // the end means raising it.
        efx::SetIdentity(*this, {"Surround", "Surround sound effect.", 1046, 467, 116, {'s', 'T', 'k', 'S'}, 16});
    }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        filters_.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // A true result from ApplyLevel ends the change here, so a level it has dealt with does
        // not reach the filters.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        // kFilterType is the base the filter pair counts from: bandwidth arrives as 15 - 12 = 3.
        // The order type, cutoff, Q, bandwidth in the enum must therefore stay as it is.
        filters_.Apply(Index, kFilterType, v);
    }
    void Process() override
    {
        // Taken in once per block, so both channels start the block with the same settings.
        filters_.AdoptPending();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            const float a = in[2 * i], b = in[2 * i + 1];
            float y = a;
            filters_.Left.ProcessValue(y);
            // The remainder is what the filter took away. With a = 1.0 and y = 0.75, d is 0.25 and
            // the left wet value 0.5, that is 2y - a; a filter that passes nothing gives -a.
            float d = a - y;
            float wet = y - d;
            out[2 * i] = wet * WetLevel + a * DryLevel;
            // The right filter's part cancels, but it runs every sample all the same.
            y = b;
            filters_.Right.ProcessValue(y);
            d = b - y;
            wet = y + d;
            out[2 * i + 1] = wet * WetLevel + b * DryLevel;
        }
        // Cleared without looking at the level just written; this method does no sound detection
        // of its own.
        OutputSounding = false;
    }

private:
    efx::FilterPair filters_;
};

} // namespace surround
} // namespace

namespace efx {
TDSPPLuginX** SurroundRizudUdivMain() { return (new surround::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
