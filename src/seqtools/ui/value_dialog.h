#pragma once

#include <cstdint>
#include <string>

#include "widgets/ui/kit_form.h"

class QLabel;
class QLineEdit;
class TAudioEdit;

// The value dialog: one text or one number (0..16383) under a caption the caller gives.
class TAForm_GetValue : public TQuickForm {
    Q_OBJECT
public:
    // What the dialog asks for: 1 text, 2 number; 0 and 3 accept like 2, higher never accept.
    enum Mode : int32_t { kTextMode = 1, kNumberMode = 2 };

    explicit TAForm_GetValue(QWidget* parent = nullptr);

    int32_t ValueMode = kNumberMode;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TAudioEdit* AudioEdit1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Accept();
};

namespace tools {

// The value dialog in number mode as a patch-bank number; on Ok the result is the rounded number.
// Otherwise the result is the value passed in.
bool BankNumberDialog(const std::string& caption, int32_t value, int32_t& result);

} // namespace tools
