/*
 * Keeps one style's settings, its picture file and the bitmap made from it, and copies them
 * between styles and streams. Setters, loads and Assign end in Changed, which marks the bitmap as
 * due and then calls OnChange; decoding waits until Bitmap() or Graphic() is called. When the
 * picture is replaced while a bitmap is still due, KeepDueSource first puts the old picture aside,
 * so Bitmap() shows the state of the last announced change. lock_ is not recursive, so it has to
 * be released before Changed, UpdateBitmap or FreeBitmap is called.
 */
#include "themes/theme_style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/file_utils.h"
#include "platform/resources.h"
#include "platform/user_interface.h"
#include "themes/shared_pictures.h"
#include "widgets/drawing.h"

namespace themes {
namespace {

constexpr TColor kDefaultFontColour = 0xCCCCCC;
constexpr size_t kMaxPictureName = 255;

// The text after the last dot, in lower case: "Knob.Strip.PNG" gives "png", and a name without a
// dot gives an empty string.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : fnd::LowerCase(name.substr(dot + 1));
}

// Copies the whole of source into target at (x, y); pixels outside the target are skipped.
void CopyInto(TBitmap& target, const TBitmap& source, int32_t x, int32_t y)
{
    for (int32_t row = 0; row < source.Height(); ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= target.Height()) continue;
        // The source columns that land inside the target. With x = -3, a source 10 wide and a
        // target 5 wide, from is 3 and to is min(10, 8) = 8, so source columns 3 to 7 fill target
        // columns 0 to 4.
        const int32_t from = std::max(0, -x), to = std::min(source.Width(), target.Width() - x);
        if (to <= from) continue;
        std::memcpy(target.ScanLine(ty) + x + from, source.ScanLine(row) + from, size_t(to - from) * 4);
    }
}

uint32_t BlendChannel(uint32_t off, uint32_t on, int shift, float f)
{
    const float a = float((off >> shift) & 0xFF), b = float((on >> shift) & 0xFF);
    const float v = std::nearbyint(f * b + (1.0f - f) * a);
    return uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
}

// Every pixel of source that differs from the target's moves by f toward the source's colour.
void BlendBitmapInto(TBitmap& target, const TBitmap& source, int32_t x, int32_t y, float f)
{
    for (int32_t row = 0; row < source.Height(); ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= target.Height()) continue;
        uint32_t* out = target.ScanLine(ty);
        const uint32_t* in = source.ScanLine(row);
        for (int32_t col = 0; col < source.Width(); ++col) {
            const int32_t tx = x + col;
            if (tx < 0 || tx >= target.Width()) continue;
            const uint32_t off = out[tx], on = in[col];
            // Equal colours are left alone, alpha included; a blended pixel comes out with alpha
            // 255.
            if (((off ^ on) & 0x00FFFFFFu) == 0) continue;
            out[tx] =
                0xFF000000u | BlendChannel(off, on, 16, f) | BlendChannel(off, on, 8, f) | BlendChannel(off, on, 0, f);
        }
    }
}

} // namespace
} // namespace themes

TSPThemeControlStyle::TSPThemeControlStyle()
{
    Font.Color = themes::kDefaultFontColour;
    Changed();
}

// Nested updates announce once: after two BeginUpdate calls the first EndUpdate leaves the count
// at 1 and Changed returns early; the second renews the bitmap and calls OnChange. The test keeps
// a surplus EndUpdate from taking the count below zero, where Changed would stay silent.
void TSPThemeControlStyle::EndUpdate()
{
    if (UpdateCount > 0) --UpdateCount;
    Changed();
}

void TSPThemeControlStyle::Changed()
{
    if (UpdateCount != 0) return;
    // Marked due before the owner hears of it, so a handler that calls Bitmap() gets the new
    // state. lock_ is free again by then.
    UpdateBitmap();
    if (OnChange) OnChange(*this);
}

// With onlyWhenDifferent false, storing the value a field already has still renews the bitmap and
// calls OnChange.
void TSPThemeControlStyle::Store(auto& field, auto value, bool onlyWhenDifferent)
{
    if (onlyWhenDifferent && field == value) return;
    field = value;
    Changed();
}

void TSPThemeControlStyle::SetBorderHighlight(TColor v) { Store(BorderHighlight, v, false); }
void TSPThemeControlStyle::SetBorderShadow(TColor v) { Store(BorderShadow, v, false); }
void TSPThemeControlStyle::SetColor(TColor v) { Store(Color, v, false); }
void TSPThemeControlStyle::SetAlignment(uint8_t v) { Store(Alignment, v, false); }
void TSPThemeControlStyle::SetRepeatX(bool v) { Store(RepeatX, v, false); }
void TSPThemeControlStyle::SetRepeatY(bool v) { Store(RepeatY, v, false); }
void TSPThemeControlStyle::SetTransparent(bool v) { Store(Transparent, v, false); }
void TSPThemeControlStyle::SetLayout(uint8_t v) { Store(Layout, v, false); }
void TSPThemeControlStyle::SetFrameCount(int32_t v) { Store(FrameCount, v, false); }
void TSPThemeControlStyle::SetIdleTextColor(TColor v) { Store(IdleTextColor, v, false); }
void TSPThemeControlStyle::SetBorderShade(int16_t v) { Store(BorderShade, v, true); }
void TSPThemeControlStyle::SetShade(int16_t v) { Store(Shade, v, true); }
void TSPThemeControlStyle::SetIgnorePicture(bool v) { Store(IgnorePicture, v, true); }

