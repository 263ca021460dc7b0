/*
 * Shows one design level as boxes joined by straight wires, and turns mouse input and menu
 * commands into edits of that level. CreateMissingBoxes keeps the boxes in step with the level's
 * modules, and each paint rebuilds the wire records, which hit tests and hints then read, so a
 * wire can be found only after it has been drawn. Boxes and mouse points are in view coordinates;
 * wire records, the rubber band and module positions are in canvas coordinates, which are view
 * plus scroll. A right press chooses a menu, whose entries call back into the command methods
 * here. Commands that add or remove modules bring the boxes back into step and ask for a repaint.
 */
#include "structure/design_canvas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "foundation/application.h"
#include "platform/user_interface.h"
#include "spmodules/sp_base.h"
#include "widgets/colour_set.h"
#include "structure/custom_processor.h"
#include "structure/designer_dialogs.h"
#include "structure/module_palette.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"

namespace sct {

namespace {

// Limits the whole hint, both captions and the arrow together, so a long source caption can push
// the destination's name out of it.
constexpr size_t kWireHintLength = 255;

// The ends may come in either order and both count as inside: Within(5, 9, 3) holds, and so does
// Within(9, 9, 3).
bool Within(int32_t V, int32_t A, int32_t B) { return std::min(A, B) <= V && V <= std::max(A, B); }

// The stepped walk along a sloped wire: a point is on it when it lies within two pixels of
// one of the walked points, measured from the input end towards the output end.
bool OnSlopedWire(const TWireRecord& W, int32_t X, int32_t Y)
{
    const TPoint& p = W.Destination;
    const TPoint& q = W.Source;
    // Distances from the input end, counted in the wire's own direction, so the walk below climbs
    // from zero on both axes whichever way the wire runs. With the input end at (100, 50), the
    // output end at (60, 70) and the point (80, 60), h is 20 and g is 10.
    const int32_t h = q.X < p.X ? p.X - X : X - p.X;
    const int32_t g = q.Y < p.Y ? p.Y - Y : Y - p.Y;
    const int32_t dx = std::max(p.X, q.X) - std::min(p.X, q.X);
    // The ends must differ in X, or this divides by zero; FindWireIn answers vertical wires itself
    // before it comes here. In the example above dx is 40 and the slope 20 / 40 = 0.5.
    const double slope = double(std::max(p.Y, q.Y) - std::min(p.Y, q.Y)) / dx;
    double sum = 0.0;
    int32_t r = 0;
    for (int32_t i = 0; i <= dx; ++i) {
        // Strict comparisons with 3 mean at most two whole pixels to either side. In the example
        // the first match comes at i = 18, where r is 9: 17 < 18 < 23 and 7 < 9 < 13.
        if (h - 3 < i && i < h + 3 && g - 3 < r && r < g + 3) return true;
        sum += slope;
        r = int32_t(std::nearbyint(sum)); // halves to even in the default rounding mode
        // i and r only grow, so once either has passed the window no later step can match.
        if (i > h + 2 || r > g + 2) break;
    }
    return false;
}

} // namespace

// The result points into Wires and holds only until that list changes; DrawWires clears the
// canvas's list at every paint, so a caller that needs the wire for longer must copy the record.
const TWireRecord* FindWireIn(const std::vector<TWireRecord>& Wires, int32_t X, int32_t Y)
{
    for (const TWireRecord& w : Wires) {
        if (!w.HitTestable) continue;
        const TPoint& p = w.Destination;
        const TPoint& q = w.Source;
        // The point must lie in the rectangle the two ends span, with no margin. For a horizontal
        // or vertical wire that rectangle is the line itself, so passing this test is already a
        // hit and the slope walk is not needed.
        if (!Within(X, p.X, q.X) || !Within(Y, p.Y, q.Y)) continue;
        if (p.X == q.X || p.Y == q.Y) return &w;
        if (OnSlopedWire(w, X, Y)) return &w;
    }
    return nullptr;
}

} // namespace sct

