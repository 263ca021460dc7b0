/*
 * Builds small songs in memory, plays them block by block and checks what reaches a capturing rack
 * card or a MIDI sink, then covers saving, loading, undo, the wave pool and the groove. MasterSong
 * is the shared fixture: a test adds tracks and clips, calls Locate to set the play position and
 * reset the master there, then PlayTo, which runs one PlayBlock per tick. Edits are compared
 * through Image, a byte image taken before the edit, after it, after undo and after redo. Tests
 * that change process-wide hooks, players or folders put them back at their end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "../song/support/clip_song.h"
#include "../song/support/song_fixtures.h"
#include "../song/support/song_setup.h"
#include "audiofiles/disk_streamer.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "playback/clip_play_buffer.h"
#include "playback/play_clock.h"
#include "support/short_sink.h"
#include "render_scope.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/groove.h"
#include "song/master_groove.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "song/track_master.h"
#include "test_files.h"

using namespace song_test;

namespace {

// Member order matters here: the master is built on the song's sequencer and the card comes from
// the song's rack, so both follow the song, and destruction runs in reverse.
struct MasterSong {
    // The track master plays through the output a play clock lends its song; it outlives the song.
    song::TrackOutput output;
    SongSetup song;
    TTrackMaster master{song.seq};
    // Registered under number 1, the port the synth tracks in these tests are added with, so their
    // events and audio arrive at this card.
    CaptureCard* card = song.rack.Add(1);

    MasterSong() { song.seq.SetPlayback(&output); }

    // Makes a pattern without a wave (the audio tests pass a wave id in place of -1), fills it,
    // then places a clip of it on the track. Position and duration are in ticks, and event times
    // count from the pattern's start.
    TTrackClip* Clip(TSequencerTrack* track, int32_t position, int32_t duration,
                     std::initializer_list<TEventRecord*> events)
    {
        TPattern* p = master.Patterns().AddPattern(-1);
        for (TEventRecord* e : events)
            p->Add(e);
        // Runs after the last Add, because note-offs are derived from the notes present at that
        // moment. A caller that adds notes to the pattern later has to rebuild again.
        p->RebuildNoteOffs();
        TTrackClip* c = track->AddClip();
        // Pattern, position and duration change inside one update, so the track reacts once to the
        // finished clip and not to a half-placed one.
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(duration);
        c->EndUpdate();
        return c;
    }
    // Plays one block per tick up to the tick; records the tick of each card event.
    void PlayTo(int32_t to, std::vector<std::pair<int32_t, TCardMidiEvent>>& got, int32_t midiLag = 0)
    {
        // Carries on from the tick after PlayTick, so repeated calls join up without a gap or a
        // repeat. A target at or behind PlayTick plays nothing.
        for (int32_t t = song.seq.PlayTick + 1; t <= to; ++t) {
            // The card's list keeps growing over the whole test; remembering its size before the
            // block separates what this one block added.
            const size_t before = card->events.size();
            song.seq.PlayTick = t;
            // MIDI tracks follow this second position. With a lag of 5, play tick 495 gives output
            // tick 490, so their events turn up five ticks later than those of synth tracks.
            song.seq.MidiOutTick = t - midiLag;
            master.PlayBlock();
            for (size_t i = before; i < card->events.size(); ++i)
                got.push_back({t, card->events[i]});
        }
    }
    // Sets both positions before the reset, which takes up playback from them. The next PlayTo
    // starts at the tick after this one, so an event exactly on the located tick can be missed.
    void Locate(int32_t tick)
    {
        song.seq.PlayTick = song.seq.MidiOutTick = tick;
        master.ResetAtPosition();
    }
    // Joins the saved song and the SysEx banks into one byte image. With the banks appended, an
    // edit that touches nothing else still changes the result.
    std::vector<uint8_t> Image()
    {
        TMemoryStream m;
        master.SaveToStream(m);
        song.seq.SysXBanks().SaveToStream(m);
        return m.Bytes();
    }
};

} // namespace

TEST(GrooveMapTick, WithoutGrooveTicksStayAsTheyAre)
{
    // The groove table and the amounts are zero, so the map has to return its input in both modes.
    // The negative ticks matter because integer division rounds toward zero, which breaks a naive
    // split into beat and remainder below tick 0.
    const song::GrooveTable none{};
    for (int32_t mode : {0, 1})
        for (int32_t t : {0, 1, 59, 60, 479, 480, 123457, -1, -45, -30721, -100000})
            EXPECT_EQ(GrooveMapTick(t, 120, mode, none, 0, 0, 0, 0), t) << mode << " " << t;
}

TEST(GrooveMapTick, SwungTicksMatchAnIndependentModel)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string out;
    // The script's exit status must be 0, and its output is shown if it is not. It prints rows of
    // mode, three amounts, offset, tick and the expected tick.
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/groove_map.py")}, &out),
              0)
        << out;
    song::GrooveTable g{};
    // These slots are not passed to the script, so its own table has to hold the same values.
    // Changing one here without the other makes the rows disagree.
    g[0] = 0.25f, g[2] = -0.3f, g[4] = 0.1f, g[6] = 0.2f, g[9] = -0.15f;
    std::istringstream lines(out);
    int32_t mode, offs, t, expected, rows = 0;
    float c, b, a;
    while (lines >> mode >> c >> b >> a >> offs >> t >> expected) {
        EXPECT_EQ(GrooveMapTick(t, 120, mode, g, c, b, a, offs), expected) << mode << " " << t;
        ++rows;
    }
    // Without this check an empty or unreadable output would end the loop at once and the test
    // would pass having compared nothing.
    EXPECT_GT(rows, 0);
}

TEST(TrackMaster, EventsLandInTheBlockWhoseWindowPassesThem)
{
    MasterSong s;
    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 0);
    // A clip shorter than its pattern: the held note 62 is closed when the clip retires.
    s.Clip(t, 480, 200,
           {Ev(fnd::kKindNoteOn, 0, 60, 100, 30), Ev(fnd::kKindNoteOn, 100, 62, 90, 200),
            Ev(fnd::kKindControl, 200, 7, 99)});
    s.Locate(0);
    std::vector<std::pair<int32_t, TCardMidiEvent>> got;
    s.PlayTo(800, got);
    struct Want {
        int32_t tick, kind, key;
    };
    // Ticks are clip position plus event time: 480 + 100 = 580 for note 62 and 480 + 200 = 680 for
    // the controller, which still goes out on the clip's end tick. Note 62 would last until 780 by
    // its own length, but is closed at 681, one tick past the clip's end.
    const std::vector<Want> want{{480, 144, 60}, {510, 128, 60}, {580, 144, 62}, {680, 176, 7}, {681, 128, 62}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].tick) << i;
        EXPECT_EQ(got[i].second.Kind, want[i].kind) << i;
        EXPECT_EQ(got[i].second.Number, want[i].key) << i;
    }
    // A retired clip must leave the playing list, or it would be visited again in later blocks.
    EXPECT_EQ(t->PlayingClips.Count(), 0);

    // After a locate past a note-on, its note-off is not sent.
    got.clear();
    // Tick 500 lies between the note-on at 480 and its note-off at 510. The range 501 to 560
    // passes the note-off, yet nothing started after this locate, so there is nothing to close.
    s.Locate(500);
    s.PlayTo(560, got);
    EXPECT_TRUE(got.empty());
}

TEST(TrackMaster, MidiTracksPlayAtTheOutputPositionWithTheirTimeAdd)
{
    MasterSong s;
    ShortSink sink;
    TSequencerTrack* t = s.song.AddTrack(ttMidi, 2, 3);
    t->TimeAdd = 10;
    s.Clip(t, 480, -1, {Ev(fnd::kKindNoteOn, 0, 64, 80, 20)});
    s.Locate(0);
    std::vector<std::pair<int32_t, TCardMidiEvent>> unused;
    size_t seen = 0;
    int32_t onAt = -1, offAt = -1;
    for (int32_t tick = 1; tick <= 560; ++tick) {
        // Plays a single tick per call with an output lag of 5, so whatever is new in the sink
        // belongs to the current tick.
        s.PlayTo(tick, unused, 5);
        for (; seen < sink.sent.size(); ++seen) {
            // Status 0x93 is a note-on for channel 3, the channel the track was added with. The
            // first one fixes the start tick.
            if (sink.sent[seen].status == 0x93 && onAt < 0) onAt = tick;
            // MIDI allows two forms of note-off: status 0x8n, or a note-on with velocity 0. Both
            // are accepted, so the test does not depend on which one the output uses.
            if ((sink.sent[seen].status == 0x83 || (sink.sent[seen].status == 0x93 && sink.sent[seen].data2 == 0)) &&
                tick != onAt)
                offAt = tick;
        }
    }
    // The note-on is due at 480 plus the track's 10 ticks of TimeAdd, which is output tick 490;
    // with the lag of 5 that is play tick 495. The note is 20 ticks long, hence 515.
    EXPECT_EQ(onAt, 495);
    EXPECT_EQ(offAt, 515);
}

TEST(TrackMaster, PlayBlockOfSixteenTracksAllocatesNothing)
{
    MasterSong s;
    for (int32_t i = 0; i < 16; ++i) {
        TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, int16_t(i));
        for (int32_t c = 0; c < 4; ++c) {
            TTrackClip* clip = s.Clip(t, c * 480, 480, {});
            for (int32_t n = 0; n < 32; ++n)
                clip->Pattern()->Add(Ev(fnd::kKindNoteOn, n * 15, 40 + n % 24, 100, 30));
            // Clip rebuilt the note-offs while the pattern was still empty, so it has to be done
            // again now that the 32 notes are in.
            clip->Pattern()->RebuildNoteOffs();
        }
    }
    s.Locate(0);
    // The card records events into these vectors. Reserving room up front keeps their growth from
    // being counted as an allocation of the playback code.
    s.card->events.reserve(100000);
    s.card->lockedDuringEvent.reserve(100000);
    // Opened after the song is built and located, so that setup allocations stay out of the count.
    tlv_test::RenderScope scope;
    for (int32_t tick = 1; tick <= 2000; ++tick) {
        // The positions are set by hand because PlayTo collects events in a vector, which would
        // allocate inside the measured scope.
        s.song.seq.PlayTick = s.song.seq.MidiOutTick = tick;
        s.master.PlayBlock();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    // Guards against passing in silence. The song holds 16 * 4 * 32 = 2048 note-ons within 1920
    // ticks, so well over 1000 events must have arrived.
    EXPECT_GT(s.card->events.size(), 1000u);
}

TEST(TrackMaster, TMstRoundTripsAndTheUndoImageHoldsOnlyTheSettings)
{
    MasterSong a;
    a.song.AddTrack(ttSynth, 1, 0);
    TSequencerTrack* t = a.song.AddTrack(ttMidi, 2, 1);
    a.Clip(t, 240, 480, {Ev(fnd::kKindNoteOn, 10, 60, 100, 30)});
    // These settings are moved off their defaults before saving, so a field that is dropped or
    // read in the wrong place shows up as a byte difference after the second save.
    a.master.View.HorzZoom = 333;
    a.master.TakeCounter = 7;
    a.master.SetLoopRange(960, 1920);
    int32_t n = 1;
    a.master.NumberTracks(n);
    TMemoryStream first;
    a.master.SaveToStream(first);

    MasterSong b;
    first.SetPosition(0);
    // The returned count must equal the stream size: the load has consumed the image to its last
    // byte, with nothing left over or read twice.
    EXPECT_EQ(b.master.LoadFromStream(first), first.Size());
    TMemoryStream second;
    b.master.SaveToStream(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    EXPECT_EQ(b.song.seq.Tracks().Count(), 2);
    EXPECT_EQ(b.master.LinkToClipId, -1);

    TMemoryStream undo;
    // The undo image is exactly the first 65 bytes of the full image. Tracks, clips and patterns
    // come after that point, so undoing a settings change cannot bring back an older song tree.
    EXPECT_EQ(a.master.SaveUndoImage(undo), 65);
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 65), undo.Bytes());
}

TEST(TrackMaster, VersionOneSkipsItsExtraFieldAndResetsTheSelectionSnap)
{
    MasterSong s;
    // Set to a value that differs from those in the stream, since the version one layout carries
    // nothing for this field and the load has to leave it as it was.
    s.master.View.ClipEdgeSnap = -14;
    ByteWriter w;
    // Field order and widths are the format itself. The fields add up to 57 bytes, and a value
    // such as the zoom of 300 is found only if those before it were read at the right width.
    w.Tag("TMst").I16(1).I32(12345).I32(-15).U8(0).U8(1).I32(300).I32(150).I32(10).I32(20);
    w.I32(0).I32(480).I32(60).U8(9).I32(90).U8(1).I16(120).I32(4).U8(0);
    TMemoryStream m;
    m.WriteBuffer(w.b.data(), int64_t(w.b.size()));
    m.SetPosition(0);
    EXPECT_EQ(s.master.LoadUndoImage(m), int64_t(w.b.size()));
    EXPECT_EQ(s.master.View.SelectionSnap, -1);
    EXPECT_EQ(s.master.View.ClipEdgeSnap, -14);
    EXPECT_EQ(s.master.View.HorzZoom, 300);
    EXPECT_EQ(s.master.DrawNoteVelocity, 90);
    EXPECT_EQ(s.master.TakeCounter, 4);
}

TEST(TrackMaster, DamagedTMstFailsCleanly)
{
    MasterSong a;
    a.Clip(a.song.AddTrack(ttMidi, 2, 1), 240, 480, {Ev(fnd::kKindNoteOn, 10, 60, 100, 30)});
    TMemoryStream m;
    a.master.SaveToStream(m);
    const std::vector<uint8_t> bytes = m.Bytes();
    // The cuts fall inside the four-byte tag, inside the 65 bytes of settings, in the middle of
    // the image and just before its end, so the load runs dry at different depths.
    for (size_t cut : {size_t(3), size_t(10), size_t(40), bytes.size() / 2, bytes.size() - 3}) {
        MasterSong b;
        TMemoryStream d;
        d.WriteBuffer(bytes.data(), int64_t(cut));
        d.SetPosition(0);
        // Either outcome is accepted, a normal return or a standard exception. What counts is that
        // the load ends without a crash and that the half-loaded song can still be destroyed at
        // the end of the pass.
        try {
            b.master.LoadFromStream(d);
        } catch (const std::exception&) {
        }
    }
}

TEST(TrackMaster, LoopResolutionAndFolders)
{
    MasterSong s;
    struct Loop {
        int32_t a, b, start, end;
    };
    // An empty range is widened by 120 ticks, one quarter at the default resolution, so 500 to 500
    // becomes 500 to 620. A reversed range is put in order, and a normal one stays as given.
    for (const Loop& l : {Loop{500, 500, 500, 620}, Loop{700, 600, 600, 700}, Loop{0, 960, 0, 960}}) {
        s.master.SetLoopRange(l.a, l.b);
        EXPECT_EQ(s.master.GetLoopStart(), l.start);
        EXPECT_EQ(s.master.GetLoopEnd(), l.end);
    }

    struct Scale {
        int32_t to, position, note, duration;
    };
    // Tick values scale by new over old resolution. From 120 to 480 the factor is 4, so 480
    // becomes 1920 and 240 becomes 960; from 120 to 96 it is 0.8, giving 384 and 192.
    for (const Scale& c : {Scale{480, 1920, 1920, 960}, Scale{96, 384, 384, 192}}) {
        MasterSong r;
        // The note at pattern time 480 lies beyond the clip's 240 ticks. It must be scaled all the
        // same, because the whole pattern is converted and not just the audible part.
        TTrackClip* clip = r.Clip(r.song.AddTrack(ttMidi, 2, 0), 480, 240, {Ev(fnd::kKindNoteOn, 480, 60, 100, 30)});
        r.master.ChangeResolution(120, c.to);
        EXPECT_EQ(r.song.seq.TicksPerQuarter(), c.to);
        EXPECT_EQ(clip->Position(), c.position);
        EXPECT_EQ(clip->Duration(), c.duration);
        EXPECT_EQ(clip->Pattern()->Event(0)->Time, c.note);
    }

    TTrackFolder* a = s.master.InsertFolder(&s.song.seq.Root());
    a->SetName("Drums");
    TTrackFolder* b = s.master.InsertFolder(a);
    b->SetName("Toms");
    std::vector<std::string> list;
    s.master.ListFolders(list);
    // The list shows nested folders in depth order after the root and numbers them from 1.
    EXPECT_EQ(list, (std::vector<std::string>{"1:Master Track", "2:Drums", "3:Toms"}));
    // The lookup counts from 0, unlike the list's labels: 2 finds the folder listed as 3, and 0 is
    // the root. A number past the last folder, such as 9, falls back to the root and not to null.
    EXPECT_EQ(s.master.FindFolderByNumber(2), b);
    EXPECT_EQ(s.master.FindFolderByNumber(0), &s.song.seq.Root());
    EXPECT_EQ(s.master.FindFolderByNumber(9), &s.song.seq.Root());
}

TEST(TrackMaster, PurgeKeepsOnlySavedFrozenTracksInUse)
{
    MasterSong s;
    TOfflineTracks& frozen = *s.master.OfflineTracks();
    TOfflineTrack* unsaved = frozen.AddTrack();
    // Marks the frozen track as made after the last save. That alone makes the purge drop it, even
    // though a track still uses it.
    unsaved->NewSinceSave = 1;
    TOfflineTrack* saved = frozen.AddTrack();
    TOfflineTrack* unused = frozen.AddTrack();
    // The ids are read before the purge, since the objects behind these pointers may be gone
    // afterwards.
    const int32_t savedId = saved->Id, unusedId = unused->Id;
    TSequencerTrack* t1 = s.song.AddTrack(ttSynth, 1, 0);
    TSequencerTrack* t2 = s.song.AddTrack(ttSynth, 1, 1);
    t1->SetOfflineTrack(unsaved);
    t2->SetOfflineTrack(saved);
    s.master.PurgeOfflineTracks();
    EXPECT_EQ(frozen.Count(), 1);
    EXPECT_NE(frozen.FindById(savedId), nullptr);
    EXPECT_EQ(frozen.FindById(unusedId), nullptr);
    // A sequencer track whose frozen track was purged gets its link reset to -1, so it does not
    // keep the id of something that no longer exists.
    EXPECT_EQ(t1->OfflineTrackId, -1);
    EXPECT_EQ(t2->OfflineTrackId, savedId);
}

TEST(TrackMaster, RecordCheckWithOnlyMidiTracksArmedAsksNothing)
{
    MasterSong s;
    s.song.AddTrack(ttMidi, 2, 0)->RecordArm = 1;
    bool asked = false;
    // The lambda notes the call and also returns true, so a wrong call would be caught by the flag
    // and not by a refused recording.
    s.master.OnRecordOptions = [&](std::string&, bool) { return asked = true; };
    EXPECT_TRUE(s.master.CheckRecordOptions());
    EXPECT_FALSE(asked);
}

TEST(SongEdits, NestedEditsActOnlyAtTheOutermostLevel)
{
    MasterSong s;
    int32_t begun = 0;
    s.master.OnBeginEdit = [&] { ++begun; };
    EXPECT_TRUE(s.master.BeginEdit());
    EXPECT_TRUE(s.master.BeginEdit());
    EXPECT_EQ(begun, 1);
    // Cleared by hand after both begins, so the next checks can tell which EndEdit sets it. The
    // inner one returns false and leaves it alone; the outermost returns true and marks the song
    // modified.
    s.song.seq.Modified = false;
    EXPECT_FALSE(s.master.EndEdit());
    EXPECT_FALSE(s.song.seq.Modified);
    EXPECT_TRUE(s.master.EndEdit());
    EXPECT_TRUE(s.song.seq.Modified);
    EXPECT_EQ(s.master.EditNesting, 0);
    // One EndEdit too many is tolerated: the nesting count stays at 0. If it went to -1, the next
    // BeginEdit would no longer be taken for the outermost.
    EXPECT_TRUE(s.master.EndEdit());
    EXPECT_EQ(s.master.EditNesting, 0);
}

TEST(SongEdits, EditWhilePlayingSilencesAndKeepsThePosition)
{
    MasterSong s;
    ShortSink sink;
    s.song.AddTrack(ttMidi, 2, 4);
    s.song.seq.Playing = true;
    s.song.seq.PlayTick = 777;
    ASSERT_TRUE(s.master.BeginEdit());
    // Locating is raised for the length of the edit and drops back to 0 in EndEdit, while PlayTick
    // stays at 777, so playback can go on from the same place.
    EXPECT_EQ(s.song.seq.Locating.load(), 1);
    ASSERT_FALSE(sink.sent.empty());
    // 0xB4 is a controller message on channel 4, and controller 120 is All Sound Off in the MIDI
    // standard. It goes to port 2, where the track plays.
    EXPECT_EQ(sink.sent.front(), (SentShort{2, 0xB4, 120, 0}));
    s.master.EndEdit();
    EXPECT_EQ(s.song.seq.Locating.load(), 0);
    EXPECT_EQ(s.song.seq.PlayTick, 777);
    s.song.seq.Playing = false;
}

TEST(SongEdits, EditWhileRecordingIsRefused)
{
    MasterSong s;
    s.song.seq.Playing = true;
    s.song.seq.Recording = true;
    tlv_test::ScriptedUserInterface ui;
    // The expected message has to be scripted before BeginEdit, which shows it. AllAnswered then
    // proves that it did appear.
    ui.ExpectMessage("Editing functions not available during recording !", mrOk);
    EXPECT_FALSE(s.master.BeginEdit());
    // A refused edit leaves no trace: the nesting count and Locating stay at 0, so the caller owes
    // no EndEdit.
    EXPECT_EQ(s.master.EditNesting, 0);
    EXPECT_EQ(s.song.seq.Locating.load(), 0);
    EXPECT_TRUE(ui.AllAnswered());
    s.song.seq.Playing = s.song.seq.Recording = false;
}

TEST(SongEdits, UndoAndRedoRestoreTheSongByKind)
{
    // Pairs an undo kind with an edit that this kind must be able to restore. The kind decides
    // what is stored, so an edit outside its reach would not come back on undo.
    struct Case {
        int16_t kind;
        std::function<void(MasterSong&, TTrackClip&, TSequencerTrack&)> edit;
    };
    const std::vector<Case> cases{
        {1,
         [](MasterSong&, TTrackClip& c, TSequencerTrack&) { c.Pattern()->Add(Ev(fnd::kKindNoteOn, 50, 70, 90, 10)); }},
        {6, [](MasterSong& s, TTrackClip&,
               TSequencerTrack&) { s.song.seq.TempoList().Add(Ev(fnd::kKindTempo, 480, 14000)); }},
        {34,
         [](MasterSong&, TTrackClip& c, TSequencerTrack& other) {
             c.SetTrack(&other);
             c.SetPosition(960);
         }},
        {46,
         [](MasterSong& s, TTrackClip&, TSequencerTrack&) {
             auto* b = new TSysXBank();
             b->Id = 5;
             b->Name = "Init";
             s.song.seq.SysXBanks().Add(b);
         }},
        {41, [](MasterSong& s, TTrackClip&, TSequencerTrack&) { s.master.InsertTrack(&s.song.seq.Root()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        MasterSong s;
        TSequencerTrack* t1 = s.song.AddTrack(ttMidi, 2, 0);
        TSequencerTrack* t2 = s.song.AddTrack(ttMidi, 2, 1);
        int32_t n = 1;
        s.master.NumberTracks(n);
        TTrackClip* clip = s.Clip(t1, 240, 480, {Ev(fnd::kKindNoteOn, 10, 60, 100, 30)});
        // Set before BeginUndo so that the kinds which store a single clip or pattern know which
        // one is meant.
        s.master.TargetClip = clip;
        const std::vector<uint8_t> before = s.Image();
        ASSERT_TRUE(s.master.BeginEdit());
        // Runs ahead of the edit, because the step has to capture the old state. EndUndo follows
        // EndEdit and completes the step with the new state for redo.
        auto step = s.master.BeginUndo("Edit", k.kind, true);
        k.edit(s, *clip, *t2);
        s.master.EndEdit();
        // The step is moved into the undo manager, so the local variable must not be used after
        // this line.
        s.master.EndUndo(std::move(step));
        const std::vector<uint8_t> after = s.Image();
        // If the edit did not show in the image, the comparisons after undo and redo would hold
        // without proving a thing.
        ASSERT_NE(after, before);
        ASSERT_TRUE(s.master.UndoStep());
        EXPECT_EQ(s.Image(), before);
        ASSERT_TRUE(s.master.RedoStep());
        EXPECT_EQ(s.Image(), after);
    }
}

TEST(SongEdits, InsertedSysExTimeIsRelativeToTheClip)
{
    MasterSong s;
    auto* bank = new TSysXBank();
    bank->Id = 3;
    bank->Bytes = {0xF0, 0x7E, 0xF7};
    s.song.seq.SysXBanks().Add(bank);
    TTrackClip* clip = s.Clip(s.song.AddTrack(ttMidi, 2, 0), 960, -1, {});
    s.master.OnChooseSysXBank = [] { return 3; };
    // The comma expression stores 1000 in the tick and then returns true, which stands for a
    // confirmed choice.
    s.master.OnChooseSysXTime = [](int32_t& tick) { return tick = 1000, true; };
    ASSERT_TRUE(s.master.InsertSysXEvent(0, *clip));
    ASSERT_EQ(clip->Pattern()->Count(), 1);
    // The chosen tick is a song position. The clip starts at 960, so the event is stored at 1000 -
    // 960 = 40 in the pattern, and Data1 holds the id of the chosen bank.
    EXPECT_EQ(clip->Pattern()->Event(0)->Time, 40);
    EXPECT_EQ(clip->Pattern()->Event(0)->Data1, 3);
    // The insertion records its own undo step; the test never calls BeginUndo.
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
}

TEST(TrackMaster, AClipStartingInThePastWaitsForTheNextLocate)
{
    MasterSong s;
    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 0);
    s.Clip(t, 0, 100, {Ev(fnd::kKindNoteOn, 0, 60, 100, 10)});
    s.Locate(0);
    std::vector<std::pair<int32_t, TCardMidiEvent>> got;
    s.PlayTo(200, got);
    got.clear();
    // Added behind the play position inside an open update, so no locate follows yet: it
    // does not start, nor does the later one behind it.
    s.song.seq.Root().BeginUpdate();
    s.Clip(t, 150, 100, {Ev(fnd::kKindNoteOn, 0, 61, 100, 10)});
    s.Clip(t, 300, 100, {Ev(fnd::kKindNoteOn, 0, 62, 100, 10)});
    s.PlayTo(400, got);
    EXPECT_TRUE(got.empty());
    // Index 1 is the clip at 150. Playback had already reached 200 when it was added, so the clip
    // can no longer start, and the one at 300 waits behind it although its start was passed.
    EXPECT_EQ(t->NextClipIndex, 1);
    // The position is set before the update closes, because closing it brings the locate. At 290
    // the clip from 150 to 250 is over and is skipped, and the one at 300 is next.
    s.song.seq.PlayTick = s.song.seq.MidiOutTick = 290;
    s.song.seq.Root().EndUpdate();
    s.PlayTo(400, got);
    // Two events are due: the note-on at 300 and its note-off ten ticks later.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].second.Number, 62);
    EXPECT_EQ(got[0].first, 300);
}

TEST(SongEdits, ADamagedUndoImageLeavesTheSongAsItWas)
{
    MasterSong s;
    TSequencerTrack* t = s.song.AddTrack(ttMidi, 2, 0);
    TTrackClip* clip = s.Clip(t, 240, 480, {Ev(fnd::kKindNoteOn, 10, 60, 100, 30)});
    s.master.TargetClip = clip;
    ASSERT_TRUE(s.master.BeginEdit());
    auto step = s.master.BeginUndo("Drag Clip/s", song::kUndoAllClips, true);
    clip->SetPosition(960);
    s.master.EndEdit();
    s.master.EndUndo(std::move(step));
    TundoRedo* stored = s.master.UndoManager().Items(0);
    std::vector<uint8_t> bytes = stored->UndoStream->Bytes();
    // Cuts the tail off the stored image, so that reading it fails part of the way through. The
    // shortened bytes go into a fresh stream that replaces the step's own.
    bytes.resize(bytes.size() - 12);
    stored->UndoStream = std::make_unique<TUndoStream>();
    stored->UndoStream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Taken after the edit and before the failed undo. The song has to keep this edited state,
    // with no mixture of old and new clips.
    const std::vector<uint8_t> now = s.Image();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("A formatting error occurred", mrOk);
    s.master.UndoStep();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(s.Image(), now);
}

TEST(TrackMaster, SequencerCountsEventsAndClearsTheGroove)
{
    SongSetup song;
    // Asked before a track master exists, the sequencer has no patterns to count and answers 0.
    EXPECT_EQ(song.seq.TotalEventCount(), 0);
    TTrackMaster master{song.seq};
    TPattern* a = master.Patterns().AddPattern(-1);
    TPattern* b = master.Patterns().AddPattern(-1);
    a->Add(Ev(fnd::kKindNoteOn, 0, 60, 100, 10));
    a->Add(Ev(fnd::kKindControl, 5, 7, 100));
    b->Add(Ev(fnd::kKindNoteOn, 0, 62, 100, 10));
    // The count runs over the patterns, two events and one, whether or not a clip uses them; here
    // no clip does.
    EXPECT_EQ(song.seq.TotalEventCount(), 3);
    master.Groove().GrvMode = 2;
    master.Groove().G[20] = 0.5f;
    // Called on the sequencer, yet it has to reach the master's groove: both the mode and the
    // table values go back to zero.
    song.seq.ClearGroove();
    EXPECT_EQ(master.Groove().GrvMode, 0);
    EXPECT_EQ(master.Groove().G[20], 0.0f);
}

namespace {

// Renders the clip's gain into every frame, so the card's sum tells how often it rendered.
class GainFrozenPlayer : public song::FrozenPlayer {
public:
    // The player registers itself for the whole process and the destructor removes it. A test
    // therefore declares it before its song, so that it is still there while the song is torn
    // down.
    GainFrozenPlayer() { song::SetFrozenPlayer(this); }
    ~GainFrozenPlayer() override { song::SetFrozenPlayer(nullptr); }
    int32_t FileRate(const TOfflineClip&) override { return 44100; }
    void SetPosition(TOfflineClip&, int64_t sample) override { positions.push_back(sample); }
    // The first source of a block overwrites the input buffers, later ones add to them. A clip of
    // gain 0.5 rendered twice into a block would thus leave 1.0 per frame, which the card's sum
    // reveals.
    void RenderBlock(TOfflineClip&, float volume, song::AudioInputBuffers& in) override
    {
        for (int32_t i = 0; i < in.Frames; ++i) {
            in.Left[i] = (in.First ? 0.0f : in.Left[i]) + volume;
            in.Right[i] = (in.First ? 0.0f : in.Right[i]) + volume;
        }
    }
    std::vector<int64_t> positions;
};

} // namespace

TEST(TrackMaster, TracksSharingAFrozenTrackRenderItOncePerBlock)
{
    GainFrozenPlayer player;
    MasterSong s;
    s.song.rack.masterCard = s.card;
    TOfflineTrack* frozen = s.master.OfflineTracks()->AddTrack();
    // No such file is needed on disk, since the installed player renders the gain and opens
    // nothing.
    frozen->AddClip({"frozen.wav", 0, 100000, 0.5f});
    for (int32_t i = 0; i < 2; ++i) {
        TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, int16_t(i));
        t->SetOfflineTrack(frozen);
        // The frozen audio plays instead of the clip.
        s.Clip(t, 0, -1, {Ev(fnd::kKindNoteOn, 0, 60, 100, 30)});
    }
    s.Locate(0);
    for (int32_t tick = 1; tick <= 4; ++tick) {
        const size_t requests = s.card->audioRequests.size();
        s.song.seq.PlayTick = s.song.seq.MidiOutTick = tick;
        s.master.PlayBlock();
        // Two tracks share the frozen track, but a block may bring just one audio request. The sum
        // of 0.5 per frame confirms that the audio was not added up twice.
        EXPECT_EQ(s.card->audioRequests.size(), requests + 1) << tick;
        EXPECT_EQ(s.card->audioRequests.back(), std::make_pair(s.master.BlockCounter, 0)) << tick;
        EXPECT_FLOAT_EQ(s.card->AudioSum(0), 0.5f * CaptureCard::kAudioFrames) << tick;
    }
    // One positioning is enough for both tracks and the four blocks; a second entry would mean the
    // shared track was sought once per user.
    EXPECT_EQ(player.positions.size(), 1u);
    EXPECT_TRUE(s.card->events.empty());
}

TEST(TrackMaster, AnAudioClipFeedsItsCardsInputBlockByBlock)
{
    song::InstallClipPlayBuffers();
    // Rendered as offline: a live render plays silence until the disk thread has the frames.
    files::OfflineRenderScope offline;
    tlv_test::TempDir dir;
    std::vector<int16_t> samples(30000);
    // Since 7919 and 60000 share no factor, the 30000 samples are all different, so an error of a
    // single frame is noticed. Sample 1, for example, is 7919 - 30000 = -22081.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 7919) % 60000 - 30000);
    song_test::WriteMonoWav(dir.File("a.wav"), 44100, samples);
    // Locating one quarter in at the default 100 beats a minute starts 600 ms into the wave:
    // frame 26460 at 44.1 kHz.
    for (auto [locate, first] : {std::pair{0, 0}, std::pair{120, 26460}}) {
        SCOPED_TRACE(locate);
        MasterSong s;
        ASSERT_EQ(s.song.seq.TicksPerQuarter(), 120);
        TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 3);
        const int32_t id = s.song.seq.AudioPool()->AddFileByName(dir.File("a.wav"));
        TTrackClip* c = t->AddClip();
        c->BeginUpdate();
        c->SetPattern(s.master.Patterns().AddPattern(id));
        c->SetPosition(0);
        c->EndUpdate();
        s.Locate(locate);
        // PlayTick stands still through these blocks. The audio advances by its frame count with
        // each PlayBlock call, so continuity is checked apart from the tick clock.
        for (int32_t block = 0; block < 3; ++block) {
            s.master.PlayBlock();
            const auto& ch = s.card->channels[3];
            for (int32_t i = 0; i < CaptureCard::kAudioFrames; ++i) {
                // Dividing by 32768 turns a 16-bit sample into the float range of the card. The
                // wave is mono, so both sides must carry the same value.
                const float want = samples[size_t(first + block * CaptureCard::kAudioFrames + i)] / 32768.0f;
                ASSERT_FLOAT_EQ(ch.left[size_t(i)], want) << block << " " << i;
                ASSERT_FLOAT_EQ(ch.right[size_t(i)], want) << block << " " << i;
            }
        }
    }
    // The hook is process-wide; clearing it keeps later tests from creating play buffers they did
    // not ask for.
    song::Hooks().CreatePlayBuffer = nullptr;
}

TEST(TrackMaster, TheClocksOfflineAdvancePlaysAnAudioClipWithoutWaitingForTheDiskThread)
{
    song::InstallClipPlayBuffers();
    tlv_test::TempDir dir;
    std::vector<int16_t> samples(30000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 7919) % 60000 - 30000);
    song_test::WriteMonoWav(dir.File("a.wav"), 44100, samples);
    MasterSong s;
    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 3);
    TTrackClip* c = t->AddClip();
    c->BeginUpdate();
    c->SetPattern(s.master.Patterns().AddPattern(s.song.seq.AudioPool()->AddFileByName(dir.File("a.wav"))));
    c->SetPosition(0);
    c->EndUpdate();
    // 600 ms in: beyond what a clip's ring reads ahead from the wave's start.
    song::PlayClock clock(s.song.seq);
    clock.Locate(120);
    s.master.ResetAtPosition();
    for (int32_t block = 0; block < 3; ++block) {
        // No OfflineRenderScope is opened in this test, so the clock itself has to make the render
        // wait for its frames. An advance covers 44 frames, so the third block begins at 26460 +
        // 88 = 26548.
        clock.AdvanceOffline(1.0f);
        const auto& ch = s.card->channels[3];
        for (int32_t i = 0; i < CaptureCard::kAudioFrames; ++i)
            ASSERT_FLOAT_EQ(ch.left[size_t(i)], samples[size_t(26460 + block * 44 + i)] / 32768.0f)
                << block << " " << i;
    }
    song::Hooks().CreatePlayBuffer = nullptr;
}

namespace {

// A song whose pool holds a.wav under a clip, with b.wav at hand.
struct PoolSong : MasterSong {
    tlv_test::TempDir dir;
    TSeqWaves& pool = *song.seq.AudioPool();
    TSequencerTrack* track = song.AddTrack(ttSynth, 1, 0);
    int32_t a = 0;

    // Both files are written first, but only a.wav enters the pool; b.wav stays on disk for the
    // tests that add it later.
    PoolSong()
    {
        for (const char* name : {"a.wav", "b.wav"})
            song_test::WriteMonoWav(dir.File(name), 44100, std::vector<int16_t>(4410, 1000));
        a = AddClipOf("a.wav", 0);
    }
    // Adds the file to the pool, ties a new pattern to the returned id and places a clip of that
    // pattern. The id is handed back because undo must restore the entry under the same number.
    int32_t AddClipOf(const std::string& name, int32_t position)
    {
        const int32_t id = pool.AddFileByName(dir.File(name));
        TTrackClip* c = track->AddClip();
        c->BeginUpdate();
        c->SetPattern(master.Patterns().AddPattern(id));
        c->SetPosition(position);
        c->EndUpdate();
        return id;
    }
    // Sorted, because an undo may put entries back in another order and the tests care which ids
    // are present, not where.
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < pool.Count(); ++i)
            ids.push_back(int32_t(pool.GetEntry(i)->Id));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST(SongEdits, ClearingWavesUndoesWithTheClipsAudio)
{
    PoolSong s;
    const std::vector<uint8_t> before = s.Image();
    // Removing the entry records an undo step by itself, which UndoStep then takes back. The image
    // changes too, so the removal reaches the song and not just the pool.
    s.pool.RemoveEntry(s.pool.FindById(s.a), false);
    const std::vector<uint8_t> after = s.Image();
    ASSERT_TRUE(s.pool.Count() == 0 && before != after);

    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Ids(), std::vector<int32_t>{s.a});
    EXPECT_EQ(s.Image(), before);
    ASSERT_TRUE(s.master.RedoStep());
    EXPECT_TRUE(s.Ids().empty());
    EXPECT_EQ(s.Image(), after);
}

TEST(SongEdits, AddedWavesUndoWithoutTouchingTheTree)
{
    PoolSong s;
    auto step = s.master.BeginUndo("Add Wave", song::kUndoAddWaves, true);
    const int32_t b = s.pool.AddFileByName(s.dir.File("b.wav"));
    // For this kind the caller writes the content of the step: a count, then an id and a file path
    // per wave. Both streams need it, as undo has to know what to remove and redo what to add.
    for (TUndoStream* m : {step->UndoStream.get(), step->RedoStream.get()}) {
        WriteInt32(*m, 1);
        WriteInt32(*m, b);
        WriteLongStr(*m, s.dir.File("b.wav"));
    }
    s.master.EndUndo(std::move(step));
    // Taken with b.wav in the pool. It must stay the same through undo and redo, which may change
    // the pool but not the song tree.
    const std::vector<uint8_t> tree = s.Image();

    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Ids(), std::vector<int32_t>{s.a});
    EXPECT_EQ(s.Image(), tree);
    ASSERT_TRUE(s.master.RedoStep());
    // Redo has to bring the wave back under its former id. Either id could be the smaller one,
    // while Ids returns them in rising order.
    EXPECT_EQ(s.Ids(), (std::vector<int32_t>{std::min(s.a, b), std::max(s.a, b)}));
    EXPECT_EQ(s.Image(), tree);
}

TEST(SongEdits, PasteAndLoadClipRestorePoolAndTree)
{
    for (int16_t kind : {song::kUndoPaste, song::kUndoLoadClip}) {
        SCOPED_TRACE(kind);
        PoolSong s;
        auto step = s.master.BeginUndo("Load Clip", kind, true);
        // The pool's id list goes first and the whole song after it, and the redo stream is filled
        // in the same order once the edit is done. Reading depends on this order.
        s.pool.WriteIdList(*step->UndoStream);
        s.master.SaveToStream(*step->UndoStream);
        const std::vector<uint8_t> before = s.Image();
        // The edit drops a.wav and brings b.wav with a clip of its own.
        s.pool.RemoveIds({s.a}, false);
        const int32_t b = s.AddClipOf("b.wav", 960);
        s.pool.WriteIdList(*step->RedoStream);
        s.master.SaveToStream(*step->RedoStream);
        s.master.EndUndo(std::move(step));
        const std::vector<uint8_t> after = s.Image();

        ASSERT_TRUE(s.master.UndoStep());
        // The removed wave returns under its old id with its old file, so the patterns that refer
        // to that id find their audio again.
        EXPECT_EQ(s.pool.FindById(s.a)->FileName(), s.dir.File("a.wav"));
        EXPECT_EQ(s.Image(), before);
        ASSERT_TRUE(s.master.RedoStep());
        EXPECT_EQ(s.Ids(), std::vector<int32_t>{b});
        EXPECT_EQ(s.Image(), after);
    }
}

TEST(TrackMaster, ClipLibraryAndScratchFilesLiveInTheDataFolder)
{
    const std::string saved = DataFolder;
    tlv_test::TempDir dir;
    // Has to be set before the song is made, as its paths are formed and the clip library folder
    // is created on construction. The trailing slash is needed because names are appended
    // directly.
    DataFolder = dir.File("data/");
    {
        MasterSong s;
        EXPECT_EQ(s.master.ClipLibraryFolder, DataFolder + "SeqPresets/xclips/");
        EXPECT_TRUE(std::filesystem::is_directory(s.master.ClipLibraryFolder));
        EXPECT_EQ(s.master.ClipboardFile, DataFolder + "Work/seqClipboard3.01");
        EXPECT_EQ(s.master.DeleteScratchFile, DataFolder + "Work/deltmp3.01");
    }
    // Without a data folder nothing is made in the working folder.
    DataFolder.clear();
    {
        MasterSong s;
        EXPECT_TRUE(s.master.ClipLibraryFolder.empty() && s.master.ClipboardFile.empty());
    }
    DataFolder = saved;
}

TEST(TrackMaster, RefreshLockRepaintsOnceAtTheOutermostEnd)
{
    MasterSong s;
    // The checks work with the difference from this value, since building the song may already
    // have asked for repaints.
    const int32_t before = s.master.RepaintRequests;
    s.master.BeginRefreshLock();
    s.master.BeginRefreshLock();
    s.master.EndRefreshLock();
    EXPECT_EQ(s.master.RepaintRequests, before);
    s.master.EndRefreshLock();
    EXPECT_EQ(s.master.RepaintRequests, before + 1);
    // An end without a begin changes nothing.
    s.master.EndRefreshLock();
    EXPECT_EQ(s.master.RefreshLockCount, 0);
    EXPECT_EQ(s.master.RepaintRequests, before + 1);
    s.master.SetTakeCounter(7);
    EXPECT_EQ(s.master.TakeCounter, 7);
    // The sequencer's lock is the process-wide one and nests on one thread.
    auto othersCanEnter = [] {
        bool entered = false;
        // The attempt runs on another thread because the section lets its own holder in again, so
        // trying from this thread would prove nothing. It is left on the thread that entered it,
        // and the join makes the result readable here.
        std::thread([&] {
            entered = GlobalSection.TryEnter();
            if (entered) GlobalSection.Leave();
        }).join();
        return entered;
    };
    TSequencer::LockSequencer();
    TSequencer::LockSequencer();
    EXPECT_FALSE(othersCanEnter());
    TSequencer::UnlockSequencer();
    // After two locks and one unlock the section is still held; it opens to others only with the
    // second unlock.
    EXPECT_FALSE(othersCanEnter());
    TSequencer::UnlockSequencer();
    EXPECT_TRUE(othersCanEnter());
}

TEST(TrackMaster, SlotSettersReplaceAtAnIndex)
{
    MasterSong s;
    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 0);
    TTrackClip* a = s.Clip(t, 0, -1, {Ev(fnd::kKindNoteOn, 0, 60, 100, 30)});
    TTrackClip* b = s.Clip(t, 200, -1, {Ev(fnd::kKindNoteOn, 0, 62, 100, 30)});
    EXPECT_EQ(a->GetContentEnd(), a->ContentEnd);
    TTrackClips view;
    view.Add(a);
    view.SetClip(0, b);
    EXPECT_EQ(view.GetClip(0), b);
    view.SetClip(0, nullptr);
    EXPECT_EQ(view.GetClip(0), nullptr);

    TPatternList& patterns = s.master.Patterns();
    // Both pointers are fetched before the swap: after the first setter call both slots hold the
    // second pattern. The swap also relies on the setter not deleting the pattern it replaces.
    TPattern* first = patterns.GetPattern(0);
    TPattern* second = patterns.GetPattern(1);
    patterns.SetPatternAt(0, second);
    patterns.SetPatternAt(1, first);
    EXPECT_EQ(patterns.GetPattern(0), second);
    EXPECT_EQ(patterns.GetPattern(1), first);

    TMeterKeys& keys = *s.song.seq.MeterKeys();
    keys.AddMeterKey(new TMeterKeyEntry);
    TMeterKeyEntry* old = keys.GetMeterKey(0);
    auto* entry = new TMeterKeyEntry;
    entry->Numerator = 3;
    keys.SetMeterKey(0, entry);
    EXPECT_EQ(keys.GetMeterKey(0)->Numerator, 3);
    // SetMeterKey puts the new entry in place and leaves the old one to the caller, so it is
    // deleted here, after the slot has stopped pointing at it.
    delete old;

    a->EventWindowOpen = true;
    a->ForgetEventWindow();
    EXPECT_FALSE(a->EventWindowOpen);
}

TEST(TrackMaster, AssignFromCopiesEventsOnlyWhenAsked)
{
    MasterSong s;
    TSequencerTrack* source = s.song.AddTrack(ttMidi, 2, 5);
    source->Events.Add(Ev(fnd::kKindControl, 10, 7, 100));
    source->Volume = 90;
    for (bool copyEvents : {false, true}) {
        TSequencerTrack copy(&s.song.seq.Tracks(), &s.song.seq);
        // The copy starts with an event of its own. It has to vanish in both cases, which leaves 0
        // events without copying and just the source's 1 with it.
        copy.Events.Add(Ev(fnd::kKindControl, 0, 10, 1));
        copy.AssignFrom(*source, copyEvents, false);
        EXPECT_EQ(copy.Volume, 90);
        EXPECT_EQ(copy.MIDIChannel, 5);
        ASSERT_EQ(copy.Events.Count(), copyEvents ? 1 : 0);
        if (copyEvents) {
            // The records must be separate objects, or a change to one track's event would show in
            // the other.
            EXPECT_NE(copy.Events.Event(0), source->Events.Event(0));
        }
    }
}

// At 44.1 kHz a rack slice is 44 frames, 0.9977 ms: song time must follow the frames, or a
// song plays 0.23 % fast and its audio clips drift from its notes.
TEST(TrackMaster, At44100HzSongTimeAndClipStartsFollowTheFramesRendered)
{
    song::InstallClipPlayBuffers();
    files::OfflineRenderScope offline;
    tlv_test::TempDir dir;
    // A constant non-zero level makes the very first rendered frame stand out from silence, so the
    // clip's start can be located to the frame.
    song_test::WriteMonoWav(dir.File("a.wav"), 44100, std::vector<int16_t>(4410, 16000));
    constexpr int32_t kFramesPerBlock = 44;
    constexpr int32_t kAt180s = 360 * 120; // 180 000 ms at 120 BPM
    // Declared ahead of the song because the rack keeps a pointer to it.
    TDSPRateInfo info = MakeRateInfo(44100, 64);
    MasterSong s;
    s.song.rack.Info = &info;
    s.song.seq.MeterKeys()->EnsureFirstBar();
    s.song.seq.TempoList().Normalize();
    // Tempo events hold beats per minute times 100, so 12000 is 120 BPM. The value is written
    // straight into the event, which is why the tempo map has to be rebuilt afterwards.
    s.song.seq.TempoList().Event(0)->Data1 = 12000;
    s.song.seq.RebuildTempoMap();
    TSequencerTrack* notes = s.song.AddTrack(ttSynth, 1, 0);
    s.Clip(notes, kAt180s, 480, {Ev(fnd::kKindNoteOn, 0, 60, 100, 30)});
    TSequencerTrack* audio = s.song.AddTrack(ttSynth, 1, 1);
    TTrackClip* c = audio->AddClip();
    c->BeginUpdate();
    c->SetPattern(s.master.Patterns().AddPattern(s.song.seq.AudioPool()->AddFileByName(dir.File("a.wav"))));
    c->SetPosition(kAt180s);
    c->EndUpdate();

    song::PlayClock clock(s.song.seq);
    clock.Locate(0);
    s.master.ResetAtPosition();
    s.song.seq.Playing = true;
    s.song.seq.Stopped = false;
    int64_t frames = 0, sixtySeconds = -1, noteFrame = -1, audioFrame = -1;
    // The frame limit lies just beyond the expected 7,938,000, so a song in which a start never
    // arrives still ends, and the value left at -1 then fails its check.
    while ((noteFrame < 0 || audioFrame < 0) && frames < 8'100'000) {
        const size_t events = s.card->events.size();
        song::PlayClock::RackClockCallback(&clock, 1);
        // After the callback the play position stands at the end of the slice, while the frame
        // counter still marks its beginning; hence the extra 44 frames.
        if (sixtySeconds < 0 && clock.PlayPosition.Tick >= 120 * 120) sixtySeconds = frames + kFramesPerBlock;
        if (noteFrame < 0 && s.card->events.size() > events) noteFrame = frames;
        const auto& left = s.card->channels[1].left;
        if (audioFrame < 0)
            for (int32_t i = 0; i < kFramesPerBlock; ++i)
                if (left[size_t(i)] != 0.0f) {
                    audioFrame = frames + i;
                    break;
                }
        frames += kFramesPerBlock;
    }
    // 60 s at 44100 frames is 2,646,000, and 180 s is 7,938,000. If a slice counted as a full
    // millisecond, 180 s would pass in 180,000 slices or 7,920,000 frames, 18,000 short and far
    // outside the tolerance of one block.
    EXPECT_NEAR(double(sixtySeconds), 2'646'000.0, kFramesPerBlock);
    EXPECT_NEAR(double(noteFrame), 7'938'000.0, kFramesPerBlock);
    EXPECT_NEAR(double(audioFrame), 7'938'000.0, kFramesPerBlock);
    s.song.rack.Info = &DefaultRateInfo;
    song::Hooks().CreatePlayBuffer = nullptr;
}

namespace {
// The shape of the rack master card's song interface, which the rack instantiates the link with.
class CardSongInterface {
public:
    virtual ~CardSongInterface() = default;
    // The link is instantiated with this class and used through a reference to it, so it must
    // override these pure virtual functions with exactly these signatures.
    virtual void SetGrooveMode(int32_t Mode) = 0;
    virtual void SetGrooveOffset(int32_t Offset) = 0;
    virtual void SetBeatAmount(float Value) = 0;
    virtual void SetHalfBarScale(float Value) = 0;
    virtual void SetBarScale(float Value) = 0;
    virtual void SetGrooveRandom(float Value) = 0;
    virtual void SetGrooveValue(int32_t Index, float Value) = 0;
};
} // namespace

// The master card's groove reaches the track master: notes play when the swung position passes
// them, as the independent model of the time map says.
TEST(TrackMaster, TheMasterCardsGrooveSwingsThePlayedNotes)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string out;
    // With arguments the script prints pairs of tick and swung position. They are the mode, the
    // bar, half-bar and beat amounts, the offset and the tick range, and must match what the card
    // is sent further down.
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/groove_map.py"), "3",
                                    "0.05", "-0.1", "0.2", "2", "0", "1000"},
                                   &out),
              0)
        << out;
    std::vector<int32_t> model(1001, 0);
    std::istringstream lines(out);
    for (int32_t t, y; lines >> t >> y;)
        if (t >= 0 && t <= 1000) model[size_t(t)] = y;

    MasterSong s;
    song::MasterGrooveLink<CardSongInterface> link(s.master);
    CardSongInterface& card = link;
    // What the card sends for its parameters: mode, offset, then the shaped amounts.
    card.SetGrooveMode(3);
    card.SetGrooveOffset(2);
    card.SetBarScale(0.05f);
    card.SetHalfBarScale(-0.1f);
    card.SetBeatAmount(0.2f);
    card.SetGrooveRandom(0);
    for (auto [i, v] : {std::pair{0, 0.25f}, std::pair{2, -0.3f}, std::pair{4, 0.1f}, std::pair{6, 0.2f},
                        std::pair{9, -0.15f}, std::pair{21, 9.0f}, std::pair{-1, 9.0f}})
        card.SetGrooveValue(i, v);
    // The 9.0 sent for indexes 21 and -1 must be ignored. Slot 20 is checked because an index
    // moved down by one would land there.
    EXPECT_EQ(s.master.Groove().G[20], 0.0f);

    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 0);
    const std::vector<int32_t> times{5, 17, 60, 95, 131, 250, 479, 480, 600, 777, 900};
    TPattern* p = s.master.Patterns().AddPattern(-1);
    for (size_t i = 0; i < times.size(); ++i)
        p->Add(Ev(fnd::kKindNoteOn, times[i], int32_t(40 + i), 100, 5));
    p->RebuildNoteOffs();
    TTrackClip* c = t->AddClip();
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPosition(0);
    c->SetDuration(1000);
    c->EndUpdate();
    s.Locate(0);
    std::vector<std::pair<int32_t, TCardMidiEvent>> got;
    s.PlayTo(1000, got);
    std::vector<int32_t> arrived;
    for (const auto& [tick, e] : got)
        if (e.Kind == fnd::kKindNoteOn) arrived.push_back(tick);
    std::vector<int32_t> want;
    // A note is due at the first tick whose swung position has reached its time. The search begins
    // at 1, the first tick played after the locate to 0.
    for (int32_t e : times) {
        int32_t first = 1;
        while (first < 1000 && model[size_t(first)] < e)
            ++first;
        want.push_back(first);
    }
    EXPECT_EQ(arrived, want);
    // Without swing the position equals the tick and the arrivals would equal the note times, so
    // this makes sure that the groove had an effect.
    EXPECT_NE(want, times);
}

// What a busy song sends, tick by tick, pinned: synth tracks played early, on time and late,
// clips that start inside the first blocks, overlapping clips, a clip shorter than its
// pattern, a locate in the middle, a MIDI track behind the output lag, and a swung stretch.
// The order and timing of every event stay as they are whatever the dispatch does inside.
TEST(TrackMaster, ABusySongSendsTheSameEventsAtTheSameTicks)
{
    MasterSong s;
    ShortSink sink;
    song::MasterGrooveLink<CardSongInterface> link(s.master);
    struct Lane {
        TTrackType Type;
        int16_t Port, Channel;
        int32_t TimeAdd;
    };
    for (const Lane& l :
         {Lane{ttSynth, 1, 0, -7}, Lane{ttSynth, 1, 1, 0}, Lane{ttSynth, 1, 2, 13}, Lane{ttMidi, 2, 3, 10}}) {
        TSequencerTrack* t = s.song.AddTrack(l.Type, l.Port, l.Channel);
        t->TimeAdd = l.TimeAdd;
        for (int32_t c = 0; c < 12; ++c) {
            // Clips every 90 ticks from tick 3, each 120 long with notes past its end, the
            // last of each lane short.
            const int32_t at = 3 + 90 * c + l.Channel;
            // The last clip ends after 40 ticks, so the notes at 0 and 25 start while the
            // controller at 60 and the note at 100 lie past its end.
            s.Clip(t, at, c == 11 ? 40 : 120,
                   {Ev(fnd::kKindNoteOn, 0, 40 + c, 90, 30), Ev(fnd::kKindNoteOn, 25, 52 + c, 80, 70),
                    Ev(fnd::kKindControl, 60, 7, 100 - c), Ev(fnd::kKindNoteOn, 100, 64 + c, 70, 50)});
        }
    }
    std::ostringstream text;
    const auto play = [&](int32_t from, int32_t to) {
        std::vector<std::pair<int32_t, TCardMidiEvent>> got;
        // Starts at the sink's current size, so messages sent by the locate before this stretch
        // stay out of the text.
        size_t seen = sink.sent.size();
        for (int32_t tick = from; tick <= to; ++tick) {
            got.clear();
            // Plays one tick at a time, which puts the card's events first and the MIDI output
            // second within a tick. This order is part of the hashed text.
            s.PlayTo(tick, got, 5);
            for (const auto& [at, e] : got)
                text << at << ' ' << e.Kind << ' ' << e.Number << ' ' << e.Value << ' ' << e.Channel << '\n';
            for (; seen < sink.sent.size(); ++seen)
                text << tick << " out " << int(sink.sent[seen].status) << ' ' << int(sink.sent[seen].data1) << ' '
                     << int(sink.sent[seen].data2) << '\n';
        }
    };
    s.Locate(0);
    play(1, 400);
    // Goes back from 400 to 350 in the midst of overlapping clips. The following stretch starts at
    // 351 because PlayTo resumes one tick after the located position.
    s.Locate(350);
    play(351, 700);
    CardSongInterface& card = link;
    card.SetGrooveMode(3);
    card.SetGrooveOffset(2);
    card.SetBeatAmount(0.2f);
    card.SetGrooveValue(0, 0.25f);
    card.SetGrooveValue(2, -0.3f);
    // The locate comes after the groove is set, so playback restarts at a position worked out with
    // the new swing.
    s.Locate(690);
    play(691, 1200);
    const std::string all = text.str();
    // A 64-bit FNV-1a hash of the text, so a change in tick, order or value alters the result.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char ch : all)
        hash = (hash ^ ch) * 1099511628211ull;
    // The line count tells a lost or extra event from one that merely moved. If the output is
    // changed on purpose, both numbers have to be taken anew; the failing hash prints the full
    // text to compare.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 305);
    EXPECT_EQ(hash, 5749785896444580755ull) << all;
}
