// The panel side of a design level: geometry, the surface that shows it, the cached
// background bitmaps, the design's skin and its root texts.

#include <algorithm>
#include <chrono>
#include <random>

#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "spmodules/gui_control.h"
#include "structure/design_panel.h"
#include "structure/designer_hooks.h"
#include "structure/level_walks.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "themes/theme.h"

namespace {

constexpr size_t kWebAddressLength = 255;
constexpr int32_t kUniqueIdLength = 4;
constexpr int32_t kUniqueIdLetters = 24;
constexpr const char* kSkinTag = "INLSPT";

sct::NestedOwner* OwnerOf(TSPBAse* Module) { return dynamic_cast<sct::NestedOwner*>(Module); }

// Rounds up to the next multiple of Grid, also for negative values; Grid must be positive. With
// Grid 8, 13 leaves remainder 5 and becomes 16. For -3 the remainder is first brought from -3 to
// 5, giving 0. A value already on the grid is unchanged.
int32_t RaiseToGrid(int32_t Value, int32_t Grid)
{
    const int32_t r = ((Value % Grid) + Grid) % Grid;
    return r == 0 ? Value : Value + Grid - r;
}

// Paints into Canvas at (Dx, Dy): directly at no offset, else through a work bitmap, since
// controls paint at their own panel positions.
template <class F> void PaintShifted(TCanvas& Canvas, int32_t Dx, int32_t Dy, int32_t Width, int32_t Height, F Paint)
{
    if (Dx == 0 && Dy == 0) {
        Paint(Canvas);
        return;
    }
    TBitmap Work(Width, Height);
    Work.Transparent = true;
    Paint(Work.Canvas());
    Canvas.Draw(Dx, Dy, Work);
}

} // namespace

void TSPList::SetRoot(bool Flag)
{
    FRoot = Flag;
    // An id that is already there is kept, so setting the flag again does not change it.
    if (FRoot && FUniqueId.empty()) MakeUniqueId();
}

// ---- geometry ----

void TSPList::SetPanelLeft(int32_t Value)
{
    if (Value == FPanelLeft) return;
    FPanelLeft = Value;
    InvalidatePanel(false, true);
}

void TSPList::SetPanelTop(int32_t Value)
{
    if (Value == FPanelTop) return;
    FPanelTop = Value;
    InvalidatePanel(true, true);
}

void TSPList::SetPanelWidth(int32_t Value)
{
    if (Value == PanelWidth) return;
    PanelWidth = Value;
    InvalidatePanel(true, true);
}

void TSPList::SetPanelHeight(int32_t Value)
{
    if (Value == PanelHeight) return;
    PanelHeight = Value;
    InvalidatePanel(false, true);
}

void TSPList::SetPanelSize(int32_t Width, int32_t Height)
{
    if (Width == PanelWidth && Height == PanelHeight) return;
    PanelWidth = Width;
    PanelHeight = Height;
    InvalidatePanel(true, true);
}

void TSPList::SetBackgroundIndex(int32_t Value)
{
    if (Value == FBackgroundIndex) return;
    FBackgroundIndex = Value;
    InvalidatePanel(true, true);
}

void TSPList::SetShowCaption(bool Flag)
{
    if (Flag == FShowCaption) return;
    FShowCaption = Flag;
    InvalidatePanel(true, true);
}

void TSPList::SetTransparent(bool Flag)
{
    // A root level can't be transparent, whatever the caller asks for.
    if (FRoot) Flag = false;
    if (Flag == FTransparent) return;
    FTransparent = Flag;
    InvalidatePanel(true, true);
}

// Writes the fields directly and marks only this level stale; unlike the setters it neither
// repaints nor tells the parent.
void TSPList::ResetPanelPlacement()
{
    if (FRoot) {
        FPanelLeft = 0;
        FPanelTop = 0;
    } else {
        FTransparent = true;
    }
    FBackDirty = true;
}

