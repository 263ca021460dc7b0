// Several projects open on the real engine (its null device, in real time): while project A plays
// a held note and takes live notes, project B is opened from a song file with a rack and C is
// imported from a MIDI file. What the engine hands the device is watched block by block: A never
// drops out or fades, its live notes sent during each load sound, the audio thread neither allocates nor waits on a lock, and B's own
// card sounds once B is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../../plugins/support/test_rack_cards.h"
#include "app/project.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "lock_scope.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "sampler/sampler.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "scripted_user_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "soundengine/callback_lists.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_engine.h"
#include "test_files.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kInstrumentFile = "TESTINSTR.DLL";
TDSPPLuginX** MakeInstrument() { return (new cards_test::TestInstrument)->GetHandle(); }
rack::CardFactory StoredCard(const std::string& Name) { return Name == kInstrumentFile ? &MakeInstrument : nullptr; }

// ---- what the device is handed, a peak a block, kept in room made beforehand ----

struct Heard {
    static constexpr std::size_t kBlocks = 60000;
    std::array<float, kBlocks> Peaks{};
    std::atomic<std::size_t> Blocks{0};
    std::atomic<std::size_t> Allocations{0}, Waits{0};
};
std::atomic<Heard*> gHeard{nullptr};
thread_local bool tInBlock = false;
thread_local std::size_t tAllocations = 0, tWaits = 0;

void BlockBegins()
{
    tInBlock = true;
    tAllocations = tlv_test::AllocationsInRenderScopes();
    tWaits = tlv_test::LongLockWaits();
    tlv_test::BeginRenderScope();
    tlv_test::WatchLockWaits(true);
}

void BlockEnds(const float* Samples, int32_t Frames, int32_t Channels)
{
    if (!tInBlock) return;
    tlv_test::WatchLockWaits(false);
    tlv_test::EndRenderScope();
    tInBlock = false;
    Heard* heard = gHeard;
    if (!heard) return;
    heard->Allocations += tlv_test::AllocationsInRenderScopes() - tAllocations;
    heard->Waits += tlv_test::LongLockWaits() - tWaits;
    float peak = 0;
    for (int32_t i = 0; Samples && i < Frames * Channels; ++i)
        peak = std::max(peak, std::abs(Samples[i]));
    const std::size_t at = heard->Blocks.load(std::memory_order_relaxed);
    if (at < Heard::kBlocks) heard->Peaks[at] = peak;
    heard->Blocks.store(at + 1, std::memory_order_release);
}

const engine::RenderWatch kWatch{&BlockBegins, &BlockEnds};

// ---- the studio's pieces as the test shapes them ----

// Calls the armed step while a load resolves the new song, the load's hold on. A new song is
// the untitled one, as the new-project dialog's first choice.
struct SteppedSequencer : TSequencer {
    SteppedSequencer()
    {
        OnNewProjectDialog = [](TSequencer&, std::string& Name) {
            Name = "fUntitled";
            return true;
        };
    }
    void AfterLoad() override
    {
        if (auto step = std::exchange(DuringLoad(), nullptr)) step();
        TSequencer::AfterLoad();
    }
    static std::function<void()>& DuringLoad()
    {
        static std::function<void()> step;
        return step;
    }
};

// A live keyboard on a project's MIDI destination, as its window's live input is: each message
// goes to the card at once, on the MIDI input's thread.
struct Keyboard {
    TSynth* Rack = nullptr;
    int32_t CardId = -1;
    static void Entry(TSPCallbackArg* Arg)
    {
        auto* self = static_cast<Keyboard*>(Arg->UserData);
        const auto* m = static_cast<const TSPMidiInMessage*>(Arg->Argument);
        TCardMidiEvent e;
        e.Kind = int16_t(m->Message & 0xF0);
        e.Number = int16_t(m->Message >> 8 & 0x7F);
        e.Value = int16_t(m->Message >> 16 & 0x7F);
        self->Rack->QueueLiveMidi(self->CardId, e, engine::kNoFrame);
    }
};

