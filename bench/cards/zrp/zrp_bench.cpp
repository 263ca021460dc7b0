// The subtractive engine at 44.1 kHz: re-applying every role after a program change, and the
// voice block loop with its output stage for 1, 16 and 64 voices of a sine per voice (the block
// is 1 ms: a 64-voice time under 250 us is under 25 % of it; the real oscillator, envelope and
// filter stages add to this).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "cards/zrp/zrp_changes.h"
#include "cards/zrp/zrp_render.h"
#include "cards/zrp/zrp_test_card.h"

namespace {

constexpr int32_t kS = 44;

// Every role placed, at 10 + role, every group offered.
zrp::RoleMap FullMap(std::vector<float>& Values)
{
    zrp::RoleMap m;
    m.PlaceRun(0, zrp::kRoleCount, 10);
    for (int32_t g = 0; g < int32_t(zrp::Group::Count); ++g)
        m.SetGroup(zrp::Group(g), true);
    m.SetOscEnvCount(zrp::kMaxOscEnvs);
    m.SetVoiceEnvShown(zrp::kVoiceEnvCount);
    m.Build(10 + zrp::kRoleCount);
    Values.assign(size_t(10 + zrp::kRoleCount), 0.0f);
    for (int32_t r = 0; r < zrp::kRoleCount; ++r)
        Values[size_t(10 + r)] = float(zrp::RoleSpecOf(r).Default);
    return m;
}

void ProgramChange(benchmark::State& state)
{
    std::vector<float> values;
    const zrp::RoleMap map = FullMap(values);
    zrp::EngineState s(map, [&](int32_t p) { return values[size_t(p)]; });
    for (auto _ : state) {
        s.ChangedForRoles(0, zrp::kRoleCount - 1);
        benchmark::DoNotOptimize(s.Gain);
    }
}
BENCHMARK(ProgramChange);

struct BenchVoice {
    uint8_t State = zrp::kVoiceHeld;
    int32_t TickCounter = -1;
    int32_t Age = 0;
    double Phase = 0, Increment = 0;
    dsp::StartDelay Delay;
};

struct Card {
    std::vector<BenchVoice> Voices;
    int32_t ActiveVoices = 0;
    int32_t OldestVoiceIndex = -1;
    std::array<float, kS> MixL{}, MixR{}, WorkL{}, WorkR{}, Gain{}, E1{}, E2{}, Gate{};

    explicit Card(int32_t N) : Voices(size_t(N)), ActiveVoices(N)
    {
        for (int32_t i = 0; i < N; ++i)
            Voices[size_t(i)].Increment = 2.0 * 3.141592653589793 * (110.0 + 7.0 * i) / 44100.0;
        E1.fill(0.8f);
        E2.fill(0.6f);
        Gate.fill(1.0f);
    }
    int32_t VoiceSlots() const { return int32_t(Voices.size()); }
    BenchVoice& Voice(int32_t i) { return Voices[size_t(i)]; }
    void ControlTick(BenchVoice& V)
    {
        if (V.TickCounter != -1) V.Age += kS;
        V.TickCounter = 0;
    }
    void RenderEnvelopes(BenchVoice&) {}
    void OscillatorStage(BenchVoice& V)
    {
        for (int32_t i = 0; i < kS; ++i) {
            WorkL[size_t(i)] = WorkR[size_t(i)] = float(std::sin(V.Phase));
            V.Phase += V.Increment;
        }
        V.Phase = std::fmod(V.Phase, 2.0 * 3.141592653589793);
    }
    void ProcessFilters(BenchVoice&) {}
    void WriteOutput(BenchVoice&, bool First, int32_t Offset)
    {
        zrp::VoiceGain(E1.data(), E2.data(), Gate.data(), 1.0f, 0.5f, kS, Gain.data());
        zrp::WriteVoiceToOutput(First, WorkL.data(), WorkR.data(), Gain.data(), kS, MixL.data() + Offset,
                                MixR.data() + Offset);
    }
    bool EnvelopesFinished(BenchVoice&) const { return false; }
    float* MixLeft() { return MixL.data(); }
    float* MixRight() { return MixR.data(); }
    void ClearMix()
    {
        MixL.fill(0.0f);
        MixR.fill(0.0f);
    }
};

void VoiceBlock(benchmark::State& state)
{
    Card card(int32_t(state.range(0)));
    for (auto _ : state) {
        zrp::RenderVoiceBlock(card, kS, kS);
        benchmark::DoNotOptimize(card.MixL[0]);
    }
}
BENCHMARK(VoiceBlock)->Arg(1)->Arg(16)->Arg(64);

// The whole test card: the voice loop with real envelopes and its output stage, then the FX
// rack, for 1, 16 and 64 held notes ("Voices" stops at 32, so 64 notes steal down to 32).
void TestCardBlock(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    zrp::TZRPTestCard card;
    card.Initialize();
    card.SetParameter(card.Roles.ParamOf(zrp::kRoleVoices), float(std::min(n, 32)));
    card.RequestPolyphony(n, false);
    card.ProcessBlock();
    for (int16_t k = 0; k < n; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(24 + k);
        e.Value = 100;
        card.NoteOn(e);
    }
    for (auto _ : state) {
        card.ProcessBlock();
        benchmark::DoNotOptimize(card.OutputBlock(0)[0]);
    }
    state.counters["sounding"] = double(card.SoundingCount);
}
BENCHMARK(TestCardBlock)->Arg(1)->Arg(16)->Arg(64);

} // namespace

