/*
 * Runs edit tools such as transpose, quantize and randomize on the events of the selected clips
 * inside the loop range. A tool asks its dialogs, fills Criteria and calls RunEventTool, which
 * opens the edit and its undo record around ApplyEventEdit; Interpolate does that bracketing
 * itself. ApplyEventEdit walks the patterns and treats an event once, with Processed as the mark.
 * Criteria picks the events, while WorkCriteria holds the second set of ranges that randomize
 * draws from and interpolate maps onto. When a track editor shows a clip, that clip alone is
 * selected first.
 */
#include "song/edit_tools.h"

#include <algorithm>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/music_theory.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "song/criteria_match.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "song/markers.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

constexpr const char* kNoTracks = "No tracks and clips! Create some tracks and clips before using editing functions...";
constexpr const char* kPitchLoopLimit =
    "The loop that tries to find a Pitch for the notes during the randomize process has iterated 65000 times , "
    "this means that the criteria you chose have conflicts ... The operation will return to the application and "
    "cancel any changes made , please choose your search criteria carefully .";
constexpr const char* kTryLimit =
    "The randomize procedure cannot continue due to conflicting Event Limiter data , please try again ...";
// Ceilings for the two nested loops in RandomizeEvent, which could otherwise run on when no note
// fits the criteria: the first counts key draws within a try, the second whole tries.
constexpr int32_t kPitchDrawLimit = 65000;
constexpr int32_t kTryLimitCount = 91234;
constexpr int32_t kLowestPitch = -24;
constexpr int32_t kHighestPitch = 127;
// The quantize cells reach this many quarters past the range, so that note ends find one.
constexpr int32_t kGrooveSpareQuarters = 256;

// Criteria tool numbers of the event limiter.
constexpr int32_t kToolRandomize = 2, kToolTranspose = 4, kToolScaleLengths = 8, kToolFixedLengths = 9,
                  kToolQuantize = 10, kToolTimeshift = 11, kToolVelocities = 13, kToolForceToKey = 20;
// The limiter dialog's modes: the ranges to draw from and the target ranges.
constexpr int32_t kLimiterDrawMode = 0, kLimiterTargetMode = 16;

bool IsNote(const TEventRecord& e) { return e.Kind == fnd::kKindNoteOn; }

// The value mapped from the source range onto the target range; equal source bounds give the
// target's low bound rather than a division by zero.
int32_t MapRange(int32_t v, int32_t sourceLow, int32_t sourceHigh, int32_t targetLow, int32_t targetHigh)
{
    if (sourceHigh == sourceLow) return targetLow;
    // Values go through a percentage of the source range. 25 in 20..40 is 25 percent, giving 65 on
    // 60..80 and 75 on the reversed target 80..60. Nothing is clamped, so a value outside the
    // source lands outside the target.
    const float x = 100.0f / float(sourceHigh - sourceLow) * float(v - sourceLow);
    if (targetHigh < targetLow) return targetLow - RoundF(x * float(targetLow - targetHigh) / 100.0f);
    return targetLow + RoundF(x * float(targetHigh - targetLow) / 100.0f);
}

uint8_t ParamByte(const EditParams& p, size_t offset) { return p[offset]; }

} // namespace

// Packs the settings in the layout the quantize dialog edits: 16-bit grid at 0 and offset at 6,
// the rest as single bytes. Bytes 5 and 11 to 29 stay 0. QuantizeFromBlock must read the same
// positions.
void QuantizeToBlock(const QuantizeParams& q, std::array<uint8_t, 30>& block)
{
    block.fill(0);
    StoreLE16(&block[0], uint16_t(q.Grid));
    block[2] = q.Strength, block[3] = q.Swing, block[4] = q.Window;
    StoreLE16(&block[6], uint16_t(q.Offset));
    block[8] = q.MoveStarts, block[9] = q.QuantizeLengths, block[10] = q.UseLimiter;
}

void QuantizeFromBlock(const std::array<uint8_t, 30>& block, QuantizeParams& q)
{
    q.Grid = int16_t(LoadLE16(&block[0]));
    q.Strength = block[2], q.Swing = block[3], q.Window = block[4];
    q.Offset = int16_t(LoadLE16(&block[6]));
    q.MoveStarts = block[8] != 0, q.QuantizeLengths = block[9] != 0, q.UseLimiter = block[10] != 0;
}

EditTools::EditTools(TSequencer& sequencer, TTrackMaster& master) : FSequencer(sequencer), FMaster(master)
{
    InitLimiterCriteria(0, Criteria);
    WorkCriteria = Criteria;
}

