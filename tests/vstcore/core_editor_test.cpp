// The exported plug-in's editor as our own host drives it: the rectangle and close answers,
// and on an Xvfb display the panel in a window of the test (standing for the host's frame),
// read back from the X server, and a fader dragged with X events reaching the parameter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "plugins/vst_abi.h"
#include "plugins/vst_plugin.h"
#include "require_tools.h"
#include "spmodules/fader_module.h"
#include "support/core_design.h"
#include "structure/design_panel.h"
#include "structure/designer_hooks.h"
#include "restore_hooks.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "test_files.h"
#include "vstcore/modulith_editor_window.h"
#include "vstcore/modulith_vst_core.h"
#include "xvfb_display.h"

namespace {

// Most tests here export a small design to a temporary library, load it as a host would and talk
// to it through dispatcher calls, while a separate X connection creates the host's frame windows,
// sends mouse events and reads pixels and geometry back. The order is to create the frame, open
// the editor with the frame's id, send input, make an idle call so the editor handles it and
// paints, and then compare parameter values or pixels. Two tests build the core in this process
// instead, because they look at the editor object, its panel and its menu directly. The fader
// position below is shared by the exporter and the tests that aim at the fader.
constexpr int32_t kFaderLeft = 100, kFaderTop = 60;

// The sine design with a panel of 500 x 250 and, when asked, one fader on it.
std::string ExportDesign(const tlv_test::TempDir& Dir, const std::string& Name, bool WithFader, int32_t Width = 500,
                         int32_t Height = 250)
{
    // The design object lives only for this call. What the tests load is the exported file, which
    // lies in Dir, so Dir has to outlive the loaded plug-in.
    vst_test::SineDesign d;
    d.Root().SetPanelSize(Width, Height);
    if (WithFader) {
        auto& fader = static_cast<TSPFader&>(d.Add(kFaderType));
        fader.Caption = "Level";
        fader.PanelLeft = kFaderLeft;
        fader.PanelTop = kFaderTop;
        // Control index 0 together with the preset flag makes the fader the plug-in's parameter 0,
        // the one the drag tests read.
        fader.SetControlIndex(0);
        fader.SetInPresets(true);
    }
    const std::string path = Dir.File(Name);
    d.Export(path);
    return path;
}

// Asks the plug-in for its rectangle afresh on each call, since the answer changes between closed
// and open. The pointer belongs to the plug-in, so the caller reads it and does not free it.
ERect* Rect(TVSTPlugin& Host)
{
    ERect* rect = nullptr;
    EXPECT_EQ(Host.Dispatcher(effEditGetRect, 0, 0, &rect, 0), 1);
    return rect;
}

// XCB hands out replies from malloc, to be released with free. A failed request gives a null
// reply, which the unique_ptr holds without calling free, so callers test the result before
// reading it.
template <class T> std::unique_ptr<T, decltype(&std::free)> Owned(T* Reply) { return {Reply, &std::free}; }

// The test's own client on the display: the host's frame windows and what the server shows.
struct XClient {
    XClient()
    {
        // With null arguments xcb takes the display from DISPLAY, so the variable must be set
        // before an XClient is made. On failure Screen stays null, which the fixture checks; the
        // connection object still has to be disconnected.
        Connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(Connection)) Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    }
    ~XClient() { xcb_disconnect(Connection); }
    xcb_window_t Frame(int16_t X, int16_t Y)
    {
        const xcb_window_t w = xcb_generate_id(Connection);
        const uint32_t grey = 0x808080;
        xcb_create_window(Connection, XCB_COPY_FROM_PARENT, w, Screen->root, X, Y, 640, 480, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_BACK_PIXEL, &grey);
        xcb_map_window(Connection, w);
        // The id is given to the plug-in next, whose requests travel on another connection. X
        // keeps no order between connections, so the window has to exist on the server before the
        // id leaves here.
        Sync();
        return w;
    }
    // Everything sent so far has been carried out.
    void Sync() { std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr)); }
    // Direct children only. The ids lie inside the reply's memory and are copied out before it is
    // freed. An empty result means either no children or a window the server does not know.
    std::vector<xcb_window_t> Children(xcb_window_t W)
    {
        auto tree = Owned(xcb_query_tree_reply(Connection, xcb_query_tree(Connection, W), nullptr));
        if (!tree) return {};
        const xcb_window_t* c = xcb_query_tree_children(tree.get());
        return {c, c + xcb_query_tree_children_length(tree.get())};
    }
    // A failed query gives 0 by 0, a size no X window can have.
    std::pair<int, int> Size(xcb_window_t W)
    {
        auto g = Owned(xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, W), nullptr));
        return g ? std::pair{int(g->width), int(g->height)} : std::pair{0, 0};
    }
    // The pixels the server shows in a part of a window, 0x00RRGGBB row by row.
    std::vector<uint32_t> Pixels(xcb_window_t W, int16_t X, int16_t Y, uint16_t Width, uint16_t Height)
    {
        // The mask ~0u asks for all planes. The server refuses an area outside the window or a
        // window that is not viewable, and the result is then empty. The copy takes one 32-bit
        // value per pixel with no row padding, so 40 x 40 pixels give 1600 values.
        auto image = Owned(xcb_get_image_reply(
            Connection, xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, W, X, Y, Width, Height, ~0u), nullptr));
        if (!image) return {};
        const auto* p = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
        std::vector<uint32_t> out(p, p + size_t(Width) * Height);
        // The top byte carries no colour and may hold anything, so it is cleared to let two
        // pictures be compared with ==.
        for (uint32_t& v : out)
            v &= 0x00FFFFFFu;
        return out;
    }
    xcb_point_t OnScreen(xcb_window_t W, int16_t X, int16_t Y)
    {
        auto t = Owned(xcb_translate_coordinates_reply(
            Connection, xcb_translate_coordinates(Connection, W, Screen->root, X, Y), nullptr));
        return t ? xcb_point_t{t->dst_x, t->dst_y} : xcb_point_t{};
    }
    // A mouse event at a point of W, as the server would send it to the window's clients.
    void Mouse(xcb_window_t W, uint8_t Type, int16_t X, int16_t Y, uint16_t State, uint8_t Button = 1)
    {
        const xcb_point_t at = OnScreen(W, X, Y);
        // Press, release and motion events share one layout in XCB, so this struct serves for each
        // of them and response_type tells them apart. State describes the buttons held before the
        // event: 0 for a press, the button's mask for the drag and release that follow.
        xcb_button_press_event_t e{};
        e.response_type = Type;
        e.detail = Type == XCB_MOTION_NOTIFY ? 0 : Button;
        e.root = Screen->root;
        e.event = W;
        e.root_x = at.x;
        e.root_y = at.y;
        e.event_x = X;
        e.event_y = Y;
        e.state = State;
        e.same_screen = 1;
        // A sent event reaches the clients that selected one of the mask's event types on W, so
        // the mask must match the type being sent.
        const uint32_t mask = Type == XCB_BUTTON_PRESS     ? XCB_EVENT_MASK_BUTTON_PRESS
                              : Type == XCB_BUTTON_RELEASE ? XCB_EVENT_MASK_BUTTON_RELEASE
                                                           : XCB_EVENT_MASK_POINTER_MOTION;
        xcb_send_event(Connection, 0, W, mask, reinterpret_cast<const char*>(&e));
        // Once this returns the server has processed the send, so the event is on its way to the
        // editor before the test makes its idle call.
        Sync();
    }
    xcb_connection_t* Connection;
    xcb_screen_t* Screen = nullptr;
};

