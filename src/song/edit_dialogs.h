#pragma once

// The edit tools' own dialogs as plain calls. The dialogs live above the song: their library
// fills the table at start-up. While an entry is empty its call answers "cancelled" and
// changes none of its outputs.

#include <cstdint>
#include <string>

class TSequencer;
#include "song/tool_settings.h"

class TTrackClip;
class TTrackMaster;
struct TEventRecord;

namespace song {

// What the "MIDI Delay Effect" dialog gives.
struct MidiDelayChoice {
    int32_t StartLevel = 100; // percent
    int32_t EndLevel = 0;     // percent
    int32_t OctaveMode = 0;
    int32_t Repeats = 3;
    int32_t Length = 0; // ticks; the dialog starts at a quarter
};

// The "Insert Program Change" dialog's answer.
struct ProgramChoice {
    int32_t Time = 0; // absolute
    int32_t Bank = 0;
    int32_t Program = 0;
};

// The "Event" dialog's fields.
struct EventChoice {
    int32_t Time = 0; // absolute
    int32_t Kind = 144;
    int32_t Data1 = 0;
    int32_t Data2 = 0;
    int32_t Duration = 0;
};

// The "Align Selection..." dialog's answer: list index and its two boxes.
struct AlignChoice {
    int32_t What = 0;
    bool StartToNearest = false;
    bool EndToNearest = false;
};

struct EditDialogLauncher {
    // The parameter dialog of an edit operation on its fields of the song edit parameters.
    bool (*ToolParams)(int32_t operation, EditParams& params) = nullptr;
    bool (*Harmonizer)(HarmonizeParams& settings) = nullptr;
    bool (*MidiDelay)(int32_t tpqn, MidiDelayChoice& choice) = nullptr;
    bool (*ProgramChange)(TSequencer& sequencer, TTrackClip& clip, ProgramChoice& choice) = nullptr;
    bool (*Event)(bool insert, TSequencer& sequencer, TTrackClip& clip, EventChoice& choice) = nullptr;
    bool (*AlignSelection)(AlignChoice& choice) = nullptr;
    // The values of one note of a clip, edited as one undo step.
    bool (*NoteValues)(TTrackMaster& master, TTrackClip& clip, TEventRecord& note) = nullptr;
};

// The one table; a plain aggregate, so nothing runs before the dialogs' library fills it.
inline EditDialogLauncher& EditDialogs()
{
    static EditDialogLauncher table;
    return table;
}

} // namespace song
