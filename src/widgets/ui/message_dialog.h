#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialog_types.h"
#include "widgets/ui/kit_form.h"

// The form of the message dialog.
class TMessageForm : public TXPForm {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);
    // Shown by the Help button.
    int32_t HelpContext = 0;
};

// The form of the one-line text query.
class TXPXForm1 : public TXPForm {
    Q_OBJECT
public:
    explicit TXPXForm1(QWidget* parent = nullptr);
};

// The message dialog, built and placed at the screen centre but not shown: the kind's
// icon ("Image"), the text word-wrapped at half the screen width ("Message") and the
// buttons of the set, named as in MessageButtons. Captions come from UserInterfaceTexts.
std::unique_ptr<TMessageForm> BuildMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons);
// Builds the dialog, shows it modally and returns the chosen button's result (the close
// box gives mrCancel).
TModalResult ExecuteMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                  int32_t helpContext);

// The text query, not shown: "Prompt", an edit "Edit" holding Value with all of it
// selected, and the buttons "OK" (default) and "Cancel".
std::unique_ptr<TXPXForm1> BuildAskTextDialog(const std::string& caption, const std::string& prompt,
                                              const std::string& value);
// On OK stores the edited text in Value and returns true; otherwise leaves Value alone.
bool ExecuteAskText(const std::string& caption, const std::string& prompt, std::string& value);
