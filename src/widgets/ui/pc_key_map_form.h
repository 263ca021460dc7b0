#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/canvas.h"
#include "widgets/ui/kit_form.h"

class TQuickButton;
class TQuickComboBox;
class TQuickLabel;

namespace kit {
class KeyMapPicture;
}

// "PC Keyboard Map": holding the mouse on a drawn piano key and typing a key assigns that
// key to the note entry; named presets of maps. It edits the live key map.
class TfrmPCKeyMap : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kColumns = 29;
    static constexpr int32_t kColumnWidth = 20;

    explicit TfrmPCKeyMap(QWidget* parent = nullptr);
    ~TfrmPCKeyMap() override;

    // Test seam: the key the form has selected.
    int32_t SelectedKey() const { return selectedKey_; }
    bool Selecting() const { return selecting_; }
    // The character drawn on a column: that of the key its map entry holds.
    static std::string ColumnLabel(int32_t Column);
    void RefreshPresets();
    void RepaintAll();

    // The picture's handlers.
    void PaintPicture(TCanvas& Canvas, int32_t Width, int32_t Height);
    void PictureMouseDown(int32_t X, int32_t Y);
    void PictureMouseUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PresetChosen(int index);
    void SavePreset();
    void DeletePreset();
    void Defaults();
    std::string PresetFile(const std::string& name) const;

    kit::KeyMapPicture* p_ = nullptr;
    TQuickComboBox* cmbxPresets_ = nullptr;
    int32_t selectedKey_ = 0;
    bool selecting_ = false;
    std::array<KRect, 36> keyRects_{};
};

// The one key-map editor of the program, made at start-up.
TfrmPCKeyMap* PCKeyMapForm();
void CreatePCKeyMapForm();
void FreePCKeyMapForm();
void ShowPCKeyMap();
