/*
 * Shows the open projects and recent files in a small tool window and turns menu items, buttons,
 * double clicks and DDE commands into calls on the project list. The list holds the state:
 * commands that touch files run through DiskOperation, which suspends audio around them, and
 * Refresh rebuilds menus, caption and lists from the list afterwards. The panel buttons trigger
 * menu actions found by object name, so the menus must be built before the panels. Engine notices
 * enter at LauncherEngineNotify, may cause a Refresh, and are then broadcast to the projects.
 * CreateLauncher and StopLauncher bracket the life of both the window and the project list.
 */
#include "app/ui/launcher_window.h"

#include <ctime>

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "app/launcher_model.h"
#include "app/option_menus.h"
#include "app/ui/external_tools_menu.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/hint_window.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/instruments_dialog.h"
#include "seqtools/ui/options_dialog.h"
#include "soundengine/engine_client_calls.h"

namespace {

// Not an owner: the constructor sets it and the destructor clears it, while gOwnedLauncher further
// down holds the window. Engine notices reach the launcher through this pointer.
TAForm_Tonekeep* gLauncher = nullptr;
constexpr int kClientWidth = 465, kClientHeight = 331;
// Notice codes. The first two make the launcher refresh itself; kInstrumentsChanged changes
// nothing it displays and is only passed on to the projects.
constexpr int32_t kEngineDriverChanged = 1557, kOptionsChanged = 1560, kInstrumentsChanged = 1561;

// Read from the settings at each call instead of being cached, so a Refresh shows the value last
// written. The fallback is true.
bool QuickBar() { return IniReadBool("APP", "xTonekeepQuickBar", true); }

} // namespace

TAForm_Tonekeep* TAForm_Tonekeep::Instance() { return gLauncher; }

TAForm_Tonekeep::TAForm_Tonekeep(TMirelProjects& Projects) : QMainWindow(nullptr, Qt::Tool), FProjects(Projects)
{
    setObjectName(QStringLiteral("AForm_Tonekeep"));
    gLauncher = this;
    resize(kClientWidth, kClientHeight);
    FHint = new KrHint(this);
    FHint->Style = app::LauncherHintStyle();
    // The order matters here. BuildPanels looks up actions that BuildMenus creates, and Refresh
    // uses widgets from both, so neither may come after the first call that can lead to a Refresh.
    BuildMenus();
    BuildPanels();
    FProjects.OnChange = [this](TProjectList*) { Refresh(); };
    FProjects.OnActiveChange = [this](TProjectList*) { Refresh(); };
    FProjects.History().SetOnChange([this] { Refresh(); });
    // The server is optional. OnCommand is set before FlushPending, and by then the menus and
    // lists exist, because a command that succeeds ends in Refresh.
    if (DdeFileServer) {
        DdeFileServer->OnCommand = [this](TDDEFileServer&, const std::string& c) { DdeExecute(c); };
        DdeFileServer->FlushPending();
    }
    Refresh();
    move(0, 0);
}

TAForm_Tonekeep::~TAForm_Tonekeep()
{
    // Every one of these callbacks captures this window, and the objects that hold them are not
    // owned by it and can outlive it. They must be cleared here, or a later change would call into
    // a destroyed launcher.
    if (DdeFileServer) DdeFileServer->OnCommand = nullptr;
    FProjects.OnChange = nullptr;
    FProjects.OnActiveChange = nullptr;
    FProjects.History().SetOnChange(nullptr);
    // Only the instance that is currently registered clears the pointer, so destroying an older
    // window would leave a newer one reachable.
    if (gLauncher == this) gLauncher = nullptr;
}

// The object name given here is the key that Action uses later, so renaming an item means changing
// each lookup as well. The new action is returned so that callers can chain a tool tip or a check
// mark onto it.
QAction* TAForm_Tonekeep::AddItem(QMenu* Menu, const char* Name, const char* Caption, std::function<void()> Command)
{
    QAction* a = Menu->addAction(QString::fromLatin1(Caption));
    a->setObjectName(QString::fromLatin1(Name));
    // An empty command leaves the action unconnected: it appears in the menu, but choosing it
    // calls nothing.
    if (Command) connect(a, &QAction::triggered, this, [Command] { Command(); });
    return a;
}

