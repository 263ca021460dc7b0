#pragma once

// The journey rig: the studio and Ferrolyn started in this test process exactly as their
// programs' main functions start them (offscreen, on ALSA's null device, in a fresh home), and
// driven as a musician drives them: menu items by their visible captions, mouse presses where a
// user clicks, keys. A step that does nothing fails with the step's name and the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "scripted_user_interface.h"
#include "test_files.h"

class QAction;
class QMenu;
class TAForm_Main;

namespace journey {

// A fresh home for one journey: HOME and the XDG folders in a temporary folder, the system's
// sound output ALSA's null device, no JACK server started for us, the shipped song templates
// and the Debian SoundFont where the program looks for them. Lives across restarts of the
// program inside one test, as a user's home does.
class Home {
public:
    Home();
    std::string Path() const { return home_.Path(); }
    std::string File(const std::string& relative) const { return home_.File(relative); }
    // The studio's data folder once the first start chose it.
    std::string DataFolder() const;
    // A data folder and sound devices as an earlier start left them: nothing is asked at start.
    void AsAfterFirstStart();

private:
    tlv_test::FakeHome home_;
    tlv_test::ScopedEnv alsa_, noJackStart_, dataDirs_;
};

// The answers of a journey to the prompts, by their texts (see tlv_test::ScriptedUserInterface);
// pictures decode as in the program.
class Answers : public tlv_test::ScriptedUserInterface {
public:
    Answers();
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override;
    // Takes the prompts over from the program's own user interface (the rig calls it).
    void TakeOver();

private:
    plat::UserInterface* pictures_ = nullptr;
};

// Items for a failure message, one indented line each.
inline std::string Lines(const std::vector<std::string>& Items)
{
    std::string list;
    for (const std::string& i : Items)
        list += "\n  " + i;
    return list;
}

// Whether the studio of that data folder autosaved a copy of a song after the given time (any
// copy, by default).
inline bool AutosavedAfter(const std::string& data,
                           std::filesystem::file_time_type after = std::filesystem::file_time_type::min())
{
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(data + "Autosave", e))
        if (entry.path().extension() == ".cmc" && entry.last_write_time(e) > after) return true;
    return false;
}

// The steps of a journey name themselves, so a failure says where it happened.
#define JOURNEY_STEP(text) SCOPED_TRACE(std::string("journey step: ") + (text))

// Runs the studio's real start-up; `journey` runs in place of the event loop, with the main
// window shown, and the studio then ends as it does when the user quits. prompts go to `ui`
// (installed for the run). Returns the program's exit code.
int RunStudio(Answers& ui, const std::function<void()>& journey);
// The same for Ferrolyn, started with these files on its command line.
int RunFerrolyn(Answers& ui, const std::vector<std::string>& files, const std::function<void()>& journey);

// The failures a half of a journey run in a process of its own reported before it ended (the
// text of each, empty when none): a half that a signal ends has no summary to give them.
std::string ChildFailures(const std::string& out);

// A killed program stays a zombie until its parent reaps it; a restart at once meets it so.
// Runs one test of this binary (by gtest filter, disabled ones included) in a process of its
// own and waits until it has ended without reaping it; reaps it when it goes.
class UnreapedTest {
public:
    explicit UnreapedTest(const std::string& filter);
    ~UnreapedTest();
    UnreapedTest(const UnreapedTest&) = delete;
    UnreapedTest& operator=(const UnreapedTest&) = delete;
    // -1 when it could not start.
    int Pid() const { return pid_; }
    bool Killed() const { return killed_; }

private:
    int pid_ = -1;
    bool killed_ = false;
};

// The studio's main window while RunStudio runs a journey.
TAForm_Main* StudioMain();
// The shown top-level window whose title or object name holds `name`, waited for up to two
// seconds; null (and a failure naming the shown windows) when none came.
QWidget* AwaitWindow(const QString& name);
// The shown top-level windows' titles, for failure messages.
std::string ShownWindows();

// Chooses a menu item by its caption path, "File/New" or "Native/Synths/Sampler/Sampler1",
// opening each menu on the way as a user does (menus built when they open are built). From a
// window's menu bar, or from the popup menu open now. False, with a failure naming the item
// and the captions that were there, when a step is missing or disabled.
bool ChooseMenu(QWidget* window, const QString& path);
// The same with the captions one by one, for captions that hold a slash (recent files).
bool ChooseMenu(QWidget* window, QStringList steps);
bool ChoosePopup(const QString& path);
bool ChoosePopup(const QStringList& steps);
// The popup menu open now, waited for briefly.
QMenu* OpenPopup();
// The action at that caption path of a menu, without triggering it (for checks and states).
QAction* FindMenuAction(QMenu* menu, const QString& path, std::string* why = nullptr);

// Mouse presses as a user makes them, in the widget's coordinates.
void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(QWidget* widget, QPoint at);
void Drag(QWidget* widget, QPoint from, QPoint to);
// A key to the widget that has the focus (or to `widget`).
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* widget = nullptr);

// A key with its modifiers, by the name a musician reads in a menu.
struct Chord {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};
// The keys both programs give Redo.
const std::vector<Chord>& RedoKeys();
// Presses the chord where the focus is (the fallback when nothing has it); fails when a text
// field has it, since a text field keeps its own keys.
void KeyOutsideTextFields(const Chord& chord, QWidget* fallback);
// Lets the program run (timers, posted work, painting) for a while.
void Pump(int ms = 50);
// Pumps until `done` holds, up to `ms`; the last answer.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000);

// Exports the song as a user does: File > Export Audio..., the file name typed into the dialog,
// OK; waits for the export to end. False, with a failure, when no file came.
bool ExportAudio(TAForm_Main* main, const std::string& file, int timeoutMs = 120000);

// The first shown widget of that class (a window or one inside a window), or null.
template <typename W> W* Shown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// The child of `root` with that object name and type, or null with a failure.
template <typename W> W* Child(QWidget* root, const char* objectName)
{
    W* found = root ? root->findChild<W*>(QString::fromLatin1(objectName)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no " << objectName << " in the window "
                      << (root ? root->windowTitle().toStdString() : "(none)");
    return found;
}

} // namespace journey
