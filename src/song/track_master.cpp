/*
 * Runs a song's play-back block by block and carries out edits on its tree of folders and tracks.
 * PlayBlock maps the play ticks through the groove, then walks the tracks: events go out through
 * the playback port, clip audio is rendered into buffers obtained from the rack. A clip moves from
 * its track's Clips to a located, waiting state, then to PlayingClips, and leaves once its end has
 * passed. Edits mark the root, whose callback ProcessChanges renumbers, broadcasts and, after
 * structural changes, resets the play position and cues the clips. GlobalSection guards the block
 * and the groove and locating state it reads.
 */
#include "song/track_master.h"

#include "song/freeze_hooks.h"
#include "song/snap_codes.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/playback_port.h"
#include "song/rack_interface.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_hooks.h"
#include "song/song_list_lock.h"

namespace {

// Not owned here. While it is null, PlayFrozen still walks the frozen clips and clears their
// locate flags, but renders nothing.
song::FrozenPlayer* gFrozenPlayer = nullptr;

// These limits must span exactly song::kNoteKeys entries: 255 - (-255) + 1 = 511, the size of a
// clip's NoteCounters.
constexpr int32_t kLowestKey = -255;
constexpr int32_t kHighestKey = 255;

// Shifts the key to an array index: -255 gives 0, 60 gives 315, 255 gives 510. There is no range
// check, so the caller tests the key first.
int16_t& Counter(TTrackClip& clip, int32_t key) { return clip.NoteCounters[size_t(key - kLowestKey)]; }

// Depth first, in the folders' order; templates, so the play-back pays no std::function call.
template <typename Fn> void ForEachTrack(TTrackFolder& folder, Fn&& fn)
{
    for (int32_t i = 0; i < folder.Children.Count(); ++i) {
        TTrackObject* c = folder.Child(i);
        if (c->IsFolder())
            ForEachTrack(*static_cast<TTrackFolder*>(c), fn);
        else
            fn(*static_cast<TSequencerTrack*>(c));
    }
}

// Visits a folder before the folders inside it and leaves out the one passed in. ListFolders and
// FindFolderByNumber both count in this order, so a change here renumbers both.
template <typename Fn> void ForEachFolder(TTrackFolder& folder, Fn&& fn)
{
    for (int32_t i = 0; i < folder.Children.Count(); ++i)
        if (TTrackObject* c = folder.Child(i); c->IsFolder()) {
            fn(*static_cast<TTrackFolder*>(c));
            ForEachFolder(*static_cast<TTrackFolder*>(c), fn);
        }
}

} // namespace

void song::SetFrozenPlayer(FrozenPlayer* player) { gFrozenPlayer = player; }

bool song::IsOneClipKind(int16_t kind)
{
    return kind == 0 || kind == 1 || kind == 4 || kind == 5 || kind == 68 || kind == 69;
}

TTrackMaster::TTrackMaster(TSequencer& sequencer)
    : DrawNoteLength(sequencer.TicksPerQuarter()), FSequencer(sequencer), FPatterns(&sequencer), FOfflineTracks(this),
      FRandom(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    AdjustDrawNoteLength = IniReadBool("SEQ", "ADJUSTDRAWNOTELEN", true);
    AdjustDrawNoteLengthToSnap = IniReadBool("SEQ", "ADJUSTDRAWNOTELENSNAP", true);
    FSequencer.SetMaster(this);
    // The callback holds a bare pointer to this master, so the destructor has to clear it before
    // the tree is freed.
    FSequencer.Root().OnProcessChanges = [this] { ProcessChanges(); };
    // The program folder is not the user's to write; without a data folder nothing is made.
    if (!DataFolder.empty()) {
        ClipLibraryFolder = fnd::DataPath("SeqPresets/xclips/");
        fnd::ForceFolders(ClipLibraryFolder);
        // The version in the name gives each program version its own clipboard and scratch files.
        ClipboardFile = fnd::DataPath("Work/seqClipboard") + kProgramVersion;
        DeleteScratchFile = fnd::DataPath("Work/deltmp") + kProgramVersion;
    }
}

TTrackMaster::~TTrackMaster()
{
    // A repaint request may still be queued with this object as its handler; cancelled first, it
    // can't arrive after the object is gone.
    CancelPostBacks(TPostBackHandler::Of<&TTrackMaster::HandlePostBack>(this));
    if (song::Hooks().ReleaseComposer) song::Hooks().ReleaseComposer(*this);
    if (song::FreezingHooks().FrozenTracksReleasing) song::FreezingHooks().FrozenTracksReleasing(FOfflineTracks);
    // Freeing the children below changes the tree, and that must not lead back into ProcessChanges
    // while the master is being torn down.
    FSequencer.Root().OnProcessChanges = nullptr;
    // Clips talk to the master while they go, so the tree goes first.
    {
        song::ListUpdate u(FSequencer.Root().Children);
        FSequencer.Root().FreeChildren();
    }
    FSelectedClips.Clear();
    FPatterns.Clear();
    FSequencer.SetMaster(nullptr);
}