TEST(CoreEditor, AnswersWithoutAWindow)
{
    tlv_test::TempDir dir;
    TVSTPlugin host;
    host.LoadPlugin(ExportDesign(dir, "Panel.so", true));
    ASSERT_TRUE(host.Loaded);
    EXPECT_TRUE(host.HasEditor);
    ERect* rect = Rect(host);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    // The panel is 500 x 250, yet an editor that is not open answers 400 x 400. The panel's own
    // size is reported only while a window is open.
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(host.Dispatcher(effEditIdle, 0, 0, nullptr, 0), 0);
    // No display to show a window on: the host hears that the editor did not open.
    {
        tlv_test::ScopedEnv display("DISPLAY", "", true);
        EXPECT_EQ(host.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x400001)), 0), 0);
    }
    // The refused open left nothing behind: close again answers 0 and the rectangle keeps its
    // closed size.
    EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(Rect(host)->right, 400);
}

// Gives each test an X server of its own. Plug-ins are locals of the test bodies, so they are gone
// before TearDown stops the server they draw on.
class CoreEditorOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLV_NEED_TOOLS("Xvfb");
        xvfb = std::make_unique<tlv_test::XvfbDisplay>();
        ASSERT_FALSE(xvfb->Display.empty());
        // DISPLAY has to point at the new server before the client connects, because both the
        // client and the editor find the display through it.
        display = std::make_unique<tlv_test::ScopedEnv>("DISPLAY", xvfb->Display);
        x = std::make_unique<XClient>();
        ASSERT_NE(x->Screen, nullptr);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the client disconnects while its server still runs, and the
        // server goes last.
        x.reset();
        display.reset();
        xvfb.reset();
    }
    // The editor's window inside Frame, after an idle call painted it.
    xcb_window_t Open(TVSTPlugin& Host, xcb_window_t Frame)
    {
        EXPECT_EQ(Host.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(Frame)), 0), 1);
        Host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
        x->Sync();
        const auto children = x->Children(Frame);
        // Exactly one child is expected. None or several give 0, which is no window id, so callers
        // need only check for 0.
        return children.size() == 1 ? children[0] : 0;
    }

    tlv_test::TempDir dir;
    std::unique_ptr<tlv_test::XvfbDisplay> xvfb;
    std::unique_ptr<tlv_test::ScopedEnv> display;
    std::unique_ptr<XClient> x;
};

