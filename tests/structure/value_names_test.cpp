/*
 * Checks the conversions between names and stored integer codes, the lists that offer those names,
 * and the step from a code back to a line in such a list. The first test compares tables of inputs
 * with expected results; the next two fill lists and then select in them. The last two cover a
 * caption menu with its click callback and the emptying of preset records. Each test builds its
 * own data, so none relies on another having run.
 */
#include <gtest/gtest.h>

#include "structure/value_names.h"

namespace {

// Going from name to code and back can lose the name: "Diatonic" gives 8, and 8 reads back as
// "Range".
TEST(ValueNames, NamesAndCodesConvertByTheTables)
{
    struct Case {
        const char* What;
        int32_t Got;
        int32_t Expected;
    };
    // The fallback code differs per table: an unknown draw style gives 5, an unknown look 6 and an
    // unknown data type 8.
    const Case cases[] = {
        {"lower-case controller falls to the default", MidiTypeFromName("controller"), 176},
        {"Key Aftertouch", MidiTypeFromName("Key Aftertouch"), 160},
        {"RPN", MidiTypeFromName("RPN"), 20},
        {"Seconds", TimeUnitFromName("Seconds"), 1},
        {"Milliseconds", TimeUnitFromName("Milliseconds"), 0},
        {"unknown time unit", TimeUnitFromName("Minutes"), 0},
        {"unknown draw style", DrawStyleFromName("Mosaic"), 5},
        {"Switch look", ControlLookFromName("Switch"), 4},
        {"unknown look", ControlLookFromName("Slider"), 6},
        {"Knob Line", ControlLookFromName("Knob Line"), 8},
        {"unknown size", ControlSizeFromName("Huge"), 1},
        {"Length Unit", DataTypeFromName("Length Unit"), 36},
        {"Diatonic stores the code of Range", DataTypeFromName("Diatonic"), 8},
        {"unknown data type", DataTypeFromName("Whatever"), 8},
        {"Average", VUMethodFromName("Average"), 1},
        {"Led", MeterStyleFromName("Led"), 1},
        {"Blue", ColourFromName("Blue"), 2},
        {"Vertical", OrientationFromName("Vertical"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Got, c.Expected);
    }

    struct NameCase {
        // Owns its text, so a row stays valid after the call that produced it.
        std::string Got;
        const char* Expected;
    };
    const NameCase names[] = {
        {DrawStyleName(5), ""},
        {DataTypeName(36), "Length Unit"},
        {DataTypeName(8), "Range"},
        {DataTypeName(DataTypeFromName("Diatonic")), "Range"},
        {DataTypeName(1234), "Range"},
        {TimeUnitName(7), "Undefined"},
        {UndenormalizeName(4), "Add noise"},
        {UndenormalizeName(9), "Undefined"},
        {MidiTypeName(224), "Pitchbend Wheel"},
        {MidiTypeName(1), ""},
        {ControlLookName(6), ""},
    };
    for (const NameCase& n : names) {
        SCOPED_TRACE(n.Expected);
        EXPECT_EQ(n.Got, n.Expected);
    }
}

TEST(ValueNames, FillAppendsOrClearsAsEachListDoes)
{
    TNameList list{"kept"};
    FillMidiTypeItems(list);
    // One line was there before and six were appended; the assert also guards the indexing below.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[5], "Key Aftertouch");

    list = {"dropped"};
    FillDataTypeItems(list);
    // Had the old line been kept, the count would be 30.
    ASSERT_EQ(list.size(), 29u);
    EXPECT_EQ(list.front(), "Range");
    EXPECT_EQ(list.back(), "Kilohertz");

    list = {"dropped"};
    FillControlLookItems(list, 50);
    EXPECT_TRUE(list.empty()) << "a label has no look to choose";
    FillControlLookItems(list, 26);
    EXPECT_EQ(list, (TNameList{"Horizontal Fader", "Vertical Fader", "Knob Point", "Knob Line"}));
    // Filling again replaces the four names left by the call for 26.
    FillControlLookItems(list, 89);
    EXPECT_EQ(list, TNameList{"Switch"});
    FillDrawStyleItems(list, 26);
    EXPECT_TRUE(list.empty());
    FillControlSizeItems(list, 149);
    EXPECT_EQ(list.size(), 3u);
}

TEST(ValueNames, SelectFindsTheNameIgnoringCaseElseTheFirstLine)
{
    TNameList lines;
    FillDrawStyleItems(lines, 141);
    EXPECT_EQ(SelectDrawStyle(lines, DrawStyleFromName("unknown")), 0);
    EXPECT_EQ(SelectDrawStyle(lines, 2), 2);
    EXPECT_EQ(SelectTimeUnit({"seconds", "milliseconds"}, 0), 1);
    FillDataTypeItems(lines);
    EXPECT_EQ(SelectDataType(lines, 36), 22);
    EXPECT_EQ(SelectDataType(lines, 8), 0);
    // An empty list also gives 0, so 0 does not prove that a line exists.
    EXPECT_EQ(SelectMidiType({}, 160), 0);
}

TEST(ValueNames, AutoCaptionMenuHoldsTwentyFourTaggedCaptions)
{
    TMenuItemModel menu;
    std::string chosen;
    TMenuItemModel* sub = BuildAutoCaptionMenu(menu, [&](const TMenuItemModel& i) { chosen = i.Caption; });
    ASSERT_EQ(menu.Items.size(), 1u);
    EXPECT_EQ(sub->Caption, "Auto-caption");
    EXPECT_EQ(sub->Tag, -1);
    ASSERT_EQ(sub->Items.size(), 24u);
    EXPECT_EQ(sub->Items.front()->Caption, "Amount");
    EXPECT_EQ(sub->Items.back()->Caption, "Wet");
    for (const auto& i : sub->Items)
        EXPECT_EQ(i->Tag, 20);
    // The item is passed to its own handler, which is how one shared callback learns the caption
    // that was picked.
    sub->Items[10]->OnClick(*sub->Items[10]);
    EXPECT_EQ(chosen, "FRQ");
}

TEST(ValueNames, ClearOldPresetsEmptiesEveryRecord)
{
    sct::TOldPresets records;
    // Dirties two separate records in different fields, so clearing only the first record or only
    // the names would fail.
    records[0].Name = "a";
    records[127].Values.push_back({1, 0.5f});
    ClearOldPresets(records);
    for (const auto& r : records) {
        EXPECT_TRUE(r.Name.empty());
        EXPECT_TRUE(r.Values.empty());
    }
}

} // namespace
