#pragma once

// The main window's menu bar: the menus with their items, captions and shortcuts, and the lists
// rebuilt each time one of them opens (songs to reopen, child windows, clip editors, themes).

#include <functional>

#include <QtCore/QString>
#include <QtGui/QKeySequence>

class QAction;
class QMenu;
class QMenuBar;
class TAForm_Main;

namespace app {

// An item of a menu by object name; one without a command shows greyed out. Its shortcut works
// whichever window has the focus.
QAction* AddMenuItem(QMenu* Menu, const QString& Name, const QString& Caption, const QKeySequence& Shortcut,
                     std::function<void()> Command);

class MainMenus {
public:
    explicit MainMenus(TAForm_Main& Window) : W(Window) {}
    // The whole menu bar, in its order.
    void Build(QMenuBar* bar);

    void BuildReopenMenu();
    void BuildWindowMenu();
    void BuildClipEditorMenu();
    void BuildThemeMenu();
    // Undo, Redo and Clear Undos name what they would do, greyed when there is nothing.
    void RefreshUndoCaptions();

    QMenu* ProjectMenu() const { return FProjectMenu; }
    QMenu* ClipEditorMenu() const { return FClipMenu; }
    // The list of child windows the transport bar's buttons pop up.
    QMenu* WindowPopup() const { return FWindowPopup; }

private:
    void AddFileMenu(QMenuBar* bar);
    void AddEditMenu(QMenuBar* bar);
    void AddTrackMenu(QMenuBar* bar);
    void AddViewMenu(QMenuBar* bar);
    void AddTransportMenu(QMenuBar* bar);
    void AddProjectMenu(QMenuBar* bar);
    void AddOptionsMenus(QMenuBar* bar);
    void AddWindowMenu(QMenuBar* bar);
    void AddToolsMenu(QMenuBar* bar);
    void AddHelpMenu(QMenuBar* bar);

    TAForm_Main& W;
    QMenu* FClipMenu = nullptr;
    QMenu* FFileMenu = nullptr;
    QMenu* FReopenMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    QMenu* FWindowPopup = nullptr;
    QMenu* FProjectMenu = nullptr;
    QMenu* FThemeMenu = nullptr;
};

} // namespace app
