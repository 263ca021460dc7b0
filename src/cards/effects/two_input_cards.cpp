// Cards that combine two stereo inputs sample by sample: Vocoder16 and the equaliser vocoder
// multiply an equalised modulator by an equalised carrier; Convolution multiplies its input by
// a running sum of the last samples of an impulse-response input. Dry and wet are stored but
// not heard: the output is the product alone.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/fft_effect_frame.h"
#include "dsp/equalisers.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace twoin {

// Builds three cards on one base, each making its output as the product of two interleaved stereo
// inputs and a gain. The base names the two inputs at Initialize and keeps the gain; each card
// adds its parameter table and its own state, equaliser sections or sample rings. Parameter
// changes update that state, and Process reads it sample by sample. Overrides call their base
// version first, then add the card's own part.
enum : int32_t { kDry = 10, kWet = 11, kGain = 12 };

constexpr const char* kDryHint = "Amount of input signal to mix into the output";
constexpr const char* kWetHint = "Amount of processed signal to mix into the output";

// A two-input card on the effect frame: names its inputs and keeps the gain of parameter 12.
class TwoInputCard : public efx::EffectCard<TRizududivFX> {
public:
    // Only the pointers are kept, because the inputs are not made until Initialize. The strings
    // must therefore outlive the card; the cards here pass literals.
    TwoInputCard(const char* First, const char* FirstHint, const char* Second, const char* SecondHint)
        : names_{First, FirstHint, Second, SecondHint}
    {
        WantsTimeInfo = true;
    }
    void Initialize() override
    {
        EffectCard::Initialize();
        efx::MakeTwoInputs(*this, names_[0], names_[1], names_[2], names_[3]);
    }
    void ParameterChanged(int32_t Index) override
    {
        EffectCard::ParameterChanged(Index);
        // Raw 100 means unity: 100 * 0.01 = 1.0. The range of -1000 to 1000 gives factors from -10
        // to 10, and a negative one inverts the output.
        if (Index == kGain) Gain = GetParameter(Index) * 0.01f;
    }

protected:
    float Gain = 1.0f;

private:
    const char* names_[4];
};

// One sample through a section: input set, processed, output taken.
float Run(TDSP3BandEQ& S, float X)
{
    S.InputValue = X;
    S.Process();
    return S.OutputValue;
}

// ---- Vocoder16 ----

