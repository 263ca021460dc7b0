#pragma once

// Snap codes: one integer names a grid (ticks, nearest bar or beat, or a note value that
// follows the song's resolution). The snapping and bar/beat rounding over the meter/key map,
// the snap menu with its tag decoding, and the loop alignment and clip selection commands.

#include <cstdint>
#include <string>

#include "foundation/application.h"
#include "song/edit_dialogs.h"

class TMeterKeys;
class TTrackMaster;

namespace song {

inline constexpr int32_t kSnapBar = -1, kSnapBeat = -2;
inline constexpr int32_t kSnapWhole = -10, kSnapThirtySecondTriplet = -18;
// Menu tags: the custom item, and the base of the tick and beat items.
inline constexpr int32_t kSnapTagCustom = -1003;
inline constexpr int32_t kSnapTagTicks = 50000;
// Menu flags: the beat items and the tick items.
inline constexpr int32_t kSnapMenuBeats = 4, kSnapMenuTicks = 2;

// The ticks of a note-value code (-10 .. -18); 0 for any other code.
int32_t SnapNoteLength(int32_t code, int32_t tpqn);

int32_t NearestBar(TMeterKeys& keys, int32_t tick);
int32_t FloorBar(TMeterKeys& keys, int32_t tick);
int32_t NextBar(TMeterKeys& keys, int32_t tick);
int32_t NearestBeat(TMeterKeys& keys, int32_t tick);
int32_t NextBeat(TMeterKeys& keys, int32_t tick);

int32_t SnapTick(TMeterKeys& keys, int32_t tpqn, int32_t tick, int32_t code);
void SnapRange(TMeterKeys& keys, int32_t tpqn, int32_t& from, int32_t& to, bool widen, int32_t code);

void BuildSnapMenu(TMenuItemModel& parent, int32_t tpqn, int32_t flags, bool withNearest,
                   const std::string& customCaption, int32_t current, const TMenuItemModel::TClick& handler);

// The menus whose items carry snap tags.
enum class SnapHandler { Selection, ClipEdge, DrawNoteLength, ClipStart };
// The value a clicked tag stands for; custom tags ask their dialog, starting at current
// (4 quarters for the clip start). False when the dialog was cancelled.
bool DecodeSnapTag(SnapHandler handler, int32_t tag, int32_t tpqn, int32_t current, int32_t& value);
// The click of a snap item on the master's settings (the clip start: snaps TargetClip, one
// undo step). False when nothing changed.
bool ApplySnapTag(TTrackMaster& master, SnapHandler handler, int32_t tag);

// The loop ends moved to bars (what 0) or beats (what 1); any other what changes nothing.
bool AlignLoopRange(TMeterKeys& keys, int32_t what, bool startToNearest, bool endToNearest, int32_t& start,
                    int32_t& end);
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
