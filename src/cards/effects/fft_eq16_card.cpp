// The 16BandEQ card: the positive half of each frame's spectrum split into up to 16 bands of
// equal width in bins, each scaled by its amount, which a parabolic-sine modulator can move.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/fft_effect_frame.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace eq16 {

constexpr int32_t kBands = 16;
// Indexes follow on from the frame's own, which end at 20. The blocks are 21 to 36 for amounts, 39
// to 54 for modulation amounts and 55 to 70 for modulation rates, so a change of kBands means
// renumbering everything after kBand1.
enum : int32_t { kBand1 = 21, kAllowMod = 37, kBandCount = 38, kModAmt1 = 39, kModFrq1 = 55, kParameterCount = 71 };

constexpr const char* kBandNames[kBands] = {"Band1",  "Band2",  "Band3",  "Band4",  "Band5",  "Band6",
                                            "Band7",  "Band8",  "Band9",  "Band10", "Band11", "Band12",
                                            "Band13", "Band14", "Band15", "Band16"};
constexpr const char* kModAmtNames[kBands] = {"ModAmt1",  "ModAmt2",  "ModAmt3",  "ModAmt4",  "ModAmt5",  "ModAmt6",
                                              "ModAmt7",  "ModAmt8",  "ModAmt9",  "ModAmt10", "ModAmt11", "ModAmt12",
                                              "ModAmt13", "ModAmt14", "ModAmt15", "ModAmt16"};
constexpr const char* kModFrqNames[kBands] = {"ModFrq1",  "ModFrq2",  "ModFrq3",  "ModFrq4",  "ModFrq5",  "ModFrq6",
                                              "ModFrq7",  "ModFrq8",  "ModFrq9",  "ModFrq10", "ModFrq11", "ModFrq12",
                                              "ModFrq13", "ModFrq14", "ModFrq15", "ModFrq16"};
constexpr const char* kNumbers[kBands] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                          "9", "10", "11", "12", "13", "14", "15", "16"};

