/*
 * Exercises the stored side of the clip composer: part presets, grooves, the composer's global
 * settings, the preset menu and the file dialogs. Models are turned into bytes through a memory
 * stream, so one comparison covers all that is saved. The reference files come from a separate
 * Python writer, which keeps reader and writer from agreeing on a shared mistake. The fixture
 * opens the global settings before a test body and closes them after it, and a TComposeParts also
 * keeps its last groove in its folder, so most tests use a temporary one.
 */
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/application.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "platform/ini_file.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "seqtools/clip_composer.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Comparing these bytes stands in for comparing two part lists field by field; what is not saved
// is not compared.
std::vector<uint8_t> PartBytes(const TComposeParts& parts)
{
    TMemoryStream m;
    parts.SaveToStream(m);
    return m.Bytes();
}

std::vector<uint8_t> GrooveBytes(const TComposeGroove& groove)
{
    TMemoryStream m;
    groove.WriteToStream(m);
    return m.Bytes();
}

// A composer folder and a settings file of its own.
class ComposerFiles : public ::testing::Test {
public:
    // Has to run before a test makes a TComposeParts, which takes its global values from the
    // settings when it is constructed.
    void SetUp() override { OpenGlobalConfig(dir.File("settings.ini")); }
    // The locals of a test body are destroyed before this runs, so their destructors still find
    // the settings open.
    void TearDown() override { CloseGlobalConfig(); }

    // The files of the struct writer; the test fails when Debian's Python is missing.
    std::string Written()
    {
        const std::string out = dir.File("written");
        // The script runs at most once per fixture object, since its output folder then exists. A
        // test can therefore call Written again at no cost.
        if (!fs::exists(out)) {
            std::string text;
            // The return value rules out ASSERT, which needs a void function, so a failed run is
            // reported with the script's output and the caller goes on.
            EXPECT_EQ(
                tlv_test::RunProgram(
                    {tlv_test::kSystemPython, tlv_test::SourcePath("tests/seqtools/compose_files.py"), out}, &text),
                0)
                << text;
        }
        return out + "/";
    }

    // A member outlives TearDown, so the folder is still there when the settings are closed.
    tlv_test::TempDir dir;
};

} // namespace

TEST_F(ComposerFiles, PresetAndGrooveFilesMatchAStructWriterByteForByte)
{
    // Comes before Written, which expects the interpreter to be there and to run.
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    const std::string w = Written();
    TComposeParts parts(dir.Path());
    ASSERT_TRUE(parts.LoadFromFile(w + "parts.ccm"));
    ASSERT_EQ(parts.Count(), 2);
    // The first, a signed, a wide, a slot's and the very last field land where they belong.
    const TComposePart& p = *parts.GetPart(0);
    // The fields hold different numbers, so a value read from a neighbour's place shows up. A
    // TieChance of 101 also proves that loading does not clamp, because SetTieChance would stop at
    // 100.
    EXPECT_EQ(p.TieChance, 101);
    EXPECT_EQ(p.RootKey, 105);
    EXPECT_EQ(p.StepCount, 109);
    EXPECT_FALSE(p.Diatonic);
    EXPECT_EQ(p.Controllers[0].Number, 143);
    EXPECT_EQ(p.Controllers[5].ModSpeedRange, 150);
    EXPECT_EQ(p.Controllers[5].ResetToCenter, false);

    const auto file = tlv_test::ReadFileBytes(w + "parts.ccm");
    // The list header is 10 bytes: a four-byte tag, a two-byte version and a four-byte count. Two
    // parts of 185 bytes bring the file to 380.
    EXPECT_EQ(file.size(), 10u + 2 * 185u);
    EXPECT_EQ(PartBytes(parts), file);
    // A default part written here is the struct writer's default part.
    TComposeParts fresh(dir.Path());
    // The first part stays at its defaults and the second copies the file's first part. MoveDown
    // then puts the copy in front, which is the order in the file.
    fresh.AddPart();
    fresh.AddPart()->Assign(*parts.GetPart(0));
    fresh.GetPart(0)->MoveDown();
    EXPECT_EQ(PartBytes(fresh), file);

    TComposeGroove groove;
    ASSERT_TRUE(groove.LoadFromFile(w + "groove.cgv"));
    ASSERT_EQ(groove.Count(), 3);
    EXPECT_TRUE(groove.Entry(0).Tie);
    // Taken together, the checks reach a flag, a negative fraction, a negative pitch and the
    // highest MIDI velocity, so sign and width errors both show.
    EXPECT_FLOAT_EQ(groove.Entry(0).TimingOffset, -0.125f);
    EXPECT_EQ(groove.Entry(1).Pitch, -12);
    EXPECT_EQ(groove.Entry(2).Velocity, 127);
    EXPECT_EQ(GrooveBytes(groove), tlv_test::ReadFileBytes(w + "groove.cgv"));
    ASSERT_TRUE(groove.SaveToFile(dir.File("again.cgv")));
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("again.cgv")), tlv_test::ReadFileBytes(w + "groove.cgv"));
}

