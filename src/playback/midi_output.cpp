/*
 * Turns sequencer events into short messages for a MIDI port or events for a rack card, depending
 * on the track's type. An event first passes the mute and solo test, then gets its transposition
 * and velocity, and then goes to the card under its lock or through the one installed output. Port
 * messages from the free functions and from the port class all end at that shared output pointer,
 * and are dropped while it is null.
 */
#include "playback/midi_output.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "foundation/midi_utils.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "soundengine/sound_engine_types.h"

namespace {

// The atomic protects the pointer, not the object behind it: an output must outlive any send that
// has already loaded it.
std::atomic<song::MidiOutput*> gMidiOutput{nullptr};

constexpr int32_t kMaxKey = 127;
// Cards take keys below 0 (drum and split cards map them); ports cannot.
constexpr int32_t kMinCardKey = -24;
constexpr int32_t kBankSteps = 128;
constexpr int32_t kBankProgramBase = 100;
constexpr int32_t kControllerVolume = 7;
constexpr int32_t kControllerPan = 10;

// The mask keeps a channel above 15 from spilling into the kind's bits: channel 17 becomes 1.
uint8_t Status(int32_t kind, int32_t channel) { return uint8_t(kind + (channel & 0x0F)); }

int32_t NoteVelocity(const TEventRecord& e, const TSequencerTrack& track, const TSequencer& s)
{
    // Scaling comes before the track's offset, and the clamp last: velocity 100 with factors 0.5
    // and 1.0 and an offset of 10 gives 60.
    const int32_t v =
        RoundF(float(e.Data2) * s.VelocityFactor.load(std::memory_order_relaxed) * track.AmpFactor) + track.VelAdd;
    return std::clamp(v, 0, kMaxKey);
}

} // namespace

void song::EngineMidiOutput::SendShort(int32_t port, uint32_t message)
{
    if (!client_ || !client_->MidiOut) return;
    TSPMidiOutMessage m{0, port, message};
    client_->MidiOut(&m);
}

void song::SetMidiOutput(MidiOutput* output) { gMidiOutput.store(output); }

song::MidiOutput* song::InstalledMidiOutput() { return gMidiOutput.load(); }

void song::SendShortMessage(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiOutput* out = gMidiOutput.load()) out->SendShort(port, MakeShortMessage(status, data1, data2));
}

// The bank goes out before the program because a MIDI device applies a bank select at the next
// program change. Bank 130 splits into 1 and 2. The method decides which halves are sent and how;
// the program change follows in every case.
void SendBankAndProgram(int32_t port, int32_t program, int32_t bank, int32_t method, int32_t channel)
{
    bank = std::clamp(bank, 0, TSequencerTrack::kMaxBank);
    const uint8_t msb = uint8_t(bank / kBankSteps);
    const uint8_t lsb = uint8_t(bank % kBankSteps);
    const uint8_t control = Status(fnd::kKindControl, channel);
    const uint8_t programStatus = Status(fnd::kKindProgram, channel);
    switch (method) {
    case 0:
        song::SendShortMessage(port, control, 0, msb);
        song::SendShortMessage(port, control, 32, lsb);
        break;
    case 2:
        song::SendShortMessage(port, control, 32, lsb);
        break;
    case 3:
        // Here the bank itself is chosen by a program change: a low part of 5 sends 105, and 27 or
        // more sends 127.
        song::SendShortMessage(port, programStatus, uint8_t(std::min(lsb + kBankProgramBase, kMaxKey)), 0);
        break;
    default:
        song::SendShortMessage(port, control, 0, lsb);
        break;
    }
    song::SendShortMessage(port, programStatus, uint8_t(program & 0x7F), 0);
}

void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller)
{
    // A synth track without a card, or a track of another type, sends nothing.
    if (track.TrackType == ttMidi)
        song::SendShortMessage(track.Port, Status(fnd::kKindControl, track.MIDIChannel), uint8_t(controller),
                               uint8_t(value));
    else if (track.TrackType == ttSynth && track.Plugin)
        track.SendCardEvent(fnd::kKindControl, controller, value, track.MIDIChannel);
}

void SendTrackVolumePan(TSequencerTracks& tracks)
{
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& t = *tracks.GetTrack(i);
        if (t.TrackType != ttMidi) continue;
        SendTrackController(t, t.Volume, kControllerVolume);
        SendTrackController(t, t.Pan, kControllerPan);
    }
}

