#pragma once

// The design card's windows: the design window and the panel window, opened through the
// card's window hooks.

class TRizudUdivDesignHost;
class TSPStructureDlgBase;
class TAForm_SPPanelDlg;

namespace sct {

// Fills the design card's window hooks and the panel's dialogs; called once at start-up.
void InstallDesignCardWindows();
// The card's open windows; null when none is open.
TSPStructureDlgBase* DesignWindowOf(const TRizudUdivDesignHost& Card);
// Test seam: tests find the card's panel window.
TAForm_SPPanelDlg* PanelWindowOf(const TRizudUdivDesignHost& Card);

} // namespace sct
