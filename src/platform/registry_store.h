#pragma once

#include <string>

namespace plat {

// The machine-wide registry values the studio keeps (data folder, audio folder and the
// like), stored per user in an INI file in the user's configuration folder: one section per
// key path, one entry per value. Key paths and value names match in any case, as in the
// registry. Every write is on disk when it returns.
class RegistryStore {
public:
    static std::string FileName();
    // A key path's section: without its leading "\" and "Software\", "/" between the parts
    // ("\Software\Quillmark\1" is "Quillmark/1"). Sections an earlier build named after the
    // whole path are taken over when the key is first used.
    static std::string Section(const std::string& key);
    static std::string ReadString(const std::string& key, const std::string& name, const std::string& def = {});
    // Creates the key when missing; false when the store could not be written.
    static bool WriteString(const std::string& key, const std::string& name, const std::string& value);
    static bool ValueExists(const std::string& key, const std::string& name);
};

// The key that holds `Path` (the data folder) and `AudioPath` (the audio work folder).
inline constexpr const char* kQuillmarkKey = "\\Software\\Quillmark\\1";

} // namespace plat
