// A rack file loaded while the rack plays on the audio thread: the engine is never held off,
// the old rack plays every block until the swap, the new rack fades in there and sounds after
// it, live MIDI sent through the load reaches one rack or the other, and a block neither waits
// on the window thread nor allocates. The rack holds built-in cards, Debian's VST 2 plug-ins and
// a card from a card library, each playing in the old rack while its new copy is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../plugins/support/vst_fixtures.h"
#include "cards/pam/pam_family.h"
#include "foundation/settings.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_info_cache.h"
#include "rack/card_panels.h"
#include "rack/card_registry.h"
#include "sanitized_build.h"
#include "soundengine/live_midi_clock.h"
#include "support/live_engine.h"
#include "support/live_play.h"
#include "support/rack_file_cards.h"
#include "support/sounding_instrument.h"
#include "require_tools.h"
#include "test_files.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

// Note-ons that reached any instrument of either rack.
std::atomic<int64_t> gNotesHeard{0};

class CountingInstrument : public cards_test::TestInstrument {
public:
    // Every note-off of a slow (sanitized) load is recorded without a block allocating.
    CountingInstrument() { NoteOffs.reserve(size_t(1) << 16); }
    void NoteOn(const TCardMidiEvent& Event) override
    {
        gNotesHeard.fetch_add(1, std::memory_order_relaxed);
        TestInstrument::NoteOn(Event);
    }
};
TDSPPLuginX** MakeCounting() { return (new CountingInstrument)->GetHandle(); }

// A library card whose state read holds its lock for a while, as a card that makes its tables
// there does: only a card the rack has not taken in yet may do that while the rack plays.
class SlowStateCard : public cards_test::TestEffect {
public:
    bool ReadSettings(TStream& Stream) override
    {
        const cards::PluginLock lock(*this);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return TestEffect::ReadSettings(Stream);
    }
};
void* MakeSlowState() { return (new SlowStateCard)->GetHandle(); }

// Debian's plug-ins, an effect and a synth, loaded through the host as a user's rack holds them.
constexpr const char* kPlugins[] = {"/usr/lib/vst/MVerb-vst.so", "/usr/lib/vst/Kars-vst.so"};

// Heavy built-in cards: a sampler with a bank, a design card, Universal, a built-in synth.
constexpr const char* kHeavyCards[] = {"ZRPSAMPLERCARDLIB.DLL", "SPSCDESIGN1LIB.DLL", "SPUNIVERSALLIBXCV.DLL",
                                       "SPKESTREL2CVV1LIB.DLL"};

TCardMidiEvent Note(bool On, int16_t Key) { return {int16_t(On ? 144 : 128), Key, int16_t(On ? 100 : 0), 0}; }

class LiveRackLoad : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        static_assert(std::string_view(kHeavyCards[2]) == pam::kUniversalLibraryName);
        for (const char* plugin : kPlugins)
            TLV_NEED(cards_test::Have(plugin), std::string(plugin) + " (dpf-plugins-vst)");
        ASSERT_TRUE(library.Get<void (*)(void* (*)())>("fixture_set_card_factory"));
        library.Get<void (*)(void* (*)())>("fixture_set_card_factory")(&MakeSlowState);
        OpenGlobalConfig(dir.File("settings.ini"));
        InitSignalBlocks();
        f.Rack->StoredCardFactory = [](const std::string& Name) -> rack::CardFactory {
            return rack::SameNameIgnoringCase(rack::FileNamePart(Name), kInstrumentName) ? &MakeCounting : nullptr;
        };
        f.Rack->ApplySampleRate(GetParam(), GetParam());
        panels.Area.ScrollRange = [] { return KRect{0, 0, 3000, 3000}; };
        f.Rack->NewRack();
        for (const char* library : kHeavyCards)
            ASSERT_TRUE(f.Rack->CreateCard(library, -1000, true, f.Rack->NextFreeCardId(), -1000)) << library;
        for (const char* plugin : kPlugins) {
            ASSERT_TRUE(f.Rack->CreateCard(plugin, -1000, true, f.Rack->NextFreeCardId(), -1000)) << plugin;
            ASSERT_NE(dynamic_cast<TVSTPluginMaster*>(f.Rack->LastAdded->Card()), nullptr) << plugin;
        }
        ASSERT_TRUE(f.Rack->CreateCard(libraryFile, -1000, true, f.Rack->NextFreeCardId(), -1000));
        ASSERT_NE(dynamic_cast<SlowStateCard*>(f.Rack->LastAdded->Card()), nullptr);
        ASSERT_TRUE(
            f.Rack->CreateCardWith(&MakeCounting, kInstrumentName, -1000, false, f.Rack->NextFreeCardId(), -1000));
        instrumentId = f.Rack->LastAdded->Card()->PortNumber;
        f.Wire(*f.Rack->LastAdded->Card(), *f.Rack->Master);
        ASSERT_TRUE(f.Rack->SaveRackFile(file));
        // The rack that plays is one loaded before from the same file; its instrument holds a note.
        ASSERT_TRUE(f.Rack->OpenRackFile(file));
        HoldNote(Instrument());
        engine = std::make_unique<LiveEngine>(*f.Rack);
    }
    void TearDown() override
    {
        engine.reset();
        if (library.Get<void (*)(void* (*)())>("fixture_set_card_factory"))
            library.Get<void (*)(void* (*)())>("fixture_set_card_factory")(nullptr);
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    cards_test::TestInstrument& Instrument()
    {
        return *static_cast<cards_test::TestInstrument*>(f.Rack->GetCardById(instrumentId));
    }

    tlv_test::TempDir dir;
    // The plug-ins' probe with an information folder of this test's own.
    cards_test::ProbeInFolder probe{dir.File("info")};
    const std::string libraryFile = cards_test::Fixture("card");
    cards_test::FixtureHooks library{libraryFile};
    const std::string file = dir.File("live.dsc");
    RackFixture f;
    rack::CardPanels panels{*f.Rack};
    int32_t instrumentId = -1;
    std::unique_ptr<LiveEngine> engine;
};

