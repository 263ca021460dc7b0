/*
 * Runs the engine with the JACK driver chosen and a server name that should match nothing. The
 * first source starts the driver, which reports its failure once, yet output must run and keep
 * calling the source. Removing the last source must stop it again.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

#include "platform/dispatcher.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/jack_audio_driver.h"
#include "support/engine_fixture.h"
#include "support/wait_for.h"

namespace {

using tlv_test::ScopedEnv;
using tlv_test::ScriptedUserInterface;

// Atomic because the source callback adds to it while the test polls it.
std::atomic<int64_t> gCalls{0};
void CountingSource(TSPCallbackArg* Arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(Arg->Argument);
    for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
        req->Buffer[i] = 0.25f;
    gCalls.fetch_add(1);
}

// A stored JACK driver whose server is not running: the start says so once and the null
// device keeps the song clock going.
class JackStartFailureTest : public tlv_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine::RegisterJackAudioDriver();
        // Stored before the test calls Attach, so the engine finds JACK as its chosen driver.
        WriteSetting("AUDIO", "DRIVERINDEX", kDriverJack);
        gCalls = 0;
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        // The empty entry takes the JACK driver out of the process-wide registration again, after
        // the engine's own teardown.
        engine::RegisterAudioDriver(kDriverJack, {});
    }
    // The process id keeps the name distinct between test runs. As a member it is set before SetUp
    // runs.
    ScopedEnv server_{"JACK_DEFAULT_SERVER", "tlv_absent_" + std::to_string(getpid())};
};

TEST_F(JackStartFailureTest, NoServerGivesOneBoxAndTheNullDevice)
{
    Attach();
    auto* driver = dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver());
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->DriverList().empty());
    int32_t id = 0;
    {
        ScriptedUserInterface ui;
        // Queued before the source is added, because the start and its message happen inside that
        // call.
        ui.ExpectMessage("JACK Driver Failed!", mrOk);
        id = SEAddAudioSource(&client_, CountingSource, nullptr);
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_TRUE(driver->OutputRunning());
    EXPECT_TRUE(tlv_test::WaitFor([] { return gCalls.load() >= 20; })) << "the null device renders the sources";
    EXPECT_GE(SEGetOutputLatency(&client_), 0);
    // Another source needs no new start, so nothing more is said.
    const int32_t second = SEAddAudioSource(&client_, CountingSource, &gCalls);
    SERemoveAudioSource(&client_, second);
    SERemoveAudioSource(&client_, id);
    EXPECT_FALSE(driver->OutputRunning());
}

} // namespace
