// The card's options, preset and randomize menus as data for the editor to show, and the
// program commands behind them.
#include <algorithm>
#include <filesystem>
#include <random>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"

namespace fs = std::filesystem;
using fnd::TrimBlanks;

namespace {
// Settings section shared by the global options saved below; a different name would no longer find
// values already stored.
constexpr const char* kOptionsSection = "INTERNALPLUGS";

void SeedGenerator() { cards::SeedProcessRandom(uint32_t(cards::SteadyMilliseconds())); }
float Random01() { return cards::ProcessRandom().Real(); }
int32_t RandomInt(int32_t below) { return cards::ProcessRandom().Pick(below); }

using cards::AddItem;
using cards::AddSeparator;

// Lists the regular files directly in Folder whose extension equals Ext exactly, case included.
// The error_code overloads keep a missing or unreadable folder from throwing: the result is then
// empty, or holds what was read before the error.
std::vector<std::string> FilesOf(const fs::path& Folder, const std::string& Ext)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == Ext) out.push_back(it->path().string());
    // Directory iteration has no defined order. Sorting gives the menu and ListPresetFiles the
    // same sequence, which the preset file numbers depend on.
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<fs::path> SubFolders(const fs::path& Folder)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

namespace cards {
// Walks depth first: the presets of the sorted subfolders come before the folder's own.
// FillProgramMenu numbers its entries in this same order, so an index from either side means the
// same file. With A/x.fxp, B/y.fxp and z.fxp the numbers are 0, 1 and 2. Change both walks
// together or not at all.
std::vector<std::string> ListPresetFiles(const std::string& Folder)
{
    std::vector<std::string> out;
    for (const auto& sub : SubFolders(Folder)) {
        auto inner = ListPresetFiles(sub.string());
        out.insert(out.end(), inner.begin(), inner.end());
    }
    auto own = FilesOf(Folder, ".fxp");
    out.insert(out.end(), own.begin(), own.end());
    return out;
}
} // namespace cards

// ---- options ----

void TDSPPLuginX::ChooseModResolution(int32_t Card, int32_t Global)
{
    // A negative argument leaves that setting alone, so the card menu passes (r, -1) and the
    // global menu (-1, r). Card 0 stands for following the global value.
    const cards::CommandLock lock(*this);
    if (!lock) return;
    if (Card >= 0) ModResolution = uint8_t(Card);
    if (Global >= 0) cards::GlobalModResolution = Global;
    IniWriteInt(kOptionsSection, "GPROCMODRES", cards::GlobalModResolution.load());
    // Runs after both settings are stored, so the recomputation sees the new pair.
    RecomputeModResolution();
    MarkModified();
}

void TDSPPLuginX::ChooseTempoSync(int32_t Card, int32_t Global)
{
    // As with the modulation resolution, a negative argument means no change to that side.
    const cards::CommandLock lock(*this);
    if (!lock) return;
    if (Card >= 0) {
        TempoSyncMode = uint8_t(Card);
        // Accepted card codes are 0 to 6 and 100 to 105. Another code, such as 7, puts the card
        // back on the global option and sets the global option to 2, unless Global is given too
        // and overrides it just below.
        if (!((Card >= 0 && Card <= 6) || (Card >= 100 && Card <= 105))) {
            TempoSyncMode = 0;
            cards::GlobalTempoSync = 2;
        }
    }
    if (Global >= 0) cards::GlobalTempoSync = Global;
    IniWriteInt(kOptionsSection, "GTEMPOSYNCOPT", cards::GlobalTempoSync.load());
    MarkModified();
}

