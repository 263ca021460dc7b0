#pragma once

// A menu's items found by their captions as a user reads them: "Clip/Edit Events..." is the item
// "Edit Events..." of the submenu "Clip". Accelerator ampersands are ignored. For the GUI tests.
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace tlv_test {

inline QString PlainCaption(QString caption) { return caption.remove(QLatin1Char('&')); }

// The captions one by one, for captions that hold a slash themselves.
inline QAction* MenuItem(QMenu* menu, const QStringList& parts)
{
    for (int i = 0; menu && i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && PlainCaption(a->text()) == parts[i]) {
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
inline QStringList MenuCaptions(QMenu* menu)
{
    QStringList out;
    if (menu)
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << PlainCaption(a->text());
    return out;
}

// The path's last item triggered, when every step is there and enabled, as a user picks it.
inline bool ChooseMenuPath(QMenu* menu, const std::vector<QString>& path)
{
    QStringList parts;
    for (const QString& step : path) {
        parts << step;
        QAction* item = MenuItem(menu, parts);
        if (!item || !item->isEnabled()) return false;
        if (parts.size() == int(path.size())) {
            item->trigger();
            return true;
        }
    }
    return false;
}

} // namespace tlv_test
