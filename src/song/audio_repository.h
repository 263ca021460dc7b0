#pragma once

// The audio repository of older projects: numbered audio files that audio tracks played by
// note events. Read from those projects, never written.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TAudioFileInfo;

namespace song {
class SequencerLink;
inline constexpr int32_t kRepositoryReserved = 24;
inline constexpr int32_t kRepositoryDefaultKept = 48;
} // namespace song

class TAudioFileItem {
public:
    TAudioFileItem();
    ~TAudioFileItem();
    TAudioFileItem(const TAudioFileItem&) = delete;
    TAudioFileItem& operator=(const TAudioFileItem&) = delete;

    // Setting the name reopens the item: open when the file exists and its information reads.
    void SetFileName(const std::string& name);
    void Close();
    void Assign(const TAudioFileItem& other);
    int32_t TicksCovered(int32_t fromTick, song::SequencerLink* sequencer) const;
    bool IsOpen() const { return Open; }

    std::string FileName;
    std::unique_ptr<TAudioFileInfo> Info;
    int32_t Kept = song::kRepositoryDefaultKept;
    int16_t Whole = 0;
    int16_t Hundredths = 0;
    float Value = 0;
    std::unique_ptr<TFileStream> Handle1, Handle2;
    bool Open = false;
    int32_t Id = 0;
    int32_t ValueA = 0;
    int32_t ValueB = 0;
    std::array<std::string, 3> Texts;
    std::array<uint8_t, song::kRepositoryReserved> Reserved{};
};

class TAudioFilesList {
public:
    explicit TAudioFilesList(song::SequencerLink* sequencer = nullptr) : FSequencer(sequencer) {}

    int32_t Count() const { return int32_t(FItems.size()); }
    TAudioFileItem* GetItem(int32_t index) const { return FItems[size_t(index)].get(); }
    void Clear() { FItems.clear(); }
    // The repository block; a damaged block throws EReadError and leaves the list as it was.
    int64_t Read(TStream& s);
    TAudioFileItem* FindById(int32_t id) const;
    int32_t IndexOfId(int32_t id) const;
    // Kept for its callers: the yes/no form of the id lookups.
    bool ContainsId(int32_t id) const { return IndexOfId(id) >= 0; }
    bool Remove(int32_t id);
    void ReopenAll();
    void CheckFiles();

private:
    song::SequencerLink* FSequencer;
    std::vector<std::unique_ptr<TAudioFileItem>> FItems;
};
