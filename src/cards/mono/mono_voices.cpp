/*
 * Runs the life of a mono-synth voice: trigger, note start, release and steal. Trigger settles
 * releases still waiting on this voice and the previous one, then reads an action per part from
 * the trigger record; 0 starts the part afresh, and other values hand over from the previous voice
 * or leave the part running. For envelopes, action 0 only sets a mark that NoteStart acts on, so
 * Trigger has to come before NoteStart. Overrides in the generator subclasses call their parent's
 * method first and then treat their own oscillators, strings or operators.
 */
#include "cards/mono/mono_voices.h"

#include <cmath>
#include <type_traits>

// ---- TDSPMonoSynthVoice ----

TDSPMonoSynthVoice::TDSPMonoSynthVoice()
{
    FollowSharedInfo();
    for (TEnvStages* e : {&VolumeEnvelope, &ModEnvelope}) {
        e->SetLongMode(true);
        SetupEnvelopeStages(*e);
    }
    Filter.SetFilterType(0.0f);
}

TDSPMonoSynthVoice::~TDSPMonoSynthVoice() = default;

void TDSPMonoSynthVoice::SetupEnvelopeStages(TEnvStages& Envelope)
{
    dsp::SetupMonoSynthStages(Envelope);
    Envelope.SetLongMode(true);
}

void TDSPMonoSynthVoice::SetInfo(TDSPRateInfo& Record)
{
    TVORNVoice::SetInfo(Record);
    VolumeEnvelope.SetRateInfo(Record);
    ModEnvelope.SetRateInfo(Record);
    // One LFO sample per engine block: it runs on the fixed control-rate record.
    ModLFO.SetInfo(LFORateInfo);
    Filter.SetInfo(Record);
}

void TDSPMonoSynthVoice::Reset()
{
    // The waiting release is dropped, not taken, since both envelopes are released below anyway;
    // left set, it would release them a second time later.
    PendingReleaseFrame = 0;
    GeneratorsReleased = false;
    VolumeReleasedFrame = 0;
    TVORNVoice::Reset();
    VolumeEnvelope.Release();
    ModEnvelope.Release();
}

// Splits on where in the block the release falls. With ReleaseFrame 40 the envelopes run on and 40
// waits in PendingReleaseFrame; with 0 they are released now, because a pending frame of 0 means
// that nothing waits.
void TDSPMonoSynthVoice::Release()
{
    TVORNVoice::Release();
    PendingReleaseFrame = 0;
    if (ReleaseFrame > 0)
        PendingReleaseFrame = ReleaseFrame;
    else
        ReleaseEnvelopes();
}

void TDSPMonoSynthVoice::ReleaseEnvelopes()
{
    VolumeEnvelope.Release();
    // ReleaseGeneratorEnvelopes may already have let the modulation go at this frame, and the flag
    // keeps it from being released twice. It is cleared afterwards so that the next release starts
    // fresh.
    if (!GeneratorsReleased) ReleaseModulation();
    GeneratorsReleased = false;
}

// Virtual, so that a voice with more modulation envelopes releases them on both paths,
// ReleaseEnvelopes and ReleaseGeneratorEnvelopes.
void TDSPMonoSynthVoice::ReleaseModulation() { ModEnvelope.Release(); }

void TDSPMonoSynthVoice::MarkSteal()
{
    // Must come before the fast release: a release left waiting would later call Release on a
    // volume envelope that is already in its fast release.
    TakePendingRelease();
    TVORNVoice::MarkSteal();
    if (State != kVoiceFree) VolumeEnvelope.FastRelease();
}

TDSPMonoSynthVoice& TDSPMonoSynthVoice::PreviousOf(const VoiceTriggerRecord& Record)
{
    // The cast gives null for a missing source as well as for a voice of another family, and both
    // cases fall back to this voice.
    auto* previous = dynamic_cast<TDSPMonoSynthVoice*>(Record.Source);
    return previous ? *previous : *this;
}

