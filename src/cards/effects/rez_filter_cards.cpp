// The resonant custom-filter cards: fixed recursive formulas over the input and the last few
// outputs, with raw coefficients as parameters. They have no editor panel.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace {

constexpr const char* kDryHint = "Dry Out";
constexpr const char* kWetHint = "Wet Out";

// The framework's parameters and the card's rows.
constexpr int32_t ParameterCountOf(std::span<const efx::ParamRow> Rows)
{
    return cards::kFrameworkParameterCount + int32_t(Rows.size());
}

// The widest pole radius a formula may keep: every stored setting that was stable stays as it
// was (the closest, RezFilter2's BASS3 at 170, reaches 0.99936).
constexpr double kPoleRadius = 0.9995;

// Whether every root of z^N - a1 z^(N-1) - ... - aN lies inside the unit circle, by stepping
// the polynomial down through its reflection coefficients.
template <size_t N> bool PolesInside(std::array<double, N> A)
{
    for (size_t m = N; m >= 1; --m) {
        const double k = -A[m - 1];
        if (!(std::fabs(k) < 1.0)) return false;
        std::array<double, N> next = A;
        for (size_t i = 1; i < m; ++i)
            next[i - 1] = (A[i - 1] - k * A[m - i - 1]) / (1.0 - k * k);
        A = next;
    }
    return true;
}

// Whether all poles lie within Radius: the poles of a_k / Radius^k are the poles over Radius.
template <size_t N> bool PolesWithin(const std::array<double, N>& A, double Radius)
{
    std::array<double, N> scaled = A;
    double r = 1.0;
    for (size_t k = 0; k < N; ++k)
        scaled[k] = A[k] * (r /= Radius);
    return PolesInside(scaled);
}

// Pulls every pole of an unstable recursion in by one factor, so its resonances keep their
// pitch and ring out instead of building up to the clamp. Runs on parameter change only.
template <size_t N> std::array<double, N> Stabilised(const std::array<double, N>& A)
{
    if (PolesWithin(A, kPoleRadius)) return A;
    double lo = 0.0, hi = 1.0;
    std::array<double, N> scaled{};
    auto scale = [&](double F) {
        double r = 1.0;
        for (size_t k = 0; k < N; ++k)
            scaled[k] = A[k] * (r *= F);
    };
    for (int32_t i = 0; i < 48; ++i) {
        const double mid = 0.5 * (lo + hi);
        scale(mid);
        (PolesWithin(scaled, kPoleRadius) ? lo : hi) = mid;
    }
    scale(lo);
    return scaled;
}

// The taps per channel (most recent first) and the block rule the three cards share.
template <class Value, size_t Taps> class RezCard : public efx::EffectCard<TRizududivFX> {
    using Base = efx::EffectCard<TRizududivFX>;

public:
    explicit RezCard(std::span<const efx::ParamRow> Rows) : rows_(Rows) { HasEditorFlag = false; }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        efx::DeclareRows(*this, rows_);
    }

protected:
    using History = std::array<float, Taps>;
    // The card's formula as y = Input x + Offset + sum of Back[k] s(k+1), held stable.
    struct Linear {
        double Input = 1, Offset = 0;
        std::array<double, Taps> Back{};
    };
    void SetFormula(const Linear& L)
    {
        formula_ = L;
        formula_.Back = Stabilised(L.Back);
    }
    // Runs the formula over the block, holding y within +-Clamp.
    void RunBlock(float Clamp)
    {
        const Linear f = formula_;
        // Summed in double: single-precision coefficients would move poles this close to the
        // circle outside it.
        RunBlock(Clamp, [&](Value x, const History& s) {
            double y = f.Input * double(x) + f.Offset;
            for (size_t k = 0; k < Taps; ++k)
                y += f.Back[k] * double(s[k]);
            return Value(y);
        });
    }
    template <class Formula> void RunBlock(float Clamp, Formula F)
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = 2 * Frames(); i < n; ++i) {
            History& s = taps_[size_t(i & 1)];
            const Value x = in[i];
            const Value y = std::clamp<Value>(F(x, s), -Clamp, Clamp);
            std::copy_backward(s.begin(), s.end() - 1, s.end());
            s[0] = float(y);
            out[i] = float(y * Value(WetLevel) + x * Value(DryLevel));
        }
    }
    void ClearOutput() { std::fill_n(OutputBlock(0), 2 * Frames(), 0.0f); }

    std::array<History, 2> taps_{};
    std::array<float, Taps> c_{};

private:
    Linear formula_;
    std::span<const efx::ParamRow> rows_;
};