const themes::SharedPicture* TSPThemeControlStyle::DecodedPicture() const
{
    if (!decoded_) {
        // Set whatever the outcome: a picture that yields null is not decoded again until new
        // bytes clear the flag.
        decoded_ = true;
        graphic_ = themes::DecodeShared(Picture.Bytes, themes::ExtensionOf(PictureName));
    }
    return graphic_.get();
}

const TBitmap* TSPThemeControlStyle::Graphic() const
{
    std::lock_guard lock(lock_);
    const themes::SharedPicture* picture = DecodedPicture();
    return picture ? &picture->Image() : nullptr;
}

std::shared_ptr<const TBitmap> TSPThemeControlStyle::Bitmap() const
{
    std::lock_guard lock(lock_);
    if (bitmapDue_) {
        // Cleared first, so a picture that yields nothing leaves bitmap_ null, as UpdateBitmap set
        // it, and is not tried again on the next call.
        bitmapDue_ = false;
        DueSource source = std::exchange(dueSource_, {});
        std::shared_ptr<const themes::SharedPicture> picture;
        if (!source.kept)
            picture = DecodedPicture() ? graphic_ : nullptr;
        else if (source.graphic)
            picture = std::move(source.graphic);
        else
            picture = themes::DecodeShared(source.bytes, source.ext);
        if (picture) bitmap_ = picture->Shown(dueTransparent_);
    }
    return bitmap_;
}

// The picture is about to change: a bitmap still due keeps coming from the current one.
void TSPThemeControlStyle::KeepDueSource()
{
    // Only the first change after the bitmap fell due counts: if A is due and an update sets B and
    // then C, A stays the source until EndUpdate. Run this before touching Picture, PictureName,
    // graphic_ or decoded_, since those are what it saves.
    if (!bitmapDue_ || dueSource_.kept) return;
    dueSource_.kept = true;
    if (decoded_) {
        dueSource_.graphic = graphic_;
    } else {
        dueSource_.bytes = Picture.Bytes;
        dueSource_.ext = themes::ExtensionOf(PictureName);
    }
}

void TSPThemeControlStyle::SetPicture(const TPictureFile& picture, const std::string& name)
{
    {
        std::lock_guard lock(lock_);
        KeepDueSource();
        Picture = picture;
        decoded_ = false;
    }
    // The name must be in place before Changed: its extension goes to the decoder, and an OnChange
    // handler may ask for the bitmap at once.
    SetPictureName(name);
    Changed();
}

// Leaves no bitmap and none due, so Bitmap() returns null until the next UpdateBitmap or
// BuildBlendStrip. The picture itself stays.
void TSPThemeControlStyle::FreeBitmap()
{
    std::lock_guard lock(lock_);
    bitmap_.reset();
    bitmapDue_ = false;
    dueSource_ = {};
    GeneratedFrames = -1;
}

void TSPThemeControlStyle::ResetPicture()
{
    {
        std::lock_guard lock(lock_);
        KeepDueSource();
        Picture = {};
        graphic_.reset();
        // Decoded with a null graphic_ stands for no picture, so DecodedPicture does not try the
        // empty bytes.
        decoded_ = true;
    }
    Changed();
}

// Unlike ResetPicture this drops the name too and does not call Changed, so a bitmap already made
// or due goes on showing the old picture until the next change.
void TSPThemeControlStyle::ClearPicture()
{
    std::lock_guard lock(lock_);
    KeepDueSource();
    PictureName.clear();
    Picture = {};
    graphic_.reset();
    decoded_ = true;
}

void TSPThemeControlStyle::UpdateBitmap()
{
    std::lock_guard lock(lock_);
    bitmap_.reset();
    dueSource_ = {};
    GeneratedFrames = -1;
    bitmapDue_ = true;
    // Taken now, so a later SetPictureTransparent shows only after the next change.
    dueTransparent_ = PictureTransparent;
}

void TSPThemeControlStyle::LoadResourcePicture(const std::string& resourceName, const std::string& kind)
{
    const auto bytes = plat::FindEmbeddedResource(resourceName);
    // Tested before anything is dropped, so a missing resource leaves the old picture in place.
    // Past this point OnChange runs twice outside an update: without a picture, then with the new
    // one.
    if (bytes.empty() || !themes::DecoderReads(kind)) return;
    ResetPicture();
    {
        std::lock_guard lock(lock_);
        KeepDueSource();
        Picture.Bytes.assign(bytes.begin(), bytes.end());
        decoded_ = false;
    }
    SetPictureName(resourceName + "." + kind);
    Changed();
}

