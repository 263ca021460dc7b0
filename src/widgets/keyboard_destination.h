#pragma once

// Where the on-screen keyboard sends: a process-wide choice that windows below the keyboard
// window (arrangement, clip editor, sampler window, rack) switch when they are used. Qt-free.

#include <cstdint>
#include <functional>

// The destination as stored in KEYBOARD/OUTPUT; 1 (the active track) at every start.
int32_t& KeyboardDestination();
// Only while KEYBOARD/OUTPUTAUTO is on: the destination becomes Value (not stored) and the
// open keyboard window is told.
void SetAutoKeyboardDest(int32_t Value);
// The open keyboard window's refresh; empty while none is open.
std::function<void()>& KeyboardDestinationChanged();
