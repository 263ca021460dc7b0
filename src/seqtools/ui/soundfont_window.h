#pragma once

// The "SoundFont Banks" window: the song's 256 slots, made on first use and freed on closing.

#include <cstdint>

#include "seqtools/soundfont_presets.h"
#include "song/sequencer_list.h"
#include "widgets/ui/kit_form.h"

class QTableWidget;
class TSoundFonts;

class TAForm_SoundFonts : public TQuickForm, public song::SongWindow {
    Q_OBJECT
public:
    explicit TAForm_SoundFonts(TSoundFonts& fonts, QWidget* parent = nullptr);
    ~TAForm_SoundFonts() override;
    // Reads the presets and the column layout and fills the grid.
    void Open();
    void FillGrid();

    void ShowWindow() override;
    void CloseWindow() override { close(); }
    void RefreshWindow() override { FillGrid(); }

    QTableWidget* Grid = nullptr;
    TSoundFontPresetFile Presets;

private:
    // The slot of the current row; -1 for none.
    int32_t CurrentSlot() const;
    TSoundFonts& fonts_;
};

namespace tools {
// The song's SoundFont list makes this window on first use.
void InstallSoundFontWindow(TSoundFonts& fonts);
} // namespace tools
