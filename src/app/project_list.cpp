/*
 * Owns the open projects and takes them from creation or a file through to closing. A song project
 * is built, filled, shown and then announced through Changed, which renumbers the handles,
 * corrects the active index and notifies the listener; if filling fails, the project is freed
 * again. The song history, frozen-clip player and freeze hooks belong to the list but are reached
 * through globals, so they are set up and taken down with it. The functions at the end manage the
 * list in MirelProjects and pass engine messages to its projects.
 */
#include "app/project_list.h"

#include "app/option_menus.h"

#include "playback/frozen_clip_player.h"
#include "playback/track_freezing.h"
#include "song/wave_play_buffer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/startup.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/path_lookup.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "song/load_swap.h"
#include "song/midi_song_file.h"
#include "song/sequencer.h"
#include "soundengine/sound_engine_types.h"

TAudioFilesHistory* SongHistory = nullptr;
TMirelProjects* MirelProjects = nullptr;
int32_t AudioClipBufferLength = 1024;

void ProjectDebugLog(const char* Line)
{
    if (TheApplication && TheApplication->Settings.DebugLog) plat::LogLine(Line);
}

namespace {

std::string LowerExtension(const std::string& Name)
{
    // Lowercasing lets Song.CMC match .cmc in OpenFile. The lambda takes unsigned char because
    // tolower is undefined for negative char values other than EOF.
    std::string ext = std::filesystem::path(Name).extension().string().substr(0, 255);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The named MIDI file into the song, with the conversion the dialog also offers.
bool ImportNamedMidi(TSequencer& Song, const std::string& Name)
{
    return Song.RackAnswersCommand() && song::ImportMidiSong(Song, Name);
}

// A damaged or foreign song file is a failed open, never an empty project; a name that is
// gone or a folder is reported by the read.
bool OpenSong(TSequencer& Song, const std::string& Name)
{
    // Held from the song's first change until AfterLoad has resolved every track to the new
    // rack's cards; the file is read and checked before, while the old song plays.
    song::LoadSwap swap(Song.EngineClient);
    if (!Song.ReadProjectFile(Name, &swap)) return false;
    Song.AfterLoad();
    return true;
}

} // namespace

TProjectList::TProjectList()
    : FFrozenPlayer(std::make_unique<song::FrozenClipPlayer>()), FSongHistory(std::make_unique<TAudioFilesHistory>())
{
    FSongHistory->LoadFromFile(SongHistoryFile());
    SongHistory = FSongHistory.get();
    song::SetFrozenPlayer(FFrozenPlayer.get());
    song::FreezeHooks& freezing = song::FreezingHooks();
    freezing.FrozenTracksChanged = [this](TOfflineTracks& Tracks) { FFrozenPlayer->Prepare(Tracks); };
    freezing.FrozenTracksReleasing = [this](TOfflineTracks& Tracks) { FFrozenPlayer->Release(Tracks); };
}

TProjectList::~TProjectList()
{
    FSongHistory->SaveToFile(SongHistoryFile());
    // The global is cleared before the history is freed, because TMirelProject::AddToHistory tests
    // it for null and would otherwise follow a dangling pointer. The comparison leaves the global
    // alone when it points to some other history.
    if (SongHistory == FSongHistory.get()) SongHistory = nullptr;
    FSongHistory.reset();
    // Last first, as the list frees its items.
    while (!items_.empty())
        items_.pop_back();
    // The hooks capture this, so they must not outlive the list. They are cleared only after the
    // projects are gone, so a release raised while a project is freed still reaches the player.
    song::FreezingHooks().FrozenTracksChanged = nullptr;
    song::FreezingHooks().FrozenTracksReleasing = nullptr;
    song::SetFrozenPlayer(nullptr);
}

std::string TProjectList::SongHistoryFile() { return fnd::ConfigPath("Config/envSongHistory.env"); }

TProject* TProjectList::Items(int32_t Index) const
{
    return Index >= 0 && Index < Count() ? items_[size_t(Index)].get() : nullptr;
}

int32_t TProjectList::IndexOf(const TProject* Project) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (items_[size_t(i)].get() == Project) return i;
    return -1;
}

bool TProjectList::AnyPlaying() const
{
    return std::any_of(items_.begin(), items_.end(), [](const auto& p) { return p->IsPlaying(); });
}

int32_t TProjectList::BroadcastEngineMessage(TSoundEngineMessage& Message)
{
    for (int32_t i = 0; i < Count(); ++i)
        items_[size_t(i)]->HandleEngineMessage(Message);
    return 0;
}

TProject* TProjectList::Append(std::unique_ptr<TProject> Project)
{
    items_.push_back(std::move(Project));
    TProject* p = items_.back().get();
    p->SetProjectHandle(Count() - 1);
    return p;
}

