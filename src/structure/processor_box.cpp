/*
 * Draws one module's box and turns mouse and menu input on it into changes of the module. DrawBox
 * runs Layout first, which sizes the box and fills FSquares; hit tests, wire ends and drags read
 * those squares and find no port before the first layout. MouseDown copies the port it hits to
 * PressedPort, and MouseUp, Connect and the port commands work from that copy. Positions are
 * stored in the module and converted with the canvas's scroll position on use. Commands that
 * change flags, ports or connections, or add modules, hold the master in an UpdateScope and
 * compile inside it.
 */
#include "structure/processor_box.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "spmodules/gui_control.h"
#include "spmodules/module_pictures.h"
#include "structure/custom_processor.h"
#include "structure/design_canvas.h"
#include "structure/design_lists.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"
#include "structure/value_names.h"

namespace {

constexpr int32_t kPictureBox = 1;
constexpr int32_t kCompactBox = 2;
constexpr int32_t kPictureFirstRow = 22;
constexpr int32_t kNotifyInputChanged = 8;
constexpr int32_t kNotifyOutputChanged = 9;
constexpr TColor kMuteCross = 0x0000FF; // red
constexpr TColor kLedBlue = 0xFF0000;
constexpr TColor kLedLime = 0x00FF00;
constexpr TColor kLedBlack = 0x000000;
// The program's own module and lamp pictures are PNG files.
constexpr const char* kEmbeddedPictureExtension = "png";

// Begin/EndUpdate of the master round a change, the end also on an early return.
class UpdateScope {
public:
    // Master may be null, for a canvas without one; both ends then do nothing, so callers need no
    // test of their own.
    explicit UpdateScope(TSPMaster* Master) : FMaster(Master)
    {
        if (FMaster) FMaster->BeginUpdate();
    }
    ~UpdateScope()
    {
        if (FMaster) FMaster->EndUpdate();
    }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TSPMaster* FMaster;
};

bool IsCustom(const TSPBAse& P) { return P.ModuleType == sct::kCustomProcessorType; }

// The caller owns the new item until it hands it to a menu's Add.
std::unique_ptr<TMenuItemModel> Item(const std::string& Caption, int32_t Tag, const std::string& Hint,
                                     const TMenuItemModel::TClick& Click)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = Caption;
    item->Tag = Tag;
    item->Hint = Hint;
    item->OnClick = Click;
    return item;
}

plat::FileDialogOptions ModuleFileDialog()
{
    plat::FileDialogOptions o;
    o.title = "Save As";
    o.filter = "Modulith Module|*.sci";
    o.defaultExt = "sci";
    o.overwritePrompt = true;
    return o;
}

std::unique_ptr<TMenuItemModel> Separator() { return Item("-", -1, "", {}); }

// Width of one port column, measured in the font the canvas holds at the call. It starts at S + 4,
// so a side without visible ports still takes some room. With S = 10 and labels 22 and 3 wide the
// result is max(14, 32, 13) = 32.
int32_t LargestLabel(TCanvas& C, const std::vector<TSPIOPort>& Ports, int32_t S)
{
    int32_t widest = S + 4;
    for (const TSPIOPort& p : Ports)
        if (p.Visible) widest = std::max(widest, C.TextWidth(p.Label) + S);
    return widest;
}

} // namespace

void TSignalProcessorControl::Picture::Take(const std::vector<uint8_t>& Bytes, const std::string& Extension)
{
    // Layout runs with each paint, so unchanged bytes must cost a comparison and not a decode.
    // After a failed decode Shown is false, and the same bytes are tried again at the next call.
    if (Shown && Bytes == Source) return;
    Source = Bytes;
    // A file that does not decode leaves the box without a picture.
    Shown = !Bytes.empty() && plat::CurrentUserInterface().DecodePicture(Bytes, Extension, Bitmap);
    if (!Shown) Bitmap.SetSize(0, 0);
}

// The box keeps plain pointers and owns neither object, so both must outlive it. The ID is copied
// here and does not follow a later change of the module's ID: give a new module its final ID
// before its box is made.
TSignalProcessorControl::TSignalProcessorControl(TSPStructureEditor& Canvas, TSPBAse& Processor)
    : FCanvas(&Canvas), FProcessor(&Processor), FProcessorID(Processor.ProcessorID)
{
}

// A module at BoxLeft 300 with ScrollX 120 stands at 180 in the view; the result is negative once
// the box is scrolled out to the left.
int32_t TSignalProcessorControl::Left() const { return FProcessor->BoxLeft - FCanvas->ScrollX; }
int32_t TSignalProcessorControl::Top() const { return FProcessor->BoxTop - FCanvas->ScrollY; }

