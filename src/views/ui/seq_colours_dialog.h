#pragma once

// "Sequencer Colors": the one dialog that edits the whole colour theme of the studio, live. Its
// controls come from the edit model's table; every change writes all of them into the theme,
// which applies itself once. Closing hides it; its owner frees it.

#include <cstdint>
#include <memory>
#include <vector>

#include "views/theme_edit_model.h"
#include "widgets/ui/kit_form.h"

class TQuickComboBox;

class TfrmSeqColors : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 384, kHeight = 757;

    // The theme is not owned and must outlive the dialog.
    explicit TfrmSeqColors(song::TSeqTheme& theme, QWidget* parent = nullptr);
    ~TfrmSeqColors() override;

    // Once after creation: the lists, the controls and the presets.
    void Load();
    // Every control from the theme: after a preset, the defaults, or a theme loaded elsewhere.
    void LoadControls();
    // Every control into the theme.
    void Apply();
    void RefreshLabels();
    void RefreshPresets();

    views::ThemeEditModel& Model() { return model_; }
    // The control of a table row by its object name.
    QWidget* Control(const char* name) const;
    TQuickComboBox* cmbxPreset = nullptr;

private:
    void BuildGroups(QWidget* box);
    void ShowValue(int32_t control);
    void ReadControls();
    void ControlChanged();
    void ChooseFont(int32_t control);

    views::ThemeEditModel model_;
    std::vector<QWidget*> controls_;
    // Per row: the edit with the font's name, or the label with the amount.
    std::vector<QWidget*> shown_;
    int32_t updating_ = 0;
};

namespace views::ui {
// The theme's apply reaches the kit's controls and every window.
void FollowTheme(song::TSeqTheme& theme);
} // namespace views::ui
