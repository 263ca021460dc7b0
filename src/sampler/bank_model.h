#pragma once

// Samples, instruments, presets and MIDI bank maps of one sampler bank. Lists own their items
// (entries may be null after some removals until Pack); everything else is a plain link.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sampler/zone_params.h"

class TSamplerBank;
class TSBInstrument;

#pragma pack(push, 1)
struct TSBSampleHeader {
    uint32_t LoopStart;
    uint32_t LoopEnd;
    uint32_t Length;
    int32_t Id;
    float Scale;
    uint8_t RootKey;
    uint8_t LoopMode;
    int8_t FineTune;
    uint16_t LinkType;
    uint16_t LinkId;
    uint8_t Name[33];
};
// The canonical 44-byte RIFF/WAVE header of a sample's data.
struct TSBWaveHeader {
    char Riff[4];
    uint32_t RiffSize;
    char Wave[4];
    char Fmt[4];
    uint32_t FmtSize;
    uint16_t FormatTag;
    uint16_t Channels;
    uint32_t SampleRate;
    uint32_t BytesPerSecond;
    uint16_t BlockAlign;
    uint16_t BitsPerSample;
    char Data[4];
    uint32_t DataSize;
};
#pragma pack(pop)
static_assert(sizeof(TSBSampleHeader) == 60 && sizeof(TSBWaveHeader) == 44);

template <class T> class TSBOwnedList {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    T* Get(int32_t i) const { return i >= 0 && i < Count() ? items_[size_t(i)].get() : nullptr; }
    int32_t IndexOf(const T* item) const
    {
        for (int32_t i = 0; i < Count(); ++i)
            if (items_[size_t(i)].get() == item) return i;
        return -1;
    }
    void Pack()
    {
        std::erase_if(items_, [](const std::unique_ptr<T>& p) { return !p; });
    }
    void Clear() { items_.clear(); }
    std::vector<std::unique_ptr<T>>& Items() { return items_; }

protected:
    std::vector<std::unique_ptr<T>> items_;
};

// A sample's values, one buffer that the play copies of the banks share while it is unchanged.
// The non-const accessors write to a buffer of the sample's own: when a copy still shares it,
// they copy it first, so what a sounding note reads never changes under it.
class TSBValues {
public:
    using Buffer = std::vector<int16_t>;
    size_t size() const { return values_ ? values_->size() : 0; }
    bool empty() const { return size() == 0; }
    const int16_t* data() const { return values_ ? values_->data() : nullptr; }
    int16_t* data() { return Own().data(); }
    const int16_t* begin() const { return data(); }
    const int16_t* end() const { return data() + size(); }
    int16_t* begin() { return data(); }
    int16_t* end() { return data() + size(); }
    int16_t operator[](size_t i) const { return (*values_)[i]; }
    int16_t& operator[](size_t i) { return Own()[i]; }
    void assign(size_t count, int16_t value) { values_ = std::make_shared<Buffer>(count, value); }
    void swap(TSBValues& other) noexcept { values_.swap(other.values_); }
    // The buffer as it stands, for a play copy to hold; null when there are no values.
    std::shared_ptr<const Buffer> Share() const { return values_; }

private:
    // Copies, models and their buffers live on the window thread: the count is exact there.
    Buffer& Own()
    {
        if (!values_)
            values_ = std::make_shared<Buffer>();
        else if (values_.use_count() > 1)
            values_ = std::make_shared<Buffer>(*values_);
        return *values_;
    }
    std::shared_ptr<Buffer> values_;
};

struct TSBWaveData {
    TSBWaveHeader Header{};
    TSBValues Data; // Length values plus spare zeroed room
};

class TSBSample {
public:
    alignas(4) TSBSampleHeader Header{};
    TSBWaveData Wave;
    // In a play copy of the banks the values live here, the buffer of the bank's own sample
    // while that is unchanged, and Wave.Data stays empty.
    std::shared_ptr<const std::vector<int16_t>> Shared;