// Lays count frames side by side, each one off with on mixed in by i / count. Four frames get the
// shares 0, 0.25, 0.5 and 0.75, so the last frame is not fully on.
void TSPThemeControlStyle::BuildBlendStrip(const TBitmap& off, const TBitmap& on, int32_t count)
{
    FreeBitmap();
    if (count < 1 || off.Width() <= 0 || off.Height() <= 0) return;
    const int32_t w = off.Width();
    auto strip = std::make_shared<TBitmap>(count * w, off.Height());
    for (int32_t i = 0; i < count; ++i) {
        // Copy before blend, frame by frame: where on is wider than off, its excess falls into the
        // next frame and is covered by that frame's own copy of off.
        themes::CopyInto(*strip, off, i * w, 0);
        themes::BlendBitmapInto(*strip, on, i * w, 0, float(i) / float(count));
    }
    strip->Transparent = PictureTransparent;
    std::lock_guard lock(lock_);
    bitmap_ = std::move(strip);
    GeneratedFrames = count;
}

FontSpec TSPThemeControlStyle::CreateFontHandle() const
{
    FontSpec font = CreatePointFont(Font.Name, Font.Size, Font.Style, Font.Charset);
    font.Color = Font.Color;
    return font;
}

void TSPThemeControlStyle::Assign(const TSPThemeControlStyle& source)
{
    FreeBitmap();
    BeginUpdate();
    std::shared_ptr<const themes::SharedPicture> graphic;
    bool decoded;
    {
        // The locks are taken one after the other. Holding both could deadlock two styles assigned
        // to each other, and would lock one mutex twice when a style is assigned to itself.
        std::lock_guard lock(source.lock_);
        graphic = source.graphic_;
        decoded = source.decoded_;
    }
    {
        std::lock_guard lock(lock_);
        Picture = source.Picture;
        graphic_ = std::move(graphic);
        decoded_ = decoded;
    }
    PictureName = source.PictureName;
    FrameCount = source.FrameCount;
    PictureTransparent = source.PictureTransparent;
    RepeatX = source.RepeatX;
    RepeatY = source.RepeatY;
    SplitMode = source.SplitMode;
    Font = source.Font;
    Transparent = source.Transparent;
    Color = source.Color;
    IdleTextColor = source.IdleTextColor;
    BorderWidth = source.BorderWidth;
    BorderHighlight = source.BorderHighlight;
    BorderShadow = source.BorderShadow;
    Alignment = source.Alignment;
    Layout = source.Layout;
    Shade = source.Shade;
    BorderShade = source.BorderShade;
    IgnorePicture = source.IgnorePicture;
    EndUpdate();
}

void TSPThemeControlStyle::LoadFromStream(TStream& s, int32_t version)
{
    // A failed read leaves the count raised: callers read into a style they then discard.
    BeginUpdate();
    std::string name = PictureName;
    TPictureFile picture = Picture;
    if (!ReadPictureBlock(s, picture, name)) throw EReadError("theme style without its picture block");
    // An unchanged picture keeps its decoded copy.
    if (name != PictureName || picture.Bytes != Picture.Bytes) {
        {
            std::lock_guard lock(lock_);
            KeepDueSource();
            Picture = std::move(picture);
            decoded_ = false;
        }
        SetPictureName(name);
    }
    FrameCount = ReadInt32(s);
    PictureTransparent = ReadByte(s) != 0;
    RepeatX = ReadByte(s) != 0;
    RepeatY = ReadByte(s) != 0;
    SplitMode = ReadByte(s);
    ReadFontBlock(s, Font);
    Transparent = ReadByte(s) != 0;
    Color = TColor(ReadInt32(s));
    BorderWidth = ReadByte(s);
    BorderHighlight = TColor(ReadInt32(s));
    BorderShadow = TColor(ReadInt32(s));
    Alignment = ReadByte(s);
    Layout = ReadByte(s);
    // Below version 3 the data ends at Layout, and version 3 adds only the idle colour. Fields the
    // stream lacks keep the style's present values.
    if (version >= 3) IdleTextColor = TColor(ReadInt32(s));
    if (version >= 4) {
        Shade = ReadInt16(s);
        BorderShade = ReadInt16(s);
        IgnorePicture = ReadByte(s) != 0;
    }
    EndUpdate();
}

// Writes the fields in the order LoadFromStream reads them and includes the version 4 ones, so the
// result has to be read back with version 4 or higher.
void TSPThemeControlStyle::SaveToStream(TStream& s) const
{
    WritePictureBlock(s, Picture, PictureName);
    WriteInt32(s, FrameCount);
    WriteByte(s, PictureTransparent);
    WriteByte(s, RepeatX);
    WriteByte(s, RepeatY);
    WriteByte(s, SplitMode);
    WriteFontBlock(s, Font);
    WriteByte(s, Transparent);
    WriteInt32(s, int32_t(Color));
    WriteByte(s, BorderWidth);
    WriteInt32(s, int32_t(BorderHighlight));
    WriteInt32(s, int32_t(BorderShadow));
    WriteByte(s, Alignment);
    WriteByte(s, Layout);
    WriteInt32(s, int32_t(IdleTextColor));
    WriteInt16(s, Shade);
    WriteInt16(s, BorderShade);
    WriteByte(s, IgnorePicture);
}
