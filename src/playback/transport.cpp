/*
 * Starts, stops and moves the song and stores the events played meanwhile. Play prepares
 * positions, tempo map and tracks, then waits for a MIDI master or counts in before it sets
 * Playing. StartRecording sets up the takes and starts the song if it stands still; events reach a
 * take through RecordEvent or RecordCardEvent, and StopRecording merges the takes under one undo
 * step. The recording_ number ties events posted from other threads to the recording they arrived
 * in. Positions and takes that the audio thread also uses are changed under GlobalSection.
 */
#include "playback/transport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "foundation/undo_manager.h"
#include "platform/dispatcher.h"
#include "platform/user_interface.h"
#include "playback/audio_recording.h"
#include "playback/play_clock.h"
#include "playback/track_recording.h"
#include "song/clip_merge.h"
#include "song/event_list.h"
#include "playback/midi_output.h"
#include "song/pattern.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"

namespace song {

CountInPlan PlanCountIn(int32_t beats, int32_t tpqn, bool metronomeRunning, int32_t freeRunTick, int32_t playTick)
{
    const int32_t n = std::max(beats, kMinCountInBeats);
    tpqn = std::max(tpqn, 1);
    if (metronomeRunning) {
        // The running metronome keeps its beat, so the count begins at its next beat. With 480
        // ticks per quarter, a free run at 1000 and 4 beats, that beat is 1440, the next mark 1920
        // and the end 1440 + 1920 = 3360.
        const int32_t next = tpqn * (freeRunTick / tpqn) + tpqn;
        return {next + tpqn, next + n * tpqn};
    }
    // The free run starts from 0 here, and its end is shifted so that the clicks fall on the
    // song's beats. For 4 beats of 480 ticks, a position of 600 lies 120 into its beat and gives
    // 1920 + 120 = 2040. A position of 900 lies 60 before the next beat and gives 1920 - 60 =
    // 1860.
    const int32_t r = std::max(playTick, 0) % tpqn;
    return {tpqn, r < tpqn / 2 ? n * tpqn + r : n * tpqn - (tpqn - r)};
}

int32_t RewindTarget(int32_t playTick, int32_t tpqn, bool loopEnabled, int32_t loopStart)
{
    int32_t t = std::max(0, TickSum(playTick, -int64_t(kSeekQuarters) * tpqn));
    // The loop start is a floor, so rewinding from a position before the loop moves forward to its
    // start.
    if (loopEnabled) t = std::max(t, loopStart);
    return t;
}

int32_t FastForwardTarget(int32_t playTick, int32_t tpqn, int32_t maxTick, bool loopEnabled, int32_t loopEnd)
{
    int32_t t = TickSum(playTick, int64_t(kSeekQuarters) * tpqn);
    // A jump past the end lands 16 quarters before it, which is 7680 ticks at 480 per quarter, so
    // that some song is left to play.
    if (t > maxTick) t = TickSum(maxTick, -16 * int64_t(tpqn));
    if (loopEnabled) t = std::min(t, loopEnd);
    return t;
}

bool ChaseSet::HasController(int32_t number) const
{
    return std::any_of(Controllers.begin(), Controllers.end(),
                       [number](const TEventRecord* e) { return e->Data1 == number; });
}

namespace {

// The latest event found so far for one kind or number. Offer returns true for the first event
// alone, which lets the caller note a number once.
struct Kept {
    const TEventRecord* event = nullptr;
    int32_t time = 0;
    // Strictly later replaces: of two at one tick, the one met first while scanning backwards stays.
    bool Offer(const TEventRecord* e, int32_t t)
    {
        const bool first = event == nullptr;
        if (first || t > time) event = e, time = t;
        return first;
    }
};

} // namespace

// Finds, for each kind and number, the last event at or before playTick over all clips of the
// track. Clips may overlap and list order need not follow time, so absolute times are compared
// instead of stopping at the first hit: with controller 7 at 480 and 960 and a position of 700,
// the one at 480 is taken. The result points into the patterns and is valid only until they are
// edited.
ChaseSet CollectChase(const TSequencerTrack& track, int32_t playTick)
{
    Kept program, channelPressure, polyPressure, bend;
    std::unordered_map<int32_t, Kept> controllers, rpns, nrpns;
    std::vector<int32_t> controllerOrder, rpnOrder, nrpnOrder;
    const auto offerNumbered = [](std::unordered_map<int32_t, Kept>& kept, std::vector<int32_t>& order,
                                  const TEventRecord* e, int32_t t) {
        if (kept[e->Data1].Offer(e, t)) order.push_back(e->Data1);
    };
    for (int32_t c = track.Clips.Count() - 1; c >= 0; --c) {
        const TTrackClip* clip = track.Clips.GetClip(c);
        const TPattern* p = clip ? clip->Pattern() : nullptr;
        // A clip that has already ended still counts, since its last controller values stay in
        // force.
        if (!p || clip->Position() > playTick) continue;
        for (int32_t i = p->Count() - 1; i >= 0; --i) {
            const TEventRecord* e = p->Event(i);
            const int32_t t = TickSum(clip->Position(), e->Time);
            if (t > playTick) continue;
            switch (e->Kind) {
            case fnd::kKindControl:
                if (e->Data1 >= 0 && e->Data1 < 128) offerNumbered(controllers, controllerOrder, e, t);
                break;
            case fnd::kKindRPN:
                offerNumbered(rpns, rpnOrder, e, t);
                break;
            case fnd::kKindNRPN:
                offerNumbered(nrpns, nrpnOrder, e, t);
                break;
            case fnd::kKindProgram:
                program.Offer(e, t);
                break;
            case fnd::kKindChannelPressure:
                channelPressure.Offer(e, t);
                break;
            case fnd::kKindKeyPressure:
                polyPressure.Offer(e, t);
                break;
            case fnd::kKindPitchBend:
                bend.Offer(e, t);
                break;
            default:
                break;
            }
        }
    }
    ChaseSet set;
    set.Program = program.event;
    set.ChannelPressure = channelPressure.event;
    set.PolyPressure = polyPressure.event;
    set.PitchBend = bend.event;
    // The maps have no fixed order, so the order vectors decide the sequence in which the events
    // are sent.
    for (int32_t n : controllerOrder)
        set.Controllers.push_back(controllers[n].event);
    for (int32_t n : rpnOrder)
        set.Rpns.push_back(rpns[n].event);
    for (int32_t n : nrpnOrder)
        set.Nrpns.push_back(nrpns[n].event);
    return set;
}

void RecordedForm(TEventRecord& event)
{
    // By the MIDI standard a note-on with velocity 0 is a release. Changing it here means the code
    // after it has one form of release to handle.
    if (event.Kind == fnd::kKindNoteOn && event.Data2 == 0) event.Kind = fnd::kKindNoteOff;
}

namespace {
constexpr int16_t kUndoRecording = 32;
constexpr uint8_t kThruManual = 1;
constexpr uint8_t kThruTracks = 2;
constexpr int32_t kCardEventDuration = 30;

// The take's list is walked by the audio thread while it plays, and it may grow into new
// storage: held for the append only, as a card's recorded events are.
void AddTakeEvent(TCustomEventList& take, TEventRecord* event)
{
    const std::lock_guard lock(GlobalSection);
    AddRecordedEvent(take, event);
}
} // namespace

class Transport::PositionWatch final : public SequencerView {
public:
    explicit PositionWatch(Transport& transport) : transport_(transport) { transport_.seq_.AttachView(this); }
    ~PositionWatch() override
    {
        transport_.seq_.DetachView(this);
        plat::Dispatcher::Instance().CancelOwner(this);
    }
    void ViewMessage(uint32_t message, intptr_t, intptr_t) override
    {
        // Position messages are what drives the automatic stop; there is no timer for it.
        if (message == kViewPosition) transport_.AutoStop();
    }

private:
    Transport& transport_;
};

Transport::Transport(TSequencer& sequencer, PlayClock& clock, TTrackMaster& master)
    : KeyRecordEnabled(IniReadBool("SEQ", "KEYRECORDENABLED", false)), seq_(sequencer), clock_(clock), master_(master),
      audio_(std::make_unique<AudioRecording>(sequencer, master)), watch_(std::make_unique<PositionWatch>(*this))
{
}

// Drops the events that RecordEvent has posted and that have not run yet, as they hold a pointer
// to this object.
Transport::~Transport() { plat::Dispatcher::Instance().CancelOwner(this); }

TrackTakes* Transport::TakesOf(TSequencerTrack& track)
{
    // Made on demand, so a track that was not armed when recording began can still receive a take.
    auto& t = takes_[&track];
    if (!t) t = std::make_unique<TrackTakes>(track, master_);
    return t.get();
}

bool Transport::ToggleRecord()
{
    // There is no return between this call and EndRefreshLock; a new branch has to keep the two
    // paired. The result is true even when recording could not start.
    master_.BeginRefreshLock();
    if (seq_.Tracks().Count() == 0) {
        ShowInfoMessage("No tracks. Create some tracks or a new file from template to begin recording.");
    } else if (!seq_.Playing) {
        StartRecording();
    } else if (seq_.Recording) {
        StopRecording();
    } else {
        StartRecording();
    }
    master_.EndRefreshLock();
    seq_.PostToViews(kViewTransport);
    return true;
}

bool Transport::StartRecording()
{
    if (seq_.Recording) return false;
    // Raises StartingRecord until the function is left by whichever return. Play reads it to
    // choose the count-in for recording.
    struct Starting {
        bool& flag;
        explicit Starting(bool& f) : flag(f) { flag = true; }
        ~Starting() { flag = false; }
    } starting(StartingRecord);
    recordUndo_ = master_.BeginUndo("Recording", kUndoRecording);
    // Takes live for one recording only: tracks may go between two.
    takes_.clear();
    for (int32_t i = 0; i < seq_.Tracks().Count(); ++i) {
        TSequencerTrack& t = *seq_.Tracks().GetTrack(i);
        TrackTakes& takes = *TakesOf(t);
        takes.StopRecording(false);
        if (t.RecordArm) takes.PrepareTakes(seq_.PlayTick);
    }
    // The options are checked before Play, so a refusal does not set the song going. Play is
    // called only for a standing song, because on a playing one it would stop it.
    const bool ok = seq_.Playing ? master_.CheckRecordOptions() : master_.CheckRecordOptions() && Play();
    if (!ok) {
        // The undo step is dropped instead of ended, so a failed start leaves no entry.
        recordUndo_.reset();
        takes_.clear();
        return false;
    }
    RecordLatency = double(SEGetInputLatency(seq_.EngineClient)) + SEGetOutputLatency(seq_.EngineClient);
    seq_.Recording = true;
    RecordStartTick = seq_.PlayTick;
    audio_->Start(RecordLatency);
    return true;
}

void Transport::StopRecording()
{
    if (!seq_.Recording) return;
    // The flag falls and the number moves on before the takes are closed. An event still waiting
    // in the dispatcher then fails the test in AddToTake, even if a new recording has begun by the
    // time it runs.
    seq_.Recording = false;
    recording_.fetch_add(1, std::memory_order_acq_rel);
    std::vector<TTrackClip*> recorded;
    for (auto& [track, takes] : takes_) {
        // The clips are collected first because StopRecording makes the take forget its clip. They
        // belong to their tracks by now, so they outlive takes_.
        if (TTrackClip* clip = takes->CurrentClip()) recorded.push_back(clip);
        takes->StopRecording(true);
    }
    takes_.clear();
    MergeTakes(recorded);
    // The input stops before the takes are saved.
    audio_->Stop(true);
    if (TCustomSynthMaster* rack = seq_.Rack()) rack->RecordingStopped();
    NotifySongChanged(seq_);
    seq_.PostToViews(kViewTransport);
    // The undo step closes last, so that the merge and the saved audio takes fall inside it.
    if (recordUndo_) master_.EndUndo(std::move(recordUndo_));
}

void Transport::RecordEvent(TSequencerTrack* track, const TEventRecord& event, bool thru)
{
    // Events during the count-in are dropped altogether: they are neither stored nor passed on to
    // MidiThru.
    if (seq_.CountingIn) return;
    TEventRecord copy = event;
    RecordedForm(copy);
    if (seq_.Playing && seq_.Recording && !seq_.Paused && track) {
        const uint32_t recording = recording_.load(std::memory_order_acquire);
        if (plat::IsGuiThread()) {
            AddToTake(*track, recording, copy);
        } else {
            // Takes are edited on the GUI thread. The track travels as its number and is looked up
            // again, since it may be gone when the call runs, and the recording number is the one
            // read when the event arrived.
            plat::Dispatcher::Instance().Post(this, [this, id = track->TrackNumber, recording, copy] {
                if (TSequencerTrack* t = seq_.Tracks().FindById(id)) AddToTake(*t, recording, copy);
            });
        }
    }
    // This runs at once on the calling thread, so what the player hears does not wait for the GUI
    // thread.
    if (thru) MidiThru(track, copy);
}

void Transport::AddToTake(TSequencerTrack& track, uint32_t recording, const TEventRecord& event)
{
    if (!seq_.Recording || recording != recording_.load(std::memory_order_acquire)) return;
    if (TTrackClip* clip = TakesOf(track)->RecordClip(seq_.PlayTick); clip && clip->Pattern()) {
        TEventRecord* stored = CloneEventRecord(event);
        // The event's time is a song tick and the pattern counts from the clip: at a clip position
        // of 1920, tick 2000 is stored as 80.
        stored->Time = TickSum(event.Time, -int64_t(clip->Position()));
        AddTakeEvent(*clip->Pattern(), stored);
    }
}

void Transport::MidiThru(TSequencerTrack* track, const TEventRecord& event)
{
    const TProjectSettings& ps = seq_.ProjectSettings;
    switch (ps.Byte(kPsMidiThru)) {
    case kThruManual: {
        const int32_t echoChannel = ps.Byte(kPsEchoChannel);
        // The setting counts channels from 1, and 0 keeps the event's own channel. A setting of 10
        // gives channel 9.
        const int32_t channel = echoChannel > 0 ? echoChannel - 1 : event.Channel;
        const int32_t echoPort = ps.Int16(kPsEchoPort);
        // An echo port of 0 falls back to the track's port. If neither gives a positive number,
        // nothing is sent.
        const int32_t port = echoPort != 0 ? echoPort : track ? track->Port : 0;
        if (port <= 0) return;
        if (event.Kind == fnd::kKindProgram) {
            SendBankAndProgram(port, event.Data2, event.Data1, track ? track->BankSelectMethod : 0, channel);
            return;
        }
        // Each message is packed with the status in the low byte and the two data bytes above it:
        // 0x643C90 goes out as 0x90, 0x3C, 0x64. Transpose and velocity are stored as bytes but
        // are signed, so 0xFB means -5.
        std::array<uint32_t, 4> messages{};
        int32_t count = 0;
        EventToShortMsgs(event, channel, int8_t(ps.Byte(kPsEchoTranspose)), count, messages,
                         int8_t(ps.Byte(kPsEchoVelocity)));
        for (int32_t i = 0; i < count; ++i)
            SendShortMessage(port, uint8_t(messages[size_t(i)]), uint8_t(messages[size_t(i)] >> 8),
                             uint8_t(messages[size_t(i)] >> 16));
        return;
    }
    case kThruTracks:
        if (track) PlayEvent(*track, event, seq_);
        return;
    default:
        return;
    }
}

void Transport::KeyboardEvent(const TEventRecord& event, bool fromKeyboard)
{
    TSequencerTrack* track = master_.GetCurrentTrack();
    if (!track) return;
    RecordEvent(track, event);
    // Step entry needs a standing song while RecordEvent stores only in a playing one, so an event
    // takes one of the two ways. The velocity is tested here because RecordedForm changed only
    // RecordEvent's own copy.
    if (KeyRecordEnabled && fromKeyboard && !seq_.Playing && !seq_.Recording && event.Kind == fnd::kKindNoteOn &&
        event.Data2 > 0 && StepInsert)
        StepInsert(*track, event);
}

void Transport::MergeTakes(const std::vector<TTrackClip*>& takes)
{
    if (takes.empty()) return;
    for (TTrackClip* take : takes) {
        take->MergeMark = true;
        const TTrackClips& clips = take->Track()->Clips;
        // Clips that merely touch the take count as well: a take from 960 to 1920 also marks a
        // clip that begins at 1920. The take must be on a track, since its neighbours are found
        // through it.
        for (int32_t i = 0; i < clips.Count(); ++i)
            if (TTrackClip* c = clips.GetClip(i); c && c->Start <= take->End && take->Start <= c->End)
                c->MergeMark = true;
    }
    MergeClips(master_, false, true, true, nullptr);
    // Marks left behind would draw these clips into the next merge.
    for (int32_t i = 0; i < seq_.Tracks().Count(); ++i)
        seq_.Tracks().GetTrack(i)->Clips.SetMergeMarks(false);
}

void Transport::AudioInputBlock(const TSPAudioInputBlock& block) { audio_->AudioInputBlock(block); }

void Transport::RecordPluginAudioBlock(TSequencerTrack& track, const TSPAudioInputBlock& block)
{
    audio_->RecordPluginAudioBlock(track, block);
}

bool Transport::AutoStop()
{
    // A recording may run on past the last clip and a loop has no end, so neither is stopped here.
    if (seq_.Recording || seq_.LoopEnabled || !seq_.Playing) return false;
    int32_t songEnd = 0;
    for (int32_t i = 0; i < seq_.Tracks().Count(); ++i) {
        const TTrackClips& clips = seq_.Tracks().GetTrack(i)->Clips;
        for (int32_t c = 0; c < clips.Count(); ++c)
            if (const TTrackClip* clip = clips.GetClip(c)) songEnd = std::max(songEnd, clip->End);
    }
    if (seq_.PlayTick <= TickSum(songEnd, int64_t(kAutoStopQuarters) * seq_.TicksPerQuarter())) return false;
    return Stop();
}

void Transport::RecordCardEvent(int32_t trackId, uint8_t kind, int32_t data1, int32_t data2)
{
    if (!(seq_.Recording && seq_.Playing)) return;
    TSequencerTrack* track = seq_.Tracks().FindById(trackId);
    if (!track) return;
    TTrackClip* clip = TakesOf(*track)->RecordClip(seq_.PlayTick);
    if (!clip || !clip->Pattern()) return;
    TEventRecord* e = NewEventRecord();
    e->Kind = kind;
    // The position now is the event's time, unlike in RecordEvent, where the event brings its own.
    // The first event of a take also places the clip.
    e->Time = TickSum(seq_.PlayTick, -int64_t(clip->Position()));
    e->Data1 = data1;
    e->Data2 = data2;
    e->Duration = kCardEventDuration;
    e->Channel = track->MIDIChannel;
    AddTakeEvent(*clip->Pattern(), e);
}

void Transport::Locate(bool wait, double tick)
{
    // The clamp comes before the rounding, so the result fits in 32 bits whatever the caller
    // passes.
    const int32_t t = int32_t(std::lround(std::clamp(tick, 0.0, double(seq_.MaxTick()))));
    if (wait) {
        TSequencer::LockSequencer();
        // Locating stays up until the positions have been moved. The sequencer lock is released
        // before WaitForTimer, so that the wait does not hold up others that need it.
        seq_.Locating = 1;
        TSequencer::UnlockSequencer();
        clock_.WaitForTimer();
    }
    {
        // The audio thread advances both positions in every block, also while stopped.
        const std::lock_guard lock(GlobalSection);
        clock_.PlayPosition.SetTick(t);
        // Copied from the play position after it has moved, so that both stand at the same tick.
        clock_.MidiOutPosition.SetTick(clock_.PlayPosition.Tick);
    }
    if (wait) {
        TSequencer::LockSequencer();
        seq_.Locating = 0;
        TSequencer::UnlockSequencer();
    }
}

void Transport::AllNotesOff()
{
    // In the MIDI standard controller 123 releases the notes and 120 cuts the sound, including
    // what still rings after a release.
    seq_.SendControllerToTracks(123);
    seq_.SendControllerToTracks(120);
}

bool Transport::TogglePause()
{
    // Playing stays set during a pause. RecordEvent tests Paused itself and stores nothing
    // meanwhile.
    seq_.Paused = !seq_.Paused;
    if (seq_.Paused) AllNotesOff();
    seq_.PostToViews(kViewTransport);
    return true;
}

bool Transport::Rewind()
{
    Locate(true, RewindTarget(seq_.PlayTick, seq_.TicksPerQuarter(), seq_.LoopEnabled, seq_.LoopStart));
    // The jump skips the note-offs of notes already sounding, which would hang without this.
    AllNotesOff();
    return true;
}

bool Transport::FastForward()
{
    Locate(true,
           FastForwardTarget(seq_.PlayTick, seq_.TicksPerQuarter(), seq_.MaxTick(), seq_.LoopEnabled, seq_.LoopEnd));
    AllNotesOff();
    return true;
}

bool Transport::ReturnToStart()
{
    const bool stopped = Stop();
    Locate(false, seq_.LoopEnabled ? seq_.LoopStart.Get() : 0);
    seq_.PostToViews(kViewTransport);
    return stopped;
}

void Transport::PrepareStart()
{
    const int32_t tpqn = seq_.TicksPerQuarter();
    // The loop is made at least 4 quarters long, whether or not it is enabled. At 480 ticks per
    // quarter a loop from 0 to 960 becomes 0 to 1920.
    if (seq_.LoopEnd < seq_.LoopStart + 4 * tpqn) clock_.SetLoopRange(seq_.LoopStart, seq_.LoopStart + 4 * tpqn);
    seq_.RebuildTempoMap();
    clock_.TakeSongPosition();
    clock_.PlayPosition.StartDelay = 0;
    // The MIDI output is held back by the audio latency, so that external instruments sound
    // together with the synth tracks.
    clock_.MidiOutPosition.StartDelay = clock_.OutputLatencyIfSynthTracks();
    PrepareTracksForStart(seq_);
}

void PrepareTracksForStart(TSequencer& seq)
{
    seq.Tracks().ResolveOutputs();
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
        TSequencerTrack& t = *seq.Tracks().GetTrack(i);
        for (int32_t e = 0; e < t.Events.Count(); ++e)
            t.Events.Event(e)->Channel = t.MIDIChannel;
        t.SendProgramChange();
    }
    SendTrackVolumePan(seq.Tracks());
    // Chasing comes last, so that events recorded in the song override the tracks' own program,
    // volume and pan sent above.
    ChaseEvents(seq);
}

