/*
 * Joins a piano roll, a controller view and a toolbar into one clip editor. The constructor wires
 * them with plain pointers and callbacks: the controller view's scroll and zoom drive the roll,
 * and a position change in the roll is passed back, with ScrollReentry stopping the echo. Refresh
 * reads the stored layout, gives the same clip to the three parts and scrolls to the start; the
 * destructor writes the layout back. Refresh limits the stored roll height by FHeight, so the
 * editor needs its size before that call.
 */
#include "views/track_editor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "song/event_list.h"
#include "song/track_clip.h"

using namespace views;

bool views::LayoutMemory = true;

namespace {
// A damaged setting is reported and its default used: the editor still opens.
double ReadDecimal(const char* key, const char* def)
{
    const std::string text = IniReadStr(kTrackEditorSection, key, def);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number above zero: "1.5x" fails because parsing stops at the x, and
    // "0" fails because a zoom has to be positive.
    if (!text.empty() && end != text.c_str() && *end == '\0' && v > 0) return v;
    ShowErrorMessage("'" + text + "' is not a valid floating point value");
    return std::strtod(def, nullptr);
}
std::string DecimalText(double v)
{
    char buf[32];
    // Fifteen significant digits keep the stored text short, so 0.1 is written as "0.1" and not
    // with the binary rounding tail that 17 digits would show.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
// Leaves the counter as it found it even when the step throws.
struct Reentry {
    int32_t& counter;
    explicit Reentry(int32_t& c) : counter(c) { ++counter; }
    ~Reentry() { --counter; }
};
} // namespace

TControllerView::TControllerView()
{
    // The factories are set before CreateParts. ControllerLane and ControllerLegend use
    // static_cast, so the parts must really be of these two types.
    MakeLane = [] { return std::unique_ptr<TBarViewWindow>(new TControllerWindow); };
    MakeLegend = [] { return std::unique_ptr<TBarViewWindow>(new TControllerLegend); };
    CreateParts();
    VertZoom = 1.0;
}

TCustomTrackEditor::TCustomTrackEditor()
    : FRoll(std::make_unique<TNotationView>()), FControllers(std::make_unique<TControllerView>()),
      FToolbar(std::make_unique<TNotationToolBar>())
{
    // The controller view writes into the piano roll's info and time bars.
    FControllers->Lane()->SetInfoBar(FRoll->InfoBarPart());
    // The controller view and the toolbar keep pointers into the roll. Members are destroyed in
    // reverse order of declaration, so the roll goes last and outlives both.
    FControllers->Lane()->TimeBar = FRoll->TimeBar();
    FControllers->LegendPart()->TimeBar = FRoll->TimeBar();
    FToolbar->Lanes = {FControllers->ControllerLane(), FControllers->ControllerLegend()};
    FToolbar->NoteWindow = FRoll->NoteWindow();
    FToolbar->TargetLegend = FRoll->LegendPart();
    FToolbar->TargetLane = FRoll->NoteWindow();
    // The piano roll's own horizontal bar is hidden: the controller view's scrolls both.
    FRoll->HorzBar.Visible = false;
    FControllers->OnHorzScroll = [this](TCustomViewPort*) { FollowControllerScroll(); };
    // One handler serves both directions because it copies the resulting zoom instead of applying
    // a step.
    FControllers->OnHorzZoomIn = FControllers->OnHorzZoomOut = [this](TCustomViewPort*) { FollowControllerZoom(); };
    FRoll->OnPositionChanged = [this](TCustomViewPort*) { FollowNoteScroll(); };
}

TCustomTrackEditor::~TCustomTrackEditor()
{
    // The parts are still alive in the destructor body, so their scroll position and zooms can be
    // read here.
    if (!LayoutMemory) return;
    IniWriteInt(kTrackEditorSection, "NOTEVIEWHEIGHT", FRollHeight);
    IniWriteInt(kTrackEditorSection, "NOTEVIEWY", FRoll->Lane()->VertPos);
    IniWriteStr(kTrackEditorSection, "XZOOM", DecimalText(FRoll->HorzZoom));
    IniWriteStr(kTrackEditorSection, "YZOOM", DecimalText(FRoll->VertZoom));
    IniWriteStr(kTrackEditorSection, "CTRLYZOOM", DecimalText(FControllers->VertZoom));
}

void TCustomTrackEditor::SetSequencer(TSequencer* seq)
{
    TSequencerControl::SetSequencer(seq);
    FRoll->SetSequencer(seq);
    FControllers->SetSequencer(seq);
    FToolbar->SetSequencer(seq);
}

void TCustomTrackEditor::FollowControllerScroll()
{
    // Moving the roll can raise OnPositionChanged, which leads to FollowNoteScroll. While the
    // counter is above zero that method returns at once, so the two views do not scroll each other
    // in circles.
    Reentry guard(ScrollReentry);
    ++RollFollows;
    FRoll->HorzBar.Position = FControllers->HorzBar.Position;
    FRoll->Lane()->SetFirstTick(FControllers->HorzBar.Position);
}

void TCustomTrackEditor::FollowNoteScroll()
{
    if (ScrollReentry != 0) return;
    ++ControllerFollows;
    FControllers->HorzBar.Position = FRoll->Lane()->FirstTick;
    FControllers->Lane()->SetFirstTick(FRoll->Lane()->FirstTick);
}

void TCustomTrackEditor::FollowControllerZoom() { FRoll->SetHorzZoom(FControllers->HorzZoom); }

void TCustomTrackEditor::Resize(int32_t height)
{
    SetBounds(FWidth, height);
    FSplitterTop = height - kSplitterMargin;
    // Shrinks the roll in steps of 10 until it fits: with height 300 the limit is 290, and a roll
    // of 305 goes to 295 and then 285. At the least height a step changes nothing, and the break
    // then ends a loop that could not finish otherwise.
    while (FRollHeight > height - kSplitterMargin) {
        const int32_t before = FRollHeight;
        FRollHeight = std::max(kMinRollHeight, FRollHeight - kSplitterMargin);
        if (FRollHeight == before) break;
    }
}

int32_t TCustomTrackEditor::UsableRollHeight(int32_t h) const
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. An editor height of 400 gives 120 to 390; a height of 100 gives exactly 120.
    return std::clamp(h, kMinRollHeight, std::max(kMinRollHeight, FHeight - kSplitterMargin));
}

