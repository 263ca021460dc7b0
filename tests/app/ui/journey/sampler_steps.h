#pragma once

// The sampler window's steps of a journey: the window opened from the studio's View menu, a
// bank opened from the window's own command, its menus dropped from their buttons or by a
// right-click, its pages and lists chosen with the mouse, and what a bank must keep.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <QtCore/QStringList>

#include "ui/journey/menu_sweep.h"

class QAbstractButton;
class QListWidget;
class TAForm_Main;
class TAForm_Sampler;
class TSamplerBank;

namespace journey {

class Home;

// A small SoundFont with samples, instruments with global zones, presets and a stereo pair,
// written into the home by tests/sampler/make_soundfont.py: its path, or empty with a failure.
std::string SmallSoundFont(const Home& home);

// The prompts of a sampler journey: the file choosers take the files queued here in turn (and
// are cancelled once none is left); with AcceptText an input box is answered with its default
// text, as a user who presses OK (an amount of 0 or 100 is typed over with 3 or 150, so that
// it changes something); Confirm (see CancelEverything) answers Yes.
class SamplerAnswers : public CancelEverything {
public:
    bool AskText(const std::string&, const std::string&, std::string& value) override;
    bool ChooseOpenFile(const plat::FileDialogOptions&, std::string& fileName) override;
    bool ChooseSaveFile(const plat::FileDialogOptions&, std::string& fileName) override;
    std::deque<std::string> OpenFiles, SaveFiles;
    bool AcceptText = false;
    // The texts of the messages and questions shown, in order.
    std::vector<std::string> Messages;
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t help) override;
};

// The project's sampler window, shown from View > Sampler; null, with a failure, when none came.
TAForm_Sampler* ShowSamplerWindow(TAForm_Main* main);

// Opens the bank file from the window as a user does: the notice's button while no bank is
// loaded, else Sampler Menu > Open Sampler Bank; `ui` answers the file chooser with `file`
// (and the bank number the window offers first is taken).
// The bank, or null with a failure.
TSamplerBank* OpenBankFromWindow(TAForm_Sampler& window, SamplerAnswers& ui, const std::string& file);

// The studio's sampler window with the bank file opened in it from the window (see above),
// shown as the current bank; fails fatally when either does not come.
struct SamplerOpened {
    TAForm_Sampler* Window = nullptr;
    TSamplerBank* Bank = nullptr;
};
void AwaitSamplerWithBank(SamplerAnswers& ui, const std::string& file, SamplerOpened& opened);

// The menu a button drops, the item at `steps` chosen in it (the button's menu may run in a
// loop of its own while it is open).
bool DropMenuAndChoose(QAbstractButton* button, const QStringList& steps);
// The right-click menu of a list (on its first entry, or its empty space), the item chosen.
bool ContextMenuAndChoose(QListWidget* list, const QStringList& steps);

// Shows the page of the bank notebook with that caption by a click on its tab.
bool ShowPage(TAForm_Sampler& window, const QString& caption);
// Chooses the level "Instruments" (0) or "Presets" (1), and the entry of the instrument or
// preset list, from the keyboard as a user picks them from the combo boxes.
bool ChooseLevel(TAForm_Sampler& window, int level);
bool ChooseListEntry(TAForm_Sampler& window, int entry);
// Selects these entries of the zone list with clicks (Ctrl held after the first); the first
// becomes the focused one. False when an entry is not there.
bool SelectZones(TAForm_Sampler& window, const std::vector<int>& rows);
// Types the text into the number edit of that object name and leaves it (Tab), as a user does.
bool TypeInto(TAForm_Sampler& window, const char* objectName, const QString& text);

// What a bank must keep whatever a command did: every instrument zone plays a sample of the
// bank or none, every preset zone an instrument of the bank or none, and the bank saves and
// loads back with its lists whole. Empty when it holds, else what broke.
std::string BankFault(TSamplerBank& bank);
// The bank as it saves to its file (in the format of its file name).
std::vector<uint8_t> SavedBytes(TSamplerBank& bank);

} // namespace journey
