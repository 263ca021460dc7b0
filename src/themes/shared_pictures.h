#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/canvas.h"

namespace themes {

// A decoded theme picture, shared by every style that shows the same picture file: themes
// copy their styles many times over, and each copy would otherwise hold its own pixels.
struct SharedPicture {
    // The decoded pixels (with whichever transparency they were last shown).
    const TBitmap& Image() const { return *(shown_[0] ? shown_[0] : shown_[1]); }
    // The picture as a style shows it with the given transparency. The pixels exist twice only
    // while styles show the picture both ways.
    std::shared_ptr<const TBitmap> Shown(bool transparent) const;

    explicit SharedPicture(std::shared_ptr<TBitmap> decoded);

private:
    mutable std::shared_ptr<TBitmap> shown_[2];
};

// The picture for a file's bytes (its extension names the format), decoded once while any
// style holds it; null when the bytes do not decode to a picture.
std::shared_ptr<const SharedPicture> DecodeShared(std::span<const uint8_t> bytes, const std::string& ext);

// True when the installed user interface decodes pictures given with that extension; a
// one-pixel picture is decoded to tell.
bool DecoderReads(const std::string& ext);

} // namespace themes
