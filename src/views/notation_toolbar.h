#pragma once

// The piano roll's toolbar as a model: the tool, the snap menu, the controller type and number
// that the controller lanes draw (remembered per type in the settings), the drawing precision of
// lines, the clip chooser and the locate commands.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "playback/step_recording.h"
#include "song/sequencer_track.h"
#include "song/track_names.h"
#include "views/time_bar.h"

class TCustomControllerWindow;
class TCustomNotationWindow;

namespace views {
struct ControllerType {
    const char* Caption;
    int32_t Code;
    const char* Key;   // of section CLIPEDITORCC
    int32_t MaxNumber; // 0: the type has no number
};
inline constexpr ControllerType kControllerTypes[] = {
    {"Controller", 176, "CTRLIDX", 127},
    {"Pitchbend", 224, "PITCHBENDIDX", 0},
    {"ChanAft", 208, "CHANAFTIDX", 0},
    {"KeyAft", 160, "KEYAFTIDX", 127},
    {"RPN", 20, "RPNIDX", 16383},
    {"NRPN", 21, "NRPNIDX", 16383},
    {"ProgChange", 192, "PROGCHANGEIDX", 16383},
    {"Velocity", 144, "NOTEIDX", 0},
};
inline constexpr int32_t kControllerTypeCount = int32_t(std::size(kControllerTypes));
inline constexpr const char* kControllerSection = "CLIPEDITORCC";
inline constexpr int32_t kMinPrecision = 1;
inline constexpr int32_t kMaxPrecision = 1024;

// The controller number a list text gives for a type: the integer before "=", 0 when negative
// or for types without a number, held to the type's range.
int32_t ControllerNumberOf(int32_t typeIndex, const std::string& text);
// The precision a typed text gives; the current one when the text is no integer.
int32_t PrecisionOf(const std::string& text, int32_t current);
} // namespace views

class TNotationToolBar : public TBarViewToolbar {
public:
    TNotationToolBar();

    void UpdateControls() override;
    void ClipChanged() override;
    void Recalculate() override;
    void ApplyEditMode() override;

    // The type box: index into the controller-type table.
    void SetControllerType(int32_t index);
    // The list box's text as typed or chosen.
    void SetControllerText(const std::string& text);
    // Asks for the drawing precision of controller lines and stores it.
    void EditPrecision();
    void SetPrecision(int32_t value);
    // Fills the controller list from the current track unless its output is unchanged.
    void RefillList();
    // Scrolls the note window to: 0 first event, 1 end of the list, 2 song position, 3 loop
    // start, 4 loop end.
    void Locate(int32_t tag);
    // The CC button: where the controller names of the current track's output are edited, the
    // application's options for a MIDI port, the card's controller map for a rack card.
    void ShowControllerMap();
    // The clip chooser: tracks with their clips; a click makes that clip current.
    std::unique_ptr<TMenuItemModel> BuildClipMenu();
    void ShowSnapMenu(int32_t x, int32_t y);
    // The key-record menu; every item refreshes the key-record button.
    std::unique_ptr<TMenuItemModel> BuildKeyRecordMenu();
    void ShowEditMode() override;
    // The select button is the key-record button here: a red dot, filled while key record is on.
    void PaintGlyph(TCanvas& canvas, const Button& button, TColor colour) override;
    // The key-record button opens its menu; the others choose the tool.
    void MouseDown(const views::MouseEvent& e) override;
    // The window pops up the menus the toolbar builds, at a point of the toolbar.
    std::function<void(std::unique_ptr<TMenuItemModel> menu, int32_t x, int32_t y)> OnShowMenu;
    // The step-entry settings the sequencer uses; the toolbar's own copy when unset.
    song::StepRecordSettings& KeyRecord() { return KeyRecordLink ? *KeyRecordLink : FKeyRecord; }
    song::StepRecordSettings* KeyRecordLink = nullptr;
    TColor KeyRecordHover = clNone;
    // Seams: the control-keys dialog and the PC keyboard's reset.
    std::function<void()> OnKeyRecordKeys, OnResetPcKeyboard;

    // The caption of the window that hosts the note window.
    std::string WindowCaption();

    int32_t TypeIndex = 0;
    std::array<int32_t, views::kControllerTypeCount> Numbers{};
    int32_t Precision = 4;
    std::vector<std::string> ControllerList;
    std::string ControllerText;
    bool ListDirty = true;
    int32_t RefillCount = 0;
    bool ControlsEnabled = false;
    // Up to two controller lanes that follow the toolbar.
    std::array<TCustomControllerWindow*, 2> Lanes{};
    TCustomNotationWindow* NoteWindow = nullptr;
    // Where the track's names come from.
    song::NameSources Names;
    // Set by the window that shows the caption.
    std::function<void(const std::string&)> OnCaption;

    int32_t Code() const { return views::kControllerTypes[TypeIndex].Code; }
    int32_t Number() const;

private:
    struct OutputState {
        int32_t Type = -1, Port = -1, Bank = -1, Patch = -1, Channel = -1;
        const void* Plugin = nullptr;
        friend bool operator==(const OutputState&, const OutputState&) = default;
    };
    OutputState FCached;
    song::StepRecordSettings FKeyRecord = song::LoadStepRecordSettings();
    void PassToLanes();
};
