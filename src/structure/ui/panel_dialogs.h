#pragma once

// The panel's two dialogs: "Save Panel Preset..." and the "Plugin Parameters List".

#include <string>

#include "structure/control_order_list.h"
#include "structure/design_presets.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TfrmSavePanelPreset : public KitForm {
    Q_OBJECT
public:
    TfrmSavePanelPreset(const sct::TSPXPresets& Presets, const std::string& Name, int32_t Index);

    void FillIndexList();
    std::string PresetName() const;
    bool SaveAsNew() const;
    int32_t ChosenIndex() const;

private:
    void UpdateLayout();
    const sct::TSPXPresets& FPresets;
    int32_t FIndex;
    int FFilling = 0;
    QLineEdit* FName;
    QCheckBox* FSaveNew;
    QComboBox* FToIndex;
    QLabel* FToIndexLabel;
};

class TfrmControlOrders : public KitForm {
    Q_OBJECT
public:
    explicit TfrmControlOrders(TSPList& Level);
    sct::ControlOrderList& Model() { return FModel; }
    void FillList();
    void Move(int32_t D);

private:
    sct::ControlOrderList FModel;
    QListWidget* FList;
};

namespace sct {
// Fills the designer's table with these two dialogs.
void InstallPanelDialogs();
} // namespace sct
