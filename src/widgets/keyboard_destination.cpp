#include "widgets/keyboard_destination.h"

#include "foundation/settings.h"

int32_t& KeyboardDestination()
{
    static int32_t destination = 1;
    return destination;
}

std::function<void()>& KeyboardDestinationChanged()
{
    // Optional listener: the keyboard window sets it while it is open.
    static std::function<void()> listener;
    return listener;
}

void SetAutoKeyboardDest(int32_t Value)
{
    if (!IniReadBool("KEYBOARD", "OUTPUTAUTO", true)) return;
    KeyboardDestination() = Value;
    if (KeyboardDestinationChanged()) KeyboardDestinationChanged()();
}
