/*
 * Checks the settings file from both sides: the settings struct loaded and saved as a whole, and
 * the single-value accessors that share one globally open file. The fixture opens that global file
 * on a fresh path before each test and closes it afterwards, and both routes go through it. Most
 * tests write through one route and read back through another, or look at the raw text. The last
 * ones break a save on purpose to see that the old content survives and the failure is reported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/settings.h"
#include "save_watch.h"
#include "test_files.h"

namespace {

struct SettingsTest : testing::Test {
    tlv_test::TempDir dir;
    std::string path = dir.File("KVSCONFIG.INI");
    // The path names a file that does not exist yet, so tests start with no stored values.
    void SetUp() override { OpenGlobalConfig(path); }
    void TearDown() override { CloseGlobalConfig(); }
};

// Every key with the text its default is written as.
struct KeyDefault {
    const char* section;
    const char* key;
    const char* text;
};
// The text must match what saving writes, character by character. A new written setting needs a
// row here, because the first test also compares the number of rows with the number of known keys.
constexpr KeyDefault kDefaults[] = {
    {"SEQ", "CTRLPRECISION", "4"},
    {"SEQ", "TEMPOPRECISION", "4"},
    {"SEQ", "XZoomValue", "2"},
    {"SEQ", "YZoomValue", "11"},
    {"SEQ", "CtrlXZoomValue", "2"},
    {"SEQ", "CtrlYZoomValue", "11"},
    {"SEQ", "TempoXZoomValue", "2"},
    {"SEQ", "TempoYZoomValue", "3"},
    {"SEQ", "WaveXZoomValue", "1"},
    {"SEQ", "WaveYZoomValue", "1"},
    {"SEQ", "NSScrollBy", "4"},
    {"SEQ", "CtrlScrollBy", "4"},
    {"SEQ", "TempoScrollBy", "4"},
    {"SEQ", "Autosave", "1"},
    {"SEQ", "AutoSaveTime", "7"},
    {"SEQ", "AutoSavePowerSafe", "0"},
    {"SEQ", "NumUndos", "50"},
    {"SEQ", "TrackHeights", "18"},
    {"SEQ", "BarWidths", "18"},
    {"SEQ", "RememberEditParams", "1"},
    {"SEQ", "xmidiadjust", "0"},
    {"SEQ", "xClearSynthOnNewSong", "1"},
    {"SEQ", "xClearWTOnNewSong", "1"},
    {"SEQ", "xAlternateParamFonts", "0"},
    {"SEQ", "xAutoSavePrompt", "0"},
    {"CPU", "cpuDlgUpdatePeriod", "250"},
    {"CPU", "cpuKnownSpeed", "1000"},
    {"CPU", "cpuUseKnownSpeed", "0"},
    {"CPU", "cpuRunTimedTest", "0"},
    {"CPU", "CPUOverloadRatio", "1500"},
    {"CPU", "MaxCPUOverloadedTime", "1000"},
    {"CPU", "CPUOverloadPercent", "90"},
    {"CPU", "CPUGuardEnabled", "1"},
    {"CPU", "CPUOverloadsBeforeArming", "20"},
    {"FPU", "xNoErrMsg", "0"},
    {"FPU", "xNoFPUException", "1"},
    {"GDI", "AllowDoubleBuffering", "1"},
    {"GDI", "xAllowFade", "1"},
    {"GDI", "xFadeDirection", "0"},
    {"GDI", "xFadeNotes", "0"},
    {"GDI", "xFadeNotesDirection", "0"},
    {"GDI", "xDrawNotesBorder", "1"},
    {"SCD", "GridSize", "4"},
    {"SCD", "fKeepSCDOnTop", "1"},
    {"SCD", "IOSIZE", "8"},
    {"SCD", "SCDUSEWINDOWSCOLORS", "0"},
    {"APP", "xTonekeepQuickBar", "1"},
    {"APP", "SHOWHINTS", "1"},
    {"APP", "fForceDirs", "1"},
    {"APP", "xSuspendOnLoad", "1"},
    {"VST", "SCANVSTDLLS", "0"},
    {"VOICES", "fxOverrideVoiceCount", "-1"},
    {"ASSOCIATE", "xATCMC", "1"},
    {"ASSOCIATE", "xATCMW", "1"},
    {"ASSOCIATE", "xATWBF", "1"},
    {"ASSOCIATE", "xATSCD", "1"},
    {"ASSOCIATE", "xATWAV", "0"},
    {"ASSOCIATE", "xATOTHER", "0"},
    {"ASSOCIATE", "xATMID", "0"},
    {"ASSOCIATE", "xATMP3", "0"},
    {"ASSOCIATE", "xATOGG", "0"},
    {"ASSOCIATE", "xATAIFF", "0"},
    {"ASSOCIATE", "xATAU", "0"},
    {"ASSOCIATE", "xATSF2", "0"},
    {"WINDOW", "MDIMainWindows", "1"},
    {"DEBUG", "DEBUGLOG", "0"},
    {"SCDCOLORS", "BKGND", "0"},
    {"SCDCOLORS", "FGND", "12632256"},
    {"SCDCOLORS", "WIRE", "16777215"},
    {"SCDCOLORS", "FBKWIRE", "255"},
    {"SCDCOLORS", "CRITICALWIRE", "65535"},
    {"SCDCOLORS", "LIVEWIRE", "16777215"},
    {"SCDCOLORS", "SELECTED", "128"},
    {"SCDCOLORS", "UNSELECTED", "8421504"},
    {"SCDCOLORS", "SELECTEDTEXT", "16777215"},
    {"SCDCOLORS", "UNSELECTEDTEXT", "16777215"},
    {"SCDCOLORS", "IO", "0"},
    {"SCDFONT", "NAME", "Arial"},
    {"SCDFONT", "COLOR", "0"},
    {"SCDFONT", "SIZE", "8"},
    {"SCDFONT", "STYLE", "0"},
    {"AUDIOX", "AudioBlockSize", "1"},
    {"XDIALOGS", "ChooseVstLeft", "-10000"},
    {"XDIALOGS", "ChooseVstTop", "-10000"},
};

TEST_F(SettingsTest, EmptyFileGivesEveryDefaultAndSavingWritesEachKeyWithIt)
{
    fnd::MirelSettings s;
    // Loading must replace this with the default 2, which shows that an absent key resets the
    // field rather than leaving it alone.
    s.XZoomValue = 99;
    fnd::LoadSettings(s);
    ASSERT_TRUE(fnd::SaveSettings(s));
    plat::IniFile ini(path);
    for (const KeyDefault& d : kDefaults) {
        SCOPED_TRACE(std::string(d.section) + "/" + d.key);
        // The fallback equals no default in the table, so a key that was not written cannot pass.
        EXPECT_EQ(ini.ReadString(d.section, d.key, "<missing>"), d.text);
    }
    // Read, never written.
    EXPECT_FALSE(ini.ValueExists("VST", "XVSTPROCESSOPTS"));
    EXPECT_EQ(s.VSTProcessOpts, "0100010010");
    // The one extra key is XVSTPROCESSOPTS, which is loaded but has no row because saving leaves
    // it out.
    EXPECT_EQ(fnd::kMirelSettingKeys.size(), std::size(kDefaults) + 1);
}

TEST_F(SettingsTest, ValuesAreCutToTheirFieldsAndBadTextKeepsTheDefault)
{
    // Section names are in mixed case on purpose, since they must match in any case. Numbers may
    // be decimal, 0x or $ hexadecimal, and those too large for their field lose the high bits.
    tlv_test::WriteFileText(path, "[seq]\n"
                                  "XZoomValue=300\nNumUndos=0x20\nAutosave=yes\nWaveXZoomValue=abc\n"
                                  "WaveYZoomValue=2.5\nAutoSaveTime=70000\nTrackHeights=$1FF\n"
                                  "[Voices]\nfxOverrideVoiceCount=40000\n"
                                  "[app]\nxSuspendOnLoad=0\n"
                                  "[SCDCOLORS]\nFGND=-1\n"
                                  "[VST]\nXVSTPROCESSOPTS=1111111111\n"
                                  "[AUDIOX]\nAudioBlockSize=64\n");
    fnd::MirelSettings s;
    fnd::LoadSettings(s);
    // 300 - 256 = 44, as the field keeps 8 bits.
    EXPECT_EQ(s.XZoomValue, 44);
    EXPECT_EQ(s.NumUndos, 32);
    // "yes" is not a number here, so this is the default 1 and not a parsed true.
    EXPECT_TRUE(s.Autosave);
    EXPECT_EQ(s.WaveXZoomValue, 1.0f);
    EXPECT_EQ(s.WaveYZoomValue, 2.5f);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(s.AutoSaveTime, 70000 & 0xFFFF);
    // $1FF is 511, and its low byte is 255.
    EXPECT_EQ(s.TrackHeights, 0xFF);
    // 40000 exceeds a signed 16-bit field and wraps to -25536.
    EXPECT_EQ(s.FxOverrideVoiceCount, int16_t(40000 - 65536));
    EXPECT_FALSE(s.SuspendOnLoad);
    // A negative colour keeps its bit pattern in the unsigned field.
    EXPECT_EQ(s.SCDFgnd, 0xFFFFFFFFu);
    EXPECT_EQ(s.VSTProcessOpts, "1111111111");
    // The 64 in the file is not taken over; the field stays at 1.
    EXPECT_EQ(s.AudioBlockSize, 1);
}

TEST_F(SettingsTest, SavedValuesLoadBackUnchanged)
{
    fnd::MirelSettings a;
    // Each value differs from its default, so a key lost on the way would show up as the default
    // after loading. The choices also probe limits: a byte above 127, a negative count and the
    // largest 16-bit number.
    a.XZoomValue = 200;
    a.WaveXZoomValue = 0.1f;
    a.MidiAdjust = -3.25f;
    a.NumUndos = -7;
    a.AutoSaveTime = 65535;
    a.CpuKnownSpeed = 2400;
    a.SCDSelected = 0x00123456;
    a.SCDFontName = "DejaVu Sans";
    a.SCDFontStyle = 9;
    a.DebugLog = true;
    a.ChooseVstLeft = 17;
    ASSERT_TRUE(fnd::SaveSettings(a));
    fnd::MirelSettings b;
    fnd::LoadSettings(b);
    EXPECT_EQ(b.XZoomValue, 200);
    // Exact equality on 0.1f requires the saved text to carry enough digits to give back the same
    // float.
    EXPECT_EQ(b.WaveXZoomValue, 0.1f);
    EXPECT_EQ(b.MidiAdjust, -3.25f);
    EXPECT_EQ(b.NumUndos, -7);
    EXPECT_EQ(b.AutoSaveTime, 65535);
    EXPECT_EQ(b.CpuKnownSpeed, 2400);
    EXPECT_EQ(b.SCDSelected, 0x00123456u);
    EXPECT_EQ(b.SCDFontName, "DejaVu Sans");
    EXPECT_EQ(b.SCDFontStyle, 9);
    EXPECT_TRUE(b.DebugLog);
    EXPECT_EQ(b.ChooseVstLeft, 17);
}

TEST_F(SettingsTest, AccessorsMatchAnyCaseAndWriteToDiskAtOnce)
{
    EXPECT_TRUE(IniWriteInt("App", "GridX", 5));
    // Reads the file itself while the configuration is still open, so a value merely held in
    // memory would fail.
    EXPECT_NE(tlv_test::ReadFileText(path).find("GridX=5"), std::string::npos);
    EXPECT_EQ(IniReadInt("APP", "gridx", 0), 5);
    EXPECT_TRUE(IniWriteBool("APP", "Flag", true));
    EXPECT_TRUE(IniReadBool("app", "FLAG", false));
    EXPECT_TRUE(IniWriteStr("PATHS", "WAVE", std::string(300, 'w')));
    // A string of 300 characters comes back cut to 255.
    EXPECT_EQ(IniReadStr("paths", "wave", ""), std::string(255, 'w'));
    EXPECT_EQ(IniReadStr("PATHS", "none", "dflt"), "dflt");
}

TEST_F(SettingsTest, ClosedFileGivesDefaultsAndWritesNothing)
{
    CloseGlobalConfig();
    // With no file open a write is not counted as a failure: it returns true and has no effect.
    EXPECT_TRUE(IniWriteInt("APP", "X", 1));
    struct stat st {};
    // The file must not exist at all, which also shows that opening it in SetUp did not create it.
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // The fallback 9 and not the 1 written above: nothing was kept in memory either.
    EXPECT_EQ(IniReadInt("APP", "X", 9), 9);
    EXPECT_EQ(IniReadStr("APP", "X", "d"), "d");
    EXPECT_FALSE(IniReadBool("APP", "X", false));
}

TEST_F(SettingsTest, WriteToAFolderThatIsGoneReportsFailure)
{
    // Opening again replaces the path set by SetUp. Opening does not report the missing folder;
    // the write does, and it does not create the folder.
    OpenGlobalConfig(dir.File("missing/KVSCONFIG.INI"));
    EXPECT_FALSE(IniWriteInt("APP", "X", 1));
}

TEST_F(SettingsTest, DefaultPathsAreWrittenBelowTheDataFolder)
{
    fnd::MirelSettings s;
    s.GridSize = 50;
    fnd::WriteDefaultPaths(s, "/data/q/");
    // The call also puts the settings passed in back to their defaults, so the 50 is gone.
    EXPECT_EQ(s.GridSize, 4);
    // The folder given ends in a slash, and the joined path must not contain two.
    EXPECT_EQ(IniReadStr("PATHS", "PROJECTPATH", ""), "/data/q/Projects");
    EXPECT_EQ(IniReadStr("PATHS", "SAMPLERPATH", ""), "/data/q/Wavebanks");
    EXPECT_EQ(IniReadStr("PLEASE NOTE", "AND RESTART", ""),
              "the application . This will reset everything to default state .");
}

TEST_F(SettingsTest, OtherFilesReadAndWriteOneInteger)
{
    const std::string other = dir.File("other.ini");
    // A file that does not exist gives the fallback; the write below creates it.
    EXPECT_EQ(IniFileReadInt(other, "A", "B", 3), 3);
    EXPECT_TRUE(IniFileWriteInt(other, "A", "B", 12));
    EXPECT_EQ(IniFileReadInt(other, "a", "b", 3), 12);
}

TEST_F(SettingsTest, EachSaveWritesTheFileOnceOrLeavesItAsItWas)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and reach the file through the
        // global configuration opened by SetUp.
        bool (*save)();
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"settings", [] { return fnd::SaveSettings(fnd::MirelSettings{}); }, "SEQ", "XZoomValue", "2"},
        {"default paths",
         [] {
             fnd::MirelSettings s;
             fnd::WriteDefaultPaths(s, "/data/q/");
             // This route passes on no result, so true here only satisfies the shared signature.
             return true;
         },
         "PATHS", "WAVEPATH", "/data/q/Waves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the file after the configuration was opened, and does so afresh for each case.
        tlv_test::WriteFileText(path, "[KEEP]\nA=1\n");
        {
            tlv_test::SaveWatch broken;
            broken.BreakAfterTemporary(path);
            // The result is ignored because the default paths case returns true even when the save
            // is broken; the next test checks the result for the settings.
            c.save();
            // The broken attempt counts as a save, so 1 also means that it was not tried again.
            EXPECT_EQ(broken.Saves(path), 1);
            EXPECT_EQ(tlv_test::ReadFileText(path), "[KEEP]\nA=1\n");
        }
        // Created only after the broken watch has ended with its block, so this save runs
        // undisturbed and is counted from zero.
        tlv_test::SaveWatch watch;
        EXPECT_TRUE(c.save());
        EXPECT_EQ(watch.Saves(path), 1);
        const plat::IniFile ini(path);
        // The foreign section must survive: a save adds its keys to what is on disk instead of
        // writing a new file from nothing.
        EXPECT_EQ(ini.ReadInteger("KEEP", "A", 0), 1);
        EXPECT_EQ(ini.ReadString(c.section, c.key, ""), c.value);
    }
}

TEST_F(SettingsTest, AFailedSettingsSaveReportsFailure)
{
    tlv_test::SaveWatch watch;
    watch.BreakAfterTemporary(path);
    EXPECT_FALSE(fnd::SaveSettings(fnd::MirelSettings{}));
}

} // namespace