TEST_F(ComposerFiles, OlderPartChunksReadTheirVersionsGroupsAndLeaveTheRestAtDefaults)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    const std::string w = Written();
    for (int v = 1; v <= 10; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        TComposeParts parts(dir.Path());
        ASSERT_TRUE(parts.LoadFromFile(w + "v" + std::to_string(v) + ".ccm"));
        // An old part is saved again and compared with the expected file, so fields that its
        // version lacked must come out at their defaults.
        EXPECT_EQ(PartBytes(parts), tlv_test::ReadFileBytes(w + "expect_v" + std::to_string(v) + ".ccm"));
    }
    // Version 4: 19 bytes of fields, then slots without their last byte.
    EXPECT_EQ(tlv_test::ReadFileBytes(w + "v4.ccm").size(), 10u + 6 + 19 + 6 * 21);
}

TEST_F(ComposerFiles, AForeignTagLeavesAnEmptyListAndTheStreamWhereItWas)
{
    TComposeParts parts(dir.Path());
    parts.AddPart();
    TMemoryStream m;
    // One letter differs from the tag "Prts" that the reader wants.
    WriteTag(m, "Prtz");
    WriteInt32(m, 1);
    // Writing leaves the position at the end, so the stream has to be rewound before it can be
    // read.
    m.SetPosition(0);
    parts.LoadFromStream(m);
    // The list is emptied even though nothing is read, and the position goes back to before the
    // tag, which leaves the bytes for another reader.
    EXPECT_EQ(parts.Count(), 0);
    EXPECT_EQ(m.Position(), 0);

    // From a file the same bytes change nothing.
    parts.AddPart()->SetRootKey(40);
    tlv_test::WriteFileBytes(dir.File("foreign.ccm"), m.Bytes());
    const auto before = PartBytes(parts);
    // Loading from a file is stricter than loading from a stream: on a foreign or missing file it
    // returns false and the part with root key 40 stays.
    EXPECT_FALSE(parts.LoadFromFile(dir.File("foreign.ccm")));
    EXPECT_FALSE(parts.LoadFromFile(dir.File("missing.ccm")));
    EXPECT_EQ(PartBytes(parts), before);

    // A foreign part chunk in a stream stays at its defaults, its bytes unread.
    TMemoryStream list;
    // A valid list header announcing one part, followed by a chunk whose tag is not a part's.
    WriteTag(list, "Prts");
    WriteInt16(list, 1);
    WriteInt32(list, 1);
    WriteTag(list, "Junk");
    WriteInt16(list, 10);
    list.SetPosition(0);
    parts.LoadFromStream(list);
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_EQ(parts.GetPart(0)->RootKey, 60);
    // The header is 4 + 2 + 4 = 10 bytes, so the reader stopped in front of the foreign tag.
    EXPECT_EQ(list.Position(), 10);

    TComposeGroove groove;
    groove.SetCount(2);
    TMemoryStream g;
    WriteTag(g, "Grv!");
    g.SetPosition(0);
    // Unlike a part list, a groove keeps its two entries when a stream has the wrong tag, and it
    // says so with its result.
    EXPECT_FALSE(groove.ReadFromStream(g));
    EXPECT_EQ(groove.Count(), 2);
    EXPECT_EQ(g.Position(), 0);
}

