#pragma once

// Snap codes: one integer names a grid (ticks, nearest bar or beat, or a note value that
// follows the song's resolution). The snapping and bar/beat rounding over the meter/key map,
// the snap menu with its tag decoding and the loop ends' alignment; the commands that apply
// them to a song are in snap_commands.h.

#include <cstdint>
#include <string>

#include "foundation/application.h"

class TMeterKeys;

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

// The loop ends moved to bars (what 0) or beats (what 1); any other what changes nothing.
bool AlignLoopRange(TMeterKeys& keys, int32_t what, bool startToNearest, bool endToNearest, int32_t& start,
                    int32_t& end);

} // namespace song
