// The equaliser cards: 3BandEQ weighs the low-pass, band-pass and high-pass parts of one
// second-order section around a centre frequency; 5BandEQ sums five fixed band-pass sections.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/effects/biquad_section.h"
#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "foundation/conversions.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

constexpr const char* kDryHint = "Amount of input signal to mix into the output";
constexpr const char* kWetHint = "Amount of processed signal to mix into the output";
// Magnitudes below this count as zero. A recursion dying away would otherwise linger in denormal
// numbers, which many processors handle slowly.
constexpr float kFlush = 1e-7f;

inline float Flushed(float X) { return std::fabs(X) < kFlush ? 0.0f : X; }

namespace threeband {

// 10 and 11 are the indices ApplyLevel answers to. kLow, kMid and kHigh must stay consecutive,
// because ParameterChanged subtracts kLow to find the slot in levels_.
enum : int32_t { kDry = 10, kWet, kLow, kMid, kHigh, kFrequency, kQ };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = kLow, .Name = "Low", .Kind = ParamKind::Bipolar, .Min = -1024, .Max = 1024, .Default = 0, .Randomizable = 1, .Hint = "Level for low frequencies"},
    {.Index = kMid, .Name = "Mid", .Kind = ParamKind::Bipolar, .Min = -1024, .Max = 1024, .Default = 0, .Randomizable = 1, .Hint = "Level for middle frequencies"},
    {.Index = kHigh, .Name = "High", .Kind = ParamKind::Bipolar, .Min = -1024, .Max = 1024, .Default = 0, .Randomizable = 1, .Hint = "Level for high frequencies"},
    {.Index = kFrequency, .Name = "Frequency", .Kind = ParamKind::KiloHertz, .Min = 1, .Max = 32767, .Default = 1000, .Randomizable = 0, .Hint = "Center Frequency of the equalizer"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 16},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 62},
    {.Index = kLow, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Lo", .Top = 36, .Left = 118},
    {.Index = kMid, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mid", .Top = 36, .Left = 164},
    {.Index = kHigh, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Hi", .Top = 36, .Left = 210},
    {.Index = kFrequency, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 36, .Left = 266},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 36, .Left = 312},
};
// clang-format on

// "Q" 1000 would give a damping of 0 and a division by zero; it sounds as "Q" 999 instead.
constexpr float kMinDamping = 0.001f;

// ParameterChanged turns values into levels_, frequency_ and damping_, Recompute folds these into
// one set of coefficients, and Process runs that set over both channels. The three bands are
// therefore not separate filters: their weights only shape the numerator of one section.
class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"EQ", 90, Rows, Controls})
    {
        efx::SetIdentity(*this, {"3BandEQ",
                                 "Equalize Low,Mid and High frequencies in a signal.",
                                 1216,
                                 467,
                                 126,
                                 {'E', 'q', 'l', 'z'},
                                 17});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        // The coefficients depend on the sample rate, so a new rate record rebuilds them even when
        // no parameter has moved.
        Base::SetInfo(Record);
        Recompute();
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // Dry and wet do not enter the coefficients, so a change of either ends here without a
        // Recompute.
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        // Each parameter has its own conversion: a level of 408 becomes 6, the frequency is taken
        // as it is, and a "Q" of 100 becomes a damping of 0.9. An index that is none of these
        // leaves the filter alone.
        if (Index >= kLow && Index <= kHigh)
            levels_[size_t(Index - kLow)] = v / 68.0f;
        else if (Index == kFrequency)
            frequency_ = v;
        else if (Index == kQ)
            damping_ = std::max(1.0f - v * 0.001f, kMinDamping);
        else
            return;
        Recompute();
    }
    void Process() override
    {
        // On false the block ends here, with no sample computed and the filter state left as it
        // was.
        if (!efx::StartBlockWithSignal(*this)) return;
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        const float* in = InputBlock(0);
        // Samples are interleaved, left and right in turn, so a block has 2 * n of them and the
        // lowest bit of i picks the channel's state.
        for (int32_t i = 0; i < 2 * n; ++i) {
            // Copied before out[i] is written, so the dry part is still the input even if both
            // blocks are the same memory.
            const float x = in[i];
            out[i] = Flushed(state_[size_t(i & 1)].Run(c_, x, kFlush) * WetLevel + x * DryLevel);
        }
    }

