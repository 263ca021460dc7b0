// The spectral filter UniversalFFT and the FFT vocoder: a mode chooses frequency bins, which
// are scaled by an amount (the filter) or multiplied by the carrier's bins (the vocoder); the
// rest are kept or cleared.

#include <algorithm>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/fft_effect_frame.h"
#include "dsp/card_random.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace fftbins {

// BinSelector handles 21 to 30 and reports any other index as not its own. kParameterCount must
// follow the highest index, as both cards pass it on as their number of parameters.
enum : int32_t {
    kFrq = 21,
    kFrqModAmt = 22,
    kFrqModSpd = 23,
    kAmt = 24,
    kAmtModAmt = 25,
    kAmtModSpd = 26,
    kSwapReIm = 27,
    kMode = 28,
    kWidth = 29,
    kZero = 30,
    kParameterCount = 31
};

// The numbers are the values of the "Mode" parameter: Select casts the stored byte straight to
// this type, so reordering them would change what a setting does.
enum class Mode : uint8_t { Random = 0, Low = 1, High = 2, Band = 3, Reject = 4 };

// Phases run in radians but wrap at 100.
constexpr float kPhaseWrap = 100.0f;

// The hertz of MIDI note Value - 128, scaled to a phase step per tick.
float ModSpeed(float Value) { return 6.875f * std::exp2((Value - 125.0f) / 12.0f) * 0.0001f; }

// What differs between the two cards in an otherwise common table: the kinds of some parameters,
// and the default and hint of "Mode". Ranges and indices are the same for both.
struct Variant {
    ParamKind FrqKind, ModAmtKind, SpeedKind;
    int32_t ModeDefault;
    const char* ModeHint;
};

// The filter starts in mode 1, Low, the vocoder in mode 0, Random.
constexpr Variant kFilterKinds = {ParamKind::SignedPercent, ParamKind::SignedPercent, ParamKind::RangePercent, 1,
                                  "How frequency bins are selected for processing"};
constexpr Variant kVocoderKinds = {ParamKind::Ratio, ParamKind::Thousandths, ParamKind::Ratio, 0,
                                   "How frequency bins are selected"};