// A message from the MIDI input thread to every destination of the engine.
void SendFromInput(uint32_t Message)
{
    std::thread input([Message] {
        TSPMidiInMessage record{0, 0, Message, 0, 0};
        ApplicationEngineClient.Engine->FMidiDestinations.Run(&record);
    });
    input.join();
}

// A test instrument in the rack, wired to the master; its id.
int32_t AddInstrument(TSynth& Rack)
{
    if (!Rack.CreateCardWith(&MakeInstrument, kInstrumentFile, -1000, true, Rack.NextFreeCardId(), -1000)) return -1;
    TDSPPLuginX* card = Rack.LastAdded->Card();
    Rack.WireToMaster(*card);
    return card->PortNumber;
}

TDSPPLuginX* FindInstrument(TSynth& Rack)
{
    for (int32_t i = 0; i < Rack.Cards.Count(); ++i)
        if (TDSPPLuginX* c = Rack.Cards.RecordAt(i)->Card(); c && dynamic_cast<cards_test::TestInstrument*>(c))
            return c;
    return nullptr;
}

// The studio's engine on the null device, several projects open, the projects' pieces shaped.
class StudioEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\npcm.null { type null }\n");
        DataFolder = home.Path() + "/data/";
        ConfigFolder = DataFolder;
        fnd::ForceFolders(DataFolder + "Config/");
        AnotherInstanceRunning = false;
        SingleProjectMode = false;
        auto& h = app::Hooks();
        h.MakeSequencer = [] { return std::make_unique<SteppedSequencer>(); };
        h.MakeSynth = [] {
            auto rack = std::make_unique<TSynth>();
            rack->StoredCardFactory = &StoredCard;
            return rack;
        };
        ASSERT_EQ(AttachSoundEngine(&ApplicationEngineClient, nullptr), 0);
        attached = true;
    }
    void TearDown() override
    {
        SteppedSequencer::DuringLoad() = nullptr;
        list.reset();
        MirelProjects = nullptr;
        if (attached) DetachSoundEngine(&ApplicationEngineClient);
        ApplicationEngineClient = {};
        app::Hooks() = {};
        SingleProjectMode = true;
        DataFolder = savedData;
        ConfigFolder = savedConfig;
    }
    TMirelProject& Project(int32_t i) { return *static_cast<TMirelProject*>(list->Items(i)); }

    tlv_test::FakeHome home;
    // The engine on a device that discards what it is sent, no sound server started for it.
    tlv_test::ScopedEnv alsa{"ALSA_CONFIG_PATH", home.File("alsa.conf")}, noJack{"JACK_NO_START_SERVER", "1"};
    tlv_test::ScriptedUserInterface ui;
    std::string savedData = DataFolder, savedConfig = ConfigFolder;
    bool attached = false;
    std::unique_ptr<TMirelProjects> list;
};

class MultiProjectLoad : public StudioEngine, public ::testing::WithParamInterface<int32_t> {
protected:
    void TearDown() override
    {
        engine::SetRenderWatch(nullptr);
        gHeard = nullptr;
        StudioEngine::TearDown();
    }

    // A song whose rack holds a test instrument, written by a project of its own.
    std::string SongWithARack()
    {
        const std::string path = home.File("other.cmc");
        TMirelProjects writer;
        EXPECT_TRUE(writer.NewProject());
        auto& p = *static_cast<TMirelProject*>(writer.Items(0));
        EXPECT_GE(AddInstrument(*p.Synth()), 0);
        EXPECT_TRUE(p.Sequencer()->WriteProjectFile(path, true));
        p.Sequencer()->Modified = false;
        return path;
    }

