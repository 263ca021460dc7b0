#pragma once

namespace kit {

// The widget kit's start-up after the QApplication exists: screen resolution for point
// fonts, the kit look at its start-up values, the hover tracking of every window, and the
// kit's dialogs behind the user-interface service and the foundation's choosers.
void InitialiseWidgetKit();
// Before the QApplication goes: frees the kit's global windows, restores the service it
// replaced and forgets every registered control.
void FinaliseWidgetKit();

} // namespace kit
