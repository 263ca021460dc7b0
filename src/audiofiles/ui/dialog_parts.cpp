/*
 * Builds the standard controls of the dialogs here and moves text and numbers in and out of combo
 * boxes. Each maker creates a control under the given parent, which owns it in the Qt manner, and
 * sets an object name by which it can be found. Lists are filled from text vectors, then
 * SelectText chooses an entry, and Text or NumberOf reads it back.
 */
#include "audiofiles/ui/dialog_parts.h"

#include <QtWidgets/QHBoxLayout>

#include "foundation/help_topics.h"
#include "foundation/wave_format.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace files {

namespace {
constexpr int32_t kButtonWidth = 80;
}

TQuickComboBox* MakeCombo(QWidget* parent, const char* name, const std::vector<std::string>& items)
{
    auto* box = new TQuickComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const std::string& item : items)
        box->addItem(QString::fromStdString(item));
    // Qt selects the first item added to an empty combo box. This clears it, so nothing is chosen
    // until the caller does so.
    box->setCurrentIndex(-1);
    return box;
}

TQuickCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new TQuickCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The caption is read as Latin-1, unlike combo items and labels, which take UTF-8.
    box->setText(QString::fromLatin1(caption));
    return box;
}

TQuickLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption)
{
    auto* label = new TQuickLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetCaption(caption);
    // The minimum size comes from this first caption with a small margin; a longer text set later
    // does not widen it.
    label->setMinimumHeight(label->fontMetrics().height() + 4);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromStdString(caption)) + 8);
    return label;
}

TQuickTrackBar* MakeTrackBar(QWidget* parent, const char* name, int32_t max, int32_t position)
{
    auto* bar = new TQuickTrackBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setOrientation(Qt::Horizontal);
    // The range comes before the position, because a Qt slider clips a value to the range it has
    // at that moment.
    bar->setRange(0, max);
    bar->setValue(position);
    return bar;
}

// Only an exact match counts. If there is none, the index is -1, which clears the earlier
// selection, and the result is false.
bool SelectText(TQuickComboBox* box, const std::string& text)
{
    const int index = box->findText(QString::fromStdString(text), Qt::MatchExactly);
    box->setCurrentIndex(index);
    return index >= 0;
}

std::string Text(const TQuickComboBox* box) { return box->currentText().toStdString(); }

// The whole text must be a number apart from blanks around it: " 128 " gives 128, while "128 k" or
// an empty box gives def.
int32_t NumberOf(const TQuickComboBox* box, int32_t def)
{
    bool ok = false;
    const int32_t n = box->currentText().trimmed().toInt(&ok);
    return ok ? n : def;
}

ButtonRow AddButtonRow(TQuickForm* form, QBoxLayout* layout, int32_t helpContext, bool withCancel)
{
    ButtonRow row;
    auto* buttons = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the right edge.
    buttons->addStretch();
    row.Ok = kit::MakeQuickButtonX(form, "btnOk", "&Ok", kButtonWidth);
    row.Ok->SetDefault(true);
    buttons->addWidget(row.Ok);
    if (withCancel) {
        row.Cancel = kit::MakeQuickButtonX(form, "btnCancel", "&Cancel", kButtonWidth);
        row.Cancel->SetCancel(true);
        // Cancel carries its modal result from the start, while Ok gets none here and is left to
        // the caller.
        row.Cancel->SetModalResult(mrCancel);
        buttons->addWidget(row.Cancel);
    }
    // A negative context means no help button; 0 still makes one. The handler copies the number,
    // as it runs long after this function has returned.
    if (helpContext >= 0) {
        row.Help = kit::MakeQuickButtonX(form, "btnHelp", "&Help", kButtonWidth);
        row.Help->OnClick = [helpContext](kit::QuickButtonBase&) {
            ApplicationHelpCommand(kHelpCommandContext, helpContext);
        };
        buttons->addWidget(row.Help);
    }
    layout->addLayout(buttons);
    return row;
}

std::vector<std::string> SampleRateTexts()
{
    std::vector<std::string> rates;
    FillSampleRateList(rates);
    return rates;
}

// Writes plain decimal digits, which NumberOf can read back from a combo box.
std::vector<std::string> NumberTexts(const std::vector<int32_t>& numbers)
{
    std::vector<std::string> texts;
    for (int32_t n : numbers)
        texts.push_back(std::to_string(n));
    return texts;
}

// Hands the four labels back through the reference arguments and adds them to the layout in the
// order shown. Numbers are not padded, so day 5, month 3 of 2001 reads "5-3/2001".
void AddVersionLabels(QWidget* parent, QBoxLayout* layout, const EncoderVersion& v, TQuickLabel*& dll,
                      TQuickLabel*& ver, TQuickLabel*& date, TQuickLabel*& home)
{
    dll = MakeLabel(parent, "lblDllVersion",
                    "Library Version : " + std::to_string(v.DllMajor) + "." + std::to_string(v.DllMinor));
    ver = MakeLabel(parent, "lblVersion", "Version : " + std::to_string(v.Major) + "." + std::to_string(v.Minor));
    date = MakeLabel(parent, "lblDate",
                     "Date : " + std::to_string(v.Day) + "-" + std::to_string(v.Month) + "/" + std::to_string(v.Year));
    home = MakeLabel(parent, "lblHomepage", "Homepage : " + v.HomePage);
    for (TQuickLabel* label : {dll, ver, date, home})
        layout->addWidget(label);
}

} // namespace files
