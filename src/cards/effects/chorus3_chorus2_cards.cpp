// Chorus3 reads a 100 ms line of the input at three points, each swept by its own sine;
// Chorus2 runs one two-line chorus unit per channel.

#include <array>
#include <atomic>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "dsp/stk_effects.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace chorus3 {

enum : int32_t { kBase = 12, kSpeed = 13, kAmount = 16 };
constexpr int32_t kTaps = 3;
constexpr int32_t kStoreMs = 100;

constexpr efx::ParamRow Rows[] = {
    {10, "Dry Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of input signal to mix into the output"},
    {11, "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0, "Amount of processed signal to mix into the output"},
    {kBase, "BaseDelay", ParamKind::TenthsOfMs, 0, 999, 50, 0, "Modulator Speed"},
    {13, "Mod1Spd", ParamKind::Ratio, 0, 212, 176, 0, "Modulator Speed"},
    {14, "Mod2Spd", ParamKind::Ratio, 0, 212, 176, 0, "Modulator Speed"},
    {15, "Mod3Spd", ParamKind::Ratio, 0, 212, 176, 0, "Modulator Speed"},
    {16, "Mod1Amt", ParamKind::Bipolar, -1000, 1000, 100, 0, "Modulator Amount"},
    {17, "Mod2Amt", ParamKind::Bipolar, -1000, 1000, 100, 0, "Modulator Amount"},
    {18, "Mod3Amt", ParamKind::Bipolar, -1000, 1000, 100, 0, "Modulator Amount"},
};
constexpr efx::ControlRow Controls[] = {
    {11, ControlKind::Knob, CaptionLook::Plain, "Wet", 36, 8},
    {10, ControlKind::Knob, CaptionLook::Plain, "Dry", 36, 54},
    {16, ControlKind::Knob, CaptionLook::Plain, "M1Amt", 36, 100},
    {13, ControlKind::Knob, CaptionLook::Plain, "M1Spd", 36, 146},
    {17, ControlKind::Knob, CaptionLook::Plain, "M2Amt", 36, 192},
    {14, ControlKind::Knob, CaptionLook::Plain, "M2Spd", 36, 238},
    {18, ControlKind::Knob, CaptionLook::Plain, "M3Amt", 36, 284},
    {15, ControlKind::Knob, CaptionLook::Plain, "M3Spd", 36, 330},
    {kBase, ControlKind::Knob, CaptionLook::Plain, "BaseDly", 36, 376},
};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizudUdivDelay> {
    using Base = efx::SinglePanelCard<TRizudUdivDelay>;

public:
    TRizudUdivEffect() : Base({"Chorus3", 80, Rows, Controls})
    {
        efx::SetIdentity(
            *this,
            {"Chorus3", "A chorus with 3 modulated taps into the signal.", 1256, 467, 116, {'C', 'h', 'r', '3'}, 19});
        Phases.fill(0.001f);
        DelayBaseLength = kStoreMs;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        efx::ReserveStore(*this, kStoreMs);
        Counter = -1;
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const auto v = float(GetParameterInt(Index));
        if (Index == kBase) BaseDelay = v * 0.1f;
        if (Index >= kSpeed && Index < kSpeed + kTaps) Speeds[size_t(Index - kSpeed)] = NoteToHz(v - 128.0f) * 0.0001f;
        if (Index >= kAmount && Index < kAmount + kTaps) Amounts[size_t(Index - kAmount)] = v * 0.1f;
    }
    void Process() override
    {
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        const int32_t perMs = Frames();
        if (Counter == -1) Step();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        for (int32_t k = 0; k < perMs; ++k) {
            if (Counter >= perMs) Step();
            ++Counter;
            float wl = 0.0f, wr = 0.0f;
            for (float& at : ReadPositions) {
                const auto i = static_cast<int32_t>(at);
                const float f = at - float(i);
                const int32_t i2 = i + 1 >= n ? 0 : i + 1;
                wl += (1.0f - f) * l[i] + f * l[i2];
                wr += (1.0f - f) * r[i] + f * r[i2];
                at += 1.0f;
                if (at >= float(n)) at = 0.0f;
            }
            const float a = in[2 * k], b = in[2 * k + 1];
            l[DelayPosition] = a;
            r[DelayPosition] = b;
            out[2 * k] = a * DryLevel + wl * WetLevel;
            out[2 * k + 1] = b * DryLevel + wr * WetLevel;
            if (++DelayPosition >= n) DelayPosition = 0;
        }
    }

    // The tap motion, once per millisecond of audio.
    void Step()
    {
        const auto n = float(DelaySize);
        for (size_t t = 0; t < kTaps; ++t) {
            Delays[t] = (std::sin(Phases[t]) + 1.0f) * Amounts[t] + BaseDelay;
            float at = float(DelayPosition) - Delays[t];
            while (at < 0.0f)
                at += n;
            while (at >= n)
                at -= n;
            ReadPositions[t] = at;
            Phases[t] += Speeds[t];
            if (Phases[t] > 100.0f) Phases[t] -= 100.0f;
        }
        Counter = 0;
    }

    std::array<float, kTaps> Amounts{10, 10, 10}, Speeds{}, Phases{}, Delays{}, ReadPositions{};
    float BaseDelay = 5.0f;
    int32_t Counter = -1;
};

} // namespace chorus3