// Builds the menu from the card's state at this moment: the comparisons passed to AddItem are
// evaluated now, so a menu kept after a choice still shows the old selection until it is filled
// again. The click handlers capture this, so the card must outlive the menu.
void TDSPPLuginX::FillOptionsMenu(TMenuItemModel& Menu)
{
    if (HasEditorFlag) {
        // Menu may arrive with items already in it; the separator is added only when there is
        // something to separate.
        if (!Menu.Items.empty()) AddSeparator(Menu);
        if (ChannelControllersToCard || KeyboardChannelFlag)
            FillKeyboardChannelMenu(*AddItem(Menu, "PC Keyboard Channel"));
        if (!SubPresetGroups.empty())
            AddItem(Menu, "Clear All Sub Presets", [this] {
                if (ConfirmYesNo("Clear all sub-presets?")) ClearAllSubPresets();
            });
        FillPickMenu(*AddItem(Menu, "Pick MIDI"));
    }
    if (!Menu.Items.empty()) AddSeparator(Menu);
    FillProgramMenu(*AddItem(Menu, "Preset Files"));
    // The entry is enabled only if the hook was installed when the menu was built.
    AddItem(Menu, "Controllers", [this] { ShowControllerMap(); })->Enabled = bool(cards::Hooks().ShowControllerMap);
    AddItem(Menu, "Set Parameter Defaults", [this] { SetDefaultsCommand(); });
    // Each group number is also its bit position in ResetGroupFlags: flags of 5 (bits 0 and 2)
    // offer "Reset Osc" and "Reset Flt". With no bits set the submenu is left out entirely.
    if (ResetGroupFlags != 0) {
        TMenuItemModel& reset = *AddItem(Menu, "Reset");
        reset.Hint = "Resets some common groups of parameters to the default values.";
        static const std::pair<const char*, int32_t> groups[] = {
            {"Reset Osc", 0}, {"Reset Env", 1}, {"Reset OE", 3}, {"Reset Flt", 2}, {"Reset FM-M", 4}};
        for (auto [caption, group] : groups)
            if (ResetGroupFlags & (1u << group))
                AddItem(reset, caption, [this, group] {
                    const cards::CommandLock lock(*this);
                    if (!lock) return;
                    ResetParameterGroup(group);
                    MarkModified();
                });
    }

    TMenuItemModel& cc = *AddItem(Menu, "Reset MIDI CC Mode");
    cc.Hint = "Affects how the midi controllers are reset when a program/patch changes.";
    static const char* ccCaptions[] = {"Use the global option", "Before program change", "After program change",
                                       "Leave as is"};
    // The mode is the index into ccCaptions, so reordering the captions would change what a stored
    // ResetCCMode means.
    for (int32_t m = 0; m < 4; ++m)
        AddItem(
            cc, ccCaptions[m],
            [this, m] {
                const cards::CommandLock lock(*this);
                if (!lock) return;
                ResetCCMode = m;
                MarkModified();
            },
            ResetCCMode == m, m);
    TMenuItemModel& ccGlobal = *AddItem(cc, "Global Option");
    ccGlobal.Hint = "The global options apply to all plugins, and the other option applies to the current plugin "
                    "bank only.";
    // Starts at 1 because caption 0, "Use the global option", makes sense only for a single card.
    for (int32_t m = 1; m < 4; ++m)
        AddItem(
            ccGlobal, ccCaptions[m],
            [this, m] {
                const cards::CommandLock lock(*this);
                if (!lock) return;
                // This choice reaches beyond the card, so it is written to the settings at once;
                // the card's own mode above is not.
                cards::GlobalResetCCMode = m;
                IniWriteInt(kOptionsSection, "RESETCCXMODE", m);
                MarkModified();
            },
            cards::GlobalResetCCMode.load() == m, m);

    TMenuItemModel& sync = *AddItem(Menu, "Tempo Sync");
    sync.Hint = "Specifies how to keep in time with the host tempo. Used by things like step sequencers and some "
                "multi-point envelopes.";
    // The codes are the values stored in TempoSyncMode, not positions in the menu, hence the jump
    // from 1 to 6. They must stay within the ranges ChooseTempoSync accepts.
    for (auto [caption, code] : {std::pair{"Use Global Option", 0}, {"Host Coarse", 1}, {"Use Own Clock", 6}})
        AddItem(
            sync, caption, [this, code] { ChooseTempoSync(code, -1); }, TempoSyncMode == code, code);
    TMenuItemModel& syncGlobal = *AddItem(sync, "Global Option");
    syncGlobal.Hint = "The global option applies to all the plugins. You would normally use one of the global options.";
    for (auto [caption, code] : {std::pair{"Host Coarse", 1}, {"Use Own Clock", 6}})
        AddItem(
            syncGlobal, caption, [this, code] { ChooseTempoSync(-1, code); }, cards::GlobalTempoSync.load() == code,
            code);

    TMenuItemModel& res = *AddItem(Menu, "Mod Res");
    res.Hint = "Controls granularity of modulation processing. Higher number is faster but coarser.";
    // Passes 0 for the card, which is the value that defers to the global resolution.
    AddItem(
        res, "Use Global Option", [this] { ChooseModResolution(0, -1); }, ModResolution == 0, 0);
    for (int32_t r = 1; r <= 12; ++r)
        AddItem(
            res, std::to_string(r), [this, r] { ChooseModResolution(r, -1); }, ModResolution == r, r);
    TMenuItemModel& resGlobal = *AddItem(res, "Global Option");
    for (int32_t r = 1; r <= 12; ++r)
        AddItem(
            resGlobal, std::to_string(r), [this, r] { ChooseModResolution(-1, r); },
            cards::GlobalModResolution.load() == r, r);
    // 255 lies outside the 1 to 12 steps and serves as the marker for the forced setting; it is
    // stored and compared like any other global value.
    AddItem(
        resGlobal, "Force All To 1ms", [this] { ChooseModResolution(-1, 255); },
        cards::GlobalModResolution.load() == 255, 255);
    AddSeparator(res);
    AddItem(res, "Whats this?", [] {
        ShowInfoMessage("Some values do not always need to be updated every millisecond, so you can change the rate "
                        "here to save a little CPU. Changing the modulation resolution update time might affect some "
                        "presets so listen to the difference before deciding. Use the global \"force to 1ms\" option "
                        "to make all the plugins use a 1 millisecond period. You might need to do this before "
                        "exporting to MP3.");
    });

    TMenuItemModel& theme = *AddItem(Menu, "Theme");
    theme.Hint = "Pick a different theme style to use for the plugin or for all plugins by using the global option.";
    // One handler serves both theme menus, since SetTheme receives either kind of code: 0 to 6
    // from the card's entries, 100 to 105 from the global ones. The selection marks therefore
    // compare ThemeChoice with the first range and GlobalTheme with the second.
    auto themeChoice = [this](int32_t code) {
        SetTheme(code);
        MarkModified();
    };
    for (auto [caption, code] :
         {std::pair{"Use Global", 0}, {"Default", 1}, {"Gray", 3}, {"Gray And Blue", 4}, {"Teal", 5}, {"Blue", 6}})
        AddItem(
            theme, caption, [themeChoice, code] { themeChoice(code); }, ThemeChoice == code, code);
    TMenuItemModel& themeGlobal = *AddItem(theme, "Global");
    for (auto [caption, code] :
         {std::pair{"Default", 100}, {"Gray", 102}, {"Gray And Blue", 103}, {"Teal", 104}, {"Blue", 105}})
        AddItem(
            themeGlobal, caption, [themeChoice, code] { themeChoice(code); }, cards::GlobalTheme.load() == code, code);

    AddSeparator(Menu);
    AddItem(Menu, "Help...", [this] { ShowHelp(); });
    AddItem(Menu, "Quick Help...", [this] { ShowQuickHelp(); })->Enabled = bool(cards::Hooks().ShowQuickHelp);
    AddItem(Menu, "About...", [this] { ShowAbout(); });
}

