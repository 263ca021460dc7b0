/*
 * Creates, shows and destroys the designer's windows and offers these functions to other code
 * through two hook tables. One map holds the design and panel window of each card, a second those
 * opened for single levels, including the root's designer panel. Showing creates a window only if
 * none is standing and otherwise brings back the present one. Keys are plain addresses, so entries
 * have to be removed before their card or level goes.
 */
#include "structure/ui/design_card_windows.h"

#include <map>

#include <QtCore/QPointer>

#include "structure/custom_processor.h"
#include "structure/design_card.h"
#include "structure/designer_hooks.h"
#include "structure/sp_master.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_dialogs.h"
#include "structure/ui/panel_window.h"

namespace sct {

namespace {

struct CardWindows {
    // QPointer turns null when its window is destroyed, so an entry can outlast its windows and
    // the next show call creates new ones.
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
        // The callback holds the card by reference, so FreeWindows has to run before the card is
        // destroyed.
        w.Design->OnClosed = [&Card] { Card.DesignWindowOpen = false; };
    }
    ApplyKeepOnTop(*w.Design);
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
        w.Panel->OnClosed = [&Card] { Card.PanelWindowOpen = false; };
        // Tells a design window that is already standing about the new panel.
        if (w.Design) w.Design->PanelWindow = w.Panel;
    }
    ApplyStayOnTop(*w.Panel);
    w.Panel->show();
    w.Panel->PanelView().update();
    return true;
}

// The windows of nested levels, opened from their custom processors.
std::map<const TSPList*, CardWindows>& NestedWindows()
{
    static std::map<const TSPList*, CardWindows> w;
    return w;
}

// Null if the master's host is not a design card; the callers then create the window without one.
TRizudUdivDesignHost* CardOf(TSPMaster& Master) { return dynamic_cast<TRizudUdivDesignHost*>(Master.Host()); }

bool ShowNestedDesign(TCustomSignalProcessor& Processor)
{
    TSPList& level = Processor.NestedLevel();
    TSPMaster* master = level.Master();
    if (!master) return false;
    // References into a std::map stay valid when other entries are added, so w can be used through
    // the whole function.
    CardWindows& w = NestedWindows()[&level];
    if (!w.Design) {
        TRizudUdivDesignHost* card = CardOf(*master);
        w.Design = new TSPStructureDlgBase(*master, level, card, Processor.Caption);
        // The panel may have been opened before the design window, so the link is made from this
        // side too; ShowLevelPanel makes it in the opposite order.
        if (w.Panel) w.Design->PanelWindow = w.Panel;
        // The design's own window closes it with itself.
        if (card)
            if (TSPStructureDlgBase* root = DesignWindowOf(*card)) root->AddNested(w.Design);
    }
    ApplyKeepOnTop(*w.Design);
    w.Design->show();
    w.Design->RepaintEditor();
    return true;
}

void CloseNested(TCustomSignalProcessor& Processor)
{
    // The lookup needs the nested level's address, so this must run while the processor still has
    // its level. Erasing the entry keeps a later level at the same address from finding it.
    auto it = NestedWindows().find(&Processor.NestedLevel());
    if (it == NestedWindows().end()) return;
    delete it->second.Design.data();
    delete it->second.Panel.data();
    NestedWindows().erase(it);
}

// The designer's panel of a level, the root's too: it switches between design and play mode,
// and the card's own panel stays apart (that one is refused while the design is open).
bool ShowLevelPanel(TSPList& Level)
{
    TSPMaster* master = Level.Master();
    if (!master) return false;
    TRizudUdivDesignHost* card = CardOf(*master);
    CardWindows& w = NestedWindows()[&Level];
    if (!w.Panel) {
        w.Panel = new TAForm_SPPanelDlg(Level, *master, card, false);
        // The root's design window is kept under its card in Windows(), those of nested levels in
        // this same entry. The result is null if no design window is open.
        TSPStructureDlgBase* design = &Level == &master->Root() && card ? DesignWindowOf(*card) : w.Design.data();
        if (design) design->PanelWindow = w.Panel;
    }
    ApplyStayOnTop(*w.Panel);
    w.Panel->show();
    w.Panel->PanelView().update();
    return true;
}

void FreeWindows(TRizudUdivDesignHost& Card)
{
    // The root's designer panel is filed under the level, not the card, so it needs a lookup of
    // its own. It goes through Card.Master(), which therefore must still exist.
    if (auto level = NestedWindows().find(&Card.Master().Root()); level != NestedWindows().end()) {
        delete level->second.Panel.data();
        NestedWindows().erase(level);
    }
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

// Has to run before the hooks are used, since the functions above are local to this file and are
// reached only through these pointers. A repeated call stores the same values in both tables.
void InstallDesignCardWindows()
{
    InstallPanelDialogs();
    DesignCardWindows& h = DesignCardWindowHooks();
    h.ShowDesignWindow = &ShowDesign;
    h.ShowPanelWindow = &ShowPanel;
    h.FreeWindows = &FreeWindows;
    DesignerDialogs& d = DesignerHooks();
    d.ShowStructureWindow = &ShowNestedDesign;
    d.CloseStructureWindow = &CloseNested;
    d.ShowPanelDialog = &ShowLevelPanel;
}

TSPStructureDlgBase* DesignWindowOf(const TRizudUdivDesignHost& Card)
{
    // Uses find and not [], so that asking does not create an entry. Null means either that the
    // card has no entry or that its window is gone.
    auto it = Windows().find(&Card);
    return it == Windows().end() ? nullptr : it->second.Design.data();
}

TAForm_SPPanelDlg* PanelWindowOf(const TRizudUdivDesignHost& Card)
{
    auto it = Windows().find(&Card);
    return it == Windows().end() ? nullptr : it->second.Panel.data();
}

} // namespace sct
