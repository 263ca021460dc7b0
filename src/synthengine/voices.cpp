/*
 * Carries out note starts, releases and rate changes on a voice's envelopes, oscillators, filters
 * and sequencers, layer by layer through the class hierarchy. The overrides of Reset, Release,
 * Trigger, NoteStart and SetInfo run their base's version first, then handle what their own class
 * adds. Trigger reads action bytes from the record to restart a component, continue it from the
 * Source voice or leave it alone. NoteStart turns SoundingKey and Velocity into NoteInfo and a
 * level target, which SmoothVoiceLevel then approaches step by step.
 */
#include "synthengine/voices.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "dsp/mp_envelope_data.h"

const std::array<uint8_t, 9> KeepFilterTable = {0, 0, 0, 3, 3, 0, 3, 3, 0};
const std::array<uint8_t, 9> ExciteTableA = {0, 0, 0, 3, 0, 0, 0, 0, 0};
const std::array<uint8_t, 9> ExciteTableB = {3, 3, 0, 3, 3, 0, 3, 3, 0};
// Only the legato decisions 6 to 8 hold 1: there the arpeggiator voice continues from its source,
// while 0 to 5 start it from zero.
const std::array<uint8_t, 9> ArpTakeOverTable = {0, 0, 0, 0, 0, 0, 1, 1, 1};

namespace synth {
// Built on first use, so member initialisers can call it at any point of start-up. Voices without
// a scaling of their own share this one object.
TVoiceScaling& DefaultVoiceScaling()
{
    static TVoiceScaling record;
    return record;
}
PluginStateRecord& DefaultSharedData()
{
    static PluginStateRecord record;
    return record;
}
} // namespace synth

// ---- TVORNVoice ----

TVORNVoice::TVORNVoice() = default;

void TVORNVoice::Reset()
{
    State = kVoiceFree;
    Delay.Clear();
    StealMark = 0;
    SustainMark = 0;
    ReleasePending = 0;
    Age = 0;
    ReleaseCount = 0;
    SoundingKey = 48;
    Key = 48;
    GlideFromKey = 48.0f;
    GlidePitch = 48.0f;
    NoteInfo = TNoteInfo();
}

void TVORNVoice::MarkSteal()
{
    StealMark = 1;
    CardFlag = 0;
    SustainMark = 0;
    HoldMark = 0;
    ReleasePending = 0;
}

void TVORNVoice::Release()
{
    SustainMark = 0;
    ReleasePending = 0;
    ReleaseCount = 0;
    State = kVoiceReleased;
}

// A voice that was still sounding keeps SmoothedLevel, so its level ramps on from where it was
// instead of jumping to zero; only a free voice fades in from 0.
void TVORNVoice::Trigger(VoiceTriggerRecord& Record)
{
    ControlCounter = kControlCounterStart;
    StealMark = 0;
    if (Record.IsLegato == 0) RunningSamples = 0;
    if (Record.PrevState == kVoiceFree) SmoothedLevel = 0.0f;
}

// Velocity 0.5 gives lround(63.5) = 64 and a VelocityScale of 0; key 60 gives a KeyScale of 0 and
// key 0 gives -1. UpdateScaling comes last because it reads these values.
void TVORNVoice::NoteStart()
{
    StealMark = 0;
    NoteInfo.Key = int16_t(std::clamp<int32_t>(SoundingKey, 0, 127));
    NoteInfo.MidiVelocity = int16_t(std::clamp<int32_t>(int32_t(std::lround(Velocity * 127.0f)), 0, 127));
    NoteInfo.KeyScale = float(NoteInfo.Key - 60) * (1.0f / 60.0f);
    NoteInfo.VelocityScale = float(NoteInfo.MidiVelocity - 64) * (1.0f / 64.0f);
    UpdateScaling();
}

