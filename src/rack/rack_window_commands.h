#pragma once

// What the rack window's menus do, without the window: adding cards from the Native, VST and
// Custom menus at the right-clicked point, deleting, clearing, the live-MIDI routing menu and
// the rack options. The window builds its Qt menus from these models and calls these commands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "rack/rack_connections.h"
#include "rack/synth.h"

namespace rack {

// Item tags: built-in cards below 2, VST libraries 3, design instruments 4, design effects 5.
enum PluginItemTag : int32_t { kNativeItemTag = 0, kVstItemTag = 3, kDesignSynthTag = 4, kDesignEffectTag = 5 };

// Live-MIDI routing of the sequencer, by the tags the routing menu carries.
enum MidiRoutingMode : int32_t { kTracksByChannel = 0, kPluginsByChannel = 1, kActivePlugin = 2, kMidiAuto = 3 };

inline constexpr const char* kNoVstText = "No VST plugins found. Click for info on how to setup VST paths.";
inline constexpr const char* kVstPathsInfo =
    "Open Application \"Options\" and click to the paths tab to edit the VST paths.";

// A menu caption as shown in lists: accelerator marks removed.
std::string WithoutAmpersands(std::string Text);
// The library name of a Native menu caption ("&" removed); empty when it names no card.
std::string NativeLibraryName(const std::string& Caption);
// True when the rack can make the built-in card of that caption.
bool NativeCardAvailable(const std::string& Caption);

// The "Native" menu: "Synths", "Effects" and "MIDI" with their groups; cards the rack cannot
// make yet are left out, so no item creates nothing. Leaves carry the click.
void BuildNativeMenu(TMenuItemModel& Native, const TMenuItemModel::TClick& Click);
// The "VST" menu from the VST search paths; with none found, the one explaining item.
void BuildVstMenu(TMenuItemModel& Vst, const std::vector<std::string>& Folders, const TMenuItemModel::TClick& Click);
// A design menu: one submenu per folder holding .scd files, one leaf per design.
void BuildDesignMenu(TMenuItemModel& Menu, const std::vector<std::string>& Folders, int32_t Tag,
                     const TMenuItemModel::TClick& Click);

// "Options": each item checked from its setting and toggling it; the two the rack mirrors
// ("Create Tracks For New Synths" and its create-track flag) follow.
void BuildOptionsMenu(TMenuItemModel& Options, TSynth& Rack);
// "Recent Plugin": the history's entries whose files still exist (hint: the path); false when
// there is none, and the menu is then left out.
bool BuildRecentPluginMenu(TMenuItemModel& Recent, const std::string& HistoryFile, const TMenuItemModel::TClick& Click);

// A rack edit: the rack and its linked song are marked modified, so closing offers to save.
void MarkRackEdited(TSynth& Rack);

inline constexpr const char* kResetTransposeItem = "Reset PC Keyboard Transpose";
inline constexpr const char* kExcludeEffectsItem = "Exclude MIDI when active plugin is effect";

// The live-MIDI routing menu with the mode's item and the exclude flag checked.
void BuildRoutingMenu(TMenuItemModel& Menu, int32_t Mode, bool ExcludeEffects);

class RackWindowCommands {
public:
    explicit RackWindowCommands(TSynth& Rack);

    // A right-click on empty space at a point of the visible area; new cards go there, in the
    // scrolled area's coordinates.
    void RememberPlacement(int32_t X, int32_t Y, int32_t ScrollLeft, int32_t ScrollTop);
    TPoint Placement() const { return placement_; }

    // Creates the card at the kept placement; false when none was made.
    bool AddCardByLibrary(const std::string& LibraryName);
    bool AddNativeCard(const std::string& Caption);
    // A plug-in library or design file by path: remembered in the plug-in history first.
    bool AddPluginFile(const std::string& Path);
    // "Open VST...": asks for a plug-in library or design in the remembered folder.
    bool BrowsePlugin();

    // Asks first while "CONFIRMPLUGDELETE" is on.
    bool DeleteCard(int32_t Id);
    // Every card but the master, while editing is allowed and after the question.
    bool ClearPlugins();
    // The card menu's exchanges through the plug-in dialog with the window's menus.
    void ReplaceCard(int32_t Id);
    void InsertCardBefore(int32_t Id);
    void CloneCard(int32_t Id);
    // Creates and removes every available item of the menu to write its factory bank.
    int32_t RecreateAllFactoryBanks(const TMenuItemModel& Native);
    // The Options menu's clean-ups of every card, each after its question; false when declined.
    bool ClearAllSubPresets();
    bool ResetAllControllerMaps();

    // The sequencer's live-MIDI routing; empty while no sequencer is attached.
    std::function<int32_t()> GetRoutingMode;
    std::function<void(int32_t Mode)> SetRoutingMode;
    // False while the song plays or records: edits of the whole rack wait. Empty: the rack's
    // linked song decides. Test seam: tests play a song of their own.
    std::function<bool()> EditAllowed;
    bool EditingAllowed() const;
    // The song changed.
    std::function<void()> MarkSongModified;
    void Modified();
    // Writes the new card's factory bank; false on failure. The window closes the card's editor
    // first. Test seam: tests count the cards. Empty: the card writes its own factory bank file.
    std::function<bool(TDSPPLuginX& Card)> WriteFactoryBank;
    TSynth::PluginMenus Menus;

private:
    // Asks; on yes acts on every card under the rack lock and marks the song.
    bool ForEveryCardAfter(const std::string& Question, const std::function<void(TDSPPLuginX&)>& Act);
    // After an exchange: the song is marked and the rack window shows the cards anew.
    void Exchanged();
    TSynth& rack_;
    TPoint placement_{};
};

} // namespace rack
