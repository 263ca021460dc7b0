#pragma once

// The song's track master: owner of the patterns, the frozen tracks and the clip selection,
// the block dispatch of the play-back, the TMst chunk with the tree, and the song edits with
// their undo. The arrangement window holds a reference to it and keeps its own view state.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/undo_manager.h"
#include "song/clip_master.h"
#include "song/event_record.h"
#include "song/groove.h"
#include "song/offline_tracks.h"
#include "song/pattern.h"
#include "song/track_clip.h"

class TSequencer;
class TSequencerTrack;
class TTrackFolder;
class TTrackObject;

namespace song {

// Post-back code of the deferred repaint request.
inline constexpr int32_t kRepaintRequest = 12210;
inline constexpr int32_t kTMstVersion = 7;

// The arrangement's view settings that the TMst chunk stores.
struct ArrangementSettings {
    int32_t SelectionSnap = -1;
    int32_t ClipEdgeSnap = -12;
    uint8_t SelectionMode = 1;
    uint8_t ShowTrackControls = 1;
    int32_t HorzZoom = 256;
    int32_t VertZoom = 200;
    int32_t ScrollTick = 0;
    int32_t ScrollY = 0;
    uint8_t ClipEdgeAdjust = 0;
    uint8_t AutoSelectClips = 1;
    int32_t CurrentTrackId = 0;
};

// Undo kinds with images of their own.
inline constexpr int16_t kUndoTempo = 6;
inline constexpr int16_t kUndoPaste = 7;
inline constexpr int16_t kUndoAllClips = 34;
inline constexpr int16_t kUndoSysXBanks = 46;
inline constexpr int16_t kUndoLoadClip = 48;
inline constexpr int16_t kUndoAddWaves = 57;
inline constexpr int16_t kUndoChangeTpqn = 53;
inline constexpr int16_t kUndoInsertSysX = 60;
bool IsOneClipKind(int16_t kind);

} // namespace song

class TTrackMaster : public song::ClipMaster {
public:
    static constexpr int32_t kMasterHeight = 42;

    explicit TTrackMaster(TSequencer& sequencer);
    ~TTrackMaster() override;
    TTrackMaster(const TTrackMaster&) = delete;
    TTrackMaster& operator=(const TTrackMaster&) = delete;

    // What clips and frozen tracks ask of the master.
    TPatternList& Patterns() override { return FPatterns; }
    TTrackClips* SelectedClips() override { return &FSelectedClips; }
    TOfflineTracks* OfflineTracks() override { return &FOfflineTracks; }
    int32_t SnapTick(int32_t tick, int32_t snap) override;
    int32_t RackSampleRate() const override;
    bool CheckStoppedEditAllowed() override;
    void MarkEdited() override;
    // The pool's images restore the clips' audio patterns, so they carry the whole tree.
    void WriteUndoImage(TStream& s) override { SaveToStream(s); }
    void AddUndoStep(const std::string& caption, int16_t kind, std::unique_ptr<TMemoryStream> before,
                     std::unique_ptr<TMemoryStream> after) override;
    // The clip dialogs of the arrangement's commands: properties, and the wave editor's
    // selection placed as a clip.
    bool EditClipProperties(TTrackClip& clip) override;
    bool EditClip(const std::function<void()>& Change) override;
    // A clip that goes is no longer a command's target.
    void ForgetClip(TTrackClip& clip) override;
    void InsertAudioClip(TSeqWave& wave) override;
    // The clip's event list window, through the song's hooks.
    bool ShowClipEventList(TTrackClip& clip) override;
    void CloseClipEventWindow(TTrackClip& clip) override;

    // Play-back of one block; the clock's block routine calls it after moving the positions.
    void PlayBlock();
    // Every key still held by a playing clip gets its note-off, as at the clip's end; the
    // clips play on from where they are.
    void ReleaseHeldNotes();
    // The groove's random drift starts over, so that a render repeats exactly.
    void ReseedGroove();
    int32_t GetAudibleEnd() const;

