#pragma once

// The rows the song's list windows show and the lists behind the new-project dialog, kept
// apart from the widgets.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TSoundFontBank;
struct TBarBeat;

namespace tools {

// ---- new project ----
inline constexpr const char* kBlankProjectRow = "Default - Blank Project";
inline constexpr const char* kBlankProjectResult = "fUntitled";
inline constexpr const char* kNothingSelectedText = "Nothing selected!";
inline constexpr const char* kShippedTemplateHint = "Shipped with the program: read-only";

// File names (with extension) of the folder's project files and song templates, sorted.
std::vector<std::string> ListTemplates(const std::string& folder);
// The templates of the user's folder and, beside them, those shipped with the program in the
// other folders (read, never written), sorted as above; the user's file wins on an equal name
// and an earlier shipped folder on a later one. Shipped[i] tells whether Names[i] is shipped.
struct TemplateChoices {
    std::vector<std::string> Names;
    std::vector<bool> Shipped;
};
TemplateChoices ListTemplates(const std::string& userFolder, const std::vector<std::string>& shippedFolders);
// Row 0 the blank project, then each template's name without extension.
std::vector<std::string> TemplateRows(const std::vector<std::string>& templates);
// The dialog's result for a row; false for no row (or one past the list).
bool TemplateForRow(const std::vector<std::string>& templates, int32_t row, std::string& result);

// ---- markers ----
// bar:beat:tick with at least 3, 2 and 3 digits.
std::string BarBeatTickText(const TBarBeat& position);

// ---- SoundFont banks ----
inline constexpr int32_t kSoundFontRows = 257;
inline constexpr int64_t kSoundFontColumnFileSize = 264;
// The file name, bank name, size and path columns; "..." in each for an empty slot.
std::array<std::string, 4> SoundFontRow(const TSoundFontBank* bank);
// Column widths of the slot grid from the layout file; the built-in widths when the file is
// missing or not of its size.
std::array<int32_t, 4> ReadSoundFontColumns(const std::string& fileName);
std::string SoundFontColumnFile();

} // namespace tools
