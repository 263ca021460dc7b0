#pragma once

// What the card editor window and the rack's card parameters window share: the toolbar's
// buttons, the program list and the preset items of the tools menu.

#include <functional>
#include <span>
#include <vector>

class QComboBox;
class QPushButton;
class QWidget;
class TDSPPLuginX;
struct TMenuItemModel;

namespace cards {

struct ToolButton {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Left, Width;
    std::function<void()> Click;
};
// The buttons on the bar, in the table's order; a button without a click is left to the caller.
std::vector<QPushButton*> AddToolButtons(QWidget& Bar, std::span<const ToolButton> Buttons, int Top);

// "cmbxPatches": the program list, with the card's programs when Card is given.
QComboBox* AddProgramBox(QWidget& Parent);
// The card's program names, its current program chosen; no change reported meanwhile.
void FillProgramBox(QComboBox& Box, const TDSPPLuginX& Card);
// A program chosen in the list: set under the process-wide lock, the song marked modified.
// False when the cards do not answer: the card keeps its program.
bool ChooseProgram(TDSPPLuginX& Card, int Index);

// "Rename Preset", the copy items, then "Load Preset" to "Load Default Bank"; each marks the
// song modified when it changed something and refills the list after renames and copies.
// EmptySlot adds "Copy Preset To Empty Slot" and "Clear Presets", as the editor window has them.
void AddPresetItems(TMenuItemModel& Menu, TDSPPLuginX& Card, const std::function<void()>& Refill,
                    const char* CopyCaption, bool EmptySlot);

} // namespace cards
