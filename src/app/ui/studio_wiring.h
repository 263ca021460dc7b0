#pragma once

namespace app {

// The studio's wiring in one list: what fills each hook the layers below reach the program
// through. Set once, before the start-up; the song's own dialogs with each song's window.
// Filled elsewhere, for as long as their owner lives: while the engine is attached, the song's
// MIDI and SysEx outputs, the effects' sample banks and the file dialogs' preview client
// (app/startup.cpp); the project list's frozen-clip player (app/project_list.cpp); each
// project's record sources (app/project.cpp).
void WireStudio();

// The part that makes and shows the project's windows: the main window, the rack's, the cards'
// editors, the sampler's and the song's editors and dialogs. The window tests' rig installs it
// alone.
void InstallProjectWindowHooks();

} // namespace app