int32_t TDSPMonoSynthVoice::ElapsedMsOf(const TDSPMonoSynthVoice& Voice) const
{
    // The floor of 1 keeps the division defined when the rate record holds 0. With 44 samples per
    // millisecond, 1000 samples give 22.73, rounded to 23.
    const int32_t perMs = std::max(Info->SamplesPerMs, 1);
    return int32_t(std::lround(double(Voice.SamplesSinceStart) / double(perMs)));
}

void TDSPMonoSynthVoice::StartEnvelope(TEnvStages& Envelope, TEnvStages& Previous, uint8_t Action,
                                       const VoiceTriggerRecord& Record, int32_t ElapsedMs)
{
    // Marks left by an earlier trigger go first; otherwise RestartEnvelope would restart an
    // envelope that this action wants to keep running.
    Envelope.RestartPending = false;
    Envelope.TakeOverPending = false;
    switch (Action) {
    case 0:
        Envelope.RestartPending = true;
        break;
    case 1:
        Envelope.StartFrom(&Previous, ElapsedMs, Record);
        break;
    case 2:
        Envelope.TakeOver(&Previous, Record);
        break;
    default:
        break;
    }
}

void TDSPMonoSynthVoice::Trigger(VoiceTriggerRecord& Record)
{
    // Both voices settle their releases before anything is copied, so that the envelopes handed
    // over are already in the state the release put them in. Without a source the second call
    // meets this same voice and finds nothing waiting.
    TakePendingRelease();
    PreviousOf(Record).TakePendingRelease();
    VolumeReleasedFrame = 0;
    TVORNVoice::Trigger(Record);
    // Only a voice that was silent starts from zero here. One that still sounds keeps its
    // distortion states and last gain, as clearing them would make its output jump.
    if (Record.PrevState == kVoiceFree) PreDistState = PostDistState = PreviousGain = 0.0f;
    if (Record.Action(kFilterAction) == 0) Filter.ClearBuffers();
    switch (Record.Action(kLFOAction)) {
    case 0:
        ResetKeySyncedLFOs();
        break;
    case 1:
        TakeOverLFOs(Record);
        break;
    default:
        break;
    }
    TDSPMonoSynthVoice& previous = PreviousOf(Record);
    // Read before NoteStart sets SamplesSinceStart to 0: when the previous voice is this one, its
    // count still belongs to the old note.
    const int32_t elapsed = ElapsedMsOf(previous);
    const uint8_t action = Record.Action(kEnvelopeAction);
    StartEnvelope(VolumeEnvelope, previous.VolumeEnvelope, action, Record, elapsed);
    StartEnvelope(ModEnvelope, previous.ModEnvelope, action, Record, elapsed);
}

// Second half of StartEnvelope, run at note start. With Speed 2, AttackTimeFactor 0.5 and
// EnvSpeed() 1.5, stage 1 is scaled by 1, stages 2 and 3 by 3, and stage 5 by 1.5. The key and
// velocity factor leaves stage 1 alone. An unmarked envelope keeps its scales and goes straight to
// ApplyTakeOver.
void TDSPMonoSynthVoice::RestartEnvelope(TEnvStages& Envelope, float Speed)
{
    if (Envelope.RestartPending || Envelope.TakeOverPending) {
        Envelope.Stop();
        Envelope.Trigger();
        const float attack = AttackTimeFactor * Speed;
        const float body = EnvSpeed() * Speed;
        Envelope.Stage(1).SetTimeScale(attack);
        Envelope.Stage(2).SetTimeScale(body);
        Envelope.Stage(3).SetTimeScale(body);
        Envelope.Stage(5).SetTimeScale(body * AttackTimeFactor);
        Envelope.Update();
        Envelope.Trigger();
    }
    Envelope.ApplyTakeOver();
}

void TDSPMonoSynthVoice::NoteStart()
{
    TVORNVoice::NoteStart();
    // The pool has set the key the glide starts from.
    GlideStartPitch = GlideFromKey;
    SamplesSinceStart = 0;
    SamplesSinceRelease = 0;
    // The gain begins at its target, so a new note does not ramp from the level of the old one.
    Gain = LevelTarget;
    RestartEnvelope(VolumeEnvelope, VolEnvSpeed);
    RestartEnvelope(ModEnvelope, ModEnvSpeed);
}

