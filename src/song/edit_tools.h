#pragma once

// The sequencer's edit tools: one pass over the events of the selected clips (or of the
// selection a track editor shows) inside the loop range, narrowed by the event limiter's
// criteria, recorded as one undo step.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/limiter_criteria.h"
#include "song/sequencer.h"

class TPattern;
class TTrackClip;
class TTrackMaster;
struct TEventRecord;

namespace song {

// The edit operations of the pass.
enum EditOperation : int32_t {
    kEditScaleVelocities = 0,
    kEditFixedLengths = 1,
    kEditScaleLengths = 2,
    kEditTimeshift = 3,
    kEditTranspose = 4,
    kEditRandomize = 7,
    kEditQuantize = 8,
    kEditInterpolate = 11,
    kEditForceToKey = 12,
    kEditShiftX = 13,
};

// The octave modes of the MIDI delay, by number.
inline constexpr const char* kDelayOctaveModes[] = {"No Change",
                                                    "Up",
                                                    "Down",
                                                    "Random",
                                                    "Alternate Up",
                                                    "Alternate Down",
                                                    "Alternate Up 2",
                                                    "Alternate Down 2",
                                                    "Alternate Both 1",
                                                    "Alternate Both 2"};

// EditClipId while no track editor's clip is the target.
inline constexpr int32_t kNoEditClip = -1000;

// Byte offsets of the song edit parameters the tools read.
namespace edit_param {
inline constexpr size_t kVelocityA = 0, kVelocityB = 4, kVelocityLimit = 8, kVelocityPercent = 9, kVelocityRandom = 10;
inline constexpr size_t kFixedLength = 12, kFixedLimit = 16;
inline constexpr size_t kScalePercent = 20, kScaleLimit = 24, kScaleLengths = 25, kScalePositions = 26;
inline constexpr size_t kShiftTicks = 28, kShiftLimit = 32;
inline constexpr size_t kTransposeSteps = 36, kTransposeLimit = 40, kTransposeInKey = 41;
inline constexpr size_t kThinN = 56;
} // namespace edit_param

// A quantize cell of the groove: [Start, End).
struct GrooveCell {
    int32_t Start = 0;
    int32_t End = 0;
};

// The quantize dialog's 30 bytes and the sequencer's settings, both ways.
void QuantizeToBlock(const QuantizeParams& q, std::array<uint8_t, 30>& block);
void QuantizeFromBlock(const std::array<uint8_t, 30>& block, QuantizeParams& q);

class EditTools {
public:
    EditTools(TSequencer& sequencer, TTrackMaster& master);

    // The tools; true when the song changed and one undo step was recorded.
    bool ScaleVelocities();
    bool SetFixedNoteLengths();
    bool ScaleLengths();
    bool Timeshift();
    bool Transpose();
    bool RandomizeEvents();
    bool Quantize();
    bool Interpolate();
    bool ForceToKey();
    bool ShiftX(int32_t ticks);

    // The generators: they delete or add events in passes of their own.
    bool ThinControllerData();
    bool ThinEvents(int32_t n, const LimiterCriteria& criteria);
    bool Harmonize();
    bool HarmonizeNotes();
    bool MidiDelay();
    bool MidiDelayNotes(int32_t startLevel, int32_t endLevel, int32_t octaveMode, int32_t repeats, int32_t length);
    // The single-event commands on one clip (one clip undo step each).
    bool InsertProgramChange(int32_t time, TTrackClip* clip);
    bool InsertEvent(int32_t time, TTrackClip* clip);
    void EditEvent(TEventRecord* event, TTrackClip* clip);
    static bool AddProgramChangeEvent(int32_t time, int32_t bank, TTrackClip* clip, int32_t program);
    static bool AddEvent(int32_t time, int32_t kind, TTrackClip* clip, int32_t duration, int32_t data2, int32_t data1);
    static void ClampEventRecord(TEventRecord& event);
    // Main-window commands with nothing to do yet: each returns false.
    // Kept for its callers: an editing command no menu offers yet.
    bool RandomSequence() { return false; }
    // Kept for its callers: an editing command no menu offers yet.
    bool ControllersForNotes() { return false; }
    bool RhythmQuantize() { return false; }
    // Kept for its callers: an editing command no menu offers yet.
    bool FillBetweenTimes() { return false; }
    // Kept for its callers: an editing command no menu offers yet.
    bool RandomBetweenTimes() { return false; }

    bool HasTracks();
    void SyncEditTarget();
    TTrackClip* EditTargetClip() const;
    bool EditTargetHasSelection() const;
    bool RunEventTool(const std::string& caption, int16_t undoKind, bool inKey, LimiterCriteria& criteria,
                      int32_t value, int32_t operation);
    bool ApplyEventEdit(int32_t rangeStart, int32_t rangeEnd, bool inKey, LimiterCriteria& criteria, int32_t value,
                        int32_t operation);
    bool PassesEventCriteria(const TEventRecord& event, const LimiterCriteria* criteria);
    static bool EventInScope(bool editTarget, int32_t editClipId, const TEventRecord& event, const TTrackClip& clip);
    bool EventInScope(const TEventRecord& event, const TTrackClip& clip) const
    {
        return EventInScope(EditTarget, EditClipId, event, clip);
    }
    // The visit of every event taken: the events of the selected clips with a pattern, in
    // the range, unmarked, in scope and passing the criteria (without criteria: no test). The visitor returns false to
    // end the walk early; the walk then returns false too.
    using EventVisitor = std::function<bool(TEventRecord& event, TTrackClip& clip, TSequencerTrack& track)>;
    bool ForEachTakenEvent(int32_t rangeStart, int32_t rangeEnd, const LimiterCriteria* criteria,
                           const EventVisitor& visit);
    // Every selected clip's pattern inside its update, which ends with the notes re-sorted.
    using PatternVisitor = std::function<bool(TPattern& pattern, TTrackClip& clip, TSequencerTrack& track)>;
    bool ForEachSelectedPattern(const PatternVisitor& visit);

    // The one random source of the tools (randomize, random delays).
    void SetSeed(uint32_t seed) { FRandom.seed(seed); }
    int32_t RandomInRange(int32_t a, int32_t b);

    bool EditTarget = false;
    int32_t EditClipId = kNoEditClip;
    // The stored criteria and the working copy the randomize and interpolate passes edit.
    LimiterCriteria Criteria{};
    LimiterCriteria WorkCriteria{};
    std::vector<GrooveCell> GrooveCells;

    // Whether the active window is a track editor, and its clip's id (kNoEditClip when it
    // has none).
    std::function<bool(int32_t& clipId)> OnActiveTrackEditor;

private:
    bool RunWithParams(int32_t operation, int32_t tool, const char* caption, int16_t undoKind, size_t limitOffset,
                       int32_t value, bool inKey);
    bool RunCriteriaDialog(int32_t tool, LimiterCriteria& criteria);
    void RebuildGrooveCells(int32_t rangeStart, int32_t rangeEnd);
    bool QuantizeEvent(TEventRecord& e, int32_t clipPosition);
    bool RandomizeEvent(TEventRecord& e, int32_t t, bool inKey);
    void InterpolateEvent(TEventRecord& e);
    void ClearMarks();
    // The octave change of a delay repeat (1-based) by the dialog's mode.
    int32_t DelayOctaveShift(int32_t mode, int32_t repeat);
    int32_t KeyAt(int32_t tick);

    TSequencer& FSequencer;
    TTrackMaster& FMaster;
    std::minstd_rand FRandom{1};
    // Set when a randomize pass hit one of its limits.
    bool FGaveUp = false;
};

} // namespace song
