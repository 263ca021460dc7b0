/*
 * Drives the sequencer's track list through small in-memory songs and checks track lookup, plugin
 * track creation, record sources, clip editors and ids, passes over imported clips, and the
 * messages that reach views. Tests that need undo or patterns build a PluginSong, which joins a
 * song fixture, a TTrackMaster and the song's own track list; the rest use the bare fixture.
 * Dialogs, windows and refreshes are answered by callbacks that the tests install, so results are
 * read from counters and from the capturing rack. Most tests walk a table and build a fresh song
 * for each row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/application_hooks.h"
#include "platform/dispatcher.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "song/song_hooks.h"
#include "song/song_list_lock.h"
#include "song/track_master.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "support/test_view.h"

using namespace song_test;

// An armed track on the wanted channel wins over an unarmed one there (C over A), and a channel
// match wins over an armed track elsewhere (A over B). With no match on channel 3, the card's
// track on channel 5 is still returned, so a result does not prove that the channel matched.
TEST(SequencerTracks, FindByPluginPriority)
{
    struct Case {
        bool a, b, c; // which of A (ch 3), B (ch 5, armed), C (ch 3, armed) exist
        const char* want;
    };
    for (const Case& k : {Case{true, true, true, "C"}, Case{true, true, false, "A"}, Case{false, true, false, "B"},
                          Case{false, false, false, ""}}) {
        SCOPED_TRACE(k.want);
        SongSetup song;
        CaptureCard* card = song.rack.Add(1);
        auto add = [&](const char* name, int16_t ch, bool armed) {
            TSequencerTrack* t = song.AddTrack(ttSynth, 1, ch);
            t->Name = name;
            t->RecordArm = armed;
        };
        if (k.a) add("A", 3, false);
        if (k.b) add("B", 5, true);
        if (k.c) add("C", 3, true);
        TSequencerTrack* found = song.seq.Tracks().FindByPlugin(card, 3);
        // A null result is turned into an empty name, which is what the row without tracks
        // expects.
        EXPECT_EQ(found ? found->Name : std::string(), k.want);
        if (k.b) {
            // Channel -1 takes the card's first track and ignores arming: A is found although B,
            // and in the first row C too, is armed.
            EXPECT_EQ(song.seq.Tracks().FindByPlugin(card, -1)->Name, k.a ? "A" : "B");
        }
        EXPECT_EQ(song.seq.Tracks().FindByPlugin(nullptr, 3), nullptr);
    }
}

TEST(SequencerTracks, SortByNumberAndLookups)
{
    SongSetup song;
    // The numbers go in out of order so that the sort has to move tracks: 3, 1, 2 becomes 1, 2, 3.
    for (int16_t n : {3, 1, 2})
        song.AddTrack()->TrackNumber = n;
    TSequencerTracks& list = song.seq.Tracks();
    list.SortByNumber();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetTrack(i)->TrackNumber, i + 1);
    EXPECT_EQ(list.FindById(2), list.GetTrack(1));
    EXPECT_EQ(list.FindById(9), nullptr);
    EXPECT_EQ(list.TrackIndex(list.GetTrack(2)), 2);
    // A null track gives index 0, the same answer as for the first track, so a caller that must
    // tell them apart has to test for null itself.
    EXPECT_EQ(list.TrackIndex(nullptr), 0);
}

TEST(SequencerTracks, AssignMakesOwnedCopiesAndTracksChangeFires)
{
    SongSetup song;
    int changes = 0;
    song.seq.OnTracksChange = [&](TSequencer*) { ++changes; };
    song.AddTrack(ttMidi, 5, 2)->TrackNumber = 2;
    // Adding the track and numbering it may each fire the event, so at least one call is required
    // and no exact count.
    EXPECT_GT(changes, 0);
    TSequencerTracks copy;
    copy.Assign(song.seq.Tracks());
    ASSERT_EQ(copy.Count(), 1);
    // The copy must hold a different object with equal values. If the pointers were shared, an
    // edit to the copied list would change the song's track as well.
    EXPECT_NE(copy.GetTrack(0), song.seq.Tracks().GetTrack(0));
    EXPECT_EQ(copy.GetTrack(0)->Port, 5);
    EXPECT_EQ(copy.GetTrack(0)->TrackNumber, 2);
}

namespace {

// Member order matters here: the master is built on song.seq and tracks refers to the list inside
// it, so song has to come first. Destruction runs the other way, which lets the master go while
// the sequencer still exists.
struct PluginSong {
    SongSetup song;
    TTrackMaster master{song.seq};
    TSequencerTracks& tracks = song.seq.Tracks();

    // Channel and card number of the root's tracks, top to bottom.
    std::vector<std::pair<int16_t, int32_t>> Rows()
    {
        // Children that are not tracks are skipped by the cast, and a track without a card is
        // reported with card number -1.
        std::vector<std::pair<int16_t, int32_t>> rows;
        for (int32_t i = 0; i < song.seq.Root().Children.Count(); ++i)
            if (auto* t = dynamic_cast<TSequencerTrack*>(song.seq.Root().Child(i)))
                rows.push_back({t->MIDIChannel, t->Plugin ? t->Plugin->RackNumber() : -1});
        return rows;
    }
};

// Builds the expected rows when one card serves all the channels: Channels({0, 1}, 4) gives {0,
// 4}, {1, 4}.
std::vector<std::pair<int16_t, int32_t>> Channels(std::initializer_list<int16_t> channels, int32_t card)
{
    std::vector<std::pair<int16_t, int32_t>> rows;
    for (int16_t c : channels)
        rows.push_back({c, card});
    return rows;
}

} // namespace

TEST(SequencerTracks, PutPluginTracksMakesCardsAndTracks)
{
    using Rows = std::vector<std::pair<int16_t, int32_t>>;
    // perChannel gives track i the channel i modulo 16, and otherwise each track gets channel 0.
    // cardPerTrack makes a new card for each track, numbered from 1, where otherwise they share
    // one card. An empty want marks a refused call.
    struct Case {
        const char* menu;
        int32_t count;
        bool perChannel, cardPerTrack, failCreate;
        Rows want;
    };
    // Twenty tracks run past the sixteen channels: index 15 gets channel 15, index 16 starts again
    // at 0, and index 19 ends on 3.
    Rows twenty = Channels({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3}, 1);
    // The first row's name carries a menu accelerator mark. It has to be dropped both for finding
    // the plugin and for naming the tracks, since the names are compared with "Test Synth" plus
    // the number.
    const Case cases[] = {
        {"&Test Synth", 20, true, false, false, twenty},
        {"Test Synth", 3, false, false, false, Channels({0, 0, 0}, 1)},
        {"Test Synth", 3, true, true, false, Rows{{0, 1}, {1, 2}, {2, 3}}},
        {"Test Synth", 2, false, true, false, Rows{{0, 1}, {0, 2}}},
        {"No Such Synth", 2, true, false, false, Rows{}},
        {"Test Synth", 2, true, true, true, Rows{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menu << " " << c.count << c.perChannel << c.cardPerTrack);
        PluginSong s;
        s.song.rack.failCreate = c.failCreate;
        // The return value has to agree with the rows: true when tracks were made, false for an
        // unknown name or a card that could not be created.
        EXPECT_EQ(s.tracks.PutPluginTracks(c.menu, c.count, c.perChannel, c.cardPerTrack), !c.want.empty());
        EXPECT_EQ(s.Rows(), c.want);
        // A whole batch is one undo step, even for twenty tracks, and a refused call leaves no
        // step behind.
        EXPECT_EQ(s.master.UndoManager().Count(), c.want.empty() ? 0 : 1);
        if (c.want.empty()) continue;
        EXPECT_EQ(s.master.UndoManager().Items(0)->Caption, "Put Plugins/Tracks");
        EXPECT_EQ(s.master.UndoManager().Items(0)->Kind, song::kUndoPluginTracks);
        // Cards are made with the rack's own wiring off, and wired to the master instead.
        for (bool autoConnect : s.song.rack.createdWithAutoConnect)
            EXPECT_FALSE(autoConnect);
        // The switch is turned off just for the creation and has to be on again afterwards, or
        // cards added later would not be wired by the rack.
        EXPECT_TRUE(s.song.rack.autoConnect);
        EXPECT_EQ(s.song.rack.connected.size(), s.song.rack.cards.size());
        TSequencerTrack* t = s.tracks.GetTrack(0);
        EXPECT_EQ(t->TrackType, ttSynth);
        // A track's port is its card's rack number, so the two have to be set together. Bank and
        // patch start at -1.
        EXPECT_EQ(t->Port, t->Plugin->RackNumber());
        EXPECT_EQ(t->Bank, -1);
        EXPECT_EQ(t->Patch, -1);
        // The number in the name is the card's and not the track's: three tracks on card 1 are all
        // called "Test Synth1", while a card for each track gives "Test Synth1", "Test Synth2" and
        // so on.
        for (int32_t i = 0; i < s.tracks.Count(); ++i)
            EXPECT_EQ(s.tracks.GetTrack(i)->Name, "Test Synth" + std::to_string(s.tracks.GetTrack(i)->Port))
                << "a track is named after its card";
    }
}

// Channel order has to hold at the top of the folder too. Putting each new track at index 0 in
// turn would leave them running from channel 15 down to 0.
TEST(SequencerTracks, InsertPluginTrackDialogPlacesTracksInChannelOrder)
{
    using Rows = std::vector<std::pair<int16_t, int32_t>>;
    struct Case {
        bool atEnd, perChannel;
        Rows want; // below one track on channel 9 of card 1
    };
    Rows sixteen = Channels({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4);
    // The two lists differ just in where the earlier track {9, 1} stands: before the sixteen new
    // rows when they go to the end, after them when they go to the top.
    Rows atEnd = Rows{{9, 1}};
    atEnd.insert(atEnd.end(), sixteen.begin(), sixteen.end());
    Rows atTop = sixteen;
    atTop.push_back({9, 1});
    for (const Case& c : {Case{true, true, atEnd}, Case{false, true, atTop}, Case{true, false, Rows{{9, 1}, {0, 4}}},
                          Case{false, false, Rows{{0, 4}, {9, 1}}}}) {
        SCOPED_TRACE(testing::Message() << c.atEnd << c.perChannel);
        PluginSong s;
        // Card 1 carries the track that is already there and card 4 gets the new ones, so the card
        // number tells old rows from new.
        s.song.rack.Add(1);
        CaptureCard* card = s.song.rack.Add(4);
        s.song.AddTrack(ttSynth, 1, 9);
        // Stands in for the dialog: it fills in the choice, and returning true means that the user
        // accepted.
        s.tracks.OnNewPluginTrackDialog = [&](song::NewPluginTrackChoice& choice) {
            choice.AtEndOfFolder = c.atEnd;
            choice.TrackPerChannel = c.perChannel;
            return true;
        };
        ASSERT_TRUE(s.tracks.InsertPluginTrackDialog(card, true));
        EXPECT_EQ(s.Rows(), c.want);
        // The earlier track sits on card 1 and is passed over here, because its name was not set
        // by the call under test.
        for (int32_t i = 0; i < s.tracks.Count(); ++i)
            if (TSequencerTrack* t = s.tracks.GetTrack(i); t->Plugin == card) {
                EXPECT_EQ(t->Name, "Synth") << "a track is named after its card";
            }
        // Sixteen new tracks still make a single undo step.
        ASSERT_EQ(s.master.UndoManager().Count(), 1);
        EXPECT_EQ(s.master.UndoManager().Items(0)->Caption, "Insert Plugin Track");
    }
}

// The three refusals are a missing card, a cancelled dialog and a running recording. None of them
// may leave a track or an undo step.
TEST(SequencerTracks, InsertPluginTrackDialogRefusals)
{
    PluginSong s;
    CaptureCard* card = s.song.rack.Add(4);
    int32_t asked = 0;
    bool answer = false;
    s.tracks.OnNewPluginTrackDialog = [&](song::NewPluginTrackChoice&) {
        ++asked;
        return answer;
    };
    EXPECT_FALSE(s.tracks.InsertPluginTrackDialog(nullptr, true));
    EXPECT_FALSE(s.tracks.InsertPluginTrackDialog(card, true)); // cancelled
    // Two calls but one question: the null card is turned down before the dialog opens.
    EXPECT_EQ(asked, 1);
    // From here the dialog would accept, so the next refusal can come from the recording alone.
    answer = true;
    s.song.seq.Recording = true;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("NOT WHILE RECORDING .", mrOk);
        EXPECT_FALSE(s.tracks.InsertPluginTrackDialog(card, true));
    }
    // Still 1, so the recording check comes before the dialog and the user is not asked for a
    // choice that cannot be used.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.tracks.Count(), 0);
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
}

// An armed track on the audio card takes the source at its InputSource, and an index beyond the
// count falls back to source 0. A track that is unarmed, or whose card is neither audio nor a
// channel strip, ends with empty settings.
TEST(SequencerTracks, ApplyRecordSourcesGivesArmedAudioTracksTheirSource)
{
    SongSetup song;
    CaptureCard* audio = song.rack.Add(1);
    audio->audio = true;
    song.rack.Add(2);
    auto add = [&](int16_t port, bool armed, int16_t source) {
        TSequencerTrack* t = song.AddTrack(ttSynth, port);
        t->RecordArm = armed;
        t->InputSource = source;
        // A stale value is planted first, so that the empty settings expected below prove that the
        // call clears them and does not just leave them alone.
        t->RecordSourceSettings = {9, {9, 9}};
        return t;
    };
    TSequencerTrack* second = add(1, true, 2);
    TSequencerTrack* beyond = add(1, true, 5);
    TSequencerTrack* unarmed = add(1, false, 1);
    TSequencerTrack* midiCard = add(2, true, 1);
    TSequencerTracks& tracks = song.seq.Tracks();
    auto source = [](int32_t i) {
        // The index goes into the data byte so that each source compares as different. Source 2 is
        // of the synth kind, the others are audio inputs.
        return song::RecordSource{int16_t(i == 2 ? song::kSourceSynth : song::kSourceAudioInput), {uint8_t(i)}};
    };
    // The count leaves out the default source 0: with a count of 2, indexes 0 to 2 are usable, so
    // 2 is taken as it is and 5 is too high.
    tracks.OnRecordSourceCount = [] { return 2; };
    tracks.OnRecordSource = source;
    int32_t started = 0;
    tracks.OnStartAudioInputs = [&] { ++started; };
    tracks.ApplyRecordSources();
    EXPECT_EQ(second->RecordSourceSettings, source(2));
    EXPECT_EQ(beyond->RecordSourceSettings, source(0));
    EXPECT_EQ(unarmed->RecordSourceSettings, song::RecordSource{});
    EXPECT_EQ(midiCard->RecordSourceSettings, song::RecordSource{});
    // One start per call is enough. It is owed to the track that fell back to source 0, an audio
    // input; the other armed track on that card records from a synth.
    EXPECT_EQ(started, 1);
    // Only synth sources left: the audio inputs stay off.
    beyond->RecordArm = false;
    // The remaining armed track on card 1 uses source 2, a synth, so the counter must not move.
    tracks.ApplyRecordSources();
    EXPECT_EQ(started, 1);
}

// A channel strip card takes part although it is not marked as audio. Here a muted track gets
// empty settings even when it is armed.
TEST(SequencerTracks, AnArmedTrackOnAChannelStripRecordsFromItsSourceOrTheDefault)
{
    SongSetup song;
    song.rack.Add(1)->channelStrip = true;
    TSequencerTrack* own = song.AddTrack(ttSynth, 1);
    TSequencerTrack* byDefault = song.AddTrack(ttSynth, 1);
    TSequencerTrack* muted = song.AddTrack(ttSynth, 1);
    for (TSequencerTrack* t : {own, byDefault, muted})
        t->RecordArm = true;
    own->InputSource = 1;
    muted->Mute = true;
    TSequencerTracks& tracks = song.seq.Tracks();
    // Source 0 is the default source.
    auto source = [](int32_t i) { return song::RecordSource{song::kSourceSynth, {uint8_t(10 + i)}}; };
    tracks.OnRecordSourceCount = [] { return 1; };
    tracks.OnRecordSource = source;
    tracks.ApplyRecordSources();
    EXPECT_EQ(own->RecordSourceSettings, source(1));
    EXPECT_EQ(byDefault->RecordSourceSettings, source(0));
    EXPECT_EQ(muted->RecordSourceSettings, song::RecordSource{});
}

namespace {
// Plays both roles that an open editor has for the song, a window bound to a clip and a view in
// the sequencer's list. It just counts calls, and its id starts at -1 so that a missing SetClipId
// shows.
class FakeEditor : public song::ClipEditor, public song::SequencerView {
public:
    int32_t ClipId() const override { return id; }
    void SetClipId(int32_t v) override { id = v; }
    void RefreshWindow() override { ++refreshed; }
    void ShowWindow() override { ++shown; }
    void ViewMessage(uint32_t, intptr_t, intptr_t) override {}
    int32_t id = -1, refreshed = 0, shown = 0;
};
} // namespace

TEST(SequencerTracks, OpenClipEditorKeepsOneEditorPerClip)
{
    PluginSong s;
    TSequencerTrack* t = s.song.AddTrack();
    TTrackClip* a = t->AddClipAt(0, -1);
    TTrackClip* b = t->AddClipAt(480, -1);
    // The other clip is selected first, so that opening b has to take the selection away from it.
    a->SetSelected(true);
    // Owns the editors, since the song is handed raw pointers. It is declared after the song and
    // so destroyed before it.
    std::vector<std::unique_ptr<FakeEditor>> made;
    s.song.seq.OnCreateWindow = [&](song::SongWindowKind kind, TSequencer&) -> song::SongWindow* {
        EXPECT_EQ(kind, song::SongWindowKind::TrackEditor);
        made.push_back(std::make_unique<FakeEditor>());
        return made.back().get();
    };
    s.tracks.OpenClipEditor(b->Id);
    s.tracks.OpenClipEditor(b->Id);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->id, b->Id);
    // Two opens of the same clip give one editor, one refresh and two shows: the second call finds
    // the window and brings it up again.
    EXPECT_EQ(made[0]->refreshed, 1);
    EXPECT_EQ(made[0]->shown, 2);
    EXPECT_FALSE(a->Selected);
    EXPECT_TRUE(b->Selected);
    // The editor has two base classes, so the cast picks the SequencerView part, whose address may
    // differ from that of the object.
    EXPECT_EQ(s.song.seq.Controls().IndexOf(static_cast<song::SequencerView*>(made[0].get())), 0);
    // Closing has to take the editor off the list, or the next open would find a closed window
    // instead of asking for a new one.
    s.song.seq.WindowClosed(made[0].get());
    EXPECT_EQ(s.song.seq.Controls().Count(), 0);
    s.tracks.OpenClipEditor(b->Id);
    EXPECT_EQ(made.size(), 2u);
    // The second editor is closed as well, so that the song does not still list it when the vector
    // destroys it.
    s.song.seq.WindowClosed(made[1].get());
}

namespace {

// A clip on a new pattern holding the events.
TTrackClip* ClipOf(PluginSong& s, TSequencerTrack* t, int32_t position, std::initializer_list<TEventRecord*> events)
{
    TPattern* p = s.master.Patterns().AddPattern(-1);
    for (TEventRecord* e : events)
        p->Add(e);
    TTrackClip* c = t->AddClip();
    // Pattern and position are set inside one update bracket, so the clip is not handled half set
    // up.
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPosition(position);
    c->EndUpdate();
    return c;
}

// Lists the ids track by track and, within a track, in clip order; duplicates are kept.
std::vector<int32_t> ClipIds(TSequencerTracks& tracks)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < tracks.Count(); ++i)
        for (int32_t c = 0; c < tracks.GetTrack(i)->Clips.Count(); ++c)
            ids.push_back(tracks.GetTrack(i)->Clips.GetClip(c)->Id);
    return ids;
}

} // namespace

// After either pass all ids must differ and be at least 0. In the row 7, 7, 8, 7 one clip keeps 7,
// the clip with 8 is untouched, and the other two get ids that are neither 7 nor 8.
TEST(SequencerTracks, ClipIdRenewalOnDuplicatedClips)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> ids; // per track, the clip ids given
        bool all;
        std::vector<int32_t> kept; // the ids still held afterwards
    };
    const Case cases[] = {
        {"distinct ids stay", {{11, 12}, {13}}, false, {11, 12, 13}},
        // Of clips sharing an id one keeps it and the others get new ones.
        {"duplicate across tracks", {{11, 12}, {11}}, false, {11, 12}},
        {"three in a track", {{7, 7, 8, 7}}, false, {7, 8}},
        {"all renewed", {{11, 12}, {13}}, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PluginSong s;
        size_t clips = 0;
        for (const auto& trackIds : k.ids) {
            TSequencerTrack* t = s.song.AddTrack();
            for (int32_t id : trackIds) {
                // The id is forced after the clip exists, which is how two clips come to share
                // one.
                ClipOf(s, t, 0, {Ev(144, 0, 60, 100, 10)})->SetId(id);
                ++clips;
            }
        }
        if (k.all)
            s.tracks.RenewClipIds();
        else
            s.tracks.RenewDuplicateClipIds();
        std::vector<int32_t> after = ClipIds(s.tracks);
        ASSERT_EQ(after.size(), clips);
        // Sorting puts equal ids side by side for adjacent_find and brings the held ids into the
        // ascending order of the kept list.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
        std::vector<int32_t> held;
        for (int32_t id : after) {
            EXPECT_GE(id, 0);
            for (const auto& given : k.ids)
                if (std::count(given.begin(), given.end(), id) > 0) {
                    held.push_back(id);
                    // Leaves after the first track that was given this id, so an id given in two
                    // tracks, such as 11, is counted once.
                    break;
                }
        }
        // When all ids are renewed this list must be empty: a new id may not repeat one of the old
        // ones, even one held by another clip.
        EXPECT_EQ(held, k.kept);
    }
}

// The passes run in this order for a reason: the sort brings the earliest event to the front, and
// the move works from the first time. With 60 as the first time instead of 40, the note at 40
// would land at -20.
TEST(SequencerTracks, ClipPassesAfterImport)
{
    PluginSong s;
    TSequencerTrack* t = s.song.AddTrack();
    t->EventsChanged = 1;
    // The events go in out of time order, 60 before 40, so that the sort has something to do.
    TTrackClip* full = ClipOf(s, t, 100, {Ev(176, 60, 7, 1), Ev(144, 40, 60, 100, 10)});
    TTrackClip* empty = ClipOf(s, t, 500, {});
    TTrackClip* startsAtZero = ClipOf(s, t, 900, {Ev(144, 0, 62, 100, 10)});
    TTrackClip* sound = t->AddClip();
    sound->SetPattern(s.master.Patterns().AddAudioPattern());
    sound->SetPosition(1200);
    // Counted before the passes, with the empty clip's pattern and the audio pattern included.
    const int32_t patterns = s.master.Patterns().Count();

    s.tracks.SortChangedClips();
    EXPECT_EQ(full->Pattern()->Event(0)->Time, 40);

    // Events keep their place in the song: they move back by the first time, the clip forward.
    s.tracks.MoveEventsToClipStart();
    // The first event is at 40, so the clip goes from 100 to 140 and the events from 40 and 60 to
    // 0 and 20. In song time they stay at 140 and 160.
    EXPECT_EQ(full->Position(), 140);
    EXPECT_EQ(full->Pattern()->Event(0)->Time, 0);
    EXPECT_EQ(full->Pattern()->Event(1)->Time, 20);
    EXPECT_EQ(startsAtZero->Position(), 900);
    EXPECT_EQ(empty->Position(), 500);

    // The audio clip has no events but keeps its sound.
    s.tracks.RemoveEmptyClips();
    ASSERT_EQ(t->Clips.Count(), 3);
    EXPECT_EQ(t->Clips.GetClip(0), full);
    EXPECT_EQ(t->Clips.GetClip(1), startsAtZero);
    EXPECT_EQ(t->Clips.GetClip(2), sound);
    // The pattern of the removed clip goes with it, and no other pattern does.
    EXPECT_EQ(s.master.Patterns().Count(), patterns - 1);
}

// Tracks that share a frozen track also share their solo state: a is soloed and the sync carries
// that to b, while a track without that frozen track is left alone.
TEST(SequencerTracks, PerTrackSettersAndFrozenSolo)
{
    PluginSong s;
    TOfflineTrack* frozen = s.master.OfflineTracks()->AddTrack();
    TSequencerTrack* a = s.song.AddTrack();
    TSequencerTrack* b = s.song.AddTrack();
    TSequencerTrack* other = s.song.AddTrack();
    a->SetOfflineTrack(frozen);
    b->SetOfflineTrack(frozen);
    a->Solo = 1;
    s.tracks.SyncFrozenSolo(*a);
    EXPECT_EQ(b->Solo, 1);
    EXPECT_EQ(other->Solo, 0);
    // Without a frozen track nothing follows.
    other->Solo = 1;
    s.tracks.SyncFrozenSolo(*other);
    EXPECT_EQ(a->Solo, 1);

    // The record source belongs to the single track. It does not spread to a, although both share
    // a frozen track.
    s.tracks.SetRecordSourceIndex(*b, 3);
    EXPECT_EQ(b->InputSource, 3);
    EXPECT_EQ(a->InputSource, 0);
}

TEST(SequencerTracks, PutPluginTrackMakesOneCardAndOneTrackOnChannelZero)
{
    PluginSong s;
    EXPECT_TRUE(s.tracks.PutPluginTrack("Test Synth"));
    EXPECT_EQ(s.Rows(), Channels({0}, 1));
    EXPECT_EQ(s.song.rack.cards.size(), 1u);
    EXPECT_FALSE(s.tracks.PutPluginTrack("No Such Synth"));
}

// The song asks for a sampler or rack refresh only while the application's switch is on; the
// rack refreshes with the audio held off around it.
TEST(SequencerTracks, RefreshesFollowTheApplicationsSwitches)
{
    // Both refreshes are requested in each round, so a row with one switch on also shows that this
    // switch does not let the other refresh through.
    struct Case {
        bool samplerOn, rackOn;
        int32_t samplerRefreshes;
        std::vector<std::string> rackEvents;
    };
    const Case cases[] = {
        {false, false, 0, {}},
        {true, false, 1, {}},
        {false, true, 0, {"suspend", "refresh", "resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samplerOn) + std::to_string(c.rackOn));
        // Both hook tables are global, and the lambdas set below refer to locals of this round.
        // The tables are kept here so that the old hooks come back when the round ends.
        tlv_test::RestoreHooks<song::SongHooks> keepSong{song::Hooks()};
        tlv_test::RestoreHooks<fnd::ApplicationHooks> keepApp{fnd::Hooks()};
        SongSetup song;
        int32_t samplerRefreshes = 0;
        song::Hooks().SamplerRefresh = [&] { ++samplerRefreshes; };
        // The audio hooks write into the rack's own event list, which puts suspend, refresh and
        // resume into one sequence whose order can be compared.
        fnd::Hooks().SuspendAudio = [&] { song.rack.events.push_back("suspend"); };
        fnd::Hooks().ResumeAudio = [&] { song.rack.events.push_back("resume"); };
        song.seq.SamplerRefreshOption = c.samplerOn;
        song.seq.RackRefreshOption = c.rackOn;
        song.seq.SampleRefresh();
        song.seq.RackRefresh();
        EXPECT_EQ(samplerRefreshes, c.samplerRefreshes);
        EXPECT_EQ(song.rack.events, c.rackEvents);
    }
}


// What each edit tells the views, in order: a guard on who posts when.
TEST(SequencerTracks, EachEditPostsTheViewsTheirMessagesInOrder)
{
    // A message is packed with its wparam into one number, message * 100 + wparam. The expected
    // values therefore also require a wparam of 0.
    constexpr uint32_t changed = song::kViewSongChanged * 100, loop = song::kViewLoopChanged * 100;
    struct Case {
        const char* edit;
        std::function<void(PluginSong&, TSequencerTrack&, TSequencerTrack&)> run;
        std::vector<uint32_t> want;
    };
    const std::vector<Case> cases = {
        {"select a clip", [](PluginSong& s, TSequencerTrack& a, TSequencerTrack&) {
             // Two messages are expected: one for clearing the selected clip on track b, one for
             // selecting the clip on a.
             s.song.seq.Root().SelectAllClips(false);
             a.Clips.GetClip(0)->SetSelected(true);
         },
         {changed, changed}},
        {"mute", [](PluginSong&, TSequencerTrack&, TSequencerTrack& b) { b.SetMute(true); }, {changed}},
        {"rename", [](PluginSong&, TSequencerTrack& a, TSequencerTrack&) { a.SetName("Lead"); }, {changed}},
        {"solo in a bracket",
         [](PluginSong&, TSequencerTrack& a, TSequencerTrack& b) {
             // The bracket is opened on a, yet b changes inside it as well, and two messages are
             // still expected, not one.
             a.BeginUpdate();
             a.SetSolo(true);
             b.SetMute(true);
             a.EndUpdate();
         },
         {changed, changed}},
        {"loop", [](PluginSong& s, TSequencerTrack&, TSequencerTrack&) { s.master.SetLoopRange(0, 1920); }, {loop}},
        // Two kinds of message inside one hold of the lock keep their order.
        {"mute, then loop, under the lock",
         [](PluginSong& s, TSequencerTrack&, TSequencerTrack& b) {
             const song::SongListLock lock;
             b.SetMute(true);
             s.master.SetLoopRange(0, 1920);
         },
         {changed, loop}},
        {"loop, then rename, under the lock",
         [](PluginSong& s, TSequencerTrack& a, TSequencerTrack&) {
             const song::SongListLock lock;
             s.master.SetLoopRange(0, 1920);
             a.SetName("Lead");
         },
         {loop, changed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // The dispatcher is shared by the whole process, so messages left over from an earlier
        // test or row are dropped before the song is built.
        plat::Dispatcher::Instance().Clear();
        PluginSong s;
        TSequencerTrack* a = s.song.AddTrack();
        TSequencerTrack* b = s.song.AddTrack();
        a->AddClipAt(0, -1);
        a->AddClipAt(960, -1);
        // This clip starts out selected, so that the first row has something to deselect.
        b->AddClipAt(480, -1)->SetSelected(true);
        TestView first, second;
        s.song.seq.AttachView(&first);
        s.song.seq.AttachView(&second);
        // The messages caused by the setup are delivered and then cleared from both views, so that
        // just those of the edit are compared.
        plat::Dispatcher::Instance().Pump();
        plat::Dispatcher::Instance().Pump();
        first.got.clear();
        second.got.clear();
        c.run(s, *a, *b);
        // Delivering a message may post another, so pumping goes on until a round delivers
        // nothing.
        while (plat::Dispatcher::Instance().Pump() > 0) {
        }
        for (const TestView* v : {&first, &second}) {
            std::vector<uint32_t> got;
            for (const TestView::Got& g : v->got)
                got.push_back(g.message * 100 + uint32_t(g.wparam));
            EXPECT_EQ(got, c.want);
        }
        // The views are declared after the song and destroyed before it, so they are detached
        // while both sides still exist.
        s.song.seq.DetachView(&first);
        s.song.seq.DetachView(&second);
    }
}
