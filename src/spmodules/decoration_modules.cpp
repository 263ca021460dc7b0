/*
 * Sets up panel controls that have no ports, and implements the one with real behaviour: a picture
 * kept as file bytes inside the module. Those bytes are the master copy. Loading, clearing and
 * assigning change only the bytes and the file name, and Graphic() compares the bytes with the
 * ones it last decoded to see whether the bitmap must be rebuilt. Paint draws from that bitmap
 * and, outside the tile and stretch styles, also resizes the control to fit it.
 */
#include "spmodules/decoration_modules.h"

#include <algorithm>
#include <filesystem>

#include "foundation/settings.h"
#include "platform/canvas.h"
#include "platform/user_interface.h"
#include "spmodules/module_pictures.h"
#include "themes/theme.h"
#include "themes/theme_drawing.h"

namespace {

constexpr int32_t kDecorationSize = 32;
constexpr int32_t kPictureSize = 128;
// What a picture module of files before their size was stored takes without a picture.
constexpr int32_t kOldPictureSize = 64;
constexpr int32_t kTitleBarHeight = 15;
constexpr int32_t kTitleInset = 2;
constexpr int32_t kTitleFontSize = 8;

// The ids come back as A1 in Notify, so a new entry here needs a case there.
constexpr spm::ModuleCommand kPictureCommands[] = {
    {TSPPicture::kLoadPicture, "Load Picture", "Load a picture"},
    {TSPPicture::kSavePicture, "Save Picture", "Save the picture to a file"},
    {TSPPicture::kClearPicture, "Clear Picture", "Clear the loaded picture"},
};

void Decoration(TSPGuiControl& M, int32_t Type, const char* Name, const char* Caption, const char* Description,
                int32_t Layer, int32_t Size)
{
    M.SetPortCounts(0, 0);
    M.ModuleType = Type;
    M.Name = Name;
    M.Caption = Caption;
    M.Description = Description;
    M.Layer = Layer;
    M.ControlWidth = Size;
    M.ControlHeight = Size;
}

} // namespace

// ---- label, outline, shape ----

TSPLabel::TSPLabel()
{
    Decoration(*this, kLabelType, "Label", "Label", "Label object - use it to put labels in panels", 1,
               kDecorationSize);
    HelpContext = 1163;
}

const TSPThemeControlList* TSPLabel::ThemeList(const TSPTheme& Theme) { return &Theme.Labels; }

void TSPLabel::Paint(TCanvas& Canvas, const TSPTheme& Theme)
{
    // The callback hands its painted area back through the last reference parameter; here that is
    // Rect as it stands after the caption is drawn.
    PaintThroughStyle(Canvas, ThemeStyle(Theme), [&](TSPThemeControl& Style, KRect& Rect, KRect& Painted) {
        DrawPanelCaption(Style, Canvas, Rect, Caption);
        Painted = Rect;
    });
}

TSPOutline::TSPOutline()
{
    Decoration(*this, kOutlineType, "Outline Control", "Outline", "Outline object - Outline sections in panels", 0,
               kDecorationSize);
}

TSPShape::TSPShape()
{
    Decoration(*this, kShapeType, "Shape Control", "Shape", "Shape object - Decorate panels", 0, kDecorationSize);
}

// ---- picture ----

TSPPicture::TSPPicture()
{
    Decoration(*this, kPictureType, "Picture", "Picture",
               "Piture object - use to put pictures in panels , like studio logo's or custom synth graphics .", 0,
               kPictureSize);
    HelpContext = 1206;
}

// Defined here because the header only forward-declares TBitmap, and destroying the unique_ptr
// needs the complete type.
TSPPicture::~TSPPicture() = default;

std::span<const spm::ModuleCommand> TSPPicture::Commands() { return kPictureCommands; }

int32_t TSPPicture::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    // The base class sees each code first, and its result is returned even when a picture command
    // is carried out below.
    const int32_t result = TSPGuiControl::Notify(DesignLevel, Code, A1, A2, A3);
    if (Code != spm::kNotifyModuleCommand) return result;
    switch (A1) {
    case kLoadPicture:
        LoadPicture();
        break;
    case kSavePicture:
        SavePicture();
        break;
    case kClearPicture:
        ClearPicture();
        break;
    default:
        break;
    }
    return result;
}

// No cache has to be reset after loading: changed bytes make Graphic() decode again.
void TSPPicture::LoadPicture() { LoadPictureCommand(Picture, PictureFileName); }

void TSPPicture::SavePicture() { SavePictureCommand(Picture, PictureFileName); }

void TSPPicture::ClearPicture()
{
    // The decoded bitmap stays allocated, but Graphic() tests for an empty picture first and so no
    // longer returns it.
    Picture = TPictureFile{};
    PictureFileName.clear();
}

