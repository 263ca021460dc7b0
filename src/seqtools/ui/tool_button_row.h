#pragma once

// A row of named buttons or menu items, each running its action.

#include <functional>
#include <vector>

class QBoxLayout;
class QMenu;
class QWidget;

namespace tools {

struct ToolButton {
    const char* Name;
    const char* Caption;
    // Filled where each is made.
    std::function<void()> Run;
};

void AddToolButtonRow(QWidget* parent, QBoxLayout* layout, const std::vector<ToolButton>& buttons);
void AddMenuItems(QMenu* menu, const std::vector<ToolButton>& items);

} // namespace tools
