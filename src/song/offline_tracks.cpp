/*
 * Keeps rendered audio files as clips inside tracks inside one list, and saves the three levels as
 * nested chunks: OffL holds OffT chunks, which hold OffC chunks. Each level owns the one below, so
 * dropping a track frees its clips. A Read appends and also keeps clips whose file is absent, so a
 * song load calls Clear before it and RemoveMissing after it. Deleting from disk goes through
 * DeleteFiles and depends on MadeThisRun, which AddTrack sets and Read leaves false.
 */
#include "song/offline_tracks.h"

#include <algorithm>
#include <cstdio>

#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "song/song_ids.h"

namespace {

// Written into all three chunk kinds. The readers step over the stored number without testing it,
// so a changed layout also needs a version test in each Read.
constexpr int16_t kChunkVersion = 1;
// Smallest chunks: tag, version and fixed fields, with an empty name or no entries.
constexpr int64_t kMinOffCBytes = 4 + 2 + 4 + 4 + 4 + 4;
// This comes to 14 bytes and the clip's to 22. ReadCount gets them along with the stored count, so
// they must not exceed the shortest valid entry.
constexpr int64_t kMinOffTBytes = 4 + 2 + 4 + 4;

} // namespace

// ---- clip ----

TOfflineClip::TOfflineClip(TOfflineTrack* owner) : File(std::make_unique<TWaveFile>()), Owner(owner)
{
    File->SetOfflineBits(0);
    File->SetForceDirect(true);
    File->SetPeakCacheEnabled(false);
}

// Defined here because the header only forward-declares TWaveFile, and unique_ptr needs the
// complete type to delete it.
TOfflineClip::~TOfflineClip() = default;

// The open document's name wins; the stored one stands in when nothing was opened, so a clip with
// a missing file keeps its name through a save.
std::string TOfflineClip::FileName() const
{
    return File && !File->Filename().empty() ? File->Filename() : FStoredName;
}

bool TOfflineClip::Readable() const { return File && !File->Filename().empty() && File->Info().Valid; }

// RateStep is file samples per rack sample: a 22050 Hz file on a 44100 Hz rack steps by 0.5, a
// 48000 Hz one by about 1.088. Without a document or a positive rack rate the old values stay.
void TOfflineClip::PrepareClip(int32_t rackRate)
{
    if (!File || rackRate <= 0) return;
    PlaySpeed = 1.0;
    RateStep = double(File->Info().WaveFormat.nSamplesPerSec) / rackRate;
    NeedsLocate = 1;
}

int64_t TOfflineClip::Write(TStream& s) const
{
    const int64_t start = s.Position();
    WriteTag(s, "OffC");
    WriteInt16(s, kChunkVersion);
    WriteInt32(s, StartTick);
    WriteInt32(s, EndTick);
    WriteFloat(s, Gain);
    WriteLongStr(s, FileName());
    return s.Position() - start;
}

// Returns 0 only when the tag is not there, which the track takes for a missing chunk. The ticks
// and gain wait in locals until the name is read, so a read that throws leaves the clip as it was.
int64_t TOfflineClip::Read(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "OffC")) return 0;
    ReadInt16(s);
    const int32_t startTick = ReadInt32(s);
    const int32_t endTick = ReadInt32(s);
    const float gain = ReadFloat(s);
    FStoredName = ReadLongStr(s);
    StartTick = startTick;
    EndTick = endTick;
    Gain = gain;
    if (plat::FileExists(FStoredName)) File->OpenFile(FStoredName);
    return s.Position() - start;
}

// ---- frozen track ----

TOfflineTrack::TOfflineTrack(TOfflineTracks* owner) : Owner(owner) {}

// The returned pointer stays owned by FClips. It survives growth of the vector, which moves the
// unique_ptrs and not the clips, but not the clip's removal.
TOfflineClip* TOfflineTrack::AddClip(const TOfflineClipItem& item)
{
    auto clip = std::make_unique<TOfflineClip>(this);
    clip->File->OpenFile(item.FileName);
    clip->Gain = item.Gain;
    clip->StartTick = item.StartTick;
    clip->EndTick = item.EndTick;
    FClips.push_back(std::move(clip));
    return FClips.back().get();
}

// One clip inside the folder is enough for true, even when others lie elsewhere; DeleteFiles
// therefore tests each file by itself.
bool TOfflineTrack::OwnsFiles() const
{
    return MadeThisRun && std::any_of(FClips.begin(), FClips.end(), [](const auto& clip) {
               return fnd::IsInsideFolder(clip->FileName(), OfflineFolder);
           });
}