int32_t EditTools::RandomInRange(int32_t a, int32_t b)
{
    // The distribution needs low <= high, so bounds given in reverse are sorted first. Both ends
    // can be drawn.
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    std::uniform_int_distribution<int64_t> pick(lo, hi);
    return int32_t(pick(FRandom));
}

bool EditTools::HasTracks()
{
    if (FSequencer.Tracks().Count() > 0) return true;
    ShowInfoMessage(kNoTracks);
    return false;
}

// Asks which clip the active track editor shows and makes it the only selected clip, so that the
// selection-driven walk visits it alone. Without an editor, or with an id that finds no clip, the
// present selection stays.
void EditTools::SyncEditTarget()
{
    EditClipId = kNoEditClip;
    int32_t clipId = kNoEditClip;
    EditTarget = OnActiveTrackEditor && OnActiveTrackEditor(clipId);
    if (!EditTarget) return;
    TTrackClip* clip = clipId == kNoEditClip ? nullptr : FSequencer.Root().GetClipById(clipId);
    if (!clip) return;
    EditClipId = clip->Id;
    TSequencerTracks& tracks = FSequencer.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        tracks.GetTrack(i)->Clips.SetAllSelected(false);
    clip->SetSelected(true);
}

// The clip is looked up by id at each call, so no clip pointer is kept between commands; callers
// must expect null.
TTrackClip* EditTools::EditTargetClip() const
{
    return EditTarget ? FSequencer.Root().GetClipById(EditClipId) : nullptr;
}

bool EditTools::EditTargetHasSelection() const
{
    const TTrackClip* clip = EditTargetClip();
    return clip && clip->HasSelectedEvents;
}

// False in one case: an unselected event in the edited clip while that clip has selected events.
// With 3 of 10 notes selected the tools are limited to those 3; with none selected, all 10 are in
// scope.
bool EditTools::EventInScope(bool editTarget, int32_t editClipId, const TEventRecord& event, const TTrackClip& clip)
{
    return !(editTarget && clip.Id == editClipId && clip.HasSelectedEvents && event.Selected == 0);
}

// Null criteria let nothing pass here, whereas ForEachTakenEvent reads null as no filter and tests
// the pointer before calling.
bool EditTools::PassesEventCriteria(const TEventRecord& event, const LimiterCriteria* criteria)
{
    return criteria && EventMatchesCriteria(FSequencer, *criteria, event);
}

int32_t EditTools::KeyAt(int32_t tick)
{
    const TMeterKeyEntry* segment = FSequencer.MeterKeys()->SegmentAtTick(tick);
    return segment ? segment->Key : 0;
}

// Hands the pattern of each selected clip to the visitor and passes over clips without one. A
// pattern shown by two selected clips is visited twice, so a visitor that changes events must
// guard against the second pass. False means a visitor stopped the walk.
bool EditTools::ForEachSelectedPattern(const PatternVisitor& visit)
{
    TSequencerTracks& tracks = FSequencer.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& track = *tracks.GetTrack(i);
        for (int32_t j = 0; j < track.Clips.Count(); ++j) {
            TTrackClip* clip = track.Clips.GetClip(j);
            if (!clip || !clip->Selected || !clip->Pattern()) continue;
            TPattern& pattern = *clip->Pattern();
            ListUpdate update(pattern);
            const bool go = visit(pattern, *clip, track);
            // Comes before the stop test, so a pattern is told of its changes even when the
            // visitor gave up partway.
            pattern.NotesChanged();
            if (!go) return false;
        }
    }
    return true;
}

// Narrows the pattern walk to events that are unprocessed, in range, in scope and pass the
// criteria. The visitor has to set Processed itself.
bool EditTools::ForEachTakenEvent(int32_t rangeStart, int32_t rangeEnd, const LimiterCriteria* criteria,
                                  const EventVisitor& visit)
{
    return ForEachSelectedPattern([&](TPattern& pattern, TTrackClip& clip, TSequencerTrack& track) {
        for (int32_t k = 0; k < pattern.Count(); ++k) {
            TEventRecord* e = pattern.Event(k);
            if (!e || e->Processed != 0) continue;
            // Event times are relative to the clip's position, while the range is in song ticks.
            // In a clip at 960, an event at 240 is tested as 1200. An event exactly on rangeEnd is
            // left out.
            const int64_t t = int64_t(clip.Position()) + e->Time;
            if (t < rangeStart || t >= rangeEnd) continue;
            if (!EventInScope(*e, clip) || (criteria && !PassesEventCriteria(*e, criteria))) continue;
            if (!visit(*e, clip, track)) return false;
        }
        return true;
    });
}

