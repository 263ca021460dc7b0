/*
 * Connects one song's sequencer and track master to their dialogs by filling callback hooks. The
 * hooks keep a reference to the sequencer, so it has to outlive their use.
 */
#include "seqtools/ui/song_dialog_hooks.h"

#include "seqtools/record_options.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/project_dialogs.h"
#include "seqtools/ui/record_options_dialog.h"
#include "seqtools/ui/soundfont_window.h"
#include "seqtools/ui/sysx_dialogs.h"
#include "song/sequencer.h"
#include "song/soundfont_list.h"
#include "song/track_master.h"

namespace tools {

void InstallSongDialogs(TSequencer& sequencer, TTrackMaster& master)
{
    InstallProjectDialogs(sequencer);
    LoadRecordOptions();
    InstallRecordOptionsDialog(master);
    InstallSoundFontWindow(sequencer.SoundFonts());
    master.OnChooseTpqn = [](int32_t current, int32_t& chosen) { return ExecuteTimebaseDialog(current, chosen); };
    // The bank list shows the song's banks; its current row is the answer.
    master.OnChooseSysXBank = [&sequencer] {
        // The dialog writes -1 when Ok finds no bank in the current row, so the caller gets -1 for
        // that as well as for Cancel.
        int32_t bank = -1;
        return ExecuteSysXBanksDialog(sequencer.SysXBanks(), sequencer, &bank) ? bank : -1;
    };
    master.OnChooseSysXTime = [&sequencer](int32_t& tick) { return ExecuteGetTimeDialog(sequencer, tick, tick); };
}

} // namespace tools
