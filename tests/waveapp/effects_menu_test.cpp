/*
 * Builds the Effects menu of a document and works it by caption, as a user would. Clicking an item
 * loads a card, flips an option or opens a dialog, and the results are read back from the
 * document, the settings file and the folders on disk. The menu is a snapshot of the moment it was
 * built, so the tests build it again after each change they want to see. Dialogs and messages are
 * answered by a script, or by a function put in place of the apply dialog.
 */
#include <filesystem>

#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "support/effect_fixture.h"

using namespace tlv_test;

namespace {

struct EffectsMenu : EffectFixture {
    TWaveFile d;
    // Owns the menu built last. Building again releases the earlier one, so item pointers found in
    // it must not be used afterwards.
    std::shared_ptr<TMenuItemModel> menu;

    EffectsMenu() { Open(d, 2000, 2); }
    TMenuItemModel& Build()
    {
        menu = std::make_shared<TMenuItemModel>();
        wave::BuildEffectsMenu(d, *menu);
        return *menu;
    }
    // The item of that caption on the path, or null.
    static TMenuItemModel* Find(TMenuItemModel& parent, std::initializer_list<const char*> path)
    {
        // Goes down one level per caption and takes the first item that matches there. The path
        // {"Delay", "Delay"} therefore means the item inside the submenu, not the submenu itself.
        TMenuItemModel* at = &parent;
        for (const char* caption : path) {
            auto it = std::find_if(at->Items.begin(), at->Items.end(),
                                   [&](const auto& item) { return item->Caption == caption; });
            if (it == at->Items.end()) return nullptr;
            at = it->get();
        }
        return at;
    }
    static void Click(TMenuItemModel* item)
    {
        // A failed assertion here leaves Click alone; the calling test records the failure and
        // carries on.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->OnClick);
        item->OnClick(*item);
    }
};

TEST_F(EffectsMenu, EveryEffectItemLoadsItsCard)
{
    const struct {
        std::initializer_list<const char*> path;
    } cases[] = {
        {{"ChorusX"}},
        {{"Universal FX"}},
        {{"Delay", "Universal Delay"}},
        {{"Delay", "4TapDelay"}},
        {{"Filter", "16BandEQ"}},
        {{"Filter", "Universal FFT"}},
        {{"Reverb", "QVReverb"}},
        {{"Pitch", "PitchShift2"}},
        {{"Util", "Surround"}},
        {{"Distortion", "MultiShaper"}},
        {{"Chorus", "Flanger3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*(c.path.end() - 1));
        // The cards are loaded one after another into the same document, so each click also has to
        // replace the effect before it.
        Click(Find(Build(), c.path));
        const TAudioFilePlugin* plugin = wave::EffectPluginOf(d);
        ASSERT_NE(plugin, nullptr);
        // The item must leave a library name that the table knows, because reloading the last
        // effect goes by that name.
        EXPECT_NE(wave::FindEffectLibrary(plugin->LibraryName()), nullptr);
    }
    // Universal Delay is the editor's "SPDELAY1LIB.DLL".
    Click(Find(Build(), {"Delay", "Universal Delay"}));
    EXPECT_EQ(wave::EffectPluginOf(d)->LibraryName(), "SPDELAY1LIB.DLL");
}

TEST_F(EffectsMenu, ReloadLastEffectAppearsOnlyAfterALoadAndApplyNeedsACard)
{
    EXPECT_EQ(Find(Build(), {"Reload Last Effect"}), nullptr);
    EXPECT_FALSE(Find(Build(), {"Apply Effect..."})->Enabled);
    Click(Find(Build(), {"Reverb", "NRev"}));
    EXPECT_TRUE(Find(Build(), {"Apply Effect..."})->Enabled);
    // Freeing the host takes the card away and disables Apply, but the name of the last effect is
    // kept, so Reload is still offered and brings the card back.
    d.FreeEffectHost();
    EXPECT_FALSE(Find(Build(), {"Apply Effect..."})->Enabled);
    Click(Find(Build(), {"Reload Last Effect"}));
    EXPECT_EQ(wave::EffectPluginOf(d)->LibraryName(), "SPSTKNREV1LIB.DLL");
}

TEST_F(EffectsMenu, WhilePlayingTheEffectsAreDisabledAndTheOptionsStay)
{
    Click(Find(Build(), {"Reverb", "NRev"}));
    d.StartPlayback();
    // The menu is built during playback and checked after it has stopped. The items stay disabled
    // because their state was fixed when they were built.
    TMenuItemModel& m = Build();
    d.StopPlayback();
    for (const char* caption : {"ChorusX", "Chorus", "Delay", "VST", "Reload Last Effect", "Apply Effect..."})
        EXPECT_FALSE(Find(m, {caption})->Enabled) << caption;
    // Opening the submenu must not get round the lock: the item inside is disabled as well, not
    // just its parent.
    EXPECT_FALSE(Find(m, {"Delay", "Delay"})->Enabled);
    for (const char* caption :
         {"Whats this?", "Remember plugin preset when applying effects", "Clear Saved FX Presets..."})
        EXPECT_TRUE(Find(m, {caption})->Enabled) << caption;
}

TEST_F(EffectsMenu, RememberItemsWriteTheInverseOfTheirCheckMark)
{
    for (const char* key : {"REMEMBERFXPRESET", "REMEMBERFXPROGRAM"}) {
        const char* caption = std::string(key) == "REMEMBERFXPRESET"
                                  ? "Remember plugin preset when applying effects"
                                  : "Remember plugin program number when applying effects";
        // Both options count as switched on while the settings file has no entry for them.
        EXPECT_TRUE(Find(Build(), {caption})->Checked);
        Click(Find(Build(), {caption}));
        // The fallback is the opposite of the expected value, here and after the second click. If
        // nothing had been written, the read would return the fallback and fail the check.
        EXPECT_FALSE(IniReadBool(wave::kFxOptionsSection, key, true));
        EXPECT_FALSE(Find(Build(), {caption})->Checked);
        Click(Find(Build(), {caption}));
        EXPECT_TRUE(IniReadBool(wave::kFxOptionsSection, key, false));
    }
}

TEST_F(EffectsMenu, RecentVstListsOnlyLibrariesThatStillExist)
{
    const std::string kept = dir.File("kept.so"), gone = dir.File("gone.so");
    WriteFileBytes(kept, {1});
    WriteFileBytes(gone, {1});
    // Both files exist when they enter the history and one is removed afterwards. The history
    // still holds two names, and leaving out the missing one is up to the menu.
    AddFileToHistory(gone, wave::VstHistoryFile());
    AddFileToHistory(kept, wave::VstHistoryFile());
    std::filesystem::remove(gone);
    TMenuItemModel* recent = Find(Build(), {"VST", "Recent VST"});
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->Items.size(), 1u);
    // The full path is carried in the hint, which is what the click needs in order to load the
    // file.
    EXPECT_EQ(recent->Items[0]->Hint, kept);
    // Its click loads that file: not a plug-in, said so.
    ScriptedUserInterface ui;
    ui.ExpectMessage("not a VST 2 plug-in", mrOk);
    Click(recent->Items[0].get());
    EXPECT_EQ(wave::EffectHostOf(d), nullptr);
    std::filesystem::remove(kept);
    // With no library left to list, the whole submenu is left out rather than shown empty.
    EXPECT_EQ(Find(Build(), {"VST", "Recent VST"}), nullptr);
}

TEST_F(EffectsMenu, LoadVstRemembersTheFolderAndTheFile)
{
    const std::string file = dir.File("plugs/fx.so");
    std::filesystem::create_directories(dir.File("plugs"));
    WriteFileBytes(file, {0});
    ScriptedUserInterface ui;
    // The chosen file cannot be loaded. The folder and the file are remembered nevertheless, as
    // the checks below show.
    ui.ExpectOpenFile(true, file).ExpectMessage("not a VST 2 plug-in", mrOk);
    Click(Find(Build(), {"VST", "Load VST..."}));
    // The folder is stored with its trailing slash.
    EXPECT_EQ(IniReadStr("PATHS", "BROWSEVSTPLUGINPATH", ""), dir.File("plugs/"));
    const auto recent = FillFileHistoryMenu(wave::VstHistoryFile());
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].Hint, file);
}

