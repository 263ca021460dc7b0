/*
 * Keeps one effect card for a wave document. A name is looked up in a compile-time table of
 * built-in effects first and taken as the path of a VST 2 library only when no row matches.
 * LoadCard prepares the new card completely, then frees the old one and publishes the new pointer
 * under GlobalSection, because a block may be running through the card on another thread. Program
 * number and preset file are found through a key made from the library's file name, so the name
 * must be set before presets are loaded or saved.
 */
#include "waveapp/audio_file_plugin.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "cards/effects/effect_family.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/vst_files.h"
#include "plugins/vst_host_card.h"

namespace wave {

namespace {

// The effect family's cards marked for the wave editor, in the family's order.
constexpr size_t kEffectCount = size_t(std::ranges::count_if(efx::kEffectCards, &cards::CardRow::WaveEditor));
// Filled at compile time. The filter in the loop must stay the same test that kEffectCount counts
// with, or rows would be left empty or written past the end.
constexpr auto kEffectLibraries = [] {
    std::array<EffectLibrary, kEffectCount> rows{};
    size_t next = 0;
    for (const cards::CardRow& row : efx::kEffectCards)
        if (row.WaveEditor) rows[next++] = {row.LibraryName, row.Factory};
    return rows;
}();

// "C:\Fx\Echo.so" and "/fx/Echo.so" both give "Echo.so"; a name without a slash comes back whole.
std::string FilePart(const std::string& name)
{
    // Stored names may carry a Windows folder.
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // The loop below indexes b with a's positions, so unequal lengths must leave here.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::span<const EffectLibrary> EffectLibraries() { return kEffectLibraries; }

const EffectLibrary* FindEffectLibrary(const std::string& name)
{
    // The folder is dropped before comparing, so a path on disk whose file name equals a row's
    // name gets the built-in card.
    const std::string file = FilePart(name);
    for (const EffectLibrary& row : kEffectLibraries)
        if (SameIgnoringCase(file, row.Name)) return &row;
    return nullptr;
}

std::string EffectPresetFolder() { return fnd::IncludeSlash(PresetsFolder) + "FerrolynFX/"; }
std::string EffectPresetIndexFile() { return EffectPresetFolder() + "idx.ini"; }

} // namespace wave

TAudioFilePlugin::TAudioFilePlugin(TWaveFile* document) : Document(document)
{
    MakePCMWaveFormat(2, uint32_t(SampleRate), 16, WorkFormat);
}

TAudioFilePlugin::~TAudioFilePlugin() { FreeCard(); }

// Saves nothing: settings worth keeping must go through SavePresets first, since the preset path
// and library name are cleared here.
void TAudioFilePlugin::FreeCard()
{
    if (!FCard) return;
    PresetFile.clear();
    FLibraryName.clear();
    TDSPPLuginX* card = nullptr;
    {
        // A block may be running through it.
        const std::lock_guard lock(GlobalSection);
        card = std::exchange(FCard, nullptr);
    }
    // Deleted after the lock is released, so the card's teardown does not hold up other users of
    // GlobalSection; they already find FCard null.
    delete card;
}

std::string TAudioFilePlugin::PresetKey() const
{
    // "/fx/Echo.v2.so" gives "Echo.v2". Libraries with the same file name in different folders
    // share one key, and so one preset file.
    return std::filesystem::path(wave::FilePart(FLibraryName)).stem().string();
}

bool TAudioFilePlugin::LoadEffect(const std::string& name)
{
    TDSPPLuginX** handle = nullptr;
    if (const wave::EffectLibrary* row = wave::FindEffectLibrary(name)) {
        if (row->Factory) handle = row->Factory();
    } else {
        std::error_code ec;
        if (name.empty()) return false;
        if (!std::filesystem::is_regular_file(name, ec)) {
            ShowErrorMessage("Cannot load the effect " + name + ": no such file.");
            return false;
        }
        const TPluginFileKind kind = GetPluginFileKind(name);
        if (!kind.Found || kind.Kind != 1) {
            ShowErrorMessage("Cannot load the effect " + name + ": it is not a VST 2 plug-in library.");
            return false;
        }
        if (kind.IsSynth) {
            ShowInfoMessage("That plugin is a synth or instrument. Please load an effect plugin.");
            return false;
        }
        // The file is opened before LoadCard, which initializes the card and then checks whether
        // its host really loaded the library.
        handle = VSTHostRizudUdivMain();
        (*handle)->OpenFile(name);
    }
    return LoadCard(handle, name);
}

bool TAudioFilePlugin::LoadCard(TDSPPLuginX** handle, const std::string& name)
{
    if (!handle || !*handle) return false;
    // Owns the card until release below, so an early return or an exception deletes it and leaves
    // the current card in place.
    std::unique_ptr<TDSPPLuginX> card(*handle);

    // Alone, outside a rack and a song: defaults for time, the editor on top, Mute ignored.
    card->OnEditorClosed = [this](TDSPPLuginX*, int32_t) { DoEditorClosed(); };
    card->FileProcessing = true;
    card->PortNumber = 1;
    MakePCMWaveFormat(2, uint32_t(SampleRate), 16, WorkFormat);
    // Its own rate record: the shared ones belong to the engine's rate.
    card->CreatePrivateInfo();
    card->SetSampleRate(SampleRate, -1);
    card->OverloadLimit = 125;
    card->Perform(8033, nullptr, 0, 0, 0);
    if (!card->Initialized) card->Initialize();
    if (auto* vst = dynamic_cast<TVSTPluginMaster*>(card.get()); vst && !vst->Host->Loaded) {
        // The library looked like a plug-in but would not start; the current card stays.
        ShowErrorMessage("Cannot load the effect " + name + ": the plug-in could not be started.");
        return false;
    }
    card->LoadFactoryBank(true);
    card->BeginUpdate(false);
    try {
        card->ApplyAllParameters(false);
    } catch (...) {
        // Closes the bracket before the exception goes on, so the card is not destroyed in the
        // middle of an update.
        card->EndUpdate(false);
        throw;
    }
    card->EndUpdate(false);

    // Made whole before it replaces the current card, which may be playing.
    FreeCard();
    std::error_code ec;
    std::filesystem::create_directories(wave::EffectPresetFolder(), ec);
    {
        const std::lock_guard lock(GlobalSection);
        FCard = card.release();
    }
    FLibraryName = name;
    // PresetKey reads FLibraryName, so the name is set first, and both come after FreeCard, which
    // clears them.
    PresetFile = wave::EffectPresetFolder() + PresetKey() + ".fxp";
    LoadPresets();
    return true;
}

void TAudioFilePlugin::LoadPresets()
{
    // LoadCard calls this after publishing the card. Both options count as on when the settings
    // lack them, and an effect without a remembered program starts at program 0.
    if (!FCard) return;
    const std::lock_guard lock(GlobalSection);
    if (IniReadBool(wave::kFxOptionsSection, "REMEMBERFXPROGRAM", true))
        FCard->SetProgram(IniFileReadInt(wave::EffectPresetIndexFile(), "files", PresetKey(), 0));
    if (IniReadBool(wave::kFxOptionsSection, "REMEMBERFXPRESET", true)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(PresetFile, ec)) FCard->LoadProgramFile(PresetFile);
    }
}

void TAudioFilePlugin::SavePresets()
{
    if (!FCard) return;
    if (IniReadBool(wave::kFxOptionsSection, "REMEMBERFXPROGRAM", true))
        IniFileWriteInt(wave::EffectPresetIndexFile(), "files", PresetKey(), FCard->CurrentProgram);
    if (IniReadBool(wave::kFxOptionsSection, "REMEMBERFXPRESET", true)) FCard->SaveProgramFile(PresetFile);
}

void TAudioFilePlugin::SetSampleRate(int32_t rate)
{
    // Without a card the rate is only kept, and LoadCard hands it to the next card.
    if (rate == SampleRate) return;
    SampleRate = rate;
    MakePCMWaveFormat(2, uint32_t(SampleRate), 16, WorkFormat);
    if (FCard) FCard->SetSampleRate(SampleRate, -1);
}

void TAudioFilePlugin::DoEditorClosed()
{
    if (OnEditorClosed) OnEditorClosed(*this);
}
