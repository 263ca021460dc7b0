#pragma once

// The snap codes applied to a song: the snap menus' clicks, the loop alignment and the clip
// selection commands.

#include <cstdint>

#include "song/snap_codes.h"

class TTrackMaster;

namespace song {

// The click of a snap item on the master's settings (the clip start: snaps TargetClip, one
// undo step). False when nothing changed.
bool ApplySnapTag(TTrackMaster& master, SnapHandler handler, int32_t tag);

void AlignLoop(TTrackMaster& master, int32_t what, bool startToNearest, bool endToNearest);
// The align commands on the grid chosen in the snap dialog (TMASTER/SNAPSELX); false on cancel.
bool AlignStart(TTrackMaster& master);
bool AlignEnd(TTrackMaster& master);
bool AlignStartAndEnd(TTrackMaster& master);
// The "Align Selection..." dialog's answer: list index and the two boxes; false on cancel.
bool AlignSelectionDialog(TTrackMaster& master);
// Selects one clip alone and sets the loop to it: 0 whole, 1 then the align dialog, 2 aligned.
void SelectClip(TTrackMaster& master, int32_t clipId, int32_t mode);
// Selects one clip alone and sets the loop to its bars.
void SelectClipLogical(TTrackMaster& master, int32_t clipId);

} // namespace song
