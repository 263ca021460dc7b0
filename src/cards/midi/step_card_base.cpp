/*
 * Runs a step card's voices block by block and turns what each voice's step sequencer reports into
 * MIDI events on output 0. Process advances a voice, sends the note of a starting step and appends
 * a release record for it. Gate entries record how long each gate lasted, and the release methods
 * use both to decide when a note-off goes out. With the sequencer off that loop does not run, and
 * ReceiveMidi can pass played notes through instead.
 */
#include "cards/midi/step_card_base.h"

#include <algorithm>
#include <cmath>

namespace {
// SendStepController uses Kind - 1 as an index into its kind table and into LastControllers, so
// the first three must stay 1, 2 and 3 in this order.
constexpr int32_t kControllerKind = 1, kRPNKind = 2, kNRPNKind = 3, kParameterKind = 4;
constexpr float kFourteenBits = 16383.0f;
constexpr int32_t kBendMin = -8192, kBendMax = 8191;
} // namespace

// Releases is left alone on a restart, because notes already sent still need their note-offs.
void TStepCardVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPStepSequencerVoice::Trigger(Record);
    // A restarted sequencer begins a new gate ring; a legato take-over keeps the voice's own.
    if (Record.Action(kSequencerAction) == kActRestart) {
        Gates = {};
        GateWrite = 0;
    }
}

bool TStepCardBase::ProcessBlock()
{
    Resume();
    if (Active) Process();
    ProducedSignal = false;
    Suspend();
    return false;
}

void TStepCardBase::Process()
{
    ApplyPolyphony();
    if (!SequencerOn) return;
    for (int32_t slot = 0; slot < PoolSize; ++slot) {
        // The cast relies on CreateVoice making TStepCardVoice objects; a card that overrides it
        // must return that type or one derived from it.
        auto* v = static_cast<TStepCardVoice*>(Voice(slot));
        if (!v || v->State == kVoiceFree) continue;
        const float e = StepVoiceEnvelope(*v, EnvelopeMix);
        TDSPMIDIStepSequencer& s = v->Sequencer;
        s.SetBaseNote(v->Key);
        s.Process();
        // The period is exactly ControllerInterval blocks: at 30 the count goes from -1 to 29,
        // drops to 28 below, is back at -1 after 29 more blocks, and the next block sends again.
        if (s.ControllerCountdown < 0) {
            s.ControllerCountdown += ControllerInterval;
            SendControllers(*v);
        }
        --s.ControllerCountdown;
        PlayDueStrum(*v);
        const bool gateEnds = s.NoteOffOut >= 0;
        // Comes before the new note, so that a timed note-off of the same key cannot cut it short.
        // A gate ending in this block is still open here.
        ReleaseTimed(*v, gateEnds);
        if (s.NoteStarted && SendsStepNotes()) {
            const auto key = mcard::Clamp7(int32_t(std::lround(float(s.NoteOut) + float(v->Key) + TransposeBy())));
            s.LastSentNote = key;
            // For example, velocity 0.5 with a step level of 10, factor 1 and envelope 0.5 gives
            // (63.5 + 10) * 0.5 = 36.75, sent as 37.
            const auto velocity =
                mcard::Clamp7(int32_t(std::lround((v->Velocity * 127.0f + s.LevelOut) * VelocityFactor * e)));
            // A card that returns true must open the gate entry at GateWrite itself, since the
            // gate end below measures from its Start.
            if (!PlayStepChord(*v, key, velocity)) {
                Send({mcard::kNoteOn, key, velocity, v->Channel});
                // Legato: the old notes end only after the new note-on, so the two overlap. The
                // new note's own record is appended afterwards, or it would be released at once.
                if (s.LegatoOut >= 0) ReleaseAll(*v);
                AppendRelease(*v, {v->Clock(), 0, {mcard::kNoteOff, key, 0, v->Channel}, 0, mcard::kRingEnd});
                mcard::TGateEntry& g = v->Gates[size_t(v->GateWrite)];
                g = {v->Clock(), 0, 0};
            }
        }
        if (gateEnds) {
            mcard::TGateEntry& g = v->Gates[size_t(v->GateWrite)];
            g.Closed = 1;
            g.Length = v->Clock() - g.Start;
            v->GateWrite = (v->GateWrite + 1) % int32_t(mcard::kGateRingSize);
            ReleaseAtGateEnd(*v);
            // The second pass sees the gate closed just above, so a timed record that started with
            // that gate goes out in this same block.
            ReleaseTimed(*v, true);
        }
        // The note-offs must go out before the slot is freed, because the loop skips free voices.
        if (v->State == kVoiceReleased && v->Envelope1.Finished) {
            v->Strum.Clear();
            ReleaseAll(*v);
            v->State = kVoiceFree;
            if (SoundingCount > 0) --SoundingCount;
        }
    }
}

void TStepCardBase::AppendRelease(TStepCardVoice& Voice, const mcard::TReleaseRecord& Record)
{
    if (Voice.Releases.Full()) {
        Send(Voice.Releases.Items[0].Event);
        Voice.Releases.RemoveAt(0);
    }
    Voice.Releases.Items[Voice.Releases.Count++] = Record;
}

void TStepCardBase::ReleaseAll(TStepCardVoice& Voice)
{
    for (size_t i = 0; i < Voice.Releases.Count; ++i)
        Send(Voice.Releases.Items[i].Event);
    Voice.Releases.Clear();
}

