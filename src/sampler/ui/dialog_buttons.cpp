#include "sampler/ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "widgets/ui/kit_form.h"

namespace smpui {

DialogButtons AddDialogButtons(TQuickForm& form, QBoxLayout& layout, const char* okName, const char* cancelName,
                               std::function<void()> onOk)
{
    auto* panel = new QWidget(&form);
    panel->setObjectName("QuickPanel1");
    auto* row = new QHBoxLayout(panel);
    auto* ok = new QPushButton("&Ok", panel);
    ok->setObjectName(okName);
    auto* cancel = new QPushButton("&Cancel", panel);
    cancel->setObjectName(cancelName);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addWidget(panel);
    TQuickForm* f = &form;
    if (onOk)
        QObject::connect(ok, &QPushButton::clicked, &form, std::move(onOk));
    else
        QObject::connect(ok, &QPushButton::clicked, &form, [f] { f->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &form, [f] { f->SetModalResult(mrCancel); });
    return {panel, row, ok, cancel};
}

} // namespace smpui
