/*
 * Shows the design's panel in an X11 child window of the host's window and passes mouse input to
 * it. Open connects to the display, checks the host's handle, builds the panel and then makes a
 * window of the panel's size. From then on Idle does the work: it handles the queued events, draws
 * a whole frame into a bitmap and sends that to the server. The menu and the hint are painted over
 * the panel in the same frame rather than in windows of their own, and while a menu is open it
 * takes the mouse in the panel's place. A null FConnection or FWindow makes the methods that need
 * it return early.
 */
#include "vstcore/modulith_editor_window.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <xcb/xcb.h>

#include "foundation/global_section.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "themes/gui_control.h"
#include "vstcore/cairo_canvas.h"
#include "vstcore/modulith_vst_core.h"

namespace {

// Bounds the work of one Idle call, so a steady stream of events cannot hold off the repaint.
constexpr int32_t kEventsPerIdle = 256;
// The editor's own menu and hint: row height, text inset and the hint's place below the pointer.
constexpr int32_t kMenuRow = 20;
constexpr int32_t kMenuInset = 8;
constexpr int32_t kMenuMinWidth = 120;
constexpr TPoint kHintOffset{4, 20};
constexpr TColor kMenuFace = 0xF0F0F0;
constexpr TColor kHintFace = 0xE1FFFF; // info background

// Owns a reply that xcb allocated with malloc. Value is null when the request failed, so test it
// before using the arrow. One Reply per pointer: a copy would free it a second time.
template <class T> struct Reply {
    T* Value;
    ~Reply() { std::free(Value); }
    T* operator->() const { return Value; }
    explicit operator bool() const { return Value != nullptr; }
};

// A filled box with a black frame; text drawn after it goes on the box's face.
void FramedBox(TCanvas& Canvas, const KRect& R, TColor Face)
{
    Canvas.Brush.Color = Face;
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(R);
    Canvas.Brush.Color = clBlack;
    Canvas.FrameRect(R);
    Canvas.Brush.Style = bsClear;
}

// X numbers the buttons 1 left, 2 middle, 3 right. HandleEvent drops higher numbers before they
// get here.
int32_t ButtonOf(uint8_t Detail) { return Detail == 3 ? mbRight : Detail == 2 ? mbMiddle : mbLeft; }

// X reports the state from just before the event, so the left-button bit is missing on the press
// of that button and set on its release.
uint32_t ShiftOf(uint16_t State)
{
    uint32_t s = 0;
    if (State & XCB_MOD_MASK_SHIFT) s |= ssShift;
    if (State & XCB_MOD_MASK_1) s |= ssAlt;
    if (State & XCB_MOD_MASK_CONTROL) s |= ssCtrl;
    if (State & XCB_BUTTON_MASK_1) s |= sct::kLeftButtonHeld;
    return s;
}

} // namespace

TModulithEditorWnd::TModulithEditorWnd(TSPList& Root, TSPMaster& Master, TModulithVSTCore& Effect)
    : FLevel(Root), FMaster(Master), FEffect(Effect)
{
}

TModulithEditorWnd::~TModulithEditorWnd()
{
    // The panel signs off from its level first, then the window goes from the host's.
    FPanel.reset();
    // Null if Open never got as far as connecting. A failed connection is not null and still has
    // to be disconnected below.
    if (!FConnection) return;
    if (FWindow) xcb_destroy_window(FConnection, FWindow);
    if (FBlankCursor) xcb_free_cursor(FConnection, FBlankCursor);
    // Gone from the host's window when the close call returns.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    // The focus query above serves as a round trip: its answer comes after the server has worked
    // through the requests sent before it.
    xcb_disconnect(FConnection);
}

void TModulithEditorWnd::SetUp()
{
    // Not while an audio call runs through the design.
    std::lock_guard lock(GlobalSection);
    FPanel = std::make_unique<TSPPanel>(FLevel, *this);
    FPanel->CreatePanels();
    FPanel->SetPlayMode(true);
    // The size is read after CreatePanels has built the panel. The lower bound of 1 matters
    // because X refuses a window with a zero side.
    FWidth = std::clamp(FPanel->Width, 1, kMaxSize);
    FHeight = std::clamp(FPanel->Height, 1, kMaxSize);
}