namespace {
constexpr int32_t kControllerVolume = 7;
constexpr int32_t kControllerPan = 10;
constexpr int32_t kControllerResetAll = 121;
constexpr uint8_t kClockMidiSync = 1;
constexpr int64_t kWaitStepMs = 500;
} // namespace

bool Transport::WaitForMaster()
{
    seq_.SyncWaiting = true;
    SongPositionSeen = false;
    seq_.SyncCancelled = false;
    {
        plat::ProgressStep step(0, "Waiting - ESC to cancel", "Press play on the master", "...");
        auto& ui = plat::CurrentUserInterface();
        int32_t steps = 0;
        auto next = std::chrono::steady_clock::now();
        // MasterStart or MasterContinue, called while Pump runs, ends the wait by clearing
        // SyncWaiting; a song position alone does not. A missing Pump, a Pump that returns false
        // and the user's cancel all end it with false. The cancel is tested after the pump, so it
        // wins over a start that came in the same pass.
        while (seq_.SyncWaiting) {
            if (std::chrono::steady_clock::now() >= next) {
                next += std::chrono::milliseconds(kWaitStepMs);
                // The bar wraps after 100 steps of 500 ms, so it runs through once in 50 seconds.
                ui.Progress(++steps % 100, "Press play on the master");
            }
            if (!Pump || !Pump() || ui.CancelRequested()) seq_.SyncCancelled = true;
            if (seq_.SyncCancelled) {
                seq_.SyncWaiting = false;
                return false;
            }
        }
    }
    return true;
}

