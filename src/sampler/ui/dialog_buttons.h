#pragma once

// The button row of the sampler's small dialogs.

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TQuickForm;

namespace smpui {

struct DialogButtons {
    QWidget* Panel;
    QHBoxLayout* Row;
    QPushButton *Ok, *Cancel;
};
// Panel "QuickPanel1" with "&Ok" and "&Cancel" under the given object names, added to layout.
// Cancel ends the dialog with mrCancel; OK runs onOk, or ends it with mrOk when none is given.
DialogButtons AddDialogButtons(TQuickForm& form, QBoxLayout& layout, const char* okName, const char* cancelName,
                               std::function<void()> onOk = {});

} // namespace smpui