void TStepCardBase::ReleaseAtGateEnd(TStepCardVoice& Voice)
{
    // Deferred records go too, so strummed notes do not hang until the voice ends.
    auto& list = Voice.Releases;
    // Kept records move down within the list; kept never passes i, so no unread record is
    // overwritten and the order stays oldest first.
    size_t kept = 0;
    for (size_t i = 0; i < list.Count; ++i) {
        const mcard::TReleaseRecord& r = list.Items[i];
        if (r.Ring == mcard::kRingEnd || r.Ring == mcard::kRingDeferred)
            Send(r.Event);
        else
            list.Items[kept++] = r;
    }
    list.Count = kept;
}

// A timed record sounds as long as the gate it names, counted from its own start: if the gate ran
// from 100 to 122, a note begun at 106 is due at 128. While that gate is open its length is
// unknown and the record waits.
void TStepCardBase::ReleaseTimed(TStepCardVoice& Voice, bool GateEnded)
{
    auto& list = Voice.Releases;
    const float now = Voice.Clock();
    size_t kept = 0;
    for (size_t i = 0; i < list.Count; ++i) {
        mcard::TReleaseRecord r = list.Items[i];
        const bool timed = r.Ring >= 0 && size_t(r.Ring) < mcard::kGateRingSize;
        if (timed) {
            const mcard::TGateEntry& g = Voice.Gates[size_t(r.Ring)];
            if (g.Closed && now - r.Start >= g.Length) {
                if (GateEnded || !DefersTimedReleases()) {
                    Send(r.Event);
                    continue;
                }
                r.Ring = mcard::kRingDeferred;
            }
        }
        list.Items[kept++] = r;
    }
    list.Count = kept;
}

void TStepCardBase::AllVoicesOff()
{
    ForEachVoice([this](TVORNVoice& v) {
        auto& voice = static_cast<TStepCardVoice&>(v);
        voice.Strum.Clear();
        ReleaseAll(voice);
    });
    TRizududivMidiBase::AllVoicesOff();
}

void TStepCardBase::SetSequencerOn(bool On)
{
    const bool was = SequencerOn;
    SequencerOn = On;
    ForEachVoice([On](TVORNVoice& v) { static_cast<TStepCardVoice&>(v).Sequencer.SetPower(On); });
    // Process no longer reaches the release lists once SequencerOn is false, so the change from on
    // to off has to end the notes here.
    if (was && !On) AllNotesOff(0);
}

void TStepCardBase::ReceiveMidi(const TCardMidiEvent& Event)
{
    TRizududivMidiBase::ReceiveMidi(Event);
    if (!Active || SequencerOn || !PassesNotesWhenOff() || !mcard::IsNote(Event)) return;
    TCardMidiEvent e = mcard::Scaled(Event, VelocityFactor);
    e.Number = mcard::Clamp7(int32_t(std::lround(float(Event.Number) + TransposeBy())));
    Send(e);
}

void TStepCardBase::HandleProgramController(const TCardMidiEvent& Event)
{
    TRizududivMidiBase::HandleProgramController(Event);
    if (Active && PassesControllers() && !(Event.Kind == cards::kKindCC && Event.Number == mcard::kProgramController))
        Send(Event);
}

void TStepCardBase::SendStepController(TStepCardVoice& Voice, int32_t Kind, int32_t Number, int32_t Channel,
                                       float Value, bool Compare)
{
    const float x = std::clamp(Value, 0.0f, 1.0f);
    if (Kind == kParameterKind) {
        SendParameterToOutput(Number, 0, x);
        return;
    }
    if (Kind < kControllerKind || Kind > kNRPNKind) return;
    static constexpr int16_t kKinds[] = {cards::kKindCC, cards::kKindRPN, cards::kKindNRPN};
    // A Value of 0.5 becomes 64 as a controller and 8192 as an RPN or NRPN.
    const float scale = Kind == kControllerKind ? 127.0f : kFourteenBits;
    const TCardMidiEvent e{kKinds[Kind - 1], int16_t(Number), int16_t(std::lround(x * scale)), int16_t(Channel)};
    TCardMidiEvent& last = Voice.LastControllers[size_t(Kind - 1)];
    // Compares the rounded value, so 0.5 followed by 0.502 sends 64 only once. Sends without
    // Compare are remembered too.
    if (Compare && last.Number == e.Number && last.Value == e.Value) return;
    Send(e);
    last = e;
}

void TStepCardBase::SendBend(int32_t Channel, float Value)
{
    // A full upward bend of 8192 is one above the range and becomes 8191. The explicit long
    // matches lround's result with the int32_t limits.
    const auto v = int16_t(std::clamp<long>(std::lround(Value), kBendMin, kBendMax));
    Send({cards::kKindPitchBend, 0, v, int16_t(Channel)});
}

// Rounds with floor because a stored -0.5 must give 0, where lround would give -1. BendChanged
// belongs to the card and is shared by its voices.
void TStepCardBase::SendBendStream(TStepCardVoice& Voice, bool On)
{
    // The received bend, whole; the reset centre is stored half a step low and counts as 0.
    const float received = std::floor(PitchBend + 0.5f);
    if (On) {
        SendBend(Voice.Channel, float(Voice.Sequencer.BendOut) + received);
        BendChanged = true;
    } else if (BendChanged) {
        BendChanged = false;
        SendBend(Voice.Channel, received);
    }
}
