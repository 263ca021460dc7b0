// Cards added and deleted through the rack window's commands while another card plays on the
// audio thread: the playing card never loses a block (no fade, no miss), the audio thread never
// waits on the rack's lock and never allocates, and the window holds the lock only for what
// blocks read.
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
#include "lock_probe.h"
#include "rack/card_panels.h"
#include "rack/card_registry.h"
#include "rack/rack_window_commands.h"
#include "rack/send_targets.h"
#include "sanitized_build.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

class LiveCardAddDelete : public LivePlayingRack {
protected:
    void BeforeRack() override
    {
        IniWriteBool(rack::kSynthSection, "CONFIRMPLUGDELETE", false);
        panels.Area.ScrollRange = [] { return KRect{0, 0, 3000, 3000}; };
    }

    rack::CardPanels panels{*f.Rack};
    rack::RackWindowCommands commands{*f.Rack};
};

// Heavy built-in cards: a sampler with a bank, a design card, Universal.
constexpr const char* kHeavyCards[] = {"ZRPSAMPLERCARDLIB.DLL", "SPKESTREL2CVV1LIB.DLL", "SPSCDESIGN1LIB.DLL",
                                       "SPUNIVERSALLIBXCV.DLL"};

TEST_P(LiveCardAddDelete, AddingAndDeletingACardWhilePlayingLeavesTheOtherCardPlaying)
{
    static_assert(std::string_view(kHeavyCards[3]) == pam::kUniversalLibraryName);
    for (const char* library : kHeavyCards) {
        SCOPED_TRACE(library);
        // A busy machine may stop the window thread inside a short step under the lock, and a
        // block then misses it; a step that holds the lock too long misses in every try. Waits
        // and allocations count in every try.
        Heard added, deleted;
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            int32_t id = -1;
            added = HearWhile([&] {
                id = f.Rack->NextFreeCardId();
                commands.RememberPlacement(100, 100, 0, 0);
                ASSERT_TRUE(commands.AddCardByLibrary(library));
            });
            ASSERT_NE(f.Rack->GetCardById(id), nullptr);
            EXPECT_NE(panels.PanelOf(id), nullptr) << "the window's add made no panel";
            EXPECT_EQ(added.Waits, 0u);
            EXPECT_EQ(added.Allocations, 0u);

            deleted = HearWhile([&] { ASSERT_TRUE(commands.DeleteCard(id)); });
            EXPECT_EQ(f.Rack->GetCardById(id), nullptr);
            EXPECT_EQ(panels.PanelOf(id), nullptr);
            EXPECT_EQ(deleted.Waits, 0u);
            EXPECT_EQ(deleted.Allocations, 0u);
            if (added.Missed == 0 && added.Silent == 0 && deleted.Missed == 0 && deleted.Silent == 0) break;
        }
        // A sanitizer slows the step under the lock past the block's try for it.
        if (!kSanitized) {
            EXPECT_EQ(added.Missed, 0) << "blocks faded while the card was added";
            EXPECT_EQ(added.Silent, 0u) << "of " << added.Blocks << " blocks";
        }
        // A sanitizer slows the step under the lock past the block's try for it, by a block at
        // most: the card's teardown, its voices above all, runs after the lock.
        if (!kSanitized) {
            EXPECT_EQ(deleted.Missed, 0) << "blocks faded while the card was deleted";
            EXPECT_EQ(deleted.Silent, 0u) << "of " << deleted.Blocks << " blocks";
        } else {
            EXPECT_LE(deleted.Missed, 1) << "blocks faded while the card was deleted";
        }
    }
}

// Each publish of the senders' targets, and those made while the window held the rack's lock:
// another thread finds it taken in every one of a few tries, which the blocks' short takes
// cannot all fill.
std::atomic<int> gPublished{0}, gPublishedLocked{0};

void ProbePublish()
{
    ++gPublished;
    for (int i = 0; i < 50; ++i) {
        if (tlv_test::GlobalSectionFreeElsewhere()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ++gPublishedLocked;
}

struct PublishProbe {
    PublishProbe()
    {
        gPublished = 0;
        gPublishedLocked = 0;
        rack::SendTargetsCell::OnPublish = ProbePublish;
    }
    ~PublishProbe() { rack::SendTargetsCell::OnPublish = nullptr; }
};

// Whether the senders' targets and the channel map hold the card: every card starts on channel 1.
bool SendersReach(TSynth& Rack, int32_t Id)
{
    const rack::SendTargetsCell::Reader targets(Rack.SendTo);
    TDSPPLuginX* card = targets->CardById(Id);
    const auto& mapped = Rack.ChannelMap[0];
    const auto& channel = targets->Channels[0];
    const bool inMap = std::find(mapped.begin(), mapped.end(), Id) != mapped.end();
    const bool onChannel = card && std::find(channel.begin(), channel.end(), card) != channel.end();
    EXPECT_EQ(inMap, onChannel) << "the channel map and the senders' targets disagree";
    return card && onChannel;
}

// Only the wires and the tracks' cards, which blocks read, change under the lock: the channel map
// and the senders' targets, which no block reads, are rebuilt after it, the card still alive.
TEST_P(LiveCardAddDelete, AddingAndDeletingACardRebuildsTheSendersTargetsWithTheLockFree)
{
    for (const char* library : kHeavyCards) {
        SCOPED_TRACE(library);
        int32_t id = -1;
        const PublishProbe probe;
        const Heard added = HearWhile([&] {
            id = f.Rack->NextFreeCardId();
            commands.RememberPlacement(100, 100, 0, 0);
            ASSERT_TRUE(commands.AddCardByLibrary(library));
        });
        EXPECT_TRUE(SendersReach(*f.Rack, id));
        EXPECT_GT(gPublished.load(), 0);
        EXPECT_EQ(gPublishedLocked.load(), 0) << "the window held the lock while it published an added card";
        EXPECT_EQ(added.Waits, 0u);
        EXPECT_EQ(added.Allocations, 0u);

        gPublished = 0;
        const Heard deleted = HearWhile([&] { ASSERT_TRUE(commands.DeleteCard(id)); });
        EXPECT_EQ(f.Rack->GetCardById(id), nullptr);
        EXPECT_FALSE(SendersReach(*f.Rack, id));
        EXPECT_TRUE(SendersReach(*f.Rack, playing->PortNumber)) << "the card that plays on left the senders";
        EXPECT_GT(gPublished.load(), 0);
        EXPECT_EQ(gPublishedLocked.load(), 0) << "the window held the lock while it published a deleted card";
        EXPECT_EQ(deleted.Waits, 0u);
        EXPECT_EQ(deleted.Allocations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveCardAddDelete, ::testing::Values(44100, 48000, 96000));

} // namespace
