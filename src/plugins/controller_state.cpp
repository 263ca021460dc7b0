#include "plugins/controller_state.h"

#include "foundation/conversions.h"

std::atomic<bool> ControllerConversionOn{true};

void InitPluginStateRecord(PluginStateRecord& State)
{
    State = PluginStateRecord{};
    constexpr int kVolume = 7, kBalance = 8, kPan = 10, kExpression = 11;
    State.Raw[kVolume] = 1.0f;
    State.Raw[kExpression] = 1.0f;
    State.Raw[kPan] = 0.5f;
    State.Raw[kBalance] = 0.5f;
    State.Raw[cards::kPitchBendController] = 0.5f;
    // 2 semitones of 128.
    State.Raw[cards::kPitchBendRangeController] = 0.015625f;
    State.Raw[cards::kFineTuneController] = 0.5f;
    State.Raw[cards::kCoarseTuneController] = 0.5f;
    // Bipolar sound controllers, and the four whose values are levels.
    for (int c : {70, 71, 76, 77})
        State.ConversionKind[c] = 1;
    for (int c = 72; c <= 75; ++c) {
        State.ConversionKind[c] = 2;
        State.Converted[c] = 1.0f;
    }
    // The card base's entries: channel volume, expression and balance gains whole, pan and
    // balance centred, a bend range of 2 semitones.
    State.Converted[140] = State.Converted[142] = State.Converted[143] = State.Converted[145] = 1.0f;
    State.Converted[141] = State.Converted[144] = 0.5f;
    State.Converted[148] = 2.0f;
}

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
