// The per-card overload guard as the rack runs it: after every block the rack lets each card
// check its block's time against the limit its CPU guard set from the application's settings.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/application.h"
#include "plugins/dsp_plugin_x.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Counts the overloads its checks find.
class CountingInstrument : public cards_test::TestInstrument {
public:
    void HandleOverload() override
    {
        ++Overloads;
        TestInstrument::HandleOverload();
    }
    void CheckLoad() override
    {
        ++Checks;
        TestInstrument::CheckLoad();
    }
    int Overloads = 0, Checks = 0;
};
TDSPPLuginX** MakeCounting() { return (new CountingInstrument)->GetHandle(); }

struct RestoreLimit {
    ~RestoreLimit() { cards::BlockLoadLimit = INT64_MAX; }
};

TEST(CardLoadGuard, TheRackChecksEveryBlockOfEachCard)
{
    RestoreLimit restore;
    RackFixture f;
    auto* card = static_cast<CountingInstrument*>(f.Add(&MakeCounting, false)->Card());
    f.Wire(*card, *f.Rack->Master);
    // Every block over the limit: the card's count passes its limit, which the rack's
    // settings gave it, after one block more.
    cards::BlockLoadLimit = -1;
    const int32_t limit = card->OverloadLimit;
    ASSERT_GT(limit, 0);
    f.Render(limit, 88);
    EXPECT_EQ(card->Checks, limit) << "one check a block";
    EXPECT_EQ(card->Overloads, 0);
    f.Render(1, 88);
    EXPECT_EQ(card->Overloads, 1);
    cards::BlockLoadLimit = INT64_MAX;
    f.Render(2 * limit + 2, 88);
    EXPECT_EQ(card->Overloads, 1);
}

// One set of defaults, the application's, and its changes take effect without a restart.
TEST(CardLoadGuard, TheLimitFollowsTheApplicationsSettings)
{
    RestoreLimit restore;
    constexpr int64_t kNsPerPercentOfAMillisecond = 10'000;
    TCustomMirelApplication* const saved = TheApplication;
    {
        // Without an application (a rack on its own) the stored settings count, with the
        // same defaults.
        TheApplication = nullptr;
        RackFixture f;
        EXPECT_EQ(cards::BlockLoadLimit.load(), 90 * kNsPerPercentOfAMillisecond);
    }
    TCustomMirelApplication application;
    TheApplication = &application;
    RackFixture f;
    EXPECT_EQ(cards::BlockLoadLimit.load(), 90 * kNsPerPercentOfAMillisecond);
    struct Case {
        int32_t percent;
        bool enabled;
        int64_t limit;
    };
    const Case cases[] = {{50, true, 50 * kNsPerPercentOfAMillisecond}, {100, true, 100 * kNsPerPercentOfAMillisecond},
                          {50, false, INT64_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% " << c.enabled);
        application.SetCPUOverloadPercent(c.percent);
        application.Settings.CPUGuardEnabled = c.enabled;
        // What the options dialog's OK makes the rack do.
        f.Rack->RefreshActiveCard();
        EXPECT_EQ(cards::BlockLoadLimit.load(), c.limit);
    }
    TheApplication = saved;
}

} // namespace
