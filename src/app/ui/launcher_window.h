#pragma once

// The small main window of the multi-project mode: the open projects and the recent files, and the
// commands that create, open, save, export and close projects through the project list.

#include <string>

#include <QtWidgets/QMainWindow>

#include "soundengine/sound_engine_types.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class KrHint;
class TMirelProjects;

class TAForm_Tonekeep : public QMainWindow {
    Q_OBJECT
public:
    explicit TAForm_Tonekeep(TMirelProjects& Projects);
    ~TAForm_Tonekeep() override;

    void Refresh();
    // Codes 1557 and 1560 refresh the launcher; every notice goes on to all projects.
    int32_t HandleEngineMessage(TSoundEngineMessage& Message);
    void DdeExecute(const std::string& Command);
    QAction* Action(const QString& Name) const;
    KrHint* Hint() const { return FHint; }
    // The program-wide launcher; null while there is none.
    static TAForm_Tonekeep* Instance();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QAction* AddItem(QMenu* Menu, const char* Name, const char* Caption, std::function<void()> Command);
    void BuildMenus();
    void BuildPanels();
    // A disk operation with the engine suspended; the resume also runs when it fails.
    bool DiskOperation(const std::function<bool()>& Operation);
    void OpenRecent(const std::string& Path);
    void OptionsChanged(int32_t Code);

    TMirelProjects& FProjects;
    KrHint* FHint = nullptr;
    QListWidget* FProjectList = nullptr;
    QListWidget* FRecentList = nullptr;
    QLabel* FPanel = nullptr;
    QMenu* FReopenMenu = nullptr;
    QMenu* FProjectsMenu = nullptr;
    QMenu* FExportMenu = nullptr;
};

namespace app {
// The launcher as the program's main form, over the project list started here.
void CreateLauncher();
void StopLauncher();
// Engine notices in multi-project mode go to the launcher.
int32_t LauncherEngineNotify(TSoundEngineMessage* Message);
} // namespace app
