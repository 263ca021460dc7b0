// The wave editor's Effects menu as a menu model.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "audiofiles/audio_files_history.h"
#include "cards/effects/effect_family.h"
#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "waveapp/document_effects.h"

namespace wave {

namespace {

// The parent owns the new item. The returned pointer is only for filling it in further, and stays
// usable while the parent keeps the item.
TMenuItemModel* AddItem(TMenuItemModel& parent, const std::string& caption, bool enabled = true)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Enabled = enabled;
    return parent.Add(std::move(item));
}

// The caption without "&" and blanks names the effect's library.
void LoadByCaption(TWaveFile& d, const std::string& caption)
{
    // "&" marks an access key in menu captions, so " &Reverb " is looked up as "Reverb". A caption
    // with nothing left returns before the document is touched, whereas an unknown one still
    // reaches LoadEffect with an empty name.
    std::string name = caption;
    std::erase(name, '&');
    name = fnd::TrimBlanks(name);
    if (name.empty()) return;
    // An effect card's display name; any other name loads nothing, as an empty library name.
    const cards::CardRow* row = cards::FindByDisplayName(efx::kCards, name);
    LoadEffect(d, row ? std::string(row->LibraryName) : std::string());
}

// Handlers look the effect up from the clicked item's caption, so each string must match a card's
// display name once "&" and outer blanks are gone. They hold a plain pointer to the document, so
// the menu must not outlive it.
void AddEffects(TWaveFile& d, TMenuItemModel& parent, std::initializer_list<const char*> captions)
{
    TWaveFile* doc = &d;
    for (const char* caption : captions)
        AddItem(parent, caption, d.IsIdle())->OnClick = [doc](const TMenuItemModel& item) {
            LoadByCaption(*doc, item.Caption);
        };
}

// The group's own item gets no handler; it only holds the submenu. That is why "Delay" can name
// both a group and an effect inside it without clashing.
void AddGroup(TWaveFile& d, TMenuItemModel& parent, const char* caption, std::initializer_list<const char*> captions)
{
    AddEffects(d, *AddItem(parent, caption, d.IsIdle()), captions);
}

void AddToggle(TMenuItemModel& parent, const char* caption, const char* key)
{
    TMenuItemModel* item = AddItem(parent, caption);
    // A missing key reads as true, so both options are on until the user turns them off.
    item->Checked = IniReadBool(kFxOptionsSection, key, true);
    const std::string k = key;
    // Stores the opposite of the clicked item's mark and leaves the item itself alone; the
    // settings hold the real state, read again at the next build. The key is copied into a string
    // so that the handler doesn't depend on the caller's pointer.
    item->OnClick = [k](const TMenuItemModel& clicked) { IniWriteBool(kFxOptionsSection, k, !clicked.Checked); };
}

} // namespace

void BuildEffectsMenu(TWaveFile& d, TMenuItemModel& parent)
{
    // Taken once: the enabled states describe the document at the moment of building, so the menu
    // has to be built anew after playback or recording changes them.
    const bool idle = d.IsIdle();
    TWaveFile* doc = &d;
    AddEffects(d, parent, {"ChorusX", "PhaserX", "ReverbX", "Universal FX"});
    AddGroup(d, parent, "Chorus", {"Chorus", "Chorus2", "Chorus3", "Flanger", "Flanger2", "Flanger3"});
    AddGroup(d, parent, "Delay", {"4TapDelay", "Delay", "Universal Delay", "EchoDelay", "MultiDelay"});
    AddGroup(d, parent, "Distortion", {"Distortion", "Distortion2", "MultiShaper"});
    AddGroup(d, parent, "Filter",
             {"3BandEQ", "5BandEQ", "16BandEQ", "BWFilter", "MultiFilter", "AnalogFilter", "Universal FFT"});
    AddGroup(d, parent, "Pitch", {"PitchShift", "PitchShift2"});
    AddGroup(d, parent, "Reverb", {"ModVerb", "NRev", "PRCRev", "Reverb", "Reverb2", "QVReverb", "XVerb"});
    AddGroup(d, parent, "Util", {"AmpMod", "PanMod", "Shift", "Surround"});

    TMenuItemModel* vst = AddItem(parent, "VST", idle);
    AddItem(*vst, "Load VST...", idle)->OnClick = [doc](const TMenuItemModel&) { LoadVstCommand(*doc); };
    // The history is read only for an idle document, and the submenu is left out when there are no
    // entries, so no empty "Recent VST" appears.
    if (idle) {
        const std::vector<files::HistoryMenuItem> recent = FillFileHistoryMenu(VstHistoryFile());
        if (!recent.empty()) {
            TMenuItemModel* menu = AddItem(*vst, "Recent VST");
            for (const files::HistoryMenuItem& entry : recent) {
                TMenuItemModel* item = AddItem(*menu, entry.Caption);
                item->Hint = entry.Hint;
                // The hint keeps the whole file name.
                const std::string file = entry.Hint;
                item->OnClick = [doc, file](const TMenuItemModel&) { LoadEffect(*doc, file); };
            }
        }
    }

    // The item exists only when a last effect is remembered; a name made of blanks counts as none.
    if (!fnd::TrimBlanks(IniReadStr(kFxOptionsSection, "PREVEFFECT", "")).empty())
        AddItem(parent, "Reload Last Effect", idle)->OnClick = [doc](const TMenuItemModel&) { ReloadLastEffect(*doc); };
    AddItem(parent, "-");
    // Used only while building and not captured, because ApplyEffectCommand frees the host and a
    // kept pointer would dangle. Null when the document has no host, hence the check before
    // Card().
    const TAudioFilePlugin* plugin = EffectPluginOf(d);
    AddItem(parent, "Apply Effect...", idle && plugin && plugin->Card())->OnClick = [doc](const TMenuItemModel&) {
        ApplyEffectCommand(*doc);
    };
    AddItem(parent, "Whats this?")->OnClick = [](const TMenuItemModel&) {
        ShowInfoMessage("Load a plugin and tweak the settings while the file is playing till it sounds like you want. "
                        "Then click the APPLY EFFECTS command and the effect will be saved into the wave.");
    };
    AddItem(parent, "-");
    AddToggle(parent, "Remember plugin preset when applying effects", "REMEMBERFXPRESET");
    AddToggle(parent, "Remember plugin program number when applying effects", "REMEMBERFXPROGRAM");
    AddItem(parent, "Clear Saved FX Presets...")->OnClick = [](const TMenuItemModel&) { ClearSavedFxPresets(); };
}

} // namespace wave