bool TProjectList::FreeProject(TProject* Project)
{
    const int32_t i = IndexOf(Project);
    if (i < 0) return false;
    // Out of the list before it is freed, so nothing reaches it half gone.
    std::unique_ptr<TProject> gone = std::move(items_[size_t(i)]);
    // This removes only the emptied slot. The project itself lives in gone until the reset, so a
    // lookup made from its destructor finds neither it nor a null entry.
    items_.erase(items_.begin() + i);
    gone.reset();
    return true;
}

// Takes back a project that was appended but could not be filled, and returns false so that
// callers can return the result directly. The project was the last entry, so the other handles
// stay right without a call to Changed.
bool TProjectList::Discard(TProject* Project)
{
    FreeProject(Project);
    return false;
}

void TProjectList::AddToHistory(const std::string& FileName)
{
    FSongHistory->AddItem(FileName);
    FSongHistory->Changed();
}

bool TProjectList::NewProject()
{
    auto* project = static_cast<TMirelProject*>(Append(std::make_unique<TMirelProject>(this)));
    // The first song of the studio is made without asking.
    if (!project->Sequencer()->NewSong(!SingleProjectMode)) return Discard(project);
    project->ShowProject();
    Changed();
    // Comes last, when the project is listed, shown and numbered: ProjectShown offers left
    // autosaves and then has the window open the command-line file.
    if (SingleProjectMode) project->ProjectShown();
    return true;
}

bool TProjectList::OpenProject(const std::string& Name)
{
    ProjectDebugLog("PROJLIST : OPENMIRELPROJECT BEGIN");
    // The project stays outside the list until its file has loaded. On failure the unique_ptr
    // frees it, and the list, the handles and the history are untouched.
    auto project = std::make_unique<TMirelProject>(this);
    ProjectDebugLog("PROJLIST : CREATED PROJ OBJECT");
    if (!OpenSong(*project->Sequencer(), Name)) {
        ProjectDebugLog("PROJLIST : OPENMIRELPROJECT FAILED");
        return false;
    }
    TProject* p = Append(std::move(project));
    p->ShowProject();
    Changed();
    AddToHistory(Name);
    ProjectDebugLog("PROJLIST : OPENMIRELROJECT ALL OK");
    return true;
}

bool TProjectList::ImportMidiProject(const std::string& Name)
{
    auto project = std::make_unique<TMirelProject>(this);
    TSequencer& song = *project->Sequencer();
    // A given name is imported without a dialog; an empty one asks, through the hook if it is
    // filled, else through the song's own dialog. The project is listed only after a successful
    // import, so a failed one is simply freed.
    bool imported;
    if (!Name.empty())
        imported = ImportNamedMidi(song, Name);
    else if (app::Hooks().ImportMidiDialog)
        imported = app::Hooks().ImportMidiDialog(song);
    else
        imported = ImportMidiDialog(song);
    if (!imported) return false;
    TProject* p = Append(std::move(project));
    p->ShowProject();
    Changed();
    return true;
}

// Shared by sampler banks and designs, which are loaded into the sampler or rack of a fresh
// project; Open is the TMirelProject method that does it. The project is shown before loading, so
// a failed load takes it away again through Discard.
bool TProjectList::OpenIntoNewSong(const std::string& Name, bool (TMirelProject::*Open)(const std::string&))
{
    auto* project = static_cast<TMirelProject*>(Append(std::make_unique<TMirelProject>(this)));
    if (!project->Sequencer()->NewSong(false)) return Discard(project);
    project->ShowProject();
    if (!(project->*Open)(Name)) return Discard(project);
    Changed();
    return true;
}

bool TProjectList::OpenSamplerBankProject(const std::string& Name)
{
    return OpenIntoNewSong(Name, &TMirelProject::OpenSamplerBank);
}

bool TProjectList::OpenDesignProject(const std::string& Name)
{
    return OpenIntoNewSong(Name, &TMirelProject::OpenDesign);
}

bool TProjectList::OpenFile(const std::string& Name)
{
    const std::string ext = LowerExtension(Name);
    if (ext == ".cmc" || ext == ".cmw") {
        ProjectDebugLog("PROJLIST : OPENPROJECT START");
        const bool ok = OpenProject(Name);
        if (ok) ProjectDebugLog("PROJLIST : OPENPROJECT OK");
        return ok;
    }
    if (ext == ".mid" || ext == ".rmi") return ImportMidiProject(Name);
    if (ext == ".wav") return OpenWaveProjectFile(Name);
    if (ext == ".wbf") return OpenSamplerBankProject(Name);
    if (ext == ".scd") return OpenDesignProject(Name);
    ShowMessageDialog("Invalid filename : Path is to long (max 255 chars)!", mtError, mbOK);
    return false;
}

