/*
 * Checks how the audio format dialogs load a record into their controls and write it back. Most
 * tests build a form on a record, change controls, call open(), click btnOk and then inspect the
 * record, which the form refers to for as long as it lives. Cancelling is tested through the Show
 * functions, which run modally and so need their answer queued first. The export dialog differs:
 * changing its style updates the record at once, and its options button opens the dialog of the
 * current style.
 */
#include "audiofiles/ui/format_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sndfile.h>

#include "audiofiles/codec_libraries.h"
#include "audiofiles/file_hooks.h"
#include "modal_answerer.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

using namespace tlv_test;

namespace {

std::string Shown(const TQuickComboBox* box) { return box->currentText().toStdString(); }

// Two channels of 32 bits make a block of 8 bytes, so 48000 Hz gives 384000 bytes a second. The
// cbSize of 22 lets a test see whether a dialog clears or keeps the extra size.
TWaveFormatEx FloatStereo(uint32_t rate)
{
    TWaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 32;
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = rate * 8;
    f.cbSize = 22;
    return f;
}

// Each wave-format dialog: 24 bits switch the float box off, so OK writes integer PCM
// with a block align that fits.
TEST(FormatDialogs, TwentyFourBitsDisableFloat)
{
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        TWaveFormatEx f = FloatStereo(48000);
        // Declared after f, so the form is destroyed before the record it refers to. It takes over
        // the dialog once the typed pointer has served to reach the controls.
        std::unique_ptr<TQuickForm> form;
        TQuickCheckBox* floatBox = nullptr;
        TQuickButtonX* ok = nullptr;
        if (which == 0) {
            auto* d = new TAForm_GetFormatEx(f, 77);
            EXPECT_EQ(Shown(d->cbSamplerate), "48000");
            EXPECT_TRUE(d->cbxFloat->isEnabled());
            d->cbBitsize->setCurrentText("24");
            floatBox = d->cbxFloat;
            ok = d->btnOk;
            form.reset(d);
        } else if (which == 1) {
            auto* d = new TAForm_AudioFileFormat(f);
            EXPECT_EQ(d->rgBits->ItemIndex(), 3);
            d->rgBits->SetItemIndex(2);
            // Called by hand after SetItemIndex, whereas the combo boxes of the other two dialogs
            // update the float box from setCurrentText alone.
            d->UpdateFloat();
            floatBox = d->cbxFloat;
            ok = d->btnOk;
            form.reset(d);
        } else {
            auto* d = new TAForm_ConvertFormat(f);
            EXPECT_EQ(d->lblFromFormat->Caption(), "48000 khz , 2 channels , at 32 bps");
            d->cbBitsize->setCurrentText("24");
            floatBox = d->cbxFloat;
            ok = d->btnOk;
            form.reset(d);
        }
        EXPECT_FALSE(floatBox->isEnabled());
        // The tick stays while the box is disabled, so OK has to heed the enabled state as well;
        // going by the tick alone would write a float format with 24 bits.
        EXPECT_TRUE(floatBox->isChecked());
        form->open();
        ok->Click();
        EXPECT_EQ(form->ModalResult(), mrOk);
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.wBitsPerSample, 24);
        // Two channels of 3 bytes make 6, and 48000 of those blocks make 288000 bytes a second.
        EXPECT_EQ(f.nBlockAlign, 6);
        EXPECT_EQ(f.nAvgBytesPerSec, 48000u * 6);
        EXPECT_EQ(f.cbSize, which == 2 ? 22 : 0) << "the convert dialog keeps the extra size";
    }
}

TEST(FormatDialogs, UnlistedRates)
{
    TWaveFormatEx f = FloatStereo(22000);
    // This form falls back to 44100 for a rate it does not list. It is not accepted, so f still
    // holds 22000 when the next form reads it.
    TAForm_GetFormatEx format(f, 0);
    EXPECT_EQ(Shown(format.cbSamplerate), "44100");
    EXPECT_EQ(format.windowTitle(), QStringLiteral("Format"));

    TAForm_AudioFileFormat file(f);
    EXPECT_EQ(Shown(file.cbxSamplerate), "");
    file.open();
    file.btnOk->Click();
    EXPECT_EQ(f.nSamplesPerSec, 22000u) << "nothing shown keeps the record's rate";
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
}

