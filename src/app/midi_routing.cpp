#include "app/midi_routing.h"

#include <algorithm>

#include "foundation/midi_message_handler.h"
#include "playback/play_clock.h"
#include "playback/step_recording.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "seqtools/midi_input.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace app {

namespace {

constexpr uint8_t kSongPosition = 242;
constexpr uint8_t kTimingClock = 248;
constexpr uint8_t kStart = 250;
constexpr uint8_t kContinue = 251;
constexpr uint8_t kStop = 252;

} // namespace

struct MidiRouter::Decoder {
    TMidiMessageHandler Handler;
    int32_t Port = 0;
};

KeyRecordKeys& KeyRecordState()
{
    static KeyRecordKeys keys;
    return keys;
}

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
    if (Destroying || !Started) return;
    decoder_->Port = Port;
    decoder_->Handler.HandleMessage(Message);
    MidiLampLit = true;
}

void MidiRouter::ResetChannels() { decoder_->Handler.ResetAllChannels(); }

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
    if (Record.Kind == fnd::kKindNoteOn && (keys.LearnForward || keys.LearnBackward) && ActiveWindow &&
        ActiveWindow() == ActiveWindowKind::KeyRecordDialog) {
        (keys.LearnForward ? keys.Forward : keys.Backward) = Record.Data1;
        if (ShowKeys) ShowKeys();
    }
    if (HandleClock(Record)) return;
    if (transport_.StartingRecord) return;
    Record.Time = seq_.PlayTick;
    switch (seq_.ProjectSettings.Byte(kPsMidiInMode)) {
    case kMidiToTracks:
        ToTracks(Record, Port);
        break;
    case kMidiToChannelCards:
        if (rack_) rack_->SendMidiToChannel(Record);
        break;
    case kMidiToSelectedCard:
        if (rack_) rack_->ReceiveMidiInput(Record);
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
        transport_.RecordEvent(track, Record);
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

void MidiRouter::RouteByActiveWindow(const TEventRecord& Record, int32_t)
{
    if (!rack_) return;
    const ActiveWindowKind kind = ActiveWindow ? ActiveWindow() : ActiveWindowKind::Other;
    if (PlaysSelectedCard(kind)) {
        rack_->ReceiveMidiInput(Record);
        return;
    }
    switch (kind) {
    case ActiveWindowKind::TrackEditor:
        ToTrackEditor(Record);
        break;
    case ActiveWindowKind::Arrangement:
        if (TSequencerTrack* track = master_.GetCurrentTrack()) transport_.RecordEvent(track, Record);
        break;
    case ActiveWindowKind::Sampler:
        if (SamplerPlay) SamplerPlay(Record);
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
    const int32_t tick = std::max(0, seq_.PlayTick + Direction * step);
    transport_.Locate(true, tick);
    if (ShowStepTick) ShowStepTick(tick);
    return true;
}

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
    last.Tick = song::kNoStepNote;
    TSequencerTrack* track = master_.GetCurrentTrack();
    if (!track) return;
    transport_.RecordEvent(track, Record);
    if (Record.Kind == fnd::kKindNoteOn && Record.Data2 > 0 && StepRecording && StepRecording() && !seq_.Playing &&
        StepRecord)
        StepRecord(*track, Record);
    if (last.Tick != song::kNoStepNote && ShowStepTick) ShowStepTick(last.Tick);
    last.Tick = song::kNoStepNote;
}

} // namespace app
