#pragma once

// The processor list and the connection list of one design level, as design files and the
// designer's clipboard store them. Readers throw EReadError on a damaged list.

#include <string>

class TStream;
class TSPBAse;
class TSPList;
struct TProcessorInfo;
struct TSPIOPort;

namespace sct {

inline constexpr const char* kDesignListVersion = "3.01";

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
