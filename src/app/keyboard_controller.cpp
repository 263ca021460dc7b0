/*
 * Turns computer keys, controller strips and an XY pad into MIDI-style events and routes each by
 * the value KeyboardDestination() returns at that moment: to the sampler through replaceable
 * hooks, to the rack, or to the current track. Key handlers end in SendNote; strips and pad scale
 * their position and go through SendSetting. On the track route a card of the rack gets the event
 * without a lock, while other tracks are sent to under GlobalSection. Those locks are released
 * before Record, which takes GlobalSection itself to write into the song.
 */
#include "app/keyboard_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

#include "foundation/event_record.h"
#include "foundation/global_section.h"
#include "foundation/midi_utils.h"
#include "foundation/settings.h"
#include "playback/transport.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "sampler/sampler.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace app {

namespace {

constexpr int32_t kNoteLength = 30;
constexpr int32_t kNoteOn = 144;
constexpr int32_t kNoteOff = 128;

// The song's lock inside the process-wide one, as every send to a MIDI track's port takes them.
struct SequencerLock {
    SequencerLock() { TSequencer::LockSequencer(); }
    ~SequencerLock() { TSequencer::UnlockSequencer(); }
    SequencerLock(const SequencerLock&) = delete;
    SequencerLock& operator=(const SequencerLock&) = delete;
};

// A card track's event goes to its card through the rack, whose senders take no lock: the
// track's own send takes the card's lock, which waits for the song's block. False when the
// track plays no card of the rack.
bool SendToCardOf(TSynth* Rack, TSequencerTrack& Track, int32_t Kind, int32_t Data1, int32_t Data2, int32_t Channel)
{
    if (!Rack || Track.TrackType != ttSynth) return false;
    // A synth track without a plugin still counts as handled: nothing is sent, and the true result
    // keeps the caller off the port path while it still records the event.
    if (Track.Plugin)
        Rack->SendMidiToCard(Track.Plugin->RackNumber(),
                             {int16_t(Kind), int16_t(Data1), int16_t(Data2), int16_t(Channel)});
    return true;
}

void SendPacked(TSequencerTrack& Track, TShortMidiMessage Message)
{
    // Unpacks status, first and second data byte from the low end up; the low four bits of the
    // status, the channel in MIDI, are dropped. 0x0765B3 becomes 0xB0, 0x65, 0x07.
    Track.SendShortMessage(int32_t(Message & 0xF0), int32_t(Message >> 8 & 0x7F), int32_t(Message >> 16 & 0x7F));
}

std::string ThreeDigits(int32_t Number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.3d", Number);
    return text;
}

} // namespace

// One function-local object is handed out by reference, so assigning either hook changes what
// SendNote and SendMessage call from then on. An empty hook is allowed: both callers test it first
// and drop the event.
KeyboardHooks& KeyboardSamplerHooks()
{
    // The sampler window's audition, the path its own keys use.
    static KeyboardHooks hooks{
        [](TSampler& Sampler, int32_t Key, int32_t Velocity, bool On) { Sampler.PlayNote(Key, Velocity, On); },
        [](TSampler& Sampler, const TEventRecord& Event) { Sampler.PlayEvent(Event.Kind, Event.Data1, Event.Data2); }};
    return hooks;
}

// RPN and NRPN carry 14-bit values, hence the range of 16383 against 127 for the others. An index
// outside 1 to 3 gives a controller, and for aftertouch the number is kept but not sent.
StripSetting StripFromType(int32_t TypeIndex, int32_t Number)
{
    switch (TypeIndex) {
    case 1:
        return {kKindRpn, Number, 16383};
    case 2:
        return {kKindNrpn, Number, 16383};
    case 3:
        return {kKindChannelAftertouch, Number, 127};
    default:
        return {kKindController, Number, 127};
    }
}

// Adds no fallback of its own: StripText and PadText take an empty result to mean the controller
// has no name and format the number instead.
std::string ControllerCaption(int32_t Number)
{
    std::string name;
    ControllerName(Number, name);
    return name;
}

KeyboardController::KeyboardController(KeyboardTarget Target) : Target(Target) {}

void KeyboardController::LoadStripSettings()
{
    Util = StripFromType(IniReadInt("KBDX", "UTILCCTYPE", 0), IniReadInt("KBDX", "UTILCCNUMB", 1));
    Util2 = StripFromType(IniReadInt("KBDX", "UTIL2CCTYPE", 0), IniReadInt("KBDX", "UTIL2CCNUMB", 92));
    X = StripFromType(IniReadInt("KBDX", "XCCTYPE", 0), IniReadInt("KBDX", "XCCNUMB", 10));
    Y = StripFromType(IniReadInt("KBDX", "YCCTYPE", 0), IniReadInt("KBDX", "YCCNUMB", 7));
}

