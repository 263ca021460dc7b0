#pragma once

// A path of captions through a popup menu and its submenus, the last one triggered, as a user
// picks an item.
#include <vector>

#include <QtWidgets/QMenu>

namespace rack_test {

inline bool ChooseMenuPath(QMenu* Menu, const std::vector<QString>& Path)
{
    for (size_t i = 0; Menu && i < Path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : Menu->actions())
            if (a->text() == Path[i] && a->isEnabled()) found = a;
        if (!found) return false;
        if (i + 1 == Path.size()) {
            found->trigger();
            return true;
        }
        Menu = found->menu();
    }
    return false;
}

} // namespace rack_test
