#pragma once

// Fills a meter/key map with segments {bar, numerator} in quarter notes.

#include <initializer_list>
#include <utility>

#include "song/meter_keys.h"

namespace song_test {

inline void SetMeterSegments(TMeterKeys& keys, std::initializer_list<std::pair<int, int>> segments, int8_t key = 0)
{
    keys.BeginUpdate();
    keys.Clear();
    for (auto [bar, num] : segments) {
        auto* e = new TMeterKeyEntry;
        e->Bar = bar;
        e->Numerator = int8_t(num);
        e->Denominator = 4;
        e->Key = key;
        keys.AddMeterKey(e);
    }
    keys.EndUpdate();
}

} // namespace song_test
