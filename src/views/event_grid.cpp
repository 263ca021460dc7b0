/*
 * Shows a clip's events as a text grid, one row per event below a header row, and runs insert,
 * edit and delete commands on the current row. Row n stands for event n - 1, and cell texts are
 * read from the list on demand, so only the row count has to follow the list. Commands therefore
 * end in Refresh. Insert and edit go through RunCommand to the edit tools, while deletion handles
 * the edit and undo bracket itself.
 */
#include "views/event_grid.h"

#include "foundation/text_conversions.h"
#include "song/edit_tools.h"
#include "song/event_list.h"
#include "song/sequencer_track.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"

using namespace views;

namespace {
constexpr CellColours kFixedCell{RGB(200, 200, 200), clBlack, RGB(210, 210, 210), RGB(140, 140, 140), true};
constexpr CellColours kSelectedCell{RGB(0, 60, 128), clWhite, RGB(0, 60, 128), RGB(0, 60, 128), false};
constexpr CellColours kEventCell{RGB(250, 250, 250), clBlack, clWhite, RGB(140, 140, 140), false};
} // namespace

void TSeqEventGrid::Refresh()
{
    NeedsRefresh = true;
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    const int32_t count = clip && clip->Pattern() ? clip->Pattern()->Count() : 0;
    // The extra row is the header, so an empty or missing clip still leaves one row.
    FRowCount = count + 1;
    Invalidate();
}

// Gives null for a missing clip or list and for an index out of range, so callers need only test
// the result. The list keeps ownership of the event.
TEventRecord* TSeqEventGrid::EventAt(int32_t index)
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TCustomEventList* list = clip ? clip->Pattern() : nullptr;
    if (!list || index < 0 || index >= list->Count()) return nullptr;
    return list->Event(index);
}

// Row 0 is the header and has no event.
TEventRecord* TSeqEventGrid::CurrentEvent() { return CurrentRow >= 1 ? EventAt(CurrentRow - 1) : nullptr; }

int32_t TSeqEventGrid::InsertionTime()
{
    TTrackClip* clip = GetClip();
    if (!clip) return 0;
    const TEventRecord* e = CurrentEvent();
    // Event times count from the clip start, so the clip position is added to get a song tick.
    // With no current event the clip start is used.
    return clip->Position() + (e ? e->Time : 0);
}

std::array<std::string, kEventGridColumns> TSeqEventGrid::RowTexts(int32_t row)
{
    std::array<std::string, kEventGridColumns> out;
    if (row == 0) {
        for (int32_t c = 0; c < kEventGridColumns; ++c)
            out[size_t(c)] = kEventGridHeaders[size_t(c)];
        return out;
    }
    const TEventRecord* e = EventAt(row - 1);
    TTrackClip* clip = GetClip();
    // A row without an event or track comes back as empty strings, not as an error.
    if (!e || !clip || !clip->Track()) return out;
    TSequencerTrack& track = *clip->Track();
    const int32_t songTick = clip->Position() + e->Time;
    out[0] = std::to_string(track.TrackNumber);
    MsToTimeText(FSequencer->TempoList().TicksToMilliseconds(songTick, FSequencer, false), out[1]);
    out[2] = BarsBeatsTicksText(songTick, FSequencer);
    // Channels are stored from 0 and shown from 1.
    out[3] = std::to_string(e->Channel + 1);
    song::TrackInfoData info;
    // Name lists are built only if there is a source for them; otherwise the event is described
    // with an empty info.
    if (Names.Definitions || Names.Card) song::RefreshNameLists(info, track, Names);
    const song::EventTexts t = song::DescribeEvent(track, info, *e, Names);
    out[4] = t.Kind;
    out[5] = t.Value1;
    out[6] = t.Value2;
    out[7] = t.Value3;
    return out;
}

std::string TSeqEventGrid::CellText(int32_t row, int32_t column)
{
    if (column < 0 || column >= kEventGridColumns) return {};
    // Builds the texts of the whole row to return one, so code that needs several columns does
    // better to call RowTexts once.
    return RowTexts(row)[size_t(column)];
}

CellColours TSeqEventGrid::ColoursOf(int32_t row, int32_t column) const
{
    // Header row and first column keep the fixed look even in the current row.
    if (row == 0 || column == 0) return kFixedCell;
    return row == CurrentRow ? kSelectedCell : kEventCell;
}

void TSeqEventGrid::PaintCell(TCanvas& canvas, const KRect& r, int32_t row, int32_t column)
{
    const CellColours c = ColoursOf(row, column);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = c.Fill;
    canvas.FillRect(r);
    canvas.Font.Color = c.Font;
    canvas.Font.Style = c.Bold ? 1 : 0;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(r.Left + 1, r.Top + 1, CellText(row, column));
    // The edges come after the text and cover any of it that runs over them. Dark follows light,
    // so the dark edges win in the corners they share.
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = c.Light;
    canvas.FillRect(KRect{r.Left, r.Top, r.Right, r.Top + 1});
    canvas.FillRect(KRect{r.Left, r.Top, r.Left + 1, r.Bottom});
    canvas.Brush.Color = c.Dark;
    canvas.FillRect(KRect{r.Right - 1, r.Top, r.Right, r.Bottom});
    canvas.FillRect(KRect{r.Left, r.Bottom - 1, r.Right, r.Bottom});
}

void TSeqEventGrid::RunCommand(const std::function<void(song::EditTools&, TTrackClip&)>& command)
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TTrackMaster* master = MasterOf(FSequencer);
    if (!clip || !clip->Pattern() || !master) return;
    song::EditTools tools(*FSequencer, *master);
    // The command runs before this method returns, so the lambdas below may capture this or an
    // event pointer. Refresh follows because the number of events may have changed.
    command(tools, *clip);
    Refresh();
}

void TSeqEventGrid::InsertNewEvent()
{
    RunCommand([this](song::EditTools& t, TTrackClip& clip) { t.InsertEvent(InsertionTime(), &clip); });
}

void TSeqEventGrid::InsertProgramChange()
{
    RunCommand([this](song::EditTools& t, TTrackClip& clip) { t.InsertProgramChange(InsertionTime(), &clip); });
}

void TSeqEventGrid::EditCurrentEvent()
{
    TEventRecord* e = CurrentEvent();
    if (!e) return;
    RunCommand([e](song::EditTools& t, TTrackClip& clip) { t.EditEvent(e, &clip); });
}

void TSeqEventGrid::DeleteCurrentEvent()
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TCustomEventList* list = clip ? clip->Pattern() : nullptr;
    TTrackMaster* master = MasterOf(FSequencer);
    TEventRecord* e = CurrentEvent();
    if (!list || !e || !master) return;
    // Nothing has been opened if BeginEdit refuses, so a plain return is enough. After this line
    // each path must reach EndEdit.
    if (!master->BeginEdit()) return;
    std::unique_ptr<TundoRedo> step;
    try {
        // The undo step has to begin while the event is still in the list.
        step = master->BeginClipUndo("Delete Event", 69, clip);
        // The update guard lives only inside the try block, so it is released before EndEdit on
        // both the normal and the failing path.
        song::ListUpdate u(*list);
        // The event is taken out of the list before its record is disposed of, so the list does
        // not hold a dangling pointer. From here on e must not be used.
        list->Remove(e);
        DisposeEventRecord(e);
        list->NotesChanged();
    } catch (...) {
        // On failure the edit is closed and the exception passed on; the undo step is dropped
        // without being recorded.
        master->EndEdit();
        throw;
    }
    master->EndEdit();
    if (step) master->EndClipUndo(std::move(step), clip);
    Refresh();
}