// Searches the whole child tree of the window, submenus included, and gives null for an unknown
// name. Callers in this class use the result without a check, so the names they pass must match
// those in BuildMenus.
QAction* TAForm_Tonekeep::Action(const QString& Name) const { return findChild<QAction*>(Name); }

// Hands back the result of Operation, which callers take as the sign to refresh or, when closing,
// to go on. An exception is passed on after the resume, so suspend and resume stay paired on each
// way out.
bool TAForm_Tonekeep::DiskOperation(const std::function<bool()>& Operation)
{
    if (TheApplication) TheApplication->SuspendAudioForDiskOp();
    bool ok = false;
    try {
        ok = Operation();
    } catch (...) {
        if (TheApplication) TheApplication->ResumeAudioAfterDiskOp();
        throw;
    }
    if (TheApplication) TheApplication->ResumeAudioAfterDiskOp();
    return ok;
}

void TAForm_Tonekeep::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // Wraps an operation into a menu command that refreshes only when the operation returned true;
    // a cancelled or failed one leaves the display alone. The operation is captured by copy
    // because the command is kept by the action long after BuildMenus has returned.
    auto refreshAfter = [this](std::function<bool()> op) {
        return [this, op] {
            if (DiskOperation(op)) Refresh();
        };
    };
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QMenu* fileNew = file->addMenu(QStringLiteral("New"));
    AddItem(fileNew, "NewMirelProject1", "Mirel SP Project", refreshAfter([this] { return FProjects.NewProject(); }));
    AddItem(fileNew, "NewWaveProject1", "Wave Project", refreshAfter([this] { return FProjects.NewWaveProject(); }));
    QMenu* open = file->addMenu(QStringLiteral("Open"));
    // No Refresh follows here; the callbacks set in the constructor bring the display up to date
    // when the project list reports a change.
    AddItem(open, "OpenMirelProject1", "Mirel SP Project", [this] {
        ProjectDebugLog("Main : Open Mirel Project");
        DiskOperation([this] {
            ProjectDebugLog("Main : After suspend");
            const bool ok = FProjects.OpenDialog();
            ProjectDebugLog("Main : After Open");
            ProjectDebugLog("Main : Before resume");
            return ok;
        });
        ProjectDebugLog("Main : After resume");
    });
    AddItem(open, "OpenWaveProject1", "Wave Project", [this] {
        DiskOperation([this] { return FProjects.OpenWaveProjectDialog(); });
    });
    AddItem(open, "OpenMidiFile1", "Midi File", refreshAfter([this] { return FProjects.ImportMidiProject({}); }));
    FReopenMenu = file->addMenu(QStringLiteral("Reopen"));
    FReopenMenu->setObjectName(QStringLiteral("Reopen1"));
    // ActiveIndex is read inside the command, at the moment of the click, so the item acts on the
    // project active then and not on the one active when the menu was built.
    AddItem(file, "Save1", "Save", refreshAfter([this] { return FProjects.SaveProject(FProjects.ActiveIndex()); }));
    AddItem(file, "SaveAs1", "Save As ...",
            refreshAfter([this] { return FProjects.SaveProjectAs(FProjects.ActiveIndex()); }));
    AddItem(file, "SaveAll1", "Save All", [this] { DiskOperation([this] { return FProjects.SaveAll(); }); });
    FExportMenu = file->addMenu(QStringLiteral("Export"));
    FExportMenu->setObjectName(QStringLiteral("Export1"));
    AddItem(FExportMenu, "ProjectToAudioFile1", "Project To Audio File", refreshAfter([this] {
                // With no project there is nothing at ActiveIndex to dereference. After an export
                // the command reports true in any case, so a refresh follows.
                if (FProjects.Count() == 0) return false;
                FProjects.Items(FProjects.ActiveIndex())->ExportAudio();
                return true;
            }));
    AddItem(file, "Close1", "Close", [this] {
        DiskOperation([this] { return FProjects.CloseProject(FProjects.ActiveIndex()); });
    });
    AddItem(file, "CloseAll1", "Close All", [this] { DiskOperation([this] { return FProjects.CloseAll(); }); });
    file->addSeparator();
    // Goes through closeEvent, so leaving by the menu asks the project list to close everything
    // first, just as closing the window does.
    AddItem(file, "Exit1", "Exit", [this] { close(); });

    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    AddItem(options, "MediaServer1", "Media Server", [] {
        // The setup opens only when the project list exists, allows a change of audio setup at
        // this moment, and the client has an engine.
        if (MirelProjects && MirelProjects->CanChangeAudioSetup() && ApplicationEngineClient.Engine)
            SEShowSetup(&ApplicationEngineClient);
    })->setToolTip(QStringLiteral("Configure Media Server"));
    AddItem(options, "ApplicationOptions1", "Application Options", [this] {
        if (TheApplication && tools::ExecuteOptionsDialog(*TheApplication)) OptionsChanged(kOptionsChanged);
    })->setToolTip(QStringLiteral("Configure application"));
    AddItem(options, "MidiInstruments1", "Midi Instruments", [this] {
        // Without an engine the dialog still opens, but is given null instead of the client.
        if (tools::ExecuteInstrumentsDialog(ApplicationEngineClient.Engine ? &ApplicationEngineClient : nullptr))
            OptionsChanged(kInstrumentsChanged);
    });
    QMenu* externalTools = options->addMenu(QStringLiteral("Tools"));
    externalTools->setObjectName(QStringLiteral("Tools1"));
    app::RefillExternalTools(*externalTools);
    // Captures the submenu itself, so a confirmed change refills the same Tools menu in place
    // without rebuilding the menu bar.
    AddItem(options, "CustomizeTools1", "Customize Tools", [externalTools] {
        if (tools::ExecuteToolsDialog()) app::RefillExternalTools(*externalTools);
    });
    QMenu* view = options->addMenu(QStringLiteral("View"));
    AddItem(view, "QuickSelect1", "Quick Select", [this] {
        IniWriteBool("APP", "xTonekeepQuickBar", true);
        Refresh();
    })->setCheckable(true);
    AddItem(options, "MixersInTaskbar1", "Mixers in Taskbar", nullptr);

    FProjectsMenu = bar->addMenu(QStringLiteral("Projects"));
    FProjectsMenu->setObjectName(QStringLiteral("Projects1"));
    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    AddItem(window, "Tile1", "&Tile", nullptr);
    AddItem(window, "Cascade1", "&Cascade", nullptr);
    AddItem(window, "ArrangeAll1", "&Arrange All", nullptr);
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    AddItem(help, "Contents1", "Contents", [] { ApplicationHelpCommand(kHelpCommandContents, 0); });
    help->addSeparator();
    QMenu* contact = help->addMenu(QStringLiteral("Contact"));
    AddItem(contact, "Email1", "Email", [] { app::OpenAddress(app::SupportAddress()); });
    AddItem(contact, "Website1", "Mirel SP Website", [] { app::OpenAddress(app::HomePage()); });
    help->addSeparator();
    AddItem(help, "About1", "About...", [] { if (TheApplication) TheApplication->ShowAboutBox(); });
}

