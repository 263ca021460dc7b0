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
    // Blocks are interleaved, left in the even places and right in the odd: frame 3 uses samples 6
    // and 7. Each object is given one sample and run once per frame, because it carries state from
    // one frame to the next. Unit needs no common base class, just InputValue, OutputValue and
    // Process.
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

// These indexes tie the rows, the knobs and ParameterChanged together. They belong to this card
// alone: index 11 is the wet level here but the coarse tuning in pitchshift2.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Coarse = 12,
    Fine = 13,
    Frequency = 14,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Coarse), .Name = "Coarse tune", .Kind = ParamKind::Hundredths, .Min = -3600, .Max = 3600, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones to adjust the input signal by"},
    {.Index = P(Param::Fine), .Name = "Fine Tune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Number of cents to adjust the tuning by ."},
    {.Index = P(Param::Frequency), .Name = "Frequency", .Kind = ParamKind::Hertz, .Min = 7, .Max = 127, .Default = 10, .Randomizable = 0, .Hint = "Frequency of the delay tune modulator"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {{.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 34, .Left = 16},
                                        {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 34, .Left = 64},
                                        {.Index = P(Param::Coarse), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Coarse", .Top = 34, .Left = 112},
                                        {.Index = P(Param::Fine), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fine", .Top = 34, .Left = 160},
                                        {.Index = P(Param::Frequency), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Speed", .Top = 34, .Left = 208}};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    // Nothing is set on the shifters here; their bend, modulation and rate arrive through
    // ParameterChanged.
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
            // Giving the shifter its own current rate looks idle but makes it work out the
            // increment again, without changing the user's setting. It has to follow SetInfo, or
            // the increment would still be based on the old sample rate.
            s->SetWindowRate(s->WindowRate);
        }
    }
    // Coarse and fine are the shifter's bend and its modulation, in semitones.
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // The dry and wet levels end here; the shifters have no part in them, as Process does the
        // mixing.
        if (ApplyLevel(Index)) return;
        const auto v = float(GetParameterInt(Index));
        for (TDSPPitchBend1* s : {&Left, &Right}) {
            // Coarse is held in hundredths of a semitone, so 1250 means 12.5 and the limits of
            // 3600 mean 36 semitones either way. Fine is in cents and uses the same factor: 50
            // gives 0.5. Frequency below is passed on unscaled. Both shifters get the same value,
            // which keeps the two channels at the same pitch.
            if (Index == P(Param::Coarse)) s->SetBendAmount(v * 0.01f);
            if (Index == P(Param::Fine)) s->SetBendModulation(v * 0.01f);
            if (Index == P(Param::Frequency)) s->SetWindowRate(v);
        }
    }
    void Process() override
    {
        // Set without looking at ProducedSignal: the shifters run on through blocks without input,
        // so what they still hold can be heard.
        OutputSounding = true;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        // After this call out holds the shifted signal alone. The loop below then reads the input
        // block a second time, so the input must still be intact at that point.
        RunPair(*this, Left, Right, out);
        // Both channels use the same levels, so the interleaved block is treated as one run of 2 *
        // Frames() samples. With both levels at 0.65, an input of 0.5 and a shifted value of 0.2
        // give 0.325 + 0.13 = 0.455.
        for (int32_t i = 0, n = 2 * Frames(); i < n; ++i)
            out[i] = in[i] * DryLevel + out[i] * WetLevel;
    }

    // One shifter per channel, because each keeps its own running state; sharing one would mix
    // left and right.
    TDSPPitchBend1 Left, Right;
};

} // namespace pitchshift

