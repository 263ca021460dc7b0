#pragma once

#include <array>
#include <cstdint>
#include <string>

// The program's user-interface texts: captions of the message dialog's kinds and buttons,
// the select-directory dialog's texts and others kept for completeness. A text changed in
// the table shows in the next dialog built.
inline constexpr int32_t kUserInterfaceTextCount = 88;
using TUserInterfaceTexts = std::array<std::string, kUserInterfaceTextCount>;

// The table, filled on first use (entries 18 to 26 as copies of the ones they stand for).
TUserInterfaceTexts& UserInterfaceTexts();
// One entry; an index outside the table gives an empty text.
const std::string& UserInterfaceText(int32_t index);