int32_t TTrackMaster::SnapTick(int32_t tick, int32_t snap)
{
    return song::SnapTick(*FSequencer.MeterKeys(), FSequencer.TicksPerQuarter(), tick, snap);
}

int32_t TTrackMaster::RackSampleRate() const
{
    const TCustomSynthMaster* rack = FSequencer.Rack();
    return rack && rack->Info && rack->Info->SampleRate > 0 ? rack->Info->SampleRate : song::kNoRackSampleRate;
}

bool TTrackMaster::CheckStoppedEditAllowed() { return ::CheckStoppedEditAllowed(FSequencer); }

void TTrackMaster::MarkEdited()
{
    FSequencer.Modified = true;
    NotifySongChanged(FSequencer);
    RequestRepaint();
}

// Takes over both streams and builds two images that ApplyUndoImage reads, one for undo and one
// for redo. A null stream is allowed and gives an image that holds nothing but the kind.
void TTrackMaster::AddUndoStep(const std::string& caption, int16_t kind, std::unique_ptr<TMemoryStream> before,
                               std::unique_ptr<TMemoryStream> after)
{
    auto step = FUndo.BeginMemStep(
        caption, kind, [this](TundoRedo& s, bool undo) { ApplyUndoImage(s, undo); }, nullptr, this);
    // Every image opens with its kind; the caller's part follows.
    for (auto [from, to] : {std::pair{before.get(), &step->UndoStream}, std::pair{after.get(), &step->RedoStream}}) {
        *to = std::make_unique<TUndoStream>();
        WriteInt16(**to, kind);
        if (from) {
            // A stream that has just been written stands at its end, so it is rewound before its
            // whole size is copied.
            from->SetPosition(0);
            (*to)->CopyFrom(*from, from->Size());
        }
    }
    FUndo.AddStep(std::move(step));
}

// ---- play-back ----

void TTrackMaster::PlayBlock()
{
    ++BlockCounter;
    // Several tracks can share one frozen track. Clearing the flags before the walk lets
    // PlayFrozen render it once in this block and skip it for the other tracks.
    FOfflineTracks.ClearPlayedFlags();
    std::lock_guard lock(GlobalSection);
    // Roughly one block in ten draws a new drift; in between the old one holds. The cube keeps
    // small settings subtle: with GrvRand 0.5 the factor is 0.125, so r = 0.75 gives a drift of
    // 0.5 * 0.125 = 0.0625.
    if (FUniform(FRandom) < 0.1f) {
        const float r = FUniform(FRandom);
        FGroove.GrooveDrift = (2 * r - 1) * FGroove.GrvRand * FGroove.GrvRand * FGroove.GrvRand;
    }
    // The drift moves the beat and half-bar amounts but not the bar. The clamp keeps the sum in
    // -1..1: a beat of 0.95 with a drift of 0.125 becomes 1, not 1.075.
    const float a = std::clamp(FGroove.GrvBeat + FGroove.GrooveDrift, -1.0f, 1.0f);
    const float b = std::clamp(FGroove.GrvHalfBar + FGroove.GrooveDrift, -1.0f, 1.0f);
    const float c = std::clamp(FGroove.GrvBar, -1.0f, 1.0f);
    const int32_t q = FSequencer.TicksPerQuarter();
    // Synth tracks play up to PlayEnd, the others up to MidiEnd. Both go through the same groove
    // values, so the two kinds of track swing alike.
    PlayEnd = GrooveMapTick(FSequencer.PlayTick, q, FGroove.GrvMode, FGroove.G, c, b, a, FGroove.GrvOffs);
    MidiEnd = GrooveMapTick(FSequencer.MidiOutTick, q, FGroove.GrvMode, FGroove.G, c, b, a, FGroove.GrvOffs);
    ForEachTrack(FSequencer.Root(), [this](TSequencerTrack& t) { PlayTrackBlock(t); });
}

void TTrackMaster::Send(TSequencerTrack& track, const TEventRecord& e)
{
    if (song::PlaybackPort* out = FSequencer.Playback()) out->PlayEvent(track, e, FSequencer);
}

// Sends as many note-offs as note-ons were counted: a key struck twice without a release gets two.
// All counters are zero afterwards, so the clip can start again with a clean count.
void TTrackMaster::ReleaseClipNotes(TSequencerTrack& track, TTrackClip& clip)
{
    // Every key still held, also transposed or out-of-range ones, gets its note-off.
    ScratchEvent.Kind = fnd::kKindNoteOff;
    ScratchEvent.Data2 = 0;
    for (int32_t key = kLowestKey; key <= kHighestKey; ++key)
        while (Counter(clip, key) > 0) {
            ScratchEvent.Data1 = key;
            Send(track, ScratchEvent);
            --Counter(clip, key);
        }
}

