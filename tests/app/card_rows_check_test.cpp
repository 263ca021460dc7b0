// The cards name their parameters, control kinds and caption looks: no card row holds a bare
// parameter index or control kind, no case of a card's parameter switch a bare number, no placed
// control a bare kind or look and no layered row a column filled in order, but for the sources the
// list still names. The FX rack's role table names its roles and kinds, and its placement its roles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

int RunCheck(const std::string& Root, const std::string& Todo, std::string* Output)
{
    return tlv_test::RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", tlv_test::SourcePath("cmake/check_card_rows.sh"), Root, Todo},
        Output);
}

// One piece of source text and the verdict expected for it. The text is written to a file for the
// script to read and is not compiled here, so it may be a fragment using undeclared names.
struct Case {
    const char* Code;
    bool Accepted;
};

// Each case's code planted alone at Source (after Preamble) passes or fails the check, a failure
// naming the source.
void ExpectCases(std::span<const Case> Cases, const std::string& Source, const std::string& Preamble = "")
{
    // Each case gets a new temporary tree holding just its own source, so a finding cannot come
    // from the case before it and the same Source path can be used again.
    for (const Case& c : Cases) {
        // Adds the planted code to a failure message, since the cases of a table share the same
        // expectations and could not be told apart otherwise.
        SCOPED_TRACE(c.Code);
        tlv_test::TempDir tree;
        // An output stream does not create directories, so the source's parent has to exist first;
        // without it nothing would be written and the check would see an empty tree.
        fs::create_directories(fs::path(tree.File(Source)).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the script starts.
        std::ofstream(tree.File(Source)) << Preamble << c.Code;
        std::string output;
        // One comparison covers both verdicts: an accepted case must end with 0 and a refused one
        // with something else. /dev/null serves as an empty list, so no source is excused.
        EXPECT_EQ(RunCheck(tree.Path(), "/dev/null", &output) == 0, c.Accepted) << output;
        // A non-zero result alone could also mean that the script did not run; the source's name
        // followed by a colon shows that it was this source that was refused. The rule that caught
        // it is not compared.
        if (!c.Accepted) EXPECT_NE(output.find(Source + ":"), std::string::npos) << output;
    }
}

// Applies the check to the project's real sources with its real list. It can fail in two
// directions: a source outside the list gains a bare number, or a listed source has lost its last
// one and its entry has to go. In both cases the script's output is part of the failure message.
TEST(CardRowsCheck, TheCardsNameTheirParametersButTheListedOnes)
{
    std::string output;
    EXPECT_EQ(RunCheck(TLV_SOURCE_DIR, tlv_test::SourcePath("cmake/card_rows_todo.txt"), &output), 0) << output;
}

// Holds the rules for card sources as pairs of refused and accepted code. A change to the script's
// patterns should keep both kinds: the refused ones show that a rule still catches, the accepted
// ones that it does not catch too much.
TEST(CardRowsCheck, ABareIndexInARowOrAParameterSwitchFailsTheCheck)
{
    // Many cases differ in one point. "case 12:" is refused in a switch over Index, while "case
    // 0:" in a switch over Wave passes. A row filled in order is refused even when it starts with
    // IndexOf(Param::Gain), and passes once its columns are named. The list {32, 53, 18, 19} is
    // refused because its loop refreshes parameters; {88, 89, 90} passes because its loop clears
    // controllers. Text in comments and strings must not count, and one refused layered row has
    // "{" as its hint, so a brace inside a string must not upset the reading of the row.
    const Case cases[] = {
        {"constexpr ParamRow kRows[] = {\n    {10, \"Gain\", ParamKind::Level, 0, 1, 0, 0, \"\"},\n};\n", false},
        {"const Row kRows[] = {\n    {{12, \"Tune\", ParamKind::Decimal, -36, 36, 0, 0, \"\"}, \"Tune\", 36, 8},\n};\n",
         false},
        {"constexpr ControlRow kControls[] = {\n    {11, ControlKind::Knob, CaptionLook::Plain, \"Wet\", 36, "
         "96},\n};\n",
         false},
        {"void TCard::ParameterChanged(int32_t Index)\n{\n    switch (Index) {\n    case 12:\n        break;\n    "
         "}\n}\n",
         false},
        {"void TCard::ParameterChanged(int32_t Index)\n{\n    switch (Param(Index)) {\n    case Param::Gain:\n"
         "        break;\n    }\n}\n",
         true},
        {"constexpr ParamRow kRows[] = {\n    {.Index = IndexOf(Param::Gain), .Name = \"Gain\", .Kind = "
         "ParamKind::Level, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = \"\"},\n};\n",
         true},
        // A plain row names its columns too, and so does a row that holds one among its own.
        {"constexpr ParamRow kRows[] = {\n    {IndexOf(Param::Gain), \"Gain\", ParamKind::Level, 0, 1, 0, 0, "
         "\"\"},\n};\n",
         false},
        {"constexpr ParamRow kRows[] = {\n    {At.Gain, kGainName, ParamKind::Level, 0, 1, 0, 0, \"\"},\n};\n", false},
        {"constexpr Own kOwn[] = {\n    {P(Param::Tune), \"Tune\", ParamKind::Number, 0, 127, 60, 0, \"\", On::Osc1, "
         "Kind::ValueBox,\n     \"Tune\", 56, 130},\n};\n",
         false},
        {"constexpr Own kOwn[] = {\n    {.Param = {.Index = P(Param::Tune), .Name = \"Tune\", .Kind = "
         "ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = \"\"}, .Panel = "
         "On::Osc1,\n     .Control = Kind::ValueBox, .Label = \"Tune\", .Top = 56, .Left = 130},\n};\n",
         true},
        // A list of kinds is no row.
        {"constexpr Variant kKinds = {ParamKind::Ratio, ParamKind::Thousandths, ParamKind::Ratio, 0};\n", true},
        // A switch over something else than a parameter may count.
        {"float Shape(int32_t Wave)\n{\n    switch (Wave) {\n    case 0:\n        return 1;\n    }\n    return 0;\n}\n",
         true},
        {"// {10, \"Gain\"} in a comment\nconst char* kText = \"case 1:\";\n", true},
        {"constexpr Control kRows[] = {\n    {12, 23, \"Reverb+\", 24, 150},\n};\n", false},
        {"constexpr Control kRows[] = {\n    {kChVol, 1, \"Vol\", 46, 8},\n};\n", false},
        {"constexpr Control kRows[] = {\n    {.Index = kChVol, .Kind = ControlKind::Knob, .Label = \"Vol\", .Top = 46, "
         ".Left = 8},\n};\n",
         true},
        // A control row names its columns too.
        {"constexpr ControlRow kControls[] = {\n    {P(Param::Wet), ControlKind::Knob, CaptionLook::Plain, "
         "\"Wet\", 36, 96},\n};\n",
         false},
        {"const std::vector<CtrlRow> kRows = {\n    {C::DistOrder + 1, CK::ChoiceBox, \"Voice FFT Order\", 42, 582, "
         "Look::Left, 0},\n};\n",
         false},
        // A call that builds a row, and a tuple of a parameter, a kind and a label, are no rows.
        {"constexpr std::array<ControlRow, 1> Side(int32_t First)\n{\n    return {Selector(First, "
         "ControlKind::ValueBox, \"Tune\", 28, 100)};\n}\n",
         true},
        {"const std::tuple<CardParam, CK, const char*> kMix[] = {\n    {C::FXDryMixOn, CK::ChoiceBox, "
         "\"FX/Dry\"},\n};\n",
         true},
        // A grid row's number is its top, not a kind.
        {"constexpr GridRow kGrid[] = {{M::kPitchRow, 247, \"Pitch\"}};\n", true},
        {"void Place(TParamInfo& D)\n{\n    SetParamControl(D, 23, 0, 4, 8, 0, \"Gain\", 0);\n}\n", false},
        {"void Place(TParamInfo& D, bool Menu)\n{\n    SetParamControl(D, int32_t(ControlKind::Knob), 0, 4, 8, 1,\n"
         "                    \"Gain\", Menu ? 34 : 0);\n}\n",
         false},
        {"void Place(TParamInfo& D, const Row& R)\n{\n    SetParamControl(D, int32_t(R.Kind), R.Panel, R.Left, R.Top, "
         "0,\n"
         "                    R.Label, R.Box ? int32_t(CaptionLook::Left) : 0);\n}\n",
         true},
        {"bool Box(const TParamInfo& D) { return D.ControlKind == 23; }\n", false},
        {"struct Row {\n    int32_t Index, ControlKind;\n};\n", false},
        {"struct Row {\n    int32_t Top;\n    int32_t Look = 0;\n};\n", false},
        {"void TCard::Upgrade(int32_t Program)\n{\n    ResetParameterInProgram(Program, 343);\n}\n", false},
        {"void TCard::Refresh()\n{\n    ParameterChanged(30);\n}\n", false},
        {"void TCard::Refresh()\n{\n    ParameterChanged(P(Param::Delay));\n}\n", true},
        {"void TCard::Refresh()\n{\n    for (int32_t p : {32, 53, 18, 19})\n        RefreshParameter(p, false);\n}\n",
         false},
        // A layered row names its parameter columns and its own.
        {"const Row kRows[] = {\n    {{P(Param::Gain), \"Gain\", ParamKind::Level, 0, 1, 0, 0, \"\"}, "
         "ControlKind::Knob, \"Gain\"},\n};\n",
         false},
        {"const Row kRows[] = {\n    {{.Index = P(Param::Gain), .Name = \"Gain\", .Kind = ParamKind::Level, .Min = 0, "
         ".Max = 1, .Default = 0, .Randomizable = 0, .Hint = \"{\"}, ControlKind::Knob, \"Gain\"},\n};\n",
         false},
        {"constexpr Row kRows[] = {\n    {{.Index = kEachOsc,\n      .Hint = \"Pan\"},\n     OscField::Pan, "
         "\" Pan\"},\n};\n",
         false},
        {"const Row kRows[] = {\n    {{.Index = P(Param::Gain), .Name = \"Gain\", .Kind = ParamKind::Level, .Min = 0, "
         ".Max = 1, .Default = 0, .Randomizable = 0, .Hint = \"\"}, {.Control = ControlKind::Knob, .Label = "
         "\"Gain\"}},\n    {{.Index = kEachOsc,\n      .Hint = \"Pan\"},\n     {.Field = OscField::Pan}},\n};\n",
         true},
        // Plain rows in the braces of an array are no layered rows.
        {"constexpr std::array<ParamRow, 2> Rows()\n{\n    return {\n        {{.Index = kDry, .Name = \"Dry\", .Kind = "
         "ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 65, .Randomizable = 0, .Hint = \"\"},\n"
         "         {.Index = kWet, .Name = \"Wet\", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = "
         "65, .Randomizable = 0, .Hint = \"\"}}};\n}\n",
         true},
        // A run of roles names its first role; no run at all is {}.
        {"constexpr std::array<RoleRun, 2> kArpRuns{{{0, 138, 233}, {138, 20, 665}}};\n", false},
        {"constexpr std::array<GroupRuns, 1> kRuns{{\n    {Group::Lfo1, {{R{64, 4, 51}, R{85, 5, 99}}}},\n}};\n",
         false},
        {"constexpr std::array<GroupRuns, 1> kRuns{{\n    {Group::Lfo1, {{{kRoleLfo1, 4, 51}, {kRoleLfo1Timing, 5, "
         "99}}}},\n}};\nconst RoleRun kNone = RoleRun{};\n",
         true},
        // A range of parameters a card resets names its ends; pairs of other numbers are no range.
        {"void TCard::Upgrade(int32_t V)\n{\n    if (V < 19) reset({{741, 741}, {cont(kRoleEnvContAmt), "
         "cont(kRoleLegatoMode)}});\n}\n",
         false},
        {"void TCard::ResetGroup(int32_t G)\n{\n    reset(829, 835);\n}\n", false},
        {"void TCard::ResetGroup(int32_t G)\n{\n    for (auto [first, last] : {std::pair{P(Param::A), P(Param::B)},\n"
         "                               {134, 139}})\n        ResetParameter(first);\n}\n",
         false},
        {"void TCard::Upgrade(int32_t V)\n{\n    reset({{Run::XnnMode, Run::XnnMode},\n           {envs, envs + 1}});\n"
         "    reset(P(Param::VModX), P(Param::LastVModX));\n}\nconstexpr Route kRoutes[] = {{{6, 1}, {5, 1}}};\n",
         true},
        {"constexpr Groups Runs(const Layout& L)\n{\n    Groups g{};\n    g[0] = {Group::Master,\n            "
         "{{R{0, 7, SolanoRun::Gain}, R{kRolePitchMethod, 1, L.PitchMethod}}}};\n    return g;\n}\n",
         false},
        // A loop over controller numbers reaches no parameter.
        {"void TCard::Map()\n{\n    for (int32_t cc : {88, 89, 90})\n        m.ClearController(kKindCC, cc);\n}\n",
         true},
    };
    // The path places the planted source among the card sources, so it needs no preamble to be
    // checked, unlike the sources in the next test.
    ExpectCases(cases, "src/cards/effects/planted.cpp");
}

// The FX rack's role table, its targets, modulation destinations, role lists and role switches
// name every role and kind.
TEST(CardRowsCheck, ABareRoleOrKindInTheFXRackRoleTableFailsTheCheck)
{
    // Role and kind are checked separately: the first case has a bare role, the second a named
    // role with the bare kind 59, and the fourth passes with both named. Its remaining numbers,
    // such as the range 0 to 1270, are values and may stay bare. The same holds for targets,
    // destination tables, role lists and switches over a role. The last case guards the other
    // side: a filter part in a switch and the third column of a link are no roles, so their
    // numbers pass.
    const Case cases[] = {
        {"    b.Set(13, \"Reverb Time\", ParamKind::Ratio, 0, 1270, 1000, C::Tenth, \"Time\");\n", false},
        {"    b.Set(kRoleReverbTime, \"Reverb Time\", 59, 0, 1270, 1000, C::Tenth, \"Time\");\n", false},
        {"    b.Set(r, order[i].Name, 8, 0, 12, order[i].Default, C::None, order[i].Hint);\n", false},
        {"    b.Set(kRoleReverbTime, \"Reverb Time\", ParamKind::Ratio, 0, 1270, 1000, C::Tenth, \"Time\");\n"
         "    b.Amount(kRolePhaserFeedbackLeft, \"PhsFBL\", 95, \"Left feedback\");\n",
         true},
        {"    b.FilterBlock(24,\n                  {\"F1 Power\", \"F1 Type\", \"F1 Cutoff\", \"F1 Q\", \"F1 Band\"}, "
         "0, \"\");\n",
         false},
        {"    b.Q(RoleAt(first, 3), p + \"Q\", ParamKind::RangePercent);\n", true},
        {"    void Q(FXRole role, std::string name, int16_t kind = 59)\n", false},
        {"constexpr FXTarget kTargets[] = {\n    To<Reverb, Call<&Rv::SetTime>>(13),\n};\n", false},
        {"constexpr FXTarget kTargets[] = {\n    To<Reverb, Filter<&Rv::InputFilter1, 1>>(kRoleReverbFilter1Type, "
         "kRoleReverbFilter1Band),\n};\n",
         true},
        {"    static const std::vector<ModDestination> table = {\n        {\"---\", kRoleFxPower},\n"
         "        {\"RvbGain\", 19},\n    };\n",
         false},
        {"    static const std::vector<ModDestination> table = {\n        {\"---\", kRoleFxPower}, {\"RvbGain\", "
         "kRoleReverbWet},\n    };\n",
         true},
        {"    static const std::vector<int16_t> roles = {\n        kRoleFxPower,\n        12,\n    };\n", false},
        {"    static const std::vector<int16_t> roles = {\n        kRoleFxPower,\n        kRoleReverbPower,\n    };\n",
         true},
        {"bool RoleDisplay(int32_t Role, float Value, std::string& Text)\n{\n    switch (Role) {\n    case 68:\n"
         "        return true;\n    }\n    return false;\n}\n",
         false},
        {"bool RoleDisplay(int32_t Role, float Value, std::string& Text)\n{\n    switch (Role) {\n"
         "    case kRoleDistClipMode:\n        return true;\n    }\n    return false;\n}\n",
         true},
        {"    if (kind == 70) text = \"\";\n", false},
        {"    if (info.Kind == 108) return;\n", false},
        {"    if (kind == KindCode(ParamKind::FXModSource)) text = \"\";\n    return text.substr(0, kDisplayLength);\n",
         true},
        // Numbers that are no role: filter parts, counts and offsets.
        {"void SetFilterPart(TDSPMultiFilter& F, int32_t Part, float X)\n{\n    switch (Part) {\n    case 1:\n"
         "        break;\n    }\n}\nconstexpr Link kLinks[] = {{kRoleDistDriveLeft, kRoleDistDriveLeft, 1}};\n",
         true},
    };
    // A source that holds the modulation destination list is a role source.
    ExpectCases(cases, "src/synthengine/roles.cpp", "const std::vector<ModDestination>& ModDestinationTable();\n");

    // The sources that place the rack's controls name each placed role, role constant and range.
    const Case placements[] = {
        {"    p.Effect(FXPanel::Reverb, kRoleReverbPower, kRoleReverbIndex,\n             {{17, C, \"Type\"}});\n",
         false},
        {"    p.Row(kKnobControl, 2, 0, 48, {{.Role = 13, .Label = \"Time\", .At = 90}});\n", false},
        {"    p.Row(kKnobControl, 2, 0, 48,\n          {{13, \"Time\", 90}, {kRoleReverbDelay, \"Dly\", 146}});\n",
         false},
        {"    p.Add(303, S, 0, 34, 126, 146, \"Input Vol\");\n", false},
        {"    p.Effect(FXPanel::Reverb, 12, kRoleReverbIndex, {});\n", false},
        {"    p.Effect(FXPanel::Reverb, kRoleReverbPower, 3, {});\n", false},
        {"    p.Add(236 + i, C, 1, 0, top, left, \"\");\n", false},
        {"    const int32_t first = (k < 4 ? 156 : 176) + 5 * (k % 4);\n", false},
        {"    const int32_t role = 242 + 3 * (k - 1), c = (k - 1) % 8;\n", false},
        {"constexpr int32_t kDelayUnitRole = 100;\n", false},
        {"    {kReverbPresets, \"Reverb\", 12, 34},\n", false},
        {"    SetParameter(RoleParam[100], 1);\n", false},
        {"    p.Effect(FXPanel::Reverb, kRoleReverbPower, kRoleReverbIndex,\n"
         "             {{.Role = kRoleReverbMode, .Kind = C, .Label = \"Type\"}});\n"
         "    p.Row(kKnobControl, 2, 0, 48, {{.Role = kRoleReverbTime, .Label = \"Time\", .At = 90}});\n"
         "    p.Add(kRoleDistVolTrackType, C, 0, 34, 126, VolumeTrackPlaced ? 242 + 96 : 242, \"ATrk-T\");\n"
         "    const int32_t left = 2 + 63 * (i % 3), top = i < 3 ? 36 : 98;\n"
         "    const FXRole first = RoleAt(k < 4 ? kRoleXFilterLeft1Length : kRoleXFilterRight1Length, 5 * (k % 4));\n"
         "    p.Add(RoleAt(first, 1), C, 1, 0, 36, left, \"\");\n"
         "    {kReverbPresets, \"Reverb\", kRoleReverbPower, kRoleReverbDry},\n"
         "    FXPresetButtons[k] = AddSubPresetsButton(\"Preset\", 2, 128, int16_t(Key), Panel);\n"
         "    SetParameter(RoleParam[kRoleDelayTimeUnit], 1);\n",
         true},
    };
    // As with the role table, the preamble declares a name that goes with this kind of source. It
    // moves the planted code down, which does no harm because ExpectCases looks for the path and a
    // colon, not for a position. The accepted case gathers many allowed forms in one source: in
    // "242 + 96 : 242" the numbers are a place on the panel, while "242 + 3 * (k - 1)" is refused
    // because it computes a role.
    ExpectCases(placements, "src/synthengine/placement.cpp", "struct ControlPlacement;\n");
}

// Here neither the directory nor a preamble marks the source: it lies outside src/cards and holds
// just a function that calls SetParamControl. The call itself must be enough for the check to look
// at it, so that a new source placing controls is covered without being registered anywhere.
TEST(CardRowsCheck, ASourceOutsideTheCardFamiliesThatPlacesControlsIsChecked)
{
    tlv_test::TempDir tree;
    fs::create_directories(tree.File("src/synthengine"));
    // The call stands third in the planted text, after the function's head and its opening brace,
    // which is where the 3 in the expected message comes from. Text added before it would change
    // that number.
    std::ofstream(tree.File("src/synthengine/panels.cpp"))
        << "void Place(TParamInfo& D)\n{\n    SetParamControl(D, 23, 0, 4, 8, 0, \"Gain\", 0);\n}\n";
    std::string output;
    EXPECT_NE(RunCheck(tree.Path(), "/dev/null", &output), 0);
    // Unlike the tables above, this compares the place and the wording, so a changed message in
    // the script has to be changed here too.
    EXPECT_NE(output.find("src/synthengine/panels.cpp:3: a placed control whose kind is a bare number"),
              std::string::npos)
        << output;
}

// Keeps the list of excused sources from outliving its need. An entry is allowed only while its
// source still holds a bare number; after that the check fails until the entry is removed, so the
// list can shrink but does not keep excusing a source that could slip back.
TEST(CardRowsCheck, AListedSourceFailsOnceItHoldsNoBareNumber)
{
    tlv_test::TempDir tree;
    fs::create_directories(tree.File("src/sampler"));
    // The 10 is the value of a named constant, not a parameter index in a row, so the check finds
    // nothing to excuse in this source.
    std::ofstream(tree.File("src/sampler/named.cpp")) << "constexpr int32_t kGain = 10;\n";
    // The list holds one path per entry, relative to the root of the tree, and a remark starting
    // with '#', which must not be taken for a source.
    std::ofstream(tree.File("todo.txt")) << "# still to name\nsrc/sampler/named.cpp\n";
    std::string output;
    // The source itself would pass; the failure comes from its being listed.
    EXPECT_NE(RunCheck(tree.Path(), tree.File("todo.txt"), &output), 0);
    // The message names the source without a position, since it is about the whole source and not
    // about one place in it.
    EXPECT_NE(output.find("src/sampler/named.cpp: holds no bare number now"), std::string::npos) << output;
}

} // namespace