// Fills GrooveCells with touching cells of alternating length, counted from rangeStart. With grid
// 120 and swing 50 both lengths are 120 ticks; swing 66 gives 158 and 82, so every second grid
// line moves while a pair still covers 240.
void EditTools::RebuildGrooveCells(int32_t rangeStart, int32_t rangeEnd)
{
    const QuantizeParams& q = FSequencer.QuantizeSettings;
    GrooveCells.clear();
    const int32_t first = RoundF(2.0f * float(q.Grid) * float(q.Swing) / 100.0f);
    const int32_t second = RoundF(2.0f * float(q.Grid) * float(100 - q.Swing) / 100.0f);
    // A grid of 0 (or swing at an end) gives empty cells; one step is enough to end the list.
    if (first + second <= 0) return;
    const int64_t last = int64_t(rangeEnd) + int64_t(kGrooveSpareQuarters) * FSequencer.TicksPerQuarter();
    int64_t t = rangeStart;
    for (size_t n = 0; t <= last; ++n) {
        const int32_t length = n % 2 == 0 ? first : second;
        GrooveCells.push_back({int32_t(t), int32_t(t + length)});
        t += length;
    }
}

namespace {
// The first cell from `from` on that holds the tick; cells are in order and touch.
const GrooveCell* FindCell(const std::vector<GrooveCell>& cells, size_t from, int64_t tick)
{
    // This finds the first cell that starts after the tick, so the one before it is the candidate:
    // either it holds the tick or no cell does. Zero-length cells, which a swing of 0 or 100
    // produces, hold no tick.
    auto it = std::upper_bound(cells.begin() + int64_t(from), cells.end(), tick,
                               [](int64_t t, const GrooveCell& c) { return t < c.Start; });
    while (it != cells.begin() + int64_t(from)) {
        --it;
        if (it->Start <= tick && tick < it->End) return &*it;
        if (it->End <= tick) break;
    }
    return nullptr;
}
} // namespace

// Moves the start towards the nearer cell edge, then adjusts the end, then adds the offset; the
// order matters, as the later steps read the time the earlier ones left. False means that no cell
// holds the event or that it lies outside the window.
bool EditTools::QuantizeEvent(TEventRecord& e, int32_t clipPosition)
{
    const QuantizeParams& q = FSequencer.QuantizeSettings;
    const int64_t t = int64_t(clipPosition) + e.Time;
    const GrooveCell* cell = FindCell(GrooveCells, 0, t);
    if (!cell) return false;
    const int32_t half = (cell->End - cell->Start) / 2;
    const int16_t w = int16_t(RoundF(float(half) * 0.01f * float(q.Window)));
    // Only events close enough to an edge go on. In a cell from 0 to 120 with window 50, w is 30,
    // so ticks 31 to 89 stay put; with window 100, w is 60 and the whole cell is taken.
    if (cell->Start + w < t && t < cell->End - w) return false;
    const float strength = float(q.Strength) * 0.01f;
    if (q.MoveStarts) {
        // The exact middle goes to the later edge. With strength 50 in a cell from 0 to 120, tick
        // 100 moves to 110 and tick 20 moves back to 10.
        if (t - cell->Start >= half)
            e.Time += RoundF(strength * float(cell->End - t));
        else
            e.Time -= RoundF(strength * float(t - cell->Start));
    }
    if (q.QuantizeLengths) {
        // The end is measured after the start has moved, so the length makes up for that shift. At
        // full strength with 120-tick cells, a note now at 120 with length 100 ends at 220 and
        // grows by 20 to reach 240. If no cell holds the end, the length stays.
        const int64_t end = int64_t(clipPosition) + e.Time + e.Duration;
        if (const GrooveCell* c = FindCell(GrooveCells, size_t(cell - GrooveCells.data()), end)) {
            if (end - c->Start >= (c->End - c->Start) / 2)
                e.Duration += RoundF(strength * float(c->End - end));
            else
                e.Duration -= RoundF(strength * float(end - c->Start));
        }
    }
    if (q.MoveStarts) {
        // The offset is scaled by strength: 10 at strength 50 gives 5. It is left out if it would
        // put the event at song tick 0 or before.
        const int32_t o = RoundF(float(q.Offset) * 0.01f * float(q.Strength));
        if (int64_t(clipPosition) + e.Time + o > 0) e.Time += o;
    }
    return true;
}

