#pragma once

// "Key Record MIDI Control Keys": the two MIDI keys that move step recording forwards and back,
// learned by pressing them while a button is held, stored with "&Ok".

#include "widgets/ui/kit_form.h"

class QPushButton;
class QSpinBox;

class TfrmKeyRecordMIDIKeys : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmKeyRecordMIDIKeys(QWidget* parent = nullptr);
    ~TfrmKeyRecordMIDIKeys() override;

    // Shows the process-wide keys in the edits.
    void ShowKeys();

    QSpinBox* aeForwardKey = nullptr;
    QSpinBox* aeBackwardKey = nullptr;
    QPushButton* QuickButton1 = nullptr; // "&Ok"
    QPushButton* QuickButton2 = nullptr; // "&Cancel"
    QPushButton* QuickButton3 = nullptr; // learn forward
    QPushButton* QuickButton4 = nullptr; // learn backward
};
