#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace kit {
// Decodes bitmap bytes into a 24-bit work bitmap; false (and an empty bitmap) for bytes that
// are no readable image or claim an image larger than any artwork of the program.
bool DecodeBitmapBytes(std::span<const uint8_t> bytes, TBitmap& bitmap);
// The program's bitmap resource of this name; an unknown name gives an empty bitmap.
bool LoadResourceBitmap(const std::string& name, TBitmap& bitmap);
} // namespace kit

// Bitmaps of the program's own resources, in loading order (users refer to positions).
class TXResImages {
public:
    int32_t Count() const { return int32_t(images_.size()); }
    // nullptr outside the list.
    const TBitmap* Get(int32_t index) const;
    void Add(std::unique_ptr<TBitmap> bitmap);
    // Kept for its callers: adds an image from the program's resources.
    // A missing resource still takes its place, as an empty bitmap.
    void AddResource(const std::string& name);
    void Clear() { images_.clear(); }

private:
    std::vector<std::unique_ptr<TBitmap>> images_;
};
