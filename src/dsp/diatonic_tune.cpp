/*
 * Adds transpose and fine tuning to the input pitch, with the transpose taken directly as
 * semitones or, in diatonic mode, turned into an offset that depends on the key and the note.
 */
#include "dsp/diatonic_tune.h"

#include <algorithm>

#include "dsp/scale_steps.h"
#include "foundation/conversions.h"
#include "foundation/music_theory.h"

void TDSPDiatonicTune1::SetTranspose(float Value)
{
    if (Value != Transpose) Transpose = Value;
}

void TDSPDiatonicTune1::SetKey(float Value)
{
    if (Value == KeyValue) return;
    KeyValue = std::clamp(Value, -7.0f, 7.0f);
    Key = static_cast<int8_t>(RoundF(KeyValue));
}

void TDSPDiatonicTune1::SetDiatonic(float Value)
{
    if (Value == DiatonicValue) return;
    DiatonicValue = Value;
    Diatonic = Value > 0.0f;
}

void TDSPDiatonicTune1::SetFine(float Value)
{
    if (Value != Fine) Fine = Value;
}

void TDSPDiatonicTune1::Process()
{
    const float p = InputValue;
    if (!Diatonic) {
        OutputValue = p + Transpose + Fine;
        return;
    }
    // Only the lookup works on rounded values; p keeps its fraction in the output.
    OutputValue = p + float(ScaleStepOffset(Key, RoundF(Transpose), RoundF(p))) + Fine;
}
