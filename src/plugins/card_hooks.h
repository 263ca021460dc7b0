#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDSPPLuginX;
class TVSTPlugin;
struct TMenuItemModel;

namespace cards {

class EditorWindow;
class VstEditorWindow;

// Who is told that a GUI command found the cards not answering: each refused command, or (for
// the steps of a control being turned) only the first refusal while the cards do not answer.
enum class Refusal { TellEach, TellOnce };

// The hint of the tools menus' "Write Controllers To Track".
inline constexpr const char* kWriteControllersHint =
    "Write the controller values to a track , sort of save the patch in the track so it'll always be the same at a "
    "set position";

// What cards and hosted plug-ins ask of the windows built above them. Filled at start-up; each
// may stay empty (headless, the plug-in core).
struct CardHooks {
    // The window that shows a card's body.
    std::function<std::unique_ptr<EditorWindow>(TDSPPLuginX& Card, const std::string& Caption)> CreateEditorWindow;
    // The native window of a hosted plug-in's editor; null where none can be made (no X11
    // display): OpenEditor then fails.
    std::function<std::unique_ptr<VstEditorWindow>(TVSTPlugin& Host)> CreateVstEditor;
    // The parameter-scaling dialog: the chosen parameter and factor; false on cancel.
    std::function<bool(const std::vector<std::string>& Names, int32_t& Index, float& Factor)> ScaleDialog;
    // The controller-map editor and the quick-help window of a card.
    std::function<void(TDSPPLuginX& Card)> ShowControllerMap;
    std::function<void(TDSPPLuginX& Card)> ShowQuickHelp;
    // What a parameter is and which controllers drive it; for cards without their own.
    std::function<void(TDSPPLuginX& Card, int32_t Index)> ShowParameterDetails;
    // The controller map asked to map a picked control (pick kind 176, 20, 21; others: any).
    std::function<void(TDSPPLuginX& Card, int32_t Index, uint8_t PickKind)> MapParameter;
    // How to rebuild the controller maps of an older file: 0 take no action, 1 map as it was,
    // 2 convert the used controllers only.
    std::function<int32_t()> AskOldControllers;
    // Song-side commands of a hosted plug-in's tools menu: write the card's current controller
    // values into its track, and move the card to another port. True when something changed.
    std::function<bool(TDSPPLuginX& Card)> WriteControllersToTrack;
    std::function<bool(TDSPPLuginX& Card)> ChangePluginPort;
    // The cards' lock held for one command of a card's editor, within a bounded wait: null when
    // the wait ran out, the user then told which card does not answer (as Tell says). Empty
    // (no rack): the command waits for the lock as the card's Lock does.
    std::function<std::shared_ptr<void>(TDSPPLuginX& Card, Refusal Tell)> HoldForCommand;
};
CardHooks& Hooks();

// The hold of the cards' lock for a GUI command (Hooks().HoldForCommand). False: the command
// must change nothing and end; the user has been told.
class CommandLock {
public:
    explicit CommandLock(TDSPPLuginX& Card, Refusal Tell = Refusal::TellEach);
    ~CommandLock();
    CommandLock(const CommandLock&) = delete;
    CommandLock& operator=(const CommandLock&) = delete;
    explicit operator bool() const { return held_; }

private:
    TDSPPLuginX& card_;
    std::shared_ptr<void> hold_;
    bool held_ = false;
};
// True when the cards answer a GUI command on Card now (a CommandLock could be had).
bool CardAnswersCommand(TDSPPLuginX& Card);

// Every click of Menu's items (and their sub-items) is done only when Answers says yes.
void GuardMenuItems(TMenuItemModel& Menu, const std::function<bool()>& Answers);
// The same for a menu of Card's editor, asking CardAnswersCommand.
void GuardCardMenu(TMenuItemModel& Menu, TDSPPLuginX& Card);

} // namespace cards