// Draws new values for an event from WorkCriteria. False means a draw limit was reached and the
// whole tool must stop; an event whose kind or filters are off stays unchanged and still answers
// true.
bool EditTools::RandomizeEvent(TEventRecord& e, int32_t t, bool inKey)
{
    const LimiterCriteria& w = WorkCriteria;
    switch (e.Kind) {
    case fnd::kKindRPN:
    case fnd::kKindNRPN: {
        const bool rpn = e.Kind == fnd::kKindRPN;
        if (!(rpn ? w.IncludeRPN : w.IncludeNRPN)) break;
        if (rpn ? w.RPNNumberFilter : w.NRPNNumberFilter)
            e.Data1 =
                rpn ? RandomInRange(w.RPNNumberLow, w.RPNNumberHigh) : RandomInRange(w.NRPNNumberLow, w.NRPNNumberHigh);
        if (rpn ? w.RPNValueFilter : w.NRPNValueFilter)
            e.Data2 =
                rpn ? RandomInRange(w.RPNValueLow, w.RPNValueHigh) : RandomInRange(w.NRPNValueLow, w.NRPNValueHigh);
        break;
    }
    case fnd::kKindNoteOn: {
        if (!w.IncludeNotes || !w.NoteKeyFilter) break;
        // Tries work on a copy, so e changes only once a full set of values has passed the
        // criteria. The note table, the chords or another limit may turn a try down, and the next
        // one starts from e again.
        TEventRecord clone;
        for (int32_t tries = 1;; ++tries) {
            if (tries >= kTryLimitCount) {
                ShowErrorMessage(kTryLimit);
                return false;
            }
            CopyEventRecord(e, clone);
            int32_t draws = 1;
            clone.Data1 = RandomInRange(w.NoteKeyLow, w.NoteKeyHigh + 1);
            while (inKey && !NoteInKey(clone.Data1, KeyAt(t))) {
                if (++draws >= kPitchDrawLimit) {
                    ShowErrorMessage(kPitchLoopLimit);
                    return false;
                }
                clone.Data1 = RandomInRange(w.NoteKeyLow, w.NoteKeyHigh + 1);
            }
            if (w.VelocityFilter) clone.Data2 = RandomInRange(w.VelocityLow, w.VelocityHigh);
            if (w.DurationFilter) clone.Duration = RandomInRange(w.DurationLow, w.DurationHigh);
            if (PassesEventCriteria(clone, &w)) {
                CopyEventRecord(clone, e);
                break;
            }
        }
        break;
    }
    case fnd::kKindKeyPressure:
        if (!w.IncludeKeyAftertouch) break;
        if (w.PressureFilter) e.Data2 = RandomInRange(w.PressureLow, w.PressureHigh);
        if (w.AftertouchKeyFilter) e.Data1 = RandomInRange(w.AftertouchKeyLow, w.AftertouchKeyHigh);
        break;
    case fnd::kKindControl:
        if (!w.IncludeControllers) break;
        if (w.ControllerNumberFilter) e.Data1 = RandomInRange(w.ControllerNumberLow, w.ControllerNumberHigh);
        if (w.ControllerValueFilter) e.Data2 = RandomInRange(w.ControllerValueLow, w.ControllerValueHigh);
        break;
    case fnd::kKindChannelPressure:
        if (w.IncludeChannelAftertouch && w.ChannelAmountFilter)
            e.Data2 = RandomInRange(w.ChannelAmountLow, w.ChannelAmountHigh);
        break;
    case fnd::kKindPitchBend:
        if (w.IncludePitchBend && w.BendFilter) e.Data2 = RandomInRange(w.BendLow, w.BendHigh);
        break;
    default:
        break;
    }
    return true;
}

