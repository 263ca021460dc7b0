#pragma once

// The rack file (the rack section behind an 8-byte magic), its dialogs' texts, and the small
// rack settings file in the data folder's Config folder.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rack {

inline constexpr std::string_view kRackFileMagic = "ZQRVSYCF";
inline constexpr std::string_view kRackSettingsMagic = "ZQRVSPRS";
inline constexpr const char* kRackFileInvalid = "That file is not valid ! ( The header chunk is invalid )";
inline constexpr const char* kRackFileNameInvalid = "That is not a valid file !";

// Bytes 0..3, 16-bit values at 4, 6 and 8 (the cards' overrun limit), byte 10 (restart the
// idle time-out after loading), byte 11.
using RackSettingsRecord = std::array<uint8_t, 12>;
inline constexpr RackSettingsRecord kDefaultRackSettings{0, 2, 1, 0, 188, 2, 178, 1, 125, 0, 0, 0};

std::string RackSettingsFileName();

} // namespace rack

// A missing file gives the defaults; a file with a wrong magic is deleted and gives them too.
void LoadRackSettings(rack::RackSettingsRecord& Settings);
bool SaveRackSettings(const rack::RackSettingsRecord& Settings);
