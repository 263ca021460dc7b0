#pragma once

// Finds a menu's item by its captions as a user reads them: "Clip/Edit Events..." is the item
// "Edit Events..." of the submenu "Clip". Accelerator ampersands are ignored.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace views_test {

inline QString Plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// The captions one by one, for captions that hold a slash themselves.
inline QAction* MenuItem(QMenu* menu, const QStringList& parts)
{
    for (int i = 0; menu && i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && Plain(a->text()) == parts[i]) {
                found = a;
                break;
            }
        if (!found) return nullptr;
        if (i + 1 == parts.size()) return found;
        menu = found->menu();
    }
    return nullptr;
}

inline QAction* MenuItem(QMenu* menu, const QString& path) { return MenuItem(menu, path.split(QLatin1Char('/'))); }

// The captions of a menu's items, separators left out.
inline QStringList Captions(QMenu* menu)
{
    QStringList out;
    if (menu)
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << Plain(a->text());
    return out;
}

} // namespace views_test