TEST_F(ComposerFiles, DamagedFilesNeverCrashOrAllocateAndLeaveTheModelAsItWas)
{
    // The three parts differ in root key and in which slot is used, so the damage falls on varied
    // data rather than on repeated defaults.
    TComposeParts source(dir.Path());
    for (int i = 0; i < 3; ++i) {
        TComposePart* p = source.AddPart();
        p->SetRootKey(int8_t(40 + i));
        p->Controllers[size_t(i)].Kind = 3;
    }
    const auto partsFile = PartBytes(source);
    TComposeGroove groove;
    groove.SetCount(5);
    groove.Entry(3).Velocity = 90;
    const auto grooveFile = GrooveBytes(groove);
    const std::string path = dir.File("damaged");

    // Every cut point, then seeded damage. One model for all: making one writes its files.
    TComposeParts parts(dir.Path());
    // The velocity of 7 marks the list, so a refused load that had cleared or replaced it would be
    // noticed.
    parts.AddPart()->SetVelocity(7);
    const auto before = PartBytes(parts);
    // The cuts run from an empty file to one that lacks its last byte. All of them are shorter
    // than the full file, so all must be refused.
    for (size_t cut = 0; cut < partsFile.size(); ++cut) {
        tlv_test::WriteFileBytes(path, {partsFile.begin(), partsFile.begin() + int64_t(cut)});
        ASSERT_FALSE(parts.LoadFromFile(path)) << cut;
        ASSERT_EQ(PartBytes(parts), before) << cut;
    }
    tlv_test::FuzzInChild(partsFile, 120, tlv_test::FuzzRounds(300), [&](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(path, bytes);
        // Damaged bytes may still form a valid file, so a successful load can change the list; a
        // refused one must not.
        if (!parts.LoadFromFile(path) && PartBytes(parts) != before) return false;
        TMemoryStream m(bytes);
        try {
            // The stream path may fail halfway and leave a partly read list, so it is only held to
            // throwing nothing but EStreamError.
            parts.LoadFromStream(m);
        } catch (const EStreamError&) {
        }
        // Either load may have changed the shared list. This puts back the state that the bytes in
        // "before" describe, which the next round relies on.
        parts.Clear();
        parts.AddPart()->SetVelocity(7);
        return true;
    });
    for (size_t cut = 0; cut < grooveFile.size(); ++cut) {
        tlv_test::WriteFileBytes(path, {grooveFile.begin(), grooveFile.begin() + int64_t(cut)});
        TComposeGroove g;
        g.SetCount(1);
        ASSERT_FALSE(g.LoadFromFile(path)) << cut;
        ASSERT_EQ(g.Count(), 1) << cut;
    }
    tlv_test::FuzzInChild(grooveFile, 121, tlv_test::FuzzRounds(300), [&](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(path, bytes);
        TComposeGroove g;
        g.SetCount(1);
        // One entry with a pitch of 3 is the mark for grooves: a refused load must keep both the
        // count and the content.
        g.Entry(0).Pitch = 3;
        if (!g.LoadFromFile(path) && (g.Count() != 1 || g.Entry(0).Pitch != 3)) return false;
        return true;
    });
}

TEST(ComposeParts, SettersClampAndPartsMoveAsTheListOrderAsks)
{
    TComposeParts parts("");
    TComposePart* a = parts.AddPart();
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<int()> get;
        int expected;
    } cases[] = {
        {"RootKey -5", [&] { a->SetRootKey(-5); }, [&] { return int(a->RootKey); }, 0},
        {"TieChance 150", [&] { a->SetTieChance(150); }, [&] { return int(a->TieChance); }, 100},
        {"StepCount -3", [&] { a->SetStepCount(-3); }, [&] { return int(a->StepCount); }, 0},
        {"Chord -1", [&] { a->SetChord(-1); }, [&] { return int(a->Chord); }, 0},
        {"LengthPercent 101", [&] { a->SetLengthPercent(101); }, [&] { return int(a->LengthPercent); }, 100},
        {"Velocity 90", [&] { a->SetVelocity(90); }, [&] { return int(a->Velocity); }, 90},
    };
    // The setter runs before the getter reads the field, so the stored value is compared, not the
    // argument. Values out of range move to the nearer end, as -5 to 0 and 150 to 100, while 90
    // stays as it is.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(c.get(), c.expected);
    }

    // Clears what the setter cases left in the part, which is used again below.
    a->SetDefaults();
    a->SetRootKey(1);
    TComposePart* b = parts.AddPart();
    b->SetRootKey(2);
    TComposePart* c = parts.AddPart();
    c->SetRootKey(3);
    // The root keys serve as labels, so the order of the list can be read at a glance.
    const auto roots = [&] {
        std::vector<int> r;
        for (int i = 0; i < parts.Count(); ++i)
            r.push_back(parts.GetPart(i)->RootKey);
        return r;
    };
    // The list was 1, 2, 3. The copy takes index 1 and the 2 that was there goes to the end
    // instead of moving one place on, which gives 1, 1, 3, 2.
    TComposePart* copy = a->Duplicate();
    EXPECT_EQ(roots(), (std::vector<int>{1, 1, 3, 2}));
    EXPECT_EQ(parts.IndexOf(copy), 1);
    c->Duplicate(); // the copy lands right after its source, the one there moves to the end
    EXPECT_EQ(roots(), (std::vector<int>{1, 1, 3, 3, 2}));
    parts.GetPart(4)->Duplicate(); // the last one's copy is already in place
    EXPECT_EQ(roots(), (std::vector<int>{1, 1, 3, 3, 2, 2}));

    // The first part cannot go up nor the last one down: both calls leave the order alone instead
    // of wrapping around.
    parts.GetPart(0)->MoveUp();
    parts.GetPart(5)->MoveDown();
    EXPECT_EQ(roots(), (std::vector<int>{1, 1, 3, 3, 2, 2}));
    // The last two parts both have root key 2, so the labels cannot show a move between them; the
    // position of the pointer can.
    TComposePart* last = parts.GetPart(5);
    last->MoveUp();
    EXPECT_EQ(parts.IndexOf(last), 4);
    last->MoveDown();
    EXPECT_EQ(parts.IndexOf(last), 5);
}