void TSignalProcessorControl::Layout(TCanvas& C, const sct::DesignerLook& Look)
{
    TSPBAse& p = *FProcessor;
    const int32_t S = Look.PortSize;
    const bool picture = p.BoxStyle == kPictureBox;
    if (picture) {
        TPictureFile file;
        std::string extension = kEmbeddedPictureExtension;
        // These defaults suit the embedded pictures. A custom module that brings its own picture
        // replaces both the extension and the transparency below.
        FPictureTransparent = true;
        if (auto* custom = dynamic_cast<TCustomSignalProcessor*>(&p)) {
            spm::LoadCustomModulePicture(file, !custom->Picture.Empty(), custom->Picture);
            if (!custom->Picture.Empty()) {
                extension = spm::PictureExtension(custom->PictureFileName);
                FPictureTransparent = custom->IconTransparent;
            }
        } else {
            LoadModulePicture(file, p);
        }
        FPicture.Take(file.Bytes, extension);
    }
    // FPicture may still hold a bitmap from a time when the box had the picture style, so the
    // style is tested as well. Without a picture both sizes are 0 and the labels and caption alone
    // decide.
    const int32_t pictureWidth = picture && FPicture.Shown ? FPicture.Bitmap.Width() : 0;
    const int32_t pictureHeight = picture && FPicture.Shown ? FPicture.Bitmap.Height() : 0;
    // A width of 0 stands for "no lamp": the loading below and the drawing in DrawBox both test
    // it.
    FLedWidth = p.ShowVoiceLamp ? (picture ? 14 : 16) : 0;
    if (FLedWidth > 0) {
        TPictureFile lamp;
        // An inactive module shows the inactive lamp even when it is multi-voice.
        LoadLampPicture(lamp, !p.Active ? spm::kLampInactive
                              : p.MultiVoice ? spm::kLampActiveMultiVoice
                                             : spm::kLampActive);
        FLamp.Take(lamp.Bytes, kEmbeddedPictureExtension);
    }

    // The caption is measured in bold because DrawBox writes it in bold; the font goes back to
    // normal before the port labels are measured.
    C.Font = Look.Font;
    C.Font.Style |= fsBold;
    const int32_t headerWidth = C.TextWidth(p.Caption);
    // An empty caption has no height to rely on, so a letter stands in and the header bar keeps
    // its size.
    FHeaderHeight = C.TextHeight(p.Caption.empty() ? std::string("W") : p.Caption);
    C.Font = Look.Font;
    FInWidth = LargestLabel(C, p.Inputs, S);
    FOutWidth = LargestLabel(C, p.Outputs, S);

    // Each style takes the widest of its parts. A picture box with caption 60, picture 48 and
    // columns 20 and 30 gets max(68, 56, 110) = 110. A compact box with lamp 16 and the same
    // caption and columns gets max(88, 74) = 88.
    int32_t width = 0;
    if (picture)
        width = std::max({headerWidth + 8, pictureWidth + 8, pictureWidth + FInWidth + FOutWidth + 12});
    else if (p.BoxStyle == kCompactBox)
        width = std::max(FLedWidth + headerWidth + 12, FInWidth + FOutWidth + 24);
    else
        width = FInWidth + FOutWidth + 24;
    // The minimum is applied as the width changes: a computed 40 on a box 60 wide gives 55, not
    // 40.
    if (width != Width) Width = std::max(width, sct::kMinBoxWidth);

    // Squares stand 4 pixels apart, so one row takes the square and its gap.
    const int32_t row = S + 4;
    if (picture) {
        // The taller side of ports or the picture decides. With S = 10, three inputs, one output,
        // a picture 32 high and a lamp, this is max(42, 14, 32) = 42, and the height becomes 42 +
        // 19 + 14 = 75.
        const int32_t ports = std::max({p.VisibleInputCount() * row, p.VisibleOutputCount() * row, pictureHeight});
        Height = std::max(sct::kMinPictureBoxHeight, ports + 19 + FLedWidth);
        FFirstRow = kPictureFirstRow;
    } else {
        // Without a picture the box is just its header bar. A caption 16 high gives a height of 20
        // and puts the first square at 20 / 3 + 1 = 7.
        Height = FHeaderHeight + 4;
        FFirstRow = (FHeaderHeight + 4) / 3 + 1;
    }

    // The squares are rebuilt here, so a pointer from FindPortAt must not be kept past the next
    // layout.
    FSquares.clear();
    int32_t y = FFirstRow;
    // Hidden ports leave no gap, and Index stays the port's number in the module, not its row.
    // With input 1 of three hidden, the two rows carry indexes 0 and 2.
    for (int16_t i = 0; i < p.InputCount(); ++i) {
        if (!p.Input(i).Visible) continue;
        FSquares.push_back({Rect(0, y, S, y + S), true, i});
        y += row;
    }
    y = FFirstRow;
    for (int16_t i = 0; i < p.OutputCount(); ++i) {
        if (!p.Output(i).Visible) continue;
        // Output squares hang on the right edge, so Width must be final before this loop.
        FSquares.push_back({Rect(Width - S, y, Width, y + S), false, i});
        y += row;
    }
}

