/*
 * Drives a DesignCanvasWidget with synthetic mouse events, then checks both the module graph
 * behind it and the pixels it paints. The fixture binds the widget's editor to the root level of a
 * Design. Tests add modules through the right-click palette, or directly through the Design
 * followed by a Rebuild. A Render has to come before port positions or wire records are read,
 * because painting also sizes the boxes. Expected colours come from the same Look function that
 * the editor paints with.
 */
#include <functional>
#include <optional>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include "decoding_user_interface.h"
#include "scripted_user_interface.h"
#include "spmodules/module_pictures.h"
#include "structure/custom_processor.h"
#include "spmodules/gui_control.h"
#include "structure/ui/design_canvas_widget.h"
#include "support/test_host.h"

namespace {

// The look with colours far apart, so that pixels tell what was painted.
sct::DesignerLook Look()
{
    // Entries not overwritten below keep the values of the current look.
    sct::DesignerLook look = sct::CurrentDesignerLook();
    look.Colours[sct::kColourBkgnd] = 0x000000;
    look.Colours[sct::kColourFgnd] = 0xC0C0C0;
    // All four wire kinds share one colour, so a pixel check need not know which kind was drawn.
    look.Colours[sct::kColourWire] = 0x00FFFF; // yellow
    look.Colours[sct::kColourFbkWire] = 0x00FFFF;
    look.Colours[sct::kColourCriticalWire] = 0x00FFFF;
    look.Colours[sct::kColourLiveWire] = 0x00FFFF;
    look.Colours[sct::kColourSelected] = 0x800000;
    look.Colours[sct::kColourUnselected] = 0x008000; // dark green
    look.Colours[sct::kColourIO] = 0xFF00FF;
    return look;
}

// Red is the low byte: 0x00FFFF gives red 255, green 255, blue 0. The function can share its name
// with the library's namespace because a name in front of :: is looked up only among namespaces,
// types and templates.
QColor Qt(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

class CanvasWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The look is set before the first paint, so no box or wire is drawn in other colours.
        W.Editor().LookSource = &Look;
        W.Editor().LibraryFolder = [] { return std::string(); };
        W.Editor().Bind(&D.Master.Root(), &D.Master);
        W.resize(700, 400);
        W.show();
        W.Editor().Rebuild();
        Render();
    }
    // Grabbing paints the viewport at once, without waiting for the event loop. Several tests call
    // this for the painting alone and drop the image.
    QImage Render() { return W.viewport()->grab().toImage(); }

