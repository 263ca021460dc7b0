#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/application_hooks.h"
#include "foundation/env_files.h"
#include "foundation/instrument_definitions.h"
#include "foundation/paths.h"
#include "foundation/port_map.h"
#include "foundation/settings.h"
#include "platform/colour.h"
#include "platform/ini_file.h"

// The studio's single-instance mutex.
inline constexpr const char* InstanceMutexName = "ZoLAN Unique H. QWERTY X APL<>";

// A menu as the application object builds it; the windows turn it into real menus.
struct TMenuItemModel {
    using TClick = std::function<void(const TMenuItemModel& item)>;

    std::string Caption;
    int32_t Tag = 0;
    std::string Hint;
    bool Break = false; // starts a new menu column
    bool Checked = false;
    bool Enabled = true;
    std::string ShortCut; // e.g. "Ctrl+Z"
    int32_t HelpContext = 0;
    TClick OnClick;
    std::vector<std::unique_ptr<TMenuItemModel>> Items;

    TMenuItemModel* Add(std::unique_ptr<TMenuItemModel> item);
    void Clear() { Items.clear(); }
};

// The structure designer's 11 colours: background, foreground, wire, feedback wire, critical
// wire, live wire, selected, unselected, selected text, unselected text, input/output.
using TSCDColors = std::array<TColor, 11>;

class TCustomQVApplication {
public:
    TCustomQVApplication() = default;
    virtual ~TCustomQVApplication() = default;
    TCustomQVApplication(const TCustomQVApplication&) = delete;
    TCustomQVApplication& operator=(const TCustomQVApplication&) = delete;

    std::string ReadConfigStr(const std::string& section, const std::string& key, const std::string& def);
    bool ReadConfigBool(const std::string& section, const std::string& key, bool def);
    int32_t ReadConfigInt(const std::string& section, const std::string& key, int32_t def);
    void WriteConfigStr(const std::string& section, const std::string& key, const std::string& value);
    void WriteConfigBool(const std::string& section, const std::string& key, bool value);
    void WriteConfigInt(const std::string& section, const std::string& key, int32_t value);

    void Lock();
    void Unlock();
    TPaths* GetPaths();
    // Kept for its callers: the menus still open the about dialog directly.
    void ShowAboutBox();
    void ShowSCDColorsDialog();
    virtual void SaveIfNotLibrary() {}
    void SaveAllSettings() { SaveIfNotLibrary(); }

    // Rebuilds the plug-in libraries of every VST search path below the parent item.
    void BuildPluginMenus(TMenuItemModel& parent, const TMenuItemModel::TClick& handler);
    void ClearUndoFolder();
    // True unless the last session ended without its clean marker; then marks this one running.
    bool CheckLastSession();
    void WriteSessionMarker(bool clean);

    std::string Version;
};

class TQVApplication : public TCustomQVApplication {};

class TCustomMirelApplication : public TQVApplication {
public:
    TCustomMirelApplication();
    ~TCustomMirelApplication() override;

    void Initialize();

    void LoadSettings();
    void SaveSettings();
    void SaveIfNotLibrary() override { SaveSettings(); }
    void SetDefaults();
    void WriteDefaultPaths();

    // Appends a line to the debug log while DEBUG/DEBUGLOG is on. Any thread but audio.
    void Log(const std::string& text);
    bool SuspendAudioForDiskOp();
    bool ResumeAudioAfterDiskOp();

    void GetSCDColors(TSCDColors& colors) const;
    void SetSCDUseWindowsColors(bool on) { Settings.SCDUseWindowsColors = on; }
    void SetSCDColorPreset1();
    void SetSCDColorPreset2();
    void SetSCDColorPreset3();
    void SetDefaultSCDColors();
    void SetGridSize(int32_t n);
    void AskGridSize();
    void SetCPUOverloadRatio(int32_t n);
    void SetCPUOverloadPercent(int32_t n);
    void SetMaxCPUOverloadedTime(int32_t n);
    void SetCPUOverloadsBeforeArming(int32_t n);
    void ApplyHintSetting();
    void ApplyFPUSettings();

    void BuildToolsMenu(TMenuItemModel& item);
    // The click handler of the tools menu: runs the tool whose index is the item's tag.
    void RunExternalTool(const TMenuItemModel& item);

    static std::string LogFileName();
    static std::string SessionFileName();
    static std::string FirstRunFileName();

    fnd::MirelSettings Settings;
    int32_t LogLineLimit = 1000;
    std::deque<std::string> LogLines;
    TAudioImages Images;
    TEnvToolsFile Tools;
    TInstrFile Instruments;
    TPortMapFile PortMap;
    std::string VSTInfoFileName;
    std::unique_ptr<plat::IniFile> VSTInfoFile;
    bool VSTInfoFileIsNew = false;
    bool LastSessionClean = true;
    bool WriteInstallInfoOnInit = true;
    // Set by the main window; not owned.
    void* MainForm = nullptr;
    void* CurrentSequencer = nullptr;
    void* CurrentSynthRack = nullptr;
    // How long a started tool gets before audio resumes.
    std::chrono::milliseconds ToolStartWait{2000};
    std::function<void(std::chrono::milliseconds)> Sleep;

private:
    void SetSCDColors(const TSCDColors& colors);
    std::mutex logMutex_;
};

class TMirelApplication final : public TCustomMirelApplication {};

// The one application object; nullptr outside its lifetime.
extern TCustomMirelApplication* TheApplication;

// Module initialisation and finalisation of the application unit.
void CreateApplicationObject();
void FreeApplicationObject();

// The program's version text.
inline constexpr const char* kProgramVersion = "3.01";