void TSignalProcessorControl::DrawBox(TCanvas& C, const sct::DesignerLook& Look)
{
    // Ports, caption, style and lamp may have changed since the last paint, so the layout is made
    // afresh before anything is drawn or clicked.
    Layout(C, Look);
    TSPBAse& p = *FProcessor;
    const int32_t S = Look.PortSize;
    const bool picture = p.BoxStyle == kPictureBox;

    C.Brush = {Look[sct::kColourFgnd], bsSolid};
    C.FillRect(Rect(0, 0, Width, Height));
    C.Brush.Color = p.Selected ? Look[sct::kColourSelected] : Look[sct::kColourUnselected];
    // In a box without the picture style this bar covers the whole box, since Layout made the
    // height FHeaderHeight + 4.
    C.FillRect(Rect(0, 0, Width, FHeaderHeight + 4));

    C.Font = Look.Font;
    C.Font.Style |= fsBold;
    C.Font.Color = p.Selected ? Look[sct::kColourSelectedText] : Look[sct::kColourUnselectedText];
    // A clear brush keeps the text from painting its own background over the bar.
    C.Brush.Style = bsClear;
    int32_t textX = 4;
    // The compact caption moves right to clear the input squares and the lamp. Hidden inputs count
    // here too, as InputCount does not look at Visible.
    if (p.BoxStyle == kCompactBox) textX = (p.InputCount() > 0 || FLedWidth > 0) ? S + 5 : 5;
    C.TextOut(textX, 2, p.Caption);

    C.Font = Look.Font;
    for (const sct::TPortSquare& q : FSquares) {
        const TSPIOPort& port = q.IsInput ? p.Input(q.Index) : p.Output(q.Index);
        const int32_t y = q.Rect.Top;
        C.Brush = {Look[sct::kColourIO], bsSolid};
        C.FillRect(q.Rect);
        C.Pen = {Look[sct::kColourFgnd], 1, psSolid, pmCopy};
        const int32_t edge = q.IsInput ? 0 : Width;
        const int32_t inner = q.IsInput ? S : Width - S;
        // A short line crosses the square at half height out to the edge of the box. GetPortAnchor
        // returns the same outer point, so a wire meets this line.
        C.MoveTo(inner, y + S / 2);
        C.LineTo(edge, y + S / 2);
        // Labels are written in the picture style alone; in the other styles the header fills the
        // space they would need.
        if (picture) {
            C.Brush.Style = bsClear;
            const int32_t labelY = y + (S - C.TextHeight(port.Label)) / 2;
            const int32_t labelX = q.IsInput ? S + 1 : Width - C.TextWidth(port.Label) - S - 3;
            C.TextOut(labelX, labelY, port.Label);
        }
        // The cross reaches a little beyond the square so that it stands out. For an input with S
        // = 10 and y = 22 it runs from (0, 21) to (12, 33) and from (12, 21) to (0, 33).
        if (port.Disabled) {
            C.Pen = {kMuteCross, 2, psSolid, pmCopy};
            const int32_t a = q.IsInput ? 0 : Width - S - 2;
            const int32_t b = q.IsInput ? S + 2 : Width;
            C.MoveTo(a, y - 1);
            C.LineTo(b, y + S + 1);
            C.MoveTo(b, y - 1);
            C.LineTo(a, y + S + 1);
        }
    }

    if (picture && FPicture.Shown) {
        const TBitmap& b = FPicture.Bitmap;
        FPicture.Bitmap.Transparent = FPictureTransparent;
        // The picture is centred in the gap between the label columns, not in the box. With width
        // 110, columns 20 and 30 and a picture 48 wide, the gap's centre is 60 / 2 + 20 = 50 and
        // the picture starts at 26.
        C.Draw((Width - FInWidth - FOutWidth) / 2 + FInWidth - b.Width() / 2, Height / 2 - b.Height() / 2, b);
    }
    if (FLedWidth > 0) {
        // Outside the compact style the lamp sits at the bottom left; a circle 9 high that starts
        // at Height - 11 leaves 2 pixels below it.
        const int32_t ledY = p.BoxStyle == kCompactBox ? Height / 3 : Height - 11;
        if (FLamp.Shown) {
            FLamp.Bitmap.Transparent = true;
            C.Draw(3, ledY, FLamp.Bitmap);
        } else {
            // Without its picture the lamp still shows the voice state.
            const TColor led = !p.Active ? kLedBlack : (p.MultiVoice ? kLedLime : kLedBlue);
            C.Brush = {led, bsSolid};
            C.Pen = {clBlack, 1, psSolid, pmCopy};
            C.Ellipse(3, ledY, 3 + 9, ledY + 9);
        }
    }

    // The frames come last because the fills above reach to the edges and would cover them. The
    // selection frame lies one pixel inside the raised one.
    DrawRaisedFrame(C, Rect(0, 0, Width, Height));
    if (p.Selected) {
        C.Brush = {Look[sct::kColourSelected], bsSolid};
        C.FrameRect(Rect(1, 1, Width - 1, Height - 1));
    }
}

