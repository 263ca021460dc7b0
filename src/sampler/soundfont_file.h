#pragma once

// A SoundFont 2 bank file kept as stored: INFO texts, the 16-bit sample points and the nine
// record arrays of "pdta", each with its terminal record. Every size, count and index read
// from the file is checked against what holds it before use, so a damaged file stops the
// walk or empties a sample instead of reading past an array.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

struct TsfPresetHeader {
    std::array<char, 20> Name{};
    uint16_t Preset = 0;
    uint16_t Bank = 0;
    uint16_t BagIndex = 0;
    uint32_t Library = 0, Genre = 0, Morphology = 0;
};

struct TsfBag {
    uint16_t GenIndex = 0;
    uint16_t ModIndex = 0;
};

struct TsfModulator {
    uint16_t Source = 0, Destination = 0;
    int16_t Amount = 0;
    uint16_t AmountSource = 0, Transform = 0;
};

struct TsfGenerator {
    uint16_t Oper = 0;
    uint16_t Amount = 0; // signed, unsigned or two bytes, by generator
    int16_t Signed() const { return int16_t(Amount); }
    uint8_t Low() const { return uint8_t(Amount); }
    uint8_t High() const { return uint8_t(Amount >> 8); }
};

struct TsfInstrument {
    std::array<char, 20> Name{};
    uint16_t BagIndex = 0;
};

struct TsfSampleHeader {
    std::array<char, 20> Name{};
    uint32_t Start = 0, End = 0, StartLoop = 0, EndLoop = 0;
    uint32_t SampleRate = 0;
    uint8_t OriginalPitch = 0;
    int8_t PitchCorrection = 0;
    uint16_t SampleLink = 0;
    uint16_t SampleType = 0;
};

struct TsfVersion {
    uint16_t Major = 0, Minor = 0;
};

// Texts hold the sub-chunk's bytes whole, terminating zero and pad included.
struct TsfInfoList {
    TsfVersion ifil;
    std::string isng, INAM, irom;
    TsfVersion iver;
    std::string ICRD, IENG, IPRD, ICOP, ICMT, ISFT;
};

// A sample as a ready-to-write mono 16-bit WAV image.
class TSfWave {
public:
    uint32_t LoopStart = 0, LoopEnd = 0;
    uint8_t HasData = 0;
    uint8_t RootKey = 0;
    int8_t PitchCorrection = 0;
    std::string Name, FileName;
    std::array<uint8_t, 44> Header{};
    const std::vector<int16_t>& Data() const { return data_; }
    void SetData(const int16_t* points, int32_t count);
    void FreeData() { data_.clear(); }

private:
    std::vector<int16_t> data_; // the points and 200 zeros
};

class TSFWaveList {
public:
    void Add(std::unique_ptr<TSfWave> wave) { waves_.push_back(std::move(wave)); }
    void Clear() { waves_.clear(); }
    int32_t Count() const { return int32_t(waves_.size()); }
    TSfWave* Get(int32_t i) const { return waves_[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<TSfWave>> waves_;
};

// One generator of an instrument zone in engineering units: an integer, a float or two bytes.
struct TsfZoneGenerator {
    uint16_t Number = 0;
    uint32_t Raw = 0;
    int32_t AsInt() const { return int32_t(Raw); }
    // Kept for its callers: the float reading of a generator, beside AsInt.
    float AsFloat() const;
    uint8_t Low() const { return uint8_t(Raw); }
    uint8_t High() const { return uint8_t(Raw >> 8); }
};

class TsfInstrZone {
public:
    std::vector<TsfZoneGenerator> Generators;
    int32_t SampleIndex = 0;
    int32_t Count() const { return int32_t(Generators.size()); }
    void AddGenerator(uint16_t number, uint32_t value) { Generators.push_back({number, value}); }
    void Clear()
    {
        Generators.clear();
        SampleIndex = 0;
    }
};

class TSfInstrumentList {
public:
    std::vector<std::unique_ptr<TsfInstrZone>> Zones;
    void Clear() { Zones.clear(); }
};

class TSoundFontFile {
public:
    std::vector<int16_t> SampleData;
    std::vector<TsfPresetHeader> PresetHeaders;
    std::vector<TsfBag> PresetBags;
    std::vector<TsfModulator> PresetMods;
    std::vector<TsfGenerator> PresetGens;
    std::vector<TsfInstrument> Instruments;
    std::vector<TsfBag> InstrumentBags;
    std::vector<TsfModulator> InstrumentMods;
    std::vector<TsfGenerator> InstrumentGens;
    std::vector<TsfSampleHeader> Samples;
    TsfInfoList Info;
    uint32_t RiffSize = 0;
    int64_t SampleDataStart = 0;
    int64_t SampleDataEnd = 0;
    // Problems the reader got past (a cut-short chunk, an empty sample); the caller reports them.
    std::vector<std::string> Warnings;
    // Why the last load failed; empty after a successful one.
    std::string Error;

    // False, with a reason in Error, for a stream that is no SoundFont 2 bank.
    bool LoadFromStream(TStream& s);
    // The open error reaches the caller as EFOpenError.
    bool LoadFromFile(const std::string& fileName);
    void Clear();
    int32_t SampleCount() const { return int32_t(Samples.size()); }
    int32_t InstrumentCount() const { return int32_t(Instruments.size()); }
    int32_t PresetCount() const { return int32_t(PresetHeaders.size()); }
    void GetSampleHeader(int32_t index, TsfSampleHeader& header) const { header = Samples.at(size_t(index)); }
    // Reads at most byteCount bytes of sample index from the loaded stream, never beyond the
    // sample data; a sample starting beyond it reads nothing and leaves a warning. Always true.
    bool ReadSampleData(int32_t index, int16_t* buffer, int64_t byteCount, TStream& s);
    static std::string SafeWaveFileName(const std::string& text);
    std::string SampleWaveFileName(int32_t index) const;
    std::unique_ptr<TSfWave> MakeWave(int32_t index, const std::string& fileName) const;
    // Kept for its callers: the file's samples as a wave list, with the zones below.
    bool FillWaveList(TSFWaveList& list) const;
    // Kept for its callers: the file's instruments with their zones.
    bool BuildInstrumentZones(TSfInstrumentList& list) const;

    // The points of sample index that lie inside the sample data: first point and count.
    bool SampleRange(int32_t index, int64_t& first, int64_t& count) const;
};

// The 20-character name of a record up to its first zero, trimmed.
std::string SoundFontName(const std::array<char, 20>& name);
