/*
 * Drives the wave editor's dialogs without a person at the screen: a test builds a dialog, loads
 * it, sets its controls, clicks a button and checks captions, modal results and stored values. The
 * fixture moves ConfigFolder and the global settings into a temporary folder, so a second dialog
 * in the same test can read what the first one stored. Loading is an explicit LoadSettings,
 * LoadTags or Setup call, and fields such as Mode have to be set before it. Record sources,
 * WaveOptions and the file hooks are process-wide, so the fixture or the test puts them back.
 */
#include "audiofiles/ui/wave_editor_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QtCore/QDate>
#include <QtCore/QLocale>

#include "audiofiles/file_hooks.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/wave_options.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "platform/ini_file.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "soundengine/recorders.h"
#include "test_files.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

using namespace tlv_test;

namespace {

// Global settings and "Ferrolyn.ini" in a fresh folder.
struct WaveDialogs : ::testing::Test {
    TempDir dir;
    // Initialised before the constructor body runs, so it holds the folder that was in force
    // before the body replaces it.
    std::string savedConfig = ConfigFolder;
    WaveDialogs()
    {
        ConfigFolder = dir.Path() + "/";
        OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
    }
    // This body runs before dir is destroyed, so the settings are closed while their folder still
    // exists. FinalizeRecordSources is needed because a provider added by one test would otherwise
    // still offer its sources to RecordingWithoutSourcesOffersNone.
    ~WaveDialogs() override
    {
        CloseGlobalConfig();
        ConfigFolder = savedConfig;
        FinalizeRecordSources();
    }
};

std::string Caption(const TQuickLabel* label) { return label->Caption(); }

TEST_F(WaveDialogs, RecordingWithoutSourcesOffersNone)
{
    // An index that no source backs. LoadSettings itself must write 0 over it, as no button is
    // clicked before the key is read back.
    IniWriteInt("WaveRecording", "Source", 4);
    TfrmWaveRecording d;
    d.LoadSettings();
    // The single entry is the notice and not a source, which is why the box is also disabled.
    ASSERT_EQ(d.cbSource->count(), 1);
    EXPECT_EQ(d.cbSource->currentText(), QStringLiteral("NO AUDIO SOURCES AVAILABLE - CHECK SOUND DEVICES SETUP"));
    EXPECT_FALSE(d.cbSource->isEnabled());
    EXPECT_EQ(IniReadInt("WaveRecording", "Source", -1), 0);
}

TEST_F(WaveDialogs, RecordingPicksTheStoredSourceOrTheFirst)
{
    AddRecordSourceProvider(
        [](TXRecordSources* list, void*) {
            for (int i = 0; i < 3; ++i)
                list->push_back({int16_t(i), "in " + std::to_string(i), 0, 1});
        },
        nullptr);
    // With three sources the last valid index is 2, so the stored 5 falls back to 0. The stored 4
    // for Bits is a valid choice, shows as floating point and is written back unchanged.
    IniWriteInt("WaveRecording", "Source", 5);
    IniWriteInt("WaveRecording", "Bits", 4);
    TfrmWaveRecording d;
    d.LoadSettings();
    EXPECT_EQ(d.cbSource->count(), 3);
    EXPECT_EQ(d.cbSource->currentIndex(), 0);
    EXPECT_TRUE(d.cbSource->isEnabled());
    EXPECT_EQ(d.cbBits->currentText(), QStringLiteral("32 Bit Floating Point"));
    EXPECT_TRUE(d.cbxNormalize->isChecked());
    d.cbSource->setCurrentIndex(2);
    d.cbChannels->setCurrentIndex(1);
    d.open();
    // Record plays the part of OK here: it ends the dialog with mrOk and stores the choices, so
    // Source goes from 5 to 2.
    d.btnRecord->Click();
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(IniReadInt("WaveRecording", "Source", -1), 2);
    EXPECT_EQ(IniReadInt("WaveRecording", "Channels", -1), 1);
    EXPECT_EQ(IniReadInt("WaveRecording", "Bits", -1), 4);
}

TEST_F(WaveDialogs, EffectFadesShowAndStore)
{
    TfrmAudioFileFX d;
    d.LoadSettings();
    EXPECT_FALSE(d.cbxFade->isChecked());
    // isHidden is asked rather than isVisible because the dialog has not been shown yet, and until
    // then isVisible is false for its children whatever their own state.
    EXPECT_TRUE(d.tbFadeIn->isHidden());
    d.btnSmooth->Click();
    EXPECT_TRUE(d.cbxFade->isChecked() && d.cbxMatchAmp->isChecked());
    EXPECT_FALSE(d.tbFadeIn->isHidden());
    EXPECT_EQ(Caption(d.lblFadeInValue), "0.40");
    // The labels show the slider value divided by 100: Short sets 4, shown as 0.04, and 100 is
    // shown as 1.00.
    d.btnShort->Click();
    EXPECT_EQ(Caption(d.lblFadeOutValue), "0.04");
    d.tbFadeOut->setValue(100);
    EXPECT_EQ(Caption(d.lblFadeOutValue), "1.00");
    d.open();
    d.btnOk->Click();
    EXPECT_EQ(IniReadInt("AUDIOFXDLG", "FADEOUT", -1), 100);
    EXPECT_TRUE(IniReadBool("AUDIOFXDLG", "FADE", false));

    // A second dialog proves the values went through the settings. Its fade-in of 4 was set by
    // Short and stored by OK, while fade-out was moved to 100 afterwards.
    TfrmAudioFileFX again;
    again.LoadSettings();
    EXPECT_EQ(again.tbFadeIn->value(), 4);
    // No Fade clears the fade box, hides the bars and sets them to 0, but leaves the amplitude
    // match as it was stored.
    again.btnNoFade->Click();
    EXPECT_FALSE(again.cbxFade->isChecked());
    EXPECT_TRUE(again.cbxMatchAmp->isChecked());
    EXPECT_TRUE(again.lblFadeIn->isHidden());
    EXPECT_EQ(again.tbFadeIn->value(), 0);
}

TEST_F(WaveDialogs, PasteAndRecordingCompleteRemember)
{
    TfrmPasteOptions paste;
    paste.LoadSettings();
    // Nothing is stored yet, so this is the default choice.
    EXPECT_EQ(paste.rgOptions->ItemIndex(), 1);
    paste.rgOptions->SetItemIndex(2);
    paste.open();
    paste.btnOk->Click();
    EXPECT_EQ(IniReadInt("FERROLYNPASTEOPTIONS", "MODE", -1), 2);

    // The record mode lives in the shared WaveOptions object and not in the settings file, so the
    // test sets a known start value and puts 0 back at the end. The normalize tick is kept in the
    // settings under DONERECORD.
    files::WaveOptions().RecordMode = 1;
    TfrmStopRecord stop;
    stop.LoadSettings();
    EXPECT_EQ(stop.rgMode->ItemIndex(), 1);
    EXPECT_TRUE(stop.cbxNormalize->isChecked());
    stop.rgMode->SetItemIndex(2);
    stop.cbxNormalize->setChecked(false);
    stop.open();
    stop.btnCancel->Click();
    EXPECT_EQ(files::WaveOptions().RecordMode, 1) << "cancel changes nothing";
    // Opened again without LoadSettings, so the controls still hold the mode 2 and the cleared
    // tick from before the cancel, and OK stores those.
    stop.open();
    stop.btnOk->Click();
    EXPECT_EQ(files::WaveOptions().RecordMode, 2);
    // The fallback is true, so reading false proves that the key was written.
    EXPECT_FALSE(IniReadBool("DONERECORD", "NORMALIZE", true));
    files::WaveOptions().RecordMode = 0;
}

TEST_F(WaveDialogs, SaveDialogFollowsTheFormatsExtension)
{
    files::ExportRequest request;
    request.FileName = dir.File("take1.wav");
    // The dialog works on the caller's request, which must outlive it. The second argument picks
    // save mode when true and export mode when false.
    TAForm_SaveAudioFile d(request, true);
    d.Setup();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Save Audio File"));
    EXPECT_FALSE(d.cbxNormalize->isChecked()) << "unticked until the user ticks it";
    EXPECT_EQ(d.cbPresets->itemText(0), QStringLiteral("Pick Format"));
    EXPECT_EQ(d.lbFormat->item(0)->text(), QStringLiteral("Export style :- PCM"));
    // The prompt at index 0 shifts the presets by one, so preset 13 sits at index 14.
    d.cbPresets->setCurrentIndex(14); // preset 13, "MP3 High Quality"
    // Applying a preset swaps the extension of the file name and returns the box to its prompt.
    // The first line of lbFormat is what tells which format is in force.
    d.cbPresetsChange();
    EXPECT_EQ(d.cbPresets->currentIndex(), 0);
    EXPECT_EQ(d.edFileName->text().toStdString(), dir.File("take1.mp3"));
    EXPECT_EQ(d.lbFormat->item(0)->text(), QStringLiteral("Export style :- MP3 using L.A.M.E."));

    // Item 1 is stored as EXPORTWHAT 1 and reaches the request as WholeFile false.
    d.rgExportWhat->SetItemIndex(1);
    d.cbxNormalize->setChecked(false);
    d.open();
    d.btnOk->Click();
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(request.FileName, dir.File("take1.mp3"));
    EXPECT_FALSE(request.WholeFile);
    EXPECT_FALSE(request.Normalize);
    EXPECT_TRUE(request.ForceAllData);
    EXPECT_EQ(IniReadInt("SAVEAUDIOFILEDLG", "EXPORTWHAT", -1), 1);
    EXPECT_FALSE(std::filesystem::exists(files::ExportFormatFile())) << "save mode keeps no formats file";
}

TEST_F(WaveDialogs, ExportModeRemembersTheFormat)
{
    files::ExportRequest first;
    first.FileName = dir.File("mix");
    {
        TAForm_SaveAudioFile d(first, false);
        d.Setup();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Export Audio File"));
        // A name without an extension gets the one of the current format as soon as Setup runs.
        EXPECT_EQ(d.edFileName->text().toStdString(), dir.File("mix.wav"));
        d.cbPresets->setCurrentIndex(20); // "Ogg Vorbis High Quality"
        d.cbPresetsChange();
        d.cbxNormalize->setChecked(true);
        d.open();
        d.btnOk->Click();
    }
    EXPECT_EQ(first.FileName, dir.File("mix.ogg"));
    files::ExportRequest second;
    second.FileName = dir.File("next.wav");
    // The second request never gets a format from the test, and the first dialog is already
    // destroyed, so the Ogg style, the quality and the tick can only come from what export mode
    // stored. Setup writes the format into the request and turns next.wav into next.ogg before any
    // button is clicked.
    TAForm_SaveAudioFile d(second, false);
    d.Setup();
    EXPECT_EQ(second.Format.Style, STYLE_OGG);
    EXPECT_EQ(second.Format.VorbisOptions.Quality, 0.9f);
    EXPECT_EQ(d.edFileName->text().toStdString(), dir.File("next.ogg"));
    EXPECT_TRUE(d.cbxNormalize->isChecked()) << "ticked last time, ticked again";
}

TEST_F(WaveDialogs, SaveDialogChecksTheName)
{
    files::ExportRequest request;
    TAForm_SaveAudioFile d(request, true);
    d.Setup();
    ScriptedUserInterface ui;
    d.open();
    // Blanks alone count as no name. The error keeps the dialog open, which shows as mrNone.
    d.edFileName->setText(QStringLiteral("   "));
    ui.ExpectMessage("Must have a filename ...", mrOk, mtError);
    d.btnOk->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);