namespace pitchshift2 {

// There is one mix parameter in place of separate dry and wet levels, which is why this card never
// calls ApplyLevel.
enum class Param : int32_t {
    Mix = 10,
    Coarse = 11,
    Fine = 12,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Mix), .Name = "Mix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Dry/Wet Mix"},
    {.Index = P(Param::Coarse), .Name = "Coarse", .Kind = ParamKind::BendRange, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semitones to shift by"},
    {.Index = P(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Number of cents to add to coarse amt."},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {{.Index = P(Param::Coarse), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Coarse", .Top = 34, .Left = 16},
                                        {.Index = P(Param::Fine), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fine", .Top = 34, .Left = 64},
                                        {.Index = P(Param::Mix), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry/Wet", .Top = 34, .Left = 112}};
// clang-format on

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    // The shift starts at the values of ratio_ and changed_ below, and is first sent to the units
    // by Process after a tuning parameter has been reported.
    TRizudUdivEffect() : Base({"PitchShift2", 80, Rows, Controls})
    {
        efx::SetIdentity(*this, {"PitchShift2", "Simple pitch shift unit", 1249, 467, 116, {'s', 't', 'K', 'P'}, 13});
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        // The pending ratio needs no update here: it is a plain ratio of frequencies and doesn't
        // depend on the sample rate.
        Base::SetInfo(Record);
        Left.SetInfo(Record);
        Right.SetInfo(Record);
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == P(Param::Mix)) {
            // Scales 0..127 to 0..1, so the default of 64 gives about 0.504. The units do the
            // blending themselves.
            const float mix = float(GetParameterInt(P(Param::Mix))) / 127.0f;
            Left.SetEffectMix(mix);
            Right.SetEffectMix(mix);
        } else if (Index == P(Param::Coarse) || Index == P(Param::Fine)) {
            // A change to either knob builds the sum from both, since the units take a single
            // ratio. Coarse 7 and Fine 50 give 7.5 semitones.
            const float semis =
                float(GetParameterInt(P(Param::Coarse))) + float(GetParameterInt(P(Param::Fine))) * 0.01f;
            // Twelve semitones double the frequency: 12 gives 2, -12 gives 0.5, and 7.5 gives
            // 2^0.625, about 1.542.
            ratio_.store(float(std::exp2(double(semis) / 12.0)), std::memory_order_relaxed);
            // The flag is raised after the ratio is stored, and with release order, so a Process
            // call that sees the flag also sees this ratio or a newer one. The other way round,
            // Process could clear the flag while still reading the old ratio, and the new one
            // would wait for the next knob change.
            changed_.store(true, std::memory_order_release);
        }
    }
    void Process() override
    {
        // Testing and clearing in one step means a change that arrives just afterwards raises the
        // flag again and is picked up by the next block. Several changes between two blocks
        // collapse into the latest ratio. Applying it here keeps the shift constant within a
        // block.
        if (changed_.exchange(false, std::memory_order_acq_rel)) {
            const float ratio = ratio_.load(std::memory_order_relaxed);
            Left.SetShift(ratio);
            Right.SetShift(ratio);
        }
        // The units write straight to the output with no mixing afterwards, as their result
        // already contains the dry part set by SetEffectMix.
        RunPair(*this, Left, Right, OutputBlock(0));
    }

    TDSPSTK_PitShift Left, Right;

private:
    // A ratio of 1 means no shift. With the flag starting false, the units keep their own initial
    // shift until Coarse or Fine is reported.
    std::atomic<float> ratio_{1.0f};
    std::atomic<bool> changed_{false};
};

} // namespace pitchshift2

namespace nrev {

using Card = efx::ReverbPairCard<TRizududivFX, TDSPSTK_NRev>;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = Card::kMix, .Name = "Mix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Dry/Wet Mix"},
    {.Index = Card::kTime, .Name = "RTime", .Kind = ParamKind::Milliseconds, .Min = 5, .Max = 5124, .Default = 512, .Randomizable = 0, .Hint = "Reverb time in milliseconds"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {{.Index = Card::kTime, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Time", .Top = 36, .Left = 8},
                                        {.Index = Card::kMix, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mix", .Top = 36, .Left = 52}};
// clang-format on

class TRizudUdivEffect : public Card {
public:
    // The processing and parameter handling come from the base card, which runs a pair of
    // TDSPSTK_NRev units. This class adds just the tables and the identity, and the tables take
    // their indexes from Card::kMix and Card::kTime so that they match what the base expects.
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
// The three classes share one name and are told apart by namespace alone, so the qualifier decides
// which card is built. Each call creates a separate card and hands back its handle without keeping
// a pointer.
TDSPPLuginX** PitchShiftRizudUdivMain() { return (new pitchshift::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** PitchShift2RizudUdivMain() { return (new pitchshift2::TRizudUdivEffect)->GetHandle(); }
TDSPPLuginX** NRevRizudUdivMain() { return (new nrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
