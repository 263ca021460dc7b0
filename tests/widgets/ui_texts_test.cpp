/*
 * Checks the text table by index: a list of known entries, part of one longer text, and the index
 * just outside each end, which gives an empty string.
 */
#include <gtest/gtest.h>

#include "widgets/ui_texts.h"

namespace {

TEST(UserInterfaceTexts, HoldTheProgramsTextsAndTheCopies)
{
    struct Case {
        int32_t index;
        const char* text;
    };
    const Case cases[] = {
        {0, "Warning"}, {3, "Confirm"},           {4, "&Yes"},         {15, "N&o to All"},
        {18, "OK"},     {19, "Cancel"},           {20, "&Yes"},        {21, "&No"},
        {22, "&Help"},  {23, "&Ignore"},          {24, "&Retry"},      {25, "&Abort"},
        {26, "&All"},   {28, "Select Directory"}, {34, "Ne&twork..."}, {87, "Remove file/s?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(UserInterfaceText(c.index), c.text);
    }
    // The doubled backslash searches for a backslash followed by the letter n, so the stored text
    // holds those two characters and not a line break.
    EXPECT_NE(UserInterfaceText(80).find("uploaded.\\nContinue?"), std::string::npos);
    EXPECT_EQ(UserInterfaceText(-1), "");
    EXPECT_EQ(UserInterfaceText(kUserInterfaceTextCount), "");
}

} // namespace
