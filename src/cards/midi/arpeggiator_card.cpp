// The Arpeggiator: every held key takes a voice that plays a fixed eight-step pattern of
// sixteenth notes at the song's tempo, with each step's pitches and velocities from the card's
// step table, until the voice's envelope has finished after the key is released.

#include <algorithm>
#include <array>
#include <cmath>

#include "cards/midi/midi_card_base.h"
#include "cards/midi/midi_family.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace {

using mcard::ParamRow;

enum : int32_t {
    kGain = 10,
    kTune = 11,
    kLegato = 12,
    kVoices = 13,
    kAttack = 14,
    kDecay = 15,
    kSustain = 16,
    kRelease = 17,
    kSteps = 18,
    kRate = 19,
    kMethod = 20,
    kOctave = 21,
    kFirstStep = 22,
};
constexpr int32_t kParameterCount = 428;
constexpr int32_t kStepStride = 12, kNoteStride = 3;
constexpr int32_t kTableSteps = 32, kStepNotes = 4;
// The pattern always plays eight steps of 30 ticks, each note held three quarters of a step.
constexpr int32_t kPlayedSteps = 8;
constexpr float kStepTicks = 30.0f, kNoteTicks = 22.5f;
// The position adds up 1 / (ms per tick) each millisecond; a float sum of 0.2 drifts below a
// whole step, so a time counts as reached within this margin.
constexpr float kTickMargin = 1e-3f;
constexpr int32_t kNoPitch = 128, kPitchZero = 64;
constexpr int32_t kMaxVoices = 12;
constexpr float kSustainScale = 127.0f;

