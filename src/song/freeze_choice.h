#pragma once

// What the "Freeze Tracks" dialog gives back to the freeze command.

#include <cstdint>
#include <vector>

struct TFreezeTracksChoice {
    // Indexes into the song's track list.
    std::vector<int32_t> Tracks;
    int32_t SampleRate = 44100;
    bool Float = false;
};
