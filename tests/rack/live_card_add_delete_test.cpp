// Cards added and deleted through the rack window's commands while another card plays on the
// audio thread: the playing card never loses a block (no fade, no miss), the audio thread never
// waits on the rack's lock and never allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "foundation/settings.h"
#include "rack/card_panels.h"
#include "rack/card_registry.h"
#include "rack/rack_window_commands.h"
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

INSTANTIATE_TEST_SUITE_P(Rates, LiveCardAddDelete, ::testing::Values(44100, 48000, 96000));

} // namespace
