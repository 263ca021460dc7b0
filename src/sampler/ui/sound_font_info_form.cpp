/*
 * Edits the four descriptive texts of a bank in one modal form. The constructor builds the fields,
 * and EditBankInfo copies the texts in, runs the dialog and copies them back after OK. The
 * caller's struct is written in that last step alone, so any other way out leaves it as it was.
 */
#include "sampler/ui/sound_font_info_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "sampler/sampler_bank.h"
#include "sampler/ui/dialog_buttons.h"

namespace {
// Limit for the three single-line fields; the comments box has none. QLineEdit applies it to
// setText too, so a 70-character name is shown, and returned on OK, as its first 64 characters.
constexpr int kMaxInfoText = 64;
}

TfrmSoundFontInfo::TfrmSoundFontInfo(QWidget* parent) : TQuickForm(parent)
{
    setObjectName("frmSoundFontInfo");
    setWindowTitle("Soundfont Info");
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    const auto edit = [&](const char* caption, const char* name) {
        // Read before the label goes in: adding the label grows the row count, and a second read
        // would put the edit one row below its caption.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setToolTip("Author of the bank");
        e->setMaxLength(kMaxInfoText);
        grid->addWidget(e, row, 1);
        return e;
    };
    edtBankName = edit("Bank Name", "edtBankName");
    edtBankAuthor = edit("Author", "edtBankAuthor");
    edtCopyRight = edit("Copyright", "edtCopyRight");
    main->addWidget(new QLabel("Comments", this));
    moComments = new QPlainTextEdit(this);
    moComments->setObjectName("moComments");
    main->addWidget(moComments, 1);
    smpui::AddDialogButtons(*this, *main, "QuickButton1", "QuickButton2");
}

namespace smpui {

bool EditBankInfo(smp::BankInfoTexts& texts, QWidget* parent)
{
    TfrmSoundFontInfo dialog(parent);
    dialog.edtBankName->setText(QString::fromStdString(texts.BankName));
    dialog.edtBankAuthor->setText(QString::fromStdString(texts.Author));
    dialog.edtCopyRight->setText(QString::fromStdString(texts.Copyright));
    dialog.moComments->setPlainText(QString::fromStdString(texts.Comment));
    if (dialog.ShowModal() != mrOk) return false;
    texts.BankName = dialog.edtBankName->text().toStdString();
    texts.Author = dialog.edtBankAuthor->text().toStdString();
    texts.Copyright = dialog.edtCopyRight->text().toStdString();
    texts.Comment = dialog.moComments->toPlainText().toStdString();
    return true;
}

} // namespace smpui
