/*
 * Exercises the wave editor window against a real document and a fake sound engine. The fixture
 * opens a tone file, registers a client whose messages end in FakeEngine, and builds windows in
 * window, modal or child mode. Tests act through buttons, menu items and sliders, then read the
 * effect from the document, from MasterSpeed or from the globals the fake engine shares with them.
 * Closing, menus and shortcuts depend on the mode, so the mode a test opens is part of what it
 * checks. Message boxes and modal dialogs have to be scripted before the call that raises them.
 */
#include "audiofiles/ui/wave_editor_form.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "../../waveapp/support/tone_file.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "foundation/wave_format.h"
#include "modal_answerer.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "soundengine/sound_engine_types.h"
#include "support/document_fixture.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/speed_button_x.h"

using namespace tlv_test;

namespace {

// An engine that reports a driver and a latency and refuses latency changes on JACK.
int32_t gDriver = 1;
int32_t gLatency = 200;
// Keeps the last latency asked for, even when the fake engine refuses it.
int32_t gRequestedLatency = 0;
// Stands in for the engine behind the client. A new latency arrives in Value1, and a nonzero
// answer means it was refused, which happens only while gDriver is 2, the JACK driver. Codes not
// handled here answer 0.
int32_t FakeEngine(TSoundEngineMessage* m)
{
    switch (m->Code) {
    case SE_GETDRIVERINDEX:
        return gDriver;
    case SE_GETOUTPUTLATENCY:
        return gLatency;
    case SE_SETOUTPUTLATENCY:
        gRequestedLatency = int32_t(m->Value1);
        return gDriver == 2 ? 1 : 0;
    default:
        return 0;
    }
}

// The window keeps only the address of doc, so doc must live longer than each window. It does,
// since the tests hold their windows in locals, which are destroyed before the fixture.
struct EditorForm : DocumentFixture {
    TWaveFile doc;
    TSoundEngineClient client{1, nullptr, nullptr, FakeEngine, nullptr};

    EditorForm()
    {
        const std::string file = dir.File("tone.wav");
        WriteToneFile(file);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(doc.OpenFile(file));
        files::SetEditorFormEngineClient(&client);
        // The globals outlive a test, so each test starts again from the first driver and a
        // latency of 200.
        gDriver = 1;
        gLatency = 200;
    }
    // Runs while doc still exists. The playing flag is cleared first, as tests set it by hand, and
    // then the process-wide client, commands, child host and speed go back to neutral for the next
    // test.
    ~EditorForm() override
    {
        doc.FPlaying = false;
        files::SetEditorFormEngineClient(nullptr);
        files::SetDocumentCommands({});
        files::SetChildWindowHost({});
        MasterSpeed = 1.0f;
    }
    // A window for the document in the given mode, as the document would set it up.
    TfrmWaveEditor* Open(int32_t mode)
    {
        // The caller owns the window. Document and Mode are assigned before SetupEditor, which
        // builds the window's state from them.
        auto* form = new TfrmWaveEditor;
        form->Document = &doc;
        form->Mode = mode;
        form->SetupEditor();
        return form;
    }
    // Finds the entry whose data holds the given number, or returns null. Data that is not a
    // number reads as 0, so 0 is no use as a tag.
    static QAction* Item(QMenu& menu, int32_t tag)
    {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == tag) return a;
        return nullptr;
    }
    // Counts the entries behind mark: with 10 entries and mark at index 4 that is 10 - 4 - 1 = 5.
    // If mark is not in the menu, indexOf gives -1 and the result is the whole count.
    static int ItemsAfter(QMenu& menu, QAction* mark)
    {
        return int(menu.actions().size() - menu.actions().indexOf(mark) - 1);
    }
};

TEST_F(EditorForm, TheClipEditorStaysOpenWhilePlaying)
{
    // A QPointer becomes null when its object is deleted, which lets the test see that a window in
    // this mode deletes itself after closing. A unique_ptr would delete it a second time.
    QPointer<TfrmWaveEditor> form = Open(files::kEditorModeWindow);
    EXPECT_TRUE(TfrmWaveEditor::ButtonShown(form->btnInsertSelection));
    doc.FPlaying = true;
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Stop playback first.", mrOk);
        EXPECT_FALSE(form->close());
    }
    doc.FPlaying = false;
    EXPECT_TRUE(form->close());
    // A deferred delete waits for the event loop, which is not running here, so it is delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

