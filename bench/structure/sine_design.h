#pragma once

// The design the design card's benchmarks play, built in a master: a note's enveloped sine on
// both sides of the output.

#include <stdexcept>
#include <utility>

#include "bench_host.h"
#include "enveloped_sine_design.h"
#include "foundation/signal_blocks.h"
#include "plugins/dsp_plugin_x.h"
#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace bench_design {

// Note pitch -> sine -> ADSR by the gate -> voice combiner -> both sides of the output.
inline TOutPutChannelSum& BuildSine(TSPMaster& M)
{
    TSPList& root = M.Root();
    M.BeginUpdate();
    TSPBAse& comb = tlv_test::AddEnvelopedSine(root);
    auto& out = static_cast<TOutPutChannelSum&>(tlv_test::AddProcessor(root, kOutputChannelType));
    out.ConnectInput(0, 0, &comb);
    out.ConnectInput(1, 0, &comb);
    M.EndUpdate();
    M.AfterLoad();
    return out;
}

inline constexpr TCardMidiEvent kNote{0x90, 69, 127, 0};

// The design played by a bare master, one engine block a call: the peer of the card.
struct BareSine {
    explicit BareSine(int32_t Rate = 44100, int32_t Block = 44) : Host(Rate, Block), Out(BuildSine(Master))
    {
        InitSignalBlocks();
        Master.Compile();
        Master.NoteOn(kNote);
    }
    void Block()
    {
        Out.RunProcessList();
        Master.Tick(Host.Rate.BlockLength);
        Master.RunBlockCallbacks();
    }
    BenchHost Host;
    TSPMaster Master{&Host};
    TOutPutChannelSum& Out;
};

} // namespace bench_design
