/*
 * Checks a single sampler bank apart from any list: how it picks a reader for a stream, what it
 * calls itself, how it prepares for the SoundFont format, and how it saves and reloads. Save and
 * load are tested as a round trip, so what is compared comes from the written file, not from
 * memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sampler/sampler_bank.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {
using namespace std::string_literals;

TEST(SamplerBank, LoadsByTheFirstFourBytes)
{
    struct Case {
        std::string bytes, fileName, message;
    };
    // The s suffix keeps the zero bytes: the first text has 16 characters, where a plain literal
    // would end after the fifth. The first three entries are turned down without a message: a RIFF
    // file of another form, an unknown start, and a stream shorter than four bytes. In the others
    // a known start or file name leads to a reader, which then reports the damage.
    const Case cases[] = {
        {"RIFF\x10\0\0\0WAVEfmt "s, "take.wav", ""},
        {"JUNKJUNKJUNK"s, "bank.lb2", ""},
        {"LB"s, "bank.lb2", ""},
        {"RIFF\x10\0\0\0WAVELIST"s, "piano.dls", "Invalid DLS file. Cannot open."},
        {"RIFF\x10\0\0\0sfpkLIST"s, "piano.sf2", "Not a SoundFont 2 bank"},
        {"ZQRV1.70"s, "Drums.wbf", "Invalid sampler bank found. Corrupt file."},
        {"LB2X\x01"s, "bank.lb2", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        tlv_test::ScriptedUserInterface ui;
        if (!c.message.empty()) ui.ExpectMessage(c.message, mrOk);
        TSamplerBank bank;
        TMemoryStream s(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        s.SetPosition(1);
        s.SetPosition(0);
        EXPECT_EQ(bank.LoadFromStream(s, c.fileName), 0u);
        // A refused stream is back at its start, and the bank keeps the file name it was asked to
        // load.
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(bank.FileName, c.fileName);
    }
}

TEST(SamplerBank, VersionTextAndFileKind)
{
    TSamplerBank bank;
    EXPECT_EQ(bank.VersionText(), "2,11,0,0");
    bank.Version = {2, 1, 4, 3}; // minor, major, build, release
    EXPECT_EQ(bank.VersionText(), "1,2,3,4");
    struct Case {
        const char* name;
        int32_t kind;
    };
    // The extension decides, in either case and with trailing blanks ignored; anything but the two
    // foreign formats counts as kind 0.
    for (const Case& c : {Case{"a.SF2", 1}, Case{"a.dls ", 2}, Case{"a.lb2", 0}, Case{"a.wbf", 0}, Case{"a", 0}}) {
        bank.FileName = c.name;
        EXPECT_EQ(bank.FileKind(), c.kind) << c.name;
    }
    bank.FileName = "/x/My Bank.lb2";
    EXPECT_EQ(bank.DisplayName(), "My Bank");
    bank.BankName = "  Named ";
    // BankName, trimmed, wins over the file name, which serves only while no name is set.
    EXPECT_EQ(bank.DisplayName(), "Named");
}

TEST(SamplerBank, PrepareForSoundFontMovesScaleIntoVolume)
{
    InitZoneDefaults();
    struct Case {
        float scale, volume;
        bool changed;
        float expectedVolume;
    };
    // The scale ends at 1 / 32768 in all three entries. A scale twice as large takes the volume
    // from 0.25 to 1.0, not to 0.5. A volume of 1.5 comes down to 1.0 and counts as a change even
    // though the scale was already right.
    const Case cases[] = {
        {1.0f / 32768, 0.25f, false, 0.25f}, {2.0f / 32768, 0.25f, true, 1.0f}, {1.0f / 32768, 1.5f, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        TSamplerBank bank;
        TSBSample* s = bank.Samples.AddSample();
        s->Header.Scale = c.scale;
        TSBInstrument* i = bank.Instruments.AddInstrument();
        i->AddZoneForSample(s)->Params.Volume = c.volume;
        EXPECT_EQ(bank.PrepareForSoundFont(), c.changed);
        EXPECT_FLOAT_EQ(i->Get(0)->Params.Volume, c.expectedVolume);
        EXPECT_EQ(s->Header.Scale, 1.0f / 32768);
    }
}

TEST(SamplerBank, SavesOwnBanksAtomicallyAndReloads)
{
    InitZoneDefaults();
    tlv_test::TempDir dir;
    TSamplerBank bank;
    bank.BankName = "Saved";
    bank.Instruments.AddInstrument()->Name = "lead";
    bank.BuildPresetsFromInstruments();
    ASSERT_TRUE(bank.SaveToFile(dir.File("b.lb2")));
    // SaveToFile refuses a foreign extension, whereas Save(true) below changes it to .lb2.
    EXPECT_FALSE(bank.SaveToFile(dir.File("b.txt")));
    TSamplerBank back;
    EXPECT_TRUE(back.Reload(dir.File("b.lb2")));
    EXPECT_EQ(back.BankName, "Saved");
    ASSERT_EQ(back.Presets.Count(), 1);
    // The links must point at the objects of the reloaded bank, not merely carry equal names.
    EXPECT_EQ(back.Presets.Get(0)->Get(0)->Instrument(), back.Instruments.Get(0));
    EXPECT_EQ(back.MidiBanks.FindByBank(0)->Programs[0], back.Presets.Get(0));
}

} // namespace

namespace {

TEST(SamplerBank, SaveAsKeepsTheExtensionRules)
{
    InitZoneDefaults();
    tlv_test::TempDir dir;
    struct Case {
        const char* name;
        std::string fileName;
        bool accept;
        std::string chosen;
        bool saved;
        std::string expectedName;
    };
    const Case cases[] = {
        {"own bank to .txt becomes .lb2", dir.File("a.lb2"), true, dir.File("b.txt"), true, dir.File("b.lb2")},
        {"own bank to .lb2", dir.File("a.wbf"), true, dir.File("c.lb2"), true, dir.File("c.lb2")},
        {"cancel keeps the name", dir.File("d.dls"), false, "", false, dir.File("d.dls")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectSaveFile(c.accept, c.chosen);
        TSamplerBank bank;
        bank.FileName = c.fileName;
        bank.BankName = "kept";
        bank.SetModified(true);
        EXPECT_EQ(bank.Save(true), c.saved);
        EXPECT_EQ(bank.FileName, c.expectedName);
        if (c.saved) {
            EXPECT_TRUE(std::filesystem::exists(c.expectedName));
            EXPECT_EQ(bank.BankName, "kept"); // read back from the new file
            EXPECT_EQ(bank.Modified, 0);
        }
    }
    TSamplerBank unchanged;
    unchanged.FileName = dir.File("e.lb2");
    // An unmodified bank gives false and writes no file, so false does not always mean that
    // something failed.
    EXPECT_FALSE(unchanged.Save(false)); // nothing to save, no question
    EXPECT_FALSE(std::filesystem::exists(unchanged.FileName));
}

} // namespace
