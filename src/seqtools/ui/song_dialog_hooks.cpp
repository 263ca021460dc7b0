#include "seqtools/ui/song_dialog_hooks.h"

#include "seqtools/record_options.h"
#include "seqtools/ui/project_dialogs.h"
#include "seqtools/ui/record_options_dialog.h"
#include "seqtools/ui/soundfont_window.h"
#include "song/sequencer.h"
#include "song/soundfont_list.h"

namespace tools {

void InstallSongDialogs(TSequencer& sequencer, TTrackMaster& master)
{
    InstallProjectDialogs(sequencer);
    LoadRecordOptions();
    InstallRecordOptionsDialog(master);
    InstallSoundFontWindow(sequencer.SoundFonts());
}

} // namespace tools
