#pragma once

#include <string>

namespace plat {

// Stored files and callers spell folder and file names in different case ("Config" and
// "CONFIG"). Returns the path with every leading component that exists in another case
// replaced by the name found on disk (an exact match is preferred); from the first component
// that matches nothing on, the rest is kept as given, so a new file gets the caller's spelling.
std::string FindPathNoCase(const std::string& path);

// True for an existing regular file (after following links) / folder.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

} // namespace plat