bool TModulithEditorWnd::Open(uintptr_t HostWindow)
{
    const auto parent = xcb_window_t(HostWindow);
    // X window ids have 32 bits. A handle such as 0x100000005 would be cut to 5 and name some
    // other window, so a value changed by the cast is refused.
    if (!parent || uintptr_t(parent) != HostWindow) {
        Error = "The host gave no X11 window for the editor.";
        return false;
    }
    FConnection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, so the error has to be asked for; a null test
    // would not find it.
    if (xcb_connection_has_error(FConnection)) {
        Error = "No X11 display for the editor.";
        return false;
    }
    // This query both proves that the handle is a window and brings the root, needed for screen
    // coordinates, and the depth, which our window copies from its parent and Put checks.
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, parent), nullptr)};
    if (!geometry) {
        Error = "The host's editor handle is no X11 window.";
        return false;
    }
    FRoot = geometry->root;
    FDepth = geometry->depth;
    // Has to come before the window is made, which takes its size from the panel.
    SetUp();

    FWindow = xcb_generate_id(FConnection);
    const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
    // The values must stand in the order of their mask bits: background pixel first, then the
    // event mask. Structure events are what bring the destroy notice.
    const uint32_t values[] = {0, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // The checked form waits for the server's verdict, so a refusal is known here. FWindow then
    // goes back to 0, as the id names no window that could be painted or destroyed.
    xcb_generic_error_t* failed = xcb_request_check(
        FConnection, xcb_create_window_checked(FConnection, XCB_COPY_FROM_PARENT, FWindow, parent, 0, 0,
                                               uint16_t(FWidth), uint16_t(FHeight), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                               XCB_COPY_FROM_PARENT, mask, values));
    if (failed) {
        std::free(failed);
        FWindow = 0;
        Error = "The editor window could not be made in the host's window.";
        return false;
    }
    // Mapped before the first Repaint, because drawing into an unmapped window is lost.
    xcb_map_window(FConnection, FWindow);
    xcb_flush(FConnection);
    Repaint();
    return true;
}

void TModulithEditorWnd::Idle()
{
    if (!FConnection || xcb_connection_has_error(FConnection)) return;
    // Of the moves that queued up between two idle calls only the last counts: a drag measures
    // from where it started, and every move would add the whole way again.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> move{nullptr, &std::free};
    // What arrives while the events are handled waits for the next call.
    for (int32_t n = 0; n < kEventsPerIdle; ++n) {
        xcb_generic_event_t* e = xcb_poll_for_event(FConnection);
        if (!e) break;
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{e, &std::free};
        // The mask strips the top bit, which marks events sent by another client.
        if ((e->response_type & 0x7F) == XCB_MOTION_NOTIFY) {
            move = std::move(event);
            continue;
        }
        // The waiting move goes ahead of any other event, so a press or release finds the pointer
        // where it really was. Moves A and B, a press and move C are handled as B, press, C.
        if (move) HandleEvent(move.get());
        move.reset();
        HandleEvent(e);
    }
    if (move) HandleEvent(move.get());
    // Since the whole frame is sent at each call, expose events need no case in HandleEvent.
    Repaint();
}