bool KeyboardController::KeyDown(int32_t Code)
{
    if (const auto i = KeyToNoteIndex(Code)) {
        // A key already held sends nothing, so keyboard auto-repeat does not strike the note
        // again.
        if (Held[size_t(*i)]) return false;
        Held[size_t(*i)] = true;
        // Pitch may place the key outside 0..127; SendNote then drops it, though the key stays
        // marked as held and the result is true.
        SendNote(true, Pitch.NoteOf(*i), Velocity);
        return true;
    }
    Pitch.ApplyControlKey(PCKeyMap(), Code);
    return false;
}

bool KeyboardController::KeyUp(int32_t Code)
{
    const auto i = KeyToNoteIndex(Code);
    if (!i) return false;
    Held[size_t(*i)] = false;
    SendNote(false, Pitch.NoteOf(*i), 0);
    return true;
}

TSequencerTrack* KeyboardController::CurrentTrack() const
{
    return Target.Master ? Target.Master->GetCurrentTrack() : nullptr;
}

void KeyboardController::Record(TSequencerTrack& Track, int32_t Kind, int32_t Data1, int32_t Data2)
{
    if (!Target.Transport || (Target.Sequencer && !Target.Sequencer->Recording)) return;
    // Into the song's record clip: an edit of the song, under its lock.
    const std::lock_guard lock(GlobalSection);
    Target.Transport->RecordCardEvent(Track.TrackNumber, uint8_t(Kind), Data1, Data2);
}

void KeyboardController::SendToTrack(TSequencerTrack& Track, int32_t Kind, int32_t Data1, int32_t Data2)
{
    if (SendToCardOf(Target.Synth, Track, Kind, Data1, Data2, Track.MIDIChannel)) {
        Record(Track, Kind, Data1, Data2);
        return;
    }
    std::unique_lock lock(GlobalSection);
    // The optional lets the song's lock be dropped by hand before GlobalSection, the reverse of
    // the order they were taken in.
    std::optional<SequencerLock> song(std::in_place);
    // A MIDI port takes bytes: pitch bend and parameter numbers go out in the standard's forms.
    if (Track.TrackType == ttMidi && (Kind == kKindPitchBend || Kind == kKindRpn || Kind == kKindNrpn)) {
        if (Kind == kKindPitchBend) {
            uint8_t lsb = 0, msb = 0;
            // Clamped to the signed 14-bit bend range before the narrowing cast, so 9000 becomes
            // 8191 instead of reaching the split out of range.
            PitchBendToBytes(int16_t(std::clamp(Data2, -8192, 8191)), lsb, msb);
            Track.SendShortMessage(kKindPitchBend, lsb, msb);
        } else {
            TShortMidiMessage m[4];
            const int32_t number = std::clamp(Data1, 0, 16383), value = std::clamp(Data2, 0, 16383);
            if (Kind == kKindRpn)
                MakeRpnMessages(number, value, 0, m[0], m[1], m[2], m[3]);
            else
                MakeNrpnMessages(number, value, 0, m[0], m[1], m[2], m[3]);
            // One parameter change takes four short messages, sent in order under the same lock so
            // that no other sender holding it comes in between.
            for (TShortMidiMessage message : m)
                SendPacked(Track, message);
        }
    } else {
        Track.SendShortMessage(Kind, Data1, Data2);
    }
    song.reset();
    lock.unlock();
    Record(Track, Kind, Data1, Data2);
}

void KeyboardController::SendToSynth(int32_t Kind, int32_t Data1, int32_t Data2)
{
    if (!Target.Synth) return;
    TEventRecord event;
    event.Kind = uint8_t(Kind);
    event.Time = Target.Sequencer ? Target.Sequencer->PlayTick.Get() : 0;
    event.Data1 = Data1;
    event.Data2 = Data2;
    event.Duration = kNoteLength;
    event.Channel = int16_t(std::max(0, cards::PCKeyboardChannel.load()));
    Target.Synth->ReceiveMidiInput(event);
}