// Only playing clips need this: a waiting clip has sent nothing yet, and a finished one released
// its notes when it left the list.
void TTrackMaster::ReleaseHeldNotes()
{
    const song::SongListLock lock;
    ForEachTrack(FSequencer.Root(), [this](TSequencerTrack& t) {
        for (int32_t i = 0; i < t.PlayingClips.Count(); ++i)
            if (TTrackClip* clip = t.PlayingClips.GetClip(i)) ReleaseClipNotes(t, *clip);
    });
}

// A fixed seed and a zero drift make the following blocks draw the same drift sequence after each
// call. The lock is the one PlayBlock holds while it uses both values.
void TTrackMaster::ReseedGroove()
{
    std::lock_guard lock(GlobalSection);
    FRandom.seed(std::minstd_rand::default_seed);
    FGroove.GrooveDrift = 0;
}

// Plays one track's share of the block in a fixed order: join the clips now due, send their events
// and audio, drop those that ended, then locate coming clips. Joining comes first so that a clip
// starting inside this window sounds in this block.
void TTrackMaster::PlayTrackBlock(TSequencerTrack& track)
{
    const bool synth = track.TrackType == ttSynth;
    // Once solo is active, a track needs its own solo flag as well as IsAudible. An inaudible
    // track still steps through its events below, so it resumes at the right place when it is
    // heard again.
    const bool audible = (FSequencer.SoloActive ? track.Solo != 0 : true) && track.IsAudible();
    if (synth && track.OfflineTrackId >= 0 && track.OfflineTrack()) {
        PlayFrozen(track, audible);
        return;
    }
    const double windowEnd = synth ? PlayEnd : MidiEnd;
    const double adjust = synth ? 0.0 : double(FSequencer.MidiTimeAdjust);
    JoinDueClips(track, windowEnd, adjust, synth);
    bool removed = false;
    for (int32_t i = 0; i < track.PlayingClips.Count(); ++i) {
        TTrackClip* clip = track.PlayingClips.GetClip(i);
        if (!clip) continue;
        // Turns pattern time into window time. With position 1920, TimeAdd 10 and adjust 0, an
        // event at 480 falls due at 2410.
        const double base = double(clip->Position()) + track.TimeAdd + adjust;
        if (TPattern* p = clip->Pattern()) {
            while (clip->EventIndex < p->Count()) {
                const TEventRecord& e = *p->Event(clip->EventIndex);
                // Events hidden by the clip's start offset are passed over unsent. With position
                // 1000 and start 1480, an event at 240 lies at 1240 and is skipped. TimeAdd would
                // shift both sides equally, so it is left out.
                if (e.Time + clip->Position() < clip->GetStart()) {
                    ++clip->EventIndex;
                    continue;
                }
                // The index stays on this event, and the next block takes it up from here. This
                // relies on the pattern's events being in time order.
                if (double(e.Time) + base > windowEnd) break;
                if (audible && clip != track.RecordClip) {
                    if (e.Kind == fnd::kKindNoteOn) {
                        if (e.Data1 >= kLowestKey && e.Data1 <= kHighestKey) ++Counter(*clip, e.Data1);
                        Send(track, e);
                    } else if (e.Kind == fnd::kKindNoteOff) {
                        // A note-off goes out only for a note this clip has sounded, so one whose
                        // note-on was skipped or silent is dropped. A note cut off by muting keeps
                        // its count, and ReleaseClipNotes ends it when the clip finishes.
                        if (e.Data1 >= kLowestKey && e.Data1 <= kHighestKey && Counter(*clip, e.Data1) > 0) {
                            --Counter(*clip, e.Data1);
                            Send(track, e);
                        }
                    } else {
                        Send(track, e);
                    }
                }
                ++clip->EventIndex;
            }
            if (synth && audible) PlayClipAudio(track, *clip);
        }
        if (double(clip->GetEnd()) + track.TimeAdd + adjust < windowEnd) {
            ReleaseClipNotes(track, *clip);
            // The slot is emptied rather than removed, so the index of this loop stays valid; Pack
            // closes the gaps once after the loop.
            track.PlayingClips.Put(i, nullptr);
            removed = true;
            if (synth && clip->PlayBuffer()) clip->PlayBuffer()->Stop();
        }
    }
    if (removed) track.PlayingClips.Pack();
    // Clips that start later are located now but wait outside the playing list, so a block
    // walks only the clips that can sound in it.
    const int32_t now = synth ? FSequencer.PlayTick : FSequencer.MidiOutTick;
    while (track.NextClipIndex < track.Clips.Count()) {
        if (TTrackClip* c = track.Clips.GetClip(track.NextClipIndex)) {
            if (double(c->GetStart()) + track.TimeAdd + adjust < double(now)) return;
            // Playing and waiting clips together may not exceed the list's capacity. That way the
            // Add in JoinDueClips finds a slot ready and the play-back allocates nothing;
            // ResetAtPosition reserves one slot per clip.
            c->WaitingToPlay = track.PlayingClips.Count() + track.WaitingClips < track.PlayingClips.Capacity();
            if (c->WaitingToPlay) {
                ++track.WaitingClips;
                c->Locate(FSequencer.PlayTick);
            }
        }
        ++track.NextClipIndex;
    }
}

