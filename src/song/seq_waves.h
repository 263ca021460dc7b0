#pragma once

// The song's audio pool: every audio file the song uses, each with a pool id that audio
// patterns refer to, kept sorted by file name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TSeqWaves;
class TSequencer;
class TWaveFile;

class TSeqWave {
public:
    explicit TSeqWave(TSeqWaves* owner);
    ~TSeqWave();
    TSeqWave(const TSeqWave&) = delete;
    TSeqWave& operator=(const TSeqWave&) = delete;

    bool OpenWave(const std::string& name);
    std::string FileName() const;
    std::string FileNameOnly() const;
    int64_t Read(TStream& s);
    int64_t Write(TStream& s);

    TSeqWaves* Owner;
    uint32_t Id = 0;
    std::unique_ptr<TWaveFile> File;
    // Recorded in this run; never read from a file.
    uint8_t Recorded = 0;
    // The "new" mark the project stored, written back as it was.
    uint8_t StoredNew = 0;
    uint8_t Saved = 1;
    // The name as the project stored it, also when the file was not found.
    std::string StoredName;
    // Its file was found nowhere when the project was read: the entry stays, closed and heard by
    // no clip, so that the next save keeps it and the file put back repairs the song.
    bool Missing = false;
};

struct TSeqWaveInfo {
    int32_t Id = 0;
    std::string FileName;
};
using TSeqWaveInfoArray = std::vector<TSeqWaveInfo>;
using TSeqWaveIdList = std::vector<int32_t>;

namespace song {
// The "Audio Files" window of a pool, made by the GUI; the pool owns it once shown.
class PoolWindow {
public:
    virtual ~PoolWindow() = default;
    virtual void RefreshPool() = 0;
    virtual void ShowPool() = 0;
};

inline constexpr int16_t kUndoClearWaves = 58;
// Asked before unused takes or frozen files of this run are deleted.
extern const char* const kPurgeQuestion;
inline constexpr int32_t kPoolIdRange = 200000000;
} // namespace song

class TSeqWaves {
public:
    explicit TSeqWaves(TSequencer* sequencer);
    ~TSeqWaves();
    TSeqWaves(const TSeqWaves&) = delete;
    TSeqWaves& operator=(const TSeqWaves&) = delete;

    int32_t Count() const { return int32_t(FEntries.size()); }
    TSeqWave* GetEntry(int32_t index) const;
    TSeqWave* FindById(int32_t id) const;
    int32_t FindIdByFileName(const std::string& name) const;
    int32_t NewId() const;
    void Clear();

    int32_t AddFileByName(const std::string& name);
    bool AddFile(const std::string& name, bool notify, bool rememberFolder);
    bool AddFiles(const std::vector<std::string>& names, bool notify, bool rememberFolder);
    bool ImportDialog();
    bool NewWave();
    void RemoveIds(const TSeqWaveIdList& ids, bool undoable);
    void RemoveEntry(TSeqWave* entry, bool ask);
    void ClearAll(bool ask);
    void ClearUnused(bool ask);
    bool AskSave(TSeqWave& entry);
    bool SaveAll();
    bool AnyModified() const;
    bool IsGarbage(const TSeqWave& entry, bool includeUnsaved) const;
    bool AnyGarbage(bool includeUnsaved) const;
    void PurgeGarbage(bool askFirst, bool includeUnsaved);
    void EditWave(int32_t id);
    // Shows the "Audio Files" window, made on first use; false when the GUI makes none.
    bool ShowWindow();
    song::PoolWindow* Window() const { return FWindow.get(); }
    // Takes over an entry made elsewhere (a recording); it is sorted in.
    void Add(std::unique_ptr<TSeqWave> entry);

    // Undo images: the listed ids with their file names.
    int64_t WriteIdList(TStream& s) const;
    static void ReadIdList(TStream& s, TSeqWaveInfoArray& info);
    void RemoveUnlisted(const TSeqWaveInfoArray& info);
    void RestoreListed(const TSeqWaveInfoArray& info);
    void ApplyIdList(bool remove, TStream& s);

    int64_t Read(TStream& s);
    int64_t Write(TStream& s);
    // The stored names of the entries the last Read dropped because their files were found
    // nowhere; the project reader reports them.
    std::vector<std::string> MissingFiles;

    // The document of an entry changed its audio.
    void WaveChanged(TSeqWave& entry);
    void WaveClipRequest(TSeqWave& entry);
    TSequencer* Sequencer() const { return FSequencer; }
    // The folder of the song's project file; empty for an untitled song.
    std::string SongFolder() const;

private:
    void Sort();
    void RefreshWindow();
    bool UsedByPattern(int32_t id) const;
    void DetachId(int32_t id);
    std::unique_ptr<TSeqWave> Take(TSeqWave* entry);
    std::string SearchMissing(const std::string& name) const;
    friend class TSeqWave;

    TSequencer* FSequencer;
    std::vector<std::unique_ptr<TSeqWave>> FEntries;
    std::unique_ptr<song::PoolWindow> FWindow;
    bool FDestroying = false;
};