namespace rez1 {

enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    BASS = 12,
    Scream1 = 13,
    Scream2 = 14,
    FINE = 15,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// BASS and SCREAM start at 0, where a new card plays and a stored one was saved; each ends where
// the formula stays stable with every other value of its range (above, it rings up to the clamp).
// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = kWetHint},
    {.Index = P(Param::BASS), .Name = "BASS", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "BASS"},
    {.Index = P(Param::Scream1), .Name = "SCREAM", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 144, .Default = 0, .Randomizable = 0, .Hint = "SCREAM"},
    {.Index = P(Param::Scream2), .Name = "SCREAM", .Kind = ParamKind::RangePercent, .Min = 870, .Max = 1300, .Default = 900, .Randomizable = 0, .Hint = "SCREAM"},
    {.Index = P(Param::FINE), .Name = "FINE", .Kind = ParamKind::RangePercent, .Min = 304, .Max = 360, .Default = 310, .Randomizable = 0, .Hint = "FINE"},
};
// clang-format on
constexpr float kScale[4] = {300, 144, 10000, 1808};

class TRizudUdivEffect : public RezCard<float, 4> {
public:
    TRizudUdivEffect() : RezCard(Rows)
    {
        cards::SetIdentity(*this, {"RezFilter",
                                   "Create subtle tone changes or cool distortion . For distortion , it is best used "
                                   "with a single voice instrument with little amplitude envelope applied . ",
                                   "rzFL", HelpContext, ParameterCountOf(Rows)});
    }
    void ParameterChanged(int32_t Index) override
    {
        RezCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        if (Index < P(Param::BASS) || Index > P(Param::FINE)) return;
        c_[size_t(Index - 12)] = GetParameter(Index) / kScale[Index - 12];
        // y = x + (s1 + x) c1 - (s2 - s1) c2 + (s3 + s2) c3 - (s4 - s3) c4
        const auto [c1, c2, c3, c4] = c_;
        SetFormula({.Input = 1.0 + c1, .Back = {c1 + c2, c3 - c2, c3 + c4, -c4}});
    }
    void Process() override
    {
        OutputSounding = true;
        ClearOutput();
        if (!ProducedSignal) return;
        RunBlock(100.0f);
    }
};

} // namespace rez1

namespace rez2 {

enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    BASS1 = 12,
    WIDTH = 13,
    BASS2 = 14,
    SCREAM = 15,
    BASS3 = 16,
    TONE1 = 17,
    TONE2 = 18,
    TONE3 = 19,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The default formula lifts its resonance some 26 dB: the default wet mix keeps a note within
// a few decibels of its input.
// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 5, .Randomizable = 0, .Hint = kWetHint},
    {.Index = P(Param::BASS1), .Name = "BASS1", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 38, .Default = 34, .Randomizable = 0, .Hint = "BASS1"},
    {.Index = P(Param::WIDTH), .Name = "WIDTH", .Kind = ParamKind::RangePercent, .Min = 220, .Max = 400, .Default = 350, .Randomizable = 0, .Hint = "WIDTH"},
    {.Index = P(Param::BASS2), .Name = "BASS2", .Kind = ParamKind::RangePercent, .Min = 518, .Max = 691, .Default = 655, .Randomizable = 0, .Hint = "SCREAM"},
    {.Index = P(Param::SCREAM), .Name = "SCREAM", .Kind = ParamKind::RangePercent, .Min = 204, .Max = 4096, .Default = 222, .Randomizable = 0, .Hint = "SCREAM"},
    {.Index = P(Param::BASS3), .Name = "BASS3", .Kind = ParamKind::RangePercent, .Min = 170, .Max = 430, .Default = 399, .Randomizable = 0, .Hint = "BASS3"},
    {.Index = P(Param::TONE1), .Name = "TONE1", .Kind = ParamKind::RangePercent, .Min = 77, .Max = 205, .Default = 185, .Randomizable = 0, .Hint = "TONE1"},
    {.Index = P(Param::TONE2), .Name = "TONE2", .Kind = ParamKind::RangePercent, .Min = 58, .Max = 90, .Default = 69, .Randomizable = 0, .Hint = "TONE2"},
    {.Index = P(Param::TONE3), .Name = "TONE3", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 640, .Default = 463, .Randomizable = 0, .Hint = "TONE3"},
};
// clang-format on
constexpr float kScale[8] = {300, 288, 3628, 249, 2500, 208, 755, 800};
constexpr float kFloor[8] = {-1e30f, -1e30f, -1e30f, 0.309f, -1e30f, 0.15f, -1e30f, -1e30f};