// Maps values from their Criteria ranges onto the WorkCriteria ranges. The include and filter
// flags are read from WorkCriteria, so a value whose target range is switched off stays as it was.
void EditTools::InterpolateEvent(TEventRecord& e)
{
    const LimiterCriteria& w = WorkCriteria;
    const LimiterCriteria& c = Criteria;
    const auto map = [](int32_t& v, uint8_t on, int32_t sLow, int32_t sHigh, int32_t tLow, int32_t tHigh) {
        if (on) v = MapRange(v, sLow, sHigh, tLow, tHigh);
    };
    switch (e.Kind) {
    case fnd::kKindRPN:
        if (!w.IncludeRPN) break;
        map(e.Data1, w.RPNNumberFilter, c.RPNNumberLow, c.RPNNumberHigh, w.RPNNumberLow, w.RPNNumberHigh);
        map(e.Data2, w.RPNValueFilter, c.RPNValueLow, c.RPNValueHigh, w.RPNValueLow, w.RPNValueHigh);
        break;
    case fnd::kKindNRPN:
        if (!w.IncludeNRPN) break;
        map(e.Data1, w.NRPNNumberFilter, c.NRPNNumberLow, c.NRPNNumberHigh, w.NRPNNumberLow, w.NRPNNumberHigh);
        map(e.Data2, w.NRPNValueFilter, c.NRPNValueLow, c.NRPNValueHigh, w.NRPNValueLow, w.NRPNValueHigh);
        break;
    case fnd::kKindNoteOn:
        if (!w.IncludeNotes) break;
        map(e.Data1, w.NoteKeyFilter, c.NoteKeyLow, c.NoteKeyHigh, w.NoteKeyLow, w.NoteKeyHigh);
        map(e.Data2, w.VelocityFilter, c.VelocityLow, c.VelocityHigh, w.VelocityLow, w.VelocityHigh);
        map(e.Duration, w.DurationFilter, c.DurationLow, c.DurationHigh, w.DurationLow, w.DurationHigh);
        break;
    case fnd::kKindKeyPressure:
        if (!w.IncludeKeyAftertouch) break;
        map(e.Data1, w.AftertouchKeyFilter, c.AftertouchKeyLow, c.AftertouchKeyHigh, w.AftertouchKeyLow,
            w.AftertouchKeyHigh);
        map(e.Data2, w.PressureFilter, c.PressureLow, c.PressureHigh, w.PressureLow, w.PressureHigh);
        break;
    case fnd::kKindControl:
        if (!w.IncludeControllers) break;
        map(e.Data1, w.ControllerNumberFilter, c.ControllerNumberLow, c.ControllerNumberHigh, w.ControllerNumberLow,
            w.ControllerNumberHigh);
        map(e.Data2, w.ControllerValueFilter, c.ControllerValueLow, c.ControllerValueHigh, w.ControllerValueLow,
            w.ControllerValueHigh);
        break;
    case fnd::kKindProgram:
        if (!w.IncludePrograms) break;
        map(e.Data1, w.BankFilter, c.BankLow, c.BankHigh, w.BankLow, w.BankHigh);
        map(e.Data2, w.PatchFilter, c.PatchLow, c.PatchHigh, w.PatchLow, w.PatchHigh);
        break;
    case fnd::kKindChannelPressure:
        if (!w.IncludeChannelAftertouch) break;
        map(e.Data2, w.ChannelAmountFilter, c.ChannelAmountLow, c.ChannelAmountHigh, w.ChannelAmountLow,
            w.ChannelAmountHigh);
        break;
    case fnd::kKindPitchBend:
        if (!w.IncludePitchBend) break;
        map(e.Data2, w.BendFilter, c.BendLow, c.BendHigh, w.BendLow, w.BendHigh);
        break;
    default:
        break;
    }
    // Done for every kind, included or not. Ranges count channels from 1 and events from 0: with
    // source 1..1 and target 5..5, stored channel 0 becomes 4.
    e.Channel = int16_t(MapRange(e.Channel + 1, c.RangeALow, c.RangeAHigh, w.RangeALow, w.RangeAHigh) - 1);
}

