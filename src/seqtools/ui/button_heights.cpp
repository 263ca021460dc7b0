/*
 * Goes through all descendant widgets of a form, picks out the quick buttons by dynamic cast, and
 * fixes their size from constants and the measured caption.
 */
#include "seqtools/ui/button_heights.h"

#include <algorithm>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QWidget>

#include "platform/qt/qt_strings.h"
#include "widgets/ui/quick_buttons.h"

namespace tools {
namespace {
constexpr int kButtonHeight = 25;
constexpr int kCaptionMargin = 16;
} // namespace

void FixButtonHeights(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        auto* button = dynamic_cast<TQuickButtonX*>(w);
        if (!button) continue;
        button->setFixedHeight(kButtonHeight);
        // A long caption widens its button rather than being cut.
        QString caption = plat::qt::ToQString(button->Caption());
        caption.remove('&');
        const int needed = QFontMetrics(button->font()).horizontalAdvance(caption) + kCaptionMargin;
        // A larger minimum width wins: a 40-pixel caption needs 40 + 16 = 56, so a minimum of 75
        // stays.
        button->setFixedWidth(std::max(button->minimumWidth(), needed));
    }
}

} // namespace tools
