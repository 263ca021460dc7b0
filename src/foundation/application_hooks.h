#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fnd {

// What the application object and the foundation's file and help routines ask of windows and
// units that are built elsewhere. Filled at start-up; each is optional, and an empty one is
// skipped or takes the default its comment names.
struct ApplicationHooks {
    std::function<void()> ShowAboutWindow;
    // The designer-colours dialog (owned by the main form).
    std::function<void()> ShowSCDColorsDialog;
    // The PC-keyboard map file of the project layer.
    std::function<void(const std::string& fileName)> LoadPCKeyboardMap;
    std::function<void(const std::string& fileName)> SavePCKeyboardMap;
    // The global colour set: created with its default colours.
    std::function<void()> CreateGlobalColors;
    std::function<void()> FreeGlobalColors;
    // The application-wide tooltip display.
    std::function<void(bool show)> SetShowHints;
    // The sound engine held off while files are read or a tool starts, and let go again.
    std::function<void()> SuspendAudio;
    std::function<void()> ResumeAudio;
    // The widget kit's plain-drawing flag.
    std::function<void(bool on)> SetPlainDrawing;
    // Opens a help target: the help file alone (its contents) or "file::/html/Topic.htm".
    // The programs install fnd::OpenHelpPage, which also serves while it is empty. Test seam:
    // tests see the target.
    std::function<bool(const std::string& target)> HelpViewer;
    // Picks a folder showing the files of a mask (the select-directory window of the GUI).
    // Empty: the user-interface service's folder chooser serves.
    std::function<bool(std::string& folder, const std::string& mask)> FolderWithMaskChooser;
    // Lets the user pick one of several files found for a missing one (the found-files window
    // of the GUI). Empty: none is picked.
    std::function<bool(const std::vector<std::string>& files, std::string& chosen)> FoundFilesChooser;
};
ApplicationHooks& Hooks();

} // namespace fnd
