/*
 * Lets tests build and edit a module graph without a real card. Design joins a TSPMaster to a
 * TestHost and replaces the master's id source and millisecond clock with its own fields, so a
 * test sets ids and time by hand. Modules enter by type id through Add or as a ready Nest through
 * AddNest, at the root level unless another is given. What the graph asks of its host can then be
 * read from the TestHost's counter and vectors.
 */
#pragma once

// A host card for designs in tests: counts its lock, holds the audio ports and records requests.

#include <algorithm>
#include <memory>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "structure/host_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace sct_test {

class TestHost : public sct::HostCard {
public:
    // Inside the initialiser's brackets Rate is the parameter, which hides the member being set.
    explicit TestHost(int32_t Rate = 44100, int32_t Block = 64) : Rate(MakeRateInfo(Rate, Block))
    {
        InitSignalBlocks();
    }
    // No mutex is taken; balanced calls bring the depth back to 0.
    void Lock() override { ++LockDepth; }
    void Unlock() override { --LockDepth; }
    TDSPRateInfo& RateInfo() override { return Rate; }
    int32_t OutputPortCount() const override { return int32_t(OutputPorts.size()); }
    void AddOutputPort(TSPBAse& Channel) override { OutputPorts.push_back(&Channel); }
    void AddInputPort(TSPBAse& Channel) override { InputPorts.push_back(&Channel); }
    void RemovePortOf(TSPBAse& Channel) override
    {
        // Erases by address from both lists, so a channel found in neither changes nothing.
        std::erase(OutputPorts, &Channel);
        std::erase(InputPorts, &Channel);
    }
    void Perform(int32_t Request) override { Requests.push_back(Request); }
    int32_t CurrentProgram() const override { return Program; }

    TDSPRateInfo Rate;
    int LockDepth = 0;
    std::vector<TSPBAse*> OutputPorts;
    std::vector<TSPBAse*> InputPorts;
    std::vector<int32_t> Requests;
    int32_t Program = 0;
};

// A module that owns a nested level, standing in for the custom processor.
class Nest : public TSPBAse, public sct::NestedOwner {
public:
    Nest() : Inner(std::make_unique<TSPList>()) {}
    TSPList& NestedLevel() override { return *Inner; }
    bool InParentPanel() const override { return InPanel; }
    std::unique_ptr<TSPList> Inner;
    bool InPanel = false;
};

// A master on a test host whose ids are drawn from a fixed sequence, then counting upward.
struct Design {
    Design()
    {
        // With Ids {7, 7} the draws are 7, 7, 100, 101. The lambdas hold this, so a Design must
        // stay at its address.
        Master.IdSource = [this] { return Ids.empty() ? NextId++ : Take(); };
        Master.MillisecondClock = [this] { return Now; };
    }
    int32_t Take()
    {
        const int32_t id = Ids.front();
        Ids.erase(Ids.begin());
        return id;
    }
    TSPBAse& Add(int32_t Type, TSPList* Level = nullptr)
    {
        TSPList& l = Level ? *Level : Master.Root();
        TProcessorInfo info;
        info.TypeId = Type;
        info.NewProcessor = true;
        EXPECT_TRUE(l.CreateProcessor(info)) << l.LastError;
        return *info.Processor;
    }
    Nest& AddNest(TSPList* Level = nullptr)
    {
        TSPList& l = Level ? *Level : Master.Root();
        TProcessorInfo info;
        info.TypeId = sct::kCustomProcessorType;
        info.NewProcessor = true;
        auto n = std::make_unique<Nest>();
        // Taken before the move, which leaves n null.
        Nest& ref = *n;
        l.AttachProcessor(std::move(n), info);
        return ref;
    }

    TestHost Host;
    // Declared after Host, so the host outlives the master.
    TSPMaster Master{&Host};
    std::vector<int32_t> Ids;
    int32_t NextId = 100;
    int64_t Now = 1000;
};

} // namespace sct_test