void TModulithEditorWnd::HandleEvent(const void* Event)
{
    const auto* e = static_cast<const xcb_generic_event_t*>(Event);
    switch (e->response_type & 0x7F) {
    // Clearing FWindow stops painting and cursor changes, and keeps the destructor from destroying
    // the window again.
    case XCB_DESTROY_NOTIFY:
        // The host destroyed its window, and ours with it.
        if (static_cast<const xcb_destroy_notify_event_t*>(Event)->window == FWindow) FWindow = 0;
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        // Press and release events share one layout in xcb, so one cast serves both.
        const auto* b = static_cast<const xcb_button_press_event_t*>(Event);
        // Buttons 4 to 7 are the wheel.
        if (b->detail > 3 || !FPanel) break;
        // FCursor is in screen coordinates, x and y are relative to our window.
        FCursor = {b->root_x, b->root_y};
        int32_t x = b->event_x, y = b->event_y;
        const bool press = (e->response_type & 0x7F) == XCB_BUTTON_PRESS;
        // When a panel opens a menu from its MouseDown, the release that follows ends here: it
        // drops the grab and the panel gets no MouseUp.
        if (FMenu) {
            // The menu has the mouse until a press ends it.
            if (press)
                MenuPress(x, y);
            else
                FGrabbed = nullptr;
            break;
        }
        FHint.clear();
        TSPPanel* p = FPanel->MouseTarget(FGrabbed, FCursor, x, y);
        if (press) {
            FGrabbed = p;
            p->MouseDown(ButtonOf(b->detail), ShiftOf(b->state), x, y);
        } else {
            // The grab ends before the handler runs; p still holds the panel that had it.
            FGrabbed = nullptr;
            p->MouseUp(ButtonOf(b->detail), ShiftOf(b->state), x, y);
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* m = static_cast<const xcb_motion_notify_event_t*>(Event);
        if (!FPanel) break;
        FCursor = {m->root_x, m->root_y};
        int32_t x = m->event_x, y = m->event_y;
        // FCursor is already updated at this point, so it stays current under an open menu
        // although the panel sees no moves.
        if (FMenu) break;
        FPanel->MouseTarget(FGrabbed, FCursor, x, y)->MouseMove(ShiftOf(m->state), x, y);
        break;
    }
    default:
        break;
    }
}

void TModulithEditorWnd::PaintInto(TBitmap& Frame)
{
    Frame.SetSize(FWidth, FHeight);
    vst::CairoCanvas canvas(Frame);
    // Painted from back to front: black where the design draws nothing, then background, controls
    // and, last, the menu or hint. An open menu wins over a hint.
    canvas.Brush.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect({0, 0, FWidth, FHeight});
    FLevel.PaintBackground(canvas, 0, 0);
    FLevel.PaintControls(canvas, 0, false, 0);
    if (FMenu)
        PaintMenu(canvas);
    else if (!FHint.empty())
        PaintHint(canvas);
}

void TModulithEditorWnd::ShowMenu(TMenuItemModel& Menu, TPoint At)
{
    FHint.clear();
    const TPoint origin = PanelOrigin();
    // From screen to window coordinates: with the window at 300, 200 a menu asked for at 340, 260
    // goes to 40, 60.
    FMenuAt = {At.X - origin.X, At.Y - origin.Y};
    // The model is kept by pointer and must outlive its display. An empty menu counts as none,
    // because PaintMenu needs a first and a last row.
    FMenu = Menu.Items.empty() ? nullptr : &Menu;
    // Unknown until PaintMenu measures the captions; ItemRect uses the minimum width until then.
    FMenuWidth = 0;
}

void TModulithEditorWnd::SetHint(const std::string& Text)
{
    // A hint cannot appear over an open menu. An empty text takes the current hint away.
    if (FMenu) return;
    const TPoint origin = PanelOrigin();
    FHint = Text;
    FHintAt = {FCursor.X - origin.X + kHintOffset.X, FCursor.Y - origin.Y + kHintOffset.Y};
}

KRect TModulithEditorWnd::MenuItemRect(int32_t Index) const { return FMenu ? ItemRect(*FMenu, Index) : KRect{}; }

KRect TModulithEditorWnd::ItemRect(const TMenuItemModel& Menu, int32_t Index) const
{
    if (Index < 0 || Index >= int32_t(Menu.Items.size())) return {};
    // Painting and hit testing both come through here, so they agree on the rows. In a 400 by 300
    // window, three items of minimum width asked for at 350, 280 move to 280, 240, and item 1
    // covers 280, 260 to 400, 280. The inner max keeps the clamp's upper bound from falling below
    // 0 when the menu is larger than the window.
    const int32_t width = std::max(FMenuWidth, kMenuMinWidth);
    const int32_t height = kMenuRow * int32_t(Menu.Items.size());
    // Inside the window, as far as it goes.
    const int32_t left = std::clamp(FMenuAt.X, 0, std::max(0, FWidth - width));
    const int32_t top = std::clamp(FMenuAt.Y, 0, std::max(0, FHeight - height));
    return {left, top + kMenuRow * Index, left + width, top + kMenuRow * (Index + 1)};
}

