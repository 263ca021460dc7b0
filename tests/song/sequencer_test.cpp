/*
 * Exercises TSequencer and its helpers, mostly through a SongSetup that supplies a ready song. One
 * group writes settings, author and edit parameter files into a temporary folder, damages them and
 * checks what loading leaves behind. Another checks number work: loop and grid limits, bar and
 * beat positions, and the tempo map. The rest follow posted view messages, window creation through
 * a callback, dialogs and the defaults of the tool records. Tests that look at posted messages
 * must pump the shared dispatcher before they read a view.
 */
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "platform/dispatcher.h"
#include "platform/path_lookup.h"
#include "foundation/folders.h"
#include "support/clip_song.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "test_files.h"

using namespace song_test;

// The range is 1 to 64: 0 and -3 rise to 1, 65 drops to 64, and 4 passes unchanged.
TEST(Sequencer, MinLoopQuartersClamp)
{
    for (auto [in, out] : {std::pair{0, 1}, {65, 64}, {4, 4}, {-3, 1}})
        EXPECT_EQ(song::ClampMinLoopQuarters(in), out) << in;
}

TEST(Sequencer, ForeignProjectSettingsFileIsDeletedAndDefaultsHold)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envProjSettings.env");
    tlv_test::WriteFileText(file, "NOTOURS!and more bytes than a head");
    TProjectSettings settings;
    // Set to a value other than the default, so the 0 expected below proves that loading reset the
    // record and did not just leave it alone.
    settings.SetByte(kPsClockSource, 1);
    TSequencer::LoadDefaultProjectSettings(settings, file);
    EXPECT_FALSE(plat::FileExists(file));
    EXPECT_EQ(settings.Byte(kPsClockSource), 0);
    EXPECT_EQ(settings.Byte(kPsMidiThru), 2);
    for (int chase : {9, 10, 11, 12, 13, 14, 15, 16})
        EXPECT_EQ(settings.Byte(chase), 1) << chase;
    EXPECT_EQ(settings.Byte(8), 0);
}

TEST(Sequencer, ProjectSettingsFileRoundTripsAndSurvivesDamage)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("Config/envProjSettings.env");
    TProjectSettings saved;
    InitProjectSettings(saved);
    saved.SetByte(kPsMidiThru, 1);
    ASSERT_TRUE(TSequencer::SaveDefaultProjectSettings(saved, file));
    TProjectSettings loaded;
    TSequencer::LoadDefaultProjectSettings(loaded, file);
    EXPECT_EQ(loaded.Byte(kPsMidiThru), 1);
    std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(file);
    // Cut to 20 bytes, the file no longer yields its stored value. The record still holds 1 from
    // the good load, so reading 2 afterwards shows that the defaults were written over it.
    bytes.resize(20);
    tlv_test::WriteFileBytes(file, bytes);
    TSequencer::LoadDefaultProjectSettings(loaded, file);
    EXPECT_EQ(loaded.Byte(kPsMidiThru), 2);
}

TEST(Sequencer, AuthorFileFillsTwelveStringsAndKeepsTheSpares)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envAuthor.env");
    SongSetup a;
    // The blanks around the text check trimming: "  field 0 " comes back as "field 0". Entries
    // past the twelfth are filled too, so that the other song can show they were not stored.
    for (int i = 0; i < song::kSongInfoStrings; ++i)
        a.seq.SongInfo.Strings[size_t(i)] = "  field " + std::to_string(i) + " ";
    ASSERT_TRUE(a.seq.SaveDefaultAuthor(file));
    SongSetup b;
    // Index 13 lies beyond the twelve strings in the file, so loading has to leave it as it is.
    // Index 12 stays empty although the saving song had text there.
    b.seq.SongInfo.Strings[13] = "spare";
    b.seq.LoadDefaultAuthor(file);
    EXPECT_EQ(b.seq.SongInfo.Strings[0], "field 0");
    EXPECT_EQ(b.seq.SongInfo.Strings[11], "field 11");
    EXPECT_EQ(b.seq.SongInfo.Strings[12], "");
    EXPECT_EQ(b.seq.SongInfo.Strings[13], "spare");
}