    const std::string existing = dir.File("old.wav");
    WriteFileText(existing, "x");
    d.edFileName->setText(QString::fromStdString(existing));
    // Answering No must leave both the dialog open and the request untouched, so that the user can
    // choose another name.
    ui.ExpectMessage("That file already exists , do you want to overwrite it ?", mrNo, {}, mbYesNo);
    d.btnOk->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_TRUE(request.FileName.empty());
    // The same question as before, this time expected by its opening words only. Yes lets the name
    // through to the request.
    ui.ExpectMessage("That file already exists", mrYes);
    d.btnOk->Click();
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(request.FileName, existing);
}

TEST_F(WaveDialogs, AdvancedLinesUpTheLameRates)
{
    // Installing the dialogs changes the process-wide hooks, and this puts the earlier ones back
    // when the test ends.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    files::InstallAudioFormatDialogs();
    files::ExportRequest request;
    request.FileName = "a.wav";
    request.Format.ApplyPreset(17);
    request.Format.LameConfig.ResampleRate = 16000;
    TAForm_SaveAudioFile d(request, true);
    d.Setup();
    ModalAnswerer answers;
    // The answer is queued before the click, because the click does not return until the modal
    // dialog has been closed.
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    d.btnAdvanced->Click();
    EXPECT_EQ(answers.Answered(), 1);
    // Accepting the dialog brings the input rate to the resample rate of 16000 set above.
    EXPECT_EQ(request.Format.LameConfig.InputRate, 16000);
    EXPECT_EQ(d.edFileName->text(), QStringLiteral("a.mp3"));
}

