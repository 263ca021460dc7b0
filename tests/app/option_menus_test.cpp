// The rules of the settings menus without the window: the latency and quality checks, the song's
// rate items and the program-wide values kept in the settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "app/option_menus.h"
#include "app/startup.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "test_files.h"

namespace {

// Values lie on both sides of the bucket edges, so an edge that moves by one millisecond fails. In
// the output menu 37 ms still checks 30 while 38 ms already checks 50.
TEST(OptionMenus, EngineLatenciesCheckTheBucketTheyFallIn)
{
    struct Case {
        int32_t Ms, Item;
    };
    // Input below the smallest item checks 10, even for 0 and -3, and 90000 checks the largest
    // item, 4000. The bucket is not always the nearest item in steps of one size: 599 stays at 400
    // and 600 jumps to 800.
    for (const Case c : {Case{37, 30}, {38, 50}, {25, 30}, {24, 20}, {15, 20}, {14, 10}, {0, 10}, {-3, 10},
                         {75, 100}, {74, 50}, {599, 400}, {600, 800}, {3599, 3000}, {3600, 4000}, {90000, 4000}})
        EXPECT_EQ(app::OutputLatencyItem(c.Ms), c.Item) << c.Ms;
    // The input menu has its own edges. 74 ms checks 75 here but 50 in the output menu, so the two
    // rules cannot share one table.
    for (const Case c : {Case{102, 150}, {101, 100}, {75, 100}, {74, 75}, {50, 75}, {49, 50}, {38, 50}, {37, 30},
                         {15, 20}, {14, 10}, {0, 10}})
        EXPECT_EQ(app::InputLatencyItem(c.Ms), c.Item) << c.Ms;
    // Every bucket is an item of its menu.
    for (int32_t ms = 0; ms < 5000; ms += 7) {
        // A tag that no item carries would leave the menu without a check mark. The step of 7 ms
        // sweeps past the largest item, 4000, as well.
        const int32_t item = app::OutputLatencyItem(ms);
        EXPECT_TRUE(std::any_of(app::kOutputLatencyItems.begin(), app::kOutputLatencyItems.end(),
                                [&](const app::MenuChoice& c) { return c.Tag == item; }))
            << ms;
    }
}

TEST(OptionMenus, QualityAndBlockRules)
{
    EXPECT_TRUE(app::QualityMenusVisible(app::kDriverWaveMapper));
    EXPECT_TRUE(app::QualityMenusVisible(app::kDriverAlsa));
    EXPECT_FALSE(app::QualityMenusVisible(app::kDriverJack));
    for (int32_t tag : app::kBlockSizes)
        EXPECT_EQ(app::BlockSizeForItem(tag), 1) << tag;
    // The arguments are the rack's rate, the song's rate and the engine's rate. A song rate of 0
    // means the song has none, so the first argument wins, and with any other song rate the third
    // one does.
    EXPECT_EQ(app::OutputQualityItem(44100, 0, 48000), 44100) << "the rack's rate without a song rate";
    EXPECT_EQ(app::OutputQualityItem(32000, 32000, 48000), 48000) << "the engine's with one";
    EXPECT_EQ(app::InputQualityItem(0), 44100);
    EXPECT_EQ(app::InputQualityItem(22050), 22050);
}

TEST(OptionMenus, SongRateItemsAndTheCustomDialog)
{
    TProjectSettings p;
    InitProjectSettings(p);
    EXPECT_EQ(app::SongCustomRate(p), 0);
    // 0 checks the driver's item, a rate the menu lists checks its own tag, and any other rate
    // checks the custom item: 32075 is listed, 44102 is not.
    EXPECT_EQ(app::CheckedRateTag(0), app::kDriverRateTag);
    EXPECT_EQ(app::CheckedRateTag(32075), 32075);
    EXPECT_EQ(app::CheckedRateTag(44102), app::kCustomRateTag);
    EXPECT_EQ(app::CustomDialogStartRate(0, 44100), 44100);
    EXPECT_EQ(app::CustomDialogStartRate(32000, 44100), 32000);
    EXPECT_FALSE(app::CustomDialogResult(-1).has_value());
    EXPECT_EQ(app::CustomDialogResult(44102), 44102);
    app::SetSongCustomRate(p, 22050);
    app::SetSaveRateWithProject(p, true);
    // The raw setting positions are checked because a getter and setter that agreed on a wrong
    // position would still pass a round trip, yet saved songs would no longer match.
    EXPECT_EQ(p.Int32(48), 22050);
    EXPECT_EQ(p.Byte(47), 1);
    // A negative rate is stored as no rate, so the getter gives 0 and not -5.
    app::SetSongCustomRate(p, -5);
    EXPECT_EQ(app::SongCustomRate(p), 0);
    EXPECT_STREQ(app::BankSelectCaption(0, true), "Use The Global Setting");
    EXPECT_STREQ(app::BankSelectCaption(0, false), "Default");
    EXPECT_STREQ(app::BankSelectCaption(4, true), "Progam Change 100..127");
    EXPECT_STREQ(app::BankSelectCaption(6, true), "");
}

// The file name is built from the folder, so dir has to be declared before file. The destructor
// closes the settings before the members go and the folder with them.
struct StoredOptions : testing::Test {
    StoredOptions() { OpenGlobalConfig(file); }
    ~StoredOptions() override { CloseGlobalConfig(); }
    // Read back through a new handle on the file, as the next start would.
    void Reopen()
    {
        CloseGlobalConfig();
        OpenGlobalConfig(file);
    }
    tlv_test::TempDir dir;
    std::string file = dir.Path() + "/KVSCONFIG.INI";
};

TEST_F(StoredOptions, ValuesRoundTripAndValuesOutsideTheMenusAreRefused)
{
    struct Case {
        const char* Key;
        std::function<bool(int32_t)> Set;
        std::function<int32_t()> Get;
        int32_t Default, Good, Bad;
    };
    // Each good value differs from its default, so reading it back proves that it was written.
    // Each bad one is a number its menu does not offer, such as 1000 for a buffer length.
    const Case cases[] = {
        {"CHANNEL", app::SetPcKeyboardChannel, app::PcKeyboardChannel, 0, 15, 16},
        {"GBANKSELECTMETHOD", app::SetGlobalBankSelectMethod, app::GlobalBankSelectMethod, 0, 5, 6},
        {"AUDIOCLIPBUFLEN", app::SetAudioClipBufferLength, app::AudioClipBufferLength, 1024, 8192, 1000},
        {"AUDIOCLIPINTERPX", app::SetAudioClipInterpQuality, app::AudioClipInterpQuality, 0, 2, 3},
        {"SOUNDFONTINTERPX", app::SetSoundFontInterpDefault, app::SoundFontInterpDefault, 2, 6, 0},
        {"fxOverrideVoiceCount", app::SetVoicesOverride, app::VoicesOverride, -1, 16, 0},
        {"MIDITIMERLEN", app::SetRackTimerLength, app::RackTimerLength, 1, 5, 6},
    };
    for (const Case& c : cases) {
        // The default is read before anything is stored, and the bad value comes after the good
        // one, so a refused value that still got written would show up after the reopening.
        EXPECT_EQ(c.Get(), c.Default) << c.Key;
        EXPECT_TRUE(c.Set(c.Good)) << c.Key;
        EXPECT_FALSE(c.Set(c.Bad)) << c.Key;
    }
    // One reopening after all the writes also shows that no key overwrites another.
    Reopen();
    for (const Case& c : cases)
        EXPECT_EQ(c.Get(), c.Good) << c.Key;
    app::SetShowLeftRightSources(true);
    Reopen();
    EXPECT_TRUE(app::ShowLeftRightSources());
}

TEST_F(StoredOptions, AFileHoldingValuesNoMenuOffersReadsTheDefaults)
{
    CloseGlobalConfig();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the settings are opened again. The values are out of range or, for SOUNDFONTINTERPX, no
    // number at all.
    std::ofstream(file) << "[KEYBOARD]\nCHANNEL=99\n[GLOBAL]\nAUDIOCLIPBUFLEN=-4\nSOUNDFONTINTERPX=banana\n"
                           "[SYNTH]\nMIDITIMERLEN=0\n[VOICES]\nfxOverrideVoiceCount=400\n";
    OpenGlobalConfig(file);
    EXPECT_EQ(app::PcKeyboardChannel(), 0);
    EXPECT_EQ(app::AudioClipBufferLength(), 1024);
    EXPECT_EQ(app::SoundFontInterpDefault(), 2);
    EXPECT_EQ(app::RackTimerLength(), 1);
    EXPECT_EQ(app::VoicesOverride(), -1);
}

} // namespace

namespace {

TEST_F(StoredOptions, TheLauncherStartsOnTheSwitchOrTheSettingAndSingleProjectIsTheDefault)
{
    EXPECT_TRUE(app::ChooseSingleProjectMode(false));
    EXPECT_FALSE(app::ChooseSingleProjectMode(true));
    // Without the switch the stored setting decides: the same call that gave true above now gives
    // false.
    IniWriteBool("APP", "xMultiProjectMode", true);
    EXPECT_FALSE(app::ChooseSingleProjectMode(false));
}

} // namespace
