// The FreeVerb card: a reverb engine per channel (the right one longer by the stereo spread),
// an optional resonant input filter and a damped feedback from each engine's output back in.

#include <algorithm>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "dsp/freeverb.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;
namespace freeverb {

// The indexes run from 10 to 21 and are shared by Rows, both control tables and the switch in
// ParameterChanged, so a new parameter needs a number of its own here.
enum : int32_t {
    kDry = 10,
    kWet = 11,
    kRoom = 12,
    kDamp = 13,
    kFreeze = 14,
    kSpread = 15,
    kFeedback = 16,
    kFeedbackDamp = 17,
    kFilterOn = 18,
    kFilterType = 19,
    kCutoff = 20,
    kQ = 21,
};

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kDry, .Name = "Dry Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    // The eight combs sum without an input scale, some 10 dB over the dry signal: the default wet
    // mix sits the reverb at the dry level.
    {.Index = kWet, .Name = "Wet Out", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 20, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = kRoom, .Name = "Roomsize", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 638, .Randomizable = 0, .Hint = ""},
    {.Index = kDamp, .Name = "Damp", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 67, .Randomizable = 0, .Hint = ""},
    {.Index = kFreeze, .Name = "Freeze", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Freezes the reverberation"},
    {.Index = kSpread, .Name = "StSpread", .Kind = ParamKind::Number, .Min = 0, .Max = 512, .Default = 23, .Randomizable = 0, .Hint = "Length difference of right channel reverberation times"},
    {.Index = kFeedback, .Name = "Feedback", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "ReverbOut->ReverbIn"},
    {.Index = kFeedbackDamp, .Name = "FbkDamp", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Feedback signal high frequency damping."},
    {.Index = kFilterOn, .Name = "Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Turn filter on/off"},
    {.Index = kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Filtertype"},
    {.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 522, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = kQ, .Name = "Q", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1300, .Default = 100, .Randomizable = 0, .Hint = "Resonance"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow MainControls[] = {
    {.Index = kFreeze, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Freeze", .Top = 4, .Left = 110},
    {.Index = kWet, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 40, .Left = 16},
    {.Index = kDry, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 40, .Left = 62},
    {.Index = kRoom, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Room", .Top = 40, .Left = 108},
    {.Index = kDamp, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Damp", .Top = 40, .Left = 154},
    {.Index = kSpread, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Spread", .Top = 40, .Left = 200},
    {.Index = kFeedback, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 40, .Left = 246},
};
// clang-format on

// "C" on the filter panel is bound to FbkDamp; the cutoff has no control.
// clang-format off
constexpr efx::ControlRow FilterControls[] = {
    {.Index = kFilterOn, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Power", .Top = 24, .Left = 66},
    {.Index = kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 48, .Left = 66},
    {.Index = kFeedbackDamp, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
};
// clang-format on

struct Biquad {
    // The last two inputs and outputs of one channel. The coefficients sit in the card, so both
    // channels share them but keep separate histories.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Changes to the engines, the filter or the damping just raise a pending flag. Process starts with
// AllocateDelayBuffers, which turns the flags into settings and coefficients once per block,
// however many changes came in between.
class TSCReverb3 : public efx::EffectCard<TRizududivReverb> {
public:
    TSCReverb3()
    {
        efx::SetIdentity(*this,
                         {"FreeVerb",
                          "Schroeder/Moorer reverb model. Use the filter to filter the sound before reverberation.",
                          1270,
                          540,
                          130,
                          {'f', 'r', 'V', 'b'},
                          22,
                          1,
                          "Schroeder/Moorer reverb model"});
    }

    void SetInfo(TDSPRateInfo& Record) override
    {
        efx::EffectCard<TRizududivReverb>::SetInfo(Record);
        left_.SetInfo(Record);
        right_.SetInfo(Record);
    }
    void CreatePanels() override
    {
        efx::EffectCard<TRizududivReverb>::CreatePanels();
        AddMainPanel("FreeVerb");
        // LayoutPanels and DeclareParameters use the index returned here, so the panels have to be
        // created before either runs; until then filterPanel_ is -1.
        filterPanel_ = AddInnerPanel("Filter");
    }
    void LayoutPanels() override
    {
        efx::EffectCard<TRizududivReverb>::LayoutPanels();
        PlaceMainPanel(92);
        PlaceInnerPanel(filterPanel_, 248, 246, 80);
    }
    void DeclareParameters() override
    {
        efx::EffectCard<TRizududivReverb>::DeclareParameters();
        efx::DeclareRows(*this, Rows);
        efx::PlaceControls(*this, MainPanel, MainControls);
        efx::PlaceControls(*this, filterPanel_, FilterControls);
    }
    void ParameterChanged(int32_t Index) override
    {
        efx::EffectCard<TRizududivReverb>::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        switch (Index) {
        case kRoom:
        case kDamp:
        case kFreeze:
        case kSpread:
            DelayReallocPending = true;
            break;
        case kFeedback:
            // The parameter's 1000 becomes 1, then a hundredth of that. A setting of 500 gives
            // 0.005 and the ends give 0.01 and -0.01; a negative value feeds the output back
            // inverted.
            ExtraLevel = GetParameter(Index) * 0.001f * 0.01f;
            break;
        case kFeedbackDamp:
            dampPending_ = true;
            break;
        case kFilterOn:
            filterOn_ = GetParameterInt(Index) == 1;
            break;
        case kFilterType:
        case kCutoff:
        case kQ:
            filterPending_ = true;
            break;
        default:
            break;
        }
    }

    // Never the base's store: the engines' settings, the filter and the feedback damping.
    void AllocateDelayBuffers() override
    {
        if (DelayReallocPending) {
            DelayReallocPending = false;
            const float room = float(GetParameterInt(kRoom)) * 0.001f;
            const float damp = float(GetParameterInt(kDamp)) * 0.001f;
            const float freeze = float(GetParameterInt(kFreeze));
            for (TDSPFreeverb* e : {&left_, &right_}) {
                if (e == &right_) e->SpreadOffset = GetParameterInt(kSpread);
                e->SetDamp(damp);
                e->SetRoomSize(room);
                e->SetMode(freeze);
            }
            // The lengths have to follow the SpreadOffset just stored. The left engine's offset
            // isn't changed here, so its lengths stay as they are.
            right_.SetBufferLengths();
        }
        if (filterPending_) {
            filterPending_ = false;
            ComputeFilter();
        }
        if (dampPending_) {
            dampPending_ = false;
            // The weights of a one-pole smoother add up to 1, so a steady signal passes at full
            // level. The default 100 gives 0.1 for the new sample and 0.9 for the old state; 1000
            // smooths nothing, and 0 holds the state where it is.
            fa_ = float(GetParameterInt(kFeedbackDamp)) * 0.001f;
            fb_ = 1.0f - fa_;
        }
    }

    void Process() override
    {
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // The engines' outputs come ahead of their inputs, so the feedback from each output into
        // the next input runs as a plain loop between the two.
        for (int32_t start = 0, n = Frames(); start < n; start += TDSPFreeverb::kMaxAhead) {
            // wet_ and input_ hold kMaxAhead frames per channel, so a chunk may not be longer. If
            // kMaxAhead were 16, 40 frames would run as 16, 16 and 8.
            const int32_t m = std::min(TDSPFreeverb::kMaxAhead, n - start);
            // This fills wet_ before the loop reads it. The AddInput calls must follow with the
            // same m, so that each engine takes in as many frames as it gave out.
            TDSPFreeverb::RenderAheadPair(left_, wet_[0], right_, wet_[1], m);
            // Both channels in one loop, so their feedback recurrences overlap.
            const float* x = in + 2 * start;
            float* y = out + 2 * start;
            // The copies carry the recurrence through the chunk and are written back after it, so
            // the smoothing runs on across chunk and block borders.
            float state[2] = {feedbackState_[0], feedbackState_[1]};
            for (int32_t i = 0; i < m; ++i)
                for (int32_t c = 0; c < 2; ++c) {
                    // Both values are read before y is written, so the loop also works if input
                    // and output are one buffer. Frame 3 of the right channel is at 2 * 3 + 1 = 7.
                    const float e = wet_[c][i], v = x[2 * i + c];
                    // state is used before its update below, so the feedback in frame i stems from
                    // outputs up to frame i - 1. The filter acts on the engine's input alone; the
                    // dry part of the mix is the unfiltered v.
                    input_[c][i] = state[c] * ExtraLevel + Filtered(filter_[c], v);
                    y[2 * i + c] = e * WetLevel + v * DryLevel;
                    state[c] = fa_ * e + fb_ * state[c];
                }
            feedbackState_[0] = state[0];
            feedbackState_[1] = state[1];
            left_.AddInput(input_[0], m);
            right_.AddInput(input_[1], m);
        }
    }

private:
    float Filtered(Biquad& s, float x) const
    {
        if (!filterOn_) return x;
        // The a coefficients weight the inputs and the b ones the earlier outputs, which are
        // subtracted. Below, the older values are shifted before the newer ones are stored, or x2
        // and y2 would lose theirs.
        const float y = a1_ * x + a2_ * s.x1 + a3_ * s.x2 - b1_ * s.y1 - b2_ * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    void ComputeFilter()
    {
        const float cutoff = GetParameter(kCutoff);
        const int32_t type = GetParameterInt(kFilterType);
        // r is the damping and falls as Q rises: 1 gives 1.299, the default 100 gives 1.2 and 1300
        // gives 0. A smaller r makes a sharper peak at the cutoff.
        const float r = 1.3f - float(GetParameterInt(kQ)) * 0.001f;
        const int32_t rate = Info->SampleRate;
        const float nyq = float(rate / 2);
        constexpr float kPi = 3.1415927f;
        if (type == 0) {
            // Low-pass: the cutoff is mirrored below half the rate, then limited.
            const float hi = nyq - 20.0f * float(Info->SamplesPerMs);
            // As tan(pi/2 - w) is 1 / tan(w), mirroring yields the cotangent that the low-pass
            // needs. The limits act on the mirrored value: at a rate of 22050, a cutoff of 16384
            // gives 11025 - 16384 = -5359, raised to 50. A cutoff below 20 * SamplesPerMs acts
            // like one of 20 * SamplesPerMs.
            const float x = std::max(50.0f, std::min(nyq - cutoff, hi));
            const float c = std::tan(kPi * x / float(rate));
            a1_ = 1.0f / (1.0f + r * c + c * c);
            // The inputs are weighted 1, 2, 1. Their sum, 4 * a1_, equals 1 + b1_ + b2_, so a
            // steady signal keeps its level.
            a2_ = 2.0f * a1_;
            a3_ = a1_;
            b1_ = 2.0f * (1.0f - c * c) * a1_;
            b2_ = (1.0f - r * c + c * c) * a1_;
        } else {
            // The high-pass takes the tangent itself, so nothing is mirrored. std::clamp requires
            // ordered bounds, so nyq must be at least 25.
            const float x = std::clamp(cutoff, 25.0f, nyq);
            const float c = std::tan(kPi * x / float(rate));
            a1_ = 1.0f / (1.0f + r * c + c * c);
            // The weights 1, -2, 1 add up to 0, which removes a steady signal, while one
            // alternating at half the rate keeps its level.
            a2_ = -2.0f * a1_;
            a3_ = a1_;
            b1_ = 2.0f * (c * c - 1.0f) * a1_;
            b2_ = (1.0f - r * c + c * c) * a1_;
        }
    }

    TDSPFreeverb left_, right_;
    float wet_[2][TDSPFreeverb::kMaxAhead] = {};
    float input_[2][TDSPFreeverb::kMaxAhead] = {};
    float feedbackState_[2] = {0, 0};
    Biquad filter_[2];
    float a1_ = 0, a2_ = 0, a3_ = 0, b1_ = 0, b2_ = 0;
    float fa_ = 0, fb_ = 0;
    bool filterOn_ = false;
    bool filterPending_ = false;
    bool dampPending_ = false;
    int32_t filterPanel_ = -1;
};

} // namespace freeverb
} // namespace

// The card is made with new and only its handle leaves this function; nothing here deletes it.
TDSPPLuginX** efx::FreeverbRizudUdivMain() { return (new freeverb::TSCReverb3)->GetHandle(); }