void TVORNVoice::UpdateScaling()
{
    const TVoiceScaling& s = *Scaling;
    // Velocity passes through the curve v * (v / 2 + 1/2): 1 stays 1, 0.5 becomes 0.375.
    VelocityLevel =
        VoiceTrackingFactor(s.KeyLevelTracking * 12.0f, NoteInfo.KeyScale) * Velocity * (Velocity * 0.5f + 0.5f);
    LevelTarget = VelocityLevel * s.LevelFactor;
    NoteInfo.RateScale = TrackingFactor(s.KeyRateTracking * 12.0f, float(NoteInfo.Key - 60)) *
                         TrackingFactor(s.VelocityRateTracking * 12.0f, float(NoteInfo.MidiVelocity - 64));
}

// With KeyLevelTracking 1, A is 12. Key 72 then gives B = 0.2, x = 2.4 and a factor of 1 / 3.4;
// key 48 gives x = -2.4 and 3.4, the exact inverse. The limits keep that symmetry at 1/12 and 12.
float VoiceTrackingFactor(float A, float B)
{
    if (B == 0.0f) return 1.0f;
    const float x = A * B;
    if (x > 0.0f) return 1.0f / std::min(1.0f + x, 12.0f);
    return std::min(std::fabs(x), 11.0f) + 1.0f;
}

// On the way from 0 to 1 successive calls reach 0.2, 0.36 and 0.59. The increment is spread over
// SamplesPerMs samples, so one call covers one millisecond.
float SmoothVoiceLevel(TVORNVoice& Voice, float& Previous)
{
    const float old = Voice.SmoothedLevel;
    const float d = Voice.LevelTarget - old;
    const float size = std::fabs(d);
    if (size < 0.01f) {
        Previous = Voice.LevelTarget;
        Voice.SmoothedLevel = Voice.LevelTarget;
        return 0.0f;
    }
    // Without the fixed 0.2 a distance of 1 would give a share of 0 and the level would never
    // move; beyond 1 it would run backwards. At 0.8 both formulas move 0.16, so the switch has no
    // step.
    const float now = size <= 0.8f ? old + d * (1.0f - size) : old + d * 0.2f;
    Previous = old;
    Voice.SmoothedLevel = now;
    return (now - old) / float(std::max(Voice.Info->SamplesPerMs, 1));
}

// ---- TDSPEnvVoice ----

void TDSPEnvVoice::GateOffAll()
{
    Envelope1.Reset();
    Envelope2.Reset();
    for (auto& e : ExtraEnvelopes)
        e->Reset();
}

void TDSPEnvVoice::Reset()
{
    TVORNVoice::Reset();
    GateOffAll();
}

void TDSPEnvVoice::Release()
{
    TVORNVoice::Release();
    if (ReleaseFrame <= 0) {
        GateOffAll();
        return;
    }
    // The amplitude envelopes go at the note-off's sample; the extra ones step per millisecond.
    Envelope1.ResetAt(ReleaseFrame);
    Envelope2.ResetAt(ReleaseFrame);
    for (auto& e : ExtraEnvelopes)
        e->Reset();
}

void TDSPEnvVoice::SetInfo(TDSPRateInfo& Record)
{
    TVORNVoice::SetInfo(Record);
    Envelope1.SetInfo(Record);
    Envelope2.SetInfo(Record);
    for (auto& e : ExtraEnvelopes)
        e->SetInfo(Record);
}

// Action codes above 2, kActUnset included, leave the envelopes as they are. Without a Source the
// voice acts as its own. The cast is unchecked, so Source has to be a voice of this family.
void TDSPEnvVoice::Trigger(VoiceTriggerRecord& Record)
{
    TVORNVoice::Trigger(Record);
    const uint8_t action = Record.Action(kEnvelopeAction);
    if (action > kActStartFrom) return;
    auto* source = static_cast<TDSPEnvVoice*>(Record.Source ? Record.Source : this);
    auto start = [&](TDSPEnvelope& e, TDSPEnvelope* from) {
        if (action == kActRestart || !from)
            e.Restart(Velocity);
        else if (action == kActTakeOver)
            e.ContinueLegato(from, Record, Velocity);
        else
            e.TakeOver(from, Record, Velocity);
    };
    start(Envelope1, &source->Envelope1);
    start(Envelope2, &source->Envelope2);
    // A source with fewer extra envelopes yields null for the surplus ones, and start then
    // restarts them whatever the action.
    for (size_t i = 0; i < ExtraEnvelopes.size(); ++i)
        start(*ExtraEnvelopes[i], i < source->ExtraEnvelopes.size() ? source->ExtraEnvelopes[i].get() : nullptr);
}