void TAForm_Tonekeep::BuildPanels()
{
    auto* centre = new QWidget(this);
    auto* rows = new QVBoxLayout(centre);
    auto* columns = new QHBoxLayout;
    rows->addLayout(columns);
    auto* left = new QWidget(centre);
    left->setObjectName(QStringLiteral("XPPanel1"));
    auto* buttons = new QVBoxLayout(left);
    struct Button {
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* Item;
    };
    // The last column is the object name of a menu action. Clicking btnNewSong, for example,
    // triggers NewMirelProject1, so button and menu item share one command with its audio
    // suspension and refresh.
    static constexpr Button kButtons[] = {{"btnAudioSetup", "Audio Setup", "Media server setup", "MediaServer1"},
                                          {"btnOptions", "Options", "Application options", "ApplicationOptions1"},
                                          {"btnNewWave", "New Wave", "New wave", "NewWaveProject1"},
                                          {"btnNewSong", "New Song", "New Mirel SP Project", "NewMirelProject1"},
                                          {"btnOpenSong", "Open Song", "Open Mirel SP Project", "OpenMirelProject1"},
                                          {"btnOpenWave", "Open Wave", "Open wave file", "OpenWaveProject1"}};
    for (const Button& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.Caption), left);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setToolTip(QString::fromLatin1(b.Hint));
        QAction* item = Action(QString::fromLatin1(b.Item));
        connect(button, &QPushButton::clicked, item, &QAction::trigger);
        buttons->addWidget(button);
    }
    columns->addWidget(left);
    auto* right = new QWidget(centre);
    right->setObjectName(QStringLiteral("XPPanel2"));
    auto* lists = new QVBoxLayout(right);
    lists->addWidget(new QLabel(QStringLiteral("OPEN PROJECTS"), right));
    FProjectList = new QListWidget(right);
    FProjectList->setObjectName(QStringLiteral("lbProjects"));
    lists->addWidget(FProjectList);
    lists->addWidget(new QLabel(QStringLiteral("RECENT FILES"), right));
    FRecentList = new QListWidget(right);
    FRecentList->setObjectName(QStringLiteral("lbRecent"));
    lists->addWidget(FRecentList);
    columns->addWidget(right);
    FPanel = new QLabel(QStringLiteral("Tolvane ") + QString::fromLatin1(kProgramVersion).left(4), centre);
    FPanel->setObjectName(QStringLiteral("Panel1"));
    rows->addWidget(FPanel);
    setCentralWidget(centre);

    connect(FProjectList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The row is used directly as a project index, so the lines must stay in project order.
        // The bounds are checked against the project count, as the list widget may hold a line
        // that has no project behind it.
        const int row = FProjectList->row(item);
        if (FProjects.Count() == 0 || row < 0 || row >= FProjects.Count()) return;
        FProjects.SetActiveIndex(row);
        FProjects.Items(row)->ShowProject();
    });
    // The path is copied out of the item before the call, since opening a file can refresh the
    // window, and that deletes the item.
    connect(FRecentList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The line carries the file it shows, whatever became of the entries before it.
        OpenRecent(item->data(Qt::UserRole).toString().toStdString());
    });
}

