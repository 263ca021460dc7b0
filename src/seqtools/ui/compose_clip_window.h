#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seqtools/clip_composer.h"
#include "widgets/ui/kit_form.h"

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QListWidget;
class TAudioEdit;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickNotebook;
class TQuickPopupCombo;
class TTrackClip;
class TTrackMaster;

// The clip composer's modeless window: the compose parts and globals, and the composition of
// the clip the arrangement hands it.
class TfrmComposeClip : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 4136;

    explicit TfrmComposeClip(TTrackMaster& master, QWidget* parent = nullptr);
    // Saves the parts to "CurrentState.fx1"; the parts save the globals and the last groove.
    ~TfrmComposeClip() override;

    // The clip to compose (none: nullptr); kept by id, so a clip that goes is simply gone.
    void SetClip(TTrackClip* clip);
    TTrackClip* Clip() const;
    void Refresh();
    // Argument: "" a new groove, "last" the last groove, or a groove file's path.
    bool ComposeCommand(const std::string& argument);

    // The popup menus as they are when their buttons open them.
    std::shared_ptr<TMenuItemModel> BuildComposeMenu();
    std::shared_ptr<TMenuItemModel> BuildPresetsMenu();
    std::shared_ptr<TMenuItemModel> BuildMainMenu();

    TComposeParts& Parts() { return *parts_; }
    // Test seam: the list of parts, for the window's tests.
    QListWidget* PartList() const { return lbParts; }
    int32_t FocusedPart() const;

private:
    struct Binding;
    void BuildControls();
    QVBoxLayout* BuildPartList();
    void BuildBasicPage(QWidget* basicPage);
    void BuildControllerPage(int32_t slot);
    void BuildStrumPage(QWidget* page);
    QWidget* BuildGlobals();
    QHBoxLayout* BuildCommandButtons();
    QWidget* AddEdit(QGridLayout* grid, int row, int col, const std::string& name, const char* caption, int32_t lo,
                     int32_t hi, std::function<int32_t(const TComposePart&)> get,
                     std::function<void(TComposePart&, int32_t)> set, bool note = false);
    void AddChooser(QGridLayout* grid, int row, int col, const std::string& name, const char* caption,
                    std::vector<std::string> items, std::function<int32_t(const TComposePart&)> get,
                    std::function<void(TComposePart&, int32_t)> set);
    void AddCheck(QGridLayout* grid, int row, int col, const std::string& name, const char* caption,
                  std::function<int32_t(const TComposePart&)> get, std::function<void(TComposePart&, int32_t)> set);
    void PartControlChanged(const Binding& binding, int32_t value);
    void GlobalsChanged();
    void RefreshPartList();
    void PartButton(const std::function<void(int32_t focused)>& action);
    void PopupAt(TQuickButtonX* button, const std::shared_ptr<TMenuItemModel>& menu);

    TTrackMaster& master_;
    int32_t clipId_ = -1;
    bool hasClip_ = false;
    std::string folder_;
    std::unique_ptr<TComposeParts> parts_;
    int32_t refreshing_ = 0;
    std::vector<std::unique_ptr<Binding>> bindings_;

    QListWidget* lbParts = nullptr;
    TQuickNotebook* nbPages = nullptr;
    TAudioEdit* edtKeyAdd = nullptr;
    TAudioEdit* edtRepeat = nullptr;
    TQuickPopupCombo* cmbKeySig = nullptr;
    TAudioEdit* edtCCPrecision = nullptr;
    TAudioEdit* edtGrooveChance = nullptr;
    TQuickButtonX* btnCompose = nullptr;
    TQuickButtonX* btnPresets = nullptr;
    TQuickButtonX* btnMenu = nullptr;
};

namespace tools {

// Fills the song's compose hooks: one window per track master, made on first use and
// destroyed with its master. The program calls it once at start-up.
void InstallComposeClipWindow();
// The window of a master; null before its first compose command.
TfrmComposeClip* ComposeClipWindowOf(TTrackMaster& master);

} // namespace tools