// A waiting clip joins the playing list once an event of it can fall in the window (none lies
// before its start) or its audio starts; until then playing it would do nothing.
void TTrackMaster::JoinDueClips(TSequencerTrack& track, double windowEnd, double adjust, bool synth)
{
    while (track.CuedClipIndex < track.NextClipIndex) {
        TTrackClip* c = track.Clips.GetClip(track.CuedClipIndex);
        if (c && c->WaitingToPlay) {
            // The edge is included, as in the event loop, which stops only past windowEnd: with
            // both at 960 the clip joins and its first event plays. Audio goes by the plain
            // PlayTick, so it can make a clip due before the grooved window reaches it.
            const bool due = double(c->GetStart()) + track.TimeAdd + adjust <= windowEnd ||
                             (synth && c->AudioEnd > 0 && FSequencer.PlayTick >= c->AudioStart);
            // Stopping at the first clip not yet due assumes that Clips is sorted by start.
            // CuedClipIndex stays here, and the next block asks again.
            if (!due) return;
            c->WaitingToPlay = false;
            --track.WaitingClips;
            track.PlayingClips.Add(c);
        }
        ++track.CuedClipIndex;
    }
}

void TTrackMaster::PlayClipAudio(TSequencerTrack& track, TTrackClip& clip)
{
    song::WavePlayBuffer* buffer = clip.PlayBuffer();
    if (clip.AudioEnd <= 0 || !buffer || !track.Plugin) return;
    const int32_t tick = FSequencer.PlayTick;
    // The end is exclusive, so of two clips that meet at a tick only the second plays there.
    if (tick < clip.AudioStart || tick >= clip.AudioEnd) return;
    // The buffer is positioned once after a locate and then runs on by itself from block to block.
    // Seeking in each block would tie the audio to tick rounding.
    if (clip.AudioLocate) {
        clip.AudioLocate = false;
        buffer->SetPosition(ClipSampleAt(clip, tick));
    }
    song::AudioInputBuffers in;
    if (!track.Plugin->GetAudioInputBuffers(BlockCounter, track.MIDIChannel, in)) return;
    float left = 1, right = 1;
    // The card maps the channel to its strip as it did for the buffers (any channel outside
    // 0..15 plays on the first), so the gains come from the strip that plays the clip.
    track.Plugin->ChannelStripGains(track.MIDIChannel, left, right);
    buffer->SetGains(track.AmpFactor, left, right);
    buffer->RenderBlock(in);
}

// Adds the samples from the audio start to the tick to the clip's first sample: 48000 samples in,
// with FirstSample 1000, gives 49000. Without an audio pattern the result is FirstSample.
int64_t TTrackMaster::ClipSampleAt(const TTrackClip& clip, int32_t tick)
{
    const TAudioPattern* audio = clip.AudioPattern();
    return int64_t(audio ? audio->SamplesBetween(clip.AudioStart, tick) : 0) + clip.FirstSample;
}

void TTrackMaster::CueClips()
{
    const bool loop = FSequencer.LoopEnabled;
    const int32_t loopStart = FSequencer.LoopStart;
    ForEachTrack(FSequencer.Root(), [&](TSequencerTrack& t) {
        for (int32_t i = 0; i < t.Clips.Count(); ++i) {
            const TTrackClip* c = t.Clips.GetClip(i);
            if (!c || !c->PlayBuffer() || c->AudioEnd <= 0) continue;
            // A loop start inside the audio is where the jump back will land, so that sample is
            // cued instead of the beginning. With audio 0..7680 and loop start 3840 the cue is the
            // sample at 3840. The cue depends on LoopStart, so SetLoopRange calls CueClips again.
            const bool wraps = loop && c->AudioStart < loopStart && loopStart < c->AudioEnd;
            c->PlayBuffer()->SetCue(wraps ? ClipSampleAt(*c, loopStart) : c->FirstSample);
        }
    });
}

