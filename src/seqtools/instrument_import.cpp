/*
 * Reads a foreign instrument definition file in three steps: ReadInsFile limits the size and loads
 * the text, ParseInsText sorts its valid lines into entries by section, and MergeInsDocument puts
 * those entries into the studio's file. The parser keeps track of the current section and the open
 * entry, and a line is kept only while an entry is open. Bad lines never fail the import; they are
 * counted, so the caller can report them.
 */
#include "seqtools/instrument_import.h"

#include <charconv>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/instrument_definitions.h"

namespace tools {
namespace {

// No line of a hand-written definition comes near this; longer ones are damage.
constexpr size_t kMaxLineLength = 1024;
// Limits entry names as well as the text after "Control=", "RPN=" and "NRPN=".
constexpr size_t kMaxNameLength = 255;
constexpr int32_t kMaxBank = 16383;
constexpr int32_t kMaxProgram = 127;
constexpr int32_t kBankSelMethods = 4;

// Indexed by section, with a row for each of the five name lists and none for the instrument
// definitions.
constexpr NumberRange kRanges[] = {{0, 127}, {-24, 127}, {0, 127}, {0, 16383}, {0, 16383}};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The whole text must be a number: "12a", "+5", " 5" and an empty text fail, and so does a value
// too large for int32_t. A minus sign is accepted, which note names from -24 need.
bool ParseNumber(std::string_view text, int32_t& value)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

bool InRange(std::string_view text, int32_t min, int32_t max)
{
    int32_t n = 0;
    return ParseNumber(text, n) && n >= min && n <= max;
}

// The cast keeps bytes from 0x80 up, such as accented letters, from looking negative where char is
// signed and being refused. Tabs pass.
bool HasControlBytes(std::string_view line)
{
    for (const char c : line)
        if ((uint8_t(c) < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

// "number=name" with the number in the section's range.
bool ValidNameLine(std::string_view line, int section)
{
    if (StartsWith(line, "BasedOn")) return true;
    // The first "=" ends the number, so a name may hold more of them. "60=Middle C" passes, "60
    // =Middle C" does not.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    const NumberRange r = kRanges[section];
    return InRange(line.substr(0, eq), r.Min, r.Max);
}

bool ValidBank(std::string_view bank) { return bank == "*" || InRange(bank, 0, kMaxBank); }
bool ValidProgram(std::string_view program) { return program == "*" || InRange(program, 0, kMaxProgram); }

// "Patch[bank]=list", "Key[bank,program]=list", "Drum[bank,program]=value".
bool ValidBracketLine(std::string_view line, std::string_view kind, bool withProgram)
{
    // The size test keeps the index after it inside the line. For "Key[0,5]=Drums" the "[" is at 3
    // and the "]" at 7, so inside is the 3 characters "0,5".
    if (!StartsWith(line, kind) || line.size() <= kind.size() || line[kind.size()] != '[') return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
    const std::string_view inside = line.substr(kind.size() + 1, close - kind.size() - 1);
    const size_t comma = inside.find(',');
    if (!withProgram) return comma == std::string_view::npos && ValidBank(inside);
    // Splits at the first comma; a second one ends up in the program part and fails there as a
    // number.
    return comma != std::string_view::npos && ValidBank(inside.substr(0, comma)) &&
           ValidProgram(inside.substr(comma + 1));
}

// For the lines that refer to lists, only the form and the length are checked, not whether the
// list named exists.
bool ValidInstrumentLine(std::string_view line)
{
    // 14 is the length of "BankSelMethod="; the methods run from 0 to 3.
    if (StartsWith(line, "BankSelMethod=")) return InRange(line.substr(14), 0, kBankSelMethods - 1);
    for (const std::string_view key : {"Control=", "RPN=", "NRPN="})
        if (StartsWith(line, key)) return line.size() - key.size() <= kMaxNameLength;
    return ValidBracketLine(line, "Patch", false) || ValidBracketLine(line, "Key", true) ||
           ValidBracketLine(line, "Drum", true);
}

// The header must match exactly, case included; -1 marks an unknown section.
int SectionIndex(std::string_view line)
{
    for (size_t i = 0; i < kInsSections.size(); ++i)
        if (line == kInsSections[i]) return int(i);
    return -1;
}

// The views point into the text, which must outlive them. Empty lines are kept because they end an
// entry.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        // Takes "\r\n" as one line end; otherwise each pair would add an empty line and close the
        // open entry.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    return lines;
}

} // namespace

// Valid for sections 0 to 4 only.
NumberRange SectionNumberRange(int section) { return kRanges[section]; }

int32_t InsDocument::EntryCount() const
{
    int32_t n = 0;
    for (const auto& s : Sections)
        n += int32_t(s.size());
    return n;
}

InsDocument ParseInsText(std::string_view text)
{
    InsDocument doc;
    int section = -1;     // -1 before the first known section
    bool unknown = false; // inside a section this format does not have
    // Points into a section's vector, which may move when it grows; it is therefore set anew after
    // each push_back and used only while entryOpen is true.
    InsEntry* entry = nullptr;
    bool entryOpen = false; // an entry runs to the next empty line
    for (std::string_view line : SplitLines(text)) {
        // A damaged line is dropped without closing the entry, so the good lines after it still
        // belong there.
        if (line.size() > kMaxLineLength || HasControlBytes(line)) {
            ++doc.Skipped;
            continue;
        }
        const std::string trimmed = fnd::TrimBlanks(std::string(line));
        if (trimmed.empty()) {
            entryOpen = false;
            continue;
        }
        if (trimmed[0] == ';') continue;
        if (trimmed[0] == '.') {
            section = SectionIndex(trimmed);
            unknown = section < 0;
            if (unknown) ++doc.Skipped;
            entryOpen = false;
            continue;
        }
        if (unknown) continue; // counted once, at its header
        if (trimmed[0] == '[') {
            // "[GM]" has its "]" at 3 and gives "GM". A missing "]" gives an empty name, refused
            // like "[]", and text after the bracket is refused too. The lines under a refused
            // header are then skipped and counted one by one.
            const size_t close = trimmed.find(']');
            const std::string name = close == std::string::npos ? std::string() : trimmed.substr(1, close - 1);
            if (section < 0 || name.empty() || name.size() > kMaxNameLength || close + 1 != trimmed.size()) {
                ++doc.Skipped;
                entryOpen = false;
                continue;
            }
            doc.Sections[size_t(section)].push_back({name, {}});
            entry = &doc.Sections[size_t(section)].back();
            entryOpen = true;
            continue;
        }
        // entryOpen must be tested first: it implies a known section, without which ValidNameLine
        // would index the ranges with -1. The untrimmed line is checked and stored, so a number
        // with blanks before it is refused.
        const bool valid =
            entryOpen && (section == kInstrumentSection ? ValidInstrumentLine(line) : ValidNameLine(line, section));
        if (valid)
            entry->Lines.emplace_back(line);
        else
            ++doc.Skipped;
    }
    return doc;
}

// The size is checked before anything is loaded, and the document is assigned only after a
// complete read, so on failure it keeps its old content.
bool ReadInsFile(const std::string& fileName, InsDocument& document)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec || size > kMaxInsFileSize) return false;
    std::string text;
    if (!fnd::ReadWholeFile(fileName, text)) return false;
    document = ParseInsText(text);
    return true;
}

void MergeInsDocument(TInstrFile& file, const InsDocument& document)
{
    for (size_t s = 0; s < kInsSections.size(); ++s) {
        const std::string section = kInsSections[s];
        for (const InsEntry& e : document.Sections[s]) {
            if (file.FindEntry(section, e.Name) < 0) {
                if (int(s) == kInstrumentSection)
                    file.AddInstrument(e.Name);
                else
                    file.AddEntry(section, e.Name);
            }
            // Runs for new and existing entries alike. When the document holds the same name twice
            // in a section, the later entry's lines are the ones that stay.
            file.ReplaceEntryLines(section, e.Name, e.Lines);
        }
    }
}

} // namespace tools
