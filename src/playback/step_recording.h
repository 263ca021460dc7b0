#pragma once

// Step recording: notes entered one at a time into the active track editor's clip while the
// song stands still, the computer keyboard's note handlers, and the small song utilities the
// main window and the editor views call.

#include <cstdint>
#include <functional>
#include <string>

class TSequencer;
class TTrackMaster;
class TTrackClip;
struct TEventRecord;

namespace song {

class EditTools;
class Transport;

// Section SEQ of the global settings.
struct StepRecordSettings {
    bool Enabled = false;
    bool UseDrawLength = false;
    int32_t AdjustLength = 100; // percent
    bool AutoStep = false;
    int32_t StepKey = 0;
    int32_t PrevKey = 0;
};
StepRecordSettings LoadStepRecordSettings();
void SaveStepRecordSettings(const StepRecordSettings& settings);

// The last step-recorded note for the track editor; kNoStepNote when none.
inline constexpr int32_t kNoStepNote = -1000;
struct LastStepNote {
    int32_t Key = kNoStepNote;
    int32_t Tick = kNoStepNote; // absolute
};
LastStepNote& LastStepRecorded();

class StepRecorder {
public:
    StepRecorder(TSequencer& sequencer, TTrackMaster& master, EditTools& tools);

    // One note into the clip at the play position; true when it was recorded.
    bool StepRecordKey(TTrackClip* clip, int32_t key, int32_t velocity);
    // A played note into the clip of the active track editor, the edit target.
    bool StepInsert(const TEventRecord& note);
    // Ticks of one step: a multiple of the snap grid, at least one grid step and 1.
    int32_t StepLength(int32_t ticks) const;
    // The computer keyboard's notes: played on the current track, recorded while recording,
    // and step-recorded into the active track editor's clip.
    void KeyboardNoteOn(int32_t key, int32_t velocity);
    void KeyboardNoteOff(int32_t key);

    StepRecordSettings Settings;
    // The transport that records a playing song's notes and moves the position; without one
    // the position is set on the sequencer.
    Transport* TransportLink = nullptr;

private:
    void MoveTo(int32_t tick);

    TSequencer& FSequencer;
    TTrackMaster& FMaster;
    EditTools& FTools;
};

// The decimal text of 0..16383 without formatting; other numbers are formatted.
std::string NumberText(int32_t value);

void SelectAll(TTrackMaster& master);
void SelectOnlyClip(TTrackMaster& master, TTrackClip& clip);
// Kept for its callers: re-reads whether one clip holds selected events.
void RefreshClipSelection(TTrackClip& clip, bool force);
void ExtendLoopToSelection(TTrackMaster& master, TTrackClip& clip);
// The meter and key in force at the tick, as the meter/key list formats them.
std::string MeterKeyText(TSequencer& sequencer, int32_t tick);
void SetBankSelectMethod(TSequencer& sequencer, int32_t method);

} // namespace song
