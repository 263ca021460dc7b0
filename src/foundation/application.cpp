/*
 * Creates, starts up and tears down the single application object, which holds the settings,
 * paths, debug log, plug-in and tools menus and the session marker. CreateApplicationObject
 * constructs it, publishes it as TheApplication and routes log lines to it; Initialize then checks
 * how the last session ended and loads the settings. Windows, colours and audio are reached
 * through the optional hooks in fnd::Hooks(), so the code also runs with none installed. The
 * session marker says running from CheckLastSession until the destructor replaces it, which is how
 * the next start notices a session that broke off.
 */
#include "foundation/application.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>

#include "foundation/file_associations.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/crash_marker.h"
#include "platform/fpu_state.h"
#include "platform/lock_file.h"
#include "platform/log.h"
#include "platform/path_lookup.h"
#include "platform/process.h"
#include "platform/user_interface.h"

// A plain alias of the object gApplication owns. It is still null while the constructor runs and
// is null again before the destructor starts.
TCustomMirelApplication* TheApplication = nullptr;

namespace {

constexpr const char* kSessionRunning = "SESSION0";
constexpr const char* kSessionClean = "SESSION1";
// The length of both marker texts. Only this prefix is compared, so text after it does not affect
// the verdict.
constexpr size_t kSessionMarkerSize = 8;
// As long as the windows wait for the rack before they name a card that does not answer.
constexpr std::chrono::milliseconds kHangLimit{2000};
constexpr const char* kFirstRunContent = "5610720381640917-zmqpvbna-pin861";
constexpr size_t kLogTextLimit = 255;
// A new menu column after this many libraries.
constexpr int32_t kLibrariesPerColumn = 24;
constexpr int32_t kLibraryItemTag = 3;
constexpr const char* kLibraryExtension = ".so";

// The entries of these arrays follow the index order that SetSCDColors reads, from background at 0
// to input/output at 10. Moving one entry gives its colour to another element.
constexpr TSCDColors kSCDPreset1 = {9739873, 11587791, 16777215, 255,      10901859, 11918768,
                                    9995879, 2452499,  16634065, 13434347, 0};
constexpr TSCDColors kSCDPreset2 = {0,        12632256, 8421504,  255,      16777215, 12632256,
                                    16711680, 8421376,  16777215, 16777215, 0};
constexpr TSCDColors kSCDPreset3 = {15787262, 16501974, 0,        255,      16711680, 8421376,
                                    12540992, 13470514, 12382200, 16777215, 0};
constexpr TSCDColors kSCDDefaults = {0, 12632256, 16777215, 255, 65535, 16777215, 128, 8421504, 16777215, 16777215, 0};

std::unique_ptr<TCustomMirelApplication> gApplication;

// Calls a hook when one is installed; its arguments are made either way.
template <auto Hook, typename... Args> void CallHook(Args&&... args)
{
    // Calling an empty std::function throws std::bad_function_call, so the test is what makes a
    // hook optional.
    if (const auto& hook = fnd::Hooks().*Hook) hook(std::forward<Args>(args)...);
}

void SortNoCase(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = fnd::LowerCase(a), lb = fnd::LowerCase(b);
        // Names that differ only in case fall back to an exact comparison, so their order does not
        // depend on how the folder was listed: "Bass" comes before "bass".
        return la != lb ? la < lb : a < b;
    });
}

