// XVerb and ModVerb: a stereo ring read at its write position and four taps, with a resonant
// biquad in the feedback path whose cutoff a sine moves once per millisecond. ModVerb moves
// each tap with a sine of its own.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace xverb {

// One class serves both cards: a Layout, chosen by the factory functions at the end, tells it
// which parameter numbers, rows and panels apply. ParameterChanged turns raw settings into working
// fields, but a new length or tap fraction only raises a flag. Process starts with
// AllocateDelayBuffers, which acts on those flags, then runs the samples and calls ModulationStep
// every SamplesPerMs samples to renew the filter. The write position and the taps index the same
// pair of ring buffers, so each must stay below DelaySize. CreatePanels has to run before
// DeclareParameters, which places controls by the panel indexes it stored.
enum : int32_t {
    kDry = 10,
    kWet = 11,
    kUnit = 12,
    kLength = 13,
    kFeedback = 14,
    kFilterType = 15,
    kCutoff = 16,
    kQ = 17,
};
// XVerb's own parameters after the shared ones.
enum class XParam : int32_t { Pos1 = 18, Pos2, Pos3, Pos4, ModAmt, ModSpd };
// ModVerb's.
enum class ModParam : int32_t {
    // The Offset, Spd and Amt entries must each stay a run of four in tap order, since
    // ParameterChanged subtracts the first of a run to get the array slot: Pos3Spd is 26 and
    // Pos1Spd is 24, so it sets slot 2. XVerb's Pos1 to Pos4 follow the same rule.
    ModAmt = 18,
    ModSpd,
    Offset1,
    Offset2,
    Offset3,
    Offset4,
    Pos1Spd,
    Pos2Spd,
    Pos3Spd,
    Pos4Spd,
    Pos1Amt,
    Pos2Amt,
    Pos3Amt,
    Pos4Amt,
};
constexpr int32_t P(XParam X) { return cards::IndexOf(X); }
constexpr int32_t P(ModParam X) { return cards::IndexOf(X); }
// Sizes the per-tap arrays and the range of fraction parameters. The sum in Process names its four
// taps one by one, so a larger value here would not make a fifth one heard.
constexpr int32_t kTaps = 4;
// The store set aside for a new card; a length in ticks at a slow tempo grows it.
constexpr int32_t kMaxLengthMs = 4096;

// Radians per modulation step of a speed parameter.
float Speed(float Value) { return float(6.875 * std::exp2((double(Value) - 125.0) / 12.0) * 0.0001); }

// Holds the numbers that mean different things on the two cards: 18 is Pos1 on XVerb but ModAmt on
// ModVerb. Shared code must therefore compare with these fields, not with an enum value.
// FirstFraction starts four successive tap fractions, at 18 for XVerb and at 20 for ModVerb.
struct Layout {
    bool Modulated;
    int32_t ModAmount, ModSpeed, FirstFraction;
};
constexpr Layout kXVerb{false, P(XParam::ModAmt), P(XParam::ModSpd), P(XParam::Pos1)};
constexpr Layout kModVerb{true, P(ModParam::ModAmt), P(ModParam::ModSpd), P(ModParam::Offset1)};

constexpr const char* kUnitHint =
    "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick";
constexpr const char* kLengthHint = "Length of delay buffer . Meaning is variable depending on length unit selection .";
constexpr const char* kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";