TEST_F(CoreEditorOnDisplay, ShowsThePanelAndAFaderDragReachesTheParameter)
{
    // Two exports that differ only in the fader. The bare one supplies the picture the panel would
    // have without it.
    TVSTPlugin host, bare;
    host.LoadPlugin(ExportDesign(dir, "Panel.so", true));
    bare.LoadPlugin(ExportDesign(dir, "Bare.so", false));
    ASSERT_TRUE(host.Loaded && bare.Loaded);
    ASSERT_EQ(host.Effect->numParams, 1);
    float before = -1;
    ASSERT_TRUE(host.GetParameter(0, before));

    // Frames are 640 wide, so the second starts at x = 640. Overlapping windows would spoil the
    // comparison, as the server need not keep the pixels of a covered part.
    const xcb_window_t frame = x->Frame(0, 0), bareFrame = x->Frame(640, 0);
    const xcb_window_t editor = Open(host, frame), bareEditor = Open(bare, bareFrame);
    ASSERT_NE(editor, 0u);
    ASSERT_NE(bareEditor, 0u);
    EXPECT_EQ(x->Size(editor), std::pair(500, 250));
    ERect* rect = Rect(host);
    EXPECT_EQ(rect->bottom, 250);
    EXPECT_EQ(rect->right, 500);

    // The same panel without the fader: only the fader's place differs, and it is drawn there.
    const auto area = [&](xcb_window_t W, int16_t L, int16_t T) { return x->Pixels(W, L, T, 40, 40); };
    // The patch from (400, 180) to (440, 220) lies well away from the fader at (100, 60) and must
    // match in both editors.
    EXPECT_EQ(area(editor, 400, 180), area(bareEditor, 400, 180));
    const auto faderShown = area(editor, kFaderLeft - 4, kFaderTop - 4);
    EXPECT_NE(faderShown, area(bareEditor, kFaderLeft - 4, kFaderTop - 4));

    // Pressed on the fader, dragged 60 pixels up, released.
    const int16_t fx = kFaderLeft + 10, fy = kFaderTop + 10;
    // The press lands at (110, 70), ten pixels inside the fader. The move then goes to y = 10,
    // still on the panel. An idle call follows each event so that press, move and release are
    // handled one at a time.
    x->Mouse(editor, XCB_BUTTON_PRESS, fx, fy, 0);
    host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
    x->Mouse(editor, XCB_MOTION_NOTIFY, fx, fy - 60, XCB_BUTTON_MASK_1);
    host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
    x->Mouse(editor, XCB_BUTTON_RELEASE, fx, fy - 60, XCB_BUTTON_MASK_1);
    host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
    x->Sync();
    float after = -1;
    ASSERT_TRUE(host.GetParameter(0, after));
    // Dragging up raises the value. Only a clear change is asked for, since how far 60 pixels
    // carry the fader depends on its travel.
    EXPECT_GT(after, before + 0.1f);
    // The panel shows the new value.
    EXPECT_NE(area(editor, kFaderLeft - 4, kFaderTop - 4), faderShown);

    // The close that takes the window down answers 1; the repeated one finds nothing open and
    // answers 0, and the rectangle returns to its closed size.
    EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 1);
    x->Sync();
    EXPECT_TRUE(x->Children(frame).empty());
    EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(Rect(host)->right, 400);
    // Open again after a close; the host's own close of the plug-in then takes the window along.
    EXPECT_NE(Open(host, frame), 0u);
}

