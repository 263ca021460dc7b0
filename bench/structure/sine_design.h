#pragma once

// The design the design card's benchmarks play, built in a master: a note's enveloped sine on
// both sides of the output.

#include <stdexcept>
#include <utility>

#include "bench_host.h"
#include "foundation/signal_blocks.h"
#include "plugins/dsp_plugin_x.h"
#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace bench_design {

inline TSPBAse& Add(TSPList& L, int32_t Type)
{
    TProcessorInfo info;
    info.TypeId = Type;
    info.NewProcessor = true;
    if (!L.CreateProcessor(info)) throw std::runtime_error(L.LastError);
    return *info.Processor;
}

// Note pitch -> sine -> ADSR by the gate -> voice combiner -> both sides of the output.
inline TOutPutChannelSum& BuildSine(TSPMaster& M)
{
    TSPList& root = M.Root();
    M.BeginUpdate();
    TSPBAse& pitch = Add(root, kNotePitchType);
    TSPBAse& gate = Add(root, kGateType);
    TSPBAse& osc = Add(root, 92);
    TSPBAse& env = Add(root, 65);
    TSPBAse& mul = Add(root, 27);
    TSPBAse& comb = Add(root, kVoiceCombinerType);
    auto& out = static_cast<TOutPutChannelSum&>(Add(root, kOutputChannelType));
    osc.ConnectInput(0, 0, &pitch);
    env.ConnectInput(0, 0, &gate);
    for (auto [input, text] : {std::pair{1, "5"}, {2, "20"}, {3, "0.5"}, {4, "10"}}) {
        auto& c = static_cast<TSPConstant&>(Add(root, kConstantType));
        c.ValueText = text;
        c.PropertiesChanged();
        env.ConnectInput(int16_t(input), 0, &c);
    }
    mul.ConnectInput(0, 0, &osc);
    mul.ConnectInput(1, 0, &env);
    comb.ConnectInput(0, 0, &mul);
    out.ConnectInput(0, 0, &comb);
    out.ConnectInput(1, 0, &comb);
    M.EndUpdate();
    M.AfterLoad();
    return out;
}

inline constexpr TCardMidiEvent kNote{0x90, 69, 127, 0};

// The design played by a bare master, one engine block a call: the peer of the card.
struct BareSine {
    BareSine() : Out(BuildSine(Master))
    {
        InitSignalBlocks();
        Master.Compile();
        Master.NoteOn(kNote);
    }
    void Block()
    {
        Out.RunProcessList();
        Master.Tick(Host.Rate.SamplesPerMs);
        Master.RunBlockCallbacks();
    }
    BenchHost Host;
    TSPMaster Master{&Host};
    TOutPutChannelSum& Out;
};

} // namespace bench_design
