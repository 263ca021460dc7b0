#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/global_section.h"
#include "sampler/model_edit_lock.h"
#include "soundengine/sound_engine_types.h"

namespace {

// What the engine was asked, and whether the process-wide lock was free then.
std::vector<std::string> gAsked;

int32_t Record(TSoundEngineMessage* message)
{
    bool free = false;
    std::thread([&] {
        free = GlobalSection.TryEnter();
        if (free) GlobalSection.Leave();
    }).join();
    gAsked.push_back(std::to_string(message->Code) + (free ? " free" : " held"));
    return 0;
}

// The engine waits out a running block to hold a client off, and the block may wait for the
// lock: the client is held off and let go again only while the lock is free.
TEST(ModelEditLock, HoldsTheEngineClientOffOnlyWhileTheLockIsFree)
{
    TSoundEngineClient client{};
    client.Request = Record;
    gAsked.clear();
    {
        const smp::ModelEditLock lock(&client, true);
        bool free = true;
        std::thread([&] {
            free = GlobalSection.TryEnter();
            if (free) GlobalSection.Leave();
        }).join();
        EXPECT_FALSE(free) << "the bracket does not hold the lock";
    }
    EXPECT_EQ(gAsked, (std::vector<std::string>{std::to_string(SE_DISABLECLIENT) + " free",
                                                std::to_string(SE_ENABLECLIENT) + " free"}));
}

} // namespace
