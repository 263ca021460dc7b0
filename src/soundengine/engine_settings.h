#pragma once

#include <string>

namespace engine {

// The engine's CONFIG/SoundEngine.CFG in the program's settings folder (ConfigFolder); an
// existing file is found whatever the case of its name. Before the folder tree is set up,
// the data folder's default place is used.
std::string SoundEngineSettingsFile();
// "LASTSESSIONCRASHED" followed by the running program's name.
std::string SoundEngineCrashSection();

} // namespace engine
