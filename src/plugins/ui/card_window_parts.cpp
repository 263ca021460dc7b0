/*
 * Creates the toolbar buttons and program list that card windows share, and turns choices made
 * there or in the tools menu into calls on the card. FillProgramBox copies the card's state into
 * the list with signals off, and ChooseProgram carries the user's pick back under a CommandLock.
 * The preset menu items hold a pointer to the card and a copy of the refill callback, so the card
 * has to outlive the menu.
 */
#include "plugins/ui/card_window_parts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"

namespace cards {

// The returned pointers follow the order of Buttons, so a caller can find a button by its table
// index. Bar is the parent and owns them.
std::vector<QPushButton*> AddToolButtons(QWidget& Bar, std::span<const ToolButton> Buttons, int Top)
{
    std::vector<QPushButton*> made;
    for (const ToolButton& b : Buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), &Bar);
        button->setObjectName(QString::fromUtf8(b.Name));
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setGeometry(b.Left, Top, b.Width, 20);
        // An empty std::function would throw when called, so it is not connected. With Bar as the
        // context object, the connection ends when Bar is destroyed.
        if (b.Click) QObject::connect(button, &QPushButton::clicked, &Bar, b.Click);
        made.push_back(button);
    }
    return made;
}

QComboBox* AddProgramBox(QWidget& Parent)
{
    auto* box = new QComboBox(&Parent);
    box->setObjectName(QStringLiteral("cmbxPatches"));
    box->setPlaceholderText(QStringLiteral("Choose Program..."));
    box->setToolTip(QStringLiteral("Program/Patch/Preset . A list of the programs in the selected bank."));
    return box;
}

void FillProgramBox(QComboBox& Box, const TDSPPLuginX& Card)
{
    std::vector<std::string> names;
    Card.FillProgramList(names);
    // Clearing and refilling move the current index. Without the blocker, a handler on this box
    // would take that for a choice by the user.
    const QSignalBlocker quiet(Box);
    Box.clear();
    for (const std::string& n : names)
        Box.addItem(plat::qt::ToQString(n));
    // A current program outside the list is not selected: with 128 names, 127 is the last index
    // accepted.
    if (Card.CurrentProgram >= 0 && Card.CurrentProgram < Box.count()) Box.setCurrentIndex(Card.CurrentProgram);
}

bool ChooseProgram(TDSPPLuginX& Card, int Index)
{
    // A combo box reports -1 when nothing is selected. That counts as success and leaves the card
    // and the song untouched.
    if (Index < 0) return true;
    {
        // The inner block releases the lock before MarkModified runs.
        const CommandLock lock(Card);
        if (!lock) return false;
        Card.SetProgram(Index);
    }
    Card.MarkModified();
    return true;
}

void AddPresetItems(TMenuItemModel& Menu, TDSPPLuginX& Card, const std::function<void()>& Refill,
                    const char* CopyCaption, bool EmptySlot)
{
    TDSPPLuginX* card = &Card;
    // Captured by value, because the menu actions run long after this function has returned.
    auto modified = [card](bool Changed) {
        if (Changed) card->MarkModified();
    };
    AddItem(Menu, "Rename Preset", [card, modified, Refill] {
        modified(card->RenameProgram(card->CurrentProgram));
        Refill();
    });
    AddItem(Menu, CopyCaption, [card, modified, Refill] {
        modified(card->CopyProgram(-1));
        Refill();
    });
    if (EmptySlot) {
        AddItem(Menu, "Copy Preset To Empty Slot", [card, modified, Refill] {
            modified(card->CopyProgram(-2));
            Refill();
        });
        AddItem(Menu, "Clear Presets", [card, modified, Refill] {
            modified(card->ClearPresets());
            Refill();
        });
    }
    AddSeparator(Menu);
    AddItem(Menu, "Load Preset", [card, modified] { modified(card->OpenPresetDialog()); });
    AddItem(Menu, "Load Bank", [card, modified] { modified(card->OpenBankDialog()); });
    AddItem(Menu, "Save Preset", [card, modified] { modified(card->SavePresetDialog()); });
    AddItem(Menu, "Save Bank", [card, modified] { modified(card->SaveBankDialog()); });
    // The question comes before the lock, so the lock is not held while the user decides. If the
    // lock is refused, nothing is loaded or marked.
    AddItem(Menu, "Load Default Bank", [card, modified] {
        if (!ConfirmYesNo("Load default bank?")) return;
        const CommandLock lock(*card);
        if (lock) modified(card->LoadBankFile(card->GetFactoryBankPath(), false));
    });
}

} // namespace cards
