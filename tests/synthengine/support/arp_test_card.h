#pragma once

// An instrument with the two gate sequencers per voice: a sine per voice whose gain is the
// layer's voice gain routine. Parameters: the polyphony, then the 158 sequencer roles in
// role order.

#include "synthengine/arp_layer.h"
#include "synthengine/voices.h"

namespace synth_test {

inline constexpr int32_t kArpVoicesParameter = cards::kFirstOwnParameter;
inline constexpr int32_t kArpFirstRoleParameter = cards::kFirstOwnParameter + 1;

class ArpTestVoice : public TDSPSynthVoice {
public:
    void NoteStart() override;
    double Phase = 0.0;
    double Increment = 0.0;
};

class ArpTestCard : public TRizudUdivArpSynth<TDSPPLuginX> {
public:
    // Enabled: the card places every role and builds the reverse map.
    explicit ArpTestCard(bool Enabled = true);
    void DeclareParameters() override;
    void ParameterChanged(int32_t Index) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void Process() override;
    bool ProcessBlock() override;

    ArpTestVoice* TestVoice(int32_t Index) const { return static_cast<ArpTestVoice*>(Voice(Index)); }
    // Parameter index of a role.
    static int32_t P(int32_t Role) { return kArpFirstRoleParameter + Role; }
    void Build(int32_t Voices);
    // Renders Blocks blocks of the left channel.
    std::vector<float> Render(int32_t Blocks);
};

} // namespace synth_test
