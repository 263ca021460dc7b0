// EchoDelay: three lines per channel feeding each other; lines 2 and 3 are scaled copies of line
// 1's length, each with its own feedback, and a filter sits in line 1's loop. The card keeps its
// own six lines instead of the delay base's store.

#include <algorithm>
#include <array>
#include <vector>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/filter_pair.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

enum : int32_t {
    kUnit = 12,
    kLength = 13,
    kScale2 = 14,
    kScale3 = 15,
    kFeedback = 16,
    kFeedback2 = 17,
    kFeedback3 = 18,
    kFilterOn = 19,
    kFilterType = 20
};
// No line grows beyond this many milliseconds, whatever the length, unit, tempo and scale ask.
constexpr int32_t kMaxLineMs = 4096;
constexpr const char* kFeedbackHint = "Feedback amount";

constexpr efx::ParamRow Rows[] = {
    {10, "Dry Out", ParamKind::Bipolar, -200, 200, 35, 0, "Amount of input signal to mix into the output"},
    {11, "Wet Out", ParamKind::Bipolar, -200, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kUnit, "Length Unit", ParamKind::MsTick, 0, 1, 1, 0,
     "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {kLength, "Length", ParamKind::Number, 1, 4096, 90, 0,
     "Length of delay buffer . Meaning is variable depending on length unit selection ."},
    {kScale2, "Scale2", ParamKind::Hundredths, 10, 1000, 200, 0, "Length factor for delay2"},
    {kScale3, "Scale3", ParamKind::Hundredths, 10, 1000, 400, 0, "Length factor for delay3"},
    {kFeedback, "Feedback", ParamKind::Bipolar, -127, 127, 64, 0, kFeedbackHint},
    {kFeedback2, "Fbk2", ParamKind::Bipolar, -127, 127, 64, 0, kFeedbackHint},
    {kFeedback3, "Fbk3", ParamKind::Bipolar, -127, 127, 64, 0, kFeedbackHint},
    {kFilterOn, "Filter", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {kFilterType, "Filter Type", ParamKind::FilterType, 0, 50, 0, 1, "Filter type"},
    {21, "Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, 1,
     "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {22, "Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q"},
    {23, "Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Bandwidth - for bandpass and notch filters"},
};
constexpr efx::ControlRow Controls[] = {
    {kUnit, 25, 36, "Len Unit", 4, 70}, {kLength, 1, 0, "Len", 36, 8},       {kFeedback, 1, 0, "Fbk", 36, 52},
    {11, 1, 0, "Wet", 36, 96},          {10, 1, 0, "Dry", 36, 140},          {kScale2, 1, 0, "Scale2", 102, 8},
    {kScale3, 1, 0, "Scale3", 102, 52}, {kFeedback2, 1, 0, "Fbk2", 102, 96}, {kFeedback3, 1, 0, "Fbk3", 102, 140},
};
constexpr efx::ControlRow FilterControls[] = {
    {kFilterOn, 25, 34, "Filter Power", 24, 66},
    {kFilterType, 25, 34, "Filter Type", 48, 66},
    {21, 1, 0, "C", 26, 144},
    {22, 1, 0, "Q", 26, 190},
    {23, 1, 0, "B", 26, 236},
};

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
        case kUnit:
        case kLength:
        case kScale2:
        case kScale3:
            EffectTempoChanged();
            break;
        case kFeedback:
            ExtraLevel = v / 127.0f;
            break;
        case kFeedback2:
        case kFeedback3:
            feedback_[size_t(Index - kFeedback)] = v / 127.0f;
            break;
        case kFilterOn:
            filterOn_ = v > 0;
            break;
        default:
            filters_.Apply(Index, kFilterType, v);
            break;
        }
    }
    void EffectTempoChanged() override
    {
        scale_[1] = GetParameter(kScale2) * 0.01f;
        scale_[2] = GetParameter(kScale3) * 0.01f;
        DelayRequestedSize = efx::BoundedLength(*this, kLength, kUnit, kMaxLineMs);
        DelayReallocPending = true;
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        static constexpr int32_t kLengths[] = {kLength};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, kUnit, kLengths);
    }
    // Resizes within the memory set aside at SetInfo; a line whose length changed starts silent.
    void AllocateDelayBuffers() override
    {
        if (!DelayReallocPending) return;
        DelayReallocPending = false;
        const int32_t most = kMaxLineMs * Info->SamplesPerMs;
        for (int32_t k = 0; k < kLines; ++k) {
            const int32_t want = k == 0 ? DelayRequestedSize : FastRound(float(DelayRequestedSize) * scale_[size_t(k)]);
            const int32_t n = std::clamp(want, 1, std::max(most, 1));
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
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                float& a = lines_[size_t(c)][0][size_t(positions_[0])];
                float& b = lines_[size_t(c)][1][size_t(positions_[1])];
                float& d = lines_[size_t(c)][2][size_t(positions_[2])];
                const float x = in[2 * i + c];
                const float y = (a + b + d) * WetLevel;
                b = a - b;
                // The right channel takes its input inverted and mirrors two signs, so equal
                // inputs leave different outputs.
                if (c == 0) {
                    d = -0.5f * (b + d + a);
                    b = 0.5f * (b + d);
                    a = d + x + 0.25f * a;
                } else {
                    d = 0.5f * (b + d - a);
                    b = 0.5f * (b - d);
                    a = d - x + 0.25f * a;
                }
                out[2 * i + c] = y + x * DryLevel;
                // The three cross-fed lines can run away at high feedbacks.
                a = std::clamp(a * ExtraLevel, -efx::kLineLimit, efx::kLineLimit);
                b = std::clamp(b * feedback_[1], -efx::kLineLimit, efx::kLineLimit);
                d = std::clamp(-d * feedback_[2], -efx::kLineLimit, efx::kLineLimit);
                if (filterOn_) (c == 0 ? filters_.Left : filters_.Right).ProcessValue(a);
            }
            for (int32_t k = 0; k < kLines; ++k)
                if (++positions_[size_t(k)] >= int32_t(lines_[0][size_t(k)].size())) positions_[size_t(k)] = 0;
        }
        OutputSounding = true;
    }

private:
    // Left and right, lines 1 to 3.
    std::array<std::array<std::vector<float>, kLines>, 2> lines_;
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
