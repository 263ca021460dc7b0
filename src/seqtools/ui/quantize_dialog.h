/*
 * Declares the modal quantize form, whose constructor creates the controls behind the public
 * pointers and whose result is read from Block after Ok.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "seqtools/snap_quantize.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

// "Quantize": the quantize settings with named presets.
class TAForm_Quantize : public TQuickForm {
    Q_OBJECT
public:
    // The block parameter only seeds Model; the member Block is separate and stays
    // value-initialised unless the dialog ends with Ok.
    TAForm_Quantize(int32_t tpqn, const tools::QuantizeBlock& block, QWidget* parent = nullptr);

    tools::QuantizeModel Model;
    QSpinBox* edtQuantizeTo = nullptr;
    QSlider* tbStrength = nullptr;
    QSlider* tbSwing = nullptr;
    QSlider* tbSensitivity = nullptr;
    QLabel* lblStrength = nullptr;
    QLabel* lblSwing = nullptr;
    QLabel* lblSensitivity = nullptr;
    QSpinBox* edtOffset = nullptr;
    QCheckBox* cbStartTimes = nullptr;
    QCheckBox* cbDurations = nullptr;
    QCheckBox* cbLimit = nullptr;
    QComboBox* cbPresets = nullptr;
    // Filled by Ok.
    tools::QuantizeBlock Block{};

    void LoadControls();
    void StoreControls();

private:
    void RefillPresets();
};