// The table has 3 * 16 + 2 = 50 rows, one for each index from 21 to 70. Rows are not in index
// order: 37 and 38 come last, so a row is identified by its Index field, not by its position.
constexpr auto kRows = [] {
    std::array<efx::ParamRow, 3 * kBands + 2> r{};
    // clang-format off
    for (int32_t n = 0; n < kBands; ++n) {
        r[size_t(n)] = {.Index = kBand1 + n, .Name = kBandNames[n], .Kind = ParamKind::Thousandths, .Min = 1, .Max = 1000, .Default = 100, .Randomizable = 1, .Hint = "Band Amount"};
        r[size_t(kBands + n)] = {.Index = kModAmt1 + n, .Name = kModAmtNames[n], .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "ModAmt"};
        r[size_t(2 * kBands + n)] = {.Index = kModFrq1 + n, .Name = kModFrqNames[n], .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "ModFrq"};
    }
    r[3 * kBands] = {.Index = kAllowMod, .Name = "AllowMod", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Save CPU time by disabling modulation calculations"};
    r[3 * kBands + 1] = {.Index = kBandCount, .Name = "Bands", .Kind = ParamKind::Number, .Min = 1, .Max = 16, .Default = 8, .Randomizable = 0, .Hint = "Number of bands to split the frequency spectrum into"};
    // clang-format on
    return r;
}();

// Knobs stand 44 apart, which puts band 16 at 8 + 44 * 15 = 668. The extra last row is the band
// count box.
constexpr auto kBandControls = [] {
    std::array<efx::ControlRow, kBands + 1> r{};
    for (int32_t n = 0; n < kBands; ++n)
        // clang-format off
        r[size_t(n)] = {.Index = kBand1 + n, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = kNumbers[n], .Top = 40, .Left = 8 + 44 * n};
    r[kBands] = {.Index = kBandCount, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Bands", .Top = 4, .Left = 100};
    // clang-format on
    return r;
}();

constexpr auto kModControls = [] {
    std::array<efx::ControlRow, 2 * kBands + 1> r{};
    // clang-format off
    for (int32_t n = 0; n < kBands; ++n) {
        // Amount and rate knobs of a band share the same Left, and the same Left as its knob in
        // the bands panel, so a column belongs to one band across both panels.
        r[size_t(n)] = {.Index = kModAmt1 + n, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = kNumbers[n], .Top = 40, .Left = 8 + 44 * n};
        r[size_t(kBands + n)] = {.Index = kModFrq1 + n, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = kNumbers[n], .Top = 104, .Left = 8 + 44 * n};
    }
    r[2 * kBands] = {.Index = kAllowMod, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mod On", .Top = 4, .Left = 170};
    // clang-format on
    return r;
}();

// A phase step per block: the hertz of MIDI note Value - 104, scaled.
float ModSpeed(float Value) { return 6.875f * std::exp2((Value - 101.0f) / 12.0f) * 0.0001f; }

// Process advances the modulators once per block, then the base loop calls ProcessSpectrum for
// each frame that falls due. ProcessSpectrum takes a gain per band from Gain and applies it to
// both channels through ScaleBins. ParameterChanged supplies the values these steps read.
class TRizudUdivEffect : public TFX_FFTEffectBase {
public:
    TRizudUdivEffect()
    {
        efx::SetIdentity(*this, {"16BandEQ",
                                 "Equalizer with 16 adjustable frequency bands including optional individual band "
                                 "modulation .",
                                 1267,
                                 726,
                                 370,
                                 {'1', '6', 'E', 'q'},
                                 kParameterCount});
        phases_.fill(0.001f);
    }

    void ParameterChanged(int32_t Index) override
    {
        TFX_FFTEffectBase::ParameterChanged(Index);
        // The base method has released its own lock by the time it returns, so this one covers
        // just the card's fields. The band count is clamped to 1..16 because ProcessSpectrum
        // divides by it and Modulate uses it as an array bound.
        cards::PluginLock lock(*this);
        const float v = GetParameter(Index);
        if (Index >= kBand1 && Index < kBand1 + kBands)
            amounts_[size_t(Index - kBand1)] = v * 0.01f;
        else if (Index == kAllowMod)
            modulationOn_ = GetParameterInt(Index) == 1;
        else if (Index == kBandCount)
            bandCount_ = std::clamp(GetParameterInt(Index), 1, kBands);
        else if (Index >= kModAmt1 && Index < kModAmt1 + kBands)
            modAmounts_[size_t(Index - kModAmt1)] = v * 0.01f;
        else if (Index >= kModFrq1 && Index < kModFrq1 + kBands)
            speeds_[size_t(Index - kModFrq1)] = ModSpeed(v);
    }
    void DeclareParameters() override
    {
        TFX_FFTEffectBase::DeclareParameters();
        efx::DeclareRows(*this, kRows);
        efx::PlaceControls(*this, bandsPanel_, kBandControls);
        efx::PlaceControls(*this, modPanel_, kModControls);
    }
    void CreatePanels() override
    {
        TFX_FFTEffectBase::CreatePanels();
        // Without the EQ panel both indexes stay -1, which LayoutPanels takes as the sign to skip
        // them.
        if (EQPanel < 0) return;
        bandsPanel_ = AddBodyPanel("Bands");
        modPanel_ = AddBodyPanel("Band Modulation");
    }
    void LayoutPanels() override
    {
        TFX_FFTEffectBase::LayoutPanels();
        if (bandsPanel_ < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        const TSPThemeGUIPanel* eq = Panels[size_t(EQPanel)];
        const int16_t left = int16_t(title->AbsLeft), width = int16_t(title->Width - 2);
        // The two panels stack under the EQ panel with a gap of 1: if the first starts at 200 and
        // is 90 high, the second starts at 291.
        const int16_t bandsTop = int16_t(eq->AbsTop + eq->Height + 1);
        SetPanelBounds(bandsPanel_, left, bandsTop, width, 90);
        SetPanelBounds(modPanel_, left, int16_t(bandsTop + 90 + 1), width, 158);
    }
    void Process() override
    {
        // Runs before the base loop so that frames completed in this block use the new values. It
        // steps once per block, not per frame, so the modulation rate depends on the block length.
        if (modulationOn_) Modulate();
        TFX_FFTEffectBase::Process();
    }
    void ProcessSpectrum() override
    {
        const int32_t h = FrameSize() / 2;
        // With a frame of 8192 and 8 bands, h is 4096 and a band is 512 bins wide. The division
        // rounds down: 3 bands give 1365 bins, and bin 4095 is left over for a fourth pass. Small
        // frames can leave more passes, as h 16 with 9 bands gives a width of 1 and 16 passes. The
        // j < kBands test keeps Gain within its 16 entries.
        const int32_t p = h / bandCount_;
        if (p == 0) {
            // Fewer positive bins than bands: each bin is a band of its own.
            for (int32_t j = 0; j < h; ++j)
                ScaleBins(j, 1, Gain(j));
        } else {
            // A band count that does not divide the half gives one more band past the last,
            // with the next band's amount; its bins above the half are cleared below.
            for (int32_t j = 0; j * p < h && j < kBands; ++j)
                ScaleBins(j * p, p, Gain(j));
        }
        // With the mirrored upper half gone the inverse is complex, and RunPairs keeps its real
        // part. A cosine of amplitude 1 centred on a bin between 0 and h therefore comes out at
        // 0.5 times its band gain. The clearing must follow the scaling, whose last band may reach
        // past h.
        for (TFFTChannel* c : {&Left, &Right}) {
            std::fill(c->SpectrumRe.begin() + h, c->SpectrumRe.begin() + 2 * h, 0.0f);
            std::fill(c->SpectrumIm.begin() + h, c->SpectrumIm.begin() + 2 * h, 0.0f);
        }
    }

private:
    int32_t AddBodyPanel(const char* Caption)
    {
        auto* panel = new TSPThemeGUIPanel(Body.get(), Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    }
    float Gain(int32_t Band) const
    {
        const float g = amounts_[size_t(Band)];
        // The floor at 0 stops a deep modulation from turning the gain negative, which would
        // invert the band: 0.5 with a modulation of -0.8 gives 0, not -0.3.
        return modulationOn_ ? std::max(g + modValues_[size_t(Band)], 0.0f) : g;
    }
    void ScaleBins(int32_t From, int32_t Count, float G)
    {
        // Real and imaginary parts get the same factor, so a bin changes in level but keeps its
        // phase. From + Count may exceed half the frame but stays below the full frame, within the
        // arrays.
        for (TFFTChannel* c : {&Left, &Right})
            for (int32_t i = From; i < From + Count; ++i) {
                c->SpectrumRe[size_t(i)] *= G;
                c->SpectrumIm[size_t(i)] *= G;
            }
    }
    // A parabolic sine: a period of 4 phase units, peak 1 at phase 1.
    void Modulate()
    {
        // Bands at or above bandCount_ keep their last phase and value, and resume from there when
        // the count is raised.
        for (size_t i = 0; i < size_t(bandCount_); ++i) {
            const float ph = phases_[i];
            // Phase 0.5 gives 0.5 * 1.5 = 0.75, phase 1 gives 1, phase 2 gives 0 and phase -1
            // gives -1, each then scaled by the band's modulation amount.
            modValues_[i] = ph * (2.0f - std::fabs(ph)) * modAmounts_[i];
            // ModSpeed(176) is 523.25 * 0.0001, about 0.052, so a period of 4 takes about 76
            // blocks.
            phases_[i] = ph + speeds_[i];
            // One subtraction is enough to stay within -2 to 2, since even ModSpeed(212) steps by
            // just about 0.42.
            if (phases_[i] > 2.0f) phases_[i] -= 4.0f;
        }
    }

    int32_t bandCount_ = 8;
    bool modulationOn_ = false;
    // With amounts_ at zero a band is silent, unless modulated, until ParameterChanged delivers
    // its value; with speeds_ at zero its phase stands still.
    std::array<float, kBands> modValues_{}, phases_{}, speeds_{}, modAmounts_{}, amounts_{};
    int32_t bandsPanel_ = -1, modPanel_ = -1;
};

} // namespace eq16
} // namespace

namespace efx {
// No pointer to the new card is kept here, so its lifetime rests with whoever holds the returned
// handle.
TDSPPLuginX** SixteenBandEQRizudUdivMain() { return (new eq16::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
