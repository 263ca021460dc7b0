#pragma once

// What the arrangement's range and clip dialogs are given and give back. The dialogs live
// above the song and are reached through the dialog launcher.

#include <cstdint>
#include <string>

#include "song/seq_clipboard.h"

namespace song {

// "Cut/Copy..." and "Delete...": the range, the boxes and the one-click command (-1 for
// Cut/Copy and 0 for Delete when none was pressed).
struct RangeDialogChoice {
    int32_t From = 0;
    int32_t To = 0;
    bool DeleteEvents = false;
    bool DeleteClipSections = false;
    bool Limited = false;
    bool DeleteSpace = false;
    bool DeleteOther = false;
    int32_t Command = -1;
};

// "Paste...": the clipboard's range (in the song's ticks) and first track go in; where, how
// often and how to the song comes back.
struct PasteDialogChoice {
    int32_t ClipStart = 0;
    int32_t ClipEnd = 0;
    int32_t ClipTrack = 0;
    // A track editor's clip receives the paste: no track to choose.
    bool IntoEditorClip = false;

    int32_t To = 0;
    int32_t StartTrack = 1; // 1-based
    int32_t Repetitions = 1;
    RepeatType Repeat = RepeatType::AlignToBar;
    int32_t Spacing = 0;
    bool Limited = false;
    bool Overwrite = false;
    bool Unlink = false;
    bool OneTrack = false;
    bool RemoveOffsets = false;
};

// "New Clip...": the time, the pattern's name and the audio pool entry (-1: a MIDI clip).
struct NewClipChoice {
    int32_t Time = 0;
    std::string Name;
    int32_t AudioId = -1;
};

// "Insert Wave Section As Clip...": where the pool entry goes, and whether the play position
// moves on past it, snapped to the given ticks.
struct InsertAudioClipChoice {
    int32_t Time = 0;
    int32_t Track = 1; // 1-based
    bool Advance = true;
    int32_t Snap = 1;
};

} // namespace song
