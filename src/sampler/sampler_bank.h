#pragma once

// One loaded sound bank: its four lists, its information texts and file state. It loads by
// the stream's first four bytes and saves in the own format.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/streams.h"
#include "sampler/bank_model.h"

class TSoundEngineClient;

class TSamplerBank {
public:
    // Told after the bank's MIDI maps were made again, so that whoever points into them (the
    // bank list's global map) can follow.
    std::function<void()> OnMapsRebuilt;
    TSamplerBank();
    ~TSamplerBank();
    TSamplerBank(const TSamplerBank&) = delete;
    TSamplerBank& operator=(const TSamplerBank&) = delete;

    TSBInstruments Instruments;
    TSBMidiBanks MidiBanks;
    TSBPresets Presets;
    TSBSamples Samples;
    // minor, major, build, release
    std::array<uint16_t, 4> Version{11, 2, 0, 0};
    std::string Engine, CreationDate, Comment, Author, Copyright, BankName, Software, Product;
    std::string FileName;
    uint8_t LegacyLevel = 0;
    uint8_t ReadOnly = 0;
    uint8_t Modified = 0;
    uint8_t Untitled = 0;
    int32_t RootBank = 0;
    std::array<TSBPreset*, 128> DrumPresets{};
    int32_t SelectedInstrument = 0, SelectedPreset = 0;
    int32_t UseCount = 0;
    // Set by the sampler that owns the bank: its engine client (never held off by the bank,
    // whose players read the sampler's play copy), and the file history chosen names go into.
    TSoundEngineClient* EngineClient = nullptr;
    std::string HistoryFile;

    virtual void Reset();
    virtual void Refresh();
    int32_t FileKind() const;
    uint32_t LoadFromStream(TStream& s, const std::string& fileName);
    bool SaveToStream(TStream& s, const std::string& fileName);
    bool SaveToFile(const std::string& fileName);
    // The same, with the reason of a failure for the user in error.
    bool SaveToFile(const std::string& fileName, std::string& error);
    bool Reload(const std::string& fileName);
    // Whether the file is of a kind the sampler reads (its first bytes and its extension); a
    // damaged one of such a kind is told by its reader.
    static bool ReadsAsBank(const std::string& fileName);
    bool Save(bool saveAs);
    bool IsUntitled() const;
    bool IsReadOnly() const;
    bool HasUnsavedChanges() const;
    void SetModified(bool m) { Modified = m ? 1 : 0; }
    void SetUntitled(bool u) { Untitled = u ? 1 : 0; }
    void SetRootBank(int32_t r) { RootBank = r; }
    std::string DisplayName() const;
    std::string VersionText() const;
    bool PurgeUnusedSamples() { return Samples.PurgeUnused(); }
    bool RemoveUnusedInstruments();
    void InstrumentChanged(const TSBInstrument* i) { Presets.InstrumentChanged(i); }
    void BuildPresetsFromInstruments();
    bool PrepareForSoundFont();
    // The bank information dialog: on OK its four texts are taken back, the bank is modified
    // and the answer is true; Cancel changes nothing.
    bool EditInfo();
    static int CompareSampleNames(const TSBSample& a, const TSBSample& b);
};

// Own bank format: the number of bytes written or consumed; 0 when the stream does not hold
// one. A damaged stream is refused with a message and leaves the bank empty.
int64_t WriteOwnBank(TSamplerBank& bank, TStream& s);
int64_t ReadOwnBank(TSamplerBank& bank, TStream& s);
