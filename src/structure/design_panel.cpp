/*
 * Runs the front panel of one design level: it routes mouse events to the controls, or lets the
 * panel itself be dragged, resized and given a popup menu. A press that hits a control captures
 * it, and later moves and releases go to that control until the capture count falls to zero. A
 * press on bare panel records the point and starts a drag, or opens the menu for the right button.
 * Panels form a tree that mirrors the nested levels, with coordinates relative to each panel and
 * screen positions obtained through the outermost one. Size changes are stored in the level first,
 * then grown to fit the contents and passed up to the parents.
 */
#include "structure/design_panel.h"

#include <algorithm>
#include <random>

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "structure/designer_dialogs.h"
#include "structure/value_names.h"
#include "structure/sp_list.h"
#include "themes/theme.h"
#include "themes/gui_control.h"
#include "structure/sp_master.h"

namespace {

// The panel-control items of the panel menu: caption and module type.
struct PanelControlItem {
    const char* Caption;
    int32_t TypeId;
};
// Fader and Knob share type 26; only the caption, which AddPanelControl hands to AddProcessor as
// the name, tells them apart.
constexpr PanelControlItem kPanelControls[] = {{"Fader", 26}, {"Knob", 26},     {"Switch", 29}, {"MultiSwitch", 89},
                                               {"Label", 50}, {"Picture", 141}, {"Meter", 149}};

// Rounds up to the next multiple of Grid, and a grid of 1 or less changes nothing. With grid 8, 13
// gives (1 + 1) * 8 = 16. Integer division truncates toward zero, so -13 gives -1 * 8 = -8, which
// is also upward.
int32_t RaiseToGrid(int32_t Value, int32_t Grid)
{
    if (Grid <= 1 || Value % Grid == 0) return Value;
    return Value >= 0 ? (Value / Grid + 1) * Grid : (Value / Grid) * Grid;
}

// Visits the controls that sit directly in Level; those of nested levels are not reached. The walk
// is by index over the live list, so Fn must not add or remove processors.
template <class F> void EachControl(TSPList& Level, F Fn)
{
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i)
        if (auto* c = dynamic_cast<TSPGuiControl*>(&Level.Processor(i))) Fn(*c);
}

// A null Click is used for separators, for entries that only hold a submenu and for plain markers.
std::unique_ptr<TMenuItemModel> Item(const std::string& Caption, TMenuItemModel::TClick Click, bool Checked = false)
{
    auto m = std::make_unique<TMenuItemModel>();
    m->Caption = Caption;
    m->OnClick = std::move(Click);
    m->Checked = Checked;
    return m;
}

} // namespace

// Without a parent the panel is Fixed, and ApplyLevelBounds depends on that flag being set
// already. The parent gets a plain pointer here; ownership, if the parent has it, comes from
// AddChildPanel.
TSPPanel::TSPPanel(TSPList& Level, sct::PanelView& View, TSPPanel* Parent)
    : Fixed(Parent == nullptr), FLevel(Level), FView(View), FParent(Parent)
{
    if (FParent) FParent->Children.push_back(this);
    ApplyLevelBounds();
}

TSPPanel::~TSPPanel()
{
    // Owned children go first, while Children still exists, because each one's destructor erases
    // itself from that list.
    FOwnChildren.clear();
    if (!FLevelGone) FLevel.RemovePanel(*this);
    if (FParent) std::erase(FParent->Children, this);
    // What is left in Children belongs to someone else and may outlive this panel, so its parent
    // pointer is cut.
    for (TSPPanel* c : Children)
        c->FParent = nullptr;
}

TSPPanel& TSPPanel::Outermost()
{
    TSPPanel* p = this;
    while (p->FParent)
        p = p->FParent;
    return *p;
}

TSPGuiControl* TSPPanel::ControlAt(int32_t X, int32_t Y)
{
    std::vector<TSPGuiControl*> controls;
    EachControl(FLevel, [&](TSPGuiControl& c) { controls.push_back(&c); });
    return spm::PickControl(controls, X, Y);
}

void TSPPanel::CreatePanels() { FLevel.CreatePanels(*this, true); }

