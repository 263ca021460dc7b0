/*
 * Loads the numbered audio files of an old project and holds two read streams on each one that
 * opens. Read parses the block into a temporary list and, once that has succeeded, opens the files
 * and appends the items; CheckFiles deals with files that are gone. The list owns its items, so a
 * pointer from GetItem or FindById dangles once Remove, CheckFiles or Clear drops the item.
 */
#include "song/audio_repository.h"

#include <cmath>

#include "audiofiles/audio_file_info.h"
#include "foundation/file_utils.h"
#include "foundation/paths.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"

namespace {

constexpr int32_t kWavePaths = 0;
constexpr float kHundredth = 0.01f;
// Fixed fields, four empty texts and the reserved bytes.
constexpr int64_t kMinItemBytes = 4 + 2 + 2 + 4 + 4 + 4 + 4 * 2 + song::kRepositoryReserved;

} // namespace

// Constructor and destructor are defined here because the header merely declares TAudioFileInfo,
// and unique_ptr needs the full type to delete it.
TAudioFileItem::TAudioFileItem() : Info(std::make_unique<TAudioFileInfo>()) {}

TAudioFileItem::~TAudioFileItem() { Close(); }

void TAudioFileItem::Close()
{
    Handle1.reset();
    Handle2.reset();
    Open = false;
}

void TAudioFileItem::SetFileName(const std::string& name)
{
    Close();
    // The name is kept even when the file cannot be opened, so ReopenAll and CheckFiles can try
    // again. ReopenAll passes the item's own FileName, and assigning it to itself leaves it
    // intact.
    FileName = name;
    if (!plat::FileExists(name)) return;
    Info->OpenFile(name);
    if (!Info->Valid) return;
    try {
        Handle1 = std::make_unique<TFileStream>(name, fmOpenRead);
        Handle2 = std::make_unique<TFileStream>(name, fmOpenRead);
        Open = true;
    } catch (const EStreamError&) {
        // If the second stream fails, the first is released too: both are open or neither.
        Close();
    }
}

void TAudioFileItem::Assign(const TAudioFileItem& other)
{
    Id = other.Id;
    Whole = other.Whole;
    Hundredths = other.Hundredths;
    Value = other.Value;
    ValueA = other.ValueA;
    ValueB = other.ValueB;
    Texts = other.Texts;
    SetFileName(other.FileName);
}

int32_t TAudioFileItem::TicksCovered(int32_t fromTick, song::SequencerLink* sequencer) const
{
    const uint32_t rate = Info->WaveFormat.nSamplesPerSec;
    if (!Info->Valid || rate == 0) return 0;
    const int32_t ms = int32_t(std::nearbyint(double(Info->FrameCount) / rate * 1000.0));
    return song::MsToTick(sequencer, song::TickToMs(sequencer, fromTick) + ms) - fromTick;
}

int64_t TAudioFilesList::Read(TStream& s)
{
    const int64_t start = s.Position();
    const int32_t count = ReadCount(s, kMinItemBytes, "audio repository count beyond the block");
    std::vector<std::unique_ptr<TAudioFileItem>> read;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TAudioFileItem>();
        item->Id = ReadInt32(s);
        item->Whole = ReadInt16(s);
        item->Hundredths = ReadInt16(s);
        // Whole 12 and Hundredths 34 give 12.34; the parts are added with their signs, so -1 and
        // 50 give -0.5.
        item->Value = float(item->Whole) + float(item->Hundredths) * kHundredth;
        item->ValueA = ReadInt32(s);
        item->ValueB = ReadInt32(s);
        item->Kept = ReadInt32(s);
        const std::string name = ReadStr16(s);
        for (std::string& t : item->Texts)
            t = ReadStr16(s);
        s.RequireRemaining(song::kRepositoryReserved);
        s.ReadBuffer(item->Reserved.data(), song::kRepositoryReserved);
        // The bytes are read to move the stream on, then their content is discarded.
        item->Reserved.fill(0);
        item->FileName = name;
        read.push_back(std::move(item));
    }
    // Files are opened only once the whole block has read.
    for (auto& item : read) {
        item->SetFileName(item->FileName);
        FItems.push_back(std::move(item));
    }
    return s.Position() - start;
}

TAudioFileItem* TAudioFilesList::FindById(int32_t id) const
{
    const int32_t i = IndexOfId(id);
    return i >= 0 ? GetItem(i) : nullptr;
}

int32_t TAudioFilesList::IndexOfId(int32_t id) const
{
    // With duplicate ids the first item wins, for FindById and Remove alike.
    for (int32_t i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id) return i;
    return -1;
}

bool TAudioFilesList::Remove(int32_t id)
{
    const int32_t i = IndexOfId(id);
    if (i < 0) return false;
    FItems.erase(FItems.begin() + i);
    return true;
}

void TAudioFilesList::ReopenAll()
{
    for (auto& item : FItems)
        item->SetFileName(item->FileName);
}

void TAudioFilesList::CheckFiles()
{
    // The index moves on past kept items alone, as an erase brings the next item to the same
    // index.
    for (size_t i = 0; i < FItems.size();) {
        TAudioFileItem& item = *FItems[i];
        if (plat::FileExists(item.FileName)) {
            ++i;
            continue;
        }
        bool keep = false;
        if (ConfirmYesNo("Audio Repository File \"" + fnd::ExtractFileName(item.FileName) +
                         "\" does not exist at the specified location . Do you want the system to search for it , "
                         "or find it yourself ?")) {
            // Goes into the search as the bare file name and is used afterwards as the path found,
            // so its existence is tested before the item takes it.
            std::string path = fnd::ExtractFileName(item.FileName);
            if (GlobalPaths() && GlobalPaths()->FindInPaths(kWavePaths, path) && plat::FileExists(path)) {
                item.SetFileName(path);
                keep = true;
            } else {
                keep = !ConfirmYesNo("The file was not found , remove from the repository ?");
            }
        }
        if (keep)
            ++i;
        else
            FItems.erase(FItems.begin() + int64_t(i));
    }
}
