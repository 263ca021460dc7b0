/*
 * Holds a sampler's banks and carries changes of them to the cards that play them. BanksChanged
 * publishes to Playback first and then tells the rack; on the card's side, TSamplerBanksUser
 * either posts a flag that the next live block takes or applies the change at once.
 * PrepareForBanks can ready players beforehand, and the generation it notes spares a second
 * preparation. The rest deals with configurations, SoundFonts, text lists of programs and the one
 * global sampler.
 */
#include "sampler/sampler.h"

#include <array>
#include <filesystem>
#include <memory>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "sampler/sampler_hooks.h"
#include "sampler/zone_params.h"

// Shared by all samplers and set by each constructor; empty means that there is no history.
std::string SamplerHistoryFile;

namespace {

std::unique_ptr<TSampler> gGlobalSampler;

constexpr int32_t kPrograms = 128;

// Debian's General MIDI SoundFonts, best first.
constexpr std::array<const char*, 3> kGMSoundFonts = {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"};

std::string ConfigFolderSetting()
{
    return IniReadStr("PATHS", "SAMPLERCONFIG", (std::filesystem::path(DataFolder) / "SamplerConfig").string());
}

} // namespace

namespace smp {
SamplerHooks& Hooks()
{
    static SamplerHooks hooks;
    return hooks;
}
} // namespace smp

TSampler::TSampler() : Banks(this)
{
    std::error_code ec;
    if (!DataFolder.empty() && std::filesystem::is_directory(DataFolder, ec)) {
        const std::filesystem::path folder = std::filesystem::path(DataFolder) / "SamplerConfig";
        std::filesystem::create_directories(folder, ec);
        SamplerHistoryFile = (folder / "samplerFiles.txt").string();
    } else {
        // No data folder: no history, rather than a file in whatever folder the program runs in.
        SamplerHistoryFile.clear();
    }
    InitZoneDefaults();
}

TSampler::~TSampler() { EditorShown = 0; }

void TSampler::ShowEditor()
{
    if (const auto& show = smp::Hooks().ShowEditor) {
        show(*this);
        EditorShown = 1;
    }
}

void TSamplerBanksUser::PrepareForBanks()
{
    TSampler* sampler = PlayedSampler();
    if (!sampler) return;
    PreparePlayers();
    readyFor_ = sampler->Playback.Generation();
}

// One earlier preparation saves one later one: readyFor_ is cleared each time, and 0 stands for
// not readied. Players readied at generation 5 are readied again when Playback stands at 6.
void TSamplerBanksUser::PreparePlayersUnlessReady()
{
    const TSampler* sampler = PlayedSampler();
    const bool ready = sampler && readyFor_ != 0 && readyFor_ == sampler->Playback.Generation();
    readyFor_ = 0;
    if (!ready) PreparePlayers();
}

bool TSamplerBanksUser::PostBanksChanged()
{
    if (!LiveBlocksRunIt()) return false;
    // Readied before the flag is stored with release: the block that takes it with acquire sees
    // the finished players.
    PreparePlayersUnlessReady();
    banksPosted_.store(true, std::memory_order_release);
    return true;
}

void TSamplerBanksUser::BanksChangedNow()
{
    // No block took a notice posted before: this one stands for it.
    banksPosted_.store(false, std::memory_order_relaxed);
    PreparePlayersUnlessReady();
    TakeBanksChange();
}

void TSamplerBanksUser::TakePostedBanksChange()
{
    // The plain load spares blocks without a notice the exchange. While LiveBlocksRunIt is true
    // here the notice stays for a live block; the exchange takes it once, however many edits
    // posted it.
    if (!banksPosted_.load(std::memory_order_relaxed) || LiveBlocksRunIt()) return;
    if (banksPosted_.exchange(false, std::memory_order_acquire)) TakeBanksChange();
}

void TSampler::ClearBanks()
{
    Banks.Clear();
    BanksChanged();
}

void TSampler::BanksChanged()
{
    // Published first, so that a card told of the change finds the new banks in Playback.
    PublishBanks();
    if (Synth) Synth->NotifyBanksChanged();
}

void TSampler::BanksShown()
{
    PublishBanks();
    if (Synth) Synth->PrepareCardsForBanks();
}

bool TSampler::SaveConfigurationAs()
{
    plat::FileDialogOptions o;
    o.title = "Save Sampler Configuration As ...";
    o.defaultExt = "wtf";
    o.filter = "wtf(*.wtf)|*.wtf";
    o.overwritePrompt = true;
    o.initialDir = ConfigFolderSetting();
    std::string chosen;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, chosen)) return false;
    // The folder is remembered once a path is chosen, even when the save then fails.
    IniWriteStr("PATHS", "SAMPLERCONFIG", std::filesystem::path(chosen).parent_path().string());
    return Banks.SaveConfig(chosen) > 0;
}

