// A song being opened or imported in the main window lets the event loop run (its progress
// box): the status tick that comes meanwhile autosaves nothing, a file handed over meanwhile
// waits, live MIDI plays nothing (and a key let go meanwhile leaves no note hanging) and a
// session end keeps the last whole autosave, so none meets the half-made song; the windows
// paint it as it stands between steps. A MIDI file handed over asks to save a changed song
// first, as a song file does.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "foundation/event_record.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "app/midi_routing.h"
#include "main_window_fixture.h"
#include "playback/midi_output.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/song_autosave.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "test_files.h"
#include "widgets/tick_source.h"

namespace {

namespace fs = std::filesystem;

// The script's answers, with progress that runs the event loop as the studio's progress box
// does, and then whatever the test lets happen in that loop (a status tick, a hand-over).
class PumpingProgress : public tlv_test::ScriptedUserInterface {
public:
    void Progress(int32_t position, const std::string& status) override
    {
        ScriptedUserInterface::Progress(position, status);
        QCoreApplication::processEvents();
        if (InLoop) InLoop();
    }
    std::function<void()> InLoop;
};

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A format-1 file: the conductor track with one tempo, then one named track per entry, each
// with `notes` quarter notes from middle C up.
void WriteSong(const std::string& file, const std::vector<std::pair<std::string, int>>& tracks)
{
    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    smf.push_back(0);
    smf.push_back(uint8_t(tracks.size() + 1));
    smf.push_back(0);
    smf.push_back(96);
    const auto chunk = [&](const std::vector<uint8_t>& body) {
        smf.insert(smf.end(), {'M', 'T', 'r', 'k'});
        Put32(smf, uint32_t(body.size()));
        smf.insert(smf.end(), body.begin(), body.end());
    };
    // 100 BPM: 600000 microseconds a quarter.
    chunk({0, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0, 0xFF, 0x2F, 0});
    for (const auto& [name, notes] : tracks) {
        std::vector<uint8_t> body = {0, 0xFF, 0x03, uint8_t(name.size())};
        body.insert(body.end(), name.begin(), name.end());
        for (int n = 0; n < notes; ++n)
            body.insert(body.end(), {0, 0x90, uint8_t(60 + n), 100, 96, 0x80, uint8_t(60 + n), 64});
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        chunk(body);
    }
    tlv_test::WriteFileBytes(file, smf);
}

std::string HandOver(const std::string& file) { return "[open(\"" + file + "\")]"; }

// The song's autosave slot: its copy and the note of the song it belongs to.
std::vector<fs::path> SlotFiles(const std::string& ext)
{
    std::vector<fs::path> found;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(song::AutosaveFolder(), e))
        if (entry.path().filename().string().ends_with(ext) &&
            !entry.path().filename().string().ends_with(".previous.cmc"))
            found.push_back(entry.path());
    return found;
}

std::string TrackName(TSequencer& song, int32_t index)
{
    std::string name;
    song.Tracks().GetTrack(index)->GetName(name);
    return name;
}

// The notes of every clip of every track.
int32_t Notes(TSequencer& song)
{
    int32_t notes = 0;
    for (int32_t t = 0; t < song.Tracks().Count(); ++t) {
        TSequencerTrack& track = *song.Tracks().GetTrack(t);
        for (int32_t c = 0; c < track.Clips.Count(); ++c)
            if (TPattern* p = track.Clips.GetClip(c)->Pattern())
                for (int32_t i = 0; i < p->Count(); ++i)
                    notes += p->Event(i)->Kind == fnd::kKindNoteOn;
    }
    return notes;
}

