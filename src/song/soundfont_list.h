#pragma once

// The song's SoundFont 2 banks in 256 numbered slots: its section of the project file and
// the default list that a new song starts from.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/streams.h"
#include "song/sequencer_list.h"

namespace song {
inline constexpr int32_t kSoundFontSlots = 256;
inline constexpr int32_t kSoundFontReserved = 32;
} // namespace song

class TSoundFontBank {
public:
    explicit TSoundFontBank(int16_t slot = 0) : SlotNumber(slot) {}

    // Takes the RIFF size and the INAM name of a SoundFont 2 file; false, with an error
    // shown, when the file is not one. Samples come with the sampler.
    bool LoadFromFile(const std::string& fileName);

    int16_t SlotNumber;
    uint32_t RiffSize = 0;
    std::string FileName;
    std::string BankName;
    std::array<uint8_t, song::kSoundFontReserved> Reserved{};
};

namespace song {
// What a bounded walk over a SoundFont 2 file's chunks finds; false when the file does not
// start with a RIFF "sfbk" form.
bool ReadSoundFontInfo(const std::string& fileName, uint32_t& riffSize, std::string& bankName);
} // namespace song

class TSoundFonts {
public:
    TSoundFonts() = default;
    ~TSoundFonts();
    TSoundFonts(const TSoundFonts&) = delete;
    TSoundFonts& operator=(const TSoundFonts&) = delete;

    // True for an empty slot; an occupied one is freed when the user says Yes.
    bool ConfirmReplace(int32_t slot);
    // Asks for a .sf2 file for the slot; false when refused or cancelled.
    bool ChooseAndLoad(int32_t slot);
    // Where that chooser opens; empty leaves it to the dialog.
    std::string ChooserFolder;
    bool LoadIntoSlot(int32_t slot, const std::string& fileName);
    // Replaces whatever the bank's slot holds; a bank outside the slots is dropped.
    void PutBank(std::unique_ptr<TSoundFontBank> bank);
    TSoundFontBank* GetBank(int32_t slot) const;
    bool RemoveBank(int32_t slot);
    int32_t Count() const;
    void Clear();

    void WriteToStream(TStream& s) const;
    // Replaces the list; a damaged section throws EReadError and leaves it as it was.
    void ReadFromStream(TStream& s);
    // The default list file; a file with another head is deleted.
    void LoadDefaults(const std::string& fileName);
    static std::string DefaultsFile();

    // The "SoundFont Banks" window, made by the GUI's factory on first use.
    void ShowWindow();
    void WindowClosed() { FWindow = nullptr; }
    std::function<song::SongWindow*(TSoundFonts&)> OnCreateWindow;

private:
    std::array<std::unique_ptr<TSoundFontBank>, song::kSoundFontSlots> FBanks;
    song::SongWindow* FWindow = nullptr;
};
