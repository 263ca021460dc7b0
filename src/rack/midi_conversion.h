#pragma once

// An imported MIDI file's tracks turned into rack cards: one multi-channel card for all of them
// or a sampler card per track, with the General MIDI bank loaded into the sampler.

#include <string>

#include "song/midi_song_file.h"

class TSequencer;

namespace rack {

// The "Convert Midi File" conversion on the song's own rack; nothing without one.
void ConvertMidiTracks(TSequencer& Song, const song::MidiConvertOptions& Options);

// The bank a conversion offers first: the General MIDI SoundFont the sampler finds on the
// machine; empty when there is none, and then the line that tells the user so.
std::string ConversionSoundFont();
std::string NoConversionSoundFontText();

} // namespace rack
