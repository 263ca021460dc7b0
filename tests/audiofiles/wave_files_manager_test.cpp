#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "audiofiles/wave_files_manager.h"
#include "scripted_user_interface.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine_types.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

struct Manager : EditFixture {
    Manager() { SetWaveFilesManagerActive(true); }
    ~Manager() override { SetWaveFilesManagerActive(false); }
    std::unique_ptr<TWaveFile> Constant(const std::string& name, int16_t value)
    {
        auto d = std::make_unique<TWaveFile>();
        EXPECT_TRUE(d->OpenFile(Wave16(name, std::vector<int16_t>(2 * 4000, value), 2, 8000)));
        return d;
    }
};

TEST_F(Manager, TwoPlayingDocumentsMixAndIdleBlocksPassUnchanged)
{
    auto a = Constant("a.wav", 8192), b = Constant("b.wav", 4096);
    std::vector<float> block(16, 0.5f);
    WaveFilesManager()->RenderBlock(block.data(), 16, 8000);
    EXPECT_EQ(block[3], 0.5f);
    a->SetPlaying(true);
    b->SetPlaying(true);
    EXPECT_TRUE(WaveFilesManager()->TimerRunning());
    WaveFilesManager()->RenderBlock(block.data(), 16, 8000);
    for (float v : block)
        EXPECT_FLOAT_EQ(v, 0.375f);
    b->SetPaused(true);
    WaveFilesManager()->RenderBlock(block.data(), 16, 8000);
    EXPECT_FLOAT_EQ(block[5], 0.25f);
    a->SetPlaying(false);
    b->SetPlaying(false);
    EXPECT_FALSE(WaveFilesManager()->TimerRunning());
}

TEST_F(Manager, ADocumentRemovedWhileRenderingIsNeverTouchedAfterwards)
{
    std::atomic<bool> stop{false};
    auto keep = Constant("k.wav", 1000);
    keep->SetPlaying(true);
    std::thread audio([&] {
        std::vector<float> block(16);
        while (!stop.load())
            WaveFilesManager()->RenderBlock(block.data(), 16, 8000);
    });
    for (int i = 0; i < 30; ++i) {
        auto d = Constant("d" + std::to_string(i) + ".wav", 2000);
        d->SetPlaying(true);
        EXPECT_EQ(WaveFilesManager()->Count(), 2);
        d.reset(); // leaves the manager, then is torn down; sanitizers catch a late touch
        EXPECT_EQ(WaveFilesManager()->Count(), 1);
    }
    stop = true;
    audio.join();
}

// Started while the audio thread renders, play-back begins at the reset position and loops in
// the selection the GUI moves meanwhile: no block plays from the cursor it had before the
// start, nor overwrites the reset. The sanitizer run also sees every field they share.
TEST_F(Manager, PlayStartedWhileRenderingNeverPlaysFromTheOldCursor)
{
    // Positive in the first half, negative in the second, where the cursor is left.
    std::vector<int16_t> samples(2 * 4000, 8192);
    std::fill(samples.begin() + 2 * 2000, samples.end(), int16_t(-8192));
    auto doc = std::make_unique<TWaveFile>();
    ASSERT_TRUE(doc->OpenFile(Wave16("halves.wav", samples, 2, 8000)));
    doc->SetLoopMode(TWaveFile::kLoopLooped);
    std::atomic<bool> stop{false};
    std::atomic<int> negative{0};
    std::thread audio([&] {
        std::vector<float> block(16);
        while (!stop.load()) {
            std::fill(block.begin(), block.end(), 0.0f);
            WaveFilesManager()->RenderBlock(block.data(), 16, 8000);
            for (float v : block)
                if (v < 0.0f) negative.fetch_add(1);
        }
    });
    doc->SetSelection(0, 1000); // the loop stays in the first half
    for (int i = 0; i < 300; ++i) {
        doc->SetPlaying(false);
        doc->SetPlayPosition(3999.0); // at the end: a start goes back to 0
        doc->SetPlaying(true);
        for (int k = 0; k < 4; ++k)
            doc->SetSelection(0, 1000 + (i + k) % 7);
    }
    stop = true;
    audio.join();
    doc->SetPlaying(false);
    EXPECT_EQ(negative.load(), 0);
}

} // namespace

// The engine's sources get one block per call; the request's third field is the room of the
// mixing buffer, and rendering that many blocks would run far past it.
TEST_F(Manager, TheEngineCallbackRendersOneBlockAndNoMore)
{
    auto a = Constant("one.wav", 8192);
    a->SetPlaying(true);
    constexpr int32_t kSamples = 16;
    std::vector<float> buffer(size_t(8 * kSamples), -7.0f);
    TWaveFormatEx format{};
    format.nSamplesPerSec = 8000;
    format.nChannels = 2;
    TSPAudioBlockRequest request{buffer.data(), kSamples, 8 * kSamples, &format};
    TWaveFilesManager::PlayerProc(WaveFilesManager(), &request);
    EXPECT_NE(buffer[0], -7.0f);
    for (size_t i = kSamples; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], -7.0f) << "sample " << i;
    a->SetPlaying(false);
}

