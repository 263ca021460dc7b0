#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/play_buffer.h"
#include "foundation/undo_manager.h"
#include "audiofiles/wave_file_stream.h"
#include "foundation/post_back.h"
#include "platform/geometry.h"

class TCanvas;
class TWaveFile;
namespace plat {
class NamedMutex;
}

// View messages a document sends to its views.
inline constexpr uint32_t kWaveMsgSelectionChanged = 1564;
inline constexpr uint32_t kWaveMsgChanged = 1565;
inline constexpr uint32_t kWaveMsgPosition = 1570;
// Post-back requests of a document: end of play, repaint its views.
inline constexpr int32_t kWaveRequestEndOfPlay = 12222;
inline constexpr int32_t kWaveRequestRepaint = 12223;

// Scales every document's play-back speed.
extern std::atomic<float> MasterSpeed;

class TKVEAudioRecorder;
class TQVDiskWaveFile;
struct TSoundEngineClient;

// A display attached to a document: it receives the view messages.
class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    virtual void DocumentMessage(TWaveFile& document, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};

// A document's live effect, hosted by the wave editor: the document frees it, keeps it over
// conversions (FEffectLock) and has it follow the engine's rate before play.
class IDocumentEffectHost {
public:
    virtual ~IDocumentEffectHost() = default;
    virtual void SyncRate() = 0;
    // The hosted card's deferred work; GUI thread.
    virtual void Idle() = 0;
};

// The document's editor window, made by the GUI through the editor factory.
class IWaveEditor {
public:
    virtual ~IWaveEditor() = default;
    virtual void Refresh() = 0;
    virtual void Show() = 0;
    // True when the window closed with OK.
    virtual bool ShowModal() = 0;
};

namespace files {

class TakeQueue;
struct LeftWork;

inline constexpr int32_t kEditorModeModal = 3;
inline constexpr int32_t kEditorModeWindow = 4;

// One level of the peak cache: per channel, Count pairs (min, max) over Step frames each.
struct PeakLevel {
    int32_t Step = 0;
    int64_t Count = 0;
    std::vector<float> Peaks1, Peaks2;
};
inline constexpr int kPeakCoarse = 0, kPeakMedium = 1, kPeakFine = 2;

// Paste modes.
inline constexpr uint8_t kPasteInsert = 0, kPasteReplace = 1, kPasteMix = 2;

// The block buffers of the sample operations: 8192 frames of stereo floats and their bytes.
inline constexpr int32_t kSampleBlockFrames = 8192;
struct SampleBuffers {
    std::vector<float> Floats = std::vector<float>(size_t(kSampleBlockFrames) * 2);
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(size_t(kSampleBlockFrames) * 2 * 4);
};

} // namespace files

// The editable audio document: a file of any readable format, edited in place or through a
// headerless work copy in the audio temp folder.
class TWaveFile {
public:
    // Loop modes of the play-back.
    static constexpr uint8_t kLoopNormal = 0, kLoopOnce = 1, kLoopLooped = 2, kLoopPingPong = 3, kLoopReverse = 4;

    TWaveFile();
    ~TWaveFile();
    TWaveFile(const TWaveFile&) = delete;
    TWaveFile& operator=(const TWaveFile&) = delete;

    // ---- files ----
    bool OpenFile(const std::string& name);
    void SetFilename(const std::string& value);
    const std::string& Filename() const { return FFilename; }
    // Test seam: the work copy's file, for the editing tests.
    const std::string& WorkFileName() const { return FWorkFileName; }
    void CloseFile();
    // An untitled wave file in the audio temp folder, opened and marked new; the options'
    // format for new files when none is given.
    bool NewFile(const TWaveFormatEx* format = nullptr);
    // Work an editor left unsaved, back in this document as unsaved edits: in the document of
    // its file when that is still there, else as a new sound. The left work goes once it is in.
    bool RestoreLeftWork(const files::LeftWork& left);