// The left and height setters mark the picture stale without repainting, and a setter that sees no
// change does nothing. A caller that needs a repaint whatever happens asks for it itself, as
// SnapToGrid does.
void TSPList::SnapPanelToGrid(int32_t Grid)
{
    if (Grid < 1) Grid = 1;
    SetPanelLeft(RaiseToGrid(FPanelLeft, Grid));
    SetPanelTop(RaiseToGrid(FPanelTop, Grid));
    SetPanelHeight(RaiseToGrid(PanelHeight, Grid));
    SetPanelWidth(RaiseToGrid(PanelWidth, Grid));
}

void TSPList::SnapAllToGrid(int32_t Grid)
{
    SnapPanelToGrid(Grid);
    for (auto& p : FProcessors) {
        if (TSPList* Nested = NestedOf(*p)) Nested->SnapAllToGrid(Grid);
        if (auto* c = dynamic_cast<TSPGuiControl*>(p.get())) c->SnapToGrid(Grid < 1 ? 1 : Grid);
    }
}

void TSPList::SnapToGrid(int32_t Grid)
{
    SnapAllToGrid(Grid);
    InvalidatePanel(true, true);
}

// ---- surfaces ----

bool TSPList::HasOwnSurface()
{
    // A surface is a level with its own cached bitmaps. A level shown inside its parent's panel
    // has none in use and is painted into those of the nearest ancestor for which this is true.
    if (FRoot || !FParent) return true;
    auto* Owner = OwnerOf(OwnerModule);
    return !Owner || !Owner->InParentPanel();
}

bool TSPList::HasVisibleControls()
{
    for (auto& p : FProcessors) {
        // A module with a nested level counts through that level's contents, not as a control
        // itself.
        if (TSPList* Nested = NestedOf(*p)) {
            if (Nested->HasVisibleControls()) return true;
        } else if (p->IsPanelControl()) {
            return true;
        }
    }
    return false;
}

// Marks each level on the way up as stale until the one owning the surface is reached; only that
// one repaints, since its bitmaps show the change.
void TSPList::InvalidatePanel(bool Repaint, bool Dirty)
{
    if (Dirty) FBackDirty = true;
    if (HasOwnSurface()) {
        if (Repaint) RepaintPanels();
    } else if (FParent) {
        FParent->InvalidatePanel(Repaint, Dirty);
    }
}

void TSPList::RepaintPanels()
{
    if (OnRepaintPanels) OnRepaintPanels();
    for (TSPPanel* Panel : FPanels)
        if (!Panel->Parent()) Panel->Repaint();
    for (auto& p : FProcessors)
        if (TSPList* Nested = NestedOf(*p)) Nested->RepaintPanels();
}

void TSPList::PaintControlOnPanels(TSPBAse& Module, bool Full)
{
    auto* Control = dynamic_cast<TSPGuiControl*>(&Module);
    if (!Control) return;
    // Back-layer controls are part of the cached background: only a rebuild shows them anew.
    if (Full || Control->Layer < 2) {
        InvalidatePanel(true, true);
        return;
    }
    const TRect32 r = Control->PaintRect;
    // A rectangle of four -1 values means there is no painted area to refresh.
    if (r.Left == -1 && r.Top == -1 && r.Right == -1 && r.Bottom == -1) return;
    TSPList* Surface = this;
    while (!Surface->HasOwnSurface() && Surface->FParent)
        Surface = Surface->FParent;
    if (Surface->FPanels.empty() && !Surface->OnRepaintPanels) {
        // Nothing shows it now: the next window builds its picture afresh.
        Surface->FBackDirty = true;
        return;
    }
    // When the background is already stale, painting the one control would be wasted: the next
    // request for the bitmap rebuilds everything, this control included.
    if (!Surface->FBackDirty) {
        std::lock_guard Lock(ThemeLock());
        TSPTheme* Theme = GetTheme();
        if (!Theme) return;
        TPoint At{0, 0};
        OffsetToSurface(At);
        // The control's old picture gives way to the background under it, then it paints anew
        // into the surface's picture, which every panel window of the surface shows.
        TCanvas& Full = Surface->FFullBitmap.Canvas();
        Full.SetClipRect({r.Left + At.X, r.Top + At.Y, r.Right + At.X, r.Bottom + At.Y});
        Full.Draw(0, 0, Surface->FBackBitmap);
        Full.NoClip();
        PaintShifted(Full, At.X, At.Y, PanelWidth, PanelHeight, [&](TCanvas& Target) {
            Target.SetClipRect({0, 0, PanelWidth, PanelHeight});
            Control->Paint(Target, *Theme);
            Target.NoClip();
        });
    }
    Surface->RepaintPanels();
}