void Transport::SongPositionReceived(int32_t position)
{
    if (!seq_.SyncWaiting) return;
    // A song position counts sixteenth notes.
    LastSongPosition = int32_t(std::lround(double(position) * seq_.TicksPerQuarter() / 4));
    Locate(false, double(LastSongPosition) + seq_.ProjectSettings.Int16(kPsSongPositionOffset));
    // The start is prepared while the master is still silent, so that Play has only the flags to
    // set when it continues.
    PrepareStart();
    SongPositionSeen = true;
}

void Transport::MasterStart()
{
    if (!seq_.SyncWaiting) return;
    Locate(false, 0);
    PrepareStart();
    SongPositionSeen = true;
    seq_.SyncWaiting = false;
}

void Transport::MasterContinue()
{
    // The song goes on from the last song position received. If none came, Play prepares the start
    // itself.
    if (seq_.SyncWaiting) seq_.SyncWaiting = false;
}

void Transport::MasterStop()
{
    bool stop = true;
    if (seq_.SyncRunning) {
        seq_.SyncRunning = false;
        // A stop from the master leaves Playing set and waits for its next start. If the user
        // cancels instead, SyncCancelled lets Stop act even though SyncRunning is already down.
        if (WaitForMaster()) {
            seq_.SyncRunning = true;
            stop = false;
        }
    }
    if (stop) Stop();
}