TEST_F(WaveDialogs, VorbisTagsOpenWithEmptyTitleAndToday)
{
    IniWriteStr("AUDIOTAGS", "ARTIST", "Band");
    TfrmOggVorbisTags d;
    // The title belongs to one song, so LoadTags clears it while the artist is filled from the
    // settings. SaveTags likewise stores the genre but no title, which the fallback "none" shows
    // below.
    d.edTitle->setText(QStringLiteral("left over"));
    d.LoadTags();
    EXPECT_TRUE(d.edTitle->text().isEmpty());
    EXPECT_EQ(d.edArtist->text(), QStringLiteral("Band"));
    EXPECT_EQ(d.edDate->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    EXPECT_TRUE(d.edEncodedBy->text().startsWith(QStringLiteral("Encoder library : ")));
    EXPECT_EQ(d.edGenre->maxLength(), 125);
    EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("btnCancel")));
    d.edTitle->setText(QStringLiteral("Song"));
    d.edGenre->setText(QStringLiteral("Ambient"));
    d.SaveTags();
    EXPECT_EQ(IniReadStr("AUDIOTAGS", "GENRE", ""), "Ambient");
    EXPECT_EQ(IniReadStr("AUDIOTAGS", "TITLE", "none"), "none");
}

TEST_F(WaveDialogs, FadeButtonsAndLevels)
{
    TAForm_Fade d;
    // A new dialog starts as a fade out, from full level to silence.
    EXPECT_EQ(Caption(d.lblLeftStart), "100.00 %");
    EXPECT_EQ(Caption(d.lblLeftEnd), "0.00 %");
    d.btnFadeIn->Click();
    for (const TQuickLabel* l : {d.lblLeftStart, d.lblRightStart})
        EXPECT_EQ(Caption(l), "0.00 %");
    for (const TQuickLabel* l : {d.lblLeftEnd, d.lblRightEnd})
        EXPECT_EQ(Caption(l), "100.00 %");
    EXPECT_EQ(d.RightEnd(), 1.0f);
    // The slider counts tenths of a percent: 10000 is 1000.00 %, a factor of 10.0, so 1000 stands
    // for the factor 1.0.
    d.tbRightStart->setValue(10000);
    EXPECT_EQ(d.RightStart(), 10.0f);
    EXPECT_EQ(Caption(d.lblRightStart), "1000.00 %");
    d.btnFadeOut->Click();
    EXPECT_EQ(d.LeftStart(), 1.0f);
    EXPECT_EQ(d.LeftEnd(), 0.0f);
}