    std::string Name() const;
    void SetName(const std::string& name);
    int Channels() const { return Wave.Header.Channels == 0 ? 1 : Wave.Header.Channels; }
    void AllocData(uint32_t length);
    const int16_t* Values() const { return Wave.Data.data(); }
    int16_t* Values() { return Wave.Data.data(); }
    // What a player reads: the shared values of a play copy, else the sample's own.
    const int16_t* PlayValues() const { return Shared ? Shared->data() : Wave.Data.data(); }
    size_t PlayValueCount() const { return Shared ? Shared->size() : Wave.Data.size(); }
    void Assign(const TSBSample& other);
    bool SameAs(const TSBSample& other) const;
};

class TSBZone {
public:
    virtual ~TSBZone() = default;
    std::string Name;
    uint8_t Global = 0;
    alignas(4) TSBZoneParams Params{}; // keeps its 32-bit fields aligned
    void SetName(const std::string& n) { Name = n; }
    void SetGlobal(bool g) { Global = g ? 1 : 0; }
    virtual void Assign(const TSBZone* other);
};

class TSBInstrumentZone : public TSBZone {
public:
    TSBSample* Sample() const { return sample_; }
    void SetSample(TSBSample* s);
    void Assign(const TSBZone* other) override;

private:
    TSBSample* sample_ = nullptr;
};

struct TInstrZoneValues {
    std::unique_ptr<TSBZoneParams> Block;
    uint32_t Stale = 0;
};

class TSBPresetZone : public TSBZone {
public:
    TSBInstrument* Instrument() const { return instrument_; }
    void SetInstrument(TSBInstrument* i) { instrument_ = i; }
    void Assign(const TSBZone* other) override;
    void Refresh();
    void FreeCache() { Cache.clear(); }
    void CombinedParams(int32_t index);
    std::vector<TInstrZoneValues> Cache;

private:
    TSBInstrument* instrument_ = nullptr;
};

class TSBSamples : public TSBOwnedList<TSBSample> {
public:
    explicit TSBSamples(TSamplerBank& bank) : Bank(bank) {}
    TSamplerBank& Bank;
    TSBSample* AddSample();
    TSBSample* FindById(int32_t id) const;
    int32_t IndexOfId(int32_t id) const;
    // Kept for its callers: the bank's lookup of a sample by name, beside FindById.
    TSBSample* FindByName(const std::string& name) const;
    // A free id 1..32000 drawn at random; 0 when every id is taken.
    int32_t NewId() const;
    bool DeleteSample(TSBSample* s);
    bool PurgeUnused();
    TSBSample* FindEqual(const TSBSample& s) const;
    TSBSample* AddCopy(TSBSample* s);
    void SortByName();
    bool HasStereo() const;
    void ApplySampleLoopModes();
};

class TSBInstrument : public TSBOwnedList<TSBInstrumentZone> {
public:
    explicit TSBInstrument(TSamplerBank& bank) : Bank(bank) {}
    ~TSBInstrument();
    TSamplerBank& Bank;
    std::string Name;
    TSBInstrumentZone* AddZone();
    TSBInstrumentZone* AddZoneForSample(TSBSample* s);
    void DeleteZone(int32_t index);
    void RemoveZone(TSBInstrumentZone* z);
    bool DuplicateZone(int32_t index);
    bool MoveZone(int32_t index, int direction);
    void GlobalZoneFirst();
    bool HasGlobalZone() const;
    bool RemoveSample(const TSBSample* s);
    bool UsesSample(const TSBSample* s) const;
    void SetName(const std::string& n) { Name = n; }
    void NameZonesFromSamples();
    void Assign(const TSBInstrument* source, bool replace);
    bool CopyFrom(const TSBInstrument* source, bool replace);
    void AppendZonesFrom(const TSBInstrument& source);
    void ApplyBankDefaults();
};