// Starts with the shared look's background; from the first paint on, CanvasPaint follows
// LookSource instead.
TSPStructureEditor::TSPStructureEditor()
{
    Color = sct::CurrentDesignerLook()[sct::kColourBkgnd];
}

// FreeBoxes still walks the bound level to clear selections, so the level must outlive the canvas
// or be unbound first with Bind(nullptr, ...).
TSPStructureEditor::~TSPStructureEditor()
{
    PopupMenu.reset();
    FWires.clear();
    FreeBoxes();
}

// The old boxes go while FLevel still names the old level, because FreeBoxes clears the selection
// through it. Neither pointer is owned. No boxes are made here: Rebuild, layout or the next paint
// makes them.
void TSPStructureEditor::Bind(TSPList* Level, TSPMaster* Master)
{
    FreeBoxes();
    FLevel = Level;
    FMaster = Master;
}

void TSPStructureEditor::Rebuild()
{
    CreateMissingBoxes();
    Invalidate();
}

// A box can outlast its module, so the module's address is only compared with those of the level,
// and SetSelected is called on the level's own reference. Selections are cleared because the boxes
// that showed them disappear.
void TSPStructureEditor::FreeBoxes()
{
    if (FLevel)
        for (const auto& box : FBoxes)
            for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i)
                if (&FLevel->Processor(i) == &box->Processor()) FLevel->Processor(i).SetSelected(false);
    FBoxes.clear();
    FWires.clear();
}

// May be called at any time and as often as wanted: boxes that still fit stay, with their stacking
// order, and new ones are added at the end, which is the front. Stale boxes are removed first, so
// that BoxOf below can't take one for the box of a new module.
void TSPStructureEditor::CreateMissingBoxes()
{
    if (!FLevel) {
        FBoxes.clear();
        return;
    }
    // Boxes of modules that left the level go; a box is matched by its module and its ID.
    std::unordered_set<const TSPBAse*> present;
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i)
        present.insert(&FLevel->Processor(i));
    // The order of the two tests matters: the ID is read only once the address is known to belong
    // to a module of the level. The ID then catches a new module that happens to lie at the
    // address of an old one.
    std::erase_if(FBoxes, [&](const auto& b) {
        return !present.contains(&b->Processor()) || b->Processor().ProcessorID != b->ProcessorID();
    });
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i) {
        TSPBAse& p = FLevel->Processor(i);
        if (BoxOf(p)) continue;
        auto box = std::make_unique<TSignalProcessorControl>(*this, p);
        box->Hint = box->StoredHint = p.Description;
        FBoxes.push_back(std::move(box));
    }
    if (ConnectionSource && !present.contains(ConnectionSource)) ConnectionSource = nullptr;
}

// Compares the ID as well as the address, since a freed module's address can be used again. A
// linear search, run for each wire end at every paint.
TSignalProcessorControl* TSPStructureEditor::BoxOf(const TSPBAse& Processor) const
{
    for (const auto& box : FBoxes)
        if (&box->Processor() == &Processor && box->ProcessorID() == Processor.ProcessorID) return box.get();
    return nullptr;
}

// Boxes are kept from back to front, so the front is the end of the list. Moving B in A, B, C, D
// gives A, C, D, B; the others keep their order. An unknown box changes nothing, and no repaint is
// asked for here.
void TSPStructureEditor::BringToFront(TSignalProcessorControl& Box)
{
    auto it = std::find_if(FBoxes.begin(), FBoxes.end(), [&](const auto& b) { return b.get() == &Box; });
    if (it != FBoxes.end()) std::rotate(it, it + 1, FBoxes.end());
}

TSignalProcessorControl* TSPStructureEditor::BoxAt(int32_t X, int32_t Y) const
{
    for (auto it = FBoxes.rbegin(); it != FBoxes.rend(); ++it)
        if ((*it)->BoundsRect().Contains(X, Y)) return it->get();
    return nullptr;
}