void TDSPMonoSynthVoice::ResetLFOs() { ModLFO.ResetPhase(); }

void TDSPMonoSynthVoice::ResetKeySyncedLFOs()
{
    // Depends on the voice's setting, unlike ResetLFOs, which resets the phase regardless.
    if (ResetLFOOnNote) ModLFO.ResetPhase();
}

void TDSPMonoSynthVoice::TakeOverLFOs(const VoiceTriggerRecord& Record)
{
    // With no previous voice of this family the LFO keeps its own phase.
    if (auto* previous = dynamic_cast<TDSPMonoSynthVoice*>(Record.Source)) ModLFO.SyncPhase(&previous->ModLFO);
}

// ---- oscillator voices ----

TDSPMonoSynthVoice1Osc::TDSPMonoSynthVoice1Osc() = default;

void TDSPMonoSynthVoice1Osc::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoSynthVoice::SetInfo(Record);
    Osc1.SetInfo(Record);
}

void TDSPMonoSynthVoice1Osc::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoSynthVoice::Trigger(Record);
    Osc1.NoteOn(Record);
}

TDSPMonoSynthVoice2Osc::TDSPMonoSynthVoice2Osc() = default;

void TDSPMonoSynthVoice2Osc::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoSynthVoice1Osc::SetInfo(Record);
    Osc2.SetInfo(Record);
}

void TDSPMonoSynthVoice2Osc::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoSynthVoice1Osc::Trigger(Record);
    Osc2.NoteOn(Record);
}

// The base constructor has already called FollowSharedInfo, which matters because
// CreateOscillators reads Info.
TDSPMonoSynthVoiceXOsc::TDSPMonoSynthVoiceXOsc() { SetOscillatorCount(1); }

// OscillatorCount stays as it was, so CreateOscillators has to follow before SetInfo or Trigger,
// which use every slot below the count.
void TDSPMonoSynthVoiceXOsc::FreeOscillators()
{
    for (auto& o : Oscillators)
        o.reset();
}

void TDSPMonoSynthVoiceXOsc::CreateOscillators()
{
    for (int32_t i = 0; i < OscillatorCount; ++i) {
        Oscillators[size_t(i)] = std::make_unique<TDSPOscillator>();
        // SetInfo reaches only oscillators that exist at the time, so a new one has to be given
        // the current rate here.
        Oscillators[size_t(i)]->SetInfo(*Info);
    }
}

void TDSPMonoSynthVoiceXOsc::SetOscillatorCount(int32_t Count)
{
    FreeOscillators();
    // A count of 40 becomes 33 and -2 becomes 0, which leaves no oscillators. All slots were
    // emptied first, so none above a smaller count survives.
    OscillatorCount = std::clamp(Count, 0, mono::kMaxVoiceOscillators);
    CreateOscillators();
}

void TDSPMonoSynthVoiceXOsc::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoSynthVoice::SetInfo(Record);
    for (int32_t i = 0; i < OscillatorCount; ++i)
        Oscillators[size_t(i)]->SetInfo(Record);
}

void TDSPMonoSynthVoiceXOsc::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoSynthVoice::Trigger(Record);
    for (int32_t i = 0; i < OscillatorCount; ++i)
        Oscillators[size_t(i)]->NoteOn(Record);
}

// ---- pluck voices ----

TDSPMonoPluckVoice::TDSPMonoPluckVoice() = default;

void TDSPMonoPluckVoice::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoSynthVoice::SetInfo(Record);
    String1.SetInfo(Record);
}

// Action 0 refills the loop; 1 and 2 copy the previous string's loop and positions. CopyFrom
// ignores null and the string itself, so the string then rings on unchanged, as it does for other
// actions.
void TDSPMonoPluckVoice::StartString(TDSPPluckedString& String, const TDSPPluckedString* Previous, uint8_t Action)
{
    if (Action == 0)
        String.Pluck();
    else if (Action == 1 || Action == 2)
        String.CopyFrom(Previous);
}

void TDSPMonoPluckVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoSynthVoice::Trigger(Record);
    auto* previous = dynamic_cast<TDSPMonoPluckVoice*>(Record.Source);
    StartString(String1, previous ? &previous->String1 : nullptr, Record.Action(mono::kStringAction));
}

TDSPMonoPluckVoice2::TDSPMonoPluckVoice2() = default;

void TDSPMonoPluckVoice2::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoPluckVoice::SetInfo(Record);
    String2.SetInfo(Record);
}

void TDSPMonoPluckVoice2::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoPluckVoice::Trigger(Record);
    // Cast again to the two-string type: a one-string source can hand over String1 but has no
    // String2, which then keeps its own loop.
    auto* previous = dynamic_cast<TDSPMonoPluckVoice2*>(Record.Source);
    StartString(String2, previous ? &previous->String2 : nullptr, Record.Action(mono::kStringAction));
}

// ---- FM voices ----

template <class Engine, int Operators> TDSPMonoVoiceFM<Engine, Operators>::TDSPMonoVoiceFM()
{
    // These factors multiply the stage times in RestartEnvelope, so 1 leaves them unscaled.
    if constexpr (Operators == 3) OperatorEnvSpeed.fill(1.0f);
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::SetInfo(TDSPRateInfo& Record)
{
    TDSPMonoSynthVoice::SetInfo(Record);
    FMX.SetInfo(Record);
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::Reset()
{
    TDSPMonoSynthVoice::Reset();
    // The base Reset releases ModEnvelope directly and not through ReleaseModulation, so the
    // operator envelopes need their own release here.
    for (int k = 0; k < Operators; ++k)
        FMX.OperatorEnvelope[k].Release();
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::ReleaseModulation()
{
    TDSPMonoSynthVoice::ReleaseModulation();
    for (int k = 0; k < Operators; ++k)
        FMX.OperatorEnvelope[k].Release();
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::Trigger(VoiceTriggerRecord& Record)
{
    TDSPMonoSynthVoice::Trigger(Record);
    // Only a voice with the same engine and operator count can be a source; otherwise the voice
    // stands in for itself.
    auto* source = dynamic_cast<TDSPMonoVoiceFM*>(Record.Source);
    TDSPMonoVoiceFM& previous = source ? *source : *this;
    const int32_t elapsed = ElapsedMsOf(previous);
    const uint8_t action = Record.Action(kEnvelopeAction);
    for (int k = 0; k < 3; ++k)
        StartEnvelope(FMX.OperatorEnvelope[k], previous.FMX.OperatorEnvelope[k], action, Record, elapsed);
    if constexpr (Operators == 3) {
        const uint8_t phase = Record.Action(mono::kPhaseAction);
        // Phases are copied only from a real source. Without one, actions 1 and 2 leave the
        // engine's phases running.
        if (phase == 0)
            FMX.Reset();
        else if ((phase == 1 || phase == 2) && source)
            FMX.CopyPhases(source->FMX);
    } else {
        const int position = Operators == 1 ? mono::kModulatorAction1 : mono::kModulatorAction2;
        if (Record.Action(position) == 0) FMX.Reset();
    }
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::StartOperatorEnvelopes(int32_t Count)
{
    // Bounded by both numbers: a Count of 5 on a two-operator voice starts two, and 0 or less
    // starts none.
    for (int32_t k = 0; k < std::min<int32_t>(Count, Operators); ++k)
        RestartEnvelope(FMX.OperatorEnvelope[k], OperatorEnvSpeed[size_t(k)]);
}

template <class Engine, int Operators> void TDSPMonoVoiceFM<Engine, Operators>::NoteStart()
{
    TDSPMonoSynthVoice::NoteStart();
    StartOperatorEnvelopes(Operators);
}

// The template bodies are in this source file, so a new engine needs its instantiation here and
// the matching extern line in the header.
template class TDSPMonoVoiceFM<TDSPFMX1, 1>;
template class TDSPMonoVoiceFM<TDSPFMX2, 2>;
template class TDSPMonoVoiceFM<TDSPFMX, 3>;
