/*
 * Rounds ticks to the grid that a snap code names, and builds and decodes the menu from which a
 * snap value is picked. SnapTick tries tick grids first, then note values, then bars and beats,
 * whose lengths come from the meter map at that tick. BuildSnapMenu gives its items tags that
 * DecodeSnapTag turns back into values, so the two have to agree on the tag ranges. A lookup in an
 * empty meter map adds its first bar, so even a plain rounding can change the map.
 */
#include "song/snap_codes.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/conversions.h"
#include "song/dialog_launcher.h"
#include "song/meter_keys.h"

namespace song {

namespace {

// Divisors of a whole note (4 quarters) for the codes -10 .. -18, and the menu rows 0 .. 8.
constexpr std::array<int32_t, 9> kNoteDivisors{1, 2, 4, 8, 12, 16, 24, 32, 48};
// Row for row the names of kNoteDivisors: BuildSnapMenu uses one index for both, so the two arrays
// have to change together.
constexpr std::array<const char*, 9> kNoteCaptions{"Whole",
                                                   "Half",
                                                   "Quarter",
                                                   "Eighth",
                                                   "Eight Triplet",
                                                   "Sixteenth",
                                                   "Sixteenth Triplet",
                                                   "Thirty Second",
                                                   "Thirty Second Triplet"};

// A song without a meter map yet gets its first bar (4/4), as the map's text does.
TBarInfo BarAt(TMeterKeys& keys, int32_t tick)
{
    TBarInfo bar = keys.FindBar(tick);
    // Only an empty map is given a bar. Otherwise the bar goes back as found, and callers have to
    // cope with a zero length.
    if (bar.TicksPerBar <= 0 && keys.Count() == 0) {
        keys.EnsureFirstBar();
        bar = keys.FindBar(tick);
    }
    return bar;
}

// Integer division drops any remainder: at 480 ticks per quarter, row 4 gives 1920 / 12 = 160.
// Callers keep the row within 0 to 8.
int32_t RowValue(int32_t row, int32_t tpqn) { return 4 * tpqn / kNoteDivisors[size_t(row)]; }

int32_t FirstBarLength(TMeterKeys& keys) { return BarAt(keys, 0).TicksPerBar; }
int32_t FirstBeatLength(TMeterKeys& keys) { return BarAt(keys, 0).TicksPerBeat; }

int32_t Nearest(int32_t tick, int32_t step) { return RoundToMultiple(tick, step); }

bool AskSnap(int32_t& value, int32_t tpqn) { return ExecuteSeqSnapDialog(value, tpqn); }

} // namespace

int32_t SnapNoteLength(int32_t code, int32_t tpqn)
{
    if (code > kSnapWhole || code < kSnapThirtySecondTriplet) return 0;
    return RowValue(kSnapWhole - code, tpqn);
}

int32_t NearestBar(TMeterKeys& keys, int32_t tick)
{
    if (tick < 0) return Nearest(tick, FirstBarLength(keys));
    const TBarInfo bar = BarAt(keys, tick);
    // The exact middle goes up: in a bar from 0 to 1920, tick 959 gives 0 and tick 960 gives 1920.
    return float(tick) >= float(bar.BarStart) + float(bar.NextBarStart - bar.BarStart) * 0.5f ? bar.NextBarStart
                                                                                              : bar.BarStart;
}

int32_t FloorBar(TMeterKeys& keys, int32_t tick) { return tick < 0 ? 0 : BarAt(keys, tick).BarStart; }

int32_t NextBar(TMeterKeys& keys, int32_t tick)
{
    if (tick < 0) return Nearest(tick, FirstBarLength(keys));
    return BarAt(keys, tick).NextBarStart;
}

int32_t NearestBeat(TMeterKeys& keys, int32_t tick)
{
    if (tick < 0) return Nearest(tick, FirstBeatLength(keys));
    const TBarInfo bar = BarAt(keys, tick);
    // Without a beat length the loop below would never advance, so the bar's end is returned.
    if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
    // The first boundary past which the tick lies less than half a beat.
    int64_t d = bar.BarStart;
    while (float(tick) >= float(d) + float(bar.TicksPerBeat) * 0.5f)
        d += bar.TicksPerBeat;
    return int32_t(d);
}

int32_t NextBeat(TMeterKeys& keys, int32_t tick)
{
    if (tick < 0) return Nearest(tick, FirstBeatLength(keys));
    const TBarInfo bar = BarAt(keys, tick);
    if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
    // The + 1 puts the result after a tick that is already on a beat: with beats of 480 from 0,
    // tick 479 gives 480 and tick 480 gives 960. SnapRange needs this to widen an empty range.
    const int64_t k = (int64_t(tick) - bar.BarStart) / bar.TicksPerBeat + 1;
    const int64_t d = bar.BarStart + k * bar.TicksPerBeat;
    // The last beat of a bar may be short: with beats of 480 in a bar of 1680, tick 1500 gives
    // 1680, not 1920.
    return d <= bar.NextBarStart ? int32_t(d) : bar.NextBarStart;
}

int32_t SnapTick(TMeterKeys& keys, int32_t tpqn, int32_t tick, int32_t code)
{
    if (code >= 2) return RoundToMultiple(tick, code);
    if (const int32_t length = SnapNoteLength(code, tpqn); length > 0) return RoundToMultiple(tick, length);
    if (code == kSnapBar) return NearestBar(keys, tick);
    if (code == kSnapBeat) return NearestBeat(keys, tick);
    return tick;
}

void SnapRange(TMeterKeys& keys, int32_t tpqn, int32_t& from, int32_t& to, bool widen, int32_t code)
{
    if (to < from) std::swap(from, to);
    from = SnapTick(keys, tpqn, from, code);
    to = SnapTick(keys, tpqn, to, code);
    // Both ends can snap to the same grid line. Widening then adds one grid step: 480 to 480 on a
    // grid of 480 becomes 480 to 960.
    if (!widen || from != to) return;
    if (code == kSnapBeat)
        to = NextBeat(keys, to);
    else if (code == kSnapBar)
        to = NextBar(keys, to);
    else if (const int32_t length = SnapNoteLength(code, tpqn); length > 0)
        to += length; // a note value widens by its length, not by its (negative) code
    else
        to += code;
}

void BuildSnapMenu(TMenuItemModel& parent, int32_t tpqn, int32_t flags, bool withNearest,
                   const std::string& customCaption, int32_t current, const TMenuItemModel::TClick& handler)
{
    const auto add = [&](const std::string& caption, int32_t tag, int32_t value, bool checkable = true) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = caption;
        item->Tag = tag;
        item->OnClick = handler;
        item->Checked = checkable && value == current;
        parent.Add(std::move(item));
    };
    const auto separator = [&] {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = "-";
        parent.Add(std::move(item));
    };
    if (withNearest) {
        add("Nearest Bar", kSnapBar, kSnapBar);
        add("Nearest Beat", kSnapBeat, kSnapBeat);
        separator();
    }
    for (int32_t row = 0; row < int32_t(kNoteCaptions.size()); ++row)
        add(kNoteCaptions[size_t(row)], row, RowValue(row, tpqn));
    if (flags != 0) separator();
    if (flags & kSnapMenuBeats)
        for (int32_t beats : {32, 16, 8})
            add(std::to_string(beats) + " Beats", kSnapTagTicks + beats * tpqn, beats * tpqn);
    if (flags & kSnapMenuTicks)
        for (int32_t ticks : {8, 4, 2, 1})
            add(std::to_string(ticks) + (ticks == 1 ? " Tick" : " Ticks"), kSnapTagTicks + ticks, ticks);
    separator();
    // The 0 is only a filler; without the false this item would show as checked whenever current
    // is 0.
    add(customCaption.empty() ? "Custom..." : "Custom " + customCaption + "...", kSnapTagCustom, 0, false);
}

