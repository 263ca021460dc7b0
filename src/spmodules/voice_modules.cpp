#include "spmodules/voice_modules.h"

#include <algorithm>

#include "dsp/design_voices.h"

namespace {

constexpr int32_t kLongestTimeout = 10000;
// The counter grows by this much for every silent sample of a check.
constexpr float kSilenceStep = 10.0f;
constexpr uint8_t kSinkBoxStyle = 2;

} // namespace

TSPVoiceReduction::TSPVoiceReduction()
{
    SetPortCounts(1, 0);
    Input(0).Name = "Input";
    Input(0).Label = "In";
    Input(0).Description =
        "Voice off detection . Connect this to envelope outputs to turn voices off upon envelope completion";
    Name = "Voice Reduction";
    Caption = "VR";
    Description = "When the input signal reaches zero , the voice is turned off . If there are many VR processors , "
                  "then the voice will only turn off when they have all detected a zero signal . Normally this gets "
                  "connected to envelope signals . The signal is not changed .";
    HelpContext = 1179;
    MultiVoice = true;
    MultiVoiceToggleAllowed = false;
    ShowVoiceLamp = false;
    BoxStyle = kSinkBoxStyle;
}

void TSPVoiceReduction::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    VoiceTimeout = std::clamp(VoiceTimeout, 1, kLongestTimeout);
}

bool TSPVoiceReduction::AttachVoices()
{
    TSPIOPort& in = Input(0);
    if (in.Connections.empty() || Disabled) return false;
    TSPBAse* source = in.Connections[0].Module;
    int16_t port = in.Connections[0].Port;
    if (!source || !source->GetLiveSource(source, port, VoiceCount)) return false;
    in.Connected = true;
    in.Connections[0].ResolvedModule = source;
    in.Connections[0].ResolvedPort = port;
    for (int16_t v = 0; v < VoiceCount; ++v) {
        const float* pointer = nullptr;
        if (TDSPControl* e = Engine(v); e && source->GetOutputPointer(pointer, port, v))
            e->InputBlock = const_cast<float*>(pointer);
    }
    ResolvedOutput = port;
    return true;
}

uint32_t TSPVoiceReduction::CheckVoices()
{
    uint32_t detected = 0;
    if (!VoiceManager) return detected;
    const int32_t active = std::clamp(VoiceManager->ActiveVoices, 1, kDesignVoiceCount);
    for (int16_t v = 0; v < active; ++v) {
        const TSPVoice& voice = *VoiceManager->Voices[size_t(v)];
        TDSPControl* e = Engine(v);
        if (voice.Finished || voice.Status != kVoiceReleased || !e || !e->InputBlock) continue;
        for (int32_t i = 0; i < Info->BlockLength; ++i) {
            if (e->InputBlock[0] != 0.0f) {
                e->OutputValue = 0.0f;
                continue;
            }
            if (e->OutputValue > float(VoiceTimeout)) detected |= 1u << v;
            e->OutputValue += kSilenceStep;
        }
    }
    return detected;
}
