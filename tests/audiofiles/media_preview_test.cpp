/*
 * Writes small float WAV files with libsndfile and opens them through a preview that has no engine
 * client, so rendering is driven by calling the static callback directly with a hand-made request.
 * A second test opens cut, malformed and absent files, and expects a plain refusal with no message
 * box.
 */
#include "audiofiles/media_preview.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include "render_scope.h"
#include "scripted_user_interface.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

// A mono file counting up, so each output frame shows which file frame it came from.
void WriteRamp(const std::string& path, int frames)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<float> ramp(static_cast<std::size_t>(frames));
    // Multiples of 1/1024 this small are exact in a float, so the output can be compared for
    // equality.
    for (int i = 0; i < frames; ++i)
        ramp[std::size_t(i)] = float(i + 1) / 1024.0f;
    sf_write_float(f, ramp.data(), frames);
    sf_close(f);
}

TEST(MediaPreview, RendersTheFileAtItsOwnPaceWithoutAllocating)
{
    TempDir dir;
    const std::string path = dir.File("ramp.wav");
    WriteRamp(path, 10);
    files::MediaPreview preview(nullptr);
    ASSERT_TRUE(preview.Open(path));
    EXPECT_FALSE(preview.CanPlay()) << "no engine client, no play";

    TWaveFormatEx engine;
    engine.nSamplesPerSec = 16000; // twice the file's rate
    // 48 floats are 24 stereo frames. The ten file frames fill 20 at double rate; the -1 fill
    // exposes a tail left unwritten instead of silenced.
    std::vector<float> block(48, -1.0f);
    TSPAudioBlockRequest request{block.data(), int32_t(block.size()), 1, &engine};
    {
        RenderScope scope;
        files::MediaPreview::Render(&preview, &request);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    for (std::size_t frame = 0; frame < block.size() / 2; ++frame) {
        SCOPED_TRACE(frame);
        const float expected = frame < 20 ? float(frame / 2 + 1) / 1024.0f : 0.0f;
        EXPECT_EQ(block[2 * frame], expected);
        EXPECT_EQ(block[2 * frame + 1], expected) << "mono plays on both sides";
    }
}

TEST(MediaPreview, DamagedFilesGiveNoPreviewAndNoBox)
{
    TempDir dir;
    const std::string path = dir.File("cut.wav");
    WriteRamp(path, 1000);
    auto bytes = ReadFileBytes(path);
    // 30 bytes end before a complete format chunk, which needs 12 + 8 + 16 bytes.
    bytes.resize(30);
    WriteFileBytes(path, bytes);
    ScriptedUserInterface ui; // any box would fail the test
    files::MediaPreview preview(nullptr);
    EXPECT_FALSE(preview.Open(path));
    WriteFileText(path, "RIFF\xff\xff\xff\x7fWAVEfmt junk");
    EXPECT_FALSE(preview.Open(path));
    EXPECT_FALSE(preview.Open(dir.File("missing.wav")));
    EXPECT_FALSE(preview.Play());
}

} // namespace
