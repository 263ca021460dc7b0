#pragma once

// The rack's upward calls that need no rack window of their own: the track offered for a card
// and the designer that "New Plugin" opens. The studio calls the install at start-up.

namespace rack::ui {
void InstallRackWindowHooks();
} // namespace rack::ui
