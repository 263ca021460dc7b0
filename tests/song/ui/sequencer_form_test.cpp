/*
 * Checks how song windows follow a TSequencer. Changes posted by the sequencer wait in the
 * process-wide dispatcher and reach a form when the test calls Pump, so tests that post clear the
 * dispatcher first to keep leftovers of an earlier test out. SetSequencer adds the form to the
 * sequencer's Controls, and destroying the form takes it out again. The later tests cover nested
 * updates, the MDI and dock variants and windows made through the OnCreateWindow factory.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "platform/dispatcher.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/ui/sequencer_form.h"

namespace {

// Records what reaches the form instead of acting on it: the overrides don't call the base
// handlers, so a test sees the bare order and number of notifications.
class CountingForm : public TSequencerForm {
public:
    using TSequencerForm::TSequencerForm;
    void SongModified() override { got.push_back(song::kViewSongChanged); }
    void PositionChanged() override { got.push_back(song::kViewPosition); }
    void UpdateViewNow() override { ++repaints; }
    std::vector<uint32_t> got;
    int repaints = 0;
};

} // namespace

TEST(SequencerForm, ReceivesSongChangedAfterThePump)
{
    plat::Dispatcher::Instance().Clear();
    TSequencer seq;
    CountingForm form;
    form.SetSequencer(&seq);
    // Attaching to the same sequencer again must not register the form twice, or each change would
    // arrive two times.
    form.SetSequencer(&seq);
    EXPECT_EQ(seq.Controls().Count(), 1);
    NotifySongChanged(seq);
    // Notifying only queues the message. The form hears of it inside Pump, on the thread that
    // pumps.
    EXPECT_TRUE(form.got.empty());
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(form.got, std::vector<uint32_t>{song::kViewSongChanged});
}

TEST(SequencerForm, MessagesPostedBeforeDestructionNeverArrive)
{
    plat::Dispatcher::Instance().Clear();
    TSequencer seq;
    auto form = std::make_unique<CountingForm>();
    form->SetSequencer(&seq);
    seq.PostToViews(song::kViewPosition);
    form.reset();
    EXPECT_EQ(seq.Controls().Count(), 0);
    // Pump returns how many messages it delivered. Zero shows that the queued message went away
    // with the form instead of being sent to a dead object.
    EXPECT_EQ(plat::Dispatcher::Instance().Pump(), 0u);
}

TEST(SequencerForm, NestedUpdatesRepaintOnce)
{
    CountingForm form;
    form.BeginUpdate();
    form.BeginUpdate();
    form.EndUpdate();
    EXPECT_TRUE(form.IsUpdating());
    EXPECT_EQ(form.repaints, 0);
    form.EndUpdate();
    EXPECT_FALSE(form.IsUpdating());
    EXPECT_EQ(form.repaints, 1);
    // One EndUpdate too many must neither repaint again nor leave the form in an updating state.
    form.EndUpdate();
    EXPECT_EQ(form.repaints, 1);
}

TEST(SequencerForm, ClearedSongClosesTheWindow)
{
    plat::Dispatcher::Instance().Clear();
    TSequencer seq;
    TSequencerForm form;
    form.SetSequencer(&seq);
    form.show();
    seq.ClearSongData();
    plat::Dispatcher::Instance().Pump();
    EXPECT_FALSE(form.isVisible());
}

TEST(SequencerForm, MdiFormNeedsAnAreaAndDockFormStaysOnTop)
{
    QWidget plain;
    try {
        TSequencerMDIForm orphan(&plain);
        ADD_FAILURE() << "created without an MDI area";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot create form. No MDI forms are currently active");
    }
    QMainWindow owner;
    auto* area = new QMdiArea(&owner);
    owner.setCentralWidget(area);
    {
        // The inner block destroys the child before owner and its area, which are still needed
        // while it goes.
        TSequencerMDIForm child(&owner);
        EXPECT_EQ(area->subWindowList().size(), 1);
    }
    // With WA_DeleteOnClose set, closing would delete the form, so it has to live on the heap. It
    // is never closed here, hence the explicit delete.
    auto* dock = new TSequencerDockForm();
    EXPECT_TRUE(dock->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dock->testAttribute(Qt::WA_DeleteOnClose));
    delete dock;
}

TEST(SequencerForm, SongWindowsFromTheFactoryAreForgottenWhenTheyGo)
{
    plat::Dispatcher::Instance().Clear();
    QMainWindow owner;
    owner.setCentralWidget(new QMdiArea(&owner));
    TSequencer seq;
    seq.OnCreateWindow = [](song::SongWindowKind kind, TSequencer& s) -> song::SongWindow* {
        // The cast to the base class gives both branches of the conditional one type, which C++
        // requires here.
        TSequencerForm* form =
            kind == song::SongWindowKind::Sequencer
                ? static_cast<TSequencerForm*>(new TSequencerMDIForm(static_cast<QWidget*>(s.MdiParent())))
                : new TSequencerDockForm();
        form->SetSequencer(&s);
        return form;
    };
    seq.ShowSequencerWindow(&owner);
    auto* window = dynamic_cast<TSequencerMDIForm*>(seq.Window(song::SongWindowKind::Sequencer));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seq.Controls().Count(), 1);
    delete window;
    EXPECT_EQ(seq.Window(song::SongWindowKind::Sequencer), nullptr);
    EXPECT_EQ(seq.Controls().Count(), 0);

    seq.ShowBeatCalculator();
    // A QPointer turns null when its widget is destroyed, so the check further down doesn't touch
    // a dangling pointer.
    QPointer<QWidget> calculator = dynamic_cast<TSequencerForm*>(seq.Window(song::SongWindowKind::BeatCalculator));
    ASSERT_TRUE(calculator);
    EXPECT_TRUE(calculator->isVisible());
    seq.ClearSongData();
    // No event loop runs in this test, so deletions deferred with deleteLater would stay pending
    // unless they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(calculator);
    EXPECT_EQ(seq.Controls().Count(), 0);
}
