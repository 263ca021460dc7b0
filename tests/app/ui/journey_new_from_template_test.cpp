// A new song from a shipped template: the song is untitled, and the template is not offered
// in File > Reopen as a song of the user's.
#include <gtest/gtest.h>

#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "song/sequencer.h"
#include "ui/journey/journey_rig.h"

namespace {

// The captions of File > Reopen, built as the menu builds them when it opens.
QStringList ReopenEntries(TAForm_Main* main)
{
    QMenu* file = main->findChild<QMenu*>(QStringLiteral("miFile1"));
    QMenu* reopen = main->findChild<QMenu*>(QStringLiteral("Reopen1"));
    if (!file || !reopen) {
        ADD_FAILURE() << "no File > Reopen";
        return {};
    }
    // The menu is not popped up here, so its signal is sent by hand. Read without it, Reopen would
    // show what an earlier opening had put there, and the comparison before and after File > New
    // would say nothing.
    emit file->aboutToShow();
    QStringList captions;
    for (QAction* a : reopen->actions())
        captions << a->text();
    return captions;
}

TEST(JourneyNewFromTemplate, ASongMadeFromATemplateLeavesTheTemplateOutOfReopen)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        const QStringList before = ReopenEntries(main);
        // The second round starts from a song that itself came from the template, so a template
        // that is remembered only when its song is replaced shows up then.
        for (int round = 0; round < 2; ++round) {
            JOURNEY_STEP("File > New, the MIDI Tracks template, round " + std::to_string(round + 1));
            // Made anew in each round, so Answered() counts from 0 and one dialog has to bring it
            // to 1. The answer is queued before File/New is chosen, as the dialog runs modally.
            tlv_test::ModalAnswerer modals;
            modals.Then([](QWidget* dialog) {
                auto* list = journey::Child<QListWidget>(dialog, "lstTemplates");
                // A failed ASSERT here leaves only this lambda, not the test: the dialog is then
                // still open, without its Ok.
                ASSERT_TRUE(list);
                const auto found = list->findItems(QStringLiteral("MIDI Tracks"), Qt::MatchStartsWith);
                ASSERT_FALSE(found.isEmpty()) << "the shipped template is not offered";
                list->setCurrentItem(found.front());
                tlv_test::ClickChild(dialog, "btnOk");
            });
            ASSERT_TRUE(journey::ChooseMenu(main, "File/New"));
            journey::Pump();
            EXPECT_EQ(modals.Answered(), 1);
            TSequencer& seq = *main->Project().Sequencer();
            EXPECT_TRUE(seq.Untitled);
            EXPECT_EQ(seq.FileName, "Untitled");
            EXPECT_EQ(ReopenEntries(main), before) << "the template joined the songs to reopen";
        }
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