// A negative Count leaves the list empty. New envelopes get the rate at once, because SetInfo only
// reaches those that exist when it runs; Voice.Info must therefore be set.
void SetVoiceEnvelopeCount(TDSPEnvVoice& Voice, int32_t Count)
{
    Voice.ExtraEnvelopes.clear();
    for (int32_t i = 0; i < std::max(Count, 0); ++i) {
        Voice.ExtraEnvelopes.push_back(std::make_unique<TDSPADHADSR>());
        Voice.ExtraEnvelopes.back()->SetInfo(*Voice.Info);
    }
}

// ---- TDSPSynthVoice ----

TDSPSynthVoice::TDSPSynthVoice()
{
    for (auto& lfo : LFO)
        lfo.SetInfo(LFORateInfo);
}

void TDSPSynthVoice::Release()
{
    TDSPEnvVoice::Release();
    auto release = [](TMPEnvState* states, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (states[i].Envelope && states[i].Active) states[i].Envelope->ReleaseState(states[i]);
    };
    release(MPStatesA.data(), MPCountA);
    release(MPStatesB.data(), MPCountB);
}

// States are paired by index. Count is this voice's own, and it stays in range for the source
// because both arrays have the same capacity.
void TDSPSynthVoice::RunBank(TMPEnvState* States, int32_t Count, TMPEnvState* SourceStates, uint8_t Action,
                             const VoiceTriggerRecord& Record)
{
    for (int32_t i = 0; i < Count; ++i)
        dsp::RunMPEnvStartAction(Action, &SourceStates[i], &States[i], Record);
}

void TDSPSynthVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPEnvVoice::Trigger(Record);
    auto* source = static_cast<TDSPSynthVoice*>(Record.Source ? Record.Source : this);
    RunBank(MPStatesA.data(), MPCountA, source->MPStatesA.data(), Record.Action(kEnvBankAAction), Record);
    RunBank(MPStatesB.data(), MPCountB, source->MPStatesB.data(), Record.Action(kEnvBankBAction), Record);

    const uint8_t seq = Record.Action(kSequencerAction);
    if (seq == kActTakeOver || seq == kActStartFrom) {
        // No fallback to this voice here: without a Source the sequencers are left as they are.
        if (auto* s = static_cast<TDSPSynthVoice*>(Record.Source)) {
            GateSeq1.CopyState(&s->GateSeq1);
            GateSeq2.CopyState(&s->GateSeq2);
            for (int i = 0; i < kSeq64Count; ++i)
                Seq64[size_t(i)].CopyState(&s->Seq64[size_t(i)]);
        }
    } else {
        // For kActRestart, ResetOnNewNote alone is enough. With the remaining codes, such as
        // kActKeep, a sequencer also needs RetriggerAlways to restart.
        const bool always = seq != kActRestart;
        ForEachSequencer([&](auto& s) {
            if (s.ResetOnNewNote && (!always || s.RetriggerAlways)) s.Restart();
        });
    }

    // A restart touches only the key-synced LFOs, a takeover copies all three, and the other codes
    // let them run on.
    const uint8_t lfo = Record.Action(kLFOAction);
    if (lfo == kActRestart)
        ResetKeySyncedLFOs();
    else if (lfo == kActTakeOver || lfo == kActStartFrom)
        TakeOverLFOs(Record);
}

void TDSPSynthVoice::NoteStart()
{
    TDSPEnvVoice::NoteStart();
    ForEachSequencer([&](auto& s) { s.SetBaseNote(SoundingKey); });
}

void TDSPSynthVoice::SetTempo(float NewTempo)
{
    ForEachSequencer([&](auto& s) { s.SetTempo(NewTempo); });
}

void TDSPSynthVoice::SetKey(int32_t KeySignature)
{
    ForEachSequencer([&](auto& s) { s.SetKeySig(KeySignature); });
}