// The constructor already enters the child in Children; FOwnChildren adds the ownership. The child
// takes over the current play mode, since SetPlayMode reaches only the children present when it is
// called.
TSPPanel& TSPPanel::AddChildPanel(TSPList& Level)
{
    auto child = std::make_unique<TSPPanel>(Level, FView, this);
    child->SetPlayMode(FPlayMode);
    FOwnChildren.push_back(std::move(child));
    return *FOwnChildren.back();
}

void TSPPanel::DropChildPanel(TSPPanel& Child)
{
    if (LastClicked == &Child) LastClicked = nullptr;
    std::erase(Children, &Child);
    // With the parent pointer cleared, the child's destructor no longer touches this panel's list.
    // The next statement frees the child if this panel made it, so Child must not be used after
    // that.
    Child.FParent = nullptr;
    std::erase_if(FOwnChildren, [&](const std::unique_ptr<TSPPanel>& c) { return c.get() == &Child; });
}

void TSPPanel::ClearChildPanels()
{
    FOwnChildren.clear();
    LastClicked = nullptr;
}

// For a grabbed panel the point may lie outside it. With its origin at (100, 50) and the cursor at
// (90, 60), X becomes -10 and Y becomes 10.
TSPPanel* TSPPanel::MouseTarget(TSPPanel* Grabbed, TPoint Cursor, int32_t& X, int32_t& Y)
{
    if (!Grabbed) return PanelAt(X, Y);
    const TPoint origin = Grabbed->ClientOrigin();
    X = Cursor.X - origin.X;
    Y = Cursor.Y - origin.Y;
    return Grabbed;
}

// The first matching child in list order wins, and right and bottom edges are exclusive. The point
// is rewritten at each step down: (30, 20) inside a child at (10, 5) goes on as (20, 15). If no
// child matches, X and Y stay as they were.
TSPPanel* TSPPanel::PanelAt(int32_t& X, int32_t& Y)
{
    for (TSPPanel* c : Children)
        if (X >= c->Left && X < c->Left + c->Width && Y >= c->Top && Y < c->Top + c->Height) {
            X -= c->Left;
            Y -= c->Top;
            return c->PanelAt(X, Y);
        }
    return this;
}

TPoint TSPPanel::OffsetInOutermost() const
{
    TPoint at{0, 0};
    // The loop stops before adding the outermost panel's own Left and Top, because PanelOrigin
    // already gives that panel's screen position.
    for (const TSPPanel* p = this; p->FParent; p = p->FParent) {
        at.X += p->Left;
        at.Y += p->Top;
    }
    return at;
}

TPoint TSPPanel::ClientOrigin()
{
    const TPoint top = FView.PanelOrigin();
    const TPoint at = OffsetInOutermost();
    return {top.X + at.X, top.Y + at.Y};
}

void TSPPanel::SetPlayMode(bool Flag)
{
    FPlayMode = Flag;
    for (TSPPanel* c : Children)
        c->SetPlayMode(Flag);
}

void TSPPanel::ApplyLevelBounds()
{
    // A fixed panel ignores the position stored in the level and takes only the size from it.
    if (!Fixed) {
        if (Left != FLevel.GetPanelLeft()) Left = FLevel.GetPanelLeft();
        if (Top != FLevel.GetPanelTop()) Top = FLevel.GetPanelTop();
    }
    if (Width != FLevel.PanelWidth) Width = FLevel.PanelWidth;
    if (Height != FLevel.PanelHeight) Height = FLevel.PanelHeight;
}

// Only ever grows the panel beyond the level's stored size: with a stored width of 200, a control
// at 180 that is 40 wide makes it 220. The result is written back to the level, so a later call
// starts from the grown size.
void TSPPanel::FitToContents()
{
    int32_t w = FLevel.PanelWidth, h = FLevel.PanelHeight;
    for (const TSPPanel* c : Children) {
        w = std::max(w, c->Left + c->Width);
        h = std::max(h, c->Top + c->Height);
    }
    EachControl(FLevel, [&](TSPGuiControl& c) {
        w = std::max(w, c.PanelLeft + c.ControlWidth);
        h = std::max(h, c.PanelTop + c.ControlHeight);
    });
    if (w != Width || h != Height) {
        Width = w;
        Height = h;
        FLevel.SetPanelSize(w, h);
    }
    // A child that grew may now reach past its parent's edge, so the check runs up to the
    // outermost panel.
    if (FParent) FParent->FitToContents();
}

void TSPPanel::ReleaseControlCapture()
{
    FCaptured = nullptr;
    FCaptureCount = 0;
}

