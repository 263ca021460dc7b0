/*
 * Stateless helpers that draw a gradient and a caption and build menu items. The drawing helpers
 * change the canvas pen or font colour without putting it back, so a caller that needs the old
 * state has to save it.
 */
#include "themes/editor_support.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"

namespace themes {

void FillGradient(TCanvas& canvas, const KRect& rect, TColor colour, bool fadeDown, float factor)
{
    const int32_t n = rect.Height();
    if (n <= 0) return;
    // The far end value is approached but not reached: three rows with factor 0.75 get 1, 0.75 and
    // 0.5 fading down, or 0.25, 0.5 and 0.75 the other way.
    const float step = factor / float(n) * (fadeDown ? -1.0f : 1.0f);
    float brightness = fadeDown ? 1.0f : 1.0f - factor;
    const auto scaled = [&](uint8_t c) { return uint8_t(std::clamp(RoundF(float(c) * brightness), 0, 255)); };
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    for (int32_t y = rect.Top; y < rect.Top + n; ++y) {
        canvas.Pen.Color = RGB(scaled(GetRValue(colour)), scaled(GetGValue(colour)), scaled(GetBValue(colour)));
        canvas.MoveTo(rect.Left, y);
        canvas.LineTo(rect.Right - 1, y);
        brightness += step;
    }
}

void DrawSideCaption(TCanvas& canvas, const KRect& frame, const std::string& caption)
{
    if (caption.empty()) return;
    canvas.Font.Color = RGB(238, 238, 238);
    // The box is 1000 pixels wide only to give right-aligned text room to grow leftwards.
    KRect r{frame.Left - 1000, frame.Top, frame.Left - 2, frame.Bottom};
    canvas.DrawText(caption, r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

TMenuItemModel* AddMenuItem(TMenuItemModel& parent, const std::string& caption, int32_t tag, bool checked,
                            TMenuItemModel::TClick click)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Tag = tag;
    item->Checked = checked;
    item->OnClick = std::move(click);
    return parent.Add(std::move(item));
}

void AddMenuSeparator(TMenuItemModel& parent) { AddMenuItem(parent, "-"); }

void AddSplitItems(TMenuItemModel& parent, bool noteNames, int32_t current, const TMenuItemModel::TClick& click)
{
    for (int32_t n = 0; n < 128; ++n) {
        std::string caption = std::to_string(n);
        if (noteNames) {
            std::string note;
            NoteName(n, note);
            caption = note + " - " + caption;
        }
        // Without the test for n > 0, item 0 would also start a new column, since 0 % 24 is 0.
        AddMenuItem(parent, caption, n, n == current, click)->Break = n > 0 && n % 24 == 0;
    }
}

} // namespace themes
