#pragma once

class QApplication;

namespace app {

// A session that ends (logout, a service manager, Ctrl+C) sends SIGTERM, SIGHUP or SIGINT: the
// studio then ends as the user would end it. Open modal boxes are closed with their cancel
// answer, boxes opened afterwards close at once, and the message loop ends (or is not entered).
void CloseOnEndSignals(QApplication& app);
// What a received end signal does, callable directly.
void RequestEnd();
bool EndRequested();

// The display connection can break under the studio (X server gone); the toolkit then exits
// the process from inside its event loop. Before that exit the studio's Qt-free ending runs
// (engine, settings, session marker), and nothing else is left to hang the process.
void EndCleanlyOnLostDisplay();
// Marks the window part of the session over: a later exit is the normal one.
void SessionWindowsClosed();

} // namespace app
