#pragma once

#include <array>

#include "widgets/ui/kit_form.h"

class QTabWidget;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickGroupBox;
class TQuickLabel;
class TQuickPanel;

// The wave editor's options: which audio types the desktop opens with it.
class TfrmSylphOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmSylphOptions(QWidget* parent = nullptr);

    // The boxes from and to FERROLYNFILES of the global settings.
    void LoadChecks();
    void SaveChecks();

    void btnOkClick();
    void btnCancelClick();
    void btnUpdateClick();

    TQuickPanel* pnlButtons;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    QTabWidget* Notebook;
    TQuickGroupBox* grpShell;
    // WAV, MP3, OGG, AIFF, AU, other formats.
    std::array<TQuickCheckBox*, 6> cbAssociate;
    TQuickLabel* lblNote;
    TQuickButtonX* btnUpdate;
};

// The wave editor's About window.
class TAForm_AboutEditor : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_AboutEditor(QWidget* parent = nullptr);

    TQuickLabel* lblProduct;
    TQuickGroupBox* grpCredits;
    TQuickButtonX* btnOk;
};

namespace files {

// Lets the wave options show these two windows.
void InstallWaveOptionsDialogs();

} // namespace files