    // ---- stream ----
    void OpenStream(bool reopenInfo);
    void CloseStream();
    void FlushDirect(bool finish);
    bool ReplaceWorkFile(const std::string& newFile, const std::string& workFile);
    bool StreamOpen() const { return FStreamOpen; }
    // Bytes of audio data in the work file.
    int64_t WorkDataBytes();
    // The work stream's size in bytes at the last refresh after an edit (0 without one). An
    // operation of the document that no window reads yet (its tests reach it).
    int64_t FileBytes() const { return FFileBytes; }
    void UpdateFileBytes();

    // ---- saving ----
    bool Save();
    bool SaveAs();
    bool SaveToFile(const std::string& name);
    bool SaveModified();
    bool QuerySave();
    // Changes thrown away: a cache file built since the open goes with them, so the next open
    // builds the peaks of the file as it is on disk.
    void DiscardPeakCache();
    bool Revert();
    bool ConvertFormat(const TWaveFormatEx& format);
    std::string GetDefaultSavePath() const;
    bool ExportToFormat(int32_t forcedFormat);
    // A RIFF/WAVE copy of the frames [start, end) in the working format, header first.
    bool CopyToStream(TStream& stream, int64_t start, int64_t end);
    bool CopyToFile(const std::string& name, int64_t start, int64_t end);

    // ---- notification ----
    // After an edit: sizes, peaks and views follow the data, and a selection that now ends past
    // the last frame ends at it. PeaksFollow: the edit carried the peak cache along
    // (CarryPeaks), so it is not rebuilt.
    void RefreshAfterEdit(bool peaksFollow = false);
    void Changed(bool really, bool peaksFollow = false);
    void NotifyManager();
    void RefreshEditor();
    void AddView(IDocumentView& view);
    void RemoveView(IDocumentView& view);
    void NotifyViews(uint32_t message);
    void Repaint() { NotifyViews(kWaveMsgChanged); }

    // ---- update bracket and work-file lock ----
    void BeginUpdate();
    void EndUpdate(bool peaksValid);
    void InvalidatePeaks();
    void BuildPeakCache();
    void LockFile();
    void UnlockFile();
    bool FileBusy() const { return FBusyCount.load() > 0; }
    // Reads work-file bytes at a work-data offset without waiting: false and silence when the
    // file is busy or the bytes are not there. Any thread.
    bool ReadWorkNoWait(int64_t offset, void* buffer, int64_t count);
    // Runs read while holding the work file, without waiting: false when it is busy. Edits change
    // the stream, format and length only while they hold it. Any thread.
    template <typename Read> bool WithWorkFileNoWait(Read&& read)
    {
        if (FileBusy() || !FWorkMutex.try_lock()) return false;
        const std::lock_guard held(FWorkMutex, std::adopt_lock);
        return read();
    }

    // ---- editor window and requests ----
    void ShowEditor();
    bool EditModal();
    bool HasEditorWindow() const { return FEditor != nullptr; }
    void EditorClosed();
    void RequestClip();
    void HandlePostBack(const PostBackRequest& request);

    // ---- flags and setters ----
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    bool EverModified() const { return FEverModified; }
    void SetEverModified(bool value) { FEverModified = value; }
    bool IsNewFile() const { return FIsNewFile; }
    // The unsaved edit outlives this document as left work for the next start to offer back
    // (the session ends, or the document goes without being asked); false when it has no mark.
    bool KeepEditedWork();
    void SetIsNewFile(bool value) { FIsNewFile = value; }
    void SetOfflineBits(int32_t value) { FOfflineBits = value; }
    void SetForceDirect(bool value) { FForceDirect = value; }
    void SetPeakCacheEnabled(bool value) { FPeakCacheEnabled = value; }
    TAudioFileInfo& Info() { return *FInfo; }
    TUndoManager& Undo() { return *FUndo; }
    // Times the peak cache was rebuilt since creation.
    // Test seam: how often the peaks were rebuilt, for the cache tests.
    int32_t PeakBuildCount() const { return FPeakBuildCount; }

