/*
 * Lets the user pick one track from a list of lines; the modal helper turns the dialog's outcome
 * into a row number or one of two special codes.
 */
#include "rack/ui/write_track_dialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "rack/card_editor_commands.h"

TAForm_WriteTrack::TAForm_WriteTrack(const std::vector<std::string>& Lines, QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Write To Track"));
    lbTracks = new QListWidget(this);
    lbTracks->setObjectName(QStringLiteral("lbTracks"));
    for (const std::string& line : Lines)
        lbTracks->addItem(plat::qt::ToQString(line));
    // Preselecting the first row lets a plain Enter choose it. An empty list has no current row,
    // and OK then gives kNoTrackSelected.
    if (lbTracks->count() > 0) lbTracks->setCurrentRow(0);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbTracks);
    layout->addLayout(buttons);
}

namespace rack::ui {
int32_t ChooseTrackToWrite(const std::vector<std::string>& Lines)
{
    TAForm_WriteTrack dialog(Lines);
    if (dialog.exec() != QDialog::Accepted) return kTrackChoiceCancelled;
    const int row = dialog.lbTracks->currentRow();
    // The current row alone is not enough: Ctrl+click can deselect an item that remains current,
    // and that counts as no choice.
    return row >= 0 && dialog.lbTracks->currentItem() && dialog.lbTracks->currentItem()->isSelected()
               ? row
               : kNoTrackSelected;
}
} // namespace rack::ui
