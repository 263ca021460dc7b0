// A song read while the play clock runs on another thread: the file is read and checked while
// the old song plays, and the engine client is held off only while the tempo, meter and marker
// lists are refilled; a save holds nothing off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../song/support/project_song.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/meter_keys.h"
#include "song/midi_file_stream.h"
#include "song/midi_song_file.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"

using namespace song_test;

namespace {

// The engine as the clock meets it: a thread that runs the clock's block again and again while
// the client is not held off. Holding it off waits out a running block, as the engine does.
class EngineThread {
public:
    explicit EngineThread(song::PlayClock& Clock) : clock_(Clock)
    {
        current_ = this;
        thread_ = std::thread([this] { Run(); });
    }
    ~EngineThread()
    {
        stop_ = true;
        thread_.join();
        current_ = nullptr;
    }
    int32_t HeldOff()
    {
        std::lock_guard lock(mutex_);
        return heldOff_;
    }
    // How often the client was held off since the engine started.
    int32_t Holds()
    {
        std::lock_guard lock(mutex_);
        return holds_;
    }
    // Waits until the clock has run more blocks; false after ten seconds.
    bool RunsOn()
    {
        const int64_t from = blocks_;
        for (int i = 0; i < 10000 && blocks_ <= from + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return blocks_ > from + 2;
    }
    TSoundEngineClient Client{1, nullptr, nullptr, &Request, nullptr};

private:
    static int32_t Request(TSoundEngineMessage* Message)
    {
        std::lock_guard lock(current_->mutex_);
        if (Message->Code == SE_DISABLECLIENT) ++current_->heldOff_, ++current_->holds_;
        if (Message->Code == SE_ENABLECLIENT) --current_->heldOff_;
        return 0;
    }
    void Run()
    {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                if (heldOff_ == 0) {
                    clock_.ProcessBlock(1.0f);
                    ++blocks_;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    static inline EngineThread* current_ = nullptr;
    song::PlayClock& clock_;
    std::mutex mutex_;
    int32_t heldOff_ = 0;
    int32_t holds_ = 0;
    std::atomic<int64_t> blocks_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Notes whether the engine was held off at every step a reader reports, and the steps it ran
// through.
class WatchingInterface : public tlv_test::ScriptedUserInterface {
public:
    explicit WatchingInterface(EngineThread& Engine) : engine_(Engine) {}
    void BeginStep(int32_t Position, const std::string& Caption, const std::string& Task, const std::string& Status,
                   int32_t Interval) override
    {
        Note(Task);
        ScriptedUserInterface::BeginStep(Position, Caption, Task, Status, Interval);
    }
    void Progress(int32_t Position, const std::string& Status) override
    {
        Note(Status);
        ScriptedUserInterface::Progress(Position, Status);
    }
    int Steps = 0;
    std::vector<std::string> WhileRunning;

private:
    void Note(const std::string& Step)
    {
        ++Steps;
        if (engine_.HeldOff() == 0) WhileRunning.push_back(Step);
    }
    EngineThread& engine_;
};

// A filled song with its clock and transport, the engine running the clock's blocks.
struct RunningSong {
    struct Filled : ProjectSong {
        Filled() { Fill(); }
    };
    RunningSong() { Song.seq.EngineClient = &Engine.Client; }
    ~RunningSong() { Song.seq.EngineClient = nullptr; }
    Filled Song;
    song::PlayClock Clock{Song.seq};
    song::Transport Transport{Song.seq, Clock, Song.master};
    EngineThread Engine{Clock};
};

// A filled song saved as a project and exported as a MIDI file beside it.
struct SavedFiles {
    explicit SavedFiles(DataFolderScope& Folders)
        : Project(Folders.home.File("song.cmc")), Midi(Folders.home.File("song.mid"))
    {
        ProjectSong source;
        source.Fill();
        std::string error;
        Written = source.seq.WriteProjectFile(Project, true) && ExportMidiFile(source.seq, Midi, error);
    }
    const std::string Project, Midi;
    bool Written = false;
};

} // namespace

TEST(SongReadClock, ProjectAndMidiFilesAreReadWithTheClockRunningAndTheSongRefilledWithItHeldOff)
{
    DataFolderScope folders;
    const SavedFiles saved(folders);
    ASSERT_TRUE(saved.Written);
    const std::string& project = saved.Project;
    const std::string& midi = saved.Midi;
    std::string error;

    ProjectSong target;
    song::PlayClock clock{target.seq};
    EngineThread engine(clock);
    target.seq.EngineClient = &engine.Client;
    ASSERT_TRUE(engine.RunsOn());

    struct Case {
        const char* Name;
        std::function<bool()> Read;
        // The steps before the song's first change, the old song playing on.
        std::vector<std::string> WhileRunning;
    };
    const Case cases[] = {
        {"project file", [&] { return target.seq.ReadProjectFile(project); }, {"READING PROJECT FILE"}},
        {"MIDI file", [&] { return ImportMidiFile(target.seq, midi, error); }, {}},
        {"blank song",
         [&] {
             target.seq.ClearSong();
             return true;
         },
         {}},
    };
    int32_t holds = engine.Holds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WatchingInterface ui(engine);
        EXPECT_TRUE(c.Read()) << error;
        EXPECT_EQ(ui.WhileRunning, c.WhileRunning);
        // One hold, so one fade out and in, however the load nests its parts.
        EXPECT_EQ(engine.Holds(), holds + 1);
        holds = engine.Holds();
        EXPECT_EQ(engine.HeldOff(), 0);
        // The clock goes on after the read, on the song just read.
        EXPECT_TRUE(engine.RunsOn());
    }
    EXPECT_EQ(target.seq.TempoList().Count(), 1);
    target.seq.EngineClient = nullptr;
}

// A file refused by its checks, or by the user's answer to a question about it, was refused while
// the old song played: the client was never held off.
TEST(SongReadClock, AFileRefusedBeforeTheSongChangesNeverHoldsTheClockOff)
{
    DataFolderScope folders;
    const SavedFiles saved(folders);
    ASSERT_TRUE(saved.Written);
    const std::vector<uint8_t> project = tlv_test::ReadFileBytes(saved.Project);
    const std::vector<uint8_t> tune = tlv_test::ReadFileBytes(saved.Midi);
    std::string error;
    ASSERT_GT(project.size(), 64u);
    ASSERT_GT(tune.size(), 32u);

    ProjectSong target;
    target.Fill();
    song::PlayClock clock{target.seq};
    EngineThread engine(clock);
    target.seq.EngineClient = &engine.Client;
    const std::string bad = folders.home.File("bad.cmc");
    const std::string badMidi = folders.home.File("bad.mid");

    const auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    std::vector<uint8_t> newer = project;
    std::memcpy(newer.data() + 8, "9999", 4); // the version after the magic
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Midi;
        const char* Asked;
        TModalResult Answer;
    };
    const Case cases[] = {
        {"no magic", cut(project, 5), false, "invalid", mrOk},
        {"cut in half", cut(project, project.size() / 2), false, "bad.cmc", mrOk},
        {"a newer version the user declines", newer, false, "do you want to try anyway", mrNo},
        {"a MIDI file cut in its track", cut(tune, tune.size() - 6), true, nullptr, mrOk},
        {"a MIDI file without its header", cut(tune, 6), true, nullptr, mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        tlv_test::WriteFileBytes(c.Midi ? badMidi : bad, c.Bytes);
        tlv_test::ScriptedUserInterface ui;
        if (c.Asked) ui.ExpectMessage(c.Asked, c.Answer);
        EXPECT_FALSE(c.Midi ? ImportMidiFile(target.seq, badMidi, error) : target.seq.ReadProjectFile(bad));
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(engine.Holds(), 0);
    }
    EXPECT_TRUE(engine.RunsOn());
    target.seq.EngineClient = nullptr;
}

// A save while the song plays and records: the clock runs through every step of the write, the
// file holds the song with the take so far, and the take goes on after it.
TEST(SongReadClock, ASaveWhilePlayingAndRecordingWritesTheTakeSoFarWithTheClockRunning)
{
    DataFolderScope folders;
    RunningSong running;
    ProjectSong& song = running.Song;
    song::Transport& transport = running.Transport;
    EngineThread& engine = running.Engine;
    TSequencerTrack& track = *song.seq.Tracks().GetTrack(1);
    track.RecordArm = 1;
    ASSERT_TRUE(transport.StartRecording());
    ASSERT_TRUE(engine.RunsOn());
    TEventRecord on;
    on.Kind = fnd::kKindNoteOn, on.Data1 = 72, on.Data2 = 100;
    transport.RecordEvent(&track, on);
    const int32_t eventsAtSave = song.seq.TotalEventCount();
    song.seq.FileName = folders.home.File("live.cmc");
    {
        WatchingInterface ui(engine);
        ASSERT_TRUE(song.seq.SaveProject(false));
        EXPECT_GT(ui.Steps, 0);
        EXPECT_EQ(int(ui.WhileRunning.size()), ui.Steps) << "the clock was held off while the song was written";
    }
    EXPECT_EQ(engine.HeldOff(), 0);
    EXPECT_TRUE(engine.RunsOn());
    EXPECT_TRUE(song.seq.Recording && song.seq.Playing);
    TEventRecord off = on;
    off.Data2 = 0;
    transport.RecordEvent(&track, off);
    EXPECT_GT(song.seq.TotalEventCount(), eventsAtSave) << "the take stopped at the save";
    song.seq.EngineClient = nullptr;

    ProjectSong reread;
    ASSERT_TRUE(reread.seq.LoadProject(folders.home.File("live.cmc")));
    EXPECT_EQ(reread.seq.TotalEventCount(), eventsAtSave);
}

// What the windows change in the playing song while the clock runs on another thread: each
// change takes, and the clock plays on. The sanitized build reports any of them written as a
// plain field.
TEST(SongReadClock, TheWindowsChangeThePlayingSongsClockFieldsWhileItRuns)
{
    RunningSong running;
    song::Transport& transport = running.Transport;
    EngineThread& engine = running.Engine;
    TSequencer& seq = running.Song.seq;
    ASSERT_TRUE(transport.Play());
    ASSERT_TRUE(engine.RunsOn());
    struct Case {
        const char* Name;
        std::function<void(int32_t step)> Change;
        std::function<bool()> Took;
    };
    const Case cases[] = {
        // Within the song's loop (480..1919), so the clock's own jump back does not undo it.
        {"position moved", [&](int32_t step) { transport.Locate(false, 600 + 10 * (step % 2)); },
         [&] { return seq.PlayTick >= 600 && seq.PlayTick < 1919; }},
        {"ticks per quarter, as an undo rewrites them",
         [&](int32_t step) { seq.SetTicksPerQuarter(int16_t(step % 2 ? 96 : 120)); },
         [&] { return seq.TicksPerQuarter() == 120; }},
        {"project menu's sync switch",
         [&](int32_t step) { seq.ProjectSettings.SetByte(kPsSendSync, uint8_t(step % 2)); },
         [&] { return seq.ProjectSettings.Byte(kPsSendSync) == 0; }},
        {"project settings read from a file",
         [&](int32_t step) {
             TProjectSettings read = seq.ProjectSettings;
             read.SetInt16(kPsLocalDelay, int16_t(step % 2 ? 300 : 1));
             seq.ProjectSettings = read;
         },
         [&] { return seq.ProjectSettings.Int16(kPsLocalDelay) == 1; }},
        {"tempo percent", [&](int32_t step) { seq.SetTempoPercent(int16_t(step % 2 ? 90 : 150)); },
         [&] { return seq.TempoPercent == 150; }},
        {"MIDI time adjust", [&](int32_t step) { seq.MidiTimeAdjust = float(step % 2 ? 5 : 0); },
         [&] { return seq.MidiTimeAdjust == 0.0f; }},
        {"meter map rebuilt by a MIDI export",
         [&](int32_t) {
             TMidiData out;
             song::BuildMidiExport(seq, song::MidiExportMode::AsTheyAre, out);
         },
         [&] { return seq.MeterKeys()->Count() > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last step is even: its value is the one that must stay.
        for (int32_t step = 1; step <= 40; ++step) {
            c.Change(step);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(c.Took());
        EXPECT_TRUE(engine.RunsOn());
        EXPECT_TRUE(seq.Playing);
    }
}

// Play of a song made or read after another one: it starts at its own beginning and runs at its
// own tempo and ticks per quarter, not at the previous song's place and milliseconds per tick.
TEST(SongReadClock, ASongMadeOrReadAfterAnotherPlaysFromItsStartAtItsOwnTempo)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    DataFolderScope folders;
    // 480 ticks a quarter at 120 beats a minute, written by mido: a conductor track, a part.
    const std::string midi = folders.home.File("480.mid");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c",
                                    "import mido, sys\n"
                                    "m = mido.MidiFile(ticks_per_beat=480)\n"
                                    "c = mido.MidiTrack(); m.tracks.append(c)\n"
                                    "c.append(mido.MetaMessage('set_tempo', tempo=500000))\n"
                                    "t = mido.MidiTrack(); m.tracks.append(t)\n"
                                    "t.append(mido.Message('note_on', note=60, velocity=100, time=0))\n"
                                    "t.append(mido.Message('note_off', note=60, velocity=0, time=480 * 64))\n"
                                    "m.save(sys.argv[1])\n",
                                    midi}),
              0);
    struct Case {
        const char* Name;
        std::function<bool(ProjectSong&)> Make;
        int32_t TicksPerSecond;
    };
    std::string error;
    const Case cases[] = {
        {"imported MIDI file", [&](ProjectSong& s) { return ImportMidiFile(s.seq, midi, error); }, 960},
        {"new song",
         [](ProjectSong& s) {
             s.seq.ClearSong();
             s.AddTrack("One", ttMidi, 0, {{0, 60}});
             return true;
         },
         200}, // 100 beats a minute, 120 ticks a quarter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ProjectSong target;
        target.seq.SetTicksPerQuarter(96);
        target.seq.MeterKeys()->EnsureFirstBar();
        target.seq.TempoList().Normalize();
        target.seq.RebuildTempoMap();
        target.AddTrack("Old", ttMidi, 0, {{0, 60}});
        song::PlayClock clock{target.seq};
        song::Transport transport{target.seq, clock, target.master};
        // The previous song played at bar 139.
        transport.Locate(false, 138 * 4 * 96);
        ASSERT_TRUE(transport.Play());
        for (int b = 0; b < 50; ++b)
            clock.ProcessBlock(1.0f);
        transport.Stop();

        ASSERT_TRUE(c.Make(target)) << error;
        ASSERT_GT(target.seq.Tracks().Count(), 0);
        EXPECT_EQ(target.seq.PlayTick, 0);
        ASSERT_TRUE(transport.Play());
        for (int b = 0; b < 1000; ++b)
            clock.ProcessBlock(1.0f);
        transport.Stop();
        EXPECT_NEAR(target.seq.PlayTick, c.TicksPerSecond, 1);
        EXPECT_EQ(clock.MidiOutPosition.Tick, target.seq.PlayTick);
    }
}