void TAForm_Tonekeep::OpenRecent(const std::string& Path)
{
    if (DiskOperation([&] { return FProjects.OpenFile(Path); })) Refresh();
}

// Rebuilds everything shown from the project list and keeps no copy of its own, so it may be
// called repeatedly. It needs the menus and panels to exist.
void TAForm_Tonekeep::Refresh()
{
    FProjectsMenu->clear();
    for (const TProjectMenuItem& m : FProjects.BuildProjectsMenu()) {
        QAction* a = FProjectsMenu->addAction(QString::fromStdString(m.Caption));
        a->setToolTip(QString::fromStdString(m.Hint));
        // The handler is copied into the connection because the menu item it comes from lives only
        // for this loop. An empty handler makes the entry do nothing.
        connect(a, &QAction::triggered, this, [click = m.OnClick] {
            if (click) click();
        });
    }
    setWindowTitle(QString::fromStdString(app::LauncherCaption(FProjects, std::time(nullptr))));
    const app::LauncherMenuState state = app::LauncherMenus(FProjects);
    for (const char* name : {"Save1", "Close1", "SaveAll1", "CloseAll1", "SaveAs1"})
        Action(QString::fromLatin1(name))->setEnabled(state.AnyOpen);
    FExportMenu->menuAction()->setVisible(state.ExportVisible);
    Action(QStringLiteral("ProjectToAudioFile1"))->setEnabled(state.ExportEnabled);
    Action(QStringLiteral("QuickSelect1"))->setChecked(QuickBar());

    FProjectList->clear();
    for (const std::string& line : app::LauncherProjectLines(FProjects, QuickBar()))
        FProjectList->addItem(QString::fromStdString(line));
    // A row is selected only if the active index lies within both the projects and the lines
    // shown. With three lines and index 2 the last one is selected; with index -1 none is.
    if (FProjects.Count() > 0 && FProjects.ActiveIndex() >= 0 && FProjects.ActiveIndex() < FProjectList->count())
        FProjectList->setCurrentRow(FProjects.ActiveIndex());

    // Read before the clear, which would reset it. What is kept is a position, not a file: row 4
    // is selected again in a list of five or more lines, while in a list of three no row is
    // restored.
    const int kept = FRecentList->currentRow();
    FReopenMenu->clear();
    FRecentList->clear();
    for (const app::RecentFile& f : app::LauncherRecentFiles(FProjects.History())) {
        QAction* a = FReopenMenu->addAction(QString::fromStdString(f.Path));
        a->setToolTip(QString::fromStdString(f.Hint));
        connect(a, &QAction::triggered, this, [this, path = f.Path] { OpenRecent(path); });
        auto* line = new QListWidgetItem(QString::fromStdString(f.Line), FRecentList);
        line->setData(Qt::UserRole, QString::fromStdString(f.Path));
    }
    // An empty Reopen submenu is hidden through its menu action, which is the entry seen in the
    // File menu.
    FReopenMenu->menuAction()->setVisible(!FReopenMenu->actions().isEmpty());
    if (kept >= 0 && kept < FRecentList->count()) FRecentList->setCurrentRow(kept);
}