// The result points into FSquares and is good until the next Layout; callers that need it longer
// copy the square. On a square from 0 to 10, positions 1 to 9 count as hits.
const sct::TPortSquare* TSignalProcessorControl::FindPortAt(int32_t X, int32_t Y) const
{
    for (const sct::TPortSquare& q : FSquares)
        if (q.Rect.Left < X && X < q.Rect.Right && q.Rect.Top < Y && Y < q.Rect.Bottom) return &q;
    return nullptr;
}

// The wire end is the outer side of the square at half height: the left edge for an input, the
// right edge for an output. An output square at 100, 10 wide, in a box at 180 gives X = 290. Point
// is left untouched when the result is false.
bool TSignalProcessorControl::GetPortAnchor(int16_t Port, bool Input, TPoint& Point) const
{
    for (const sct::TPortSquare& q : FSquares) {
        if (q.IsInput != Input || q.Index != Port) continue;
        const int32_t half = q.Rect.Height() / 2;
        Point = {q.Rect.Left + Left() + (Input ? 0 : q.Rect.Width()), q.Rect.Top + Top() + half};
        return true;
    }
    return false;
}

// The limit applies to view coordinates, before the scroll position is added back. A box at 5
// moved by -20 stops at 0, which is stored as BoxLeft = ScrollX.
void TSignalProcessorControl::MoveBy(int32_t Dx, int32_t Dy)
{
    const int32_t top = std::max(0, Top() + Dy);
    const int32_t left = std::max(0, Left() + Dx);
    FProcessor->BoxLeft = left + FCanvas->ScrollX;
    FProcessor->BoxTop = top + FCanvas->ScrollY;
}

// DeselectAll also clears this module, so the selection must be set after it.
void TSignalProcessorControl::SelectOnly()
{
    FCanvas->DeselectAll();
    FProcessor->SetSelected(true);
}

void TSignalProcessorControl::MouseDown(sct::MouseButton Button, int32_t X, int32_t Y)
{
    FCanvas->BringToFront(*this);
    Pressed = true;
    PressPoint = {X, Y};
    const sct::TPortSquare* port = FindPortAt(X, Y);
    if (Button == sct::kButtonRight) {
        if (port) {
            // Copied, not kept as a pointer: the menu command reads it later, and a paint in
            // between rebuilds FSquares.
            PressedPort = *port;
            FCanvas->ShowMenu(BuildPortMenu(port->IsInput));
        } else {
            FCanvas->ShowMenu(BuildBoxMenu());
        }
        return;
    }
    // A box that is already selected leaves the selection as it is, so a drag that starts on it
    // moves the whole group.
    if (!FProcessor->Selected) SelectOnly();
    if (port) {
        PressedPort = *port;
        // From here until the release, a move draws the connection line instead of moving the box.
        FCanvas->ConnectionSource = FProcessor;
        Connecting = true;
    }
    FCanvas->Invalidate();
}