struct RebuildInMainWindow : MainWindow {
    RebuildInMainWindow()
    {
        application.Settings.Autosave = true;
        application.Settings.AutoSaveTime = 1;
        application.Settings.AutoSavePrompt = false;
        main->Autosave().Reset(ticks.Now());
    }
    // Live MIDI through the song's tracks, played through them as they stand.
    // Live MIDI to the tracks, every track there armed as the one a musician plays into.
    void RouteLiveMidiToTracks()
    {
        constexpr int kPsThruMode = 40, kThruTracks = 2;
        seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToTracks);
        seq().ProjectSettings.SetByte(kPsThruMode, kThruTracks);
        for (int32_t i = 0; i < seq().Tracks().Count(); ++i)
            if (TSequencerTrack* t = seq().Tracks().GetTrack(i)) t->RecordArm = true;
    }
    // The status timer firing after the autosave is due.
    void TickWhenDue()
    {
        ticks.Advance(61000);
        main->StatusTick();
    }
    kit::ManualTickSource ticks;
    PumpingProgress progress;
};

TEST_F(RebuildInMainWindow, AnAutosaveDueDuringAnImportComesAfterItWithTheWholeSongUnderItsName)
{
    const std::string midi = home.File("night drive.mid");
    WriteSong(midi, {{"Bass", 3}, {"Lead", 5}});
    int loops = 0;
    bool savedInLoop = false;
    progress.InLoop = [&] {
        ++loops;
        TickWhenDue();
        savedInLoop = savedInLoop || !SlotFiles(".cmc").empty();
    };
    main->DdeExecute(HandOver(midi));
    progress.InLoop = nullptr;
    ASSERT_GT(loops, 0) << "the import let the event loop run";
    EXPECT_FALSE(savedInLoop) << "an autosave of the half-made song";
    ASSERT_EQ(seq().Tracks().Count(), 2);
    EXPECT_GT(main->Autosave().Elapsed(), 60000u) << "the count waits, it does not restart";

    main->StatusTick();
    const std::vector<fs::path> copies = SlotFiles(".cmc"), notes = SlotFiles(".txt");
    ASSERT_EQ(copies.size(), 1u) << "the autosave at the first tick after the import";
    ASSERT_EQ(notes.size(), 1u);
    std::string note;
    fnd::ReadWholeFile(notes[0].string(), note);
    EXPECT_EQ(note, "Tolvane autosave\nnight drive.cmc\nuntitled\n");

    // Read back as the next start would: the whole imported song. Cleared, the song lets its
    // slot go, so the copy is read from where a crash would have left it.
    const std::string left = home.File("left.cmc");
    fs::copy_file(copies[0], left);
    seq().ClearSong();
    ASSERT_EQ(seq().Tracks().Count(), 0);
    ASSERT_TRUE(seq().RestoreFromAutosave(left, "night drive.cmc", true));
    ASSERT_EQ(seq().Tracks().Count(), 2);
    EXPECT_EQ(TrackName(seq(), 0), "Bass");
    EXPECT_EQ(TrackName(seq(), 1), "Lead");
    EXPECT_EQ(Notes(seq()), 8);
    ASSERT_GT(seq().TempoList().Count(), 0);
    EXPECT_EQ(seq().TempoList().Event(0)->Data1, 10000) << "100 BPM";
    EXPECT_EQ(seq().FileName, "night drive.cmc");
}

TEST_F(RebuildInMainWindow, AFileHandedOverDuringAnImportWaitsAndOpensAtTheNextTick)
{
    const std::string first = home.File("first.mid"), second = home.File("second.mid");
    WriteSong(first, {{"One", 2}, {"Two", 2}, {"Three", 2}});
    WriteSong(second, {{"Other", 4}});
    bool handedOver = false;
    progress.InLoop = [&] {
        if (!std::exchange(handedOver, true)) main->DdeExecute(HandOver(second));
    };
    main->DdeExecute(HandOver(first));
    progress.InLoop = nullptr;
    ASSERT_TRUE(handedOver);
    ASSERT_EQ(seq().Tracks().Count(), 3) << "the first file whole, nothing of the second";
    EXPECT_EQ(Notes(seq()), 6);
    EXPECT_EQ(seq().FileName, "first.cmc");

    progress.ExpectMessage("Save changes to project", mrNo);
    main->StatusTick();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    EXPECT_EQ(TrackName(seq(), 0), "Other");
    EXPECT_EQ(Notes(seq()), 4);
    EXPECT_EQ(seq().FileName, "second.cmc");
    EXPECT_TRUE(main->windowTitle().startsWith("second")) << main->windowTitle().toStdString();
}

