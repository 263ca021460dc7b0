#pragma once

#include <memory>

#include "app/project.h"

namespace app {

class EmptyMainWindow;

// The project's main window while the studio's own is not there yet: the empty main window
// behind the project's window interface.
class EmptyProjectWindow : public ProjectWindow {
public:
    explicit EmptyProjectWindow(bool ApplicationMainForm);
    ~EmptyProjectWindow() override;

    void SetProjectHandle(int32_t Handle) override { handle_ = Handle; }
    void BringToFront() override;
    void ShowWindow() override;
    void StartUp() override {}
    void OpenCommandLine() override {}
    int32_t HandleEngineMessage(TSoundEngineMessage&) override { return 1; }
    void RefreshSong(bool, bool) override {}
    void* Form() override;

    int32_t ProjectHandle() const { return handle_; }
    EmptyMainWindow* Window() const { return window_.get(); }

private:
    std::unique_ptr<EmptyMainWindow> window_;
    bool applicationMainForm_;
    int32_t handle_ = 0;
};

// Fills the project hooks that make and show windows.
void InstallProjectWindowHooks();

} // namespace app