void TSignalProcessorControl::MouseMove(bool LeftHeld, bool RightHeld, int32_t X, int32_t Y)
{
    // With no button pressed on the box, a move just updates the hint: the port's text over a
    // square, elsewhere the text that EditProperties stored.
    if (!Pressed) {
        const sct::TPortSquare* port = FindPortAt(X, Y);
        if (port) {
            const TSPIOPort& p = port->IsInput ? FProcessor->Input(port->Index) : FProcessor->Output(port->Index);
            Hint = p.Name + " :- " + p.Description;
        } else {
            Hint = StoredHint;
        }
        return;
    }
    // A drag needs the left button alone; a right press also sets Pressed but moves nothing.
    if (!LeftHeld || RightHeld) return;
    TSPStructureEditor& c = *FCanvas;
    if (Connecting) {
        // The scroll position is added because the line is kept in canvas coordinates, where it
        // stays in place when the view scrolls.
        c.DragFrom = {Left() + PressPoint.X + c.ScrollX, Top() + PressPoint.Y + c.ScrollY};
        c.DragTo = {Left() + X + c.ScrollX, Top() + Y + c.ScrollY};
        c.DragLineShown = true;
        c.Invalidate();
        return;
    }
    c.BringToFront(*this);
    // X is measured from the box's present position, so the difference to the press point is the
    // step still to make. A box at 100 pressed at 10 with the pointer now at 25 goes to 115, and
    // the pointer is again at 10 within it.
    int32_t left = Left() + X - PressPoint.X;
    int32_t top = Top() + Y - PressPoint.Y;
    // The limit holds on an axis while it is not scrolled; in a scrolled view the box may go past
    // the left or top edge to reach earlier parts of the canvas.
    if (c.ScrollX == 0) left = std::max(0, left);
    if (c.ScrollY == 0) top = std::max(0, top);
    // The step is taken after the limit and before the module's position is written, because
    // Left() and Top() read that position. A box at 5 pulled by -20 passes just -5 on to the other
    // selected boxes.
    const int32_t dx = left - Left();
    const int32_t dy = top - Top();
    FProcessor->BoxLeft = left + c.ScrollX;
    FProcessor->BoxTop = top + c.ScrollY;
    for (const auto& box : c.Boxes())
        if (box.get() != this && box->Processor().Selected) box->MoveBy(dx, dy);
    c.MarkModified();
    c.Invalidate();
}

void TSignalProcessorControl::MouseUp(sct::MouseButton, int32_t X, int32_t Y)
{
    TSPStructureEditor& c = *FCanvas;
    if (Connecting && Pressed) {
        // The release usually falls outside this box, so the point goes through view coordinates
        // into the target's own. A box at 100 released at X = 250 gives 350, which is 30 in a
        // target box at 320.
        const int32_t vx = Left() + X;
        const int32_t vy = Top() + Y;
        if (TSPBAse* target = c.FindProcessorAt(vx, vy)) {
            TSignalProcessorControl* box = c.BoxOf(*target);
            const sct::TPortSquare* port = box ? box->FindPortAt(vx - box->Left(), vy - box->Top()) : nullptr;
            if (port) Connect(*box, *port);
        }
    }
    // The drag ends whatever the outcome, also when nothing was hit or the ports did not fit.
    Connecting = false;
    Pressed = false;
    c.DragLineShown = false;
    c.Invalidate();
}

// A drag works in both directions: whichever end is the input becomes the destination. From output
// 1 of one module to input 0 of another, or the reverse, the call is ConnectInput(0, 1, source) on
// the module with the input. Two ports of the same kind give a message and change nothing.
void TSignalProcessorControl::Connect(TSignalProcessorControl& Target, const sct::TPortSquare& Port)
{
    TSPBAse* destination = nullptr;
    TSPBAse* source = nullptr;
    int16_t input = 0;
    int16_t output = 0;
    if (Port.IsInput) {
        if (PressedPort.IsInput) {
            ShowMessageDialog("Cannot connect an input to an input .", mtInformation, mbOK, 0);
            return;
        }
        destination = &Target.Processor();
        input = Port.Index;
        source = FProcessor;
        output = PressedPort.Index;
    } else {
        if (!PressedPort.IsInput) {
            ShowMessageDialog("Cannot connect an output to an output.", mtInformation, mbOK, 0);
            return;
        }
        destination = FProcessor;
        input = PressedPort.Index;
        source = &Target.Processor();
        output = Port.Index;
    }
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    destination->ConnectInput(input, output, source->GetSelf());
    FCanvas->MarkModified();
    if (master) master->Compile();
}

