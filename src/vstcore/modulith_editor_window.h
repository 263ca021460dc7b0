#pragma once

// The exported plug-in's editor: an X11 child of the window the host hands over, showing the
// design's root panel in play mode. It talks to the X server over its own connection, so a
// host of any toolkit (or none) can carry it; it paints and takes the mouse only when the host
// idles it, on the host's GUI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "structure/design_panel.h"

class TSPList;
class TSPMaster;
class TModulithVSTCore;
struct xcb_connection_t;

class TModulithEditorWnd final : public sct::PanelView {
public:
    // The editor size when a design has no panel of its own.
    static constexpr int32_t kDefaultSize = 400;
    // A design file's panel size is not trusted further than any screen goes.
    static constexpr int32_t kMaxSize = 4096;

    TModulithEditorWnd(TSPList& Root, TSPMaster& Master, TModulithVSTCore& Effect);
    ~TModulithEditorWnd() override;
    TModulithEditorWnd(const TModulithEditorWnd&) = delete;
    TModulithEditorWnd& operator=(const TModulithEditorWnd&) = delete;

    // Builds the panel and shows it as a child of the host's window. False, with Error set,
    // when there is no display or the host's handle is no window there.
    bool Open(uintptr_t HostWindow);
    // Takes the mouse and exposure events that arrived and repaints.
    void Idle();
    void Repaint();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Test seam: tests find the window on the display.
    uint32_t WindowId() const { return FWindow; }
    TSPPanel* Panel() const { return FPanel.get(); }
    TSPMaster& Master() const { return FMaster; }
    TModulithVSTCore& Effect() const { return FEffect; }
    // The panel as the window shows it.
    void PaintInto(TBitmap& Frame);
    std::string Error;

    // ---- what the panel asks of its window ----
    TPoint CursorPos() override { return FCursor; }
    void SetCursorPos(TPoint At) override;
    void ShowCursor(bool Visible) override;
    TPoint ParentOrigin() override { return PanelOrigin(); }
    TPoint PanelOrigin() override;
    // Play mode keeps the default cursor.
    void SetCursor(spm::PanelCursor) override {}
    // The panel's menu, drawn by the editor over the panel at a screen point: a click on an
    // item with items of its own shows those, on another item runs it; a click elsewhere
    // closes it.
    void ShowMenu(TMenuItemModel& Menu, TPoint At) override;
    // The hint of the control under the pointer, drawn below it; empty hides it.
    void SetHint(const std::string& Text) override;
    // Every idle call repaints.
    void PanelChanged() override {}

    // What the window shows over the panel. Test seam: tests read the menu and hint and click items.
    const TMenuItemModel* ShownMenu() const { return FMenu; }
    // Item Index of the shown menu in window coordinates; empty when there is none.
    KRect MenuItemRect(int32_t Index) const;
    const std::string& ShownHint() const { return FHint; }

private:
    void SetUp();
    void HandleEvent(const void* Event);
    void Put(const TBitmap& Frame);
    // True when the menu took the press (it runs or drills into the item, or closes).
    bool MenuPress(int32_t X, int32_t Y);
    KRect ItemRect(const TMenuItemModel& Menu, int32_t Index) const;
    void PaintMenu(TCanvas& Canvas);
    void PaintHint(TCanvas& Canvas);

    TSPList& FLevel;
    TSPMaster& FMaster;
    TModulithVSTCore& FEffect;
    std::unique_ptr<TSPPanel> FPanel;
    TSPPanel* FGrabbed = nullptr;
    TPoint FCursor;
    int32_t FWidth = kDefaultSize;
    int32_t FHeight = kDefaultSize;
    xcb_connection_t* FConnection = nullptr;
    uint32_t FWindow = 0;
    uint32_t FRoot = 0;
    uint32_t FBlankCursor = 0;
    uint8_t FDepth = 0;
    TBitmap FFrame;
    const TMenuItemModel* FMenu = nullptr;
    TPoint FMenuAt;
    int32_t FMenuWidth = 0;
    std::string FHint;
    TPoint FHintAt;
};
