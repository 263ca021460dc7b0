/*
 * Builds the rows of the song's list windows and maps a chosen row back to its result, holding no
 * state between calls. For a new project, ListTemplates collects and sorts the names, TemplateRows
 * puts the blank project in front, and TemplateForRow undoes that shift. The last two must
 * therefore get the same list in the same order. The other functions format marker positions and
 * SoundFont slots and read the saved column widths.
 */
#include "seqtools/song_dialog_rows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "foundation/text_conversions.h"
#include "song/sequencer.h"
#include "song/soundfont_list.h"

namespace tools {

namespace {

// Case-blind as the file system the templates come from; the plain order breaks ties, so a
// project file comes before a template of its name.
bool TemplateOrder(const std::string& a, const std::string& b)
{
    const std::string la = fnd::LowerCase(a), lb = fnd::LowerCase(b);
    // Names that differ only in case, such as "Song.cmc" and "song.cmc", are equal in lower case;
    // the plain comparison then puts the capital first and keeps the order fixed between runs.
    return la != lb ? la < lb : a < b;
}

std::vector<std::string> TemplateFiles(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string base = fnd::IncludeSlash(folder);
    ListFilesShort(names, base + "*.cmc");
    ListFilesShort(names, base + "*.cmw");
    return names;
}

} // namespace

std::vector<std::string> ListTemplates(const std::string& folder)
{
    std::vector<std::string> names = TemplateFiles(folder);
    std::sort(names.begin(), names.end(), TemplateOrder);
    return names;
}

TemplateChoices ListTemplates(const std::string& userFolder, const std::vector<std::string>& shippedFolders)
{
    std::vector<std::pair<std::string, bool>> all;
    // The first file added under a name wins, so the order of the calls below sets the priority.
    // Names are compared exactly and with their extension: "Song.cmc" and "Song.cmw" both stay, as
    // do names differing in case.
    const auto add = [&all](const std::string& folder, bool shipped) {
        for (const std::string& name : TemplateFiles(folder))
            if (std::none_of(all.begin(), all.end(), [&name](const auto& e) { return e.first == name; }))
                all.emplace_back(name, shipped);
    };
    add(userFolder, false);
    for (const std::string& folder : shippedFolders)
        add(folder, true);
    // Name and flag are sorted as pairs and split only afterwards, which keeps the two result
    // lists in step.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return TemplateOrder(a.first, b.first); });
    TemplateChoices choices;
    for (const auto& [name, shipped] : all) {
        choices.Names.push_back(name);
        choices.Shipped.push_back(shipped);
    }
    return choices;
}

std::vector<std::string> TemplateRows(const std::vector<std::string>& templates)
{
    std::vector<std::string> rows{kBlankProjectRow};
    for (const std::string& name : templates)
        rows.push_back(ShortFileNameNoExt(name));
    return rows;
}

bool TemplateForRow(const std::vector<std::string>& templates, int32_t row, std::string& result)
{
    // The row may equal the template count because of the blank row: 2 templates give rows 0 to 2,
    // and row 2 is templates[1]. On false, result is left untouched.
    if (row < 0 || row > int32_t(templates.size())) return false;
    result = row == 0 ? std::string(kBlankProjectResult) : templates[size_t(row - 1)];
    return true;
}

std::string BarBeatTickText(const TBarBeat& position)
{
    std::string bar, beat, tick;
    // Bar 5, beat 2, tick 30 gives "005:02:030".
    IntToStrZero(position.Bar, 3, bar);
    IntToStrZero(position.Beat, 2, beat);
    IntToStrZero(position.TickInBeat, 3, tick);
    return bar + ":" + beat + ":" + tick;
}

std::array<std::string, 4> SoundFontRow(const TSoundFontBank* bank)
{
    // An empty slot has no bank to read, so this test comes first.
    if (!bank) return {"...", "...", "...", "..."};
    return {fnd::ExtractFileName(bank->FileName), bank->BankName, std::to_string(bank->RiffSize), bank->FileName};
}

std::array<int32_t, 4> ReadSoundFontColumns(const std::string& fileName)
{
    std::array<int32_t, 4> widths{90, 90, 40, 150};
    std::error_code ec;
    // With an error code, file_size does not throw for a missing file but returns a value that
    // cannot match the expected size.
    if (fileName.empty() || std::filesystem::file_size(fileName, ec) != uint64_t(kSoundFontColumnFileSize) || ec)
        return widths;
    uint8_t bytes[kSoundFontColumnFileSize];
    std::ifstream in(fileName, std::ios::binary);
    // The widths are changed only after the whole file was read, so a failed read gives the
    // built-in ones, not a mixture.
    if (!in.read(reinterpret_cast<char*>(bytes), kSoundFontColumnFileSize)) return widths;
    // Each width is two bytes, low byte first: 5A 00 is 90. Only the first eight bytes are used.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = LoadLE16(bytes + 2 * i);
    return widths;
}

std::string SoundFontColumnFile() { return fnd::ConfigPath("Config/envsfb.pth"); }

} // namespace tools
