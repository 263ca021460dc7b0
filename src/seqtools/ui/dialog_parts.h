#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QComboBox;
class QWidget;
class TQuickButtonX;
class TQuickForm;

namespace tools {

// "&Ok" (runs onOk, which decides whether the form closes), "&Cancel" (closes with Cancel)
// and "&Help" (the help context), in a row at the bottom of the layout.
struct DialogButtons {
    TQuickButtonX* Ok = nullptr;
    TQuickButtonX* Cancel = nullptr;
    TQuickButtonX* Help = nullptr;
};
DialogButtons AddDialogButtons(TQuickForm* form, QBoxLayout* layout, int32_t helpContext, std::function<void()> onOk,
                               const char* okCaption = "&Ok", const char* cancelCaption = "&Cancel",
                               const char* helpCaption = "&Help");

// A presets combo box that keeps the names sorted; its text is the name typed or chosen.
QComboBox* MakePresetCombo(QWidget* parent, const char* name);
void FillPresetCombo(QComboBox* box, const std::vector<std::string>& names);
std::string ComboText(const QComboBox* box);

} // namespace tools
