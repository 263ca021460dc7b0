/*
 * Routes live MIDI input on two paths that must agree. The window thread's router decodes each
 * message, answers the external clock and the step keys, and then records by the project's input
 * mode. Once the live route is enabled, the MIDI threads queue the same messages to the cards
 * themselves, reading a routing table that the window thread builds and swaps in. From then on the
 * router tells the tracks and the rack not to sound what the route plays. The table therefore has
 * to be published again whenever the mode, the active window or a track's settings change.
 */
#include "app/midi_routing.h"

#include <algorithm>
#include <thread>

#include "foundation/conversions.h"
#include "foundation/midi_message_handler.h"
#include "playback/play_clock.h"
#include "playback/step_recording.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "seqtools/midi_input.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "soundengine/midi_devices.h"

namespace app {

namespace {

constexpr uint8_t kSongPosition = 242;
constexpr uint8_t kTimingClock = 248;
constexpr uint8_t kStart = 250;
constexpr uint8_t kContinue = 251;
constexpr uint8_t kStop = 252;
constexpr uint8_t kThruTracks = 2;
constexpr int32_t kMinCardKey = -24;
constexpr int32_t kMaxKey = 127;

// The kinds HandleClock consumes under external sync. Route skips the same set, so a kind added to
// one belongs in the other, or a clock message would reach the cards.
bool ClockKind(int32_t Kind)
{
    return Kind == kSongPosition || Kind == kTimingClock || Kind == kStart || Kind == kContinue || Kind == kStop;
}

bool ThruTracks(const TSequencer& Sequencer) { return Sequencer.ProjectSettings.Byte(kPsMidiThru) == kThruTracks; }

// A track that plays its input through its card: what the window thread's thru would play.
bool PlaysThroughCard(const TSequencer& Sequencer, const TSequencerTrack& Track)
{
    // MakeLiveMidiTable dereferences Plugin straight after this test, so the check for a plugin
    // has to stay part of it.
    return ThruTracks(Sequencer) && Track.TrackType == ttSynth && !Track.IsAudioTrack() && Track.Plugin;
}

} // namespace

// ---- live route ----

bool MakeLiveMidiTable(TSequencer& Sequencer, TTrackMaster& Master, TSynth* Rack, ActiveWindowKind Kind,
                       bool StepRecording, LiveMidiTable& Table)
{
    // Starts from an empty table, so the step keys are back at -1, which no MIDI key matches,
    // unless the track editor branch sets them. On a false return the table is only partly filled
    // and must not be published.
    Table = {};
    Table.SyncClock = Sequencer.ProjectSettings.Byte(kPsClockSource) == kMidiSyncClock;
    const auto track = [&](const TSequencerTrack& t, bool filtered) {
        // Mute, solo and the values below are copied into the table. A later change of the track
        // is not heard live until the table is published again.
        if (!PlaysThroughCard(Sequencer, t) || t.Mute || (Sequencer.SoloActive && !t.Solo)) return;
        LiveMidiTarget x;
        x.Card = t.Plugin->RackNumber();
        x.Track = true;
        x.Channel = t.MIDIChannel;
        // With a track transposition of 12 and a global one of -2 the offset is 10. A drum track
        // keeps its own 12 while drums are excluded.
        x.KeyOffset = int16_t(t.TransPose + (t.DrumTrack && Sequencer.ExcludeDrums ? 0 : Sequencer.GlobalTranspose.load()));
        x.Velocity = Sequencer.VelocityFactor.load(std::memory_order_relaxed);
        x.Amp = t.AmpFactor;
        x.VelocityAdd = t.VelAdd;
        // Only the all-tracks mode applies the track's input filters. The current track of an
        // editor window leaves both at 0 and takes every channel and port.
        if (filtered) {
            x.InChannel = t.InChannel;
            x.InPort = t.InPort;
        }
        Table.Targets.push_back(x);
    };
    const auto selected = [&] {
        if (Rack && Rack->ActiveCard) Table.Targets.push_back({.Card = Rack->ActiveCard->PortNumber});
    };
    switch (Sequencer.ProjectSettings.Byte(kPsMidiInMode)) {
    case kMidiToTracks: {
        TSequencerTracks& tracks = Sequencer.Tracks();
        for (int32_t i = 0; i < tracks.Count(); ++i)
            if (TSequencerTrack* t = tracks.GetTrack(i); t && t->CanMidiIn()) track(*t, true);
        break;
    }
    case kMidiToChannelCards:
        // The map counts channels from 0 and the filter from 1, as 0 there means any channel:
        // index 0 becomes InChannel 1.
        for (int16_t c = 0; Rack && c < int16_t(Rack->ChannelMap.size()); ++c)
            for (const int32_t id : Rack->ChannelMap[size_t(c)])
                Table.Targets.push_back({.Card = id, .InChannel = int16_t(c + 1)});
        break;
    case kMidiToSelectedCard:
        selected();
        break;
    case kMidiByWindow:
        if (PlaysSelectedCard(Kind)) {
            selected();
        } else if (Kind == ActiveWindowKind::TrackEditor || Kind == ActiveWindowKind::Arrangement) {
            if (TSequencerTrack* t = Master.GetCurrentTrack()) track(*t, false);
            // The same conditions under which StepMove moves. While the song plays or records, the
            // step keys stay out of the table and sound as ordinary notes.
            if (Kind == ActiveWindowKind::TrackEditor && StepRecording && !Sequencer.Playing && !Sequencer.Recording) {
                Table.StepForward = KeyRecordState().Forward;
                Table.StepBackward = KeyRecordState().Backward;
            }
        } else if (Kind == ActiveWindowKind::Sampler) {
            // The window auditions on the rack's hidden sampler card, which plays in the blocks.
            if (Rack && Rack->SamplerRecord) Table.Targets.push_back({.Card = rack::kAuditionCardId});
        } else {
            // Any other window keeps the last target.
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

// The state of one input lane. Each MIDI thread uses only its own lane, so running status, the
// port and the held notes need no lock.
struct LiveMidiRoute::Decoder {
    TMidiMessageHandler Handler;
    rack::LiveMidiLane Lane = rack::LiveMidiLane::InputThread;
    int32_t Port = 0;
    int64_t Sent = 0;
    HeldTable Held{};
};

LiveMidiRoute::LiveMidiRoute(TSynth* Rack) : rack_(Rack), table_(new LiveMidiTable)
{
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        auto& lane = lanes_[i] = std::make_unique<Decoder>();
        lane->Lane = rack::LiveMidiLane(i);
        // The handler lives inside the decoder it points to, so the raw pointer stays valid for as
        // long as the handler can call it.
        lane->Handler.OnEvent = [this, d = lane.get()](const TMidiDecodedEvent& Event, int32_t) {
            TEventRecord record;
            tools::CopyToEventRecord(Event, record);
            Route(*d, record);
        };
    }
    listener_.Take = [](void* Data, uint32_t Message, int32_t Port, int64_t SentFrame) {
        static_cast<LiveMidiRoute*>(Data)->ReceiveInCycle(Message, Port, SentFrame);
        return true;
    };
    listener_.Data = this;
}

LiveMidiRoute::~LiveMidiRoute()
{
    // Listening ends before the table is deleted, because the listener's callback reaches this
    // route and reads that table.
    ListenInCycle(false);
    delete table_.load();
}

void LiveMidiRoute::ListenInCycle(bool On)
{
    // A route that never listened leaves the engine's listener alone, also when it is destroyed.
    if (On == listening_) return;
    listening_ = On;
    engine::SetCycleMidiListener(On ? &listener_ : nullptr);
}

void LiveMidiRoute::RecorderEntry(void* Data, void* Record)
{
    // A message the audio cycle has already delivered is dropped here, otherwise its note would be
    // played twice.
    if (engine::DeliveredInCycle()) return;
    const auto* m = static_cast<const TSPMidiInMessage*>(Record);
    static_cast<LiveMidiRoute*>(Data)->Receive(m->Message, m->PortIndex, engine::DeliveringMidiFrame());
}

void LiveMidiRoute::Publish(const LiveMidiTable& Table)
{
    // Reading the table without counting as a reader is sound here, since only this thread
    // replaces and deletes tables.
    if (*table_.load() == Table) return;
    // The swap comes before the wait. A reader raises the count before it loads the pointer, so
    // one that arrives after the swap gets the new table, and once the count has been 0 nobody can
    // still hold the old one.
    const LiveMidiTable* old = table_.exchange(new LiveMidiTable(Table));
    // A reader holds a table for the length of one message.
    while (readers_.load() != 0)
        std::this_thread::yield();
    delete old;
}

LiveMidiTable LiveMidiRoute::Current() const { return *table_.load(); }

namespace {

// A template because the route's Decoder is a private type that a free function cannot name. Port
// and frame are stored before decoding, as the event callback passes the lane to Route, which
// reads them there.
template <class Lane> void DecodeOn(Lane& L, uint32_t Message, int32_t Port, int64_t SentFrame)
{
    L.Port = Port;
    L.Sent = SentFrame;
    L.Handler.HandleMessage(Message);
}

} // namespace

void LiveMidiRoute::Receive(uint32_t Message, int32_t Port, int64_t SentFrame)
{
    DecodeOn(*lanes_[size_t(rack::LiveMidiLane::InputThread)], Message, Port, SentFrame);
}

void LiveMidiRoute::ReceiveInCycle(uint32_t Message, int32_t Port, int64_t SentFrame)
{
    DecodeOn(*lanes_[size_t(rack::LiveMidiLane::Cycle)], Message, Port, SentFrame);
}

LiveMidiRoute::Held& LiveMidiRoute::HeldNote(HeldTable& Table, int32_t Port, int32_t Channel, int32_t Key)
{
    // One slot for each port, channel and key: port 1, channel 2 (from 0), key 60 gives (1 * 16 +
    // 2) * 128 + 60 = 2364. The unsigned modulo and the masks keep the index inside the array for
    // any input.
    return Table[(uint32_t(Port) % kHeldPorts * 16 + uint32_t(Channel & 15)) * 128 + uint32_t(Key & 127)];
}

// Sends one decoded event to the cards. A note-off first looks for the targets its note-on left in
// the lane's held table; everything else, and a note-off with no held entry, goes through the
// published table.
void LiveMidiRoute::Route(Decoder& Lane, const TEventRecord& Record)
{
    if (!rack_) return;
    const int32_t Port = Lane.Port;
    const int64_t SentFrame = Lane.Sent;
    const bool note = Record.Kind == fnd::kKindNoteOn || Record.Kind == fnd::kKindNoteOff;
    // A note-on with velocity 0 is a note-off in MIDI, so it releases held notes as well.
    const bool off = Record.Kind == fnd::kKindNoteOff || (Record.Kind == fnd::kKindNoteOn && Record.Data2 == 0);
    if (note && off) {
        Held& h = HeldNote(Lane.Held, Port, Record.Channel, Record.Data1);
        if (h.Count > 0) {
            // Where its note-on went, whatever the routing is now.
            for (uint8_t i = 0; i < h.Count; ++i) {
                const Played& p = h.To[i];
                // The stored key and channel are used as they were played. Key 60 sent as 72 is
                // released as 72, even if the transposition has since gone back to 0.
                rack_->QueueLiveMidi(p.Card, {int16_t(Record.Kind), p.Key, int16_t(Record.Data2), p.Channel}, SentFrame,
                                     Lane.Lane);
            }
            h.Count = 0;
            return;
        }
    }
    // Counted before the table is loaded. In the other order Publish could see no reader and
    // delete the table between the load and the count. No path may leave between here and the
    // decrement at the end.
    readers_.fetch_add(1);
    const LiveMidiTable& table = *table_.load();
    const bool skip = (table.SyncClock && ClockKind(Record.Kind)) ||
                      (Record.Kind == fnd::kKindNoteOn && !off &&
                       (Record.Data1 == table.StepForward || Record.Data1 == table.StepBackward));
    // Set only for a sounding note-on, so controllers and note-offs pass through the loop without
    // leaving a held entry.
    Held* held = note && !off ? &HeldNote(Lane.Held, Port, Record.Channel, Record.Data1) : nullptr;
    if (!skip) {
        for (const LiveMidiTarget& x : table.Targets) {
            // The record's channel counts from 0, the filter from 1.
            if (x.InChannel != 0 && x.InChannel != Record.Channel + 1) continue;
            if (x.InPort != 0 && x.InPort != Port) continue;
            TCardMidiEvent event{int16_t(Record.Kind), int16_t(Record.Data1), int16_t(Record.Data2), Record.Channel};
            if (x.Track) {
                // As the track's thru plays it.
                event.Channel = x.Channel;
                if (note) {
                    // A note-on of velocity 0 is turned into a real note-off, because a positive
                    // VelocityAdd would otherwise lift its value above 0 and start a note.
                    if (off) event.Kind = fnd::kKindNoteOff;
                    // Transposition may take a key below 0, down to -24: key 10 with an offset of
                    // -40 gives -30 and is played as -24. The velocity is scaled before the
                    // addition: 100 at a factor of 0.5 plus 10 gives 60.
                    event.Number = int16_t(std::clamp(Record.Data1 + x.KeyOffset, kMinCardKey, kMaxKey));
                    event.Value = int16_t(std::clamp(
                        RoundF(float(Record.Data2) * x.Velocity * x.Amp) + x.VelocityAdd, 0, kMaxKey));
                }
            }
            // Only a target whose queue call answered true is remembered for the note-off.
            if (!rack_->QueueLiveMidi(x.Card, event, SentFrame, Lane.Lane) || !held) continue;
            const Played p{x.Card, event.Channel, event.Number};
            const bool known = std::any_of(held->To.begin(), held->To.begin() + held->Count, [&](const Played& q) {
                return q.Card == p.Card && q.Channel == p.Channel && q.Key == p.Key;
            });
            // A key struck again before its release adds no second entry for the same card,
            // channel and key. If the routing changed in between, the new target joins the old one
            // and the note-off reaches both.
            if (!known && held->Count < kHeldTargets) held->To[held->Count++] = p;
        }
    }
    readers_.fetch_sub(1);
}

// The router's own decoder, apart from the live route's lanes, so the window thread never shares
// decoding state with a MIDI thread.
struct MidiRouter::Decoder {
    TMidiMessageHandler Handler;
    int32_t Port = 0;
};

KeyRecordKeys& KeyRecordState()
{
    static KeyRecordKeys keys;
    return keys;
}

// Overwrites the two keys, including learned ones that were not stored, and leaves the learn
// switches as they are.
void LoadKeyRecordKeys()
{
    const song::StepRecordSettings s = song::LoadStepRecordSettings();
    KeyRecordState().Forward = s.StepKey;
    KeyRecordState().Backward = s.PrevKey;
}

MidiRouter::MidiRouter(TSequencer& Sequencer, TTrackMaster& Master, song::Transport& Transport, song::PlayClock& Clock,
                       TSynth* Rack)
    : seq_(Sequencer), master_(Master), transport_(Transport), clock_(Clock), rack_(Rack),
      decoder_(std::make_shared<Decoder>())
{
    // The decoder hands each finished event back with the port of the message being decoded.
    decoder_->Handler.OnEvent = [this](const TMidiDecodedEvent& Event, int32_t) {
        TEventRecord record;
        tools::CopyToEventRecord(Event, record);
        RouteMidiEvent(record, decoder_->Port);
    };
}

void MidiRouter::Receive(uint32_t Message, int32_t Port)
{
    // Messages that arrive before the start or during destruction are dropped whole: they change
    // no decoder state and do not light the lamp.
    if (Destroying || !Started) return;
    decoder_->Port = Port;
    decoder_->Handler.HandleMessage(Message);
    MidiLampLit = true;
}

void MidiRouter::ResetChannels() { decoder_->Handler.ResetAllChannels(); }

// Can be called again: the route is made once and the table is published each time. From here on
// the live_ tests in the routing methods keep the router from playing the cards a second time.
void MidiRouter::EnableLive()
{
    if (!live_) live_ = std::make_unique<LiveMidiRoute>(rack_);
    PublishLive();
}

ActiveWindowKind MidiRouter::LiveKind()
{
    const ActiveWindowKind kind = ActiveWindow ? ActiveWindow() : ActiveWindowKind::Other;
    // Any kind but Other is remembered, so a dialog opened over the sampler can still be told from
    // one opened over another window.
    if (kind != ActiveWindowKind::Other) return lastKind_ = kind;
    // A window without a target (a dialog) keeps the last one; the sampler's closed window
    // leaves none, and the keys go to the rack's selected card.
    const bool samplerClosed = !SamplerWindowOpen || !SamplerWindowOpen();
    // Returning Other makes MakeLiveMidiTable refuse in the by-window mode, and the last table
    // stays. After a closed sampler that table would still aim at the audition card, hence the
    // change to Rack.
    return lastKind_ == ActiveWindowKind::Sampler && samplerClosed ? ActiveWindowKind::Rack : kind;
}

void MidiRouter::PublishLive()
{
    if (!live_ || Destroying) return;
    const ActiveWindowKind kind = LiveKind();
    const bool stepping = kind == ActiveWindowKind::TrackEditor && StepRecording && StepRecording();
    LiveMidiTable table;
    if (MakeLiveMidiTable(seq_, master_, rack_, kind, stepping, table)) live_->Publish(table);
}

// Callers hand the negated answer to RecordEvent, so a track the live route sounds is recorded
// without being played again. Mute and solo are not asked here, although the table leaves out
// tracks they silence.
bool MidiRouter::LivePlaysTrack(const TSequencerTrack& Track) const
{
    return live_ && PlaysThroughCard(seq_, Track);
}

// True means the message is used up and must not be routed further. With any other clock source
// nothing is handled here and clock messages go on to the input mode.
bool MidiRouter::HandleClock(const TEventRecord& Record)
{
    if (seq_.ProjectSettings.Byte(kPsClockSource) != kMidiSyncClock) return false;
    switch (Record.Kind) {
    case kSongPosition:
        transport_.SongPositionReceived(Record.Data2);
        return true;
    case kTimingClock:
        clock_.ExternalClockTick();
        return true;
    case kStart:
        transport_.MasterStart();
        if (RefreshStatus) RefreshStatus();
        return true;
    case kContinue:
        transport_.MasterContinue();
        if (Repaint) Repaint();
        return true;
    case kStop:
        if (PostClockStop) PostClockStop();
        return true;
    default:
        return false;
    }
}

void MidiRouter::RouteMidiEvent(TEventRecord Record, int32_t Port)
{
    if (Destroying || !Started) return;
    KeyRecordKeys& keys = KeyRecordState();
    // Learning does not end the routing: the learned key goes on below like any other note. If
    // both switches are on, the forward key is the one set.
    if (Record.Kind == fnd::kKindNoteOn && (keys.LearnForward || keys.LearnBackward) && ActiveWindow &&
        ActiveWindow() == ActiveWindowKind::KeyRecordDialog) {
        (keys.LearnForward ? keys.Forward : keys.Backward) = Record.Data1;
        if (ShowKeys) ShowKeys();
    }
    // The clock comes before the StartingRecord test, so ticks and starts still get through while
    // a recording is being started; notes and controllers are dropped then.
    if (HandleClock(Record)) return;
    if (transport_.StartingRecord) return;
    // The record was taken by value, so it can be stamped with the play position without touching
    // the caller's copy.
    Record.Time = seq_.PlayTick;
    switch (seq_.ProjectSettings.Byte(kPsMidiInMode)) {
    case kMidiToTracks:
        ToTracks(Record, Port);
        break;
    case kMidiToChannelCards:
        // This mode records nothing, so with the live route on there is nothing left to do.
        if (rack_ && !live_) rack_->SendMidiToChannel(Record);
        break;
    case kMidiToSelectedCard:
        if (rack_) rack_->ReceiveMidiInput(Record, !live_);
        break;
    case kMidiByWindow:
        RouteByActiveWindow(Record, Port);
        break;
    default:
        break;
    }
}

void MidiRouter::ToTracks(const TEventRecord& Record, int32_t Port)
{
    TSequencerTracks& tracks = seq_.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack* track = tracks.GetTrack(i);
        // Only armed, sounding tracks: the default input channel is any, so one keyboard
        // would otherwise play and record into every track at once.
        if (!track || !track->CanMidiIn()) continue;
        if (track->InChannel != 0 && track->InChannel != Record.Channel + 1) continue;
        if (track->InPort != 0 && track->InPort != Port) continue;
        transport_.RecordEvent(track, Record, !LivePlaysTrack(*track));
    }
}

bool PlaysSelectedCard(ActiveWindowKind Kind)
{
    switch (Kind) {
    case ActiveWindowKind::Rack:
    case ActiveWindowKind::Designer:
    case ActiveWindowKind::CardEditor:
    case ActiveWindowKind::CardPanel:
    case ActiveWindowKind::VstEditor:
        return true;
    default:
        return false;
    }
}

// The port is ignored, as the window's target takes input from every port; the live table sets no
// port filter for these windows either.
void MidiRouter::RouteByActiveWindow(const TEventRecord& Record, int32_t)
{
    if (!rack_) return;
    const ActiveWindowKind kind = ActiveWindow ? ActiveWindow() : ActiveWindowKind::Other;
    if (PlaysSelectedCard(kind)) {
        rack_->ReceiveMidiInput(Record, !live_);
        return;
    }
    switch (kind) {
    case ActiveWindowKind::TrackEditor:
        ToTrackEditor(Record);
        break;
    case ActiveWindowKind::Arrangement:
        if (TSequencerTrack* track = master_.GetCurrentTrack())
            transport_.RecordEvent(track, Record, !LivePlaysTrack(*track));
        break;
    case ActiveWindowKind::Sampler:
        // The live route played it on the audition card already.
        if (SamplerPlay && !live_) SamplerPlay(Record);
        break;
    default:
        break;
    }
}

bool MidiRouter::StepMove(int32_t Direction)
{
    if (!StepRecording || !StepRecording() || seq_.Playing || seq_.Recording) return false;
    // One step is the snap grid, at least one tick.
    const int32_t step = std::max(seq_.SnapTicks, 1);
    // With a snap of 120, a step back from tick 100 gives -20 and stops at 0. With snap 0 the step
    // is one tick, so the key still moves.
    const int32_t tick = std::max(0, seq_.PlayTick + Direction * step);
    transport_.Locate(true, tick);
    if (ShowStepTick) ShowStepTick(tick);
    return true;
}

// True only when the position really moved. With step recording off or the song running, StepMove
// refuses and the key is treated as an ordinary note.
bool MidiRouter::StepKeyMove(const TEventRecord& Record)
{
    if (Record.Kind != fnd::kKindNoteOn) return false;
    const KeyRecordKeys& keys = KeyRecordState();
    if (Record.Data1 == keys.Forward) return StepMove(1);
    if (Record.Data1 == keys.Backward) return StepMove(-1);
    return false;
}

void MidiRouter::ToTrackEditor(const TEventRecord& Record)
{
    if (StepKeyMove(Record)) return;
    song::LastStepNote& last = song::LastStepRecorded();
    // Cleared before the recording calls, so a tick found after them was set by this event and not
    // by an earlier note. It is cleared again at the end for the same reason.
    last.Tick = song::kNoStepNote;
    TSequencerTrack* track = master_.GetCurrentTrack();
    if (!track) return;
    transport_.RecordEvent(track, Record, !LivePlaysTrack(*track));
    // The test for a velocity above 0 keeps a note-on that means a release from being recorded as
    // a step.
    if (Record.Kind == fnd::kKindNoteOn && Record.Data2 > 0 && StepRecording && StepRecording() && !seq_.Playing &&
        StepRecord)
        StepRecord(*track, Record);
    if (last.Tick != song::kNoStepNote && ShowStepTick) ShowStepTick(last.Tick);
    last.Tick = song::kNoStepNote;
}

} // namespace app
