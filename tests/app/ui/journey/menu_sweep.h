#pragma once

// Menu sweeps of a journey: every item of a menu chosen in turn as a user chooses it, with the
// windows it opens closed on their cancel side.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "ui/journey/journey_rig.h"

class QMenu;
class QPushButton;
class QWidget;

namespace journey {

// Answers every prompt on its cancel side: a sweep opens windows, it changes nothing. While
// Confirm is set, a prompt that offers Yes or OK gets it (a deletion the sweep asks for).
class CancelEverything : public Answers {
public:
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons buttons, int32_t) override;
    bool AskText(const std::string&, const std::string&, std::string&) override { return false; }
    bool ChooseOpenFile(const plat::FileDialogOptions&, std::string&) override { return false; }
    bool ChooseSaveFile(const plat::FileDialogOptions&, std::string&) override { return false; }
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    bool ChooseColour(TColor&) override { return false; }
    bool OpenUrl(const std::string&) override { return true; }
    bool Confirm = false;
};

// A caption as shown: "&&" is one ampersand, a single one marks the access key.
QString PlainCaption(QString text);

// Every enabled item of a menu that runs a command, with its path of trimmed captions, as a user
// finds it (each menu built as it opens).
void LeafItems(QMenu* menu, const QStringList& path, std::vector<QStringList>& items);
// The same for the popup menu `open` opens (by a right-click or a button), closed again after.
std::vector<QStringList> PopupItems(const std::function<QMenu*()>& open);

// Chooses one item, by `choose` (a menu bar's or a popup's); every window that comes is shown to
// `met` and closed (a modal one while it is up, once its layout has run, on its cancel side,
// unless `met` answered it; each time it shows), after the program ran for `settleMs`. A
// modeless window that `leaveOpen` names stays up for the commands after it, as a tool window a
// user works with (an effect's editor, which the effect goes with). False when the item could
// not be chosen.
bool ChooseAndClose(const std::function<bool()>& choose, const std::function<void(QWidget*)>& met, int settleMs = 150,
                    const std::function<bool(QWidget*)>& leaveOpen = {});

// For `met`: a modal dialog taken as it offers itself, its OK pressed, so that its command runs.
void AcceptWithOk(QWidget* window);

// Whether a caption is one of the undo list's own commands (Undo, Redo, Clear Undos), which an
// undo sweep uses and does not sweep.
bool IsUndoCommand(const QString& caption);

// One command's undo round trip, on a document whose state `Snap` takes and whose undo list's
// current step `Current` tells: the command is chosen (its dialogs confirmed, see AcceptWithOk);
// when it leaves a step, `Choose`("Undo") takes it back (the state as before, the list where it
// was), `Choose`("Redo") makes it again (`SameAfterRedo` on the state after the command and now)
// and Undo takes it back once more. True when the command left a step. A command that began a
// step and dropped it took the redo steps with it, as every step begun does: it counts as none.
template <class State> struct UndoRound {
    std::function<State()> Snap;
    std::function<int32_t()> Current;
    std::function<bool(const char* verb)> Choose;
    std::function<bool(const State& after, const State& now)> SameAfterRedo = [](const State& a, const State& b) {
        return a == b;
    };

    bool Run(const std::function<bool()>& command) const
    {
        const State before = Snap();
        const int32_t at = Current();
        if (!ChooseAndClose(command, AcceptWithOk, 60) || Current() <= at) return false;
        const State after = Snap();
        if (!Choose("Undo")) return false;
        EXPECT_EQ(Current(), at) << "the undo took back another number of steps";
        EXPECT_TRUE(Snap() == before) << "the undo did not give the document back as it was";
        if (!Choose("Redo")) return ADD_FAILURE() << "no Redo", false;
        EXPECT_TRUE(SameAfterRedo(after, Snap())) << "the redo did not make the command again";
        if (!Choose("Undo")) return ADD_FAILURE() << "no second Undo", false;
        EXPECT_TRUE(Snap() == before) << "the second undo did not give the document back";
        return true;
    }
};

// The popup menu a click on the button opens; null, with a failure, when none.
QMenu* OpenButtonMenu(QPushButton* button);

// Closes the popup menus left open (an item that opens another menu).
void ClosePopups();

// An item as a sweep tells it apart from the others, whatever the document has made of its
// caption: counts in brackets left out ("Clear Undos ( 3 )"), and an Undo or Redo named after
// the step it takes back ("Undo Fade") only "Undo" or "Redo".
QString SweepKey(const QStringList& path);

// A sweep of menus whose items change as their commands run: before each choice the items are
// listed afresh and the first one whose SweepKey was not chosen yet is chosen next, so an item
// that a command enables or adds is chosen too and one that a command took away is not.
struct Sweep {
    // The enabled items there now (see LeafItems).
    std::function<std::vector<QStringList>()> List;
    // Chooses one and closes what it opened (see ChooseAndClose); false when it could not.
    std::function<bool(const QStringList&)> Choose;
    // Readies the program for the next choice (a selection made again, say); may be empty.
    std::function<void()> Before;
    // Checks what a choice left (what the program must keep whatever a command did); its
    // failures name the item. May be empty.
    std::function<void(const QStringList&)> After;
    // Items left out (a command that quits the program); may be empty.
    std::function<bool(const QStringList&)> LeaveOut;
    // More choices than this fail the sweep: its items never ran out.
    int Limit = 400;
};
// The items that were chosen, in their order.
std::vector<QStringList> SweepItems(const Sweep& sweep);

} // namespace journey