// ---- presets ----

void TDSPPLuginX::FillProgramMenu(TMenuItemModel& Menu)
{
    if (!ShowProgramMenu) return;
    // Shared by all levels of the recursion, so numbering runs on across folders instead of
    // restarting in each.
    int32_t number = 0;
    // A std::function, because the lambda has to call itself. It captures the locals by reference
    // and is used only during this call; the click handlers inside outlive it and so copy path and
    // index.
    std::function<void(TMenuItemModel&, const fs::path&)> fill = [&](TMenuItemModel& m, const fs::path& folder) {
        // Banks are listed first but take no number, because ListPresetFiles counts only .fxp
        // files.
        const auto banks = FilesOf(folder, ".fxb");
        if (!banks.empty()) {
            TMenuItemModel& b = *AddItem(m, "Banks");
            for (const auto& path : banks) {
                AddItem(b, fs::path(path).stem().string(), [this, path] {
                    const cards::CommandLock lock(*this);
                    if (lock) LoadBankFile(path, false);
                })->Hint = path;
            }
            AddSeparator(m);
        }
        // Subfolders are filled before this folder's own presets to match the order of
        // ListPresetFiles. Swapping the two blocks would make StepPresetFile continue from the
        // wrong file.
        for (const auto& sub : SubFolders(folder)) {
            auto child = std::make_unique<TMenuItemModel>();
            child->Caption = sub.filename().string();
            fill(*child, sub);
            // A folder without banks or presets anywhere below it gets no submenu.
            if (!child->Items.empty()) m.Add(std::move(child));
        }
        int32_t inFolder = 0;
        for (const auto& path : FilesOf(folder, ".fxp")) {
            const int32_t index = number++;
            TMenuItemModel* item = AddItem(
                m, fs::path(path).stem().string(),
                [this, path, index] {
                    const cards::CommandLock lock(*this);
                    if (!lock) return;
                    // Remembers the position so that StepPresetFile goes on from the file picked
                    // here.
                    CurrentPresetFileIndex = index;
                    LoadProgramFile(path);
                },
                false, index);
            item->Hint = path;
            // Set on entries 24, 48 and so on of one folder, splitting a long list into runs of
            // 24. It counts by inFolder, not by index, so each folder starts its own first run.
            item->Break = inFolder > 0 && inFolder % 24 == 0;
            ++inFolder;
        }
    };
    std::error_code ec;
    const std::string root = GetPresetFolder();
    // A missing preset folder is not an error: the menu then offers just the dialog entries below.
    if (fs::is_directory(root, ec)) fill(Menu, root);
    AddSeparator(Menu);
    AddItem(Menu, "Load Bank...", [this] { OpenBankDialog(); });
    AddItem(Menu, "Save Bank...", [this] { SaveBankDialog(); });
    AddItem(Menu, "Load Preset...", [this] { OpenPresetDialog(); });
    AddItem(Menu, "Save Preset...", [this] { SavePresetDialog(); });
}

