/*
 * Checks audio export from two sides: the options dialog on its own, and the whole export command
 * run on a silent song. The dialog tests drive one open form by its named widgets, press Ok
 * through a helper and read the outcome from the options object the form was built on. The command
 * tests queue their clicks first, because ExportAudio returns only when its dialogs and the render
 * are over. Both set-ups point global folders and the settings file into a temporary directory and
 * put the folders back afterwards.
 */
#include <filesystem>
#include <functional>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "foundation/audio_folder.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "playback/offline_render.h"
#include "playback/play_clock.h"
#include "scripted_user_interface.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/export_audio_dialog.h"
#include "seqtools/ui/midi_file_dialogs.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "test_files.h"
#include "widgets/ui/time_edit.h"
#include "widgets/ui/window_input_block.h"

using tlv_test::ClickChild;

namespace {

// A settings file and configuration folder of its own, an empty song, and the dialog open
// without its modal loop.
class ExportDialog : public ::testing::Test {
protected:
    // The settings file and ConfigFolder must point into the temporary directory before the form
    // exists, since the form keeps its choices in both places. The old folder is saved before it
    // is overwritten.
    void SetUp() override
    {
        OpenGlobalConfig(dir_.File("settings.ini"));
        savedConfig_ = ConfigFolder;
        ConfigFolder = dir_.Path() + "/";
        // A song has its first bar: 4/4 from tick 0.
        seq_.MeterKeys()->EnsureFirstBar();
        form_ = std::make_unique<TAForm_ExportToAudioFile>(seq_, options_);
        form_->Open();
        form_->show();
    }
    // The form goes first, while the settings file and the folder it was opened with are still in
    // force.
    void TearDown() override
    {
        form_.reset();
        ConfigFolder = savedConfig_;
        CloseGlobalConfig();
    }
    // Ok pressed on the dialog as shown again; its answer (mrNone while it stays open).
    TModalResult PressOk()
    {
        // One form is pressed several times in a test, so an mrOk from an earlier press is cleared
        // first; otherwise a refused Ok would read as accepted.
        form_->SetModalResult(mrNone);
        form_->show();
        ClickChild(form_.get(), "btnOk");
        return form_->ModalResult();
    }
    void SetTicks(TTimeEdit* edit, int32_t tick)
    {
        // The edit takes a bar and beat position, so the tick is converted through the song's
        // meter.
        tools::SongTimeLink link(seq_);
        kit::TimePosition p;
        link.TicksToBarBeat(tick, p);
        edit->SetTimePosition(p);
    }
    // Picks a format as a user would. findText gives -1 for an unknown name, and entry 0 is turned
    // down too. setCurrentIndex does not emit activated, which Qt keeps for user choices, so the
    // signal is sent by hand. A failed ASSERT leaves only this helper, not the calling test.
    void ChooseFormat(const std::string& name)
    {
        const int index = form_->cmbFormat->findText(QString::fromStdString(name));
        ASSERT_GT(index, 0) << name;
        form_->cmbFormat->setCurrentIndex(index);
        emit form_->cmbFormat->activated(index);
    }

    tlv_test::TempDir dir_;
    std::string savedConfig_;
    TSequencer seq_;
    ExportAudioOptions options_;
    // Declared last so that it is destroyed before seq_ and options_, which it was built on.
    std::unique_ptr<TAForm_ExportToAudioFile> form_;
};

} // namespace

TEST_F(ExportDialog, ChoosingMp3GivesTheFileTheMp3Extension)
{
    EXPECT_EQ(form_->windowTitle(), "Export To Audio File");
    form_->edtFileName->setText(QString::fromStdString(dir_.File("song.wav")));
    ChooseFormat("MP3 Normal Quality");
    EXPECT_EQ(form_->edtFileName->text().toStdString(), dir_.File("song.mp3"));
    EXPECT_EQ(form_->cmbFormat->currentText(), "Pick Format");
    EXPECT_EQ(form_->lstDescription->item(0)->text(), "Export style :- MP3 using L.A.M.E.");
    // A name without an extension gets the format's.
    form_->edtFileName->setText(QString::fromStdString(dir_.File("bare")));
    ChooseFormat("Ogg Vorbis Normal Quality");
    EXPECT_EQ(form_->edtFileName->text().toStdString(), dir_.File("bare.ogg"));
}