// The session ends (a logout) in the middle of an import: the recovery copy the next start
// offers is the last whole song, not the half-made one.
TEST_F(RebuildInMainWindow, ASessionEndDuringAnImportKeepsTheLastWholeAutosave)
{
    main->Action("Put_RX451")->trigger();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    TickWhenDue();
    const std::vector<fs::path> copies = SlotFiles(".cmc");
    ASSERT_EQ(copies.size(), 1u);
    std::string before, during;
    fnd::ReadWholeFile(copies[0].string(), before);

    const std::string midi = home.File("night drive.mid");
    WriteSong(midi, {{"Bass", 3}});
    // The end can come at any point of the import.
    int ends = 0;
    bool overwritten = false;
    progress.InLoop = [&] {
        ++ends;
        EXPECT_TRUE(seq().KeepRecoveryCopy());
        fnd::ReadWholeFile(copies[0].string(), during);
        overwritten = overwritten || during != before;
    };
    progress.ExpectMessage("Save changes to project", mrNo);
    main->DdeExecute(HandOver(midi));
    progress.InLoop = nullptr;
    ASSERT_GT(ends, 0);
    EXPECT_FALSE(overwritten) << "the slot was written with the half-made song";
}

// A MIDI file handed over replaces the song: a changed one is offered for saving first, and
// Cancel keeps it.
TEST_F(RebuildInMainWindow, AMidiFileHandedOverOverAChangedSongAsksToSaveItFirst)
{
    main->Action("Put_RX451")->trigger();
    ASSERT_TRUE(seq().HasUnsavedChanges());
    const std::string midi = home.File("night drive.mid");
    WriteSong(midi, {{"Bass", 3}, {"Lead", 5}});
    progress.ExpectMessage("Save changes to project", mrCancel);
    main->DdeExecute(HandOver(midi));
    ASSERT_EQ(seq().Tracks().Count(), 1) << "Cancel keeps the changed song";
    EXPECT_TRUE(seq().HasUnsavedChanges());

    progress.ExpectMessage("Save changes to project", mrNo);
    main->DdeExecute(HandOver(midi));
    EXPECT_EQ(seq().Tracks().Count(), 2);
    EXPECT_EQ(seq().FileName, "night drive.cmc");
}

TEST_F(RebuildInMainWindow, AnAutosaveDueWhileASongFileOpensWaitsForIt)
{
    main->Action("Put_RX451")->trigger();
    const std::string file = home.File("night drive.cmc");
    ASSERT_TRUE(seq().WriteProjectFile(file, false));
    seq().ClearSong();
    ASSERT_EQ(seq().Tracks().Count(), 0);
    bool savedInLoop = false, changedInLoop = false;
    progress.InLoop = [&] {
        changedInLoop = changedInLoop || seq().HasUnsavedChanges();
        TickWhenDue();
        savedInLoop = savedInLoop || !SlotFiles(".cmc").empty();
    };
    main->DdeExecute(HandOver(file));
    progress.InLoop = nullptr;
    ASSERT_EQ(seq().Tracks().Count(), 1);
    ASSERT_TRUE(changedInLoop) << "the half-read song counts as changed";
    EXPECT_FALSE(savedInLoop) << "an autosave of the half-read song";
}