void Transport::ChaseEvents() { song::ChaseEvents(seq_); }

void ChaseEvents(TSequencer& seq)
{
    const TProjectSettings& ps = seq.ProjectSettings;
    const bool everything = ps.Byte(kPsChaseEverything) != 0;
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
        TSequencerTrack& t = *seq.Tracks().GetTrack(i);
        // The settings lie in a row from base: the switch for the track type, then volume at +1,
        // pan at +2 and program at +3. The last three govern the track's own values, used when the
        // song has no such event; events that were found are sent regardless. Other track types
        // are skipped.
        const int base = t.TrackType == ttMidi ? kPsChaseMidi : t.TrackType == ttSynth ? kPsChaseSynth : -1;
        if (base < 0 || !(everything || ps.Byte(base))) continue;
        const auto option = [&](int k) { return everything || ps.Byte(base + k) != 0; };
        const ChaseSet set = CollectChase(t, seq.PlayTick);
        // The program goes out first, so that the controllers after it act on the new sound.
        if (set.Program)
            PlayEvent(t, *set.Program, seq);
        else if (option(3))
            t.SendProgramChange();
        for (const TEventRecord* e : {set.ChannelPressure, set.PolyPressure, set.PitchBend})
            if (e) PlayEvent(t, *e, seq);
        for (const TEventRecord* e : set.Controllers)
            PlayEvent(t, *e, seq);
        if (!set.HasController(kControllerVolume) && option(1)) SendTrackController(t, t.Volume, kControllerVolume);
        if (!set.HasController(kControllerPan) && option(2)) SendTrackController(t, t.Pan, kControllerPan);
        for (const auto* list : {&set.Rpns, &set.Nrpns})
            for (const TEventRecord* e : *list)
                PlayEvent(t, *e, seq);
    }
}

