#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user_interface.h"

class QProgressDialog;

namespace plat::qt {

// Asks the user with Qt dialogs. The kit's own message box and progress dialog take over
// their parts when they are installed.
class QtUserInterface : public UserInterface {
public:
    QtUserInterface();
    ~QtUserInterface() override;

    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
    void BeginStep(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval) override;
    void Progress(int32_t position, const std::string& status) override;
    void EndStep() override;
    bool CancelRequested() override;
    bool ChooseOpenFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseSaveFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseFolder(const std::string& caption, std::string& folder) override;
    bool ChooseColour(TColor& colour) override;
    bool OpenUrl(const std::string& url) override;
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override;

private:
    struct Step {
        int32_t position;
        std::string caption, task, status;
    };
    void ShowStep();
    std::unique_ptr<QProgressDialog> progress_;
    std::vector<Step> steps_;
    Step current_{};
    bool cancelRequested_ = false;
};

// "Text|*.txt|All|*.*" to Qt's "Text (*.txt);;All (*.*)".
std::string ToQtFilter(const std::string& filter);

} // namespace plat::qt
