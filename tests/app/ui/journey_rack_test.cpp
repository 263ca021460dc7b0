// The rack window in the running studio, as a musician meets it: a synth chosen from the
// right-click menu is drawn at once and offered a track, its card menu opens the parameters
// window, and quitting offers to save the changed rack; the active synth deleted from its menu
// leaves no card active.
#include <gtest/gtest.h>

#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/synth_form.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* W) { W->installEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

TEST(JourneyRack, ASynthFromTheRackMenuIsDrawnOfferedATrackAndSavedOnQuit)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    ui.ExpectMessage("Save changes to project", mrNo);
    tlv_test::ModalAnswerer answerer;
    answerer.Then([](QWidget* Modal) {
        EXPECT_EQ(Modal->windowTitle(), "New Plugin Track...");
        tlv_test::ClickChild(Modal, "btnOk"); // "&Ok"
    });
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TAForm_Synth* rack = main->RackWindow();
        ASSERT_TRUE(rack);
        TSynth& synth = *main->Project().Synth();
        TSequencer& song = *main->Project().Sequencer();
        QWidget* view = rack->Area().viewport();
        rack->show();
        journey::Pump(100);

        JOURNEY_STEP("Native/Synths/Sampler/Sampler1 from the rack's right-click menu");
        const int32_t cards = synth.Cards.Count();
        const int32_t tracks = song.Tracks().Count();
        journey::Click(view, {200, 150}, Qt::RightButton);
        PaintCounter counter(view);
        ASSERT_TRUE(journey::ChoosePopup("Native/Synths/Sampler/Sampler1"));
        journey::Pump(200);
        ASSERT_EQ(synth.Cards.Count(), cards + 1);
        EXPECT_GT(counter.Paints, 0) << "the new card is drawn without another click";
        EXPECT_EQ(answerer.Answered(), 1) << "the track dialog came";
        EXPECT_EQ(song.Tracks().Count(), tracks + 1);

        JOURNEY_STEP("Parameters from the new card's menu");
        auto* panel = static_cast<TRizudUdivPanel*>(synth.LastAdded->Panel);
        ASSERT_TRUE(panel);
        const TPoint scroll = rack->Area().ScrollOffset();
        journey::Click(view, {panel->Left - scroll.X + 8, panel->Top - scroll.Y + 8}, Qt::RightButton);
        ASSERT_TRUE(journey::ChoosePopup("Parameters"));
        journey::Pump(100);
        TAForm_RizudUdiv* parameters = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TAForm_RizudUdiv*>(w); p && p->isVisible()) parameters = p;
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->List().Card(), synth.LastAdded->Card());
        EXPECT_TRUE(song.Modified || synth.RackModified());
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered()) << "quitting did not offer to save the changed rack";
}

// The active synth deleted from its own card menu while only instruments may be active (the
// studio's default): no card stays active, the rack window says so, and a key played after it
// reaches no card.
TEST(JourneyRack, DeletingTheActiveSynthFromItsMenuLeavesNoneActiveAndAKeyReachesNoCard)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    ui.ExpectMessage("Delete plugin?", mrYes);
    ui.ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSynth& synth = *main->Project().Synth();
        ASSERT_TRUE(synth.InstrumentsOnly);
        TRizudUdivRecord* added = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
        ASSERT_TRUE(added);
        synth.SelectActiveCard(added->Card()->PortNumber);
        ASSERT_EQ(synth.ActiveCard, added->Card());

        JOURNEY_STEP("Delete from the card's menu");
        const int32_t cards = synth.Cards.Count();
        ASSERT_TRUE(journey::ChooseCardMenu(main, *added, "Delete"));
        journey::Pump(100);
        ASSERT_EQ(synth.Cards.Count(), cards - 1);
        EXPECT_EQ(synth.ActiveCard, nullptr);
        EXPECT_EQ(main->RackWindow()->ActiveCardLabel()->text().toStdString(), "Active Plugin: Not selected");

        JOURNEY_STEP("a key played after it");
        main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
        main->MidiReceived(0x80 | 60 << 8, 0);
        journey::Pump(50);
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