bool TSampler::OpenConfiguration()
{
    plat::FileDialogOptions o;
    o.title = "Open Sampler Configuration...";
    o.filter = "Sampler Configs(*.wtf)|*.wtf";
    o.defaultExt = "wtf";
    o.initialDir = ConfigFolderSetting();
    std::string chosen = "*.wtf";
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, chosen)) return false;
    IniWriteStr("PATHS", "SAMPLERCONFIG", std::filesystem::path(chosen).parent_path().string());
    const bool opened = Banks.OpenConfig(chosen);
    if (opened) BanksChanged();
    return opened;
}

void TSampler::LoadDefaultBank(std::string_view resourceName)
{
    std::unique_ptr<TMemoryStream> s = LoadRCDataStream(resourceName);
    if (!s) return;
    TSamplerBank* bank = Banks.NewBank(0, 1);
    if (!bank) return;
    s->SetPosition(0);
    // A name that ends in the own format's extension but names no real file.
    bank->LoadFromStream(*s, std::string(resourceName) + ".lb2");
    // After the load, so that the map can take in what the stream held. The banks are published,
    // but the rack's cards are not notified.
    Banks.RebuildGlobalMap();
    PublishBanks();
}

bool TSampler::LoadGMBankWhenEmpty()
{
    if (Banks.Count() > 0) return true;
    const std::string font = FindGMSoundFont();
    return !font.empty() && Banks.LoadBank(font, 0, false) >= 0;
}

void TSampler::PlayNote(int32_t Key, int32_t Velocity, bool On)
{
    // Calling an empty std::function throws, and this one is empty while no window is open.
    if (AuditionNote) AuditionNote(Key, Velocity, On ? 1 : 0);
}

void TSampler::PlayEvent(int32_t Kind, int32_t Data1, int32_t Data2)
{
    if (AuditionEvent) AuditionEvent(Kind, Data1, Data2);
}

void TSampler::ListMidiBanks(std::vector<std::string>& lines) const
{
    lines.clear();
    for (int32_t i = 0; i < Banks.GlobalMIDIBanks.Count(); ++i) {
        const TSBMidiBank* m = Banks.GlobalMIDIBanks.Get(i);
        lines.push_back(std::to_string(m->GlobalNumber) + "-" + m->Bank.DisplayName());
    }
}

void TSampler::ListPrograms(int32_t globalBank, std::vector<std::string>& lines, bool drums) const
{
    // Fills up to 128 entries without clearing: for a bank that has no map, lines passed in keep
    // their text. With a map the first 128 are rewritten, a missing preset 5 as "5-".
    while (lines.size() < size_t(kPrograms))
        lines.push_back(std::to_string(lines.size()) + "-");
    const TSBMidiBank* map = Banks.GlobalMap(globalBank);
    if (!map) return;
    for (int32_t n = 0; n < kPrograms; ++n) {
        const TSBPreset* p = drums ? map->Bank.DrumPresets[size_t(n)] : map->Programs[size_t(n)];
        lines[size_t(n)] = std::to_string(n) + "-" + (p ? p->Name : std::string());
    }
}

void TSampler::LockRack()
{
    // Synth has to stay the same until UnlockRack, or the lock taken here is not the one released.
    if (Synth) Synth->Lock();
}

void TSampler::UnlockRack()
{
    if (Synth) Synth->Unlock();
}

TSampler* GlobalSampler() { return gGlobalSampler.get(); }

void CreateGlobalSampler()
{
    if (!gGlobalSampler) gGlobalSampler = std::make_unique<TSampler>();
}

void FreeGlobalSampler()
{
    // Pointers got from GlobalSampler are dead after this; the history path goes for project
    // samplers too.
    gGlobalSampler.reset();
    SamplerHistoryFile.clear();
}

std::string FindGMSoundFont(const std::string& folder)
{
    // Read at each call, so a changed setting counts at once; one that names no file falls through
    // to the list.
    const std::string chosen = fnd::TrimBlanks(IniReadStr("SAMPLER", "GMSOUNDFONT", ""));
    if (smp::IsFile(chosen)) return chosen;
    for (const char* name : kGMSoundFonts)
        if (const std::string path = (std::filesystem::path(folder) / name).string(); smp::IsFile(path)) return path;
    return {};
}

std::string NoGMSoundFontText()
{
    return std::string("No General MIDI SoundFont was found in ") + kGMSoundFontFolder +
           ". Install one (the Debian package timgm6mb-soundfont or fluid-soundfont-gm) or choose a SoundFont file.";
}