bool Transport::CountIn(int32_t beats)
{
    const int32_t tpqn = std::max(1, seq_.TicksPerQuarter());
    CountInPlan plan;
    // A sounding metronome is left running and the count joins its beat. Otherwise the free run
    // and the metronome go back to 0 together under the lock, as the plan counts from 0.
    if (seq_.MetronomeActive()) {
        plan = PlanCountIn(beats, tpqn, true, clock_.PlayPosition.FreeRunTick, seq_.PlayTick);
    } else {
        TSequencer::LockSequencer();
        plan = PlanCountIn(beats, tpqn, false, 0, seq_.PlayTick);
        clock_.PlayPosition.ResetFreeRun();
        seq_.Metronome().Reset(0);
        TSequencer::UnlockSequencer();
    }
    seq_.CountingIn = true;
    bool counted = true;
    {
        plat::ProgressStep step(0, "Waiting", "1", "...");
        int32_t beat = 1;
        while (clock_.PlayPosition.FreeRunTick < plan.End) {
            // The mark moves one beat for each one passed. At beat 2 of 4 the bar shows 50
            // percent; without the test on beats the division could be by 0.
            if (clock_.PlayPosition.FreeRunTick >= plan.NextMark) {
                ++beat;
                plan.NextMark += tpqn;
                if (beats > 0)
                    plat::CurrentUserInterface().Progress(int32_t(std::lround(100.0 * beat / beats)),
                                                          "Counting in beats " + std::to_string(beat));
            }
            if (!Pump || !Pump() || plat::CurrentUserInterface().CancelRequested()) {
                counted = false;
                break;
            }
        }
    }
    // Reached after a cancel too; if the flag stayed up, RecordEvent would go on dropping events.
    seq_.CountingIn = false;
    return counted;
}

