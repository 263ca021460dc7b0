#pragma once

// The song tests' fixture, for the tests that render songs here too.
#include "../../playback/support/tone_rack.h"
