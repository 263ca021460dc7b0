#pragma once

#include <cstdint>

class QKeyEvent;

// The PC virtual-key code of a key press (the key's unshifted meaning on a US
// layout); 0 for keys without one.
int32_t vkFromKeyEvent(const QKeyEvent& event);
// The same from a Qt key code and whether it came from the keypad.
int32_t vkFromQtKey(int key, bool keypad);
