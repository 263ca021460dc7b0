#pragma once

// The loaded sound banks of one sampler and the global MIDI bank map through which cards
// address a preset by a 14-bit bank number and a program.

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/sampler_bank.h"
#include "song/sampler_section.h"

class TSampler;
class TSamplerBanks;

class TSBGlobalMIDIBanks {
public:
    explicit TSBGlobalMIDIBanks(TSamplerBanks& banks) : Banks(banks) {}
    TSamplerBanks& Banks;
    // The first bank in list order wins a shared number.
    void Rebuild();
    void Clear() { items_.clear(); }
    int32_t Count() const { return int32_t(items_.size()); }
    TSBMidiBank* Get(int32_t i) const { return i >= 0 && i < Count() ? items_[size_t(i)] : nullptr; }
    TSBMidiBank* FindByNumber(int32_t global) const;
    bool NumberUsed(int32_t global) const { return FindByNumber(global) != nullptr; }
    // The number dialog over this map: the chosen number, -1 when cancelled.
    int32_t SelectNumber() const;

private:
    std::vector<TSBMidiBank*> items_; // maps owned by the banks
};

class TSamplerBanks : public TSBOwnedList<TSamplerBank>, public TSamplerSection {
public:
    explicit TSamplerBanks(TSampler* sampler = nullptr);
    ~TSamplerBanks() override;

    TSBGlobalMIDIBanks GlobalMIDIBanks;
    TSampler* Sampler;

    void Clear() override;
    void Rebuild();
    void RebuildGlobalMap() { GlobalMIDIBanks.Rebuild(); }

    // TellKind false: a file of a kind the sampler does not read is refused without a word (the
    // caller says it failed).
    int32_t LoadBank(const std::string& fileName, int32_t number, bool confirm, bool tellKind = true);
    TSamplerBank* OpenBank(const std::string& fileName, int32_t number);
    TSamplerBank* NewBank(int32_t number, int32_t kind);
    int32_t AcquireBank(const std::string& fileName);
    bool ReleaseBank(int32_t number);
    int32_t CloseBank(TSamplerBank* bank);
    void CloseBankByNumber(int32_t number) { CloseBank(BankByNumber(number)); }
    TSamplerBank* BankByNumber(int32_t number) const;
    bool NumberUsed(int32_t number) const { return BankByNumber(number) != nullptr; }
    int32_t FirstFreeNumber(int32_t start) const;

    TSBMidiBank* FindMap(int32_t root, int32_t bank) const;
    TSBMidiBank* GlobalMap(int32_t global) const { return GlobalMIDIBanks.FindByNumber(global); }
    TSBPreset* FindPreset(int32_t root, int32_t bank, int32_t program, bool percussion, bool fallback) const;
    TSBPreset* FindGlobalPreset(int32_t global, int32_t program, bool percussion, bool fallback) const;
    TSBInstrument* InstrumentAt(int32_t root, int32_t index) const;
    TSBPreset* PresetAt(int32_t root, int32_t index) const;

    std::string BankNumberText(int32_t root, int32_t bank) const;
    std::string PresetNameText(int32_t root, int32_t bank, int32_t program, bool percussion) const;
    std::string SampleNameText(int32_t root, int32_t index) const;
    std::string GlobalMapName(int32_t global) const;
    std::string GlobalPresetName(int32_t global, int32_t program, bool percussion) const;

    bool AnyModified() const;
    bool QuerySaveBanks() override;
    static std::string BrowseBankFile();
    std::string UniqueBankName(const std::string& prefix) const;

    int32_t SaveConfig(const std::string& path);
    bool OpenConfig(const std::string& path);
    int64_t WriteBankSection(TStream& s) const;
    // Kept for its callers: the section read that answers, where the song's Read raises.
    bool ReadBankSection(TStream& s);
    int32_t ReadEmbeddedBanks(TStream& s);

    // The song's project section.
    void Write(TStream& s) const override { WriteBankSection(s); }
    void Read(TStream& s) override;
    void ReadEmbedded(TStream& s) override { ReadEmbeddedBanks(s); }
    bool IsModified() const override { return AnyModified(); }

private:
    void BanksChanged();
    // What new notes play follows the list (the sampler's play copy).
    void Publish();
    // An empty bank under the number, appended to the list (under the lock); a bank already
    // under it stays.
    TSamplerBank* AddEmptyBank(int32_t number, int32_t kind);
    void LoadEntries(const std::vector<TSamplerBankEntry>& entries);
};

namespace smp {
// A regular file (or a link to one) exists at the path.
bool IsFile(const std::string& path);
} // namespace smp

// A missing SoftSynth GM bank is replaced by the built-in one when that exists.
std::string ResolveBankFileName(const std::string& fileName);