    // ---- sample access (each read and write holds the work-file lock) ----
    int64_t FrameCount() const { return FInfo->FrameCount; }
    int32_t Channels() const { return FInfo->WaveFormat.nChannels; }
    float GetSample(int64_t index);
    bool ReadFloats(float* floats, uint8_t* bytes, int64_t position, int32_t count);
    // count frames as two channels (mono doubled), 8 and 16 bits scaled by 1/128 and 1/32768;
    // silence past the end and for a closed or busy document. bytes holds count frames.
    bool ReadStereoFloats(float* floats, uint8_t* bytes, int64_t position, int32_t count);
    bool WriteFloats(const float* floats, uint8_t* bytes, int64_t position, int32_t count);

    // ---- sample operations on frames [start, end) ----
    bool ScaleAmplitude(int64_t start, int64_t end, float left, float right);
    bool Quantize(int64_t start, int64_t end, float left, float right);
    bool AddNoise(int64_t start, int64_t end, float left, float right);
    bool Invert(int64_t start, int64_t end);
    bool AdjustDC(int64_t start, int64_t end);
    bool Normalize(int64_t start, int64_t end);
    bool NormalizePartial(int64_t start, int64_t end, int32_t windowMs);
    bool Reverse(int64_t start, int64_t end);
    // loopEnd is the loop's last frame; smoothness squares the fade position that many times.
    bool XFadeLoop(int64_t loopStart, int64_t loopEnd, int32_t smoothness);
    bool TrimSilence(int64_t start, int64_t end, TundoRedo* undoStep);
    int64_t FindZeroCrossing(int64_t position, bool forward);

    // ---- peak cache ----
    void FreePeaks();
    void GetPeaks(int64_t position, int64_t count, uint8_t* buffer, float& min1, float& max1, float& min2, float& max2);
    std::string PeakFileName() const;
    const files::PeakLevel& Peaks(int level) const { return FPeakLevels[size_t(level)]; }
    void RecreateGraphicData();

    // ---- drawing ----
    void DrawWave(TCanvas& canvas, const KRect& rect, int64_t end, int64_t start, float scale, int32_t offset,
                  const KRect& clip);
    void SetDrawStyle(uint8_t style);
    void SetWaveWidth(uint8_t width);
    uint8_t DrawStyle() const { return FDrawStyle; }
    uint8_t WaveWidth() const { return FWaveWidth; }

    // ---- region editing ----
    bool DeleteRegion(int64_t start, int64_t end, bool adjustLoop);
    bool InsertGap(int64_t start, int64_t end, bool atStart);
    bool WriteZeroes(int64_t bytePos, int64_t byteCount);
    bool SilenceRegion(int64_t start, int64_t end);
    bool CopyToClipboard(int64_t start, int64_t end);
    // Asks for a wave file and copies the selection into it; false when cancelled.
    bool CopyToFileDialog();
    bool Cut(int64_t start, int64_t end);
    bool Crop(int64_t start, int64_t end);
    // "Crop To Selection": Crop under the command's name.
    bool CropSelection(int64_t start, int64_t end) { return Crop(start, end); }
    bool DeleteSelection(int64_t start, int64_t end, bool adjustLoop);
    bool PasteFile(int64_t position, uint8_t mode, const std::string& fileName, TundoRedo* undoStep, int64_t* outRange,
                   bool normalize);

    // ---- undo steps ----
    std::unique_ptr<TundoRedo> BeginUndo(const std::string& caption, int16_t kind);
    void AddUndo(std::unique_ptr<TundoRedo> step);
    void ReplayUndoStep(TundoRedo& step, bool undo);

    // ---- offline edit mode ----
    // bits 32 for a float copy, -1 for the options' bits.
    bool GoOffline(int32_t bits);
    std::string GetTitle() const;

