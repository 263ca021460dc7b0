#pragma once

#include <cstdint>

#include "soundengine/sound_engine_types.h"

// Starting and ending the one project of the studio. Until the project windows exist, the
// project is the empty main window.
void StartSingleProject();
void StopSingleProject();
// Hands engine notifications to the main window; nothing while there is none.
int32_t ProjectEngineNotify(TSoundEngineMessage* Message);