// Goes by the level's order of modules, not by stacking, so where boxes overlap the answer can
// differ from that of BoxAt.
TSPBAse* TSPStructureEditor::FindProcessorAt(int32_t X, int32_t Y) const
{
    if (!FLevel) return nullptr;
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i) {
        TSPBAse& p = FLevel->Processor(i);
        const TSignalProcessorControl* box = BoxOf(p);
        if (!box) continue;
        const KRect r = box->BoundsRect();
        if (r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom) return &p;
    }
    return nullptr;
}

void TSPStructureEditor::DeselectAll()
{
    if (!FLevel) return;
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i)
        FLevel->Processor(i).SetSelected(false);
}

void TSPStructureEditor::LayoutBoxes(TCanvas& Canvas)
{
    CreateMissingBoxes();
    const sct::DesignerLook look = LookSource();
    for (const auto& box : FBoxes)
        box->Layout(Canvas, look);
}

// Drawing order is stacking order: the background wipes everything, the wires follow, and the band
// and the drag line come last so that they stay visible on top.
void TSPStructureEditor::CanvasPaint(TCanvas& Canvas, int32_t ViewWidth, int32_t ViewHeight)
{
    const sct::DesignerLook look = LookSource();
    if (look[sct::kColourBkgnd] != Color) Color = look[sct::kColourBkgnd];
    Canvas.Brush = {Color, bsSolid};
    Canvas.FillRect(Rect(0, 0, ViewWidth, ViewHeight));
    DrawWires(Canvas, look);
    // A left press makes the band active before it has a size; a Left of -1 marks that state, so a
    // click without a move draws no band.
    if (RubberBandActive && RubberBand.Left != -1) {
        Canvas.Pen = {look[sct::kColourFgnd], 1, psDash, pmCopy};
        const KRect b = RubberBand;
        const int32_t l = b.Left - ScrollX, t = b.Top - ScrollY, r = b.Right - ScrollX, bt = b.Bottom - ScrollY;
        Canvas.MoveTo(l, t);
        Canvas.LineTo(r, t);
        Canvas.LineTo(r, bt);
        Canvas.LineTo(l, bt);
        Canvas.LineTo(l, t);
        Canvas.Pen.Style = psSolid;
    }
    if (DragLineShown) {
        Canvas.Pen = {look[sct::kColourLiveWire], 2, psSolid, pmCopy};
        Canvas.MoveTo(DragFrom.X - ScrollX, DragFrom.Y - ScrollY);
        Canvas.LineTo(DragTo.X - ScrollX, DragTo.Y - ScrollY);
    }
}

