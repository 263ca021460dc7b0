#pragma once

// The structure designer's colours dialog: eleven colour pickers, the designer font and the
// switch to the system's colours, each applied to the application at once (live preview)
// and taken back by Cancel. It never writes the configuration file.

#include <array>

#include "foundation/application.h"
#include "spmodules/designer_colours.h"
#include "widgets/ui/kit_form.h"

class QGroupBox;
class TQuickButton;
class TQuickCheckBox;
class TQuickEdit;
class TQVColorCombo;

class TfrmSCDColors : public TQuickForm {
    Q_OBJECT
public:
    TfrmSCDColors(TCustomMirelApplication& Application, QWidget* Parent = nullptr);
    ~TfrmSCDColors() override;

    // Takes the application's scheme as the one Cancel goes back to, and shows it.
    void Prepare();
    void Refill();
    void Refresh();
    // The pickers and the check box into the application, then the settings-changed message.
    void Apply();
    void UseWindowsColorsClicked();
    void ChooseFont();
    void ApplyDefaults(int Preset);
    void Ok();
    void Cancel();
    void Help() {}

    TQVColorCombo& Picker(int Index) const { return *FPickers[size_t(Index)]; }
    bool LivePreview() const { return FLivePreview; }

    QGroupBox* gb1 = nullptr;
    TQuickCheckBox* cbxSCDUseWindowsColors = nullptr;
    TQuickEdit* edtFont = nullptr;

private:
    // Filling order of the pickers: foreground first.
    static constexpr std::array<int, spm::kDesignerColourCount> kFillOrder = {1, 0, 2, 5, 3, 4, 6, 7, 8, 9, 10};

    TCustomMirelApplication& FApplication;
    std::array<TQVColorCombo*, spm::kDesignerColourCount> FPickers{};
    spm::DesignerScheme FSaved;
    bool FLivePreview = false;
};

namespace spm::ui {

// Opens the dialog modally over the active window for the application object.
void ShowDesignerColoursDialog();
// Fills the application's hook that opens the dialog.
void InstallDesignerColoursDialog();

} // namespace spm::ui