std::string TSPList::OwnerCaption() { return OwnerModule ? OwnerModule->Caption : std::string(); }

// ---- panels ----

void TSPList::CreatePanels(TSPPanel& Panel, bool Reuse)
{
    TSPPanel* Shown = &Panel;
    // With Reuse the given panel becomes this level's own view and its old children go first.
    // Otherwise a child panel is added to it, and a level without visible controls, or whose owner
    // does not show it nested, adds nothing, nor do the levels below it.
    if (Reuse) {
        Panel.ClearChildPanels();
        Panel.Width = PanelWidth;
        Panel.Height = PanelHeight;
    } else {
        if (!OwnerModule || !PanelNestedOf(*OwnerModule) || !HasVisibleControls()) return;
        Shown = &Panel.AddChildPanel(*this);
    }
    Shown->FitToContents();
    Shown->Repaint();
    // Reused panels may be registered already; a second entry would make every walk over FPanels
    // handle the panel twice.
    if (std::find(FPanels.begin(), FPanels.end(), Shown) == FPanels.end()) FPanels.push_back(Shown);
    for (auto& p : FProcessors)
        if (TSPList* Nested = NestedOf(*p)) Nested->CreatePanels(*Shown, false);
    Shown->FitToContents();
}

// FPanels holds plain pointers, so a panel has to be taken out here before it is destroyed, or
// later repaints would reach a dead object.
void TSPList::RemovePanel(TSPPanel& Panel) { std::erase(FPanels, &Panel); }

bool TSPList::ShowPanelDialog()
{
    auto* show = sct::DesignerHooks().ShowPanelDialog;
    return show && show(*this);
}

void TSPList::ForgetControl(TSPGuiControl& Control)
{
    for (TSPPanel* Panel : FPanels)
        Panel->ControlRemoved(Control);
    for (auto& p : FProcessors)
        if (TSPList* Nested = NestedOf(*p)) Nested->ForgetControl(Control);
}

// Searches depth first by address and returns the level that holds the module directly, not the
// one the search began at; null when it is nowhere below this level.
TSPList* TSPList::LevelOf(const TSPBAse& Module)
{
    for (auto& p : FProcessors) {
        if (p.get() == &Module) return this;
        if (TSPList* Nested = NestedOf(*p))
            if (TSPList* Found = Nested->LevelOf(Module)) return Found;
    }
    return nullptr;
}

void TSPList::FitPanels()
{
    for (TSPPanel* Panel : FPanels)
        Panel->FitToContents();
    for (auto& p : FProcessors)
        if (TSPList* Nested = NestedOf(*p)) Nested->FitPanels();
}

void TSPList::SyncOtherPanels(TSPPanel& Panel)
{
    for (TSPPanel* Other : FPanels)
        if (Other != &Panel) Other->ApplyLevelBounds();
}

TPoint TSPList::GetPanelOrigin()
{
    if (FRoot || !FParent) return {0, 0};
    if (HasOwnSurface()) return {FPanelLeft, FPanelTop};
    return FParent->GetPanelOrigin();
}