// The X server's own pointer (driven by xdotool) drags the fader as a user's mouse would.
TEST_F(CoreEditorOnDisplay, ARealPointerDragMovesTheFader)
{
    TLV_NEED_TOOLS("xdotool");
    TVSTPlugin host;
    host.LoadPlugin(ExportDesign(dir, "Panel.so", true));
    const xcb_window_t editor = Open(host, x->Frame(0, 0));
    ASSERT_NE(editor, 0u);
    float before = -1;
    ASSERT_TRUE(host.GetParameter(0, before));
    // xdotool moves the pointer in screen coordinates, so the point in the editor is translated
    // first.
    const xcb_point_t at = x->OnScreen(editor, kFaderLeft + 10, kFaderTop + 10);
    const std::string px = std::to_string(at.x), py = std::to_string(at.y), up = std::to_string(at.y - 60);
    // --sync holds the button press back until the pointer has arrived; otherwise the press could
    // fall where the pointer was before.
    ASSERT_EQ(tlv_test::RunProgram(
                  {"xdotool", "mousemove", "--sync", px, py, "mousedown", "1", "mousemove", px, up, "mouseup", "1"}),
              0);
    x->Sync();
    // Press, move and release are all waiting by now, and this single idle call has to work
    // through them in order.
    host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
    float after = -1;
    ASSERT_TRUE(host.GetParameter(0, after));
    EXPECT_GT(after, before + 0.1f);
}

// Moves that queue up between two idle calls drag as far as the last of them alone.
TEST_F(CoreEditorOnDisplay, QueuedMovesDoNotAddUp)
{
    const std::string path = ExportDesign(dir, "Panel.so", true);
    // Each run loads the plug-in anew, so both drags start from the fader value stored in the
    // design. Y is used as the frame's horizontal position.
    auto dragged = [&](std::vector<int16_t> Moves, int16_t Y) {
        TVSTPlugin host;
        host.LoadPlugin(path);
        const xcb_window_t editor = Open(host, x->Frame(Y, 0));
        EXPECT_NE(editor, 0u);
        const int16_t fx = kFaderLeft + 10, fy = kFaderTop + 10;
        x->Mouse(editor, XCB_BUTTON_PRESS, fx, fy, 0);
        host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
        // Distances count from the press point, not from the previous move: {10, 20, 30} gives y =
        // 60, 50, 40, and {30} goes straight to 40. Both must end at the same value; adding the
        // distances up would drag 60 pixels instead of 30.
        for (int16_t up : Moves)
            x->Mouse(editor, XCB_MOTION_NOTIFY, fx, int16_t(fy - up), XCB_BUTTON_MASK_1);
        host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
        x->Mouse(editor, XCB_BUTTON_RELEASE, fx, int16_t(fy - Moves.back()), XCB_BUTTON_MASK_1);
        host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
        float v = -1;
        EXPECT_TRUE(host.GetParameter(0, v));
        return v;
    };
    const float once = dragged({30}, 0);
    // Shows that the drag took effect, since two runs stuck at zero would compare equal as well.
    EXPECT_GT(once, 0.05f);
    EXPECT_FLOAT_EQ(dragged({10, 20, 30}, 100), once);
}

