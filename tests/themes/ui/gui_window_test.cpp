/*
 * Drives TSPThemeGUIWindow and its controls with made-up Qt mouse events and compares the pixels
 * they draw. HostWindow tests send events to a real window; the control hit on Body reads and
 * writes the fixture's value through OnGetValue and OnSetValue, and CapturedControl tells which
 * control holds the mouse. Drawing tests use no mouse: they place a control on the fixture's body,
 * render it and look at the composed image. Dying checks that repaint requests made during
 * destruction find no host.
 */
#include <cstring>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include "foundation/conversions.h"
#include "modal_answerer.h"
#include "support/gui_fixture.h"
#include "themes/button_controls.h"
#include "themes/ui/theme_gui_window.h"
#include "themes/value_controls.h"

namespace {

using tlv_test::GuiFixture;

// Rows of the body's composed image, for comparing renders.
std::vector<uint32_t> Pixels(const TBitmap& b)
{
    // Rows are packed without gaps, so pixel (x, y) sits at y * width + x and two renders of one
    // size compare with a plain ==.
    std::vector<uint32_t> out(size_t(b.Width()) * size_t(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        std::memcpy(&out[size_t(y) * b.Width()], b.ScanLine(y), size_t(b.Width()) * 4);
    return out;
}

// Delivers one mouse event synchronously, so its effects can be checked right after the call. As
// in Qt, held is the state after the event: a press includes its own button, a release leaves it
// out, and a move passes NoButton with the held button.
void Send(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// A 200 x 120 window whose owner is the fixture: controls read value and write it back, so a test
// sets value to choose what a control shows and reads it to see what an edit did.
class HostWindow : public testing::Test {
protected:
    void SetUp() override
    {
        InitPostBack();
        themes::InitializeThemes();
        window = std::make_unique<TSPThemeGUIWindow>();
        window->OnGetValue = [this](TSPThemeGUIControl*, float& v) { v = value; };
        window->OnSetValue = [this](TSPThemeGUIControl*, float& v) { value = v; };
        window->OnGetCaption = [](TSPThemeGUIControl*, std::string& c) { c = "GAIN"; };
        window->ConnectBody();
        window->Body->Width = 200;
        window->Body->Height = 120;
        window->resize(200, 120);
    }
    void TearDown() override
    {
        // The controls die with the window, so CapturedControl is cleared next: a test that
        // stopped between press and release would otherwise leave the following one a dangling
        // pointer. FinalizePostBack closes what InitPostBack opened in SetUp.
        window.reset();
        CapturedControl = nullptr;
        FinalizePostBack();
    }
    std::unique_ptr<TSPThemeGUIWindow> window;
    float value = 0.5f;
};

TEST_F(HostWindow, GrabEqualsTheComposedImage)
{
    window->AddControl(ckKnob, nullptr, 10, 10, 10, 0, 0, "", 0, 1, 0.1f);
    window->AddControl(ckValueBox, nullptr, 11, 80, 20, 0, 0, "", 0, 127, 1);
    window->AddControl(ckSwitch, nullptr, 12, 140, 60, 0, 0, "", 0, 1, 1);
    window->ConnectBody();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TBitmap& composed = window->Body->GetComposedDC();
    ASSERT_EQ(shot.width(), composed.Width());
    ASSERT_EQ(shot.height(), composed.Height());
    int differing = 0;
    // Counts rows, not pixels, that differ. All four bytes of a pixel are compared, so the
    // composed image must also match the 0xFF that Format_RGB32 keeps in the top byte.
    for (int y = 0; y < shot.height(); ++y)
        differing += std::memcmp(shot.constScanLine(y), composed.ScanLine(y), size_t(shot.width()) * 4) != 0;
    EXPECT_EQ(differing, 0);
    // Something was drawn: not one flat colour.
    const std::vector<uint32_t> px = Pixels(composed);
    EXPECT_NE(std::count(px.begin(), px.end(), px[0]), std::ptrdiff_t(px.size()));
}

TEST_F(HostWindow, DragOnAFaderReachesTheOwner)
{
    TSPThemeGUIControl* fader = window->AddControl(ckVerticalSlider, nullptr, 10, 20, 10, 0, 0, "", 0, 1, 0.1f);
    ASSERT_TRUE(fader);
    const QPoint at(fader->AbsLeft + fader->Width / 2, fader->AbsTop + fader->Height / 2);
    Send(*window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(CapturedControl, fader);
    // Qt's y grows downwards, so subtracting 13 drags upwards, and that raises value from 0.5 to
    // 0.7. The change arrives during the move, before the button is released; the release frees
    // the capture and leaves the value alone.
    Send(*window, QEvent::MouseMove, at - QPoint(0, 13), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(value, 0.7f, 1e-5);
    Send(*window, QEvent::MouseButtonRelease, at - QPoint(0, 13), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CapturedControl, nullptr);
    EXPECT_NEAR(value, 0.7f, 1e-5);
}

TEST_F(HostWindow, AddControlWiresAndPlacesTheControl)
{
    auto* box =
        dynamic_cast<TSPThemeGUIFader*>(window->AddControl(ckValueBox, nullptr, 14, 12, 34, 2, 0, "x", 0, 127, 1));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->ValueBox);
    EXPECT_FALSE(box->Linear);
    // The step is given in units of the range and kept as a fraction of it: 1 in 0..127 becomes
    // 1/127.
    EXPECT_FLOAT_EQ(box->Step, 1.0f / 127);
    EXPECT_EQ(box->Left, 12);
    EXPECT_EQ(box->AbsTop, 34);
    EXPECT_EQ(box->ThemeIndex, 0);
    EXPECT_EQ(box->StyleIndex, 2);
    EXPECT_EQ(box->ParamIndex, 14);
    // The text comes from the window's OnGetCaption handler, not from the "x" passed to
    // AddControl.
    EXPECT_EQ(box->GetCaption(), "GAIN");
    EXPECT_EQ(window->FindControl(14), box);

    // Flags and the properties they must yield. Flag 128 alone leaves align and layout at 3 and
    // hides the value; 32 moves just the layout, to 1; 4 sets align to 2, and adding 2 to it (6)
    // gives 0.
    struct Case {
        uint32_t flags;
        uint8_t align, layout;
        bool showValue;
    };
    for (Case k : {Case{6, 0, 3, true}, Case{4, 2, 3, true}, Case{32, 3, 1, true}, Case{128, 3, 3, false}}) {
        SCOPED_TRACE(k.flags);
        TSPThemeGUIControl* c = window->AddControl(ckChoiceBox, nullptr, 1, 0, 0, 0, k.flags, "", 0, 1, 1);
        EXPECT_EQ(c->TextAlign, k.align);
        EXPECT_EQ(c->TextLayout, k.layout);
        EXPECT_EQ(c->ShowValue, k.showValue);
    }
    // A kind outside the known range must return null and must not leave a half-made child on
    // Body.
    const int before = window->Body->Children.Count();
    EXPECT_EQ(window->AddControl(-1, nullptr, 1, 0, 0, 0, 0, "", 0, 1, 1), nullptr);
    EXPECT_EQ(window->AddControl(99, nullptr, 1, 0, 0, 0, 0, "", 0, 1, 1), nullptr);
    EXPECT_EQ(window->Body->Children.Count(), before);
}

TEST_F(HostWindow, PressOutsideEveryControlReachesTheWindow)
{
    window->AddControl(ckKnob, nullptr, 10, 10, 10, 0, 0, "", 0, 1, 0.1f);
    QPoint seen(-1, -1);
    // The knob starts at 10,10, far from 190,110, so the press falls through to the window's own
    // handler, with unchanged window coordinates and no capture.
    window->OnMouseDown = [&](int32_t, uint32_t, int32_t x, int32_t y) { seen = {x, y}; };
    Send(*window, QEvent::MouseButtonPress, {190, 110}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(seen, QPoint(190, 110));
    EXPECT_EQ(CapturedControl, nullptr);
}

TEST_F(HostWindow, ValueTextsMenuPopsUpAndSetsTheValue)
{
    window->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts = {"Saw", "Square", "Sine"};
        n = 3;
    };
    window->AddControl(ckChoiceBox, nullptr, 10, 20, 20, 0, 0, "", 0, 2, 1);
    // The press returns while the menu is still open, so the test can find it by object name and
    // trigger an entry itself. The third of three texts is index 2, and 2 / (3 - 1) gives the
    // value 1.0.
    Send(*window, QEvent::MouseButtonPress, {25, 25}, Qt::LeftButton, Qt::LeftButton);
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu"));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Sine"));
    menu->actions()[2]->trigger();
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(CapturedControl, nullptr);
    menu->close();
}

TEST_F(HostWindow, ListDialogOffersTheTextsAtTheCurrentOne)
{
    // With three texts the value 1.0 stands for row 2, which the dialog must preselect; choosing
    // row 1 gives 1 / (3 - 1) = 0.5.
    value = 1.0f;
    TSPThemeGUIControl* c = window->AddControl(ckValueBox, nullptr, 10, 20, 20, 0, 0, "", 0, 1, 1);
    c->ChoiceMenu = c->ChoiceDialog = true;
    c->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts = {"Low", "Mid", "High"};
        n = 3;
    };
    int offered = -1;
    // The answer is queued before the press because the press does not return until the modal
    // dialog closes. offered starts at -1, a row the check would reject if the answer never ran.
    tlv_test::ModalAnswerer answerer;
    answerer.Then([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("lbItems"));
        ASSERT_TRUE(list);
        offered = list->currentRow();
        list->setCurrentRow(1);
        tlv_test::ClickChild(modal, "Ok");
    });
    Send(*window, QEvent::MouseButtonPress, {25, 25}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(offered, 2);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

// Starts as a non-null marker that is never dereferenced, so finding null afterwards proves both
// that the destructor ran and that Body had no host by then.
themes::GUIHost* gHostSeenWhileDying = reinterpret_cast<themes::GUIHost*>(1);

// Asks for repaints while the window takes it down.
class Dying : public TSPThemeGUIControl {
public:
    using TSPThemeGUIControl::TSPThemeGUIControl;
    // The base part of the control still exists here, so Body and Repaint can be used; the calls
    // must simply have no effect.
    ~Dying() override
    {
        gHostSeenWhileDying = Body->GetWindowHandle();
        Body->Refresh(true, true, true, nullptr);
        Repaint(false);
    }
};

TEST_F(HostWindow, RepaintRequestsDuringDestructionDoNothing)
{
    // Never deleted here: Body takes ownership, and resetting the window destroys the control.
    new Dying(window->Body.get());
    window.reset();
    EXPECT_EQ(gHostSeenWhileDying, nullptr);
}

class Drawing : public GuiFixture {
protected:
    // Composes the body again and returns a reference to last, which the next call overwrites.
    // Copy the result to compare two renders.
    const std::vector<uint32_t>& Render()
    {
        body->Refresh(false, true, false, nullptr);
        last = Pixels(body->GetComposedDC());
        return last;
    }
    std::vector<uint32_t> last;
};

TEST_F(Drawing, EmptyTextEditorPaintsOnlyItsGradient)
{
    auto* e = Place<TSPThemeGUITextEditor>(body.get(), 10, 10, 120, 50);
    std::string text;
    e->OnGetData = [&](TSPThemeGUIControl*, void*& data, int32_t) { data = &text; };
    body->Rebuild(nullptr);
    const TBitmap& image = body->ComposedImage;
    for (int i = 0; i < 50; ++i) {
        // The brightness falls linearly from full at the top row to just above a fifth at the
        // bottom. At row 25 f is 0.6, so 44 becomes 26 and 88 becomes 53.
        const float f = 1.0f - float(i) * 0.8f / 50;
        const TColor want = RGB(uint8_t(RoundF(44 * f)), uint8_t(RoundF(44 * f)), uint8_t(RoundF(88 * f)));
        for (int x = 10; x < 130; ++x)
            ASSERT_EQ(image.Pixel(x, 10 + i), want) << x << "," << i;
    }
    text = "words";
    Render();
    int bright = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 130; ++x)
            bright += body->ComposedImage.Pixel(x, y) == RGB(238, 255, 238);
    EXPECT_GT(bright, 0);
}

TEST_F(Drawing, XYPadOfModeFourLettersItsCorners)
{
    auto* pad = Place<TSPThemeGUIMultiController>(body.get(), 20, 20, 104, 104);
    // Here data already points to room for two floats, which the handler fills in, unlike the text
    // editor's handler, which replaces the pointer.
    pad->OnGetData = [](TSPThemeGUIControl*, void*& data, int32_t flag) {
        EXPECT_EQ(flag, 0);
        static_cast<float*>(data)[0] = 0.5f;
        static_cast<float*>(data)[1] = 0.5f;
    };
    // White pixels in each corner square of 12 pixels.
    auto corners = [&]() {
        std::vector<bool> lit;
        // The pad covers 20 to 123 both ways; squares starting at 21 and 111 end at 32 and 122, so
        // its outermost pixel line is left out.
        for (auto [cx, cy] : {std::pair{21, 21}, {111, 21}, {21, 111}, {111, 111}}) {
            bool any = false;
            for (int y = cy; y < cy + 12; ++y)
                for (int x = cx; x < cx + 12; ++x)
                    any |= body->ComposedImage.Pixel(x, y) == clWhite;
            lit.push_back(any);
        }
        return lit;
    };
    pad->Mode = 4;
    Render();
    EXPECT_EQ(corners(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(body->ComposedImage.Pixel(72, 72), clWhite); // the value cross at the centre
    pad->Mode = 2;
    Render();
    EXPECT_EQ(corners(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(Drawing, SwitchBoxShowsTheActionItTakes)
{
    auto render = [&](float v, const char* text) {
        // A fresh switch per render, deleted once its pixels are copied, so that two switches
        // never overlap on the body.
        auto* s = Place<TSPThemeGUISwitch>(body.get(), 10, 10, 60, 20);
        s->ValueBox = true;
        s->Changed();
        s->OnGetValue = [v](TSPThemeGUIControl*, float& out) { out = v; };
        if (text) s->OnGetValueText = [text](TSPThemeGUIControl*, std::string& t, float) { t = text; };
        std::vector<uint32_t> px = Render();
        delete s;
        return px;
    };
    // With no text from the owner, a switch at 0 must look as if it were given "On", and one at 1
    // as if given "Off". The comparison with "Off" shows that the text does change the picture.
    EXPECT_EQ(render(0, nullptr), render(0, "On"));
    EXPECT_NE(render(0, nullptr), render(0, "Off"));
    EXPECT_EQ(render(1, nullptr), render(1, "Off"));
}

TEST_F(Drawing, ActivePageButtonLooksActive)
{
    auto* b = Place<TSPThemeGUINoteBookButton>(body.get(), 10, 10, 60, 20);
    b->PageIndex = 1;
    // A copy, since the second Render overwrites the vector this one returns.
    const std::vector<uint32_t> idle = Render();
    b->ActivePage = 1;
    EXPECT_NE(Render(), idle);
}

} // namespace