TEST_F(ComposerFiles, GlobalsLiveUnderTheirSectionAndComeBackInRange)
{
    {
        TComposeParts parts(dir.Path());
        // With no settings stored yet, these are the defaults.
        EXPECT_EQ(parts.Repeat, 1);
        EXPECT_EQ(parts.CCPrecision, 4);
        parts.SetKeyAdd(-12);
        parts.SetRepeat(3);
        parts.SetKeySig(9);
        parts.SetCCPrecision(6);
        parts.SetGrooveChance(70);
    }
    // Reads the file through an object of its own, so the values must have reached the disk. The
    // fallback of -999 is none of the expected values and gives a missing key away.
    plat::IniFile ini(dir.File("settings.ini"));
    const std::pair<const char*, int> stored[] = {
        {"KEYADD", -12}, {"GREPEAT", 3}, {"GKEYSIG", 9}, {"GCCPRECISION", 6}, {"GGROOVECHANCE", 70}};
    for (const auto& [key, value] : stored)
        EXPECT_EQ(ini.ReadInteger("SEQUENCERCOMPOSE", key, -999), value) << key;

    // Hand-edited values come back inside the dialog's ranges: a stored precision of 0 would
    // never move the controller pass on.
    IniWriteInt("SEQUENCERCOMPOSE", "GCCPRECISION", 0);
    IniWriteInt("SEQUENCERCOMPOSE", "GREPEAT", 5000);
    IniWriteInt("SEQUENCERCOMPOSE", "GKEYSIG", 40);
    // The ranges are applied while the constructor reads the settings: 0 becomes 1, 5000 becomes
    // 128 and 40 becomes 15. The -12 from the first block is in range and stays.
    TComposeParts parts(dir.Path());
    EXPECT_EQ(parts.CCPrecision, 1);
    EXPECT_EQ(parts.Repeat, 128);
    EXPECT_EQ(parts.KeySig, 15);
    EXPECT_EQ(parts.KeyAdd, -12);
}

TEST_F(ComposerFiles, LastGrooveComesFromItsFileAndGoesBackWhenThePartsGo)
{
    {
        TComposeParts parts(dir.Path());
        EXPECT_EQ(parts.LastGroove().Count(), 0);
        // Nothing is saved by hand here; the end of this block destroys the parts, and that writes
        // the groove file.
        parts.LastGroove().SetCount(4);
        parts.LastGroove().Entry(2).LengthRatio = 0.5f;
    }
    // A 10-byte header and four entries of 14 bytes make 66.
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("lastgroove.tmp")).size(), 10u + 4 * 14);
    // A second object on the same folder stands for the next start of the program and has to find
    // the groove there.
    TComposeParts parts(dir.Path());
    ASSERT_EQ(parts.LastGroove().Count(), 4);
    EXPECT_EQ(parts.LastGroove().Entry(2).LengthRatio, 0.5f);
}

