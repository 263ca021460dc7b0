// MIDI cards at 44.1 kHz, one 1 ms block each (a block time under 5 us is under 0.5 % of it):
// the Arpeggiator with 12 held keys playing four-note steps, a step card with 8 voices, and
// MIDIMod with 8 voices strumming, three modulators and controllers every block (aim: under
// 1 % of the block, 10 us).
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/midi/midi_family.h"
#include "cards/midi/midi_mod_card.h"
#include "cards/midi/step_card_base.h"
#include "dsp/rate_info.h"
#include "plugins/param_info.h"

namespace {

TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

// Takes what the card sends and counts it, as an instrument after it would queue it.
class Sink : public TDSPPLuginX {
public:
    void ReceiveConnectedMidi(const TCardMidiEvent&) override { ++Received; }
    int64_t Received = 0;
};

// Eight steps of a sixteenth with a short gate.
class BenchStepCard : public TStepCardBase {
public:
    BenchStepCard()
    {
        SetParameterCount(11);
        VoicesParameter = 10;
    }
    bool DeclareCardParameters() override
    {
        if (!ParamInfos->Declared) InitParamInfo(8, ParamInfo(10), "Voices", 0, 8, 1, 8, "");
        return true;
    }
    void InitVoice(TVORNVoice& Voice) override
    {
        TDSPMIDIStepSequencer& s = static_cast<TStepCardVoice&>(Voice).Sequencer;
        s.SetSteps(8);
        s.SetStepLength(6);
        for (int32_t i = 0; i < 8; ++i)
            s.SetStepPitch(i, i * 2);
    }
    void ApplyParameter(int32_t Index) override
    {
        if (Index == 10) RequestPolyphony(GetVoiceCount(), false);
    }
};
TDSPPLuginX** MakeBenchStepCard() { return (new BenchStepCard)->GetHandle(); }

struct Rig {
    explicit Rig(TDSPPLuginX** (*Make)(), int32_t VoicesIndex, int32_t Voices, int32_t Keys) : card(*Make())
    {
        card->SetInfo(Rate44);
        card->Initialize();
        card->ApplyAllParameters(false);
        card->SetParameter(VoicesIndex, float(Voices));
        sink.SetInfo(Rate44);
        sink.Initialize();
        card->AddOutputConnection(0, 0, sink.GetHandle(), 1.0f, true);
        sink.AddInputConnection(0, 0, card->GetHandle(), 1.0f, true);
        card->ProcessBlock();
        for (int16_t k = 0; k < Keys; ++k)
            card->ReceiveConnectedMidi({144, int16_t(48 + k), 100, 0});
        // Into the pattern, so the pending lists hold notes.
        for (int32_t b = 0; b < 200; ++b)
            card->ProcessBlock();
    }
    ~Rig()
    {
        card->RemoveOutputConnection(0, 0, true, int16_t(sink.PortNumber));
        sink.RemoveInputConnection(0, 0, true, int16_t(card->PortNumber));
        delete card;
    }
    TDSPPLuginX* card;
    Sink sink;
};

void ArpeggiatorBlock(benchmark::State& state)
{
    TDSPPLuginX** (*make)() = mcard::ArpeggiatorRizudUdivMain;
    Rig rig(make, 13, 12, 12);
    for (int32_t n = 1; n < 4; ++n)
        rig.card->SetParameter(22 + 3 * n, float(64 + 4 * n));
    for (auto _ : state)
        rig.card->ProcessBlock();
    state.counters["events"] = benchmark::Counter(double(rig.sink.Received), benchmark::Counter::kIsRate);
}
BENCHMARK(ArpeggiatorBlock);

void StepCardBlock(benchmark::State& state)
{
    Rig rig(MakeBenchStepCard, 10, 8, 8);
    for (auto _ : state)
        rig.card->ProcessBlock();
    state.counters["events"] = benchmark::Counter(double(rig.sink.Received), benchmark::Counter::kIsRate);
}
BENCHMARK(StepCardBlock);

void MidiModBlock(benchmark::State& state)
{
    Rig rig(mcard::MIDIModRizudUdivMain, TMidiMod::kVoices, 8, 8);
    TDSPPLuginX& c = *rig.card;
    c.SetParameter(TMidiMod::kStrumChord, 1);
    c.SetParameter(TMidiMod::kStrumSpacing, 20);
    c.SetParameter(TMidiMod::kCtrlPrecision, 1);
    c.SetParameter(TMidiMod::kSmartMod, 0);
    for (int32_t j = 0; j < TMidiMod::kModulators; ++j) {
        c.SetParameter(TMidiMod::kMod1Type + 2 * j, float(1 + j));
        c.SetParameter(TMidiMod::kMod1Number + 2 * j, float(20 + j));
        for (int32_t n = 0; n < 8; ++n)
            c.SetParameter(TMidiMod::kMod1Row + 32 * j + n, float(100 * n));
    }
    for (auto _ : state)
        c.ProcessBlock();
    state.counters["events"] = benchmark::Counter(double(rig.sink.Received), benchmark::Counter::kIsRate);
}
BENCHMARK(MidiModBlock);

} // namespace
