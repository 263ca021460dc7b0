#pragma once

// A design card made as the rack makes it, with a small playable design wired the way a user
// wires it, for the card's tests and its windows' tests.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/signal_blocks.h"
#include "spmodules/channel_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/math_modules.h"
#include "structure/design_card.h"

namespace sct_test {

inline constexpr int32_t kRate = 44100;
// The two-signal multiplier between the sine and its envelope.
inline constexpr int32_t kMultiplierType = 27;

// The card as the rack makes it: by its factory, rate set, initialised.
struct Card {
    explicit Card(int32_t SampleRate = kRate) : Rate(MakeRateInfo(SampleRate, SampleRate / 1000))
    {
        InitSignalBlocks();
        C = static_cast<TRizudUdivDesignHost*>(*RizudUdivDesignMain());
        C->SetInfo(Rate);
        C->Initialize();
        C->ApplyAllParameters(false);
    }
    ~Card() { delete C; }
    TRizudUdivDesignHost* operator->() { return C; }
    TDSPRateInfo Rate;
    TRizudUdivDesignHost* C;
};

inline TSPBAse& Add(TSPList& L, int32_t Type)
{
    TProcessorInfo info;
    info.TypeId = Type;
    info.NewProcessor = true;
    EXPECT_TRUE(L.CreateProcessor(info)) << L.LastError;
    return *info.Processor;
}

// Note pitch -> sine -> ADSR by the gate, its sustain level from a fader -> voice combiner ->
// output: what a user wires for a one-voice instrument.
inline TSPFader& BuildSynth(TRizudUdivDesignHost& C)
{
    TSPMaster& m = C.Master();
    TSPList& root = m.Root();
    m.BeginUpdate();
    TSPBAse& pitch = Add(root, 58);
    TSPBAse& gate = Add(root, 54);
    TSPBAse& osc = Add(root, 92);
    TSPBAse& env = Add(root, 65);
    TSPBAse& mul = Add(root, kMultiplierType);
    TSPBAse& comb = Add(root, 61);
    TSPBAse& out = Add(root, kOutputChannelType);
    auto& fader = static_cast<TSPFader&>(Add(root, kFaderType));
    fader.Caption = "Sustain";
    fader.Minimum = 0;
    fader.Maximum = 1;
    fader.Step = 0;
    fader.SetInPresets(true);
    fader.SetValue(0, 1.0f);
    osc.ConnectInput(0, 0, &pitch);
    env.ConnectInput(0, 0, &gate);
    const char* times[] = {"5", "20", "", "10"};
    for (int16_t i = 1; i <= 4; ++i) {
        if (i == 3) {
            env.ConnectInput(3, 0, &fader);
            continue;
        }
        auto& k = static_cast<TSPConstant&>(Add(root, kConstantType));
        k.ValueText = times[i - 1];
        k.PropertiesChanged();
        env.ConnectInput(i, 0, &k);
    }
    mul.ConnectInput(0, 0, &osc);
    mul.ConnectInput(1, 0, &env);
    comb.ConnectInput(0, 0, &mul);
    out.ConnectInput(0, 0, &comb);
    out.ConnectInput(1, 0, &comb);
    m.EndUpdate();
    m.AfterLoad();
    C.Perform(sct::kRequestParametersChanged);
    return fader;
}

// The level's first module of Type, or nullptr.
inline TSPBAse* OfType(TSPList& L, int32_t Type)
{
    for (int32_t i = 0; i < L.ProcessorCount(); ++i)
        if (L.Processor(i).ModuleType == Type) return &L.Processor(i);
    return nullptr;
}

// Where a module goes into BuildSynth's voice: between the note pitch and the sine, between the
// sine and the envelope's multiplier, or between the multiplier and the voice combiner.
enum class Place { BeforeSine, AfterSine, AfterEnvelope };

struct VoiceModuleKind {
    const char* What;
    int32_t Type;
    Place Where;
    // A delay line's time and feedback (the switchable filter's cutoff for the second), from
    // constants on inputs 1 and 2; none leaves them alone.
    const char* DelayMs = nullptr;
    const char* Feedback = nullptr;
    // The switchable filter's type, from a constant on its input 1.
    const char* FilterType = nullptr;
};

// Kind's module put into the voice BuildSynth made, and the design compiled; type 0 puts none.
inline void AddToVoice(TRizudUdivDesignHost& C, const VoiceModuleKind& Kind)
{
    constexpr int32_t kNotePitchType = 58, kSineType = 92, kVoiceCombinerType = 61;
    if (Kind.Type == 0) return;
    TSPMaster& m = C.Master();
    TSPList& root = m.Root();
    TSPBAse& osc = *OfType(root, kSineType);
    TSPBAse& mul = *OfType(root, kMultiplierType);
    m.BeginUpdate();
    TSPBAse& x = Add(root, Kind.Type);
    switch (Kind.Where) {
    case Place::BeforeSine:
        x.ConnectInput(0, 0, OfType(root, kNotePitchType));
        osc.ConnectInput(0, 0, &x);
        break;
    case Place::AfterSine:
        x.ConnectInput(0, 0, &osc);
        mul.ConnectInput(0, 0, &x);
        break;
    case Place::AfterEnvelope:
        x.ConnectInput(0, 0, &mul);
        OfType(root, kVoiceCombinerType)->ConnectInput(0, 0, &x);
        break;
    }
    const char* values[] = {Kind.FilterType ? Kind.FilterType : Kind.DelayMs, Kind.Feedback};
    for (int16_t i = 0; i < 2; ++i) {
        if (!values[i]) continue;
        auto& k = static_cast<TSPConstant&>(Add(root, kConstantType));
        k.ValueText = values[i];
        k.PropertiesChanged();
        x.ConnectInput(int16_t(1 + i), 0, &k);
    }
    m.EndUpdate();
    m.Recompile();
}

inline void Note(TRizudUdivDesignHost& C, bool On)
{
    TCardMidiEvent e;
    e.Kind = On ? 0x90 : 0x80;
    e.Number = 69;
    e.Value = On ? 100 : 0;
    if (On)
        C.NoteOn(e);
    else
        C.NoteOff(e);
}

// Left channel of Ms blocks.
inline std::vector<float> Render(TRizudUdivDesignHost& C, int Ms)
{
    std::vector<float> v;
    for (int b = 0; b < Ms; ++b) {
        const bool sounded = C.ProcessBlock();
        const float* p = C.AudioOutputs.empty() ? nullptr : C.OutputBlock(0);
        for (int i = 0; i < C.Frames(); ++i)
            v.push_back(sounded && p ? p[2 * i] : 0.0f);
    }
    return v;
}

inline double Rms(const std::vector<float>& V, size_t From)
{
    double s = 0;
    for (size_t i = From; i < V.size(); ++i)
        s += double(V[i]) * V[i];
    return std::sqrt(s / double(V.size() - From));
}

} // namespace sct_test
