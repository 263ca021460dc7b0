/*
 * Checks the parameter descriptors: the builders that fill them, and the manager that lets cards
 * of the same type share one array. The manager finds an array by the card's descriptor key and
 * counts its users, and the last release removes the entry. Asking for another parameter count
 * under the same key creates a new array, while holders of the old one keep it unchanged. The
 * global manager is shared by all cards in the program, so tests with cards look at the count for
 * their own key, and the others use a manager of their own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plugins/param_info.h"
#include "support/test_card.h"

using cards_test::TestCard;

TEST(ParamInfo, BuildersComputeRangesDefaultsAndStep)
{
    struct Case {
        const char* what;
        int builder; // 0 plain, 1 step, 2 real
        int32_t def, min, max;
        float realMin, realMax, step;
        float expectedDefault, expectedStep;
    };
    // The default is stored as a position from 0 to 1 in the range. For the negative range that is
    // (1000 + 1502) / 3004. The real builder measures it in the real range and not in the integer
    // one: (1000 - 10) / (20010 - 10) = 990 / 20000.
    const Case cases[] = {
        {"level 0..127", 0, 90, 0, 127, 0, 0, 0, 90.0f / 127.0f, 1.0f},
        {"negative range", 0, 1000, -1502, 1502, 0, 0, 0, 2502.0f / 3004.0f, 1.0f},
        {"step only differs", 1, 90, 0, 127, 0, 0, 0.25f, 90.0f / 127.0f, 0.25f},
        {"real range apart from the integer one", 2, 1000, 10, 16384, 10.0f, 20010.0f, 2.0f, 990.0f / 20000.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TParamInfo d;
        // The value 7 is set beforehand to show that a builder does not reset the whole
        // descriptor; a reused one keeps its control settings.
        d.ControlKind = 7; // builders leave fields they do not name
        if (c.builder == 0) InitParamInfo(10, d, "Name", 1, c.def, c.min, c.max, "Hint");
        if (c.builder == 1) InitParamInfoStep(10, d, "Name", 1, c.def, c.min, c.max, c.step, "Hint");
        if (c.builder == 2)
            InitParamInfoReal(10, d, "Name", 1, c.def, c.min, c.max, c.realMin, c.realMax, c.step, 4, "Hint");
        EXPECT_EQ(d.IntMin, c.min);
        EXPECT_EQ(d.IntMax, c.max);
        EXPECT_FLOAT_EQ(d.Min, c.builder == 2 ? c.realMin : float(c.min));
        EXPECT_FLOAT_EQ(d.Max, c.builder == 2 ? c.realMax : float(c.max));
        EXPECT_FLOAT_EQ(d.DefaultValue, c.expectedDefault);
        EXPECT_FLOAT_EQ(d.Step, c.expectedStep);
        EXPECT_EQ(d.LegacyConversion, c.builder == 2 ? 4 : 0);
        EXPECT_EQ(d.ControlKind, 7);
    }
}

TEST(ParamInfo, TextsAreCutToTheirFields)
{
    TParamInfo d;
    // Each text is one character longer than its field holds: 24 for the name, 96 for the hint and
    // 32 for the label.
    InitParamInfo(10, d, std::string(25, 'n'), 0, 0, 0, 1, std::string(97, 'h'));
    SetParamControl(d, 1, 2, 3, 4, 5, std::string(33, 'l'), 2);
    EXPECT_EQ(d.Name, std::string(24, 'n'));
    EXPECT_EQ(d.Hint, std::string(96, 'h'));
    EXPECT_EQ(d.ControlLabel, std::string(32, 'l'));
    EXPECT_EQ(d.ControlLeft, 3);
    EXPECT_EQ(d.ControlTop, 4);
    EXPECT_EQ(d.ControlPanel, 2);
}

TEST(ParamInfo, UniqueIdPacksTheFirstCharacterHighest)
{
    TestCard card;
    EXPECT_EQ(std::string(card.UniqueIDChars, 4), "sTkS");
    // The characters s, T, k and S are 0x73, 0x54, 0x6B and 0x53, with the first in the top byte.
    // The cast avoids comparing a signed value with an unsigned one.
    EXPECT_EQ(uint32_t(card.UniqueID), 0x73546B53u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the key and allows more text after it.
    EXPECT_EQ(card.DescriptorKey.rfind("abcdeTest Card" + std::to_string(card.UniqueID), 0), 0u);
}

TEST(ParamInfo, CardsOfOneTypeShareOneArrayTheLastFreesIt)
{
    auto& manager = ParamsInfoManager();
    std::string key;
    {
        // Held by pointer so that the first card can be destroyed while the second still uses the
        // array.
        auto first = std::make_unique<TestCard>();
        first->Initialize();
        // Copied, because the key is needed after both cards are gone.
        key = first->DescriptorKey;
        first->ParamInfo(cards_test::kDepth).Randomizable = 0; // a card's own change after the builders
        TestCard second;
        second.Initialize();
        EXPECT_EQ(first->ParamInfos.get(), second.ParamInfos.get());
        EXPECT_EQ(manager.UseCount(key), 2);
        // Running the builders again for the second card would have lost the first card's change.
        // It also means that a change made through one card shows in all cards sharing the array.
        EXPECT_EQ(second.ParamInfo(cards_test::kDepth).Randomizable, 0); // not declared again
        first.reset();
        EXPECT_EQ(manager.UseCount(key), 1);
        EXPECT_EQ(second.ParamInfo(cards_test::kLevel).Name, "Level");
    }
    EXPECT_EQ(manager.IndexOf(key), -1);
}

TEST(ParamInfo, ManagerKeepsLongKeysWholeAndResizesOnAnotherCount)
{
    TParamsInfoManager manager;
    // The keys differ only in character 201, so any shortening of keys would merge the two
    // entries.
    const std::string a(200, 'k'), b = a + "x";
    auto infos = manager.Acquire(a, 3, true);
    manager.Acquire(b, 5, true);
    EXPECT_EQ(manager.Count(), 2);
    infos->Items[2].Name = "kept";
    auto resized = manager.Acquire(a, 7, true);
    EXPECT_EQ(resized->Items.size(), 7u);
    EXPECT_EQ(resized->Items[2].Name, "kept"); // as a resize would keep it
    EXPECT_EQ(infos->Items.size(), 3u);        // the holder of the old array keeps it whole
    EXPECT_EQ(manager.Acquire(a, 7, false), resized);
    // Two of the three calls for this key count as uses. The last one, with false, returns the
    // current array without adding a use, so two releases are enough to remove the entry.
    EXPECT_EQ(manager.UseCount(a), 2);
    // Releasing an unknown key does nothing.
    manager.Release("unknown");
    manager.Release(a);
    manager.Release(a);
    EXPECT_EQ(manager.IndexOf(a), -1);
    // Removing an entry moves the later ones down, so an index must not be kept across a release.
    EXPECT_EQ(manager.IndexOf(b), 0);
}

// A card of the same key with another count must not move the array a running card reads
// (under ASan the old in-place resize is a use-after-free here).
TEST(ParamInfo, AnotherCountLeavesTheFirstCardsDescriptorsIntact)
{
    auto& manager = ParamsInfoManager();
    TestCard first;
    first.Initialize();
    // A reference and a raw pointer into the first card's array; both become invalid if that array
    // is ever resized in place.
    const TParamInfo& level = first.ParamInfo(cards_test::kLevel);
    const TParamInfo* items = first.ParamInfos->Items.data();
    {
        TestCard second;
        second.SetParameterCount(cards_test::kTestParamCount + 5);
        second.Initialize();
        ASSERT_EQ(second.DescriptorKey, first.DescriptorKey);
        EXPECT_NE(second.ParamInfos, first.ParamInfos);
        EXPECT_EQ(second.ParamInfos->Items.size(), size_t(cards_test::kTestParamCount + 5));
        EXPECT_EQ(second.ParamInfo(cards_test::kLevel).Name, "Level");
        // The use count belongs to the key and not to one array, so two cards with different
        // arrays still count as 2.
        EXPECT_EQ(manager.UseCount(first.DescriptorKey), 2);

        EXPECT_EQ(first.ParamInfos->Items.size(), size_t(cards_test::kTestParamCount));
        EXPECT_EQ(first.ParamInfos->Items.data(), items);
        EXPECT_EQ(level.Name, "Level");
        EXPECT_FLOAT_EQ(level.DefaultValue, 90.0f / 127.0f);
        EXPECT_FLOAT_EQ(first.GetParameter(cards_test::kLevel), 90.0f);
    }
    EXPECT_EQ(manager.UseCount(first.DescriptorKey), 1);
    EXPECT_EQ(first.ParamInfo(cards_test::kCutoff).Name, "Cutoff");
}

TEST(ParamInfo, ManagerServesThreadsAtOnce)
{
    TParamsInfoManager manager;
    constexpr int kThreads = 4, kRounds = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&manager, t] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string key = "key" + std::to_string(r % 3);
                // Threads ask for different counts under the same few keys. In round 0 all four
                // use key0, with counts 10, 11, 12 and 13, so arrays are replaced while others are
                // in use. Each thread must still see the size it asked for, as its own infos
                // pointer keeps that array alive.
                const int32_t count = 10 + (r + t) % 4;
                const auto infos = manager.Acquire(key, count, true);
                EXPECT_EQ(infos->Items.size(), size_t(count));
                manager.Release(key);
            }
        });
    for (auto& t : threads)
        t.join();
    // Read only after all threads are joined; the balanced acquires and releases must leave no
    // entry behind.
    EXPECT_EQ(manager.Count(), 0);
}