// The items share one handler that captures this box, so the menu must not be used after the box
// is gone. It is built anew at each right click, which keeps the check marks and the address
// current.
std::unique_ptr<TMenuItemModel> TSignalProcessorControl::BuildBoxMenu()
{
    TSPBAse& p = *FProcessor;
    auto menu = std::make_unique<TMenuItemModel>();
    const TMenuItemModel::TClick click = [this](const TMenuItemModel& i) { MenuItemClick(i); };
    menu->Add(Item("Properties", sct::kCmdProperties, "View the properties of this SignalProcessor", click));
    // Module commands travel by tag like the box's own. A tag equal to a BoxCommand value that
    // MenuItemClick handles would run that command and never reach the module.
    for (const spm::ModuleCommand& c : p.ModuleCommands())
        menu->Add(Item(c.Caption, c.Tag, c.Hint, click));
    menu->Add(Separator());
    menu->Add(Item("Duplicate", sct::kCmdDuplicate, "Duplicate this SignalProcessor", click));
    menu->Add(Item("Delete", sct::kCmdDelete, "Delete this SignalProcessor", click));
    if (IsCustom(p)) menu->Add(Item("Save As", sct::kCmdSaveAs, "Save this SignalProcessor", click));
    menu->Add(Separator());
    menu->Add(Item("Mute", sct::kCmdMute, "Mute this SignalProcessor", click))->Checked = p.Disabled;
    menu->Add(Separator());
    if (p.MultiVoiceToggleAllowed)
        menu->Add(Item("Multi-Voice", sct::kCmdMultiVoice, "Toggle Multi-voice status", click))->Checked = p.MultiVoice;
    // The address belongs to a panel control itself or to the level inside a custom module. The
    // unchecked cast relies on IsPanelControl being true for TSPGuiControl objects alone.
    if (p.IsPanelControl() || IsCustom(p)) {
        auto* owner = dynamic_cast<sct::NestedOwner*>(&p);
        const std::string address = p.IsPanelControl() ? static_cast<TSPGuiControl&>(p).WebLink
                                    : owner            ? owner->NestedLevel().GetWebAddress()
                                                       : std::string();
        const std::string caption = address.empty() ? "Web Address" : "Web Address : \"" + address + "\"";
        menu->Add(Item(caption, sct::kCmdWebAddress, "Set web address for web enabled labels", click));
    }
    if (p.HasVisibleInput()) {
        menu->Add(Item("Controls - Disconnected Inputs", sct::kCmdControlsDisconnected,
                       "Create fader controls for dis-connected inputs", click));
        menu->Add(Item("Controls - All inputs", sct::kCmdControlsAll, "Create controls for all inputs", click));
    }
    BuildAutoCaptionMenu(*menu, click);
    menu->Add(Separator());
    menu->Add(Item("Help...", sct::kCmdHelp, "Help", click));
    return menu;
}

// The menu does not carry the port: its commands act on PressedPort, which MouseDown sets before
// it asks for this menu.
std::unique_ptr<TMenuItemModel> TSignalProcessorControl::BuildPortMenu(bool Input)
{
    auto menu = std::make_unique<TMenuItemModel>();
    const TMenuItemModel::TClick click = [this](const TMenuItemModel& i) { MenuItemClick(i); };
    menu->Add(Item("Properties", sct::kCmdPortProperties, "View the properties of this IO port", click));
    menu->Add(Item("Mute", sct::kCmdPortMute, "Mute this IO port", click));
    if (Input) menu->Add(Item("Create Control", sct::kCmdCreateControl, "Create a control for this IO port", click));
    return menu;
}

void TSignalProcessorControl::MenuItemClick(const TMenuItemModel& Item)
{
    TSPBAse& p = *FProcessor;
    TSPMaster* master = FCanvas->Master();
    TSPList* level = FCanvas->Level();
    switch (Item.Tag) {
    case sct::kCmdProperties:
        EditProperties();
        break;
    case sct::kCmdDelete:
        if (level) {
            FCanvas->MarkModified();
            TProcessorInfo info;
            // DeleteProcessor finds the module by this ID alone, among the modules of the level
            // itself.
            info.ID = p.ProcessorID;
            // The box goes with its module: nothing of this object is touched afterwards.
            TSPStructureEditor& canvas = *FCanvas;
            level->DeleteProcessor(info, true);
            canvas.CreateMissingBoxes();
            canvas.Invalidate();
        }
        return;
    // A custom module contains a level of its own, which a new module of the same type would not
    // bring along, so it is copied through its file record.
    case sct::kCmdDuplicate:
        if (IsCustom(p))
            DuplicateCustomProcessor();
        else
            Duplicate();
        break;
    case sct::kCmdMute:
    case sct::kCmdMultiVoice: {
        UpdateScope update(master);
        // The two commands differ just in the flag they turn over, so they share the update and
        // the compile.
        bool& flag = Item.Tag == sct::kCmdMute ? p.Disabled : p.MultiVoice;
        flag = !flag;
        if (master) master->Compile();
        FCanvas->MarkModified();
        break;
    }
    case sct::kCmdSolo:
        break; // offered, with no effect of its own
    case sct::kCmdSaveAs: {
        std::string file;
        if (!plat::CurrentUserInterface().ChooseSaveFile(ModuleFileDialog(), file)) break;
        // The module alone as a module file: its record written as the file's one module.
        TMemoryStream s;
        sct::WriteModuleFileHeader(s);
        sct::WriteModuleRecord(s, p);
        if (!s.SaveToFile(file)) ShowErrorMessage("Cannot write " + file);
        break;
    }
    case sct::kCmdAutoCaption:
        // The chosen item's own text becomes the caption; a blank one is ignored.
        if (!fnd::TrimBlanks(Item.Caption).empty()) {
            UpdateScope update(master);
            p.Caption = Item.Caption;
            if (master) master->Compile();
            FCanvas->MarkModified();
        }
        break;
    case sct::kCmdControlsDisconnected:
    case sct::kCmdControlsAll:
        CreateInputControls(Item.Tag == sct::kCmdControlsAll);
        break;
    case sct::kCmdWebAddress:
        if (p.IsPanelControl())
            static_cast<TSPGuiControl&>(p).AskWebLink();
        else if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p))
            owner->NestedLevel().EditWebAddress();
        break;
    case sct::kCmdHelp:
        break;
    case sct::kCmdCreateControl:
        if (PressedPort.IsInput) CreateControl(PressedPort.Index);
        break;
    case sct::kCmdPortMute: {
        UpdateScope update(master);
        TSPIOPort& port = PressedPort.IsInput ? p.Input(PressedPort.Index) : p.Output(PressedPort.Index);
        port.Disabled = !port.Disabled;
        if (master) master->Compile();
        FCanvas->MarkModified();
        break;
    }
    case sct::kCmdPortProperties:
        // Without a dialog, or when it returns false, there is no compile and no modified mark.
        // After a true result a custom module is told which of its ports changed.
        if (FCanvas->EditPort && FCanvas->EditPort(p, PressedPort.IsInput, PressedPort.Index)) {
            UpdateScope update(master);
            if (IsCustom(p))
                p.Notify(level, PressedPort.IsInput ? kNotifyInputChanged : kNotifyOutputChanged, PressedPort.Index, 0,
                         0);
            if (master) master->Compile();
            FCanvas->MarkModified();
        }
        break;
    default:
        // A tag with no case here is one of the module's own commands and goes to the module as
        // the first argument.
        p.Notify(level, spm::kNotifyModuleCommand, Item.Tag, 0, 0);
        break;
    }
    FCanvas->Invalidate();
}

