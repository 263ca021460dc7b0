#pragma once

// The processor list and the connection list of one design level, as design files and the
// designer's clipboard store them. Readers throw EReadError on a damaged list.

#include <array>
#include <cstdint>
#include <string>

class TStream;
class TSPBAse;
class TSPList;
struct TProcessorInfo;
struct TSPIOPort;

namespace sct {

inline constexpr const char* kDesignListVersion = "3.01";

// One stored property: module records of old files and the rack's card properties.
struct TPropertyRecord {
    std::string Name;
    std::string Hint;
    int16_t Kind = 0;
    // Kind 1 a boolean, 2 and 5..15 a 32-bit integer, 3 a double, 4 the text; others none.
    double Value = 0;
    std::string Text;
    std::array<uint8_t, 12> Stored{};
};

void WritePropertyRecord(TStream& S, const TPropertyRecord& Property);
void ReadPropertyRecord(TStream& S, TPropertyRecord& Property, const std::string& Version);

void WriteProcessorInfo(TStream& S, const TProcessorInfo& Info);
void ReadProcessorInfo(TStream& S, TProcessorInfo& Info, const std::string& Version);
void WritePortRecord(TStream& S, const TSPIOPort& Port);
void ReadPortRecord(TStream& S, TSPIOPort& Port, const std::string& Version);
void WriteModuleRecord(TStream& S, TSPBAse& Module);
// Creates the module on Level through its factory; a type without a built class fails the read.
TSPBAse& ReadModuleRecord(TStream& S, TSPList& Level, const std::string& Version);
void WriteModules(TStream& S, TSPList& Level, bool SelectedOnly);
// All or nothing: on a failure the modules read so far are taken out again and the error thrown.
void ReadModules(TStream& S, TSPList& Level, const std::string& Version);
void WriteConnections(TStream& S, TSPList& Level);
// Joins both ends found through the level's ID map; a record whose ends are not found is dropped.
void ReadConnections(TStream& S, TSPList& Level);

} // namespace sct
