/*
 * Turns elapsed milliseconds into song ticks and plays the song block by block. The rack or timer
 * callback measures the time and hands it to ProcessBlock, which spots the start and stop of play
 * and calls Advance. Advance moves both positions, wraps the loop, refreshes the time record and
 * only then lets the track master play. With clock source 1, received MIDI clocks drive the same
 * Advance through ExternalClockTickAt. A locate goes through SetTick, whose hook resets the
 * master, metronome and rack. GlobalSection is taken again by nested calls on one thread, so it
 * has to stay re-entrant.
 */
#include "playback/play_clock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "audiofiles/disk_streamer.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "foundation/hot_code.h"
#include "foundation/post_back.h"
#include "playback/transport.h"
#include "plugins/vst_plugin.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"

namespace {

constexpr float kMsPerMinute = 60000.0f;
constexpr int32_t kClocksPerQuarter = 24;
// A zero interval between received clocks is taken as 100 BPM.
constexpr double kDefaultClockQuarterMs = 600.0;
// Plug-in automation within this time keeps the loop watchdog from acting on a wrap the GUI did
// not acknowledge.
constexpr uint32_t kWatchdogAutomationMs = 20000;
// Above this tempo the watchdog doubles its shortest loop.
constexpr float kFastLoopBpm = 140.0f;
// How long a GUI locate holds the clock for the audio clips' frames.
constexpr int32_t kPrimeWaitMs = 500;
// A delay outside 1 to this value is not waited out: the start message then goes at once.
constexpr int32_t kMaxLocalDelayMs = 1999;
constexpr int32_t kSixteenthsPerQuarter = 4;
constexpr int32_t kSevenBits = 0x7F;
// The plug-in time information's cycle flag.
constexpr int32_t kTransportCycleActive = 1 << 2;

// Monotonic time, so setting the system clock cannot distort the interval between two received
// clocks.
double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whole ticks out of a non-negative fraction; the fraction keeps what is left (0 <= f < 1).
int32_t TakeWholeTicks(float& fraction)
{
    // 2.7 gives 2 ticks and leaves 0.7 for the next block, so no time is lost to truncation.
    const auto n = int32_t(fraction);
    fraction -= float(n);
    return n;
}

// Clears the in-callback mark however the block routine is left.
class CallbackMark {
public:
    explicit CallbackMark(std::atomic<bool>& mark) : mark_(mark) { mark_.store(true, std::memory_order_relaxed); }
    ~CallbackMark() { mark_.store(false, std::memory_order_relaxed); }
    CallbackMark(const CallbackMark&) = delete;
    CallbackMark& operator=(const CallbackMark&) = delete;

private:
    std::atomic<bool>& mark_;
};

} // namespace

// ---- positions ----

TSequencerPosition::TSequencerPosition(song::PlayClock& owner, TRelaxedValue<int32_t>& mirror)
    : owner_(owner), mirror_(mirror)
{
    // The owner is still being constructed here and its sequencer reference is not bound yet, so
    // nothing called from this constructor may ask it for a tempo.
    Reset();
    ResetFreeRun();
}

void TSequencerPosition::Reset()
{
    LastPostedTick = Tick;
    Tick = 0;
    Milliseconds = 0;
    MsPerTick = 1.2f;
    TempoIndex = 0;
    Fraction = 0;
    StartDelay = 0;
    Mirror();
}

void TSequencerPosition::ResetFreeRun()
{
    FreeRunElapsed = 0;
    FreeRunMilliseconds = 0;
    FreeRunTick = 0;
    FreeRunFraction = 0;
}

// Puts the position on an exact tick, dropping any part-tick carried from earlier blocks. Tick
// must be stored before RetakeTempo, which looks the tempo up by it, and the hook runs last so
// that its listener finds tick, tempo and milliseconds in agreement.
void TSequencerPosition::SetTick(int32_t tick)
{
    Elapsed = 0;
    Fraction = 0;
    Tick = tick;
    LastPostedTick = tick;
    Mirror();
    RetakeTempo();
    if (OnPositionSet) OnPositionSet(*this);
}

void TSequencerPosition::RetakeTempo()
{
    TSequencer& seq = owner_.Sequencer();
    seq.TempoList().Normalize();
    TempoIndex = seq.TempoList().IndexAtOrBefore(Tick);
    UpdateTempo();
    // Worked out afresh from the tempo list, so rounding gathered block by block in Advance ends
    // here.
    Milliseconds = seq.TempoList().TicksToMilliseconds(Tick, &seq, false);
}

