#pragma once

namespace plat {

// The widget kit's start-up after the QApplication exists: screen resolution for point
// fonts, the kit look at its start-up values and the hover tracking of every window.
void InitialiseWidgetKit();
// Before the QApplication goes: forgets every registered control.
void FinaliseWidgetKit();

} // namespace plat