// Drops the capture when its control goes away; otherwise the next mouse event would be sent
// through a stale pointer.
void TSPPanel::ControlRemoved(TSPGuiControl& Control)
{
    if (FCaptured != &Control) return;
    ReleaseControlCapture();
    FView.PanelChanged();
}

void TSPPanel::SetCursor(spm::PanelCursor Shape)
{
    // The shape is remembered so that MouseMove in play mode can tell whether a reset is needed.
    Cursor = Shape;
    FView.SetCursor(Shape);
}

// Builds the menu for one control. The handlers keep a raw pointer to it and run later, when an
// entry is clicked, so the control has to exist until then.
void TSPPanel::PopupControlMenu(TSPGuiControl& Control, TPoint At)
{
    FMenu.Clear();
    TSPGuiControl* control = &Control;
    // Whatever runs, no panel of the design holds on to the control any longer.
    auto release = [this, control] { FLevel.Root().ForgetControl(*control); };
    auto changed = [this] {
        if (TSPMaster* master = FLevel.Master()) master->Modified = true;
        FView.PanelChanged();
    };
    auto properties = Item("Properties", [this, control, release, changed](const TMenuItemModel&) {
        release();
        // A cancelled dialog leaves the design unmodified and uncompiled.
        if (!ShowProcessorProperties(*control)) return;
        TSPMaster* master = FLevel.Master();
        // The control takes its new properties and the design is compiled inside one update
        // bracket; EndUpdate has to follow on the same path.
        if (master) master->BeginUpdate();
        control->PropertiesChanged();
        if (master) master->Compile();
        if (master) master->EndUpdate();
        control->Invalidate(true);
        changed();
    });
    properties->Hint = "View the properties of this control";
    FMenu.Add(std::move(properties));
    auto skin = Item("Skin Control", nullptr);
    skin->Hint = "Choose Skin Control";
    const TSPTheme* theme = FLevel.GetTheme();
    // Without a theme, or without styles for this kind of control, the Skin Control entry stays in
    // the menu with no submenu.
    if (const TSPThemeControlList* styles = theme ? control->ThemeList(*theme) : nullptr)
        styles->FillMenu(*skin, control->StyleIndex, [this, control, release](const TMenuItemModel& m) {
            release();
            control->SetStyleIndex(m.Tag);
            FView.PanelChanged();
        });
    FMenu.Add(std::move(skin));
    for (const spm::ModuleCommand& c : control->ModuleCommands()) {
        auto command = Item(c.Caption, [this, control, release, changed](const TMenuItemModel& m) {
            release();
            control->Notify(&FLevel, spm::kNotifyModuleCommand, m.Tag, 0, 0);
            changed();
        });
        command->Tag = c.Tag;
        command->Hint = c.Hint;
        FMenu.Add(std::move(command));
    }
    BuildAutoCaptionMenu(FMenu, [control, release, changed](const TMenuItemModel& m) {
        release();
        const std::string caption = fnd::TrimBlanks(m.Caption);
        // A blank caption is ignored, so the control keeps the one it has.
        if (caption.empty()) return;
        control->Caption = caption;
        control->Invalidate(true);
        changed();
    });
    auto remove = Item("Delete", [this, control, release, changed](const TMenuItemModel&) {
        release();
        // The control is deleted from the level that actually holds it, and nothing happens if
        // none does. After DeleteProcessor the handler no longer touches the control pointer.
        TSPList* owner = FLevel.LevelOf(*control);
        if (!owner) return;
        TProcessorInfo info;
        info.ID = control->ProcessorID;
        owner->DeleteProcessor(info, true);
        FitToContents();
        FLevel.InvalidatePanel(true, true);
        changed();
    });
    remove->Hint = "Delete this SignalProcessor";
    FMenu.Add(std::move(remove));
    FView.ShowMenu(FMenu, At);
}

void TSPPanel::ControlMoved(TSPGuiControl& Control)
{
    if (FLevel.Master()) FLevel.Master()->Modified = true;
    FitToContents();
    FView.PanelChanged();
}

// ---- mouse ----