TEST_F(EffectsMenu, ClearSavedPresetsDeletesTheFolderFilesOnly)
{
    {
        // The folder missing: nothing to do.
        ScriptedUserInterface ui;
        ui.ExpectMessage("Clear saved FX presets?", mrYes);
        // A missing preset folder is not an error, and the call still reports success.
        EXPECT_TRUE(wave::ClearSavedFxPresets());
    }
    // A subfolder among the presets shows that clearing removes files but leaves folders standing.
    std::filesystem::create_directories(wave::EffectPresetFolder() + "keep");
    WriteFileBytes(wave::EffectPresetFolder() + "a.fxp", {1});
    WriteFileBytes(wave::EffectPresetIndexFile(), {1});
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Clear saved FX presets?", mrNo);
        // Answering No must leave the files as they are. The same click is repeated below with
        // Yes.
        Click(Find(Build(), {"Clear Saved FX Presets..."}));
        EXPECT_TRUE(std::filesystem::exists(wave::EffectPresetFolder() + "a.fxp"));
    }
    ScriptedUserInterface ui;
    ui.ExpectMessage("Clear saved FX presets?", mrYes);
    Click(Find(Build(), {"Clear Saved FX Presets..."}));
    EXPECT_FALSE(std::filesystem::exists(wave::EffectPresetFolder() + "a.fxp"));
    EXPECT_FALSE(std::filesystem::exists(wave::EffectPresetIndexFile()));
    EXPECT_TRUE(std::filesystem::exists(wave::EffectPresetFolder() + "keep"));
}

