/*
 * Holds the drawing calls that need a shifted copy of their argument: points arrive as read-only
 * spans, and a text rectangle has to travel back to the caller.
 */
#include "rack/offset_canvas.h"

#include <vector>

namespace rack {

void OffsetCanvas::Polygon(std::span<const TPoint> points)
{
    std::vector<TPoint> shifted(points.begin(), points.end());
    for (TPoint& p : shifted)
        p = {p.X + dx_, p.Y + dy_};
    Sync().Polygon(shifted);
}

void OffsetCanvas::Polyline(std::span<const TPoint> points)
{
    std::vector<TPoint> shifted(points.begin(), points.end());
    for (TPoint& p : shifted)
        p = {p.X + dx_, p.Y + dy_};
    Sync().Polyline(shifted);
}

int32_t OffsetCanvas::DrawText(const std::string& text, KRect& r, uint32_t flags)
{
    KRect shifted = Shift(r);
    const int32_t height = Sync().DrawText(text, shifted, flags);
    // DrawText may change the rectangle, so the result is returned in the caller's coordinates.
    r = {shifted.Left - dx_, shifted.Top - dy_, shifted.Right - dx_, shifted.Bottom - dy_};
    return height;
}

} // namespace rack
