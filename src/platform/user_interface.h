#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/dialog_types.h"

class TBitmap;

namespace plat {

// What a file chooser shows and checks. Filter in the "Text|*.txt|All|*.*" form.
struct FileDialogOptions {
    std::string title;
    std::string filter;
    int32_t filterIndex = 1;
    std::string initialDir;
    std::string defaultExt;
    bool mustExist = false;       // open: the chosen file must exist
    bool overwritePrompt = false; // save: ask before replacing a file
};

// Everything core code asks of the user. The programs install the widget kit's implementation;
// tests install a scripted one; with none installed, the headless one answers.
// Calls are made on the GUI thread only (the routines below see to that).
class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                       int32_t helpContext) = 0;
    // On OK stores the text in value and returns true; otherwise leaves value unchanged.
    virtual bool AskText(const std::string& caption, const std::string& prompt, std::string& value) = 0;

    // Nested progress steps; EndStep restores what the step covered.
    virtual void BeginStep(int32_t position, const std::string& caption, const std::string& task,
                           const std::string& status, int32_t interval) = 0;
    virtual void Progress(int32_t position, const std::string& status) = 0;
    virtual void EndStep() = 0;
    virtual bool CancelRequested() = 0;

    virtual bool ChooseOpenFile(const FileDialogOptions& options, std::string& fileName) = 0;
    virtual bool ChooseSaveFile(const FileDialogOptions& options, std::string& fileName) = 0;
    virtual bool ChooseFolder(const std::string& caption, std::string& folder) = 0;
    virtual bool ChooseColour(TColor& colour) = 0;

    // Opens a web or mail link (http, https, mailto); anything else is refused.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Decodes a picture file's bytes (BMP, PNG, GIF, JPEG...) into a bitmap.
    virtual bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) = 0;
};

// Logs every prompt and returns the cancel-side answer; never blocks.
class HeadlessUserInterface : public UserInterface {
public:
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
    void BeginStep(int32_t, const std::string&, const std::string&, const std::string&, int32_t) override {}
    void Progress(int32_t, const std::string&) override {}
    void EndStep() override {}
    bool CancelRequested() override { return false; }
    bool ChooseOpenFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseSaveFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseFolder(const std::string& caption, std::string& folder) override;
    bool ChooseColour(TColor& colour) override;
    bool OpenUrl(const std::string& url) override;
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override;
};

// The installed service; the headless one when none is installed.
UserInterface& CurrentUserInterface();
// Installs a service (not owned) and returns the one it replaces; nullptr restores the headless one.
UserInterface* InstallUserInterface(UserInterface* ui);

// The thread that runs the windows. Until one is marked, the process's main thread.
void MarkGuiThread();
bool IsGuiThread();

// True for the links OpenUrl may hand to the desktop: http, https and mailto.
bool IsOpenableUrl(const std::string& url);

// Keeps one progress step open for its lifetime.
class ProgressStep {
public:
    ProgressStep(int32_t position, const std::string& caption, const std::string& task,
                 const std::string& status = {}, int32_t interval = 0);
    ~ProgressStep();
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;
};

} // namespace plat

// The program's reporting routines. On the GUI thread they ask the installed service. From
// any other thread a notice is posted to the GUI thread and a question returns the
// cancel-side answer at once: an audio thread never waits for a dialog.
TModalResult ShowMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext = 0);
void ShowInfoMessage(const std::string& text);
bool ConfirmYesNo(const std::string& text);
void ShowErrorMessage(const std::string& text);
bool AskText(const std::string& caption, const std::string& prompt, std::string& value);
