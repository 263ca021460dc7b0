/*
 * Turns a tree of menu items into Qt actions, calling itself for an item that has children and
 * wiring each remaining action to its item's OnClick.
 */
#include "widgets/ui/menu_model_qt.h"

#include <QtWidgets/QMenu>

#include "foundation/application.h"

void FillQMenu(QMenu& menu, const std::shared_ptr<TMenuItemModel>& model, const TMenuItemModel& items)
{
    for (const auto& item : items.Items) {
        if (item->Caption == "-") {
            menu.addSeparator();
            continue;
        }
        const QString caption = QString::fromStdString(item->Caption);
        if (!item->Items.empty()) {
            QMenu* sub = menu.addMenu(caption);
            sub->setEnabled(item->Enabled);
            // The same model goes down to each level, because the nested handlers need the owner
            // of the whole tree.
            FillQMenu(*sub, model, *item);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setData(item->Tag);
        action->setEnabled(item->Enabled);
        if (!item->Hint.empty()) action->setStatusTip(QString::fromStdString(item->Hint));
        // "Ctrl+A; Ctrl+Y": an item may answer more than one key.
        if (!item->ShortCut.empty())
            action->setShortcuts(QKeySequence::listFromString(QString::fromStdString(item->ShortCut)));
        if (item->Checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const TMenuItemModel* raw = item.get();
        // raw points into the tree and owns nothing; the captured model keeps that tree alive for
        // as long as the connection exists, so items must belong to model.
        QObject::connect(action, &QAction::triggered, &menu, [model, raw] {
            if (raw->OnClick) raw->OnClick(*raw);
        });
    }
}
