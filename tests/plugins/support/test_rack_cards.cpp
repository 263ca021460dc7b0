#include "test_rack_cards.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cards_test {

TestInstrument::TestInstrument()
{
    EffectName = "Test Instrument";
    Kind = cards::kKindInstrument;
    SetUniqueId('t', 'I', 'n', 's');
    SetParameterCount(cards::kFirstOwnParameter + 1);
    VoicesParameter = kVoicesParameter;
    NoteOffs.reserve(256); // recorded on the audio thread
}

void TestInstrument::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    if (!ParamInfos->Declared)
        InitParamInfo(10, ParamInfos->Items[kVoicesParameter], "Voices", 0, 8, 1, 16, "Polyphony");
}

void TestInstrument::NoteOn(const TCardMidiEvent& Event)
{
    auto it = std::find_if(Notes.begin(), Notes.end(), [](const Note& n) { return n.Key < 0; });
    if (it != Notes.end()) *it = {Event.Number, float(Event.Value) / 127.0f};
}

void TestInstrument::NoteOff(const TCardMidiEvent& Event)
{
    NoteOffs.push_back(Event.Kind == 128 ? Event.Number : int16_t(-1));
    for (auto& n : Notes)
        if (n.Key == Event.Number) n = {};
}

void TestInstrument::Process()
{
    float* out = OutputBlock(0);
    const int32_t n = Frames();
    const double w = 2 * std::numbers::pi * Frequency / double(Info->SampleRate);
    for (int32_t i = 0; i < n; ++i) {
        float level = 0;
        for (const auto& note : Notes)
            level += note.Key >= 0 ? note.Level : 0.0f;
        const float v = level * float(std::sin(w * double(Phase + i)));
        out[2 * i] = out[2 * i + 1] = v;
    }
    Phase += n;
    DetectSignal(out);
}

bool TestInstrument::ProcessBlock()
{
    Resume();
    bool r = false;
    if (Active) {
        PullInputs();
        Process();
        r = OutputSounding;
        if (r) ApplyOutputGain();
    }
    ProducedSignal = r;
    Suspend();
    return r;
}

TestEffect::TestEffect()
{
    EffectName = "Test Effect";
    Kind = cards::kKindEffect;
    SetUniqueId('t', 'E', 'f', 'x');
    SetParameterCount(cards::kFirstOwnParameter + 1);
}

void TestEffect::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    if (!ParamInfos->Declared)
        InitParamInfoReal(34, ParamInfos->Items[kEffectGain], "Gain", 0, 1, 0, 2, 0.0f, 2.0f, 0.01f, 0, "Gain");
}

void TestEffect::Process()
{
    const float g = GetParameter(kEffectGain);
    const float* in = InputBlock(0);
    float* out = OutputBlock(0);
    for (int32_t i = 0; i < 2 * Frames(); ++i)
        out[i] = g * in[i];
    OutputSounding = true;
}

int RecordingHost::Count(int32_t Opcode) const
{
    return int(std::count_if(Calls.begin(), Calls.end(), [&](const HostCall& c) { return c.Opcode == Opcode; }));
}

} // namespace cards_test