// Walks the output side only, so a connection, which is noted at both of its ends, is drawn and
// recorded once. What the wire looks like comes from the flags of the input it ends at.
void TSPStructureEditor::DrawWires(TCanvas& Canvas, const sct::DesignerLook& Look)
{
    FWires.clear();
    if (!FLevel) return;
    CreateMissingBoxes();
    for (int32_t s = 0; s < FLevel->ProcessorCount(); ++s) {
        TSPBAse& S = FLevel->Processor(s);
        const TSignalProcessorControl* sourceBox = BoxOf(S);
        for (int16_t j = 0; j < S.OutputCount(); ++j) {
            for (const TSPConnection& c : S.Output(j).Connections) {
                TSPBAse* D = c.Module;
                const TSignalProcessorControl* destBox = D ? BoxOf(*D) : nullptr;
                // A connection to nothing, to a module without a box or to an input the module
                // doesn't have is passed over: it is neither drawn nor recorded, and so can't be
                // clicked.
                if (!sourceBox || !destBox || c.Port < 0 || c.Port >= D->InputCount()) continue;
                sct::TWireRecord w;
                w.SourceProcessor = &S;
                w.SourceOutput = j;
                w.DestinationProcessor = D;
                w.DestinationInput = c.Port;
                w.Hint = (S.Caption + "-->>" + D->Caption).substr(0, sct::kWireHintLength);
                // A port without a square: the wire ends at the middle of the box's edge.
                if (!destBox->GetPortAnchor(c.Port, true, w.Destination)) {
                    w.Destination = {destBox->Left(), destBox->Top() + destBox->Height / 2};
                    w.HitTestable = false;
                }
                if (!sourceBox->GetPortAnchor(j, false, w.Source)) {
                    w.Source = {sourceBox->Left() + sourceBox->Width, sourceBox->Top() + sourceBox->Height / 2};
                    w.HitTestable = false;
                }
                // Port anchors come in view coordinates; the record stores them with the scroll
                // added. An anchor at X 40 with ScrollX 100 is kept as 140 and drawn at 140 - 100
                // = 40.
                w.Destination.X += ScrollX;
                w.Destination.Y += ScrollY;
                w.Source.X += ScrollX;
                w.Source.Y += ScrollY;
                FWires.push_back(w);

                const TSPIOPort& in = D->Input(c.Port);
                const bool critical = in.LiveCritical;
                // The first state that applies wins: loop before critical before live. An input
                // that is both on a loop and critical gets the feedback colour; one with none of
                // the three keeps the plain wire colour.
                TColor colour = Look[sct::kColourWire];
                if (in.OnLoop)
                    colour = Look[sct::kColourFbkWire];
                else if (critical)
                    colour = Look[sct::kColourCriticalWire];
                else if (in.Live)
                    colour = Look[sct::kColourLiveWire];
                Canvas.Pen = {colour, (S.Selected || D->Selected) ? 2 : 1, psSolid, pmCopy};
                const TPoint P{w.Destination.X - ScrollX, w.Destination.Y - ScrollY};
                const TPoint Q{w.Source.X - ScrollX, w.Source.Y - ScrollY};
                Canvas.MoveTo(P.X, P.Y);
                Canvas.LineTo(Q.X, Q.Y);

                // The thick pen of a selected wire must not carry over to the mark, and the
                // background brush fills the ellipse so that the wire doesn't show through it.
                Canvas.Pen.Width = 1;
                Canvas.Brush = {Look[sct::kColourBkgnd], bsSolid};
                // At most one mark goes to the input end, in the same order of rank as the
                // colours: text for feedback, an ellipse for critical, a cross for an input that
                // isn't live. The empty branch is needed: it keeps a loop input without feedback
                // from falling through to the ellipse or the cross.
                if (in.Feedback) {
                    Canvas.Font = Look.Font;
                    Canvas.Font.Color = Look[sct::kColourFbkWire];
                    Canvas.Pen.Color = Look[sct::kColourFbkWire];
                    const std::string mark = "Z^";
                    Canvas.TextOut(P.X - Canvas.TextWidth(mark) - 1, P.Y - Canvas.TextHeight(mark) / 2, mark);
                } else if (in.OnLoop) {
                } else if (critical) {
                    Canvas.Pen.Color = Look[sct::kColourCriticalWire];
                    Canvas.Ellipse(P.X - 4, P.Y - 3, P.X + 4, P.Y + 3);
                } else if (!in.Live) {
                    Canvas.Pen.Color = Look[sct::kColourWire];
                    Canvas.MoveTo(P.X - 5, P.Y - 3);
                    Canvas.LineTo(P.X, P.Y + 3);
                    Canvas.MoveTo(P.X - 5, P.Y + 3);
                    Canvas.LineTo(P.X, P.Y - 3);
                }
            }
        }
    }
}

// PressPoint stays in view coordinates and outlives the press: the menu commands add the scroll to
// it later and put a new module where the menu was opened.
void TSPStructureEditor::MouseDown(sct::MouseButton Button, int32_t X, int32_t Y)
{
    ButtonPressed = true;
    PressPoint = {X, Y};
    if (Button == sct::kButtonLeft) RubberBandActive = true;
    if (Button != sct::kButtonRight) return;
    if (const sct::TWireRecord* w = FindWireAt(X + ScrollX, Y + ScrollY)) {
        // Copied, not pointed to: a paint while the menu is open rebuilds the wire list, and w
        // would then point at freed records.
        ChosenWire = *w;
        WireChosen = true;
        ShowMenu(BuildWireMenu(ChosenWire));
    } else {
        ShowMenu(BuildPopupMenu());
    }
}

