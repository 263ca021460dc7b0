#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/undo_manager.h"
#include "audiofiles/wave_file_stream.h"
#include "foundation/post_back.h"

class TWaveFile;

// View messages a document sends to its views.
inline constexpr uint32_t kWaveMsgSelectionChanged = 1564;
inline constexpr uint32_t kWaveMsgChanged = 1565;
inline constexpr uint32_t kWaveMsgPosition = 1570;
// Post-back request of a document: repaint its views.
inline constexpr int32_t kWaveRequestRepaint = 12223;

// A display attached to a document: it receives the view messages.
class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    virtual void DocumentMessage(TWaveFile& document, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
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

// Makes a document's editor window in the given editor mode; null when none can be made.
using EditorFactory = std::function<std::unique_ptr<IWaveEditor>(TWaveFile& document, int32_t mode)>;
void SetEditorFactory(EditorFactory factory);
// Saves a document in a format the user picks (the export dialog); forcedFormat -1 for none.
using DocumentExporter = std::function<bool(TWaveFile& document, int32_t forcedFormat)>;
void SetDocumentExporter(DocumentExporter exporter);

inline constexpr int32_t kEditorModeModal = 3;
inline constexpr int32_t kEditorModeWindow = 4;

} // namespace files

// The editable audio document: a file of any readable format, edited in place or through a
// headerless work copy in the audio temp folder.
class TWaveFile {
public:
    TWaveFile();
    ~TWaveFile();
    TWaveFile(const TWaveFile&) = delete;
    TWaveFile& operator=(const TWaveFile&) = delete;

    // ---- files ----
    bool OpenFile(const std::string& name);
    void SetFilename(const std::string& value);
    const std::string& Filename() const { return FFilename; }
    const std::string& WorkFileName() const { return FWorkFileName; }
    void CloseFile();
    // An untitled wave file in the audio temp folder, opened and marked new; the options'
    // format for new files when none is given.
    bool NewFile(const TWaveFormatEx* format = nullptr);

    // ---- stream ----
    void OpenStream(bool reopenInfo);
    void CloseStream();
    void FlushDirect(bool finish);
    bool ReplaceWorkFile(const std::string& newFile, const std::string& workFile);
    bool StreamOpen() const { return FStreamOpen; }
    // Bytes of audio data in the work file.
    int64_t WorkDataBytes();

    // ---- saving ----
    bool Save();
    bool SaveAs();
    bool SaveToFile(const std::string& name);
    bool SaveModified();
    bool QuerySave();
    bool Revert();
    bool ConvertFormat(const TWaveFormatEx& format);
    std::string GetDefaultSavePath() const;
    bool ExportToFormat(int32_t forcedFormat);
    // A RIFF/WAVE copy of the frames [start, end) in the working format, header first.
    bool CopyToStream(TStream& stream, int64_t start, int64_t end);
    bool CopyToFile(const std::string& name, int64_t start, int64_t end);

    // ---- notification ----
    void RefreshAfterEdit();
    void Changed(bool really);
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
    // For threads that must not wait (audio): takes the lock only when nobody holds it.
    bool TryLockFile();
    bool FileBusy() const { return FBusyCount.load() > 0; }
    // Reads work-file bytes at a work-data offset without waiting: false and silence when the
    // file is busy or the bytes are not there. Any thread.
    bool ReadWorkNoWait(int64_t offset, void* buffer, int64_t count);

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
    void SetIsNewFile(bool value) { FIsNewFile = value; }
    void SetOfflineBits(int32_t value) { FOfflineBits = value; }
    void SetForceDirect(bool value) { FForceDirect = value; }
    void SetPeakCacheEnabled(bool value) { FPeakCacheEnabled = value; }
    int64_t FileBytes() const { return FFileBytes; }
    TAudioFileInfo& Info() { return *FInfo; }
    TUndoManager& Undo() { return *FUndo; }
    // Times the peak cache was rebuilt since creation.
    int32_t PeakBuildCount() const { return FPeakBuildCount; }

    std::function<void(TWaveFile&)> OnWaveChange;
    std::function<void(TWaveFile&)> OnChange;
    std::function<void(TWaveFile&)> OnSaved;
    std::function<void(TWaveFile&)> FOnClipRequest;
    std::function<void(TWaveFile&)> FOnAfterSave;
    // Rebuilds the peaks of a dirty cache (the peak cache installs it).
    std::function<void(TWaveFile&)> OnBuildPeaks;

    std::string FFilename;
    std::string FWorkFileName;
    std::unique_ptr<TWaveFileStream> FWorkStream;
    bool FStreamOpen = false;
    std::unique_ptr<TAudioFileInfo> FInfo;
    int64_t FFileBytes = 0;
    bool FModified = false, FEverModified = false, FIsNewFile = false;
    bool FDestroying = false;
    bool FForceDirect = false;
    int32_t FOfflineBits = -1;
    bool FAskOpenExported = true;
    uint32_t FSelStart = 0, FSelEnd = 0;
    int64_t FPlayPos = 0;
    std::unique_ptr<TUndoManager> FUndo;
    bool FPeaksDirty = true, FPeaksRebuilt = false, FPeakCacheEnabled = true;
    int32_t FUpdateCount = 0, FPeakUpdateCount = 0;
    std::vector<IDocumentView*> FViews;
    std::unique_ptr<IWaveEditor> FEditor;

private:
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TWaveFile::HandlePostBack>(this); }
    // Shows why a save failed; answers false.
    bool SaveFailed(const std::string& name, const std::string& why);
    bool WriteWorkCopyTo(const std::string& name);
    void UpdateFileBytes();
    void DeletePeakFile();
    bool MoveDocumentFile(const std::string& name);

    std::recursive_mutex FWorkMutex;
    std::atomic<int32_t> FBusyCount{0};
    // Positioned reads of the work file for readers on other threads.
    std::atomic<int> FReadFd{-1};
    int32_t FPeakBuildCount = 0;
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
    void SetPeaksValid(bool valid) { valid_ = valid; }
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