// Negative steps back, positive steps forward, 0 picks at random. The folder is read afresh on
// each call, so files added or removed since the last step are taken into account.
void TDSPPLuginX::StepPresetFile(int32_t Direction)
{
    SeedGenerator();
    const auto files = cards::ListPresetFiles(GetPresetFolder());
    if (files.empty()) return;
    const int32_t last = int32_t(files.size()) - 1;
    int32_t i;
    if (Direction < 0) {
        i = CurrentPresetFileIndex - 1;
        // Both directions wrap. With 5 files, going back from 0 gives -1 and then 4, and going
        // forward from 4 gives 5 and then 0.
        if (i < 0) i = last;
    } else if (Direction == 0) {
        i = RandomInt(int32_t(files.size()));
    } else {
        i = CurrentPresetFileIndex + 1;
        if (i > last) i = 0;
    }
    {
        // The folder scan is done before the lock is taken and the block ends before MarkModified,
        // so the lock covers only the index change and the load.
        const cards::CommandLock lock(*this);
        if (!lock) return;
        // The remembered index may come from a longer list. With index 9 and only 5 files left, a
        // step back yields 8, which is cut to 4.
        CurrentPresetFileIndex = std::min(i, last);
        LoadProgramFile(files[size_t(CurrentPresetFileIndex)]);
    }
    MarkModified();
}

// ---- randomize ----

