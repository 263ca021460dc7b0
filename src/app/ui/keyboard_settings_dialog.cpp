/*
 * Edits three controller assignments, each a message type plus a number, kept in the KBDX
 * settings. A change of type is stored at once and rebuilds the number list through LoadGroup,
 * while a number picked by hand is stored by Ok. The group index 0 to 2 ties together kGroups,
 * TypeBox and NumberBox, so their orders must agree. The updating_ counter keeps programmatic
 * changes of the type boxes from being handled as user input.
 */
#include "app/ui/keyboard_settings_dialog.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include "app/keyboard_controller.h"
#include "foundation/settings.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {

struct GroupKeys {
    const char* Caption;
    const char* TypeKey;
    const char* NumberKey;
    int32_t DefaultNumber;
};
constexpr GroupKeys kGroups[3] = {
    {"Util CC", "UTILCCTYPE", "UTILCCNUMB", 1}, {"X CC", "XCCTYPE", "XCCNUMB", 10}, {"Y CC", "YCCTYPE", "YCCNUMB", 7}};
constexpr int32_t kParameterNumbers = 16384;

// The number list of a type, rebuilt only when its count differs.
void FillNumbers(TQuickComboBox& box, int32_t type)
{
    // The count also identifies the list: 128 controllers, 16384 plain numbers shared by RPN and
    // NRPN, or the single "0 - N/A" entry. Switching from RPN to NRPN therefore keeps the long
    // list instead of building it again.
    const int32_t count = type == 1 || type == 2 ? kParameterNumbers : type == 3 ? 1 : 128;
    if (box.count() == count) return;
    QStringList items;
    items.reserve(count);
    for (int32_t n = 0; n < count; ++n) {
        if (type == 3)
            items << QStringLiteral("0 - N/A");
        else if (type == 0)
            items << QString::fromStdString(std::to_string(n) + " - " + app::ControllerCaption(n));
        else
            items << QString::number(n);
    }
    box.clear();
    box.addItems(items);
}

} // namespace

TfrmKeyboardSettings::TfrmKeyboardSettings(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmKeyboardSettings"));
    setWindowTitle(QStringLiteral("Keyboard Settings"));
    auto* layout = new QVBoxLayout(this);
    TQuickComboBox* boxes[3][2];
    const char* names[3][2] = {
        {"cbUtilCCType", "cbUtilCCNumb"}, {"cbXCCType", "cbXCCnumb"}, {"cbYCCType", "cbYCCNumb"}};
    for (int32_t g = 0; g < 3; ++g) {
        auto* group = new QGroupBox(QString::fromLatin1(kGroups[g].Caption), this);
        auto* grid = new QGridLayout(group);
        auto* typeLabel = new TQuickLabel(group);
        typeLabel->SetCaption("Type");
        auto* numberLabel = new TQuickLabel(group);
        numberLabel->SetCaption("Number");
        for (int32_t k = 0; k < 2; ++k) {
            boxes[g][k] = new TQuickComboBox(group);
            boxes[g][k]->setObjectName(QString::fromLatin1(names[g][k]));
        }
        boxes[g][0]->addItems(
            {QStringLiteral("Controller"), QStringLiteral("RPN"), QStringLiteral("NRPN"), QStringLiteral("ChanAft")});
        grid->addWidget(typeLabel, 0, 0);
        grid->addWidget(boxes[g][0], 0, 1);
        grid->addWidget(numberLabel, 1, 0);
        grid->addWidget(boxes[g][1], 1, 1);
        layout->addWidget(group);
        // Connected after addItems on purpose: the first item added to an empty box becomes
        // current and emits this signal, and TypeChanged would then use the box members before
        // they are assigned below.
        connect(boxes[g][0], &QComboBox::currentIndexChanged, this, [this, g](int) { TypeChanged(g); });
    }
    cbUtilCCType = boxes[0][0];
    cbUtilCCNumb = boxes[0][1];
    cbXCCType = boxes[1][0];
    cbXCCnumb = boxes[1][1];
    cbYCCType = boxes[2][0];
    cbYCCNumb = boxes[2][1];
    kit::MakeQuickButton(this, "btnDefaults", "Defaults", layout)->OnClick = [this](auto&) { Defaults(); };
    kit::MakeQuickButton(this, "btnOk", "&Ok", layout)->OnClick = [this](auto&) { Ok(); };
    LoadSettings();
}

TfrmKeyboardSettings::~TfrmKeyboardSettings() = default;

TQuickComboBox* TfrmKeyboardSettings::TypeBox(int32_t Group) const
{
    return Group == 0 ? cbUtilCCType : Group == 1 ? cbXCCType : cbYCCType;
}

TQuickComboBox* TfrmKeyboardSettings::NumberBox(int32_t Group) const
{
    return Group == 0 ? cbUtilCCNumb : Group == 1 ? cbXCCnumb : cbYCCNumb;
}

// Fits the stored number to the list of the current type and writes the result back. With 300
// stored for RPN, a switch to Controller leaves 128 entries, so 300 is out of range and 0 is both
// shown and stored; switching back to RPN does not bring 300 back.
void TfrmKeyboardSettings::LoadGroup(int32_t Group)
{
    const GroupKeys& keys = kGroups[Group];
    TQuickComboBox& numbers = *NumberBox(Group);
    ++updating_;
    FillNumbers(numbers, TypeBox(Group)->currentIndex());
    int32_t number = IniReadInt("KBDX", keys.NumberKey, keys.DefaultNumber);
    if (number < 0 || number >= numbers.count()) number = 0;
    numbers.setCurrentIndex(number);
    IniWriteInt("KBDX", keys.NumberKey, number);
    --updating_;
}

void TfrmKeyboardSettings::LoadSettings()
{
    // A counter rather than a flag, because LoadGroup raises and lowers it again inside this call.
    ++updating_;
    for (int32_t g = 0; g < 3; ++g) {
        const int32_t type = IniReadInt("KBDX", kGroups[g].TypeKey, 0);
        // A stored type outside 0 to 3 is shown as Controller.
        TypeBox(g)->setCurrentIndex(type >= 0 && type < 4 ? type : 0);
    }
    for (int32_t g = 0; g < 3; ++g)
        LoadGroup(g);
    --updating_;
}

void TfrmKeyboardSettings::TypeChanged(int32_t Group)
{
    if (updating_ > 0) return;
    // The type is stored before LoadGroup, which takes the number from the settings and not from
    // the box.
    IniWriteInt("KBDX", kGroups[Group].TypeKey, TypeBox(Group)->currentIndex());
    LoadGroup(Group);
}

// The defaults go into the settings immediately, without waiting for Ok, and the boxes are then
// reloaded from there.
void TfrmKeyboardSettings::Defaults()
{
    for (const GroupKeys& keys : kGroups) {
        IniWriteInt("KBDX", keys.TypeKey, 0);
        IniWriteInt("KBDX", keys.NumberKey, keys.DefaultNumber);
    }
    LoadSettings();
}

void TfrmKeyboardSettings::Ok()
{
    for (int32_t g = 0; g < 3; ++g) {
        IniWriteInt("KBDX", kGroups[g].TypeKey, TypeBox(g)->currentIndex());
        // Each list starts at 0 without gaps, so the index is the number itself.
        IniWriteInt("KBDX", kGroups[g].NumberKey, NumberBox(g)->currentIndex());
    }
    SetModalResult(mrOk);
}
