#pragma once

// The window in which a hosted VST 2 plug-in shows its own editor: a toolbar with the program
// list and a native child window that the plug-in fills through X11.

#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

#include "plugins/vst_plugin.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTimer;
class TDSPPLuginX;
class TSPThemeGUIWindow;
struct TMenuItemModel;

namespace cards {
// Makes OpenEditor work: editors need a native X11 window, so on other platforms (offscreen)
// the factory makes none and OpenEditor returns false.
void InstallVstEditor();

// The rack's PC keyboard as the editor's menu uses it; the keyboard items stay hidden while
// the rack has none (null).
struct VstPCKeyboard {
    std::function<void()> ResetRootKey;
    std::function<void()> ShowKeyMap;
};
extern VstPCKeyboard* RackPCKeyboard;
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
    TSPThemeGUIWindow* Controls() const { return controls_; }
    QMenu* Menu() const { return menu_; }
    // The tools menu as it is when it opens.
    std::shared_ptr<TMenuItemModel> BuildToolsMenu();
    // The list rebuilt and reselected once the plug-in has had time to apply a change.
    void RebuildProgramsLater();
    // Test seam: tests check that a change schedules the list's rebuild.
    bool RebuildPending() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Setup();
    void SetupControls();
    void CentreFrame();
    void Place();
    void ChooseProgram(int Index);
    void StepProgram(int Delta);
    void RebuildPrograms();
    void RecoverBank();
    TDSPPLuginX* Card() const;

    TVSTPlugin& host_;
    QWidget* toolbar_ = nullptr;
    QWidget* frame_ = nullptr;
    QComboBox* programs_ = nullptr;
    QMenu* menu_ = nullptr;
    TSPThemeGUIWindow* controls_ = nullptr;
    QCheckBox* playKeyboard_ = nullptr;
    QTimer* rebuild_ = nullptr;
    int rebuildTicks_ = 0;
    bool suppress_ = false;
    bool ready_ = false;
    bool open_ = false;
    bool placed_ = false;
};