    int64_t LoadFromStream(TStream& s);
    int64_t SaveToStream(TStream& s);
    int64_t LoadUndoImage(TStream& s);
    int64_t SaveUndoImage(TStream& s);
    void ClearTrackObject();
    void ProcessChanges();
    void ResetAtPosition();
    // GUI thread: tells each audio clip where play jumps back to in its wave (the loop's start, or
    // the clip's own start), so that its frames are at hand.
    void CueClips();
    // GUI thread, after a locate or before play starts: the clips sounding at the play position
    // read ahead from there while the clock holds still, up to timeoutMs. False when one ran out.
    bool PrimeClips(int32_t timeoutMs = 500);
    void NumberTracks(int32_t& counter);

    TSequencerTrack* InsertTrack(TTrackObject* node);
    TTrackFolder* InsertFolder(TTrackObject* node);
    TSequencerTrack* DuplicateTrack(TSequencerTrack& track, bool withContent);
    void DeleteTrack(TTrackObject* track);
    void ListFolders(std::vector<std::string>& list);
    TTrackFolder* FindFolderByNumber(int32_t number);
    void ChangeResolution(int32_t oldTpqn, int32_t newTpqn);
    void CollectSelectedClips(TTrackClips& list);
    void LoopToClips();
    void SetLoopRange(int32_t a, int32_t b);
    int32_t GetLoopStart() const;
    int32_t GetLoopEnd() const;
    // Nestable; the outermost end asks for one deferred repaint.
    void BeginRefreshLock() { ++RefreshLockCount; }
    void EndRefreshLock();
    TSequencerTrack* GetCurrentTrack() const;
    bool CheckRecordOptions();
    void PurgeOfflineTracks();
    void UnfreezeTrack();
    void UnfreezeAllTracks();

    void SetDrawNoteLength(int32_t value);
    void SetDrawNoteVelocity(int32_t value);
    void SetAutoSelectClips(bool value);
    void SetClipEdgeAdjust(bool value);
    void SetShowTrackControls(bool value);
    void SetAdjustDrawNoteLength(bool value);
    void SetAdjustDrawNoteLengthToSnap(bool value);
    void SetSnapPosToBeats(bool value);
    // Test seam: sets the take number that names recorded takes.
    void SetTakeCounter(int32_t value) { TakeCounter = value; }

    // Song edits: the bracket around every change from the GUI and its undo records.
    bool BeginEdit();
    bool EndEdit();
    std::unique_ptr<TundoRedo> BeginUndo(const std::string& caption, int16_t kind, bool memory = false);
    void EndUndo(std::unique_ptr<TundoRedo> step);
    std::unique_ptr<TundoRedo> BeginClipUndo(const std::string& caption, int16_t kind, TTrackClip* clip);
    void EndClipUndo(std::unique_ptr<TundoRedo> step, TTrackClip* clip);
    // Undo (true) applies the before image, redo the after image.
    void ApplyUndoImage(TundoRedo& step, bool undo);
    bool UndoStep();
    bool RedoStep();
    bool ChangeTicksPerQuarter();
    bool InsertSysXEvent(int32_t tick, TTrackClip& clip);
    void RemapControllers();
    void SetTrackPlayCursors(int32_t tick);

    TSequencer& Sequencer() const { return FSequencer; }
    TUndoManager& UndoManager() { return FUndo; }
    song::GrooveSettings& Groove() { return FGroove; }
    // The master card's groove parameters, already shaped by the card (signed powers taken);
    // a table index outside 0..20 is ignored.
    void SetGrooveMode(int32_t mode) { FGroove.GrvMode = mode; }
    void SetGrooveOffset(int32_t offset) { FGroove.GrvOffs = offset; }
    void SetBeatAmount(float value) { FGroove.GrvBeat = value; }
    void SetHalfBarScale(float value) { FGroove.GrvHalfBar = value; }
    void SetBarScale(float value) { FGroove.GrvBar = value; }
    void SetGrooveRandom(float value) { FGroove.GrvRand = value; }
    void SetGrooveValue(int32_t index, float value)
    {
        if (index >= 0 && index < song::kGrooveTableSize) FGroove.G[size_t(index)] = value;
    }

