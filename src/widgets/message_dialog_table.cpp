/*
 * Holds the fixed choices of the message dialog: its button table, the caption text for a kind,
 * and the buttons for Enter and Escape. MessageDefaultButton and MessageCancelButton share Role,
 * which tries three buttons in order of preference. Nothing here changes at run time.
 */
#include "widgets/message_dialog_table.h"

const std::array<TMessageButtonInfo, 11> MessageButtons = {{
    {mbYes, 4, "Yes", mrYes},
    {mbNo, 5, "No", mrNo},
    {mbOK, 6, "OK", mrOk},
    {mbCancel, 7, "Cancel", mrCancel},
    {mbAbort, 11, "Abort", mrAbort},
    {mbRetry, 12, "Retry", mrRetry},
    {mbIgnore, 13, "Ignore", mrIgnore},
    {mbAll, 14, "All", mrAll},
    {mbNoToAll, 15, "NoToAll", mrNoToAll},
    {mbYesToAll, 16, "YesToAll", mrYesToAll},
    {mbHelp, 8, "Help", mrNone},
}};

int32_t MessageKindTextIndex(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning:
        return 0;
    case mtError:
        return 1;
    case mtInformation:
        return 2;
    case mtConfirmation:
        return 3;
    case mtCustom:
        break;
    }
    return -1;
}

namespace {

// The first of three choices, whether or not the set holds it.
TMsgDlgButtons Role(TMsgDlgButtons buttons, TMsgDlgButtons first, TMsgDlgButtons second, TMsgDlgButtons third)
{
    const TMsgDlgButtons chosen = (buttons & first) ? first : (buttons & second) ? second : third;
    // The third choice is taken untested, so this mask makes it 0 when missing: a set of mbNo and
    // mbCancel has no default button.
    return buttons & chosen;
}

} // namespace

TMsgDlgButtons MessageDefaultButton(TMsgDlgButtons buttons) { return Role(buttons, mbOK, mbYes, mbRetry); }

TMsgDlgButtons MessageCancelButton(TMsgDlgButtons buttons) { return Role(buttons, mbCancel, mbNo, mbOK); }
