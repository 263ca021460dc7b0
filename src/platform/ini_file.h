#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// An INI file with the semantics programs and stored files expect: sections and keys match
// without regard to case, values are trimmed (one pair of surrounding quotes removed) and cut
// at 2047 characters, and every write goes to disk before the call returns, by replacing the
// file so that a crash never leaves half of it. Lines the file already holds (comments,
// other entries, their order and line endings) are kept. Changes made by other processes are
// seen at the next read.
class IniFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    // While a batch lives, writes change the file in memory only (reads see them); the file
    // is written once, when the outermost batch ends, and is on disk when that returns.
    // Batches nest. Pending changes are not merged with changes other processes make meanwhile.
    class Batch {
    public:
        // The file must outlive the batch.
        explicit Batch(IniFile& ini);
        // Ends the batch when End was not called.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch now. False (and a log line) when the outermost batch could not write
        // the file; the file then keeps what it held and the changes are dropped.
        bool End();

    private:
        IniFile* ini_;
    };

    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal; a value longer than two characters starting "0x"/"0X", or one starting "$",
    // is hexadecimal. Anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // An integer other than 0 is true; no integer gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    // "." is the decimal separator whatever the locale; no number gives the default.
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    // Each returns false when the file could not be written (nothing changes then). Within a
    // batch they succeed and the batch's end reports the write.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    // Shortest text that reads back as the same number ("1" for 1.0).
    bool WriteFloat(const std::string& section, const std::string& key, double value);
    bool WriteFloat(const std::string& section, const std::string& key, float value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Kept for its callers: part of the file's section queries.
    std::vector<std::string> ReadSections() const;
    // Keys of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

    // Parsers shared with other readers of the same encodings.
    static bool ParseInteger(const std::string& text, int32_t& value);
    static bool ParseFloat(const std::string& text, double& value);
    static std::string FormatFloat(double value);
    static std::string FormatFloat(float value);

private:
    struct Line {
        std::string text; // as in the file, without the line ending
        std::string key;  // trimmed key of an entry line, empty otherwise
    };
    struct Section {
        std::string name; // as written; empty for lines before the first section
        std::vector<Line> lines;
    };

    void Refresh() const;
    bool Save() const;
    // Saves a change at once, or leaves it for the batch's end.
    bool Changed();
    bool EndBatch();
    Section* FindSection(const std::string& name) const;

    std::string fileName_;
    mutable std::vector<Section> sections_;
    mutable std::string eol_ = "\n";
    mutable bool finalNewline_ = true;
    mutable int64_t stamp_ = -1; // modification time and size of what was read
    mutable int64_t size_ = -1;
    int batchDepth_ = 0;
    bool pending_ = false; // changes in memory that only the batch's end writes
};

} // namespace plat
