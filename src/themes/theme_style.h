#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/canvas.h"
#include "platform/colour.h"

namespace themes {
struct SharedPicture;
}

// One drawing style of a theme entry: fill, border, font, picture and the bitmap shown from
// the picture (shared with every style that shows the same picture). Every change outside BeginUpdate/EndUpdate
// renews the shown bitmap and tells the owner through OnChange; the picture decodes when the
// bitmap is first asked for, so styles that are never drawn hold no pixels.
class TSPThemeControlStyle {
public:
    using TChange = std::function<void(TSPThemeControlStyle& sender)>;

    TSPThemeControlStyle();
    TSPThemeControlStyle(const TSPThemeControlStyle&) = delete;
    TSPThemeControlStyle& operator=(const TSPThemeControlStyle&) = delete;

    bool Transparent = false;
    bool RepeatX = false;
    bool RepeatY = false;
    uint8_t BorderWidth = 1;
    TColor BorderShadow = 0x444444;
    TColor BorderHighlight = 0x666666;
    TColor Color = 0x555555;
    TFont Font;
    // The picture's file bytes, kept as they came so that a saved theme stores them unchanged.
    TPictureFile Picture;
    uint8_t Alignment = 0; // 0 left, 1 centre, 2 right
    uint8_t Layout = 0;    // 0 top, 1 middle, 2 bottom
    int32_t FrameCount = 0;
    bool PictureTransparent = false;
    uint8_t SplitMode = 0; // 0 none, 1 corners, 2 left and right halves, 3 top and bottom halves
    TChange OnChange;
    std::string PictureName;
    TColor IdleTextColor = 0;
    int16_t Shade = 0;
    int16_t BorderShade = 0;
    bool IgnorePicture = false;
    int32_t UpdateCount = 0;
    int32_t GeneratedFrames = -1;

    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    void Changed();

    void SetBorderHighlight(TColor v);
    void SetBorderShadow(TColor v);
    void SetColor(TColor v);
    void SetAlignment(uint8_t v);
    void SetRepeatX(bool v);
    void SetRepeatY(bool v);
    void SetTransparent(bool v);
    void SetLayout(uint8_t v);
    void SetFrameCount(int32_t v);
    void SetIdleTextColor(TColor v);
    void SetBorderShade(int16_t v);
    void SetShade(int16_t v);
    void SetIgnorePicture(bool v);
    void SetPictureTransparent(bool v) { PictureTransparent = v; }
    void SetSplitMode(uint8_t v) { SplitMode = v; }
    void SetPictureName(const std::string& v) { PictureName = v.substr(0, 255); }

    // The decoded picture, or null when there is none or it cannot be decoded. Decoded once
    // per picture file; copies of a style and styles with the same file share it.
    const TBitmap* Graphic() const;
    // Takes a picture file's bytes; the name's extension tells the decoder the format.
    void SetPicture(const TPictureFile& picture, const std::string& name);

    // The bitmap the style shows, null without one: its picture as it was at the last change,
    // decoded on the first call, or the strip built from pictures. Safe from several threads.
    std::shared_ptr<const TBitmap> Bitmap() const;
    void FreeBitmap();
    void ResetPicture();
    void ClearPicture();
    // The picture is shown again, with the transparency the style has now.
    void UpdateBitmap();
    // A picture of the program's embedded resources; nothing happens when it is missing or the
    // user interface decodes no pictures. (The resources are part of the build: each decodes.)
    void LoadResourcePicture(const std::string& resourceName, const std::string& kind);
    int32_t GetFrameCount() const { return GeneratedFrames >= 2 ? GeneratedFrames : FrameCount; }
    void BuildBlendStrip(const TBitmap& off, const TBitmap& on, int32_t count);
    FontSpec CreateFontHandle() const;

    // Fill, shading, picture and border into the rectangle (theme_drawing.cpp).
    void Paint(TCanvas& canvas, const KRect& rect) const;

    void Assign(const TSPThemeControlStyle& source);
    void LoadFromStream(TStream& s, int32_t version);
    void SaveToStream(TStream& s) const;

private:
    void Store(auto& field, auto value, bool onlyWhenDifferent);
    // Both with lock_ held.
    const themes::SharedPicture* DecodedPicture() const;
    void KeepDueSource();

    // Where a due bitmap comes from once the picture changed before it was made: the decoded
    // picture, else the file's bytes and extension.
    struct DueSource {
        bool kept = false;
        std::shared_ptr<const themes::SharedPicture> graphic;
        std::vector<uint8_t> bytes;
        std::string ext;
    };

    // Guards the members below, which are made on first use.
    mutable std::mutex lock_;
    mutable std::shared_ptr<const themes::SharedPicture> graphic_;
    mutable bool decoded_ = false;
    mutable std::shared_ptr<const TBitmap> bitmap_;
    // The bitmap is made from the picture on the first call of Bitmap().
    mutable bool bitmapDue_ = false;
    mutable bool dueTransparent_ = false;
    mutable DueSource dueSource_;
    uint8_t savedAlignment_ = 0;
    uint8_t savedLayout_ = 0;
    friend class TSPThemeControl;
};
