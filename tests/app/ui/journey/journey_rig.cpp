/*
 * Starts the studio or Ferrolyn inside the test process and drives its widgets, with the journey
 * standing in for the event loop. RunStudio and RunFerrolyn give the program two callbacks:
 * AfterServices puts the journey's answers in place, and MessageLoop calls RunJourney, which waits
 * for the main window, runs the steps and closes what is left up. The steps look up menus and
 * windows by what is shown, act on them and then pump, so that posted work gets its turn before
 * the next step. The watchdog's timer lives on that same pumping.
 */
#include "ui/journey/journey_rig.h"

#include <cerrno>
#include <filesystem>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "app/ui/studio_program.h"
#include "platform/registry_store.h"
#include "plugins/vst_info_cache.h"
#include "structure/design_export.h"
#include "platform/xdg_folders.h"
#include "program_process.h"
#include "soundengine/engine_hooks.h"
#include "waveapp/ui/ferrolyn_program.h"

namespace journey {

namespace {

namespace fs = std::filesystem;

// The shipped templates and the system's SoundFonts, as an installed studio finds them: a
// data folder of ours first, then the system's.
std::string DataDirs(const std::string& home)
{
    const std::string ours = home + "/share";
    fs::create_directories(ours + "/" + plat::kProgramFolderName);
    std::error_code ec;
    // The error code keeps a link that is already there, or cannot be made, from throwing; the
    // folders above it must succeed.
    fs::create_directory_symlink(TLV_BUILD_DIR "/Templates", ours + "/" + plat::kProgramFolderName + "/Templates", ec);
    return ours + ":/usr/local/share:/usr/share";
}

// "&File" gives "File". The text is a copy, so the action keeps its mnemonic.
QString Caption(const QAction* a) { return a->text().remove(QLatin1Char('&')).trimmed(); }

std::string Captions(const QList<QAction*>& actions)
{
    std::string list;
    for (const QAction* a : actions)
        if (!a->isSeparator()) list += " \"" + Caption(a).toStdString() + "\"";
    return list.empty() ? " (none)" : list;
}

// The first match wins when two items share a caption; case does not count.
QAction* ByCaption(const QList<QAction*>& actions, const QString& caption)
{
    for (QAction* a : actions)
        if (!a->isSeparator() && Caption(a).compare(caption, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

// Opens a menu as a user does, so menus built when they open are built.
void Open(QMenu* menu, QPoint at)
{
    // popup() returns at once, where exec() would hold the journey until the menu closed.
    menu->popup(at);
    Pump(10);
}

// Walks the path from `actions`, opening submenus on the way; triggers the last step.
bool Walk(QList<QAction*> actions, const QStringList& steps, const QString& path, QMenu* opened)
{
    for (int i = 0; i < steps.size(); ++i) {
        QAction* a = ByCaption(actions, steps[i]);
        if (!a) {
            ADD_FAILURE() << "menu item \"" << steps[i].toStdString() << "\" of \"" << path.toStdString()
                          << "\" is not there; there are:" << Captions(actions) << "; windows: " << ShownWindows();
            if (opened) opened->close();
            return false;
        }
        if (!a->isEnabled()) {
            ADD_FAILURE() << "menu item \"" << path.toStdString() << "\" is disabled at \"" << steps[i].toStdString()
                          << "\"";
            if (opened) opened->close();
            return false;
        }
        // Only a step before the last opens its submenu and goes on inside it; the last step is
        // triggered even when it has a submenu of its own.
        if (QMenu* sub = a->menu(); sub && i + 1 < steps.size()) {
            Open(sub, QCursor::pos());
            actions = sub->actions();
            continue;
        }
        // Closed first, as a chosen item closes its menus before its command runs.
        for (QWidget* w = QApplication::activePopupWidget(); w; w = QApplication::activePopupWidget())
            w->close();
        // A command that runs a modal dialog comes back only when the dialog is done, so its
        // answer has to be queued before the menu is chosen.
        a->trigger();
        Pump(10);
        return true;
    }
    return false;
}

// Refreshed by each FindStudioMain and cleared when RunStudio ends; StudioMain only reads it and
// does not search.
TAForm_Main* gStudioMain = nullptr;

// A modal window nobody answers would hold the journey for ever: after a while it is closed
// with its cancel result, and the journey fails naming it.
class ModalWatchdog {
public:
    // The timer needs a running event loop. A modal dialog's own loop serves it too, which is how
    // a dialog that blocks the journey still gets closed.
    ModalWatchdog()
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each new modal window starts the count afresh: the tick that first sees it sets 0,
            // and the 80th tick after that reaches 8000 ms. The QPointer turns null when a window
            // is destroyed, so a later one at the same address counts as new.
            if (modal != seen_) {
                seen_ = modal;
                waited_ = 0;
                return;
            }
            if (!modal || (waited_ += 100) < kLimitMs) return;
            ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString()
                          << "\" was left unanswered; closed with its cancel result";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(2);
            else
                modal->close();
        });
        timer_.start();
    }

private:
    static constexpr int kLimitMs = 8000;
    QTimer timer_;
    QPointer<QWidget> seen_;
    int waited_ = 0;
};

// Runs the journey in place of the event loop, from the moment the program's windows are up.
int RunJourney(const std::function<void()>& journey, QWidget* (*mainWindow)())
{
    QWidget* main = nullptr;
    // The assignment inside the condition keeps the last answer, so main is null afterwards only
    // if the last lookup found no window.
    PumpUntil([&] { return (main = mainWindow()) && main->isVisible(); });
    EXPECT_TRUE(main) << "no main window came up; windows: " << ShownWindows();
    if (main) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        main->activateWindow();
        Pump();
        journey();
    }
    // The user quits: the main window closes as by its close box, if the journey left it up.
    if ((main = mainWindow()) && main->isVisible()) {
        main->close();
        Pump();
    }
    // Failures of the journey reach gtest directly; the loop's result stays that of a normal quit.
    return 0;
}

QWidget* FindStudioMain()
{
    // A hidden window counts here as well; RunJourney does the waiting until it is visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TAForm_Main*>(w)) return gStudioMain = main;
    return gStudioMain = nullptr;
}

QWidget* FindFerrolynMain()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("AForm_WaveEditor") && w->isVisible()) return w;
    return nullptr;
}

} // namespace

