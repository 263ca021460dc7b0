#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

// The synth rack's background picture and its drawing mode: one 259-byte record in
// "Config/envImages.env" (path as a length byte and up to 255 characters in a 256-byte field,
// then the tile, stretch and third flag bytes).
class TAudioImages {
public:
    static constexpr size_t kRecordSize = 259;
    static constexpr size_t kPathField = 256;

    std::array<uint8_t, kRecordSize> Record{};
    TBitmap Picture;

    std::string Path() const;
    void SetPath(const std::string& path); // cut to 255 characters
    bool Tile() const { return Record[256] != 0; }
    bool Stretch() const { return Record[257] != 0; }
    uint8_t ThirdFlag() const { return Record[258]; }
    void SetFlags(bool tile, bool stretch, uint8_t third = 0);

    static std::string FileName();
    // A missing or short file gives the default picture path; a picture that does not
    // exist empties the path.
    void Load();
    // False when the file could not be written.
    bool Save() const;
};

// One external tool of the Tools menu: a 321-byte record, name (length byte and up to 64
// characters) and command line (length byte and up to 255 characters).
struct TToolRecord {
    static constexpr size_t kSize = 321;
    static constexpr size_t kNameField = 65;
    std::array<uint8_t, kSize> Bytes{};

    std::string Name() const;
    std::string CommandLine() const;
    void SetName(const std::string& name);
    void SetCommandLine(const std::string& commandLine);
};

// The list of external tools in "Config/envTools.env": records one after another.
class TEnvToolsFile {
public:
    int32_t ToolCount = 0;
    TToolRecord LastRecord;
    std::vector<std::unique_ptr<TToolRecord>> Tools;

    static std::string FileName();
    void Clear() { Tools.clear(); }
    // A missing file changes nothing; a remainder shorter than a record is ignored.
    bool Load();
    bool Save() const;
    // Exact name, case included; false when there is none.
    bool DeleteTool(const std::string& name);
};

namespace fnd {

// The program and its arguments from a tool's command line: blanks separate words, double
// quotes keep blanks inside one. Tools run from the vector, never through a shell.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

} // namespace fnd
