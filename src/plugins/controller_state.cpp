/*
 * Converts a raw controller value of 0..1: kind 1 gives -1..1, kind 2 a gain from -60..20 dB.
 */
#include "plugins/controller_state.h"

#include "foundation/conversions.h"

std::atomic<bool> ControllerConversionOn{true};

float ConvertControllerValue(uint8_t Kind, float v)
{
    switch (Kind) {
    case 1:
        return 2 * v - 1;
    case 2:
        return DbToLin(80 * v - 60);
    default:
        return v;
    }
}
