#pragma once

// The one effect card through which an audio document is processed or heard: a built-in effect
// card chosen by library name, or a VST 2 effect in the VST host card. Made outside any rack,
// at the document's rate, with one preset file and a remembered program per effect.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/wave_format.h"

class TDSPPLuginX;
class TWaveFile;

namespace wave {

using EffectFactory = TDSPPLuginX** (*)();

struct EffectLibrary {
    std::string_view Name;
    EffectFactory Factory;
};

// The built-in effects the wave editor offers: the effect family's rows marked for it.
// Test seam: the table of offered effects, for the plug-in tests.
std::span<const EffectLibrary> EffectLibraries();
// The row whose name equals the file-name part of name, any case; null for none.
const EffectLibrary* FindEffectLibrary(const std::string& name);

// Where the effect presets live: the presets folder's "FerrolynFX/" and its "idx.ini".
std::string EffectPresetFolder();
std::string EffectPresetIndexFile();

inline constexpr const char* kFxOptionsSection = "FERROLYNFXOPTIONS";

} // namespace wave

class TAudioFilePlugin {
public:
    explicit TAudioFilePlugin(TWaveFile* document);
    ~TAudioFilePlugin();
    TAudioFilePlugin(const TAudioFilePlugin&) = delete;
    TAudioFilePlugin& operator=(const TAudioFilePlugin&) = delete;

    // A built-in effect's library name or a VST 2 library's path. True when a new card was
    // made; otherwise the current card stays and the user was told why (a table name always loads).
    bool LoadEffect(const std::string& name);
    // Prepares a card made by the caller as the current one; null: the current card stays.
    bool LoadCard(TDSPPLuginX** handle, const std::string& name);
    void FreeCard();
    void LoadPresets();
    void SavePresets();
    void SetSampleRate(int32_t rate);
    void DoEditorClosed();

    TDSPPLuginX* Card() const { return FCard; }
    // The library name or path the current card was made from.
    const std::string& LibraryName() const { return FLibraryName; }

    int32_t SampleRate = 44100;
    TWaveFile* Document;
    std::string PresetFile;
    TWaveFormatEx WorkFormat{};
    std::function<void(TAudioFilePlugin& sender)> OnEditorClosed;

private:
    // The preset key: the library's file name without extension.
    std::string PresetKey() const;
    TDSPPLuginX* FCard = nullptr;
    std::string FLibraryName;
};
