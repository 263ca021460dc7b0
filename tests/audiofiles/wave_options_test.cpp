/*
 * Checks TVardisWaveOptions through construction, loading, saving and colour schemes, and the file
 * associations that RegisterWaveFileTypes sets up from the global config. OptionsFixture points
 * ConfigFolder at an empty temporary folder, so LoadSettings sees only the keys a test has
 * written. The constructor, a load without a file and SetDefaults each give different values, and
 * the tests keep these three apart.
 */
#include <gtest/gtest.h>

#include <array>

#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/file_associations.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

using Colours = std::array<TColor, 7>;

// Wave, marker, major, minor, background, fade and font colours.
Colours ColoursOf(const TVardisWaveOptions& o)
{
    // The scheme tables further down list their colours in this order, so a change here must be
    // made there too.
    return {o.WaveColor,       o.MarkerLineColor, o.MajorLineColor, o.MinorLineColor,
            o.BackgroundColor, o.FadeColor,       o.FontColor};
}

// Points the settings folder at a fresh folder for the test.
struct OptionsFixture : ::testing::Test {
    TempDir dir;
    std::string savedConfig = ConfigFolder;
    OptionsFixture() { ConfigFolder = dir.Path() + "/"; }
    ~OptionsFixture() override { ConfigFolder = savedConfig; }
    // Only builds the path; the file appears once a test writes a key or saves the options.
    std::string Ini() const { return dir.File(kWaveOptionsFileName); }
};

TEST_F(OptionsFixture, WithoutAnIniTheBlueSchemeAndTheLoadDefaultsHold)
{
    TVardisWaveOptions o;
    // Set beforehand to show that loading turns it off, not that it merely happened to be off.
    o.DragSelection = true;
    o.LoadSettings();
    EXPECT_EQ(o.BackgroundColor, RGB(17, 19, 89));
    EXPECT_EQ(o.FadeColor, RGB(47, 37, 231));
    EXPECT_EQ(o.WaveColor, RGB(255, 255, 255));
    EXPECT_EQ(o.MinorLineColor, RGB(255, 255, 255));
    EXPECT_EQ(o.MajorLineColor, RGB(192, 192, 192));
    EXPECT_EQ(o.GraphicRes, 5);
    EXPECT_EQ(o.GraphicInterpolate, 1);
    EXPECT_EQ(o.PlayInterpolation, 2);
    EXPECT_EQ(o.RecordMode, 0);
    EXPECT_TRUE(o.AllowFade);
    EXPECT_TRUE(o.AudioUndoEnabled);
    EXPECT_EQ(o.AudioUndoLimit, 3);
    EXPECT_FALSE(o.PCMDirect);
    EXPECT_EQ(o.OfflineBits, 32);
    EXPECT_FALSE(o.DragSelection);
    EXPECT_EQ(o.NewFormat.nSamplesPerSec, 44100u);
    EXPECT_EQ(o.NewFormat.wBitsPerSample, 16);
    EXPECT_EQ(o.NewFormat.nChannels, 2);
    // SetDefaults is not the same as loading without a file: RecordMode goes from 0 to 1 and
    // DragSelection from false to true.
    o.SetDefaults();
    EXPECT_EQ(o.RecordMode, 1);
    EXPECT_TRUE(o.DragSelection);
    // Neither loading nor setting defaults may create the file.
    EXPECT_FALSE(plat::FileExists(Ini()));
}

TEST_F(OptionsFixture, TheUndoLimitStaysWithinTwoAndFifty)
{
    struct Case {
        int32_t stored, loaded;
    };
    // Values outside the range move to the nearer end, so 99 becomes 50 and -4 becomes 2, while 2
    // and 50 themselves are kept.
    for (const Case c : {Case{0, 2}, Case{99, 50}, Case{-4, 2}, Case{2, 2}, Case{50, 50}, Case{17, 17}}) {
        SCOPED_TRACE(c.stored);
        // The temporary is destroyed at the end of this statement, before LoadSettings reads the
        // file.
        plat::IniFile(Ini()).WriteInteger("Ferrolyn", "AUDIOUNDOLIMIT", c.stored);
        TVardisWaveOptions o;
        o.LoadSettings();
        EXPECT_EQ(o.AudioUndoLimit, c.loaded);
        // The setter must apply the same limits as the load, so neither way in can leave a value
        // out of range.
        o.SetAudioUndoLimit(c.stored);
        EXPECT_EQ(o.AudioUndoLimit, c.loaded);
    }
}

