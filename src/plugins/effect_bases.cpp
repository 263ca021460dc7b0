/*
 * Gives the effect classes an idle limit and a pair of delay lines. The limit is held twice, in an
 * entry of Properties and in the Timeout field; SetTimeoutProperty sets both, and Perform copies
 * the first into the second. A rate change in SetInfo only marks the lines for resizing, and the
 * next AllocateDelayBuffers call does the work.
 */
#include "plugins/effect_bases.h"

#include <algorithm>

namespace {
constexpr const char* kTimeoutName = "Timeout";
}

TRizududivFX::TRizududivFX()
{
    DefaultTheme = 4;
    AutoMapNRPN = true;
    Kind = cards::kKindEffect;
    Properties.push_back({kTimeoutName,
                          "Period in milliseconds after which effect will stop processing to save CPU time .", 2,
                          cards::kEffectTimeout});
    Timeout = cards::kEffectTimeout;
}

TDSPPLuginX::Property* TRizududivFX::TimeoutProperty()
{
    auto it =
        std::find_if(Properties.begin(), Properties.end(), [](const Property& p) { return p.Name == kTimeoutName; });
    return it == Properties.end() ? nullptr : &*it;
}

void TRizududivFX::SetTimeoutProperty(int32_t Value)
{
    if (Property* p = TimeoutProperty()) p->Value = Value;
    Timeout = Value;
}

void TRizududivFX::TempoChanged()
{
    TDSPPLuginX::TempoChanged();
    EffectTempoChanged();
}

int32_t TRizududivFX::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    Property* p = TimeoutProperty();
    switch (Opcode) {
    case 8023:
        // Opcode 8023 first turns a negative period into 1 (-5 becomes 1, 0 stays 0), then shares
        // the copy step with 8031.
        if (p && p->Value < 0) p->Value = 1;
        [[fallthrough]];
    case 8031:
        if (p) Timeout = p->Value;
        return 1;
    case 8033:
        IdleBlocks = Timeout;
        return 1;
    default:
        return TDSPPLuginX::Perform(Opcode, Data, V1, V2, V3);
    }
}

TRizudUdivDelay::TRizudUdivDelay()
{
    SetTimeoutProperty(cards::kDelayTimeout);
    WantsTimeInfo = true;
}

void TRizudUdivDelay::SetInfo(TDSPRateInfo& Record)
{
    TRizududivFX::SetInfo(Record);
    DelayRequestedSize = Record.SamplesPerMs * DelayBaseLength;
    DelayReallocPending = true;
}

void TRizudUdivDelay::FreeDelayBuffers()
{
    DelayLeft.clear();
    DelayLeft.shrink_to_fit();
    DelayRight.clear();
    DelayRight.shrink_to_fit();
}

void TRizudUdivDelay::AllocateDelayBuffers()
{
    if (!DelayReallocPending) return;
    DelayReallocPending = false;
    // At least one millisecond is requested. With 48 samples per millisecond, a base length of 512
    // asks for 24576 and a base of 0 for 48.
    DelayRequestedSize = std::max(DelayRequestedSize, Info->SamplesPerMs);
    if (DelayRequestedSize == DelaySize) return;
    DelaySize = DelayRequestedSize;
    DelayMask = DelaySize - 1;
    DelayHalfSize = DelaySize / 2;
    if (DelayPosition >= DelaySize) DelayPosition = 0;
    DelayLeft.resize(size_t(DelaySize), 0.0f);
    DelayRight.resize(size_t(DelaySize), 0.0f);
    DelayBuffersChanged = true;
}

TRizududivReverb::TRizududivReverb() { SetTimeoutProperty(cards::kReverbTimeout); }

// A virtual call in a destructor does not reach overrides in derived cards, whose parts are
// already destroyed.
TRizududivReverb::~TRizududivReverb() { FreeDelayBuffers(); }