const TBitmap* TSPPicture::Graphic()
{
    if (Picture.Empty()) return nullptr;
    // The bytes alone are the cache key; a new PictureFileName with the same bytes does not cause
    // another decode.
    if (FDecodedBytes != Picture.Bytes) {
        // The key is stored before decoding, so a picture that fails is not tried again on each
        // paint: the bytes then match and the null bitmap is returned at once.
        FDecodedBytes = Picture.Bytes;
        FDecoded = std::make_unique<TBitmap>();
        // A bitmap without positive width and height counts as a failure, because the tile
        // arithmetic in Paint divides by both.
        if (!plat::CurrentUserInterface().DecodePicture(Picture.Bytes, spm::PictureExtension(PictureFileName),
                                                        *FDecoded) ||
            FDecoded->Width() <= 0 || FDecoded->Height() <= 0)
            FDecoded.reset();
    }
    return FDecoded.get();
}

void TSPPicture::Paint(TCanvas& Canvas, const TSPTheme&)
{
    themes::CanvasState state(Canvas);
    const TBitmap* graphic = Graphic();
    // Any style value other than tile or stretch, even an unknown one, takes the picture's own
    // size. This happens before the bounds are computed: a 300 by 80 picture in a new 128 by 128
    // control is already drawn at 300 by 80 on the first paint.
    if (graphic && DrawStyle != kTile && DrawStyle != kStretch &&
        (graphic->Width() != ControlWidth || graphic->Height() != ControlHeight)) {
        ControlWidth = graphic->Width();
        ControlHeight = graphic->Height();
    }
    const KRect rect = Bounds(PanelLeft, PanelTop, ControlWidth, ControlHeight);
    PaintRect = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    if (!graphic) {
        Canvas.Pen = TPen{clBlack, 1, psSolid, pmCopy};
        Canvas.Brush = TBrush{clSilver, bsDiagCross};
        Canvas.FillRect(rect);
        Canvas.Brush = TBrush{clBlack, bsSolid};
        // The bar never reaches below the control: at a height of 10 it is 10 high, not 15.
        Canvas.FillRect({rect.Left, rect.Top, rect.Right, std::min(rect.Top + kTitleBarHeight, rect.Bottom)});
        Canvas.Brush = TBrush{clBlack, bsClear};
        Canvas.Font = TFont{"Arial", kTitleFontSize, 0, clWhite};
        Canvas.TextOut(rect.Left + kTitleInset, rect.Top + kTitleInset, kNoPicture);
        return;
    }
    // Drawing a transparent bitmap keys out its bottom-left colour.
    TBitmap& shown = *FDecoded;
    // Set on every paint, so a change of PictureTransparent shows without a new decode.
    shown.Transparent = PictureTransparent;
    if (DrawStyle == kStretch) {
        Canvas.StretchDraw(rect, shown);
    } else if (DrawStyle == kTile) {
        const KRect clip = Canvas.ClipRect();
        // Only the tiles that can show: a control of a damaged design may claim any size.
        const KRect area{std::max(rect.Left, clip.Left), std::max(rect.Top, clip.Top), std::min(rect.Right, clip.Right),
                         std::min(rect.Bottom, clip.Bottom)};
        Canvas.SetClipRect(rect);
        // The start is rounded down to a whole tile counted from the control's corner, so the
        // pattern does not move with the clip. With rect.Left 10, w 50 and area.Left 130, x starts
        // at 10 + 120 / 50 * 50 = 110.
        const int32_t w = shown.Width(), h = shown.Height();
        if (!area.IsEmpty())
            for (int32_t y = rect.Top + (area.Top - rect.Top) / h * h; y < area.Bottom; y += h)
                for (int32_t x = rect.Left + (area.Left - rect.Left) / w * w; x < area.Right; x += w)
                    Canvas.Draw(x, y, shown);
        if (clip.IsEmpty())
            Canvas.NoClip();
        else
            Canvas.SetClipRect(clip);
    } else {
        Canvas.Draw(rect.Left, rect.Top, shown);
    }
}

void TSPPicture::AssignNames(const TSPBAse& Other)
{
    TSPGuiControl::AssignNames(Other);
    if (const auto* p = dynamic_cast<const TSPPicture*>(&Other)) {
        Picture = p->Picture;
        PictureFileName = p->PictureFileName;
    }
}

void TSPPicture::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    if (spm::VersionAtLeast(Version, "1.46")) {
        TSPGuiControl::ReadDataFromStream(Stream, Version);
    } else if (DrawStyle == kNormal) {
        // DrawStyle still holds what was set before this call, since the stream carries a style
        // only from 1.63 on. The picture bytes must already be in place for their size to be used.
        const TBitmap* graphic = Graphic();
        ControlWidth = graphic ? graphic->Width() : kOldPictureSize;
        ControlHeight = graphic ? graphic->Height() : kOldPictureSize;
    }
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    PictureTransparent = ReadByte(Stream) != 0;
    DrawStyle = ReadInt16(Stream);
}

void TSPPicture::WriteDataToStream(TStream& Stream)
{
    TSPGuiControl::WriteDataToStream(Stream);
    // Order and widths must match ReadDataFromStream: one byte, then 16 bits.
    WriteByte(Stream, PictureTransparent ? 1 : 0);
    WriteInt16(Stream, DrawStyle);
}

void TSPPicture::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Old properties are known by position only; a shorter list leaves the remaining fields as
    // they are.
    if (P.size() > 0) PictureTransparent = P[0].Value != 0.0f;
    if (P.size() > 1) DrawStyle = int16_t(P[1].Value);
}
