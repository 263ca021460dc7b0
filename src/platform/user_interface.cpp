/*
 * Passes the program's questions and notices to the installed user-interface service, or to a
 * headless one when none is installed. The reporting routines at the end check the calling thread
 * first: on the GUI thread they call the service and wait for its answer, elsewhere they return at
 * once and a plain notice is posted through the dispatcher. The service pointer and the GUI-thread
 * mark are process-wide state that other threads may read at any time.
 */
#include "platform/user_interface.h"
#include "platform/text_encoding.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include "platform/dispatcher.h"
#include "platform/log.h"

namespace plat {

namespace {

HeadlessUserInterface gHeadless;
// Not owned: whoever installs a service keeps it alive until it has been replaced.
std::atomic<UserInterface*> gInstalled{nullptr};
std::atomic<bool> gGuiThreadMarked{false};
std::thread::id gGuiThread;

const char* KindName(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning:
        return "warning";
    case mtError:
        return "error";
    case mtInformation:
        return "information";
    case mtConfirmation:
        return "confirmation";
    case mtCustom:
        return "message";
    }
    return "message";
}

} // namespace

// The order of the tests decides: OK with Cancel gives mrCancel, Yes with No gives mrNo, and OK
// alone gives mrOk, so a plain notice counts as acknowledged.
TModalResult CancelSideResult(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    if (buttons & mbAbort) return mrAbort;
    // No cancel-side button: what the close box gives.
    return mrCancel;
}

TModalResult HeadlessUserInterface::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                                  int32_t)
{
    LogLine(std::string(KindName(kind)) + ": " + text);
    return CancelSideResult(buttons);
}

bool HeadlessUserInterface::AskText(const std::string& caption, const std::string& prompt, std::string&)
{
    LogLine("question: " + caption + ": " + prompt);
    return false;
}

bool HeadlessUserInterface::ChooseOpenFile(const FileDialogOptions& options, std::string&)
{
    LogLine("open file: " + options.title);
    return false;
}

bool HeadlessUserInterface::ChooseSaveFile(const FileDialogOptions& options, std::string&)
{
    LogLine("save file: " + options.title);
    return false;
}

bool HeadlessUserInterface::ChooseFolder(const std::string& caption, std::string&)
{
    LogLine("choose folder: " + caption);
    return false;
}

bool HeadlessUserInterface::ChooseColour(TColor&) { return false; }

bool HeadlessUserInterface::OpenUrl(const std::string& url)
{
    LogLine("link not opened: " + url);
    return false;
}

bool HeadlessUserInterface::DecodePicture(const std::vector<uint8_t>&, const std::string&, TBitmap&) { return false; }

UserInterface& CurrentUserInterface()
{
    UserInterface* ui = gInstalled.load(std::memory_order_acquire);
    return ui ? *ui : gHeadless;
}

UserInterface* InstallUserInterface(UserInterface* ui)
{
    UserInterface* old = gInstalled.exchange(ui, std::memory_order_acq_rel);
    // With nothing installed before, the headless service is returned instead of null, so a caller
    // can hand the result back later to restore the earlier behaviour.
    return old ? old : &gHeadless;
}

void MarkGuiThread()
{
    gGuiThread = std::this_thread::get_id();
    // The id is a plain variable, so it is written first and the flag released after it; a thread
    // that sees the flag set also sees the id.
    gGuiThreadMarked.store(true, std::memory_order_release);
}

bool IsGuiThread()
{
    if (gGuiThreadMarked.load(std::memory_order_acquire)) return std::this_thread::get_id() == gGuiThread;
    // On Linux the thread id equals the process id only in the main thread.
    return gettid() == getpid();
}

bool IsOpenableUrl(const std::string& url)
{
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (AsciiLower(url[i]) != p[i]) return false;
        return true;
    };
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return startsWith("http://") || startsWith("https://") || startsWith("mailto:");
}

ProgressStep::ProgressStep(int32_t position, const std::string& caption, const std::string& task,
                           const std::string& status, int32_t interval)
{
    CurrentUserInterface().BeginStep(position, caption, task, status, interval);
}

// The service is looked up afresh here, so it must not be replaced while a step is open, or
// EndStep reaches one that never had the BeginStep.
ProgressStep::~ProgressStep() { CurrentUserInterface().EndStep(); }

} // namespace plat

TModalResult ShowMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t helpContext)
{
    if (!plat::IsGuiThread()) {
        // Not the GUI thread: nobody can wait here. Notices are shown later, questions
        // get the cancel-side answer now.
        const TModalResult answer = plat::CancelSideResult(buttons);
        // A Help button does not turn a notice into a question. The lambda holds its own copy of
        // the text because the caller has moved on by the time it runs.
        if ((buttons & ~TMsgDlgButtons(mbHelp)) == mbOK) {
            plat::Dispatcher::Instance().Post(nullptr, [text, kind, helpContext] {
                plat::CurrentUserInterface().MessageDialog(text, kind, mbOK, helpContext);
            });
        } else {
            plat::LogLine("question asked off the GUI thread: " + text);
        }
        return answer;
    }
    return plat::CurrentUserInterface().MessageDialog(text, kind, buttons, helpContext);
}

void ShowInfoMessage(const std::string& text) { ShowMessageDialog(text, mtInformation, mbOK, 0); }

bool ConfirmYesNo(const std::string& text) { return ShowMessageDialog(text, mtConfirmation, mbYesNo, 0) == mrYes; }

void ShowErrorMessage(const std::string& text) { ShowMessageDialog(text, mtError, mbOK, 0); }

bool AskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    if (!plat::IsGuiThread()) {
        plat::LogLine("question asked off the GUI thread: " + prompt);
        return false;
    }
    return plat::CurrentUserInterface().AskText(caption, prompt, value);
}