bool TModulithEditorWnd::MenuPress(int32_t X, int32_t Y)
{
    const TMenuItemModel* menu = FMenu;
    // Closed first, so a press outside the rows simply ends the menu; the branches below reopen it
    // where needed. It is also closed before OnClick runs, so a menu opened from there stays.
    FMenu = nullptr;
    for (int32_t i = 0; menu && i < int32_t(menu->Items.size()); ++i) {
        const KRect r = ItemRect(*menu, i);
        // Right and bottom edges are exclusive, so a press on the border of two rows hits just the
        // lower one.
        if (X < r.Left || X >= r.Right || Y < r.Top || Y >= r.Bottom) continue;
        const TMenuItemModel& item = *menu->Items[size_t(i)];
        // A press on a disabled item or a separator leaves the menu open.
        if (!item.Enabled || item.Caption == "-") {
            FMenu = menu;
        } else if (!item.Items.empty()) {
            // A submenu takes its parent's place at the same position, and its width is measured
            // afresh.
            FMenu = &item;
            FMenuWidth = 0;
        } else if (item.OnClick) {
            // Not while an audio call runs through the design the item may change.
            std::lock_guard lock(GlobalSection);
            item.OnClick(item);
        }
        return true;
    }
    return false;
}

void TModulithEditorWnd::PaintMenu(TCanvas& Canvas)
{
    int32_t widest = 0;
    for (const auto& item : FMenu->Items)
        widest = std::max(widest, Canvas.TextWidth(item->Caption));
    // Must be set before the ItemRect calls below, which read it. A widest caption of 130 gives
    // 130 + 24 = 154.
    FMenuWidth = widest + 3 * kMenuInset;
    const int32_t count = int32_t(FMenu->Items.size());
    const KRect first = ItemRect(*FMenu, 0), last = ItemRect(*FMenu, count - 1);
    FramedBox(Canvas, {first.Left, first.Top, first.Right, last.Bottom}, kMenuFace);
    for (int32_t i = 0; i < count; ++i) {
        const TMenuItemModel& item = *FMenu->Items[size_t(i)];
        const KRect r = ItemRect(*FMenu, i);
        if (item.Caption == "-") {
            // FramedBox left the brush clear, so the line needs it solid for a moment; it is
            // cleared again for the captions that follow.
            Canvas.Brush.Style = bsSolid;
            Canvas.Brush.Color = 0xA0A0A0;
            Canvas.FillRect({r.Left + 2, (r.Top + r.Bottom) / 2, r.Right - 2, (r.Top + r.Bottom) / 2 + 1});
            Canvas.Brush.Style = bsClear;
            continue;
        }
        Canvas.Font.Color = item.Enabled ? clBlack : 0x6D6D6D;
        // Centres the caption in its row: text 14 high starts 3 below the top.
        const int32_t y = r.Top + (kMenuRow - Canvas.TextHeight(item.Caption)) / 2;
        Canvas.TextOut(r.Left + kMenuInset, y, (item.Checked ? "* " : "") + item.Caption);
        if (!item.Items.empty()) Canvas.TextOut(r.Right - kMenuInset - Canvas.TextWidth(">"), y, ">");
    }
}

void TModulithEditorWnd::PaintHint(TCanvas& Canvas)
{
    const int32_t w = Canvas.TextWidth(FHint) + 2 * 4, h = Canvas.TextHeight(FHint) + 2 * 2;
    const int32_t left = std::clamp(FHintAt.X, 0, std::max(0, FWidth - w));
    // A hint that does not fit below the pointer goes above it. With a window height of 300, the
    // pointer at 290 and h = 18, FHintAt.Y is 310, so top becomes 310 - 40 - 18 = 252 and the hint
    // ends 20 above the pointer.
    const int32_t top = FHintAt.Y + h <= FHeight ? FHintAt.Y : std::max(0, FHintAt.Y - kHintOffset.Y * 2 - h);
    FramedBox(Canvas, {left, top, left + w, top + h}, kHintFace);
    Canvas.Font.Color = clBlack;
    Canvas.TextOut(left + 4, top + 2, FHint);
}

