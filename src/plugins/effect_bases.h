#pragma once

// The bases of the built-in effect cards: the effect kind with its "Timeout" property and
// mix levels, a pair of delay lines sized in milliseconds, and the reverb's longer tail.

#include <cstdint>
#include <vector>

#include "plugins/dsp_plugin_x.h"

namespace cards {
inline constexpr int32_t kEffectTimeout = 8192;
inline constexpr int32_t kDelayTimeout = 14000;
inline constexpr int32_t kReverbTimeout = 12000;
inline constexpr int32_t kDelayBaseLength = 512;
} // namespace cards

class TRizududivFX : public TDSPPLuginX {
public:
    TRizududivFX();
    virtual void EffectTempoChanged() {}
    void TempoChanged() override;
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;
    // Sets the "Timeout" property and the idle limit together.
    void SetTimeoutProperty(int32_t Value);

    float WetLevel = 0.5f;
    float DryLevel = 0.5f;
    float ExtraLevel = 0.0f;

protected:
    Property* TimeoutProperty();
};

class TRizudUdivDelay : public TRizududivFX {
public:
    TRizudUdivDelay();
    virtual void FreeDelayBuffers();
    // Called by the concrete card before it uses the lines; resizes them only after a rate change.
    virtual void AllocateDelayBuffers();
    void SetInfo(TDSPRateInfo& Record) override;

    int32_t DelayBaseLength = cards::kDelayBaseLength;
    bool DelayBuffersChanged = false;
    bool DelayReallocPending = true;
    std::vector<float> DelayLeft, DelayRight;
    int32_t DelayRequestedSize = cards::kDelayBaseLength;
    int32_t DelayHalfSize = 0;
    int32_t DelaySize = 0;
    int32_t DelayMask = -1;
    int32_t DelayPosition = 0;
};

class TRizududivReverb : public TRizudUdivDelay {
public:
    TRizududivReverb();
    ~TRizududivReverb() override;
};