// Members are initialised in the order the class declares them, so home_ has to stay first: the
// three variables and DataDirs use its path.
Home::Home()
    : alsa_("ALSA_CONFIG_PATH", home_.File("alsa.conf")), noJackStart_("JACK_NO_START_SERVER", "1"),
      dataDirs_("XDG_DATA_DIRS", DataDirs(home_.Path()))
{
    // The default device discards what it is sent; "null", which the engine always offers by
    // name, is there too, as the system's own configuration defines it.
    tlv_test::WriteFileText(home_.File("alsa.conf"),
                            "pcm.!default { type null }\npcm.null { type null }\nctl.!default { type hw card 0 }\n");
}

std::string Home::DataFolder() const { return plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"); }

// Has to come before RunStudio, which reads what is stored here. The path ends in a slash because
// folder names are appended to it directly, as in "system/Config".
void Home::AsAfterFirstStart()
{
    const std::string data = home_.File("studio/");
    fs::create_directories(data + "system/Config");
    EXPECT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
    tlv_test::RememberSoundDevices(data + "system/", true);
}

Answers::Answers() = default;

bool Answers::DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap)
{
    return pictures_ && pictures_->DecodePicture(bytes, ext, bitmap);
}

void Answers::TakeOver()
{
    // The interface handed back is the one pictures are passed on to. If these answers were
    // installed already they would get themselves back, and DecodePicture would call itself
    // without end; with null it returns false.
    pictures_ = plat::InstallUserInterface(this);
    if (pictures_ == this) pictures_ = nullptr;
}

int RunStudio(Answers& ui, const std::function<void()>& journey)
{
    // The program's helpers where the build put them, as an installed studio has them beside it.
    sct::SetCoreImageFile(TLV_VSTCORE_IMAGE);
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    // Made before the program runs and destroyed after it, so a window left unanswered during
    // start-up or shutdown is closed too.
    ModalWatchdog watchdog;
    app::StudioProgram program;
    program.AfterServices = [&] { ui.TakeOver(); };
    program.MessageLoop = [&] { return RunJourney(journey, FindStudioMain); };
    const int rc = app::RunStudioProgram(*qApp, program);
    gStudioMain = nullptr;
    return rc;
}