bool DecodeSnapTag(SnapHandler handler, int32_t tag, int32_t tpqn, int32_t current, int32_t& value)
{
    const bool nearest = handler != SnapHandler::DrawNoteLength;
    if (tag >= 0 && tag < int32_t(kNoteDivisors.size())) {
        // A clip edge keeps the note-value code, the other menus take plain ticks: at 480 ticks
        // per quarter, tag 2 gives -12 for the clip edge and 480 elsewhere.
        value = handler == SnapHandler::ClipEdge ? kSnapWhole - tag : RowValue(tag, tpqn);
        return true;
    }
    if (nearest && (tag == kSnapBar || tag == kSnapBeat)) {
        value = tag;
        return true;
    }
    if (tag > kSnapTagTicks) {
        value = tag - kSnapTagTicks;
        return true;
    }
    // The dialog works on a copy, so value stays untouched when it is cancelled.
    int32_t chosen = handler == SnapHandler::ClipStart ? 4 * tpqn : current;
    const bool ok = handler == SnapHandler::DrawNoteLength ? ExecuteSnapDialog(chosen, tpqn) : AskSnap(chosen, tpqn);
    if (ok) value = chosen;
    return ok;
}

bool AlignLoopRange(TMeterKeys& keys, int32_t what, bool startToNearest, bool endToNearest, int32_t& start,
                    int32_t& end)
{
    const TBarInfo s = BarAt(keys, std::max(start, 0));
    const TBarInfo e = BarAt(keys, std::max(end, 0));
    if (what == 0) {
        const int32_t newStart =
            startToNearest && start < s.BarStart + (s.NextBarStart - s.BarStart) / 2 ? s.BarStart : s.NextBarStart;
        int32_t newEnd = e.NextBarStart;
        // The end goes back to its bar's start only when it lies in another bar than the start.
        // Within the same bar that would put it at or before the aligned start.
        if (endToNearest && e.BarStart != s.BarStart && end < e.BarStart + (e.NextBarStart - e.BarStart) / 2)
            newEnd = e.BarStart;
        start = newStart, end = newEnd;
        return true;
    }
    if (what == 1) {
        // Beats take the first boundary at or after each end, whatever the two boxes say.
        const auto up = [](int32_t t, const TBarInfo& bar) {
            if (bar.TicksPerBeat <= 0) return t;
            // Rounds up by adding one tick less than a beat: with beats of 480 from 0, tick 480
            // stays and tick 481 gives 960. A negative end was looked up at tick 0, and the max
            // puts it on that bar's start.
            const int64_t k = (int64_t(t) - bar.BarStart + bar.TicksPerBeat - 1) / bar.TicksPerBeat;
            return int32_t(bar.BarStart + std::max<int64_t>(k, 0) * bar.TicksPerBeat);
        };
        start = up(start, s), end = up(end, e);
        return true;
    }
    return false;
}

} // namespace song