// Starts the read-ahead for the clips sounding at PlayTick, then waits for it. The wait runs
// outside GlobalSection so that the play-back isn't held up by it. Returns false if any of these
// buffers wasn't ready in time.
bool TTrackMaster::PrimeClips(int32_t timeoutMs)
{
    const int32_t tick = FSequencer.PlayTick;
    const auto sounding = [tick](const TTrackClip* c) {
        return c && c->PlayBuffer() && c->AudioEnd > 0 && c->AudioStart <= tick && tick < c->AudioEnd;
    };
    int32_t locating = 0;
    {
        // The clock plays no block while locating, so the buffers may be read ahead from here.
        std::lock_guard lock(GlobalSection);
        // The earlier value is kept and put back at the end, so a locate already under way is not
        // ended by this call.
        locating = FSequencer.Locating.exchange(1);
        CueClips();
        ForEachTrack(FSequencer.Root(), [&](TSequencerTrack& t) {
            for (int32_t i = 0; i < t.Clips.Count(); ++i)
                if (const TTrackClip* c = t.Clips.GetClip(i); sounding(c))
                    c->PlayBuffer()->Prime(ClipSampleAt(*c, tick));
        });
    }
    // One deadline serves all clips. With 500 ms, a first clip that takes 300 leaves 200 for the
    // rest; after that each is asked with a wait of 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool primed = true;
    ForEachTrack(FSequencer.Root(), [&](TSequencerTrack& t) {
        for (int32_t i = 0; i < t.Clips.Count(); ++i) {
            const TTrackClip* c = t.Clips.GetClip(i);
            if (!sounding(c)) continue;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            // The call stands before the && so that each buffer is still waited for after an
            // earlier one has failed.
            primed = c->PlayBuffer()->WaitPrimed(int32_t(std::max<int64_t>(left.count(), 0))) && primed;
        }
    });
    {
        std::lock_guard lock(GlobalSection);
        FSequencer.Locating = locating;
    }
    return primed;
}

void TTrackMaster::PlayFrozen(TSequencerTrack& track, bool audible)
{
    TOfflineTrack* frozen = track.OfflineTrack();
    if (frozen->PlayedThisBlock) return;
    song::SongCard* card = FSequencer.Rack() ? FSequencer.Rack()->MasterCard() : nullptr;
    const int32_t tick = FSequencer.PlayTick;
    for (int32_t i = 0; i < frozen->Count(); ++i) {
        TOfflineClip& clip = *frozen->GetClip(i);
        if (!audible || clip.EndTick <= 0 || !clip.File || !card) continue;
        // Set only by an audible track, so a muted one doesn't keep another track that shares this
        // frozen track from playing it. It is set even when the clip doesn't reach this tick.
        frozen->PlayedThisBlock = 1;
        if (!clip.PlaysAt(tick)) continue;
        song::FrozenPlayer* player = gFrozenPlayer;
        // As with live clips, the position is set once after a locate. The distance from StartTick
        // is counted at the file's own sample rate, which can differ from the rack's.
        if (clip.NeedsLocate) {
            clip.PrepareClip(RackSampleRate());
            clip.NeedsLocate = 0;
            if (player)
                player->SetPosition(clip, FSequencer.TicksToSamples(clip.StartTick, tick, player->FileRate(clip)));
        }
        song::AudioInputBuffers in;
        if (card->GetAudioInputBuffers(BlockCounter, 0, in) && player) player->RenderBlock(clip, clip.Gain, in);
    }
}

// Gives the latest content end among tracks that are not muted and, when solo is active, are
// soloed; 0 if there are none. With ends at 3840 on a muted track and 1920 on an open one, the
// result is 1920.
int32_t TTrackMaster::GetAudibleEnd() const
{
    int32_t end = 0;
    const bool anySolo = FSequencer.SoloActive;
    ForEachTrack(FSequencer.Root(), [&](TSequencerTrack& t) {
        if ((!anySolo || t.Solo) && t.Mute == 0) end = std::max(end, t.ContentEnd);
    });
    return end;
}

// ---- the tree ----

void TTrackMaster::ClearTrackObject()
{
    TargetTrack = nullptr;
    TargetClip = nullptr;
    {
        song::ListUpdate u(FSequencer.Root().Children);
        FSequencer.Root().FreeChildren();
    }
    // With ClearSongLists off only the tree is emptied; patterns, tempo, meter, markers and banks
    // stay.
    if (!ClearSongLists || FSequencer.Destroying()) return;
    LinkToClipId = -1;
    FSequencer.Root().BeginUpdate();
    FPatterns.Clear();
    FSequencer.TempoList().Clear();
    FSequencer.MeterKeys()->Clear();
    FSequencer.Markers().Clear();
    FSequencer.SysXBanks().Clear();
    FSequencer.Root().EndUpdate();
    FSelectedClips.Clear();
}

// Numbers the tracks in tree order from the counter passed in, then sorts the flat track list by
// those numbers so that both show the same order.
void TTrackMaster::NumberTracks(int32_t& counter)
{
    FSequencer.Root().NumberTracks(counter);
    FSequencer.Tracks().SortByNumber();
}

void TTrackMaster::ProcessChanges()
{
    song::SongRoot& root = FSequencer.Root();
    using M = song::TrackMark;
    // Read before the folder pass works through the marks. These changes can shift which clip
    // plays at the current tick, so they need a reset and new cues; the rest needs only a repaint.
    const bool structural = root.HasMark(M::ClipExtents) || root.HasMark(M::Mute) || root.HasMark(M::Enabled) ||
                            root.HasMark(M::Solo) || root.HasMark(M::Name) || root.HasMark(M::ChildList);
    if (root.HasMark(M::ChildList) && !FSequencer.Destroying()) {
        int32_t counter = 1;
        NumberTracks(counter);
    }
    root.FolderProcessChanges();
    if (FSequencer.Destroying()) return;
    BroadcastSongChanged(FSequencer);
    if (structural) {
        ResetAtPosition();
        CueClips();
    } else
        RequestRepaint();
}

