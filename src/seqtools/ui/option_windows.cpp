/*
 * Plugs this library's dialogs and windows into the hooks the song code calls: program change and
 * the clip event list go into shared hook tables, the others into one TSequencer.
 */
#include "seqtools/ui/option_windows.h"

#include "seqtools/ui/sequencer_windows.h"
#include "seqtools/ui/song_info_dialogs.h"
#include "song/edit_dialogs.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"

namespace tools::ui {
namespace {

bool ProgramChange(TSequencer& sequencer, TTrackClip& clip, song::ProgramChoice& choice)
{
    return RunProgramChangeDialog(sequencer, clip, choice.Time, choice.Bank, choice.Program);
}

} // namespace

void InstallOptionWindows()
{
    song::EditDialogs().ProgramChange = &ProgramChange;
    song::Hooks().ShowClipEventList = [](TSequencer& sequencer, TTrackClip& clip) {
        return ShowEventTable(sequencer, clip) != nullptr;
    };
    song::Hooks().CloseClipEventList = [](TTrackClip& clip) { CloseEventTable(clip); };
}

void InstallSequencerWindows(TSequencer& sequencer)
{
    // The earlier factory is copied into the lambda before OnCreateWindow is overwritten; reading
    // the member inside the lambda would make it call itself. A kind that neither factory creates
    // gives null.
    auto previous = sequencer.OnCreateWindow;
    sequencer.OnCreateWindow = [previous](song::SongWindowKind kind, TSequencer& owner) -> song::SongWindow* {
        if (song::SongWindow* w = CreateSequencerToolWindow(kind, owner)) return w;
        return previous ? previous(kind, owner) : nullptr;
    };
    sequencer.OnProjectInfoDialog = [](TSequencer& owner) { return RunProjectInfoDialog(owner); };
}

} // namespace tools::ui