TEST_F(ExportDialog, ATailThatIsNoNumberIsNoTailAndAWholeEmptySongIsSixteenQuarters)
{
    form_->edtFileName->setText(QString::fromStdString(dir_.File("out.wav")));
    form_->edtTail->setText("x");
    EXPECT_EQ(form_->lblTail->text(), "0 secs");
    form_->cmbExportWhat->setCurrentIndex(tools::kExportWholeSong);
    // The form is already on screen, so an invisible group was hidden itself and not just by an
    // unshown parent.
    EXPECT_FALSE(form_->grpLoop->isVisible());
    ASSERT_EQ(PressOk(), mrOk);
    EXPECT_EQ(options_.TailMs, 0);
    EXPECT_TRUE(options_.WholeSong);
    EXPECT_EQ(options_.StartTick, 0);
    // In 4/4 this is four bars; at 96 ticks per quarter, for example, the end would be 1536.
    EXPECT_EQ(options_.EndTick, 16 * seq_.TicksPerQuarter());
    EXPECT_EQ(options_.FileName, dir_.File("out.wav"));
    // The choices are kept for the next time.
    EXPECT_EQ(IniReadInt("EXPORTAUDIODLG", "EXPORTTAILSIZE", -1), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("exportformat.fmt")));
}

TEST_F(ExportDialog, SamplingAsksOnlyBeyondThirtyTwoQuartersAndKeepsTheKeysInOrder)
{
    const int32_t q = seq_.TicksPerQuarter();
    struct Case {
        int32_t ticks;
        bool asks;
    };
    // The limit itself passes without a question and one tick more asks: at 96 ticks per quarter,
    // 3072 is accepted silently and 3073 needs the Yes.
    for (const Case c : {Case{32 * q, false}, Case{32 * q + 1, true}}) {
        SCOPED_TRACE(c.ticks);
        tlv_test::ScriptedUserInterface ui;
        if (c.asks) ui.ExpectMessage("The loop is possibly to long for sampling. Continue anyway?", mrYes);
        form_->edtFileName->setText(QString::fromStdString(dir_.File("sample.wav")));
        form_->cmbExportWhat->setCurrentIndex(tools::kExportSampleSelection);
        form_->spnKeyMin->setValue(-5);
        form_->spnKeyMax->setValue(10);
        SetTicks(form_->teStart, 0);
        SetTicks(form_->teEnd, c.ticks);
        ASSERT_EQ(PressOk(), mrOk);
        EXPECT_EQ(options_.EndTick - options_.StartTick, c.ticks);
        EXPECT_TRUE(options_.SampleSelection);
        EXPECT_EQ(options_.KeyMin, 0);
        EXPECT_EQ(options_.KeyMax, 10);
    }
    // A lowest key above the highest lifts the highest: 20 and 10 come out as 20 and 20.
    form_->spnKeyMin->setValue(20);
    form_->spnKeyMax->setValue(10);
    // Back under the limit, so this Ok needs no answer to the length question.
    SetTicks(form_->teEnd, 4 * q);
    ASSERT_EQ(PressOk(), mrOk);
    EXPECT_EQ(options_.KeyMin, 20);
    EXPECT_EQ(options_.KeyMax, 20);
}

TEST_F(ExportDialog, Mp3IntoASamplerBankIsRefusedUnlessAnExistingFileIsOverwritten)
{
    ChooseFormat("MP3 Normal Quality");
    form_->edtFileName->setText(QString::fromStdString(dir_.File("bank.mp3")));
    form_->cmbExportWhat->setCurrentIndex(tools::kExportSampleSelection);
    form_->cmbSamplerBank->setCurrentIndex(1);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Can only import PCM waves into the sampler. Change the format to PCM.", mrOk);
        EXPECT_EQ(PressOk(), mrNone);
    }
    // The file is put there only after the first press, because its existence decides which
    // message comes up. No leaves the dialog open for another press, and Yes accepts the name with
    // the MP3 format and bank 1 kept.
    tlv_test::WriteFileText(dir_.File("bank.mp3"), "old");
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("That file already exists, do you want to overwrite it?", mrNo);
        EXPECT_EQ(PressOk(), mrNone);
        ui.ExpectMessage("That file already exists, do you want to overwrite it?", mrYes);
        EXPECT_EQ(PressOk(), mrOk);
    }
    EXPECT_EQ(options_.SamplerBank, 1);
    EXPECT_EQ(options_.Format.Style, STYLE_LAME);
}

TEST_F(ExportDialog, ABlankNameIsRefused)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Must have a filename ...", mrOk);
    form_->edtFileName->setText("  ");
    EXPECT_EQ(PressOk(), mrNone);
}

