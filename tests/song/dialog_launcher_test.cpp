/*
 * Checks the global dialog functions against the table of entries they go through. With an empty
 * table each call made here returns false and leaves the caller's variables alone; with an entry
 * filled in, the call reaches it. The table is shared, so the test saves it first and puts it back
 * at the end.
 */
#include <gtest/gtest.h>

#include "song/dialog_launcher.h"

// Without the dialogs' library every call is a cancel that touches nothing.
TEST(DialogLauncher, AnEmptyTableCancelsAndLeavesTheOutputs)
{
    const song::DialogLauncher saved = song::Launcher();
    song::Launcher() = {};
    int32_t value = 7, result = 8;
    std::string text = "kept";
    LimiterCriteria criteria;
    InitLimiterCriteria(4, criteria);
    // Compared in written form, so every field that is written counts.
    const auto before = fnd::WriteLimiterCriteria(criteria);
    song::QuantizeBlock block{};
    block[0] = 3;
    TLimiterNoteTable table{};
    table[5] = 1;
    int32_t count = 4;
    TLimiterChords chords = criteria.Chords;

    EXPECT_FALSE(ExecuteSnapDialog(value, 120));
    EXPECT_FALSE(ExecuteSeqSnapDialog(value, 120));
    EXPECT_FALSE(ExecuteResolutionDialog(value, 120));
    EXPECT_FALSE(InputTextQuery("Name", "default", text));
    EXPECT_FALSE(InputIntegerQuery("Port", "Port", 3, result));
    EXPECT_FALSE(ExecuteBankNumberDialog("Bank", 2, result));
    EXPECT_FALSE(ExecuteEventLimiter(4, criteria, nullptr));
    EXPECT_FALSE(ExecuteQuantizeDialog(120, block));
    EXPECT_FALSE(ExecuteChordDialog(count, chords));
    EXPECT_FALSE(ExecuteNoteTableDialog(table));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(result, 8);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(fnd::WriteLimiterCriteria(criteria), before);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(table[5], 1);
    EXPECT_EQ(count, 4);

    // A filled entry is called with the caller's variables.
    song::Launcher().ExecuteSnapDialog = [](int32_t& v, int32_t tpqn) {
        // The variable arrives by reference: 120 / 2 = 60 ends up in value.
        v = tpqn / 2;
        return true;
    };
    EXPECT_TRUE(ExecuteSnapDialog(value, 120));
    EXPECT_EQ(value, 60);
    song::Launcher() = saved;
}
