#pragma once

// Reading a foreign instrument definition (.ins) file into the studio's own one. The file is
// outside input: every line is checked against the format and the number ranges of its
// section, and what does not fit is skipped and counted instead of copied.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TInstrFile;

namespace tools {

// The five name-list sections, then the instrument definitions.
inline constexpr std::array<const char*, 6> kInsSections = {".Patch Names", ".Note Names", ".Controller Names",
                                                            ".RPN Names",   ".NRPN Names", ".Instrument Definitions"};
inline constexpr int kInstrumentSection = 5;

struct InsEntry {
    std::string Name;
    std::vector<std::string> Lines;
};

struct InsDocument {
    std::array<std::vector<InsEntry>, kInsSections.size()> Sections;
    // Lines left out because they were damaged, too long or out of range.
    int32_t Skipped = 0;
    int32_t EntryCount() const;
};

// Files larger than this are not read at all.
inline constexpr size_t kMaxInsFileSize = 64u << 20;

// The valid part of the text; Skipped counts the rest.
InsDocument ParseInsText(std::string_view text);
// False (with nothing read) when the file cannot be read or is too large.
bool ReadInsFile(const std::string& fileName, InsDocument& document);
// Adds every entry of the document to the file; an entry whose name exists already
// replaces that entry's lines.
void MergeInsDocument(TInstrFile& file, const InsDocument& document);

// The range of the numbers a name list of the section may name.
struct NumberRange {
    int32_t Min, Max;
};
NumberRange SectionNumberRange(int section);

} // namespace tools
