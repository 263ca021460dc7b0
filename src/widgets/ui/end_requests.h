#pragma once

class QApplication;

namespace kit {

// A session that ends (logout, a service manager, Ctrl+C) sends SIGTERM, SIGHUP or SIGINT: the
// program then ends as the user would end it. Open modal boxes are closed with their cancel
// answer, boxes opened afterwards close at once, and the message loop ends. A request that comes
// before the loop runs is kept: RunEventLoop then does not enter it. From the signal on, the
// process ends within the bound of plat::WatchEnd.
void CloseOnEndSignals(QApplication& app);
// What a received end signal does, callable directly.
void RequestEnd();
bool EndRequested();
// For tests that request an end: the process goes on as if none had come.
void ForgetEndRequest();
// The program's message loop, unless an end was requested before it could run.
int RunEventLoop();

} // namespace kit