void TCustomTrackEditor::SetRollHeight(int32_t h) { FRollHeight = UsableRollHeight(h); }

void TCustomTrackEditor::ShowTick(int32_t tick, bool force)
{
    TCustomBarView& lane = *FRoll->Lane();
    // The tick is put at the left edge, and only if it is out of view or force is set. With
    // LastTick 1000, tick 999 counts as visible and tick 1000 scrolls.
    if (force || tick < lane.FirstTick || tick > lane.LastTick - 1) lane.SetFirstTick(std::max(tick, 0));
}

void TCustomTrackEditor::ShowKey(int32_t key, int32_t tick, bool force)
{
    ShowTick(tick, force);
    TNotationWindow& roll = *FRoll->NoteWindow();
    // Vertical positions count down from the highest key, so kTopKey gives 0 and a key five lower
    // gives 5, which makes the wanted key the top row.
    if (force || key > roll.TopKey || key < roll.BottomKey) roll.SetVertPos(kTopKey - key);
}

void TCustomTrackEditor::ScrollToFirstEvent()
{
    TTrackClip* clip = FSequencer ? FToolbar->GetClip() : nullptr;
    if (!clip || !clip->Pattern()) return;
    FToolbar->Locate(0);
}

void TCustomTrackEditor::Refresh()
{
    TSequencerControl::Refresh();
    const int32_t defaultHeight = FHeight / 2 + 50;
    if (LayoutMemory) {
        FRollHeight = UsableRollHeight(IniReadInt(kTrackEditorSection, "NOTEVIEWHEIGHT", defaultHeight));
        FRoll->Lane()->SetVertPos(IniReadInt(kTrackEditorSection, "NOTEVIEWY", kDefaultNoteViewY));
        FRoll->SetHorzZoom(ReadDecimal("XZOOM", "1"));
        // Takes the zoom from the roll after it was set, not from the settings again, so both
        // views share the value the roll ended up with.
        FControllers->SetHorzZoom(FRoll->HorzZoom);
        FRoll->SetVertZoom(ReadDecimal("YZOOM", "10"));
        FControllers->SetVertZoom(ReadDecimal("CTRLYZOOM", "1"));
    } else {
        FRollHeight = defaultHeight;
        FRoll->Lane()->SetVertPos(kDefaultNoteViewY);
    }
    // The clip goes to both views and the toolbar before ScrollToFirstEvent, which asks the
    // toolbar for its clip and does nothing without one.
    FRoll->SetClipNumber(ClipIdToShow);
    FControllers->SetClipNumber(ClipIdToShow);
    FToolbar->SetClipId(ClipIdToShow);
    SetClipId(ClipIdToShow);
    ScrollToFirstEvent();
    FRoll->SongChanged();
    FControllers->SongChanged();
    FRoll->Lane()->SetFirstTick(12);
    // Runs again because SetFirstTick has just moved the lane. With no clip or no pattern it
    // returns early and that position stays.
    ScrollToFirstEvent();
    if (FSequencer) {
        if (TTrackClip* clip = GetClip()) {
            clip->HasSelectedEvents = false;
            if (clip->Track())
                if (TTrackMaster* master = MasterOf(FSequencer))
                    master->View.CurrentTrackId = clip->Track()->TrackNumber;
        }
    }
}
