#pragma once

// Fills the card editor windows' rack operations: port changes, writing controllers into a
// track and the active card. The studio calls it at start-up, after cards::InstallEditorWindows.

namespace rack::ui {
void InstallCardEditorCommands();
} // namespace rack::ui
