#pragma once

#include <cstdint>

#include "dsp/dsp_control.h"

// Transposes a pitch by semitones, or by steps of a major key, and adds a fine offset.
class TDSPDiatonicTune1 : public TDSPControl {
public:
    virtual void SetTranspose(float Value);
    virtual void SetTransposeFrom(const float* Value) { SetTranspose(*Value); }
    virtual void SetTransposeFromSample(const float* Value) { SetTranspose(*Value); }
    virtual void SetKey(float Value);
    virtual void SetKeyFrom(const float* Value) { SetKey(*Value); }
    virtual void SetKeyFromSample(const float* Value) { SetKey(*Value); }
    virtual void SetDiatonic(float Value);
    virtual void SetDiatonicFrom(const float* Value) { SetDiatonic(*Value); }
    virtual void SetDiatonicFromSample(const float* Value) { SetDiatonic(*Value); }
    virtual void SetFine(float Value);
    virtual void SetFineFrom(const float* Value) { SetFine(*Value); }
    virtual void SetFineFromSample(const float* Value) { SetFine(*Value); }

    void Process() override;

    bool Diatonic = false;
    int8_t Key = 0; // sharps, or flats when negative; 0 is C major
    float Fine = 0.0f;
    float Transpose = 0.0f;
    float KeyValue = 0.0f;
    float DiatonicValue = 0.0f;
};
