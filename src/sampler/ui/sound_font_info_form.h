#pragma once

// "Soundfont Info": a bank's name, author, copyright and comments, edited together.

#include "widgets/ui/kit_form.h"

class QLineEdit;
class QPlainTextEdit;
class TSamplerBank;

class TfrmSoundFontInfo : public TQuickForm {
public:
    explicit TfrmSoundFontInfo(QWidget* parent = nullptr);

    QLineEdit* edtBankName;
    QLineEdit* edtBankAuthor;
    QLineEdit* edtCopyRight;
    QPlainTextEdit* moComments;
};

namespace smpui {
// Shows the bank's texts modally; on OK takes them back, marks the bank modified and answers
// true. Cancel changes nothing.
bool EditBankInfo(TSamplerBank& bank, QWidget* parent);
} // namespace smpui