TEST(Sequencer, AuthorFileDamageIsBoundedAndCut)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envAuthor.env");
    // A count far beyond the file, then a long count with a full length byte.
    ByteWriter huge;
    // The head is valid, but the count promises 30000 bytes and just one follows. The load must
    // give up without changing the string already present.
    huge.Raw({'D', 'E', 'F', 'A', 'U', 'T', 'H', 'R'}).I16(30000).U8(255);
    tlv_test::WriteFileBytes(file, huge.b);
    SongSetup song;
    song.seq.SongInfo.Strings[0] = "kept";
    song.seq.LoadDefaultAuthor(file);
    EXPECT_EQ(song.seq.SongInfo.Strings[0], "kept");

    ByteWriter longText;
    // The count of 400 covers the length byte and 399 letters. The length byte can say no more
    // than 255, so the string ends there and the other 144 letters have to be skipped to reach the
    // next entry.
    longText.Raw({'D', 'E', 'F', 'A', 'U', 'T', 'H', 'R'}).I16(400).U8(255).Raw(std::vector<uint8_t>(399, 'a'));
    for (int i = 1; i < song::kAuthorStrings; ++i)
        longText.I16(1).U8(0);
    tlv_test::WriteFileBytes(file, longText.b);
    song.seq.LoadDefaultAuthor(file);
    EXPECT_EQ(song.seq.SongInfo.Strings[0].size(), 255u);
    // A wrong head is treated differently from a damaged body: the file is deleted.
    tlv_test::WriteFileText(file, "OTHERHEAD");
    song.seq.LoadDefaultAuthor(file);
    EXPECT_FALSE(plat::FileExists(file));
}

// Rounding up close to the largest 32-bit value could overflow or land on the end mark. The result
// must stay a multiple of the grid and also lie below kMaxTick, even for a grid of 1000000.
TEST(Sequencer, SnapToGridStaysBelowTheLastTick)
{
    SongSetup song;
    for (int32_t snap : {30, 7, 480, 1000000}) {
        song.seq.SnapTicks = snap;
        for (int32_t tick : {2147473600, 2147473646, 2147473647, 2147483647}) {
            const int32_t r = song.seq.SnapToGrid(tick);
            EXPECT_LT(r, song::kMaxTick) << snap << " " << tick;
            EXPECT_EQ(r % snap, 0);
        }
    }
    song.seq.SnapTicks = 30;
    // With a grid of 30 the middle lies at 45, so 44 goes down to 30 and 46 goes up to 60.
    EXPECT_EQ(song.seq.SnapToGrid(44), 30);
    EXPECT_EQ(song.seq.SnapToGrid(46), 60);
}

TEST(Sequencer, TicksToBarBeatInFourFour)
{
    SongSetup song;
    song.seq.MeterKeys()->EnsureFirstBar();
    struct Case {
        int32_t tick, bar, beat, rest;
    };
    // Bars and beats count from 1 and the rest from 0, with 120 ticks to a beat and 480 to a bar.
    // Tick 479 is 3 * 120 + 119, so it is beat 4 with 119 left, and 130 is beat 2 with 10 left.
    for (const Case& c : {Case{0, 1, 1, 0}, Case{479, 1, 4, 119}, Case{480, 2, 1, 0}, Case{130, 1, 2, 10}}) {
        SCOPED_TRACE(c.tick);
        TBarBeat out;
        ASSERT_TRUE(song.seq.TicksToBarBeat(c.tick, out));
        EXPECT_EQ(out.Bar, c.bar);
        EXPECT_EQ(out.Beat, c.beat);
        EXPECT_EQ(out.TickInBeat, c.rest);
        EXPECT_EQ(out.Tick, c.tick);
    }
}

