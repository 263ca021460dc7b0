#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "structure/custom_processor.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "support/design_card_fixture.h"
#include "themes/theme.h"

namespace {

using sct_test::Card;

class DesignCardWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        themes::InitializeThemes();
        sct::InstallDesignCardWindows();
        Fader = &sct_test::BuildSynth(*C.C);
        // A fader the user can drag: a step, a place on the panel in front.
        Fader->Step = 0.01f;
        Fader->PanelLeft = 10;
        Fader->PanelTop = 10;
        Fader->Layer = 2;
        C->SetParameterValue(10, 0.5f);
        C->ParameterChanged(10);
    }
    void TearDown() override
    {
        sct::DesignCardWindowHooks().FreeWindows(*C.C);
        sct::DesignCardWindowHooks() = {};
        themes::FinalizeThemes();
    }
    void Send(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(W, &e);
    }
    double Level()
    {
        sct_test::Note(*C.C, true);
        const std::vector<float> v = sct_test::Render(*C.C, 120);
        sct_test::Note(*C.C, false);
        sct_test::Render(*C.C, 300);
        return sct_test::Rms(v, v.size() / 2);
    }
    Card C;
    TSPFader* Fader = nullptr;
};

TEST_F(DesignCardWindows, DraggingTheFaderOnThePanelChangesTheParameterAndTheSound)
{
    const double before = Level();
    ASSERT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    TAForm_SPPanelDlg* w = sct::PanelWindowOf(*C.C);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(C->PanelWindowOpen);
    QWidget* panel = &w->PanelView();
    // Down drags lower the value, as on a real fader.
    Send(panel, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    for (int y = 22; y <= 60; y += 2)
        Send(panel, QEvent::MouseMove, {20, y}, Qt::NoButton, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, {20, 60}, Qt::LeftButton, Qt::NoButton);
    const float moved = C->GetParameter(10);
    EXPECT_LT(moved, 0.5f);
    EXPECT_LT(Level(), before * 0.95);

    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(C->PanelWindowOpen);
}

TEST_F(DesignCardWindows, DesignWindowExcludesThePanelAndClosesItWithItself)
{
    tlv_test::ScriptedUserInterface ui;
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Modulith :- Untitled.scd");
    EXPECT_TRUE(d->IsRoot());
    ui.ExpectMessage("Not while modulith is open!", mrOk);
    EXPECT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 0);

    // The window's own Panel button opens the panel of the design it shows, after the
    // exclusion is lifted by closing: here the panel opens first and the root closes it.
    d->close();
    QApplication::processEvents();
    EXPECT_FALSE(C->DesignWindowOpen);
    ASSERT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    ui.ExpectMessage("Not while panel is open", mrOk);
    EXPECT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 0);
    QPointer<TAForm_SPPanelDlg> panel = sct::PanelWindowOf(*C.C);
    C->PanelWindowOpen = false;
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    d = sct::DesignWindowOf(*C.C);
    d->PanelWindow = panel;
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "closing the root closes the panel window";
}

TEST_F(DesignCardWindows, NestedWindowsAndStoredBoundsThatSurviveMinimiseAndMaximise)
{
    TSPList& root = C->Master().Root();
    root.FileFields.DesignWindow = {60, 300, 40, 900};
    auto& owner = dynamic_cast<sct::NestedOwner&>(sct_test::Add(root, sct::kCustomProcessorType));
    QPointer<TSPStructureDlgBase> nested = new TSPStructureDlgBase(C->Master(), owner.NestedLevel(), nullptr, "Inner");
    EXPECT_EQ(nested->windowTitle().toStdString(), "Design structure : Inner");
    EXPECT_FALSE(nested->IsRoot());
    auto* voices = nested->findChild<QComboBox*>("cmbxVoices");
    ASSERT_NE(voices, nullptr);
    EXPECT_TRUE(voices->itemText(0).startsWith("Parent=")) << voices->itemText(0).toStdString();
    for (const char* hidden : {"miNewPlugin", "miOpenPlugin", "miEditPluginInfo"})
        EXPECT_FALSE(nested->findChild<QAction*>(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(nested->findChild<QAction*>("miSavePlugin")->isVisible());

    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    EXPECT_EQ(d->geometry(), QRect(40, 60, 900, 300));
    d->setGeometry(50, 70, 920, 310);
    QApplication::processEvents();
    const sct::TStoredBounds normal = root.FileFields.DesignWindow;
    EXPECT_EQ(normal, (sct::TStoredBounds{70, 310, 50, 920}));
    d->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(root.FileFields.DesignWindow, normal);
    EXPECT_EQ(root.FileFields.DesignWindowState, 2);
    d->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(root.FileFields.DesignWindow, normal);
    // Closing the root closes the nested windows of its design.
    d->AddNested(nested);
    nested->show();
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nested.isNull());
}

// A custom processor's Structure and Panel commands open its level's windows once each; the
// design's own window closes them with itself, and the processor takes them when it goes.
TEST_F(DesignCardWindows, CustomProcessorCommandsOpenItsLevelsWindows)
{
    TSPList& root = C->Master().Root();
    auto& custom = dynamic_cast<TCustomSignalProcessor&>(sct_test::Add(root, sct::kCustomProcessorType));
    custom.Caption = "Inner";
    std::vector<std::string> captions;
    for (const spm::ModuleCommand& c : custom.ModuleCommands())
        captions.push_back(c.Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Structure", "Panel", "Load Picture", "Save Picture", "Clear Picture"}));
    custom.PictureFileName = "/pictures/box.png";
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kClearPicture, 0, 0);
    EXPECT_TRUE(custom.PictureFileName.empty());
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowPanel, 0, 0);
    QPointer<TSPStructureDlgBase> nested;
    QPointer<TAForm_SPPanelDlg> panel;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) nested = d;
        if (auto* p = qobject_cast<TAForm_SPPanelDlg*>(w)) panel = p;
    }
    ASSERT_FALSE(nested.isNull());
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(nested->windowTitle().toStdString(), "Design structure : Inner");
    EXPECT_TRUE(nested->isVisible());
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    int designs = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) ++designs;
    EXPECT_EQ(designs, 1) << "the second command shows the same window";

    sct::DesignWindowOf(*C.C)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nested.isNull());
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    ASSERT_FALSE(panel.isNull());
    TProcessorInfo info;
    info.ID = custom.ProcessorID;
    ASSERT_TRUE(root.DeleteProcessor(info, true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w)) {
            EXPECT_TRUE(d->IsRoot());
        }
    }
}

TEST_F(DesignCardWindows, EditCommandsActOnTheShownLevel)
{
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    TSPList& root = C->Master().Root();
    const int32_t count = root.ProcessorCount();
    // Edit > Delete without a chosen wire leaves the design alone.
    d->findChild<QAction*>("miDelete")->trigger();
    EXPECT_EQ(root.ProcessorCount(), count);
    // The main window's Delete removes the selection and is handled here.
    Fader->SetSelected(true);
    EXPECT_TRUE(d->EditDelete());
    EXPECT_EQ(root.ProcessorCount(), count - 1);
    d->close();
}

} // namespace
