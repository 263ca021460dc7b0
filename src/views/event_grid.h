#pragma once

// The event list of one clip as rows of a grid: track, song time as SMPTE and bar:beat:tick,
// channel and the event's texts; insert, edit and delete through the sequencer's event commands.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "song/track_names.h"
#include "views/bar_view.h"

namespace song {
class EditTools;
}

namespace views {
inline constexpr int32_t kEventGridColumns = 8;
inline constexpr std::array<const char*, kEventGridColumns> kEventGridHeaders = {
    "Trk", "SMPTE", "Bar:Beat:Tick", "Chn", "Kind", "Key/Number", "Value/Velocity", "Duration/Val3"};
inline constexpr std::array<int32_t, kEventGridColumns> kEventGridWidths = {22, 84, 91, 42, 71, 86, 79, 84};
inline constexpr int32_t kEventGridRowHeight = 16;

struct CellColours {
    TColor Fill, Font, Light, Dark;
    bool Bold;
};
} // namespace views

class TSeqEventGrid : public TSequencerControl {
public:
    void SongModified() override { Refresh(); }
    void ClipChanged() override { Refresh(); }
    void Refresh() override;

    int32_t RowCount() const { return FRowCount; }
    std::string CellText(int32_t row, int32_t column);
    // The whole row's texts at once: one description of the event.
    std::array<std::string, views::kEventGridColumns> RowTexts(int32_t row);
    views::CellColours ColoursOf(int32_t row, int32_t column) const;
    // Paints one cell: fill, text at (left + 1, top + 1), light top/left and dark right/bottom.
    void PaintCell(TCanvas& canvas, const KRect& r, int32_t row, int32_t column);

    TEventRecord* EventAt(int32_t index);
    TEventRecord* CurrentEvent();
    int32_t InsertionTime();

    void InsertNewEvent();
    void InsertProgramChange();
    void EditCurrentEvent();
    void DeleteCurrentEvent();

    int32_t CurrentRow = 0;
    bool NeedsRefresh = true;
    song::NameSources Names;

private:
    void RunCommand(const std::function<void(song::EditTools&, TTrackClip&)>& command);
    int32_t FRowCount = 1;
};