// Every button of the tool bar shows a picture of its own, and a picture button plays as its
// hint says.
TEST_F(EditorForm, TheToolButtonsShowPicturesAndTheLoopButtonsPlay)
{
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
    form->show();
    std::vector<std::pair<QString, QImage>> pictures;
    int pictureButtons = 0;
    for (QAction* a : form->ToolBar1->actions()) {
        // qobject_cast gives null for other kinds of widget, so toolbar items that are neither
        // sort of button are passed over.
        QWidget* w = form->ToolBar1->widgetForAction(a);
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            SCOPED_TRACE(button->toolTip().toStdString());
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << "a picture, not text";
            pictures.push_back({button->toolTip(), button->icon().pixmap(16, 16).toImage()});
        } else if (auto* picture = qobject_cast<TSpeedButtonX*>(w)) {
            SCOPED_TRACE(picture->toolTip().toStdString());
            ++pictureButtons;
            // Asserted, since the loop below reads 16 columns.
            ASSERT_EQ(picture->PictureOff().Width(), 16);
            EXPECT_TRUE(picture->PictureOff().Transparent);
            // Painted on its face: some pixel differs from the see-through key.
            QImage face(16, 16, QImage::Format_RGB32);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    face.setPixel(x, y, picture->PictureOff().Pixel(x, y));
            pictures.push_back({picture->toolTip(), face});
        }
    }
    EXPECT_EQ(pictureButtons, 5);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QImage& image = pictures[i].second;
        bool inked = false;
        // The bottom-left pixel, (0, 15) in a 16 by 16 picture, is taken as the background. One
        // pixel that differs from it is enough, and both loops stop there.
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = image.pixel(x, y) != image.pixel(0, image.height() - 1);
        EXPECT_TRUE(inked) << pictures[i].first.toStdString() << " shows nothing";
        // Comparing only with earlier pictures covers each pair once: the third is held against
        // the first and the second.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(image, pictures[j].second)
                << pictures[i].first.toStdString() << " looks like " << pictures[j].first.toStdString();
    }
    struct Case {
        TSpeedButtonX* button;
        uint8_t loopMode;
    };
    for (const Case c :
         {Case{form->SpeedButtonX1, TWaveFile::kLoopLooped}, Case{form->SpeedButtonX2, TWaveFile::kLoopPingPong},
          Case{form->SpeedButtonX3, TWaveFile::kLoopReverse}, Case{form->SpeedButtonX4, TWaveFile::kLoopOnce}}) {
        SCOPED_TRACE(c.button->toolTip().toStdString());
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(doc.LoopMode(), c.loopMode);
        // Stops the document again, so that the next button also starts from a stopped state.
        doc.FPlaying = false;
    }
}

TEST_F(EditorForm, TheSamplerEditorAsksToSaveItsChanges)
{
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeModal));
    // The insert button shows in window mode but not in the modal editor.
    EXPECT_FALSE(TfrmWaveEditor::ButtonShown(form->btnInsertSelection));
    doc.FPlaying = true;
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Stop playback first", mrOk);
        // The close query is called directly, so the answer can be checked without running the
        // window modally. ModalOk then tells whether the changes are to be kept.
        EXPECT_FALSE(form->FormCloseQuery());
    }
    doc.FPlaying = false;
    EXPECT_TRUE(form->FormCloseQuery()); // never modified: closes, with Cancel
    EXPECT_FALSE(form->ModalOk());
    // From here on closing raises the question: Cancel keeps the window open, while No closes it
    // with ModalOk false, so the edits are not taken back.
    doc.SetEverModified(true);
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Save the changes back to the sampler sample?", mrCancel, mtConfirmation, mbYesNoCancel);
        EXPECT_FALSE(form->FormCloseQuery());
    }
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Save the changes back to the sampler sample?", mrNo);
        EXPECT_TRUE(form->FormCloseQuery());
        EXPECT_FALSE(form->ModalOk());
    }
}

