#pragma once

// Module type ids: the number a design file stores for each module class, and the one place
// that turns such a number into a module object.

#include <cstdint>
#include <memory>
#include <string>

class TSPBAse;

namespace sct {

inline constexpr int32_t kMaxModuleType = 174;
inline constexpr int32_t kCustomProcessorType = 25;

// The class a type id names; null for ids no class has.
const char* ModuleClassName(int32_t TypeId);

// A new module of the type id's class. Null with Error set when the id has no class or its
// class is not part of this build yet.
std::unique_ptr<TSPBAse> CreateModule(int32_t TypeId, std::string& Error);

} // namespace sct
