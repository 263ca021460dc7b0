// The delay cards: Delay, UniversalDelay (a filter in the loop and a beat menu) and
// 4TapDelay, all on the two-line store of the delay base.

#include <algorithm>
#include <array>
#include <memory>

#include "cards/effects/effect_family.h"
#include "cards/effects/card_identity.h"
#include "cards/effects/effect_frame.h"
#include "dsp/multi_filter.h"
#include "plugins/control_rows.h"
#include "plugins/menu_items.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Indices 10 to 14 mean the same on all three cards, and each card's own parameters follow from
// 15. Feedback has an index here but no row in CommonRows, because its kind differs from card to
// card.
enum : int32_t { kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14 };
// The store set aside for a new card: the longest "Length" in milliseconds. A length in ticks
// at a slow tempo grows it.
constexpr int32_t kMaxLengthMs = 4096;
constexpr const char* kUnitHint =
    "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick";

// clang-format off
constexpr efx::ParamRow CommonRows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = kUnit, .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kUnitHint},
    {.Index = kLength, .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 90, .Randomizable = 0, .Hint = "Length of delay buffer . Meaning is variable depending on length unit selection ."},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow CommonControls[] = {
    {.Index = kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Len Unit", .Top = 4, .Left = 70},
    {.Index = kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = kFeedback, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
};
// clang-format on

// What the three cards share: levels, feedback, the length in ms or ticks and the store.
class DelayCard : public efx::EffectCard<TRizudUdivDelay> {
public:
    // Count is one more than the card's highest parameter index: 15 for Delay, whose last index is
    // 14, 20 for UniversalDelay and 23 for 4TapDelay. HelpContext goes into the identity as it
    // stands at this moment; the derived constructors set their own number afterwards, because
    // their bodies run after this one.
    DelayCard(const char* Name, const char* Product, const char* Text, int16_t Height, char Id4, int32_t Count,
              ParamKind FeedbackKind, const char* Caption, int16_t PanelHeight)
        : feedbackKind_(FeedbackKind), caption_(Caption), panelHeight_(PanelHeight)
    {
        // A length in ticks changes with the tempo even while the knobs stand still.
        WantsTimeInfo = true;
        efx::SetIdentity(
            *this,
            {Name, Text, HelpContext, 467, Height, {'D', 'l', 'Y', Id4}, Count, 1, cards::kBuiltInVendor, Product});
    }

    // The base takes over the rate info before the store is reserved, since a size given in
    // milliseconds means nothing without a rate.
    void SetInfo(TDSPRateInfo& Record) override
    {
        efx::EffectCard<TRizudUdivDelay>::SetInfo(Record);
        efx::ReserveStore(*this, kMaxLengthMs);
    }

    void CreatePanels() override
    {
        efx::EffectCard<TRizudUdivDelay>::CreatePanels();
        AddMainPanel(caption_);
    }
    void LayoutPanels() override
    {
        efx::EffectCard<TRizudUdivDelay>::LayoutPanels();
        // The height differs by card (80, 102 or 182), because the extra rows of controls need
        // room below the common knobs.
        PlaceMainPanel(panelHeight_);
    }

    void DeclareParameters() override
    {
        efx::EffectCard<TRizudUdivDelay>::DeclareParameters();
        efx::DeclareRows(*this, CommonRows);
        // Feedback is declared by hand with the kind the card passed in, from -127 to 127 with 64
        // as default. The test keeps a set of infos that is already declared from being written
        // again.
        if (!ParamInfos->Declared)
            InitParamInfo(feedbackKind_, ParamInfo(kFeedback), "Feedback", 0, 64, -127, 127, "Feedback amount");
        efx::PlaceControls(*this, MainPanel, CommonControls);
    }

    // Overrides in the derived cards call this first and then look at the same index themselves,
    // so an early return here doesn't keep them from handling it.
    void ParameterChanged(int32_t Index) override
    {
        efx::EffectCard<TRizudUdivDelay>::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        switch (Index) {
        // Unit and length together give one size, so a change of either takes the same path as a
        // change of tempo.
        case kUnit:
        case kLength:
            EffectTempoChanged();
            break;
        case kFeedback:
            // The declared range maps to -1 to 1: the default 64 gives about 0.504, and a negative
            // value flips the sign of the echo on each pass.
            ExtraLevel = GetParameter(Index) / 127.0f;
            break;
        default:
            break;
        }
    }

    // Only asks for a new size. The lines themselves are touched later, in AllocateDelayBuffers at
    // the start of a block, so this may be called for a parameter or a tempo change without
    // pulling the store away from a running loop.
    void EffectTempoChanged() override
    {
        // The wanted length passes through growth_, which decides what can be requested now; when
        // a bigger store has been built, EachFrame calls this method again and the size is worked
        // out anew.
        DelayRequestedSize = growth_.Fit(efx::LengthWithinRange(*this, kLength, kUnit));
        DelayReallocPending = true;
    }

    // Rescales tick lengths in programs stored before version 10. The version test matters because
    // scaling a newer program would change lengths that are already right, and programs with the
    // unit at 0 hold milliseconds, which have no ticks to scale.
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        if (StoredVersion >= 10 || GetProgramParameter(Program, kUnit) == 0) return;
        for (int32_t i : TickParameters())
            SetProgramParameter(Program, i, ScaleTicks(float(GetProgramParameter(Program, i))));
    }

protected:
    // Names the parameters that count ticks when the unit says so. A card with further lengths
    // must override this, or UpgradeProgram leaves them at the old scale.
    virtual std::span<const int32_t> TickParameters() const
    {
        // Static, because the returned span only points at the array and must stay valid after the
        // return.
        static constexpr int32_t kOne[] = {kLength};
        return kOne;
    }
    // The store's pending resize, then Step(input frame, output frame, left line, right line,
    // write position) for every frame while the position advances and wraps.
    template <class StepFunc> void EachFrame(StepFunc Step)
    {
        // Has to come before the allocation: the size requested here is then picked up in this
        // same block.
        if (growth_.TakeBuilt()) EffectTempoChanged();
        // A virtual call: on 4TapDelay it also moves the taps, so they are in place before the
        // first frame is read.
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // Taken only after the allocation, which may have replaced the storage. Pointers fetched
        // earlier could point at the old lines.
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            Step(in + 2 * i, out + 2 * i, l, r, DelayPosition);
            // With DelaySize 4 the position runs 0, 1, 2, 3, 0, so a slot comes round again
            // exactly DelaySize frames after it was written. That distance is the delay time.
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
    }

private:
    ParamKind feedbackKind_;
    // Only the pointer is kept, so the caption must outlive the card. The constructors pass string
    // literals, which do.
    const char* caption_;
    int16_t panelHeight_;
    efx::StoreGrowth growth_{*this};
};

namespace delay {

class TRizudUdivEffect : public DelayCard {
public:
    // The last two arguments are the panel caption and the panel height; this card adds no
    // parameters to the common five.
    TRizudUdivEffect()
        : DelayCard("Delay", "Delay", "Straightforward delay with adjustable wet/dry mix", 116, '1', 15,
                    ParamKind::Ratio, "Delay", 80)
    {
        HelpContext = 1238;
    }
    void Process() override
    {
        // The slot at p still holds what was stored one full length ago, so it is read before it
        // is overwritten. With DryLevel 0.35, WetLevel 0.65 and ExtraLevel 0.5, a single 1.0 comes
        // out as 0.35 at once, 0.65 after one length and 0.325 after two.
        EachFrame([this](const float* in, float* out, float* l, float* r, int32_t p) {
            for (int c = 0; c < 2; ++c) {
                float* line = c == 0 ? l : r;
                const float old = line[p];
                out[c] = DryLevel * in[c] + WetLevel * old;
                // Reads in[c] after out[c] has been written, so this loop needs input and output
                // in separate memory.
                line[p] = ExtraLevel * old + in[c];
            }
        });
    }
};

} // namespace delay

namespace universal {

enum : int32_t { kFilterOn = 15, kFilterType = 16, kCutoff = 17, kQ = 18, kBandwidth = 19 };

// clang-format off
constexpr efx::ParamRow OwnRows[] = {
    {.Index = kFilterOn, .Name = "Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = kBandwidth, .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow FilterControls[] = {
    {.Index = kFilterOn, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Power", .Top = 24, .Left = 66},
    {.Index = kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 48, .Left = 66},
    {.Index = kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
    {.Index = kBandwidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 236},
};
// clang-format on

class TUniversalDelay : public DelayCard {
public:
    TUniversalDelay()
        : DelayCard("UniversalDelay", "Universal Delay", "A filtered circular delay line", 140, '2', 20,
                    ParamKind::Ratio, "Delay", 102)
    {
        HelpContext = 1215;
    }
    // The two filters need the rate as well as the delay base does.
    void SetInfo(TDSPRateInfo& Record) override
    {
        DelayCard::SetInfo(Record);
        left_.SetInfo(Record);
        right_.SetInfo(Record);
    }
    void CreatePanels() override
    {
        DelayCard::CreatePanels();
        filterPanel_ = AddInnerPanel("Feedback Filter");
        // A negative index means there is no main panel to carry the button. Both callbacks
        // capture this card, so it must live as long as the button and its menu.
        if (MainPanel >= 0)
            AddPopupButton("Beat", MainPanel, 8, 83, 0, [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                // The menu is filled when the callback runs, and each item leads to ChooseBeat
                // with its own tag.
                FillBeatMenu(Items, [this](const TMenuItemModel& Item) { ChooseBeat(Item.Tag); });
            });
    }
    void LayoutPanels() override
    {
        DelayCard::LayoutPanels();
        if (filterPanel_ >= 0) {
            // Relies on the main panel existing whenever the filter panel does. The base call
            // above has already placed it, so AbsTop is current.
            const auto* main = Panels[size_t(MainPanel)];
            SetPanelBounds(filterPanel_, 186, int16_t(main->AbsTop + 2), 276, 76);
            // "Beat" was made before the panel had its place: it follows the panel now.
            for (int32_t i = 0; i < main->Children.Count(); ++i)
                if (!main->Children[i]->AsPanel()) main->Children[i]->Changed();
        }
    }
    void DeclareParameters() override
    {
        DelayCard::DeclareParameters();
        efx::DeclareRows(*this, OwnRows);
        efx::PlaceControls(*this, filterPanel_, FilterControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        DelayCard::ParameterChanged(Index);
        const float v = GetParameter(Index);
        switch (Index) {
        case kFilterOn:
            // The filter settings below are passed on even while this is off, so switching on
            // finds the filters up to date.
            filterOn_ = v > 0;
            break;
        case kFilterType:
            // Left and right always get the same setting; only their signal history differs.
            left_.SetFilterType(v);
            right_.SetFilterType(v);
            break;
        case kCutoff:
            left_.Filter().SetCutoff(v);
            right_.Filter().SetCutoff(v);
            break;
        case kQ:
            // The knob range 1 to 1000 becomes 0.001 to 1, for bandwidth as well.
            left_.Filter().SetResonance(v * 0.001f);
            right_.Filter().SetResonance(v * 0.001f);
            break;
        case kBandwidth:
            left_.Filter().SetBandwidth(v * 0.001f);
            right_.Filter().SetBandwidth(v * 0.001f);
            break;
        default:
            break;
        }
    }
    // A beat-menu item: n sixteenths as ticks.
    void ChooseBeat(int32_t Tag)
    {
        {
            // Held over both calls, so whoever takes the same lock can't see the new unit with the
            // old length. The inner block releases it before MarkModified.
            cards::PluginLock lock(*this);
            // The beat is converted to ticks, so the unit must say ticks too; otherwise the same
            // number would be read as milliseconds.
            SetParameter(kUnit, 1);
            SetParameter(kLength, BeatTagToTicks(Tag));
        }
        MarkModified();
    }
    void Process() override
    {
        // The input is added to the old content and the sum is then scaled, so feedback already
        // applies to the first echo. With DryLevel 0.35, WetLevel 0.65 and ExtraLevel 0.5, a 1.0
        // leaves 0.5 in the line and returns as 0.325, then 0.1625. At feedback 0 no echo is
        // heard.
        EachFrame([this](const float* in, float* out, float* l, float* r, int32_t p) {
            for (int c = 0; c < 2; ++c) {
                float* line = c == 0 ? l : r;
                // Taken before the input joins the slot, or the new sample would be heard at the
                // wet level without delay.
                const float o = line[p] * WetLevel;
                line[p] = line[p] + in[c];
                out[c] = in[c] * DryLevel + o;
            }
            l[p] *= ExtraLevel;
            r[p] *= ExtraLevel;
            // Works on the stored value in place, so a sound is filtered once more on each trip
            // round the loop.
            if (filterOn_) {
                left_.ProcessValue(l[p]);
                right_.ProcessValue(r[p]);
            }
        });
    }

private:
    // One filter for each channel, since a filter carries state from sample to sample and the two
    // signals must not mix.
    TDSPMultiFilter left_, right_;
    bool filterOn_ = false;
    int32_t filterPanel_ = -1;
};

} // namespace universal

namespace four_tap {

constexpr int32_t kTapCount = 4;
// Delay and gain alternate from 15 on: tap 0 has 15 and 16, tap 3 has 21 and 22. The Param values
// below must keep this pattern, because the code works from these formulas while the tables use
// the names.
constexpr int32_t TapDelayIndex(int32_t k) { return 15 + 2 * k; }
constexpr int32_t TapGainIndex(int32_t k) { return 16 + 2 * k; }

enum class Param : int32_t {
    Tap1Dly = 15,
    Tap1Out = 16,
    Tap2Dly = 17,
    Tap2Out = 18,
    Tap3Dly = 19,
    Tap3Out = 20,
    Tap4Dly = 21,
    Tap4Out = 22,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow TapRows[] = {
    {.Index = P(Param::Tap1Dly), .Name = "Tap1Dly", .Kind = ParamKind::Number, .Min = 0, .Max = 4096, .Default = 90, .Randomizable = 0, .Hint = "Delay Time for tap"},
    {.Index = P(Param::Tap1Out), .Name = "Tap1Out", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 121, .Randomizable = 1, .Hint = "Tap gain"},
    {.Index = P(Param::Tap2Dly), .Name = "Tap2Dly", .Kind = ParamKind::Number, .Min = 0, .Max = 4096, .Default = 180, .Randomizable = 0, .Hint = "Delay Time for tap"},
    {.Index = P(Param::Tap2Out), .Name = "Tap2Out", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 101, .Randomizable = 1, .Hint = "Tap gain"},
    {.Index = P(Param::Tap3Dly), .Name = "Tap3Dly", .Kind = ParamKind::Number, .Min = 0, .Max = 4096, .Default = 360, .Randomizable = 0, .Hint = "Delay Time for tap"},
    {.Index = P(Param::Tap3Out), .Name = "Tap3Out", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 76, .Randomizable = 1, .Hint = "Tap gain"},
    {.Index = P(Param::Tap4Dly), .Name = "Tap4Dly", .Kind = ParamKind::Number, .Min = 0, .Max = 4096, .Default = 720, .Randomizable = 0, .Hint = "Delay Time for tap"},
    {.Index = P(Param::Tap4Out), .Name = "Tap4Out", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 63, .Randomizable = 1, .Hint = "Tap gain"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow TapControls[] = {
    {.Index = P(Param::Tap1Dly), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap1Len", .Top = 100, .Left = 20},
    {.Index = P(Param::Tap1Out), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap1Out", .Top = 100, .Left = 74},
    {.Index = P(Param::Tap2Dly), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap2Len", .Top = 100, .Left = 128},
    {.Index = P(Param::Tap2Out), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap2Out", .Top = 100, .Left = 182},
    {.Index = P(Param::Tap3Dly), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap3Len", .Top = 100, .Left = 236},
    {.Index = P(Param::Tap3Out), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap3Out", .Top = 100, .Left = 290},
    {.Index = P(Param::Tap4Dly), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap4Len", .Top = 100, .Left = 344},
    {.Index = P(Param::Tap4Out), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tap4Out", .Top = 100, .Left = 398},
};
// clang-format on

class TRizudUdivEffect : public DelayCard {
public:
    // The panel is taller here because the tap knobs sit in a second row at 100.
    TRizudUdivEffect()
        : DelayCard("4TapDelay", "4TapDelay", "Single delay line with four adjustable positions into the delay", 186,
                    '4', 23, ParamKind::Bipolar, "4Tap", 182)
    {
        HelpContext = 1239;
    }
    void DeclareParameters() override
    {
        DelayCard::DeclareParameters();
        efx::DeclareRows(*this, TapRows);
        efx::PlaceControls(*this, MainPanel, TapControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        DelayCard::ParameterChanged(Index);
        // Anything outside 15 to 22 belongs to the common part, which has dealt with it above.
        if (Index < TapDelayIndex(0) || Index > TapGainIndex(kTapCount - 1)) return;
        // Whole-number division pairs the indices: 19 and 20 both give tap 2, and the next test
        // tells the gain from the delay. Gains act at once, while a new delay only raises a flag
        // for UpdateTaps.
        const int32_t k = (Index - TapDelayIndex(0)) / 2;
        if (Index == TapGainIndex(k))
            gains_[size_t(k)] = GetParameter(Index) / 127.0f;
        else
            DelayBuffersChanged = true;
    }
    // The base settles DelaySize first; the taps are then placed inside the size that is really in
    // use.
    void AllocateDelayBuffers() override
    {
        DelayCard::AllocateDelayBuffers();
        UpdateTaps();
    }
    void Process() override
    {
        EachFrame([this](const float* in, float* out, float* l, float* r, int32_t p) {
            const auto& t = positions_;
            const auto& g = gains_;
            for (int c = 0; c < 2; ++c) {
                float* line = c == 0 ? l : r;
                // All taps are read before the slot at p is overwritten, so a tap standing on p
                // yields the oldest sample in the line, one full length old, and not the current
                // input.
                const float taps = g[0] * line[t[0]] + g[1] * line[t[1]] + g[2] * line[t[2]] + g[3] * line[t[3]];
                const float old = line[p];
                out[c] = DryLevel * in[c] + taps * WetLevel;
                line[p] = ExtraLevel * old + in[c];
            }
            // EachFrame advances only the write position, so the taps must step here, once a frame
            // and outside the channel loop. They wrap at the same size, which keeps their distance
            // to it constant.
            for (int32_t& q : positions_)
                if (++q >= DelaySize) q = 0;
        });
    }

protected:
    std::span<const int32_t> TickParameters() const override
    {
        // The length plus the four tap delays, which are the odd indices given by TapDelayIndex.
        static constexpr int32_t kAll[] = {kLength, 15, 17, 19, 21};
        return kAll;
    }

private:
    void UpdateTaps()
    {
        // Without a store the flag stays set, so the work is done on a later call; the size also
        // serves as a divisor below and can't be 0.
        if (!DelayBuffersChanged || DelaySize <= 0) return;
        DelayBuffersChanged = false;
        for (int32_t k = 0; k < kTapCount; ++k) {
            // Modulo instead of adding n until non-negative: the same place without a loop.
            const int64_t d = efx::LengthInSamples(*this, TapDelayIndex(k), kUnit);
            // The remainder takes the sign of the dividend, hence the correction after it. With
            // position 300, size 1000 and a tap of 1250 samples, -950 stays -950 and becomes 50. A
            // tap longer than the line thus wraps round and is heard 250 samples back.
            int64_t q = (int64_t(DelayPosition) - d) % DelaySize;
            if (q < 0) q += DelaySize;
            positions_[size_t(k)] = int32_t(q);
        }
    }
    std::array<float, kTapCount> gains_{0.6f, 0.6f, 0.6f, 0.6f};
    // Start values that stand only until the first UpdateTaps with a store.
    std::array<int32_t, kTapCount> positions_{1, 10, 100, 200};
};

} // namespace four_tap

} // namespace

namespace efx {
// The card is created with new and nothing here deletes it; the caller gets only the handle,
// through which the card must be kept and released.
TDSPPLuginX** DelayRizudUdivMain() { return (new delay::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** UniversalDelayRizudUdivMain() { return (new universal::TUniversalDelay)->GetHandle(); }
TDSPPLuginX** FourTapDelayRizudUdivMain() { return (new four_tap::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
