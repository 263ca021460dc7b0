#pragma once

// The rack as the provider of its card outputs as record sources: the engine's provider hooks
// start and stop an output tap that hands each rendered block of the output to the recorder's
// receiver (a track recording a card's output gets it in the song's RecordPluginAudioBlock).

class TSynth;

namespace rack {

// GUI thread. Fills the engine's provider hooks for this rack; Remove empties them and ends
// every source still running. Remove before the rack goes; given a rack, only when the hooks
// are that rack's (another song's rack may have taken them since).
void InstallRecordSourceTaps(TSynth& rack);
void RemoveRecordSourceTaps(const TSynth* rack = nullptr);

} // namespace rack