    // ---- play-back (render routines on the audio thread, the rest on the GUI thread) ----
    void SetPlaying(bool value);
    bool Playing() const { return FPlaying.load(); }
    // Test seam: a paused play-back without a device.
    void SetPaused(bool value) { FPaused = value; }
    void TogglePause() { FPaused = !FPaused.load(); }
    bool Paused() const { return FPaused.load(); }
    void StartPlayback();
    void StopPlayback();
    double PlayPosition() const { return FPlayPos.load(); }
    void SetPlayPosition(double position);
    void SetSelStart(uint32_t frame);
    void SetSelEnd(uint32_t frame);
    void SetSelection(int64_t start, int64_t end);
    void SelectAll();
    void SelectionChanged();
    void SetFastForward(bool value) { FFastForward = value; }
    void SetRewind(bool value) { FRewind = value; }
    void SetLoopMode(uint8_t mode) { FLoopMode = mode; }
    uint8_t LoopMode() const { return FLoopMode.load(); }
    bool IsIdle() const { return !FPlaying.load() && !FRecording.load(); }
    void SetVolume(float value) { FVolume = value; }
    void SetSpeed(double value) { FSpeed = value; }
    void SetStep(double value) { FStep = value; }
    // Where paste and recording insert: the selection start or the play cursor.
    int64_t GetEditPosition() const;
    // Overwrites a block of interleaved stereo floats (values counts both channels).
    void RenderPlayback(float* block, int32_t values, int32_t engineRate);
    // Test seam: while the engine does not render the document, waits until the disk thread has
    // read ahead of the play position; false after timeoutMs.
    bool WaitForPlayStream(int32_t timeoutMs = 5000);
    // Kept for its callers: mixes the document's clip into a block that already holds sound.
    void RenderClipAdd(float* left, float* right, int32_t frames);
    void RenderClipReplace(float* left, float* right, int32_t frames);
    // The live effect: processes each rendered editor block in place; empty for none.
    std::function<void(float* block, int32_t values)> OnLiveEffect;
    // The live effect's host; freed (with OnLiveEffect) under the process-wide lock, so no
    // block is processed by a card being freed. Does nothing while FEffectLock > 0.
    void FreeEffectHost();
    std::unique_ptr<IDocumentEffectHost> FEffectHost;
    int32_t FEffectLock = 0;

    // ---- recording ----
    // The recorder works on this engine client; set before recording (null: no recording).
    void SetRecordClient(TSoundEngineClient* client);
    void SetRecording(bool value);
    bool Recording() const { return FRecording.load(); }
    // Test seam: whether a take is being recorded.
    bool RecordActive() const { return FRecordActive; }
    bool StartRecording();
    void StopRecording();
    bool InsertRecording(bool normalize, bool asNewFile);
    // Engine thread: one recorded block.
    // The thread that delivers input: queues the block for the take's writer thread.
    void RecordBlock(const struct TSPAudioInputBlock& block);
    TKVEAudioRecorder* Recorder() { return FRecorder.get(); }
    // The take's writer; engine thread while recording, GUI thread after the recorder stopped.
    // The take being written, for showing its progress; the take queue's thread makes it.
    TQVDiskWaveFile* RecordWriter() { return FRecordWriterShown.load(std::memory_order_acquire); }
    void FreeRecordWriter();
    // The record dialog before recording and the "Recording Complete" question after it:
    // empty means confirmed, and normalize as stored.
    std::function<bool(TWaveFile&)> OnRecordDialog;
    std::function<bool(TWaveFile&, bool& normalize)> OnRecordComplete;

    std::function<void(TWaveFile&)> OnWaveChange;
    std::function<void(TWaveFile&)> OnChange;
    std::function<void(TWaveFile&)> OnSaved;
    std::function<void(TWaveFile&)> FOnClipRequest;
    std::function<void(TWaveFile&)> FOnAfterSave;
    // Told when the peaks of a dirty cache were rebuilt. Optional listener.
    std::function<void(TWaveFile&)> OnBuildPeaks;

