/*
 * Converts System Exclusive data between raw bytes, editable hex text and files. The text half
 * renders bytes as hex pairs, parses such text back, and checks it before it is stored; the check
 * runs the same parser, so a text is also judged by the bytes it would yield. The file half passes
 * a loaded file through the message splitter, so that the caller gets whole F0..F7 messages, while
 * saving writes the given bytes unchanged. Nothing is remembered between calls.
 */
#include "seqtools/sysx_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/atomic_file.h"

namespace tools {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsStatus(uint8_t b) { return (b & 0x80) != 0; }

} // namespace

std::string SysXBytesToText(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::vector<uint8_t> ParseSysXText(const std::string& text)
{
    std::vector<uint8_t> bytes;
    int token = 0;
    int digits = 0;
    for (const char c : text) {
        const int v = HexValue(c);
        if (v < 0) {
            // A non-hex character closes a pending single digit: "F0 7 F7" gives F0 07 F7. With no
            // digit pending, as in a run of spaces, it adds nothing.
            if (digits == 1) bytes.push_back(uint8_t(token));
            digits = token = 0;
            continue;
        }
        token = token * 16 + v;
        if (++digits == 2) {
            bytes.push_back(uint8_t(token));
            digits = token = 0;
        }
    }
    return bytes;
}

std::string CheckSysXText(const std::string& text)
{
    const std::string_view t(text);
    // The comparison is with upper case and starts at the first character, so "f0 01 F7" or a
    // leading space fails here, although HexValue accepts small letters in the data between the
    // ends.
    if (t.substr(0, 2) != "F0") return kSysXStartText;
    if (t.size() < 2 || t.substr(t.size() - 2) != "F7") return kSysXEndText;
    for (const char c : t)
        if (c != ' ' && HexValue(c) < 0) return kSysXBadDataText;
    const std::vector<uint8_t> bytes = ParseSysXText(text);
    if (bytes.size() < 2 || bytes.front() != kSysExStart) return kSysXStartText;
    // Checks the bytes strictly between first and last: "F0 90 F7" is refused because 90 has its
    // top bit set.
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (IsStatus(bytes[i])) return kSysXStartText;
    if (bytes.back() != kSysExEnd) return kSysXStartText;
    return {};
}

std::vector<std::vector<uint8_t>> SplitSysXMessages(const std::vector<uint8_t>& bytes)
{
    std::vector<std::vector<uint8_t>> messages;
    // A start equal to bytes.size() means that no message is open, which makes the start < i test
    // below fail for a stray F7.
    size_t start = bytes.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        // A second F0 before any F7 drops the unfinished message: F0 01 F0 02 F7 yields F0 02 F7.
        if (b == kSysExStart) {
            start = i;
        } else if (b == kSysExEnd && start < i) {
            messages.emplace_back(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(i) + 1);
            start = bytes.size();
        } else if (IsStatus(b)) {
            // Any other status byte breaks the message it interrupts.
            start = bytes.size();
        }
    }
    return messages;
}

bool LoadSysXFile(const std::string& fileName, std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) {
        error = "Could not read " + fileName;
        return false;
    }
    // Tested before the buffer is allocated, so the file's size cannot force a huge allocation.
    if (size > uint64_t(kMaxSysXFileSize)) {
        error = "The file is too large for a SysX bank: " + fileName;
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    std::ifstream in(fileName, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) {
        error = "Could not read " + fileName;
        return false;
    }
    const auto messages = SplitSysXMessages(raw);
    if (messages.empty()) {
        error = kSysXNoMessageText;
        return false;
    }
    // The caller's bytes are replaced only from here on; each failure above leaves them as they
    // were.
    bytes.clear();
    for (const auto& m : messages)
        bytes.insert(bytes.end(), m.begin(), m.end());
    return true;
}

bool SaveSysXFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    return plat::WriteFileAtomically(fileName,
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace tools