void TSPStructureEditor::ShowMenu(std::unique_ptr<TMenuItemModel> Menu)
{
    PopupMenu = std::move(Menu);
    if (OnNotify) OnNotify(*this);
    if (OnPopup) OnPopup(PopupMenu);
}

// With a button held the move belongs to the rubber band and the hint stays as it was; only a free
// move looks for a wire under the pointer.
void TSPStructureEditor::MouseMove(bool ButtonHeld, int32_t X, int32_t Y)
{
    if (ButtonHeld) {
        // Several menu commands set this flag. The first move with a button held after such a
        // command is swallowed, so it neither draws a band nor alters the selection.
        if (CommandJustRan) {
            CommandJustRan = false;
            ButtonPressed = false;
            return;
        }
        if (RubberBandActive) {
            // Dragging left or up leaves Left greater than Right or Top greater than Bottom;
            // SelectInRubberBand puts the sides in order. The start corner is worked out again
            // with the present scroll at each move.
            RubberBand = {PressPoint.X + ScrollX, PressPoint.Y + ScrollY, X + ScrollX, Y + ScrollY};
            Invalidate();
            SelectInRubberBand();
        }
        return;
    }
    if (const sct::TWireRecord* w = FindWireAt(X + ScrollX, Y + ScrollY)) {
        Hint = w->Hint;
        ShowHint = true;
    } else {
        Hint.clear();
        ShowHint = false;
    }
}

// Ends only the band; the selection it made stays. The -1 corners are what CanvasPaint reads as no
// band.
void TSPStructureEditor::MouseUp(int32_t, int32_t)
{
    ButtonPressed = false;
    RubberBandActive = false;
    RubberBand = {-1, -1, -1, -1};
    Invalidate();
}

// Only a box's top left corner counts, with the right and bottom sides excluded: a band from 100
// to 200 takes a box at 100 but not one at 200. The selection is set anew for every module, so a
// shrinking band lets go of boxes it had taken.
void TSPStructureEditor::SelectInRubberBand()
{
    if (!FLevel) return;
    const int32_t l = std::min(RubberBand.Left, RubberBand.Right), r = std::max(RubberBand.Left, RubberBand.Right);
    const int32_t t = std::min(RubberBand.Top, RubberBand.Bottom), b = std::max(RubberBand.Top, RubberBand.Bottom);
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i) {
        TSPBAse& p = FLevel->Processor(i);
        p.SetSelected(l <= p.BoxLeft && p.BoxLeft < r && t <= p.BoxTop && p.BoxTop < b);
    }
}

// The captions are read at once, but the click works on ChosenWire and not on Wire, so ChosenWire
// must be set before the menu is shown, as MouseDown does.
std::unique_ptr<TMenuItemModel> TSPStructureEditor::BuildWireMenu(const sct::TWireRecord& Wire)
{
    auto menu = std::make_unique<TMenuItemModel>();
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = "delete " + Wire.SourceProcessor->Caption + ":->>" + Wire.DestinationProcessor->Caption;
    item->Hint = "Delete this wire";
    item->OnClick = [this](const TMenuItemModel&) { DeleteSelectedWire(); };
    menu->Add(std::move(item));
    return menu;
}