// Prepares what the operation needs, then walks the events. For randomize and interpolate a second
// dialog edits WorkCriteria, which starts as a copy of the picking criteria; cancelling it returns
// before any event changes. True means that something was treated, even if its values came out the
// same.
bool EditTools::ApplyEventEdit(int32_t rangeStart, int32_t rangeEnd, bool inKey, LimiterCriteria& criteria,
                               int32_t value, int32_t operation)
{
    bool shifted = false;
    bool pass = true;
    switch (operation) {
    case kEditTimeshift:
        // Tempo, meter, key and marker entries do not live in clips, so timeshift moves them here,
        // ahead of the walk. The shifted flag makes the run count as a change even when no event
        // is taken.
        if (criteria.IncludeTempo) {
            FSequencer.TempoList().ShiftEventsInRange(rangeStart, rangeEnd, value, &FSequencer, nullptr);
            FSequencer.TempoList().Changed();
            shifted = true;
        }
        if (criteria.IncludeMeterKey) {
            FSequencer.MeterKeys()->ShiftMeterKeys(rangeStart, rangeEnd, value, &FSequencer, nullptr);
            FSequencer.MeterKeys()->Changed();
            shifted = true;
        }
        if (criteria.IncludeMarkers) {
            ShiftMarkerTimes(rangeStart, rangeEnd, value, FSequencer.Markers());
            FSequencer.Markers().Changed();
            shifted = true;
        }
        pass = AnyEventKindIncluded(criteria);
        break;
    case kEditRandomize:
        WorkCriteria = criteria;
        if (!ExecuteEventLimiter(kLimiterDrawMode, WorkCriteria, &FSequencer)) return false;
        inKey = WorkCriteria.RandomizeToKey != 0;
        break;
    case kEditQuantize:
        RebuildGrooveCells(rangeStart, rangeEnd);
        break;
    case kEditInterpolate:
        WorkCriteria = criteria;
        if (!ExecuteEventLimiter(kLimiterTargetMode, WorkCriteria, &FSequencer)) return false;
        break;
    default:
        break;
    }
    if (!pass) return shifted;

    const EditParams& p = FSequencer.EditParams;
    const int32_t a = EditParamInt(p, edit_param::kVelocityA), b = EditParamInt(p, edit_param::kVelocityB);
    const bool velocityRandom = ParamByte(p, edit_param::kVelocityRandom) != 0;
    const bool velocityPercent = ParamByte(p, edit_param::kVelocityPercent) != 0;
    const bool scaleLengths = ParamByte(p, edit_param::kScaleLengths) != 0;
    const bool scalePositions = ParamByte(p, edit_param::kScalePositions) != 0;
    const int32_t maxTick = FSequencer.MaxTick();
    const int64_t span = int64_t(rangeEnd) - rangeStart;

    bool treated = false;
    FGaveUp = false;
    const bool complete = ForEachTakenEvent(
        rangeStart, rangeEnd, &criteria, [&](TEventRecord& e, TTrackClip& clip, TSequencerTrack& track) {
            // Marked at once, so that a second selected clip showing the same pattern does not get
            // the event edited twice.
            e.Processed = 1;
            track.EditMark = 1;
            track.EventsChanged = 1;
            treated = true;
            const int32_t t = clip.Position() + e.Time;
            switch (operation) {
            case kEditScaleVelocities: {
                if (!IsNote(e)) break;
                // How far the event lies into the range, in percent. A ramp from a = 20 to b = 100
                // gives 60 halfway; in percent mode a velocity of 50 there becomes 30.
                const float pos = span > 0 ? 100.0f / float(span) * float(t - rangeStart) : 0.0f;
                int32_t v;
                // Random wins when both the random and the percent setting are on.
                if (velocityRandom)
                    v = RandomInRange(std::min(a, b), std::max(a, b));
                else if (velocityPercent)
                    v = a < b   ? RoundF((pos * float(b - a) / 100.0f + float(a)) * float(e.Data2) / 100.0f)
                        : a > b ? RoundF((float(a) - float(a - b) / 100.0f * pos) * float(e.Data2) / 100.0f)
                                : RoundF(float(e.Data2) * float(a) / 100.0f);
                else
                    v = a < b   ? RoundF(pos * float(b - a) / 100.0f) + a
                        : a > b ? a - RoundF(float(a - b) / 100.0f * pos)
                                : a;
                e.Data2 = std::min(v, 127);
                break;
            }
            case kEditFixedLengths:
                if (IsNote(e)) e.Duration = value;
                break;
            case kEditScaleLengths:
                if (!IsNote(e)) break;
                if (scaleLengths) e.Duration = RoundF(float(e.Duration) * float(value) / 100.0f);
                // Positions scale around the range start in song ticks, then go back to clip time.
                // With the range at 1000, the clip at 960 and the event at 240, t is 1200; 50
                // percent gives 1100, stored as 140.
                if (scalePositions)
                    e.Time = rangeStart + RoundF(float(t - rangeStart) * float(value) / 100.0f) - clip.Position();
                break;
            case kEditTimeshift: {
                const int64_t moved = int64_t(e.Time) + value;
                // An event whose shifted time would fall below 0 or reach maxTick stays where it
                // is, rather than being held at the edge.
                if (moved >= 0 && moved < maxTick) e.Time = int32_t(moved);
                break;
            }
            case kEditTranspose: {
                if (!IsNote(e)) break;
                // In key, ScaleStepOffset turns value into an offset for the key at this tick;
                // otherwise value is added as it is. A result outside the pitch bounds leaves the
                // note alone.
                const int32_t s = inKey ? ScaleStepOffset(KeyAt(t), value, e.Data1) : value;
                const int64_t pitch = int64_t(e.Data1) + s;
                if (pitch >= kLowestPitch && pitch <= kHighestPitch) e.Data1 = int32_t(pitch);
                break;
            }
            case kEditRandomize:
                if (!RandomizeEvent(e, t, inKey)) {
                    FGaveUp = true;
                    return false;
                }
                break;
            case kEditQuantize:
                QuantizeEvent(e, clip.Position());
                break;
            case kEditInterpolate:
                InterpolateEvent(e);
                break;
            case kEditForceToKey:
                if (IsNote(e)) e.Data1 = SnapUpToKey(KeyAt(t), e.Data1);
                break;
            case kEditShiftX: {
                const int64_t s = rangeStart, en = rangeEnd, v = value;
                int64_t time = e.Time;
                // Rotates events within the range. For a range of 0 to 1920 and a clip at 0, v =
                // 480 takes tick 1500 past the end and back in at 60, while v = -480 takes tick
                // 100 to 1540.
                if (v >= 0)
                    time += t < en - v ? v : v - (en - s);
                else if (t < s - v)
                    time = std::max<int64_t>(time + (en - s) + v, 0);
                else
                    time += v;
                e.Time = int32_t(std::clamp<int64_t>(time, 0, maxTick));
                break;
            }
            default:
                break;
            }
            return true;
        });
    // A stopped walk reports no change even though earlier events may have been altered;
    // RunEventTool puts them back when FGaveUp is set.
    if (!complete) return false;
    return treated || shifted;
}

