/*
 * Holds an instrument name for each port and channel and moves the whole table between memory and
 * an INI file. Load writes a default file first if there is none, then fills every entry; edits
 * made through Map reach the file only with Save.
 */
#include "foundation/port_map.h"

#include "foundation/folders.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"

namespace {

constexpr const char* kSection = "PORTMAP";
constexpr const char* kDefaultInstrument = "General Midi";

// Builds keys such as "3/10"; writing defaults, loading and saving share it, so a changed format
// would no longer find stored names.
std::string KeyOf(int port, int channel) { return std::to_string(port) + "/" + std::to_string(channel); }

} // namespace

TPortMapFile::TPortMapFile() : fileName_(fnd::ConfigPath("Config/envPortMap.env")) {}

// The new name stays in force, so a later Save writes to this file too.
void TPortMapFile::LoadFrom(const std::string& fileName)
{
    fileName_ = fileName;
    Load();
}

// Written in one piece rather than key by key: 256 single writes would replace the file 256 times.
bool TPortMapFile::CreateDefaultFile()
{
    std::string text = "[" + std::string(kSection) + "]\r\n";
    for (int p = 1; p <= kPorts; ++p)
        for (int c = 1; c <= kChannels; ++c)
            text += KeyOf(p, c) + "=" + kDefaultInstrument + "\r\n";
    return plat::WriteFileAtomically(fileName_, text);
}

void TPortMapFile::Load()
{
    if (!plat::FileExists(fileName_)) CreateDefaultFile();
    const plat::IniFile ini(fileName_);
    for (int p = 1; p <= kPorts; ++p)
        for (int c = 1; c <= kChannels; ++c) {
            Entry& e = Map(p, c);
            e.Port = int16_t(p);
            e.Channel = uint8_t(c);
            // A missing key gives an empty name, and longer names are cut to 128 bytes.
            e.InstrumentName = ini.ReadString(kSection, KeyOf(p, c), "").substr(0, kMaxNameLength);
        }
}

bool TPortMapFile::Save()
{
    plat::IniFile ini(fileName_);
    plat::IniFile::Batch batch(ini);
    bool ok = true;
    for (int p = 1; p <= kPorts; ++p)
        for (int c = 1; c <= kChannels; ++c)
            ok = ini.WriteString(kSection, KeyOf(p, c), Map(p, c).InstrumentName) && ok;
    // End comes first so that the batch is ended even after a failed write.
    return batch.End() && ok;
}

bool TPortMapFile::InRange(int port, int channel)
{
    return port >= 1 && port <= kPorts && channel >= 1 && channel <= kChannels;
}

TPortMapFile::Entry& TPortMapFile::Map(int port, int channel)
{
    // Resetting on each call keeps text written through an earlier invalid pair from showing up
    // later.
    if (!InRange(port, channel)) return none_ = Entry{};
    return map_[size_t(port - 1)][size_t(channel - 1)];
}

const TPortMapFile::Entry& TPortMapFile::Map(int port, int channel) const
{
    static const Entry kNone;
    if (!InRange(port, channel)) return kNone;
    return map_[size_t(port - 1)][size_t(channel - 1)];
}
