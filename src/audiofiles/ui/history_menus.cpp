/*
 * Fills a Qt menu with history entries and routes each click to one shared handler.
 * BuildHistoryMenu empties the menu first and then uses AddHistoryItems, which only appends and
 * can therefore also extend a menu that has other entries.
 */
#include "audiofiles/ui/history_menus.h"

#include <QtWidgets/QMenu>

namespace files {

void AddHistoryItems(QMenu* menu, const std::vector<HistoryMenuItem>& items, HistoryClick onClick)
{
    for (const HistoryMenuItem& item : items) {
        QAction* action = menu->addAction(QString::fromStdString(item.Caption));
        action->setToolTip(QString::fromStdString(item.Hint));
        action->setStatusTip(QString::fromStdString(item.Hint));
        action->setData(item.Tag);
        // The item and the handler are captured by value, since the list passed in may be gone
        // when the click comes. The menu is the context object, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, menu, [item, onClick] {
            // An empty std::function would throw when called, so a menu without a handler simply
            // ignores clicks.
            if (onClick) onClick(item);
        });
    }
}

void BuildHistoryMenu(QMenu* menu, const TAudioFilesHistory& history, HistoryClick onClick)
{
    menu->clear();
    AddHistoryItems(menu, history.BuildMenu(), std::move(onClick));
    menu->menuAction()->setVisible(!menu->isEmpty());
}

} // namespace files
