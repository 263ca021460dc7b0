#pragma once

// What a program of this family owns beyond its parameter values: modulation-envelope shapes,
// value maps, text slots and voice-envelope shapes, and the "GZrP" block that stores them after
// the program's chunk. The block layout is a storage format.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/zrp/zrp_roles.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"

class TStream;

namespace zrp {

inline constexpr int32_t kTextSlots = 6;
inline constexpr char kProgramBlockTag[] = "GZrP";

class ProgramData {
public:
    ProgramData();
    ~ProgramData();
    ProgramData(const ProgramData&) = delete;
    ProgramData& operator=(const ProgramData&) = delete;

    // The object at N, created as a default one when absent and Create is set; null otherwise
    // (also for N outside the list).
    TMPEnvelopeData* ModEnv(int32_t N, bool Create = false);
    TSignedValueMap* Map(int32_t N, bool Create = false);
    TMPEnvelopeData* VoiceEnv(int32_t N, bool Create = false);
    // The same without creating, for readers such as the render.
    TMPEnvelopeData* ModEnv(int32_t N) const;
    TSignedValueMap* Map(int32_t N) const;
    TMPEnvelopeData* VoiceEnv(int32_t N) const;
    void FreeModEnv(int32_t N);
    void FreeMap(int32_t N);
    void FreeVoiceEnv(int32_t N);

    // Deep copies of Source's groups: objects Source lacks are freed here.
    void CopyFrom(const ProgramData& Source, bool Extended, bool VoiceEnvs);
    void Clear(bool Extended, bool VoiceEnvs);

    std::array<std::string, kTextSlots> Texts;

private:
    std::array<std::unique_ptr<TMPEnvelopeData>, kModEnvCount> ModEnvs_;
    std::array<std::unique_ptr<TSignedValueMap>, kValueMapCount> Maps_;
    std::array<std::unique_ptr<TMPEnvelopeData>, kVoiceEnvCount> VoiceEnvs_;
};

// Writes the block: shapes and maps that exist and are not default, non-empty texts, each group
// only under its flag. Returns the bytes written.
int64_t WriteProgramBlock(TStream& S, ProgramData& Data, bool Extended, bool VoiceEnvs);

// A block read from a stream and not yet applied to a program.
struct ParsedProgramBlock {
    bool Present = false; // false: no block at the position, nothing read
    int64_t Length = 0;
    std::vector<std::pair<int32_t, std::unique_ptr<TMPEnvelopeData>>> Envelopes, VoiceEnvelopes;
    std::vector<std::pair<int32_t, std::unique_ptr<TSignedValueMap>>> Maps;
    std::vector<std::pair<int32_t, std::string>> Texts;
};

// Reads a block at the stream position. Without the tag nothing is read. A damaged block throws
// EStreamError with the position where the block began.
ParsedProgramBlock ParseProgramBlock(TStream& S);
// Puts a parsed block's entries into Data; entries with an index or slot outside their list
// are dropped.
void ApplyProgramBlock(ParsedProgramBlock& Block, ProgramData& Data);

// Reads a block at the stream position into Data. Without the tag nothing is read (0). Entries
// with an index or slot outside their list are read past and dropped. A damaged block throws
// EStreamError with Data unchanged and the position where the block began.
int64_t ReadProgramBlock(TStream& S, ProgramData& Data);

} // namespace zrp