void TDSPPLuginX::FillResetMenu(TMenuItemModel& Menu)
{
    struct Entry {
        const char* Caption;
        int32_t Tag;
    };
    bool groupBefore = false;
    // Adds one run of entries. Break goes on the first entry if another group came before it, and
    // on entries whose tag is in breaks. Each handler captures its tag by value, since the
    // initializer lists are gone by the time of a click.
    auto group = [&](std::initializer_list<Entry> entries, std::initializer_list<int32_t> breaks = {}) {
        bool first = true;
        for (const Entry& e : entries) {
            const int32_t tag = e.Tag;
            TMenuItemModel* item = AddItem(
                Menu, e.Caption,
                [this, tag] {
                    // The lock is declared in the if itself, so it stays held until
                    // SelectRandomizeEntry returns.
                    if (const cards::CommandLock lock(*this); lock) SelectRandomizeEntry(tag);
                },
                false, tag);
            item->Break = (first && groupBefore) || std::find(breaks.begin(), breaks.end(), tag) != breaks.end();
            first = false;
        }
        groupBefore = true;
    };
    // Bit 3 turns on the oscillator entries as a whole; bit 6 then removes the category list and
    // leaves just the generic entries that follow.
    if (RandomizeMenuFlags & (1u << 3)) {
        if (!(RandomizeMenuFlags & (1u << 6)))
            group({{"Osc-All", 8},
                   {"Osc-Bass", 9},
                   {"Osc-Synth", 10},
                   {"Osc-Organ", 11},
                   {"Osc-Pad", 12},
                   {"Osc-Key", 13},
                   {"Osc-Perc", 14},
                   {"Osc-String", 15},
                   {"Osc-Vox", 16},
                   {"Osc-Brass", 17},
                   {"Osc-Pipe", 18},
                   {"Osc-Bell", 19},
                   {"Osc-FX", 20},
                   {"Osc-Pluck", 21},
                   {"Osc-Simple", 23},
                   {"Osc-FMod", 24},
                   {"Osc-FMod2", 25}});
        const bool before = groupBefore;
        // Clearing the flag keeps "Osc-Sin/Tri/Cos" (26) from getting a Break as the first of its
        // group; the break comes one entry later, at tag 27, through the breaks list.
        groupBefore = false; // the generic entries continue the oscillator group
        group({{"Osc-Sin/Tri/Cos", 26},
               {"Osc-Not Wave", 27},
               {"Osc-Amp", 40},
               {"Osc-Pan", 41},
               {"Osc-Amp/Pan", 42},
               {"Osc-(Coarse/Fine)", 28},
               {"Osc-(Coarse/Fine)+", 29},
               {"Osc-(Coarse/Fine)X", 30},
               {"Osc-Coarse", 31},
               {"Osc-Coarse+", 32},
               {"Osc-CoarseX", 33},
               {"Osc-Fine1", 34},
               {"Osc-Fine2", 35},
               {"Osc-Fine3", 36},
               {"Osc-FineX", 37}},
              {27});
        groupBefore = groupBefore || before;
    }
    // The remaining groups appear in this fixed order, each under its own flag bit, whatever the
    // bit's position.
    if (RandomizeMenuFlags & (1u << 1)) group({{"Instr1", 0}, {"Instr2", 1}, {"Instr3", 2}, {"Instr4", 3}});
    if (RandomizeMenuFlags & (1u << 4)) group({{"OE-Short", 5}, {"OE-Medium", 6}, {"OE-Long", 7}});
    if (RandomizeMenuFlags & (1u << 2)) group({{"Env", 4}});
    if (RandomizeMenuFlags & (1u << 5)) group({{"FM-M", 38}, {"FM-M2", 39}});
}

