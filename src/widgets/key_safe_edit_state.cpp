/*
 * Decides when typed changes are reported, using a pending flag, the time of the last key and a
 * timer the control runs. KeyDown opens a pending report, Changed delivers it at once if PauseOver
 * already holds, and TimerTick delivers it after the pause. BeginReport, called as the control
 * reports, closes it again.
 */
#include "widgets/key_safe_edit_state.h"

#include "widgets/tick_source.h"
#include "widgets/virtual_keys.h"

namespace kit {

namespace {
constexpr int32_t kVkV = 'V';
}

void KeySafeState::NoteKey(int32_t vk, bool ctrl)
{
    // A flag, not tick 0: the tick itself passes 0 when it wraps.
    lastKeyTime_ = TickCount();
    if (vk == VK_RETURN || vk == VK_UP || vk == VK_DOWN) {
        reportAtOnce_ = true;
    } else if (vk == kVkV && ctrl) {
        reportAtOnce_ = true;
        keyPending_ = false;
    } else {
        reportAtOnce_ = false;
    }
}

// Unsigned subtraction keeps the pause right across a tick wrap: from 0xFFFFFF00 to 0x100 is 512
// ms, which is over 500.
bool KeySafeState::PauseOver() const { return reportAtOnce_ || uint32_t(TickCount() - lastKeyTime_) > kKeySafePauseMs; }

void KeySafeState::SetTimer(bool on)
{
    if (RunTimer) RunTimer(on);
}

void KeySafeState::KeyDown(int32_t vk, bool ctrl)
{
    SetTimer(false);
    changedSinceKeyDown_ = false;
    keyPending_ = true;
    // Must follow the line above: Ctrl+V clears keyPending_ again, so the timer stops without a
    // second report.
    NoteKey(vk, ctrl);
    SetTimer(true);
}

bool KeySafeState::KeyUp(int32_t vk, bool ctrl)
{
    NoteKey(vk, ctrl);
    return vk == VK_RETURN && !changedSinceKeyDown_;
}

void KeySafeState::Changed()
{
    changedSinceKeyDown_ = true;
    if (PauseOver() && Report) Report();
}

void KeySafeState::TimerTick()
{
    if (destroying_) return;
    if (keyPending_ && PauseOver()) {
        SetTimer(false);
        if (Report) Report();
    } else if (!keyPending_) {
        SetTimer(false);
    }
}

bool KeySafeState::BeginReport()
{
    if (destroying_) return false;
    keyPending_ = false;
    // Stopped before the handler runs: the handler may destroy the control.
    SetTimer(false);
    return true;
}

void KeySafeState::BeginDestroy()
{
    destroying_ = true;
    SetTimer(false);
}

} // namespace kit