// The handlers capture this canvas, so the menu's entries must not run after the canvas is gone.
// Without a level the menu is built as for a root level, and without a LibraryFolder function the
// folder is empty.
std::unique_ptr<TMenuItemModel> TSPStructureEditor::BuildPopupMenu()
{
    auto menu = std::make_unique<TMenuItemModel>();
    sct::PaletteHandlers h;
    h.Palette = [this](const TMenuItemModel& i) { PaletteItemClick(i); };
    h.Library = [this](const TMenuItemModel& i) { LibraryItemClick(i); };
    h.Open = [this](const TMenuItemModel&) { OpenModuleClick(); };
    h.PortSize = [this](const TMenuItemModel& i) { SetPortSizeClick(i); };
    h.Colours = [this](const TMenuItemModel&) { ShowDesignerColorsClick(); };
    h.ColourPreset = [this](const TMenuItemModel& i) { ColorPresetClick(i); };
    h.Copy = [this](const TMenuItemModel&) { CopyClick(); };
    h.Paste = [this](const TMenuItemModel&) { PasteClick(); };
    h.Delete = [this](const TMenuItemModel&) {
        if (!FLevel) return;
        // The boxes of the deleted modules refer to objects that have left the level, so they are
        // removed before anything can paint them.
        FLevel->DeleteSelected();
        CreateMissingBoxes();
        Invalidate();
    };
    h.ClearDescriptions = [this](const TMenuItemModel&) { ClearDescriptionsClick(); };
    const bool root = !FLevel || FLevel->IsRoot();
    BuildPaletteMenu(*menu, root, LibraryFolder ? LibraryFolder() : std::string(), h);
    return menu;
}

void TSPStructureEditor::MarkModified()
{
    if (FMaster) FMaster->Modified = true;
}

// The chosen wire is a copy from the time of the click, and the design may have changed since. Its
// module pointers are therefore only compared with the level's modules until both are found; only
// then are they followed.
void TSPStructureEditor::DeleteSelectedWire()
{
    CommandJustRan = true;
    if (!WireChosen || !FLevel) return;
    // The wire must still stand: both modules in the level and the connection in place.
    TSPBAse* S = ChosenWire.SourceProcessor;
    TSPBAse* D = ChosenWire.DestinationProcessor;
    bool sourceThere = false, destThere = false;
    for (int32_t i = 0; i < FLevel->ProcessorCount(); ++i) {
        sourceThere = sourceThere || &FLevel->Processor(i) == S;
        destThere = destThere || &FLevel->Processor(i) == D;
    }
    // Lowered before the remaining checks, so one choice is carried out at most once.
    WireChosen = false;
    if (!sourceThere || !destThere) return;
    const int16_t i = ChosenWire.DestinationInput, j = ChosenWire.SourceOutput;
    if (i >= D->InputCount() || j >= S->OutputCount()) return;
    const auto& links = D->Input(i).Connections;
    if (std::none_of(links.begin(), links.end(), [&](const TSPConnection& c) { return c.Module == S && c.Port == j; }))
        return;
    // Both ends keep their own record of the wire and both must lose it before the compile, which
    // otherwise would meet a wire known to one side only. BeginUpdate and EndUpdate bracket the
    // whole change.
    if (FMaster) FMaster->BeginUpdate();
    D->RemoveInputConnection(i, j, S->GetSelf());
    S->RemoveOutputConnection(i, j, D->GetSelf());
    if (FMaster) FMaster->Compile();
    MarkModified();
    Invalidate();
    if (FMaster) FMaster->EndUpdate();
}

void TSPStructureEditor::PaletteItemClick(const TMenuItemModel& Item)
{
    CommandJustRan = true;
    if (!FLevel) return;
    if (!FLevel->AddProcessor(Item.Tag, PressPoint.X + ScrollX, PressPoint.Y + ScrollY, Item.Caption)) {
        ShowErrorMessage(FLevel->LastError);
        return;
    }
    CreateMissingBoxes();
    Invalidate();
}

