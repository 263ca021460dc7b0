// Chorus: six voices read around an LFO-moved base point behind a minimum delay, the right
// channel's points shifted further; the voices' mean is mixed and fed back into the line.
// Without input the line can keep sounding as a delay.

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/look_back_card.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Runs a stereo chorus on the line of SweptLineCard, with ParameterChanged turning the card's own
// parameters into signs, offsets and the sweep depth. Process prepares the line, moves the LFO
// once for the block and picks one of two paths by ProducedSignal. Voices reads six points per
// channel, mixes their mean with the input and writes input plus feedback; Replay takes no input
// and either repeats the line with decay or clears it. Both paths move the same DelayPosition, so
// a switch between them carries on at the same place.
enum class Param : int32_t {
    DryOut = 10,
    WetOut,
    Unit,
    Length,
    Feedback,
    MinDelay,
    Wave,
    Freq,
    Amount,
    InvertDry,
    InvertWet,
    Keep,
    // Shift to Voice6 must stay six consecutive values in this order: the distance from Shift is
    // the slot in offsets_, so Voice2 is slot 1 and Voice6 slot 5.
    Shift,
    Voice2,
    Voice3,
    Voice4,
    Voice5,
    Voice6,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }
// Also the size of offsets_: voice 1 needs no offset, which leaves one slot for the shift of the
// right channel beside the five for voices 2 to 6.
constexpr int32_t kVoices = 6;
// The largest "Length" in milliseconds; tick lengths are held to it too.
constexpr int32_t kMaxLengthMs = 2048;

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::DryOut), .Name = "Dry Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 35, .Randomizable = 0, .Hint = "Amount of input signal to mix into the output"},
    {.Index = P(Param::WetOut), .Name = "Wet Out", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = "Amount of processed signal to mix into the output"},
    {.Index = P(Param::Unit), .Name = "Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Unit"},
    {.Index = P(Param::Length), .Name = "Length", .Kind = ParamKind::Number, .Min = 1, .Max = 2048, .Default = 2048, .Randomizable = 0, .Hint = "Length of the delay line . Meaning is variable depending on length unit selection"},
    {.Index = P(Param::Feedback), .Name = "Feedback", .Kind = ParamKind::Bipolar, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Feedback amount"},
    {.Index = P(Param::MinDelay), .Name = "Min Delay", .Kind = ParamKind::Number, .Min = 1, .Max = 512, .Default = 60, .Randomizable = 0, .Hint = "This is the offset from the delay position that is used as the base position for modulation ."},
    {.Index = P(Param::Wave), .Name = "LFO Wave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Waveform type of delay position modulator"},
    {.Index = P(Param::Freq), .Name = "LFO Freq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of delay position modulator in hertz"},
    {.Index = P(Param::Amount), .Name = "Amount", .Kind = ParamKind::Ratio, .Min = 1, .Max = 256, .Default = 8, .Randomizable = 0, .Hint = "Once the modulated position has been calculated , it is amplified by amount * 2"},
    {.Index = P(Param::InvertDry), .Name = "Invert Dry", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert Dry Signal (Multiplies the dry signal by -1)"},
    {.Index = P(Param::InvertWet), .Name = "Invert Wet", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert Wet Signal (Multiplies the wet signal by -1)"},
    {.Index = P(Param::Keep), .Name = "Keep Data", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Allows the delay line of the chorus to be added to the output when there is no input thereby creating a delay effect"},
    {.Index = P(Param::Shift), .Name = "ShiftBy", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -12, .Randomizable = 0, .Hint = "Shift Min Delay Offset For Right Channel Effect ."},
    {.Index = P(Param::Voice2), .Name = "Voice2", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -54, .Randomizable = 0, .Hint = "Offset from modulation position for Voice 2"},
    {.Index = P(Param::Voice3), .Name = "Voice3", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -321, .Randomizable = 0, .Hint = "Offset from modulation position for Voice 3"},
    {.Index = P(Param::Voice4), .Name = "Voice4", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -101, .Randomizable = 0, .Hint = "Offset from modulation position for Voice 4"},
    {.Index = P(Param::Voice5), .Name = "Voice5", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -79, .Randomizable = 0, .Hint = "Offset from modulation position for Voice 5"},
    {.Index = P(Param::Voice6), .Name = "Voice6", .Kind = ParamKind::Number, .Min = -1024, .Max = 1024, .Default = -254, .Randomizable = 0, .Hint = "Offset from modulation position for Voice 6"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::Unit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Unit", .Top = 4, .Left = 70},
    {.Index = P(Param::Length), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 36, .Left = 8},
    {.Index = P(Param::Feedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fbk", .Top = 36, .Left = 52},
    {.Index = P(Param::WetOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 96},
    {.Index = P(Param::DryOut), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 140},
    {.Index = P(Param::InvertWet), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "-Dry", .Top = 84, .Left = 340},
    {.Index = P(Param::InvertDry), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "-Wet", .Top = 104, .Left = 340},
    {.Index = P(Param::Keep), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Keep", .Top = 124, .Left = 340},
    {.Index = P(Param::Voice2), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Voice1", .Top = 106, .Left = 20},
    {.Index = P(Param::Voice3), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Voice2", .Top = 106, .Left = 66},
    {.Index = P(Param::Voice4), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Voice3", .Top = 106, .Left = 112},
    {.Index = P(Param::Voice5), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Voice4", .Top = 106, .Left = 158},
    {.Index = P(Param::Voice6), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Voice5", .Top = 106, .Left = 204},
    {.Index = P(Param::Shift), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Shift+", .Top = 106, .Left = 250},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow LfoControls[] = {
    {.Index = P(Param::Wave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Wave", .Top = 24, .Left = 66},
    {.Index = P(Param::Freq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Frq", .Top = 26, .Left = 144},
    {.Index = P(Param::Amount), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Amp", .Top = 26, .Left = 190},
    {.Index = P(Param::MinDelay), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "MinDly", .Top = 26, .Left = 236},
};
// clang-format on

class TRizudUdivEffect : public efx::SweptLineCard {
public:
    TRizudUdivEffect()
        : SweptLineCard({"Chorus", 170, Rows, Controls, "LFO", 2, LfoControls}, P(Param::Wave), P(Param::Freq),
                        {P(Param::Unit), P(Param::Length), P(Param::MinDelay), P(Param::Feedback), kMaxLengthMs})
    {
        // 28 is one past Voice6 at 27, so a parameter added at the end of Param moves it too.
        efx::SetIdentity(*this, {"Chorus", "Chorus - Chorus FX ...", 1311, 467, 200, {'C', 'H', 'r', 'S'}, 28});
        // Voices maps the output from -1..1 to 0..1 before scaling, so a larger amplitude would
        // let the sweep cut into the minimum delay.
        Lfo.SetAmplitude(1.0f);
    }
    void ParameterChanged(int32_t Index) override
    {
        SweptLineCard::ParameterChanged(Index);
        if (ApplyLevel(Index)) return;
        const float v = GetParameter(Index);
        switch (Param(Index)) {
        case Param::Amount:
            // The full depth of the sweep in samples: the default 8 lets the read point move from
            // 0 to 16 further back.
            amount_ = v * 2.0f;
            break;
        // "Invert Dry" turns the wet part over and "Invert Wet" the dry part, as their panel
        // labels "-Wet" and "-Dry" say.
        case Param::InvertDry:
            wetSign_ = v == 1 ? -1.0f : 1.0f;
            break;
        case Param::InvertWet:
            drySign_ = v == 1 ? -1.0f : 1.0f;
            break;
        case Param::Keep:
            keep_ = v == 1;
            break;
        // Parameters handled by the base class, such as Length and Feedback, also land here and
        // pass through untouched.
        default:
            // Offsets count samples at 44.1 kHz and scale with the rate.
            if (Index >= P(Param::Shift) && Index <= P(Param::Voice6))
                offsets_[size_t(Index - P(Param::Shift))] = FastRound(v * float(Info->SampleRate) / 44100.0f);
            break;
        }
    }
    void UpgradeProgram(int32_t Program, int32_t StoredVersion) override
    {
        // Only Length is listed, so MinDelay and the voice offsets are not handed over for
        // upgrading.
        static constexpr int32_t kLengths[] = {P(Param::Length)};
        efx::UpgradeTickLengths(*this, Program, StoredVersion, P(Param::Unit), kLengths);
    }
    void Process() override
    {
        // Both paths below index the line by DelayPosition and wrap by DelaySize, so the buffers
        // must be in place first.
        AllocateDelayBuffers();
        // Once per block, with or without input, so the LFO does not stop in silence.
        Lfo.Process();
        Counter = 0;
        if (ProducedSignal)
            Voices();
        else
            Replay();
    }

private:
    void Voices()
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        float* lines[2] = {DelayLeft.data(), DelayRight.data()};
        const int32_t n = DelaySize;
        // The LFO holds its value for the whole block while input arrives.
        const int32_t d = FastRound((Lfo.OutputValue + 1.0f) * 0.5f * amount_);
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            // 64 bits leave room for the sums. With DelayPosition 100, d 8 and MinDelay 60 the
            // base is 32; a voice offset of -54 takes it to -22, which WrapIndex has to bring back
            // to n - 22.
            const int64_t base = int64_t(DelayPosition) - d - MinDelay;
            for (int c = 0; c < 2; ++c) {
                // Only the right channel is shifted; apart from this both channels read their
                // lines at the same six distances.
                const int32_t shift = c == 0 ? 0 : offsets_[0];
                const float* line = lines[c];
                float sum = 0;
                for (int32_t k = 0; k < kVoices; ++k) {
                    const int32_t voice = k == 0 ? 0 : offsets_[size_t(k)];
                    const int32_t at = efx::WrapIndex(efx::WrapIndex(base + voice, n) + int64_t(shift), n);
                    sum += line[at];
                }
                // Times one sixth: the mean keeps six voices in step at the level of one, and the
                // feedback below at no more than ExtraLevel times the line's peak.
                const float w = sum * 0.16666667f;
                const float x = in[2 * i + c];
                out[2 * i + c] = drySign_ * x * DryLevel + wetSign_ * w * WetLevel;
                // The feedback takes w before its sign and level are applied, so InvertWet,
                // InvertDry and the wet level change what is heard but not how the line decays.
                // The write comes after all six reads of this channel.
                lines[c][DelayPosition] = ExtraLevel * w + x;
            }
            // Moves on after both channels have written, as they share the position.
            if (++DelayPosition >= n) DelayPosition = 0;
        }
        // Reported for each block with input, without looking at the output level.
        OutputSounding = true;
    }
    // No input: the line replays decaying by the feedback once per pass, or empties frame by frame.
    void Replay()
    {
        float* out = OutputBlock(0);
        float* l = DelayLeft.data();
        float* r = DelayRight.data();
        for (int32_t i = 0, frames = Frames(); i < frames; ++i) {
            CountFrame();
            const int32_t p = DelayPosition;
            // Each cell is scaled once as the position passes, then sent out as it stands, without
            // wet level or sign. At a level of 0.5 a cell holding 1 sounds at 0.5, then at 0.25
            // one pass later; a negative level turns it over each time.
            if (keep_) {
                l[p] *= ExtraLevel;
                r[p] *= ExtraLevel;
            } else {
                // Clearing goes at the pace of playback, so after a silence shorter than one pass
                // the remaining cells still hold old sound for Voices to read.
                l[p] = r[p] = 0.0f;
            }
            out[2 * i] = l[p];
            out[2 * i + 1] = r[p];
            if (++DelayPosition >= DelaySize) DelayPosition = 0;
        }
        // Without keep_ the output is all zeros and there is nothing to detect.
        if (keep_) DetectSignal(out);
    }

    float amount_ = 16, drySign_ = 1, wetSign_ = 1;
    bool keep_ = false;
    // The right channel's shift, then the offsets of voices 2 to 6.
    std::array<int32_t, kVoices> offsets_{};
};

} // namespace

namespace efx {
TDSPPLuginX** ChorusRizudUdivMain() { return (new TRizudUdivEffect)->GetHandle(); }
} // namespace efx
