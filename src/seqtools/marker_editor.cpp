/*
 * Edits the song's marker list in place and keeps a second list to go back to. The constructor
 * fills that copy, the edits change the live list and set modified_, and Cancel writes the copy
 * back. Row lookups go through MarkerAt, which gives null for the heading and for rows past the
 * end.
 */
#include "seqtools/marker_editor.h"

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"
#include "seqtools/song_dialog_rows.h"
#include "song/sequencer.h"

namespace tools {
namespace {

constexpr size_t kMaxMarkerText = 255;

void CopyMarkers(const TMarkers& from, TMarkers& to)
{
    // The target is emptied first, so its old marker pointers must not be used afterwards.
    to.Clear();
    for (int32_t i = 0; i < from.Count(); ++i)
        if (const TMarkerRecord* m = from.Marker(i)) AddMarker(m->Time, m->Name, to);
}

} // namespace

MarkerEditor::MarkerEditor(TMarkers& markers, TSequencer& sequencer)
    : markers_(markers), seq_(sequencer), saved_(std::make_unique<TMarkers>(markers.Sequencer()))
{
    CopyMarkers(markers_, *saved_);
}

MarkerEditor::~MarkerEditor() = default;

TMarkerRecord* MarkerEditor::MarkerAt(int32_t row) const
{
    return row >= 1 && row <= markers_.Count() ? markers_.Marker(row - 1) : nullptr;
}

std::array<std::string, 3> MarkerEditor::Row(int32_t row) const
{
    const TMarkerRecord* m = MarkerAt(row);
    if (!m) return {};
    std::string clock;
    MsToTimeText(seq_.TempoList().TicksToMilliseconds(m->Time, &seq_, false), clock);
    TBarBeat position;
    seq_.TicksToBarBeat(m->Time, position);
    return {clock, BarBeatTickText(position), m->Name};
}

void MarkerEditor::Add(int32_t time, const std::string& text)
{
    AddMarker(time, text.substr(0, kMaxMarkerText), markers_);
    // Sorting can move the marker, so a row number held from before the call may now show another
    // one.
    SortMarkers(markers_);
    modified_ = true;
}

bool MarkerEditor::Change(int32_t row, int32_t time, const std::string& text)
{
    TMarkerRecord* m = MarkerAt(row);
    if (!m) return false;
    m->Time = time;
    m->Name = text.substr(0, kMaxMarkerText);
    SortMarkers(markers_);
    modified_ = true;
    return true;
}

bool MarkerEditor::Remove(int32_t row)
{
    TMarkerRecord* m = MarkerAt(row);
    if (!m) return false;
    // The pointer was fetched above because the row no longer leads to this marker once it is
    // deleted from the list.
    markers_.Delete(row - 1);
    FreeMarker(m);
    markers_.Pack();
    modified_ = true;
    return true;
}

// modified_ stays as it is, so a later Cancel still copies, but from this newer state.
void MarkerEditor::Refresh() { CopyMarkers(markers_, *saved_); }

void MarkerEditor::Cancel()
{
    if (modified_) CopyMarkers(*saved_, markers_);
}

bool MarkerTextAccepted(const std::string& text) { return !fnd::TrimBlanks(text).empty(); }

} // namespace tools
