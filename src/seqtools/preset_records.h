#pragma once

// The save-and-select pattern the tool dialogs share over their preset lists.

#include <cstdint>
#include <span>
#include <string>

#include "seqtools/tool_presets.h"

namespace tools {

// The record under the name: it replaces the first preset of that name (any case) or is
// appended. The record's name field is set to the name.
void PutPresetRecord(PresetList& presets, std::span<const uint8_t> record, const std::string& name);
// The first preset of that name (any case) copied over the record's first bytes; its stored
// name in name. False when there is none.
bool TakePresetRecord(const PresetList& presets, const std::string& wanted, std::span<uint8_t> record,
                      std::string& name);

} // namespace tools