TEST(Sequencer, CurrentTempoPerClockSource)
{
    SongSetup song;
    song.seq.TempoList().Clear();
    // Tempo values are hundredths of a BPM, so 12000 means 120 BPM.
    song.seq.TempoList().Add(Ev(fnd::kKindTempo, 0, 12000));
    song.seq.TempoList().Add(Ev(fnd::kKindTempo, 960, 9000));
    song.seq.ExternalBpm = 133.5f;
    struct Case {
        uint8_t source;
        int32_t tick;
        float bpm;
    };
    // Source 0 reads the tempo list at the play position: tick 1000 is past the event at 960 and
    // gives 90. Source 1 takes the external value, and the unknown source 7 falls back to the
    // list.
    for (const Case& c : {Case{0, 0, 120.0f}, Case{0, 1000, 90.0f}, Case{1, 0, 133.5f}, Case{7, 0, 120.0f}}) {
        song.seq.ProjectSettings.SetByte(kPsClockSource, c.source);
        song.seq.PlayTick = c.tick;
        EXPECT_FLOAT_EQ(song.seq.CurrentTempoBpm(), c.bpm) << int(c.source);
    }
}

TEST(Sequencer, RebuildTempoMapSetsSegments)
{
    SongSetup song;
    TTempoList& tempo = song.seq.TempoList();
    tempo.Clear();
    tempo.Add(Ev(fnd::kKindTempo, 0, 12000));
    tempo.Add(Ev(fnd::kKindTempo, 480, 6000));
    song.seq.SetTempoPercent(50);
    song.seq.RebuildTempoMap();
    // 120 BPM at 50 % is 60 BPM: 1000 ms a quarter, 8.333 ms a tick.
    EXPECT_FLOAT_EQ(tempo.Event(0)->StartMs, 0.0f);
    EXPECT_FLOAT_EQ(tempo.Event(0)->MsPerTick, 60000.0f / 60.0f / 120.0f);
    // The first segment lasts 480 ticks at 8.333 ms, which is 4000 ms. The second event is 60 BPM,
    // halved to 30 by the tempo percentage, so its ticks take 16.667 ms.
    EXPECT_NEAR(tempo.Event(1)->StartMs, 4000.0f, 0.01f);
    EXPECT_FLOAT_EQ(tempo.Event(1)->MsPerTick, 60000.0f / 30.0f / 120.0f);
}

namespace {
class RecordingView : public song::SequencerView {
public:
    // Queued messages name the view as their owner. Cancelling them here keeps a later pump from
    // calling a view that no longer exists.
    ~RecordingView() override { plat::Dispatcher::Instance().CancelOwner(this); }
    void ViewMessage(uint32_t m, intptr_t, intptr_t) override { got.push_back(m); }
    std::vector<uint32_t> got;
};
} // namespace

TEST(Sequencer, ViewsAttachOnceAndReceivePostedMessagesInOrder)
{
    plat::Dispatcher::Instance().Clear();
    SongSetup song;
    RecordingView view;
    song.seq.AttachView(&view);
    // A second attach of the same view is ignored, otherwise each message below would arrive
    // twice.
    song.seq.AttachView(&view);
    EXPECT_EQ(song.seq.Controls().Count(), 1);
    NotifySongChanged(song.seq);
    song.seq.NotifyStateChanged();
    EXPECT_TRUE(view.got.empty());
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(view.got, (std::vector<uint32_t>{song::kViewSongChanged, song::kViewStateChanged}));
    // Suppression holds back the song changed broadcast but not the cleared message, so the total
    // goes from 2 to 3.
    song.seq.SuppressBroadcasts = true;
    BroadcastSongChanged(song.seq);
    song.seq.ClearSongData();
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(view.got.back(), song::kViewSongCleared);
    EXPECT_EQ(view.got.size(), 3u);
    // The view is declared after the song and is destroyed first, so it has to leave the song's
    // list before that.
    song.seq.DetachView(&view);
}

TEST(Sequencer, ClearSongDataFreesTracksAndSolo)
{
    SongSetup song;
    TSequencerTrack* t = song.AddTrack();
    t->SetSolo(true);
    EXPECT_TRUE(song.seq.SoloActive);
    song.seq.SongInfo.Strings[3] = "x";
    song.seq.ClearSongData();
    EXPECT_EQ(song.seq.Tracks().Count(), 0);
    EXPECT_EQ(song.seq.Root().Children.Count(), 0);
    EXPECT_FALSE(song.seq.SoloActive);
    EXPECT_EQ(song.seq.SongInfo.Strings[3], "");
    // Drops what is still queued, because the dispatcher outlives this song and is shared with the
    // next test.
    plat::Dispatcher::Instance().Clear();
}

