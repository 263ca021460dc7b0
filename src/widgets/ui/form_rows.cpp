/*
 * Builds the parts of a form row with shared heights and appends them to a grid in columns 0, 1
 * and 2.
 */
#include "widgets/ui/form_rows.h"

#include <QtWidgets/QGridLayout>

#include "platform/qt/qt_strings.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace kit {

namespace {
constexpr int32_t kLabelPad = 8;
}

TQuickLabel* MakeRowLabel(QWidget* parent, const std::string& caption, const QString& name)
{
    auto* l = new TQuickLabel(parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->SetCaption(caption);
    l->setMinimumHeight(kFormRowHeight);
    // Measured once: a caption 60 pixels wide gives a minimum of 68, and a longer caption set
    // later does not widen it.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(plat::qt::ToQString(caption)) + kLabelPad);
    return l;
}

TQuickButton* MakeFormButton(QWidget* parent, const char* name, const char* caption, int32_t width)
{
    TQuickButton* b = MakeQuickButton(parent, name, caption);
    b->setFixedSize(width, kFormRowHeight + 4);
    return b;
}

void AddGridRow(QGridLayout* grid, QWidget* caption, QWidget* control, QWidget* value)
{
    // An empty QGridLayout already counts one row, so the first added row gets index 1.
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
    if (value) grid->addWidget(value, row, 2);
}

} // namespace kit
