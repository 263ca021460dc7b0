#pragma once

// Small windows over the environment files and the program: "Environment Tools", "Images"
// (the background picture) and "About".

#include <QtWidgets/QWidget>

#include "seqtools/env_editors.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

class TAForm_Tools : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Tools(QWidget* parent = nullptr);
    // Reads the tools list and shows the first one.
    void Open();

    tools::EnvToolsEditor Editor;
    QComboBox* cbTools = nullptr;
    QLineEdit* edtFileName = nullptr;
    QCheckBox* chkAutoName = nullptr;

private:
    void FillTools(const std::string& select);
};

class TAForm_Images : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Images(QWidget* parent = nullptr);
    void Open();
    void ShowControls();

    tools::ImagesEditor Editor;
    QLineEdit* edtPath = nullptr;
    QCheckBox* chkTile = nullptr;
    QCheckBox* chkStretch = nullptr;
    QCheckBox* chkAllForms = nullptr;

protected:
    void PaintForm(TCanvas& canvas) override;
};

class TAForm_About : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_About(QWidget* parent = nullptr);
    QTabWidget* Pages = nullptr;
};

namespace tools {
bool ExecuteToolsDialog();
bool ExecuteImagesDialog();
void ExecuteAboutDialog();
} // namespace tools

// The application's About box: "About" shown modally and released.
void ShowAboutWindow();