TEST_F(WaveDialogs, ScaleLabelsByMode)
{
    struct Case {
        int32_t mode;
        const char* caption;
        const char* label;
    };
    const Case cases[] = {{0, "Quantize waveform data", "1.000"},
                          {1, "Scale waveform data", "100.00 %"},
                          {2, "Add noise to waveform data", "1.000"}};
    for (const Case& c : cases) {
        TAForm_Scale d;
        // The mode is assigned before Setup, which takes the title and the label style from it.
        // The amount is 1.0 in each of these modes, but only mode 1 shows it as a percentage.
        d.Mode = c.mode;
        d.Setup();
        EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(Caption(d.lblLeft), c.label);
        EXPECT_EQ(d.LeftAmount(), 1.0f);
    }
}

TEST_F(WaveDialogs, ScaleStoresItsKeysEvenOnCancel)
{
    {
        TAForm_Scale d;
        d.Mode = 1;
        d.Setup();
        // click() acts as a user's click and emits clicked, which setChecked alone would not do.
        d.cbxLock->click();
        d.tbLeft->setValue(2500);
        EXPECT_EQ(d.tbRight->value(), 2500) << "locked bars move together";
        EXPECT_EQ(Caption(d.lblRight), "250.00 %");
        d.rgChannels->SetItemIndex(2);
        d.open();
        // Cancel gives up the scaling but not the positions: the keys read below were written all
        // the same.
        d.btnCancel->Click();
        EXPECT_EQ(d.ModalResult(), mrCancel);
    }
    // These keys are in the wave options file, not in the global settings the other tests read.
    // The fallbacks of 0 and false differ from the expected values, so a missing key fails the
    // check.
    const plat::IniFile ini(files::WaveOptionsFile());
    EXPECT_EQ(ini.ReadInteger("SCALE", "LEFTPOS", 0), 2500);
    EXPECT_EQ(ini.ReadInteger("SCALE", "RIGHTPOS", 0), 2500);
    EXPECT_TRUE(ini.ReadBool("SCALE", "LOCKLEFTRIGHT", false));
    EXPECT_EQ(ini.ReadInteger("SCALE", "CHANNELS", 0), 2);

    // With one channel there is nothing to balance, so the right bar, the lock and the channel
    // choice are disabled, while the left bar still takes its stored position.
    TAForm_Scale mono;
    mono.Mode = 1;
    mono.ChannelCount = 1;
    mono.Setup();
    EXPECT_EQ(mono.tbLeft->value(), 2500);
    EXPECT_FALSE(mono.tbRight->isEnabled());
    EXPECT_FALSE(mono.cbxLock->isEnabled());
    EXPECT_FALSE(mono.rgChannels->isEnabled());
}

} // namespace
