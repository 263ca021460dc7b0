/*
 * Asks for a single value in a small modal form that holds both a text field and a number field.
 * BankNumberDialog sets the form up for numbers by choosing the mode, hiding the text field and
 * starting the number field at the given value, then rounds what was entered. The Ok button goes
 * through Accept, which checks the text field in text mode.
 */
#include "seqtools/ui/value_dialog.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <memory>

#include "foundation/file_utils.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/dialog_parts.h"
#include "widgets/ui/audio_edit.h"

namespace {
constexpr int32_t kHelpValue = 1064;
// The largest 14-bit number, 127 * 128 + 127, so the range from 0 holds 16384 banks.
constexpr int32_t kMaxBankNumber = 16383;
} // namespace

TAForm_GetValue::TAForm_GetValue(QWidget* parent) : TQuickForm(parent)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    layout->addWidget(Label1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    layout->addWidget(Edit1);
    AudioEdit1 = new TAudioEdit(this);
    AudioEdit1->setObjectName("AudioEdit1");
    AudioEdit1->SetMinValue(0);
    AudioEdit1->SetMaxValue(kMaxBankNumber);
    layout->addWidget(AudioEdit1);
    tools::AddDialogButtons(this, layout, kHelpValue, [this] { Accept(); });
}

void TAForm_GetValue::Accept()
{
    if (ValueMode == kTextMode && fnd::TrimBlanks(plat::qt::FromQString(Edit1->text())).empty()) {
        ShowErrorMessage("Not a valid string value here ...");
        return;
    }
    if (ValueMode <= 3) SetModalResult(mrOk);
}

// Enter anywhere in the dialog closes it with Ok, whatever the mode.
void TAForm_GetValue::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SetModalResult(mrOk);
        return;
    }
    TQuickForm::keyPressEvent(event);
}

namespace tools {

bool BankNumberDialog(const std::string& caption, int32_t value, int32_t& result)
{
    auto form = std::make_unique<TAForm_GetValue>();
    form->setWindowTitle(plat::qt::ToQString(caption));
    form->ValueMode = TAForm_GetValue::kNumberMode;
    form->Edit1->hide();
    form->AudioEdit1->SetAudioEditKind(aekPatchBank);
    form->AudioEdit1->SetValue(value);
    form->AudioEdit1->raise();
    form->AudioEdit1->FocusEdit();
    if (form->ShowModal() != mrOk) {
        // Cancel still fills result with the starting value, so the caller may use it without
        // checking the return.
        result = value;
        return false;
    }
    // Rounds to the nearest whole number, where a plain cast would turn 4.9999 into 4.
    result = int32_t(std::lround(form->AudioEdit1->Value()));
    return true;
}

} // namespace tools