TEST(Sequencer, SettersFireTheirEvents)
{
    SongSetup song;
    int transposed = 0;
    // Counts calls, so a setter that fired its event twice would fail as well as one that did not
    // fire.
    song.seq.OnTransposeChanged = [&](TSequencer*) { ++transposed; };
    SetGlobalTranspose(song.seq, -3);
    EXPECT_EQ(song.seq.GlobalTranspose, -3);
    EXPECT_EQ(transposed, 1);
    song.seq.SetVelocityPercent(50);
    EXPECT_FLOAT_EQ(song.seq.VelocityFactor, 0.5f);
    song.seq.SetTempoPercent(150);
    EXPECT_FLOAT_EQ(song.seq.TempoFactor(), 1.5f);
}

TEST(Sequencer, RebuildTempoMapResetsTheOutputPositionAndRefreshesAudioPatterns)
{
    ClipSong s;
    TPattern* audio = s.master.patterns.AddAudioPattern();
    TPattern* midi = s.master.patterns.AddPattern(-1);
    int32_t audioChanges = 0, midiChanges = 0;
    audio->OnChange = [&](TSequencerList*) { ++audioChanges; };
    midi->OnChange = [&](TSequencerList*) { ++midiChanges; };
    s.seq().PlayTick = 960;
    s.seq().MidiOutTick = 1000;
    // Nothing here calls RebuildTempoMap directly; adding a tempo event is enough to trigger it.
    // The output position then falls back from 1000 to the play position of 960. The audio pattern
    // reports a change, while the MIDI pattern stays quiet.
    s.seq().TempoList().Add(Ev(fnd::kKindTempo, 480, 9000));
    EXPECT_EQ(s.seq().MidiOutTick, 960);
    EXPECT_GT(audioChanges, 0);
    EXPECT_EQ(midiChanges, 0);
}

namespace {

// Builds a record that can be told apart from the defaults: offset 56 holds 3 and not 8, offset 60
// holds 55 and not 100, and offset 64 holds 66 and not 30.
song::EditParams StoredParams()
{
    song::EditParams p;
    TSequencer::DefaultEditParams(p);
    song::SetEditParamInt(p, 56, 3);
    song::SetEditParamInt(p, 60, 55);
    song::SetEditParamInt(p, 64, 66);
    p[41] = 1;
    return p;
}

} // namespace

TEST(Sequencer, EditParamsDefaultsAndRoundTrip)
{
    song::EditParams p;
    // Filled with a pattern first, so a field that DefaultEditParams fails to set would show up as
    // 0xEE bytes and not pass as a zero.
    p.fill(0xEE);
    TSequencer::DefaultEditParams(p);
    for (auto [offset, value] : {std::pair<size_t, int32_t>{0, 0},
                                 {4, 100},
                                 {12, 15},
                                 {20, 100},
                                 {28, 0},
                                 {36, 0},
                                 {44, 1},
                                 {56, 8},
                                 {60, 100},
                                 {64, 30}})
        EXPECT_EQ(song::EditParamInt(p, offset), value) << offset;
    // These offsets are single bytes; the ones in the table above are 32-bit integers.
    EXPECT_EQ(p[25], 1);
    EXPECT_EQ(p[49], 1);
    EXPECT_EQ(p[9], 0);

    tlv_test::TempDir dir;
    const std::string file = dir.File("Config/envSongEditparams.env");
    ASSERT_TRUE(TSequencer::SaveEditParams(StoredParams(), file));
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(file);
    // The 12 head bytes leave 68 for the record, which is where the integer at offset 64 ends.
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "ZQRVEPRM3.01");
    song::EditParams loaded;
    TSequencer::LoadEditParams(loaded, file);
    EXPECT_EQ(loaded, StoredParams());
}

