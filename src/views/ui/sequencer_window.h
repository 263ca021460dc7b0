#pragma once

// The arrangement window: a sub-window of the main window's MDI area that shows the song's
// tracks and clips. It draws nothing itself: the arrangement controller lays out, paints and
// takes the mouse; the window hands it its size, canvas and input, keeps the play cursor from
// drawing into a half-painted window, and stays open as long as the song.

#include <functional>
#include <memory>

#include <QtCore/QPoint>

#include "song/ui/sequencer_form.h"

namespace song {
class Arrangement;
class ArrangementCommands;
class ArrangementMenus;
} // namespace song
class QMenu;
class TfrmSeqColors;
struct TMenuItemModel;

class TAForm_Sequencer : public TSequencerMDIForm {
public:
    // The owner is the window holding the MDI area.
    explicit TAForm_Sequencer(QWidget* owner);
    ~TAForm_Sequencer() override;

    void SetSequencer(TSequencer* sequencer) override;
    void RefreshView() override;
    void LoopChanged() override;
    // The song was cleared: this window stays and shows the new one.
    void SongCleared() override;
    void SongReset() override;

    song::Arrangement* Arrangement() const { return arrangement_.get(); }
    // Moves the song's play position through its transport; without one the position is set.
    std::function<void(int32_t Tick)> LocateSong;
    // The commands its menus run: the main window's, else the window's own.
    void SetCommands(song::ArrangementCommands* commands);
    song::ArrangementCommands* Commands() const { return commands_; }
    // The open menu (context, toolbar or header control) while it is open.
    QMenu* PopupMenu() const { return menu_; }
    // Test seam: client rectangles the controller was given, one per size change.
    int32_t ResizeNotices() const { return resizeNotices_; }
    // The colours command: the theme dialog, made and loaded the first time, shown modeless.
    TfrmSeqColors* ShowColours();
    // Null until the colours command ran.
    TfrmSeqColors* Colours() const { return colours_; }
    // A theme was loaded elsewhere: the open dialog shows it.
    void ThemeLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Relayout();
    void TakeColoursCommand(TMenuItemModel& item);
    void BindMenus();
    // Shows the menu at the last press; the menu keeps its model alive for its actions.
    void Popup(std::unique_ptr<TMenuItemModel> model);
    std::unique_ptr<TMenuItemModel> ControlMenu(int32_t element);
    void ControlCommand(int32_t element);

    std::unique_ptr<song::Arrangement> arrangement_;
    // Set while the controller paints; the cursor is then drawn by that paint.
    bool painting_ = false;
    int32_t resizeNotices_ = 0;
    QMenu* menu_ = nullptr;
    TfrmSeqColors* colours_ = nullptr;
    std::unique_ptr<song::ArrangementCommands> ownCommands_;
    song::ArrangementCommands* commands_ = nullptr;
    std::unique_ptr<song::ArrangementMenus> menus_;
    QPoint pressPoint_;
};

namespace views {
// The sequencer's factory for its arrangement window, in the sequencer's MDI parent.
song::SongWindow* CreateArrangementWindow(song::SongWindowKind kind, TSequencer& owner);
} // namespace views