bool TSignalProcessorControl::EditProperties()
{
    TSPBAse& p = *FProcessor;
    // A panel showing the inner level would hold controls the dialog may take away.
    if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p); owner && IsCustom(p) && !owner->NestedLevel().Panels().empty()) {
        ShowMessageDialog("Cannot edit this processor's properties while the panels showing it are open. Close the "
                          "panels then try again.",
                          mtInformation, mbOK, 0);
        return false;
    }
    // The dialog runs before the UpdateScope opens, so the master is not held in an update while
    // the user works in it.
    if (!FCanvas->EditProcessor || !FCanvas->EditProcessor(p)) return false;
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    p.PropertiesChanged();
    // Read after PropertiesChanged, so the hint takes the description as the module leaves it.
    Hint = StoredHint = p.Description;
    if (master) master->Compile();
    FCanvas->MarkModified();
    FCanvas->Invalidate();
    return true;
}

// Makes a new module of the same type, 18 pixels right and down; from the original it takes no
// more than AssignNames hands over. Connections are not repeated here.
void TSignalProcessorControl::Duplicate()
{
    TSPList* level = FCanvas->Level();
    if (!level) return;
    TSPBAse& p = *FProcessor;
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    TProcessorInfo info;
    info.TypeId = p.ModuleType;
    info.NewProcessor = true;
    info.X = p.BoxLeft + sct::kDuplicateOffset;
    info.Y = p.BoxTop + sct::kDuplicateOffset;
    if (!level->CreateProcessor(info)) {
        ShowErrorMessage(level->LastError);
        return;
    }
    TSPBAse& copy = *info.Processor;
    copy.AssignNames(p);
    copy.PropertiesChanged();
    if (master) master->Compile();
    // The position is set again after PropertiesChanged and Compile, so it holds whatever those
    // did, and before the box is made.
    copy.BoxLeft = p.BoxLeft + sct::kDuplicateOffset;
    copy.BoxTop = p.BoxTop + sct::kDuplicateOffset;
    FCanvas->CreateMissingBoxes();
    FCanvas->MarkModified();
}