bool Transport::Play()
{
    // Play on a playing song acts as a stop and returns false, the same answer as for a song
    // without tracks.
    if (seq_.Playing || seq_.Tracks().Count() == 0) {
        Stop();
        return false;
    }
    seq_.LoopExtended = false;
    seq_.DispatchStopped = false;
    seq_.GuiAcknowledged = true;
    if (seq_.ProjectSettings.Byte(kPsClockSource) == kClockMidiSync) {
        SongPositionSeen = false;
        seq_.SyncRunning = false;
        bool result = false;
        if (WaitForMaster()) {
            // A song position received during the wait prepared the start already.
            if (!SongPositionSeen) PrepareStart();
            seq_.Playing = true;
            seq_.Stopped = false;
            seq_.SyncRunning = true;
            result = true;
        }
        seq_.PostToViews(kViewTransport);
        return result;
    }
    PrepareStart();
    bool result = true;
    seq_.StartOnNextBeat = false;
    const TMetronome& m = seq_.Metronome();
    bool counted = false;
    // The count-in for recording is asked first. If it is switched off, a recording still uses the
    // one for playback when that is on.
    if (StartingRecord && m.CountInForRecording && m.CountInRecordBeats > 0)
        result = CountIn(m.CountInRecordBeats), counted = true;
    else if (m.CountInForPlayback && m.CountInPlayBeats > 0)
        result = CountIn(m.CountInPlayBeats), counted = true;
    // Set after a completed count-in, not after a direct start. A cancelled one leaves Playing
    // down and returns false, on which StartRecording drops its undo step and takes.
    if (counted && result) seq_.StartOnNextBeat = true;
    if (result) {
        seq_.RestartMetronome = true;
        seq_.Playing = true;
        seq_.Stopped = false;
    }
    seq_.PostToViews(kViewTransport);
    return result;
}

bool Transport::Stop()
{
    bool result = false;
    const bool sync = seq_.ProjectSettings.Byte(kPsClockSource) == kClockMidiSync;
    // Under MIDI sync a stop acts only while the song runs with the master or after the wait was
    // cancelled.
    if (seq_.Playing && (!sync || seq_.SyncRunning || seq_.SyncCancelled)) {
        seq_.SyncRunning = false;
        AllNotesOff();
        if (seq_.ProjectSettings.Byte(kPsResetControllers)) seq_.SendControllerToTracks(kControllerResetAll);
        seq_.Playing = false;
        seq_.Paused = false;
        seq_.Stopped = true;
        // Playing is already down here, so no new event can join a take while it is being closed.
        StopRecording();
        result = true;
    }
    // These flags and the message to the views follow even when nothing was playing. The result
    // tells AutoStop and ReturnToStart whether a playing song was stopped.
    seq_.LoopExtended = false;
    seq_.DispatchStopped = false;
    seq_.GuiAcknowledged = true;
    seq_.PostToViews(kViewTransport);
    return result;
}

} // namespace song