void TTrackMaster::ResetAtPosition()
{
    FSequencer.Root().ResetAtPosition(FSequencer.PlayTick);
    // Room for every clip, so the play-back never grows the list.
    ForEachTrack(FSequencer.Root(), [](TSequencerTrack& t) {
        // The capacity only grows. PlayTrackBlock lets clips wait only up to it, so calling this
        // after clips were added is what gives the new ones room.
        if (t.PlayingClips.Capacity() < t.Clips.Count()) t.PlayingClips.SetCapacity(t.Clips.Count());
    });
    if (FSequencer.Destroying()) return;
    RequestRepaint();
    FOfflineTracks.PrepareAll(RackSampleRate());
}

namespace {

// Into the master or a folder at the top, otherwise just before the node in its folder.
template <typename T> T* PlaceNew(T* object, TTrackFolder& root, TTrackObject* node)
{
    // A node that is a track gives its place to the new object: if it stood at index 2, the new
    // one is at 2 and the track moves to 3.
    if (!node || node == &root)
        root.InsertChild(object, 0);
    else if (node->IsFolder())
        static_cast<TTrackFolder*>(node)->InsertChild(object, 0);
    else
        node->Parent()->InsertChild(object, node->Parent()->Children.IndexOf(node));
    object->InvalidateAll();
    return object;
}

} // namespace

TSequencerTrack* TTrackMaster::InsertTrack(TTrackObject* node)
{
    return PlaceNew(new TSequencerTrack(&FSequencer.Tracks(), &FSequencer), FSequencer.Root(), node);
}

TTrackFolder* TTrackMaster::InsertFolder(TTrackObject* node)
{
    return PlaceNew(new TTrackFolder(&FSequencer.Tracks(), &FSequencer), FSequencer.Root(), node);
}

TSequencerTrack* TTrackMaster::DuplicateTrack(TSequencerTrack& track, bool withContent)
{
    TMemoryStream m;
    // The copy is made through the song's own stream format, so it carries whatever a track saves.
    // It is put in the tree before it is loaded.
    track.SaveToStream(m);
    auto* copy = new TSequencerTrack(&FSequencer.Tracks(), &FSequencer);
    track.AddTrackObject(copy);
    m.SetPosition(0);
    copy->BeginUpdate();
    copy->LoadFromStream(m);
    copy->EndUpdate();
    // The stream brought the clip ids of the source track along; without new ones two clips in the
    // song would share an id.
    copy->Clips.RenewIds();
    if (!withContent) copy->ClearTrackObject();
    copy->InvalidateAll();
    return copy;
}

void TTrackMaster::DeleteTrack(TTrackObject* track)
{
    if (!track) return;
    // The target may lie inside a folder being deleted, so the pointer is dropped in that case too
    // and can't dangle.
    if (track == TargetTrack || track->Contains(TargetTrack)) TargetTrack = nullptr;
    const song::SongListLock lock;
    delete track;
}

void TTrackMaster::ListFolders(std::vector<std::string>& list)
{
    list.clear();
    int32_t n = 1;
    list.push_back(std::to_string(n++) + ":" + song::kMasterTrackName);
    ForEachFolder(FSequencer.Root(), [&](TTrackFolder& f) {
        std::string name;
        f.GetName(name);
        list.push_back(std::to_string(n++) + ":" + name);
    });
}

// Counts the folders below the root from 1, so the number is the zero-based position in
// ListFolders, where the master stands at 0: the entry shown as "2:" is found with 1. 0 or an
// unknown number gives the root.
TTrackFolder* TTrackMaster::FindFolderByNumber(int32_t number)
{
    TTrackFolder* found = nullptr;
    int32_t n = 0;
    ForEachFolder(FSequencer.Root(), [&](TTrackFolder& f) {
        if (++n == number && !found) found = &f;
    });
    return found ? found : &FSequencer.Root();
}

