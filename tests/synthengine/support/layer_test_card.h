#pragma once

// An instrument with the sequencer layers: a sine per voice whose gain is the layers' voice
// gain routine. Parameters: the polyphony, the 158 gate-sequencer roles in role order, the
// multi-arpeggiator's block and the four 64-step sequencers' blocks.

#include "synthengine/seq64_layer.h"
#include "synthengine/voices.h"

namespace synth_test {

inline constexpr int32_t kArpVoicesParameter = cards::kFirstOwnParameter;
inline constexpr int32_t kArpFirstRoleParameter = cards::kFirstOwnParameter + 1;
inline constexpr int32_t kFirstPlayerParameter = kArpFirstRoleParameter + synth::kArpRoleCount;
inline constexpr int32_t kLayerParameterCount = kFirstPlayerParameter + synth::kSeq64RoleCount;

class LayerTestVoice : public TDSPSynthVoice {
public:
    void NoteStart() override;
    double Phase = 0.0;
    double Increment = 0.0;
};

class LayerTestCard : public TRizudUdivSeq64Synth<TDSPPLuginX> {
public:
    // Enabled: the card places the gate-sequencer roles; Sequencers: 64-step sequencers (0..4);
    // Players: the multi-arpeggiator's block.
    explicit LayerTestCard(bool Enabled = true, int32_t Sequencers = 0, bool Players = false);
    void DeclareParameters() override;
    void ParameterChanged(int32_t Index) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void Process() override;
    bool ProcessBlock() override;

    TDSPSynthVoice& V(int32_t Index) const { return *static_cast<TDSPSynthVoice*>(Voice(Index)); }
    LayerTestVoice* TestVoice(int32_t Index) const { return static_cast<LayerTestVoice*>(Voice(Index)); }
    // Parameter index of a role.
    static int32_t P(int32_t Role) { return kArpFirstRoleParameter + Role; }
    // Parameter index of a role of the 64-step layer.
    static int32_t P64(int32_t Role) { return kFirstPlayerParameter + Role; }
    void Build(int32_t Voices);
    // Renders Blocks blocks of the left channel.
    std::vector<float> Render(int32_t Blocks);
};

} // namespace synth_test