void PlayEvent(TSequencerTrack& track, const TEventRecord& e, TSequencer& s)
{
    // Mute wins over solo, so a track that is both stays quiet.
    if (track.Mute || (s.SoloActive && !track.Solo)) return;
    // Excluded drum tracks skip only the global transposition; the track's own still applies.
    const int32_t transpose = track.DrumTrack && s.ExcludeDrums ? 0 : s.GlobalTranspose.load();
    const bool note = e.Kind == fnd::kKindNoteOn || e.Kind == fnd::kKindNoteOff;
    const int32_t key = track.TransPose + e.Data1 + transpose;
    if (track.TrackType == ttSynth) {
        song::SongCard* card = track.Plugin;
        if (!card) return;
        TCardMidiEvent ev{int16_t(e.Kind), int16_t(e.Data1), int16_t(e.Data2), track.MIDIChannel};
        if (note) {
            // Key 60 with a track transposition of -12 and a global one of 2 gives 50.
            ev.Number = int16_t(std::clamp(key, kMinCardKey, kMaxKey));
            ev.Value = int16_t(NoteVelocity(e, track, s));
            // For notes on an audio track the channel field carries the audio file's id instead of
            // a MIDI channel.
            if (track.IsAudioTrack()) ev.Channel = int16_t(e.AudioFileId);
        }
        song::CardLock lock(*card);
        // The lock above is held until delivery ends; bytes attached to a note travel with it in
        // the same call.
        if (note && !e.Data.empty())
            card->ReceiveConnectedMidiData(ev, e.Data.data(), e.Data.size());
        else
            card->ReceiveConnectedMidi(ev);
        return;
    }
    if (track.TrackType != ttMidi) return;
    if (e.Kind == fnd::kKindSysEx) {
        s.SysXBanks().SendBank(e.Data1);
        return;
    }
    // A program event keeps the program in Data2 and the bank in Data1.
    if (e.Kind == fnd::kKindProgram) {
        SendBankAndProgram(track.Port, e.Data2, e.Data1, track.BankSelectMode, track.MIDIChannel);
        return;
    }
    std::array<uint32_t, 4> messages{};
    int32_t count = 0;
    // The velocity offset is 0 because a note-on's velocity is replaced just below, in bits 16 and
    // up, leaving status and key alone.
    EventToShortMsgs(e, track.MIDIChannel, track.TransPose + transpose, count, messages, 0);
    // A port's note-on carries the track's scaled velocity in place of the stored one.
    if (e.Kind == fnd::kKindNoteOn) messages[0] = (messages[0] & 0xFFFF) | uint32_t(NoteVelocity(e, track, s)) << 16;
    // One load serves the whole loop, so a four-message event never splits between two outputs.
    if (song::MidiOutput* out = gMidiOutput.load())
        for (int32_t i = 0; i < count; ++i)
            out->SendShort(track.Port, messages[size_t(i)]);
}

// Sets count to 1, to 4 for RPN and NRPN, or to 0 for kinds with no short message; entries from
// count on carry no meaning. Transposition and velocity offset touch notes only.
void EventToShortMsgs(const TEventRecord& e, int32_t c, int32_t t, int32_t& count, std::array<uint32_t, 4>& messages,
                      int32_t v)
{
    count = 0;
    auto one = [&](uint8_t d1, uint8_t d2) {
        messages[0] = MakeShortMessage(Status(e.Kind, c), d1, d2);
        count = 1;
    };
    switch (e.Kind) {
    case fnd::kKindNoteOn:
        one(uint8_t(std::clamp(e.Data1 + t, 0, kMaxKey)), uint8_t(std::clamp(e.Data2 + v, 0, kMaxKey)));
        break;
    case fnd::kKindNoteOff:
        // The stored release velocity is ignored; 0 goes out.
        one(uint8_t(std::clamp(e.Data1 + t, 0, kMaxKey)), 0);
        break;
    case fnd::kKindControl:
        one(uint8_t(e.Data1), uint8_t(e.Data2));
        break;
    case fnd::kKindPitchBend: {
        uint8_t lsb, msb;
        song::PitchBendToBytes(e.Data2, lsb, msb);
        one(lsb, msb);
        break;
    }
    case fnd::kKindRPN:
        messages = song::RpnMessages(uint8_t(c), e.Data1, e.Data2);
        count = 4;
        break;
    case fnd::kKindNRPN:
        messages = song::NrpnMessages(uint8_t(c), e.Data1, e.Data2);
        count = 4;
        break;
    default:
        break;
    }
}

// Replaces the old contents with 128 names, from 0-empty to 127-empty; a null list is ignored.
void FillEmptyProgramNames(std::vector<std::string>* strings)
{
    if (!strings) return;
    strings->clear();
    for (int32_t n = 0; n <= kMaxKey; ++n)
        strings->push_back(std::to_string(n) + "-empty");
}

// The leading colons in these forwarders reach the global routine; a bare name would find the
// member itself and recurse.
void song::TrackOutput::PlayEvent(TSequencerTrack& track, const TEventRecord& event, TSequencer& sequencer)
{
    ::PlayEvent(track, event, sequencer);
}

void song::TrackOutput::SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller)
{
    ::SendTrackController(track, value, controller);
}

void song::TrackOutput::SendBankAndProgram(int32_t port, int32_t program, int32_t bank, int32_t method, int32_t channel)
{
    ::SendBankAndProgram(port, program, bank, method, channel);
}

void song::TrackOutput::SendShortMessage(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    song::SendShortMessage(port, status, data1, data2);
}
