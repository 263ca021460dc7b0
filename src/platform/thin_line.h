#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/geometry.h"

// The pixels of a one-pixel line from `from` to `to`, the end pixel left out: one Span(x, y,
// width, height) for a horizontal or vertical line, one per pixel (Bresenham) otherwise.
template <class F> void ThinLinePixels(TPoint from, TPoint to, F Span)
{
    if (from == to) return;
    if (from.Y == to.Y) {
        const int32_t x0 = std::min(from.X, to.X + (to.X > from.X ? 0 : 1));
        const int32_t x1 = std::max(from.X + 1, to.X);
        Span(x0, from.Y, x1 - x0, 1);
        return;
    }
    if (from.X == to.X) {
        const int32_t y0 = std::min(from.Y, to.Y + (to.Y > from.Y ? 0 : 1));
        const int32_t y1 = std::max(from.Y + 1, to.Y);
        Span(from.X, y0, 1, y1 - y0);
        return;
    }
    int32_t x = from.X, y = from.Y;
    const int32_t dx = std::abs(to.X - from.X), sx = from.X < to.X ? 1 : -1;
    const int32_t dy = -std::abs(to.Y - from.Y), sy = from.Y < to.Y ? 1 : -1;
    int32_t err = dx + dy;
    while (!(x == to.X && y == to.Y)) {
        Span(x, y, 1, 1);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
