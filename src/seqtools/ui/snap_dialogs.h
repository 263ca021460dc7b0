#pragma once

#include <cstdint>

#include "widgets/ui/kit_form.h"

class QListWidget;
class QSpinBox;

// "Snap To...": a resolution in ticks picked from note values. With the arrangement's list
// ("Nearest Bar", "Nearest Beat", "---" first) the first two answer the snap codes -1 and -2.
class TAForm_Snap : public TQuickForm {
    Q_OBJECT
public:
    TAForm_Snap(int32_t tpqn, bool arrangementList = false, QWidget* parent = nullptr);

    int32_t Tpqn;
    QSpinBox* SpinEdit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    // The answer after Ok: the spin edit's value, or a nearest bar/beat code.
    int32_t Result() const { return result_; }
    void SetValue(int32_t value);

private:
    void ChooseRow(int32_t row);
    void Accept();
    bool arrangement_;
    int32_t result_ = 0;
    int32_t code_ = 0; // a nearest bar/beat choice not yet overridden
};

class TfrmSeqSnap : public TAForm_Snap {
    Q_OBJECT
public:
    explicit TfrmSeqSnap(int32_t tpqn, QWidget* parent = nullptr) : TAForm_Snap(tpqn, true, parent) {}
};