// Converts the song's tick times from q0 to q1 ticks per quarter: from 96 to 480, tick 192 becomes
// 960. The outer update bracket groups the many small changes.
void TTrackMaster::ChangeResolution(int32_t q0, int32_t q1)
{
    if (q0 <= 0 || q1 <= 0) return;
    FSequencer.Root().BeginUpdate();
    // Patterns are scaled through their own list, not through the clips. Linked clips share a
    // pattern, which would otherwise be scaled once per clip.
    for (int32_t i = 0; i < FPatterns.Count(); ++i)
        FPatterns.GetPattern(i)->ScaleTimes(q0, q1);
    for (int32_t i = 0; i < FSequencer.Tracks().Count(); ++i) {
        TTrackClips& clips = FSequencer.Tracks().GetTrack(i)->Clips;
        for (int32_t j = 0; j < clips.Count(); ++j) {
            TTrackClip* c = clips.GetClip(j);
            c->BeginUpdate();
            c->SetPosition(song::ScaleTicks(c->Position(), q0, q1));
            c->SetStartOffset(song::ScaleTicks(c->StartOffset(), q0, q1));
            // A duration of -1, the default, is no length in ticks and must stay as it is.
            if (c->Duration() > 0) c->SetDuration(song::ScaleTicks(c->Duration(), q0, q1));
            c->EndUpdate();
        }
    }
    FSequencer.SetTicksPerQuarter(int16_t(q1));
    // The arrangement keeps showing the bar it showed.
    View.ScrollTick = song::ScaleTicks(View.ScrollTick, q0, q1);
    FSequencer.Root().EndUpdate();
    FSequencer.MeterKeys()->Changed();
    FSequencer.TempoList().ScaleTimes(q0, q1);
    // The map is rebuilt only now, when both the tempo times and the sequencer's resolution are in
    // the new unit.
    FSequencer.TempoList().UpdateTempoMap(&FSequencer);
    ScaleMarkerTimes(q0, q1, FSequencer.Markers());
    FSequencer.Markers().Changed();
    FSequencer.MeterKeys()->Changed();
}

void TTrackMaster::CollectSelectedClips(TTrackClips& list)
{
    list.Clear();
    ForEachTrack(FSequencer.Root(), [&](TSequencerTrack& t) { t.Clips.CollectSelected(list); });
}

void TTrackMaster::LoopToClips()
{
    if (FSelectedClips.Count() == 0) return;
    int32_t from = INT32_MAX, to = INT32_MIN;
    for (int32_t i = 0; i < FSelectedClips.Count(); ++i) {
        from = std::min(from, FSelectedClips.GetClip(i)->GetStart());
        to = std::max(to, FSelectedClips.GetClip(i)->GetEnd());
    }
    SetLoopRange(from, to);
}

void TTrackMaster::SetLoopRange(int32_t a, int32_t b)
{
    // An empty range becomes one quarter long: 1920 to 1920 at 480 ticks per quarter gives
    // 1920..2400. Swapped ends are put in order next.
    if (a == b) b = a + FSequencer.TicksPerQuarter();
    if (a > b) std::swap(a, b);
    FSequencer.LoopStart = a;
    FSequencer.LoopEnd = b;
    CueClips();
    FSequencer.PostToViews(song::kViewLoopChanged);
}

int32_t TTrackMaster::GetLoopStart() const { return FSequencer.LoopStart; }
int32_t TTrackMaster::GetLoopEnd() const { return FSequencer.LoopEnd; }

void TTrackMaster::EndRefreshLock()
{
    // A call without a matching lock is ignored, so the count can't go below zero. Of nested locks
    // only the last one released asks for a repaint.
    if (RefreshLockCount <= 0) return;
    if (--RefreshLockCount == 0) RequestRepaint();
}

// Falls back to the first track when the view's id no longer exists; the result is null only when
// the song has no tracks.
TSequencerTrack* TTrackMaster::GetCurrentTrack() const
{
    if (TSequencerTrack* t = FSequencer.Tracks().FindById(View.CurrentTrackId)) return t;
    return FSequencer.Tracks().Count() ? FSequencer.Tracks().GetTrack(0) : nullptr;
}

void TTrackMaster::RequestRepaint()
{
    ++RepaintRequests;
    PostBack(song::kRepaintRequest, nullptr, 0, 0, TPostBackHandler::Of<&TTrackMaster::HandlePostBack>(this));
}

void TTrackMaster::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code == song::kRepaintRequest) FSequencer.PostToViews(song::kViewUpdate);
}

// ---- records and frozen tracks ----

bool TTrackMaster::CheckRecordOptions()
{
    bool anyAudio = false;
    for (int32_t i = 0; i < FSequencer.Tracks().Count(); ++i) {
        TSequencerTrack* t = FSequencer.Tracks().GetTrack(i);
        if (t->RecordArm && t->IsAudioChannelTrack()) anyAudio = true;
    }
    // Without an armed audio track there is no folder to choose, so recording may go on without
    // asking.
    if (!anyAudio) return true;
    // The callback edits a copy, so a refusal leaves AudioFolder as it was. A chosen folder that
    // doesn't exist is stored as an empty string.
    std::string folder = AudioFolder;
    const bool soundInput = FSequencer.Rack() && FSequencer.Rack()->HasSoundInputCard();
    if (!OnRecordOptions || !OnRecordOptions(folder, soundInput)) return false;
    std::error_code ec;
    AudioFolder = std::filesystem::is_directory(folder, ec) ? folder : std::string();
    // The armed audio tracks record from the sources just chosen.
    FSequencer.Tracks().ApplyRecordSources();
    return true;
}