namespace chorus2 {

enum : int32_t { kMix = 10, kDepth = 11, kFrequency = 12 };

constexpr efx::ParamRow Rows[] = {
    {kMix, "Mix", ParamKind::Ratio, 0, 127, 64, 0, "Dry/Wet Mix"},
    {kDepth, "ModGain", ParamKind::Ratio, 0, 127, 5, 0, ""},
    {kFrequency, "ModFrq", ParamKind::NoteFrequency, -128, 60, -72, 0, "Mod Frequency in hertz"},
};
constexpr efx::ControlRow Controls[] = {{kFrequency, ControlKind::Knob, CaptionLook::Plain, "Frq", 36, 16},
                                        {kDepth, ControlKind::Knob, CaptionLook::Plain, "Depth", 36, 64},
                                        {kMix, ControlKind::Knob, CaptionLook::Plain, "Mix", 36, 112}};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"Chorus2", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"Chorus2", "Simple chorus unit", 1248, 467, 116, {'s', 't', 'K', 'C'}, 13});
    }
    // The units go back to their own defaults on a new rate; the card's settings are given
    // again so a rate change does not silently reset them.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        for (TDSPSTK_Chorus* u : {&Left, &Right}) {
            u->SetInfo(Record);
            u->SetEffectMix(mix_);
        }
        changed_.store(true, std::memory_order_release);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == kMix) {
            mix_ = float(GetParameterInt(kMix)) / 127.0f;
            Left.SetEffectMix(mix_);
            Right.SetEffectMix(mix_);
        } else if (Index == kDepth || Index == kFrequency) {
            depth_ = float(GetParameterInt(kDepth)) / 127.0f;
            frequency_ = NoteToHz(float(GetParameterInt(kFrequency)));
            changed_.store(true, std::memory_order_release);
        }
    }
    void Process() override
    {
        if (changed_.exchange(false, std::memory_order_acq_rel))
            for (TDSPSTK_Chorus* u : {&Left, &Right}) {
                u->SetModDepth(depth_);
                u->SetModFrequency(frequency_);
            }
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            Left.InputValue = in[2 * i];
            Right.InputValue = in[2 * i + 1];
            Left.Process();
            Right.Process();
            out[2 * i] = Left.OutputValue;
            out[2 * i + 1] = Right.OutputValue;
        }
    }

    TDSPSTK_Chorus Left, Right;

private:
    float mix_ = 64.0f / 127.0f, depth_ = 5.0f / 127.0f, frequency_ = 0.2f;
    std::atomic<bool> changed_{false};
};

} // namespace chorus2
} // namespace

namespace efx {
TDSPPLuginX** Chorus3RizudUdivMain() { return (new chorus3::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** Chorus2RizudUdivMain() { return (new chorus2::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
