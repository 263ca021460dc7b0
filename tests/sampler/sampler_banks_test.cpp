/*
 * Checks the sampler's list of banks and what is built on it: numbering, sharing, closing with
 * unsaved edits, configuration files, the project section, program lists and the search for a
 * General MIDI SoundFont. The fixture writes two small bank files, a and b, and gives the sampler
 * a rack that counts its calls. Questions to the user are scripted before the call that raises
 * them. A recurring rule is that input which cannot be read leaves the banks already loaded as
 * they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

struct PresetSpec {
    const char* name;
    int16_t bank, program;
};

// A bank file in the own format holding only the named presets.
std::string MakeBankFile(const tlv_test::TempDir& dir, const std::string& name, const std::vector<PresetSpec>& presets)
{
    // No BankName is set, so the bank shows itself under its file name; ListMidiBanks therefore
    // prints "0-a" for a.lb2. The presets hold no zones, which is enough for looking them up by
    // number and name.
    TSamplerBank bank;
    for (const PresetSpec& p : presets) {
        TSBPreset* preset = bank.Presets.AddPreset();
        preset->Name = p.name;
        preset->MidiBank = p.bank;
        preset->Program = p.program;
    }
    const std::string path = dir.File(name);
    EXPECT_TRUE(bank.SaveToFile(path));
    return path;
}

// Counts the rack messages and locks a sampler sends.
struct CountingRack : TSamplerRack {
    int changed = 0, locks = 0, unlocks = 0;
    void NotifyBanksChanged() override { ++changed; }
    void PrepareCardsForBanks() override {}
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
};

struct SamplerBanksTest : testing::Test {
    tlv_test::TempDir dir;
    tlv_test::ScriptedUserInterface ui;
    // The initialisers of a and b write files through dir, so dir has to stay declared above them.
    std::string a = MakeBankFile(dir, "a.lb2", {{"Piano", 0, 0}, {"Strings", 0, 127}, {"Choir", 1, 3}});
    std::string b = MakeBankFile(dir, "b.lb2", {{"Organ", 0, 0}, {"Bass", 1, 5}});
    TSampler sampler;
    CountingRack rack;
    TSamplerBanks& banks = sampler.Banks;
    void SetUp() override { sampler.Synth = &rack; }
};

TEST_F(SamplerBanksTest, BankListCases)
{
    struct Case {
        const char* what;
        std::function<void(SamplerBanksTest&)> run;
    };
    const Case cases[] = {
        {"shared acquire counts uses and two releases close",
         [](SamplerBanksTest& t) {
             // Number 0 is taken first, because the first bank is not shared; b then gets a number
             // of its own from 1 up.
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             const int32_t n = t.banks.AcquireBank(t.b);
             ASSERT_GE(n, 1);
             // Blanks around the path are ignored, so this is a second use of the same bank and
             // not a second copy.
             EXPECT_EQ(t.banks.AcquireBank(" " + t.b + " "), n);
             EXPECT_EQ(t.banks.BankByNumber(n)->UseCount, 2);
             EXPECT_FALSE(t.banks.ReleaseBank(n));
             EXPECT_TRUE(t.banks.ReleaseBank(n));
             EXPECT_EQ(t.banks.BankByNumber(n), nullptr);
             // The number no longer names a bank; releasing it again is harmless and reports
             // false.
             EXPECT_FALSE(t.banks.ReleaseBank(n));
             EXPECT_EQ(t.rack.locks, t.rack.unlocks);
         }},
        {"a user's bank is never closed by a release",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 4, false), 4);
             EXPECT_FALSE(t.banks.ReleaseBank(4));
             // A count of -1 marks a bank the user loaded, as opposed to one that counts its uses
             // from AcquireBank.
             EXPECT_EQ(t.banks.BankByNumber(4)->UseCount, -1);
         }},
        {"the first bank's file is loaded again",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             const int32_t n = t.banks.AcquireBank(t.a);
             // The user's bank 0 may be replaced at will, so acquiring its file loads a separate
             // copy under another number.
             EXPECT_GT(n, 0);
             EXPECT_EQ(t.banks.Count(), 2);
         }},
        {"program 200 reads program 127",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             // Programs above 127 are held at 127; program 5 has no preset and gives an empty name
             // rather than an error.
             EXPECT_EQ(t.banks.PresetNameText(0, 0, 200, false), "Strings");
             EXPECT_EQ(t.banks.PresetNameText(0, 0, 5, false), "");
         }},
        {"percussion in a bank without kits falls back to program 0",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.b, 3, false), 3);
             // The last argument allows the fallback. Program 40 has no percussion kit here, so
             // with it the search ends at MIDI bank 0, program 0, which is Organ; without it the
             // result is null.
             const TSBPreset* p = t.banks.FindPreset(3, 0, 40, true, true);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->Name, "Organ");
             EXPECT_EQ(t.banks.FindPreset(3, 0, 40, true, false), nullptr);
         }},
        {"the earlier bank wins a shared global number",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0); // its bank 1 is global 1
             ASSERT_EQ(t.banks.LoadBank(t.b, 1, false), 1); // its bank 0 is global 1 too
             // A global number is the bank's number plus the preset's MIDI bank. File a at 0
             // covers 0 and 1, file b at 1 covers 1 and 2. On 1 the map of a wins, so Choir is
             // found, while Bass sits alone on 1 + 1 = 2.
             EXPECT_EQ(t.banks.GlobalPresetName(1, 3, false), "Choir");
             EXPECT_EQ(t.banks.GlobalPresetName(2, 5, false), "Bass");
             EXPECT_EQ(t.banks.BankNumberText(1, 1), "1");
             EXPECT_EQ(t.banks.BankNumberText(1, 7), "");
         }},
        {"an empty section loads nothing and reports false",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             TMemoryStream m;
             // The section starts with its count of banks; a count of zero is valid but leaves the
             // loaded bank in place. The stream must be rewound, since the reader starts at the
             // current position.
             WriteInt16(m, 0);
             m.SetPosition(0);
             EXPECT_FALSE(t.banks.ReadBankSection(m));
             EXPECT_EQ(t.banks.Count(), 1);
         }},
        {"No for an untitled bank closes it and asks about the next",
         [](SamplerBanksTest& t) {
             ASSERT_NE(t.banks.NewBank(5, 0), nullptr);
             ASSERT_NE(t.banks.NewBank(6, 0), nullptr);
             EXPECT_EQ(t.banks.BankByNumber(6)->FileName, "Untitled2.lb2");
             // New banks count as modified from the start, which is why closing them asks at all.
             EXPECT_TRUE(t.banks.AnyModified());
             // The number in the question is the place in the list, not the bank number: both
             // banks show 0 although they are numbered 5 and 6, because the first is gone when the
             // second is asked about.
             t.ui.ExpectMessage("Save changes to sampler bank 0 : Untitled1.lb2 ?", mrNo);
             t.ui.ExpectMessage("Save changes to sampler bank 0 : Untitled2.lb2 ?", mrNo);
             EXPECT_TRUE(t.banks.QuerySaveBanks());
             EXPECT_EQ(t.banks.Count(), 0);
             ASSERT_NE(t.banks.NewBank(5, 0), nullptr);
             t.ui.ExpectMessage("Save changes to sampler bank 0", mrCancel);
             // Cancel stops the closing and keeps the bank, unlike No, which drops it.
             EXPECT_FALSE(t.banks.QuerySaveBanks());
             EXPECT_EQ(t.banks.Count(), 1);
         }},
        {"a save that fails says why and keeps the bank and the closing stops",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             t.banks.Get(0)->SetModified(true);
             const std::vector<uint8_t> before = tlv_test::ReadFileBytes(t.a);
             // Makes the save fail with EACCES. The bytes were read beforehand, so the test can
             // tell that the failed attempt left the file as it was.
             ASSERT_EQ(chmod(t.a.c_str(), 0444), 0);
             t.ui.ExpectMessage("Save changes to sampler bank 0", mrYes);
             t.ui.ExpectMessage("Cannot save " + t.a + ": " + std::strerror(EACCES), mrOk, mtError);
             EXPECT_FALSE(t.banks.QuerySaveBanks());
             ASSERT_EQ(t.banks.Count(), 1);
             EXPECT_EQ(t.banks.Get(0)->FileName, t.a);
             EXPECT_TRUE(t.banks.Get(0)->HasUnsavedChanges());
             EXPECT_EQ(tlv_test::ReadFileBytes(t.a), before);
         }},
        {"a save on a full disk says why and keeps the bank and the old file",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(chmod(t.a.c_str(), 0644), 0); // the case before left it read-only
             ASSERT_EQ(t.banks.LoadBank(t.a, 0, false), 0);
             t.banks.Get(0)->SetModified(true);
             const std::vector<uint8_t> before = tlv_test::ReadFileBytes(t.a);
             // The limit below is 16 bytes, so the bank file must be longer for the write to run
             // into it.
             ASSERT_GT(before.size(), 16u);
             t.ui.ExpectMessage("Save changes to sampler bank 0", mrYes);
             t.ui.ExpectMessage("Cannot save " + t.a + ": " + std::strerror(EFBIG), mrOk, mtError);
             {
                 // A cap on the file size takes the place of a full disk, hence EFBIG in the
                 // expected message. The block ends the cap before the results are checked.
                 const tlv_test::FileSizeLimit full(16);
                 EXPECT_FALSE(t.banks.QuerySaveBanks());
             }
             ASSERT_EQ(t.banks.Count(), 1);
             EXPECT_TRUE(t.banks.Get(0)->HasUnsavedChanges());
             // The old bytes can only survive if the new ones are not written straight over them.
             EXPECT_EQ(tlv_test::ReadFileBytes(t.a), before);
             EXPECT_TRUE(t.ui.AllAnswered());
         }},
        {"a missing file asks and No gives -1",
         [](SamplerBanksTest& t) {
             // Scripted ahead of the load; answering No ends the search for the file, and no bank
             // is added.
             t.ui.ExpectMessage("Samplerbank \"gone.lb2\" cannot be found. ", mrNo, mtError);
             EXPECT_EQ(t.banks.LoadBank(t.dir.File("gone.lb2"), 0, false), -1);
             EXPECT_EQ(t.banks.Count(), 0);
         }},
        {"a used number is confirmed and replaced",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 2, false), 2);
             t.ui.ExpectMessage("That root MIDI bank number is already used. Continue?", mrNo);
             // The last argument asks for the confirmation. No returns -1 and keeps the old bank,
             // Yes puts the new one in its place, so the count stays at 1.
             EXPECT_EQ(t.banks.LoadBank(t.b, 2, true), -1);
             t.ui.ExpectMessage("That root MIDI bank number is already used. Continue?", mrYes);
             EXPECT_EQ(t.banks.LoadBank(t.b, 2, true), 2);
             EXPECT_EQ(t.banks.Count(), 1);
             EXPECT_EQ(t.banks.PresetNameText(2, 0, 0, false), "Organ");
         }},
        {"a file that does not load leaves the bank under its number with its edits",
         [](SamplerBanksTest& t) {
             ASSERT_EQ(t.banks.LoadBank(t.a, 2, false), 2);
             t.banks.BankByNumber(2)->SetModified(true);
             const std::string notBank = t.dir.File("notes.sf2");
             tlv_test::WriteFileBytes(notBank, std::vector<uint8_t>(64, 'x'));
             t.ui.ExpectMessage("That root MIDI bank number is already used. Continue?", mrYes);
             t.ui.ExpectMessage(notBank + " is not a sound bank the sampler can read", mrOk, mtError);
             // The user agreed to the replacement, but the new file turns out unreadable. It must
             // therefore be read before the old bank is closed, or the unsaved edits would be
             // lost.
             EXPECT_EQ(t.banks.LoadBank(notBank, 2, true), -1);
             ASSERT_EQ(t.banks.Count(), 1);
             EXPECT_EQ(t.banks.BankByNumber(2)->FileName, t.a);
             EXPECT_TRUE(t.banks.BankByNumber(2)->HasUnsavedChanges());
             EXPECT_EQ(t.banks.PresetNameText(2, 0, 0, false), "Piano");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the list is emptied before each of them. Files on disk
        // and their permissions do carry over, which makes the order of the table matter. A failed
        // ASSERT inside a case leaves just its lambda, and the loop goes on.
        banks.Clear();
        c.run(*this);
        EXPECT_TRUE(ui.AllAnswered());
    }
}

// A bank of the list that makes its MIDI maps again (after an edit) leaves the list's global map
// pointing at the new maps, never at the freed ones.
TEST_F(SamplerBanksTest, AnEditedBanksMapsReachTheGlobalMap)
{
    TSamplerBank* bank = banks.NewBank(5, 0);
    ASSERT_NE(bank, nullptr);
    TSBPreset* preset = bank->Presets.AddPreset();
    preset->Name = "Lead";
    preset->MidiBank = 0;
    preset->Program = 7;
    // Builds the bank's maps from its presets. Bank number 5 plus MIDI bank 0 makes this global
    // map 5.
    bank->Refresh();
    TSBMidiBank* map = banks.GlobalMap(5);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Programs[7], preset);
    bank->Refresh();
    // Asked for again instead of using map, since the second Refresh may have freed what it points
    // to.
    ASSERT_NE(banks.GlobalMap(5), nullptr);
    EXPECT_EQ(banks.GlobalMap(5)->Programs[7], preset);
    // The bank covers global number 5 alone, so the next one is free.
    EXPECT_EQ(banks.FirstFreeNumber(5), 6);
}

TEST_F(SamplerBanksTest, ConfigFileRoundTripsByteExact)
{
    ASSERT_EQ(banks.LoadBank(a, 0, false), 0);
    // A number above 255 shows that more than one byte of it is stored.
    ASSERT_EQ(banks.LoadBank(b, 300, false), 300);
    const std::string first = dir.File("one.wtf"), second = dir.File("two.wtf");
    ASSERT_EQ(banks.SaveConfig(first), 1);
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(first);
    ASSERT_GT(bytes.size(), 17u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "WAVETABLEFILE3.01");

    // A second sampler with no banks of its own, so what it reports and writes again can only come
    // from the file.
    TSampler other;
    ASSERT_TRUE(other.Banks.OpenConfig(first));
    EXPECT_EQ(other.Banks.Count(), 2);
    EXPECT_EQ(other.Banks.PresetNameText(300, 1, 5, false), "Bass");
    ASSERT_EQ(other.Banks.SaveConfig(second), 1);
    EXPECT_EQ(tlv_test::ReadFileBytes(second), bytes);
}

TEST_F(SamplerBanksTest, DamagedConfigFilesLoadNothing)
{
    ASSERT_EQ(banks.LoadBank(a, 0, false), 0);
    const std::string good = dir.File("good.wtf");
    ASSERT_EQ(banks.SaveConfig(good), 1);
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongMagic = bytes, cut = bytes, bigCount = bytes;
    wrongMagic[0] = 'X';
    cut.resize(cut.size() - 3);
    // The count follows the 17 characters of the header, low byte first: 0xff and 0x7f make 32767,
    // far more banks than the file has room for.
    bigCount[17] = 0xff;
    bigCount[18] = 0x7f;
    for (const Case& c : {Case{"wrong magic", wrongMagic}, Case{"cut", cut}, Case{"count beyond the file", bigCount}}) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("bad.wtf");
        tlv_test::WriteFileBytes(path, c.bytes);
        ui.ExpectMessage("That is not a valid sampler fonts config file!", mrOk);
        EXPECT_FALSE(banks.OpenConfig(path));
        // The bank loaded before is still there, so the file has to be checked in full before the
        // list is touched.
        EXPECT_EQ(banks.Count(), 1);
        EXPECT_TRUE(ui.AllAnswered());
    }
}

TEST(SamplerConfigFile, SeededDamageNeverCrashes)
{
    tlv_test::TempDir dir;
    const std::string bank = MakeBankFile(dir, "a.lb2", {{"Piano", 0, 0}});
    TSampler source;
    ASSERT_EQ(source.Banks.LoadBank(bank, 0, false), 0);
    const std::string good = dir.File("good.wtf");
    ASSERT_EQ(source.Banks.SaveConfig(good), 1);
    // The headless service: damaged names ask about missing files, and every question takes
    // the cancel side.
    plat::UserInterface* strict = plat::InstallUserInterface(nullptr);
    // The intact file names one bank, so a damaged one may yield that bank or none, but never two.
    // A new sampler per round keeps the rounds apart.
    tlv_test::FuzzInChild(tlv_test::ReadFileBytes(good), 17, tlv_test::FuzzRounds(300),
                          [&](const std::vector<uint8_t>& damaged) {
                              tlv_test::WriteFileBytes(dir.File("fuzz.wtf"), damaged);
                              TSampler target;
                              target.Banks.OpenConfig(dir.File("fuzz.wtf"));
                              return target.Banks.Count() <= 1;
                          });
    plat::InstallUserInterface(strict);
}

TEST_F(SamplerBanksTest, TheProjectSectionKeepsTheSongsBytes)
{
    // The bytes the song wrote before a sampler was linked load into the sampler and come back
    // out unchanged.
    TSamplerSectionList saved;
    // Pairs of bank number and file path. File b under 12 makes its Organ reachable as bank 12,
    // MIDI bank 0, program 0.
    saved.Banks = {{0, a}, {12, b}};
    TMemoryStream before;
    saved.Write(before);
    before.SetPosition(0);
    // Read and Write are called through the section interface, the way a project uses the list
    // without knowing its type.
    TSamplerSection& section = banks;
    section.Read(before);
    EXPECT_EQ(banks.Count(), 2);
    EXPECT_EQ(banks.PresetNameText(12, 0, 0, false), "Organ");
    TMemoryStream after;
    section.Write(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    // Banks that come in with a project are unchanged, so loading must not leave the project
    // marked as modified.
    EXPECT_FALSE(section.IsModified());

    std::vector<uint8_t> cut = before.Bytes();
    cut.resize(cut.size() - 2);
    TMemoryStream damaged(cut);
    // Two bytes short, the section ends inside an entry. Unlike a damaged configuration file, this
    // throws instead of showing a message, and the two banks stay.
    EXPECT_THROW(section.Read(damaged), EReadError);
    EXPECT_EQ(banks.Count(), 2);
}

TEST_F(SamplerBanksTest, ListProgramsFillsAndOverwrites)
{
    ASSERT_EQ(banks.LoadBank(a, 0, false), 0);
    std::vector<std::string> lines;
    // No bank covers number 77, yet the list grows to 128 lines, each with its number and an empty
    // name.
    sampler.ListPrograms(77, lines, false);
    ASSERT_EQ(lines.size(), 128u);
    for (size_t n = 0; n < lines.size(); ++n)
        EXPECT_EQ(lines[n], std::to_string(n) + "-");

    // A longer list is not cut: the first 128 lines are overwritten, old text included, and from
    // 128 on they stay.
    lines.assign(200, "old");
    sampler.ListPrograms(0, lines, false);
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines[0], "0-Piano");
    EXPECT_EQ(lines[1], "1-");
    EXPECT_EQ(lines[127], "127-Strings");
    EXPECT_EQ(lines[128], "old");

    std::vector<std::string> maps;
    sampler.ListMidiBanks(maps);
    // File a has presets in MIDI banks 0 and 1, so it appears once for each global number.
    EXPECT_EQ(maps, (std::vector<std::string>{"0-a", "1-a"}));
}

TEST_F(SamplerBanksTest, OpeningAConfigurationThatLoadsNothingTellsTheRackNothing)
{
    const std::string empty = dir.File("empty.wtf");
    TSampler none;
    ASSERT_EQ(none.Banks.SaveConfig(empty), 1);
    ui.ExpectOpenFile(true, empty);
    rack.changed = 0;
    // The sampler is empty and the configuration names no bank, so nothing changed; the result is
    // false and the cards are left alone.
    EXPECT_FALSE(sampler.OpenConfiguration());
    EXPECT_EQ(rack.changed, 0);

    const std::string one = dir.File("one.wtf");
    ASSERT_EQ(banks.LoadBank(a, 0, false), 0);
    ASSERT_EQ(banks.SaveConfig(one), 1);
    ui.ExpectOpenFile(true, one);
    rack.changed = 0;
    EXPECT_TRUE(sampler.OpenConfiguration());
    EXPECT_GT(rack.changed, 0);
    ui.ExpectOpenFile(false);
    EXPECT_FALSE(sampler.OpenConfiguration());
}

TEST_F(SamplerBanksTest, AConfigurationThatNamesNoBankClosesTheBanksAndTellsTheRack)
{
    const std::string empty = dir.File("empty.wtf");
    TSampler none;
    ASSERT_EQ(none.Banks.SaveConfig(empty), 1);
    ASSERT_EQ(banks.LoadBank(a, 0, false), 0);
    ui.ExpectOpenFile(true, empty);
    rack.changed = 0;
    // The same kind of configuration counts as a change here, because a bank was loaded and is now
    // closed. The global map must go with it, or it would point into the closed bank.
    EXPECT_TRUE(sampler.OpenConfiguration());
    EXPECT_EQ(banks.Count(), 0);
    EXPECT_EQ(banks.GlobalMap(0), nullptr);
    EXPECT_GT(rack.changed, 0);
}

TEST(GMSoundFont, SearchTakesTheFirstKnownFile)
{
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    };
    // The order of preference is default-GM.sf2, TimGM6mb.sf2, FluidR3_GM.sf2, whatever else is
    // present. The files hold four bytes only, so the search goes by name and does not read them.
    const Case cases[] = {
        {{}, ""},
        {{"FluidR3_GM.sf2"}, "FluidR3_GM.sf2"},
        {{"FluidR3_GM.sf2", "TimGM6mb.sf2"}, "TimGM6mb.sf2"},
        {{"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2"}, "default-GM.sf2"},
        {{"other.sf2"}, ""},
    };
    for (const Case& c : cases) {
        tlv_test::TempDir root;
        for (const std::string& f : c.present)
            tlv_test::WriteFileText(root.File(f), "RIFF");
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FindGMSoundFont(root.Path()), c.expected.empty() ? "" : root.File(c.expected));
    }
}

TEST(GMSoundFont, TheSettingOverridesTheSearch)
{
    tlv_test::TempDir root;
    tlv_test::WriteFileText(root.File("TimGM6mb.sf2"), "RIFF");
    tlv_test::WriteFileText(root.File("mine.sf2"), "RIFF");
    // The settings file has to be open before a value is written, and it lies in the test's own
    // folder.
    OpenGlobalConfig(root.File("settings.ini"));
    IniWriteStr("SAMPLER", "GMSOUNDFONT", root.File("mine.sf2"));
    EXPECT_EQ(FindGMSoundFont(root.Path()), root.File("mine.sf2"));
    IniWriteStr("SAMPLER", "GMSOUNDFONT", root.File("missing.sf2"));
    // A configured file that does not exist is passed over and the search by name decides.
    EXPECT_EQ(FindGMSoundFont(root.Path()), root.File("TimGM6mb.sf2"));
    CloseGlobalConfig();
}

TEST(GMSoundFont, TheInstalledSoundFontIsFound)
{
    const std::string found = FindGMSoundFont();
    TLV_NEED(!found.empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    const std::vector<uint8_t> head = tlv_test::ReadFileBytes(found);
    // Guards the ranges below, which read up to byte 12: RIFF at 0 and the form name sfbk at 8.
    ASSERT_GE(head.size(), 12u);
    EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), "sfbk");
}

} // namespace

namespace {

TEST_F(SamplerBanksTest, TheDefaultBankLoadsUnderNumberZeroAndAMissingOneDoesNothing)
{
    // An unknown name adds no bank. The counter is reset after this call, so the later check sees
    // the second load alone.
    sampler.LoadDefaultBank("NO_SUCH_BANK");
    EXPECT_EQ(banks.Count(), 0);
    rack.changed = 0;
    sampler.LoadDefaultBank("SAMPLERBANKFX");
    ASSERT_EQ(banks.Count(), 1);
    const TSamplerBank* bank = banks.BankByNumber(0);
    ASSERT_NE(bank, nullptr);
    EXPECT_GT(bank->Samples.Count(), 0);
    EXPECT_NE(banks.GlobalMap(0), nullptr);
    EXPECT_GT(rack.changed, 0);
}

} // namespace

// The bank history lives under the data folder; without one there is none, and nothing is
// written into the folder the program runs in.
TEST(SamplerHistory, OnlyUnderTheDataFolder)
{
    // DataFolder is a global shared by all tests in the program, so it is put back at the end. The
    // sampler works out its history file when it is made, hence a new one for each folder.
    const std::string saved = DataFolder;
    tlv_test::TempDir data;
    DataFolder = "";
    {
        TSampler sampler;
        EXPECT_EQ(SamplerHistoryFile, "");
    }
    DataFolder = data.Path() + "/";
    {
        TSampler sampler;
        EXPECT_EQ(SamplerHistoryFile, data.Path() + "/SamplerConfig/samplerFiles.txt");
    }
    DataFolder = saved;
}

TEST(GMSoundFont, AnEmptySamplerTakesTheInstalledSoundFontAsBankZeroOnce)
{
    const std::string found = FindGMSoundFont();
    TLV_NEED(!found.empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    tlv_test::TempDir home;
    // An empty settings file of its own, so that no GMSOUNDFONT entry from elsewhere takes part in
    // the choice.
    OpenGlobalConfig(home.File("settings.ini"));
    TSampler sampler;
    CountingRack rack;
    sampler.Synth = &rack;
    ASSERT_TRUE(sampler.LoadGMBankWhenEmpty());
    ASSERT_EQ(sampler.Banks.Count(), 1);
    ASSERT_NE(sampler.Banks.BankByNumber(0), nullptr);
    EXPECT_EQ(sampler.Banks.BankByNumber(0)->FileName, found);
    EXPECT_NE(sampler.Banks.FindPreset(0, 0, 0, false, false), nullptr) << "the GM piano";
    EXPECT_GT(rack.changed, 0) << "the cards heard of the bank";
    // A sampler that holds a bank keeps it.
    rack.changed = 0;
    // True means that the sampler has a bank, not that one was loaded; the unchanged counter shows
    // that nothing happened.
    EXPECT_TRUE(sampler.LoadGMBankWhenEmpty());
    EXPECT_EQ(sampler.Banks.Count(), 1);
    EXPECT_EQ(rack.changed, 0);
    // rack is declared after sampler and destroyed before it, so the pointer is cleared first.
    sampler.Synth = nullptr;
    CloseGlobalConfig();
}

TEST(GMSoundFont, ADamagedConfiguredSoundFontLeavesTheSamplerEmpty)
{
    tlv_test::TempDir home;
    OpenGlobalConfig(home.File("settings.ini"));
    const std::string damaged = home.File("broken.sf2");
    tlv_test::WriteFileText(damaged, "RIFF and then no SoundFont");
    IniWriteStr("SAMPLER", "GMSOUNDFONT", damaged);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("", mrOk); // the reader's error, whatever its words
    TSampler sampler;
    // The configured file exists and is therefore the one chosen; when it cannot be read, the
    // sampler does not turn to an installed SoundFont instead.
    EXPECT_FALSE(sampler.LoadGMBankWhenEmpty());
    EXPECT_EQ(sampler.Banks.Count(), 0);
    CloseGlobalConfig();
}

TEST(SamplerPlay, NotesAndEventsReachTheOpenWindowsAuditionOnly)
{
    TSampler sampler;
    // With no callbacks set, both calls must return without doing anything, and they leave no
    // trace in the lists below.
    sampler.PlayNote(60, 100, true); // no window: nothing
    sampler.PlayEvent(176, 7, 100);
    std::vector<std::vector<int32_t>> notes, events;
    sampler.AuditionNote = [&](int32_t k, int32_t v, int32_t on) { notes.push_back({k, v, on}); };
    sampler.AuditionEvent = [&](int32_t kind, int32_t n, int32_t v) { events.push_back({kind, n, v}); };
    sampler.PlayNote(69, 90, true);
    sampler.PlayNote(69, 0, false);
    sampler.PlayEvent(224, 0, -8192);
    // The note switch arrives as 1 or 0, and the negative value -8192 is passed on with its sign.
    // The notes sent before the callbacks were set are not delivered late.
    EXPECT_EQ(notes, (std::vector<std::vector<int32_t>>{{69, 90, 1}, {69, 0, 0}}));
    EXPECT_EQ(events, (std::vector<std::vector<int32_t>>{{224, 0, -8192}}));
}
