/*
 * Turns lists of named actions into a horizontal row of buttons or into menu entries. Both
 * functions copy each Run into the widget they make, so the caller's vector may be a temporary.
 */
#include "seqtools/ui/tool_button_row.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

#include "widgets/ui/quick_buttons.h"

namespace tools {
namespace {
constexpr int32_t kToolButtonWidth = 90;
}

void AddToolButtonRow(QWidget* parent, QBoxLayout* layout, const std::vector<ToolButton>& buttons)
{
    auto* row = new QHBoxLayout;
    for (const ToolButton& b : buttons) {
        auto* button = kit::MakeQuickButtonX(parent, b.Name, b.Caption, kToolButtonWidth);
        button->OnClick = [run = b.Run](kit::QuickButtonBase&) { run(); };
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void AddMenuItems(QMenu* menu, const std::vector<ToolButton>& items)
{
    for (const ToolButton& item : items) {
        QAction* action = menu->addAction(item.Caption);
        action->setObjectName(item.Name);
        // The menu is the connection's context, so Qt drops the connection once the menu is
        // destroyed.
        QObject::connect(action, &QAction::triggered, menu, [run = item.Run] { run(); });
    }
}

} // namespace tools
