#pragma once

// The plug-in core's card layer over the VST side: the design's audio channel modules, note
// events, the controller map applied to the host's MIDI, and pitch bend.

#include <cstdint>
#include <vector>

#include "vstcore/dsp_vst_base.h"

class TOutPutChannelSum;
class TInputChannelSum;

namespace vst {
inline constexpr float kPitchBendRange = 2.0f;
// Internal controller targets beyond the MIDI controllers.
inline constexpr int32_t kTargetKeyPressure = 129;
inline constexpr int32_t kTargetPitchBend = 130;
inline constexpr int32_t kTargetFourteenBit = 131;
} // namespace vst

class TDSPVSTPlugin : public TDSPVSTBase {
public:
    TDSPVSTPlugin();
    ~TDSPVSTPlugin() override;

    void ReceiveEvent(const TCardMidiEvent& Event) override;
    virtual void NoteOnEvent(const TCardMidiEvent& Event) {}
    virtual void NoteOffEvent(const TCardMidiEvent& Event) {}
    void ApplyControllerTarget(const TParamCtrl& Mapping, float Value, const TCardMidiEvent& Event) override;
    void ControllerMapChanged() override;

    std::vector<TOutPutChannelSum*> OutputModules;
    std::vector<TInputChannelSum*> InputModules;
    int32_t RawPitchBend = 0;
    float PitchBendRange = vst::kPitchBendRange;
    float PitchBendOffset = 0.0f;
    int32_t KeyPressure[128] = {};
    int32_t FourteenBitCoarse = 0, FourteenBitFine = 0;
};
