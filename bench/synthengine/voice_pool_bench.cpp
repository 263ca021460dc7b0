#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "synthengine/voice_pool.h"

namespace {

// A 32-voice pool card whose voices run their first envelope: the pool's share of a block.
class BenchCard : public TRizudUdivSynthBase<TDSPPLuginX> {
public:
    BenchCard()
    {
        Initialize();
        RequestPolyphony(32, false);
        ApplyPolyphony();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TDSPEnvVoice>(); }
    // One 1 ms block: the envelope and a sine per sounding voice, ages and ends.
    float Render()
    {
        float sum = 0;
        const int32_t n = Info->SamplesPerMs;
        for (int32_t i = 0; i < HighestUsedVoice; ++i) {
            auto* v = static_cast<TDSPEnvVoice*>(Voices[size_t(i)].get());
            if (v->State == kVoiceFree) continue;
            for (int32_t s = 0; s < n; ++s) {
                v->Envelope1.StepSample();
                sum += std::sin(0.01f * float(s + i)) * v->Envelope1.OutputValue;
            }
            v->Age += n;
        }
        return sum;
    }
};

// Fills the pool: keys 40 to 71 held.
void SoundThirtyTwoNotes(BenchCard& card)
{
    for (int16_t k = 0; k < 32; ++k)
        card.NoteOn({144, int16_t(40 + k), 100, 0});
}

void NoteOnWithFullPool(benchmark::State& State)
{
    BenchCard card;
    SoundThirtyTwoNotes(card);
    int16_t key = 0;
    for (auto _ : State) {
        card.NoteOn({144, int16_t(40 + key), 100, 0});
        key = int16_t((key + 7) % 64);
    }
}
BENCHMARK(NoteOnWithFullPool);

void Render32VoicesPerBlock(benchmark::State& State)
{
    BenchCard card;
    SoundThirtyTwoNotes(card);
    for (auto _ : State)
        benchmark::DoNotOptimize(card.Render());
}
BENCHMARK(Render32VoicesPerBlock);

// The bookkeeping alone of a block with 32 sounding voices: note-off, note-on and the scan.
void PoolBookkeepingPerBlock(benchmark::State& State)
{
    BenchCard card;
    SoundThirtyTwoNotes(card);
    int16_t key = 0;
    for (auto _ : State) {
        card.NoteOff({128, int16_t(40 + key), 0, 0});
        card.NoteOn({144, int16_t(40 + key), 100, 0});
        key = int16_t((key + 1) % 32);
    }
}
BENCHMARK(PoolBookkeepingPerBlock);

} // namespace
