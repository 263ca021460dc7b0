// The AnalogFilter card: an unstable four-stage low-pass per channel, integrated sample by
// sample with fourth-order Runge-Kutta, with a level-dependent asymmetric resonance feedback.
// Every intermediate stays in single precision; the sound depends on it.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace analogfilter {

// ParameterChanged's last test relies on the order of these numbers as well as their values:
// renumbering a parameter can move it across the limit of 17.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Cutoff = 12,
    Q = 13,
    BounceFrequency = 14,
    BounceAmount = 15,
    AssymmetryAmount = 16,
    AssymmetrySeparation = 17,
    Tone1 = 18,
    Tone2 = 19,
    Tone3 = 20,
    Clip = 21,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::Ratio, .Min = 1, .Max = 4096, .Default = 4096, .Randomizable = 0, .Hint = "Cutoff amount"},
    {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 4096, .Default = 1, .Randomizable = 0, .Hint = "Q or Resonance"},
    {.Index = P(Param::BounceFrequency), .Name = "Bounce Frequency", .Kind = ParamKind::Ratio, .Min = 1, .Max = 127, .Default = 48, .Randomizable = 0, .Hint = "Bounce Frequency - Don't go to low with this !"},
    {.Index = P(Param::BounceAmount), .Name = "Bounce Amount", .Kind = ParamKind::Ratio, .Min = 1, .Max = 127, .Default = 19, .Randomizable = 0, .Hint = "Bounce Amount - High for smoother sound"},
    {.Index = P(Param::AssymmetryAmount), .Name = "Assymmetry Amount", .Kind = ParamKind::Ratio, .Min = 1, .Max = 127, .Default = 1, .Randomizable = 0, .Hint = "Assymmetry - How much assymetry to use"},
    {.Index = P(Param::AssymmetrySeparation), .Name = "Assymmetry Separation", .Kind = ParamKind::Ratio, .Min = 1, .Max = 127, .Default = 1, .Randomizable = 0, .Hint = "Assymmetry Separation - Makes the sound of the resonance smoother"},
    {.Index = P(Param::Tone1), .Name = "Tone1", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 600, .Default = 300, .Randomizable = 0, .Hint = "Tone1"},
    {.Index = P(Param::Tone2), .Name = "Tone2", .Kind = ParamKind::Hundredths, .Min = 275, .Max = 3000, .Default = 600, .Randomizable = 0, .Hint = "Tone2"},
    {.Index = P(Param::Tone3), .Name = "Tone3", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "Tone3"},
    {.Index = P(Param::Clip), .Name = "Clip", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 2000, .Default = 990, .Randomizable = 0, .Hint = "Clip"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 34, .Left = 8},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 34, .Left = 56},
    {.Index = P(Param::Cutoff), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 34, .Left = 104},
    {.Index = P(Param::Q), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 34, .Left = 152},
    {.Index = P(Param::BounceFrequency), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Bounce", .Top = 34, .Left = 200},
    {.Index = P(Param::BounceAmount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Bounce*", .Top = 34, .Left = 248},
    {.Index = P(Param::AssymmetryAmount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q-Assym", .Top = 34, .Left = 296},
    {.Index = P(Param::AssymmetrySeparation), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q-Sep", .Top = 34, .Left = 344},
    {.Index = P(Param::Tone1), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tone1", .Top = 34, .Left = 392},
    {.Index = P(Param::Tone2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tone2", .Top = 34, .Left = 440},
    {.Index = P(Param::Tone3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tone3", .Top = 34, .Left = 488},
    {.Index = P(Param::Clip), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Clip", .Top = 34, .Left = 536},
};
// clang-format on

struct Channel {
    float S1 = 0, S2 = 0, S3 = 0, S4 = 0;
};

// One Runge-Kutta step of dy/dt = (W (In - y) + Drive) x 0.001 with the step H.
inline float Step(float W, float In, float Y, float Drive, float H)
{
    // The slopes carry the 0.001 already and the probes use them unscaled; H weights just the
    // final sum. At 1/6 it gives the usual Runge-Kutta average, so four equal slopes k move Y by
    // k; at 1/2.75 they move it by about 2.18 k.
    const float k1 = (W * (In - Y) + Drive) * 0.001f;
    const float k2 = (W * (In - (Y + 0.5f * k1)) + Drive) * 0.001f;
    const float k3 = (W * (In - (Y + 0.5f * k2)) + Drive) * 0.001f;
    const float k4 = (W * (In - (Y + k3)) + Drive) * 0.001f;
    return Y + (k1 + 2.0f * k2 + 2.0f * k3 + k4) * H;
}

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"AnalogFilter", 80, Rows, Controls})
    {
        ResetState();
        efx::SetIdentity(*this, {"AnalogFilter",
                                 "Unstable Analog Filter for distortion. Best with synth bass.",
                                 1046,
                                 577,
                                 116,
                                 {'r', 'k', 'f', 'l'},
                                 22,
                                 2});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        ResetState();
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Index) {
        case P(Param::Cutoff):
            c_ = v / 256.0f;
            break;
        case P(Param::Q):
            q_ = v / 2048.0f;
            break;
        case P(Param::BounceFrequency):
            // Stored unscaled: Process divides it by 12 and lets d_ glide there, so a turn of the
            // knob makes no sudden jump in the sound.
            bounceTarget_ = v;
            break;
        case P(Param::BounceAmount):
            b_ = v / 8.0f;
            break;
        case P(Param::AssymmetryAmount):
            a_ = v / 64.0f;
            break;
        case P(Param::AssymmetrySeparation):
            s_ = v / 64.0f;
            break;
        case P(Param::Tone1):
            t1_ = v * 0.01f;
            break;
        case P(Param::Tone2):
            // This becomes the weight H in Step. The default 600 gives 1/6, and the row's minimum
            // of 275 keeps the divisor at 2.75 or more, away from zero.
            h_ = 1.0f / (v * 0.01f);
            break;
        case P(Param::Tone3):
            t3_ = v;
            break;
        case P(Param::Clip):
            clip_ = v * 0.001f;
            break;
        default:
            return;
        }
        // Recompute reads c_ and q_, so Cutoff and Q must clear the flag; 14 to 17 clear it too
        // and merely get the same results again. Process reads the tone and clip values directly.
        if (Index <= 17) valid_ = false;
    }
    void Process() override
    {
        OutputSounding = true;
        if (!valid_) Recompute();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        float sum = 0;
        for (int32_t i = 0; i < 2 * n; i += 2)
            sum += (std::fabs(in[i]) + std::fabs(in[i + 1])) * 0.5f;
        // Mean of the rectified input, with the previous level counted as one extra sample. For 64
        // frames at a steady 0.5 the sum is 32: the first block gives 0.5, the next 32.5/64, about
        // 0.508. An empty block skips the division and counts as silence.
        level_ = n > 0 ? (level_ + sum) / float(n) : 0.0f;
        // The test looks at the input alone, so a resonance still ringing is cut when the input
        // falls quiet. The first quiet block after sound clears the state and writes zeros; those
        // after it return without touching out.
        if (level_ < 0.00001f) {
            if (!silent_) {
                ResetState();
                std::fill_n(out, 2 * n, 0.0f);
            }
            silent_ = true;
            return;
        }
        silent_ = false;
        const float l = std::min(level_, 1.0f);
        // Louder input means more resonance: near silence leaves 1% of r_, a level of 1 or more
        // the whole. With Q at 1, r_ equals rMin_ and the gain stays at that floor whatever the
        // level.
        const float gain = std::max(r_ * (l * 0.99f + 0.01f), rMin_);
        const float target = bounceTarget_ / 12.0f;
        // Everything the frames use in locals: the output cannot alias it, so nothing is
        // reloaded after each store.
        const Constants k{w_, h_, a_, t1_, s_, t3_, b_, clip_, WetLevel, DryLevel};
        Channel st[2] = {left_, right_};
        float d = d_;
        for (int32_t i = 0; i < n; ++i) {
            // From the starting 12 to the default target of 48/12 = 4 this takes about 16000
            // frames. Unless a step lands exactly on the target, d then keeps swinging around it
            // within about one step.
            if (d != target) d += d < target ? 0.0005f : -0.0005f;
            Frame(k, st, d, gain, in + 2 * i, out + 2 * i);
        }
        d_ = d;
        left_ = st[0];
        right_ = st[1];
    }

private:
    struct Constants {
        // Process fills this by position and the members share one type, so the order here and in
        // its initializer must change together.
        float W, H, A, T1, S, T3, B, Clip, Wet, Dry;
    };
    // Both channels side by side: each chain of stages is one long dependency, so the two
    // channels' chains interleave.
    static void Frame(const Constants& K, Channel* St, float D, float Gain, const float* In, float* Out)
    {
        float g[2], f[2];
        // Divisor of the feedback, from the previous frame's S4. With A = 1, T1 = 3 and S = 1, an
        // S4 of 0.5 gives about 1.22 and -0.5 about 5.48, so positive swings feed back far more
        // strongly than negative ones.
        for (int c = 0; c < 2; ++c)
            f[c] = K.A * std::exp(-St[c].S4 * K.T1 * K.S) + 1.0f;
        for (int c = 0; c < 2; ++c) {
            Channel& C = St[c];
            // The dry path takes the clamped sample as well, so Clip limits both.
            g[c] = std::clamp(In[c], -K.Clip, K.Clip);
            f[c] = Gain * C.S4 / f[c];
            // The order of the steps matters: stages 2 to 4 take the value their predecessor has
            // just produced in this frame. The feedback enters stage 1 as a negative drive.
            C.S1 = Step(K.W, g[c], C.S1, -f[c], K.H);
            C.S2 = Step(K.W, C.S1, C.S2, 0.0f, K.H);
            // S4 is still the previous frame's, as its own step comes last. The odd power keeps
            // e's sign, opposite to S4, and grows steeply: with D = 4, an S4 of 1 gives -0.4 and a
            // fifth power near -0.01, an S4 of 5 gives -2 and -32.
            const float e = C.S4 * -0.1f * D;
            const float e2 = e * e;
            const float p = (e2 * e2 * e + C.S2) * K.T3 * K.B;
            C.S3 = Step(K.W, C.S2, C.S3, p, K.H);
            C.S4 = Step(K.W, C.S3, C.S4, 0.0f, K.H);
            Out[c] = K.Wet * C.S4 + g[c] * K.Dry;
        }
    }
    void Recompute()
    {
        const float k = 12.0f * c_;
        const float kp = std::pow(k, 1.2f);
        r_ = kp * q_ * 0.1f;
        // 0.00048828125 is 1/2048, the value of q_ at Q = 1, so the floor is the resonance of the
        // lowest Q.
        rMin_ = kp * 0.1f * 0.00048828125f;
        // Scaled against 44100, so a higher rate moves less per sample: at Cutoff 4096, k is 192
        // and w_ is 24 at 44100 but 12 at 88200.
        w_ = k / 8.0f / float(Info->SampleRate) * 44100.0f;
        valid_ = true;
    }
    // Leaves d_ and the derived coefficients alone, so a glide under way goes on from where it
    // stood.
    void ResetState()
    {
        level_ = 0;
        silent_ = true;
        left_ = right_ = {};
    }

    float c_ = 12.0f, q_ = 0.001f, bounceTarget_ = 48, b_ = 12.0f, a_ = 0.001f, s_ = 0.001f, t1_ = 3.0f,
          h_ = 1.0f / 6.0f, t3_ = 1000, clip_ = 0.99f;
    float r_ = 0, rMin_ = 0, w_ = 0;
    bool valid_ = false;
    // Starts above the highest target, 127/12 or about 10.6, so a new card first glides downwards.
    float d_ = 12.0f;
    float level_ = 0;
    bool silent_ = true;
    Channel left_, right_;
};

} // namespace analogfilter
} // namespace

namespace efx {
TDSPPLuginX** AnalogFilterRizudUdivMain() { return (new analogfilter::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
