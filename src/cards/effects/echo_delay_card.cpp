// EchoDelay: three lines per channel feeding each other; lines 2 and 3 are scaled copies of line
// 1's length, each with its own feedback, and a filter sits in line 1's loop. The card keeps its
// own six lines instead of the delay base's store.

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include <xmmintrin.h>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/filter_pair.h"
#include "cards/effects/look_back_card.h"
#include "dsp/float4.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Unit = 12,
    Length = 13,
    Scale2 = 14,
    Scale3 = 15,
    Feedback = 16,
    Feedback2 = 17,
    Feedback3 = 18,
    FilterOn = 19,
    FilterType = 20,
    Cutoff = 21,
    Q = 22,
    Bandwidth = 23,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// The lines a new card sets aside; a longer length, a scale or a slow tempo grows them, each line
// up to the length's range at the slowest tempo.
constexpr int32_t kMaxLineMs = 4096;
constexpr const char* kFeedbackHint = "Feedback amount";

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Unit), .Name = "Length Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {.Index = P(Param::Length), .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 4096, .Default = 90, .Randomizable = 0, .Hint = "Length of delay buffer . Meaning is variable depending on length unit selection ."},
    {.Index = P(Param::Scale2), .Name = "Scale2", .Kind = ParamKind::Hundredths, .Min = 10, .Max = 1000, .Default = 200, .Randomizable = 0, .Hint = "Length factor for delay2"},
    {.Index = P(Param::Scale3), .Name = "Scale3", .Kind = ParamKind::Hundredths, .Min = 10, .Max = 1000, .Default = 400, .Randomizable = 0, .Hint = "Length factor for delay3"},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = kFeedbackHint},
    {.Index = P(Param::Feedback2), .Name = "Fbk2", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = kFeedbackHint},
    {.Index = P(Param::Feedback3), .Name = "Fbk3", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = kFeedbackHint},
    {.Index = P(Param::FilterOn), .Name = "Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::FilterType), .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Len Unit", .Top = 4, .Left = 70},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(Param::Scale2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Scale2", .Top = 102, .Left = 8},
    {.Index = P(Param::Scale3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Scale3", .Top = 102, .Left = 52},
    {.Index = P(Param::Feedback2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk2", .Top = 102, .Left = 96},
    {.Index = P(Param::Feedback3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk3", .Top = 102, .Left = 140},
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

constexpr int32_t kLines = 3;

class TRizudUdivEffect : public efx::PanelPairCard<TRizudUdivDelay> {
    using Base = efx::PanelPairCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect() : Base({"EchoDelay", 182, Rows, Controls, "Feedback Filter", 8, FilterControls})
    {
        WantsTimeInfo = true;
        efx::SetIdentity(*this, {"EchoDelay",
                                 "Three delay lines where the output of each is fed into the others . Delay 2 and 3 "
                                 "is adjusted by scale 1 and 2 .",
                                 1269,
                                 467,
                                 186,
                                 {'e', 'C', 'D', 'l'},
                                 24});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        filters_.SetInfo(Record);
        const size_t most = size_t(kMaxLineMs) * size_t(Record.SamplesPerMs);
        for (auto& channel : lines_)
            for (auto& line : channel)
                line.reserve(most);
        // The lengths follow the parameters at the new rate, not the store's base length.
        EffectTempoChanged();
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case P(Param::Unit):
        case P(Param::Length):
        case P(Param::Scale2):
        case P(Param::Scale3):
            EffectTempoChanged();
            break;
        case P(Param::Feedback):
            ExtraLevel = v / 127.0f;
            break;
        case P(Param::Feedback2):
        case P(Param::Feedback3):
            feedback_[size_t(Index - P(Param::Feedback))] = v / 127.0f;
            break;
        case P(Param::FilterOn):
            filterOn_ = v > 0;
            break;
        default:
            filters_.Apply(Index, P(Param::FilterType), v);
            break;
        }
    }
    void EffectTempoChanged() override
    {
        scale_[1] = GetParameter(P(Param::Scale2)) * 0.01f;
        scale_[2] = GetParameter(P(Param::Scale3)) * 0.01f;
        DelayRequestedSize = efx::LengthWithinRange(*this, P(Param::Length), P(Param::Unit));
        DelayReallocPending = true;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        static constexpr int32_t kLengths[] = {P(Param::Length)};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, P(Param::Unit), kLengths);
    }
    // Resizes within the memory set aside at SetInfo; a line whose length changed starts silent.
    void AllocateDelayBuffers() override
    {
        for (efx::StoreGrowth& g : growth_)
            if (g.TakeBuilt()) DelayReallocPending = true;
        if (!DelayReallocPending) return;
        DelayReallocPending = false;
        const int32_t most = std::max(efx::LongestLength(*this, P(Param::Length), P(Param::Unit)), 1);
        for (int32_t k = 0; k < kLines; ++k) {
            const int32_t want = k == 0 ? DelayRequestedSize : FastRound(float(DelayRequestedSize) * scale_[size_t(k)]);
            const int32_t n = std::max(growth_[size_t(k)].Fit(std::clamp(want, 1, most)), 1);
            if (positions_[size_t(k)] >= n) positions_[size_t(k)] = 0;
            for (auto& channel : lines_) {
                auto& line = channel[size_t(k)];
                if (int32_t(line.size()) == n) continue;
                line.assign(size_t(n), 0.0f);
            }
        }
    }
    void Process() override
    {
        AllocateDelayBuffers();
        filters_.AdoptPending();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        Run(in, out, Frames());
        OutputSounding = true;
    }

private:
    // Each frame reads and writes only its own slot of each line, so until a line wraps no frame
    // depends on another through the lines: without the filter (which carries state from frame
    // to frame) runs go four frames a step, each sample computed as one frame at a time would.
    void Run(const float* In, float* Out, int32_t Frames)
    {
        const float wet = WetLevel, dry = DryLevel;
        const bool filtered = filterOn_;
        // -d x g3 is d x -g3 exactly: rounding is the same for either sign.
        const std::array<float, kLines> gain{ExtraLevel, feedback_[1], -feedback_[2]};
        // The run's slots, held in locals: the lines' vector stores may alias any member.
        float* at[2][kLines];
        // One channel's step at frame offset j of the run, for one frame or four.
        auto channel = [&at, wet, dry, gain](auto L, auto Right, int32_t c, int32_t j, auto v) {
            float* la = at[c][0] + j;
            float* lb = at[c][1] + j;
            float* ld = at[c][2] + j;
            auto a = L.Get(la), b = L.Get(lb), d = L.Get(ld);
            const auto y = (a + b + d) * wet;
            b = a - b;
            // The right channel takes its input inverted and mirrors two signs, so equal inputs
            // leave different outputs.
            if constexpr (!decltype(Right)::value) {
                d = -0.5f * (b + d + a);
                b = 0.5f * (b + d);
                a = d + v + 0.25f * a;
            } else {
                d = 0.5f * (b + d - a);
                b = 0.5f * (b - d);
                a = d - v + 0.25f * a;
            }
            // The three cross-fed lines can run away at high feedbacks.
            L.Put(la, Limit(a * gain[0]));
            L.Put(lb, Limit(b * gain[1]));
            L.Put(ld, Limit(d * gain[2]));
            return y + v * dry;
        };
        constexpr std::false_type left{};
        constexpr std::true_type right{};
        // Up to kRun frames at a time: the left outputs wait in held for the right ones.
        constexpr int32_t kRun = 64;
        dsp::Float4 held[kRun / 4];
        for (int32_t i = 0; i < Frames;) {
            int32_t n = std::min(Frames - i, kRun);
            for (int32_t k = 0; k < kLines; ++k)
                n = std::min(n, int32_t(lines_[0][size_t(k)].size()) - positions_[size_t(k)]);
            if (n < 1) { // no lines yet: nothing has set the card's rate
                std::fill(Out + 2 * i, Out + 2 * Frames, 0.0f);
                return;
            }
            for (int32_t c = 0; c < 2; ++c)
                for (int32_t k = 0; k < kLines; ++k)
                    at[c][k] = lines_[size_t(c)][size_t(k)].data() + positions_[size_t(k)];
            const float* x = In + 2 * i;
            float* o = Out + 2 * i;
            int32_t j = 0;
            if (!filtered) {
                // One channel at a time keeps its constants in registers.
                const int32_t whole = n & ~3;
                for (; j < whole; j += 4) {
                    const dsp::Float4 p = dsp::Load4(x + 2 * j), q = dsp::Load4(x + 2 * j + 4);
                    held[j / 4] = channel(dsp::FourLanes{}, left, 0, j, __builtin_shufflevector(p, q, 0, 2, 4, 6));
                }
                for (j = 0; j < whole; j += 4) {
                    const dsp::Float4 p = dsp::Load4(x + 2 * j), q = dsp::Load4(x + 2 * j + 4);
                    const dsp::Float4 yr =
                        channel(dsp::FourLanes{}, right, 1, j, __builtin_shufflevector(p, q, 1, 3, 5, 7));
                    const dsp::Float4 yl = held[j / 4];
                    dsp::Store4(o + 2 * j, __builtin_shufflevector(yl, yr, 0, 4, 1, 5));
                    dsp::Store4(o + 2 * j + 4, __builtin_shufflevector(yl, yr, 2, 6, 3, 7));
                }
            }
            for (; j < n; ++j) {
                o[2 * j] = channel(dsp::OneLane{}, left, 0, j, x[2 * j]);
                if (filtered) filters_.Left.ProcessValue(at[0][0][j]);
                o[2 * j + 1] = channel(dsp::OneLane{}, right, 1, j, x[2 * j + 1]);
                if (filtered) filters_.Right.ProcessValue(at[1][0][j]);
            }
            for (int32_t k = 0; k < kLines; ++k)
                if ((positions_[size_t(k)] += n) >= int32_t(lines_[0][size_t(k)].size())) positions_[size_t(k)] = 0;
            i += n;
        }
    }
    // std::clamp to the line limit, for one sample or four.
    static float Limit(float V) { return std::clamp(V, -efx::kLineLimit, efx::kLineLimit); }
    static dsp::Float4 Limit(dsp::Float4 V)
    {
        constexpr float l = efx::kLineLimit;
        // minps(hi, v) is hi < v ? hi : v and maxps(lo, r) is lo > r ? lo : r: std::clamp's
        // choices, a NaN included.
        return _mm_max_ps(dsp::Float4{-l, -l, -l, -l}, _mm_min_ps(dsp::Float4{l, l, l, l}, V));
    }

    // Left and right, lines 1 to 3.
    std::array<std::array<std::vector<float>, kLines>, 2> lines_;
    std::array<efx::StoreGrowth, kLines> growth_{
        {{lines_[0][0], lines_[1][0]}, {lines_[0][1], lines_[1][1]}, {lines_[0][2], lines_[1][2]}}};
    std::array<int32_t, kLines> positions_{};
    std::array<float, kLines> scale_{1.0f, 2.0f, 4.0f};
    std::array<float, kLines> feedback_{0.5f, 0.5f, 0.5f};
    efx::FilterPair filters_;
    bool filterOn_ = false;
};

} // namespace

namespace efx {
TDSPPLuginX** EchoDelayRizudUdivMain() { return (new TRizudUdivEffect)->GetHandle(); }
} // namespace efx