// Adds up the placements from this level to its surface, including the surface level's own
// placement when that level is nested. GetPanelOrigin returns just that last part, so subtracting
// it gives the position inside the surface's bitmap. The result tells whether this level is itself
// a surface.
bool TSPList::OffsetToSurface(TPoint& Point)
{
    if (!FRoot && FParent) {
        Point.X += FPanelLeft;
        Point.Y += FPanelTop;
    }
    const bool Own = HasOwnSurface();
    if (!Own && FParent) FParent->OffsetToSurface(Point);
    return Own;
}

TBitmap& TSPList::GetBackgroundBitmap()
{
    if (!HasOwnSurface() && FParent) return FParent->GetBackgroundBitmap();
    // Rebuilding happens here on demand, so several changes in a row cost one rebuild.
    if (FBackDirty) RebuildBackground();
    return FBackBitmap;
}

TBitmap& TSPList::GetControlsBackgroundBitmap()
{
    if (!HasOwnSurface() && FParent) return FParent->GetControlsBackgroundBitmap();
    if (FBackDirty) RebuildBackground();
    return FFullBitmap;
}

void TSPList::RebuildBackground()
{
    // Cleared before painting, so that a change reported during the painting marks the picture
    // stale again instead of being lost.
    FBackDirty = false;
    FBackBitmap.SetSize(PanelWidth, PanelHeight);
    FFullBitmap.SetSize(PanelWidth, PanelHeight);
    PaintBackground(FBackBitmap.Canvas(), 0, 0);
    // The order matters: the back bitmap must hold surfaces and the controls of layers 0 and 1
    // before it is copied. The layers from 2 up then go only into the full bitmap, which lets
    // PaintControlOnPanels restore the background under a single control.
    FFullBitmap = FBackBitmap;
    PaintControls(FFullBitmap.Canvas(), 0, false, 0);
}

void TSPList::PaintBackground(TCanvas& Canvas, int32_t Dx, int32_t Dy)
{
    if (!HasOwnSurface() && !HasVisibleControls()) return;
    // Nested levels take this lock again further down on the same thread, so it has to be a
    // recursive one.
    std::lock_guard Lock(ThemeLock());
    const KRect Area{Dx, Dy, Dx + PanelWidth, Dy + PanelHeight};
    if (TSPThemeControl* Background = GetBackground()) {
        std::string Caption;
        if (!FRoot && FShowCaption && OwnerModule) Caption = OwnerModule->Name;
        // A transparent level inside its parent's panel gets just a black frame, so the parent's
        // background stays visible; a level with its own surface is filled regardless of the flag.
        if (HasOwnSurface() || !FTransparent) {
            Background->DrawSurface(Canvas, Area, Caption);
        } else {
            Canvas.Brush.Color = clBlack;
            Canvas.FrameRect(Area);
        }
    }
    if (TSPTheme* Theme = GetTheme()) {
        PaintShifted(Canvas, Dx, Dy, PanelWidth, PanelHeight, [&](TCanvas& Target) {
            // Two passes put all of this level's layer 0 controls beneath its layer 1 controls,
            // whatever their order in the list. Nested levels follow and lie above both.
            for (int32_t Layer : {0, 1})
                for (auto& p : FProcessors)
                    if (auto* c = dynamic_cast<TSPGuiControl*>(p.get()); c && c->Layer == Layer)
                        c->Paint(Target, *Theme);
        });
    }
    for (auto& p : FProcessors) {
        auto* Owner = OwnerOf(p.get());
        if (Owner && Owner->InParentPanel()) {
            TSPList& Nested = Owner->NestedLevel();
            Nested.PaintBackground(Canvas, Dx + Nested.FPanelLeft, Dy + Nested.FPanelTop);
        }
    }
}