// "Apply Effect..." on a 16-bit file: converting keeps the effect and the selection.
TEST_F(EffectsMenu, ApplyOfferedOnA16BitFileConvertsAndKeepsTheEffect)
{
    EditMode(false, 16);
    TWaveFile pcm;
    const std::string path = dir.File("pcm.wav");
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        // The signal is made in floats, and the library rounds it to 16 bits while writing.
        // Expected values are therefore taken from the opened document, not from this vector.
        const std::vector<float> s = Signal(3000, 2, 44100);
        sf_writef_float(f, s.data(), 3000);
        sf_close(f);
    }
    ASSERT_TRUE(pcm.OpenFile(path));
    ASSERT_TRUE(wave::LoadEffectCard(pcm, MakeGainCard(0.5f, 0.5f), "half"));
    pcm.SetSelection(1000, 2000);
    // Read before the command runs, so the comparison at the end covers the conversion to float as
    // well as the effect.
    const std::vector<float> before = Frames(pcm);
    bool asked = false;
    // Replaces the apply dialog. It is called after the conversion and before the effect is
    // rendered, which is the moment to see whether the plug-in and the selection survived.
    // Returning true accepts the options as they are.
    wave::CurrentEffectDialogs().Apply = [&](TWaveFile& doc, wave::EffectApplyOptions&) {
        asked = true;
        // Converted, with the effect still there.
        EXPECT_EQ(doc.Info().WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        EXPECT_NE(wave::EffectPluginOf(doc), nullptr);
        EXPECT_EQ(doc.FSelStart.load(), 1000u);
        EXPECT_EQ(doc.FSelEnd.load(), 2000u);
        return true;
    };
    ScriptedUserInterface ui;
    ui.ExpectMessage("edited in 32 bit float format. Convert now?", mrYes, mtConfirmation);
    EXPECT_TRUE(wave::ApplyEffectCommand(pcm));
    // The function refers to a local variable of this test and is stored outside it, so it has to
    // be removed before the test returns.
    wave::CurrentEffectDialogs().Apply = nullptr;
    // The checks inside the function count only if it was called, and this line proves that it
    // was.
    EXPECT_TRUE(asked);
    // Applied, and the host is let go afterwards.
    EXPECT_EQ(wave::EffectHostOf(pcm), nullptr);
    const std::vector<float> after = Frames(pcm);
    // Frame 1500 lies inside the selection from 1000 to 2000 and is halved; frame 500 lies before
    // it and stays as it was.
    EXPECT_FLOAT_EQ(after[2 * 1500], before[2 * 1500] * 0.5f);
    EXPECT_FLOAT_EQ(after[2 * 500], before[2 * 500]);
}

} // namespace
