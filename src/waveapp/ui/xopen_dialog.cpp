/*
 * Sets the on-screen flag before it hands each show or hide event to the base dialog.
 */
#include "waveapp/ui/xopen_dialog.h"

TXOpenDialog::TXOpenDialog(QWidget* owner) : QFileDialog(owner) {}

void TXOpenDialog::showEvent(QShowEvent* event)
{
    showing_ = true;
    QFileDialog::showEvent(event);
}

void TXOpenDialog::hideEvent(QHideEvent* event)
{
    showing_ = false;
    QFileDialog::hideEvent(event);
}