    void Send(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        // Button is the one that changed and Held the state after the event: a move passes
        // NoButton as Button, a release passes NoButton as Held.
        QMouseEvent e(Type, QPointF(At), W.viewport()->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        // Delivery is synchronous, so the effects can be checked as soon as this returns.
        QApplication::sendEvent(W.viewport(), &e);
    }
    // A palette item chosen by a right-click at a view point, as the user does.
    TSPBAse* AddFromPalette(QPoint At, const QString& Category, const QString& Caption)
    {
        Send(QEvent::MouseButtonPress, At, Qt::RightButton, Qt::RightButton);
        QMenu* menu = W.PopupMenu();
        EXPECT_NE(menu, nullptr);
        // The ASSERT macros need a void function, so this helper records the failure with EXPECT
        // and returns nullptr, which callers must test for.
        if (!menu) return nullptr;
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == Category && a->menu())
                for (QAction* item : a->menu()->actions())
                    if (item->text() == Caption) found = item;
        EXPECT_NE(found, nullptr) << Caption.toStdString();
        if (!found) return nullptr;
        // The old count is also the index of the new module, which is expected at the end of the
        // list.
        const int32_t before = D.Master.Root().ProcessorCount();
        found->trigger();
        menu->close();
        // The release went to the menu; the next move finds the command flag.
        Send(QEvent::MouseMove, At + QPoint(3, 3), Qt::NoButton, Qt::RightButton);
        EXPECT_EQ(D.Master.Root().ProcessorCount(), before + 1);
        return &D.Master.Root().Processor(before);
    }
    QPoint PortCentre(TSPBAse& P, bool Input, int16_t Index)
    {
        // Port squares are relative to their box, so the box's corner is added to reach view
        // coordinates. Call this only after a paint has sized the box.
        TSignalProcessorControl* box = W.Editor().BoxOf(P);
        for (const auto& q : box->PortSquares())
            if (q.IsInput == Input && q.Index == Index)
                return {box->Left() + (q.Rect.Left + q.Rect.Right) / 2, box->Top() + (q.Rect.Top + q.Rect.Bottom) / 2};
        // The failure does not stop the test; the caller goes on with the point (0, 0).
        ADD_FAILURE() << "no port square";
        return {};
    }
    void Drag(QPoint From, QPoint To)
    {
        Send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        // The halfway move lets the canvas see motion with the button held before the pointer
        // reaches its target.
        Send(QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    }

    // Declared before the widget, so the master is still alive while the widget and its editor are
    // destroyed.
    sct_test::Design D;
    sct::DesignCanvasWidget W;
};

TEST_F(CanvasWidget, ADesignBuiltFromThePaletteAndWiredByDragsPaintsBoxesAndWires)
{
    TSPBAse* pitch = AddFromPalette({40, 60}, "Midi", "Note Pitch");
    TSPBAse* sine = AddFromPalette({240, 60}, "Oscillators", "Sine");
    TSPBAse* out = AddFromPalette({460, 60}, "IO", "Plugin Output");
    ASSERT_TRUE(pitch && sine && out);
    // The canvas is not scrolled here, so the stored position equals the press point.
    EXPECT_EQ(pitch->BoxLeft, 40);
    EXPECT_EQ(sine->BoxTop, 60);
    Render(); // the boxes size themselves at their first paint

    Drag(PortCentre(*pitch, false, 0), PortCentre(*sine, true, 0));
    Drag(PortCentre(*out, true, 0), PortCentre(*sine, false, 0)); // from the input end
    // Connections are kept on the receiving input, whichever end the drag began at.
    ASSERT_EQ(sine->Input(0).ConnectionCount(), 1);
    EXPECT_EQ(sine->Input(0).Connections[0].Module, pitch);
    ASSERT_EQ(out->Input(0).ConnectionCount(), 1);
    EXPECT_EQ(out->Input(0).Connections[0].Module, sine);
    EXPECT_TRUE(D.Master.Modified);

    const QImage image = Render();
    ASSERT_EQ(W.Editor().Wires().size(), 2u);
    const sct::DesignerLook look = Look();
    for (const sct::TWireRecord& w : W.Editor().Wires()) {
        // A point inside the wire's run, away from both boxes.
        const int x = (w.Destination.X * 3 + w.Source.X) / 4;
        // Straight-line interpolation at three quarters of the run: from (100, 60) to (200, 100),
        // x is 175 and y is 60 + 40 * 75 / 100 = 90. The divisor is not zero because the boxes
        // stand in separate columns.
        const int y = w.Source.Y + (w.Destination.Y - w.Source.Y) * (x - w.Source.X) / (w.Destination.X - w.Source.X);
        bool wire = false;
        // One row either way is accepted, since the integer division above drops fractions.
        for (int dy = -1; dy <= 1; ++dy)
            wire = wire || image.pixelColor(x, y + dy) == Qt(look[sct::kColourWire]);
        EXPECT_TRUE(wire) << "wire pixel near " << x << "," << y;
    }
    for (TSPBAse* p : {pitch, sine, out}) {
        TSignalProcessorControl* box = W.Editor().BoxOf(*p);
        EXPECT_GE(box->Width, sct::kMinBoxWidth);
        const QColor header = image.pixelColor(box->Left() + box->Width - 3, box->Top() + 3);
        // Either header colour will do: the test does not depend on which box is selected after
        // the drags.
        EXPECT_TRUE(header == Qt(look[sct::kColourUnselected]) || header == Qt(look[sct::kColourSelected]))
            << p->Caption;
        // Just below the box the background must show, so the painted box is no taller than its
        // Height claims.
        EXPECT_EQ(image.pixelColor(box->Left() + 2, box->Top() + box->Height + 4), Qt(look[sct::kColourBkgnd]));
    }
    const QPoint in = PortCentre(*sine, true, 0);
    EXPECT_EQ(image.pixelColor(in.x() - 1, in.y() - 2), Qt(look[sct::kColourIO])) << "the input's square";
}

TEST_F(CanvasWidget, AScrolledCanvasKeepsBoxesUnderTheirStoredPositionsAfterARebuild)
{
    W.ScrollTo(100, 30);
    TSPBAse* c = AddFromPalette({200, 100}, "Math", "Constant");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->BoxLeft, 300) << "press point + scroll";
    EXPECT_EQ(c->BoxTop, 130);

    // Binding and rebuilding creates the boxes again from the stored positions, while the scroll
    // offset of (100, 30) stays in force.
    W.Editor().Bind(&D.Master.Root(), &D.Master);
    W.Editor().Rebuild();
    QImage image = Render();
    TSignalProcessorControl* box = W.Editor().BoxOf(*c);
    // A box's Left and Top are view coordinates: 300 - 100 = 200 and 130 - 30 = 100.
    EXPECT_EQ(box->Left(), 200);
    EXPECT_EQ(box->Top(), 100);
    EXPECT_EQ(image.pixelColor(205, 103), Qt(Look()[sct::kColourUnselected]));

