#pragma once

// The studio's start-up and shut-down steps that need its windows or its wave options.

#include "app/startup.h"

namespace app {

// Fills the work-folder, wave-options and progress steps of Steps.
void AddWindowSteps(StudioSteps& Steps);

} // namespace app
