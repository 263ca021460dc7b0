#pragma once

// The sampler as the rest of the program sees it: one per project, linked to its rack, and
// one global one for code without a project at hand.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sampler/play_banks.h"
#include "sampler/sampler_banks.h"

// The rack a project links to its sampler.
class TSamplerRack {
public:
    virtual ~TSamplerRack() = default;
    // Passes the banks-changed code to every card.
    virtual void NotifyBanksChanged() = 0;
    // Window thread: the cards that play the banks ready their players for them, with no lock a
    // block waits on, and are told nothing more.
    virtual void PrepareCardsForBanks() = 0;
    // Passes a code with three values to every card (the window's zone edits: 8021).
    virtual void NotifyCards(int32_t Code, float B, float C, float D) { (void)Code, (void)B, (void)C, (void)D; }
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class TSampler;

// A card that plays a sampler's banks. A bank edit readies its players first, on the window
// thread and with no lock a block waits on, so the notice only takes them.
class TSamplerBanksUser {
public:
    // Window thread: the players get room for the banks as they stand now.
    void PrepareForBanks();
    // Window thread, without the rack's lock: a zone of the bank's instrument or preset changed
    // (Value: the control's tag). A card whose voices hear of it takes it at its next block.
    virtual void ZoneChanged(int32_t Bank, int32_t Program, int32_t Value) { (void)Bank, (void)Program, (void)Value; }
    // Window thread, without the rack's lock: the banks changed. Where a live block runs the card,
    // its players are readied here and its next block takes the notice before that block's notes;
    // true then, and a second edit before that block is the same notice. False where none runs
    // it: the card is to hear the banks-changed code under the rack's lock.
    bool PostBanksChanged();

protected:
    ~TSamplerBanksUser() = default;
    virtual TSampler* PlayedSampler() const = 0;
    virtual void PreparePlayers() = 0;
    // True off the render thread while live blocks may run the card.
    virtual bool LiveBlocksRunIt() const = 0;
    // The banks-changed code once the players are readied: the card's notes end and it plays
    // the banks as they stand. Under the rack's lock, or at the start of the card's block.
    virtual void TakeBanksChange() = 0;
    // The code heard under the rack's lock.
    void BanksChangedNow();
    // The start of a block, before its notes: a posted notice is taken, once.
    void TakePostedBanksChange();
    // The notice's own prepare, left out when the players were readied for these banks already.
    void PreparePlayersUnlessReady();

private:
    uint64_t readyFor_ = 0;
    std::atomic<bool> banksPosted_{false};
};

class TSampler {
public:
    // The code passed to every card of the rack when banks change.
    static constexpr int32_t kBanksChangedCode = 8022;

    TSampler();
    virtual ~TSampler();
    TSampler(const TSampler&) = delete;
    TSampler& operator=(const TSampler&) = delete;

    uint8_t EditorShown = 0;
    TSamplerRack* Synth = nullptr;
    // The project's engine client. Bank edits never hold it off: players read Playback.
    TSoundEngineClient* EngineClient = nullptr;
    TSamplerBanks Banks;
    // What the audio thread plays of Banks; the window thread publishes it after every edit.
    smp::PlayBanksPublisher Playback;
    // Window thread: notes that start from now on play the banks as they stand.
    void PublishBanks() { Playback.Publish(Banks); }
    // Window thread: the window shows the banks as they stand, changing none. New notes take them
    // and the cards' players are readied for them, but the cards are not told the banks changed:
    // their held notes go on, and no block waits for the rack's lock.
    void BanksShown();

    // The open window's audition: the PC keyboard and the main window's MIDI input play through
    // these (note on 1, off 0; any card MIDI event). Empty while no window is open.
    std::function<void(int32_t Key, int32_t Velocity, int32_t On)> AuditionNote;
    std::function<void(int32_t Kind, int32_t Number, int32_t Value)> AuditionEvent;
    // What the PC-keyboard window and the main window's MIDI input play: the window's
    // audition while it is open, nothing while it is closed.
    void PlayNote(int32_t Key, int32_t Velocity, bool On);
    void PlayEvent(int32_t Kind, int32_t Data1, int32_t Data2);

    void ShowEditor();
    void EditorClosed() { EditorShown = 0; }
    void ClearBanks();
    virtual void BanksChanged();
    virtual bool SaveConfigurationAs();
    virtual bool OpenConfiguration();
    void LoadDefaultBank(std::string_view resourceName);
    // A sampler without banks loads the General MIDI SoundFont found on the machine as root
    // bank 0, so that a new sampler card plays at once. True when the sampler holds a bank.
    bool LoadGMBankWhenEmpty();
    void ListMidiBanks(std::vector<std::string>& lines) const;
    void ListPrograms(int32_t globalBank, std::vector<std::string>& lines, bool drums) const;
    void LockRack();
    void UnlockRack();
};

// The process-wide sampler; nullptr before CreateGlobalSampler and after FreeGlobalSampler.
TSampler* GlobalSampler();
void CreateGlobalSampler();
void FreeGlobalSampler();
extern std::string SamplerHistoryFile;

// Where Debian installs its General MIDI SoundFonts.
inline constexpr const char* kGMSoundFontFolder = "/usr/share/sounds/sf2";
// A General MIDI SoundFont for the MIDI-file import: the setting SAMPLER/GMSOUNDFONT when
// it names a file, else the first of the known Debian SoundFonts in the folder; empty when none.
std::string FindGMSoundFont(const std::string& folder = kGMSoundFontFolder);
// What to tell the user when FindGMSoundFont finds nothing.
std::string NoGMSoundFontText();
