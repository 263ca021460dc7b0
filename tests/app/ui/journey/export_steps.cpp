/*
 * Drives MIDI import and audio export from the File menu, along with the combo box and time entry
 * that filling a dialog needs. A modal dialog can hold up the menu step that opened it, so its
 * answers are queued before the menu entry is chosen. The code after the menu step then waits
 * until no modal widget is active before it looks at the outcome.
 */
#include "ui/journey/export_steps.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "program_process.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/time_edit.h"

namespace journey {

bool ImportThreePartSong(TAForm_Main* main, const Home& home, Answers& ui)
{
    const std::string midi = home.File("three parts.mid");
    EXPECT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/app/ui/gm_song.py"), "write", midi}),
        0);
    ui.ExpectOpenFile(true, midi);
    tlv_test::ModalAnswerer convert;
    convert.Then([&](QWidget* dialog) {
        if (auto* perTrack = Child<QRadioButton>(dialog, "rbMode1")) perTrack->click(); // a sampler card a track
        tlv_test::ClickChild(dialog, "btnOk");
    });
    if (!ChooseMenu(main, QStringLiteral("File/Import MIDI..."))) return false;
    // Being answered is not enough, as a dialog may still be closing; the tracks are counted once
    // no modal widget is left.
    PumpUntil([&] { return convert.Answered() == 1 && !QApplication::activeModalWidget(); });
    TSequencer& song = *main->Project().Sequencer();
    // Synth tracks are counted over the whole song, so it must hold none before the import: with
    // one already there the count would be 4 and the step would fail.
    int32_t cards = 0;
    for (int32_t i = 0; i < song.Tracks().Count(); ++i)
        if (TSequencerTrack* t = song.Tracks().GetTrack(i); t && t->TrackType == ttSynth) ++cards;
    EXPECT_EQ(cards, 3) << "File > Import MIDI... made no sampler card for each part";
    return cards == 3;
}

bool PickComboItem(QComboBox* box, const QString& text)
{
    // The comma operator streams the message first and then makes false the returned value.
    if (!box) return ADD_FAILURE() << "no combo box to pick \"" << text.toStdString() << "\" from", false;
    const int index = box->findText(text);
    if (index < 0)
        return ADD_FAILURE() << "the combo box " << box->objectName().toStdString() << " has no \""
                             << text.toStdString() << "\"",
               false;
    // QComboBox sends activated even when the item picked is already the current one, so choosing
    // the present value still counts as picked.
    bool picked = false;
    const auto connection =
        QObject::connect(box, &QComboBox::activated, box, [&](int chosen) { picked = chosen == index; });
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QAbstractItemView* list = box->view();
    if (PumpUntil([&] { return list->isVisible(); }, 1000)) {
        // The list takes no release within a double-click's time of opening, as a press
        // held from the box would end there; a user's pick comes later.
        Pump(QApplication::doubleClickInterval() + 50);
        // The row is looked up under the box's own root and column. The list is scrolled before
        // the item's rectangle is read, because the centre of an item out of view would lie
        // outside the viewport.
        const QModelIndex item = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        PumpUntil([&] { return !list->isVisible(); }, 1000);
    }
    // The handler writes to the local `picked`, so it must not stay connected after this call.
    QObject::disconnect(connection);
    EXPECT_TRUE(picked) << "clicking \"" << text.toStdString() << "\" in " << box->objectName().toStdString()
                        << " chose nothing";
    return picked;
}

void TypeTime(TTimeEdit* edit, int32_t bar, int32_t beat, int32_t tick)
{
    if (!edit) return void(ADD_FAILURE() << "no time edit");
    // Each field is finished before the next is clicked. Selecting the old text makes the digits
    // replace it: typing 3 over 12 gives 3.
    for (auto [field, value] :
         {std::pair{&edit->BarEdit(), bar}, std::pair{&edit->BeatEdit(), beat}, std::pair{&edit->TickEdit(), tick}}) {
        TQuickValueEdit& text = field->Field();
        QTest::mouseClick(&text, Qt::LeftButton);
        text.setFocus();
        text.selectAll();
        QTest::keyClicks(&text, QString::number(value));
        // Leaving the field takes its text over.
        text.clearFocus();
        Pump(10);
    }
}

std::string ExportWith(TAForm_Main* main, const std::function<void(QWidget* dialog)>& fill, int timeoutMs)
{
    std::string chosen;
    bool answered = false;
    tlv_test::ModalAnswerer modals(timeoutMs);
    // The name is read after `fill`, so that it includes what the caller typed, and before OK,
    // while the dialog is still open. The handler writes to locals declared ahead of `modals`,
    // which therefore outlive it.
    modals.Then([&](QWidget* dialog) {
        answered = true;
        fill(dialog);
        if (auto* name = Child<QLineEdit>(dialog, "edtFileName")) chosen = name->text().toStdString();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    if (!ChooseMenu(main, QStringLiteral("File/Export Audio..."))) return {};
    PumpUntil([&] { return answered && !QApplication::activeModalWidget(); }, timeoutMs);
    EXPECT_TRUE(answered) << "File > Export Audio... showed no dialog";
    // An empty result can mean that no dialog came, or that its name field was missing or blank;
    // only the first is reported by the check above.
    return answered ? chosen : std::string();
}

} // namespace journey
