#pragma once

// Takes every message the program shows, answers OK and keeps the texts.

#include <string>
#include <vector>

#include "scripted_user_interface.h"

namespace tlv_test {

struct MessageLog : ScriptedUserInterface {
    std::vector<std::string> Texts;
    TModalResult MessageDialog(const std::string& text, TMsgDlgType, TMsgDlgButtons, int32_t) override
    {
        Texts.push_back(text);
        return mrOk;
    }
};

} // namespace tlv_test