// Wraps one run in an edit and a single undo step. The step is opened before anything changes, and
// EndUndo follows EndEdit so that the after image shows the finished song. A run that changed
// nothing drops the step and leaves no undo entry.
bool EditTools::RunEventTool(const std::string& caption, int16_t undoKind, bool inKey, LimiterCriteria& criteria,
                             int32_t value, int32_t operation)
{
    if (!FMaster.BeginEdit()) return false;
    SyncEditTarget();
    auto step = FMaster.BeginUndo(caption, undoKind);
    ClearMarks();
    const bool changed = ApplyEventEdit(FSequencer.LoopStart, FSequencer.LoopEnd, inKey, criteria, value, operation);
    // A randomize that gave up promised to cancel its changes: the song goes back to its image.
    if (FGaveUp && step) FMaster.ApplyUndoImage(*step, true);
    FGaveUp = false;
    if (!changed) step.reset();
    FMaster.EndEdit();
    if (step) FMaster.EndUndo(std::move(step));
    return changed;
}

void EditTools::ClearMarks()
{
    TSequencerTracks& tracks = FSequencer.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        tracks.GetTrack(i)->Clips.ClearClipMarks();
}

bool EditTools::RunCriteriaDialog(int32_t tool, LimiterCriteria& criteria)
{
    return ExecuteEventLimiter(tool, criteria, &FSequencer);
}

// Shared ending of the tools with a parameter dialog. limitOffset is the position of the
// EditParams byte that says whether to ask the event limiter too; with 0 there, the criteria stay
// as InitLimiterCriteria set them for the tool.
bool EditTools::RunWithParams(int32_t operation, int32_t tool, const char* caption, int16_t undoKind,
                              size_t limitOffset, int32_t value, bool inKey)
{
    InitLimiterCriteria(tool, Criteria);
    if (FSequencer.EditParams[limitOffset] != 0 && !RunCriteriaDialog(tool, Criteria)) return false;
    return RunEventTool(caption, undoKind, inKey, Criteria, value, operation);
}

namespace {
bool AskParams(int32_t operation, EditParams& params) { return Launch(EditDialogs().ToolParams, operation, params); }
} // namespace

bool EditTools::ScaleVelocities()
{
    if (!HasTracks() || !AskParams(kEditScaleVelocities, FSequencer.EditParams)) return false;
    return RunWithParams(kEditScaleVelocities, kToolVelocities, "Scale Velocities", 18, edit_param::kVelocityLimit, 0,
                         false);
}

bool EditTools::SetFixedNoteLengths()
{
    if (!HasTracks() || !AskParams(kEditFixedLengths, FSequencer.EditParams)) return false;
    // The length is read after the dialog has written it to EditParams; reading it before
    // AskParams would give the value from before the dialog.
    return RunWithParams(kEditFixedLengths, kToolFixedLengths, "Set Fixed Note Lengths", 21, edit_param::kFixedLimit,
                         EditParamInt(FSequencer.EditParams, edit_param::kFixedLength), false);
}

