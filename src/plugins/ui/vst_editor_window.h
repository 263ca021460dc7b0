#pragma once

// The window in which a hosted VST 2 plug-in shows its own editor: a toolbar with the program
// list and a native child window that the plug-in fills through X11.

#include <QtWidgets/QWidget>

#include "plugins/vst_plugin.h"

class QComboBox;
class QMenu;
class QPushButton;

namespace cards {
// Makes OpenEditor work: editors need a native X11 window, so on other platforms (offscreen)
// the factory makes none and OpenEditor returns false.
void InstallVstEditor();
} // namespace cards

class TAForm_VSTPlugin : public QWidget, public cards::VstEditorWindow {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 57;

    explicit TAForm_VSTPlugin(TVSTPlugin& Host);
    ~TAForm_VSTPlugin() override;

    // ---- the host's side ----
    void ShowWindow() override;
    void SizeTo(int32_t Width, int32_t Height) override;
    int32_t SelectedProgram() const override;
    std::string SelectedProgramText() const override;
    void ProgramsChanged() override;
    void SelectProgram(int32_t Program) override;
    void RefreshControl(int32_t Index) override;

    QWidget* Frame() const { return frame_; }
    QWidget* Toolbar() const { return toolbar_; }
    QComboBox* Programs() const { return programs_; }
    // The card parameters whose toolbar controls were asked to repaint; the themed controls
    // of the toolbar take these over.
    const std::vector<int32_t>& RefreshedControls() const { return refreshed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Setup();
    void CentreFrame();
    void ChooseProgram(int Index);
    void StepProgram(int Delta);

    TVSTPlugin& host_;
    QWidget* toolbar_ = nullptr;
    QWidget* frame_ = nullptr;
    QComboBox* programs_ = nullptr;
    QMenu* menu_ = nullptr;
    bool suppress_ = false;
    bool ready_ = false;
    bool open_ = false;
    std::vector<int32_t> refreshed_;
};
