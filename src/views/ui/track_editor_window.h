#pragma once

// The track editor's window: one per clip. The piano roll's toolbar with its tool buttons and
// commands, the info bar and the time bar above the key legend and the notes, and the
// controller lane below; opened through the sequencer's window factory.

#include <memory>

#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

#include "foundation/application.h"
#include "song/sequencer_tracks.h"
#include "views/track_editor.h"

class QComboBox;
class TZoomScrollBar;
class QMenu;
class QToolButton;

namespace song {
class ArrangementCommands;
class ArrangementMenus;
} // namespace song

namespace views {
class ControlWidget;
}

class TAForm_TrackEditor : public QWidget, public song::SequencerView, public song::ClipEditor {
public:
    explicit TAForm_TrackEditor(QWidget* parent = nullptr);
    ~TAForm_TrackEditor() override;

    void SetSequencer(TSequencer* seq);
    // The commands its clip menu runs: the main window's, else the window's own.
    void SetCommands(song::ArrangementCommands* commands);
    int32_t GetClipId() const { return fEditor ? fEditor->ClipToolbar().ClipId() : -1; }
    void ShowKey(int32_t key, int32_t tick, bool force);
    void ShowTick(int32_t tick, bool force);

    // song::ClipEditor
    int32_t ClipId() const override { return FClipId; }
    void SetClipId(int32_t id) override { FClipId = id; }
    void RefreshWindow() override;
    void ShowWindow() override;
    void CloseWindow() override;
    // song::SequencerView
    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

    TCustomTrackEditor* Editor() const { return fEditor.get(); }
    // Test seam: the window's parts, to click, size and paint them one by one.
    views::ControlWidget& RollLaneWidget() const { return *rollLane_; }
    views::ControlWidget& ControllerLaneWidget() const { return *ctrlLane_; }
    views::ControlWidget& ToolbarWidget() const { return *toolbar_; }
    views::ControlWidget& TimeBarWidget() const { return *timeBar_; }
    views::ControlWidget& InfoBarWidget() const { return *infoBar_; }
    // The piano roll's key bar, the controller lane's value bar and the time bar below both.
    TZoomScrollBar& RollKeysBar() const { return *rollVert_; }
    TZoomScrollBar& TimeScrollBar() const { return *horz_; }
    // Test seam: the bar between the piano roll and the controller lane; dragging it sets the roll's height.
    QWidget& SplitterWidget() const { return *splitter_; }
    // The open menu (clip menu, key record, snap, clip chooser) while it is open.
    QMenu* PopupMenu() const { return menu_; }

    // The client area it opens with, and the least that still shows notes and controllers: the
    // main window's area frames its children by these.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutParts();
    void BuildCommandRow();
    void BindMenus();
    void Popup(std::unique_ptr<TMenuItemModel> model, QPoint global);
    void ClipMenu(TTrackClip& clip, QWidget& from, int32_t x, int32_t y);
    void FillControllerList();

    std::unique_ptr<TCustomTrackEditor> fEditor;
    TSequencer* FSequencer = nullptr;
    int32_t FClipId = -1;
    views::ControlWidget* toolbar_ = nullptr;
    QWidget* commandRow_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QComboBox* listBox_ = nullptr;
    views::ControlWidget* infoBar_ = nullptr;
    views::ControlWidget* timeBar_ = nullptr;
    views::ControlWidget* rollLegend_ = nullptr;
    views::ControlWidget* rollLane_ = nullptr;
    views::ControlWidget* ctrlLegend_ = nullptr;
    views::ControlWidget* ctrlLane_ = nullptr;
    TZoomScrollBar* rollVert_ = nullptr;
    TZoomScrollBar* ctrlVert_ = nullptr;
    TZoomScrollBar* horz_ = nullptr;
    QWidget* splitter_ = nullptr;
    QMenu* menu_ = nullptr;
    std::unique_ptr<song::ArrangementCommands> ownCommands_;
    song::ArrangementCommands* commands_ = nullptr;
    std::unique_ptr<song::ArrangementMenus> menus_;
};

namespace views {
// The factory the sequencer calls for its windows: the track editor's kind here, nothing for
// the others.
song::SongWindow* CreateEditorWindow(song::SongWindowKind kind, TSequencer& owner);
// The sequencer's snap prompts: the clip editor's snap menu and the snap dialog it offers.
void InstallSnapPrompts(TSequencer& sequencer);
} // namespace views
