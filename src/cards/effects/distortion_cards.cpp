// The distortion cards: Distortion and Distortion2 replace amplified samples beyond a threshold
// by a fixed value (Distortion2 with 60 dB levels and a filter before and after), CDistortion
// shapes with a function and a power law and follows with a noise gate.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "cards/effects/filter_pair.h"
#include "foundation/conversions.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Amplify, then the lower test first: with crossed thresholds a sample between them takes the
// lower reset value.
struct Clipper {
    // These values equal what the Distortion card derives from its parameter defaults, for example
    // 128 * 0.01 * 2 = 2.56 for the gain. Distortion2 replaces them in its constructor.
    float Gain = 2.56f, UpperThreshold = 0.32f, UpperReset = 0.64f, LowerThreshold = -0.16f, LowerReset = -0.32f;
    float operator()(float X) const
    {
        // The thresholds apply to the amplified sample. With the start values 0.1 becomes 0.256
        // and passes, 0.2 becomes 0.512 and is replaced by 0.64, and -0.1 becomes -0.256 and is
        // replaced by -0.32.
        const float y = X * Gain;
        // Written as a negated test so that a NaN, which fails every comparison, also ends as
        // LowerReset and doesn't reach the output. A sample exactly on either threshold passes
        // unchanged.
        if (!(y >= LowerThreshold)) return LowerReset;
        return y > UpperThreshold ? UpperReset : y;
    }
    // The four threshold and reset values from their parameters in that order.
    float* Level(int32_t K)
    {
        // Any K other than 0, 1 or 2 gives the last field, so callers check the range first. The
        // pointer leads into this object and is meant for writing at once.
        return K == 0 ? &UpperThreshold : K == 1 ? &UpperReset : K == 2 ? &LowerThreshold : &LowerReset;
    }
};

// Creates a captioned panel on the card's body. Without an editor or body it leaves Index alone,
// so a field that starts at -1 keeps saying that there is no panel.
template <class Card> void AddPanelAt(Card& C, int32_t& Index, const std::string& Caption)
{
    if (!C.HasEditor() || !C.Body) return;
    auto* panel = new TSPThemeGUIPanel(C.Body.get(), Caption);
    panel->ShowCaption = true;
    Index = C.AddPanel(panel);
}

// Common ground of the three cards: the identity, and one main panel of the same height. Signal
// processing and parameters are left to the derived classes.
class DistortionBase : public efx::EffectCard<TRizududivFX> {
public:
    DistortionBase(const char* Name, const char* Text, int32_t Help, int16_t Width, int16_t Height, char A, char B,
                   char C, char D, int32_t Count)
    {
        efx::SetIdentity(*this, {Name, Text, Help, Width, Height, {A, B, C, D}, Count});
    }
    void CreatePanels() override
    {
        efx::EffectCard<TRizududivFX>::CreatePanels();
        // Distortion2 shows the shorter caption, as its filters have captioned panels of their
        // own; the other cards show their name.
        AddMainPanel(EffectName == "Distortion2" ? "Distortion" : EffectName);
    }
    void LayoutPanels() override
    {
        efx::EffectCard<TRizududivFX>::LayoutPanels();
        PlaceMainPanel(80);
    }
};

constexpr const char* kDryHint = "Amount of input signal to mix into the output";
constexpr const char* kWetHint = "Amount of processed signal to mix into the output";
constexpr const char* kGainHint = "Amount of gain to apply to wet out during mixing";
constexpr const char* kMaxHint = "Amplitudes which rise above this level will be reset";
constexpr const char* kMaxResetHint = "Value to reset input signal to when amplitude exceeds Max Threshold";
constexpr const char* kMinHint = "Amplitudes which fall below this value will be reset";
constexpr const char* kMinResetHint = "Value to reset input signal to when amplitude is below Min threshold";

// The levels both clipping cards start with, and their four thresholds counted from the first.
enum class LevelParam : int32_t { DryOut = 10, WetOut, Gain };
// The order must match Clipper::Level, and both clipping cards must number their four parameters
// in the same order, because the offset from the first one selects the field.
enum class Threshold : int32_t { MaxThreshold, MaxReset, MinThreshold, MinReset };
constexpr int32_t P(LevelParam X) { return cards::IndexOf(X); }

