/*
 * Edits the designer's colours and font directly in the application's settings: a picker change
 * stores the whole colour set at once, so Ok has nothing left to store. Prepare must run before
 * the form is shown, because it takes the snapshot that Cancel restores and turns FLivePreview on
 * as its last step. While that flag is off, Apply returns at once, which keeps the form's own
 * filling of the pickers from being stored as a user's change.
 */
#include "spmodules/ui/designer_colours_dialog.h"

#include <memory>

#include <QtWidgets/QApplication>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include "spmodules/module_hooks.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {

constexpr int kClientWidth = 394;
constexpr int kClientHeight = 326;

} // namespace

TfrmSCDColors::TfrmSCDColors(TCustomMirelApplication& Application, QWidget* Parent)
    : TQuickForm(Parent), FApplication(Application)
{
    setObjectName(QStringLiteral("frmSCDColors"));
    setWindowTitle(QStringLiteral("Modulith Colors"));
    setWindowFlag(Qt::Tool);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QHBoxLayout(this);
    gb1 = new QGroupBox(QStringLiteral("Colors"), this);
    gb1->setObjectName(QStringLiteral("gb1"));
    auto* grid = new QGridLayout(gb1);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < spm::kDesignerColourCount; ++i) {
        const spm::DesignerColourRow& row = spm::kDesignerColours[i];
        auto* label = new TQuickLabel(gb1);
        label->SetCaption(row.Label);
        auto* picker = new TQVColorCombo(gb1);
        picker->setObjectName(QString::fromLatin1(row.Picker));
        picker->SetMode(cmDefault);
        picker->OnChange = [this](TSelectColorComboBox&) { Apply(); };
        // A plain pointer: the group box is the Qt parent and deletes the picker. The index is the
        // row in kDesignerColours, and Refill and Apply rely on the same numbering.
        FPickers[size_t(i)] = picker;
        grid->addWidget(label, i, 0);
        // Spans columns 1 and 2, because the font row below puts its edit in one and its button in
        // the other.
        grid->addWidget(picker, i, 1, 1, 2);
    }
    auto* fontLabel = new TQuickLabel(gb1);
    fontLabel->SetCaption("Font");
    edtFont = new TQuickEdit(gb1);
    edtFont->setObjectName(QStringLiteral("edtFont"));
    edtFont->setReadOnly(true);
    TQuickButton* fontButton = kit::MakeQuickButton(gb1, "btnFont", "...");
    fontButton->OnClick = [this](auto&) { ChooseFont(); };
    grid->addWidget(fontLabel, spm::kDesignerColourCount, 0);
    grid->addWidget(edtFont, spm::kDesignerColourCount, 1);
    grid->addWidget(fontButton, spm::kDesignerColourCount, 2);
    layout->addWidget(gb1, 1);

    auto* buttons = new QVBoxLayout;
    kit::MakeQuickButton(this, "btnOk", "&Ok", buttons)->OnClick = [this](auto&) { Ok(); };
    kit::MakeQuickButton(this, "btnCancel", "&Cancel", buttons)->OnClick = [this](auto&) { Cancel(); };
    kit::MakeQuickButton(this, "btnHelp", "&Help", buttons)->OnClick = [this](auto&) { Help(); };
    for (int p = 1; p <= spm::kDesignerPresetCount; ++p) {
        const std::string n = std::to_string(p);
        // The preset number is captured by value, as the loop variable is gone when the button is
        // pressed.
        kit::MakeQuickButton(this, "btnDefaults" + n, "Defaults " + n, buttons)->OnClick = [this, p](auto&) {
            ApplyDefaults(p);
        };
    }
    cbxSCDUseWindowsColors = new TQuickCheckBox(this);
    cbxSCDUseWindowsColors->setObjectName(QStringLiteral("cbxSCDUseWindowsColors"));
    cbxSCDUseWindowsColors->setText(QStringLiteral("Use windows colors"));
    // Qt emits clicked for the user's action but not for setChecked, so Prepare and ApplyDefaults
    // can set the box without running this handler.
    connect(cbxSCDUseWindowsColors, &QCheckBox::clicked, this, [this] { UseWindowsColorsClicked(); });
    buttons->addWidget(cbxSCDUseWindowsColors);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

