// The song's own edits of its marker and SysEx bank lists: a dialog on the song, one undo
// step. The lists themselves know nothing of the song.

#include "song/dialog_launcher.h"
#include "song/markers.h"
#include "song/sequencer.h"
#include "song/sysx_banks.h"
#include "song/track_master.h"

namespace {
constexpr int16_t kUndoMarkers = 45;
}

bool TMarkers::Edit()
{
    auto* seq = dynamic_cast<TSequencer*>(Sequencer());
    if (!seq) return false;
    TTrackMaster* master = dynamic_cast<TTrackMaster*>(seq->Master());
    auto step = master ? master->BeginUndo("Edit Markers", kUndoMarkers) : nullptr;
    seq->TempoList().UpdateTempoMap(seq);
    BeginUpdate();
    const bool ok = song::Launch(song::Launcher().ExecuteMarkersWindow, *this, *seq);
    EndUpdate();
    if (ok && master) master->EndUndo(std::move(step));
    return ok;
}

bool TSysXBanks::Edit()
{
    auto* seq = dynamic_cast<TSequencer*>(Sequencer());
    if (!seq) return false;
    TTrackMaster* master = dynamic_cast<TTrackMaster*>(seq->Master());
    auto step = master ? master->BeginUndo("Edit SysX Banks", song::kUndoSysXBanks) : nullptr;
    TMemoryStream before;
    SaveToStream(before);
    if (!song::Launch(song::Launcher().ExecuteSysXBanksDialog, *this, *seq, nullptr)) return false;
    TMemoryStream after;
    SaveToStream(after);
    // Ok without a change leaves no step behind.
    if (after.Bytes() == before.Bytes()) return true;
    if (master) master->EndUndo(std::move(step));
    seq->Modified = true;
    return true;
}

int32_t TSysXBanks::SelectBank()
{
    auto* seq = dynamic_cast<TSequencer*>(Sequencer());
    int32_t selected = -1;
    if (!seq || !song::Launch(song::Launcher().ExecuteSysXBanksDialog, *this, *seq, &selected)) return -1;
    seq->Modified = true;
    return selected;
}