void TSPPanel::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y)
{
    if (TSPGuiControl* c = ControlAt(X, Y)) {
        // While a control is captured, a further press over any control goes to the captured one
        // and raises the count. Left down and then right down gives 2, so the capture lasts until
        // both are released.
        if (FCaptured) {
            ++FCaptureCount;
        } else {
            FCaptured = c;
            FCaptureCount = 1;
        }
        FCaptured->MouseDown(*this, Button, FPlayMode, X, Y, Shift);
        return;
    }
    // The outermost panel keeps the last clicked panel for the whole tree.
    Outermost().LastClicked = this;
    // The press point has two later uses: DragTo keeps it under the cursor, and AddPanelControl
    // places a new control there.
    FDownX = X;
    FDownY = Y;
    if (Button == mbRight && !Dragging) {
        BuildPopupMenu();
        FView.ShowMenu(FMenu, FView.CursorPos());
    } else {
        // This is set in play mode too, but MouseMove returns there before it reaches DragTo.
        Dragging = true;
    }
}

void TSPPanel::MouseMove(uint32_t Shift, int32_t X, int32_t Y)
{
    // The captured control keeps getting moves when the pointer has left its area.
    TSPGuiControl* c = FCaptured ? FCaptured : ControlAt(X, Y);
    if (c) {
        try {
            c->MouseMove(*this, Shift, FPlayMode, X, Y);
            FView.SetHint(c->Description);
        } catch (const std::exception&) {
            // A control that fails while it follows the mouse ends its drag.
            ReleaseControlCapture();
        }
        return;
    }
    if (FPlayMode) {
        if (Cursor != spm::PanelCursor::Default) SetCursor(spm::PanelCursor::Default);
        return;
    }
    // The zone is chosen only while no button or key is held, so it stays the same during a drag.
    // Left and right are tested first, which makes a corner such as (2, 2) count as the left edge.
    // At width 200 the right zone begins at X = 193.
    if (Shift == 0) {
        if (X <= sct::kPanelEdge) {
            DragZone = sct::kZoneLeft;
        } else if (X > Width - sct::kPanelFarEdge) {
            DragZone = sct::kZoneRight;
        } else if (Y <= sct::kPanelEdge) {
            DragZone = sct::kZoneTop;
        } else if (Y > Height - sct::kPanelFarEdge) {
            DragZone = sct::kZoneBottom;
        } else {
            DragZone = sct::kZoneInterior;
        }
        const bool across = DragZone == sct::kZoneLeft || DragZone == sct::kZoneRight;
        const bool upDown = DragZone == sct::kZoneTop || DragZone == sct::kZoneBottom;
        SetCursor(across ? spm::PanelCursor::SizeWE : upDown ? spm::PanelCursor::SizeNS : spm::PanelCursor::Hand);
        return;
    }
    if ((Shift & sct::kLeftButtonHeld) && Dragging) DragTo(X, Y);
}

void TSPPanel::DragTo(int32_t X, int32_t Y)
{
    const TPoint cursor = FView.CursorPos();
    const TPoint origin = FParent ? FParent->ClientOrigin() : FView.ParentOrigin();
    // The pressed point stays under the cursor: cursor 250, press at 20 and parent origin 100 give
    // a new left of 130. Screen positions are used because the panel's own coordinates shift as it
    // moves.
    const int32_t newLeft = cursor.X - FDownX - origin.X;
    const int32_t newTop = cursor.Y - FDownY - origin.Y;
    int32_t left = Left, top = Top, width = Width, height = Height;
    // The right and bottom edges change the size. The left and top edges move the panel along one
    // axis and leave its size alone, and the interior moves it along both.
    switch (DragZone) {
    case sct::kZoneRight:
        width = X;
        break;
    case sct::kZoneTop:
        top = newTop;
        break;
    case sct::kZoneBottom:
        height = Y;
        break;
    case sct::kZoneInterior:
        top = newTop;
        left = newLeft;
        break;
    case sct::kZoneLeft:
        left = newLeft;
        break;
    default:
        break;
    }
    // Limits come before the grid; RaiseToGrid never lowers a value, so the minimum size and the
    // zero position still hold afterwards.
    width = std::max(width, sct::kPanelMinSize);
    height = std::max(height, sct::kPanelMinSize);
    top = std::max(top, 0);
    left = std::max(left, 0);
    const int32_t grid = std::clamp(GridSize(), 1, 100);
    // Only values this drag changed are put on the grid, so an off-grid side that was not dragged
    // stays where it is. With grid 8, a width dragged to 61 becomes 64.
    if (left != Left) left = RaiseToGrid(left, grid);
    if (top != Top) top = RaiseToGrid(top, grid);
    if (height != Height) height = RaiseToGrid(height, grid);
    if (width != Width) width = RaiseToGrid(width, grid);
    if (!Fixed) {
        Top = top;
        Left = left;
    }
    Height = height;
    Width = width;
    StoreBounds();
}