    // Waits until a block after `from` is louder than `level`; false after a second.
    bool HeardAbove(std::size_t from, float level)
    {
        const auto until = std::chrono::steady_clock::now() + 1s;
        for (;;) {
            const std::size_t n = std::min(heard->Blocks.load(std::memory_order_acquire), Heard::kBlocks);
            for (std::size_t b = from; b < n; ++b)
                if (heard->Peaks[b] > level) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    std::size_t Block() const { return heard->Blocks.load(std::memory_order_acquire); }

    std::unique_ptr<Heard> heard = std::make_unique<Heard>();
};

TEST_P(MultiProjectLoad, OpeningOrImportingAnotherProjectLeavesThePlayingOnePlayingAndItsLiveNotesSounding)
{
    const int32_t rate = GetParam();
    const std::string songFile = SongWithARack();
    list = std::make_unique<TMirelProjects>();
    MirelProjects = list.get();

    // Project A, its song already loaded, plays a held note at half velocity and takes live notes.
    ASSERT_TRUE(list->NewProject());
    TMirelProject& a = Project(0);
    ASSERT_TRUE(a.Synth()->UpdateSampleRate(rate));
    const int32_t cardA = AddInstrument(*a.Synth());
    ASSERT_GE(cardA, 0);
    ASSERT_TRUE(a.Sequencer()->Tracks().AddPluginTrack(&a.Synth()->LastAdded->View, 0, "Lead", ttSynth, 0));
    Keyboard keysA{a.Synth(), cardA};
    const int32_t destination = SEAddMidiDestination(a.EngineClient(), &Keyboard::Entry, &keysA);
    ASSERT_GT(destination, 0);
    gHeard = heard.get();
    engine::SetRenderWatch(&kWatch);
    a.Synth()->RegisterAudioCallback();
    ASSERT_TRUE(a.Transport()->Play());
    // A key held at half velocity all through.
    std::this_thread::sleep_for(100ms);
    SendFromInput(0x90u | 69u << 8 | 64u << 16);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(a.IsPlaying());
    // The held note's level on the device, once it settled.
    const std::size_t settled = Block();
    ASSERT_GT(settled, 100u) << "the engine renders no blocks";
    float level = 0;
    for (std::size_t b = settled - 50; b < settled; ++b)
        level = std::max(level, heard->Peaks[b]);
    ASSERT_GT(level, 0.01f) << "project A is not heard";
    const int64_t missedA = a.Synth()->MissedLiveBlocks.load();

    // B is opened, then C imported, each into a project of its own; while each load holds its
    // song, a live note goes to A and must be heard.
    bool heardDuringLoad = false;
    std::size_t loadFrom = 0, loadTo = 0;
    const auto liveNoteToA = [&] {
        loadFrom = Block();
        SendFromInput(0x90u | 81u << 8 | 127u << 16);
        heardDuringLoad = HeardAbove(loadFrom, 1.6f * level);
        SendFromInput(0x80u | 81u << 8);
        std::this_thread::sleep_for(50ms);
        loadTo = Block();
    };
    const std::string midiFile = home.File("other.mid");
    tlv_test::WriteFileBytes(midiFile, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                                        12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0});
    const struct {
        const char* Way;
        std::function<bool()> Load;
    } ways[] = {{"File > Open", [&] { return list->OpenProject(songFile); }},
                {"File > Import MIDI", [&] { return list->ImportMidiProject(midiFile); }}};
    const std::size_t openFrom = Block();
    std::size_t openTo = openFrom;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        heardDuringLoad = false;
        loadFrom = loadTo = 0;
        const int32_t before = list->Count();
        SteppedSequencer::DuringLoad() = liveNoteToA;
        ASSERT_TRUE(way.Load());
        openTo = Block();
        ASSERT_EQ(list->Count(), before + 1);
        EXPECT_GT(loadTo, loadFrom) << "the load never reached its song's resolution";
        EXPECT_TRUE(heardDuringLoad) << "a live note to project A during the other's load was not heard";
        std::this_thread::sleep_for(100ms);
    }

    const std::size_t loadsEnd = std::min(Block(), Heard::kBlocks);