TEST(FormatDialogs, EncoderDialogsShowTheNearestListedValue)
{
    TLameConfig lame;
    // Values missing from a list show one fallback entry: bit rate 100 shows 32 and resample rate
    // 12345 shows "default". Further down, quality 1.5 shows 0.1 and sample rate 22050 shows
    // 44100.
    lame.BitRate = 100;
    lame.MaxBitRate = 320;
    lame.ResampleRate = 12345;
    lame.Mode = 3;
    {
        TAForm_LameOptions d(lame);
        EXPECT_EQ(Shown(d.cbBitrate), "32");
        EXPECT_EQ(Shown(d.cbResample), "default");
        EXPECT_EQ(Shown(d.cbMode), "MONO");
        EXPECT_NE(d.lblVersion->Caption().find("Version : 3."), std::string::npos) << d.lblVersion->Caption();
        d.cbxVBR->setChecked(true);
        d.open();
        d.btnOk->Click();
    }
    // OK writes what is shown, so the fallback replaces the original 100; the audio file dialog
    // above keeps its unlisted rate instead.
    EXPECT_EQ(lame.BitRate, 32);
    EXPECT_EQ(lame.ResampleRate, 0);
    EXPECT_EQ(lame.Mode, 3);
    // A ticked box is stored as -1 here but as 1 in the Crc of the Blade record below, so the two
    // records cannot share one conversion.
    EXPECT_EQ(lame.EnableVbr, -1);
    EXPECT_EQ(lame.Crc, 0);

    TVorbisOptions ogg;
    ogg.Quality = 0.4f;
    EXPECT_EQ(Shown(TAForm_OggVorbis(ogg).cbQuality), "0.4");
    ogg.Quality = 1.5f;
    ogg.Channels = 1;
    {
        TAForm_OggVorbis d(ogg);
        EXPECT_EQ(Shown(d.cbQuality), "0.1");
        EXPECT_EQ(Shown(d.cbChannels), "MONO");
        d.open();
        d.btnOk->Click();
    }
    // An exact comparison holds, as the text "0.1" converts to the same float as the literal.
    EXPECT_EQ(ogg.Quality, 0.1f);
    EXPECT_EQ(ogg.Channels, 1);

    TBladeConfig blade;
    blade.Mode = 1;
    blade.SampleRate = 22050;
    {
        TAForm_MP3FormatOptions d(blade);
        EXPECT_EQ(Shown(d.cbMode), "Stereo");
        EXPECT_EQ(Shown(d.cbSamplerate), "44100");
        d.cbxCRC->setChecked(true);
        d.open();
        d.btnOk->Click();
    }
    EXPECT_EQ(blade.Mode, 0);
    EXPECT_EQ(blade.SampleRate, 44100);
    EXPECT_EQ(blade.Crc, 1);
}

// The subtypes offered for mono AIFF at 44100 Hz against the library's own answer.
TEST(FormatDialogs, SndFileSubtypesAreThoseTheLibraryAccepts)
{
    TSndFileInfo info;
    info.Format = SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
    info.Channels = 1;
    TAForm_SndFileFmt d(info);
    ASSERT_GE(d.cbMajor->currentIndex(), 0);
    // MajorCodes runs parallel to the entries of cbMajor, as SubtypeCodes does to cbSubtype, so a
    // combo index looks up the library's code.
    EXPECT_EQ(d.MajorCodes[std::size_t(d.cbMajor->currentIndex())], SF_FORMAT_AIFF);

    std::vector<int32_t> expected;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO sub{};
        // The field carries the index into the call and comes back holding the subtype's code.
        sub.format = i;
        ASSERT_EQ(sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &sub, sizeof sub), 0);
        SF_INFO check{};
        check.samplerate = 44100;
        // The check takes the channel count into account, so it must match the one in info.
        check.channels = 1;
        check.format = SF_FORMAT_AIFF | sub.format;
        if (sf_format_check(&check)) expected.push_back(sub.format);
    }
    // Built in the library's own order, so this compares the order of the entries as well as their
    // choice.
    EXPECT_EQ(d.SubtypeCodes, expected);
    EXPECT_EQ(d.cbSubtype->count(), int(expected.size()));
    EXPECT_EQ(d.SubtypeCodes[std::size_t(d.cbSubtype->currentIndex())], SF_FORMAT_PCM_24);
    EXPECT_EQ(d.lblVersion->Caption(), std::string("Version : ") + sf_version_string());

    d.cbChannels->setCurrentIndex(1);
    d.open();
    d.btnOk->Click();
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.Format, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
}

