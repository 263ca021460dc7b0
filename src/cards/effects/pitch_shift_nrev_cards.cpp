// PitchShift, PitchShift2 and NRev: one DSP object per channel, the cards only convert their
// parameters and mix.

#include <atomic>
#include <cmath>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/reverb_pair_card.h"
#include "cards/effects/single_panel_card.h"
#include "dsp/pitch_bend.h"
#include "dsp/stk_effects.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// The pair of per-channel objects run over one block, each channel through its own.
template <class Unit> void RunPair(TDSPPLuginX& Card, Unit& Left, Unit& Right, float* Out)
{
    const float* in = Card.InputBlock(0);
    for (int32_t i = 0, n = Card.Frames(); i < n; ++i) {
        Left.InputValue = in[2 * i];
        Right.InputValue = in[2 * i + 1];
        Left.Process();
        Right.Process();
        Out[2 * i] = Left.OutputValue;
        Out[2 * i + 1] = Right.OutputValue;
    }
}

namespace pitchshift {

enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Coarse = 12,
    Fine = 13,
    Frequency = 14,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

constexpr efx::ParamRow Rows[] = {
    {P(Param::DryOut), "Dry Out", ParamKind::Hundredths, 0, 200, 65, 0,
     "Amount of input signal to mix into the output"},
    {P(Param::WetOut), "Wet Out", ParamKind::Hundredths, 0, 200, 65, 0,
     "Amount of processed signal to mix into the output"},
    {P(Param::Coarse), "Coarse tune", ParamKind::Hundredths, -3600, 3600, 0, 0,
     "Number of semi-tones to adjust the input signal by"},
    {P(Param::Fine), "Fine Tune", ParamKind::Cents, -100, 100, 0, 0, "Number of cents to adjust the tuning by ."},
    {P(Param::Frequency), "Frequency", ParamKind::Hertz, 7, 127, 10, 0, "Frequency of the delay tune modulator"},
};
constexpr efx::ControlRow Controls[] = {{P(Param::WetOut), ControlKind::Knob, CaptionLook::Plain, "Wet", 34, 16},
                                        {P(Param::DryOut), ControlKind::Knob, CaptionLook::Plain, "Dry", 34, 64},
                                        {P(Param::Coarse), ControlKind::Knob, CaptionLook::Plain, "Coarse", 34, 112},
                                        {P(Param::Fine), ControlKind::Knob, CaptionLook::Plain, "Fine", 34, 160},
                                        {P(Param::Frequency), ControlKind::Knob, CaptionLook::Plain, "Speed", 34, 208}};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"PitchShift", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"PitchShift",
                                 "Apply PitchShift to a signal . The shift uses the delay modulation method .",
                                 1312,
                                 467,
                                 116,
                                 {'p', 'C', 'H', 's'},
                                 15});
    }
    // The sweep's increment depends on the rate.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        for (TDSPPitchBend1* s : {&Left, &Right}) {
            s->SetInfo(Record);
            s->SetWindowRate(s->WindowRate);
        }
    }
    // Coarse and fine are the shifter's bend and its modulation, in semitones.
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const auto v = float(GetParameterInt(Index));
        for (TDSPPitchBend1* s : {&Left, &Right}) {
            if (Index == P(Param::Coarse)) s->SetBendAmount(v * 0.01f);
            if (Index == P(Param::Fine)) s->SetBendModulation(v * 0.01f);
            if (Index == P(Param::Frequency)) s->SetWindowRate(v);
        }
    }
    void Process() override
    {
        OutputSounding = true;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        RunPair(*this, Left, Right, out);
        for (int32_t i = 0, n = 2 * Frames(); i < n; ++i)
            out[i] = in[i] * DryLevel + out[i] * WetLevel;
    }

    TDSPPitchBend1 Left, Right;
};

} // namespace pitchshift

namespace pitchshift2 {

enum class Param : int32_t {
    Mix = 10,
    Coarse = 11,
    Fine = 12,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

constexpr efx::ParamRow Rows[] = {
    {P(Param::Mix), "Mix", ParamKind::Ratio, 0, 127, 64, 0, "Dry/Wet Mix"},
    {P(Param::Coarse), "Coarse", ParamKind::BendRange, -36, 36, 0, 0, "Number of semitones to shift by"},
    {P(Param::Fine), "Fine", ParamKind::Cents, -100, 100, 0, 0, "Number of cents to add to coarse amt."},
};
constexpr efx::ControlRow Controls[] = {{P(Param::Coarse), ControlKind::Knob, CaptionLook::Plain, "Coarse", 34, 16},
                                        {P(Param::Fine), ControlKind::Knob, CaptionLook::Plain, "Fine", 34, 64},
                                        {P(Param::Mix), ControlKind::Knob, CaptionLook::Plain, "Dry/Wet", 34, 112}};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"PitchShift2", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"PitchShift2", "Simple pitch shift unit", 1249, 467, 116, {'s', 't', 'K', 'P'}, 13});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        Left.SetInfo(Record);
        Right.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == P(Param::Mix)) {
            const float mix = float(GetParameterInt(P(Param::Mix))) / 127.0f;
            Left.SetEffectMix(mix);
            Right.SetEffectMix(mix);
        } else if (Index == P(Param::Coarse) || Index == P(Param::Fine)) {
            const float semis =
                float(GetParameterInt(P(Param::Coarse))) + float(GetParameterInt(P(Param::Fine))) * 0.01f;
            ratio_.store(float(std::exp2(double(semis) / 12.0)), std::memory_order_relaxed);
            changed_.store(true, std::memory_order_release);
        }
    }
    void Process() override
    {
        if (changed_.exchange(false, std::memory_order_acq_rel)) {
            const float ratio = ratio_.load(std::memory_order_relaxed);
            Left.SetShift(ratio);
            Right.SetShift(ratio);
        }
        RunPair(*this, Left, Right, OutputBlock(0));
    }

    TDSPSTK_PitShift Left, Right;

private:
    std::atomic<float> ratio_{1.0f};
    std::atomic<bool> changed_{false};
};

} // namespace pitchshift2

namespace nrev {

using Card = efx::ReverbPairCard<TRizududivFX, TDSPSTK_NRev>;

constexpr efx::ParamRow Rows[] = {
    {Card::kMix, "Mix", ParamKind::Ratio, 0, 127, 64, 0, "Dry/Wet Mix"},
    {Card::kTime, "RTime", ParamKind::Milliseconds, 5, 5124, 512, 0, "Reverb time in milliseconds"},
};
constexpr efx::ControlRow Controls[] = {{Card::kTime, ControlKind::Knob, CaptionLook::Plain, "Time", 36, 8},
                                        {Card::kMix, ControlKind::Knob, CaptionLook::Plain, "Mix", 36, 52}};

class TRizudUdivEffect : public Card {
public:
    TRizudUdivEffect() : Card({"NRev", 80, Rows, Controls})
    {
        efx::SetIdentity(*this,
                         {"NRev",
                          "Reverberator class of the Synthesis ToolKit, derived from a classic reverberation function.",
                          1212,
                          467,
                          116,
                          {'s', 't', 'K', 'R'},
                          12,
                          1,
                          efx::kStkCredit});
    }
};

} // namespace nrev
} // namespace

namespace efx {
TDSPPLuginX** PitchShiftRizudUdivMain() { return (new pitchshift::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** PitchShift2RizudUdivMain() { return (new pitchshift2::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** NRevRizudUdivMain() { return (new nrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
