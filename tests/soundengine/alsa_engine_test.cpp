/*
 * Runs the sound engine on the ALSA drivers against a PCM that writes its output to a file and
 * reads its input from another, so results can be compared byte by byte without a sound card. A
 * test writes its settings, calls Attach, adds sources or a recorder through the client calls, and
 * then waits for the device thread to have rendered enough blocks. Sources and test share atomics
 * or a mutex, because rendering runs beside the test thread. Other tests inject ALSA error codes
 * or swap the configuration to follow recovery, the fallback device and the missing-device flags.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/recorders.h"
#include "render_scope.h"
#include "support/engine_fixture.h"
#include "support/wait_for.h"

namespace {

using namespace std::chrono_literals;
using tlv_test::EngineTest;
using tlv_test::gNotices;
using tlv_test::ReadFileBytes;
using tlv_test::ScriptedUserInterface;
using tlv_test::WaitFor;
using tlv_test::WriteFileBytes;

// The engine on the ALSA drivers, whose default PCM is a "file" PCM in the test folder.
class AlsaEngineTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the drivers, the configuration and the setting
        // build on it: OutFile and InFile lie in its folder.
        EngineTest::SetUp();
        engine::RegisterAlsaDrivers();
        const std::string config = "pcm.default { type file slave.pcm { type null } file \"" + OutFile() +
                                   "\" infile \"" + InFile() + "\" format \"raw\" }\n";
        ASSERT_TRUE(engine::SetAlsaConfiguration(config));
        WriteSetting("AUDIO", "DRIVERINDEX", kDriverDefaultSound);
    }
    void TearDown() override
    {
        // The engine goes down before its drivers are replaced by empty registrations and the
        // configuration is reset, so nothing still running loses the driver it plays on.
        EngineTest::TearDown();
        engine::RegisterAudioDriver(kDriverDefaultSound, {});
        engine::RegisterAudioDriver(kDriverDeviceList, {});
        engine::SetAlsaConfiguration("");
    }
    std::string OutFile() const { return dir_.File("out.raw"); }
    std::string InFile() const { return dir_.File("in.raw"); }
    TAlsaOutDevice* OutDevice() const
    {
        // Gives null when device 0 is of another type, for example after the null device took its
        // place, so callers check the result before using it.
        return dynamic_cast<TAlsaOutDevice*>(SoundEngine->AudioDriver()->OutputDevices()->Device(0));
    }
};

// One source that counts its calls: block n holds Value(n * samples + i).
struct PatternSource {
    // Number of blocks rendered so far. It places each block in the endless pattern, which holds
    // only while SamplesPerBlock stays the same during a run.
    std::atomic<int64_t> calls{0};
    static float Value(int64_t n)
    {
        // Full scale, beyond it, and exact rounding ties of each depth, between a ramp.
        static constexpr float kEdges[] = {1.0f,         -1.0f,        1.5f,          -1.5f,      0.0f,
                                           0.5f / 32768, 1.5f / 32768, -2.5f / 32768, 0.5f / 128, -1.5f / 128};
        // Every third sample is an edge case, lowered by 0.25 because Quarter adds that back in
        // the mix. For n = 6 the edge is 1.5: the source gives 1.25, the mix is 1.5, and a 16-bit
        // device must write 32767.
        if (n % 3 == 0) return kEdges[(n / 3) % std::size(kEdges)] - 0.25f;
        // The ramp runs from -1000/700 to 1000/700, about 1.43 either way, so it also passes the
        // clipping limits at both ends.
        return float(n % 2001 - 1000) / 700.0f;
    }
    static void Render(TSPCallbackArg* arg)
    {
        auto* self = static_cast<PatternSource*>(arg->UserData);
        auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
        const int64_t base = self->calls.fetch_add(1) * req->SamplesPerBlock;
        for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
            req->Buffer[i] = Value(base + i);
    }
};

// A constant second source. It proves that the output is a sum of sources and not just the last
// one rendered.
void Quarter(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
        req->Buffer[i] = 0.25f;
}

// The device sample for a mixed float, written out from the rules rather than the code.
int64_t Expected(float x, int bits)
{
    // llrint rounds ties to the even number in the default rounding mode: 1.5/32768 at 16 bits
    // becomes 2 and -2.5/32768 becomes -2. Rounding into 64 bits before clamping leaves room for
    // values beyond full scale, so 1.0 at 32 bits is first 2147483648 and then INT32_MAX. 8-bit
    // samples are unsigned with silence at 128, so -1.0 gives 0 and 1.0 gives 255.
    switch (bits) {
    case 8:
        return std::clamp<int64_t>(std::llrint(x * 128.0f), -128, 127) + 128;
    case 16:
        return std::clamp<int64_t>(std::llrint(x * 32768.0f), -32768, 32767);
    default:
        return std::clamp<int64_t>(std::llrint(double(x) * 2147483648.0), INT32_MIN, INT32_MAX);
    }
}

int64_t SampleAt(const std::vector<uint8_t>& bytes, std::size_t i, int bits)
{
    // Samples of 16 and 32 bits are copied out with memcpy, since a byte buffer may not be read
    // through a pointer to a wider type. The bytes are taken in the machine's own order.
    switch (bits) {
    case 8:
        return bytes[i];
    case 16: {
        int16_t v;
        std::memcpy(&v, &bytes[2 * i], 2);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, &bytes[4 * i], 4);
        return v;
    }
    }
}

TEST_F(AlsaEngineTest, OutputWritesTheConvertedMixAfterThePrime)
{
    constexpr int32_t kLatencyBuffers = 20; // of 6 samples
    for (const int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        // The output file of the previous depth must not be mistaken for this one's.
        std::filesystem::remove(OutFile());
        WriteSetting("DEFAULTSOUND_OUTPUT", "_BITSPERSAMPLE", bits);
        WriteSetting("DEFAULTSOUND_OUTPUT", "LATENCYBUFFERS", kLatencyBuffers);
        Attach();
        PatternSource pattern;
        // Both sources go in before the output starts, so no block is skipped by a list change.
        SEBeginUpdate(&client_);
        const int32_t a = SEAddAudioSource(&client_, PatternSource::Render, &pattern);
        const int32_t b = SEAddAudioSource(&client_, Quarter, nullptr);
        SEEndUpdate(&client_);
        ASSERT_NE(OutDevice(), nullptr);
        EXPECT_FALSE(OutDevice()->Paced());
        ASSERT_TRUE(WaitFor([&] { return OutDevice()->BlocksRendered() >= 60; }));
        SEBeginUpdate(&client_); // closes the PCM, which flushes the file
        SERemoveAudioSource(&client_, a);
        SERemoveAudioSource(&client_, b);
        // Read while the update is still open, before SEEndUpdate can start anything again. A
        // skipped run would leave a block of silence and shift the comparison below.
        EXPECT_EQ(SoundEngine->FAudioSources.SkippedRuns(), 0u);
        SEEndUpdate(&client_);
        Detach();

        const std::vector<uint8_t> bytes = ReadFileBytes(OutFile());
        const std::size_t width = std::size_t(bits / 8);
        // The device starts with its latency filled with silence: 20 buffers of 6 samples, so 120
        // samples come before the first mixed one.
        const std::size_t prime = kLatencyBuffers * 6;
        // Makes sure the loops below really compare something: 60 blocks of 88 samples after the
        // 120 of the prime, 5400 samples at least.
        ASSERT_GE(bytes.size() / width, prime + 60 * 88);
        for (std::size_t i = 0; i < prime; ++i)
            ASSERT_EQ(SampleAt(bytes, i, bits), bits == 8 ? 128 : 0) << "prime sample " << i;
        for (std::size_t i = prime; i < bytes.size() / width; ++i) {
            // Sample i of the file is pattern sample i - prime, as long as no block was lost,
            // repeated or reordered. One slip makes the samples after it differ.
            const float mixed = PatternSource::Value(int64_t(i - prime)) + 0.25f;
            ASSERT_EQ(SampleAt(bytes, i, bits), Expected(mixed, bits)) << "sample " << i - prime << " of " << mixed;
        }
    }
}

// Opens a render scope on the device's thread at one source call and closes it many calls
// later, so whole ticks (render, dithered conversion, ring, write to the PCM) lie inside it.
struct ScopedSource {
    // Calls 0 to 4 stay outside the scope, so allocations made while the output starts up are not
    // counted.
    static constexpr int64_t kOpenAt = 5, kCloseAt = 105;
    std::atomic<int64_t> calls{0};
    std::atomic<bool> closed{false};
    static void Render(TSPCallbackArg* arg)
    {
        auto* self = static_cast<ScopedSource*>(arg->UserData);
        auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
        for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
            req->Buffer[i] = float(i % 7) * 0.1f - 0.3f;
        const int64_t n = self->calls.fetch_add(1);
        if (n == kOpenAt) tlv_test::BeginRenderScope();
        if (n == kCloseAt) {
            tlv_test::EndRenderScope();
            // Set after the scope has ended, so the test reads the allocation count only when the
            // scope's result is complete.
            self->closed = true;
        }
    }
};

TEST_F(AlsaEngineTest, OutputTicksAllocateNothing)
{
    WriteSetting("DATA", "DITHERDATA", 1);
    Attach();
    ScopedSource source;
    // The counter runs on across scopes, so the test compares it with its value before the source
    // was added instead of with zero.
    const std::size_t before = tlv_test::AllocationsInRenderScopes();
    const int32_t id = SEAddAudioSource(&client_, ScopedSource::Render, &source);
    ASSERT_TRUE(WaitFor([&] { return source.closed.load(); }));
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), before);
    SERemoveAudioSource(&client_, id);
}

TEST_F(AlsaEngineTest, CaptureReachesARecorderUnchanged)
{
    std::vector<uint8_t> input(2 * 44100 / 4);
    for (std::size_t i = 0; i < input.size(); i += 2) {
        // Neighbouring samples differ by 74, as i steps by 2, and the cast wraps around at 16
        // bits. The sequence would repeat only after 32768 samples, and the file holds 11025, so
        // each value is unique and a lost or doubled block shows up in the comparison.
        const int16_t v = int16_t(i * 37 - 20000);
        std::memcpy(&input[i], &v, 2);
    }
    WriteFileBytes(InFile(), input);
    WriteSetting("DEFAULTSOUND_INPUT", "_SAMPLESPERSEC", 44100);
    WriteSetting("DEFAULTSOUND_INPUT", "LATENCYBUFFERS", 4);
    Attach();
    // Filled by the recorder's data procedure while the test polls it, so both vectors are touched
    // only under the lock.
    struct Taken {
        std::mutex lock;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> ports;
    } taken;
    TKVEAudioRecorder recorder(&client_);
    recorder.SetDataProc(
        [](void* data, void* record) {
            auto* t = static_cast<Taken*>(data);
            auto* block = static_cast<TSPAudioInputBlock*>(record);
            const auto* p = static_cast<const uint8_t*>(block->Buffer);
            std::lock_guard<std::mutex> guard(t->lock);
            // The bytes are copied out during the call, so the test doesn't depend on how long the
            // block's buffer stays valid.
            t->bytes.insert(t->bytes.end(), p, p + block->ByteCount);
            t->ports.push_back(block->PortIndex);
        },
        &taken);
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(taken.lock);
        // 8000 bytes are 4000 samples, well within the 22050 bytes of the input file.
        return taken.bytes.size() >= 8000;
    }));
    // Stopped before the lock is taken for good. A data procedure still waiting for that lock
    // could otherwise keep Stop from finishing.
    recorder.Stop();
    std::lock_guard<std::mutex> guard(taken.lock);
    // std::equal takes the length from the first range only, so more captured bytes than input
    // would make it read past the end of input.
    ASSERT_LE(taken.bytes.size(), input.size());
    EXPECT_TRUE(std::equal(taken.bytes.begin(), taken.bytes.end(), input.begin()));
    EXPECT_EQ(std::count(taken.ports.begin(), taken.ports.end(), 0), std::ptrdiff_t(taken.ports.size()));
}

TEST_F(AlsaEngineTest, AnXrunIsRecoveredAndCounted)
{
    Attach();
    const int32_t id = SEAddAudioSource(&client_, Quarter, nullptr);
    TAlsaOutDevice* device = OutDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(WaitFor([&] { return device->BlocksRendered() >= 10; }));
    // EPIPE is the code ALSA returns for an underrun or overrun, from which a PCM can be prepared
    // and started again.
    device->InjectError(-EPIPE);
    ASSERT_TRUE(WaitFor([&] { return device->XrunCount() == 1; }));
    // Taken after the recovery was counted, so ten further blocks prove that the device plays on
    // rather than having stopped.
    const uint64_t after = device->BlocksRendered();
    EXPECT_TRUE(WaitFor([&] { return device->BlocksRendered() >= after + 10; }));
    EXPECT_TRUE(device->Running());
    // The same object must still be in the list: an xrun is repaired in place and doesn't lead to
    // a replacement device.
    EXPECT_EQ(OutDevice(), device);
    SERemoveAudioSource(&client_, id);
}

TEST_F(AlsaEngineTest, ALostDeviceGivesWayToTheNullDeviceOnce)
{
    Attach();
    const int32_t id = SEAddAudioSource(&client_, Quarter, nullptr);
    TAlsaOutDevice* device = OutDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(WaitFor([&] { return device->BlocksRendered() >= 10; }));
    // Attaching and adding the source may already have left notices. Only those caused by the loss
    // are to be counted.
    gNotices.clear();
    {
        ScriptedUserInterface ui;
        // The expected box is announced before the error is injected, as the report can come at
        // any moment after that.
        ui.ExpectMessage("\"Default\"", mrOk);
        device->InjectError(-ENODEV);
        TSPAudioDevices* list = SoundEngine->AudioDriver()->OutputDevices();
        ASSERT_TRUE(WaitFor([&] { return dynamic_cast<TNullOutputDevice*>(list->Device(0)) != nullptr; }));
        auto* replacement = static_cast<TNullOutputDevice*>(list->Device(0));
        EXPECT_TRUE(WaitFor([&] { return replacement->BlocksRendered() >= 10; })) << "the clock keeps running";
        // The null device keeps time, but the output still counts as missing because a source
        // wants it.
        EXPECT_EQ(SEGetMissingDevices(&client_), kMissingOutput);
        // Let any late report arrive: it must not bring a second box or notice.
        for (int i = 0; i < 20; ++i) {
            plat::Dispatcher::Instance().Pump();
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(std::count(gNotices.begin(), gNotices.end(), SE_AUDIOSETTINGSCHANGED), 1);
    SERemoveAudioSource(&client_, id);
}

TEST_F(AlsaEngineTest, LatencyIsTheConfiguredFigureOnAnUnpacedPcm)
{
    Attach();
    const int32_t id = SEAddAudioSource(&client_, Quarter, nullptr);
    // The default: 580 buffers of 6 samples at 44.1 kHz stereo.
    EXPECT_EQ(SEGetOutputLatency(&client_), 39);
    SERemoveAudioSource(&client_, id);
}

TEST_F(AlsaEngineTest, AnOutputThatCannotOpenLeavesTheClockRunningWithoutABox)
{
    // This configuration names a PCM but no pcm.default, so the default output finds nothing to
    // open.
    ASSERT_TRUE(engine::SetAlsaConfiguration("pcm.other { type null }\n"));
    ScriptedUserInterface ui; // any box fails the test
    Attach(&ui);
    EXPECT_EQ(SEGetMissingDevices(&client_), 0) << "nothing is wanted yet";
    // Adding the first source is what makes the engine want an output, so the failed open, the
    // fallback and the flag all come after this call.
    const int32_t id = SEAddAudioSource(&client_, Quarter, nullptr);
    auto* list = static_cast<TAlsaOutDevices*>(SoundEngine->AudioDriver()->OutputDevices());
    ASSERT_NE(list->Fallback(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return list->Fallback()->BlocksRendered() >= 10; }));
    EXPECT_EQ(SEGetMissingDevices(&client_), kMissingOutput);
    SERemoveAudioSource(&client_, id);
}

TEST_F(AlsaEngineTest, MissingDevicesFollowWhatOpens)
{
    struct Case {
        const char* config; // empty: the fixture's working file PCM
        int32_t missing;
        const char* message; // the one box recording gives, if any
    };
    // The order of the cases matters: a configuration set by one case stays in force for those
    // after it, because the loop never puts the fixture's back.
    for (const Case& c : {Case{"", 0, nullptr},
                          Case{"pcm.other { type null }\n", kMissingOutput | kMissingInput, "No sound input device"}}) {
        SCOPED_TRACE(c.config);
        if (*c.config) {
            ASSERT_TRUE(engine::SetAlsaConfiguration(c.config));
        }
        // Gives the capture side of the file PCM 176400 zero bytes to read. Their content doesn't
        // matter, since this test looks only at the flags.
        WriteFileBytes(InFile(), std::vector<uint8_t>(44100 * 4));
        ScriptedUserInterface ui;
        if (c.message) ui.ExpectMessage(c.message, mrOk);
        Attach(&ui);
        const int32_t source = SEAddAudioSource(&client_, Quarter, nullptr);
        TKVEAudioRecorder recorder(&client_);
        recorder.SetDataProc([](void*, void*) {}, nullptr);
        // Start has to succeed in both cases. Without an input device the recorder still starts,
        // and the box tells the user.
        ASSERT_TRUE(recorder.Start());
        EXPECT_EQ(SEGetMissingDevices(&client_), c.missing);
        recorder.Stop();
        SERemoveAudioSource(&client_, source);
        EXPECT_EQ(SEGetMissingDevices(&client_), 0) << "nothing wanted, nothing missing";
        Detach();
    }
}

} // namespace
