// The Reverb2 card: one recirculating line per channel, read at its write position and at six
// more positions spread over it, with an optional filter inside the loop.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/effects/effect_family.h"
#include "cards/effects/line_reverb.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace reverb2 {

enum : int32_t {
    kDry = 10,
    kWet = 11,
    kUnit = 12,
    kLength = 13,
    kFeedback = 14,
    kFilterOn = 15,
    kFilterType = 16,
    kFirstPos = 20,
};
constexpr int32_t kReads = 6;
constexpr int32_t kMaxLengthMs = 4096;

constexpr efx::ParamRow Rows[] = {
    {kDry, "Dry Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of input signal to mix into the output"},
    {kWet, "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kUnit, "Length Unit", ParamKind::MsTick, 0, 1, 1, 0,
     "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick"},
    {kLength, "Length", ParamKind::Number, 1, 4096, 257, 0,
     "Length of delay buffer . Meaning is variable depending on length unit selection ."},
    {kFeedback, "Feedback", ParamKind::Bipolar, -127, 127, 110, 0, "Feedback amount"},
    {kFilterOn, "Filter On/Off", ParamKind::OffOn, 0, 1, 1, 1, "Filter On/Off"},
    {kFilterType, "Filter Type", ParamKind::FilterType, 0, 50, 0, 0, "Filter type"},
    {17, "Cutoff", ParamKind::KiloHertz, 10, 16384, 522, 0,
     "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {18, "Q", ParamKind::Ratio, 1, 1000, 45, 0, "Filter Resonance or Q"},
    {19, "Bandwidth", ParamKind::Ratio, 1, 1000, 100, 0, "Filter Bandwidth - for bandpass and notch filters"},
    {20, "Pos1", ParamKind::Ratio, 1, 999, 56, 1, ""},
    {21, "Pos2", ParamKind::Ratio, 1, 999, 194, 1, ""},
    {22, "Pos3", ParamKind::Ratio, 1, 999, 356, 1, ""},
    {23, "Pos4", ParamKind::Ratio, 1, 999, 544, 1, ""},
    {24, "Pos5", ParamKind::Ratio, 1, 999, 719, 1, ""},
    {25, "Pos6", ParamKind::Ratio, 1, 999, 925, 1, ""},
};

constexpr efx::ControlRow MainControls[] = {
    {kUnit, ControlKind::ChoiceBox, CaptionLook::Centred, "Unit", 4, 70},
    {kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 36, 8},
    {kFeedback, ControlKind::Knob, CaptionLook::Plain, "Fbk", 36, 52},
    {kWet, ControlKind::Knob, CaptionLook::Plain, "Wet", 36, 96},
    {kDry, ControlKind::Knob, CaptionLook::Plain, "Dry", 36, 140},
    {20, ControlKind::Knob, CaptionLook::Plain, "Pos1", 108, 30},
    {21, ControlKind::Knob, CaptionLook::Plain, "Pos2", 108, 76},
    {22, ControlKind::Knob, CaptionLook::Plain, "Pos3", 108, 122},
    {23, ControlKind::Knob, CaptionLook::Plain, "Pos4", 108, 168},
    {24, ControlKind::Knob, CaptionLook::Plain, "Pos5", 108, 214},
    {25, ControlKind::Knob, CaptionLook::Plain, "Pos6", 108, 260},
};

class TSCReverb2 : public efx::LineReverbCard {
public:
    TSCReverb2() : LineReverbCard({"Reverb2", kUnit, kLength, kFilterOn, kMaxLengthMs, Rows, MainControls})
    {
        cards::SetIdentity(*this, {"Reverb2", "A multi-tap filtered delay line that reverberates.", "rvb2", 1245, 26});
    }
    void ParameterChanged(int32_t Index) override
    {
        LineReverbCard::ParameterChanged(Index);
        if (ApplyLevel(Index) || ApplyLineParameter(Index)) return;
        const float v = GetParameter(Index);
        if (Index == kFeedback) ExtraLevel = v / 127.0f;
        if (Index >= kFirstPos && Index < kFirstPos + kReads) {
            fractions_[size_t(Index - kFirstPos)] = v * 0.001f;
            DelayBuffersChanged = true;
        }
    }
    void AllocateDelayBuffers() override
    {
        LineReverbCard::AllocateDelayBuffers();
        if (!DelayBuffersChanged || DelaySize <= 0) return;
        DelayBuffersChanged = false;
        // Absolute places in the line; a fraction that rounds up to the length wraps to 0.
        for (int32_t k = 0; k < kReads; ++k) {
            const int32_t p = int32_t(std::lround(float(DelaySize) * fractions_[size_t(k)]));
            reads_[size_t(k)] = std::clamp(p, 0, DelaySize) % DelaySize;
        }
    }
    void Process() override
    {
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        if (n <= 0) {
            std::fill_n(out, 2 * Frames(), 0.0f);
            return;
        }
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        int32_t pos = DelayPosition;
        auto& p = reads_;
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            const float a = in[2 * i], b = in[2 * i + 1];
            const float sl = l[pos] + l[p[0]] + l[p[1]] + l[p[2]] + l[p[3]] + l[p[4]] + l[p[5]];
            const float sr = r[pos] + r[p[0]] + r[p[1]] + r[p[2]] + r[p[3]] + r[p[4]] + r[p[5]];
            l[pos] = (l[pos] + a) * ExtraLevel;
            r[pos] = (r[pos] + b) * ExtraLevel;
            out[2 * i] = sl * WetLevel + a * DryLevel;
            out[2 * i + 1] = sr * WetLevel + b * DryLevel;
            if (FilterOn) {
                Filters.Left.ProcessValue(l[pos]);
                Filters.Right.ProcessValue(r[pos]);
            }
            if (++pos >= n) pos = 0;
            for (int32_t& q : p)
                if (++q >= n) q = 0;
        }
        DelayPosition = pos;
    }

private:
    std::array<float, kReads> fractions_{0.056f, 0.194f, 0.356f, 0.544f, 0.719f, 0.925f};
    std::array<int32_t, kReads> reads_{};
};

} // namespace reverb2
} // namespace

namespace efx {
TDSPPLuginX** Reverb2RizudUdivMain() { return (new reverb2::TSCReverb2)->GetHandle(); }
} // namespace efx
