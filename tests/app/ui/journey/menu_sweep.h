#pragma once

// Menu sweeps of a journey: every item of a menu chosen in turn as a user chooses it, with the
// windows it opens closed on their cancel side.

#include <functional>
#include <string>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "ui/journey/journey_rig.h"

class QMenu;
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

// Chooses one item, by `choose` (a menu bar's or a popup's); every window that comes is shown to
// `met` and closed (a modal one while it is up, once its layout has run, on its cancel side),
// after the program ran for `settleMs`. False when the item could not be chosen.
bool ChooseAndClose(const std::function<bool()>& choose, const std::function<void(QWidget*)>& met, int settleMs = 150);

// Closes the popup menus left open (an item that opens another menu).
void ClosePopups();

} // namespace journey
