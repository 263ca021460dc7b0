#pragma once

#include <gtest/gtest.h>

#include "platform/qt/qt_user_interface.h"

namespace tlv_test {

// The Qt dialogs and pictures as the program has them; any message or question fails the test.
// Installed for its lifetime.
class DecodingUserInterface : public plat::qt::QtUserInterface {
public:
    DecodingUserInterface() : previous_(plat::InstallUserInterface(this)) {}
    ~DecodingUserInterface() override { plat::InstallUserInterface(previous_); }

    TModalResult MessageDialog(const std::string& text, TMsgDlgType, TMsgDlgButtons, int32_t) override
    {
        ADD_FAILURE() << "unexpected message: " << text;
        return mrCancel;
    }
    bool AskText(const std::string&, const std::string& prompt, std::string&) override
    {
        ADD_FAILURE() << "unexpected question: " << prompt;
        return false;
    }
    void BeginStep(int32_t, const std::string&, const std::string&, const std::string&, int32_t) override {}
    void Progress(int32_t, const std::string&) override {}
    void EndStep() override {}
    bool CancelRequested() override { return false; }

private:
    plat::UserInterface* previous_;
};

} // namespace tlv_test
