#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream_helpers.h"
#include "platform/canvas.h"

namespace tlv_test {

// A bitmap as the bytes of an uncompressed 24-bit BMP file, the form the picture decoder
// reads back exactly.
inline TPictureFile BmpFile(const TBitmap& bitmap)
{
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    const int32_t stride = (w * 3 + 3) & ~3;
    const uint32_t dataSize = uint32_t(stride * h), fileSize = 54 + dataSize;
    std::vector<uint8_t> b;
    const auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.push_back('B');
    b.push_back('M');
    u32(fileSize);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int32_t y = h - 1; y >= 0; --y) {
        for (int32_t x = 0; x < w; ++x) {
            const TColor c = bitmap.Pixel(x, y);
            b.push_back(GetBValue(c));
            b.push_back(GetGValue(c));
            b.push_back(GetRValue(c));
        }
        for (int32_t pad = w * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return TPictureFile{std::move(b)};
}

// A bitmap of one colour per cell of the given width and height.
template <typename F> TBitmap PaintedBitmap(int32_t w, int32_t h, F colourAt)
{
    TBitmap bitmap(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, colourAt(x, y));
    return bitmap;
}

} // namespace tlv_test