TEST_F(CoreEditorOnDisplay, TwoInstancesOpenTwoWindows)
{
    const std::string path = ExportDesign(dir, "Panel.so", true);
    TVSTPlugin one, two;
    one.LoadPlugin(path);
    two.LoadPlugin(path);
    // Frames are 480 high, so one at y = 0 and one at y = 500 do not cover each other and both
    // pictures can be read whole.
    const xcb_window_t a = Open(one, x->Frame(0, 0)), b = Open(two, x->Frame(0, 500));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Opening again keeps the one window.
    EXPECT_EQ(one.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(x->Frame(700, 0))), 0), 1);
    EXPECT_EQ(x->Pixels(a, 0, 0, 500, 250), x->Pixels(b, 0, 0, 500, 250));
    EXPECT_EQ(one.Dispatcher(effEditClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(two.Dispatcher(effEditClose, 0, 0, nullptr, 0), 1);
}

// The least a host has to answer: the version question gets a number, and any other request gets
// 0.
intptr_t InProcessHost(AEffect*, int32_t Opcode, int32_t, intptr_t, void*, float)
{
    return Opcode == audioMasterVersion ? 2400 : 0;
}

// Each editor shows its own design's panel in play mode, signed on with that design while
// open; the host's effClose takes the editor along.
TEST_F(CoreEditorOnDisplay, EachEditorBelongsToItsOwnDesign)
{
    const std::string path = ExportDesign(dir, "Panel.so", true);
    vst::SetUpProcessOnce();
    auto make = [&] {
        auto core = std::make_unique<TModulithVSTCore>();
        // LoadDesign is given only the host callback, so the library to read the design from must
        // be set first.
        core->OwnPath = path;
        core->LoadDesign(&InProcessHost);
        return core;
    };
    auto one = make(), two = make();
    const xcb_window_t frameOne = x->Frame(0, 0), frameTwo = x->Frame(0, 500);
    for (auto [core, frame] : {std::pair{one.get(), frameOne}, {two.get(), frameTwo}}) {
        AEffect* e = core->Effect();
        ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(frame)), 0), 1);
        ASSERT_NE(core->Editor, nullptr);
        ASSERT_NE(core->Editor->Panel(), nullptr);
        EXPECT_TRUE(core->Editor->Panel()->PlayMode());
        const auto& panels = core->Master().Root().Panels();
        // The design's panel list holds this editor's panel and no other, so the second editor has
        // not signed on with the first one's design.
        EXPECT_EQ(panels, std::vector<TSPPanel*>{core->Editor->Panel()});
    }
    AEffect* e = one->Effect();
    EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0), 1);
    EXPECT_TRUE(one->Master().Root().Panels().empty());
    EXPECT_EQ(two->Master().Root().Panels().size(), 1u);
    // From effClose on the core is no longer the test's to delete, so the unique_ptr lets go of it
    // before the call. The other core stays owned here and is destroyed at the end of the test.
    e = two.release()->Effect();
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
    x->Sync();
    EXPECT_TRUE(x->Children(frameTwo).empty());
}

