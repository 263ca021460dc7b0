/*
 * Checks how the audio dialogs' remembered settings load and store, and how a save name takes on
 * the extension of the chosen format. The fixture points ConfigFolder at a temporary folder and
 * opens a global config there before each test body, so nothing stored by one test reaches the
 * next. The round-trip checks load into a second object, so a value can only come back through
 * storage.
 */
#include "audiofiles/wave_dialog_settings.h"

#include <gtest/gtest.h>

#include "audiofiles/wave_options.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

struct DialogSettings : ::testing::Test {
    TempDir dir;
    // Initialised before the constructor body runs, so it holds the old folder before that body
    // replaces it.
    std::string savedConfig = ConfigFolder;
    DialogSettings()
    {
        ConfigFolder = dir.Path() + "/";
        OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
    }
    ~DialogSettings() override
    {
        // The destructor body runs before the members are destroyed, so the config is closed while
        // its temporary folder still exists.
        CloseGlobalConfig();
        ConfigFolder = savedConfig;
    }
};

TEST(SaveFileName, TheFormatsExtensionReplacesTheNamesOwn)
{
    struct Case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    // An extension that already matches apart from case keeps its spelling, and the dot in the
    // folder v1.2 does not count as one. Trailing spaces go, while a format without a dotted
    // extension ("Unknown") leaves the name alone.
    const Case cases[] = {
        {"take1.wav", ".mp3", "take1.mp3"},
        {"take1", ".mp3", "take1.mp3"},
        {"TAKE1.MP3", ".mp3", "TAKE1.MP3"},
        {"take1.wav", ".ogg", "take1.ogg"},
        {"take1.mp3", ".wav", "take1.wav"},
        {"take1.wav", ".aiff", "take1.aiff"},
        {"take1.aiff", ".au", "take1.au"},
        {"/music/v1.2/take", ".wav", "/music/v1.2/take.wav"},
        {"take1.wav  ", ".mp3", "take1.mp3"},
        {"take1.wav", "Unknown", "take1.wav"},
        {"", ".wav", ".wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::AdjustFileExtension(c.name, c.ext), c.expected) << c.name << " " << c.ext;
}

TEST_F(DialogSettings, DefaultsAndRoundTrips)
{
    files::WaveRecordingSettings rec;
    // A stale 7 shows that Load writes 0 when the key is missing, unlike the fade settings below,
    // which keep their values.
    rec.Source = 7;
    rec.Load();
    EXPECT_EQ(rec.Source, 0);
    EXPECT_TRUE(rec.Normalize);
    rec = {2, 1, 3, false};
    rec.Store();
    files::WaveRecordingSettings recBack;
    recBack.Load();
    EXPECT_EQ(recBack.Bits, 3);
    EXPECT_FALSE(recBack.Normalize);
    // With -1 as the fallback, a missing key cannot pass for the stored 1.
    EXPECT_EQ(IniReadInt("WaveRecording", "Channels", -1), 1);

    files::PasteSettings paste;
    paste.Load();
    EXPECT_EQ(paste.Mode, 1);
    files::SaveAudioFileSettings save;
    save.Load();
    EXPECT_FALSE(save.Normalize) << "an export sounds as the file does unless asked";
    EXPECT_TRUE(save.ForceAllData);
    save.Normalize = true;
    save.Store();
    files::SaveAudioFileSettings saveBack;
    saveBack.Load();
    EXPECT_TRUE(saveBack.Normalize) << "turned on last time, on again";
    files::StopRecordSettings stop;
    stop.Load();
    EXPECT_TRUE(stop.Normalize);

    files::AudioFileFxSettings fx{true, true, 40, 4};
    fx.Load();
    EXPECT_EQ(fx.FadeIn, 40) << "missing keys keep what the controls show";
    fx.FadeOut = 77;
    fx.Store();
    files::AudioFileFxSettings fxBack;
    fxBack.Load();
    EXPECT_EQ(fxBack.FadeOut, 77);
    EXPECT_TRUE(fxBack.MatchAmp);
}

TEST_F(DialogSettings, ScaleKeysLiveInTheWaveOptionsFilePerOperation)
{
    files::ScaleSettings s;
    s.Load(1);
    EXPECT_EQ(s.LeftPos, 1000);
    // Operation 2 has its own section, ADDNOISE, so storing it must not create SCALE.
    s = {250, 500, true, 2};
    ASSERT_TRUE(s.Store(2));
    const plat::IniFile ini(files::WaveOptionsFile());
    EXPECT_EQ(ini.ReadInteger("ADDNOISE", "RIGHTPOS", 0), 500);
    EXPECT_FALSE(ini.SectionExists("SCALE"));
    files::ScaleSettings back;
    back.Load(2);
    EXPECT_EQ(back.LeftPos, 250);
    EXPECT_TRUE(back.Lock);
    EXPECT_EQ(back.Channels, 2);
    // The object still holds 250 here; loading an operation with nothing stored must put 1000
    // back.
    back.Load(0);
    EXPECT_EQ(back.LeftPos, 1000);
}

TEST_F(DialogSettings, TagsKeepNeitherTitleNorDate)
{
    files::AudioTags tags;
    tags.Load("1/2/27");
    EXPECT_EQ(tags.EncodedBy, files::DefaultEncodedBy());
    EXPECT_NE(tags.EncodedBy.find("Encoder library : "), std::string::npos);
    tags.Title = "Song";
    tags.Artist = "Band";
    tags.Store();
    files::AudioTags back;
    // Load has to clear a title left in the object, not just skip it.
    back.Title = "old";
    back.Load("today");
    EXPECT_EQ(back.Title, "");
    EXPECT_EQ(back.Date, "today");
    EXPECT_EQ(back.Artist, "Band");
    EXPECT_EQ(IniReadStr("AUDIOTAGS", "TITLE", "none"), "none");
}

TEST(RecordingSource, OutOfRangeIndexesPickTheFirst)
{
    // Each row is index, count, expected: 5 of 3 falls back to 0, not to the last entry 2, and an
    // empty list also gives 0.
    const std::tuple<int, int, int> cases[] = {{5, 3, 0}, {-1, 3, 0}, {2, 3, 2}, {0, 0, 0}};
    for (auto [index, count, expected] : cases)
        EXPECT_EQ(files::ClampSourceIndex(index, count), expected) << index << "/" << count;
}

} // namespace