// Translates a menu tag into randomize settings and runs them. Fields a case does not touch keep
// the defaults of TRandomizeSettings, so a new default there changes many entries at once. The
// menu handler calls this with the cards' lock already held.
void TDSPPLuginX::SelectRandomizeEntry(int32_t Tag)
{
    SeedGenerator();
    TRandomizeSettings s;
    // Tags that end up with equal settings, such as 28, 29 and 30, can be told apart by Randomize
    // only through this field.
    s.Command = Tag;
    auto instrument = [&] { s.Envelope1Kind = s.Envelope2Kind = s.OscCategory = 0; };
    // Base for the entries that leave the waves alone: wave chance 0, with the amplitude and pan
    // chances given by the caller. The pitch chances stay at their defaults unless the case clears
    // them afterwards.
    auto keepWaves = [&](float amp, float pan) {
        s.OscCategory = 15;
        s.WaveChance = 0;
        s.AmpChance = amp;
        s.PanChance = pan;
    };
    // Oscillator category for tags 8 to 26, indexed by Tag - 8: "Osc-Organ", tag 11, reads index 3
    // and gets 5. The -1 at index 14 belongs to tag 22, which the menu does not offer.
    static const int32_t categories[] = {0, 1, 2, 5, 9, 10, 6, 3, 18, 19, 20, 21, 7, 8, -1, 11, 12, 13, 14};
    switch (Tag) {
    case 0:
        instrument();
        break;
    case 1: {
        instrument();
        const int32_t r = RandomInt(6);
        // Draws 1 to 4 give categories 2, 5, 3 and 18; any other draw falls back to 1. This
        // replaces the 0 that instrument() has just set.
        s.OscCategory = r == 1 ? 2 : r == 2 ? 5 : r == 3 ? 3 : r == 4 ? 18 : 1;
        s.Variety = Random01();
        break;
    }
    case 2: {
        instrument();
        const int32_t r = RandomInt(9);
        // Draws 1, 2, 4 and 5 give 10, 8, 11 and 9; the rest, 3 among them, give 5.
        s.OscCategory = r == 1 ? 10 : r == 2 ? 8 : r == 4 ? 11 : r == 5 ? 9 : 5;
        s.Variety = Random01();
        break;
    }
    case 3: {
        instrument();
        const int32_t r = RandomInt(6);
        s.OscCategory = r == 1 ? 12 : r == 2 ? 13 : 14;
        s.Variety = Random01();
        // The modulator part and the FM part below are decided by separate draws, so one run may
        // change both, either or neither. The order of the draws matters for a given seed: an
        // added draw shifts the results of those after it.
        if (RandomInt(2) == 0) {
            const int32_t m = RandomInt(7);
            s.ModulatorMode = m == 1 ? 1 : m == 2 ? 2 : 0;
            s.ModulatorDelayChance = Random01() * 0.1f;
        }
        if (RandomInt(2) == 0) s.FMMode = 0;
        break;
    }
    case 4:
        s.Envelope1Kind = s.Envelope2Kind = 0;
        break;
    case 5:
    case 6:
    case 7:
        // Tags 5, 6 and 7 become modes 0, 1 and 2, and the delay chance is scaled by 0.05, 0.1 or
        // 0.2. For tag 6 a draw of 0.5 gives mode 1 and a chance of 0.05.
        s.ModulatorMode = Tag - 5;
        s.ModulatorDelayChance = Random01() * (Tag == 5 ? 0.05f : Tag == 6 ? 0.1f : 0.2f);
        break;
    case 27:
        // Set by hand instead of through keepWaves, so that the amplitude and pan chances keep
        // their defaults.
        s.OscCategory = 15;
        s.WaveChance = 0;
        break;
    case 28:
    case 29:
    case 30:
        keepWaves(0, 0);
        break;
    case 31:
    case 32:
    case 33:
        keepWaves(0, 0);
        // With fine tuning ruled out, coarse tuning is the pitch change left; the next group does
        // the reverse.
        s.FineChance = 0;
        break;
    case 34:
    case 35:
    case 36:
    case 37:
        keepWaves(0, 0);
        s.CoarseChance = 0;
        break;
    case 38:
    case 39:
        // Tag 38 gives mode 0 and tag 39 gives mode 1.
        s.FMMode = Tag - 38;
        break;
    case 40:
    case 41:
    case 42:
        // Tag 40 gives amplitude 1 and pan 0, tag 41 the reverse, and tag 42 sets both to 1.
        keepWaves(Tag == 41 ? 0.0f : 1.0f, Tag == 40 ? 0.0f : 1.0f);
        s.CoarseChance = s.FineChance = 0;
        break;
    default:
        // The range test must come before the table lookup. A tag outside 8 to 26, or the -1
        // entry, leaves OscCategory at its default and still randomizes.
        if (Tag >= 8 && Tag <= 26 && categories[Tag - 8] >= 0) s.OscCategory = categories[Tag - 8];
        break;
    }
    Randomize(s);
    MarkModified();
}

// ---- program commands ----

bool TDSPPLuginX::CopyCurrentProgramTo(int32_t Destination)
{
    if (!ValidProgram(Destination) || !ValidProgram(CurrentProgram)) return false;
    // A full copy, so the name written at the end is still the source's, whatever SetProgram does
    // to the current program in between.
    const TDSPPluginProgram source = Programs[size_t(CurrentProgram)];
    Programs[size_t(Destination)].Values = source.Values;
    SetProgram(Destination);
    SetProgramName(Destination, source.Name);
    return true;
}