void TSPPanel::StoreBounds()
{
    if (!Fixed) {
        FLevel.SetPanelTop(Top);
        FLevel.SetPanelLeft(Left);
    }
    // The new size must be stored before FitToContents, which starts from the level's size; with
    // the old one still there, shrinking would be undone. Dragging below the contents has no
    // lasting effect: width 50 with a control ending at 120 becomes 120 again.
    FLevel.SetPanelSize(Width, Height);
    FLevel.SyncOtherPanels(*this);
    FitToContents();
    FLevel.FitPanels();
    FLevel.RepaintPanels();
    FView.PanelChanged();
}

void TSPPanel::MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y)
{
    TSPGuiControl* c = FCaptured ? FCaptured : ControlAt(X, Y);
    if (!c) {
        Dragging = false;
        return;
    }
    // This is noted before the call, because the control's handler may itself lead to the capture
    // being dropped. A release on a control that was merely under the pointer leaves the count
    // alone.
    const bool captured = c == FCaptured;
    c->MouseUp(*this, Button, FPlayMode, X, Y);
    if (captured && --FCaptureCount <= 0) ReleaseControlCapture();
}

// ---- menu ----

void TSPPanel::AddPanelControl(int32_t TypeId, const std::string& Name)
{
    // The generator has a fixed seed and is shared by all panels, so each run yields the same
    // sequence of positions. These go to AddProcessor; the place on the panel is set separately,
    // from the last press.
    static std::minstd_rand place(20061);
    std::uniform_int_distribution<int32_t> at(10, 49);
    const int32_t x = at(place), y = at(place);
    TSPBAse* made = FLevel.AddProcessor(TypeId, x, y, Name);
    if (made) {
        made->PanelLeft = FDownX;
        made->PanelTop = FDownY;
    }
    FitToContents();
    FLevel.InvalidatePanel(true, true);
    FView.PanelChanged();
}

// Skins are handled on the root level, whichever panel the menu was opened from. Each handler
// calls Done last, after its dialog or change.
void TSPPanel::AddSkinMenu(const std::function<void()>& Done)
{
    TSPList& root = FLevel.Root();
    auto skin = Item("Skin", nullptr);
    root.FillSkinMenu(*skin, [this, &root, Done](const TMenuItemModel& m) {
        root.SetThemeIndex(m.Tag);
        root.InvalidatePanel(true, true);
        FView.PanelChanged();
        Done();
    });
    const bool own = root.UsesOwnTheme();
    // This entry has no click handler; its check mark just shows that the root uses its own theme.
    if (own) skin->Add(Item("Custom Skin", nullptr, true));
    skin->Add(Item("-", nullptr));
    skin->Add(Item("Load Custom Skin", [this, &root, Done](const TMenuItemModel&) {
        root.LoadSkin();
        FView.PanelChanged();
        Done();
    }));
    if (own)
        skin->Add(Item("Clear Custom Skin", [this, &root, Done](const TMenuItemModel&) {
            if (ShowMessageDialog("Clear custom skin? No undo...", mtConfirmation, mbYesNo, 0) == mrYes) {
                root.DropOwnTheme();
                FView.PanelChanged();
            }
            Done();
        }));
    skin->Add(Item("Save Current Skin To Disk", [&root, Done](const TMenuItemModel&) {
        root.SaveSkin();
        Done();
    }));
    skin->Add(Item("Edit Skin", [this, &root, Done](const TMenuItemModel&) {
        if (root.EditSkin()) FView.PanelChanged();
        Done();
    }));
    FMenu.Add(std::move(skin));
}