TEST_F(EditorForm, AChildWindowClosesThroughItsHost)
{
    int asked = 0;
    // The callback refers to the local counter. The form is declared after it and so destroyed
    // before it, and the fixture's destructor replaces the host.
    files::SetChildWindowHost({nullptr, [&] { ++asked; }});
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeChild));
    // A child window does not close itself: it refuses, asks its host once and leaves the removal
    // to the host.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(asked, 1);
}

TEST_F(EditorForm, AboutIsOfferedOnlyWhenItsWindowIsInstalled)
{
    const RestoreHooks restore{files::Hooks()};
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        // The hooks are process-wide, so the entry is cleared in each round and installed before
        // the window is built.
        files::Hooks().ShowAbout = nullptr;
        if (installed) files::InstallWaveOptionsDialogs();
        std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
        QAction* about = nullptr;
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&About...")) about = a;
        // The menu item exists in both rounds and only its enabled state changes. The assertion
        // also guards the dereference below.
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->isEnabled(), installed);
    }
}

TEST_F(EditorForm, MenusAreNotDoubledByRepeatedSetup)
{
    files::DocumentCommands commands;
    commands.LoopMenu = [](TWaveFile&, QMenu& m) { m.addAction("Loop all"); };
    commands.VolumeMenu = [](TWaveFile&, QMenu& m) {
        m.addMenu("Fade")->addAction("In");
        m.addAction("Normalize");
    };
    files::SetDocumentCommands(commands);
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
    // The first popup fills in the entries behind N1XTX, and their number is the baseline. Menus
    // are filled again on later popups and refreshes, so entries that were not removed first would
    // raise it.
    form->PopupMenu1Popup();
    const int edit = ItemsAfter(*form->PopupMenu1, form->N1XTX);
    for (int i = 0; i < 3; ++i) {
        form->PopupMenu1Popup();
        form->RefreshState();
    }
    EXPECT_EQ(ItemsAfter(*form->PopupMenu1, form->N1XTX), edit);
    // The placeholder, hidden, and the document's items.
    for (QMenu* m : {form->pmLoop, form->wmLoop})
        EXPECT_EQ(m->actions().size(), 2);
    // The placeholder, the Fade submenu and Normalize make 3. The "In" entry belongs to Fade and
    // is not counted here.
    for (QMenu* m : {form->pmVolume, form->wmVolume})
        EXPECT_EQ(m->actions().size(), 3);
    EXPECT_FALSE(form->wmLoop->actions().first()->isVisible());
}

TEST_F(EditorForm, WithoutAMainMenuThePopupShortcutsWork)
{
    files::SetWaveMenuBuilders(
        [](TWaveFile&, QMenu& m) { m.addAction("Cut")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X)); }, nullptr);
    // Counts the Ctrl+X actions attached to the window itself. An action that sits only in a popup
    // menu does not answer its shortcut, so a window without a main menu has to carry it too.
    auto shortcuts = [](QWidget& w) {
        int n = 0;
        for (QAction* a : w.actions())
            n += a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_X);
        return n;
    };
    std::unique_ptr<TfrmWaveEditor> child(Open(files::kEditorModeChild));
    child->PopupMenu1Popup();
    // A second popup must replace the attached action: two with the same key would be ambiguous,
    // and Qt would then trigger neither.
    child->PopupMenu1Popup();
    EXPECT_EQ(shortcuts(*child), 1);
    std::unique_ptr<TfrmWaveEditor> clip(Open(files::kEditorModeWindow)); // its main menu has them
    EXPECT_EQ(shortcuts(*clip), 0);
    // The fixture's destructor does not reset the builders, so the test does it.
    files::SetWaveMenuBuilders(nullptr, nullptr);
}

