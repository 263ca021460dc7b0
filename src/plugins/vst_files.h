#pragma once

// What a plug-in file holds, read from its ELF header and dynamic symbols without loading it,
// so that no code of a file that is not a plug-in ever runs.

#include <cstdint>
#include <string>

namespace cards {

struct ElfScan {
    bool Valid = false;       // a shared object for this machine, readable within its bounds
    bool HasVstEntry = false; // "VSTPluginMain"
    bool HasMain = false;
    bool HasCardExport = false; // "isrizududiv"
    std::string Error;
};
// Reads no more than the file holds; every offset and count is checked against its size.
ElfScan ScanElf(const std::string& Path);

} // namespace cards

struct TPluginFileKind {
    uint8_t Found = 0;
    uint8_t Kind = 255; // 0 external card library, 1 VST 2 plug-in, 5 design file
    uint8_t IsSynth = 0;
    // What the probe saw the plug-in do with its test signal (kVstFault*, 0 when nothing).
    uint8_t Fault = 0;
};

TPluginFileKind GetPluginFileKind(const std::string& Path);