    W.ScrollTo(0, 0);
    image = Render();
    // With the scroll undone the header shows at its stored position, and the place it held before
    // must be background again.
    EXPECT_EQ(image.pixelColor(305, 133), Qt(Look()[sct::kColourUnselected]));
    EXPECT_EQ(image.pixelColor(205, 103), Qt(Look()[sct::kColourBkgnd]));
}

TEST_F(CanvasWidget, ARubberBandDragSelectsAndAWireRightClickOffersItsDelete)
{
    TSPBAse* pitch = AddFromPalette({40, 60}, "Midi", "Note Pitch");
    TSPBAse* sine = AddFromPalette({300, 200}, "Oscillators", "Sine");
    ASSERT_TRUE(pitch && sine);
    Render();
    // The band starts on empty canvas and takes in the corner of the first box at (40, 60); the
    // second, at (300, 200), lies outside it.
    Drag({20, 20}, {200, 150});
    EXPECT_TRUE(pitch->Selected);
    EXPECT_FALSE(sine->Selected);

    Drag(PortCentre(*pitch, false, 0), PortCentre(*sine, true, 0));
    Render();
    ASSERT_EQ(W.Editor().Wires().size(), 1u);
    const sct::TWireRecord w = W.Editor().Wires()[0];
    // A walked point of the wire: its stepped walk passes the point at a quarter of its run.
    const int x = (w.Destination.X * 3 + w.Source.X) / 4;
    // Stays -1 until a row between the wire's two ends hits it; the y < 0 test then ends the scan
    // at the first hit.
    int y = -1;
    for (int cy = std::min(w.Source.Y, w.Destination.Y); cy <= std::max(w.Source.Y, w.Destination.Y) && y < 0; ++cy)
        if (W.Editor().FindWireAt(x, cy)) y = cy;
    ASSERT_GE(y, 0);
    Send(QEvent::MouseButtonPress, {x, y}, Qt::RightButton, Qt::RightButton);
    ASSERT_NE(W.PopupMenu(), nullptr);
    // Exactly one entry shows that the wire's own menu opened and not the palette.
    ASSERT_EQ(W.PopupMenu()->actions().size(), 1);
    QAction* del = W.PopupMenu()->actions()[0];
    EXPECT_EQ(del->text().toStdString(), "delete " + pitch->Caption + ":->>" + sine->Caption);
    del->trigger();
    W.PopupMenu()->close();
    EXPECT_EQ(sine->Input(0).ConnectionCount(), 0);
}

TEST_F(CanvasWidget, APanelControlsBoxMenuAsksForItsWebLink)
{
    TSPBAse* label = AddFromPalette({60, 60}, "Panel Controls", "Label");
    ASSERT_NE(label, nullptr);
    Render();
    TSignalProcessorControl* box = W.Editor().BoxOf(*label);
    const QPoint inside(box->Left() + box->Width / 2, box->Top() + 4);
    // Opens the menu afresh on each call, so the item's text reflects the link as it is now. The
    // prefix match finds the item with or without a link shown after it.
    const auto webItem = [&]() -> QAction* {
        Send(QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
        QMenu* menu = W.PopupMenu();
        QAction* found = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>{})
            if (a->text().startsWith("Web Address")) found = a;
        return found;
    };
    QAction* web = webItem();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->text(), "Web Address");
    tlv_test::ScriptedUserInterface ui;
    // The answer is queued before the trigger, because choosing the item asks for the text.
    ui.ExpectAskText("Enter WWW or E-Mail address .", true, "https://example.org/pad");
    web->trigger();
    W.PopupMenu()->close();
    // webItem sends only the press, so the button is released here before the menu is opened a
    // second time.
    Send(QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(static_cast<TSPGuiControl*>(label)->WebLink, "https://example.org/pad");
    QAction* again = webItem();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "Web Address : \"https://example.org/pad\"") << "the menu shows the link";
    W.PopupMenu()->close();
}

// The picture's colour at a point, or none where it is transparent (its bottom-left colour).
std::optional<QColor> Opaque(const QImage& Picture, int X, int Y)
{
    const QColor c = Picture.pixelColor(X, Y);
    // The bottom-left pixel serves as the transparent colour, so pixels of that colour count as
    // none wherever they lie, as do partly transparent ones.
    if (c == Picture.pixelColor(0, Picture.height() - 1) || c.alpha() < 255) return std::nullopt;
    return c;
}