TEST_F(EditorForm, LatencyItemsFollowTheEngine)
{
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
    const struct {
        // The tick is not simply on the nearest entry: 3599 is 401 away from 4000 and 599 from
        // 3000, yet 3000 is ticked, and 3600 is the first of the two to tick 4000. At the low end
        // 14 goes to 10, while 15, halfway, goes up to 20.
        int32_t reported, ticked;
    } cases[] = {{40, 50}, {14, 10}, {15, 20}, {3600, 4000}, {3599, 3000}};
    for (const auto& c : cases) {
        gLatency = c.reported;
        // Each popup asks the engine again, so a latency changed after the window was built still
        // moves the tick.
        form->PopupMenu1Popup();
        for (QAction* a : form->pmLatency->actions())
            EXPECT_EQ(a->isChecked(), a->data().toInt() == c.ticked) << c.reported << " " << a->text().toStdString();
    }
    EXPECT_TRUE(form->pmLatency->menuAction()->isVisible());
    EXPECT_TRUE(Item(*form->pmDriver, 1)->isChecked());
    // A negative latency matches no entry, so nothing may stay ticked from the round before.
    gLatency = -1;
    form->PopupMenu1Popup();
    for (QAction* a : form->pmLatency->actions())
        EXPECT_FALSE(a->isChecked());
}

TEST_F(EditorForm, WithJackTheLatencyHidesAndARefusedLatencyIsShown)
{
    gDriver = 2;
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeModal));
    form->PopupMenu1Popup();
    // A submenu is hidden through its menuAction, the entry that stands for it in the parent menu.
    EXPECT_FALSE(form->pmLatency->menuAction()->isVisible());
    EXPECT_FALSE(form->pmQuality->menuAction()->isVisible());
    EXPECT_TRUE(Item(*form->pmDriver, 2)->isChecked());
    EXPECT_FALSE(Item(*form->pmDriver, 1)->isChecked());
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Did not set output latency. Use ALSA driver for this to work.", mrOk);
        // The entry in wmLatency can still be triggered although pmLatency is hidden. The fake
        // engine refuses under driver 2, which raises the box, but the request for 100 did reach
        // it.
        Item(*form->wmLatency, 100)->trigger();
    }
    EXPECT_EQ(gRequestedLatency, 100);
    gDriver = 1;
    Item(*form->wmLatency, 50)->trigger(); // taken: no box
    EXPECT_EQ(gRequestedLatency, 50);
}

TEST_F(EditorForm, TheSpeedBarSpringsBackUnlessHeld)
{
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeModal));
    form->tbMasterSpeed->setValue(250);
    // The bar counts hundredths, so 250 is a speed of 2.5 and 100 is normal speed.
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 2.5f);
    // setValue does not emit sliderReleased, so the test emits it to act as the user letting go.
    emit form->tbMasterSpeed->sliderReleased();
    EXPECT_EQ(form->tbMasterSpeed->value(), 100);
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 1.0f);
    form->cbxHoldSpeed->setChecked(true);
    form->tbMasterSpeed->setValue(250);
    emit form->tbMasterSpeed->sliderReleased();
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 2.5f);
    // Releasing the view puts the speed back to normal even while Hold is ticked, as the speed is
    // global and would outlast the window.
    form->ReleaseView(); // closing the sampler editor
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 1.0f);
}

TEST_F(EditorForm, TheClipEditorKeepsItsVolumeAndAHiddenToolbar)
{
    IniWriteBool("Ferrolyn", "XMASTERTOOLBAR", true);
    {
        std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
        EXPECT_FALSE(form->QuickPanel1->isHidden());
        // The bar counts hundredths: the default 50 is half volume, and 30 sets the document to
        // 0.3.
        EXPECT_EQ(form->tbMasterVolume->value(), 50);
        form->tbMasterVolume->setValue(30);
        EXPECT_FLOAT_EQ(doc.FVolume.load(), 0.3f);
        form->wmToolbar->trigger();
    }
    // The first window is destroyed by now, so the volume and the hidden toolbar come from what it
    // stored.
    std::unique_ptr<TfrmWaveEditor> form(Open(files::kEditorModeWindow));
    EXPECT_EQ(form->tbMasterVolume->value(), 30);
    EXPECT_TRUE(form->QuickPanel1->isHidden());
}

