#pragma once

#include <array>
#include <cstdint>
#include <string>

// Which instrument definition (by name) describes the device behind each of the 16 MIDI
// output ports and 16 channels; an INI file with one key "port/channel" per entry.
class TPortMapFile {
public:
    static constexpr int kPorts = 16;
    static constexpr int kChannels = 16;
    static constexpr size_t kMaxNameLength = 128;

    struct Entry {
        int16_t Port = 0;
        uint8_t Channel = 0;
        std::string InstrumentName;
    };

    // The file name defaults to "Config/envPortMap.env" in the configuration folder.
    TPortMapFile();

    // Kept for its callers: loads the port map from another file.
    void LoadFrom(const std::string& fileName);
    void Load();
    // False when the file could not be written.
    bool Save();
    bool CreateDefaultFile();

    const std::string& FileName() const { return fileName_; }
    // Port and channel from 1 to 16. Any other pair has no mapping: an empty entry, and
    // what is written into it is dropped.
    Entry& Map(int port, int channel);
    const Entry& Map(int port, int channel) const;

private:
    static bool InRange(int port, int channel);

    std::string fileName_;
    std::array<std::array<Entry, kChannels>, kPorts> map_{};
    Entry none_;
};
