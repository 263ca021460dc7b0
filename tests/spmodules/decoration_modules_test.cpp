/*
 * Checks the label, picture, outline and shape modules without a window, by painting them on
 * canvases that record the calls and comparing rectangles, colours and texts. Picture modules get
 * generated bytes as their graphic, and a fake user interface answers the file dialogs with what a
 * test queued beforehand. Commands reach a module through Notify, and stored data makes a round
 * trip through a memory stream. Painting is not passive: in the normal draw style it resizes the
 * control to its picture, so sizes are read after Paint.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../themes/support/recording_canvas.h"
#include "foundation/streams.h"
#include "spmodules/decoration_modules.h"
#include "support/fake_pictures.h"
#include "support/module_rig.h"
#include "test_files.h"
#include "themes/theme.h"

namespace {

using namespace spm_test;

// Also keeps where bitmaps were drawn and the clip at that moment.
class DrawCanvas : public tlv_test::RecordingCanvas {
public:
    // The clip is copied at the moment of the call. Paint gives the old clip back before it
    // returns, so looking at the canvas afterwards would not show what limited a tile.
    struct Drawn {
        int32_t X, Y;
        KRect Clip;
    };
    void Draw(int32_t X, int32_t Y, const TBitmap&) override { draws.push_back({X, Y, ClipRect()}); }
    // Stretched pictures go to a list of their own, so a test can tell which of the two calls a
    // draw style used.
    void StretchDraw(const KRect& R, const TBitmap&) override { stretched.push_back(R); }
    std::vector<Drawn> draws;
    std::vector<KRect> stretched;
};

// Fills the fields directly, so no dialog opens and the file named here need not exist. The
// control keeps its default size, which lets tests see whether painting or loading changes it. The
// caller owns the result.
std::unique_ptr<TSPPicture> WithPicture(int32_t W, int32_t H, int16_t Style)
{
    auto p = std::make_unique<TSPPicture>();
    p->Picture.Bytes = FakePictureBytes(W, H);
    p->PictureFileName = "/pictures/logo.png";
    p->DrawStyle = Style;
    return p;
}

TEST(DecorationModules, TextsSizesAndLayers)
{
    struct Case {
        TSPGuiControl* Module;
        int32_t Type;
        const char* Name;
        const char* Caption;
        int32_t Help;
        int32_t Layer;
        int32_t Size;
    };
    TSPLabel label;
    TSPPicture picture;
    TSPOutline outline;
    TSPShape shape;
    // Name and Caption are separate columns because they differ for the outline ("Outline Control"
    // against "Outline") and the shape.
    const Case cases[] = {{&label, 50, "Label", "Label", 1163, 1, 32},
                          {&picture, 141, "Picture", "Picture", 1206, 0, 128},
                          {&outline, 51, "Outline Control", "Outline", spm::kDefaultHelpContext, 0, 32},
                          {&shape, 52, "Shape Control", "Shape", spm::kDefaultHelpContext, 0, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Module->ModuleType, c.Type);
        EXPECT_EQ(c.Module->Name, c.Name);
        EXPECT_EQ(c.Module->Caption, c.Caption);
        EXPECT_EQ(c.Module->HelpContext, c.Help);
        EXPECT_EQ(c.Module->Layer, c.Layer);
        EXPECT_EQ(c.Module->ControlWidth, c.Size);
        EXPECT_EQ(c.Module->ControlHeight, c.Size);
        EXPECT_EQ(c.Module->InputCount() + c.Module->OutputCount(), 0);
    }
    // Outlines and shapes draw nothing of their own, and the mouse finds them on layer 0.
    themes::InitializeThemes();
    // The casts give the list one element type. Themes must be initialized before this loop, as
    // Paint takes the first global theme, and are finalized only after the label has been painted
    // too.
    for (TSPGuiControl* m : {static_cast<TSPGuiControl*>(&outline), static_cast<TSPGuiControl*>(&shape)}) {
        tlv_test::RecordingCanvas canvas;
        m->Paint(canvas, *GlobalThemes->Items(0));
        EXPECT_TRUE(canvas.fills.empty() && canvas.lines.empty() && canvas.texts.empty());
        // Moves the 32 pixel wide control to 100..132, so the point (110, 10) lies inside it only
        // if picking takes the panel position into account.
        m->PanelLeft = 100;
        EXPECT_EQ(spm::PickControl({m}, 110, 10), m);
    }
    tlv_test::RecordingCanvas canvas;
    label.Caption = "Cutoff";
    label.Paint(canvas, *GlobalThemes->Items(0));
    EXPECT_TRUE(canvas.HasText("Cutoff"));
    EXPECT_GT(label.PaintRect.Right, 0);
    themes::FinalizeThemes();
    ASSERT_EQ(TSPPicture::Commands().size(), 3u);
    EXPECT_STREQ(TSPPicture::Commands()[2].Caption, "Clear Picture");
    EXPECT_EQ(TSPPicture::Commands()[0].Tag, 3003);
}

TEST(DecorationModules, PictureWithoutGraphicShowsThePlaceholder)
{
    TSPPicture p;
    p.PanelLeft = 8;
    p.PanelTop = 4;
    TSPTheme theme;
    tlv_test::RecordingCanvas canvas;
    p.Paint(canvas, theme);
    ASSERT_EQ(canvas.fills.size(), 2u);
    // The control is 128 pixels square by default, so from (8, 4) it reaches 136 and 132.
    EXPECT_EQ(canvas.fills[0].rect, (KRect{8, 4, 136, 132}));
    EXPECT_EQ(canvas.fills[0].colour, clSilver);
    EXPECT_EQ(canvas.fills[1].rect, (KRect{8, 4, 136, 19})) << "the title bar";
    EXPECT_EQ(canvas.fills[1].colour, clBlack);
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "NO PICTURE ASSIGNED");
    EXPECT_EQ(canvas.texts[0].colour, clWhite);
    // The text starts two pixels in from the control's corner: 8 + 2 across and 4 + 2 down.
    EXPECT_EQ(canvas.texts[0].x, 10);
    EXPECT_EQ(canvas.texts[0].y, 6);
}

TEST(DecorationModules, DrawStylesPlaceThePicture)
{
    FakePictureUserInterface ui;
    TSPTheme theme;
    {
        auto owned = WithPicture(200, 100, TSPPicture::kNormal);
        TSPPicture& p = *owned;
        DrawCanvas canvas;
        p.Paint(canvas, theme);
        // The size was 128 by 128 before Paint; the normal style takes over the picture's 200 by
        // 100.
        EXPECT_EQ(p.ControlWidth, 200);
        EXPECT_EQ(p.ControlHeight, 100);
        ASSERT_EQ(canvas.draws.size(), 1u);
    }
    {
        auto owned = WithPicture(50, 50, TSPPicture::kTile);
        TSPPicture& p = *owned;
        p.ControlWidth = p.ControlHeight = 120;
        p.PanelLeft = 10;
        DrawCanvas canvas;
        p.Paint(canvas, theme);
        // A width of 120 needs three copies of a 50 pixel tile, the last one cut off, and the same
        // holds for the height: 3 * 3 = 9.
        ASSERT_EQ(canvas.draws.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            // Tiles are expected row by row. For i = 5 the column is 2 and the row is 1, which
            // gives X = 110 and Y = 50.
            EXPECT_EQ(canvas.draws[i].X, 10 + 50 * int32_t(i % 3));
            EXPECT_EQ(canvas.draws[i].Y, 50 * int32_t(i / 3));
            EXPECT_EQ(canvas.draws[i].Clip, (KRect{10, 0, 130, 120})) << "the outer copies are clipped";
        }
        EXPECT_EQ(p.ControlWidth, 120) << "tiling keeps the control's size";
        // A huge control draws only the tiles inside what the canvas shows.
        p.ControlWidth = p.ControlHeight = 2000000000;
        DrawCanvas clipped;
        // The sizes sit just past a tile edge: columns start at 10, 60 and 110 and rows at 0, 50
        // and 100, so the third row shows a single pixel line and must still be drawn.
        clipped.SetClipRect({0, 0, 120, 101});
        p.Paint(clipped, theme);
        EXPECT_EQ(clipped.draws.size(), 9u);
        EXPECT_EQ(clipped.ClipRect(), (KRect{0, 0, 120, 101})) << "the clip is given back";
    }
    {
        auto owned = WithPicture(50, 50, TSPPicture::kStretch);
        TSPPicture& p = *owned;
        DrawCanvas canvas;
        p.Paint(canvas, theme);
        ASSERT_EQ(canvas.stretched.size(), 1u);
        // Stretching leaves the control at its default 128 square and fits the 50 by 50 picture to
        // it.
        EXPECT_EQ(canvas.stretched[0], (KRect{0, 0, 128, 128}));
    }
}

TEST(DecorationModules, PictureCommands)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("logo.png");
    {
        const auto bytes = FakePictureBytes(64, 32);
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the load command reads the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    FakePictureUserInterface ui;
    TSPPicture p;
    // The answer has to be queued before the command is sent, because Notify runs the dialog and
    // the load before it returns.
    ui.ExpectOpenFile(true, file);
    p.Notify(nullptr, spm::kNotifyModuleCommand, TSPPicture::kLoadPicture, 0, 0);
    EXPECT_EQ(p.PictureFileName, file);
    EXPECT_EQ(p.Picture.Bytes, FakePictureBytes(64, 32));
    ui.ExpectOpenFile(false);
    p.Notify(nullptr, spm::kNotifyModuleCommand, TSPPicture::kLoadPicture, 0, 0);
    EXPECT_EQ(p.PictureFileName, file) << "a cancelled load keeps the picture";
    p.Notify(nullptr, spm::kNotifyModuleCommand, TSPPicture::kClearPicture, 0, 0);
    EXPECT_TRUE(p.Picture.Empty());
    EXPECT_TRUE(p.PictureFileName.empty());
    // Counted after the clear, so that a prompt from the save command below would be the only
    // thing to raise it.
    const size_t asked = ui.Prompts().size();
    p.Notify(nullptr, spm::kNotifyModuleCommand, TSPPicture::kSavePicture, 0, 0);
    EXPECT_EQ(ui.Prompts().size(), asked) << "nothing to save: no dialog";

    TSPPicture copy;
    const auto source = WithPicture(3, 4, 0);
    copy.AssignNames(*source);
    EXPECT_EQ(copy.Picture.Bytes, source->Picture.Bytes);
    EXPECT_EQ(copy.PictureFileName, source->PictureFileName);
}

TEST(DecorationModules, PictureDataAndOlderFiles)
{
    TSPPicture p;
    p.PictureTransparent = true;
    p.DrawStyle = TSPPicture::kStretch;
    p.ControlWidth = 90;
    TMemoryStream s;
    p.WriteDataToStream(s);
    const auto bytes = StreamBytes(s);
    TSPPicture back;
    back.ReadDataFromStream(s, "1.63");
    // Ending exactly at the end shows that the reader takes as many bytes as the writer wrote; a
    // difference would shift whatever follows in a design file.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_TRUE(back.PictureTransparent);
    EXPECT_EQ(back.DrawStyle, TSPPicture::kStretch);
    EXPECT_EQ(back.ControlWidth, 90);
    TMemoryStream again;
    back.WriteDataToStream(again);
    EXPECT_EQ(StreamBytes(again), bytes);

    FakePictureUserInterface ui;
    struct Old {
        const char* What;
        bool Picture;
        int16_t Style;
        int32_t Size;
    };
    // A Size of 0 stands for the picture's own 200 by 100. Without a picture the old size is 64,
    // and a tiled picture keeps the default 128.
    for (const Old& o : {Old{"no picture", false, 0, 64}, Old{"picture", true, 0, 0}, Old{"tiled", true, 1, 128}}) {
        SCOPED_TRACE(o.What);
        auto owned = o.Picture ? WithPicture(200, 100, o.Style) : std::make_unique<TSPPicture>();
        TSPPicture& old = *owned;
        TMemoryStream none;
        old.ReadDataFromStream(none, "1.45");
        // The stream is empty and stays at 0: for version 1.45 the reader must not ask for data,
        // and it settles the size from the picture and style already set.
        EXPECT_EQ(none.Position(), 0);
        EXPECT_EQ(old.ControlWidth, o.Size ? o.Size : 200);
        EXPECT_EQ(old.ControlHeight, o.Size ? o.Size : 100);
    }
    TSPPicture old;
    // Old properties are matched by position: the first becomes the transparent flag and the
    // second the draw style.
    old.AssignOldProperties({{1, ""}, {2, ""}});
    EXPECT_TRUE(old.PictureTransparent);
    EXPECT_EQ(old.DrawStyle, 2);
}

} // namespace
