/*
 * Checks how export settings survive storage and bad input: the audio format file, the choices
 * kept in the settings file, and the step from dialog state to export options. The first two use a
 * fixture that opens a settings file in a temporary folder and moves the global ConfigFolder
 * there, undoing both afterwards. The tests write good or damaged values, load them through the
 * normal functions and check that the result is usable. The last test needs no files, since it
 * fills the options straight from a state built in memory.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/settings.h"
#include "fuzz_files.h"
#include "seqtools/export_audio_settings.h"
#include "test_files.h"

namespace {

// A settings file and configuration folder of its own.
class ExportSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenGlobalConfig(dir_.File("settings.ini"));
        saved_ = ConfigFolder;
        ConfigFolder = dir_.Path() + "/";
    }
    // Both the folder and the open settings file are global, so they have to be put back before
    // another test runs.
    void TearDown() override
    {
        ConfigFolder = saved_;
        CloseGlobalConfig();
    }
    tlv_test::TempDir dir_;
    std::string saved_;
};

} // namespace

TEST_F(ExportSettings, ADamagedFormatFileLeavesTheFormatAsItWas)
{
    TAudioFormat stored;
    stored.SetStyle(STYLE_OGG);
    ASSERT_TRUE(stored.SaveToFile(tools::ExportFormatPath()));
    TAudioFormat loaded;
    tools::LoadExportFormat(loaded);
    EXPECT_EQ(loaded.Style, STYLE_OGG);

    const std::vector<uint8_t> good = tlv_test::ReadFileBytes(tools::ExportFormatPath());
    // The first byte of the file is the style, and 77 is not a known one.
    std::vector<uint8_t> badStyle = good;
    badStyle[0] = 77;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t style;
    };
    // A file of the wrong length is ignored, so the style stays LAME as set before loading. With
    // the right length but an unknown style, the result is PCM.
    const Case cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 100), STYLE_LAME},
        {"long",
         [&] {
             auto b = good;
             b.resize(good.size() * 4, 0xFF);
             return b;
         }(),
         STYLE_LAME},
        {"unknown style", badStyle, STYLE_PCM},
        {"empty", {}, STYLE_LAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlv_test::WriteFileBytes(tools::ExportFormatPath(), c.bytes);
        TAudioFormat format;
        // LAME differs from the PCM fallback, so the check can tell an untouched format from a
        // replaced one.
        format.SetStyle(STYLE_LAME);
        tools::LoadExportFormat(format);
        EXPECT_EQ(format.Style, c.style);
    }
    // Seeded damage never crashes the reader nor makes it allocate what the file claims.
    tlv_test::FuzzInChild(good, 79, tlv_test::FuzzRounds(60), [this](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(tools::ExportFormatPath(), bytes);
        TAudioFormat format;
        tools::LoadExportFormat(format);
        // This result is the check for each damaged file: the style must end up in the known
        // range.
        return format.Style <= STYLE_OTHER;
    });
}

TEST_F(ExportSettings, StoredChoicesOutsideTheirListsComeBackInRange)
{
    // The numbers lie above or below their lists, and the tail is not a number. The bank comes
    // back as the first item, the transpose as the last, and the tail as the text 15.
    IniWriteInt(tools::kExportAudioSection, "EXPORTWHAT", 9);
    IniWriteInt(tools::kExportAudioSection, "SAMPLERBANK", -4);
    IniWriteInt(tools::kExportAudioSection, "TRANSPOSE", 5000);
    IniWriteStr(tools::kExportAudioSection, "EXPORTTAILSIZE", "abc");
    const tools::ExportDialogState s = tools::LoadExportDialogState();
    EXPECT_EQ(s.ExportWhat, tools::kExportSampleSelection);
    EXPECT_EQ(s.SamplerBankIndex, 0);
    EXPECT_EQ(s.TransposeIndex, tools::kTransposeItems - 1);
    EXPECT_EQ(s.TailText, "15");
    // An export sounds as the song played unless the user asked otherwise.
    EXPECT_FALSE(s.Normalize);
    EXPECT_TRUE(s.SamplerDelete);
    // The copy differs in one flag, so the reload shows that Normalize is really written and read.
    tools::ExportDialogState on = s;
    on.Normalize = true;
    tools::SaveExportDialogState(on);
    EXPECT_TRUE(tools::LoadExportDialogState().Normalize) << "turned on last time, on again";
}

TEST(ExportOptions, TheDialogStateBecomesTheExportOptions)
{
    // Most fields need converting. The tail is typed in seconds and trimmed, so " 2 " gives 2000
    // ms, and 25 percent becomes 0.25. Transpose index 50 means 2, as 48 stands for no change, and
    // spacing index 5 means 6. Keys below 0 are raised to 0.
    tools::ExportDialogState s;
    s.ExportWhat = tools::kExportLoop;
    s.TailText = " 2 ";
    s.PrePlayPercent = 25;
    s.TransposeIndex = 50;
    s.SpacingIndex = 5;
    s.SamplerBankIndex = 3;
    s.KeyMin = -5;
    s.KeyMax = -9;
    ExportAudioOptions o;
    tools::FillExportOptions(s, 480, 480, 5000, 120, o);
    EXPECT_EQ(o.TailMs, 2000);
    EXPECT_FLOAT_EQ(o.PrePlayFraction, 0.25f);
    EXPECT_EQ(o.Transpose, 2);
    EXPECT_EQ(o.Spacing, 6);
    EXPECT_EQ(o.SamplerBank, 3);
    EXPECT_EQ(o.KeyMin, 0);
    EXPECT_EQ(o.KeyMax, 0);
    EXPECT_FALSE(o.WholeSong);
    // An empty range still renders one tick.
    EXPECT_EQ(o.StartTick, 480);
    EXPECT_EQ(o.EndTick, 481);
    s.ExportWhat = tools::kExportWholeSong;
    // The whole song ignores the selected range: it starts at 0 and runs 16 times 120 ticks past
    // the end at 5000, to 6920.
    tools::FillExportOptions(s, 480, 960, 5000, 120, o);
    EXPECT_EQ(o.StartTick, 0);
    EXPECT_EQ(o.EndTick, 5000 + 16 * 120);
}
