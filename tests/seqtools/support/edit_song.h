#pragma once

// The edit tools' fixture song of the song tests, for the tests of their dialogs.
#include "../../song/support/tool_song.h"
