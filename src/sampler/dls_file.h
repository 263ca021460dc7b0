#pragma once

// A Downloadable Sounds (Level 1) collection kept as stored: INFO texts, the wave pool's
// formats, sample headers and loops, and each instrument's regions and connection blocks. The
// wave data stays in the stream; each wave notes where its bytes lie. Every chunk size is
// held inside its parent and the bytes left, and every record count inside its chunk, before
// anything is allocated.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"

// The collection's, a wave's or an instrument's INFO texts, by identifier.
struct TDLSInfo {
    static constexpr int kCount = 17;
    static const std::array<const char*, kCount> kIds; // IARL .. ITCH
    std::array<std::string, kCount> Text;
    // The text of an identifier such as "INAM"; empty for one outside the list.
    const std::string& Get(const char* id) const;
    void Clear();
};

// The first 20 bytes of "wsmp".
struct TDLSSampleHeader {
    uint32_t Size = 0;
    uint16_t UnityNote = 0;
    int16_t FineTune = 0;
    int32_t Gain = 0;
    uint32_t Options = 0;
    uint32_t LoopCount = 0;
};

struct TDLSLoop {
    uint32_t Size = 0, Type = 0, Start = 0, Length = 0;
};

struct TDLSConnection {
    uint16_t Source = 0, Control = 0, Destination = 0, Transform = 0;
    int32_t Scale = 0;
};

// "art1": its 8-byte header and the connection blocks that fit in the chunk.
struct TDLSArticulation {
    uint32_t Size = 0, ConnectionCount = 0;
    std::vector<TDLSConnection> Connections;
};

struct TDLSWave {
    static constexpr size_t kFormatBytes = 129;
    TDLSSampleHeader SampleHeader;
    std::vector<TDLSLoop> Loops;
    std::array<uint8_t, kFormatBytes> Format{}; // the "fmt " chunk, zeros beyond it
    std::array<uint8_t, 16> Id{};
    uint32_t DataStart = 0, DataEnd = 0;
    TDLSInfo Info;

    uint16_t FormatTag() const { return Word(0); }
    uint16_t Channels() const { return Word(2); }
    uint32_t SampleRate() const { return uint32_t(Word(4)) | uint32_t(Word(6)) << 16; }
    uint16_t BitsPerSample() const { return Word(14); }

private:
    uint16_t Word(size_t at) const { return uint16_t(Format[at] | Format[at + 1] << 8); }
};

struct TDLSRegion {
    uint16_t KeyLow = 0, KeyHigh = 0, VelLow = 0, VelHigh = 0, Options = 0, KeyGroup = 0;
    uint16_t LinkOptions = 0, PhaseGroup = 0;
    uint32_t Channel = 0, TableIndex = 0;
    TDLSSampleHeader SampleHeader;
    std::vector<TDLSLoop> Loops;
    TDLSArticulation Articulation;
};

struct TDLSInstrument {
    uint32_t RegionCount = 0, Bank = 0, Program = 0;
    std::array<uint8_t, 16> Id{};
    std::vector<TDLSRegion> Regions;
    TDLSArticulation Articulation;
    TDLSInfo Info;
};

class TDLSFile {
public:
    std::vector<TDLSWave> Waves;
    std::vector<TDLSInstrument> Instruments;
    uint32_t InstrumentCount = 0;
    uint32_t VersionMS = 0, VersionLS = 0;
    TDLSInfo Info;
    // Problems the reader got past (a size beyond its parent, a cut-short file).
    std::vector<std::string> Warnings;

    // False for a stream that is no RIFF "DLS " form; the stream is then 12 bytes further on.
    // A damaged or cut-short file keeps what was read before the damage and answers true.
    bool LoadFromStream(TStream& s);
    void Clear();
};