TfrmSCDColors::~TfrmSCDColors() = default;

void TfrmSCDColors::Prepare()
{
    FSaved = spm::DesignerScheme::Of(FApplication.Settings);
    Refill();
    cbxSCDUseWindowsColors->setChecked(FApplication.Settings.SCDUseWindowsColors);
    // Needed again after Refill's own Refresh, which still saw the check box in its old state.
    Refresh();
    FLivePreview = true;
}

void TfrmSCDColors::Refill()
{
    const TSCDColors colours = spm::StoredDesignerColours(FApplication.Settings);
    for (int i : kFillOrder)
        FPickers[size_t(i)]->SetColor(colours[size_t(i)]);
    Refresh();
}

void TfrmSCDColors::Refresh()
{
    gb1->setEnabled(!cbxSCDUseWindowsColors->isChecked());
    edtFont->setText(QString::fromStdString(FApplication.Settings.SCDFontName));
}

void TfrmSCDColors::Apply()
{
    // Every picker is read below, not just the changed one, so a call during filling would store
    // colours from pickers that are not yet set.
    if (!FLivePreview) return;
    TSCDColors colours{};
    for (int i = 0; i < spm::kDesignerColourCount; ++i)
        colours[size_t(i)] = FPickers[size_t(i)]->GetColor();
    spm::StoreDesignerColours(FApplication.Settings, colours);
    FApplication.SetSCDUseWindowsColors(cbxSCDUseWindowsColors->isChecked());
    spm::SendSettingsChanged();
}

void TfrmSCDColors::UseWindowsColorsClicked()
{
    FApplication.SetSCDUseWindowsColors(cbxSCDUseWindowsColors->isChecked());
    Refresh();
    spm::SendSettingsChanged();
}

void TfrmSCDColors::ChooseFont()
{
    const FontSpec current = spm::DesignerFont(FApplication.Settings);
    QFontDialog fDlg1(kit::ToDialogFont(current), this);
    fDlg1.setObjectName(QStringLiteral("fDlg1"));
    fDlg1.setOption(QFontDialog::DontUseNativeDialog);
    if (fDlg1.exec() != QDialog::Accepted) return;
    // Starts from the current font, so whatever TakeDialogFont leaves alone keeps its value.
    FontSpec chosen = current;
    kit::TakeDialogFont(fDlg1.selectedFont(), chosen);
    spm::SetDesignerFont(FApplication.Settings, chosen);
    Refresh();
}

void TfrmSCDColors::ApplyDefaults(int Preset)
{
    spm::ApplyDesignerPreset(FApplication, Preset);
    // Off while the pickers are filled: a change reported by the first one would make Apply write
    // the old colours of the others over the preset.
    FLivePreview = false;
    // The preset turned the system colours off.
    cbxSCDUseWindowsColors->setChecked(FApplication.Settings.SCDUseWindowsColors);
    // Must follow the check box, whose state Refresh reads at the end of Refill to enable or
    // disable the colour group.
    Refill();
    FLivePreview = true;
    spm::SendSettingsChanged();
}

void TfrmSCDColors::Ok()
{
    // ChooseFont sends no message itself, so a font picked last is announced here.
    spm::SendSettingsChanged();
    SetModalResult(mrOk);
}

void TfrmSCDColors::Cancel()
{
    FSaved.RestoreTo(FApplication.Settings);
    SetModalResult(mrCancel);
}

namespace spm::ui {

void ShowDesignerColoursDialog()
{
    if (!TheApplication) return;
    auto form = std::make_unique<TfrmSCDColors>(*TheApplication, QApplication::activeWindow());
    // Centres the form on its screen's usable area. With an area of 1920 by 1040 at the origin,
    // the centres are (959, 519) and (196, 162), so the form goes to (763, 357).
    if (const QScreen* screen = form->screen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    form->Prepare();
    form->ShowModal();
}

void InstallDesignerColoursDialog() { fnd::Hooks().ShowSCDColorsDialog = &ShowDesignerColoursDialog; }

} // namespace spm::ui
