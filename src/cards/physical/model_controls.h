#pragma once

// Small shared pieces of the modal, banded, mesh and shaker models.

#include "dsp/dsp_base_control.h"
#include "dsp/wavetable_oscillators.h"

namespace physical::models {

// A raw control value 0..127 as the models read it: v / 127, held to 0..1 (not a number: 0).
inline float NormalControl(float V)
{
    const float n = V * (1.0f / 127.0f);
    return !(n > 0.0f) ? 0.0f : (n > 1.0f ? 1.0f : n);
}

// A raw control value held to 0..127 (not a number: 0), for the models that compute with it.
inline float RawControl(float V) { return !(V > 0.0f) ? 0.0f : (V > 127.0f ? 127.0f : V); }

// A child refers to its model's record, so a rate change reaches it without the child copying
// the rate into the record it was created with.
inline void HandRecord(TDSPBaseControl& Child, TDSPRateInfo& Record)
{
    Child.FollowSharedInfo();
    Child.SetInfo(Record);
}

// The oscillator skips a frequency it already has, even when the rate changed under it, so a
// new record is followed by a forced recomputation of the step.
inline void HandRecord(TDSPTableOscillator& Osc, TDSPRateInfo& Record)
{
    HandRecord(static_cast<TDSPBaseControl&>(Osc), Record);
    const float hz = Osc.Frequency;
    Osc.Frequency = 0.0f;
    Osc.SetFrequency(hz);
}

} // namespace physical::models
