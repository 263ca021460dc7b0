/*
 * Plays a user at the designer by sending mouse events to its windows, and reports a step that
 * does nothing as a gtest failure. A journey opens a designer first, then hands that window, with
 * the modules earlier steps returned, to the steps that follow. Points pass between steps in
 * coordinates of the canvas's viewport. Box sizes and wire positions come from painting, so steps
 * that read them grab the viewport first, which paints it at once.
 */
#include "ui/journey/design_steps.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "rack/synth.h"
#include "structure/design_card.h"
#include "structure/processor_box.h"
#include "structure/sp_list.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "structure/ui/design_card_windows.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace journey {

// `card` is set before the designer is checked, so it can be non-null even when the result is
// null. A card of another type fails the cast and ends in the same failure as a missing window.
TSPStructureDlgBase* NewPlugin(TAForm_Main* main, TRizudUdivDesignHost*& card)
{
    TRizudUdivRecord* record = AddFromRackMenu(main, "New Plugin");
    card = record ? dynamic_cast<TRizudUdivDesignHost*>(record->Card()) : nullptr;
    TSPStructureDlgBase* window = card ? sct::DesignWindowOf(*card) : nullptr;
    if (!window || !window->isVisible()) {
        ADD_FAILURE() << "New Plugin opened no designer";
        return nullptr;
    }
    window->resize(900, 640);
    Pump();
    return window;
}

TSPBAse* AddModule(TSPStructureDlgBase& window, QPoint at, const QString& path)
{
    JOURNEY_STEP("add " + path.toStdString() + " from the designer's menu");
    sct::DesignCanvasWidget& canvas = window.Canvas();
    TSPList& level = window.CurrentLevel();
    const int32_t before = level.ProcessorCount();
    Click(canvas.viewport(), at, Qt::RightButton);
    if (!ChoosePopup(path)) return nullptr;
    QTest::mouseMove(canvas.viewport(), at + QPoint(3, 3));
    canvas.viewport()->grab(); // a box sizes itself when first painted
    if (level.ProcessorCount() != before + 1) {
        ADD_FAILURE() << path.toStdString() << " added no module";
        return nullptr;
    }
    // The new module is taken to be the last of the level: with 2 before, the count must be 3 and
    // index 2 is returned.
    return &level.Processor(before);
}

// Squares are relative to their box, so a box at 100 with a square from 0 to 8 gives 104. Nothing
// scrolls here, so the port must already be in view.
QPoint PortCentre(TSPStructureDlgBase& window, TSPBAse& processor, bool input, int16_t index)
{
    TSignalProcessorControl* box = window.Canvas().Editor().BoxOf(processor);
    for (const auto& q : box ? box->PortSquares() : std::vector<sct::TPortSquare>{})
        if (q.IsInput == input && q.Index == index)
            return {box->Left() + (q.Rect.Left + q.Rect.Right) / 2, box->Top() + (q.Rect.Top + q.Rect.Bottom) / 2};
    ADD_FAILURE() << "no port square";
    return {};
}

void Wire(TSPStructureDlgBase& window, TSPBAse& from, int16_t output, TSPBAse& to, int16_t input)
{
    Drag(window.Canvas().viewport(), PortCentre(window, from, false, output), PortCentre(window, to, true, input));
    EXPECT_GE(to.Input(input).ConnectionCount(), 1) << "the drag made no wire";
}

QPoint BoxHeader(TSPStructureDlgBase& window, TSPBAse& processor)
{
    sct::DesignCanvasWidget& canvas = window.Canvas();
    TSignalProcessorControl* box = canvas.Editor().BoxOf(processor);
    if (!box) {
        ADD_FAILURE() << "the module has no box";
        return {};
    }
    const QSize view = canvas.viewport()->size();
    // A box that only sticks out scrolls too: at 750 with width 60 it ends at 810, past a view 800
    // wide.
    if (box->Left() < 0 || box->Top() < 0 || box->Left() + box->Width > view.width() ||
        box->Top() + box->Height > view.height()) {
        // As a user scrolls to a box the window does not show.
        canvas.ScrollTo(std::max(0, processor.BoxLeft - 40), std::max(0, processor.BoxTop - 40));
        Pump(10);
    }
    canvas.viewport()->grab();
    // Left and Top are read again after any scroll. A box 100 wide is hit 20 pixels in, one 30
    // wide at its middle, 15.
    return {box->Left() + std::min(box->Width / 2, 20), box->Top() + 4};
}

// Wire ends are canvas positions, so the scroll is subtracted: ends at 100 and 300 with ScrollX 50
// give 150.
QPoint WireMiddle(TSPStructureDlgBase& window, TSPBAse& to, int16_t input)
{
    TSPStructureEditor& editor = window.Canvas().Editor();
    window.Canvas().viewport()->grab(); // the wires are laid out as they are painted
    for (const sct::TWireRecord& w : editor.Wires())
        if (w.DestinationProcessor == &to && w.DestinationInput == input)
            return {(w.Destination.X + w.Source.X) / 2 - editor.ScrollX,
                    (w.Destination.Y + w.Source.Y) / 2 - editor.ScrollY};
    ADD_FAILURE() << "no wire into that input";
    return {};
}

QMenu* OpenCanvasMenu(TSPStructureDlgBase& window, QPoint at)
{
    Click(window.Canvas().viewport(), at, Qt::RightButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "a right-click on the canvas opened no menu";
    return menu;
}

TAForm_SPPanelDlg* OpenPanelWindow(TSPStructureDlgBase& window)
{
    auto* button = Child<QPushButton>(&window, "btnPanel");
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
    // The first visible panel window of the whole application is taken, so no other designer's
    // panel may be showing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TAForm_SPPanelDlg*>(w); p && p->isVisible()) return p;
    ADD_FAILURE() << "Panel opened no panel window";
    return nullptr;
}

} // namespace journey
