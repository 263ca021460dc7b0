/*
 * Holds the options dialog's edits in a working copy and hands them to the application object when
 * the user confirms. Open fills the copy, the two tables tie each control to a field of it, and Ok
 * writes it back. The search paths are edited in place instead, so Cancel puts back the copy taken
 * by Open. UpdateAssociations is the exception: it changes the application's settings at once, for
 * the shell page alone.
 */
#include "seqtools/global_options.h"

#include <algorithm>
#include <cstdio>

#include "foundation/application.h"
#include "foundation/file_associations.h"
#include "platform/user_interface.h"
#include "soundengine/engine_client_calls.h"

namespace tools {
namespace {

using S = fnd::MirelSettings;

constexpr int32_t kDefaultMinLoop = 4;
constexpr const char* kPageSection = "APPOPTIONS_PANEL";
constexpr const char* kPageKey = "PAGEINDEX";

// The ratio's words by upper bound, the last one without.
struct RatioWord {
    // The bound is exclusive: a ratio equal to it takes the next word.
    double Below;
    const char* Word;
};
// Must stay in ascending order, since RatioText stops at the first bound above the ratio. 0.5 is
// "very safe" and 1 is "safe".
constexpr RatioWord kRatioWords[] = {{0.5, "ultra safe"}, {1, "very safe"}, {2, "safe"}, {5, "pushing CPU"}};

} // namespace

// The size in the type must match the rows: a larger one would compile and leave rows with a null
// caption and field. The tooltip box is the inverted one, so ticking it sets ShowHints to false.
// Rows on the shell page are also the ones UpdateAssociations copies.
const std::array<OptionFlag, 32> kOptionFlags = {{
    {kGeneralPage, "Remember sequencer editing parameters", &S::RememberEditParams},
    {kGeneralPage, "Try Suppress error messages in some cases", &S::NoErrMsg},
    {kGeneralPage, "Suppress FPU floating point exceptions", &S::NoFPUException},
    {kGeneralPage, "Keep Modulith windows on top", &S::KeepSCDOnTop},
    {kGeneralPage, "Clear synth on new/open song", &S::ClearSynthOnNewSong},
    {kGeneralPage, "Clear sampler on new/open song", &S::ClearWTOnNewSong},
    {kGeneralPage, "Alternate Fonts in legacy plugin parameters list", &S::AlternateParamFonts},
    {kGeneralPage, "Suspend Audio during disk intensive operations .", &S::SuspendOnLoad},
    {kGeneralPage, "Use MDI For Main Panels", &S::MDIMainWindows},
    {kGeneralPage, "Create Debug Log", &S::DebugLog},
    {kAutosavePage, "Autosave", &S::Autosave},
    {kAutosavePage, "Confirm autosave", &S::AutoSavePrompt},
    {kAutosavePage, "Create second backup file (Power failure safe autosave )", &S::AutoSavePowerSafe},
    {kGraphicsPage, "Allow double Buffering", &S::AllowDoubleBuffering},
    {kGraphicsPage, "Allow Fading in tracks", &S::AllowFade},
    {kGraphicsPage, "Fade Notes", &S::FadeNotes},
    {kGraphicsPage, "Draw Border", &S::DrawNotesBorder},
    {kGraphicsPage, "No tooltips(hints)", &S::ShowHints, true},
    {kShellPage, "*.cmc - Tolvane Projects", &S::ATCMC},
    {kShellPage, "*.cmw - Tolvane Legacy Bundles", &S::ATCMW},
    {kShellPage, "*.wbf, *.lb2 - Tolvane Sampler Banks and Lyrabanks", &S::ATWBF},
    {kShellPage, "*.scd - Rizududiv  Design Modules", &S::ATSCD},
    {kShellPage, "*.mid - Midi Files", &S::ATMID},
    {kShellPage, "*.wav - Wave Files", &S::ATWAV},
    {kShellPage, "Other audio files(snd, voc, xi etc...)", &S::ATOTHER},
    {kShellPage, "*.mp3 - MP3 Compressed Audio Files", &S::ATMP3},
    {kShellPage, "*.ogg - OGG Vorbis Compressed Audio Files", &S::ATOGG},
    {kShellPage, "*.aiff - AIFF Audio Files", &S::ATAIFF},
    {kShellPage, "*.au - AU Audio Files", &S::ATAU},
    {kShellPage, "*.sf2 - SoundFonts", &S::ATSF2},
    {kCpuPage, "Run Tests", &S::CpuRunTimedTest},
    {kCpuPage, "CPU Guard Enabled", &S::CPUGuardEnabled},
}};

// The accessors are functions because the fields differ in width. The setters narrow without a
// check, so each range must fit its field: 200 fits int16_t, 100 fits uint16_t and 3 fits uint8_t.
const std::array<OptionNumber, 9> kOptionNumbers = {{
    {kGeneralPage, "Max Undo Operations", 1, 200, [](const S& s) { return int32_t(s.NumUndos); },
     [](S& s, int32_t v) { s.NumUndos = int16_t(v); }},
    {kGeneralPage, "Modulith Gridsize", 1, 100, [](const S& s) { return s.GridSize; },
     [](S& s, int32_t v) { s.GridSize = v; }},
    {kAutosavePage, "Autosave every", 1, 100, [](const S& s) { return int32_t(s.AutoSaveTime); },
     [](S& s, int32_t v) { s.AutoSaveTime = uint16_t(v); }},
    {kCpuPage, "Overload Ratio ", 1, kRatioMax, [](const S& s) { return s.CPUOverloadRatio; },
     [](S& s, int32_t v) { s.CPUOverloadRatio = v; }},
    {kCpuPage, "Armed Time before reaction .", 1, 10000, [](const S& s) { return s.MaxCPUOverloadedTime; },
     [](S& s, int32_t v) { s.MaxCPUOverloadedTime = v; }},
    {kCpuPage, "Percentage of CPU usage considered unsafe .", 1, 100, [](const S& s) { return s.CPUOverloadPercent; },
     [](S& s, int32_t v) { s.CPUOverloadPercent = v; }},
    {kCpuPage, "Consecutive overloads before arming the CPU Guard", 1, 100,
     [](const S& s) { return s.CPUOverloadsBeforeArming; }, [](S& s, int32_t v) { s.CPUOverloadsBeforeArming = v; }},
    // The two "Fade Direction" groups: North, South, East, West.
    {kGraphicsPage, "Draw Style", 0, 3, [](const S& s) { return int32_t(s.FadeDirection); },
     [](S& s, int32_t v) { s.FadeDirection = uint8_t(v); }},
    {kGraphicsPage, "Notes", 0, 3, [](const S& s) { return int32_t(s.FadeNotesDirection); },
     [](S& s, int32_t v) { s.FadeNotesDirection = uint8_t(v); }},
}};

bool GlobalOptions::RememberLayout = true;

// The position counts thousandths: 1500 gives x = 1.5, which is below 2 and reads "Ratio = 1.50 :
// 1 ( safe )".
std::string RatioText(int32_t position)
{
    const double x = position * 0.001;
    // These words cover ratios from 5 up, where no table bound matches: 6000 reads "unsafe", 8000
    // "total overload".
    const char* word = x >= 8 ? "total overload" : "unsafe";
    for (const RatioWord& w : kRatioWords)
        if (x < w.Below) {
            word = w.Word;
            break;
        }
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", x);
    return std::string("Ratio = ") + number + " : 1 ( " + word + " )";
}

GlobalOptions::GlobalOptions(TCustomMirelApplication& app) : app_(app) {}
GlobalOptions::~GlobalOptions() = default;

// The copy for Cancel must be taken after LoadPaths and before any edit. Calling Open again drops
// unsaved changes to the settings.
void GlobalOptions::Open()
{
    PathKind = 0;
    paths_.LoadPaths();
    pathsAtOpen_.Assign(paths_);
    Working = app_.Settings;
    MinLoopQuarters = IniReadInt("SEQX", "MINLOOPQN", kDefaultMinLoop);
    const int32_t page = app_.ReadConfigInt(kPageSection, kPageKey, 0);
    // A stored page outside the list opens the first page and not the nearest one: 6 gives 0.
    Page = page >= 0 && page < int32_t(kOptionsPages.size()) ? page : 0;
}

// Clamping comes before the setter's narrowing cast, so 300 undo operations become 200 and larger
// values cannot wrap.
void GlobalOptions::SetNumber(const OptionNumber& n, int32_t value) { n.Set(Working, std::clamp(value, n.Min, n.Max)); }

// A failure to save the paths is reported but does not stop the rest: the settings are applied all
// the same.
void GlobalOptions::Ok()
{
    if (!paths_.SavePaths()) ShowErrorMessage("The search paths could not be saved .");
    const fnd::MirelSettings chosen = Working;
    app_.Settings = chosen;
    app_.SetGridSize(chosen.GridSize);
    app_.SetCPUOverloadRatio(chosen.CPUOverloadRatio);
    app_.SetMaxCPUOverloadedTime(chosen.MaxCPUOverloadedTime);
    app_.SetCPUOverloadPercent(chosen.CPUOverloadPercent);
    app_.SetCPUOverloadsBeforeArming(chosen.CPUOverloadsBeforeArming);
    // The loop length is no part of the settings object, so it has its own key here and in Open.
    IniWriteInt("SEQX", "MINLOOPQN", MinLoopQuarters);
    // Comes after the assignment above, so that the application already holds the new ShowHints.
    app_.ApplyHintSetting();
}

// Only the paths need restoring, because the other edits never left the working copy. Associations
// already applied by UpdateAssociations stay.
void GlobalOptions::Cancel() { paths_.Assign(pathsAtOpen_); }

void GlobalOptions::Close() { app_.WriteConfigInt(kPageSection, kPageKey, Page); }

// Resets the working copy only, association flags included; the application sees the defaults
// after Ok.
void GlobalOptions::Defaults() { Working = fnd::MirelSettings{}; }

// Returns a reference, so a kind without a list needs an empty vector that outlives the call.
const std::vector<std::string>& GlobalOptions::Folders() const
{
    static const std::vector<std::string> none;
    const auto* list = paths_.GetList(PathKind);
    return list ? *list : none;
}

// The two client calls form a pair around the chooser: a return added between them would leave the
// client disabled.
void GlobalOptions::AddFolder()
{
    SEDisableClient(EngineClient);
    paths_.AddPathInteractive(PathKind);
    SEEnableClient(EngineClient);
}

// The index counts in the list Folders() gives for the current PathKind, so it is stale once the
// kind changes.
void GlobalOptions::DeleteFolder(int32_t index) { paths_.DeletePath(PathKind, index); }

void GlobalOptions::UpdateAssociations()
{
    // The flags are copied first because the registration is given the application's settings, not
    // the working copy. Edits on other pages stay pending until Ok.
    for (const OptionFlag& f : kOptionFlags)
        if (f.Page == kShellPage) app_.Settings.*f.Field = Working.*f.Field;
    RegisterFileTypes(app_.Settings, fnd::RunningProgramFile());
    ShowInfoMessage("File association preferences have been updated to the registry.");
}

} // namespace tools