void TTrackMaster::PurgeOfflineTracks()
{
    TSequencerTracks& tracks = FSequencer.Tracks();
    // -1 means not asked yet, 0 no, 1 yes. The question comes at most once, at the first frozen
    // track to be deleted that owns files, and the answer holds for the rest.
    int asked = -1; // the files of this run's frozen tracks go only when the user agrees
    for (int32_t i = 0; i < FOfflineTracks.Count();) {
        TOfflineTrack* f = FOfflineTracks.GetTrack(i);
        bool used = false;
        for (int32_t j = 0; j < tracks.Count(); ++j)
            used = used || tracks.GetTrack(j)->OfflineTrackId == f->Id;
        // Kept only if a track uses it and it was there at the last save. On deletion i doesn't
        // advance, since the next frozen track moves into this index.
        if (!f->NewSinceSave && used) {
            ++i;
            continue;
        }
        for (int32_t j = 0; j < tracks.Count(); ++j)
            if (tracks.GetTrack(j)->OfflineTrackId == f->Id) tracks.GetTrack(j)->SetOfflineTrack(nullptr);
        if (f->OwnsFiles() && asked < 0) asked = ConfirmYesNo(song::kPurgeQuestion) ? 1 : 0;
        song::ChangeFrozenTracks(FOfflineTracks, [&] { FOfflineTracks.DeleteTrack(f->Id, asked == 1); });
    }
}

void TTrackMaster::UnfreezeTrack()
{
    if (!TargetTrack) return;
    TOfflineTrack* f = TargetTrack->OfflineTrack();
    if (!f || !ConfirmYesNo("No Undo. Continue?")) return;
    // Copied first, because the loop below detaches all tracks that share this frozen track before
    // it is deleted.
    const int32_t id = f->Id;
    TSequencerTracks& tracks = FSequencer.Tracks();
    for (int32_t j = 0; j < tracks.Count(); ++j)
        if (tracks.GetTrack(j)->OfflineTrackId == id) tracks.GetTrack(j)->SetOfflineTrack(nullptr);
    song::ChangeFrozenTracks(FOfflineTracks, [&] { FOfflineTracks.DeleteTrack(id); });
    FSequencer.Modified = true;
    RequestRepaint();
}

void TTrackMaster::UnfreezeAllTracks()
{
    if (!ConfirmYesNo("No Undo. Continue?")) return;
    for (int32_t j = 0; j < FSequencer.Tracks().Count(); ++j)
        FSequencer.Tracks().GetTrack(j)->SetOfflineTrack(nullptr);
    song::ChangeFrozenTracks(FOfflineTracks, [&] { FOfflineTracks.DeleteAll(); });
    RequestRepaint();
}

// ---- setters ----

namespace {
// Compares after conversion to the field's type and reports whether anything changed, so that
// setters redraw or write settings only for a real change.
template <typename T, typename V> bool Store(T& field, V value)
{
    if (field == T(value)) return false;
    field = T(value);
    return true;
}
} // namespace

void TTrackMaster::SetDrawNoteLength(int32_t v)
{
    if (Store(DrawNoteLength, v)) FSequencer.Root().Invalidate();
}
void TTrackMaster::SetDrawNoteVelocity(int32_t v)
{
    // Clamped before the comparison: 200 is stored as 127. The lower limit is 1 because MIDI reads
    // a note-on with velocity 0 as a note-off.
    if (Store(DrawNoteVelocity, std::clamp(v, 1, 127))) FSequencer.Root().Invalidate();
}
void TTrackMaster::SetAutoSelectClips(bool v)
{
    if (Store(View.AutoSelectClips, v)) FSequencer.Root().Invalidate();
}
void TTrackMaster::SetClipEdgeAdjust(bool v)
{
    if (Store(View.ClipEdgeAdjust, v)) FSequencer.Root().Invalidate();
}
void TTrackMaster::SetShowTrackControls(bool v)
{
    if (Store(View.ShowTrackControls, v)) FSequencer.Root().Invalidate();
}
void TTrackMaster::SetAdjustDrawNoteLength(bool v)
{
    if (!Store(AdjustDrawNoteLength, v)) return;
    // The constructor reads this same section and key at the next start, so the names must stay
    // equal in both places.
    IniWriteBool("SEQ", "ADJUSTDRAWNOTELEN", v);
    FSequencer.Root().Invalidate();
}
void TTrackMaster::SetAdjustDrawNoteLengthToSnap(bool v)
{
    if (!Store(AdjustDrawNoteLengthToSnap, v)) return;
    IniWriteBool("SEQ", "ADJUSTDRAWNOTELENSNAP", v);
    FSequencer.Root().Invalidate();
}
void TTrackMaster::SetSnapPosToBeats(bool v)
{
    SnapPosToBeats = v;
    IniWriteBool("SEQ", "SNAPPOSTOBEATS", v);
}
