/*
 * Builds a colour settings form from the control table of ThemeEditModel and keeps the widgets and
 * the model in step. BuildGroups makes one input per table entry, and the entry's index is the key
 * shared by controls_, shown_ and the model. Load fills the lists and then the values; after that
 * a user's change runs through ControlChanged to Apply, which reads the widgets into the model,
 * applies it and refreshes the labels. While code fills the widgets, updating_ is above zero and
 * their change signals are ignored. Load has to run after construction, as the constructor leaves
 * values and presets empty.
 */
#include "views/ui/seq_colours_dialog.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include "widgets/ui/colour_combos.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/shade_list.h"

namespace {

using Kind = views::ThemeControlKind;

constexpr int kTopPanelHeight = 60;

// A gradient bar reports the release of the mouse, after which the dialog applies; dragging
// changes nothing yet.
class AmountBar : public TQuickTrackBar {
public:
    using TQuickTrackBar::TQuickTrackBar;
    std::function<void()> OnReleased;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class finishes the release first, so the handler reads the slider's final
        // value.
        TQuickTrackBar::mouseReleaseEvent(event);
        if (OnReleased) OnReleased();
    }
};

QString AmountLabelName(const views::ThemeControl& c)
{
    // The label takes the name in ShownIn if there is one, otherwise "lbl" and the control's name,
    // so a control named "X" gets "lblX".
    return c.ShownIn ? QString::fromLatin1(c.ShownIn) : QStringLiteral("lbl%1").arg(QString::fromLatin1(c.Name));
}

} // namespace

