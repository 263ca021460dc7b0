#pragma once

#include <cstdint>

#include "widgets/ui/kit_form.h"

class TQuickComboBox;

// "Keyboard Settings": what the keyboard window's first strip and the pad's axes send, stored
// in the KBDX settings as each box changes.
class TfrmKeyboardSettings : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmKeyboardSettings(QWidget* parent = nullptr);
    ~TfrmKeyboardSettings() override;

    void LoadSettings();
    void Defaults();
    void Ok();

    TQuickComboBox *cbUtilCCType, *cbUtilCCNumb, *cbXCCType, *cbXCCnumb, *cbYCCType, *cbYCCNumb;

private:
    void LoadGroup(int32_t Group);
    void TypeChanged(int32_t Group);
    TQuickComboBox* TypeBox(int32_t Group) const;
    TQuickComboBox* NumberBox(int32_t Group) const;
    int32_t updating_ = 0;
};
