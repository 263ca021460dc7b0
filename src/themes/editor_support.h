#pragma once

// Drawing and menu pieces shared by the value-array and envelope editors.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/application.h"
#include "platform/canvas.h"

namespace themes {

// One solid line per row, brightness from 1 (fadeDown) or 1 - factor, changing by
// factor / rows per row.
void FillGradient(TCanvas& canvas, const KRect& rect, TColor colour, bool fadeDown, float factor);
// A control's caption, right-aligned two pixels left of the frame and centred on it.
void DrawSideCaption(TCanvas& canvas, const KRect& frame, const std::string& caption);

// Menu building: the returned item is owned by the parent.
TMenuItemModel* AddMenuItem(TMenuItemModel& parent, const std::string& caption, int32_t tag = 0, bool checked = false,
                            TMenuItemModel::TClick click = {});
void AddMenuSeparator(TMenuItemModel& parent);
// 128 items for n = 0..127 (tag n), captioned "<note> - n" or n, new columns at 24, 48, 72,
// 96 and 120; the current value ticked.
void AddSplitItems(TMenuItemModel& parent, bool noteNames, int32_t current, const TMenuItemModel::TClick& click);

} // namespace themes
