#pragma once

#include "platform/qt/qt_user_interface.h"

namespace kit {

// The Qt user interface with the kit's own message dialog, text query and progress dialog.
class KitUserInterface : public plat::qt::QtUserInterface {
public:
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
    void BeginStep(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval) override;
    void Progress(int32_t position, const std::string& status) override;
    void EndStep() override;
    bool CancelRequested() override;
    // The program's extended dialogs where they are installed (kit::Hooks().ChooseFile).
    bool ChooseOpenFile(const plat::FileDialogOptions& options, std::string& fileName) override;
    bool ChooseSaveFile(const plat::FileDialogOptions& options, std::string& fileName) override;
};

} // namespace kit
