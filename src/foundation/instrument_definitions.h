#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The MIDI instrument definition file: dotted section headers, bracketed entries and
// "number=name" lines. Kept as the file's own lines, so that what the user wrote by hand
// survives every edit; lookups scan the lines.
class TInstrFile {
public:
    using Strings = std::vector<std::string>;

    // Loading and saving. A missing file is first written as an empty skeleton; the General
    // Midi content is then added in memory only.
    bool LoadFromFile(const std::string& fileName);
    // Written with the line endings the loaded file had; false when it could not be written.
    bool SaveToFile(const std::string& fileName) const;
    bool CreateDefaultFile(const std::string& fileName);
    void EnsureGeneralMidi();

    // Lookups
    int32_t LocateSection(const std::string& text) const;
    // Index of the entry's header line; -1 when there is none.
    int32_t FindEntry(const std::string& section, const std::string& name) const;
    int32_t FindInstrument(const std::string& name) const;
    bool SectionHasEntry(const std::string& section, const std::string& name) const;
    void GetSectionEntries(const std::string& section, Strings& strings) const;
    void GetBankList(const std::string& instrument, Strings& strings) const;
    void GetValueList(const std::string& list, Strings& strings) const;
    void GetNoteNames(const std::string& section, const std::string& list, Strings& strings) const;
    bool HasKey(const std::string& instrument, const std::string& key) const;
    bool HasOnlyWildcardPatch(const std::string& instrument) const;
    void GetInstrumentKeyValue(const std::string& instrument, const std::string& key, std::string& value) const;
    int32_t GetBankSelMethod(const std::string& instrument) const;
    void GetBankPatchList(const std::string& instrument, const std::string& bank, std::string& list) const;
    void GetNoteNameList(const std::string& instrument, const std::string& bank, const std::string& patch,
                         std::string& list, bool useDefault) const;
    void PatchDisplayName(const std::string& list, int32_t program, std::string& text) const;

    // Edits
    void AddEntry(const std::string& section, const std::string& name);
    void DeleteEntry(const std::string& section, const std::string& name);
    void ReplaceEntryLines(const std::string& section, const std::string& name, const Strings& lines);
    void AddEntryWithLines(const std::string& section, const Strings& lines, const std::string& name);
    void RenameEntry(const std::string& section, const std::string& oldName, const std::string& newName);
    void AddInstrument(const std::string& name);
    void DeleteInstrument(const std::string& name);
    void CopyInstrument(const std::string& name, const std::string& newName);
    void RenameInstrument(const std::string& name, const std::string& newName);
    void AddInstrumentValue(const std::string& instrument, const std::string& key, const std::string& value);
    void SetInstrumentValue(const std::string& instrument, const std::string& key, const std::string& value);
    void DeleteInstrumentValue(const std::string& instrument, const std::string& key);
    void InsertPatchLine(const std::string& instrument, const std::string& list, const std::string& bank);
    void SetBankPatchList(const std::string& instrument, const std::string& bank, const std::string& list);
    void SetNoteNameList(const std::string& instrument, const std::string& bank, const std::string& patch,
                         const std::string& list);
    void DeleteBank(const std::string& instrument, const std::string& bank);

    const Strings& Lines() const { return lines_; }
    Strings& Lines() { return lines_; }

private:
    struct Range {
        int32_t header = -1; // -1 when the entry does not exist
        int32_t first = 0;   // first body line
        int32_t end = 0;     // one past the last body line
    };
    Range InstrumentRange(const std::string& name) const;
    Range ListRange(const std::string& section, const std::string& name) const;
    int32_t SectionEnd(int32_t start) const;
    int32_t AfterValueLines(const Range& r) const;

    Strings lines_;
    std::string eol_ = "\r\n";
    bool finalEol_ = true;
};
