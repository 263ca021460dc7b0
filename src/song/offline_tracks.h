#pragma once

// Frozen tracks: instrument tracks rendered once to audio files in the offline folder, each
// file played in its tick range instead of the track's clips.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "foundation/wave_format.h"

class TOfflineTrack;
class TOfflineTracks;
class TWaveFile;

namespace song {
class ClipMaster;
inline constexpr int32_t kMaxOfflineTrackId = 90000;
} // namespace song

struct TOfflineClipItem {
    std::string FileName;
    int32_t StartTick = 0;
    int32_t EndTick = 0;
    float Gain = 1.0f;
};

struct TSoloFilesData {
    TWaveFormatEx Format;
    std::vector<TOfflineClipItem> Clips;
};

class TOfflineClip {
public:
    explicit TOfflineClip(TOfflineTrack* owner);
    ~TOfflineClip();
    TOfflineClip(const TOfflineClip&) = delete;
    TOfflineClip& operator=(const TOfflineClip&) = delete;

    void SetGain(float value) { Gain = value; }
    void PrepareClip(int32_t rackRate);
    // Whether the clip sounds at the tick: it has a document and a range that ends after 0.
    bool PlaysAt(int32_t tick) const { return EndTick > 0 && File && tick >= StartTick && tick < EndTick; }
    std::string FileName() const;
    // Readable: opened with audio information.
    bool Readable() const;
    int64_t Read(TStream& s);
    int64_t Write(TStream& s) const;

    int32_t StartTick = 0;
    int32_t EndTick = 0;
    std::unique_ptr<TWaveFile> File;
    float Gain = 1.0f;
    TOfflineTrack* Owner;
    uint8_t NeedsLocate = 1;
    // The play speed and the step between file and rack samples that play-back uses.
    double PlaySpeed = 1.0;
    double RateStep = 1.0;

private:
    // The stored name, also when the file could not be opened.
    std::string FStoredName;
};

class TOfflineTrack {
public:
    explicit TOfflineTrack(TOfflineTracks* owner);
    TOfflineTrack(const TOfflineTrack&) = delete;
    TOfflineTrack& operator=(const TOfflineTrack&) = delete;

    int32_t Count() const { return int32_t(FClips.size()); }
    TOfflineClip* GetClip(int32_t index) const { return FClips[size_t(index)].get(); }
    TOfflineClip* AddClip(const TOfflineClipItem& item);
    // Deletes the clips' files only when OwnsFiles; the clips go in any case.
    void DeleteFiles();
    // Made in this run and holding files in the program's frozen-track folder: the only
    // files a purge may delete. A list read from a file never owns any.
    bool OwnsFiles() const;
    void Clear() { FClips.clear(); }
    // Drops clips whose file is gone or unreadable and adds their names to missing; no
    // file is touched.
    void RemoveMissing(std::vector<std::string>& missing);
    int64_t Read(TStream& s);
    int64_t Write(TStream& s);

    int32_t Id = 0;
    TOfflineTracks* Owner;
    uint8_t PlayedThisBlock = 0;
    uint8_t NewSinceSave = 0;
    bool MadeThisRun = false;

private:
    std::vector<std::unique_ptr<TOfflineClip>> FClips;
};

class TOfflineTracks {
public:
    explicit TOfflineTracks(song::ClipMaster* master = nullptr) : FMaster(master) {}
    TOfflineTracks(const TOfflineTracks&) = delete;
    TOfflineTracks& operator=(const TOfflineTracks&) = delete;

    int32_t Count() const { return int32_t(FTracks.size()); }
    TOfflineTrack* GetTrack(int32_t index) const { return FTracks[size_t(index)].get(); }
    TOfflineTrack* FindById(int32_t id) const;
    int32_t NewId() const;
    TOfflineTrack* AddTrack();
    // Takes the track out of the list; its files go with it when deleteFiles and it owns them.
    void DeleteTrack(int32_t id, bool deleteFiles = true);
    void DeleteAll();
    void Clear()
    {
        FTracks.clear();
        MissingFiles.clear();
    }
    // Fills MissingFiles with the names of the clips it dropped.
    void RemoveMissing();
    void ClearPlayedFlags();
    void PrepareAll(int32_t rackRate);
    int64_t Read(TStream& s);
    int64_t Write(TStream& s);
    song::ClipMaster* Master() const { return FMaster; }
    std::vector<std::string> MissingFiles;

private:
    song::ClipMaster* FMaster;
    std::vector<std::unique_ptr<TOfflineTrack>> FTracks;
};
