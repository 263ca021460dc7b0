#pragma once

#include <array>
#include <cstdint>

#include "platform/dialog_types.h"

// One button of the message dialog: its bit in the set, the user-interface text of its
// caption, its control name and the modal result it gives (mrNone: Help, which closes nothing).
struct TMessageButtonInfo {
    TMsgDlgButtons Bit;
    int32_t TextIndex;
    const char* Name;
    TModalResult Result;
};

// In the order the dialog lays the buttons out.
extern const std::array<TMessageButtonInfo, 11> MessageButtons;

// The user-interface text of a kind's caption; -1 for the custom kind, which takes the
// application's title.
int32_t MessageKindTextIndex(TMsgDlgType kind);

// The button that answers Enter: OK, else Yes, else Retry; 0 when the set lacks it.
TMsgDlgButtons MessageDefaultButton(TMsgDlgButtons buttons);
// The button that answers Escape: Cancel, else No, else OK; 0 when the set lacks it, and
// then Escape closes nothing.
TMsgDlgButtons MessageCancelButton(TMsgDlgButtons buttons);