// clang-format off
constexpr ParamRow kRows[] = {
    {.Index = kGain, .Name = "Gain", .Kind = ParamKind::Number, .Min = 0, .Max = 1000, .Default = 127, .Randomizable = 0, .Hint = "Master Gain"},
    {.Index = kTune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Tune"},
    {.Index = kLegato, .Name = "Use first note envelope", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Use first note envelope"},
    {.Index = kVoices, .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 12, .Default = 1, .Randomizable = 0, .Hint = "Number of voices"},
    {.Index = kAttack, .Name = "ENV1 Attack", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 0, .Randomizable = 0, .Hint = "Envelope attack time"},
    {.Index = kDecay, .Name = "ENV1 Decay", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 256, .Randomizable = 0, .Hint = "Envelope decay time"},
    {.Index = kSustain, .Name = "ENV1 Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."},
    {.Index = kRelease, .Name = "ENV1 Release", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 2, .Randomizable = 0, .Hint = "Envelope release time"},
    {.Index = kSteps, .Name = "Steps", .Kind = ParamKind::Number, .Min = 1, .Max = 32, .Default = 8, .Randomizable = 0, .Hint = "Steps"},
    {.Index = kRate, .Name = "Rate", .Kind = ParamKind::Number, .Min = 1, .Max = 120, .Default = 30, .Randomizable = 0, .Hint = "Rate"},
    {.Index = kMethod, .Name = "Method", .Kind = ParamKind::Number, .Min = 0, .Max = 12, .Default = 0, .Randomizable = 0, .Hint = "Method"},
    {.Index = kOctave, .Name = "Octave", .Kind = ParamKind::Number, .Min = 1, .Max = 4, .Default = 1, .Randomizable = 0, .Hint = "Steps"},
};
// clang-format on

constexpr int32_t PitchIndex(int32_t Step, int32_t Note)
{
    return kFirstStep + kStepStride * Step + kNoteStride * Note;
}

// One outgoing event waiting for the pattern position.
struct PendingEvent {
    float Time = 0;
    int16_t Kind = 0, Key = 0, Velocity = 0, Channel = 0;
};
// Each step adds at most four note-offs, all due before the next step: far below this.
constexpr size_t kPendingCapacity = 64;

class ArpVoice : public TDSPArpeggiatorVoice {
public:
    // The pattern position and the next step's position live in the taken-over values, so a
    // legato voice continues where its source was.
    float& Position() { return ArpValues[0]; }
    float& NextStep() { return ArpValues[1]; }

    void Trigger(VoiceTriggerRecord& Record) override
    {
        const float before = Position();
        const auto values = ArpValues;
        const int32_t step = ArpStep;
        TDSPArpeggiatorVoice::Trigger(Record);
        // A legato note on the sounding voice itself continues its own pattern.
        if (Record.IsLegato && !Record.Source && Record.PrevState != kVoiceFree) {
            ArpValues = values;
            ArpStep = step;
            ArpFlag = 0;
        }
        // Note-offs still pending keep their distance from the new position.
        const float shift = Position() - before;
        for (size_t i = 0; i < Count; ++i)
            Pending[i].Time += shift;
        ClockCounter = TickCounter = -1;
    }

    std::array<PendingEvent, kPendingCapacity> Pending{};
    size_t Count = 0;
    int32_t ClockCounter = -1;
    int32_t TickCounter = -1;
};

class TArpeggiatorPlugin : public TRizududivMidiBase {
public:
    TArpeggiatorPlugin()
    {
        cards::SetIdentity(*this, {"Arpeggiator",
                                   "Arpeggiator. Outputs MIDI messages to instrument plugins for arpeggiated notes.",
                                   nullptr, HelpContext, kParameterCount});
        VoicesParameter = kVoices;
    }

    bool DeclareCardParameters() override
    {
        mcard::DeclareRows(*this, kRows);
        if (ParamInfos->Declared) return true;
        for (int32_t s = 0; s < kTableSteps; ++s)
            for (int32_t n = 0; n < kStepNotes; ++n) {
                const int32_t pitch = n > 0 ? kNoPitch : s % 2 == 0 ? kPitchZero : kPitchZero + 3;
                const int32_t i = PitchIndex(s, n);
                InitParamInfo(ParamKind::Number, ParamInfo(i), "Pitch", 0, pitch, 0, 128, "P");
                InitParamInfo(ParamKind::Number, ParamInfo(i + 1), "Vel", 0, 100, 0, 128, "V");
                InitParamInfo(ParamKind::Number, ParamInfo(i + 2), "Offset", 0, 0, 0, 128, "O");
            }
        return true;
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<ArpVoice>(); }
    void InitVoice(TVORNVoice& Voice) override { ApplyEnvelope(static_cast<ArpVoice&>(Voice)); }

    void ApplyParameter(int32_t Index) override
    {
        switch (Index) {
        case kGain:
            GainFactor = GetParameter(kGain) / 100.0f;
            UpdateVoicesScaling();
            break;
        case kTune:
            BaseTune = float(GetParameterInt(kTune));
            Transpose = int16_t(GetParameterInt(kTune));
            TuningChanged();
            break;
        case kLegato:
            Legato = GetParameter(kLegato) > 0;
            break;
        case kVoices:
            RequestPolyphony(std::min(GetVoiceCount(), kMaxVoices), false);
            break;
        case kAttack:
        case kDecay:
        case kSustain:
        case kRelease:
            ForEachVoice([this](TVORNVoice& v) { ApplyEnvelope(static_cast<ArpVoice&>(v)); });
            break;
        default:
            break;
        }
    }

    bool ProcessBlock() override
    {
        Resume();
        if (Active) Process();
        Suspend();
        return false;
    }

    void Process() override
    {
        ApplyPolyphony();
        HasOutput = false;
        const int32_t spm = Info->SamplesPerMs;
        const float ticksPerMs = MsPerTick > 0 ? 1.0f / MsPerTick : 1.0f;
        for (int32_t slot = 0; slot < PoolSize; ++slot) {
            auto* v = static_cast<ArpVoice*>(Voice(slot));
            if (!v || v->State == kVoiceFree) continue;
            HasOutput = true;
            if (v->ClockCounter < 0) AdvanceVoiceClock(*v);
            if (v->TickCounter < 0) v->TickCounter = spm;
            for (int32_t i = 0; i < spm; ++i) {
                if (v->ClockCounter >= spm) AdvanceVoiceClock(*v);
                ++v->ClockCounter;
                v->Envelope1.Process();
                v->Envelope2.Process();
                // Due events change only with the position, which moves only on a tick.
                if (v->TickCounter >= spm) {
                    SendDue(*v);
                    if (v->Position() + kTickMargin >= v->NextStep()) PlayStep(*v);
                    SendDue(*v);
                    v->Position() += ticksPerMs;
                    SendDue(*v);
                    v->TickCounter = 0;
                }
                ++v->TickCounter;
            }
            if (v->Envelope1.Finished && v->Envelope2.Finished) {
                if (v->Count == 0) {
                    v->State = kVoiceFree;
                    if (SoundingCount > 0) --SoundingCount;
                } else {
                    v->ArpFlag = 1;
                    SendDue(*v);
                }
            }
        }
    }

    // The 1 ms update of a voice: age, LFOs and pitch follow the voice clock.
    virtual void AdvanceVoiceClock(ArpVoice& Voice)
    {
        if (Voice.State != kVoiceFree) {
            Voice.Age += Info->SamplesPerMs;
            if (Voice.State == kVoiceReleased) Voice.ReleaseCount += Info->SamplesPerMs;
        }
        for (auto& lfo : Voice.LFO)
            lfo.Process();
        Voice.GlidePitch = float(Voice.Key);
        Voice.ClockCounter = 0;
    }

    bool HasOutput = false;

private:
    void ApplyEnvelope(ArpVoice& Voice) const
    {
        Voice.Envelope1.SetAttack(GetParameter(kAttack));
        Voice.Envelope1.SetDecay(GetParameter(kDecay));
        Voice.Envelope1.SetSustain(GetParameter(kSustain) / kSustainScale);
        Voice.Envelope1.SetRelease(GetParameter(kRelease));
    }

    void PlayStep(ArpVoice& Voice)
    {
        const int32_t s = Voice.ArpStep;
        const float at = Voice.Position();
        for (int32_t n = 0; n < kStepNotes; ++n) {
            const int32_t p = GetParameterInt(PitchIndex(s, n));
            if (p == kNoPitch || Voice.ArpFlag) continue;
            const auto key = int16_t(std::clamp(Voice.Key + p - kPitchZero, 1, 127));
            const int16_t velocity =
                mcard::Clamp7(int32_t(std::lround(float(GetParameterInt(PitchIndex(s, n) + 1)) * GainFactor)));
            Append(Voice, {at, mcard::kNoteOn, key, velocity, 0});
            Append(Voice, {at + kNoteTicks, mcard::kNoteOff, key, 0, 0});
        }
        Voice.NextStep() = at + kStepTicks;
        Voice.ArpStep = (s + 1) % kPlayedSteps;
    }

    void Send(const PendingEvent& E) { Forward({E.Kind, E.Key, E.Velocity, E.Channel}, 0); }

    // A full list sends its oldest event first: nothing grows and no note-off is lost.
    void Append(ArpVoice& Voice, const PendingEvent& E)
    {
        if (Voice.Count == Voice.Pending.size()) {
            Send(Voice.Pending[0]);
            std::copy(Voice.Pending.begin() + 1, Voice.Pending.end(), Voice.Pending.begin());
            --Voice.Count;
        }
        Voice.Pending[Voice.Count++] = E;
    }

    void SendDue(ArpVoice& Voice)
    {
        size_t kept = 0;
        for (size_t i = 0; i < Voice.Count; ++i) {
            if (Voice.Pending[i].Time <= Voice.Position() + kTickMargin)
                Send(Voice.Pending[i]);
            else
                Voice.Pending[kept++] = Voice.Pending[i];
        }
        Voice.Count = kept;
    }
};

} // namespace

namespace mcard {
TDSPPLuginX** ArpeggiatorRizudUdivMain() { return (new TArpeggiatorPlugin)->GetHandle(); }
} // namespace mcard