void TSPList::PaintControls(TCanvas& Canvas, int32_t Dx, bool FromCache, int32_t Dy)
{
    std::lock_guard Lock(ThemeLock());
    if (FromCache) {
        const TPoint Origin = GetPanelOrigin();
        TPoint At{0, 0};
        OffsetToSurface(At);
        TBitmap& Full = GetControlsBackgroundBitmap();
        TBitmap Part(PanelWidth, PanelHeight);
        // Moves the surface's picture so that this level's area lands at 0, 0. With the surface
        // level placed at 100, 50 and this level at 10, 20 inside it, At is 110, 70 and the origin
        // 100, 50, so the picture is drawn at -10, -20.
        Part.Canvas().Draw(Origin.X - At.X, Origin.Y - At.Y, Full);
        Canvas.Draw(0, 0, Part);
        return;
    }
    // Nested levels are painted first, so this level's own front controls end up on top of them.
    for (auto& p : FProcessors) {
        auto* Owner = OwnerOf(p.get());
        if (Owner && Owner->InParentPanel() && Owner->NestedLevel().HasVisibleControls()) {
            TSPList& Nested = Owner->NestedLevel();
            Nested.PaintControls(Canvas, Dx + Nested.FPanelLeft, false, Dy + Nested.FPanelTop);
        }
    }
    TSPTheme* Theme = GetTheme();
    if (!Theme) return;
    PaintShifted(Canvas, Dx, Dy, PanelWidth, PanelHeight, [&](TCanvas& Target) {
        Target.SetClipRect({0, 0, PanelWidth, PanelHeight});
        for (auto& p : FProcessors)
            if (auto* c = dynamic_cast<TSPGuiControl*>(p.get()); c && c->Layer >= 2) c->Paint(Target, *Theme);
        Target.NoClip();
    });
}

// ---- themes ----

TSPTheme* TSPList::GetTheme()
{
    // Only the root's index counts. A value from 0 up picks a system theme; with -1, or when no
    // such system theme is found, the master's own theme is used. Callers have to expect null.
    if (!FRoot && FParent) return FParent->GetTheme();
    if (FThemeIndex >= 0 && GlobalThemes)
        if (TSPTheme* System = GlobalThemes->Items(FThemeIndex)) return System;
    return FMaster ? FMaster->OwnThemes.Items(0) : nullptr;
}

TSPThemeControl* TSPList::GetBackground()
{
    // An index of -1 inherits the parent's background; at the root it stands for the first surface
    // style.
    if (!FRoot && FParent && FBackgroundIndex == -1) return FParent->GetBackground();
    TSPTheme* Theme = GetTheme();
    return Theme ? Theme->Surfaces.GetControl(FBackgroundIndex < 0 ? 0 : FBackgroundIndex) : nullptr;
}

void TSPList::SetThemeIndex(int32_t Index)
{
    TSPList& R = Root();
    if (&R != this) return R.SetThemeIndex(Index);
    if (Index == FThemeIndex) return;
    FThemeIndex = Index;
    // Choosing a system theme discards the own skin. With -1 the own skin is what gets shown, so
    // it must be kept.
    if (Index != -1 && FMaster) FMaster->OwnThemes.Clear();
    if (FMaster) FMaster->NotifyThemeChanged();
    InvalidatePanel(true, true);
}

bool TSPList::UsesOwnTheme()
{
    TSPList& R = Root();
    return R.FThemeIndex == -1 && R.FMaster && R.FMaster->OwnThemes.Count() > 0;
}

bool TSPList::EditSkin()
{
    TSPList& R = Root();
    if (&R != this) return R.EditSkin();
    auto* Edit = sct::DesignerHooks().EditSkin;
    TSPTheme* Current = GetTheme();
    if (!Edit || !Current || !FMaster) return false;
    // The hook edits a copy, so a cancelled edit leaves the current skin untouched.
    auto Copy = std::make_unique<TSPTheme>();
    Copy->CopyFrom(*Current);
    if (!Edit(*Copy)) return false;
    FMaster->OwnThemes.Clear();
    FMaster->OwnThemes.Add(std::move(Copy));
    if (FThemeIndex == -1) {
        // Already on its own skin: the new one still has to be shown.
        FMaster->NotifyThemeChanged();
        InvalidatePanel(true, true);
    } else {
        SetThemeIndex(-1);
    }
    return true;
}