constexpr auto kVocoder16Rows = [] {
    constexpr const char* kBandNames[16] = {"Band1",  "Band2",  "Band3",  "Band4",  "Band5",  "Band6",
                                            "Band7",  "Band8",  "Band9",  "Band10", "Band11", "Band12",
                                            "Band13", "Band14", "Band15", "Band16"};
    // Twenty-three rows: six fixed ones, sixteen bands at r[6] to r[21], and the band count at
    // r[22]. Positions and parameter numbers run side by side, with index = position + 10.
    std::array<efx::ParamRow, 23> r{};
    // clang-format off
    r[0] = {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::HalfRangePercent, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint};
    r[1] = {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::HalfRangePercent, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint};
    r[2] = {.Index = kGain, .Name = "Gain", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Gain"};
    r[3] = {.Index = 13, .Name = "ModulatorQ", .Kind = ParamKind::RangePercent, .Min = 100, .Max = 1000, .Default = 200, .Randomizable = 0, .Hint = "Modulator resonance"};
    r[4] = {.Index = 14, .Name = "CarrierQ", .Kind = ParamKind::RangePercent, .Min = 100, .Max = 1000, .Default = 200, .Randomizable = 0, .Hint = "Carrier resonance"};
    r[5] = {.Index = 15, .Name = "Hardness", .Kind = ParamKind::Number, .Min = 0, .Max = 20000, .Default = 100, .Randomizable = 0, .Hint = "Hardness"};
    // clang-format on
    for (int32_t n = 0; n < 16; ++n)
        // clang-format off
        r[size_t(6 + n)] = {.Index = 16 + n, .Name = kBandNames[n], .Kind = ParamKind::SignedPercent, .Min = -300, .Max = 300, .Default = 75, .Randomizable = 1, .Hint = "Amount of band"};
    r[22] = {.Index = 32, .Name = "Bands", .Kind = ParamKind::Number, .Min = 4, .Max = 16, .Default = 8, .Randomizable = 0, .Hint = "Number of bands"};
    // clang-format on
    return r;
}();

// Keeps one equaliser section per input and channel, all with the same fixed curve, and multiplies
// the matching modulator and carrier results.
class Vocoder16 : public TwoInputCard {
public:
    Vocoder16() : TwoInputCard("Modulator", "Input signal for modulator", "Carrier", "Input signal for carrier")
    {
        efx::SetIdentity(*this, {"Vocoder16", "16 Band Phase Vocoder", 1046, 400, 400, {'1', '6', 'B', 'E'}, 33});
        HasEditorFlag = false;
        for (TDSP3BandEQ& s : sections_)
            s.FollowSharedInfo();
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        TwoInputCard::SetInfo(Record);
        for (TDSP3BandEQ& s : sections_) {
            s.SetInfo(Record);
            // This loop is the only place that gives the sections their frequency, width and
            // gains. It does so after the section has its rate record, and again for each new one.
            s.SetFrequency(4000);
            s.SetWidth(0.1f);
            s.SetLowGain(6);
            s.SetMidGain(6);
            s.SetHighGain(6);
        }
    }
    void DeclareParameters() override
    {
        TwoInputCard::DeclareParameters();
        efx::DeclareRows(*this, kVocoder16Rows);
    }
    void Process() override
    {
        const float* m = InputBlock(0);
        const float* c = InputBlock(1);
        float* out = OutputBlock(0);
        // Channel ch pairs section ch with section 2 + ch, so the right side uses sections 1 and
        // 3. The language leaves open which Run goes first; the result is the same either way, as
        // the two touch different sections. Results of 0.5 and 0.4 at unity gain give 0.2.
        for (int32_t i = 0, n = Frames(); i < n; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                out[2 * i + ch] = Run(sections_[ch], m[2 * i + ch]) * Run(sections_[2 + ch], c[2 * i + ch]) * Gain;
    }

private:
    // Modulator left and right, then carrier left and right.
    std::array<TDSP3BandEQ, 4> sections_;
};

// ---- the equaliser vocoder ----

constexpr auto kEQVocoderRows = [] {
    constexpr const char* kNames[5][3] = {{"FRQ1", "FRQ2", "FRQ3"},
                                          {"Q1", "Q2", "Q3"},
                                          {"Low1", "Low2", "Low3"},
                                          {"MID1", "MID2", "MID3"},
                                          {"HIGH1", "HIGH2", "HIGH3"}};
    constexpr int32_t kMin[5] = {1, 1, -1024, -1024, -1024};
    constexpr int32_t kMax[5] = {32767, 1000, 1024, 1024, 1024};
    constexpr int32_t kDefault[5] = {1000, 100, 124, 124, 124};
    // Three common rows and fifteen section rows. Group g, section s lands at r[3 + 3g + s] with
    // index 13 + 3g + s, so MID2 (g = 3, s = 1) is r[13], parameter 23.
    std::array<efx::ParamRow, 18> r{};
    // clang-format off
    r[0] = {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::HalfRangePercent, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint};
    r[1] = {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::HalfRangePercent, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint};
    r[2] = {.Index = kGain, .Name = "Gain", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Gain"};
    // clang-format on
    for (int32_t g = 0; g < 5; ++g)
        for (int32_t s = 0; s < 3; ++s)
            // clang-format off
            r[size_t(3 + 3 * g + s)] = {.Index = 13 + 3 * g + s, .Name = kNames[g][s], .Kind = ParamKind::Number, .Min = kMin[g], .Max = kMax[g], .Default = kDefault[g], .Randomizable = 1, .Hint = ""};
    // clang-format on
    return r;
}();

// Parameters 13 to 27 in groups of three sections: frequency, width, low, mid, high.
constexpr int32_t kFirstSection = 13;
// Pairs a section setter with the factor from raw parameter to setter value, so that one call in
// ParameterChanged covers five kinds of setting.
struct SectionSetter {
    void (TDSP3BandEQ::*Set)(float);
    float Scale;
};
// The order must follow the groups of the table. At the defaults a frequency of 1000 stays 1000, a
// width of 100 becomes 0.1 and a gain of 124 becomes 1.24.
constexpr SectionSetter kSectionSetters[] = {
    {&TDSP3BandEQ::SetFrequency, 1.0f}, {&TDSP3BandEQ::SetWidth, 0.001f},   {&TDSP3BandEQ::SetLowGain, 0.01f},
    {&TDSP3BandEQ::SetMidGain, 0.01f},  {&TDSP3BandEQ::SetHighGain, 0.01f},
};

// Holds four chains of three sections and gives matching sections in each chain the same settings,
// so modulator and carrier are shaped alike on both sides.
class EQVocoder : public TwoInputCard {
public:
    EQVocoder() : TwoInputCard("Modulator", "Input signal for modulator", "Carrier", "Input signal for carrier")
    {
        efx::SetIdentity(*this, {"Vocoder", "16 Band Phase Vocoder", 1046, 400, 400, {'V', 'o', 'c', 'o'}, 28});
        HasEditorFlag = false;
        for (auto& chain : chains_)
            for (TDSP3BandEQ& s : chain)
                s.FollowSharedInfo();
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        TwoInputCard::SetInfo(Record);
        for (auto& chain : chains_)
            for (TDSP3BandEQ& s : chain)
                s.SetInfo(Record);
    }
    void DeclareParameters() override
    {
        TwoInputCard::DeclareParameters();
        efx::DeclareRows(*this, kEQVocoderRows);
    }
    void ParameterChanged(int32_t Index) override
    {
        TwoInputCard::ParameterChanged(Index);
        // Lets only 13 to 27 through. A lower number could turn into a huge size_t below and index
        // far past the table or the chain.
        if (Index < kFirstSection || Index >= kFirstSection + 15) return;
        const float v = GetParameter(Index);
        const SectionSetter& set = kSectionSetters[size_t((Index - kFirstSection) / 3)];
        // The quotient picks the setting and the remainder the section. Index 20 is 7 past the
        // start: 7 / 3 = 2 is low gain, 7 % 3 = 1 is the second section, and raw 124 is passed as
        // 1.24.
        const size_t section = size_t((Index - kFirstSection) % 3);
        for (auto& chain : chains_)
            (chain[section].*set.Set)(v * set.Scale);
    }
    // Because the carrier is taken by magnitude, the sign of the product follows the modulator and
    // the gain: at unity gain, carrier -0.5 and modulator 0.4 give 0.2, not -0.2.
    void Process() override
    {
        const float* m = InputBlock(0);
        const float* c = InputBlock(1);
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        std::fill_n(out, 2 * n, 0.0f);
        // Only the first section of each chain is in the path; the carrier is rectified.
        for (int32_t i = 0; i < n; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                out[2 * i + ch] =
                    std::fabs(Run(chains_[2 + ch][0], c[2 * i + ch])) * Run(chains_[ch][0], m[2 * i + ch]) * Gain;
    }

private:
    // Modulator left and right, carrier left and right; three sections each.
    std::array<std::array<TDSP3BandEQ, 3>, 4> chains_;
};

// ---- Convolution ----

constexpr int32_t kRingLength = 500;
enum : int32_t { kIRLen = 13 };

// clang-format off
constexpr efx::ParamRow kConvolutionRows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kGain, .Name = "Gain", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Gain"},
    {.Index = kIRLen, .Name = "IRLen", .Kind = ParamKind::Number, .Min = 1, .Max = 256, .Default = 4, .Randomizable = 0, .Hint = "Length of the impulse response"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow kConvolutionControls[] = {
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 8},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 52},
    {.Index = kGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 36, .Left = 96},
    {.Index = kIRLen, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "IRLen", .Top = 36, .Left = 140},
};
// clang-format on

class Convolution : public TwoInputCard {
public:
    Convolution() : TwoInputCard("In", "Input signal", "IR", "Impulse response input")
    {
        efx::SetIdentity(*this, {"Convolution",
                                 "An inpulse response of adjustable length is taken from the IR input and convolved "
                                 "with the input signal. Try vocal samples with instruments.",
                                 1252,
                                 467,
                                 116,
                                 {'C', 'o', 'n', 'V'},
                                 14});
    }
    void CreatePanels() override
    {
        TwoInputCard::CreatePanels();
        AddMainPanel("Convolve");
    }
    void LayoutPanels() override
    {
        TwoInputCard::LayoutPanels();
        PlaceMainPanel(80);
    }
    void DeclareParameters() override
    {
        TwoInputCard::DeclareParameters();
        efx::DeclareRows(*this, kConvolutionRows);
        efx::PlaceControls(*this, MainPanel, kConvolutionControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        // Process copies the length once per block, so a new one takes hold at the next block,
        // where the sum is built afresh from the ring.
        TwoInputCard::ParameterChanged(Index);
        // The rings hold 500 samples; a stored length past the range must not read beyond them.
        if (Index == kIRLen) length_ = std::clamp(GetParameterInt(Index), 1, 256);
    }
    // Each output sample is the input times a plain sum over the window, with one window per side.
    // The rings and pos_ carry on from block to block, while the sums are local and rebuilt.
    void Process() override
    {
        const float* x = InputBlock(0);
        const float* h = InputBlock(1);
        float* out = OutputBlock(0);
        const int32_t n = Frames(), len = length_;
        // The impulse-response samples of the previous len samples, not the one just stored,
        // summed once at the block's start and then slid a sample at a time. The sums run in
        // double, so that sliding stays within rounding of the direct sum over a block.
        int32_t old = pos_ - len;
        // Wraps the start of the window back into the ring. With len = 4 and pos_ = 2, old is -2
        // and becomes 498, so the window is slots 498, 499, 0 and 1.
        if (old < 0) old += kRingLength;
        double sl = 0, sr = 0;
        const auto sumFrom = [&](int32_t k) {
            sl = sr = 0;
            for (int32_t t = 0; t < len; ++t) {
                sl += ringL_[size_t(k)];
                sr += ringR_[size_t(k)];
                if (++k == kRingLength) k = 0;
            }
        };
        sumFrom(old);
        for (int32_t i = 0; i < n; ++i) {
            const float hl = h[2 * i], hr = h[2 * i + 1];
            // Stored now but not yet in the sum, so it counts from the next sample on. It cannot
            // overwrite the oldest window slot: the length is 1 to 256 in a ring of 500, so old
            // and pos_ always differ.
            ringL_[size_t(pos_)] = hl;
            ringR_[size_t(pos_)] = hr;
            out[2 * i] = x[2 * i] * float(sl) * Gain;
            out[2 * i + 1] = x[2 * i + 1] * float(sr) * Gain;
            // Adds the newest sample and drops the oldest. A window of 1, 2, 3, 4 sums to 10; a
            // new 5 gives 10 + 5 - 1 = 14, the sum of 2, 3, 4, 5.
            sl += double(hl) - double(ringL_[size_t(old)]);
            sr += double(hr) - double(ringR_[size_t(old)]);
            if (++pos_ == kRingLength) pos_ = 0;
            // Both positions move together, so their distance stays at len around the ring. They
            // must move before the check below, whose new sum starts at the moved old.
            if (++old == kRingLength) old = 0;
            // An infinity or NaN that left the window would stay in a slid sum.
            if (!std::isfinite(sl + sr)) sumFrom(old);
        }
    }

private:
    // Zeroed at the start, so slots not yet written add nothing to the sum.
    std::array<float, kRingLength> ringL_{}, ringR_{};
    int32_t length_ = 4;
    int32_t pos_ = 0;
};

} // namespace twoin
} // namespace

namespace efx {
TDSPPLuginX** SixteenBandVocoderRizudUdivMain() { return (new twoin::Vocoder16)->GetHandle(); }
TDSPPLuginX** EQVocoderRizudUdivMain() { return (new twoin::EQVocoder)->GetHandle(); }
TDSPPLuginX** ConvolutionRizudUdivMain() { return (new twoin::Convolution)->GetHandle(); }
} // namespace efx
