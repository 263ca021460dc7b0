#include "structure/ui/design_card_windows.h"

#include <map>

#include <QtCore/QPointer>

#include "structure/design_card.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_dialogs.h"
#include "structure/ui/panel_window.h"

namespace sct {

namespace {

struct CardWindows {
    QPointer<TSPStructureDlgBase> Design;
    QPointer<TAForm_SPPanelDlg> Panel;
};

std::map<const TRizudUdivDesignHost*, CardWindows>& Windows()
{
    static std::map<const TRizudUdivDesignHost*, CardWindows> w;
    return w;
}

bool ShowDesign(TRizudUdivDesignHost& Card)
{
    CardWindows& w = Windows()[&Card];
    if (!w.Design) {
        Card.Lock();
        w.Design = new TSPStructureDlgBase(Card.Master(), Card.Master().Root(), &Card);
        Card.Unlock();
        w.Design->OnClosed = [&Card] { Card.DesignWindowOpen = false; };
    }
    w.Design->show();
    w.Design->RepaintEditor();
    return true;
}

bool ShowPanel(TRizudUdivDesignHost& Card)
{
    CardWindows& w = Windows()[&Card];
    if (!w.Panel) {
        Card.Lock();
        w.Panel = new TAForm_SPPanelDlg(Card.Master().Root(), Card.Master(), &Card);
        Card.Unlock();
        w.Panel->setWindowFlag(Qt::WindowStaysOnTopHint);
        w.Panel->OnClosed = [&Card] { Card.PanelWindowOpen = false; };
        if (w.Design) w.Design->PanelWindow = w.Panel;
    }
    w.Panel->show();
    w.Panel->PanelView().update();
    return true;
}

void FreeWindows(TRizudUdivDesignHost& Card)
{
    auto it = Windows().find(&Card);
    if (it == Windows().end()) return;
    // The card is going: the windows must not call back into it.
    if (it->second.Design) {
        it->second.Design->OnClosed = nullptr;
        delete it->second.Design.data();
    }
    if (it->second.Panel) {
        it->second.Panel->OnClosed = nullptr;
        delete it->second.Panel.data();
    }
    Windows().erase(it);
}

} // namespace

void InstallDesignCardWindows()
{
    InstallPanelDialogs();
    DesignCardWindows& h = DesignCardWindowHooks();
    h.ShowDesignWindow = &ShowDesign;
    h.ShowPanelWindow = &ShowPanel;
    h.FreeWindows = &FreeWindows;
}

TSPStructureDlgBase* DesignWindowOf(const TRizudUdivDesignHost& Card)
{
    auto it = Windows().find(&Card);
    return it == Windows().end() ? nullptr : it->second.Design.data();
}

TAForm_SPPanelDlg* PanelWindowOf(const TRizudUdivDesignHost& Card)
{
    auto it = Windows().find(&Card);
    return it == Windows().end() ? nullptr : it->second.Panel.data();
}

} // namespace sct
