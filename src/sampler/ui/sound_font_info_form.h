#pragma once

// "Soundfont Info": a bank's name, author, copyright and comments, edited together.

#include "sampler/sampler_hooks.h"
#include "widgets/ui/kit_form.h"

class QLineEdit;
class QPlainTextEdit;

class TfrmSoundFontInfo : public TQuickForm {
public:
    explicit TfrmSoundFontInfo(QWidget* parent = nullptr);

    QLineEdit* edtBankName;
    QLineEdit* edtBankAuthor;
    QLineEdit* edtCopyRight;
    QPlainTextEdit* moComments;
};

namespace smpui {
// Shows the texts modally; on OK takes them back and answers true. Cancel changes nothing.
bool EditBankInfo(smp::BankInfoTexts& texts, QWidget* parent);
} // namespace smpui