private:
    // Builds the section by the bilinear transform with k = 1 / tan(w / 2). The numerator repeats
    // the denominator's three parts, the constant, kq and k2, weighted by the low, mid and high
    // gains. At zero frequency only g[0] remains, at half the sample rate only g[2]; around the
    // centre g[1] dominates.
    void Recompute()
    {
        // Without a rate record nothing can be computed yet. The converted values are already
        // stored, and SetInfo comes back here.
        if (!Info) return;
        const float rate = float(Info->SampleRate);
        // The exponent's factor is ln 2 / 6, so each 6 units of level double the gain: a parameter
        // of 408 is level 6 and gain 2, -408 is gain 0.5, and 0 is gain 1.
        float g[3];
        for (size_t i = 0; i < 3; ++i)
            g[i] = std::exp(levels_[i] * 0.115524530093324f);
        // Keeps w below pi, where the tangent of w / 2 is still finite and positive. At a rate of
        // 44100 the limit is about 21940, so the parameter's top of 32767 is cut to that.
        const float fc = std::min(frequency_, rate / 2.01f);
        const float w = 6.2831855f * fc / rate;
        // In double: at the lowest frequencies k squared is some 1e8, and single precision would
        // round the poles outside the unit circle.
        const double k = 1.0 / TanF(w / 2.0f);
        const double k2 = k * k;
        const double kq = k / damping_;
        // Divides all coefficients by the denominator's first term, which makes that term 1; this
        // is why the section has no A0.
        const double f = 1.0 / (1.0 + kq + k2);
        c_.A1 = float((2.0 - 2.0 * k2) * f);
        c_.A2 = float((1.0 - kq + k2) * f);
        // With all three gains at 1, B0 becomes 1, B1 equals A1 and B2 equals A2: the section
        // passes its input unchanged. A change to one of these formulas has to keep that match.
        c_.B0 = float((g[0] + g[1] * kq + g[2] * k2) * f);
        c_.B1 = float((2.0 * g[0] - 2.0 * g[2] * k2) * f);
        c_.B2 = float((g[0] - g[1] * kq + g[2] * k2) * f);
        // Near 1 Hz the stable margin of A1 is below its last bit: step it inward until the
        // rounded section keeps its poles inside.
        while (std::fabs(double(c_.A1)) >= 1.0 + double(c_.A2))
            c_.A1 = std::nextafter(c_.A1, 0.0f);
    }

    // Low, mid and high, after the division by 68; 0 means a gain of 1.
    float levels_[3] = {0, 0, 0};
    float frequency_ = 2000, damping_ = 0.7f;
    efx::BiquadCoefficients c_;
    // One recursion memory per channel. Recompute leaves it alone, so turning a knob does not
    // restart the filter.
    efx::StereoBiquadState state_;
};

} // namespace threeband