namespace {

// A record source the test owns: recording starts without an engine.
constexpr int16_t kSource = 7;
int32_t StartSource(int32_t, const TRecordReceiver&) { return 1; }
void StopSource(int32_t, const TRecordReceiver&) {}

struct Closing : Manager {
    Closing()
    {
        RecordSources = {{kSource, "input", 0, 2}};
        engine::Hooks().ProviderStartHandler = StartSource;
        engine::Hooks().ProviderStopHandler = StopSource;
    }
    ~Closing() override
    {
        FinalizeRecordSources();
        engine::Hooks().ProviderStartHandler = nullptr;
        engine::Hooks().ProviderStopHandler = nullptr;
    }
    void StartRecording(TWaveFile& doc)
    {
        doc.SetRecordClient(&client);
        // Dropping the take keeps the document as it was when the test stops recording.
        doc.OnRecordComplete = [](TWaveFile&, bool&) { return false; };
        doc.SetRecording(true);
        ASSERT_TRUE(doc.Recording());
    }
    TSoundEngineClient client{};
};

} // namespace

TEST_F(Closing, CloseAllIsRefusedWhileRecordingOrPlayingAndAsksOnlyForModifiedDocuments)
{
    enum Busy { kIdle, kRecording, kPlaying };
    struct Case {
        const char* name;
        Busy busy;
        bool modified;
        const char* message; // the prompt shown, if any
        TModalResult answer;
        bool closes;
    };
    const Case cases[] = {
        {"recording beats a modified document", kRecording, true, "Cannot close while recording .", mrOk, false},
        {"playing", kPlaying, true, "Cannot close while playing .", mrOk, false},
        {"modified, save cancelled", kIdle, true, "Save changes to", mrCancel, false},
        {"modified, not saved", kIdle, true, "Save changes to", mrNo, true},
        {"nothing to ask", kIdle, false, nullptr, mrOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("c") + std::to_string(&c - cases) + ".wav";
        auto busy = Constant("busy_" + name, 1000);
        auto edited = Constant("edited_" + name, 2000);
        const std::vector<uint8_t> bytes = ReadFileBytes(edited->Filename());
        if (c.busy == kRecording) StartRecording(*busy);
        if (c.busy == kPlaying) busy->SetPlaying(true);
        edited->SetModified(c.modified);
        {
            ScriptedUserInterface ui;
            if (c.message) ui.ExpectMessage(c.message, c.answer);
            EXPECT_EQ(WaveFilesManager()->CanCloseAll(), c.closes);
            EXPECT_TRUE(ui.AllAnswered());
            EXPECT_EQ(ui.Prompts().size(), c.message ? 1u : 0u);
        }
        // A refused close loses nothing: both documents stay open and unchanged.
        EXPECT_EQ(WaveFilesManager()->Count(), 2);
        EXPECT_EQ(edited->Modified(), c.modified);
        EXPECT_EQ(ReadFileBytes(edited->Filename()), bytes);
        EXPECT_EQ(busy->Recording(), c.busy == kRecording);
        busy->SetPlaying(false);
        busy->SetRecording(false);
        edited->SetModified(false);
    }
}

TEST_F(Manager, FindsDocumentsByNameIgnoringCaseAndTellsWhatTheyDo)
{
    auto a = Constant("First.wav", 100), b = Constant("second.wav", 200);
    EXPECT_EQ(WaveFilesManager()->FindByFileName(dir.File("FIRST.WAV")), a.get());
    EXPECT_EQ(WaveFilesManager()->FindByFileName(dir.File("second.wav")), b.get());
    EXPECT_EQ(WaveFilesManager()->FindByFileName(dir.File("third.wav")), nullptr);
    EXPECT_FALSE(WaveFilesManager()->AnyPlaying());
    b->SetPlaying(true);
    EXPECT_TRUE(WaveFilesManager()->AnyPlaying());
    EXPECT_FALSE(WaveFilesManager()->AnyRecording());
    b->SetPlaying(false);
    // Saving stops at the first document the user cancels, after asking the ones before it.
    a->SetModified(true);
    b->SetModified(true);
    ScriptedUserInterface ui;
    ui.ExpectMessage("First.wav", mrNo).ExpectMessage("second.wav", mrCancel);
    EXPECT_FALSE(WaveFilesManager()->SaveAllModified());
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(b->Modified());
}
