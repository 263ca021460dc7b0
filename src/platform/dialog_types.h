#pragma once

#include <cstdint>

// Kinds of message dialog; the numbers are the ones callers store and compare.
enum TMsgDlgType : int32_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

// Button set of a message dialog, as a bit mask; dialogs lay buttons out in bit order.
using TMsgDlgButtons = uint32_t;
enum : TMsgDlgButtons {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
    mbNoToAll = 256,
    mbYesToAll = 512,
    mbHelp = 1024,
};
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results of dialogs and forms.
using TModalResult = int32_t;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

namespace plat {

// The answer a dialog gives when nobody can answer it: the cancel-side button of the set.
TModalResult CancelSideResult(TMsgDlgButtons buttons);

} // namespace plat