void TDSPSynthVoice::ApplyTransport(const THostTransport* Record)
{
    ForEachSequencer([&](auto& s) { s.AttachTransport(Record); });
    for (int32_t i = 0; i < MPCountA; ++i)
        MPStatesA[size_t(i)].Tempo = TimeRecord;
    for (int32_t i = 0; i < MPCountB; ++i)
        MPStatesB[size_t(i)].Tempo = TimeRecord;
}

void TDSPSynthVoice::SetInfo(TDSPRateInfo& Record)
{
    TDSPEnvVoice::SetInfo(Record);
    ForEachSequencer([&](auto& s) { s.SetInfo(Record); });
    for (TDSPMultiFilter* f : {&Filter1, &Filter2, &Filter3, &Filter4})
        f->SetInfo(Record);
    Shaper1.SetInfo(Record);
    Shaper2.SetInfo(Record);
    // The voice LFOs run at the control rate whatever the engine's rate.
    for (auto& lfo : LFO)
        lfo.SetInfo(LFORateInfo);
}

void TDSPSynthVoice::ResetLFOs()
{
    for (int i = 0; i < kVoiceLFOCount; ++i) {
        LFO[size_t(i)].ResetPhase();
        LFOCycles[size_t(i)] = 0;
        LFOElapsed[size_t(i)] = 0;
    }
}

void TDSPSynthVoice::ResetKeySyncedLFOs()
{
    for (int i = 0; i < kVoiceLFOCount; ++i)
        if (LFOKeySync[size_t(i)]) {
            LFO[size_t(i)].ResetPhase();
            LFOCycles[size_t(i)] = 0;
            LFOElapsed[size_t(i)] = 0;
        }
}

// The counters travel with the phase, so that this voice's cycle count and elapsed time still fit
// the phase it took over.
void TDSPSynthVoice::TakeOverLFOs(const VoiceTriggerRecord& Record)
{
    auto* s = static_cast<TDSPSynthVoice*>(Record.Source);
    if (!s) return;
    for (int i = 0; i < kVoiceLFOCount; ++i) {
        LFO[size_t(i)].SyncPhase(&s->LFO[size_t(i)]);
        LFOCycles[size_t(i)] = s->LFOCycles[size_t(i)];
        LFOElapsed[size_t(i)] = s->LFOElapsed[size_t(i)];
    }
}

void TDSPSynthVoice::SetFilterMode(uint8_t Mode)
{
    for (TDSPMultiFilter* f : {&Filter1, &Filter2, &Filter3, &Filter4})
        f->Mode = Mode;
}

namespace {
// Asking bank A for 40 states gives 31, a negative count gives 0. States past the new count are
// not cleared.
void SetBankCount(TDSPSynthVoice& Voice, TMPEnvState* States, int32_t& Active, int32_t Capacity, int32_t Count)
{
    Active = std::clamp(Count, 0, Capacity);
    for (int32_t i = 0; i < Active; ++i) {
        TMPEnvState::Init(States[i]);
        States[i].Tempo = Voice.TimeRecord;
    }
}
} // namespace

void SetVoiceMPStatesA(TDSPSynthVoice& Voice, int32_t Count)
{
    SetBankCount(Voice, Voice.MPStatesA.data(), Voice.MPCountA, kMPBankACapacity, Count);
}

void SetVoiceMPStatesB(TDSPSynthVoice& Voice, int32_t Count)
{
    SetBankCount(Voice, Voice.MPStatesB.data(), Voice.MPCountB, kMPBankBCapacity, Count);
}

// ---- oscillator levels ----

namespace {
// A wider voice runs its base's part first, then its own oscillator levels (a plain call, not a virtual one).
template <class Base, class... Levels> void TriggerLevels(Base& Voice, VoiceTriggerRecord& Record, Levels&... Level)
{
    // A virtual call would land in the wider voice's own Trigger again and never end.
    Voice.Base::Trigger(Record);
    (Level.Trigger(Record), ...);
}
template <class Base, class... Levels> void SetLevelsInfo(Base& Voice, TDSPRateInfo& Record, Levels&... Level)
{
    Voice.Base::SetInfo(Record);
    (Level.SetInfo(Record), ...);
}
} // namespace