void TSPList::FillSkinMenu(TMenuItemModel& Parent, const std::function<void(const TMenuItemModel&)>& OnChoose)
{
    auto System = std::make_unique<TMenuItemModel>();
    System->Caption = "System Skin";
    if (GlobalThemes) GlobalThemes->FillMenu(*System, 0, GetThemeIndex(), OnChoose);
    Parent.Add(std::move(System));
}

void TSPList::DropOwnTheme()
{
    if (!UsesOwnTheme()) return;
    Root().FMaster->OwnThemes.Clear();
    SetThemeIndex(0);
}

bool TSPList::LoadSkinFile(const std::string& FileName)
{
    TSPList& R = Root();
    if (!R.FMaster) return false;
    // Read before the own skin goes: a damaged file (told by the reader) leaves it as it was.
    auto Read = std::make_unique<TSPTheme>();
    if (!Read->LoadFromFile(FileName)) return false;
    // Has to come before the new skin is added, because it empties the list. If an own skin was in
    // use it also moves the index to 0, so that SetThemeIndex(-1) below sees a change and
    // announces it.
    DropOwnTheme();
    R.FMaster->OwnThemes.Add(std::move(Read));
    R.FSkinFileName = FileName;
    SetThemeIndex(-1);
    return true;
}

bool TSPList::LoadSkin()
{
    plat::FileDialogOptions Options;
    Options.title = "Open Modulith Skin";
    Options.filter = "Modulith Skins(*.skn)|*.skn";
    Options.defaultExt = "skn";
    Options.mustExist = true;
    std::string FileName = GetSkinFileName();
    if (!plat::CurrentUserInterface().ChooseOpenFile(Options, FileName)) return false;
    return LoadSkinFile(FileName);
}

bool TSPList::SaveSkin()
{
    TSPTheme* Theme = GetTheme();
    if (!Theme) return false;
    plat::FileDialogOptions Options;
    Options.title = "Save Modulith Skin";
    Options.filter = "Modulith Skins(*.skn)|*.skn";
    Options.defaultExt = "skn";
    Options.overwritePrompt = true;
    std::string FileName = GetSkinFileName();
    if (!plat::CurrentUserInterface().ChooseSaveFile(Options, FileName)) return false;
    if (!Theme->SaveToFile(FileName)) return false;
    // For an own skin only the bare file name is remembered: "skins/blue.skn" becomes "blue.skn".
    // With a system theme the name stays as chosen.
    if (GetThemeIndex() < 0) {
        const size_t Slash = FileName.find_last_of('/');
        FileName = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    }
    SetSkinFileName(FileName);
    return true;
}

// A style counts as used when a control anywhere in the design resolves to that very object in
// Theme. With Remove the rest are dropped and later styles move up: if 1 and 3 of four are used,
// they become 0 and 1. Without it the rest are cleared in place, so positions stay the same.
void TSPList::StripTheme(TSPTheme& Theme, bool Remove)
{
    std::vector<TSPGuiControl*> Controls;
    Root().EachGuiControl([&](TSPGuiControl& c) { Controls.push_back(&c); });
    for (TSPThemeControlList* List : Theme.StreamLists()) {
        std::vector<bool> Used(size_t(List->Count()), false);
        for (TSPGuiControl* c : Controls)
            if (const auto* Style = static_cast<const TSPThemeControl*>(c->GetThemeControl(Theme)))
                for (int32_t i = 0; i < List->Count(); ++i)
                    if (List->Items(i) == Style) Used[size_t(i)] = true;
        if (Remove) {
            TSPThemeControlList Kept(List->Theme, List->ItemClass);
            for (int32_t i = 0; i < List->Count(); ++i)
                if (Used[size_t(i)]) {
                    auto Copy = TSPThemeControl::Create(List->ItemClass, List->Theme);
                    Copy->Assign(*List->Items(i));
                    Kept.Add(std::move(Copy));
                }
            List->Clear();
            List->TakeFrom(Kept);
        } else {
            for (int32_t i = 0; i < List->Count(); ++i)
                if (!Used[size_t(i)]) List->Items(i)->Clear();
        }
    }
}