// A host that destroys its frame first still closes the editor cleanly.
TEST_F(CoreEditorOnDisplay, TheHostsFrameMayGoFirst)
{
    TVSTPlugin host;
    host.LoadPlugin(ExportDesign(dir, "Panel.so", true));
    const xcb_window_t frame = x->Frame(0, 0);
    ASSERT_NE(Open(host, frame), 0u);
    // Destroying a window destroys its children on the server too, so the editor's window is gone
    // while the editor still counts as open. Idle must cope with that, close still answers 1, and
    // a new open must work afterwards.
    xcb_destroy_window(x->Connection, frame);
    x->Sync();
    EXPECT_EQ(host.Dispatcher(effEditIdle, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 1);
    EXPECT_NE(Open(host, x->Frame(0, 0)), 0u);
}

// Sizes a damaged design claims are cut to what a screen can show.
TEST_F(CoreEditorOnDisplay, AHugePanelOpensAtTheLargestSize)
{
    TVSTPlugin host;
    // X stores window sizes in 16 bits, so a width of 2000000000 could not be passed on as it is.
    // It becomes 4096, the height of 100 stays, and the rectangle reports the cut size.
    host.LoadPlugin(ExportDesign(dir, "Huge.so", false, 2000000000, 100));
    const xcb_window_t editor = Open(host, x->Frame(0, 0));
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(x->Size(editor), std::pair(4096, 100));
    EXPECT_EQ(Rect(host)->right, 4096);
}

TEST_F(CoreEditorOnDisplay, AHandleThatIsNoWindowOpensNothing)
{
    TVSTPlugin host;
    host.LoadPlugin(ExportDesign(dir, "Panel.so", true));
    // Zero names no window, and all bits set is beyond what an X id can hold. Each refused open
    // must leave the editor closed, so the close after it answers 0.
    for (uintptr_t handle : {uintptr_t(0), uintptr_t(0x7ffff0), ~uintptr_t(0)}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(host.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(handle), 0), 0);
        EXPECT_EQ(host.Dispatcher(effEditClose, 0, 0, nullptr, 0), 0);
    }
}

