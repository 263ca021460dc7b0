#pragma once

// What the arrangement's dialogs decide without a window: chop, MIDI delay and event, the clip
// dialogs (new clip, properties, link), paste, delete, cut/copy and align selection. Each keeps
// the settings the dialog remembers in the settings file under its own section.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "song/arrangement_choices.h"
#include "song/clip_operations.h"
#include "song/edit_dialogs.h"

class TSeqWaves;
class TTrackClip;
class TTrackMaster;

namespace tools {

// ---- MIDI delay ----

inline constexpr const char* kMidiDelaySection = "MIDIDelayCmd";
inline constexpr int32_t kMaxDelayLength = 16000, kMaxDelayEvents = 1000, kBeatFactors = 16;

struct MidiDelayFields {
    std::string StartLevel = "100";
    std::string EndLevel = "0";
    int32_t Length = 0;
    int32_t MaxEvents = 8;
    int32_t OctaveMode = 0;
};
// Three quarters of a quarter note, rounded.
int32_t DefaultDelayLength(int32_t tpqn);
// n sixteenth notes, rounded.
int32_t BeatFactorLength(int32_t n, int32_t tpqn);
MidiDelayFields DefaultMidiDelay(int32_t tpqn);
MidiDelayFields LoadMidiDelay(int32_t tpqn);
// Writes the five settings (the levels as numbers) and gives the operation's answer.
song::MidiDelayChoice StoreMidiDelay(const MidiDelayFields& fields);

// ---- event ----

inline constexpr const char* kEventSection = "XEVENTDLG";
struct EventKindRow {
    const char* Caption;
    int32_t Kind;
};
extern const std::array<EventKindRow, 8> kEventKinds;
// The row of a kind; -1 for a kind not in the list.
int32_t EventKindIndex(int32_t kind);

struct EventLabels {
    const char* Value;
    const char* Velocity;
    bool ValueShown;
    bool DurationShown;
};
EventLabels EventLabelsOf(int32_t kind);

struct EventFields {
    int32_t KindIndex = 0;
    std::string Value = "0";
    std::string Velocity = "0";
    std::string Duration = "0";
};
EventFields LoadInsertEvent();
// Edit mode: the event's kind (a kind not in the list leaves the first row) and numbers.
EventFields EventFieldsOf(const song::EventChoice& choice);
// The answer from the fields; insert mode remembers them.
void StoreEvent(bool insert, const EventFields& fields, song::EventChoice& choice);

// ---- range dialogs: delete and cut/copy ----

enum class RangeDialog { Delete, CutCopy };
struct RangeBoxes {
    bool Events = false;
    bool ClipSections = false;
    bool Limited = false;
    bool EmptySpace = false;
    bool Other = false;
};
enum class RangeBox { Events, ClipSections, Limited, EmptySpace, Other };

RangeBoxes LoadRangeBoxes(RangeDialog dialog);
void StoreRangeBoxes(RangeDialog dialog, const RangeBoxes& boxes);
// The rules after a click on a box (its new state already set).
void RangeBoxClicked(RangeDialog dialog, RangeBox box, RangeBoxes& boxes);
// The extra box is shown exactly while the empty-space box is checked.
inline bool OtherBoxShown(const RangeBoxes& boxes) { return boxes.EmptySpace; }
song::RangeDialogChoice RangeAnswer(const RangeBoxes& boxes, int32_t from, int32_t to, int32_t command);

// ---- paste ----

inline constexpr const char* kPasteSection = "SEQPASTEDLG";
struct PasteFields {
    std::string Repetitions = "1";
    int32_t Type = 0; // 0 snap to nearest, 1 fixed spacing, 2 nearest bar, 3 with offset
    int32_t Snap = 0;
    int32_t Fixed = 0;
    bool Logical = true;
    bool LogicalToNext = false;
    bool Overwrite = false;
    bool Limited = false;
    bool Unlink = false;
    bool OneTrack = false;
    bool RemoveOffsets = false;
};
PasteFields LoadPaste(int32_t tpqn, int32_t clipLength);
// The 1-based track preselected: the clipboard's when within the tracks, else the current one.
int32_t PasteStartTrack(int32_t clipTrack, int32_t currentTrackId, int32_t trackCount);
std::string PasteOriginalText(int32_t clipLength, int32_t tpqn);
int32_t PasteSpacingType(const PasteFields& f);
int32_t PasteSpacingValue(const PasteFields& f);
struct PasteVisibility {
    bool LogicalToNext;
    bool SpacingGroup;
    bool SnapEdit;
    bool FixedEdit;
};
PasteVisibility PasteVisible(const PasteFields& f);
// Empty when Ok may close; else the message that keeps the dialog open.
std::string PasteCheck(const PasteFields& f);
// Writes the settings and fills the answer's paste part.
void StorePaste(const PasteFields& f, song::PasteDialogChoice& choice);
inline constexpr const char* kPasteSpacingHelp =
    "Controls the time difference between pasted repetitions of the clipboard. You will seldom use the original "
    "spacing because this is often not lined up to bars. Example: Fixed spacing for 4 repetitions lining up every "
    "four bars is the (TPQN*4)*4. Experiment and use undo/redo if it is not right.";

// ---- align selection ----

song::AlignChoice LoadAlign();
void StoreAlign(const song::AlignChoice& choice);

// ---- clip dialogs ----

// The pool's files by name without folder ("Untitled" when empty), with their ids.
struct PoolRow {
    std::string Name;
    int32_t Id;
};
std::vector<PoolRow> PoolRows(const TSeqWaves* pool);
inline constexpr const char* kNoAudioFilesText =
    "Cannot make audio clip with no audio files. First import or record audio files into the song.";
// The new clip's audio id: the chosen row's id while the box is checked, else -1.
int32_t NewClipAudioId(const std::vector<PoolRow>& rows, bool audio, int32_t row);

struct ClipFields {
    std::string Caption;
    int32_t Position = 0;
    std::string StartOffset;
    std::string Duration;
    bool OwnColors = false;
    uint32_t Background = 0, Events = 0, Text = 0, Audio = 0, TextBack = 0;
    bool UseTextBack = false;
};
ClipFields LoadClipFields(const TTrackClip& clip);
// As a song edit of the clip's master, inside the clip's update; false, with nothing changed,
// for a clip without a pattern or while edits are refused.
bool ApplyClipFields(TTrackClip& clip, const ClipFields& fields);

song::LinkOptions LoadLinkOptions();
void StoreLinkOptions(const song::LinkOptions& options);
std::string LinkingToText(const TTrackClip& linkClip);

// "Snap To" (text) and "Advance Position" of the wave-section dialog.
struct InsertAudioClipFields {
    std::string Snap = "1";
    bool Advance = true;
};
InsertAudioClipFields LoadInsertAudioClip();
void StoreInsertAudioClip(const InsertAudioClipFields& fields, song::InsertAudioClipChoice& choice);
// The 1-based track preselected: the arrangement's current track id within the tracks.
int32_t InsertAudioClipTrack(int32_t currentTrackId, int32_t trackCount);

} // namespace tools