class TSBInstruments : public TSBOwnedList<TSBInstrument> {
public:
    explicit TSBInstruments(TSamplerBank& bank) : Bank(bank) {}
    TSamplerBank& Bank;
    TSBInstrument* AddInstrument();
    bool DeleteInstrument(TSBInstrument* i);
    void RemoveSample(const TSBSample* s);
    bool UsesSample(const TSBSample* s) const;
    TSBInstrument* AddCopy(TSBInstrument* i);
    TSBInstrument* InsertCopy(const TSBInstrument* i, int32_t index);
    // Asks first, then renames inside locked when given (never while the question is open);
    // false when the answer was No.
    bool NameZonesFromSamples(const std::function<void(const std::function<void()>&)>& locked = {});
    static constexpr const char* kCreateForSamplesCaption = "Create Instruments For Sample/s";
    // Asks which samples through the sampler's selection dialog, then makes an instrument for
    // each inside locked when given; true when one was made.
    bool CreateForSamples(const std::function<void(const std::function<void()>&)>& locked = {});
    // An instrument per listed sample, named after it, with one zone that plays it.
    bool CreateForSamples(const std::vector<int32_t>& sampleIndexes);
    void SortByName();
};

class TSBPreset : public TSBOwnedList<TSBPresetZone> {
public:
    explicit TSBPreset(TSamplerBank& bank) : Bank(bank) {}
    ~TSBPreset();
    TSamplerBank& Bank;
    std::string Name;
    int16_t MidiBank = 0; // the preset's MIDI bank (128: percussion)
    int16_t Program = 0;
    TSBPresetZone* AddZone();
    void DeleteZone(TSBPresetZone* z);
    bool DuplicateZone(int32_t index);
    bool MoveZone(int32_t index, int direction);
    void GlobalZoneFirst();
    bool HasGlobalZone() const;
    void RemoveInstrument(const TSBInstrument* i);
    void InstrumentChanged(const TSBInstrument* i);
    void CollectInstruments(std::vector<TSBInstrument*>& list) const;
    void Rebuild();
    void SetName(const std::string& n) { Name = n; }
    void SetBank(int16_t b) { MidiBank = b; }
    void SetProgram(int16_t p) { Program = p; }
    bool AddInstrument(TSBInstrument* instrument, bool replace);
    bool CopyFrom(const TSBPreset* preset, bool replace);
    void AppendZonesFrom(const TSBPreset& source);
    bool CanPlay() const { return true; }
};

class TSBPresets : public TSBOwnedList<TSBPreset> {
public:
    explicit TSBPresets(TSamplerBank& bank) : Bank(bank) {}
    TSamplerBank& Bank;
    TSBPreset* AddPreset();
    bool DeletePreset(TSBPreset* p);
    void RemoveInstrument(const TSBInstrument* i);
    void InstrumentChanged(const TSBInstrument* i);
    void CollectInstruments(std::vector<TSBInstrument*>& list) const;
    // An instrument (of any bank) or a preset: a new preset made from it at the index.
    TSBPreset* InsertFrom(TSBInstrument* instrument, int32_t index);
    TSBPreset* InsertFrom(const TSBPreset* preset, int32_t index);
    void Rebuild();
    void SortByName();
    void SortByBankAndProgram();
    void Renumber(bool sort);
};

inline constexpr int32_t kMaxGlobalBank = 16383;

class TSBMidiBank {
public:
    explicit TSBMidiBank(TSamplerBank& bank) : Bank(bank) {}
    TSamplerBank& Bank;
    int32_t GlobalNumber = 0;
    int32_t BankNumber = 0;
    std::array<TSBPreset*, 128> Programs{};
    void Reset() { Programs.fill(nullptr); }
    std::string GetName() const;
};

class TSBMidiBanks : public TSBOwnedList<TSBMidiBank> {
public:
    explicit TSBMidiBanks(TSamplerBank& bank) : Bank(bank) {}
    TSamplerBank& Bank;
    TSBMidiBank* FindByBank(int32_t bankNumber) const;
    TSBMidiBank* AddMap();
    void Rebuild();
};

namespace smp {
// Draws uniformly from lo..hi; tests install a seeded one.
using RandomSource = std::function<int32_t(int32_t lo, int32_t hi)>;
void SetRandomSource(RandomSource source);
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
int CompareTextIgnoringCase(const std::string& a, const std::string& b);
} // namespace smp
