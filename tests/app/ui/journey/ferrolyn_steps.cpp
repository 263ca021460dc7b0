/*
 * Gives a Ferrolyn journey its sound, its opened windows and a document ready for the next
 * command. AwaitFerrolynOpened fills its struct in order, main window, document, editor, each
 * found through the one before. A document is joined to its windows by address alone: EditorOf
 * compares the form's Document field, IsOpen the "document" property of the MDI windows.
 * ReadyToEdit rests on that and reads its own document only after IsOpen has found it.
 */
#include "ui/journey/ferrolyn_steps.h"

#include <filesystem>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include "audiofiles/ui/wave_display_panel.h"
#include "audiofiles/ui/wave_editor_container.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "modal_answerer.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "waveapp/ui/wave_editor_main_form.h"

namespace journey {

std::string TwoToneSound(const Home& home)
{
    const std::string tone = home.File("tone.wav");
    const int rc = tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1.5",
                                         "sine", "440", "sine", "660", "vol", "0.5"});
    EXPECT_EQ(rc, 0) << "sox made no sound";
    return rc == 0 ? tone : std::string();
}

// An ASSERT leaves only this function, so the caller checks for a fatal failure before using the
// pointers; those not reached stay null.
void AwaitFerrolynOpened(FerrolynOpened& opened)
{
    opened.Main = qobject_cast<TAForm_WaveEditor*>(AwaitWindow("AForm_WaveEditor"));
    ASSERT_TRUE(opened.Main);
    ASSERT_TRUE(PumpUntil([&] { return opened.Main->ActiveDocument() != nullptr; })) << "the file did not open";
    opened.Doc = opened.Main->ActiveDocument();
    opened.Editor = EditorOf(*opened.Doc);
    ASSERT_TRUE(opened.Editor && opened.Editor->Container && opened.Editor->Container->Panel());
}

TfrmWaveEditor* EditorOf(const TWaveFile& document)
{
    // All widgets are searched, since an editor sits inside an MDI window and is not top-level
    // itself.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<TfrmWaveEditor*>(w); form && form->Document == &document) return form;
    return nullptr;
}

bool DragSelection(const TWaveFile& document, double from, double to)
{
    TfrmWaveEditor* editor = EditorOf(document);
    QWidget* panel = editor && editor->Container ? editor->Container->Panel() : nullptr;
    if (!panel || !panel->isVisible()) return false;
    // The fractions become whole pixels, rounded down: on a panel 801 wide, 0.25 to 0.75 drags
    // from x 200 to x 600.
    const int y = panel->height() / 2;
    Drag(panel, QPoint(int(panel->width() * from), y), QPoint(int(panel->width() * to), y));
    return true;
}

bool IsOpen(TAForm_WaveEditor& main, const TWaveFile* document)
{
    // The pointer is compared, never followed, so a document that is already closed may be asked
    // about.
    for (QMdiSubWindow* window : main.MdiArea()->subWindowList())
        if (window->property("document").value<void*>() == document) return true;
    return false;
}

void ReadyToEdit(TAForm_WaveEditor& main, const TWaveFile* own)
{
    if (IsOpen(main, own)) {
        TfrmWaveEditor* editor = EditorOf(*own);
        auto* window = editor ? qobject_cast<QMdiSubWindow*>(editor->parentWidget()) : nullptr;
        if (main.ActiveDocument() != own || (window && window->isMinimized())) {
            const QString name = QString::fromStdString(std::filesystem::path(own->Filename()).filename().string());
            EXPECT_TRUE(ChooseMenu(&main, QStringList{QStringLiteral("Wave"), name}));
            Pump(20);
        }
    }
    TWaveFile* document = main.ActiveDocument();
    // An end at or before the start means an empty selection. A busy document, or one of 1000
    // frames or fewer, is left as it is.
    if (document && document->IsIdle() && document->FSelEnd.load() <= document->FSelStart.load() &&
        document->FrameCount() > 1000)
        DragSelection(*document, 0.25, 0.75);
}

QStringList RecordFromTheFirstSource(TfrmWaveEditor& editor)
{
    QStringList sources;
    tlv_test::ModalAnswerer answers;
    // Queued before the click, so that the answer is waiting when the dialog comes up.
    answers.Then([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>("cbSource");
        for (int i = 0; box && i < box->count(); ++i)
            sources << box->itemText(i);
        tlv_test::ClickChild(dialog, "btnRecord");
    });
    editor.btnRecord->click();
    Pump(100);
    EXPECT_EQ(answers.Answered(), 1) << "no \"Wave Recording\" dialog";
    return sources;
}

} // namespace journey
