// CobaltFM with 16 held voices and all 36 routes in use, per 1 ms block at 44.1 kHz, beside a
// host-rendered peer (Debian's zynaddsubfx-vst through our VST host) playing 16 notes in the
// same run. Items are voice blocks, so the inverse of items per second is the time per voice;
// the aim is at most half the peer's. CobaltFMOverPeer renders both in turns, a burst of each
// per iteration, so that both see the same machine load: its counter "speed" is the median of
// the peer's time over ours per burst (the aim 2, at least 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"
#include "plugins/vst_host_card.h"

namespace {

constexpr int32_t kVoices = 16;
constexpr const char* kPeer = "/usr/lib/vst/ZynAddSubFX.so";

TCardMidiEvent NoteOn(int16_t Key)
{
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = Key;
    e.Value = 100;
    return e;
}

// The loudest sample of the last block: both sides really play.
double Peak(TDSPPLuginX& Card)
{
    double peak = 0;
    const float* o = Card.OutputBlock(0);
    for (int32_t i = 0; i < 2 * Card.Frames(); ++i)
        peak = std::max(peak, double(std::fabs(o[i])));
    return peak;
}

std::unique_ptr<zrp::TSPFMSynth6> SoundingCobalt()
{
    std::unique_ptr<zrp::TSPFMSynth6> c(static_cast<zrp::TSPFMSynth6*>(*zrp::CobaltFMRizudUdivMain()));
    c->Initialize();
    c->RequestPolyphony(kVoices, false);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    for (int32_t r = 0; r < 36; ++r)
        c->SetParameter(zrp::kCobaltRoutes + r, float(200 + 10 * r));
    c->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        c->NoteOn(NoteOn(int16_t(40 + 2 * k)));
    for (int32_t b = 0; b < 50; ++b)
        c->ProcessBlock();
    if (c->SoundingCount != kVoices) return nullptr;
    return c;
}

// The peer with 16 notes held, or null when it is missing or does not load.
std::unique_ptr<TVSTPluginMaster> SoundingPeer()
{
    if (!std::filesystem::exists(kPeer)) return nullptr;
    auto card = std::make_unique<TVSTPluginMaster>();
    card->OpenFile(kPeer);
    card->Initialize();
    if (!card->Host->Loaded) return nullptr;
    card->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        card->NoteOn(NoteOn(int16_t(40 + 2 * k)));
    for (int32_t b = 0; b < 50; ++b)
        card->ProcessBlock();
    return card;
}

void CobaltFM16Voices(benchmark::State& State)
{
    std::unique_ptr<zrp::TSPFMSynth6> c = SoundingCobalt();
    if (!c) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["peak"] = Peak(*c);
}
BENCHMARK(CobaltFM16Voices)->Unit(benchmark::kMicrosecond);

// The same with LFO 1 vibrato on every oscillator, so that each tick sets six new pitches.
void CobaltFM16VoicesVibrato(benchmark::State& State)
{
    std::unique_ptr<zrp::TSPFMSynth6> c = SoundingCobalt();
    if (!c) return State.SkipWithError("not every voice sounds");
    constexpr int32_t kLfo1Rate = 81, kLfo1Amp = 83, kFirstPitchLfo = 98;
    c->SetParameter(kLfo1Rate, 600);
    c->SetParameter(kLfo1Amp, 1000);
    for (int32_t n = 0; n < 6; ++n)
        c->SetParameter(kFirstPitchLfo + n, 600);
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["peak"] = Peak(*c);
}
BENCHMARK(CobaltFM16VoicesVibrato)->Unit(benchmark::kMicrosecond);

void HostedPeer16Voices(benchmark::State& State)
{
    std::unique_ptr<TVSTPluginMaster> card = SoundingPeer();
    if (!card) return State.SkipWithError("zynaddsubfx-vst is missing or did not load");
    for (auto _ : State)
        benchmark::DoNotOptimize(card->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["peak"] = Peak(*card);
}
BENCHMARK(HostedPeer16Voices)->Unit(benchmark::kMicrosecond);

void CobaltFMOverPeer(benchmark::State& State)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t kBurst = 20;
    std::unique_ptr<zrp::TSPFMSynth6> ours = SoundingCobalt();
    if (!ours) return State.SkipWithError("not every voice sounds");
    std::unique_ptr<TVSTPluginMaster> peer = SoundingPeer();
    if (!peer) return State.SkipWithError("zynaddsubfx-vst is missing or did not load");
    std::vector<double> speed, oursUs, peerUs;
    for (auto _ : State) {
        const Clock::time_point t0 = Clock::now();
        for (int32_t b = 0; b < kBurst; ++b)
            benchmark::DoNotOptimize(ours->ProcessBlock());
        const Clock::time_point t1 = Clock::now();
        for (int32_t b = 0; b < kBurst; ++b)
            benchmark::DoNotOptimize(peer->ProcessBlock());
        const Clock::time_point t2 = Clock::now();
        const double o = std::chrono::duration<double, std::micro>(t1 - t0).count() / kBurst;
        const double p = std::chrono::duration<double, std::micro>(t2 - t1).count() / kBurst;
        oursUs.push_back(o);
        peerUs.push_back(p);
        speed.push_back(p / std::max(o, 1e-9));
    }
    auto median = [](std::vector<double>& X) {
        if (X.empty()) return 0.0;
        std::nth_element(X.begin(), X.begin() + std::ptrdiff_t(X.size() / 2), X.end());
        return X[X.size() / 2];
    };
    State.counters["speed"] = median(speed);
    State.counters["ours_us"] = median(oursUs);
    State.counters["peer_us"] = median(peerUs);
    State.counters["peak"] = Peak(*ours);
}
BENCHMARK(CobaltFMOverPeer)->Unit(benchmark::kMicrosecond);

} // namespace
