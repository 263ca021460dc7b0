#pragma once

// The global options dialog over the model's working copy of the program's settings.

#include <QtWidgets/QWidget>

#include "seqtools/global_options.h"
#include "widgets/ui/kit_form.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;

class TAForm_Options : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Options(TCustomMirelApplication& app, QWidget* parent = nullptr);
    // Loads the model and shows it on its remembered page.
    void Open();
    // The controls into the model's working copy.
    void ReadControls();
    void ShowControls();

    tools::GlobalOptions Model;
    QTabWidget* Pages = nullptr;
    QSlider* tbRatio = nullptr;
    QLabel* lblRatio = nullptr;
    QSpinBox* edtMinLoop = nullptr;
    QButtonGroup* rgPathKinds = nullptr;
    QListWidget* lstPaths = nullptr;

    // Opens the background picture dialog. Test seam: empty opens the real one.
    std::function<bool()> OnPictures;

private:
    QWidget* Page(int32_t index);
    void ShowPaths();
    void RefreshRatio();
    std::vector<QWidget*> pages_;
};

namespace tools {
// The "Application Options" command: true after Ok, with the settings stored.
bool ExecuteOptionsDialog(TCustomMirelApplication& app);
} // namespace tools