TEST_F(OptionsFixture, NewFormatIsRebuiltFromTheStoredValuesOrFallsBackWhenDamaged)
{
    struct Case {
        int32_t rate, bits, channels;
        uint32_t wantRate;
        uint16_t wantBits, wantChannels, wantAlign;
        uint32_t wantBytesPerSec;
    };
    // One bad value discards the whole format: 2000000000/16/1 falls back to 44100/16/2, although
    // its single channel is valid. Otherwise the alignment is channels * bits / 8 and the byte
    // rate is that times the sample rate, so 48000/24/2 gives 6 and 288000.
    const Case cases[] = {
        {22050, 8, 1, 22050, 8, 1, 1, 22050},    {48000, 24, 2, 48000, 24, 2, 6, 288000},
        {44100, 12, 2, 44100, 16, 2, 4, 176400}, {44100, 16, 3, 44100, 16, 2, 4, 176400},
        {0, 16, 2, 44100, 16, 2, 4, 176400},     {2000000000, 16, 1, 44100, 16, 2, 4, 176400},
        {44100, 16, 0, 44100, 16, 2, 4, 176400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.bits) + "/" + std::to_string(c.channels));
        // This object stays open while LoadSettings reads the same file, so the test depends on
        // each write being visible at once.
        plat::IniFile ini(Ini());
        ini.WriteInteger("NEW_FORMAT", "NSAMPLESPERSEC", c.rate);
        ini.WriteInteger("NEW_FORMAT", "WBITSPERSAMPLE", c.bits);
        ini.WriteInteger("NEW_FORMAT", "NCHANNELS", c.channels);
        TVardisWaveOptions o;
        o.LoadSettings();
        EXPECT_EQ(o.NewFormat.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(o.NewFormat.nSamplesPerSec, c.wantRate);
        EXPECT_EQ(o.NewFormat.wBitsPerSample, c.wantBits);
        EXPECT_EQ(o.NewFormat.nChannels, c.wantChannels);
        // Alignment and byte rate are not among the keys written above, so the load has to work
        // them out.
        EXPECT_EQ(o.NewFormat.nBlockAlign, c.wantAlign);
        EXPECT_EQ(o.NewFormat.nAvgBytesPerSec, c.wantBytesPerSec);
    }
}

TEST_F(OptionsFixture, EveryKeyRoundTripsExceptDragSelection)
{
    TVardisWaveOptions a;
    // The scheme is applied first so that it cannot overwrite the single values set after it.
    a.ApplyGrayScheme();
    a.FontColor = 0x123456;
    // This and the following values differ from what a load without a file gives (9 against 5
    // here), so a key that was not saved or not read would be noticed.
    a.GraphicRes = 9;
    a.GraphicInterpolate = 0;
    a.AllowFade = false;
    a.PlayInterpolation = 1;
    a.RecordMode = 2;
    MakePCMWaveFormat(1, 96000, 24, a.NewFormat);
    a.DragSelection = true;
    a.PCMDirect = true;
    a.OfflineBits = 16;
    a.AudioUndoEnabled = false;
    a.SetAudioUndoLimit(12);
    ASSERT_TRUE(a.SaveSettings());

    TVardisWaveOptions b;
    b.LoadSettings();
    EXPECT_EQ(ColoursOf(b), ColoursOf(a));
    EXPECT_EQ(b.GraphicRes, 9);
    EXPECT_EQ(b.GraphicInterpolate, 0);
    EXPECT_FALSE(b.AllowFade);
    EXPECT_EQ(b.PlayInterpolation, 1);
    EXPECT_EQ(b.RecordMode, 2);
    EXPECT_TRUE(SameWaveFormat(b.NewFormat, a.NewFormat));
    EXPECT_TRUE(b.PCMDirect);
    EXPECT_EQ(b.OfflineBits, 16);
    EXPECT_FALSE(b.AudioUndoEnabled);
    EXPECT_EQ(b.AudioUndoLimit, 12);
    // Written, but a new run starts without it.
    EXPECT_FALSE(b.DragSelection);
    // The fallback is false, so true can only come from the file: the key is saved and it is the
    // load that ignores it.
    EXPECT_TRUE(plat::IniFile(Ini()).ReadBool("MOUSE", "DRAGSELECTION", false));
}