void TModulithEditorWnd::Repaint()
{
    if (!FConnection || !FWindow || !FPanel) return;
    PaintInto(FFrame);
    Put(FFrame);
}

// The frame's words are what a 24- or 32-bit deep window takes on a little-endian server; other
// servers show the window's black background instead.
void TModulithEditorWnd::Put(const TBitmap& Frame)
{
    if (FDepth != 24 && FDepth != 32) return;
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return;
    // A server may store 24-bit pixels in three bytes or in four; the rows sent below have four
    // bytes per pixel.
    bool wordPixels = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == FDepth) wordPixels = it.data->bits_per_pixel == 32;
    if (!wordPixels) return;
    xcb_gcontext_t gc = xcb_generate_id(FConnection);
    xcb_create_gc(FConnection, gc, FWindow, 0, nullptr);
    // A request carries at most the server's maximum length: the frame goes in bands of rows.
    const size_t rowBytes = size_t(Frame.Width()) * 4;
    // The limit counts units of four bytes, and 64 bytes are left for the request's header. A
    // limit of 65535 leaves 262076 bytes, which is 81 rows at a width of 800.
    const size_t room = size_t(xcb_get_maximum_request_length(FConnection)) * 4 - 64;
    const int32_t band = int32_t(std::max<size_t>(1, room / rowBytes));
    // The last band takes what is left: 200 rows go as 81, 81 and 38. Each band is read from its
    // first scan line on, so the bitmap's rows must follow one another in memory.
    for (int32_t y = 0; y < Frame.Height(); y += band) {
        const int32_t rows = std::min(band, Frame.Height() - y);
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, gc, uint16_t(Frame.Width()), uint16_t(rows), 0,
                      int16_t(y), 0, FDepth, uint32_t(rowBytes * size_t(rows)),
                      reinterpret_cast<const uint8_t*>(Frame.ScanLine(y)));
    }
    xcb_free_gc(FConnection, gc);
    // The frame is on the screen when the host's idle call returns.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
}

void TModulithEditorWnd::SetCursorPos(TPoint At)
{
    // A warp makes a move of its own, which would warp again.
    if (At == FCursor) return;
    FCursor = At;
    if (!FConnection) return;
    xcb_warp_pointer(FConnection, XCB_NONE, FRoot, 0, 0, 0, 0, int16_t(At.X), int16_t(At.Y));
    // xcb buffers requests and nothing here waits for an answer, so without the flush the pointer
    // would move late.
    xcb_flush(FConnection);
}

void TModulithEditorWnd::ShowCursor(bool Visible)
{
    if (!FConnection || !FWindow) return;
    // The blank cursor is made at the first hiding and kept for later ones until the destructor
    // frees it.
    if (!Visible && !FBlankCursor) {
        // A cursor of one transparent pixel.
        const xcb_pixmap_t pixmap = xcb_generate_id(FConnection);
        xcb_create_pixmap(FConnection, 1, pixmap, FWindow, 1, 1);
        FBlankCursor = xcb_generate_id(FConnection);
        xcb_create_cursor(FConnection, FBlankCursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(FConnection, pixmap);
    }
    // With no cursor of its own the window shows its parent's.
    const uint32_t cursor = Visible ? uint32_t(XCB_NONE) : FBlankCursor;
    xcb_change_window_attributes(FConnection, FWindow, XCB_CW_CURSOR, &cursor);
    xcb_flush(FConnection);
}

TPoint TModulithEditorWnd::PanelOrigin()
{
    if (!FConnection || !FWindow) return {};
    // Asked from the server each time, because a child window gets no event when the host moves
    // the window around it. Each call waits for a round trip.
    Reply<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
        FConnection, xcb_translate_coordinates(FConnection, FWindow, FRoot, 0, 0), nullptr)};
    return at ? TPoint{at->dst_x, at->dst_y} : TPoint{};
}