    std::string FFilename;
    std::string FWorkFileName;
    std::unique_ptr<TWaveFileStream> FWorkStream;
    bool FStreamOpen = false;
    std::unique_ptr<TAudioFileInfo> FInfo;
    bool FModified = false, FEverModified = false, FIsNewFile = false;
    int64_t FFileBytes = 0;
    bool FDestroying = false;
    bool FForceDirect = false;
    int32_t FOfflineBits = -1;
    bool FAskOpenExported = true;
    std::atomic<uint32_t> FSelStart{0}, FSelEnd{0}; // the audio thread loops inside them
    std::atomic<double> FPlayPos{0.0};
    std::atomic<bool> FPlaying{false}, FPaused{false}, FPlayActive{false}, FStopPosted{false};
    std::atomic<bool> FFastForward{false}, FRewind{false}, FRecording{false};
    std::atomic<uint8_t> FLoopMode{0};
    std::atomic<float> FVolume{1.0f};
    std::atomic<double> FSpeed{1.0}, FStep{1.0};
    std::atomic<double> FDirection{1.0};
    bool FRecordActive = false;
    std::unique_ptr<TUndoManager> FUndo;
    bool FPeaksDirty = true, FPeaksRebuilt = false, FPeakCacheEnabled = true;
    int32_t FUpdateCount = 0, FPeakUpdateCount = 0;
    std::vector<IDocumentView*> FViews;
    std::unique_ptr<IWaveEditor> FEditor;

private:
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TWaveFile::HandlePostBack>(this); }
    // The take queue's thread: makes the take at the first block and appends each block.
    void WriteTake(const struct TSPAudioInputBlock& block);
    // Shows why a save failed; answers false.
    bool SaveFailed(const std::string& name, const std::string& why);
    bool WriteWorkCopyTo(const std::string& name);
    void DeletePeakFile();
    bool MoveDocumentFile(const std::string& name);
    // The work copy's "edited" mark follows the modified flag, the file and the formats.
    void UpdateEditedMark();
    void RemoveEditedMark();
    std::unique_ptr<plat::NamedMutex> FMarkLock;
    std::string FMarkFile, FMarkText;
    bool FKeepEditedWork = false;

    std::recursive_mutex FWorkMutex;
    std::atomic<int32_t> FBusyCount{0};
    // Positioned reads of the work file for readers on other threads.
    std::atomic<int> FReadFd{-1};
    int32_t FPeakBuildCount = 0;

    // A block operation: each block of [start, end) as floats through transform, written back.
    bool TransformRegion(int64_t start, int64_t end, const std::string& task,
                         const std::function<void(float* values, int32_t frames)>& transform);
    // Sums (or peaks) of each channel over [start, end); false when cancelled.
    bool ScanRegion(int64_t start, int64_t end, const std::function<void(const float* values, int32_t frames)>& scan);
    bool LoadPeakFile(const std::string& name);
    void WritePeakFile(const std::string& name);
    void RebuildPeaks();
    // Level's entries [FromEntry, ToEntry) as the min and max of their fine entries over Frames.
    void DeriveFromFine(files::PeakLevel& level, int64_t fromEntry, int64_t frames, int64_t toEntry = INT64_MAX);
    // Carries the peak cache through an edit that moves the tail of the data in place: the
    // entries before EditFrame stay, the rest are made again from the frames the move shows
    // (FoldPeakBytes, at their new positions) and those before the edit in the same entry.
    // False when the cache cannot follow (not built, stale, more than two channels).
    bool BeginPeakCarry(int64_t editFrame, int64_t newFrames);
    void FoldPeakBytes(const uint8_t* bytes, int64_t newFrame, int64_t frames);
    void FoldPeakFloats(const float* values, int64_t newFrame, int64_t frames);
    void FoldPeakShorts(const uint8_t* bytes, int64_t newFrame, int64_t frames);
    // The entries [From, To) of the coarse and the medium level made while the data moved.
    using DerivedEntries = std::array<std::pair<int64_t, int64_t>, 2>;
    // True when the edit left NewFrames frames and the cache now matches them.
    bool FinishPeakCarry(int64_t editFrame, int64_t newFrames, const DerivedEntries& derived);
    // Runs an edit that moves the frames from TailFrame on by Shift (negative: toward the
    // start) with the peak cache carried along when it can be; Edit gets the watcher to
    // pass to the move (null when the cache does not follow). Answers whether it followed.
    bool CarryPeaks(int64_t editFrame, int64_t tailFrame, int64_t shift,
                    const std::function<bool(const TMovedBytes* moved)>& edit, bool& ok);
    bool PasteData(int64_t position, uint8_t mode, const std::string& pasted, const TAudioFileInfo& info,
                   int64_t frames);

    std::unique_ptr<files::SampleBuffers> FBuffers = std::make_unique<files::SampleBuffers>();
    std::array<files::PeakLevel, 3> FPeakLevels;
    int64_t FPeakLength = 0;
    std::vector<uint8_t> FPeakReadBuffer;
    std::vector<float> FPeakFoldFloats;
    std::vector<int16_t> FPeakFoldShorts;
    // The peaks in memory were carried through the last edit and match the data.
    bool FPeaksCurrent = false;
    // Inside an open or a save, where the work copy is the file on disk: only then are the
    // peaks of a work copy stored as the file's. An edit's peaks are built before the edit marks
    // the document modified.
    int32_t FSourcePeakScopes = 0;
    struct SourcePeakScope {
        explicit SourcePeakScope(TWaveFile& d) : doc(d) { ++doc.FSourcePeakScopes; }
        ~SourcePeakScope() { --doc.FSourcePeakScopes; }
        TWaveFile& doc;
    };
    bool StoresPeakFile() const;
    uint8_t FDrawStyle = 1, FWaveWidth = 1;

    // Play-back window: allocated by StartPlayback (editor) or the first clip block (song).
    void AllocatePlayWindow(int32_t frames);
    void FreePlayWindow();
    // Advances the editor position by one frame; true at the end of play.
    bool AdvancePlay(double step);
    void RenderClip(float* left, float* right, int32_t frames, bool add);
    void EndOfPlay();
    std::unique_ptr<files::PlayWindow> FPlayWindow;
    TSoundEngineClient* FRecordClient = nullptr;
    // The take's format, read from the settings when recording starts.
    int32_t FRecordChannelMode = 0, FRecordBitsMode = 0;
    std::unique_ptr<TKVEAudioRecorder> FRecorder;
    std::unique_ptr<TQVDiskWaveFile> FRecordWriter;
    std::atomic<TQVDiskWaveFile*> FRecordWriterShown{nullptr};
    // After the writer: it goes first, writing what is left.
    std::unique_ptr<files::TakeQueue> FTakeQueue;
};

namespace files {

// Brackets a compound edit: the peak cache is rebuilt and the views repainted once at the end.
class UpdateBracket {
public:
    explicit UpdateBracket(TWaveFile& document, bool peaksValid = false) : doc_(document), valid_(peaksValid)
    {
        doc_.BeginUpdate();
    }
    ~UpdateBracket() { doc_.EndUpdate(valid_); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TWaveFile& doc_;
    bool valid_;
};

// Holds a document's work-file lock.
class WorkFileLock {
public:
    explicit WorkFileLock(TWaveFile& document) : doc_(document) { doc_.LockFile(); }
    ~WorkFileLock() { doc_.UnlockFile(); }
    WorkFileLock(const WorkFileLock&) = delete;
    WorkFileLock& operator=(const WorkFileLock&) = delete;

private:
    TWaveFile& doc_;
};

} // namespace files

// Copies the audio data of a readable file into dest without a header, replacing dest only
// when the copy is whole; false when the source cannot be analysed or the copy failed.
bool CopyAudioToWorkFile(const std::string& source, const std::string& dest);