void TSignalProcessorControl::DuplicateCustomProcessor()
{
    TSPList* level = FCanvas->Level();
    if (!level) return;
    TSPBAse& p = *FProcessor;
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    // Written and read back in memory: the copy is a module file's record with a new ID.
    TMemoryStream s;
    TSPBAse* copy = nullptr;
    // If reading fails halfway, the modules from this count on belong to the failed copy and are
    // dropped again.
    const int32_t before = level->ProcessorCount();
    try {
        sct::WriteModuleFileHeader(s);
        sct::WriteModuleRecord(s, p);
        // Writing left the position at the end; reading has to start at the header.
        s.SetPosition(0);
        std::string version;
        if (!sct::ReadModuleFileHeader(s, version)) return;
        copy = &sct::ReadModuleRecord(s, *level, version);
    } catch (const EStreamError& e) {
        if (level->ProcessorCount() > before) level->DropProcessorsFrom(before);
        ShowErrorMessage(e.what());
        return;
    }
    // The record carries the original's ID. The new one must be set before CreateMissingBoxes,
    // since a box copies the ID when it is constructed.
    copy->SetProcessorID(level->Root().NewProcessorID());
    if (auto* owner = dynamic_cast<sct::NestedOwner*>(copy)) {
        TSPList& inner = owner->NestedLevel();
        // The inner modules also arrive with the original's IDs. Called on the copied level, this
        // renumbers the copy and leaves the original's modules alone.
        inner.FixDuplicateIDs();
        inner.AppendControlIndexes();
        inner.SetPanelLeft(inner.GetPanelLeft() + sct::kCustomDuplicateOffset);
        inner.SetPanelTop(inner.GetPanelTop() + sct::kCustomDuplicateOffset);
    }
    copy->BoxLeft = p.BoxLeft + sct::kCustomDuplicateOffset;
    copy->BoxTop = p.BoxTop + sct::kCustomDuplicateOffset;
    FCanvas->CreateMissingBoxes();
    copy->PropertiesChanged();
    if (master) master->Compile();
    FCanvas->MarkModified();
}

// Makes a fader, joins its output 0 to the given input and gives it the port's range. Input must
// be a valid index. The caller holds the update, compiles and has the box made; on null the
// level's error has already been shown.
TSPBAse* TSignalProcessorControl::MakeControlFor(int16_t Input, int32_t X, int32_t Y)
{
    TSPList* level = FCanvas->Level();
    TProcessorInfo info;
    info.TypeId = sct::kFaderType;
    info.NewProcessor = true;
    info.X = X;
    info.Y = Y;
    if (!level || !level->CreateProcessor(info)) {
        if (level) ShowErrorMessage(level->LastError);
        return nullptr;
    }
    TSPBAse* made = level->FindProcessor(info.Processor->ProcessorID);
    if (!made) return nullptr;
    made->BoxLeft = X;
    made->BoxTop = Y;
    TSPIOPort& port = FProcessor->Input(Input);
    FProcessor->ConnectInput(Input, 0, made->GetSelf());
    if (auto* control = dynamic_cast<TSPGuiControl*>(made)) {
        // The control takes over the port's kind and range and then starts at the port's default
        // value.
        control->SetDataType(port.ValueKind);
        control->SetHorizontal(false);
        control->SetMinText(spm::RangeText(port.Minimum));
        control->SetMaxText(spm::RangeText(port.Maximum));
        control->SetStepText(spm::RangeText(port.Step));
        control->SetValue(0, port.Default);
        control->ControlWidth = control->ControlHeight = 32;
    }
    made->Caption = port.Name;
    return made;
}

void TSignalProcessorControl::CreateControl(int16_t Input)
{
    // PressedPort may be older than the module's present set of inputs, so the index is tested
    // before use.
    if (Input < 0 || Input >= FProcessor->InputCount()) return;
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    TSPBAse* made =
        MakeControlFor(Input, FProcessor->BoxLeft - sct::kControlLeftOffset, FProcessor->BoxTop + sct::kControlSpacing);
    if (!made) return;
    made->PropertiesChanged();
    if (master) master->Compile();
    FCanvas->CreateMissingBoxes();
    FCanvas->MarkModified();
}

// Puts a column of faders left of the box, for inputs without a connection or, with All, for
// connected ones too. Hidden inputs are included, as Visible is not looked at here.
void TSignalProcessorControl::CreateInputControls(bool All)
{
    TSPMaster* master = FCanvas->Master();
    UpdateScope update(master);
    const int32_t x = FProcessor->BoxLeft - sct::kControlLeftOffset;
    int32_t y = FProcessor->BoxTop + 4;
    for (int16_t i = 0; i < FProcessor->InputCount(); ++i) {
        if (!All && FProcessor->Input(i).ConnectionCount() > 0) continue;
        TSPBAse* made = MakeControlFor(i, x, y);
        // Stops at the first failure, so one error is shown and not one for each input. The
        // controls made so far stay and are compiled below.
        if (!made) break;
        // Moved on after a control is made, so skipped inputs leave no gap: a box at top 100 gets
        // its controls at 104, 122, 140.
        y += sct::kControlSpacing;
        const TSPIOPort& port = FProcessor->Input(i);
        made->Caption = port.Label;
        made->Description = port.Description;
        made->PropertiesChanged();
    }
    // One notice and one compile serve the whole column.
    if (master) {
        master->NotifyParametersChanged();
        master->Compile();
    }
    FCanvas->CreateMissingBoxes();
    FCanvas->MarkModified();
}
