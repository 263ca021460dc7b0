#pragma once

// A stopped song in 4/4 at 120 whose key the test sets; cards read it at their next block.

#include "plugins/dsp_plugin_x.h"

namespace zrp_test {

struct KeySong : cards::SongLink {
    int32_t SongKey = 0;
    int32_t BeatsPerMeasure() const override { return 4; }
    int32_t BeatValue() const override { return 4; }
    double Tempo() const override { return 120; }
    double Tempo2() const override { return 120; }
    int32_t Key() const override { return SongKey; }
    bool Playing() const override { return false; }
    double Position() const override { return 0; }
    void SetModified() override {}
};

} // namespace zrp_test