TEST_P(LiveRackLoad, LoadingARackWhilePlayingHoldsNothingAndOnlyTheSwapIsHeard)
{
    TSynth& rack = *f.Rack;
    const int32_t cards = rack.Cards.Count();
    const int64_t missedBefore = rack.MissedLiveBlocks.load(), swapsBefore = rack.SwapFadedBlocks.load();
    const int64_t rebuildsBefore = rack.RoutingRebuilds;
    LivePlay play(*engine);
    // A live keyboard plays legato through the load, below the held note, so that one note or
    // another sounds in whichever rack plays; its last note stays held.
    gNotesHeard = 0;
    std::atomic<bool> loading{true};
    std::atomic<int64_t> sent{0};
    // Blocks the keyboard's thread fell behind its pace (a loaded machine may stall it): the new
    // rack then waits that much longer for its first note.
    int keyboardLate = 0;
    std::thread keys([&] {
        const auto send = [&](bool On, int16_t Key) {
            if (rack.QueueLiveMidi(instrumentId, Note(On, Key), engine::kNoFrame) && On) ++sent;
        };
        int lastOn = play.Blocks();
        for (int16_t key = 40; loading.load(); key = int16_t(key == 60 ? 40 : key + 1)) {
            send(true, key);
            const int now = play.Blocks();
            keyboardLate = std::max(keyboardLate, now - lastOn - 1);
            lastOn = now;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            send(false, int16_t(key == 40 ? 60 : key - 1));
        }
        send(true, 69);
    });
    play.Await(10);
    const bool opened = rack.OpenRackFile(file);
    loading = false;
    keys.join();
    play.Await(30);
    play.Stop();

    ASSERT_TRUE(opened);
    EXPECT_EQ(LiveEngine::Holds(), 0) << "the engine was held off for the load";
    EXPECT_EQ(rack.SwapFadedBlocks.load() - swapsBefore, 1) << "the new rack came in without its fade";
    EXPECT_EQ(rack.RoutingRebuilds - rebuildsBefore, 1) << "the routing was rebuilt more than once";
    int64_t quiet = 0;
    for (int b = 0; b < play.Blocks() - 10; ++b)
        if (play.Peak(b) < 1e-3f) ++quiet;
    const int64_t missed = rack.MissedLiveBlocks.load() - missedBefore;
    // At the swap the new instrument may wait a block for its next note.
    EXPECT_LE(quiet, missed + 1 + keyboardLate)
        << "the rack went quiet in " << quiet << " of " << play.Blocks() << " blocks (the keyboard " << keyboardLate
        << " blocks late)";
    // A sanitizer slows the swap under the lock past the block's try for it.
    if (!kSanitized) {
        EXPECT_LE(missed, 1) << "blocks faded while the rack was loaded, not only at the swap";
        EXPECT_EQ(play.LongWaits, 0u);
    }
    EXPECT_EQ(play.Allocations, 0u);
    EXPECT_EQ(play.OtherLocks, 0u);
    EXPECT_EQ(gNotesHeard.load(), sent.load()) << "live notes sent through the load were dropped";
    float last = 0;
    for (int b = play.Blocks() - 10; b < play.Blocks(); ++b)
        last = std::max(last, play.Peak(b));
    EXPECT_GT(last, 0.01f) << "the new rack does not sound";
    // The load did what it always did: the file's cards under their ids, wired as stored.
    ASSERT_EQ(rack.Cards.Count(), cards);
    EXPECT_TRUE(rack.MissingCards().empty());
    int32_t plugins = 0;
    for (int32_t i = 0; i < rack.Cards.Count(); ++i)
        if (const auto* vst = dynamic_cast<const TVSTPluginMaster*>(rack.Cards.CardAt(i)); vst && vst->Host->Loaded)
            ++plugins;
    EXPECT_EQ(plugins, int32_t(std::size(kPlugins)));
    EXPECT_TRUE(Instrument().ProducedSignal);
    EXPECT_NE(panels.PanelOf(instrumentId), nullptr);
    EXPECT_TRUE(rack.Master->HasInputConnectionFrom(&Instrument(), 0, int16_t(instrumentId), false));
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveRackLoad, ::testing::Values(44100, 48000, 96000));

} // namespace