bool TProjectList::OpenDialog()
{
    plat::FileDialogOptions options;
    options.title = "Open Project ...";
    options.defaultExt = "*";
    options.filter = "Tolvane Files|*.cmc;*.cmw|Legacy Projects|*.cmw";
    options.initialDir = IniReadStr("PATHS", "PROJECTS", ProjectsFolder);
    options.mustExist = true;
    std::string name;
    bool ok = false;
    if (plat::CurrentUserInterface().ChooseOpenFile(options, name)) {
        ProjectDebugLog("PROJLIST : BEFORE OPEN");
        ok = OpenFile(name);
        // Only a successful open moves the remembered folder; a cancelled dialog or a failed file
        // leaves the stored one as it was.
        if (ok) {
            ProjectDebugLog("PROJLIST : OPEN OK!");
            IniWriteStr("PATHS", "PROJECTS", fnd::ExtractFilePath(name));
        }
    }
    ProjectDebugLog("PROJLIST : END OF OPEN");
    return ok;
}

// A wave project refuses every way in, so none is ever kept.
bool TProjectList::NewWaveProject()
{
    TWaveProject project(this);
    return project.NewWave();
}

bool TProjectList::OpenWaveProjectDialog()
{
    TWaveProject project(this);
    return project.OpenWaveDialog();
}

bool TProjectList::OpenWaveProjectFile(const std::string& Name)
{
    TWaveProject project(this);
    return project.OpenWaveFile(Name);
}

// Kept for its callers: no window asks for the wave project yet.
TWaveProject* TProjectList::LocateWaveProject() const
{
    for (const auto& p : items_)
        if (auto* wave = dynamic_cast<TWaveProject*>(p.get())) return wave;
    return nullptr;
}

bool TProjectList::SaveProject(int32_t Index)
{
    TProject* p = Items(Index);
    return p && p->Save();
}

bool TProjectList::SaveProjectAs(int32_t Index)
{
    TProject* p = Items(Index);
    return p && p->SaveAs();
}

bool TProjectList::SaveAll()
{
    // Stops at the first project that does not save: those before it stay saved and the later ones
    // are not tried. An empty list gives true.
    for (int32_t i = 0; i < Count(); ++i)
        if (!items_[size_t(i)]->Save()) return false;
    return true;
}

bool TProjectList::CloseProject(int32_t Index)
{
    TProject* p = Items(Index);
    if (!p || !p->CanClose()) return false;
    FreeProject(p);
    Changed();
    return true;
}

bool TProjectList::CloseAll()
{
    // Index 0 is closed repeatedly because the remaining projects move down one place each time.
    // The first refusal ends the loop, and the projects closed before it stay closed.
    while (Count() > 0)
        if (!CloseProject(0)) return false;
    return true;
}

void TProjectList::SetActiveIndex(int32_t Value)
{
    FActiveIndex = Value;
    if (OnActiveChange) OnActiveChange(this);
}

void TProjectList::Changed()
{
    // With three projects and index 2 active, closing one leaves a count of 2 and moves the index
    // to 1. An emptied list gives -1, and the next project added turns that into 0. The index is
    // set directly, so OnActiveChange is not called here.
    if (items_.empty())
        FActiveIndex = -1;
    else if (FActiveIndex >= Count())
        FActiveIndex = Count() - 1;
    else if (FActiveIndex == -1)
        FActiveIndex = 0;
    for (int32_t i = 0; i < Count(); ++i)
        items_[size_t(i)]->SetProjectHandle(i);
    if (OnChange) OnChange(this);
}

std::vector<TProjectMenuItem> TProjectList::BuildProjectsMenu()
{
    std::vector<TProjectMenuItem> menu;
    for (int32_t i = 0; i < Count(); ++i) {
        TProject* p = items_[size_t(i)].get();
        const bool song = dynamic_cast<TCustomMirelProject*>(p) != nullptr;
        // The action holds a plain pointer to the project, so a menu must not be used once that
        // project is freed; build a new one after the list changes.
        menu.push_back({song ? p->Filename() : "Ferrolyn", "Project - Bring To Front", i, [p] { p->ShowProject(); }});
    }
    return menu;
}

// ---- start-up and shut-down ----

void InitProjects()
{
    app::BeginSingleProject();
    // app::SetAudioClipBufferLength writes only the settings file, so a newly chosen length
    // reaches this global the next time InitProjects runs.
    AudioClipBufferLength = app::AudioClipBufferLength();
    MirelProjects = new TMirelProjects;
}

void DoneProjects()
{
    delete MirelProjects;
    MirelProjects = nullptr;
    app::EndSingleProject();
}

bool StartProjects()
{
    InitProjects();
    return MirelProjects->NewProject();
}

void StopProjects() { DoneProjects(); }

int32_t ProjectsEngineCallback(TSoundEngineMessage* Message)
{
    // A message that comes before the main form exists or while there is no list is dropped. The
    // result is 1 either way, so the caller cannot tell a dropped message from a delivered one.
    if (!Message || !TheApplication || !TheApplication->MainForm || !MirelProjects) return 1;
    if (SingleProjectMode) {
        if (TProject* p = MirelProjects->Items(0)) p->HandleEngineMessage(*Message);
    } else {
        MirelProjects->BroadcastEngineMessage(*Message);
    }
    return 1;
}