TEST(Sequencer, EditParamsFromOlderForeignOrDamagedFiles)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envSongEditparams.env");
    song::EditParams defaults;
    TSequencer::DefaultEditParams(defaults);
    song::EditParams older = StoredParams();
    // A file with an older version number keeps its other fields, but the integers at 60 and 64
    // come back as 100. For offset 64 that differs from both the stored 66 and the default 30.
    song::SetEditParamInt(older, 60, 100);
    song::SetEditParamInt(older, 64, 100);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        song::EditParams want;
        bool kept;
    };
    const Case cases[] = {
        {"older writer", [](auto& b) { std::copy_n("1.42", 4, b.begin() + 8); }, older, true},
        {"foreign head", [](auto& b) { b[0] = 'X'; }, defaults, false},
        {"cut short", [](auto& b) { b.resize(40); }, defaults, true},
        {"head only", [](auto& b) { b.resize(8); }, defaults, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TSequencer::SaveEditParams(StoredParams(), file));
        std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(file);
        c.damage(bytes);
        tlv_test::WriteFileBytes(file, bytes);
        // Starts from the stored values, not from defaults, so the damaged cases pass only if
        // loading really resets the record.
        song::EditParams loaded = StoredParams();
        TSequencer::LoadEditParams(loaded, file);
        EXPECT_EQ(loaded, c.want);
        // Just the foreign head costs the file its life; a file that is too short is left on disk.
        EXPECT_EQ(plat::FileExists(file), c.kept);
    }
}

TEST(Sequencer, EditParamsAreKeptOnlyWhenAsked)
{
    tlv_test::TempDir dir;
    const std::string saved = ConfigFolder;
    // The folder is a global that EditParamsFile builds on, so it is redirected before the path is
    // asked for and put back at the end. Otherwise the test would work on the real configuration.
    ConfigFolder = dir.File("") + "/";
    const std::string file = TSequencer::EditParamsFile();
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The previous pass leaves a file behind, which would make the existence check below
        // meaningless.
        std::remove(file.c_str());
        {
            SongSetup song;
            song.seq.KeepEditParams = keep;
            song.seq.LoadSettings();
            song::SetEditParamInt(song.seq.EditParams, 56, 5);
        }
        EXPECT_EQ(plat::FileExists(file), keep);
        ASSERT_TRUE(TSequencer::SaveEditParams(StoredParams(), file));
        SongSetup song;
        song.seq.KeepEditParams = keep;
        song.seq.LoadSettings();
        // The file holds 3 at offset 56. With keeping on it is read, and with keeping off the
        // default of 8 stands although the file exists.
        EXPECT_EQ(song::EditParamInt(song.seq.EditParams, 56), keep ? 3 : 8);
        song.seq.KeepEditParams = false;
    }
    ConfigFolder = saved;
}

namespace {
// Counts the calls a song makes on its windows. It is both a window and a view, so the song can
// show it and also attach it to receive messages.
class FakeWindow : public song::SongWindow, public song::SequencerView {
public:
    explicit FakeWindow(song::SongWindowKind k) : kind(k) {}
    void RefreshWindow() override { ++refreshed; }
    void ShowWindow() override { ++shown; }
    void CloseWindow() override { closed = true; }
    void ViewMessage(uint32_t, intptr_t, intptr_t) override {}
    song::SongWindowKind kind;
    int32_t refreshed = 0, shown = 0;
    bool closed = false;
};
} // namespace

