#pragma once

// A project: one song, one synth rack and one sampler, wired together, and the main window
// that operates them. The project list owns every project; nothing else creates one. Qt-free:
// the main window is reached through a factory hook the window layer fills.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "soundengine/sound_engine_types.h"

class TProjectList;
class TSampler;
class TSequencer;
class TSynth;
class TSamplerRack;
class TMirelProject;
struct TSoundEngineMessage;
class TTrackMaster;
namespace song {
class PlayClock;
class Transport;
} // namespace song

// Codes of the sound-engine notices a project reacts to.
inline constexpr int32_t kEngineMidiPortsChanged = 1538;
inline constexpr int32_t kEngineAudioSettingsChanged = 1550;
inline constexpr int32_t kEngineOptionsChanged = 1560;
inline constexpr int32_t kEngineInstrumentsChanged = 1561;
// The card command that opens a card's editor.
inline constexpr int32_t kOpenCardEditorCommand = 8013;

namespace app {

// The main window as a project sees it; the window layer implements it.
class ProjectWindow {
public:
    virtual ~ProjectWindow() = default;
    // The window finds its project in the list by this handle.
    virtual void SetProjectHandle(int32_t Handle) = 0;
    virtual void BringToFront() = 0;
    virtual void ShowWindow() = 0;
    // The further wiring once the window has its song, rack and sampler.
    virtual void StartUp() = 0;
    // Opens the file named on the command line.
    virtual void OpenCommandLine() = 0;
    virtual int32_t HandleEngineMessage(TSoundEngineMessage& Message) = 0;
    // The song refresh after a bank was loaded.
    virtual void RefreshSong(bool WithHistory, bool WithMidiReset) = 0;
    // The window object the application keeps as its main form.
    virtual void* Form() = 0;
    // The session is ending: a question it closed got the cancel answer, which is no answer.
    virtual bool SessionEnding() const = 0;
};

// Upward calls of the project side, filled by the window layer at start-up; an empty one is
// skipped. The Make... members let a caller supply the engines (they default to plain ones).
struct ProjectHooks {
    std::function<std::unique_ptr<ProjectWindow>(TMirelProject& Project, bool ApplicationMainForm)> CreateMainWindow;
    std::function<void(TSynth& Rack)> ShowRackWindow;
    // Test seam: the "Import Midi File" dialog (empty: the song's own dialog).
    std::function<bool(TSequencer& Song)> ImportMidiDialog;
    // Test seams: the project's sequencer, rack and sampler (empty: the real ones).
    std::function<std::unique_ptr<TSequencer>()> MakeSequencer;
    std::function<std::unique_ptr<TSynth>()> MakeSynth;
    std::function<std::unique_ptr<TSampler>()> MakeSampler;
};
ProjectHooks& Hooks();

} // namespace app

class TProject {
public:
    explicit TProject(TProjectList* List);
    virtual ~TProject();
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    app::ProjectWindow* MainForm() const { return FMainForm.get(); }
    app::ProjectWindow* GetMainForm() const { return FMainForm.get(); }
    bool Playing() const { return IsPlaying(); }
    std::string Filename() const { return GetFileName(); }
    TProjectList* Projects() const { return FProjects; }
    int32_t ProjectHandle() const { return FProjectHandle; }
    // Also tells the main window, which finds its project in the list by it.
    void SetProjectHandle(int32_t Value);

    virtual bool IsPlaying() const { return false; }
    virtual std::string GetFileName() const { return {}; }
    virtual void ShowProject();
    virtual bool CanExportAudio() const { return false; }
    // The project leaves its list and is freed; the caller must not touch it afterwards.
    virtual void CloseProject() {}
    virtual void ExportAudio() {}
    virtual bool CanClose() { return true; }
    virtual bool Save() { return true; }
    virtual bool SaveAs() { return true; }
    virtual int32_t HandleEngineMessage(TSoundEngineMessage& Message);

protected:
    int32_t FProjectHandle = 0;
    std::unique_ptr<app::ProjectWindow> FMainForm;
    TProjectList* FProjects;
};

class TCustomMirelProject : public TProject {
public:
    explicit TCustomMirelProject(TProjectList* List);
    ~TCustomMirelProject() override;

    bool IsPlaying() const override;
    std::string GetFileName() const override;
    bool CanExportAudio() const override { return true; }
    void CloseProject() override;
    void ExportAudio() override;
    int32_t HandleEngineMessage(TSoundEngineMessage& Message) override;
    virtual void ProjectShown() {}

    TSampler* Sampler() const { return FSampler.get(); }
    TSequencer* Sequencer() const { return FSequencer.get(); }
    TSynth* Synth() const { return FSynth.get(); }
    song::PlayClock* Clock() const { return FClock.get(); }
    TTrackMaster* TrackMaster() const { return FTrackMaster.get(); }
    song::Transport* Transport() const { return FTransport.get(); }
    // The engine client the song, rack, sampler and window register with: the project's own
    // with several projects open, so that holding it off (a load) leaves the others playing;
    // else the studio's. The studio's when no engine is attached.
    TSoundEngineClient* EngineClient() const;

private:
    void ConnectRecordSources();
    // Attached to the engine only with several projects open.
    TSoundEngineClient FOwnClient{};
    TSoundEngineClient* FEngineClient = nullptr;
    std::unique_ptr<TSampler> FSampler;
    std::unique_ptr<TSequencer> FSequencer;
    // The song's tracks, clips and patterns.
    std::unique_ptr<TTrackMaster> FTrackMaster;
    std::unique_ptr<TSynth> FSynth;
    // The song's play clock, which the rack follows.
    std::unique_ptr<song::PlayClock> FClock;
    // Play, stop and record of the song.
    std::unique_ptr<song::Transport> FTransport;
    // The sampler's view of the rack.
    std::unique_ptr<TSamplerRack> FSamplerRack;
};

class TMirelProject : public TCustomMirelProject {
public:
    explicit TMirelProject(TProjectList* List);
    ~TMirelProject() override;

    bool CanClose() override;
    bool Save() override;
    bool SaveAs() override;
    int32_t HandleEngineMessage(TSoundEngineMessage& Message) override;
    void ProjectShown() override;

    bool OpenSamplerBank(const std::string& Name);
    bool OpenDesign(const std::string& Name);

private:
    // The sampler's banks and the song's audio files agree to the save.
    bool CheckSaveParts();
    void AddToHistory();
};

// A wave-editor project: it can never be opened, so the list never keeps one.
class TWaveProject : public TProject {
public:
    using TProject::TProject;

    bool Save() override { return false; }
    bool SaveAs() override { return false; }
    bool NewWave() { return false; }
    bool OpenWaveDialog() { return false; }
    bool OpenWaveFile(const std::string&) { return false; }
};
