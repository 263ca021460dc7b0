/*
 * Builds the launcher's texts and menu states from the open projects and the file history, afresh
 * at each call and with no state kept. The display functions only read their input;
 * LauncherDdeExecute alone changes the list, by opening a file and possibly starting its
 * transport.
 */
#include "app/launcher_model.h"

#include <filesystem>

#include "app/main_status.h"
#include "app/project_list.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/file_utils.h"
#include "playback/transport.h"
#include "song/sequencer.h"

namespace app {

std::vector<std::string> LauncherProjectLines(const TProjectList& List, bool QuickBar)
{
    std::vector<std::string> lines;
    if (!QuickBar) return lines;
    for (int32_t i = 0; i < List.Count(); ++i) {
        const TProject* p = List.Items(i);
        const bool wave = dynamic_cast<const TWaveProject*>(p) != nullptr;
        lines.push_back(wave ? "Ferrolyn" : FileNameNoExt(p->Filename()));
    }
    // The placeholder is a line without a project, so a line's index is not always a valid project
    // index.
    if (lines.empty()) lines.push_back(kNoProjectsLine);
    return lines;
}

std::string LauncherCaption(const TProjectList& List, std::time_t Now)
{
    const int32_t active = List.ActiveIndex();
    if (active >= 0 && active < List.Count()) return List.Items(active)->Filename();
    char text[64] = {};
    std::tm local{};
    localtime_r(&Now, &local);
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return std::string("Tolvane : ") + text;
}

LauncherMenuState LauncherMenus(const TProjectList& List)
{
    LauncherMenuState s;
    s.AnyOpen = List.Count() > 0;
    const int32_t active = List.ActiveIndex();
    s.ExportVisible = active >= 0 && active < List.Count();
    // ExportVisible is tested first so that Items is not asked for an invalid index.
    s.ExportEnabled = s.ExportVisible && List.Items(active)->CanExportAudio();
    return s;
}

std::vector<RecentFile> LauncherRecentFiles(const TAudioFilesHistory& History)
{
    std::vector<RecentFile> files;
    for (const std::string& path : History.xFiles) {
        std::error_code ec;
        // With an error_code the check returns false instead of throwing, so an unreachable path
        // is just left out.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        files.push_back({path, FileNameNoExt(path), "Re-open " + fnd::ExtractFileName(path)});
    }
    return files;
}

bool LauncherDdeExecute(TProjectList& List, const std::string& Command)
{
    const std::optional<DdeCommand> dde = ParseDdeCommand(Command);
    if (!dde || !List.OpenFile(dde->FileName)) return false;
    if (dde->Play) {
        // The last item is taken as the project just opened. Other project kinds give null here:
        // they stay open without playing, and the result is still true.
        auto* p = dynamic_cast<TCustomMirelProject*>(List.Items(List.Count() - 1));
        if (p) p->Transport()->Play();
    }
    return true;
}

} // namespace app