void TSPList::WriteEmbeddedSkin(TStream& S, bool IncludeSystemTheme, bool Strip)
{
    TSPList& R = Root();
    const TSPTheme* Source = nullptr;
    if (UsesOwnTheme())
        Source = R.FMaster->OwnThemes.Items(0);
    else if (IncludeSystemTheme && R.FThemeIndex >= 0 && GlobalThemes)
        Source = GlobalThemes->Items(R.FThemeIndex);
    // Nothing is written in this case, not even the tag; ReadEmbeddedSkin then returns false when
    // it finds no tag.
    if (!Source) return;
    // Stripping clears styles in place, so it must work on a copy and not on the theme in use.
    TSPTheme Copy;
    Copy.CopyFrom(*Source);
    if (Strip) StripTheme(Copy, false);
    WriteTag(S, kSkinTag);
    Copy.SaveToStream(S);
}

bool TSPList::ReadEmbeddedSkin(TStream& S)
{
    const int64_t Start = S.Position();
    if (!ReadTagIf(S, kSkinTag)) return false;
    auto Theme = std::make_unique<TSPTheme>();
    bool Read = false;
    try {
        Read = Theme->LoadFromStream(S);
    } catch (const EReadError&) {
    }
    if (!Read) {
        // Goes back to before the tag, so a skin that can't be read leaves the stream where the
        // caller had it.
        S.Seek(Start, soBeginning);
        return false;
    }
    TSPList& R = Root();
    if (!R.FMaster) return false;
    R.FMaster->OwnThemes.Clear();
    R.FMaster->OwnThemes.Add(std::move(Theme));
    // Set directly so that SetThemeIndex(-1) finds a different value and sends its notifications
    // even if the index was -1 already. Calling SetThemeIndex(0) here would clear the theme just
    // added.
    R.FThemeIndex = 0;
    SetThemeIndex(-1);
    return true;
}

// ---- root texts ----

bool TSPList::EditWebAddress()
{
    TSPList& R = Root();
    std::string Address = R.FWebAddress;
    if (!AskText("Web Address", "Enter web address for panel", Address)) return false;
    R.FWebAddress = Address.substr(0, kWebAddressLength);
    InvalidatePanel(true, true);
    return true;
}

void TSPList::MakeUniqueId()
{
    // A generator supplied by the master takes precedence; otherwise one seeded from the clock is
    // used, which lives only as long as this call.
    std::function<double()> Draw = FMaster ? FMaster->UniqueIdRandom : nullptr;
    std::mt19937 Clock(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (!Draw) Draw = [&Clock] { return std::uniform_real_distribution<double>(0.0, 1.0)(Clock); };
    FUniqueId.clear();
    for (int32_t i = 0; i < kUniqueIdLength; ++i) {
        const double u = Draw();
        // Each letter takes two draws, first for upper or lower case and then for the letter, so a
        // repeatable generator gives a repeatable id only in this order. Draws of 0.7 and 0.5 give
        // 'A' + 12, which is 'M'. The limit keeps a draw of exactly 1.0 at 23, the letter X.
        const int32_t r = std::min(kUniqueIdLetters - 1, int32_t(Draw() * kUniqueIdLetters));
        FUniqueId.push_back(char((u >= 0.5 ? 'A' : 'a') + r));
    }
}