TEST(WaveOptions, ColourSchemesFollowTheirTags)
{
    struct Case {
        int32_t tag;
        Colours colours;
    };
    // Tag 0 is the blue scheme, with the same wave, line, background and fade colours that a load
    // without a file gives.
    const Case cases[] = {
        {0,
         {RGB(255, 255, 255), RGB(0, 0, 0), RGB(192, 192, 192), RGB(255, 255, 255), RGB(17, 19, 89), RGB(47, 37, 231),
          RGB(255, 255, 255)}},
        {1,
         {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 0, 0), RGB(0, 128, 0),
          RGB(255, 255, 255)}},
        {2,
         {RGB(0, 0, 0), RGB(255, 255, 244), RGB(0, 128, 255), RGB(0, 64, 128), RGB(90, 90, 90), RGB(180, 180, 180),
          RGB(255, 255, 255)}},
        {3,
         {RGB(80, 80, 80), RGB(0, 0, 0), RGB(0, 40, 100), RGB(0, 40, 100), RGB(245, 245, 245), RGB(255, 255, 255),
          RGB(0, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TVardisWaveOptions o;
        // Starts away from 5 to show that applying a scheme also resets the resolution.
        o.GraphicRes = 1;
        o.ApplyScheme(c.tag);
        EXPECT_EQ(ColoursOf(o), c.colours);
        EXPECT_EQ(o.GraphicRes, 5);
    }
    // Before any load: the constructor's own drawing colours.
    TVardisWaveOptions fresh;
    EXPECT_EQ(fresh.WaveColor, RGB(0, 255, 0));
    EXPECT_EQ(fresh.MinorLineColor, RGB(0, 128, 128));
    // The constructor leaves interpolation off, while a load without a file turns it on.
    EXPECT_EQ(fresh.GraphicInterpolate, 0);
    EXPECT_FALSE(fresh.DragSelection);
}

TEST_F(OptionsFixture, PrepareWorkFolderWritesTheNoticeAndLoads)
{
    // The fixture restores only ConfigFolder, so this test has to put the temporary folder back
    // itself. The checks in between do not end the test on failure, so the last line is still
    // reached.
    const std::string savedTemp = AudioTempFolder;
    // The test does not create this folder, so PrepareWorkFolder has to do so before it can write
    // the notice.
    AudioTempFolder = dir.Path() + "/temp/";
    // A load without this key would give 0, so reading 2 afterwards proves that PrepareWorkFolder
    // also loaded the settings.
    plat::IniFile(Ini()).WriteInteger("WAVEPLAY", "RECORDMODE", 2);
    TVardisWaveOptions o;
    o.PrepareWorkFolder();
    EXPECT_EQ(ReadFileText(AudioTempFolder + kWorkFolderNoticeName),
              std::string("DO NOT DELETE OR EDIT ANYTHING IN THIS DIRECTORY WHILE Ferrolyn IS ACTIVE\r\n"));
    EXPECT_EQ(o.RecordMode, 2);
    AudioTempFolder = savedTemp;
}

TEST(WaveOptions, AssociationsAppearInTheUsersFoldersAndGoAgain)
{
    FakeHome home;
    OpenGlobalConfig(home.File("settings.ini"));
    const std::string wavEntry = fnd::DesktopEntryFile("ferrolyn_wav");
    const std::string mp3Entry = fnd::DesktopEntryFile("ferrolyn_mp3");
    const std::string otherEntry = fnd::DesktopEntryFile("ferrolyn_other");
    // Confirms that the entry path lies under the fake home before anything is registered.
    EXPECT_EQ(wavEntry.rfind(home.Path(), 0), 0u);

    // The MP3 key is left unset, and a missing key must count as off: no entry file for it may
    // appear.
    IniWriteBool("FERROLYNFILES", "WAV", true);
    IniWriteBool("FERROLYNFILES", "OTHER", true);
    RegisterWaveFileTypes();
    EXPECT_TRUE(plat::FileExists(wavEntry));
    EXPECT_TRUE(plat::FileExists(otherEntry));
    EXPECT_FALSE(plat::FileExists(mp3Entry));
    // The same object is read again after the second registration, so the test depends on reads
    // reflecting the file as it is then, not as it was here.
    const plat::IniFile apps(fnd::MimeAppsFile());
    const std::string section = "Default Applications";
    EXPECT_NE(apps.ReadString(section, fnd::MimeTypeOfExtension(".wav"), ""), "");
    // These types have no switch of their own in this test; the single OTHER key covers them.
    for (const char* ext : {".snd", ".voc", ".xi"})
        EXPECT_NE(apps.ReadString(section, fnd::MimeTypeOfExtension(ext), ""), "") << ext;

    IniWriteBool("FERROLYNFILES", "WAV", false);
    IniWriteBool("FERROLYNFILES", "OTHER", false);
    // Running the registration again with the keys off must remove what the first run wrote, not
    // just skip writing it.
    RegisterWaveFileTypes();
    EXPECT_FALSE(plat::FileExists(wavEntry));
    EXPECT_EQ(apps.ReadString(section, fnd::MimeTypeOfExtension(".wav"), ""), "");
    EXPECT_EQ(apps.ReadString(section, fnd::MimeTypeOfExtension(".voc"), ""), "");
    // Closed here while the fake home, which holds the settings file, still exists.
    CloseGlobalConfig();
}

} // namespace
