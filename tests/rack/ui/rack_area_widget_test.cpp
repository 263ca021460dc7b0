// The rack window's scroll area driven as a user does: a card added from the right-click menu
// appears at the clicked point, a wire dragged between two boxes connects them and the song
// plays through it, a box dragged moves on the grid.
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include "../../plugins/support/vst_fixtures.h"
#include "../../views/support/menu_path.h"
#include "hung_card.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "foundation/global_section.h"
#include "foundation/paths.h"
#include "rack/gui_rack_lock.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/rack_area_widget.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/structure_files.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"

using namespace rack_test;

namespace {

class RackArea : public ::testing::Test {
protected:
    RackFixture F;
    std::unique_ptr<rack::RackAreaWidget> W;

    void SetUp() override
    {
        W = std::make_unique<rack::RackAreaWidget>(*F.Rack);
        W->resize(700, 500);
        W->show();
    }
    void TearDown() override { W.reset(); }

    void Send(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        QMouseEvent e(Type, QPointF(At), W->viewport()->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(W->viewport(), &e);
    }
    void Drag(QPoint From, QPoint To)
    {
        Send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    }
    // The menu path under the right-click menu, triggered.
    bool Choose(const std::vector<QString>& Path)
    {
        QAction* item = views_test::MenuItem(W->PopupMenu(), QStringList(Path.begin(), Path.end()));
        if (!item || !item->isEnabled()) return false;
        item->trigger();
        return true;
    }
    // A connector's middle in view coordinates.
    QPoint ConnectorPoint(TRizudUdivPanel& Panel, uint8_t Side)
    {
        QApplication::processEvents();
        W->viewport()->repaint(); // lays the boxes out
        for (const auto& c : Panel.Connectors())
            if (c.Side == Side && c.Kind == rack::kAudioConnector && c.Port == 0) {
                const TPoint s = W->ScrollOffset();
                return {Panel.Left + c.Rect.Left + 3 - s.X, Panel.Top + c.Rect.Top + 3 - s.Y};
            }
        ADD_FAILURE() << "no connector";
        return {};
    }
    TRizudUdivPanel& PanelOf(const TRizudUdivRecord& Record) { return *static_cast<TRizudUdivPanel*>(Record.Panel); }
};

} // namespace

TEST_F(RackArea, ACardChosenFromTheRightClickMenuAppearsAtTheClickedPoint)
{
    W->ScrollTo(100, 50);
    const QPoint click(140, 90);
    Send(QEvent::MouseButtonPress, click, Qt::RightButton, Qt::RightButton);
    const int32_t before = F.Rack->Cards.Count();
    ASSERT_TRUE(Choose({"Native", "Effects", "Reverb", "Freeverb"}));
    ASSERT_EQ(F.Rack->Cards.Count(), before + 1);
    TRizudUdivPanel& panel = PanelOf(*F.Rack->LastAdded);
    EXPECT_EQ(panel.Left, 240);
    EXPECT_EQ(panel.Top, 140);
    EXPECT_EQ(F.Rack->LastAdded->LibraryName, "SPFREEVERB1LIB.DLL");

    // It is painted there: the box's face is not the rack's background.
    const QImage image = W->viewport()->grab().toImage();
    const QColor face = image.pixelColor(click + QPoint(panel.Width / 2, panel.Height / 2));
    const QColor background = image.pixelColor(10, 450);
    EXPECT_NE(face, background);
}

TEST_F(RackArea, AWireDraggedToTheMasterConnectsAndTheSongPlaysThroughIt)
{
    TRizudUdivRecord* synth = F.Add(MakeInstrument, false, 60, 40);
    ASSERT_NE(synth, nullptr);
    auto& instrument = static_cast<cards_test::TestInstrument&>(*synth->Card());
    HoldNote(instrument);
    const auto peak = [&] { return RenderedPeak(F); };
    EXPECT_LT(peak(), 1e-4f);
    TRizudUdivPanel& master = PanelOf(*F.Rack->MasterRecord);
    Drag(ConnectorPoint(PanelOf(*synth), rack::kOutputSide), ConnectorPoint(master, rack::kInputSide));
    EXPECT_TRUE(instrument.HasOutputConnectionTo(F.Rack->Master, 0, int16_t(F.Rack->Master->PortNumber), false));
    EXPECT_GT(peak(), 0.1f);
}

// Two open projects each show their own rack: a second rack's window, opened and closed, leaves
// the first window answering for its rack (the level bar, the exchange dialog, the repaints).
TEST_F(RackArea, ASecondRacksWindowOpenedAndClosedLeavesTheFirstAnsweringForItsRack)
{
    for (int32_t round = 0; round < 2; ++round) {
        RackFixture other;
        auto second = std::make_unique<rack::RackAreaWidget>(*other.Rack);
        EXPECT_EQ(other.Rack->View, second.get());
        EXPECT_EQ(F.Rack->View, W.get());
        second.reset();
        EXPECT_EQ(other.Rack->View, nullptr);
        EXPECT_EQ(F.Rack->View, W.get());
    }
}

TEST_F(RackArea, ADraggedBoxMovesOnTheFourPixelGrid)
{
    TRizudUdivRecord* card = F.Add(MakeEffect, false, 100, 100);
    ASSERT_NE(card, nullptr);
    TRizudUdivPanel& panel = PanelOf(*card);
    W->viewport()->repaint();
    Drag(QPoint(110, 103), QPoint(147, 130));
    EXPECT_EQ(panel.Left, 136); // 100 + 37 = 137, down to 136
    EXPECT_EQ(panel.Top, 124);  // 100 + 27 = 127, down to 124
}

// A card that hangs in its render holds the rack lock: a wire or a box dragged meanwhile, the
// hang starting before the press or after it, is refused with a box that names the card and
// nothing connects or moves; answering again, the same wire connects.
TEST_F(RackArea, DragsWhileACardHoldsTheRackAreRefusedNamingTheCard)
{
    TRizudUdivRecord* synth = F.Add(MakeInstrument, false, 60, 40);
    TRizudUdivRecord* box = F.Add(MakeEffect, false, 300, 400);
    ASSERT_NE(synth, nullptr);
    ASSERT_NE(box, nullptr);
    // Both cards are of one library: the box names the one added last.
    ASSERT_FALSE(box->Caption.empty());
    auto& instrument = static_cast<cards_test::TestInstrument&>(*synth->Card());
    TRizudUdivPanel& master = PanelOf(*F.Rack->MasterRecord);
    const QPoint from = ConnectorPoint(PanelOf(*synth), rack::kOutputSide);
    const QPoint to = ConnectorPoint(master, rack::kInputSide);
    const auto connected = [&] {
        return instrument.HasOutputConnectionTo(F.Rack->Master, 0, int16_t(F.Rack->Master->PortNumber), false);
    };
    TRizudUdivPanel& moved = PanelOf(*box);
    const QPoint grab(moved.Left + 10, moved.Top + 3);
    const int32_t left = moved.Left, top = moved.Top;
    const std::string refused = "The plug-in card " + box->Caption + " (" + box->LibraryName +
                                ") is not responding. The command was not done; nothing was changed.";
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    struct Case {
        const char* Name;
        QPoint From, To;
        bool HangAfterPress;
    };
    for (const Case& c : {Case{"wire", from, to, false}, Case{"wire, hung after the press", from, to, true},
                          Case{"box", grab, grab + QPoint(40, 32), false},
                          Case{"box, hung after the press", grab, grab + QPoint(40, 32), true}}) {
        SCOPED_TRACE(c.Name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(refused, mrOk);
        std::optional<tlv_test::HungCard> hung;
        if (!c.HangAfterPress) hung.emplace(synth->LibraryName.c_str());
        Send(QEvent::MouseButtonPress, c.From, Qt::LeftButton, Qt::LeftButton);
        if (c.HangAfterPress) hung.emplace(synth->LibraryName.c_str());
        Send(QEvent::MouseMove, (c.From + c.To) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, c.To, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, c.To, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(ui.AllAnswered());
        hung.reset();
        EXPECT_FALSE(connected());
        EXPECT_FALSE(PanelOf(*synth).Connecting());
        EXPECT_EQ(moved.Left, left);
        EXPECT_EQ(moved.Top, top);
    }
    Drag(from, to);
    EXPECT_TRUE(connected());
    rack::GuiLockWaitMs = savedWait;
}

TEST_F(RackArea, ARightClickOnABoxShowsItsCardMenu)
{
    TRizudUdivRecord* card = F.Add(MakeEffect, false, 100, 100);
    ASSERT_NE(card, nullptr);
    card->Card()->SetParameterNormalized(1, 1.0f);
    W->viewport()->repaint();
    Send(QEvent::MouseButtonPress, QPoint(110, 110), Qt::RightButton, Qt::RightButton);
    ASSERT_NE(W->PopupMenu(), nullptr);
    bool oscilloscope = false;
    for (QAction* a : W->PopupMenu()->actions())
        oscilloscope = oscilloscope || a->text() == "Oscilloscope";
    EXPECT_FALSE(oscilloscope); // the master's only
    ASSERT_TRUE(Choose({"Center Pan"}));
    EXPECT_FLOAT_EQ(card->Card()->GetParameterNormalized(1), 0.5f);
}

TEST_F(RackArea, ADoubleClickOnEmptySpaceOpensTheExplorerThatInsertsAtTheKeptPoint)
{
    Send(QEvent::MouseButtonPress, QPoint(200, 160), Qt::RightButton, Qt::RightButton);
    ASSERT_NE(W->PopupMenu(), nullptr);
    W->PopupMenu()->close();
    const int32_t before = F.Rack->Cards.Count();
    tlv_test::ModalAnswerer answerer;
    answerer.Then([](QWidget* Modal) {
        auto* tree = Modal->findChild<QTreeWidget*>("tv");
        ASSERT_NE(tree, nullptr);
        const auto found = tree->findItems("Freeverb", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        tree->setCurrentItem(found.back());
        tlv_test::ClickChild(Modal, "Insert");
        tlv_test::ClickChild(Modal, "Insert");
        tlv_test::ClickChild(Modal, "Close");
    });
    Send(QEvent::MouseButtonDblClick, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(answerer.Answered(), 1);
    ASSERT_EQ(F.Rack->Cards.Count(), before + 2);
    EXPECT_EQ(PanelOf(*F.Rack->LastAdded).Left, 232);
    EXPECT_EQ(PanelOf(*F.Rack->LastAdded).Top, 192);
}

TEST_F(RackArea, TheAddMenuOpensTheCpuMonitor)
{
    Send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(Choose({"CPU Monitor"}));
    auto* window = W->findChild<rack::CpuUsageWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Timer().isActive());
    window->Tick();
    EXPECT_EQ(window->Grid()->rowCount(), F.Rack->Cards.Count() + 1);
    window->close();
}

// A design listed under Custom opens from the very file the menu shows, whatever the case of
// its extension.
TEST_F(RackArea, ADesignChosenFromTheCustomMenuOpensTheListedFile)
{
    tlv_test::TempDir dir;
    const std::string folder = dir.Path() + "/Pads";
    std::filesystem::create_directories(folder);
    {
        TSPMaster design;
        ASSERT_TRUE(sct::SaveStructureFile(design.Root(), folder + "/Cold.SCD", 1)) << design.Root().LastError;
    }
    const bool hadPaths = GlobalPaths() != nullptr;
    if (!hadPaths) CreateGlobalPaths();
    constexpr int32_t kDesignEffectPaths = 4;
    std::vector<std::string>& effects = *GlobalPaths()->GetList(kDesignEffectPaths);
    const std::vector<std::string> saved = effects;
    effects = {folder};
    const int32_t before = F.Rack->Cards.Count();
    Send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    const bool chosen = Choose({"Custom", "Effects", "Pads", "Cold"});
    effects = saved;
    if (!hadPaths) FreeGlobalPaths();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(F.Rack->Cards.Count(), before + 1);
    EXPECT_NE(dynamic_cast<TRizudUdivDesignHost*>(F.Rack->LastAdded->Card()), nullptr);
    EXPECT_EQ(F.Rack->LastAdded->Caption, "Cold");
}

// Open VST... on a plug-in the probe saw crash on its test signal: the question comes before
// any card, and No leaves the rack as it was.
TEST_F(RackArea, OpenVstAsksBeforeMakingTheCardOfAPluginThatCrashedOnTheTestSignal)
{
    tlv_test::TempDir info;
    cards_test::ProbeInFolder probe(info.File("info"));
    const int32_t before = F.Rack->Cards.Count();
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrNo ? "No" : "Yes");
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, cards_test::Fixture("processcrash"));
        ui.ExpectMessage("crashed while processing a test signal", answer);
        Send(QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton, Qt::RightButton);
        ASSERT_TRUE(Choose({"Open VST..."}));
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(F.Rack->Cards.Count(), before + (answer == mrYes ? 1 : 0));
    }
}

// A repaint of a full rack reads the cards under the rack lock in short steps and draws after
// them: a block trying for the lock meanwhile mostly finds it free (before, the whole repaint
// held it).
TEST_F(RackArea, ARepaintOfTheRackLeavesTheLockFreeWhileItDraws)
{
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(F.Add(&MakeInstrument, true, 20 + 60 * (i / 8), 20 + 80 * (i % 8)));
    QApplication::processEvents();
    W->viewport()->repaint();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> tries{0}, held{0};
    std::thread block([&] {
        while (!stop.load()) {
            ++tries;
            if (GlobalSection.TryEnter())
                GlobalSection.Leave();
            else
                ++held;
        }
    });
    while (tries.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i)
        W->viewport()->repaint();
    stop = true;
    block.join();
    EXPECT_LT(held.load(), tries.load() / 4) << "of " << tries.load() << " tries";
}
