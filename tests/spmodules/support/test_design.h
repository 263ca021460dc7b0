/*
 * Hosts modules without the full program: Add creates them, the test connects them, Compile
 * broadcasts the build steps and lets each output channel build its process list, and Render runs
 * those lists. The modules share one rate info and one voice manager, both owned by the level.
 * Connections and VoiceCount have to be set before Compile, which reads them.
 */
#pragma once

// A small design level for tests and benchmarks: owns its modules, compiles them in the
// structure model's order and renders one block per output channel.

#include <memory>
#include <vector>

#include "dsp/design_voices.h"
#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "spmodules/channel_modules.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/sp_base.h"

namespace spm_test {

class TestDesign : public spm::DesignLevel {
public:
    explicit TestDesign(int32_t Rate = 44100, int32_t Block = 64) : FRate(MakeRateInfo(Rate, Block))
    {
        InitSignalBlocks();
        FVoices.SetPolyphony(spm::kMaxVoices);
    }

    TSPVoices* VoiceManager() override { return &FVoices; }
    TDSPRateInfo& RateInfo() override { return FRate; }
    TSPVoices& Voices() { return FVoices; }

    // Level and rate info are set before the caller sees the module. The returned reference stays
    // valid when FModules grows, because the vector moves the owning pointers and not the modules.
    template <class T, class... Args> T& Add(Args&&... A)
    {
        auto m = std::make_unique<T>(std::forward<Args>(A)...);
        T& ref = *m;
        ref.Level = this;
        ref.SetInfo(FRate);
        FModules.push_back(std::move(m));
        return ref;
    }

    void Remove(TSPBAse& Module)
    {
        std::erase_if(FModules, [&](const std::unique_ptr<TSPBAse>& m) { return m.get() == &Module; });
    }

    // Clears Visiting on each module around its own call, so a flag left set by an earlier
    // notification does not carry over into this one.
    void Broadcast(int32_t Code, int32_t A1 = 0, int32_t A2 = 0, int32_t A3 = 0)
    {
        for (auto& m : FModules) {
            m->Visiting = false;
            m->Notify(this, Code, A1, A2, A3);
            m->Visiting = false;
        }
    }

    template <class F> void EachOutput(F Fn)
    {
        for (auto& m : FModules)
            if (m->ModuleType == kOutputChannelType) Fn(static_cast<TOutPutChannelSum&>(*m));
    }

    void Compile()
    {
        Broadcast(27);
        FDelays.clear();
        for (auto& m : FModules)
            if (m->ModuleType == kOneSampleDelayType) FDelays.push_back(m.get());
        Broadcast(13);
        Broadcast(15, 0, 0, VoiceCount);
        // Liveness is marked on every channel before the first one is compiled; data and proc are
        // then shared by all channels.
        EachOutput([](TOutPutChannelSum& o) { o.MarkLive(0, false); });
        TSPCompileData data;
        TSPCompileProcData proc;
        EachOutput([&](TOutPutChannelSum& o) { o.CompileChannel(data, proc); });
        Broadcast(34);
        Broadcast(19);
        EachOutput([](TOutPutChannelSum& o) { o.MarkFeedbackConnections(); });
        EachOutput([](TOutPutChannelSum& o) { o.BuildProcessList(); });
        Broadcast(24);
        Broadcast(10);
    }

    // One block of every output channel; true when any was not silent.
    bool Render()
    {
        bool sound = false;
        // RunProcessList stands on the left of the || so that it runs for every channel; the other
        // way round, the first sounding channel would stop the later ones from rendering.
        EachOutput([&](TOutPutChannelSum& o) { sound = o.RunProcessList() || sound; });
        return sound;
    }

    // A note on as the master reports it: the voices first, then the delays.
    void NoteOn(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 0x90;
        e.Number = Key;
        e.Value = 100;
        FVoices.NoteOn(e);
        for (TSPBAse* d : FDelays)
            d->NonCriticalUpdate();
    }

    int16_t VoiceCount = 1;

private:
    TDSPRateInfo FRate;
    TSPVoices FVoices;
    std::vector<std::unique_ptr<TSPBAse>> FModules;
    // Non-owning pointers into FModules, rebuilt by each Compile.
    std::vector<TSPBAse*> FDelays;
};

} // namespace spm_test