void KeyboardController::SendNote(bool On, int32_t Key, int32_t Vel)
{
    if (Key < 0 || Key > 127) return;
    switch (KeyboardDestination()) {
    case kDestSamplerSamples:
    case kDestSamplerInstruments:
    case kDestSampler:
        if (Target.Sampler && KeyboardSamplerHooks().SamplerPlayNote)
            KeyboardSamplerHooks().SamplerPlayNote(*Target.Sampler, Key, Vel, On);
        return;
    case kDestSynth:
        SendToSynth(On ? kNoteOn : kNoteOff, Key, Vel);
        return;
    default:
        break;
    }
    TSequencerTrack* track = CurrentTrack();
    if (!track) return;
    // An audio track's card reads a note-on's channel as the file it plays, as the track's own
    // note-on sends it.
    const int32_t channel = On && track->IsAudioTrack() ? 0 : track->MIDIChannel;
    if (!SendToCardOf(Target.Synth, *track, On ? kNoteOn : kNoteOff, Key, Vel, channel)) {
        const std::lock_guard lock(GlobalSection);
        if (On) {
            const SequencerLock song;
            track->SendNoteOn(Key, Vel, 0);
        } else {
            track->SendNoteOff(Key);
        }
    }
    Record(*track, On ? kNoteOn : kNoteOff, Key, Vel);
}

void KeyboardController::SendMessage(int32_t Kind, int32_t Data1, int32_t Data2)
{
    switch (KeyboardDestination()) {
    case kDestSamplerSamples:
    case kDestSamplerInstruments:
    case kDestSampler:
        if (Target.Sampler && KeyboardSamplerHooks().SamplerPlayEvent) {
            TEventRecord event;
            event.Kind = uint8_t(Kind);
            event.Data1 = Data1;
            event.Data2 = Data2;
            KeyboardSamplerHooks().SamplerPlayEvent(*Target.Sampler, event);
        }
        return;
    case kDestSynth:
        SendToSynth(Kind, Data1, Data2);
        return;
    // A destination value without a case of its own goes to the current track; when there is no
    // such track the event is dropped.
    default:
        if (TSequencerTrack* track = CurrentTrack()) SendToTrack(*track, Kind, Data1, Data2);
    }
}

void KeyboardController::SendStrip(const StripSetting& Setting, int32_t Position)
{
    // Over the 14-bit range each step of the strip is worth 129, so position 64 sends 8256; over
    // 127 the position is sent as it is.
    SendSetting(Setting, int32_t(std::lround(double(Position) / 127.0 * double(Setting.Range))));
}

void KeyboardController::SendSetting(const StripSetting& Setting, int32_t Value)
{
    // Channel aftertouch has a single data byte, so the value goes in Data1; the other kinds put
    // the number there and the value in Data2.
    if (Setting.Kind == kKindChannelAftertouch)
        SendChannelAftertouch(Value);
    else
        SendMessage(Setting.Kind, Setting.Number, Value);
}

void KeyboardController::SetPadPosition(float XPos, float YPos)
{
    // Clamping first keeps both sent values within their ranges. Halves round away from zero: 0.5
    // over a range of 127 is 63.5 and sends 64.
    XPosition = std::clamp(XPos, 0.0f, 1.0f);
    YPosition = std::clamp(YPos, 0.0f, 1.0f);
    SendSetting(X, int32_t(std::lround(double(X.Range) * double(XPosition))));
    SendSetting(Y, int32_t(std::lround(double(Y.Range) * double(YPosition))));
}

std::string KeyboardController::DestinationText()
{
    switch (KeyboardDestination()) {
    case kDestSamplerSamples:
    case kDestSamplerInstruments:
    case kDestSampler:
        return "Dest: Sampler Section";
    case kDestSynth:
        return "Dest: Active Plugin";
    default:
        return "Dest: Sequencer Track";
    }
}

std::string KeyboardController::StripText(const StripSetting& Setting)
{
    switch (Setting.Kind) {
    case kKindRpn:
        return "RPN - " + std::to_string(Setting.Number);
    case kKindNrpn:
        return "NRPN - " + std::to_string(Setting.Number);
    case kKindChannelAftertouch:
        return "ChanAft";
    default: {
        const std::string name = ControllerCaption(Setting.Number);
        return name.empty() ? "CC-" + ThreeDigits(Setting.Number) : name;
    }
    }
}

std::string KeyboardController::PadText(const char* Axis, const StripSetting& Setting)
{
    const std::string prefix = std::string(Axis) + ":";
    // Only a nameless controller differs from StripText: the pad spells it "X:CC - 007" where the
    // strip has "CC-007".
    if (Setting.Kind == kKindController && ControllerCaption(Setting.Number).empty())
        return prefix + "CC - " + ThreeDigits(Setting.Number);
    return prefix + StripText(Setting);
}

std::string KeyboardController::CLabel(int32_t Index) const
{
    // Worked from base octave 4 and slot 1: octave 5 as it stands, 4 with a transpose of -3, 6
    // with a transpose of 12. The step down is skipped once the octave is below -1.
    int32_t octave = Pitch.Octave + Index;
    if (Pitch.Transpose < 0 && octave >= -1) --octave;
    if (Pitch.Transpose == 12) ++octave;
    return TransposeNoteName(Pitch.Transpose) + std::to_string(octave);
}

} // namespace app