// Live MIDI that comes while a song is imported plays nothing through its half-made tracks;
// once the song is whole it plays through them again.
TEST_F(RebuildInMainWindow, LiveMidiPlaysNothingThroughAHalfMadeSong)
{
    struct NoteSink : song::MidiOutput {
        void SendShort(int32_t, uint32_t message) override
        {
            if ((message & 0xF0) == 0x90 && (message >> 16 & 0x7F) > 0) ++Notes;
        }
        int Notes = 0;
    } sink;
    song::SetMidiOutput(&sink);
    RouteLiveMidiToTracks();
    const std::string midi = home.File("night drive.mid");
    WriteSong(midi, {{"Bass", 3}});
    int played = 0;
    progress.InLoop = [&] {
        RouteLiveMidiToTracks();
        main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
        ++played;
    };
    main->DdeExecute(HandOver(midi));
    progress.InLoop = nullptr;
    ASSERT_GT(played, 0);
    EXPECT_EQ(sink.Notes, 0) << "a note played through the half-made song";
    RouteLiveMidiToTracks();
    main->MidiReceived(0x90 | 62 << 8 | 100 << 16, 0);
    EXPECT_EQ(sink.Notes, 1) << "the whole song plays";
    song::SetMidiOutput(nullptr);
}

// A key held while a song is imported and let go during the import: its note-off meets the
// half-made song and is dropped with the rest, so the imported song starts with every note off.
TEST_F(RebuildInMainWindow, AKeyLetGoDuringAnImportLeavesNoNoteHanging)
{
    struct Sink : song::MidiOutput {
        void SendShort(int32_t, uint32_t message) override
        {
            const uint32_t kind = message & 0xF0, channel = message & 0x0F, number = message >> 8 & 0x7F;
            if (kind == 0x90 && (message >> 16 & 0x7F) > 0) Sounding[channel] = true;
            if (kind == 0x80 || (kind == 0x90 && (message >> 16 & 0x7F) == 0) || (kind == 0xB0 && number == 123))
                Sounding[channel] = false;
        }
        bool Sounding[16] = {};
    } sink;
    song::SetMidiOutput(&sink);
    const std::string first = home.File("night drive.mid"), second = home.File("day break.mid");
    WriteSong(first, {{"Bass", 3}});
    WriteSong(second, {{"Keys", 2}});
    main->DdeExecute(HandOver(first));
    RouteLiveMidiToTracks();
    main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
    ASSERT_TRUE(std::ranges::any_of(sink.Sounding, [](bool b) { return b; })) << "the key plays through the song";
    progress.InLoop = [&] { main->MidiReceived(0x80 | 60 << 8, 0); };
    progress.ExpectMessage("Save changes to project", mrNo);
    main->DdeExecute(HandOver(second));
    progress.InLoop = nullptr;
    ASSERT_EQ(TrackName(seq(), 0), "Keys");
    EXPECT_FALSE(std::ranges::any_of(sink.Sounding, [](bool b) { return b; })) << "a note hangs after the import";
    song::SetMidiOutput(nullptr);
}

} // namespace

// Every window paints while an import over a song of several tracks lets the event loop run:
// the views meet the song between its steps and must find it whole at each.
TEST_F(RebuildInMainWindow, EveryWindowPaintsThroughAnImport)
{
    const std::string first = home.File("night drive.mid"), second = home.File("day break.mid");
    WriteSong(first, {{"Bass", 6}, {"Lead", 4}, {"Pad", 3}, {"Drums", 8}});
    WriteSong(second, {{"Keys", 2}});
    main->DdeExecute(HandOver(first));
    ASSERT_EQ(seq().Tracks().Count(), 4);
    int painted = 0;
    progress.InLoop = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                (void)w->grab();
                ++painted;
            }
    };
    progress.ExpectMessage("Save changes to project", mrNo);
    main->DdeExecute(HandOver(second));
    progress.InLoop = nullptr;
    ASSERT_GT(painted, 0);
    ASSERT_EQ(seq().Tracks().Count(), 1);
    EXPECT_EQ(TrackName(seq(), 0), "Keys");
}
