#pragma once

// The SysEx byte editor's text form and the ".syx" files of the bank editor.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr const char* kSysXStartText = "System Exclusive messages always start with F0 ...";
inline constexpr const char* kSysXEndText = "System Exclusive messages always end with F7 ...";
inline constexpr const char* kSysXBadDataText = "The data is bad, there can only be bytes specified in hex format. "
                                                "The bytes can be separated by the space character.";
inline constexpr const char* kSysXNoMessageText = "The file holds no complete System Exclusive message.";
// Bank data beyond this is refused rather than read: a dump larger than any device takes.
inline constexpr int64_t kMaxSysXFileSize = 16 * 1024 * 1024;

// Two upper-case digits per byte, single spaces between.
std::string SysXBytesToText(const std::vector<uint8_t>& bytes);
// Digits collect into a token; two digits make a byte at once, a space ends a one-digit
// token; a lone digit at the very end is dropped.
std::vector<uint8_t> ParseSysXText(const std::string& text);
// Empty when the text may be stored, else the message of the check it fails. Besides the
// text checks the parsed bytes must form one message: F0 first, F7 last and no other status
// byte (otherwise "F01F7" would store an unterminated F0 1F).
std::string CheckSysXText(const std::string& text);

// The complete F0..F7 messages of a raw file, bytes outside them skipped.
std::vector<std::vector<uint8_t>> SplitSysXMessages(const std::vector<uint8_t>& bytes);
// The file's messages, joined; false with the reason when there is none or it cannot be read.
bool LoadSysXFile(const std::string& fileName, std::vector<uint8_t>& bytes, std::string& error);
// Writes the bytes and nothing else, replacing any file atomically.
bool SaveSysXFile(const std::string& fileName, const std::vector<uint8_t>& bytes);

} // namespace tools
