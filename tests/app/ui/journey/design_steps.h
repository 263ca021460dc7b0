#pragma once

// Steps in the designer's windows as a user takes them: modules from the canvas's menu, wires
// drawn with the mouse, right-clicks on boxes, ports and wires. Each fails the test, naming
// the step, when the window does nothing.
#include <QtCore/QPoint>
#include <QtCore/QString>

class QMenu;
class TAForm_Main;
class TRizudUdivDesignHost;
class TSPBAse;
class TAForm_SPPanelDlg;
class TSPStructureDlgBase;

namespace journey {

// "New Plugin" from the rack's menu: the new design card and its designer, made roomy; null,
// with a failure, when no designer came.
TSPStructureDlgBase* NewPlugin(TAForm_Main* main, TRizudUdivDesignHost*& card);

// A module from the canvas's right-click menu, at that place; null, with a failure, when none came.
TSPBAse* AddModule(TSPStructureDlgBase& window, QPoint at, const QString& path);
// The centre of a port's square in the canvas's view.
QPoint PortCentre(TSPStructureDlgBase& window, TSPBAse& processor, bool input, int16_t index);
// A drag from an output's square to an input's.
void Wire(TSPStructureDlgBase& window, TSPBAse& from, int16_t output, TSPBAse& to, int16_t input);
// A point of the module's header in the canvas's view, the canvas scrolled to it first when its
// box lies outside the view.
QPoint BoxHeader(TSPStructureDlgBase& window, TSPBAse& processor);
// The middle of the first wire into that input, in the canvas's view.
QPoint WireMiddle(TSPStructureDlgBase& window, TSPBAse& to, int16_t input);
// The menu a right-click at that point of the canvas opens; null, with a failure, when none.
QMenu* OpenCanvasMenu(TSPStructureDlgBase& window, QPoint at);
// The panel window the window's Panel button shows; null, with a failure, when none.
TAForm_SPPanelDlg* OpenPanelWindow(TSPStructureDlgBase& window);

} // namespace journey