TEST_F(ComposerFiles, PresetMenuShowsFoldersFirstAndStartsAColumnEvery24Files)
{
    const std::string folder = dir.File("compose");
    fs::create_directories(folder + "/Basses");
    fs::create_directories(folder + "/Empty");
    // The upper-case extension must match too. One byte is no valid preset, so the menu has to be
    // built from names alone.
    tlv_test::WriteFileBytes(folder + "/Basses/walk.CCM", {1});
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        // The leading zero makes the order of names the order of numbers, so p25 is the 25th file.
        std::snprintf(name, sizeof name, "p%02d.ccm", i);
        tlv_test::WriteFileBytes(folder + "/" + name, {1});
    }
    tlv_test::WriteFileBytes(folder + "/notes.txt", {1});
    TComposeParts parts(folder);
    TMenuItemModel menu;
    parts.BuildPresetMenu(menu);
    // One folder and thirty files: the folder "Empty" gets no item, and neither does the text
    // file.
    ASSERT_EQ(menu.Items.size(), 31u);
    EXPECT_EQ(menu.Items[0]->Caption, "Basses");
    ASSERT_EQ(menu.Items[0]->Items.size(), 1u);
    EXPECT_EQ(menu.Items[0]->Items[0]->Caption, "walk");
    for (size_t i = 1; i < menu.Items.size(); ++i) {
        SCOPED_TRACE(menu.Items[i]->Caption);
        // Item 0 is the folder, so files 1 to 24 are items 1 to 24 and the break falls on item 25.
        // The folder does not count toward the column.
        EXPECT_EQ(menu.Items[i]->Break, i == 25); // the 25th file starts the second column
    }
    EXPECT_EQ(menu.Items[25]->Caption, "p25");

    // A click loads the file and tells the owner.
    TComposeParts saved(folder);
    saved.AddPart()->SetStepCount(5);
    // Replaces the one-byte file after the menu was built, so the click must read the file at that
    // moment.
    ASSERT_TRUE(saved.SaveToFile(folder + "/p01.ccm"));
    int changes = 0;
    parts.OnChange = [&] { ++changes; };
    menu.Items[1]->OnClick(*menu.Items[1]);
    // One load means one notification, however many parts it brings.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_EQ(parts.GetPart(0)->StepCount, 5);

    TMenuItemModel none;
    // A folder that does not exist leaves the menu empty and is no error.
    tools::BuildFileTreeMenu(none, dir.File("nowhere"), ".ccm", [](const std::string&) {});
    EXPECT_TRUE(none.Items.empty());
}

TEST_F(ComposerFiles, PresetDialogsSaveAndOpenWhereTheUserChoseAndRememberTheFolder)
{
    fs::create_directories(dir.File("mine"));
    const std::string path = dir.File("mine/bass.ccm");
    TComposeParts parts(dir.Path());
    parts.AddPart()->SetStepCount(7);
    {
        tlv_test::ScriptedUserInterface ui;
        // The false stands for a cancelled dialog, after which SavePreset must return false.
        ui.ExpectSaveFile(false);
        EXPECT_FALSE(parts.SavePreset());
        ui.ExpectSaveFile(true, path);
        EXPECT_TRUE(parts.SavePreset());
        ui.ExpectSaveFile(true, dir.File("mine/groove.cgv"));
        parts.LastGroove().SetCount(3);
        EXPECT_TRUE(parts.LastGroove().SaveAs(parts.ComposerFolder()));
    }
    // The folder is remembered with its closing slash, and the key is shared by the part and
    // groove dialogs used above.
    EXPECT_EQ(IniReadStr("SEQUENCER", "CLIPCOMPOSEXDIR", ""), dir.File("mine/"));
    TComposeGroove groove;
    ASSERT_TRUE(groove.LoadFromFile(dir.File("mine/groove.cgv")));
    EXPECT_EQ(groove.Count(), 3);

    // Starting from an empty list, a count of 0 shows that cancelling loaded nothing, and a count
    // of 1 that the part came from the file.
    parts.Clear();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenFile(false);
    EXPECT_FALSE(parts.OpenPreset());
    EXPECT_EQ(parts.Count(), 0);
    ui.ExpectOpenFile(true, path);
    EXPECT_TRUE(parts.OpenPreset());
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_EQ(parts.GetPart(0)->StepCount, 7);
}
