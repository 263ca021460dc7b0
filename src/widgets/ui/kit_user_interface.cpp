/*
 * Routes the user-interface service's calls to the kit's dialogs: messages and text queries run
 * through the Execute functions, and the progress calls go to the object kvProg() returns. File
 * choices go to the installed hook, or to the Qt base class when there is none.
 */
#include "widgets/ui/kit_user_interface.h"

#include "widgets/kit_hooks.h"
#include "widgets/ui/message_dialog.h"
#include "widgets/ui/progress_dialog.h"

namespace kit {

TModalResult KitUserInterface::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                             int32_t helpContext)
{
    return ExecuteMessageDialog(text, kind, buttons, helpContext);
}

bool KitUserInterface::AskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    return ExecuteAskText(caption, prompt, value);
}

void KitUserInterface::BeginStep(int32_t position, const std::string& caption, const std::string& task,
                                 const std::string& status, int32_t interval)
{
    kvProg().BeginStep(position, caption, task, status, interval);
}

void KitUserInterface::Progress(int32_t position, const std::string& status) { kvProg().Progress(position, status); }

void KitUserInterface::EndStep() { kvProg().EndStep(); }

bool KitUserInterface::CancelRequested() { return kvProg().CancelRequested(); }

bool KitUserInterface::ChooseOpenFile(const plat::FileDialogOptions& options, std::string& fileName)
{
    // The hook is looked up on each call, so one installed later serves the next choice. Its last
    // argument is false for opening and true for saving.
    if (const auto& choose = Hooks().ChooseFile) return choose(options, fileName, false);
    return QtUserInterface::ChooseOpenFile(options, fileName);
}

bool KitUserInterface::ChooseSaveFile(const plat::FileDialogOptions& options, std::string& fileName)
{
    // When a hook is set its answer is final: a false result does not bring up the Qt dialog as
    // well.
    if (const auto& choose = Hooks().ChooseFile) return choose(options, fileName, true);
    return QtUserInterface::ChooseSaveFile(options, fileName);
}

} // namespace kit
