/*
 * Rebuilds the tool entries of a menu, told from its other items by a property set on each action.
 */
#include "app/ui/external_tools_menu.h"

#include <memory>

#include <QtWidgets/QMenu>

#include "foundation/application.h"
#include "widgets/ui/menu_model_qt.h"

namespace app {

namespace {
constexpr const char* kToolItem = "externalTool";
} // namespace

void RefillExternalTools(QMenu& Menu)
{
    // The loop runs over a copy of the list, so deleting an action, which also leaves the menu, is
    // fine.
    for (QAction* a : Menu.actions())
        if (a->property(kToolItem).toBool()) delete a;
    if (!TheApplication) return;
    auto model = std::make_shared<TMenuItemModel>();
    TheApplication->BuildToolsMenu(*model);
    if (model->Items.empty()) return;
    // Taken before the separator is added, so the separator gets tagged and removed with the
    // tools.
    const QList<QAction*> before = Menu.actions();
    if (!before.isEmpty()) Menu.addSeparator();
    FillQMenu(Menu, model, *model);
    for (QAction* a : Menu.actions())
        if (!before.contains(a)) a->setProperty(kToolItem, true);
}

} // namespace app
