#pragma once

// Painting of the arrangement view on a canvas: toolbar, strips, rows with their headers and
// lanes, clips and their events, markers, the bar ruler, the loop and the play cursor. Runs
// on the GUI thread inside the window's paint; a paint never throws.

#include <cstdint>

#include "platform/canvas.h"
#include "platform/geometry.h"

class TPattern;
class TSequencerTrack;

namespace song {

class ArrangementLayout;
class TSeqTheme;
struct RowLayout;
struct ThemeFields;

class ArrangementPainter {
public:
    ArrangementPainter(ArrangementLayout& layout, TSeqTheme& theme) : layout_(layout), theme_(theme) {}

    void Paint(TCanvas& canvas);
    // Draws the cursor at the play position when it lies in the lanes; CursorDrawn says so.
    void DrawPlayCursor(TCanvas& canvas);
    // The theme's selection style over a rectangle: 0 inverts, 1..16 a dotted line mix.
    void DrawHighlight(TCanvas& canvas, const KRect& r);
    // The old and new cursor columns that a play-position change has to repaint.
    KRect CursorColumn(int32_t tick) const;

    bool InProgress() const { return inProgress_; }
    bool CursorDrawn = false;
    KRect CursorRect{};
    // Set while the owner goes: nothing is painted any more.
    bool Destroying = false;

private:
    void PaintRow(TCanvas& c, const RowLayout& row, const ThemeFields& t);
    void PaintTrackHeader(TCanvas& c, const RowLayout& row, TSequencerTrack& track, const ThemeFields& t);
    void PaintButtons(TCanvas& c, const RowLayout& row, TColor face, TColor offText, const ThemeFields& t);
    void PaintBarLines(TCanvas& c, const KRect& lane, TColor pen);
    void PaintStrips(TCanvas& c, const ThemeFields& t);
    void PaintToolbar(TCanvas& c, const ThemeFields& t);
    void PaintMarkers(TCanvas& c, const ThemeFields& t);
    void PaintRuler(TCanvas& c, const ThemeFields& t);
    void Fill(TCanvas& c, const KRect& r, TColor colour, bool gradient, float amount, uint8_t direction);

    ArrangementLayout& layout_;
    TSeqTheme& theme_;
    bool inProgress_ = false;
};

// The clips of one track in its row, and the events of one pattern inside a rectangle, x(t)
// being the pixel of tick t + offset.
void PaintClips(TCanvas& canvas, TSequencerTrack& track, const RowLayout& row, const ArrangementLayout& layout,
                const ThemeFields& theme, bool alternate);
void PaintEvents(TCanvas& canvas, const KRect& r, const ArrangementLayout& layout, const TPattern& pattern,
                 int32_t offset);

} // namespace song
