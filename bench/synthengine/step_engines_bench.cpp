/*
 * Times one-millisecond steps of three sequencer engines through a shared template, then compares
 * an oscillator node with the bare table oscillator, per sample and per block. The SetUpSine
 * overloads give both oscillator types the same wave and pitch, so a difference in time comes from
 * the node's wrapping.
 */
#include <array>
#include <memory>

#include <benchmark/benchmark.h>

#include "dsp/dsp_oscillator_node.h"
#include "dsp/wave_tables.h"
#include "synthengine/gate_sequencer.h"
#include "synthengine/midi_step_sequencer.h"
#include "synthengine/step_sequencer64.h"

namespace {

constexpr int kVoices = 64;

// One engine millisecond for 64 voices, each with an arpeggio under a playing transport.
template <class Seq> void EngineMillisecond(benchmark::State& State)
{
    // The voices get this object's address; declared before them, it is also destroyed after them.
    // The last value works out to 500 / 120, about 4.17.
    THostTransport transport{0.0, 0.24f, true, 60000.0f / 120.0f / 120.0f};
    std::array<std::unique_ptr<Seq>, kVoices> voices;
    for (auto& v : voices) {
        v = std::make_unique<Seq>();
        v->AttachTransport(&transport);
        v->SetSteps(8);
        v->SetArpChord(1);
        v->SetArpMode(5);
        v->SetPitchSource(2);
        // Restart comes after the settings, so each engine starts its run with all of them in
        // place.
        v->Restart();
    }
    for (auto _ : State) {
        // Moved once before the voices run, so all 64 see the same position. 0.002 is 1 / 500, one
        // millisecond's share of the 60000 / 120 = 500 above.
        transport.Position += 0.002;
        for (auto& v : voices)
            v->Process();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EngineMillisecond<TDSPSequencer>)->Name("GateSequencer/64voices");
BENCHMARK(EngineMillisecond<TDSPSequencer64>)->Name("Sequencer64/64voices");
BENCHMARK(EngineMillisecond<TDSPMIDIStepSequencer>)->Name("MidiStepSequencer/64voices");

// Both sides play the same sine at middle C.
void SetUpSine(TDSPOscillator& node)
{
    InitWaveTables();
    node.SetWaveform(7);
    node.SetPitch(60.0f);
}
void SetUpSine(TDSPTableOscillator& osc)
{
    InitWaveTables();
    osc.SelectWave(7);
    // The bare oscillator is handed its rate information here, ahead of the pitch; the node's
    // setup makes no such call.
    osc.SetInfo(DefaultRateInfo);
    osc.SetPitch(60.0f);
}

// The oscillator node's per-sample render beside the bare oscillator it holds (aim: within 5%).
void NodeSine(benchmark::State& State)
{
    TDSPOscillator node;
    SetUpSine(node);
    for (auto _ : State) {
        // One iteration is 1024 samples, so divide the reported time by 1024 for the cost of a
        // sample.
        for (int i = 0; i < 1024; ++i)
            node.Process();
        benchmark::DoNotOptimize(node.OutputValue);
    }
}
BENCHMARK(NodeSine);

void BareSine(benchmark::State& State)
{
    TDSPTableOscillator osc;
    SetUpSine(osc);
    for (auto _ : State) {
        for (int i = 0; i < 1024; ++i) {
            // The bare oscillator takes two calls a sample, one to compute and one to move on,
            // where the node's loop makes one.
            osc.Process();
            osc.Advance();
        }
        benchmark::DoNotOptimize(osc.OutputValue);
    }
}
BENCHMARK(BareSine);

// A one-millisecond block: the node forwards once per block.
void NodeBlockSine(benchmark::State& State)
{
    TDSPOscillator node;
    SetUpSine(node);
    float block[256] = {};
    for (auto _ : State) {
        node.ProcessInPlace(block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(NodeBlockSine);

void BareBlockSine(benchmark::State& State)
{
    TDSPTableOscillator osc;
    SetUpSine(osc);
    float block[256] = {};
    for (auto _ : State) {
        osc.ProcessInPlace(block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BareBlockSine);

} // namespace
