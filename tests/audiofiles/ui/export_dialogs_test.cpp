/*
 * Drives the export and tag dialogs without a user: each test queues an answer that fills in the
 * modal form and presses OK, then makes the call that opens it. Afterwards it checks what reached
 * the file, the document or the tags. The answer has to be queued first, because the call returns
 * only once the dialog is closed.
 */
#include "audiofiles/ui/export_dialogs.h"

#include <gtest/gtest.h>

#include "audiofiles/file_hooks.h"
#include "audiofiles/ui/wave_editor_dialogs.h"
#include "modal_answerer.h"
#include "platform/path_lookup.h"
#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"
#include "widgets/ui/quick_controls.h"

using namespace tlv_test;

namespace {

struct ExportDialogsUi : EditFixture {
    // The exporter hook is global, so it is cleared here to keep it from reaching later tests.
    ~ExportDialogsUi() override { files::Hooks().ExportToFormat = nullptr; }
};

TEST_F(ExportDialogsUi, TheInstalledExporterWritesTheFileChosenInTheDialog)
{
    files::InstallQtDocumentExporter();
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", Noise16(1600, 1), 2)));
    int savedEvents = 0;
    doc.OnSaved = [&](TWaveFile&) { ++savedEvents; };
    const std::string target = dir.File("exported.wav");
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        auto* form = qobject_cast<TAForm_SaveAudioFile*>(modal);
        ASSERT_TRUE(form);
        // Beside the source, never the source itself; and as the file sounds.
        EXPECT_EQ(form->edFileName->text().toStdString(), dir.File("a (export).wav"));
        EXPECT_FALSE(form->cbxNormalize->isChecked());
        form->edFileName->setText(QString::fromStdString(target));
        ClickChild(modal, "btnOk");
    });
    ScriptedUserInterface ui;
    ASSERT_TRUE(doc.ExportToFormat(files::kExportChooseAlways));
    // Shows that the dialog really appeared; otherwise the checks inside the answer would not have
    // run.
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(savedEvents, 1);
    EXPECT_TRUE(plat::FileExists(target));
    // Exporting leaves the document tied to its source file, not to the exported one.
    EXPECT_EQ(doc.Filename(), dir.File("a.wav"));
}

TEST_F(ExportDialogsUi, TheTagFormStartsOnTheSourceTextsAndHandsBackTheEdits)
{
    files::ExportTags tags;
    tags.Title = "Take one";
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* form = qobject_cast<TfrmOggVorbisTags*>(modal);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->edTitle->text(), QStringLiteral("Take one"));
        form->edArtist->setText(QStringLiteral("Edited"));
        ClickChild(modal, "btnOk");
    });
    files::QtExportDialogs().EditTags(tags);
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(tags.Title, "Take one");
    EXPECT_EQ(tags.Artist, "Edited");
    // The test gave no date, so the dialog supplied it.
    EXPECT_FALSE(tags.Date.empty());
    // The artist is remembered for the next export.
    files::ExportTags next;
    // This answer edits nothing, so the artist found below comes from the earlier export, while
    // the title must not carry over.
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    files::QtExportDialogs().EditTags(next);
    EXPECT_EQ(next.Artist, "Edited");
    EXPECT_TRUE(next.Title.empty());
}

} // namespace
