// The rack as the song's offline renders drive it: the rate they render at, the master card's
// bypass, the rack's own block routine.

#include "dsp/rate_info.h"
#include "rack/synth.h"

int32_t TSynth::OfflineSampleRate() const { return Info ? Info->SampleRate : PluginRateInfo.SampleRate; }

void TSynth::SetOfflineSampleRate(int32_t Rate)
{
    SetGlobalSampleRate(Rate, -1);
    SetInfo(PluginRateInfo);
}

bool TSynth::MasterBypass() const { return Master && Master->GetParameter(cards::kBypassParameter) != 0.0f; }

void TSynth::SetMasterBypass(bool On)
{
    if (Master) Master->SetParameter(cards::kBypassParameter, On ? 1.0f : 0.0f);
}
