/*
 * Builds the pieces that dialogs share: a bottom row of command buttons and an editable preset box
 * with its refill and its text. The widgets take the given form or parent as Qt parent, so callers
 * keep plain pointers and delete nothing.
 */
#include "seqtools/ui/dialog_parts.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>

#include "foundation/help_topics.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/quick_buttons.h"

namespace tools {

namespace {
constexpr int32_t kButtonWidth = 75;
}

DialogButtons AddDialogButtons(TQuickForm* form, QBoxLayout* layout, int32_t helpContext, std::function<void()> onOk,
                               const char* okCaption, const char* cancelCaption, const char* helpCaption)
{
    DialogButtons b;
    auto* row = new QHBoxLayout;
    row->addStretch();
    b.Ok = kit::MakeQuickButtonX(form, "btnOk", okCaption, kButtonWidth);
    b.Ok->SetDefault(true);
    b.Ok->OnClick = [onOk = std::move(onOk)](kit::QuickButtonBase&) { onOk(); };
    row->addWidget(b.Ok);
    b.Cancel = kit::MakeQuickButtonX(form, "btnCancel", cancelCaption, kButtonWidth);
    b.Cancel->SetCancel(true);
    b.Cancel->SetModalResult(mrCancel);
    row->addWidget(b.Cancel);
    // A context of 0 or less makes no Help button and leaves b.Help null, so test it before use.
    if (helpContext > 0) {
        b.Help = kit::MakeQuickButtonX(form, "btnHelp", helpCaption, kButtonWidth);
        b.Help->OnClick = [helpContext](kit::QuickButtonBase&) {
            ApplicationHelpCommand(kHelpCommandContext, helpContext);
        };
        row->addWidget(b.Help);
    }
    layout->addLayout(row);
    return b;
}

QComboBox* MakePresetCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Pressing Enter on typed text adds no item; the list changes only through FillPresetCombo.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void FillPresetCombo(QComboBox* box, const std::vector<std::string>& names)
{
    // Clearing the box also wipes its edit text, so the text is kept here and put back last, after
    // index -1 has dropped the selection that the first added item gets.
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    for (const auto& n : names)
        box->addItem(plat::qt::ToQString(n));
    box->setCurrentIndex(-1);
    box->setEditText(text);
    box->blockSignals(false);
}

std::string ComboText(const QComboBox* box) { return plat::qt::FromQString(box->currentText()); }

} // namespace tools
