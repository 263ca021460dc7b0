#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/ui/kit_form.h"

class TAnimProgress;
class TQuickLabel;
class TQuickPanel;

// One saved state of the progress dialog.
struct TPInfo {
    int32_t Position = 0;
    int32_t Interval = 0;
    std::string Caption;
    std::string Task;
    std::string Status;
};

// The one progress dialog of long operations: nested steps, each restoring on its end what
// it covered; the dialog shows (and blocks the other windows) from the first step to the
// end of the last. Escape or the close box asks the operation to cancel.
class TkvProg : public TQuickForm {
    Q_OBJECT
public:
    explicit TkvProg(QWidget* parent = nullptr);
    ~TkvProg() override;

    void BeginStep(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval);
    void Progress(int32_t position, const std::string& status);
    // Does nothing when no step is open.
    void EndStep();
    // Set by Escape or the close box; cleared when an outermost step begins.
    bool CancelRequested() const { return cancelRequested_; }

    const std::vector<TPInfo>& Steps() const { return steps_; }
    int32_t Interval() const { return interval_; }
    const std::string& Task() const;
    const std::string& Status() const;

    TQuickPanel* QuickPanel1;
    TQuickLabel* lblStatus;
    TQuickLabel* lblTask;
    TAnimProgress* prog;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowState(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval);

    uint32_t lastPump_ = 0;
    int32_t interval_ = 0;
    bool cancelRequested_ = false;
    std::vector<TPInfo> steps_;
};

// The global progress dialog, made on first use (the QApplication must exist).
TkvProg& kvProg();

namespace kit {

// Frees the global progress dialog; before the QApplication goes.
void FreeProgressDialog();

} // namespace kit