// Event tempos are in hundredths of a BPM: 12000 is 120 BPM, which at 480 ticks per quarter and a
// tempo factor of 1 makes 60000 / 120 / 480 = 1.0417 ms per tick. An index past the list, as with
// an empty one, falls back to the default tempo.
void TSequencerPosition::UpdateTempo()
{
    TSequencer& seq = owner_.Sequencer();
    const TEventRecord* tempo = TempoIndex < seq.TempoList().Count() ? seq.TempoList().Event(TempoIndex) : nullptr;
    Bpm = float(tempo ? tempo->Data1 : song::kDefaultTempo) * 0.01f;
    EffectiveBpm = Bpm * song::TempoFactorOf(&seq);
    MsPerTick = kMsPerMinute / EffectiveBpm / float(song::TicksPerQuarterOf(&seq));
    owner_.UpdateTimeInfo();
}

// The received tempo is final: the song's tempo factor is not applied to it.
void TSequencerPosition::TakeTempo(float msPerTick, float bpm)
{
    MsPerTick = msPerTick;
    Bpm = bpm;
    EffectiveBpm = bpm;
}

void TSequencerPosition::Advance(float ms)
{
    Elapsed += ms;
    // Elapsed keeps counting during the delay while the tick stands still; the block that reaches
    // the delay then counts in full.
    if (float(StartDelay) > Elapsed) return;
    Fraction += ms / MsPerTick;
    Tick += TakeWholeTicks(Fraction);
    Milliseconds = RoundF(float(Milliseconds) + ms);
    Mirror();
    // Comes after the move, so a block is converted wholly at the tempo it began with, and a tempo
    // event crossed inside it takes effect from the next block.
    FollowTempo();
}

// Counts on while the song is stopped, for the MIDI clock and metronome. It leaves Tick, its
// mirror and the tempo index alone, so the song position does not move.
void TSequencerPosition::AdvanceFreeRun(float ms)
{
    FreeRunElapsed += ms;
    FreeRunFraction += ms / MsPerTick;
    FreeRunTick += TakeWholeTicks(FreeRunFraction);
    FreeRunMilliseconds = RoundF(float(FreeRunMilliseconds) + ms);
}

void TSequencerPosition::FollowTempo()
{
    const TTempoList& tempos = owner_.Sequencer().TempoList();
    const int32_t before = TempoIndex;
    // Searches forward only, which is enough for playing on; a jump back needs RetakeTempo. One
    // block may pass several events, and then just the last of them sets the tempo.
    while (TempoIndex + 1 < tempos.Count() && tempos.Event(TempoIndex + 1)->Time <= Tick)
        ++TempoIndex;
    if (TempoIndex != before) UpdateTempo();
}

void TSequencerPosition::PostPositionIfBeat()
{
    // Limits view updates to one per quarter note of movement. SetTick moves LastPostedTick along
    // on a jump, otherwise a jump back would hold the updates up until the old place was passed
    // again.
    if (Tick - LastPostedTick < owner_.Sequencer().TicksPerQuarter()) return;
    LastPostedTick = Tick;
    std::lock_guard lock(GlobalSection);
    owner_.PostView(song::kViewPosition);
}

void TSequencerPosition::GetBarBeatTick(TBarBeat& out) const
{
    TBarInfo info;
    owner_.Sequencer().MeterKeys()->FindBar(Tick, info);
    const int32_t offset = Tick - info.BarStart;
    out.Tick = Tick;
    // With 480 ticks per beat, offset 1000 is beat 3, tick 40. The first test also keeps a missing
    // beat length from dividing by zero; an offset beyond the bar found counts as the first beat
    // of the next one.
    if (info.TicksPerBeat > 0 && offset < info.TicksPerBar) {
        out.Bar = info.Bar;
        out.Beat = uint8_t(offset / info.TicksPerBeat + 1);
        out.TickInBeat = uint16_t(offset % info.TicksPerBeat);
    } else {
        out.Bar = info.Bar + 1;
        out.Beat = 1;
        out.TickInBeat = 0;
    }
}

// ---- the clock ----

