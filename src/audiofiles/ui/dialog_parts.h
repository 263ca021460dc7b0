#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QtWidgets/QBoxLayout>

#include "audiofiles/audio_format.h"

class QWidget;
class QFormLayout;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickLabel;
class TQuickForm;
class TQuickTrackBar;

// Small builders shared by the audio-file dialogs, which are laid out in code.
namespace files {

TQuickComboBox* MakeCombo(QWidget* parent, const char* name, const std::vector<std::string>& items);
TQuickCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption);
TQuickLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption);
TQuickTrackBar* MakeTrackBar(QWidget* parent, const char* name, int32_t max, int32_t position);

// Selects the entry with this text; none (-1) when it is not listed.
bool SelectText(TQuickComboBox* box, const std::string& text);
std::string Text(const TQuickComboBox* box);
// The number the box shows, or def when it shows none.
int32_t NumberOf(const TQuickComboBox* box, int32_t def);

// "&Ok" (OK result left to the handler), "&Cancel" (Cancel) and, with a help context, "&Help".
struct ButtonRow {
    TQuickButtonX* Ok = nullptr;
    TQuickButtonX* Cancel = nullptr;
    TQuickButtonX* Help = nullptr;
};
ButtonRow AddButtonRow(TQuickForm* form, QBoxLayout* layout, int32_t helpContext, bool withCancel = true);

// The same row, kept in the form's btnOk, btnCancel and btnHelp.
template <class Form> void AddFormButtons(Form* form, QBoxLayout* layout, int32_t helpContext)
{
    const ButtonRow row = AddButtonRow(form, layout, helpContext);
    form->btnOk = row.Ok;
    form->btnCancel = row.Cancel;
    form->btnHelp = row.Help;
}

// The rate texts of the format dialogs.
std::vector<std::string> SampleRateTexts();
std::vector<std::string> NumberTexts(const std::vector<int32_t>& numbers);

// The four version labels of an encoder dialog.
void AddVersionLabels(QWidget* parent, QBoxLayout* layout, const EncoderVersion& version, TQuickLabel*& dll,
                      TQuickLabel*& ver, TQuickLabel*& date, TQuickLabel*& home);

} // namespace files