// In play mode the menu holds only the preset entries; everything that edits the panel is left
// out.
void TSPPanel::BuildPopupMenu()
{
    FMenu.Clear();
    // Handlers that capture this by reference refer to the level object itself, so they remain
    // valid after the function returns, as long as the level lives.
    TSPList& level = FLevel;
    auto done = [this] { ReleaseControlCapture(); };
    if (!FPlayMode) {
        FMenu.Add(Item(
            "Transparent",
            [this, &level, done](const TMenuItemModel&) {
                level.SetTransparent(!level.IsTransparent());
                FView.PanelChanged();
                done();
            },
            level.IsTransparent()));
        FMenu.Add(Item(
            "Show Caption",
            [this, &level, done](const TMenuItemModel&) {
                level.SetShowCaption(!level.GetShowCaption());
                FView.PanelChanged();
                done();
            },
            level.GetShowCaption()));
        FMenu.Add(Item("Grid Size", [done](const TMenuItemModel&) {
            if (TheApplication) TheApplication->AskGridSize();
            done();
        }));
        FMenu.Add(Item("Align all controls to grid", [this, &level, done](const TMenuItemModel&) {
            // The grid has the same 1 to 100 limit as in DragTo.
            level.SnapToGrid(std::clamp(GridSize(), 1, 100));
            FView.PanelChanged();
            done();
        }));
        FMenu.Add(Item("Control Orders To Midi Numbers", [&level, done](const TMenuItemModel&) {
            level.OrderToMidiNumbers();
            done();
        }));
        auto controls = Item("Panel Controls", nullptr);
        for (const PanelControlItem& p : kPanelControls) {
            // Each handler keeps its own copy of caption and type, since it runs after the loop
            // has ended.
            const std::string caption = p.Caption;
            const int32_t type = p.TypeId;
            auto it = Item(caption, [this, caption, type, done](const TMenuItemModel&) {
                AddPanelControl(type, caption);
                done();
            });
            it->Tag = type;
            controls->Add(std::move(it));
        }
        FMenu.Add(std::move(controls));
        const std::string web = level.GetWebAddress();
        auto webItem =
            Item(web.empty() ? "Web Address" : "Web Address : \"" + web + "\"", [&level, done](const TMenuItemModel&) {
                level.EditWebAddress();
                done();
            });
        webItem->Hint = "Set web address for web enabled labels";
        FMenu.Add(std::move(webItem));
        FMenu.Add(Item("Send to back", [this, done](const TMenuItemModel&) {
            FView.SendToBack();
            done();
        }));
        AddSkinMenu(done);
        auto surface = Item("Panel Surface", nullptr);
        // Without a theme the Panel Surface entry appears with an empty submenu.
        if (TSPTheme* theme = level.GetTheme())
            theme->Surfaces.FillMenu(*surface, level.GetBackgroundIndex(),
                                     [this, &level, done](const TMenuItemModel& m) {
                                         level.SetBackgroundIndex(m.Tag);
                                         FView.PanelChanged();
                                         done();
                                     });
        FMenu.Add(std::move(surface));
    }
    auto presets = Item("Panel Presets", nullptr);
    presets->Hint = "Presets for this panel";
    level.FillPresetMenu(*presets, [&level, done](const TMenuItemModel& m) {
        // The capture is released before the preset is applied, because ApplyPreset changes
        // control values and notifies the preset listeners. The item's Tag is the preset's index.
        done();
        level.ApplyPreset(m.Tag);
    });
    FMenu.Add(std::move(presets));
    auto save = Item("Save Panel Preset", [&level, done](const TMenuItemModel&) {
        // CurrentPreset is read at the click, not when the menu is built. If it is not a valid
        // index, the dialog's result is stored as a new preset.
        level.SavePresetDialog(level.CurrentPreset);
        done();
    });
    save->Hint = "Save preset for this panel";
    FMenu.Add(std::move(save));
    FMenu.Add(Item("-", nullptr));
    TSPList& root = level.Root();
    auto master = Item("Master Panel Presets", nullptr);
    master->Hint = "Presets for the master panel";
    // These act on the root level's presets, while the entries above act on the level this panel
    // shows.
    root.FillPresetMenu(*master, [&root, done](const TMenuItemModel& m) {
        done();
        root.ApplyPreset(m.Tag);
    });
    FMenu.Add(std::move(master));
    auto saveMaster = Item("Save Master Panel Preset", [&root, done](const TMenuItemModel&) {
        root.SavePresetDialog(root.CurrentPreset);
        done();
    });
    saveMaster->Hint = "Save preset for the master panel";
    FMenu.Add(std::move(saveMaster));
}
