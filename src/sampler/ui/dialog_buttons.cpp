/*
 * Builds an Ok and Cancel row at the end of a form's layout and wires both buttons and the Esc key
 * to the form's modal result, with Ok's action replaceable by the caller.
 */
#include "sampler/ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QKeyEvent>

#include "widgets/ui/kit_form.h"

namespace smpui {

namespace {

// Esc that reaches the form (no child took it) presses Cancel.
class EscapeCancels : public QObject {
public:
    EscapeCancels(QPushButton& cancel, QObject& parent) : QObject(&parent), cancel_(cancel) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Esc together with a modifier such as Shift is left to the form.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        // Clicking the button sends Esc down the same path as the mouse; returning true then keeps
        // the form from handling the key as well.
        cancel_.click();
        return true;
    }

private:
    QPushButton& cancel_;
};

} // namespace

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
    // Return takes the dialog wherever the focus is; Esc, which the form leaves to its kit
    // buttons, cancels it.
    ok->setDefault(true);
    // Parented to the form, which deletes the filter with itself.
    form.installEventFilter(new EscapeCancels(*cancel, form));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addWidget(panel);
    TQuickForm* f = &form;
    // A caller's onOk replaces the default entirely, so it must set the modal result itself if Ok
    // is to close the form.
    if (onOk)
        QObject::connect(ok, &QPushButton::clicked, &form, std::move(onOk));
    else
        QObject::connect(ok, &QPushButton::clicked, &form, [f] { f->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &form, [f] { f->SetModalResult(mrCancel); });
    return {panel, row, ok, cancel};
}

} // namespace smpui