// The Record button asks "Wave Recording" first and, for a document that already holds
// audio, "Recording Complete" after the take; the take goes in at the edit position.
TRecordReceiver gRecordReceiver;
// Ties the offered source to the blocks sent later, which carry the same number.
constexpr int16_t kRecordSource = 7;

// A named function rather than a lambda, so that the same address can be given again when the
// provider is removed.
void RackSource(TXRecordSources* List, void*) { List->push_back({kRecordSource, "rack 7", 0, 2}); }

TEST_F(EditorForm, TheRecordButtonAsksBeforeAndAfterATake)
{
    RestoreHooks<files::FileHooks> restore(files::Hooks());
    AddRecordSourceProvider(&RackSource, nullptr);
    // Keeps the receiver the editor registers, so the test can take the place of the recording
    // device and send blocks through it.
    engine::Hooks().ProviderStartHandler = [](int32_t, const TRecordReceiver& r) {
        gRecordReceiver = r;
        return 1;
    };
    engine::Hooks().ProviderStopHandler = [](int32_t, const TRecordReceiver&) { gRecordReceiver = {}; };
    files::InstallWaveEditorForms();
    std::unique_ptr<IWaveEditor> editor = files::Hooks().CreateEditor(doc, files::kEditorModeWindow);
    auto* form = qobject_cast<TfrmWaveEditor*>(QApplication::topLevelWidgets().back());
    // Other top-level windows may exist, so the one that shows this document is picked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmWaveEditor*>(w); f && f->Document == &doc) form = f;
    ASSERT_NE(form, nullptr);
    doc.SetRecordClient(&client);
    const int64_t before = doc.FrameCount();

    QString source;
    ModalAnswerer answers;
    // The answers are used in order: the first dialog opens inside the click on Record, the second
    // inside the click on Stop. Both are queued before the first click, as each click waits until
    // its dialog is closed.
    answers
        .Then([&](QWidget* m) {
            EXPECT_EQ(m->windowTitle(), "Wave Recording");
            if (auto* list = m->findChild<TQuickComboBox*>("cbSource")) source = list->currentText();
            ClickChild(m, "btnRecord");
        })
        .Then([](QWidget* m) {
            EXPECT_EQ(m->windowTitle(), "Recording Complete");
            auto* mode = m->findChild<TQuickRadioGroup*>("rgMode");
            ASSERT_NE(mode, nullptr);
            mode->SetItemIndex(0); // insert
            ClickChild(m, "btnOk");
        });
    form->btnRecord->click();
    ASSERT_TRUE(doc.RecordActive());
    EXPECT_EQ(source, "rack 7");
    ASSERT_NE(gRecordReceiver.Proc, nullptr);
    TWaveFormatEx format{};
    // The blocks use the document's own channel count and sample rate, so the frames recorded and
    // the frames inserted can be compared directly.
    MakeWaveFormatEx(WAVE_FORMAT_PCM, uint16_t(doc.Channels()), doc.Info().WaveFormat.nSamplesPerSec, format, 16);
    std::vector<int16_t> block(size_t(500 * doc.Channels()), 1000);
    for (int i = 0; i < 4; ++i) {
        // The block gives its length in samples and then in bytes: 500 stereo frames are 1000
        // samples and 2000 bytes. Four blocks add the 2000 frames expected below.
        TSPAudioInputBlock b{block.data(), int32_t(block.size()), int32_t(block.size() * 2), &format, kRecordSource};
        gRecordReceiver.Proc(gRecordReceiver.Data, &b);
    }
    form->btnStop->click();
    EXPECT_EQ(answers.Answered(), 2);
    EXPECT_FALSE(doc.RecordActive());
    EXPECT_EQ(doc.FrameCount(), before + 2000) << "the take inserted";
    // The window goes first, while the provider and the engine handlers are still in place.
    editor.reset();
    RemoveRecordSourceProvider(&RackSource, nullptr);
    RebuildRecordSources();
    // The restore object covers only the file hooks, so the engine's handlers are cleared by hand.
    engine::Hooks().ProviderStartHandler = nullptr;
    engine::Hooks().ProviderStopHandler = nullptr;
}

} // namespace