TEST_F(CanvasWidget, BoxesShowTheirModulePictureAndTheirVoiceLamp)
{
    // The program's own Qt service decodes pictures; start-up installs the same one.
    tlv_test::DecodingUserInterface ui;
    TSPBAse& sine = D.Add(92);
    sine.BoxLeft = 40;
    sine.BoxTop = 40;
    TSPBAse& idle = D.Add(65);
    idle.BoxLeft = 300;
    idle.BoxTop = 40;
    idle.Active = false;
    // Modules added directly to the design get their boxes here, at the positions set above.
    W.Editor().Rebuild();
    // The first paint settles the box sizes; the second is the one to inspect.
    Render();
    QImage image = Render();

    TPictureFile file;
    ASSERT_TRUE(LoadModulePicture(file, sine));
    const QImage picture = QImage::fromData(file.Bytes.data(), int(file.Bytes.size()));
    ASSERT_FALSE(picture.isNull());
    TSignalProcessorControl* box = W.Editor().BoxOf(sine);
    EXPECT_GE(box->Height, picture.height() + 19) << "the box makes room for its picture";
    // The picture sits centred between the port columns: find it by its own pixels.
    int found = 0, opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (Opaque(picture, x, y)) ++opaque;
    // With no opaque pixels, the search below would match at its first offset and prove nothing.
    ASSERT_GT(opaque, 0);
    // Tries each offset at which the whole picture fits: a box 60 wide and a picture 32 wide give
    // ox from 0 to 28. If the picture does not fit, nothing is tried and the test fails.
    for (int oy = 0; oy + picture.height() <= box->Height && !found; ++oy)
        for (int ox = 0; ox + picture.width() <= box->Width && !found; ++ox) {
            int same = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (const auto c = Opaque(picture, x, y);
                        c && image.pixelColor(box->Left() + ox + x, box->Top() + oy + y) == *c)
                        ++same;
            // One differing pixel rejects the offset; transparent pixels are not compared.
            if (same == opaque) found = 1;
        }
    EXPECT_TRUE(found) << "every opaque pixel of the sine's picture is on its box";

    sine.MultiVoice = true;
    TSPBAse& single = D.Add(65);
    single.BoxLeft = 300;
    single.BoxTop = 200;
    single.MultiVoice = false;
    W.Editor().Rebuild();
    Render();
    image = Render();
    struct Lamp {
        TSPBAse* Module;
        // The sine and the last module rely on being active by default; only idle had Active
        // cleared.
        int32_t Index;
    } lamps[] = {{&sine, spm::kLampActiveMultiVoice}, {&idle, spm::kLampInactive}, {&single, spm::kLampActive}};
    for (const Lamp& l : lamps) {
        SCOPED_TRACE(l.Index);
        TPictureFile lampFile;
        ASSERT_TRUE(LoadLampPicture(lampFile, l.Index));
        const QImage lamp = QImage::fromData(lampFile.Bytes.data(), int(lampFile.Bytes.size()));
        TSignalProcessorControl* b = W.Editor().BoxOf(*l.Module);
        const int cx = lamp.width() / 2, cy = lamp.height() / 2;
        // Checked first because the next line dereferences the same optional.
        ASSERT_TRUE(Opaque(lamp, cx, cy));
        // The lamp's corner lies 3 pixels from the box's left and 11 above its bottom: a box at
        // top 40 and 80 high has it at row 109. Only the centre pixel is compared.
        EXPECT_EQ(image.pixelColor(b->Left() + 3 + cx, b->Top() + b->Height - 11 + cy), *Opaque(lamp, cx, cy));
    }
}

TEST_F(CanvasWidget, ACustomModuleWhosePictureIsDamagedIsDrawnWithoutOne)
{
    // With a decoder installed, a missing picture is down to the bytes and not to the lack of a
    // decoder.
    tlv_test::DecodingUserInterface ui;
    auto& custom = static_cast<TCustomSignalProcessor&>(D.Add(sct::kCustomProcessorType));
    custom.BoxLeft = 40;
    custom.BoxTop = 40;
    custom.PictureFileName = "broken.png";
    // Far too short for a whole picture but not empty, so this differs from a module that has no
    // picture at all.
    custom.Picture.Bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0xFF};
    W.Editor().Rebuild();
    Render();
    TSignalProcessorControl* box = W.Editor().BoxOf(custom);
    EXPECT_GE(box->Width, sct::kMinBoxWidth);
    EXPECT_EQ(box->Height, sct::kMinPictureBoxHeight) << "no room kept for a picture that does not decode";
}

} // namespace