// Needs a bound level; both callers check for one. No path returns early, so EndUpdate runs for
// failed reads too.
void TSPStructureEditor::ReadModuleInto(const std::string& FileName)
{
    if (FMaster) FMaster->BeginUpdate();
    TSPBAse* module = nullptr;
    // Modules from this index on were added by the read. With 5 before and 6 after a failed read,
    // everything from index 5 is dropped.
    const int32_t before = FLevel->ProcessorCount();
    // Emptied so that a message from an earlier failure isn't shown for this file. A read that
    // fails without a message stays silent.
    FLevel->LastError.clear();
    const bool read = sct::OpenStructureFile(*FLevel, FileName, &module, 0) && module;
    // A record that broke off half way leaves its module behind: it goes again.
    if (!read && FLevel->ProcessorCount() > before) FLevel->DropProcessorsFrom(before);
    if (read) {
        // The press point replaces the position stored in the file.
        module->BoxLeft = PressPoint.X + ScrollX;
        module->BoxTop = PressPoint.Y + ScrollY;
        CreateMissingBoxes();
        if (FMaster) FMaster->Compile();
        MarkModified();
    } else if (!FLevel->LastError.empty()) {
        ShowErrorMessage(FLevel->LastError);
    }
    if (FMaster) FMaster->EndUpdate();
    Invalidate();
}

void TSPStructureEditor::OpenModuleClick()
{
    CommandJustRan = true;
    if (!FLevel) return;
    plat::FileDialogOptions o;
    o.title = "Open";
    o.filter = "Modulith Module|*.sci";
    o.defaultExt = "sci";
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return;
    ReadModuleInto(file);
}

// The menu entry carries the file's path in its Hint. A file that has gone since the menu was
// built does nothing, and the error code form keeps a failing lookup from throwing.
void TSPStructureEditor::LibraryItemClick(const TMenuItemModel& Item)
{
    CommandJustRan = true;
    std::error_code ec;
    if (!FLevel || !std::filesystem::is_regular_file(Item.Hint, ec)) return;
    ReadModuleInto(Item.Hint);
}

void TSPStructureEditor::SetPortSizeClick(const TMenuItemModel& Item)
{
    if (TheApplication) TheApplication->Settings.IOSize = Item.Tag;
    ShowInfoMessage("Close and then re-open modulith for this change to take effect.");
}

void TSPStructureEditor::ShowDesignerColorsClick()
{
    if (TheApplication) TheApplication->ShowSCDColorsDialog();
    Invalidate();
}

void TSPStructureEditor::ColorPresetClick(const TMenuItemModel& Item)
{
    if (TheApplication) {
        switch (Item.Tag) {
        case 1:
            TheApplication->SetSCDColorPreset1();
            break;
        case 2:
            TheApplication->SetSCDColorPreset2();
            break;
        case 3:
            TheApplication->SetSCDColorPreset3();
            break;
        default:
            TheApplication->SetDefaultSCDColors();
            break;
        }
    }
    // The views of the main window redraw in the new colours.
    if (GlobalColors) GlobalColors->NotifyColorsChanged();
    Invalidate();
}

// Goes down through nested levels as well. The level is checked first, so a canvas without one
// doesn't ask the question.
void TSPStructureEditor::ClearDescriptionsClick()
{
    if (!FLevel || !ConfirmYesNo("Clear all descriptions to save memory. Sure?")) return;
    // Panel controls, the custom port modules and the custom processors keep theirs.
    std::function<void(TSPList&)> clear = [&](TSPList& level) {
        for (int32_t i = 0; i < level.ProcessorCount(); ++i) {
            TSPBAse& p = level.Processor(i);
            // The owner's contents are cleared, but the continue skips its own text.
            if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p)) {
                clear(owner->NestedLevel());
                continue;
            }
            if (p.IsPanelControl() || p.ModuleType == sct::kCustomOutputType || p.ModuleType == sct::kCustomInputType)
                continue;
            p.Description.clear();
        }
    };
    clear(*FLevel);
    // The boxes hold copies of the descriptions, so their hints are taken afresh or they would go
    // on showing the cleared texts.
    for (const auto& box : FBoxes)
        box->Hint = box->StoredHint = box->Processor().Description;
    Invalidate();
}

void TSPStructureEditor::CopyClick()
{
    if (FLevel) FLevel->CopySelection();
}

// Pasted modules have no boxes yet, and without one a module can't be drawn, clicked or wired on
// screen.
void TSPStructureEditor::PasteClick()
{
    if (!FLevel) return;
    FLevel->Paste();
    CreateMissingBoxes();
    Invalidate();
}