std::string WithoutFinalSlash(std::string path)
{
    // The size test keeps the root folder "/" whole, while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Adds the subfolders of a folder first, each by recursion, and then its libraries, both sorted
// without regard to case. Captions use the trimmed name, but paths are built from the raw one,
// since a name with blanks at its ends would not be found otherwise. A missing folder adds
// nothing.
void BuildPluginMenu(TMenuItemModel& item, const std::string& folderIn, const TMenuItemModel::TClick& handler)
{
    const std::string folder = fnd::IncludeSlash(folderIn);
    if (!plat::FolderExists(folder)) return;
    std::vector<std::string> folders;
    ListSubFolders(folders, folder);
    SortNoCase(folders);
    for (const std::string& raw : folders) {
        const std::string name = fnd::TrimBlanks(raw);
        if (name.empty()) continue;
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = name;
        BuildPluginMenu(*sub, folder + raw + "/", handler);
        // The submenu is attached only after its own contents are known, so a branch without
        // libraries at any depth leaves no empty entry.
        if (!sub->Items.empty()) item.Add(std::move(sub));
    }
    std::vector<std::string> files;
    ListFiles(files, folder + "*" + kLibraryExtension);
    SortNoCase(files);
    int32_t libraries = 0;
    for (const std::string& raw : files) {
        const std::string name = fnd::TrimBlanks(raw);
        if (name.empty() || !plat::FileExists(folder + raw)) continue;
        // Only the part from the last dot counts, in any case: "synth.SO" passes, "synth.so.1"
        // yields ".1" and is skipped, and a name without a dot yields an empty text and is skipped
        // too.
        if (fnd::LowerCase(name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'))) !=
            kLibraryExtension)
            continue;
        auto lib = std::make_unique<TMenuItemModel>();
        lib->Tag = kLibraryItemTag;
        // The full path travels in the hint, where the click handler can read it; the caption has
        // lost folder and extension.
        lib->Hint = folder + raw;
        lib->Caption = FileNameNoExt(name);
        lib->OnClick = handler;
        // The count covers accepted libraries of this folder only, so with 24 per column the 25th
        // and the 49th start a new one.
        lib->Break = libraries > 0 && libraries % kLibrariesPerColumn == 0;
        item.Add(std::move(lib));
        ++libraries;
    }
}

} // namespace

// Takes ownership and returns a borrowed pointer. It stays valid while Items grows, because the
// vector moves the owning pointers and not the items, and it ends with Clear or with the parent.
TMenuItemModel* TMenuItemModel::Add(std::unique_ptr<TMenuItemModel> item)
{
    Items.push_back(std::move(item));
    return Items.back().get();
}

namespace fnd {

ApplicationHooks& Hooks()
{
    // A local static is built on first use, so a unit may install its hooks during static
    // initialisation whatever the order of the units.
    static ApplicationHooks hooks;
    return hooks;
}

} // namespace fnd

// ---- TCustomQVApplication ----

std::string TCustomQVApplication::ReadConfigStr(const std::string& section, const std::string& key,
                                                const std::string& def)
{
    return IniReadStr(section, key, def);
}

bool TCustomQVApplication::ReadConfigBool(const std::string& section, const std::string& key, bool def)
{
    return IniReadBool(section, key, def);
}

int32_t TCustomQVApplication::ReadConfigInt(const std::string& section, const std::string& key, int32_t def)
{
    return IniReadInt(section, key, def);
}

void TCustomQVApplication::WriteConfigStr(const std::string& section, const std::string& key, const std::string& value)
{
    IniWriteStr(section, key, value);
}

void TCustomQVApplication::WriteConfigBool(const std::string& section, const std::string& key, bool value)
{
    IniWriteBool(section, key, value);
}

void TCustomQVApplication::WriteConfigInt(const std::string& section, const std::string& key, int32_t value)
{
    IniWriteInt(section, key, value);
}

// No guard object pairs this with Unlock, so a caller has to unlock on each way out, exceptions
// included.
void TCustomQVApplication::Lock() { LockGlobalSection(); }

void TCustomQVApplication::Unlock() { UnlockGlobalSection(); }

TPaths* TCustomQVApplication::GetPaths() { return GlobalPaths(); }

void TCustomQVApplication::ShowAboutBox() { CallHook<&fnd::ApplicationHooks::ShowAboutWindow>(); }

void TCustomQVApplication::ShowSCDColorsDialog() { CallHook<&fnd::ApplicationHooks::ShowSCDColorsDialog>(); }

// The libraries of all search paths land directly under the parent, in the order of the path list
// and without a heading per path. The parent is cleared first, so without a path list it ends up
// empty.
void TCustomQVApplication::BuildPluginMenus(TMenuItemModel& parent, const TMenuItemModel::TClick& handler)
{
    parent.Clear();
    const TPaths* paths = GetPaths();
    const std::vector<std::string>* list = paths ? paths->GetList(TPaths::kVstKind) : nullptr;
    if (!list) return;
    // Stored paths may be spelled in another case than the folders on disk.
    std::vector<std::string> taken;
    for (const std::string& path : *list) {
        const std::string folder = WithoutFinalSlash(plat::FindPathNoCase(path));
        // Compares the resolved spelling without its final slash, so two entries such as
        // "/opt/VST/" and "/opt/vst" that lead to the same folder on disk fill the menu once.
        if (folder.empty() || std::find(taken.begin(), taken.end(), folder) != taken.end()) continue;
        taken.push_back(folder);
        BuildPluginMenu(parent, folder, handler);
    }
}

void TCustomQVApplication::ClearUndoFolder()
{
    // With a blank data folder there is no known place to delete from, so nothing is touched.
    if (fnd::TrimBlanks(DataFolder).empty()) return;
    const std::string folder = fnd::DataPath("Work/UndoRedo");
    if (plat::FolderExists(folder)) DeleteFilesInFolder(folder, "*.tmp");
}

// Call this once per start: it replaces the marker it reads, so a second call would find this
// session's own running marker and report an unclean end.
bool TCustomQVApplication::CheckLastSession()
{
    bool clean = true;
    std::string content;
    // A missing, unreadable or empty file counts as clean, so a first start raises no alarm. Only
    // a text beginning with SESSION0 means the last session broke off.
    if (fnd::ReadWholeFile(TCustomMirelApplication::SessionFileName(), content))
        clean = content.compare(0, kSessionMarkerSize, kSessionRunning) != 0;
    // The plug-in the last session died in is offered with a stand-in when a song names it.
    if (!clean) plat::RememberCrashedPlugin(plat::PluginNamedInMarker(content));
    // Comes after the old text has been read and its plug-in remembered, because this write
    // replaces both.
    WriteSessionMarker(false);
    plat::ArmCrashMarker(TCustomMirelApplication::SessionFileName(), kSessionRunning);
    plat::WatchForHangs(kHangLimit);
    return clean;
}

void TCustomQVApplication::WriteSessionMarker(bool clean)
{
    plat::WriteFileAtomically(TCustomMirelApplication::SessionFileName(), clean ? kSessionClean : kSessionRunning);
}

// ---- TCustomMirelApplication ----

TCustomMirelApplication::TCustomMirelApplication()
{
    plat::ProgressStep step(0, "Working", "Creating Application");
    Sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    // The paths object may exist already; it is created only when absent, but its paths are loaded
    // in either case.
    if (!GlobalPaths()) CreateGlobalPaths();
    GlobalPaths()->LoadPaths();
    OpenGlobalConfig(fnd::ConfigPath(kSettingsFileName));
    VSTInfoFileName = fnd::ConfigPath("KVVSTINFO.INI");
    // Taken before the IniFile object is made, so the flag tells whether the file was there at
    // start-up.
    VSTInfoFileIsNew = !plat::FileExists(VSTInfoFileName);
    VSTInfoFile = std::make_unique<plat::IniFile>(VSTInfoFileName);
    Images.Load();
    Instruments.LoadFromFile(fnd::ConfigPath("Config/envInstr.Ins"));
    PortMap.Load();
    Version = kProgramVersion;
    CallHook<&fnd::ApplicationHooks::CreateGlobalColors>();
    WriteDefaultPaths();
}

// Runs before the members are destroyed. A process that ends without reaching this point leaves
// the running marker for the next start to find.
TCustomMirelApplication::~TCustomMirelApplication() { WriteSessionMarker(true); }

// Has to run after construction, on the published object. The order matters: the last session is
// judged first, default paths are written before the settings are loaded, and folders are created
// only once the loaded ForceDirs setting is known.
void TCustomMirelApplication::Initialize()
{
    plat::ProgressStep step(0, "Initialize", "Initializing");
    LastSessionClean = CheckLastSession();
    InitDataFolder();
    plat::CurrentUserInterface().Progress(0, "Reading config");
    const std::string marker = FirstRunFileName();
    // The marker file is named after the program version, so the defaults are written once per
    // version and not just once per installation. If it cannot be created, start-up stops with an
    // exception.
    if (!plat::FileExists(marker)) {
        if (!plat::WriteFileAtomically(marker, kFirstRunContent))
            throw std::runtime_error("Cannot create file \"" + marker + "\".");
        WriteDefaultPaths();
    }
    LoadSettings();
    plat::CurrentUserInterface().Progress(10, "Got config and defaults");
    plat::CurrentUserInterface().Progress(20, "Checking CPU");
    plat::CurrentUserInterface().Progress(50, "Checked CPU");
    if (Settings.ForceDirs) CreateFolderTree();
    if (GlobalPaths()) fnd::AddDesignFolders(*GlobalPaths());
    plat::CurrentUserInterface().Progress(75, "Checked paths");
    if (WriteInstallInfoOnInit) WriteInstallInfo();
}

void TCustomMirelApplication::LoadSettings()
{
    fnd::LoadSettings(Settings);
    // Testing the hook here, not through CallHook, means the path is only put together when a hook
    // will take it.
    if (fnd::Hooks().LoadPCKeyboardMap) fnd::Hooks().LoadPCKeyboardMap(fnd::ConfigPath("KVKEYBOARDMAP.KBM"));
    ApplyHintSetting();
}

void TCustomMirelApplication::SaveSettings()
{
    if (fnd::Hooks().SavePCKeyboardMap) fnd::Hooks().SavePCKeyboardMap(fnd::ConfigPath("KVKEYBOARDMAP.KBM"));
    fnd::SaveSettings(Settings);
}

void TCustomMirelApplication::SetDefaults()
{
    // Replaces the settings in memory as a whole, so values loaded or edited earlier are gone;
    // this method neither saves them nor applies the hint setting.
    Settings = fnd::MirelSettings{};
    SetDefaultSCDColors();
}

void TCustomMirelApplication::WriteDefaultPaths()
{
    fnd::WriteDefaultPaths(Settings, DataFolder);
    // Also overwrites the designer colours, font and Windows-colours switch in Settings, so during
    // start-up this has to come before LoadSettings.
    SetDefaultSCDColors();
}

std::string TCustomMirelApplication::LogFileName() { return fnd::ConfigPath("Tolvane Log.txt"); }

std::string TCustomMirelApplication::SessionFileName() { return fnd::ConfigPath("session.prev"); }

std::string TCustomMirelApplication::FirstRunFileName() { return fnd::ConfigPath(kProgramVersion); }

// Keeps recent lines in memory and rewrites the whole log file for each new one, so the file is
// current after every call. The mutex covers both list and file, which makes a caller wait for
// another thread's disk write.
void TCustomMirelApplication::Log(const std::string& text)
{
    if (!Settings.DebugLog) return;
    std::lock_guard<std::mutex> lock(logMutex_);
    LogLines.push_back(text.substr(0, kLogTextLimit));
    std::string content;
    for (const std::string& line : LogLines)
        content += line + "\r\n";
    plat::WriteFileAtomically(LogFileName(), content);
    // A negative limit counts as zero; converted to size_t as it is, it would become huge and
    // nothing would be trimmed.
    while (LogLines.size() > size_t(std::max(LogLineLimit, 0)))
        LogLines.pop_front();
}

// The setting is read here and again in ResumeAudioAfterDiskOp, so it must not change between the
// two calls. The result is true whether or not anything was suspended.
bool TCustomMirelApplication::SuspendAudioForDiskOp()
{
    if (Settings.SuspendOnLoad) CallHook<&fnd::ApplicationHooks::SuspendAudio>();
    return true;
}

bool TCustomMirelApplication::ResumeAudioAfterDiskOp()
{
    if (Settings.SuspendOnLoad) CallHook<&fnd::ApplicationHooks::ResumeAudio>();
    return true;
}

void TCustomMirelApplication::GetSCDColors(TSCDColors& colors) const
{
    // The Windows palette replaces the stored colours only in the result, so switching it off
    // brings the user's own colours back.
    if (Settings.SCDUseWindowsColors) {
        colors = {clBtnFace, clBtnFace,         clBtnText,       255,           16711680,
                  clBtnText, clInactiveCaption, clActiveCaption, clCaptionText, clInactiveCaptionText,
                  clBtnText};
        return;
    }
    const fnd::MirelSettings& s = Settings;
    colors = {s.SCDBkgnd,        s.SCDFgnd,           s.SCDWire,     s.SCDFbkWire,
              s.SCDCriticalWire, s.SCDLiveWire,       s.SCDSelected, s.SCDUnselected,
              s.SCDSelectedText, s.SCDUnselectedText, s.SCDIO};
}

// The shared end of all presets. Besides the colours it resets the font and turns the Windows
// colours off, since GetSCDColors would otherwise go on returning the system palette.
void TCustomMirelApplication::SetSCDColors(const TSCDColors& c)
{
    fnd::MirelSettings& s = Settings;
    s.SCDBkgnd = c[0];
    s.SCDFgnd = c[1];
    s.SCDWire = c[2];
    s.SCDFbkWire = c[3];
    s.SCDCriticalWire = c[4];
    s.SCDLiveWire = c[5];
    s.SCDSelected = c[6];
    s.SCDUnselected = c[7];
    s.SCDSelectedText = c[8];
    s.SCDUnselectedText = c[9];
    s.SCDIO = c[10];
    s.SCDFontName = "Arial";
    s.SCDFontSize = 8;
    s.SCDFontStyle = 0;
    s.SCDFontColor = 0;
    s.SCDUseWindowsColors = false;
}

void TCustomMirelApplication::SetSCDColorPreset1() { SetSCDColors(kSCDPreset1); }
void TCustomMirelApplication::SetSCDColorPreset2() { SetSCDColors(kSCDPreset2); }
void TCustomMirelApplication::SetSCDColorPreset3() { SetSCDColors(kSCDPreset3); }
void TCustomMirelApplication::SetDefaultSCDColors() { SetSCDColors(kSCDDefaults); }

void TCustomMirelApplication::SetGridSize(int32_t n) { Settings.GridSize = std::clamp(n, 1, 100); }

// A cancelled dialog or a text that is not a number leaves the grid as it was; an entry of 250 is
// accepted and becomes 100 in SetGridSize.
void TCustomMirelApplication::AskGridSize()
{
    std::string text = std::to_string(Settings.GridSize);
    int32_t n = 0;
    if (AskText("Gridsize", "Enter new gridsize...", text) && plat::IniFile::ParseInteger(fnd::TrimBlanks(text), n))
        SetGridSize(n);
}

// Zero and negative values become 1 here and in the time and arming setters below, while the
// percentage may be 0.
void TCustomMirelApplication::SetCPUOverloadRatio(int32_t n) { Settings.CPUOverloadRatio = n <= 0 ? 1 : n; }
void TCustomMirelApplication::SetCPUOverloadPercent(int32_t n) { Settings.CPUOverloadPercent = std::clamp(n, 0, 100); }
void TCustomMirelApplication::SetMaxCPUOverloadedTime(int32_t n) { Settings.MaxCPUOverloadedTime = n <= 0 ? 1 : n; }
void TCustomMirelApplication::SetCPUOverloadsBeforeArming(int32_t n)
{
    Settings.CPUOverloadsBeforeArming = n <= 0 ? 1 : n;
}

void TCustomMirelApplication::ApplyHintSetting()
{
    CallHook<&fnd::ApplicationHooks::SetPlainDrawing>(true);
    CallHook<&fnd::ApplicationHooks::SetShowHints>(Settings.ShowHints);
}

// The MXCSR register exists once per thread, so this changes only the thread that calls it.
void TCustomMirelApplication::ApplyFPUSettings()
{
    // No run-time error box exists here to suppress; the exception masks are what matter.
    plat::WriteMxcsr(MaskedFPUControlWord);
}

// Reloads the tools and numbers the items by their place in the list, so a menu built before a
// reload may point at other tools. The handlers capture this object, so the menu must not be used
// after it is gone.
void TCustomMirelApplication::BuildToolsMenu(TMenuItemModel& item)
{
    Tools.Load();
    item.Clear();
    for (size_t i = 0; i < Tools.Tools.size(); ++i) {
        auto tool = std::make_unique<TMenuItemModel>();
        tool->Caption = Tools.Tools[i]->Name();
        tool->Tag = int32_t(i);
        tool->OnClick = [this](const TMenuItemModel& clicked) { RunExternalTool(clicked); };
        item.Add(std::move(tool));
    }
}

void TCustomMirelApplication::RunExternalTool(const TMenuItemModel& item)
{
    // Audio is held for every tool start, whatever SuspendOnLoad says.
    CallHook<&fnd::ApplicationHooks::SuspendAudio>();
    // The tag is checked against the current list, which may have shrunk since the menu was built.
    // An invalid tag or empty command line starts nothing, but the wait and the resume still
    // follow.
    if (item.Tag >= 0 && size_t(item.Tag) < Tools.Tools.size()) {
        const std::vector<std::string> argv = fnd::SplitCommandLine(Tools.Tools[size_t(item.Tag)]->CommandLine());
        if (!argv.empty()) plat::SpawnDetached(argv);
    }
    // Blocks the calling thread for ToolStartWait, two seconds by default. Sleep is a replaceable
    // member, and an empty one skips the wait.
    if (Sleep) Sleep(ToolStartWait);
    CallHook<&fnd::ApplicationHooks::ResumeAudio>();
}

// ---- module initialisation ----

void CreateApplicationObject()
{
    CallHook<&fnd::ApplicationHooks::SetPlainDrawing>(true);
    gApplication = std::make_unique<TMirelApplication>();
    TheApplication = gApplication.get();
    // An existing mutex means a studio instance is running, and the temporary undo files may be
    // its own, so they are left alone.
    if (!plat::NamedMutex::Exists(InstanceMutexName)) TheApplication->ClearUndoFolder();
    plat::SetLogSink([](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        if (TheApplication) TheApplication->Log(line);
    });
}

void FreeApplicationObject()
{
    // The sink goes first, so no log line can be sent to an object under destruction. The pointer
    // is cleared next, and the reset then runs the destructor, which writes the clean marker.
    plat::SetLogSink({});
    TheApplication = nullptr;
    try {
        gApplication.reset();
    } catch (...) {
        throw std::runtime_error("Error finalizing MirelSystem");
    }
}
