#pragma once

// What preset-like files (envelopes, value maps) share: choosers that start in the folder
// last used, kept as "CURRENTDIR" in a small settings file of the preset folder, and the
// clipboard files below the user's cache folder.

#include <string>

namespace dsp {

struct RememberedFileDialog {
    std::string iniFile; // empty: nothing is remembered (the preset folder is not set yet)
    std::string section;
    std::string defaultDir;
    std::string title;
    std::string filter;
    std::string defaultExt;
};

// Asks for a file: an existing one to open, or one to save with an overwrite question.
bool ChooseRememberedFile(const RememberedFileDialog& dialog, bool save, std::string& fileName);
// Stores the chosen file's folder as the next start folder.
void RememberChosenFolder(const RememberedFileDialog& dialog, const std::string& fileName);

// The cache folder's "temp/" (created) followed by the name.
std::string ClipboardFilePath(const std::string& name);

} // namespace dsp