class TRizudUdivEffect : public RezCard<double, 8> {
public:
    TRizudUdivEffect() : RezCard(Rows)
    {
        cards::SetIdentity(*this, {"RezFilter2",
                                   "Custom filter with eight adjustable parameters - great for subtle tone changes and "
                                   "also cool bass boost FX .",
                                   "rzFL", HelpContext, ParameterCountOf(Rows)});
    }
    void ParameterChanged(int32_t Index) override
    {
        RezCard::ParameterChanged(Index);
        if (Index == P(Param::DryOut) || Index == P(Param::WetOut)) {
            (Index == P(Param::DryOut) ? DryLevel : WetLevel) = GetParameter(Index) / 127.0f;
            return;
        }
        if (Index >= P(Param::BASS1) && Index <= P(Param::TONE3)) {
            const size_t k = size_t(Index - 12);
            c_[k] = std::max(GetParameter(Index) / kScale[k], kFloor[k]);
            // y = x + (s1 + x) c1 - (s2 - s1) c2 + (s3 + s2) c3 - (s4 - s3) c4 + ... - (s8 - s7) c8
            Linear f{.Input = 1.0 + c_[0]};
            for (size_t j = 0; j < 8; j += 2) {
                f.Back[j] += double(c_[j]) + c_[j + 1];
                f.Back[j + 1] -= c_[j + 1];
                if (j > 0) f.Back[j - 1] += c_[j];
            }
            SetFormula(f);
        }
    }
    void Process() override
    {
        OutputSounding = true;
        if (!ProducedSignal) {
            ClearOutput();
            return;
        }
        RunBlock(100.0f);
        DetectSignal(OutputBlock(0));
    }
};

} // namespace rez2

namespace scream {

// The default formula screams on its own up to its limit; the limit is full scale and the
// default wet mix keeps the scream near its input's level.
constexpr float kScreamLimit = 1.0f;
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    XFactor1 = 12,
    XFactor2 = 13,
    XFactor3 = 14,
    XFactor4 = 15,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = kDryHint},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 200, .Default = 16, .Randomizable = 0, .Hint = kWetHint},
    {.Index = P(Param::XFactor1), .Name = "xFactor", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 4077, .Randomizable = 0, .Hint = "xFactor"},
    {.Index = P(Param::XFactor2), .Name = "xFactor", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 13592, .Randomizable = 0, .Hint = "xFactor"},
    {.Index = P(Param::XFactor3), .Name = "xFactor", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 7503, .Randomizable = 0, .Hint = "xFactor"},
    {.Index = P(Param::XFactor4), .Name = "xFactor", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 10000, .Randomizable = 0, .Hint = "xFactor"},
};
// clang-format on

class TRizudUdivEffect : public RezCard<float, 4> {
public:
    // The card never had a unique id.
    TRizudUdivEffect() : RezCard(Rows)
    {
        cards::SetIdentity(*this,
                           {.Name = "TSCScreamFilter1",
                            .Description = "Adds a resonant scream to a signal . Useful for distortion effects .",
                            .Id = nullptr,
                            .Help = HelpContext,
                            .ParameterCount = ParameterCountOf(Rows),
                            .Product = "Scream1"});
    }
    void ParameterChanged(int32_t Index) override
    {
        RezCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        if (Index < P(Param::XFactor1) || Index > P(Param::XFactor4)) return;
        c_[size_t(Index - 12)] = GetParameter(Index) / 32767.0f;
        // y = x + (s1 + x - s4 + s3) k1 - (s2 - s1) k2 + (s3 + s2 - x - s1) k3 - (s4 - s3 + s2 - s1) k4
        //       + (s1 + s2 - (0.001 + s3) 0.5) k1 - (s4 - s1) k2 + (s4 + s3) k3 - (s4 - s2) k4
        const double k1 = c_[0], k2 = c_[1], k3 = c_[2], k4 = c_[3];
        SetFormula({.Input = 1.0 + k1 - k3,
                    .Offset = -0.0005 * k1,
                    .Back = {2 * k1 + 2 * k2 - k3 + k4, k1 - k2 + k3, 0.5 * k1 + 2 * k3 + k4, -k1 - k2 + k3 - 2 * k4}});
    }
    void Process() override
    {
        if (!ProducedSignal) {
            taps_ = {};
            ClearOutput();
            return;
        }
        OutputSounding = true;
        RunBlock(kScreamLimit);
    }
};

} // namespace scream

} // namespace

namespace efx {
TDSPPLuginX** RezFilter1RizudUdivMain() { return (new rez1::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** RezFilter2RizudUdivMain() { return (new rez2::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** RezFilter3RizudUdivMain() { return (new scream::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
