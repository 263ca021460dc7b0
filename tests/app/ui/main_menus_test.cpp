/*
 * Checks the main window's menus as the user finds them: captions and order, shortcuts, greyed
 * items and the list of child windows. Menus are found by object name and compared through their
 * captions, while commands are fetched by name from the window. The Window menu is rebuilt by a
 * call rather than by opening it.
 */
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "main_window_fixture.h"

namespace {

// Separators are left out, so the expected lists and the positions counted in them cover real
// items alone.
QStringList Captions(const QList<QAction*>& Actions)
{
    QStringList out;
    for (QAction* a : Actions)
        if (!a->isSeparator()) out << a->text();
    return out;
}

// Searches by object name, not by caption, and gives null when there is no such menu.
QMenu* TopMenu(TAForm_Main& Window, const QString& Name) { return Window.menuBar()->findChild<QMenu*>(Name); }

} // namespace

TEST_F(MainWindow, TheMenuBarKeepsItsOrderAndTheFileMenuItsItems)
{
    EXPECT_EQ(Captions(main->menuBar()->actions()),
              (QStringList{"File", "Edit", "Track", "View", "Transport", "Project", "Options", "AudioX", "Window",
                           "Tools", "&Help"}));
    QMenu* file = TopMenu(*main, "miFile1");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Captions(file->actions()),
              (QStringList{"New", "Open", "Reopen", "Save", "Save As ...", "New Audio File...", "Import Audio...",
                           "Export Audio...", "Import MIDI...", "Export MIDI...", "Load SoundFont", "Exit"}));
}

TEST_F(MainWindow, MenuShortcutsWorkFromAnyWindowAndItemsWithoutACommandAreGreyed)
{
    struct Case {
        const char* Item;
        const char* Keys;
    };
    // An action with several shortcuts is listed in its own order, joined by a semicolon and a
    // space, so Redo1 also pins which of its three keys comes first.
    static constexpr Case kCases[] = {
        {"Open1", "Ctrl+O"},       {"Save1", "Ctrl+S"},          {"Undo1", "Ctrl+Z"},
        {"Redo1", "Ctrl+A; Ctrl+Shift+Z; Ctrl+Y"},               {"Quantize1", "F4"},
        {"Sequencer1", "Ctrl+1"},  {"Synth1", "Ctrl+3"},         {"Play1", "Space"},
        {"LoopOn1", "Ctrl+L"},     {"PutBlankMIDIClip1", "Ctrl+Q"}, {"VirtualMIDIKeyboard1", "Ctrl+Alt+D"},
        {"AudioAndMidiSetup1", "Ctrl+Alt+S"},
    };
    for (const Case& c : kCases) {
        QAction* a = main->Action(c.Item);
        ASSERT_NE(a, nullptr) << c.Item;
        EXPECT_EQ(QKeySequence::listToString(a->shortcuts()), c.Keys) << c.Item;
        EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << c.Item;
    }
    for (const char* name : {"UserInterface1", "MIDIInstruments1"}) {
        QAction* a = main->Action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
    }
}

TEST_F(MainWindow, TheWindowMenuOpenedTwiceListsEachChildOnceAndBringsItBack)
{
    main->ShowRackWindowNow();
    QMenu* menu = TopMenu(*main, "Window1");
    ASSERT_NE(menu, nullptr);
    const QList<QMdiSubWindow*> children = main->MdiArea()->subWindowList();
    ASSERT_GE(children.size(), 2);
    QStringList titles;
    for (QMdiSubWindow* w : children)
        titles << w->windowTitle();
    for (int opening = 0; opening < 2; ++opening) {
        main->BuildWindowMenu();
        // The first six captions are the menu's fixed commands and the child windows follow. A
        // rebuild that appended without clearing would list the titles twice on the second pass.
        const QStringList listed = Captions(menu->actions()).mid(6);
        EXPECT_EQ(listed, titles) << "opening " << opening;
    }
    // Minimized first, so that the item has to restore the window as well as activate it.
    children[0]->showMinimized();
    QAction* first = nullptr;
    // Child items carry their number from 1 in the action's data, so 1 stands for children[0]; an
    // action without a number reads as 0.
    for (QAction* a : menu->actions())
        if (a->data().toInt() == 1 && !a->isSeparator()) first = a;
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), children[0]);
    EXPECT_FALSE(children[0]->isMinimized());
}
