#pragma once

// The arrangement's numbered commands: every menu item of the arrangement and of the clip
// editors that runs a command carries its code as tag. Commands act on the track master's
// TargetTrack and TargetClip, which the menus set; without the target a command needs it does
// nothing. Also the front ends of cut, copy, delete and paste with their dialogs, loading clip
// files and shifting the selection by a note value. GUI thread only.

#include <cstdint>
#include <string>

#include "foundation/application.h"
#include "song/edit_tools.h"

class TSeqWave;
class TTrackMaster;

namespace song {

class PlayClock;

enum ArrangementCommand : int32_t {
    kCmdInsertTrack = 1,
    kCmdInsertFolder = 2,
    kCmdDeleteTrack = 3,
    kCmdDuplicateTrack = 4,
    kCmdEditClip = 5,
    kCmdDeleteClip = 6,
    kCmdSplit = 7,
    kCmdSaveClip = 8,
    kCmdColors = 9,
    kCmdTrackControls = 10,
    kCmdNewClip = 11,
    kCmdClipProperties = 13,
    kCmdMarkers = 14,
    kCmdMeterKeys = 15,
    kCmdPluginEditor = 16,
    kCmdLoadClip = 17,
    kCmdMergeClips = 18,
    kCmdResetOffsets = 19,
    kCmdUnlinkClip = 20,
    kCmdClipEdgeAdjust = 21,
    kCmdEditAudio = 23,
    kCmdEnabled = 24,
    kCmdEventList = 25,
    kCmdAlignStartAndEnd = 26,
    kCmdAlignStart = 27,
    kCmdAlignEnd = 28,
    kCmdAlignBarsBeats = 29,
    kCmdRemoveOffsets = 30,
    kCmdSafeLoop = 31,
    kCmdLink = 32,
    kCmdTranspose = 33,
    kCmdScaleVelocities = 34,
    kCmdQuantize = 35,
    kCmdRandomize = 36,
    kCmdLengthPercent = 37,
    kCmdLengthFixed = 38,
    kCmdInterpolate = 39,
    kCmdThinData = 40,
    kCmdForceToKey = 41,
    kCmdCut = 42,
    kCmdCopy = 43,
    kCmdPaste = 44,
    kCmdDelete = 45,
    kCmdSelectAll = 46,
    kCmdLinkToThisClip = 47,
    kCmdUnlinkClips = 48,
    kCmdFreeze = 49,
    kCmdUnfreeze = 50,
    kCmdUnfreezeAll = 51,
    kCmdDeleteClips = 52,
    kCmdSelectInComposer = 53,
    kCmdComposeNewGroove = 54,
    kCmdHarmonize = 55,
    kCmdComposePreviousGroove = 56,
    kCmdNoteDelay = 57,
    kCmdAutoChop = 58,
};

inline constexpr int32_t kMaxInsertTracks = 50;
inline constexpr int16_t kUndoDeleteClip = 36;
inline constexpr int16_t kUndoClipProperties = 37;
inline constexpr int16_t kUndoDuplicateTrack = 38;
inline constexpr int16_t kUndoDeleteTrack = 39;
inline constexpr int16_t kUndoInsertFolder = 40;
inline constexpr int16_t kUndoInsertTracks = 41;
inline constexpr int16_t kUndoResetOffsets = 51;
inline constexpr int16_t kUndoUnlinkClip = 52;

// The limiter tools whose criteria filter the range commands.
inline constexpr int32_t kToolNotesOnly = 4, kToolDeleteRange = 5, kToolCopyRange = 6;

class ArrangementCommands {
public:
    // Without a clock the freeze command does nothing.
    explicit ArrangementCommands(TTrackMaster& master, PlayClock* clock = nullptr);

    void ExecuteCommand(int32_t code);
    void CommandClick(const TMenuItemModel& item) { ExecuteCommand(item.Tag); }
    // A click handler for menu items that carry a command code.
    TMenuItemModel::TClick ClickHandler();

    // An empty name asks for one. False (with the reason) when nothing was loaded; the song
    // then has no new clip and no undo step.
    bool LoadClip(const std::string& fileName, int32_t tick);
    bool CutCopyDialog(bool cut);
    bool CopyLoopRange(int32_t mode, bool cut);
    bool DeleteDialog();
    bool DeleteLoopRange(int32_t mode);
    bool HasClipboard() const;
    bool PasteDialog();
    bool NewClipDialog();
    bool FreezeTracks();
    // The selected events move by a note value (tags 0..8) or a chosen length, wrapping in
    // the loop range.
    bool ShiftSelection(bool left, int32_t tag);

    EditTools& Tools() { return tools_; }
    TTrackMaster& Master() { return master_; }
    // Whether the clip composer's window is shown (its compose-again commands need it).
    bool ComposerVisible() const;

private:
    void TrackCommand(int32_t code);
    void ClipCommand(int32_t code);
    void ViewCommand(int32_t code);
    void EditCommand(int32_t code);
    void InsertTracks();
    bool DeleteRange(const struct RangeDialogChoice& choice, int32_t tool, const std::string& caption,
                     bool toClipboard);
    void OpenClipWindow(int32_t clipId);
    // Null groove: only shown (refused for audio clips); "" or "last": composed at once.
    void ComposeClip(TTrackClip& clip, const char* groove);

    TTrackMaster& master_;
    PlayClock* clock_;
    EditTools tools_;
};

} // namespace song
