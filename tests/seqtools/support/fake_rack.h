#pragma once

// The song tests' stand-in rack, for the song fixtures the dialog tests share.
#include "../../song/support/fake_rack.h"