int RunFerrolyn(Answers& ui, const std::vector<std::string>& files, const std::function<void()>& journey)
{
    ModalWatchdog watchdog;
    wave::FerrolynProgram program;
    program.AfterServices = [&] { ui.TakeOver(); };
    program.MessageLoop = [&] { return RunJourney(journey, FindFerrolynMain); };
    // The run installs the engine's setup windows; the tests after it meet the engine as they
    // would without them (a first-start set-up would otherwise wait on a window).
    const engine::EngineHooks engineHooks = engine::Hooks();
    const int rc = wave::RunFerrolynProgram(*qApp, files, program);
    // Hooks() gives the live object; the copy taken by value before the run is written back over
    // it.
    engine::Hooks() = engineHooks;
    return rc;
}

TAForm_Main* StudioMain() { return gStudioMain; }

std::string ShownWindows()
{
    std::string list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            list += " \"" + (w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle()).toStdString() + "\"";
    return list.empty() ? " (none)" : list;
}

QWidget* AwaitWindow(const QString& name)
{
    QWidget* found = nullptr;
    PumpUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && (w->windowTitle().contains(name) || w->objectName() == name))
                    return bool(found = w);
            return false;
        },
        2000);
    if (!found) ADD_FAILURE() << "no window \"" << name.toStdString() << "\" came up; windows:" << ShownWindows();
    return found;
}

// Nothing is shown or triggered, and a miss is reported through `why` alone, without a test
// failure.
QAction* FindMenuAction(QMenu* menu, const QString& path, std::string* why)
{
    QList<QAction*> actions = menu->actions();
    const QStringList steps = path.split(QLatin1Char('/'));
    for (int i = 0; i < steps.size(); ++i) {
        QAction* a = ByCaption(actions, steps[i]);
        if (!a) {
            if (why) *why = "no \"" + steps[i].toStdString() + "\" among" + Captions(actions);
            return nullptr;
        }
        if (i + 1 == steps.size()) return a;
        if (!a->menu()) {
            if (why) *why = "\"" + steps[i].toStdString() + "\" has no submenu";
            return nullptr;
        }
        // Stands in for opening the submenu, so that one filled on opening has its items before
        // they are read. The starting menu gets no such signal and must be filled already.
        emit a->menu()->aboutToShow();
        actions = a->menu()->actions();
    }
    return nullptr;
}

bool ChooseMenu(QWidget* window, const QString& path) { return ChooseMenu(window, path.split(QLatin1Char('/'))); }

// Needs at least one caption, as the first names the menu in the bar. "File/New" opens File here
// and leaves "New" for Walk; the full path goes along for the messages only.
bool ChooseMenu(QWidget* window, QStringList steps)
{
    const QString path = steps.join(QLatin1Char('/'));
    QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar) {
        ADD_FAILURE() << "no menu bar to choose \"" << path.toStdString() << "\" from; windows:" << ShownWindows();
        return false;
    }
    QAction* top = ByCaption(bar->actions(), steps.front());
    if (!top || !top->menu()) {
        ADD_FAILURE() << "no menu \"" << steps.front().toStdString() << "\" in the menu bar of \""
                      << window->windowTitle().toStdString() << "\"; there are:" << Captions(bar->actions());
        return false;
    }
    Open(top->menu(), window->mapToGlobal(bar->actionGeometry(top).bottomLeft()));
    QMenu* menu = top->menu();
    steps.removeFirst();
    return Walk(menu->actions(), steps, path, menu);
}

QMenu* OpenPopup()
{
    QMenu* menu = nullptr;
    // Another kind of popup, such as a combo box's list, casts to null and the wait goes on. After
    // a second the result is null without a failure; ChoosePopup adds it.
    PumpUntil([&] { return bool(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 1000);
    return menu;
}

bool ChoosePopup(const QString& path) { return ChoosePopup(path.split(QLatin1Char('/'))); }

bool ChoosePopup(const QStringList& steps)
{
    const QString path = steps.join(QLatin1Char('/'));
    QMenu* menu = OpenPopup();
    if (!menu) {
        ADD_FAILURE() << "no popup menu is open to choose \"" << path.toStdString() << "\"; windows:" << ShownWindows();
        return false;
    }
    return Walk(menu->actions(), steps, path, menu);
}

void Click(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Through the window, as the window system delivers it (a right press also brings the
    // context-menu event).
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, button, modifiers, at);
    Pump(10);
}

void DoubleClick(QWidget* widget, QPoint at)
{
    // A double click begins with an ordinary click, which the widget may act on, so that comes
    // first.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    Pump(10);
}

void Drag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // Multiplied before it is divided, so the rounding does not add up: from x 200 to x 600
        // the moves land on 250, 300 and so on, and the eighth exactly on 600.
        const QPoint p = from + (to - from) * i / steps;
        // A move has no button of its own, but the left one is given as held, by which a widget
        // tells a drag from hovering.
        QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    Pump(10);
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers, QWidget* widget)
{
    // The named widget comes first, then the one with the focus, then the active window, so a key
    // still arrives when nothing has the focus.
    QWidget* target = widget ? widget : QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) {
        ADD_FAILURE() << "no window to type into; windows:" << ShownWindows();
        return;
    }
    QTest::keyClick(target, key, modifiers);
    Pump(10);
}

