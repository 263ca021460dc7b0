#pragma once

class TSequencer;
class TTrackMaster;

namespace tools {

// Fills the hooks one song declares for its dialogs and windows: project settings, new
// project, the record options (reading their settings) and the SoundFont window. The
// program calls it for every song it makes; the launcher's table is filled once at start-up.
void InstallSongDialogs(TSequencer& sequencer, TTrackMaster& master);

} // namespace tools
