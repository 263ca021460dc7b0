#pragma once

#include <cstdint>
#include <functional>

namespace kit {

// When a key-safe control reports a change: once typing has paused for more than
// kKeySafePauseMs, or at once for a change not made by typing or made by Enter, Up, Down or
// Ctrl+V. The control feeds in its keys, changes and timer ticks; Report and RunTimer
// are its own.
class KeySafeState {
public:
    static constexpr uint32_t kKeySafePauseMs = 500;
    static constexpr int32_t kTimerIntervalMs = 200;

    std::function<void()> Report;          // the control's key-safe change
    std::function<void(bool on)> RunTimer; // starts or stops the control's timer

    void KeyDown(int32_t vk, bool ctrl);
    // True when Enter went up without a change since it went down: the control then runs
    // its change handling, so Enter always reports.
    bool KeyUp(int32_t vk, bool ctrl);
    // After the control fired its ordinary change.
    void Changed();
    void TimerTick();
    // Called by the control as it reports: false while destroying (then it reports nothing).
    bool BeginReport();
    // From the start of destruction nothing is reported.
    void BeginDestroy();

    bool KeyPending() const { return keyPending_; }

private:
    void NoteKey(int32_t vk, bool ctrl);
    bool PauseOver() const;
    void SetTimer(bool on);

    bool destroying_ = false;
    bool changedSinceKeyDown_ = false;
    bool keyPending_ = false;
    uint32_t lastKeyTime_ = 0;
    bool reportAtOnce_ = true; // no key yet, or Enter, Up, Down, Ctrl+V
};

} // namespace kit