// The panel's right-click menu and the controls' hints show inside the host's window, drawn
// by the editor: a right-click on the panel opens its menu, "Panel Presets" shows the presets,
// a preset chosen there applies; the pointer resting on the fader shows the fader's hint.
TEST_F(CoreEditorOnDisplay, ThePanelsMenuAndHintsShowInTheHostsWindow)
{
    const std::string path = dir.File("Menus.so");
    {
        vst_test::SineDesign d;
        d.Root().SetPanelSize(500, 250);
        auto& fader = static_cast<TSPFader&>(d.Add(kFaderType));
        fader.Caption = "Level";
        fader.Description = "How loud it plays";
        fader.PanelLeft = kFaderLeft;
        fader.PanelTop = kFaderTop;
        fader.SetControlIndex(0);
        fader.SetInPresets(true);
        // Saved as the designer saves them.
        tlv_test::RestoreHooks<sct::DesignerDialogs> restore(sct::DesignerHooks());
        // Static so that the lambda below can read it without a capture.
        static std::string gName;
        // Takes the place of the dialog: it accepts at once with the current name. AsNew makes the
        // second save add a preset instead of replacing the first, so Soft gets index 0 and Loud
        // index 1.
        sct::DesignerHooks().SavePreset = [](TSPList&, std::string& Name, int32_t&, bool& AsNew) {
            Name = gName;
            AsNew = true;
            return true;
        };
        for (const char* name : {"Soft", "Loud"}) {
            gName = name;
            ASSERT_TRUE(d.Root().SavePresetDialog(-1));
        }
        d.Export(path);
    }
    vst::SetUpProcessOnce();
    // Built in this process rather than loaded as a library, because the test needs the editor's
    // menu, item rectangles and hint text as well as its pixels.
    auto core = std::make_unique<TModulithVSTCore>();
    core->OwnPath = path;
    core->LoadDesign(&InProcessHost);
    AEffect* e = core->Effect();
    const xcb_window_t frame = x->Frame(0, 0);
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(frame)), 0), 1);
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
    x->Sync();
    const auto children = x->Children(frame);
    ASSERT_EQ(children.size(), 1u);
    const xcb_window_t editor = children[0];
    // The editor exists from effEditOpen until effEditClose, so this reference may be used only
    // between the two.
    TModulithEditorWnd& w = *core->Editor;
    const auto idle = [&] {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
        x->Sync();
    };
    // Press and release are both queued before the one idle call that handles them.
    const auto click = [&](int16_t X, int16_t Y, uint8_t Button) {
        x->Mouse(editor, XCB_BUTTON_PRESS, X, Y, 0, Button);
        x->Mouse(editor, XCB_BUTTON_RELEASE, X, Y, 0, Button);
        idle();
    };
    // Looks an item up by its exact caption and gives its rectangle in the editor's coordinates,
    // ready to click. When it is missing the failure lists the captions shown, and an empty
    // rectangle lets the test run on, as ASSERT cannot be used in a lambda that returns a value.
    const auto find = [&](const std::string& Caption) {
        for (int32_t i = 0; w.ShownMenu() && i < int32_t(w.ShownMenu()->Items.size()); ++i)
            if (w.ShownMenu()->Items[size_t(i)]->Caption == Caption) return w.MenuItemRect(i);
        std::string shown;
        for (int32_t i = 0; w.ShownMenu() && i < int32_t(w.ShownMenu()->Items.size()); ++i)
            shown += "[" + w.ShownMenu()->Items[size_t(i)]->Caption + "]";
        ADD_FAILURE() << "no item " << Caption << " in " << shown;
        return KRect{};
    };
    // The panel before a menu covers this spot. The same area is read again to show that the menu
    // was drawn and, later, that it left nothing behind.
    const auto plain = x->Pixels(editor, 300, 150, 120, 60);

    click(300, 150, 3);
    ASSERT_NE(w.ShownMenu(), nullptr) << "the right-click opened the panel's menu";
    EXPECT_NE(x->Pixels(editor, 300, 150, 120, 60), plain) << "drawn where it was asked";
    const KRect presets = find("Panel Presets");
    click(int16_t(presets.Left + 10), int16_t(presets.Top + 5), 1);
    ASSERT_NE(w.ShownMenu(), nullptr) << "its presets show";
    // The caption carries the preset's index, 1 for the second one saved, and the leading spaces
    // are part of it.
    const KRect loud = find("  1-Loud");
    click(int16_t(loud.Left + 10), int16_t(loud.Top + 5), 1);
    EXPECT_EQ(w.ShownMenu(), nullptr);
    EXPECT_EQ(core->Master().Root().CurrentPreset, 1) << "the chosen preset applied";
    EXPECT_EQ(x->Pixels(editor, 300, 150, 120, 60), plain) << "the menu is gone";

    click(300, 150, 3);
    ASSERT_NE(w.ShownMenu(), nullptr);
    click(20, 230, 1); // beside the menu
    EXPECT_EQ(w.ShownMenu(), nullptr) << "a click elsewhere closes it";

    // A strip from y = 90 to 110, just below the pointer's place at (110, 70). It is read once
    // before the pointer moves there.
    const auto below = [&] { return x->Pixels(editor, kFaderLeft, kFaderTop + 30, 60, 20); };
    const auto noHint = below();
    // No button is held in State, so the move counts as hovering and not as a drag.
    x->Mouse(editor, XCB_MOTION_NOTIFY, kFaderLeft + 10, kFaderTop + 10, 0);
    idle();
    EXPECT_EQ(w.ShownHint(), "How loud it plays");
    EXPECT_NE(below(), noHint) << "the hint is drawn below the pointer";
    x->Mouse(editor, XCB_BUTTON_PRESS, kFaderLeft + 10, kFaderTop + 10, 0);
    idle();
    EXPECT_TRUE(w.ShownHint().empty()) << "a press takes the hint away";
    // Ends the press on the fader, so the editor is not closed in the middle of a drag.
    x->Mouse(editor, XCB_BUTTON_RELEASE, kFaderLeft + 10, kFaderTop + 10, XCB_BUTTON_MASK_1);
    idle();
    EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0), 1);
}

} // namespace