namespace song {

PlayClock::PlayClock(TSequencer& sequencer)
    : PlayPosition(*this, sequencer.PlayTick), MidiOutPosition(*this, sequencer.MidiOutTick), sequencer_(sequencer)
{
    sequencer_.SetPlayback(&output_);
    // Installed before the first Locate below, so that this locate already resets the master and
    // arms the metronome.
    PlayPosition.OnPositionSet = [this](TSequencerPosition& p) { OnPlayPositionSet(p); };
    LastAutomationMs = &TVSTPlugin::LastAutomationMs;
    // A new clock stands at the song's start.
    Locate(0);
}

PlayClock::~PlayClock()
{
    // Leaves the callbacks first, so that no later block can post a request, then cancels those
    // already posted, which carry a pointer to this object.
    UnregisterClock();
    CancelPostBacks(TPostBackHandler::Of<&PlayClock::HandlePostBack>(this));
    // Takes out only this clock's own output; one set by someone else in the meantime stays.
    if (sequencer_.Playback() == &output_) sequencer_.SetPlayback(nullptr);
}

void PlayClock::RegisterClock(bool audioEnabled)
{
    std::lock_guard lock(GlobalSection);
    if (audioEnabled && sequencer_.Rack()) {
        TimerId = 0;
        sequencer_.Rack()->SetBlockCallback(&PlayClock::RackClockCallback, this);
        rackRegistered_ = true;
    } else {
        TimerId = SEAddTimerCallback(sequencer_.EngineClient, &PlayClock::TimerClockCallback, this);
    }
}

void PlayClock::UnregisterClock()
{
    std::lock_guard lock(GlobalSection);
    // The flag tells which way RegisterClock went. The rack itself may be gone by now, and then
    // there is no callback left to clear.
    if (rackRegistered_) {
        if (sequencer_.Rack()) sequencer_.Rack()->ClearBlockCallback();
        rackRegistered_ = false;
    } else if (TimerId > 0) {
        SERemoveTimerCallback(sequencer_.EngineClient, TimerId);
        TimerId = 0;
    }
}

int32_t BlockMilliseconds(int64_t& remainder, int32_t frames, int32_t rate)
{
    if (rate <= 0 || frames <= 0) return 1;
    // 512 frames at 44100: 512000 / 44100 gives 11 ms and carries 26900; the next block has
    // 538900, giving 12 ms and carrying 9700. A short block can give 0 ms, so callers must cope
    // with that. The 64-bit product keeps large frame counts from overflowing.
    remainder += int64_t(frames) * 1000;
    const int64_t ms = remainder / rate;
    remainder -= ms * rate;
    return int32_t(ms);
}

void PlayClock::RackClockCallback(void* clock, int32_t blocks)
{
    auto* self = static_cast<PlayClock*>(clock);
    // Play counts from the block it starts in, as an export counts from its first block.
    const TSequencer& seq = self->sequencer_;
    if (seq.Playing && !seq.WasPlaying) self->rackRemainder_ = 0;
    self->ProcessBlock(float(self->RackBlockMs(blocks)));
}

int32_t PlayClock::RackBlockMs(int32_t slices)
{
    const TCustomSynthMaster* rack = sequencer_.Rack();
    const TDSPRateInfo* info = rack ? rack->Info : nullptr;
    if (!info || info->SampleRate <= 0 || info->MsFrames <= 0) return slices;
    return BlockMilliseconds(rackRemainder_, slices * info->MsFrames, info->SampleRate);
}

void PlayClock::SetOfflinePlaying(bool on) { offlinePlaying_.store(on, std::memory_order_relaxed); }

TLV_HOT bool PlayClock::TransportPlaying() const
{
    return sequencer_.Playing.load(std::memory_order_relaxed) || offlinePlaying_.load(std::memory_order_relaxed);
}

void PlayClock::TimerClockCallback(TSPCallbackArg* arg)
{
    const auto* tick = static_cast<const TMMTimerTick*>(arg->Argument);
    auto* self = static_cast<PlayClock*>(arg->UserData);
    // Added before the lock is tried, so a tick that gives up still counts: after two missed ticks
    // of 10 ms, the third plays 30.
    self->timerOwed_ += tick ? float(tick->Elapsed) : 0.0f;
    // Like the engine's block, the timer never waits out an edit: the time it could not play
    // now is played at the first tick that takes the lock, so the song keeps its pace.
    if (!GlobalSection.TryEnterFor(kRealTimeLockTry)) return;
    const std::lock_guard lock(GlobalSection, std::adopt_lock);
    self->ProcessBlock(std::exchange(self->timerOwed_, 0.0f));
}

void PlayClock::ProcessBlock(float elapsed)
{
    std::lock_guard lock(GlobalSection);
    // Taken after the lock: an edit begun under the lock waits out readers, never the lock.
    const SongReaderScope reading(sequencer_.SongReaders);
    TSequencer& seq = sequencer_;
    // Source 0 is the clock's own time. For any other source the song must not move here, or
    // received clocks would move it a second time.
    if (seq.ProjectSettings.Byte(kPsClockSource) != 0) return;
    TMetronome& metronome = seq.Metronome();
    if (seq.Playing) {
        // WasPlaying still holds the state of the previous block, so this branch runs once per
        // start and the matching one below once per stop.
        if (!seq.WasPlaying) {
            MidiClockLastTick = 0;
            MidiClockAccumulator = 0;
            SendTransportStart();
        }
        if (seq.RestartMetronome.exchange(false)) {
            const int32_t q = seq.TicksPerQuarter();
            // Rounds down to a quarter: at tick 1000 with 480 per quarter, beat is 960, and a
            // start on the next beat sets the metronome to 1440.
            const int32_t beat = q * (PlayPosition.Tick / q);
            const bool next = seq.StartOnNextBeat;
            metronome.Reset(next ? beat + q : beat);
            if (next) metronome.BeatCounter = 1;
            seq.StartOnNextBeat = false;
        }
        // Outside gear hears the start only after the local delay: the song waits with it.
        const bool starting = startDelayLeft_ > 0;
        // The flag was read before this countdown, so the block in which the delay runs out still
        // leaves the song where it is; it moves from the next one.
        if (starting) CountDownStart(elapsed);
        // The section lets its own thread in again, so the mark is what stops a nested block from
        // advancing the song twice.
        if (!starting && !seq.Paused && seq.Locating == 0 && !InCallback()) {
            CallbackMark mark(inCallback_);
            Advance(elapsed);
        }
        // While paused the tick stays the same, so nothing is added and no clock goes out.
        if (!starting) SendMidiClock(PlayPosition.Tick);
        seq.WasPlaying = true;
        metronome.Tick(PlayPosition.Tick);
    } else {
        if (seq.WasPlaying) {
            MidiClockLastTick = 0;
            MidiClockAccumulator = 0;
            // Stopped during the local delay: the start message still waiting must not follow
            // later.
            startDelayLeft_ = 0;
            // Free running counts from zero after each stop, not from where the song stopped.
            PlayPosition.ResetFreeRun();
            SendTransportStop();
            metronome.Reset(0);
        }
        PlayPosition.AdvanceFreeRun(elapsed);
        SendMidiClock(PlayPosition.FreeRunTick);
        metronome.Tick(PlayPosition.FreeRunTick);
        UpdateTimeInfo();
        seq.WasPlaying = false;
    }
}

void PlayClock::Advance(float ms)
{
    PlayPosition.Advance(ms);
    MidiOutPosition.Advance(ms);
    {
        // ProcessBlock already holds the section, but a received clock arrives here without it.
        std::lock_guard lock(GlobalSection);
        LoopCheck();
    }
    // After the loop check, so that the record describes the wrapped tick the master is about to
    // play.
    UpdateTimeInfo();
    // The watchdog may have set DispatchStopped in the loop check just above; this very block is
    // then already silent.
    if (!sequencer_.DispatchStopped) PlayMasterBlock();
    PlayPosition.PostPositionIfBeat();
}

void PlayClock::AdvanceOffline(float ms)
{
    // Not real time: audio clips read their frames on this thread, as a live render never may.
    files::OfflineRenderScope offline;
    PlayPosition.Advance(ms);
    MidiOutPosition.Advance(ms);
    UpdateTimeInfo();
    // DispatchStopped is not asked here, as the loop watchdog has no part in a render.
    PlayMasterBlock();
}

void PlayClock::PlayMasterBlock()
{
    // With no master, or one of another class, the block passes without playing.
    if (auto* master = dynamic_cast<TTrackMaster*>(sequencer_.Master())) master->PlayBlock();
}

void PlayClock::CueClips()
{
    if (auto* master = dynamic_cast<TTrackMaster*>(sequencer_.Master())) master->CueClips();
}

void PlayClock::LoopCheck()
{
    TSequencer& seq = sequencer_;
    const int32_t tick = PlayPosition.Tick;
    // The end is exclusive, and a position before the start is pulled in too. The overshoot is
    // dropped: in a loop from 0 to 1920, a block ending at 1925 goes to 0, not to 5.
    if (!seq.LoopEnabled || (tick >= seq.LoopStart && tick < seq.LoopEnd)) return;
    Locate(seq.LoopStart);
    // Notes sounding at the wrap could otherwise hang, as their ends may lie past the loop.
    AllNotesOff();
    LoopWatchdog();
}

// Each wrap clears GuiAcknowledged and posts a request that sets it again on the GUI thread. If
// the next wrap finds it still clear, the GUI had no turn during a whole pass, and the loop is
// stopped or lengthened to relieve it.
void PlayClock::LoopWatchdog()
{
    TSequencer& seq = sequencer_;
    const uint32_t lastAutomation = LastAutomationMs ? LastAutomationMs() : 0;
    // Wrapped to 32 bits as the stamp is; a double beyond 2^32 would not convert to uint32_t.
    const auto now = uint32_t(int64_t(NowMs()));
    // Unsigned subtraction stays right across the 32-bit wrap: 5 - 4294967290 gives 11.
    if (!seq.GuiAcknowledged && now - lastAutomation > kWatchdogAutomationMs) {
        if (seq.SafeLoop) {
            // Silences the master from this block on; the transport itself is stopped later, on
            // the GUI thread.
            seq.DispatchStopped = true;
            AllNotesOff();
            PostBack(kStopTransportRequest, nullptr, 0, 0, TPostBackHandler::Of<&PlayClock::HandlePostBack>(this));
        } else {
            // With 480 ticks and a minimum of 4 quarters this is 1920 ticks, or 3840 at a fast
            // tempo. The loop is only ever lengthened here.
            int32_t length = seq.TicksPerQuarter() * seq.MinLoopQuarters;
            if (PlayPosition.EffectiveBpm > kFastLoopBpm) length *= 2;
            if (seq.LoopEnd - seq.LoopStart < length) seq.LoopEnd = seq.LoopStart + length;
            seq.LoopExtended = true;
        }
    }
    // The GUI only acknowledges; it is never made to catch up from here.
    seq.GuiAcknowledged = false;
    PostBack(kLoopAcknowledgeRequest, nullptr, 0, 0, TPostBackHandler::Of<&PlayClock::HandlePostBack>(this));
}

void PlayClock::HandlePostBack(const PostBackRequest& request)
{
    TSequencer& seq = sequencer_;
    if (request.Code == kLoopAcknowledgeRequest) {
        seq.GuiAcknowledged = true;
        // The exchange makes sure the views hear of each lengthening once, and not at every
        // acknowledgement.
        if (seq.LoopExtended.exchange(false)) PostView(kViewLoopChanged);
    } else if (request.Code == kStopTransportRequest) {
        // A listener takes over the whole stop: none of the flags below are touched for it.
        if (OnStopTransport) {
            OnStopTransport();
        } else {
            AllNotesOff();
            seq.Playing = false;
            seq.Paused = false;
            seq.Stopped = true;
            seq.LoopExtended = false;
            // Left set, it would keep Advance from playing the master at the next start.
            seq.DispatchStopped = false;
            seq.GuiAcknowledged = true;
            PostView(kViewTransport);
        }
    }
}

void PlayClock::PostView(uint32_t message) { sequencer_.PostToViews(message); }

void PlayClock::Locate(int32_t tick)
{
    tick = std::clamp(tick, 0, sequencer_.MaxTick());
    PlayPosition.SetTick(tick);
    // Takes the tick already clamped, so both positions agree. This position has no hook, so the
    // resets in OnPlayPositionSet happen once per locate.
    MidiOutPosition.SetTick(PlayPosition.Tick);
}

void PlayClock::TakeSongPosition()
{
    std::lock_guard lock(GlobalSection);
    // PlayTick normally mirrors the position; a difference means it was written from outside. When
    // they agree, just the tempo is retaken, and the hook does not reset master and rack.
    if (PlayPosition.Tick != sequencer_.PlayTick) {
        Locate(sequencer_.PlayTick);
        return;
    }
    PlayPosition.RetakeTempo();
    MidiOutPosition.RetakeTempo();
}

// Kept for its callers: a locate that also fills the audio clips' first buffers, for the
// transport to use; the rack tests drive it now.
void PlayClock::LocateAndPrime(int32_t tick)
{
    Locate(tick);
    if (auto* master = dynamic_cast<TTrackMaster*>(sequencer_.Master())) master->PrimeClips(kPrimeWaitMs);
}

void PlayClock::AllNotesOff() { sequencer_.Tracks().AllTracksNotesOff(); }

bool PlayClock::FastForward()
{
    const TSequencer& seq = sequencer_;
    Locate(
        song::FastForwardTarget(PlayPosition.Tick, seq.TicksPerQuarter(), seq.MaxTick(), seq.LoopEnabled, seq.LoopEnd));
    AllNotesOff();
    return true;
}

void PlayClock::OnPlayPositionSet(TSequencerPosition& position)
{
    TSequencer& seq = sequencer_;
    // A jump closes the clips being recorded, and a loop wrap is such a jump. EndUpdate has to
    // come before the pointer is cleared, since the pattern is reached through it.
    if (seq.Recording) {
        TSequencerTracks& tracks = seq.Tracks();
        for (int32_t i = 0; i < tracks.Count(); ++i) {
            TSequencerTrack* t = tracks.GetTrack(i);
            if (!t->RecordClip) continue;
            if (TPattern* p = t->RecordClip->Pattern()) p->EndUpdate();
            t->RecordClip = nullptr;
        }
    }
    if (auto* master = dynamic_cast<TTrackMaster*>(seq.Master())) master->ResetAtPosition();
    // Both flags are picked up by the next playing block in ProcessBlock, which restarts the
    // metronome on the coming beat.
    seq.RestartMetronome = true;
    seq.StartOnNextBeat = true;
    if (TCustomSynthMaster* rack = seq.Rack()) rack->Broadcast(kRackPositionBroadcast, float(position.Tick));
    PostView(kViewPosition);
}

void PlayClock::ExternalClockTick() { ExternalClockTickAt(NowMs()); }

void PlayClock::ExternalClockTickAt(double nowMs)
{
    TSequencer& seq = sequencer_;
    if (seq.ProjectSettings.Byte(kPsClockSource) != 1) return;
    const int32_t q = song::TicksPerQuarterOf(&seq);
    const float ticksPerClock = float(q) / float(kClocksPerQuarter);
    // The first clock has no predecessor; its zero interval leads to the default tempo below.
    ExternalInterval = externalFirst_ ? 0.0 : nowMs - ExternalPrevious;
    externalFirst_ = false;
    ExternalPrevious = nowMs;
    // Clocks 20 ms apart make a quarter of 480 ms, so 125 BPM.
    double quarterMs = ExternalInterval * kClocksPerQuarter;
    if (quarterMs <= 0) quarterMs = kDefaultClockQuarterMs;
    seq.ExternalBpm = float(kMsPerMinute / quarterMs);
    // The tempo was measured above even when the song does not run, so it is known once play
    // starts.
    if (seq.Paused || !seq.Playing || !seq.SyncRunning) return;
    const float msPerTick = kMsPerMinute / seq.ExternalBpm / float(q);
    // One clock is worth a 24th of a quarter at any tempo: with 480 ticks per quarter and 125 BPM,
    // 20 ticks of 1 ms each. TakeTempo must come before Advance, which divides these milliseconds
    // by MsPerTick to get the 20 ticks back.
    MsPerExternalClock = ticksPerClock * msPerTick;
    PlayPosition.TakeTempo(msPerTick, seq.ExternalBpm);
    MidiOutPosition.TakeTempo(msPerTick, seq.ExternalBpm);
    Advance(MsPerExternalClock);
    // ProcessBlock returns early for this clock source, so the metronome is ticked here.
    seq.Metronome().Tick(PlayPosition.Tick);
}

TLV_HOT void PlayClock::UpdateTimeInfo()
{
    TSequencer& seq = sequencer_;
    if (seq.Destroying()) return;
    const float bpm = PlayPosition.EffectiveBpm;
    TimeInfo.EffectiveBpm = bpm;
    TimeInfo.MsPerQuarterBy120 = (kMsPerMinute / bpm) * (1.0f / 120.0f);
    TimeInfo.TempoPercent = float(seq.TempoPercent);
    // Cards ask for the time on the audio thread while the GUI may edit the song, stopped as
    // well as playing: the meter map is read under the lock and never during an edit, when the
    // bar stays as last found (the map's pending change would be worked out here, on the list
    // the edit is rebuilding).
    TBarInfo bar = lastBar_;
    const SongReaderScope reading(seq.SongReaders);
    if (std::unique_lock lock(GlobalSection, std::try_to_lock); lock.owns_lock() && !seq.Editing.load())
        seq.MeterKeys()->FindBar(PlayPosition.Tick, bar);
    lastBar_ = bar;
    // A song without a meter (a blank project being set up) plays in 4/4.
    if (bar.Numerator <= 0 || bar.Denominator <= 0) {
        bar.Numerator = 4;
        bar.Denominator = 4;
    }
    TimeInfo.Numerator = uint8_t(bar.Numerator);
    TimeInfo.Denominator = uint8_t(bar.Denominator);
    TimeInfo.Key = bar.Key;

    VstTimeInfo& vst = TimeInfo.Vst;
    const bool playing = TransportPlaying();
    vst.flags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    if (playing) vst.flags |= kVstTransportPlaying;
    if (seq.LoopEnabled) vst.flags |= kTransportCycleActive;
    vst.tempo = bpm;
    vst.timeSigNumerator = bar.Numerator;
    vst.timeSigDenominator = bar.Denominator;
    const TCustomSynthMaster* rack = seq.Rack();
    if (rack && rack->Info && rack->Info->SampleRate > 0) {
        const int32_t rate = rack->Info->SampleRate;
        vst.sampleRate = rate;
        // The sample position runs on while stopped, from the free-running time, whereas the
        // quarter position below is then 0.
        const int32_t ms = playing ? PlayPosition.Milliseconds : PlayPosition.FreeRunMilliseconds;
        vst.samplePos = double(ms) * double(rate) / 1000.0;
    } else {
        vst.sampleRate = song::kNoRackSampleRate;
        vst.samplePos = 0;
    }
    const int32_t q = seq.TicksPerQuarter();
    // Tick 720 at 480 per quarter is 1.5 quarters.
    vst.ppqPos = playing && q != 0 ? double(PlayPosition.Tick) / double(q) : 0.0;
    // Bar-synced effects need where the bar began.
    vst.barStartPos = playing && q != 0 ? double(bar.BarStart) / double(q) : 0.0;
    if (playing && q != 0) vst.flags |= kVstBarsValid;
}

bool PlayClock::WaitForTimer()
{
    // A running block holds the lock; once we have it, none runs.
    std::lock_guard lock(GlobalSection);
    return true;
}

// ---- MIDI sync output ----

bool PlayClock::SendsSync() const { return sequencer_.ProjectSettings.Byte(kPsSendSync) != 0; }

void PlayClock::SendSync(uint8_t status, uint8_t data1, uint8_t data2)
{
    SendShortMessage(sequencer_.ProjectSettings.Int16(kPsSyncPort), status, data1, data2);
}

void PlayClock::SendMidiClock(int32_t tick)
{
    if (sequencer_.ProjectSettings.Byte(kPsClockSource) != 0 || !SendsSync()) return;
    // Zero stands for no earlier tick, as after a start or stop. Without this, play from tick 5000
    // would send a burst of clocks for all the ticks before it.
    const double d = MidiClockLastTick == 0 ? 0.0 : double(tick) - MidiClockLastTick;
    MidiClockAccumulator += d;
    MidiClockLastTick = tick;
    const int32_t step = sequencer_.TicksPerQuarter() / kClocksPerQuarter;
    // With 480 ticks per quarter the step is 20: 41 gathered ticks send two clocks and leave 1 for
    // the next call.
    while (double(step) < MidiClockAccumulator) {
        SendSync(kMidiClock);
        MidiClockAccumulator -= step;
    }
}

void PlayClock::SendTransportStart()
{
    if (!SendsSync()) return;
    const TProjectSettings& ps = sequencer_.ProjectSettings;
    if (ps.Byte(kPsSongPositionWithDelay)) {
        // The position goes out before the start message, so the receiver has the delay to get
        // there.
        SendSongPosition();
        const int32_t delay = ps.Int16(kPsLocalDelay);
        if (delay >= 1 && delay <= kMaxLocalDelayMs) {
            startDelayLeft_ = delay;
            return;
        }
    }
    // Start makes a receiver begin at the top of its song, Continue from its present position;
    // hence Start at tick 0 or when the setting asks for it.
    SendSync(PlayPosition.Tick == 0 || ps.Byte(kPsStartInsteadOfContinue) ? kMidiStart : kMidiContinue);
}

void PlayClock::CountDownStart(float elapsed)
{
    // A delay of 25 ms with blocks of 10 leaves 15, 5, then -5, so the start goes out in the third
    // block.
    startDelayLeft_ -= RoundF(elapsed);
    if (startDelayLeft_ > 0) return;
    startDelayLeft_ = 0;
    const TProjectSettings& ps = sequencer_.ProjectSettings;
    SendSync(PlayPosition.Tick == 0 || ps.Byte(kPsStartInsteadOfContinue) ? kMidiStart : kMidiContinue);
}

void PlayClock::SendTransportStop()
{
    if (SendsSync()) SendSync(kMidiStop);
}

void PlayClock::SendSongPosition()
{
    if (!SendsSync() || !sequencer_.ProjectSettings.Byte(kPsSongPositionWithDelay)) return;
    const int32_t q = song::TicksPerQuarterOf(&sequencer_);
    // Song position is counted in sixteenths: tick 1000 at 480 per quarter is 8.33, sent as 8.
    const int32_t beats = RoundF(float(PlayPosition.Tick) * float(kSixteenthsPerQuarter) / float(q));
    // Seven bits per data byte, low part first: 200 goes out as 72 and 1.
    SendSync(kMidiSongPosition, uint8_t(beats & kSevenBits), uint8_t((beats >> 7) & kSevenBits));
}

// ---- loop range ----

int32_t PlayClock::LoopMinimum() const
{
    // The limit is stricter while playing: at 480 ticks per quarter, 1920 ticks against 480 when
    // stopped.
    const int32_t q = sequencer_.TicksPerQuarter();
    return sequencer_.Playing ? 4 * q : q;
}

void PlayClock::SetLoopRange(int32_t a, int32_t b)
{
    TSequencer& seq = sequencer_;
    if (a == seq.LoopStart && b == seq.LoopEnd) return;
    // The two ends may come in either order.
    if (b < a) std::swap(a, b);
    const int32_t min = LoopMinimum();
    // A negative start discards both values and gives the shortest loop from the song's start.
    if (a < 0) {
        seq.LoopStart = 0;
        seq.LoopEnd = min;
    } else {
        seq.LoopStart = a;
        // The end gives way to a loop that is too short: 960 to 1000 while playing at 480 ticks
        // per quarter becomes 960 to 2880.
        seq.LoopEnd = std::max(b, a + min);
    }
    CueClips();
    PostView(kViewLoopChanged);
}

void PlayClock::SetLoopStart(int32_t a)
{
    TSequencer& seq = sequencer_;
    if (a == seq.LoopStart) return;
    const int32_t min = LoopMinimum();
    // Here the end stands and the start gives way. If the end lies too near the song's start for
    // that, the result is negative and the end has to move as well.
    a = std::min(a, seq.LoopEnd - (min - 1));
    if (a < 0) {
        seq.LoopStart = 0;
        seq.LoopEnd = min - 1;
    } else {
        seq.LoopStart = a;
    }
    CueClips();
    PostView(kViewLoopChanged);
}

void PlayClock::SetLoopEnd(int32_t b)
{
    TSequencer& seq = sequencer_;
    if (b == seq.LoopEnd) return;
    const int32_t min = LoopMinimum();
    if (seq.LoopStart < 0) {
        seq.LoopStart = 0;
        seq.LoopEnd = min - 1;
    } else {
        // The start stands and the end is pushed out when it comes too close or lies before the
        // start.
        seq.LoopEnd = std::max(b, seq.LoopStart + min - 1);
    }
    CueClips();
    PostView(kViewLoopChanged);
}

bool PlayClock::HasSynthTracks() const
{
    TSequencerTracks& tracks = sequencer_.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        if (tracks.GetTrack(i)->TrackType == ttSynth) return true;
    return false;
}

int32_t PlayClock::OutputLatencyIfSynthTracks() const
{
    // Without a synth track the engine is not asked, and the latency counts as 0.
    return HasSynthTracks() ? SEGetOutputLatency(sequencer_.EngineClient) : 0;
}

} // namespace song
