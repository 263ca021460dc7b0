#include "widgets/ui/kit_user_interface.h"

#include "widgets/ui/message_dialog.h"

namespace plat {

TModalResult KitUserInterface::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                             int32_t helpContext)
{
    return ExecuteMessageDialog(text, kind, buttons, helpContext);
}

bool KitUserInterface::AskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    return ExecuteAskText(caption, prompt, value);
}

} // namespace plat