TEST(FormatDialogs, SndFileOkWithoutSubtypesStaysOpen)
{
    // CodecLibraries() hands out shared state. The destructor restores it even if an assertion
    // ends the test early, and being declared first it runs after the form is gone.
    struct Restore {
        TCodecLibraries saved = CodecLibraries();
        ~Restore() { CodecLibraries() = saved; }
    } restore;
    CodecLibraries().SndFile = false;
    TSndFileInfo info;
    const TSndFileInfo before = info;
    TAForm_SndFileFmt d(info);
    EXPECT_EQ(d.cbMajor->count(), 0);
    ScriptedUserInterface ui;
    ui.ExpectMessage("The major format has no sub-types.", mrOk);
    d.open();
    d.btnOk->Click();
    // With no subtype to write, OK shows the message and sets no result, so the form stays open
    // and the record is left alone.
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

// Every launcher: Cancel answers false and leaves the record as it was.
TEST(FormatDialogs, CancelLeavesTheRecordUnchanged)
{
    TAudioFormat f;
    f.PCMFormat = FloatStereo(96000);
    // Bit rate 100 and quality 1.5 are shown as other entries, so a launcher that wrote its
    // controls back on Cancel would change the bytes even with no edit.
    f.LameConfig.BitRate = 100;
    f.VorbisOptions.Quality = 1.5f;
    const auto before = f.ToBytes();
    ModalAnswerer answers;
    const std::function<bool()> launchers[] = {
        [&] { return ShowFormatDialog(f.PCMFormat, 5); }, [&] { return ShowAudioFileFormat(f.PCMFormat); },
        [&] { return ShowConvertFormat(f.PCMFormat); },   [&] { return ShowBladeOptions(f.BladeConfig); },
        [&] { return ShowLameOptions(f.LameConfig); },    [&] { return ShowOggOptions(f.VorbisOptions); },
        [&] { return ShowSndFileFormat(f.SndFileInfo); },
    };
    for (const auto& launch : launchers) {
        answers.Then([](QWidget* modal) {
            // Flipping every check box gives Cancel real edits to discard.
            for (auto* box : modal->findChildren<TQuickCheckBox*>())
                box->setChecked(!box->isChecked());
            ClickChild(modal, "btnCancel");
        });
        EXPECT_FALSE(launch());
    }
    // One answer was queued for each launch, so this shows that all seven dialogs really came up.
    EXPECT_EQ(answers.Answered(), int(std::size(launchers)));
    EXPECT_EQ(f.ToBytes(), before);
}

TEST(FormatDialogs, ExportFormatDialogSwitchesStylesAndOpensTheirOptions)
{
    // Taken before the dialogs are installed, so the earlier hooks come back when the test ends.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    files::InstallAudioFormatDialogs();
    TAudioFormat f;
    {
        TAForm_ExportFormat d(f);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Audio Format"));
        EXPECT_EQ(Shown(d.cbStyle), "PCM");
        EXPECT_EQ(d.lbFormat->item(0)->text(), QStringLiteral("Format :- PCM Audio"));
        d.cbStyle->setCurrentIndex(3);
        d.cbStyleChange();
        EXPECT_EQ(f.Style, STYLE_LAME);
        EXPECT_EQ(d.lbFormat->item(0)->text(), QStringLiteral("Format :- MP3"));
        EXPECT_TRUE(d.moStyleInfo->toPlainText().startsWith(QStringLiteral("L.A.M.E. MP3 Encoder")));

        ScriptedUserInterface ui;
        // Scripted before the change, because the message comes up inside cbStyleChange().
        ui.ExpectMessage("The BladeEnc MP3 encoder is not available", mrOk);
        d.cbStyle->setCurrentIndex(2);
        d.cbStyleChange();
        // An unavailable encoder falls back to PCM and not to LAME, the style in use just before.
        EXPECT_EQ(f.Style, STYLE_PCM);
        EXPECT_EQ(Shown(d.cbStyle), "PCM");

        d.cbStyle->setCurrentIndex(4);
        d.cbStyleChange();
        ModalAnswerer answers;
        answers.Then([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Ogg Vorbis"));
            auto* quality = modal->findChild<TQuickComboBox*>(QStringLiteral("cbQuality"));
            quality->setCurrentText(QStringLiteral("0.7"));
            ClickChild(modal, "btnOk");
        });
        d.btnOptions->Click();
        EXPECT_EQ(answers.Answered(), 1);
        // OK in the options dialog writes straight into the record, and the list is refreshed with
        // two decimals: 0.7 reads "0.70".
        EXPECT_EQ(f.VorbisOptions.Quality, 0.7f);
        EXPECT_EQ(d.lbFormat->item(3)->text(), QStringLiteral("Quality :- 0.70"));
    }
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    // The first form is gone by now, so ChooseFormat() brings up a dialog of its own. Accepting it
    // unchanged keeps the Ogg style left in the record above.
    EXPECT_TRUE(f.ChooseFormat());
    EXPECT_EQ(f.Style, STYLE_OGG);
}

} // namespace