void TOfflineTrack::DeleteFiles()
{
    const bool owned = MadeThisRun;
    for (auto& clip : FClips) {
        // Only the file the clip itself records, and only one this run froze in its folder.
        const std::string file = clip->FileName();
        // The clip and its document go before the file is removed, which is why the name was
        // copied first. The null slots this leaves last until the clear below.
        clip.reset();
        if (owned && fnd::IsInsideFolder(file, OfflineFolder)) fnd::RemoveFileIfExists(file);
    }
    FClips.clear();
}

void TOfflineTrack::RemoveMissing(std::vector<std::string>& missing)
{
    std::erase_if(FClips, [&](std::unique_ptr<TOfflineClip>& clip) {
        if (clip->Readable()) return false;
        missing.push_back(clip->FileName());
        return true;
    });
}

int64_t TOfflineTrack::Write(TStream& s)
{
    NewSinceSave = 0;
    const int64_t start = s.Position();
    WriteTag(s, "OffT");
    WriteInt16(s, kChunkVersion);
    WriteInt32(s, Id);
    WriteInt32(s, Count());
    for (const auto& clip : FClips)
        clip->Write(s);
    NewSinceSave = 0;
    return s.Position() - start;
}

// Fills a newly made track: clips are added to those present, and MadeThisRun is not touched. A
// clip that fails throws out of here before it joins FClips.
int64_t TOfflineTrack::Read(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "OffT")) return 0;
    ReadInt16(s);
    Id = ReadInt32(s);
    const int32_t count = ReadCount(s, kMinOffCBytes, "frozen clip count beyond the chunk");
    for (int32_t i = 0; i < count; ++i) {
        auto clip = std::make_unique<TOfflineClip>(this);
        if (clip->Read(s) == 0) throw EReadError("frozen clip chunk missing");
        FClips.push_back(std::move(clip));
    }
    return s.Position() - start;
}

// ---- list ----

TOfflineTrack* TOfflineTracks::FindById(int32_t id) const
{
    for (const auto& t : FTracks)
        if (t->Id == id) return t.get();
    return nullptr;
}

// The added 1 gives ids 1 to 90000, apart from the 0 a track holds before it gets one.
int32_t TOfflineTracks::NewId() const
{
    int32_t id;
    do
        id = song::RandomId(song::kMaxOfflineTrackId) + 1;
    while (FindById(id));
    return id;
}

TOfflineTrack* TOfflineTracks::AddTrack()
{
    auto t = std::make_unique<TOfflineTrack>(this);
    t->Id = NewId();
    t->MadeThisRun = true;
    FTracks.push_back(std::move(t));
    return FTracks.back().get();
}

void TOfflineTracks::DeleteTrack(int32_t id, bool deleteFiles)
{
    auto it = std::find_if(FTracks.begin(), FTracks.end(), [&](const auto& t) { return t->Id == id; });
    if (it == FTracks.end()) return;
    if (deleteFiles) (*it)->DeleteFiles();
    FTracks.erase(it);
}

// Tracks read from a song leave the list too, but their files stay on disk because MadeThisRun is
// false.
void TOfflineTracks::DeleteAll()
{
    for (auto& t : FTracks)
        t->DeleteFiles();
    FTracks.clear();
}

// MissingFiles starts afresh, so it describes the latest call only. Tracks left without clips go
// as well, including those that had none before.
void TOfflineTracks::RemoveMissing()
{
    MissingFiles.clear();
    for (auto& t : FTracks)
        t->RemoveMissing(MissingFiles);
    std::erase_if(FTracks, [](const auto& t) { return t->Count() == 0; });
}

void TOfflineTracks::ClearPlayedFlags()
{
    for (auto& t : FTracks)
        t->PlayedThisBlock = 0;
}

void TOfflineTracks::PrepareAll(int32_t rackRate)
{
    for (auto& t : FTracks)
        for (int32_t i = 0; i < t->Count(); ++i)
            t->GetClip(i)->PrepareClip(rackRate);
}

int64_t TOfflineTracks::Write(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "OffL");
    WriteInt16(s, kChunkVersion);
    WriteInt32(s, Count());
    for (auto& t : FTracks)
        t->Write(s);
    return s.Position() - start;
}

int64_t TOfflineTracks::Read(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "OffL")) return 0;
    ReadInt16(s);
    const int32_t count = ReadCount(s, kMinOffTBytes, "frozen track count beyond the chunk");
    // A track joins the list only after it was read whole; when a later one throws, the earlier
    // ones remain.
    for (int32_t i = 0; i < count; ++i) {
        auto t = std::make_unique<TOfflineTrack>(this);
        if (t->Read(s) == 0) throw EReadError("frozen track chunk missing");
        FTracks.push_back(std::move(t));
    }
    return s.Position() - start;
}
