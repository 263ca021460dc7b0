#pragma once

// What preset-like files (envelopes, value maps) share: choosers that start in the folder
// last used, kept as "CURRENTDIR" in a small settings file of the preset folder, and the
// clipboard files below the user's cache folder.

#include <functional>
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

// Asks for an existing file and loads it; true when it was loaded. A file that vanished
// meanwhile loads nothing; one that cannot be read is reported to the user.
bool OpenWithRememberedDialog(const RememberedFileDialog& dialog, const std::function<void(const std::string&)>& load);
// Asks for a file (with an overwrite question) and saves it; true when it was written. A
// failed write is reported to the user.
bool SaveWithRememberedDialog(const RememberedFileDialog& dialog, const std::function<bool(const std::string&)>& save);

// The cache folder's "temp/" (created) followed by the name.
std::string ClipboardFilePath(const std::string& name);

} // namespace dsp
