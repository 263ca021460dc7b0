// The sequencer layers at 44.1 kHz: one parameter change reaching 32 voices, and one 1 ms block
// of 16 voices with and without both gate sequencers, four 64-step sequencers and 8 Rozu
// players. The aim is that the layers add under 5 % to a voice's render; the voices here are a
// bare sine, far lighter than a real card's, so the difference overstates the layers' share.
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "synthengine/seq64_layer.h"

namespace {

constexpr int32_t kFirstArp = cards::kFirstOwnParameter;
constexpr int32_t kFirstBlock = kFirstArp + synth::kArpRoleCount;

// A card with both gate sequencers, four 64-step sequencers and the players placed after
// its own parameters; voices render a sine under the layers' gain.
class LayersCard : public TRizudUdivSeq64Synth<TDSPPLuginX> {
public:
    explicit LayersCard(int32_t Voices)
    {
        EffectName = "Layers Bench";
        Kind = cards::kKindInstrument;
        SetUniqueId('b', 'L', 'a', 'y');
        SetParameterCount(kFirstBlock + synth::kSeq64RoleCount);
        ArpLayerEnabled = true;
        for (int32_t r = 0; r < synth::kArpRoleCount; ++r)
            ArpRoleIndex[size_t(r)] = int16_t(kFirstArp + r);
        BuildArpParamMap();
        SequencerCount = 4;
        AssignSeq64ParamIndexes(kFirstBlock, kFirstBlock + synth::kPlayerRoleCount);
        BuildSeq64ParamMap();
        Initialize();
        RequestPolyphony(Voices, false);
        ApplyPolyphony();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TDSPSynthVoice>(); }
    // One 1 ms block; Layers false renders the voices alone.
    float Render(bool Layers)
    {
        float sum = 0;
        const int32_t n = Info->SamplesPerMs;
        if (Layers) RunSequencePlayers();
        for (int32_t i = 0; i < HighestUsedVoice; ++i) {
            auto* v = static_cast<TDSPSynthVoice*>(Voices[size_t(i)].get());
            if (v->State == kVoiceFree) continue;
            if (Layers) {
                v->ForEachSequencer([](auto& s) { s.Process(); });
                RunVoiceGain(*v, 1.0f, 0.0f, n);
            }
            for (int32_t s = 0; s < n; ++s) {
                v->Envelope1.StepSample();
                const float g = Layers ? v->GateSeq1.OutputBlock[s] : 1.0f;
                sum += std::sin(0.01f * float(s + i)) * v->Envelope1.OutputValue * g;
            }
        }
        return sum;
    }
    void SetRole64(int32_t Role, float V) { SetParameter(kFirstBlock + Role, V); }
};

void ParameterFanOut(benchmark::State& State)
{
    LayersCard card(32);
    int32_t k = 0;
    for (auto _ : State) {
        const int32_t s = k % 4;
        card.SetRole64(synth::Seq64Role(s, synth::kS64Len), float(20 + k % 40));
        ++k;
    }
}
BENCHMARK(ParameterFanOut)->Name("SeqLayers/ParameterTo32VoicesOf4Sequencers");

template <bool Layers> void SixteenVoiceBlock(benchmark::State& State)
{
    LayersCard card(16);
    card.SetParameter(kFirstArp + synth::kSeqPower, 1);
    card.SetParameter(kFirstArp + synth::kSeq2FirstRole + synth::kSeqPower, 1);
    for (int32_t s = 0; s < 4; ++s)
        card.SetRole64(synth::Seq64Role(s, synth::kS64Power), 1);
    for (int16_t k = 0; k < 16; ++k)
        card.NoteOn({144, int16_t(48 + k), 100, 0});
    if (Layers) {
        // Eight players on top, their notes going to the same voices.
        card.SetRole64(synth::kRozuVoices, 8);
        card.SetRole64(synth::kRozuUnit, 0);
        card.SetRole64(synth::kRozuLen, 20);
        card.Render(true);
        card.SetRole64(synth::kRozuOn, 1);
        for (int16_t k = 0; k < 8; ++k)
            card.ReceiveMidi({144, int16_t(60 + k), 100, 0});
    }
    for (auto _ : State)
        benchmark::DoNotOptimize(card.Render(Layers));
}
BENCHMARK(SixteenVoiceBlock<false>)->Name("SeqLayers/Block16VoicesAlone");
BENCHMARK(SixteenVoiceBlock<true>)->Name("SeqLayers/Block16VoicesAllSequencers8Players");

} // namespace