// The rows both cards share, with their feedback and Q kinds.
constexpr std::array<efx::ParamRow, 8> CommonRows(ParamKind FeedbackKind, ParamKind QKind)
{
    // clang-format off
    return {
        {{.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
         {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
         {.Index = kUnit, .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kUnitHint},
         {.Index = kLength, .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 257, .Randomizable = 0, .Hint = kLengthHint},
              // clang-format on
              {kFeedback, "Feedback", FeedbackKind, -127, 127, 110, 0, "Feedback amount"},
              // clang-format off
         {.Index = kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Filtertype"},
         {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 522, .Randomizable = 0, .Hint = kCutoffHint},
              // clang-format on
              {kQ, "Q", QKind, 1, 1300, 100, 0, "Resonance"}}};
}
// The two tables differ only in the ParamKind of feedback and Q. Ranges and defaults are equal,
// which lets ParameterChanged convert both cards with the same formulas.
constexpr auto XCommon = CommonRows(ParamKind::Bipolar, ParamKind::Ratio);
constexpr auto ModCommon = CommonRows(ParamKind::SignedPercent, ParamKind::RangePercent);

// clang-format off
constexpr efx::ParamRow XRows[] = {
    {.Index = P(XParam::Pos1), .Name = "Pos1", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 200, .Randomizable = 1, .Hint = ""},
    {.Index = P(XParam::Pos2), .Name = "Pos2", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 400, .Randomizable = 1, .Hint = ""},
    {.Index = P(XParam::Pos3), .Name = "Pos3", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 600, .Randomizable = 1, .Hint = ""},
    {.Index = P(XParam::Pos4), .Name = "Pos4", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 800, .Randomizable = 1, .Hint = ""},
    {.Index = P(XParam::ModAmt), .Name = "ModAmt", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"},
    {.Index = P(XParam::ModSpd), .Name = "ModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"},
};
// clang-format on
// clang-format off
constexpr efx::ParamRow ModRows[] = {
    {.Index = P(ModParam::ModAmt), .Name = "ModAmt", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"},
    {.Index = P(ModParam::ModSpd), .Name = "ModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"},
    {.Index = P(ModParam::Offset1), .Name = "Offset1", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 200, .Randomizable = 1, .Hint = ""},
    {.Index = P(ModParam::Offset2), .Name = "Offset2", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 400, .Randomizable = 1, .Hint = ""},
    {.Index = P(ModParam::Offset3), .Name = "Offset3", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 600, .Randomizable = 1, .Hint = ""},
    {.Index = P(ModParam::Offset4), .Name = "Offset4", .Kind = ParamKind::Ratio, .Min = 1, .Max = 999, .Default = 800, .Randomizable = 1, .Hint = ""},
    {.Index = P(ModParam::Pos1Spd), .Name = "Pos1Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 136, .Randomizable = 0, .Hint = "Offset modulation Speed"},
    {.Index = P(ModParam::Pos2Spd), .Name = "Pos2Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 126, .Randomizable = 0, .Hint = "Offset modulation Speed"},
    {.Index = P(ModParam::Pos3Spd), .Name = "Pos3Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 116, .Randomizable = 0, .Hint = "Offset modulation Speed"},
    {.Index = P(ModParam::Pos4Spd), .Name = "Pos4Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 106, .Randomizable = 0, .Hint = "Offset modulation Speed"},
    {.Index = P(ModParam::Pos1Amt), .Name = "Pos1Amt", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 40, .Randomizable = 0, .Hint = "Delay offset modulation amount"},
    {.Index = P(ModParam::Pos2Amt), .Name = "Pos2Amt", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 80, .Randomizable = 0, .Hint = "Delay offset modulation amount"},
    {.Index = P(ModParam::Pos3Amt), .Name = "Pos3Amt", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Delay offset modulation amount"},
    {.Index = P(ModParam::Pos4Amt), .Name = "Pos4Amt", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 120, .Randomizable = 0, .Hint = "Delay offset modulation amount"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow FilterControls[] = {
    {.Index = kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 24, .Left = 66},
    {.Index = kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190}};
// clang-format on
// clang-format off
constexpr efx::ControlRow XControls[] = {
    {.Index = kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Unit", .Top = 4, .Left = 70},
    {.Index = kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = kFeedback, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(XParam::Pos1), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1", .Top = 108, .Left = 30},
    {.Index = P(XParam::Pos2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2", .Top = 108, .Left = 76},
    {.Index = P(XParam::Pos3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3", .Top = 108, .Left = 122},
    {.Index = P(XParam::Pos4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4", .Top = 108, .Left = 168},
    {.Index = P(XParam::ModAmt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod+", .Top = 108, .Left = 214},
    {.Index = P(XParam::ModSpd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod*", .Top = 108, .Left = 260},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow BasicControls[] = {
    {.Index = kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Len Unit", .Top = 4, .Left = 70},
    {.Index = kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = kFeedback, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow OffsetControls[] = {
    {.Index = P(ModParam::Offset1), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1", .Top = 36, .Left = 30},
    {.Index = P(ModParam::Offset2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2", .Top = 36, .Left = 78},
    {.Index = P(ModParam::Offset3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3", .Top = 36, .Left = 126},
    {.Index = P(ModParam::Offset4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4", .Top = 36, .Left = 174},
    {.Index = P(ModParam::ModAmt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod+", .Top = 36, .Left = 222},
    {.Index = P(ModParam::ModSpd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mod*", .Top = 36, .Left = 270},
    {.Index = P(ModParam::Pos1Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1Amt", .Top = 98, .Left = 30},
    {.Index = P(ModParam::Pos2Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2Amt", .Top = 98, .Left = 82},
    {.Index = P(ModParam::Pos3Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3Amt", .Top = 98, .Left = 134},
    {.Index = P(ModParam::Pos4Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4Amt", .Top = 98, .Left = 186},
    {.Index = P(ModParam::Pos1Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos1Spd", .Top = 98, .Left = 238},
    {.Index = P(ModParam::Pos2Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos2Spd", .Top = 98, .Left = 290},
    {.Index = P(ModParam::Pos3Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos3Spd", .Top = 98, .Left = 342},
    {.Index = P(ModParam::Pos4Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Pos4Spd", .Top = 98, .Left = 394},
};
// clang-format on

struct BiquadState {
    // The last two inputs and outputs of one channel's filter. They carry over between blocks and
    // between coefficient changes, so the recursion goes on without a restart.
    float X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};

// What the ring holds has already passed the feedback gain and the filter once, and passes them
// again each time the write position comes back to it. Repeats therefore lose more of the filtered
// band on every round.
class TSCReverb3 : public efx::EffectCard<TRizududivReverb> {
    using Base = efx::EffectCard<TRizududivReverb>;

public:
    explicit TSCReverb3(const Layout& L) : layout_(L)
    {
        // A length given in ticks depends on the tempo; EffectTempoChanged turns it into samples
        // again.
        WantsTimeInfo = true;
        constexpr const char* kText = "A multi - tap filtered delay line that reverberates . ";
        if (L.Modulated) {
            efx::SetIdentity(*this, {"ModVerb", kText, 1259, 540, 294, {'M', 'V', 'B', 'R'}, 32});
            cutoffPhase_ = 0.001f;
            tapPhase_.fill(0.001f);
        } else {
            efx::SetIdentity(*this, {"XVerb", kText, 1244, 510, 200, {'x', 'v', 'b', 'r'}, 24});
        }
    }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        efx::ReserveStore(*this, kMaxLengthMs);
        // The coefficients depend on the sample rate, so the next block must compute them before
        // its first sample. The value -1 requests that.
        counter_ = -1;
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel(layout_.Modulated ? "Basic" : "XVerb");
        filterPanel_ = AddInnerPanel("Filter");
        // Without an editor or a body no panel is made and offsetPanel_ stays -1, which
        // LayoutPanels tests before using it as an index.
        if (layout_.Modulated && HasEditor() && Body) {
            auto* panel = new TSPThemeGUIPanel(Body.get(), "Offsets And Modulation");
            panel->ShowCaption = true;
            offsetPanel_ = AddPanel(panel);
        }
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        PlaceMainPanel(layout_.Modulated ? 92 : 160);
        if (layout_.Modulated)
            PlaceInnerPanel(filterPanel_, 248, 246, 80);
        else
            PlaceInnerPanel(filterPanel_, 290, 288, 80);
        // The offsets panel hangs one pixel below the main panel and copies its left edge and
        // width, so the main panel has to be placed first.
        if (offsetPanel_ >= 0 && MainPanel >= 0) {
            const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
            SetPanelBounds(offsetPanel_, int16_t(main->AbsLeft), int16_t(main->AbsTop + main->Height + 1),
                           int16_t(main->Width), 160);
        }
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        if (layout_.Modulated) {
            // Rows are declared before the controls that refer to them by parameter index.
            efx::DeclareRows(*this, ModCommon);
            efx::DeclareRows(*this, ModRows);
            efx::PlaceControls(*this, MainPanel, BasicControls);
            efx::PlaceControls(*this, offsetPanel_, OffsetControls);
        } else {
            efx::DeclareRows(*this, XCommon);
            efx::DeclareRows(*this, XRows);
            efx::PlaceControls(*this, MainPanel, XControls);
        }
        efx::PlaceControls(*this, filterPanel_, FilterControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // An index that ApplyLevel accepts needs nothing more; WetLevel and DryLevel are not set
        // anywhere in this class.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        if (Index == kUnit || Index == kLength) EffectTempoChanged();
        // Maps -127..127 to -1..1, so the default 110 gives about 0.87. A negative setting inverts
        // the signal on each pass.
        if (Index == kFeedback) ExtraLevel = v / 127.0f;
        if (Index == kFilterType) highPass_ = GetParameterInt(Index) == 1;
        if (Index == kCutoff) cutoff_ = v;
        // Damping runs opposite to the Q setting: 100 gives 1.2 and the top value 1300 gives 0.
        // Less damping means a sharper resonance.
        if (Index == kQ) r_ = 1.3f - v * 0.001f;
        // The full setting of 1000 swings the cutoff by 3000 Hz to either side; a negative amount
        // starts the swing in the other direction.
        if (Index == layout_.ModAmount) cutoffAmount_ = v * 3.0f;
        // Every 12 units double the speed. The default 176 gives about 0.0131 radians per step, or
        // a cycle of roughly 480 steps; 0 gives a very slow movement, not a standstill.
        if (Index == layout_.ModSpeed) cutoffSpeed_ = Speed(v);
        // The fractions can only become ring indexes once the ring's size is settled, so this
        // stores them and leaves the placing to AllocateDelayBuffers at the next block.
        if (Index >= layout_.FirstFraction && Index < layout_.FirstFraction + kTaps) {
            fractions_[size_t(Index - layout_.FirstFraction)] = v * 0.001f;
            DelayBuffersChanged = true;
        }
        // These tests need the Modulated check because ModVerb's parameter numbers have no such
        // meaning on XVerb.
        if (layout_.Modulated && Index >= P(ModParam::Pos1Spd) && Index <= P(ModParam::Pos4Spd))
            tapSpeed_[size_t(Index - P(ModParam::Pos1Spd))] = Speed(v);
        if (layout_.Modulated && Index >= P(ModParam::Pos1Amt) && Index <= P(ModParam::Pos4Amt))
            tapAmount_[size_t(Index - P(ModParam::Pos1Amt))] = v * 0.01f;
    }
    // Only records the new length: the store resizes at the start of the next block.
    void EffectTempoChanged() override
    {
        DelayRequestedSize = growth_.Fit(efx::LengthWithinRange(*this, kLength, kUnit));
        DelayReallocPending = true;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        // Only programs stored before version 10 with the length unit at 1 are converted. Others
        // keep their length, and the version test keeps newer programs from being scaled a second
        // time.
        if (StoredVersion >= 10 || GetProgramParameter(Program, kUnit) != 1) return;
        SetProgramParameter(Program, kLength, ScaleTicks(float(GetProgramParameter(Program, kLength))));
    }
    void AllocateDelayBuffers() override
    {
        // This comes before the base call so that a length requested again here is already pending
        // when the base class handles the resize.
        if (growth_.TakeBuilt()) EffectTempoChanged();
        Base::AllocateDelayBuffers();
        // With no ring yet the flag stays set, so the taps are placed on the first later call that
        // finds one. On ModVerb the results go to tapBase_, from which the real read positions are
        // derived. A size of 1000 and a fraction of 0.2 give index 200.
        if (!DelayBuffersChanged || DelaySize <= 0) return;
        DelayBuffersChanged = false;
        // Absolute ring indexes; a fraction that rounds up to the size wraps to 0.
        auto& at = layout_.Modulated ? tapBase_ : taps_;
        for (int32_t k = 0; k < kTaps; ++k)
            at[size_t(k)] = int32_t(std::lround(float(DelaySize) * fractions_[size_t(k)])) % DelaySize;
        // The modulated taps are placed from their bases now: a shrunk ring must not be read
        // beyond its end until the next step.
        if (layout_.Modulated) PlaceModulatedTaps();
    }

    void Process() override
    {
        // Must come before DelaySize, the buffer pointers and the position are read, since a
        // resize can change them.
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // Without a ring there is nothing to index, so the block is silent, dry signal included.
        // The buffers interleave left and right, hence twice the frame count.
        if (n <= 0) {
            std::fill_n(out, 2 * Frames(), 0.0f);
            return;
        }
        // The test inside the loop cannot catch -1, and until the first step all coefficients are
        // 0.
        if (counter_ == -1) ModulationStep();
        const int32_t ms = Info->SamplesPerMs;
        float* line[2] = {DelayLeft.data(), DelayRight.data()};
        int32_t pos = DelayPosition;
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            // The counter lives on between blocks, so the step interval does not depend on block
            // length. With 44 samples per millisecond, 44 samples play and the step runs before
            // the next one.
            if (counter_ >= ms) ModulationStep();
            ++counter_;
            for (int c = 0; c < 2; ++c) {
                float* b = line[c];
                // The ring is read before the input is added, so the wet sum holds only earlier
                // material. A tap d places ahead of pos hears what was written n - d samples ago:
                // with n = 1000, a tap 200 ahead is 800 samples old, and the cell at pos itself is
                // a full 1000.
                const float s = b[pos] + b[taps_[0]] + b[taps_[1]] + b[taps_[2]] + b[taps_[3]];
                b[pos] += in[2 * i + c];
                out[2 * i + c] = s * WetLevel + in[2 * i + c] * DryLevel;
            }
            for (int c = 0; c < 2; ++c) {
                float& x = line[c][pos];
                // The gain acts on the old content and the new input together, ahead of the
                // filter, so even the first repeat is scaled and filtered.
                x *= ExtraLevel;
                BiquadState& f = state_[size_t(c)];
                const float y = b0_ * x + b1_ * f.X1 + b2_ * f.X2 - a1_ * f.Y1 - a2_ * f.Y2;
                f.X2 = f.X1;
                // x refers to the ring cell itself, so the input has to be saved to the history
                // before y overwrites it.
                f.X1 = x;
                f.Y2 = f.Y1;
                f.Y1 = y;
                x = y;
            }
            // The taps move in step with pos, which keeps their distance to it constant between
            // placements.
            if (++pos >= n) pos = 0;
            for (int32_t& t : taps_)
                if (++t >= n) t = 0;
        }
        DelayPosition = pos;
    }

private:
    void ModulationStep()
    {
        const float offset = std::sin(cutoffPhase_) * cutoffAmount_;
        cutoffPhase_ += cutoffSpeed_;
        if (cutoffPhase_ > 100) cutoffPhase_ -= 100;
        const float rate = float(Info->SampleRate), half = rate / 2;
        const float c = cutoff_ + offset;
        // For the low pass, s is the cutoff mirrored at half the sample rate, because tan(pi/2 -
        // a) equals 1/tan(a), the form its coefficients need. The upper clamp thus sets the lowest
        // cutoff, 20 * SamplesPerMs Hz: at 44100 Hz and 44 samples per millisecond, the default
        // 522 runs as 880.
        const float s = highPass_ ? std::clamp(c, 25.0f, half)
                                  : std::clamp(half - c, 50.0f, half - 20.0f * float(Info->SamplesPerMs));
        const float e = std::tan(std::numbers::pi_v<float> * s / rate);
        // The common divisor of all five coefficients. With these formulas the low pass has a gain
        // of 1 at 0 Hz and the high pass a gain of 1 at half the sample rate, so ExtraLevel alone
        // sets the loop gain there.
        b0_ = 1.0f / (1.0f + r_ * e + e * e);
        b1_ = highPass_ ? -2 * b0_ : 2 * b0_;
        b2_ = b0_;
        a1_ = highPass_ ? 2 * (e * e - 1) * b0_ : 2 * (1 - e * e) * b0_;
        a2_ = (1 - r_ * e + e * e) * b0_;
        if (layout_.Modulated) {
            // Taps are placed before the bases move on. A base then jumps by as many samples as
            // its tap walks in Process: from 200 with 44 samples per step, both reach 244, so an
            // unmodulated tap continues without a break.
            PlaceModulatedTaps();
            for (size_t k = 0; k < kTaps; ++k) {
                tapPhase_[k] += tapSpeed_[k];
                if (tapPhase_[k] > 100) tapPhase_[k] -= 100;
                tapBase_[k] += Info->SamplesPerMs;
                if (tapBase_[k] >= DelaySize) tapBase_[k] -= DelaySize;
            }
        }
        counter_ = 0;
    }
    void PlaceModulatedTaps()
    {
        for (size_t k = 0; k < kTaps; ++k) {
            // The sine plus 1 lies between 0 and 2, so a tap sways from its base backwards by up
            // to twice its amount and never ahead of it. An amount setting of 40 is stored as 0.4
            // and reaches 0.8 samples; 1000 reaches 20.
            int32_t p = int32_t(std::lround(float(tapBase_[k]) - (std::sin(tapPhase_[k]) + 1) * tapAmount_[k]));
            // Base 5 less a sway of 20 gives -15, which becomes 985 in a ring of 1000. The loop
            // ends only if DelaySize is positive, and both callers run only after that has been
            // checked.
            while (p < 0)
                p += DelaySize;
            taps_[k] = p % DelaySize;
        }
    }

    Layout layout_;
    // The starting values equal what ParameterChanged derives from the defaults: speed 176, cutoff
    // 522 and Q 100, which gives 1.2.
    float cutoffAmount_ = 0, cutoffSpeed_ = Speed(176), cutoffPhase_ = 0, cutoff_ = 522, r_ = 1.2f;
    bool highPass_ = false;
    float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::array<BiquadState, 2> state_{};
    std::array<float, kTaps> fractions_{0.2f, 0.4f, 0.6f, 0.8f};
    // Read positions used by Process on both cards, advanced once per sample.
    std::array<int32_t, kTaps> taps_{};
    // ModVerb's positions before the sway is subtracted, advanced once per modulation step; XVerb
    // leaves them at 0.
    std::array<int32_t, kTaps> tapBase_{};
    std::array<float, kTaps> tapPhase_{}, tapSpeed_{}, tapAmount_{};
    // Samples played since the last modulation step, or -1 when a step is due before the next
    // sample.
    int32_t counter_ = -1;
    int32_t filterPanel_ = -1, offsetPanel_ = -1;
    efx::StoreGrowth growth_{*this};
};

} // namespace xverb
} // namespace

namespace efx {
// Each call creates a separate card and passes on only its handle; the pointer itself is not kept
// here.
TDSPPLuginX** XVerbRizudUdivMain() { return (new xverb::TSCReverb3(xverb::kXVerb))->GetHandle(); }
TDSPPLuginX** ModVerbRizudUdivMain() { return (new xverb::TSCReverb3(xverb::kModVerb))->GetHandle(); }
} // namespace efx