bool EditTools::ScaleLengths()
{
    if (!HasTracks() || !AskParams(kEditScaleLengths, FSequencer.EditParams)) return false;
    return RunWithParams(kEditScaleLengths, kToolScaleLengths, "Scale Length's By Percentages", 22,
                         edit_param::kScaleLimit, EditParamInt(FSequencer.EditParams, edit_param::kScalePercent),
                         false);
}

bool EditTools::Timeshift()
{
    if (!HasTracks() || !AskParams(kEditTimeshift, FSequencer.EditParams)) return false;
    return RunWithParams(kEditTimeshift, kToolTimeshift, "Timeshift", 20, edit_param::kShiftLimit,
                         EditParamInt(FSequencer.EditParams, edit_param::kShiftTicks), false);
}

bool EditTools::Transpose()
{
    if (!HasTracks() || !AskParams(kEditTranspose, FSequencer.EditParams)) return false;
    return RunWithParams(kEditTranspose, kToolTranspose, "Transpose", 19, edit_param::kTransposeLimit,
                         EditParamInt(FSequencer.EditParams, edit_param::kTransposeSteps),
                         FSequencer.EditParams[edit_param::kTransposeInKey] != 0);
}

// Uses two limiter dialogs: the one here picks the events, and a second, opened in ApplyEventEdit,
// gives the ranges to draw from. RandomizeToKey from the second replaces the false passed here for
// inKey.
bool EditTools::RandomizeEvents()
{
    if (!HasTracks()) return false;
    InitLimiterCriteria(kToolRandomize, Criteria);
    ExcludeAllButNotes(Criteria);
    if (!RunCriteriaDialog(kToolRandomize, Criteria)) return false;
    return RunEventTool("Randomize Events", 23, false, Criteria, 0, kEditRandomize);
}

bool EditTools::Quantize()
{
    std::array<uint8_t, 30> block{};
    QuantizeToBlock(FSequencer.QuantizeSettings, block);
    if (!ExecuteQuantizeDialog(FSequencer.TicksPerQuarter(), block)) return false;
    // The accepted settings go back to the sequencer, where ApplyEventEdit reads them; they stay
    // there even if the limiter dialog is then cancelled.
    QuantizeFromBlock(block, FSequencer.QuantizeSettings);
    InitLimiterCriteria(kToolQuantize, Criteria);
    if (FSequencer.QuantizeSettings.UseLimiter && !RunCriteriaDialog(kToolQuantize, Criteria)) return false;
    return RunEventTool("Quantize", 24, false, Criteria, 0, kEditQuantize);
}

// The dialog here gives the source ranges, and the one inside ApplyEventEdit gives the targets.
// Cancelling the second drops the undo step, and a null step then serves as the answer that
// nothing changed.
bool EditTools::Interpolate()
{
    if (!HasTracks()) return false;
    SyncEditTarget();
    InitLimiterCriteria(kToolRandomize, Criteria);
    if (!RunCriteriaDialog(kToolRandomize, Criteria)) return false;
    if (!FMaster.BeginEdit()) return false;
    auto step = FMaster.BeginUndo("Interpolate", 26);
    ClearMarks();
    if (!ApplyEventEdit(FSequencer.LoopStart, FSequencer.LoopEnd, false, Criteria, 0, kEditInterpolate)) step.reset();
    FMaster.EndEdit();
    const bool changed = step != nullptr;
    if (step) FMaster.EndUndo(std::move(step));
    return changed;
}

bool EditTools::ForceToKey()
{
    if (!HasTracks()) return false;
    InitLimiterCriteria(kToolForceToKey, Criteria);
    // Selected events in the edited clip already narrow the tool, so the question is skipped for
    // them.
    if (!EditTargetHasSelection()) {
        const TModalResult answer = ShowMessageDialog("Use event limiter?", mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel) return false;
        // The tool goes on whatever the criteria dialog answers.
        if (answer == mrYes) RunCriteriaDialog(kToolForceToKey, Criteria);
    }
    return RunEventTool("Force To Key", 30, false, Criteria, 0, kEditForceToKey);
}

// Takes its shift from the caller and opens no dialog; the timeshift tool's initial criteria
// apply. Unlike Timeshift, it leaves tempo, meter and markers where they are.
bool EditTools::ShiftX(int32_t ticks)
{
    if (!HasTracks()) return false;
    InitLimiterCriteria(kToolTimeshift, Criteria);
    return RunEventTool("ShiftX", 67, false, Criteria, ticks, kEditShiftX);
}

} // namespace song