namespace {

// A rack that renders silence, enough for the export to run.
class SilentRack : public song::CardRack, public song::OfflineRack {
public:
    int32_t EntryCount() const override { return 0; }
    song::PluginHandle* Entry(int32_t) override { return nullptr; }
    void RenderOfflineBlock(float* buffer, int32_t floats) override { std::fill(buffer, buffer + floats, 0.0f); }
    int32_t OfflineSampleRate() const override { return rate; }
    void SetOfflineSampleRate(int32_t r) override { rate = r; }
    int32_t rate = 44100;
};

// A settings file, a temporary folder and a silent song with the export command's dialogs.
struct ExportCommandHome {
    // The saved folders are member initialisers, so they hold the old values before this body
    // replaces them. The stored file name gives the dialog a target, which lets a test simply
    // click Ok.
    ExportCommandHome()
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        ConfigFolder = dir.Path() + "/";
        AudioTempFolder = dir.File("temp") + "/";
        IniWriteStr("EXPORTAUDIODLG", "EXPORTFN", dir.File("song.wav"));
        seq.MeterKeys()->EnsureFirstBar();
        tools::InstallExportAudioDialog();
    }
    ~ExportCommandHome()
    {
        // The hooks are global like the folders; they are emptied so that the installed dialogs do
        // not outlast this home.
        song::ExportAudioHooks() = {};
        ConfigFolder = savedConfig;
        AudioTempFolder = savedTemp;
        CloseGlobalConfig();
    }
    tlv_test::TempDir dir;
    const std::string savedConfig = ConfigFolder, savedTemp = AudioTempFolder;
    SilentRack rack;
    // Built after rack, whose address it takes, and before the master and clock that are built on
    // it; destruction runs the other way round.
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    song::PlayClock clock{seq};
};

} // namespace

TEST(ExportCommand, TheDialogDecidesWhetherTheSongIsExported)
{
    ExportCommandHome home;
    tlv_test::TempDir& dir = home.dir;
    song::PlayClock& clock = home.clock;
    // Cancel has to come first: after an Ok song.wav would exist and the check for no file would
    // fail.
    for (const char* button : {"btnCancel", "btnOk"}) {
        SCOPED_TRACE(button);
        tlv_test::ModalAnswerer answers;
        // Queued before ExportAudio, which does not come back until the dialog has been answered.
        answers.Then([button](QWidget* modal) { ClickChild(modal, button); });
        ExportAudio(clock);
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(std::filesystem::exists(dir.File("song.wav")), std::string(button) == "btnOk");
    }
    // The export remembers where it wrote.
    EXPECT_EQ(IniReadStr("EXPORTPROJ", "CURRENTDIR", ""), dir.Path() + "/");
}

// The progress window shows, modeless, while the song renders; the windows behind it take no
// input meanwhile; its "Stop" ends the export with no file.
TEST(ExportCommand, TheProgressWindowsStopEndsTheExportWithoutAFile)
{
    ExportCommandHome home;
    tlv_test::TempDir& dir = home.dir;
    song::PlayClock& clock = home.clock;
    QWidget behind;
    behind.show();
    QString title, format;
    // The starting values are the failing ones: if the poll never meets the window, bar stays -1,
    // modal stays true and the two other flags stay false, and the checks below fail.
    int bar = -1;
    bool modal = true, behindBlocked = false, stillShown = false;
    tlv_test::ModalAnswerer answers;
    answers.Then([](QWidget* dialog) { ClickChild(dialog, "btnOk"); });
    QTimer poll;
    poll.setInterval(5);
    // ExportAudio holds this thread, so the window is examined from a timer that fires whenever
    // the export lets events through.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TAForm_ExportProgress* window = tools::ExportProgressWindow();
        // There may be no window yet when the timer fires, and after Stop the readings must stay
        // as they were.
        if (!window || window->StopRequested) return;
        title = window->windowTitle();
        if (auto* label = window->findChild<QLabel*>("lblFormat")) format = label->text();
        if (auto* progress = window->findChild<QProgressBar*>("pbProgress")) bar = progress->value();
        modal = window->isModal() || QApplication::activeModalWidget() == window;
        behindBlocked = kit::IsInputBlocked(&behind);
        window->close(); // refused before "Stop"
        stillShown = window->isVisible();
        ClickChild(window, "btnStop");
    });
    poll.start();
    ExportAudio(clock);
    poll.stop();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(title.toStdString(), "Export To Audio File");
    EXPECT_TRUE(format.startsWith(": ")) << format.toStdString();
    EXPECT_GE(bar, 0);
    EXPECT_FALSE(modal) << "the progress window is modeless";
    EXPECT_TRUE(behindBlocked) << "the song's windows take no input while it renders";
    EXPECT_TRUE(stillShown) << "closing before Stop is refused";
    EXPECT_FALSE(kit::IsInputBlocked(&behind)) << "input comes back with the export's end";
    EXPECT_EQ(tools::ExportProgressWindow(), nullptr) << "gone with the export";
    EXPECT_FALSE(std::filesystem::exists(dir.File("song.wav")));
    EXPECT_TRUE(!std::filesystem::exists(dir.File("temp")) || std::filesystem::is_empty(dir.File("temp")))
        << "no work file left behind";
}