// The launcher updates itself first, then the projects get the message whatever its code is. The
// result is 1 in every case.
int32_t TAForm_Tonekeep::HandleEngineMessage(TSoundEngineMessage& Message)
{
    if (Message.Code == kEngineDriverChanged || Message.Code == kOptionsChanged) Refresh();
    FProjects.BroadcastEngineMessage(Message);
    return 1;
}

// Sends a local change down the same path as an engine notice, with all fields other than the code
// zeroed. Code 1560 thus refreshes the launcher and reaches the projects, while 1561 only reaches
// the projects.
void TAForm_Tonekeep::OptionsChanged(int32_t Code)
{
    TSoundEngineMessage notice{};
    notice.Code = Code;
    HandleEngineMessage(notice);
}

void TAForm_Tonekeep::DdeExecute(const std::string& Command)
{
    if (DiskOperation([&] { return app::LauncherDdeExecute(FProjects, Command); })) Refresh();
}

void TAForm_Tonekeep::closeEvent(QCloseEvent* Event)
{
    // If the project list does not close everything, the window stays open and the program goes on
    // running.
    if (!DiskOperation([this] { return FProjects.CloseAll(); })) {
        Event->ignore();
        return;
    }
    Event->accept();
    // The launcher's life is the program's: a tool window would not end the loop by itself.
    if (TheApplication && TheApplication->MainForm == this) QCoreApplication::quit();
}

namespace app {

namespace {
// The owner of the window. Keeping it apart from gLauncher lets StopLauncher decide when the
// window is destroyed relative to the project list.
std::unique_ptr<TAForm_Tonekeep> gOwnedLauncher;
}

void CreateLauncher()
{
    // Must come first, because the launcher is built on a reference to the project list that
    // MirelProjects points to.
    InitProjects();
    gOwnedLauncher = std::make_unique<TAForm_Tonekeep>(*MirelProjects);
    if (TheApplication) TheApplication->MainForm = gOwnedLauncher.get();
    gOwnedLauncher->show();
}

// The order is the reverse of the start. MainForm is cleared so that it does not point to a
// destroyed window, and the window goes before the project list because its destructor still
// clears callbacks in that list.
void StopLauncher()
{
    if (TheApplication && TheApplication->MainForm == gOwnedLauncher.get()) TheApplication->MainForm = nullptr;
    gOwnedLauncher.reset();
    DoneProjects();
}

int32_t LauncherEngineNotify(TSoundEngineMessage* Message)
{
    // A null message counts as handled. Without a launcher, for instance before it is created or
    // after it has stopped, notices go straight to the projects.
    if (!Message) return 1;
    if (TAForm_Tonekeep* l = TAForm_Tonekeep::Instance()) return l->HandleEngineMessage(*Message);
    return ProjectsEngineCallback(Message);
}

} // namespace app
