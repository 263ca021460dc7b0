#pragma once

// The rack window's scroll area: paints the wires and card boxes through the Qt canvas and
// forwards the mouse to the box under it; a right-click on empty space offers the add menu at
// that point.

#include <memory>

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>

#include "rack/card_menu.h"
#include "rack/card_panels.h"
#include "rack/rack_view.h"
#include "rack/rack_window_commands.h"

namespace rack {

class RackAreaWidget : public QAbstractScrollArea, public RackView {
    Q_OBJECT
public:
    // The card area's size in pixels.
    static constexpr int32_t kExtent = 4000;

    // Makes the boxes of the rack's cards; the rack's master is made again so that it has one.
    explicit RackAreaWidget(TSynth& Rack, QWidget* parent = nullptr);
    ~RackAreaWidget() override;

    CardPanels& Panels() { return *panels_; }
    RackWindowCommands& Commands() { return commands_; }
    CardMenu& CardMenuModel() { return cardMenu_; }
    // The menu shown last, while it is open.
    QMenu* PopupMenu() const { return menu_; }
    void ScrollTo(int32_t X, int32_t Y);
    TPoint ScrollOffset() const override;
    void ActiveCardChanged() override { emit activeCardChanged(); }
    void RepaintRack() override;
    void WireBarChanged(const WireLevelBar& Bar) override;
    bool SelectPlugin(TSynth& Rack, const DialogPlace& Place, const TSynth::PluginMenus& Menus) override;
    // The "Synths" add menu: Native, VST, Custom and the rack items; the explorer and the
    // card exchange offer its first three.
    std::shared_ptr<TMenuItemModel> BuildAddMenu();
    // The plug-in explorer, modal, inserting at the kept placement.
    void OpenExplorer();
    // "Ensure all plugins in view": every box moved inside the visible part of the area.
    void BringAllCardsIntoView();
    // The level bar of the wire a left click chose; hidden while no wire is chosen.
    // Test seam: tests drive the wire level bar.
    QSlider* LevelBar() const { return levelBar_; }

signals:
    void activeCardChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    void UpdateScrollRanges();
    // A card's request for its box and the parameters window.
    void PanelRequest(TRizudUdivRecord& Record, int32_t Opcode, int32_t Parameter);
    void ShowPopup(const std::shared_ptr<TMenuItemModel>& Menu);
    // A drag step that cannot have the rack lock ends the drag unchanged, the card named.
    void RefuseDrag(TRizudUdivPanel& Panel);
    // The connection menu for the wire at the point of the rack area.
    std::shared_ptr<TMenuItemModel> BuildHotSpotMenu(TPoint At);
    TRizudUdivPanel* PressedPanel() const;

    TSynth& rack_;
    std::unique_ptr<CardPanels> panels_;
    RackWindowCommands commands_;
    CardMenu cardMenu_;
    int32_t pressedId_ = -1;
    QPointer<QMenu> menu_;
    std::shared_ptr<TMenuItemModel> addMenu_;
    QSlider* levelBar_ = nullptr;
};

} // namespace rack