// Destination is a program index, -1 to ask the user, or -2 to take the first program with a blank
// name and ask only if there is none. Returns false on cancel, on an invalid index and when the
// lock is refused.
bool TDSPPLuginX::CopyProgram(int32_t Destination)
{
    const int32_t count = int32_t(Programs.size());
    auto ask = [&]() -> int32_t {
        // Proposes the next program, or the previous one from the last: with 8 programs, 3
        // proposes 4 and 7 proposes 6.
        const int32_t proposal = CurrentProgram >= count - 1 ? CurrentProgram - 1 : CurrentProgram + 1;
        std::string answer = std::to_string(proposal);
        if (!AskText("Copy Preset", "Where", answer)) return -1;
        try {
            size_t used = 0;
            const int32_t v = std::stoi(answer, &used);
            // stoi stops at the first character that is not a digit, so the consumed length is
            // checked: "12x" uses 2 of 3 characters and is refused. Text without a number, or one
            // too large, throws and ends at the same message.
            if (used == TrimBlanks(answer).size()) return v;
        } catch (const std::exception&) {
        }
        ShowErrorMessage("Must be a number from 0 to " + std::to_string(ProgramCount - 1));
        return -1;
    };
    if (Destination == -2) {
        Destination = -1;
        for (int32_t k = 0; k < count; ++k) {
            // The search starts at the current program and wraps. With 8 programs and 6 current it
            // looks at 6, 7, 0, 1 and onwards, so an unnamed current program is itself the first
            // match.
            const int32_t i = (CurrentProgram + k) % count;
            if (TrimBlanks(Programs[size_t(i)].Name).empty()) {
                Destination = i;
                break;
            }
        }
        if (Destination < 0) {
            ShowInfoMessage("No empty program found. Choose an index.");
            Destination = ask();
        }
    } else if (Destination == -1) {
        Destination = ask();
    }
    if (!ValidProgram(Destination) || !ValidProgram(CurrentProgram)) return false;
    // Taken only after the dialogs are done, so the cards are not held up while the user types.
    const cards::CommandLock lock(*this);
    return lock && CopyCurrentProgramTo(Destination);
}

bool TDSPPLuginX::ScaleParameterBy(int32_t Index, float Factor)
{
    // Written as a negated comparison so that NaN is refused along with negative factors.
    if (!ValidParameter(Index) || !(Factor >= 0)) return false;
    const int32_t previous = CurrentProgram;
    {
        const cards::CommandLock lock(*this);
        if (!lock) return false;
        Scaling = true;
        for (int32_t p = 0; p < int32_t(Programs.size()); ++p) {
            // The normalized getter and setter take no program argument, so the loop moves
            // CurrentProgram itself to reach every program; the previous value is put back
            // afterwards.
            CurrentProgram = int16_t(p);
            // The result is limited to 0 to 1, so scaling cannot always be undone: 0.8 times 1.5
            // is cut to 1.0, and dividing by 1.5 then gives about 0.67.
            SetParameterNormalized(Index, std::clamp(GetParameterNormalized(Index) * Factor, 0.0f, 1.0f));
        }
        Scaling = false;
    }
    CurrentProgram = int16_t(previous);
    SetProgram(previous);
    return true;
}

bool TDSPPLuginX::ScaleParameter()
{
    const auto& dialog = cards::Hooks().ScaleDialog;
    if (!dialog) return false;
    std::vector<std::string> names;
    // Stops at the first invalid parameter instead of skipping it, so that a position in names is
    // also the parameter index the dialog hands back.
    for (int32_t i = 0; i < ParameterCount && ValidParameter(i); ++i)
        names.push_back(ParamInfo(i).Name);
    int32_t index = 0;
    float factor = 1;
    // Cancelling ends here, before any program has been touched.
    if (!dialog(names, index, factor)) return false;
    return ScaleParameterBy(index, factor);
}

void TDSPPLuginX::SetDefaultsCommand()
{
    if (!ConfirmYesNo("Set defaults?")) return;
    ResetAllParameters();
    MarkModified();
}

void TDSPPLuginX::ShowAbout() { ShowInfoMessage(Description); }

// ---- windows of later layers ----

void TDSPPLuginX::ShowQuickHelp()
{
    // Tested again here although the menu entry is disabled without the hook, because calling an
    // empty std::function throws.
    if (cards::Hooks().ShowQuickHelp) cards::Hooks().ShowQuickHelp(*this);
}

void TDSPPLuginX::ShowControllerMap()
{
    if (cards::Hooks().ShowControllerMap) cards::Hooks().ShowControllerMap(*this);
}
