#pragma once

#include <cstdint>

#include "soundengine/sound_engine_types.h"

// Starting and ending the one project of the studio, with its windows. Until the studio's own
// main window exists, the project shows the empty one.
void StartSingleProject();
void StopSingleProject();
// Hands engine notifications to the project and its main window; nothing while there is none.
int32_t ProjectEngineNotify(TSoundEngineMessage* Message);