    // B's song sounds: its rack, as its window registers it, plays a live note on its card.
    TMirelProject& b = Project(1);
    TDSPPLuginX* instrumentB = FindInstrument(*b.Synth());
    ASSERT_TRUE(instrumentB) << "B's song has lost its card";
    b.Synth()->RegisterAudioCallback();
    std::this_thread::sleep_for(50ms);
    const std::size_t bFrom = Block();
    ASSERT_TRUE(b.Synth()->QueueLiveMidi(instrumentB->PortNumber, [] {
        TCardMidiEvent on;
        on.Kind = 144, on.Number = 72, on.Value = 127;
        return on;
    }(), engine::kNoFrame));
    EXPECT_TRUE(HeardAbove(bFrom, 1.6f * level)) << "B's song is not heard once open";
    engine::SetRenderWatch(nullptr);
    b.Synth()->UnregisterAudioCallback();
    a.Synth()->UnregisterAudioCallback();
    a.Transport()->Stop();
    SERemoveMidiDestination(a.EngineClient(), destination);

    // A's held note is on the device in every block from before the loads to after them: no
    // hole, no fade (a sine of 1 kHz peaks near its level in every block of a millisecond).
    std::size_t quiet = 0, firstQuiet = 0;
    for (std::size_t blk = settled; blk < loadsEnd; ++blk)
        if (heard->Peaks[blk] < 0.8f * level && quiet++ == 0) firstQuiet = blk;
    EXPECT_EQ(quiet, 0u) << "blocks of project A faded or silent, the first " << firstQuiet - openFrom
                         << " blocks after the first load began (the loads took " << openTo - openFrom << " blocks)";
    EXPECT_EQ(a.Synth()->MissedLiveBlocks.load() - missedA, 0) << "blocks A's rack faded out";
    EXPECT_EQ(heard->Allocations.load(), 0u) << "allocations on the audio thread";
    EXPECT_EQ(heard->Waits.load(), 0u) << "waits for a lock over 100 microseconds on the audio thread";
}

INSTANTIATE_TEST_SUITE_P(Rates, MultiProjectLoad, ::testing::Values(44100, 48000, 96000),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return std::to_string(info.param); });

// The program's own making of projects gives each, with several open, a client of its own that the
// song, rack and sampler share and the engine knows; with one project, the studio's.
TEST_F(StudioEngine, EachOfSeveralProjectsHasAClientOfItsOwnAndASingleProjectTheStudios)
{
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "one project" : "several projects");
        SingleProjectMode = single;
        {
            TMirelProjects projects;
            ASSERT_TRUE(projects.NewProject());
            ASSERT_TRUE(projects.NewProject());
            auto& a = *static_cast<TMirelProject*>(projects.Items(0));
            auto& b = *static_cast<TMirelProject*>(projects.Items(1));
            for (TMirelProject* p : {&a, &b}) {
                EXPECT_EQ(p->Sequencer()->EngineClient, p->EngineClient());
                EXPECT_EQ(p->Synth()->EngineClient, p->EngineClient());
                EXPECT_EQ(p->Sampler()->EngineClient, p->EngineClient());
                EXPECT_EQ(p->EngineClient()->Engine, ApplicationEngineClient.Engine);
            }
            if (single) {
                EXPECT_EQ(a.EngineClient(), &ApplicationEngineClient);
                EXPECT_EQ(b.EngineClient(), &ApplicationEngineClient);
            } else {
                EXPECT_NE(a.EngineClient(), &ApplicationEngineClient);
                EXPECT_NE(a.EngineClient(), b.EngineClient());
                EXPECT_NE(a.EngineClient()->Id, b.EngineClient()->Id);
                EXPECT_EQ(ApplicationEngineClient.Engine->FClientCount, 3);
            }
        }
        EXPECT_EQ(ApplicationEngineClient.Engine->FClientCount, 1) << "a freed project left its client behind";
    }
}

} // namespace