TEST(Sequencer, WindowsAreMadeOnceAndForgottenWhenClosed)
{
    using K = song::SongWindowKind;
    SongSetup song;
    // The test owns the windows and hands the song plain pointers, so a window the song has
    // forgotten can still be inspected.
    std::vector<std::unique_ptr<FakeWindow>> made;
    song.seq.OnCreateWindow = [&](K kind, TSequencer&) {
        made.push_back(std::make_unique<FakeWindow>(kind));
        return made.back().get();
    };
    int parentA = 0, parentB = 0;
    song.seq.ShowSequencerWindow(&parentA);
    // The same parent reuses the window and refreshes it. The different parent further down makes
    // a second one.
    song.seq.ShowSequencerWindow(&parentA);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(song.seq.MdiParent(), &parentA);
    EXPECT_EQ(made[0]->refreshed, 1);
    song.seq.BringSequencerWindowToFront();
    EXPECT_EQ(made[0]->shown, 1);
    song.seq.ShowSequencerWindow(&parentB);
    EXPECT_EQ(made.size(), 2u);

    song.seq.ShowGlobalsWindow();
    song.seq.ShowGlobalsWindow();
    song.seq.ShowBeatCalculator();
    song.seq.ShowBeatCalculator();
    ASSERT_EQ(made.size(), 4u);
    FakeWindow* globals = made[2].get();
    FakeWindow* calculator = made[3].get();
    EXPECT_EQ(globals->kind, K::Globals);
    // Both calls show the window, but the refresh comes with the second, when it already exists.
    EXPECT_EQ(globals->shown, 2);
    EXPECT_EQ(globals->refreshed, 1);
    EXPECT_EQ(calculator->shown, 2);
    // Every window but the calculator listens to the song.
    EXPECT_EQ(song.seq.Controls().Count(), 3);
    EXPECT_EQ(song.seq.Controls().IndexOf(static_cast<song::SequencerView*>(calculator)), -1);

    song.seq.WindowClosed(globals);
    EXPECT_EQ(song.seq.Window(K::Globals), nullptr);
    EXPECT_EQ(song.seq.Controls().Count(), 2);
    // After WindowClosed the song holds no globals window, so this creates a fifth one and does
    // not revive the old one.
    song.seq.ShowGlobalsWindow();
    EXPECT_EQ(made.size(), 5u);
    // Clearing the song closes and forgets the calculator, while the sequencer window stays
    // registered.
    song.seq.ClearSongData();
    EXPECT_TRUE(calculator->closed);
    EXPECT_EQ(song.seq.Window(K::BeatCalculator), nullptr);
    EXPECT_NE(song.seq.Window(K::Sequencer), nullptr);
    // The windows are destroyed before the song, so the song must not hold on to them as views.
    for (auto& w : made)
        song.seq.DetachView(w.get());
}

TEST(Sequencer, ProjectDialogs)
{
    SongSetup song;
    // Without a dialog callback, editing counts as cancelled.
    EXPECT_FALSE(song.seq.EditProjectInfo());
    bool ok = false;
    // The answer is captured by reference, so changing ok later turns the same dialog from
    // cancelled to accepted. The song is marked modified in the accepted case alone.
    song.seq.OnProjectInfoDialog = [&](TSequencer&) { return ok; };
    EXPECT_FALSE(song.seq.EditProjectInfo());
    EXPECT_FALSE(song.seq.Modified);
    ok = true;
    EXPECT_TRUE(song.seq.EditProjectInfo());
    EXPECT_TRUE(song.seq.Modified);

    song.seq.OnProjectSettingsDialog = [](TSequencer&, TProjectSettings& settings) {
        settings.SetByte(kPsMidiThru, 0);
        return true;
    };
    // The callback edits the record it is given, and its returning true lets the change reach the
    // project settings.
    EXPECT_TRUE(song.seq.EditProjectSettings());
    EXPECT_EQ(song.seq.ProjectSettings.Byte(kPsMidiThru), 0);
}

TEST(Sequencer, ToolParameterRecordsStartFromTheirDefaults)
{
    SongSetup song;
    // Nothing is set beforehand, so these values come from setting up the song.
    const song::QuantizeParams& q = song.seq.QuantizeSettings;
    EXPECT_EQ(q.Grid, 30);
    EXPECT_EQ(q.Strength, 100);
    EXPECT_EQ(q.Swing, 50);
    EXPECT_EQ(q.Window, 100);
    EXPECT_EQ(q.Offset, 0);
    EXPECT_TRUE(q.MoveStarts);
    EXPECT_TRUE(q.QuantizeLengths);
    EXPECT_FALSE(q.UseLimiter);
    const song::HarmonizeParams& h = song.seq.HarmonizeSettings;
    EXPECT_EQ(h.Voices, 1);
    EXPECT_TRUE(h.SnapToKey);
    EXPECT_FALSE(h.UseLimiter);
    EXPECT_EQ(h.Intervals, (std::array<int8_t, 7>{3, 5, 7, 8, 10, 12, 15}));
}
