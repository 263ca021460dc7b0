#pragma once

#include "widgets/ui/end_requests.h"

namespace app {

// End signals end the studio as the user would (see kit::CloseOnEndSignals).
using kit::CloseOnEndSignals;
using kit::EndRequested;
using kit::RequestEnd;

// The display connection can break under the studio (X server gone); the toolkit then exits
// the process from inside its event loop. Before that exit the studio's Qt-free ending runs
// (engine, settings, session marker), and nothing else is left to hang the process.
void EndCleanlyOnLostDisplay();
// Marks the window part of the session over: a later exit is the normal one.
void SessionWindowsClosed();

} // namespace app
