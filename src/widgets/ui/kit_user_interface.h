#pragma once

#include "platform/qt/qt_user_interface.h"

namespace plat {

// The Qt user interface with the kit's own message dialog and text query.
class KitUserInterface : public qt::QtUserInterface {
public:
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
};

} // namespace plat
