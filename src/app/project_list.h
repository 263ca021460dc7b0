#pragma once

// The open projects: created for new, open, import and hand-over requests, opened by file
// extension, saved and closed here; and the song history, the program's recent-files list.
// Qt-free.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/project.h"

class TAudioFilesHistory;
struct TSoundEngineMessage;

// The program-wide song history; null while no project list exists.
extern TAudioFilesHistory* SongHistory;
// Length of the audio clip buffer (GLOBAL/AUDIOCLIPBUFLEN), read when the projects start.
extern int32_t AudioClipBufferLength;

// One item of the projects menu.
struct TProjectMenuItem {
    std::string Caption;
    std::string Hint;
    int32_t Tag = 0;
    std::function<void()> OnClick;
};

namespace song {
class FrozenClipPlayer;
}

class TProjectList {
public:
    using TNotifyEvent = std::function<void(TProjectList* Sender)>;

    TProjectList();
    virtual ~TProjectList();
    TProjectList(const TProjectList&) = delete;
    TProjectList& operator=(const TProjectList&) = delete;

    int32_t Count() const { return int32_t(items_.size()); }
    TProject* Items(int32_t Index) const;
    int32_t IndexOf(const TProject* Project) const;
    bool AnyPlaying() const;
    int32_t BroadcastEngineMessage(TSoundEngineMessage& Message);

    bool NewProject();
    bool OpenDialog();
    bool OpenFile(const std::string& Name);
    bool OpenProject(const std::string& Name);
    bool ImportMidiProject(const std::string& Name);
    bool OpenSamplerBankProject(const std::string& Name);
    bool OpenDesignProject(const std::string& Name);
    bool NewWaveProject();
    bool OpenWaveProjectDialog();
    bool OpenWaveProjectFile(const std::string& Name);
    // The list's wave project, if one is open; an operation of the list that no window calls
    // yet (its tests reach it).
    TWaveProject* LocateWaveProject() const;
    bool CanChangeAudioSetup() const { return true; }

    bool SaveProject(int32_t Index);
    bool SaveProjectAs(int32_t Index);
    bool SaveAll();
    bool CloseProject(int32_t Index);
    bool CloseAll();
    // Takes the project out of the list and frees it; false when it is not in the list.
    bool FreeProject(TProject* Project);

    int32_t ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int32_t Value);
    void Changed();
    // One item per project; the menu is to be shown only when the result is not empty.
    std::vector<TProjectMenuItem> BuildProjectsMenu();

    TAudioFilesHistory& History() { return *FSongHistory; }
    static std::string SongHistoryFile();

    TNotifyEvent OnChange;
    TNotifyEvent OnActiveChange;

private:
    // The studio's frozen-track player: the songs' frozen clips stream through it.
    std::unique_ptr<song::FrozenClipPlayer> FFrozenPlayer;
    TProject* Append(std::unique_ptr<TProject> Project);
    // Remove and free the project that failed; false for the caller to return.
    bool Discard(TProject* Project);
    void AddToHistory(const std::string& FileName);
    // A project with a new song, then the file opened into it.
    bool OpenIntoNewSong(const std::string& Name, bool (TMirelProject::*Open)(const std::string&));

    std::vector<std::unique_ptr<TProject>> items_;
    std::unique_ptr<TAudioFilesHistory> FSongHistory;
    int32_t FActiveIndex = -1;
};

class TMirelProjects : public TProjectList {};

// The one project list; null outside InitProjects .. DoneProjects.
extern TMirelProjects* MirelProjects;

// Project-side start-up and shut-down of the program.
void InitProjects();
void DoneProjects();
// InitProjects, then a new project; and its end.
bool StartProjects();
void StopProjects();
// A line of the debug log, when the settings ask for one.
void ProjectDebugLog(const char* Line);
// The sound-engine notification entry the main block registers.
int32_t ProjectsEngineCallback(TSoundEngineMessage* Message);
