#include "sampler/ui/select_samples_form.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/user_interface.h"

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
    auto* panel = new QWidget(this);
    panel->setObjectName("QuickPanel1");
    auto* buttons = new QHBoxLayout(panel);
    auto* ok = new QPushButton("&Ok", panel);
    ok->setObjectName("OkBtn");
    auto* cancel = new QPushButton("&Cancel", panel);
    cancel->setObjectName("CancelBtn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TAForm_Samples::SetNames(const std::vector<std::string>& names)
{
    lbSamples->clear();
    for (const auto& n : names)
        lbSamples->addItem(QString::fromStdString(n));
}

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

std::vector<int32_t> SelectSamples(const std::string& caption, const std::vector<std::string>& names,
                                   QWidget* parent)
{
    TAForm_Samples dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.SetNames(names);
    if (dialog.ShowModal() != mrOk) return {};
    return dialog.Selected();
}

} // namespace smpui
