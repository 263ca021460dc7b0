#pragma once

// The sections of songs saved by old versions, read into the song that is being opened.

#include <string>

#include "foundation/streams.h"

class TSequencer;
class TTrackMaster;

namespace song {
// Fresh ids for every clip, or only for clips whose stored id is out of range or taken.
void AssignClipIds(TSequencer& seq, bool all);
} // namespace song

namespace song::legacy {

// The old track list: its tracks become tracks of one folder. Notes of synth tracks move up an
// octave with transposeNotes.
void ReadLegacyTracks(TSequencer& seq, TTrackMaster& master, TStream& s, const std::string& version,
                      bool transposeNotes);
// The marker, meter/key and SysEx lists of songs up to version 1.73.
void ReadLegacyLists(TSequencer& seq, TStream& s);
// Part of the audio-file list of old projects: a length, the list, then the reader stands that
// many bytes after the length field.
void ReadLegacyAudioBlock(TSequencer& seq, TStream& s);

} // namespace song::legacy
