// Cards added and deleted through the rack window's commands while another card plays on the
// audio thread: the playing card never loses a block (no fade, no miss), the audio thread never
// waits on the rack's lock and never allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cards/pam/pam_family.h"
#include "foundation/settings.h"
#include "lock_scope.h"
#include "rack/card_panels.h"
#include "rack/card_registry.h"
#include "rack/rack_window_commands.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

// What the audio thread met while the window thread worked.
struct Heard {
    size_t Blocks = 0, Silent = 0, Allocations = 0, Waits = 0;
    int64_t Missed = 0;
};

class LiveCardAddDelete : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        IniWriteBool(rack::kSynthSection, "CONFIRMPLUGDELETE", false);
        InitSignalBlocks();
        f.Rack->ApplySampleRate(GetParam(), GetParam());
        panels.Area.ScrollRange = [] { return KRect{0, 0, 3000, 3000}; };
        f.Rack->NewRack();
        playing = static_cast<cards_test::TestInstrument*>(f.Add(&MakeInstrument)->Card());
        f.Wire(*playing, *f.Rack->Master);
        HoldNote(*playing);
        engine = std::make_unique<LiveEngine>(*f.Rack);
    }
    void TearDown() override
    {
        engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }

    // Blocks on a thread of their own, at about an engine's pace, while Change runs.
    Heard HearWhile(const std::function<void()>& Change)
    {
        Heard h;
        std::atomic<bool> stop{false};
        std::atomic<size_t> blocks{0}, silent{0}, allocations{0}, waits{0};
        const int64_t missed = f.Rack->MissedLiveBlocks.load();
        std::thread audio([&] {
            std::vector<float> out = engine->NewBlock();
            tlv_test::WatchLockWaits(true);
            while (!stop.load()) {
                const size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
                tlv_test::BeginRenderScope();
                engine->Render(out);
                tlv_test::EndRenderScope();
                allocations += tlv_test::AllocationsInRenderScopes() - a;
                waits += tlv_test::LongLockWaits() - w;
                if (!playing->ProducedSignal) ++silent;
                ++blocks;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            tlv_test::WatchLockWaits(false);
        });
        const auto waitBlocks = [&](size_t Count) {
            const size_t until = blocks.load() + Count;
            while (blocks.load() < until)
                std::this_thread::yield();
        };
        waitBlocks(5);
        Change();
        waitBlocks(5);
        stop = true;
        audio.join();
        h.Blocks = blocks.load();
        h.Silent = silent.load();
        h.Allocations = allocations.load();
        h.Waits = waits.load();
        h.Missed = f.Rack->MissedLiveBlocks.load() - missed;
        return h;
    }

    tlv_test::TempDir dir;
    RackFixture f;
    rack::CardPanels panels{*f.Rack};
    rack::RackWindowCommands commands{*f.Rack};
    cards_test::TestInstrument* playing = nullptr;
    std::unique_ptr<LiveEngine> engine;
};

// Heavy built-in cards: a sampler with a bank, a design card, Universal.
constexpr const char* kHeavyCards[] = {"ZRPSAMPLERCARDLIB.DLL", "SPKESTREL2CVV1LIB.DLL", "SPSCDESIGN1LIB.DLL",
                                       "SPUNIVERSALLIBXCV.DLL"};

TEST_P(LiveCardAddDelete, AddingAndDeletingACardWhilePlayingLeavesTheOtherCardPlaying)
{
    static_assert(std::string_view(kHeavyCards[3]) == pam::kUniversalLibraryName);
    for (const char* library : kHeavyCards) {
        SCOPED_TRACE(library);
        int32_t id = -1;
        const Heard added = HearWhile([&] {
            id = f.Rack->NextFreeCardId();
            commands.RememberPlacement(100, 100, 0, 0);
            ASSERT_TRUE(commands.AddCardByLibrary(library));
        });
        ASSERT_NE(f.Rack->GetCardById(id), nullptr);
        EXPECT_NE(panels.PanelOf(id), nullptr) << "the window's add made no panel";
        // A sanitizer slows the step under the lock past the block's try for it.
        if (!kSanitized) {
            EXPECT_EQ(added.Missed, 0) << "blocks faded while the card was added";
            EXPECT_EQ(added.Silent, 0u) << "of " << added.Blocks << " blocks";
        }
        EXPECT_EQ(added.Waits, 0u);
        EXPECT_EQ(added.Allocations, 0u);

        const Heard deleted = HearWhile([&] { ASSERT_TRUE(commands.DeleteCard(id)); });
        EXPECT_EQ(f.Rack->GetCardById(id), nullptr);
        EXPECT_EQ(panels.PanelOf(id), nullptr);
        // A sanitizer slows the step under the lock past the block's try for it.
        if (!kSanitized) {
            EXPECT_EQ(deleted.Missed, 0) << "blocks faded while the card was deleted";
            EXPECT_EQ(deleted.Silent, 0u) << "of " << deleted.Blocks << " blocks";
        }
        EXPECT_EQ(deleted.Waits, 0u);
        EXPECT_EQ(deleted.Allocations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveCardAddDelete, ::testing::Values(44100, 48000, 96000));

} // namespace