const std::vector<Chord>& RedoKeys()
{
    static const std::vector<Chord> keys{{"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
                                         {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                                         {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier}};
    return keys;
}

void KeyOutsideTextFields(const Chord& chord, QWidget* fallback)
{
    // The fallback is checked for being a text field too. If it is null as well, Key goes on to
    // the active window.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)) {
        ADD_FAILURE() << "a text field has the focus";
        return;
    }
    Key(chord.Key, chord.Modifiers, focus);
}

bool ExportAudio(TAForm_Main* main, const std::string& file, int timeoutMs)
{
    std::error_code ec;
    // An old file would satisfy the wait below at once, before this export had written anything.
    fs::remove(file, ec);
    bool answered = false;
    tlv_test::ModalAnswerer modals(timeoutMs);
    modals.Then([&](QWidget* dialog) {
        answered = true;
        if (auto* own = dialog->findChild<QCheckBox*>(QStringLiteral("chkUseProjectFn")); own && own->isChecked())
            own->click();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edtFileName"));
        if (!name) {
            ADD_FAILURE() << "the export dialog \"" << dialog->windowTitle().toStdString() << "\" has no file name";
            return;
        }
        name->setText(QString::fromStdString(file));
        // setText does not emit editingFinished as leaving the field does, so it is emitted by
        // hand.
        emit name->editingFinished();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    if (!ChooseMenu(main, QStringLiteral("File/Export Audio..."))) return false;
    // The file can exist before it is complete, so the wait also asks that no modal window is
    // left.
    const bool written = PumpUntil([&] { return fs::exists(file) && !QApplication::activeModalWidget(); }, timeoutMs);
    EXPECT_TRUE(answered) << "File > Export Audio... showed no dialog";
    EXPECT_TRUE(written) << "the export wrote no " << file << "; windows:" << ShownWindows();
    return answered && written;
}

void Pump(int ms) { QTest::qWait(ms); }

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    // The condition is tested before the first wait and once more at the limit: 0 ms asks once, 25
    // ms asks at 0, 10, 20 and 30. Only the waits are counted, so a slow condition makes it last
    // longer.
    for (int waited = 0;; waited += 10) {
        if (done()) return true;
        if (waited >= ms) return false;
        QTest::qWait(10);
    }
}

std::string ChildFailures(const std::string& out)
{
    // A failure is the line that names it and the few lines that say what failed.
    std::string failures;
    // The block runs from the start of the line holding the mark through the fourth line end, so
    // "a.cpp:5: Failure" brings the three lines after it. Output that breaks off sooner is taken
    // to its end. A second failure within those lines appears in both blocks.
    for (size_t at = out.find(": Failure\n"); at != std::string::npos; at = out.find(": Failure\n", at + 1)) {
        const size_t from = out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
        size_t to = at;
        for (int line = 0; line < 4 && to != std::string::npos; ++line)
            to = out.find('\n', to + 1);
        failures += out.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    return failures;
}

UnreapedTest::UnreapedTest(const std::string& filter)
{
    std::vector<std::string> args{"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter};
    // The pointers lead into args, which must stay unchanged until the spawn; the list has to end
    // with null.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the result. On failure pid_ stays -1, and the destructor then has
    // nothing to reap.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    pid_ = pid;
    siginfo_t info{};
    // WNOWAIT reports the end but leaves the child a zombie, as the test needs it. A wait broken
    // by a signal is tried again.
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) return;
    killed_ = info.si_code == CLD_KILLED;
}

UnreapedTest::~UnreapedTest()
{
    int status = 0;
    // The guard matters: waitpid with -1 would reap any child of this process.
    if (pid_ > 0)
        while (waitpid(pid_t(pid_), &status, 0) < 0 && errno == EINTR) {
        }
}

} // namespace journey
