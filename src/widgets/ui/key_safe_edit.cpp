/*
 * Feeds QLineEdit's text changes into HandleChange and keeps the edit registered while it lives.
 */
#include "widgets/ui/key_safe_edit.h"

TKeySafeEdit::TKeySafeEdit(QWidget* parent)
    : KeySafeControl<QLineEdit>(parent), KitControl(static_cast<QWidget&>(*this))
{
    connect(this, &QLineEdit::textChanged, this, [this] { HandleChange(); });
    Register();
}

TKeySafeEdit::~TKeySafeEdit() { Unregister(); }
