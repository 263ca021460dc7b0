#pragma once

// The crossfade engine between two signals.

#include "dsp/dsp_control.h"

// (1 - amount) X + amount Y; inputs 0 amount, 1 X, 2 Y.
class TVORNFade : public TDSPControl {
public:
    void Process() override { OutputValue = (1.0f - Amount) * X + Amount * Y; }
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    void SetAmount(float Value) { Amount = Value; }
    void SetX(float Value) { X = Value; }
    void SetY(float Value) { Y = Value; }

    float Amount = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
};