// The template argument must be the direct base, so that the levels trigger in the order 1, 2, 3.
// Naming a base further up would skip a level.
void TDSPSynthVoice1::Trigger(VoiceTriggerRecord& Record) { TriggerLevels<TDSPSynthVoice>(*this, Record, Level1); }
void TDSPSynthVoice1::SetInfo(TDSPRateInfo& Record) { SetLevelsInfo<TDSPSynthVoice>(*this, Record, Level1); }
void TDSPSynthVoice2::Trigger(VoiceTriggerRecord& Record) { TriggerLevels<TDSPSynthVoice1>(*this, Record, Level2); }
void TDSPSynthVoice2::SetInfo(TDSPRateInfo& Record) { SetLevelsInfo<TDSPSynthVoice1>(*this, Record, Level2); }
void TDSPSynthVoice3::Trigger(VoiceTriggerRecord& Record) { TriggerLevels<TDSPSynthVoice2>(*this, Record, Level3); }
void TDSPSynthVoice3::SetInfo(TDSPRateInfo& Record) { SetLevelsInfo<TDSPSynthVoice2>(*this, Record, Level3); }
void TDSPSynthVoice6::Trigger(VoiceTriggerRecord& Record)
{
    // One call takes all three levels as a pack; a call per level would run the base's trigger
    // three times.
    std::apply([&](auto&... Level) { TriggerLevels<TDSPSynthVoice3>(*this, Record, Level...); }, Levels4To6);
}
void TDSPSynthVoice6::SetInfo(TDSPRateInfo& Record)
{
    std::apply([&](auto&... Level) { SetLevelsInfo<TDSPSynthVoice3>(*this, Record, Level...); }, Levels4To6);
}

// ---- MIDI voices ----

void TDSPMidiVoice::NoteStart()
{
    TDSPEnvVoice::NoteStart();
    // These voices sync their LFOs here, not through kLFOAction: their Trigger does not read that
    // byte.
    for (int i = 0; i < kVoiceLFOCount; ++i)
        if (LFOKeySync[size_t(i)]) LFO[size_t(i)].ResetPhase();
}

void TDSPMidiVoice::SetInfo(TDSPRateInfo& Record)
{
    TDSPEnvVoice::SetInfo(Record);
    for (auto& lfo : LFO)
        lfo.SetInfo(LFORateInfo);
}

void TDSPArpeggiatorVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPEnvVoice::Trigger(Record);
    const uint8_t take = ArpTakeOverTable[std::min<size_t>(Record.Decision, 8)];
    // A source that is missing or of another voice kind fails the cast below, and the voice then
    // keeps its own arpeggio state.
    if (take == 0) {
        ArpValues.fill(0.0f);
        ArpStep = 0;
        ArpFlag = 0;
    } else if (auto* s = dynamic_cast<TDSPArpeggiatorVoice*>(Record.Source)) {
        ArpValues = s->ArpValues;
        ArpStep = s->ArpStep;
        ArpFlag = s->ArpFlag;
    }
}

void TDSPStepSequencerVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPEnvVoice::Trigger(Record);
    const uint8_t seq = Record.Action(kSequencerAction);
    if (seq == kActTakeOver || seq == kActStartFrom) {
        // A missing or foreign source leaves the sequencer untouched; the return keeps the restart
        // rule below from undoing a takeover.
        if (auto* s = dynamic_cast<TDSPStepSequencerVoice*>(Record.Source)) Sequencer.CopyState(&s->Sequencer);
        return;
    }
    if (Sequencer.ResetOnNewNote && (seq == kActRestart || Sequencer.RetriggerAlways)) {
        Sequencer.Recalculate();
        Sequencer.Restart();
    }
}

void TDSPStepSequencerVoice::SetTempo(float NewTempo) { Sequencer.SetTempo(NewTempo); }
void TDSPStepSequencerVoice::SetKey(int32_t KeySignature) { Sequencer.SetKeySig(KeySignature); }
void TDSPStepSequencerVoice::ApplyTransport(const THostTransport* Record) { Sequencer.AttachTransport(Record); }
void TDSPStepSequencerVoice::SetInfo(TDSPRateInfo& Record)
{
    TDSPMidiVoice::SetInfo(Record);
    Sequencer.SetInfo(Record);
}
