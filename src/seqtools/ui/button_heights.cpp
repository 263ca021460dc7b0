#include "seqtools/ui/button_heights.h"

#include <QtWidgets/QWidget>

#include "widgets/ui/quick_buttons.h"

namespace tools {
namespace {
constexpr int kButtonHeight = 25;
}

void FixButtonHeights(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>())
        if (dynamic_cast<TQuickButtonX*>(w)) w->setMinimumHeight(kButtonHeight);
}

} // namespace tools
