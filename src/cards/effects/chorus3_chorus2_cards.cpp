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

// Holds two chorus cards. The Chorus3 card stores its input unchanged in a ring buffer; Step
// places three fractional read points relative to the write position from their sines, and Process
// moves them along with it frame by frame and mixes their sum with the input. The Chorus2 card
// keeps no line of its own: it feeds each channel sample by sample through its own TDSPSTK_Chorus,
// with depth and frequency passed on at the start of a block by way of an atomic flag.
enum class Param : int32_t {
    DryOut = 10,
    WetOut = 11,
    Base = 12,
    Mod1Spd = 13,
    Mod2Spd = 14,
    Mod3Spd = 15,
    Mod1Amt = 16,
    Mod2Amt = 17,
    Mod3Amt = 18,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// ParameterChanged turns an index into a tap number by subtraction, so the three speeds and the
// three amounts must each stay consecutive in Param and in the order of the taps.
constexpr int32_t kTaps = 3;
constexpr int32_t kStoreMs = 100;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Base), .Name = "BaseDelay", .Kind = ParamKind::TenthsOfMs, .Min = 0, .Max = 999, .Default = 50, .Randomizable = 0, .Hint = "Modulator Speed"},
    {.Index = P(Param::Mod1Spd), .Name = "Mod1Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Modulator Speed"},
    {.Index = P(Param::Mod2Spd), .Name = "Mod2Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Modulator Speed"},
    {.Index = P(Param::Mod3Spd), .Name = "Mod3Spd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 176, .Randomizable = 0, .Hint = "Modulator Speed"},
    {.Index = P(Param::Mod1Amt), .Name = "Mod1Amt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Modulator Amount"},
    {.Index = P(Param::Mod2Amt), .Name = "Mod2Amt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Modulator Amount"},
    {.Index = P(Param::Mod3Amt), .Name = "Mod3Amt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Modulator Amount"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 8},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 54},
    {.Index = P(Param::Mod1Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1Amt", .Top = 36, .Left = 100},
    {.Index = P(Param::Mod1Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1Spd", .Top = 36, .Left = 146},
    {.Index = P(Param::Mod2Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2Amt", .Top = 36, .Left = 192},
    {.Index = P(Param::Mod2Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2Spd", .Top = 36, .Left = 238},
    {.Index = P(Param::Mod3Amt), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M3Amt", .Top = 36, .Left = 284},
    {.Index = P(Param::Mod3Spd), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M3Spd", .Top = 36, .Left = 330},
    {.Index = P(Param::Base), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "BaseDly", .Top = 36, .Left = 376},
};
// clang-format on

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
        // The next Process then runs Step before reading, so no read position worked out for an
        // earlier line is used in the new one.
        Counter = -1;
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const auto v = float(GetParameterInt(Index));
        // Tenths: the default 50 becomes 5.0, and below an amount of 100 becomes 10.0, the values
        // the fields start with.
        if (Index == P(Param::Base)) BaseDelay = v * 0.1f;
        // Index 14 gives slot 1, the second tap. Taking off 128 turns the range 0 to 212 into the
        // notes -128 to 84, and the factor makes the result the radians that one Step adds.
        if (Index >= P(Param::Mod1Spd) && Index < P(Param::Mod1Spd) + kTaps)
            Speeds[size_t(Index - P(Param::Mod1Spd))] = NoteToHz(v - 128.0f) * 0.0001f;
        if (Index >= P(Param::Mod1Amt) && Index < P(Param::Mod1Amt) + kTaps)
            Amounts[size_t(Index - P(Param::Mod1Amt))] = v * 0.1f;
    }
    void Process() override
    {
        // This comes before the size and the pointers are read: Step and the loop wrap by
        // DelaySize, and with a size of 0 the wrapping loops in Step would not end.
        AllocateDelayBuffers();
        const int32_t n = DelaySize;
        // The count runs against the block length, so with equal blocks Step falls on the first
        // frame of each one.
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
            // The taps are read before the new input is stored, so a tap that stands on the write
            // cell gets the oldest sample of the line, not the newest.
            for (float& at : ReadPositions) {
                const auto i = static_cast<int32_t>(at);
                // Linear interpolation: a position of 10.25 takes 0.75 of cell 10 and 0.25 of cell
                // 11. After the last cell the neighbour is cell 0.
                const float f = at - float(i);
                const int32_t i2 = i + 1 >= n ? 0 : i + 1;
                wl += (1.0f - f) * l[i] + f * l[i2];
                wr += (1.0f - f) * r[i] + f * r[i2];
                // The tap advances with the write position, which keeps its delay constant until
                // the next Step. The wrap keeps i a valid index.
                at += 1.0f;
                if (at >= float(n)) at = 0.0f;
            }
            const float a = in[2 * k], b = in[2 * k + 1];
            l[DelayPosition] = a;
            r[DelayPosition] = b;
            // The three taps are summed, not averaged, so on a steady input wl comes to three
            // times the level of one tap.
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
            // The sine is lifted to 0..2, so amount 10 on base 5 moves the delay between 5 and 25
            // cells. A negative amount goes the other way: -10 gives 5 down to -15.
            Delays[t] = (std::sin(Phases[t]) + 1.0f) * Amounts[t] + BaseDelay;
            float at = float(DelayPosition) - Delays[t];
            while (at < 0.0f)
                at += n;
            // Needed for negative delays, which put the point ahead of the write position, and for
            // a tiny negative position, which can round up to n itself when n is added.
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

enum class Param : int32_t {
    Mix = 10,
    Depth = 11,
    Frequency = 12,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Mix), .Name = "Mix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Dry/Wet Mix"},
    {.Index = P(Param::Depth), .Name = "ModGain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 5, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::Frequency), .Name = "ModFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -72, .Randomizable = 0, .Hint = "Mod Frequency in hertz"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {{.Index = P(Param::Frequency), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 36, .Left = 16},
                                        {.Index = P(Param::Depth), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Depth", .Top = 36, .Left = 64},
                                        {.Index = P(Param::Mix), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Mix", .Top = 36, .Left = 112}};
// clang-format on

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
        if (Index == P(Param::Mix)) {
            mix_ = float(GetParameterInt(P(Param::Mix))) / 127.0f;
            Left.SetEffectMix(mix_);
            Right.SetEffectMix(mix_);
        } else if (Index == P(Param::Depth) || Index == P(Param::Frequency)) {
            // Either change reads both parameters again, so Process can hand over the pair without
            // asking which one moved.
            depth_ = float(GetParameterInt(P(Param::Depth))) / 127.0f;
            frequency_ = NoteToHz(float(GetParameterInt(P(Param::Frequency))));
            // Raised after both values are written: the release here pairs with the acquire in
            // Process, so a block that sees the flag also sees the values.
            changed_.store(true, std::memory_order_release);
        }
    }
    void Process() override
    {
        // The exchange reads and clears in one step; a flag raised while the units are being set
        // stays up for the next block.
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
            // The mix was given to the unit through SetEffectMix, so the card adds no dry input of
            // its own.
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