TfrmSeqColors::TfrmSeqColors(song::TSeqTheme& theme, QWidget* parent) : TQuickForm(parent), model_(theme)
{
    setObjectName(QStringLiteral("frmSeqColors"));
    setWindowTitle(QStringLiteral("Sequencer Colors"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(kTopPanelHeight);
    auto* topRows = new QVBoxLayout(top);
    cmbxPreset = new TQuickComboBox(top);
    cmbxPreset->setObjectName(QStringLiteral("cmbxPreset"));
    // The editable text doubles as the preset name that Save As and Delete work on, so a new name
    // can be typed here.
    cmbxPreset->setEditable(true);
    connect(cmbxPreset, &QComboBox::activated, this, [this](int index) {
        if (updating_ > 0) return;
        model_.LoadPreset(cmbxPreset->itemText(index).toStdString());
        LoadControls();
    });
    topRows->addWidget(cmbxPreset);
    auto* buttons = new QHBoxLayout;
    topRows->addLayout(buttons);
    kit::MakeQuickButton(top, "btnDefaults", "Defaults", buttons)->OnClick = [this](auto&) {
        model_.Defaults();
        LoadControls();
    };
    kit::MakeQuickButton(top, "btnSaveAs", "Save As...", buttons)->OnClick = [this](auto&) {
        // An empty result from SaveAs leaves the list and the typed name as they are; otherwise
        // the refresh rebuilds the list and clears the text.
        if (!model_.SaveAs(cmbxPreset->currentText().toStdString()).empty()) RefreshPresets();
    };
    kit::MakeQuickButton(top, "btnDelete", "Delete", buttons)->OnClick = [this](auto&) {
        model_.DeletePreset(cmbxPreset->currentText().toStdString());
        RefreshPresets();
    };
    kit::MakeQuickButton(top, "btnBrightnessAdd", "Brightness+", buttons)->OnClick = [this](auto&) {
        // The flag chooses between adding (false) and multiplying (true). The controls are
        // reloaded only if the model returns true.
        if (model_.AdjustBrightness(false)) LoadControls();
    };
    kit::MakeQuickButton(top, "btnBrightnessMultiply", "Brightness*", buttons)->OnClick = [this](auto&) {
        if (model_.AdjustBrightness(true)) LoadControls();
    };
    layout->addWidget(top);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    auto* box = new QWidget(scroll);
    BuildGroups(box);
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);

    // primaryScreen returns null when there is no screen, and the form then keeps its default
    // place.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSeqColors::~TfrmSeqColors() = default;

void TfrmSeqColors::BuildGroups(QWidget* box)
{
    auto* groups = new QVBoxLayout(box);
    const auto& table = views::ThemeEditModel::Controls();
    // Both lists run parallel to the table. An entry in shown_ stays null unless the control has a
    // separate text, which holds for amounts and fonts.
    controls_.assign(table.size(), nullptr);
    shown_.assign(table.size(), nullptr);
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    int row = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const views::ThemeControl& c = table[i];
        // A new box starts whenever the group title differs from the previous entry's, so entries
        // of one group must be adjacent in the table: A, A, B, A would give three boxes.
        if (!group || group->title() != QString::fromLatin1(c.Group)) {
            group = new QGroupBox(QString::fromLatin1(c.Group), box);
            grid = new QGridLayout(group);
            grid->setVerticalSpacing(2);
            groups->addWidget(group);
            row = 0;
        }
        // A copy for the font button's handler, which runs long after the loop and must keep its
        // own index.
        const int32_t index = int32_t(i);
        auto label = [&] {
            auto* l = new TQuickLabel(group);
            l->SetCaption(c.Caption);
            grid->addWidget(l, row, 0);
        };
        QWidget* w = nullptr;
        switch (c.Kind) {
        case Kind::Colour: {
            label();
            auto* combo = new TQVColorCombo(group);
            combo->SetMode(cmDefault);
            combo->OnChange = [this](TSelectColorComboBox&) { ControlChanged(); };
            grid->addWidget(combo, row, 1, 1, 2);
            w = combo;
            break;
        }
        case Kind::Check:
        case Kind::InverseCheck: {
            auto* check = new TQuickCheckBox(group);
            check->setText(QString::fromLatin1(c.Caption));
            // clicked fires for the user's action but not for setChecked, so loading values does
            // not come back through this handler.
            connect(check, &QCheckBox::clicked, this, [this] { ControlChanged(); });
            grid->addWidget(check, row, 0, 1, 3);
            w = check;
            break;
        }
        case Kind::Amount: {
            label();
            auto* bar = new AmountBar(group);
            bar->setOrientation(Qt::Horizontal);
            bar->setRange(-views::kAmountLimit, views::kAmountLimit);
            // Applies once at the end of a drag; the number beside the bar therefore also changes
            // on release, through RefreshLabels.
            bar->OnReleased = [this] { ControlChanged(); };
            auto* value = new TQuickLabel(group);
            value->setObjectName(AmountLabelName(c));
            value->setMinimumWidth(30);
            grid->addWidget(bar, row, 1);
            grid->addWidget(value, row, 2);
            shown_[i] = value;
            w = bar;
            break;
        }
        case Kind::BorderWidth:
        case Kind::BorderOption:
        case Kind::RasterOp: {
            label();
            auto* list = new TQuickComboBox(group);
            if (c.Kind == Kind::BorderWidth)
                for (int n = 0; n < views::kBorderWidthCount; ++n)
                    list->addItem(QString::number(n));
            // Connected after the widths are added, because the first item put into an empty combo
            // box moves its index from -1 to 0 and would trigger an apply while controls_ still
            // has null entries.
            connect(list, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
            grid->addWidget(list, row, 1, 1, 2);
            w = list;
            break;
        }
        case Kind::Font: {
            label();
            auto* name = new TQuickEdit(group);
            name->setObjectName(QString::fromLatin1(c.ShownIn));
            name->setReadOnly(true);
            auto* button = new TQuickButton(group);
            button->SetCaption("...");
            button->OnClick = [this, index](auto&) { ChooseFont(index); };
            grid->addWidget(name, row, 1);
            grid->addWidget(button, row, 2);
            shown_[i] = name;
            // The button is the registered control, while the read-only edit beside it goes into
            // shown_ for the font's name.
            w = button;
            break;
        }
        }
        // Each kind has to set w in the switch; a new kind without a case would arrive here with a
        // null pointer.
        w->setObjectName(QString::fromLatin1(c.Name));
        controls_[i] = w;
        ++row;
    }
    groups->addStretch(1);
}

void TfrmSeqColors::Load()
{
    // Clearing and refilling a list changes its index and signals it. The raised counter keeps
    // those signals from writing half-filled controls into the model.
    ++updating_;
    const auto& table = views::ThemeEditModel::Controls();
    for (size_t i = 0; i < table.size(); ++i) {
        auto* list = qobject_cast<QComboBox*>(controls_[i]);
        if (!list) continue;
        if (table[i].Kind == Kind::RasterOp) {
            list->clear();
            for (const char* item : views::kRasterOpItems)
                list->addItem(QString::fromLatin1(item));
            list->setCurrentIndex(0);
        } else if (table[i].Kind == Kind::BorderOption) {
            FillShadeList(*list);
        }
    }
    --updating_;
    // Comes after the lists are filled, since an index can be selected only if its item exists.
    LoadControls();
    RefreshPresets();
}

void TfrmSeqColors::ShowValue(int32_t control)
{
    const int32_t v = model_.Value(control);
    QWidget* w = controls_[size_t(control)];
    // The casts rely on BuildGroups having made the matching widget for each kind, so both
    // switches and the one in ReadControls must change together.
    switch (views::ThemeEditModel::Controls()[size_t(control)].Kind) {
    case Kind::Colour:
        static_cast<TQVColorCombo*>(w)->SetColor(TColor(v));
        break;
    case Kind::Check:
    case Kind::InverseCheck:
        static_cast<QCheckBox*>(w)->setChecked(v != 0);
        break;
    case Kind::Amount:
        static_cast<QSlider*>(w)->setValue(v);
        break;
    case Kind::BorderWidth:
    case Kind::BorderOption:
    case Kind::RasterOp:
        static_cast<QComboBox*>(w)->setCurrentIndex(v);
        break;
    // A font has no value to set here; RefreshLabels shows its name.
    case Kind::Font:
        break;
    }
}

void TfrmSeqColors::LoadControls()
{
    // Setting one control may signal a change. Applying at that point would read the controls not
    // yet filled and overwrite the model's values with old ones.
    ++updating_;
    model_.LoadControls();
    for (size_t i = 0; i < controls_.size(); ++i)
        ShowValue(int32_t(i));
    RefreshLabels();
    --updating_;
}

void TfrmSeqColors::ReadControls()
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        QWidget* w = controls_[i];
        int32_t v = 0;
        switch (views::ThemeEditModel::Controls()[i].Kind) {
        case Kind::Colour:
            v = int32_t(static_cast<TQVColorCombo*>(w)->GetColor());
            break;
        case Kind::Check:
        case Kind::InverseCheck:
            // Both kinds of check box pass on the state as displayed; no inversion happens here or
            // in ShowValue, so the model's value for an inverse check is the displayed one.
            v = static_cast<QCheckBox*>(w)->isChecked();
            break;
        case Kind::Amount:
            v = static_cast<QSlider*>(w)->value();
            break;
        case Kind::BorderWidth:
        case Kind::BorderOption:
        case Kind::RasterOp:
            // A list without a selection has index -1, which is stored as 0.
            v = std::max(0, static_cast<QComboBox*>(w)->currentIndex());
            break;
        case Kind::Font:
            // The font stays as the model holds it, since ChooseFont changes it there directly.
            continue;
        }
        model_.SetValue(int32_t(i), v);
    }
}