// The variant is a template argument by reference, so each card gets its own table at compile
// time. That works only for a variant with static storage, such as the two constants above.
template <const Variant& V> struct Rows {
    static constexpr efx::ParamRow Table[] = {
        {kFrq, "Frq", V.FrqKind, 1, 1000, 500, 0, "Interpretation depends on mode"},
        {kFrqModAmt, "FrqModAmt", V.ModAmtKind, -1000, 1000, 0, 0, "Frq Modulation Amount"},
        {kFrqModSpd, "FrqModSpd", V.SpeedKind, 0, 212, 176, 0, "Frq Modulation Speed"},
        // clang-format off
        {.Index = kAmt, .Name = "Amt", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 1000, .Default = 10, .Randomizable = 0, .Hint = ""},
        // clang-format on
        {kAmtModAmt, "AmtModAmt", V.ModAmtKind, -1000, 1000, 0, 0, "Amount Modulation Amount"},
        {kAmtModSpd, "AmtModSpd", V.SpeedKind, 0, 212, 176, 0, "Amount Modulation Speed"},
        // clang-format off
        {.Index = kSwapReIm, .Name = "SwapReIm", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Swap real and imaginary frequency amounts"},
        {.Index = kMode, .Name = "Mode", .Kind = ParamKind::FilterTypeOrRandom, .Min = 0, .Max = 4, .Default = V.ModeDefault, .Randomizable = 0, .Hint = V.ModeHint},
        // clang-format on
        {kWidth, "Width", V.ModAmtKind, 0, 1000, 100, 0, "Width if mode is bandpass or bandreject"},
        // clang-format off
        {.Index = kZero, .Name = "Zero", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Frequencies not selected by the mode filter are set to zero."},
    };
    // clang-format on
};

// The settings that are a parameter value times a scale, or a modulation speed.
struct Scaled {
    int32_t Index;
    // A pointer to member lets one loop in Apply write whichever field the row names.
    float TFFTBinSelection::*Field;
    float Scale;
    // When true, the value goes through ModSpeed and Scale is ignored, which is why those rows
    // have a Scale of 0.
    bool Speed;
};
// "Frq" 500 becomes 0.5, half of the usable bins, and "Amt" 10 becomes a factor of 0.1.
// "AmtModAmt" is scaled by 0.01 like the amount it is added to, so 1000 swings it by 10 either
// way.
constexpr Scaled kScaled[] = {
    {kFrq, &TFFTBinSelection::Frequency, 0.001f, false},
    {kFrqModAmt, &TFFTBinSelection::FrequencyModAmount, 0.001f, false},
    {kFrqModSpd, &TFFTBinSelection::FrequencyModSpeed, 0, true},
    {kAmt, &TFFTBinSelection::Amount, 0.01f, false},
    {kAmtModAmt, &TFFTBinSelection::AmountModAmount, 0.01f, false},
    {kAmtModSpd, &TFFTBinSelection::AmountModSpeed, 0, true},
    {kWidth, &TFFTBinSelection::Width, 0.001f, false},
};

// Shared by both cards: the settings from parameters 21 to 30, the modulation step and the
// choice of bins. Treat is given bin i and writes its four new values.
class BinSelector {
public:
    // Stores one changed parameter in the card's settings and returns whether the index was one of
    // its own. Nothing is computed on the spectrum here; the next Select reads the new settings.
    static bool Apply(TFX_FFTEffectBase& Card, int32_t Index)
    {
        TFFTBinSelection& b = Card.Bins;
        const float v = Card.GetParameter(Index);
        for (const Scaled& r : kScaled)
            if (r.Index == Index) {
                // A speed of 197 gives 440 * 0.0001 = 0.044 radians per tick, about 143 ticks for
                // a full cycle; the default 176 gives about 0.013, or 480 ticks.
                b.*r.Field = r.Speed ? ModSpeed(v) : v * r.Scale;
                return true;
            }
        if (Index == kSwapReIm) {
            Card.Swap = Card.GetParameterInt(Index) == 1;
            // Raised at every change of this parameter, even when Swap keeps its value.
            Card.SwapRequest = true;
        } else if (Index == kMode) {
            // Clamped before it is narrowed to a byte: 256 would otherwise wrap to 0 and turn into
            // Random. Values from 5 to 255 are kept and fall to the default case in Select.
            b.Mode = uint8_t(std::clamp(Card.GetParameterInt(Index), 0, 255));
        } else if (Index == kZero) {
            b.Zero = Card.GetParameterInt(Index) == 1;
        } else {
            return false;
        }
        return true;
    }

    // One tick of both modulations. Each offset is taken from the present phase before the phase
    // moves on, so a phase of 0 gives an offset of 0. The offsets are stored apart from Frequency
    // and Amount, so the knob settings are never altered.
    static void Modulate(TFFTBinSelection& b)
    {
        b.FrequencyModOffset = std::sin(b.FrequencyModPhase) * b.FrequencyModAmount;
        b.FrequencyModPhase += b.FrequencyModSpeed;
        // One subtraction is enough, because the largest step, at a speed of 212, is only about
        // 0.1.
        if (b.FrequencyModPhase > kPhaseWrap) b.FrequencyModPhase -= kPhaseWrap;
        b.AmountModOffset = std::sin(b.AmountModPhase) * b.AmountModAmount;
        b.AmountModPhase += b.AmountModSpeed;
        if (b.AmountModPhase > kPhaseWrap) b.AmountModPhase -= kPhaseWrap;
    }

    // Splits the lower half of the spectrum into chosen and other bins. Chosen ones go to Treat
    // with the amount; the others are cleared when Zero is set and otherwise keep what they hold.
    // The generator is passed in so that each card draws from its own.
    template <class TreatFn> static void Select(TFX_FFTEffectBase& Card, dsp::CardRandom& Random, TreatFn Treat)
    {
        const TFFTBinSelection& s = Card.Bins;
        const int32_t n = Card.FrameSize(), h = n / 2;
        // The modulation may push the frequency past either end; the clamp keeps the edge computed
        // from it between bin 0 and h.
        const float q = std::clamp(s.Frequency + s.FrequencyModOffset, 0.0f, 1.0f);
        // A modulated amount below 0 would flip the sign of the bins, so it stops at silence.
        // There is no upper limit: an amount of 10 amplifies tenfold.
        const float g = std::max(s.Amount + s.AmountModOffset, 0.0f);
        auto clear = [&](int32_t i) {
            Card.Left.SpectrumRe[size_t(i)] = Card.Left.SpectrumIm[size_t(i)] = 0.0f;
            Card.Right.SpectrumRe[size_t(i)] = Card.Right.SpectrumIm[size_t(i)] = 0.0f;
        };
        // Both ends are included, and a To below From does nothing: with an edge of 0, the range 0
        // to -1 is empty. Only the lower end is limited here, so callers must keep To inside the
        // spectrum.
        auto treatRange = [&](int32_t From, int32_t To) {
            for (int32_t i = std::max(From, 0); i <= To; ++i)
                Treat(i, g);
        };
        auto clearRange = [&](int32_t From, int32_t To) {
            for (int32_t i = std::max(From, 0); i <= To; ++i)
                clear(i);
        };
        // With a frame of 1024, h is 512: a frequency of 0.5 puts a at bin 256, and a width of 0.1
        // adds 51 bins, so b is 307. At a frequency of 1, a equals h, one past the last usable
        // bin.
        const int32_t a = RoundF(float(h) * q);
        // Stops at h - 1, which keeps ranges ending at b out of the upper half.
        const int32_t b = std::min(RoundF(float(h) * s.Width) + a, h - 1);
        switch (Mode(s.Mode)) {
        case Mode::Random:
            for (int32_t i = 0; i < h; ++i) {
                // Drawn anew for each bin at each call, so the choice changes from one spectrum to
                // the next. A higher "Frq" lets fewer bins be treated.
                if (Random.NextFloat() > q)
                    Treat(i, g);
                else if (s.Zero)
                    clear(i);
            }
            break;
        case Mode::Low:
            // Bins below a are treated, so a higher "Frq" widens the choice: none at 0, the whole
            // lower half at 1.
            treatRange(0, a - 1);
            if (s.Zero) clearRange(a, h - 1);
            break;
        case Mode::High:
            // The mirror of Low: at "Frq" 0 every bin up to h - 1 is treated, at 1 none.
            treatRange(a, h - 1);
            if (s.Zero) clearRange(0, a - 1);
            break;
        case Mode::Band:
            // The width counts upward from a, so "Frq" sets the lower edge of the band and not its
            // middle. When a has reached h, b is smaller than a and nothing is treated.
            treatRange(a, b);
            if (s.Zero) {
                clearRange(0, a - 1);
                clearRange(b, h - 1);
            }
            break;
        case Mode::Reject:
            treatRange(0, a - 1);
            treatRange(b, h - 1);
            if (s.Zero) clearRange(a, b);
            break;
        // A stored mode above 4 neither treats nor clears a bin of the lower half.
        default:
            break;
        }
        // Only the positive half is heard, at half its amplitude.
        clearRange(h, n - 1);
    }
};

// ---- UniversalFFT ----

// clang-format off
constexpr efx::ControlRow kFilterControls[] = {
    {.Index = kMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 6, .Left = 128},
    {.Index = TFX_FFTEffectBase::kFFTSize, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Size", .Top = 6, .Left = 232},
    {.Index = kSwapReIm, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Swap", .Top = 6, .Left = 336},
    {.Index = kZero, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Zero", .Top = 6, .Left = 440},
    {.Index = TFX_FFTEffectBase::kDryOut, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 46, .Left = 8},
    {.Index = TFX_FFTEffectBase::kWetOut, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 46, .Left = 54},
    {.Index = kFrq, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 46, .Left = 100},
    {.Index = kWidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Width", .Top = 46, .Left = 146},
    {.Index = kAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 46, .Left = 192},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow kSmoothingControls[] = {
    {.Index = TFX_FFTEffectBase::kFilter, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Power", .Top = 20, .Left = 46},
    {.Index = TFX_FFTEffectBase::kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Type", .Top = 44, .Left = 46},
    {.Index = TFX_FFTEffectBase::kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 36, .Left = 114},
    {.Index = TFX_FFTEffectBase::kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 36, .Left = 160},
    {.Index = TFX_FFTEffectBase::kBandwidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 36, .Left = 206},
};
constexpr efx::ControlRow kFrqModControls[] = {{.Index = kFrqModAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 36, .Left = 8},
                                               {.Index = kFrqModSpd, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Spd", .Top = 36, .Left = 50}};
constexpr efx::ControlRow kAmpModControls[] = {{.Index = kAmtModAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 36, .Left = 8},
                                               {.Index = kAmtModSpd, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Spd", .Top = 36, .Left = 50}};
// clang-format on

class TUniversalFFT : public TFX_FFTEffectBase {
public:
    TUniversalFFT()
    {
        efx::SetIdentity(*this, {"UniversalFFT",
                                 "The input is transformed to the frequency domain and filtered according to mode, "
                                 "then re-synthesised and passed to the output.",
                                 1267,
                                 522,
                                 229,
                                 {'F', 'F', 'T', 'L'},
                                 kParameterCount,
                                 1,
                                 cards::kBuiltInVendor,
                                 "Universal FFT"});
    }

    void ParameterChanged(int32_t Index) override
    {
        // The frame sees each change first. Apply then takes the ones from 21 to 30, and its
        // answer is not needed, since nothing else is left to try.
        TFX_FFTEffectBase::ParameterChanged(Index);
        BinSelector::Apply(*this, Index);
    }
    void DeclareParameters() override
    {
        // This card has no frame panels (its own replace them), so the frame places nothing.
        TFX_FFTEffectBase::DeclareParameters();
        efx::DeclareRows(*this, Rows<kFilterKinds>::Table);
        // The panel indices are those CreatePanels stored, so the panels must exist by now for the
        // controls to have a place. Without an editor all four are -1.
        efx::PlaceControls(*this, mainPanel_, kFilterControls);
        efx::PlaceControls(*this, smoothingPanel_, kSmoothingControls);
        efx::PlaceControls(*this, frqModPanel_, kFrqModControls);
        efx::PlaceControls(*this, ampModPanel_, kAmpModControls);
    }
    void CreatePanels() override
    {
        // Calls EffectCard directly and so passes over the panels TFX_FFTEffectBase would add;
        // LayoutPanels does the same, and the two have to stay in step.
        EffectCard::CreatePanels();
        AddMainPanel("FFT Filter");
        mainPanel_ = MainPanel;
        // Without an editor there is no main panel, and the other indices stay at -1 too.
        if (mainPanel_ < 0) return;
        smoothingPanel_ = AddPanelIn("Smoothing Filter");
        frqModPanel_ = AddPanelIn("Frq Mod");
        ampModPanel_ = AddPanelIn("Amp Mod");
    }
    void LayoutPanels() override
    {
        EffectCard::LayoutPanels();
        PlaceMainPanel(192);
        if (mainPanel_ < 0) return;
        // Editor-body coordinates, as panel bounds always are: 132 below the main panel's top
        // would put the three panels past its bottom and the editor's.
        const int16_t left = 8, top = 132;
        // The three panels stand in a row with gaps of 2: from 8 to 262, from 264 to 358 and from
        // 360 to 454. Their bottom edge is 132 + 86 = 218, inside the editor's height of 229.
        SetPanelBounds(smoothingPanel_, left, top, 254, 86);
        SetPanelBounds(frqModPanel_, int16_t(left + 254 + 2), top, 94, 86);
        SetPanelBounds(ampModPanel_, int16_t(left + 254 + 2 + 94 + 2), top, 94, 86);
    }
    void UpdatePanels() override
    {
        TFX_FFTEffectBase::UpdatePanels();
        // Called after the frame's own UpdatePanels, so that this card's position is the last one
        // set.
        PlaceNameLabel(350, 160);
    }
    void Process() override
    {
        // One tick per call, taken before the frame's work so that spectra handled in this call
        // use the new offsets. The modulation's pace therefore follows how often Process is
        // called.
        BinSelector::Modulate(Bins);
        TFX_FFTEffectBase::Process();
    }
    void ProcessSpectrum() override
    {
        BinSelector::Select(*this, random_, [this](int32_t i, float g) {
            // All four products are taken before the first write, so the result holds even where
            // the pointers read from lie in the very arrays being written. Writing each value at
            // once would lose that.
            const float a = FirstLeft[i] * g, b = SecondLeft[i] * g;
            const float c = FirstRight[i] * g, d = SecondRight[i] * g;
            Left.SpectrumRe[size_t(i)] = a;
            Left.SpectrumIm[size_t(i)] = b;
            Right.SpectrumRe[size_t(i)] = c;
            Right.SpectrumIm[size_t(i)] = d;
        });
    }

private:
    int32_t AddPanelIn(const char* Caption)
    {
        // Needs a valid mainPanel_, as -1 would index far outside Panels; CreatePanels returns
        // before calling this when there is none.
        auto* panel = new TSPThemeGUIPanel(Panels[size_t(mainPanel_)], Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    }

    dsp::CardRandom random_;
    // Indices into Panels, -1 until CreatePanels has added the panel.
    int32_t mainPanel_ = -1, smoothingPanel_ = -1, frqModPanel_ = -1, ampModPanel_ = -1;
};

// ---- FFT vocoder ----

// clang-format off
constexpr efx::ControlRow kVocodeControls[] = {
    {.Index = kSwapReIm, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Swap", .Top = 4, .Left = 120},
    {.Index = kMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 4, .Left = 240},
    {.Index = kZero, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Zero", .Top = 4, .Left = 360},
    {.Index = kFrq, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 36, .Left = 8},
    {.Index = kFrqModAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FrqMod+", .Top = 36, .Left = 56},
    {.Index = kFrqModSpd, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FrqMod*", .Top = 36, .Left = 104},
    {.Index = kAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amt", .Top = 36, .Left = 152},
    {.Index = kAmtModAmt, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "AmtMod+", .Top = 36, .Left = 200},
    {.Index = kAmtModSpd, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "AmtMod*", .Top = 36, .Left = 248},
    {.Index = kWidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Width", .Top = 36, .Left = 296},
};
// clang-format on

class TFX_FFTVocoder1 : public TFX_FFTEffect2In {
public:
    TFX_FFTVocoder1()
    {
        efx::SetIdentity(*this, {"Vocoder",
                                 "The signals are vocoded in the frequency domain by a method set by mode. Use the "
                                 "filter to \"clean\" the output.",
                                 1266,
                                 467,
                                 198,
                                 {'F', 'f', 'V', 'c'},
                                 kParameterCount});
    }

    void ParameterChanged(int32_t Index) override
    {
        TFX_FFTEffect2In::ParameterChanged(Index);
        // As in the filter card, indices outside 21 to 30 are the frame's and Apply ignores them.
        BinSelector::Apply(*this, Index);
    }
    void DeclareParameters() override
    {
        // Unlike the filter card, this one keeps the frame's panels and controls and adds one
        // panel of its own for the rows from 21 on.
        TFX_FFTEffect2In::DeclareParameters();
        efx::DeclareRows(*this, Rows<kVocoderKinds>::Table);
        efx::PlaceControls(*this, vocodePanel_, kVocodeControls);
    }
    void CreatePanels() override
    {
        TFX_FFTEffect2In::CreatePanels();
        // EQPanel comes from the frame's CreatePanels, so that call must come first. A negative
        // index means there is nothing to stand below, and the "Vocode" panel is left out.
        if (EQPanel < 0) return;
        auto* panel = new TSPThemeGUIPanel(Body.get(), "Vocode");
        panel->ShowCaption = true;
        vocodePanel_ = AddPanel(panel);
    }
    void LayoutPanels() override
    {
        TFX_FFTEffect2In::LayoutPanels();
        if (vocodePanel_ < 0) return;
        // The position derives from the frame's panel, so the frame must be laid out first. A
        // panel at top 37 with height 80 puts this one at 118, one pixel below it, with the same
        // left edge and width.
        const TSPThemeGUIPanel* eq = Panels[size_t(EQPanel)];
        SetPanelBounds(vocodePanel_, int16_t(eq->AbsLeft), int16_t(eq->AbsTop + eq->Height + 1), int16_t(eq->Width),
                       80);
    }
    void ModulationTick() override
    {
        BinSelector::Modulate(Bins);
        // Marks the tick as taken, so the test in Process does not repeat it.
        ModulationCounter = 0;
    }
    void Process() override
    {
        // A counter of -1 means that no tick has been taken yet. Taking one here gives the first
        // spectrum valid offsets; afterwards the counter is 0 and this branch is passed over until
        // it becomes -1 again.
        if (ModulationCounter == -1) ModulationTick();
        TFX_FFTEffect2In::Process();
    }
    void ProcessSpectrum() override
    {
        BinSelector::Select(*this, random_, [this](int32_t i, float g) {
            // First is multiplied with first and second with second, which is not a complex
            // product. With 2 and 3 against a carrier of 4 and 5, an amount of 0.5 gives 4 and
            // 7.5; a complex product would mix the parts into -7 and 22 before scaling. Bins that
            // are not chosen are never multiplied by the carrier, so with "Zero" off they pass as
            // they are.
            const float a = FirstLeft[i] * CarrierFirstLeft[i] * g;
            const float b = SecondLeft[i] * CarrierSecondLeft[i] * g;
            const float c = FirstRight[i] * CarrierFirstRight[i] * g;
            const float d = SecondRight[i] * CarrierSecondRight[i] * g;
            Left.SpectrumRe[size_t(i)] = a;
            Left.SpectrumIm[size_t(i)] = b;
            Right.SpectrumRe[size_t(i)] = c;
            Right.SpectrumIm[size_t(i)] = d;
        });
    }

private:
    // Advanced only by Select in Random mode, and not shared with another card.
    dsp::CardRandom random_;
    // Stays -1 without an editor, and LayoutPanels then leaves it alone.
    int32_t vocodePanel_ = -1;
};

} // namespace fftbins
} // namespace

namespace efx {
TDSPPLuginX** UniversalFFTRizudUdivMain() { return (new fftbins::TUniversalFFT)->GetHandle(); }
TDSPPLuginX** FFTVocoderRizudUdivMain() { return (new fftbins::TFX_FFTVocoder1)->GetHandle(); }
} // namespace efx