    int32_t BlockCounter = 0;
    int32_t LinkToClipId = -1;
    bool UndoMode = false;
    bool ClearSongLists = true;
    int32_t RefreshLockCount = 0;
    int32_t TakeCounter = 0;
    std::string AudioFolder;
    // In the user's data folder; empty while there is none.
    std::string ClipLibraryFolder;
    std::string ClipboardFile;
    std::string DeleteScratchFile;
    int32_t DrawNoteLength;
    int32_t DrawNoteVelocity = 100;
    bool AdjustDrawNoteLength = true;
    bool AdjustDrawNoteLengthToSnap = true;
    bool SnapPosToBeats = false;
    song::ArrangementSettings View;
    TSequencerTrack* TargetTrack = nullptr;
    TTrackClip* TargetClip = nullptr;
    int16_t EditNesting = 0;
    int32_t PlayEnd = 0;
    int32_t MidiEnd = 0;

    // Seams of the dialogs: the record options (folder text, whether the rack has a sound
    // input; false on cancel), the resolution chooser, the SysEx bank chooser and the time
    // dialog (false on cancel), and the begin-edit event.
    std::function<bool(std::string& folder, bool hasSoundInput)> OnRecordOptions;
    std::function<bool(int32_t current, int32_t& chosen)> OnChooseTpqn;
    std::function<int32_t()> OnChooseSysXBank;
    std::function<bool(int32_t& tick)> OnChooseSysXTime;
    std::function<void()> OnBeginEdit;
    // Repaints requested while no arrangement is attached are only counted.
    int32_t RepaintRequests = 0;

private:
    void PlayTrackBlock(TSequencerTrack& track);
    void ReleaseClipNotes(TSequencerTrack& track, TTrackClip& clip);
    void JoinDueClips(TSequencerTrack& track, double windowEnd, double adjust, bool synth);
    void PlayFrozen(TSequencerTrack& track, bool audible);
    void PlayClipAudio(TSequencerTrack& track, TTrackClip& clip);
    // The sample of the clip's wave that plays at the tick.
    static int64_t ClipSampleAt(const TTrackClip& clip, int32_t tick);
    void Send(TSequencerTrack& track, const TEventRecord& e);
    void RequestRepaint();
    bool StepHistory(bool undo);
    void HandlePostBack(const struct PostBackRequest& request);
    void WriteImage(TStream& s, int16_t kind, TTrackClip* clip);
    void ReadImage(TStream& s, int16_t kind, bool undo);
    void WriteClipImage(TStream& s, TTrackClip& clip);
    void ReadClipImage(TStream& s);
    void ReadTree(TStream& s);
    void ReadPoolImage(TStream& s, int16_t kind, bool undo);

    TSequencer& FSequencer;
    TPatternList FPatterns;
    TOfflineTracks FOfflineTracks;
    TTrackClips FSelectedClips;
    TEventRecord ScratchEvent;
    song::GrooveSettings FGroove;
    std::minstd_rand FRandom;
    std::uniform_real_distribution<float> FUniform{0.0f, 1.0f};
    TUndoManager FUndo;
};

namespace song {
// The display name of the master's row.
inline constexpr const char* kMasterTrackName = "Master Track";
inline constexpr int16_t kUndoInsertAudioClip = 59;

// The pool entry's selection as a clip on a chosen track, one undo step; with "advance", the
// play position moves past it. False when refused or cancelled.
bool InsertAudioClip(TTrackMaster& master, TSeqWave& wave);
} // namespace song
