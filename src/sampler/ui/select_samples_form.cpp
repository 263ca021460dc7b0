/*
 * Lets the user pick entries from a list of names and hands back their zero-based positions.
 * SelectSamples builds the dialog on the stack, fills it, preselects a row and runs it modally; OK
 * goes through OkBtnClick, which refuses an empty selection. An empty result therefore means the
 * dialog was left without OK.
 */
#include "sampler/ui/select_samples_form.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/help_topics.h"
#include "platform/user_interface.h"
#include "sampler/ui/dialog_buttons.h"

namespace {
constexpr int32_t kHelpContext = 1059;
}

TAForm_Samples::TAForm_Samples(QWidget* parent) : TQuickForm(parent)
{
    setObjectName("AForm_Samples");
    setWindowTitle("Select Samples");
    setWindowFlags(windowFlags() | Qt::Tool);
    auto* main = new QVBoxLayout(this);
    lbSamples = new QListWidget(this);
    lbSamples->setObjectName("lbSamples");
    lbSamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
    main->addWidget(lbSamples);
    // The OK button gets OkBtnClick as its handler, so the selection is checked before the modal
    // result is set.
    const smpui::DialogButtons buttons =
        smpui::AddDialogButtons(*this, *main, "OkBtn", "CancelBtn", [this] { OkBtnClick(); });
    auto* help = new QPushButton("&Help", buttons.Panel);
    help->setObjectName("HelpBtn");
    buttons.Row->addWidget(help);
    connect(help, &QPushButton::clicked, this, [] { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); });
}

void TAForm_Samples::SetNames(const std::vector<std::string>& names)
{
    lbSamples->clear();
    for (const auto& n : names)
        lbSamples->addItem(QString::fromStdString(n));
}

// Row numbers equal positions in the vector given to SetNames, since rows are appended in its
// order.
std::vector<int32_t> TAForm_Samples::Selected() const
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < lbSamples->count(); ++i)
        if (lbSamples->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TAForm_Samples::OkBtnClick()
{
    if (Selected().empty()) {
        ShowInfoMessage("Nothing selected !");
        return;
    }
    SetModalResult(mrOk);
}

namespace smpui {

std::vector<int32_t> SelectSamples(const std::string& caption, const std::vector<std::string>& names, int32_t preselect,
                                   QWidget* parent)
{
    TAForm_Samples dialog(parent);
    if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.SetNames(names);
    // The names must be in the list by now, as the range test uses its count: with 5 names, 4
    // selects the last, while -1 or 5 is ignored.
    if (preselect >= 0 && preselect < dialog.List()->count()) dialog.List()->setCurrentRow(preselect);
    if (dialog.ShowModal() != mrOk) return {};
    return dialog.Selected();
}

} // namespace smpui