// The seven level faders of both clipping cards, by the index of the first threshold.
constexpr std::array<efx::ControlRow, 7> LevelControls(int32_t FirstThreshold)
{
    using cards::IndexOf;
    // clang-format off
    return {
        {{.Index = P(LevelParam::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 32, .Left = 32},
         {.Index = P(LevelParam::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 32, .Left = 76},
         {.Index = P(LevelParam::Gain), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 32, .Left = 120},
         {.Index = FirstThreshold + IndexOf(Threshold::MaxThreshold), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "+Lim", .Top = 32, .Left = 184},
         {.Index = FirstThreshold + IndexOf(Threshold::MaxReset), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "+To", .Top = 32, .Left = 228},
         {.Index = FirstThreshold + IndexOf(Threshold::MinThreshold), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "-Lim", .Top = 32, .Left = 292},
         {.Index = FirstThreshold + IndexOf(Threshold::MinReset), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "-To", .Top = 32, .Left = 336}}};
}
// clang-format on

namespace distortion {

// Continues straight after LevelParam::Gain, which is 12.
enum class Param : int32_t { MaxThreshold = 13, MaxReset, MinThreshold, MinReset };
// A P declared here hides the one outside, so the using line that follows brings the outer one
// back in as an overload. Both LevelParam and Param can then be passed.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
using ::P;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(LevelParam::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(LevelParam::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = P(LevelParam::Gain), .Name = "Gain", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 512, .Default = 128, .Randomizable = 0, .Hint = kGainHint},
    {.Index = P(Param::MaxThreshold), .Name = "Max Threshold", .Kind = ParamKind::Hundredths, .Min = -512, .Max = 512, .Default = 32, .Randomizable = 0, .Hint = kMaxHint},
    {.Index = P(Param::MaxReset), .Name = "Max Reset", .Kind = ParamKind::Hundredths, .Min = -512, .Max = 512, .Default = 64, .Randomizable = 0, .Hint = kMaxResetHint},
    {.Index = P(Param::MinThreshold), .Name = "Min Threshold", .Kind = ParamKind::Hundredths, .Min = -512, .Max = 512, .Default = -16, .Randomizable = 0, .Hint = kMinHint},
    {.Index = P(Param::MinReset), .Name = "Min Reset", .Kind = ParamKind::Hundredths, .Min = -512, .Max = 512, .Default = -32, .Randomizable = 0, .Hint = kMinResetHint},
};
// clang-format on
constexpr auto Controls = LevelControls(P(Param::MaxThreshold));

class TRizudUdivEffect : public DistortionBase {
public:
    // The count 17 covers the indices up to MinReset, which is 16.
    TRizudUdivEffect()
        : DistortionBase("Distortion",
                         "Creates Distortion by limiting the amplitude of the input to adjustable parameters", 1258,
                         467, 116, 'D', 's', 't', 'o', 17)
    {
    }
    void DeclareParameters() override
    {
        DistortionBase::DeclareParameters();
        efx::DeclareRows(*this, Rows);
        efx::PlaceControls(*this, MainPanel, Controls);
    }
    void ParameterChanged(int32_t Index) override
    {
        DistortionBase::ParameterChanged(Index);
        // Dry and wet are finished once ApplyLevel has accepted them; what follows concerns the
        // clipper alone.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index) * 0.01f;
        // Gain has twice the scale of the other values: the knob's 128 gives 2.56 and its top of
        // 512 gives 10.24.
        if (Index == P(LevelParam::Gain)) clip_.Gain = v * 2;
        // Index 13 becomes offset 0, the upper threshold, and 16 becomes offset 3, the lower
        // reset. Nothing forces the lower threshold to stay below the upper one.
        if (Index >= P(Param::MaxThreshold) && Index <= P(Param::MinReset))
            *clip_.Level(Index - P(Param::MaxThreshold)) = v;
    }
    void Process() override
    {
        OutputSounding = true;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // The clipper keeps nothing between samples, so left and right can run through one flat
        // loop over twice the frame count.
        for (int32_t i = 0, n = 2 * Frames(); i < n; ++i)
            out[i] = WetLevel * clip_(in[i]) + DryLevel * in[i];
        // Looks at the finished block, so it has to follow the loop.
        DetectSignal(out);
    }

private:
    Clipper clip_;
};

} // namespace distortion

namespace distortion2 {

// The numbers run on from 13 to 26. Each filter's five entries must stay together in the order of
// FilterSetting, and the four thresholds in the order of Threshold, because other code reaches
// them by adding offsets to the first.
enum class Param : int32_t {
    PreOn = 13,
    PreType,
    PreCutoff,
    PreQ,
    PreBandwidth,
    MaxThreshold,
    MaxReset,
    MinThreshold,
    MinReset,
    PostOn,
    PostType,
    PostCutoff,
    PostQ,
    PostBandwidth,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
using ::P;
constexpr int32_t kPreOn = P(Param::PreOn), kPreType = P(Param::PreType);
constexpr int32_t kPostOn = P(Param::PostOn), kPostType = P(Param::PostType);
// A filter's five controls, counted from its switch.
enum class FilterSetting : int32_t { On, Type, Cutoff, Q, Bandwidth };

// One level parameter in both number forms: RealMin is the lower end of the real range, whose
// upper end is 1502 for all rows, while IntMin and IntMax bound the integer form.
struct LevelRow {
    int32_t Index;
    const char* Name;
    int32_t RealMin, IntMin, IntMax, Default;
    uint8_t Flag;
    const char* Hint;
};
// Thresholds and resets can go negative, unlike the two mix levels and the gain, whose integer
// range starts at 0. Defaults are in thousandths: ParameterChanged turns 1000 into 1.0 before it
// calls LevelToLin.
constexpr LevelRow Levels[] = {
    {P(LevelParam::DryOut), "Dry Out", -1502, 0, 200, 1000, 0, kDryHint},
    {P(LevelParam::WetOut), "Wet Out", -1502, 0, 200, 1000, 0, kWetHint},
    {P(LevelParam::Gain), "Gain", 0, 0, 512, 1000, 0, kGainHint},
    {P(Param::MaxThreshold), "Max Threshold", -1502, -512, 512, 1000, 1, kMaxHint},
    {P(Param::MaxReset), "Max Reset", -1502, -512, 512, 1000, 1, kMaxResetHint},
    {P(Param::MinThreshold), "Min Threshold", -1502, -512, 512, -1000, 1, kMinHint},
    {P(Param::MinReset), "Min Reset", -1502, -512, 512, -1000, 1, kMinResetHint},
};

constexpr const char* kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";
// clang-format off
constexpr efx::ParamRow FilterRows[] = {
    {.Index = kPreOn, .Name = "Pre Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Turns the Pre Filter on or off"},
    {.Index = P(Param::PreType), .Name = "Pre Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::PreCutoff), .Name = "Pre Filter Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = kCutoffHint},
    {.Index = P(Param::PreQ), .Name = "Pre Filter Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::PreBandwidth), .Name = "Pre Filter Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
    {.Index = kPostOn, .Name = "Post Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Turns the Post Filter on or off"},
    {.Index = P(Param::PostType), .Name = "Post Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = P(Param::PostCutoff), .Name = "Post Filter Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = kCutoffHint},
    {.Index = P(Param::PostQ), .Name = "Post Filter Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::PostBandwidth), .Name = "Post Filter Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on

constexpr auto Controls = LevelControls(P(Param::MaxThreshold));

// Builds the same layout for either filter from the index of its switch: 13 gives the parameters
// 13 to 17, and 22 gives 22 to 26. The positions can be equal because each set goes on a panel of
// its own.
constexpr std::array<efx::ControlRow, 5> FilterControls(int32_t On)
{
    using cards::IndexOf;
    // clang-format off
    return {{{.Index = On, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 24, .Left = 26},
             {.Index = On + IndexOf(FilterSetting::Type), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "Type", .Top = 54, .Left = 26},
             {.Index = On + IndexOf(FilterSetting::Cutoff), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 94},
             {.Index = On + IndexOf(FilterSetting::Q), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 140},
             {.Index = On + IndexOf(FilterSetting::Bandwidth), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 186}}};
}
// clang-format on
constexpr auto PreControls = FilterControls(kPreOn);
constexpr auto PostControls = FilterControls(kPostOn);

// A sample runs through the filter before, the clipper and the filter after, each filter with its
// own switch, and is then mixed with the untouched input.
class TRizudUdivEffect : public DistortionBase {
public:
    TRizudUdivEffect()
        : DistortionBase("Distortion2",
                         "Creates Distortion by limiting the amplitude of the input to adjustable parameters , and "
                         "filtering before and after . Cool combination is lowpass before , and bandpass after .",
                         1251, 467, 196, 'D', 's', 'F', 'L', 27)
    {
        // In field order: gain 1, then upper threshold and reset at 1, lower threshold and reset
        // at -1. Until parameters arrive, samples within -1 to 1 pass the clipper unchanged.
        clip_ = {1, 1, 1, -1, -1};
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        DistortionBase::SetInfo(Record);
        pre_.SetInfo(Record);
        post_.SetInfo(Record);
    }
    void CreatePanels() override
    {
        DistortionBase::CreatePanels();
        // Both calls depend on the same condition, so normally the two panels exist together or
        // not at all.
        AddPanelAt(*this, prePanel_, "Pre-Filter");
        AddPanelAt(*this, postPanel_, "Post-Filter");
    }
    void LayoutPanels() override
    {
        DistortionBase::LayoutPanels();
        // Testing the first filter panel stands for both. With no panels the indices are -1 and
        // mustn't be used to look into Panels.
        if (MainPanel < 0 || prePanel_ < 0) return;
        const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
        // Each half gives up 2 units for the gap. A main panel 400 wide yields two panels of 198,
        // the second starting 200 to the right of the first, both just below the main one. The
        // base call must have placed the main panel by then.
        const int16_t width = int16_t(main->Width / 2 - 2), top = int16_t(main->AbsTop + main->Height + 1);
        SetPanelBounds(prePanel_, int16_t(main->AbsLeft), top, width, 80);
        SetPanelBounds(postPanel_, int16_t(main->AbsLeft + width + 2), top, width, 80);
    }
    void DeclareParameters() override
    {
        DistortionBase::DeclareParameters();
        // The level rows need the call for real-valued ranges, so they are declared here one by
        // one and not through DeclareRows, and only while the infos are still undeclared.
        if (!ParamInfos->Declared)
            for (const LevelRow& r : Levels)
                InitParamInfoReal(ParamKind::Level, ParamInfo(r.Index), r.Name, r.Flag, r.Default, r.IntMin, r.IntMax,
                                  float(r.RealMin), 1502.0f, 1.0f, 3, r.Hint);
        efx::DeclareRows(*this, FilterRows);
        efx::PlaceControls(*this, MainPanel, Controls);
        efx::PlaceControls(*this, prePanel_, PreControls);
        efx::PlaceControls(*this, postPanel_, PostControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        DistortionBase::ParameterChanged(Index);
        const float v = GetParameter(Index);
        // Worked out for whichever index came in, but used only where one of the tests below
        // matches a level; filter values take v as it is.
        const float level = LevelToLin(v * 0.001f);
        // Dry and wet are set here directly, without ApplyLevel, since on this card they are
        // levels to be converted and not plain hundredths.
        if (Index == P(LevelParam::DryOut)) DryLevel = level;
        if (Index == P(LevelParam::WetOut)) WetLevel = level;
        if (Index == P(LevelParam::Gain)) clip_.Gain = level;
        if (Index >= P(Param::MaxThreshold) && Index <= P(Param::MinReset))
            *clip_.Level(Index - P(Param::MaxThreshold)) = level;
        if (Index == kPreOn) preOn_ = v > 0;
        if (Index == kPostOn) postOn_ = v > 0;
        // Both pairs are handed each change along with the index of their own type parameter, so
        // there is no range test here. The switches come just before the type and are handled
        // above.
        pre_.Apply(Index, kPreType, v);
        post_.Apply(Index, kPostType, v);
    }
    void Process() override
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // Done once ahead of the loop, so waiting filter settings come in between blocks and not
        // in the middle of one. It happens even when a filter is switched off.
        pre_.AdoptPending();
        post_.AdoptPending();
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            // Copies, because ProcessValue changes its argument and the dry part below needs the
            // input as it came in.
            float a = in[2 * i], b = in[2 * i + 1];
            if (preOn_) {
                pre_.Left.ProcessValue(a);
                pre_.Right.ProcessValue(b);
            }
            // The clipper sits between the filters: the first one shapes what gets clipped, the
            // second one what clipping has added.
            a = clip_(a);
            b = clip_(b);
            if (postOn_) {
                post_.Left.ProcessValue(a);
                post_.Right.ProcessValue(b);
            }
            // The wet level applies after the second filter, so it changes the loudness and not
            // the amount of distortion.
            out[2 * i] = WetLevel * a + DryLevel * in[2 * i];
            out[2 * i + 1] = WetLevel * b + DryLevel * in[2 * i + 1];
        }
    }

private:
    Clipper clip_;
    // Two separate pairs, since the signals before and after the clipper need their own filter
    // history.
    efx::FilterPair pre_, post_;
    bool preOn_ = false, postOn_ = false;
    // Stay at -1 when no editor exists; LayoutPanels tests for that.
    int32_t prePanel_ = -1, postPanel_ = -1;
};

} // namespace distortion2

namespace cdistortion {

enum : int32_t {
    kLevel = 10,
    kFactor,
    kFunction,
    kInvert,
    kHold,
    kRelease,
    kAttack,
    kOnThreshold,
    kOffThreshold,
    kGain,
};
// The gate moves from open through closing to closed and back through opening. Closing and opening
// can also turn into each other halfway.
enum : uint8_t { kClosed = 1, kOpen = 2, kClosing = 3, kOpening = 4 };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kLevel, .Name = "Level", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 64, .Randomizable = 0, .Hint = "Level applied to the compression function"},
    {.Index = kFactor, .Name = "Factor", .Kind = ParamKind::Ratio, .Min = 1, .Max = 8192, .Default = 128, .Randomizable = 0, .Hint = "Amplification Factor"},
    {.Index = kFunction, .Name = "Function", .Kind = ParamKind::Number, .Min = 0, .Max = 5, .Default = 0, .Randomizable = 0, .Hint = "Input Sample Modifier Function"},
    {.Index = kInvert, .Name = "Invert", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert the function result"},
    {.Index = kHold, .Name = "Hold", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 2048, .Default = 512, .Randomizable = 0, .Hint = "Hold Below Threshold Till gate"},
    {.Index = kRelease, .Name = "Release", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 2048, .Default = 2000, .Randomizable = 0, .Hint = "Fade into the gate . (Milliseconds)"},
    {.Index = kAttack, .Name = "Attack", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 2048, .Default = 440, .Randomizable = 0, .Hint = "Fade out of the gate . (Milliseconds)"},
    {.Index = kOnThreshold, .Name = "On Threshold", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 1000, .Default = 32, .Randomizable = 0, .Hint = "Threshold to turn the gate back on"},
    {.Index = kOffThreshold, .Name = "Off Threshold", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 1000, .Default = 16, .Randomizable = 0, .Hint = "Threshold to turn the gate off"},
    {.Index = kGain, .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Output gain"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kFunction, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Func", .Top = 32, .Left = 38},
    {.Index = kInvert, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Invert", .Top = 54, .Left = 38},
    {.Index = kGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 32, .Left = 116},
    {.Index = kLevel, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Lvl", .Top = 32, .Left = 160},
    {.Index = kFactor, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Factor", .Top = 32, .Left = 204},
    {.Index = kOnThreshold, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "OnT+", .Top = 32, .Left = 248},
    {.Index = kOffThreshold, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "OffT+", .Top = 32, .Left = 292},
    {.Index = kAttack, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Attack", .Top = 32, .Left = 336},
    {.Index = kHold, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Hold", .Top = 32, .Left = 380},
    {.Index = kRelease, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Release", .Top = 32, .Left = 424},
};
// clang-format on
constexpr const char* kFunctionNames[] = {"Sin", "SinH", "Tan", "Arctan", "Invert"};

class TRizudUdivEffect : public DistortionBase {
public:
    // The count 20 covers the indices 10 to 19 of this card together with those below them.
    TRizudUdivEffect()
        : DistortionBase("CDistortion", "Distortion FX using functions. Use the noise gate to remove unwanted clicks.",
                         1255, 487, 116, 'C', 'D', 'S', 't', 20)
    {
    }
    void DeclareParameters() override
    {
        DistortionBase::DeclareParameters();
        efx::DeclareRows(*this, Rows);
        efx::PlaceControls(*this, MainPanel, Controls);
    }
    // Always reports that it has supplied a text, except where the base decides for ordinary
    // parameters.
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0;
        // If the number leads to no valid parameter, the value itself is shown with two decimals,
        // so 0.5 reads "0.50".
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            char s[32];
            std::snprintf(s, sizeof s, "%.2f", double(X));
            Text = s;
            return true;
        }
        if (index == kFunction) {
            // Rounded to the nearest entry: 2.4 shows "Tan". The range goes up to 5 but there are
            // five names, so 5 shows "None", which matches Shape leaving the sample as it is.
            const long f = std::lround(value);
            Text = f >= 0 && f < long(std::size(kFunctionNames)) ? kFunctionNames[f] : "None";
            return true;
        }
        return DistortionBase::GetParameterDisplay(KindCode, Number, Text, X);
    }
    void ParameterChanged(int32_t Index) override
    {
        DistortionBase::ParameterChanged(Index);
        const float v = GetParameter(Index);
        switch (Index) {
        case kLevel:
            level_ = v * 0.001f;
            break;
        case kFactor:
            // Used as a divisor in Shape; the parameter's minimum of 1 keeps it away from 0.
            factor_ = v;
            break;
        case kFunction:
            // Clamped before the cast, because a negative number would turn into a large one in a
            // uint8_t.
            function_ = uint8_t(std::clamp(GetParameterInt(Index), 0, 5));
            break;
        case kInvert:
        // Gain and inversion share one field, with the inversion as its sign. Both cases rebuild
        // it from the two parameters, so the result is the same whichever changes last and
        // repeated calls can't flip the sign twice.
        case kGain:
            gain_ = LevelToLin(GetParameter(kGain) * 0.001f);
            if (GetParameterInt(kInvert) == 1) gain_ = -gain_;
            break;
        case kHold:
            // The declared maximum of 2048 fits an int16_t, for release and attack as well.
            hold_ = int16_t(v);
            break;
        case kRelease:
            release_ = int16_t(v);
            break;
        case kAttack:
            attack_ = int16_t(v);
            break;
        case kOnThreshold:
            onThreshold_ = v * 0.01f;
            break;
        case kOffThreshold:
            offThreshold_ = v * 0.01f;
            break;
        default:
            break;
        }
    }
    void Process() override
    {
        float* out = OutputBlock(0);
        const int32_t n = 2 * Frames();
        // The gate keeps its state through blocks without input.
        if (!ProducedSignal) {
            // Returning here leaves the gate's counter and gain where they were, so silence of
            // this kind doesn't count towards the hold.
            std::fill_n(out, n, 0.0f);
            return;
        }
        OutputSounding = true;
        const float* in = InputBlock(0);
        for (int32_t i = 0; i < n; ++i) {
            const float y = Shape(in[i]);
            // The gate listens to the shaped and amplified value, so raising the gain or the
            // factor can hold it open. The magnitude is used, which makes the inversion irrelevant
            // to it.
            Gate(std::fabs(y));
            // Uses the gain that Gate has just updated for this very value.
            out[i] = y * gateGain_;
        }
    }

private:
    // Applies the chosen function and then a power law on the magnitude of the input. The
    // function's result supplies the sign, because the power only ever sees the positive fabs(X).
    float Shape(float X) const
    {
        float f = X;
        switch (function_) {
        case 0:
            f = std::sin(X);
            break;
        case 1:
            f = SinhF(X);
            break;
        case 2:
            f = TanF(X);
            break;
        case 3:
            f = std::atan(X);
            break;
        case 4:
            f = -X;
            break;
        default:
            break;
        }
        // With level_ at 1 the exponent is 0 and the factor alone amplifies; at 0 the factor
        // cancels out and f is multiplied by the magnitude of X. Between them quiet samples gain
        // more: X 0.5, factor 128, level 0.5 and no function give sqrt(0.5 / 128) = 0.0625, times
        // 128 * 0.5 = 4, before gain_.
        return PowerFastF(std::fabs(X) / factor_, 1.0f - level_) * (factor_ * f) * gain_;
    }
    // Advances the gate by one value and leaves the result in gateGain_. Left and right values
    // come in turn and share one state, so both channels are faded together.
    void Gate(float A)
    {
        // The size of one fade step: a release_ of 2000 takes 0.0005 off at each call. Both
        // parameters start at 1, so neither division meets a 0.
        const float release = 1.0f / float(release_), attack = 1.0f / float(attack_);
        switch (state_) {
        case kOpen:
            gateGain_ = 1;
            // One value above the threshold starts the count afresh. With hold_ at 512, the 513th
            // quiet value in a row begins the closing.
            if (A > onThreshold_)
                counter_ = 0;
            else if (++counter_ > hold_) {
                // Cleared because the closing state uses the same counter for something else, the
                // loud values in a row.
                counter_ = 0;
                state_ = kClosing;
                gateGain_ = 1 - release;
            }
            break;
        case kClosing:
            gateGain_ -= release;
            if (A > offThreshold_) {
                // Three values in a row above the threshold turn the fade round. It carries on
                // from the gain reached so far, which avoids a jump.
                if (++counter_ > 2) {
                    state_ = kOpening;
                    gateGain_ += attack;
                }
            } else {
                counter_ = 0;
                // The gain must fall below 0, not just reach it. A gain held at 0 by the clamp
                // drops below on the next quiet call, so the state is still reached.
                if (gateGain_ < 0) state_ = kClosed;
            }
            break;
        case kClosed:
            gateGain_ = 0;
            if (A > offThreshold_) {
                // Takes 21 values in a row above the threshold; a shorter click sets the count
                // going but a quiet value clears it, and the gate stays shut.
                if (++counter_ > 20) {
                    state_ = kOpening;
                    // Starts the fade at its first step, since the gain was 0 until now.
                    gateGain_ = attack;
                }
            } else
                counter_ = 0;
            break;
        // Handles kOpening. From a gain of 0, an attack_ of 440 needs about 440 calls to reach
        // full level.
        default:
            gateGain_ += attack;
            if (A > onThreshold_) {
                counter_ = 0;
                // Only a value above the threshold can complete the opening, and the cleared
                // counter is then ready for the hold count.
                if (gateGain_ > 1) state_ = kOpen;
            } else if (++counter_ > 2) {
                // After a loud value has cleared the counter, the third quiet one in a row leads
                // here and the fade goes down again from the present gain.
                gateGain_ -= release;
                state_ = kClosing;
            }
            break;
        }
        // The steps above may overshoot either end, and the tests for below 0 and above 1 depend
        // on that, so the limit is applied only after the state is settled.
        gateGain_ = std::clamp(gateGain_, 0.0f, 1.0f);
    }

    float level_ = 1, factor_ = 128, gain_ = 1, onThreshold_ = 0.32f, offThreshold_ = 0.16f;
    uint8_t function_ = 0;
    int16_t hold_ = 512, release_ = 2000, attack_ = 440;
    // Starts open with full gain, so the first sound isn't faded in.
    uint8_t state_ = kOpen;
    // Shared by all four states: quiet values while open or opening, loud ones while closing or
    // closed.
    int32_t counter_ = 0;
    float gateGain_ = 1;
};

} // namespace cdistortion

} // namespace

namespace efx {
// As with any object made by new, someone must release it; these functions keep no pointer and
// hand out only the handle.
TDSPPLuginX** DistortionRizudUdivMain() { return (new distortion::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** Distortion2RizudUdivMain() { return (new distortion2::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** CDistortionRizudUdivMain() { return (new cdistortion::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