namespace fiveband {

// The bands are numbered on from kFirstBand, which equals the first value of Param.
enum : int32_t { kDry = 10, kWet, kFirstBand };
// In hertz, in the order of the band parameters: index 12 is element 0, index 16 element 4.
constexpr float kCentres[5] = {100, 300, 1000, 3000, 10000};

// The values must stay consecutive from 12, since ParameterChanged finds a band by subtracting
// kFirstBand.
enum class Param : int32_t {
    P100hz = 12,
    P300hz = 13,
    P1Khz = 14,
    P3Khz = 15,
    P10Khz = 16,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = P(Param::P100hz), .Name = "100hz", .Kind = ParamKind::Ratio, .Min = 0, .Max = 512, .Default = 256, .Randomizable = 1, .Hint = "100 hz Bandwidth"},
    {.Index = P(Param::P300hz), .Name = "300hz", .Kind = ParamKind::Ratio, .Min = 0, .Max = 512, .Default = 256, .Randomizable = 1, .Hint = "300 hz Bandwidth"},
    {.Index = P(Param::P1Khz), .Name = "1Khz", .Kind = ParamKind::Ratio, .Min = 0, .Max = 512, .Default = 256, .Randomizable = 1, .Hint = "1 Khz Bandwidth"},
    {.Index = P(Param::P3Khz), .Name = "3Khz", .Kind = ParamKind::Ratio, .Min = 0, .Max = 512, .Default = 256, .Randomizable = 1, .Hint = "3 Khz Bandwidth"},
    {.Index = P(Param::P10Khz), .Name = "10Khz", .Kind = ParamKind::Ratio, .Min = 0, .Max = 512, .Default = 256, .Randomizable = 1, .Hint = "10 Khz Bandwidth"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 16},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 62},
    {.Index = P(Param::P100hz), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Band1", .Top = 36, .Left = 118},
    {.Index = P(Param::P300hz), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Band2", .Top = 36, .Left = 164},
    {.Index = P(Param::P1Khz), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Band3", .Top = 36, .Left = 210},
    {.Index = P(Param::P3Khz), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Band4", .Top = 36, .Left = 256},
    {.Index = P(Param::P10Khz), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Band5", .Top = 36, .Left = 302},
};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"EQ-5Band", 90, Rows, Controls})
    {
        efx::SetIdentity(*this, {"5BandEQ", "5 Band Graphic Equaliser", 1247, 467, 116, {'5', 'b', 'E', 'q'}, 17});
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // Handled before ApplyLevel, which would store the wet level without the extra factor. The
        // five bands are summed, and the 0.2 turns that sum into an average: a value of 65 gives
        // 0.13.
        if (Index == kWet) {
            WetLevel = GetParameter(Index) * 0.01f * 0.2f;
            return;
        }
        if (ApplyLevel(Index)) return;
        if (Index >= kFirstBand && Index < kFirstBand + 5) SetBand(size_t(Index - kFirstBand), GetParameter(Index));
    }
    void Process() override
    {
        if (!efx::StartBlockWithSignal(*this)) return;
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        const float wet = WetLevel, dry = DryLevel;
        float* in = InputBlock(0);
        for (int32_t i = 0; i < 2 * n; ++i) {
            // The flushed sample is also written back, so the input block itself changes. The
            // bands and the dry part all use this same value.
            const float x = in[i] = Flushed(in[i]);
            float sum = 0;
            // The bands run side by side on the same input, each with its own memory per channel;
            // none feeds the next.
            for (size_t b = 0; b < 5; ++b)
                sum += state_[b][size_t(i & 1)].Run(c_[b], x, kFlush);
            out[i] = x * dry + Flushed(sum) * wet;
        }
    }

private:
    // The parameter sets a band's width, not its gain. Numerator and damping both contain alpha,
    // so the gain at the centre stays 12 however wide the band is; only at 0 does the numerator
    // vanish and the band go silent.
    void SetBand(size_t Band, float Value)
    {
        efx::BiquadCoefficients& c = c_[Band];
        // Width in octaves: 512 is one octave, the default 256 half of one.
        const float bw = Value / 512.0f;
        const float w0 = 2.0f * std::numbers::pi_v<float> * kCentres[Band] / float(Info->SampleRate);
        const float sn = std::sin(w0), cs = std::cos(w0);
        // A centre at or above half the rate has no band; it stays silent.
        const float alpha = sn > 0 ? sn * SinhF(std::numbers::ln2_v<float> / 2.0f * bw * w0 / sn) : 0.0f;
        const float a0 = 1.0f + alpha;
        // The brace order is B0, B1, B2, A1, A2. The minus sign on B2 puts zeros at zero frequency
        // and at half the rate, which makes this a band-pass.
        c = {12.0f * alpha, 0.0f, -12.0f * alpha, -2.0f * cs, 1.0f - alpha};
        // The whole list is evaluated before the assignment, so c can be read and replaced in one
        // statement.
        if (a0 != 0) c = {c.B0 / a0, c.B1 / a0, c.B2 / a0, c.A1 / a0, c.A2 / a0};
        // A zeroed band is an undamped recursion; cleared, it is silent at once.
        if (Value == 0) state_[Band] = {};
    }

    efx::BiquadCoefficients c_[5];
    // By band, then by channel inside the element, as Process indexes it.
    efx::StereoBiquadState state_[5];
};

} // namespace fiveband

} // namespace

namespace efx {
// The pointer from new is not kept here; the caller gets only the handle.
TDSPPLuginX** ThreeBandEQRizudUdivMain() { return (new threeband::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** FiveBandEQRizudUdivMain() { return (new fiveband::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