namespace {

// Every role placed at 10 + role and every group offered, both matrices full of live rows.
class FullCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    FullCard()
    {
        EffectName = "ZRP Bench Full";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'B', 'f', '1');
        OldMaxVoices = 32;
        SetParameterCount(10 + zrp::kRoleCount);
        Roles.PlaceRun(0, zrp::kRoleCount, 10);
        for (int32_t g = 0; g < int32_t(zrp::Group::Count); ++g)
            Roles.SetGroup(zrp::Group(g), true);
        Roles.SetOscEnvCount(zrp::kMaxOscEnvs);
        Roles.SetVoiceEnvShown(zrp::kVoiceEnvCount);
        for (int32_t d = 0; d < 60; ++d) {
            AddVoiceModDest(int16_t(10 + zrp::kRoleFilter1 + 2 + d % 17), "D");
            AddVoiceModDest2(int16_t(10 + zrp::kRoleLfo1 + d % 30), "E");
        }
        BuildZRPParamMap();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<zrp::TZRPVoice<>>(); }
    bool ProcessBlock() override
    {
        Process();
        return true;
    }
    void Process() override { RenderZRPBlock<zrp::TZRPVoice<>>(); }
};

// One voice's control tick: three LFOs, pads, both matrices (22 and 44 rows) into the
// accumulator and the accumulator on the voice.
void ControlTickFull(benchmark::State& state)
{
    FullCard card;
    card.Initialize();
    card.RequestPolyphony(1, false);
    card.ProcessBlock();
    auto set = [&](int32_t Role, float V) { card.SetParameter(card.Roles.ParamOf(Role), V); };
    set(zrp::kRoleMatrix1On, 1);
    set(zrp::kRoleMatrix2On, 1);
    for (int32_t r = 0; r < zrp::kMatrix1RowCount; ++r) {
        set(zrp::kRoleMatrix1Rows + 3 * r, float(1 + r % 15));
        set(zrp::kRoleMatrix1Rows + 3 * r + 1, float(1 + r));
        set(zrp::kRoleMatrix1Rows + 3 * r + 2, 500);
    }
    for (int32_t r = 0; r < zrp::kMatrix2RowCount; ++r) {
        set(zrp::kRoleMatrix2Rows + 3 * r, float(1 + r * 3));
        set(zrp::kRoleMatrix2Rows + 3 * r + 1, float(1 + r));
        set(zrp::kRoleMatrix2Rows + 3 * r + 2, 500);
    }
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = 60;
    e.Value = 100;
    card.NoteOn(e);
    card.ProcessBlock();
    auto& v = static_cast<zrp::TZRPVoice<>&>(*card.Voices[0]);
    for (auto _ : state) {
        uint8_t ticks = 1;
        card.UpdateVoiceModSources(v, false, ticks);
        benchmark::DoNotOptimize(card.State->ModAccumulator[0]);
    }
    state.counters["rows"] = double(card.State->Matrices[0].Active.size() + card.State->Matrices[1].Active.size());
}
BENCHMARK(ControlTickFull);

// 32 held notes of the one-oscillator test card (1 ms at 44.1 kHz: under 100 us is under 10 %).
void OneOscBlock(benchmark::State& state)
{
    zrp::TZRPOneOscTestCard card;
    card.Initialize();
    card.SetParameter(card.Roles.ParamOf(zrp::kRoleVoices), 32);
    card.RequestPolyphony(32, false);
    card.ProcessBlock();
    for (int16_t k = 0; k < 32; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(36 + k);
        e.Value = 100;
        card.NoteOn(e);
    }
    for (auto _ : state) {
        card.ProcessBlock();
        benchmark::DoNotOptimize(card.OutputBlock(0)[0]);
    }
    state.counters["sounding"] = double(card.SoundingCount);
}
BENCHMARK(OneOscBlock);

} // namespace