void TfrmSeqColors::Apply()
{
    // The order matters: the model needs the widgets' values before it applies them, and the
    // labels show what the model holds afterwards.
    ReadControls();
    model_.Apply();
    RefreshLabels();
}

void TfrmSeqColors::ControlChanged()
{
    if (updating_ == 0) Apply();
}

void TfrmSeqColors::RefreshLabels()
{
    const auto& table = views::ThemeEditModel::Controls();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].Kind == Kind::Amount)
            static_cast<TQuickLabel*>(shown_[i])->SetCaption(std::to_string(model_.Value(int32_t(i))));
        else if (table[i].Kind == Kind::Font)
            static_cast<TQuickEdit*>(shown_[i])->setText(QString::fromStdString(model_.Font(int32_t(i)).Name));
    }
}

void TfrmSeqColors::RefreshPresets()
{
    // Guards the preset handler while the list is rebuilt.
    ++updating_;
    cmbxPreset->clear();
    for (const std::string& name : model_.PresetNames())
        cmbxPreset->addItem(QString::fromStdString(name));
    // Adding items can select the first one, so index and text are cleared and no preset looks
    // chosen after a refresh.
    cmbxPreset->setCurrentIndex(-1);
    cmbxPreset->setEditText({});
    --updating_;
}

void TfrmSeqColors::ChooseFont(int32_t control)
{
    // Stores the other controls' current values in the model before the font is chosen.
    ReadControls();
    model_.ChooseFont(control, [this](FontSpec& font) {
        QFontDialog dialog(kit::ToDialogFont(font), this);
        dialog.setObjectName(QStringLiteral("FontDialog1"));
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        // On cancel the callback returns before TakeDialogFont, so the font passed in stays
        // unchanged.
        if (dialog.exec() != QDialog::Accepted) return false;
        kit::TakeDialogFont(dialog.selectedFont(), font);
        return true;
    });
    RefreshLabels();
}

QWidget* TfrmSeqColors::Control(const char* name) const
{
    const int32_t i = views::ThemeEditModel::IndexOf(name);
    // An unknown name gives null. For a font the result is its "..." button, not the edit that
    // shows the name.
    return i < 0 ? nullptr : controls_[size_t(i)];
}

void views::ui::FollowTheme(song::TSeqTheme& theme)
{
    // The handler captures nothing, so it does not depend on a dialog being open. Assigning it
    // replaces an earlier OnApply handler of this theme.
    theme.OnApply = [] {
        RefreshQuickControls();
        // The shared control look is refreshed first; update only queues a repaint, so the windows
        // draw later with the new settings.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->update();
    };
}
