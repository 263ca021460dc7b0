/*
 * Follows a document between direct and offline editing, and through changes of the undo limit.
 * Expected audio comes from numpy or the WAV builder and is compared byte for byte, while scripted
 * dialogs supply the user's answers. The edit mode is set before a file is opened, since opening
 * decides whether the document works on the file itself or on a copy.
 */
#include <gtest/gtest.h>

#include "audiofiles/document_undo.h"
#include "audiofiles/editor_options.h"
#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

using OfflineMode = EditFixture;

TEST_F(OfflineMode, AShortCopyBecomesFloatWithoutShiftOrSwap)
{
    TLV_NEED_TOOLS(kSystemPython);
    const std::vector<int16_t> samples = Noise16(5000 * 2, 50, 32767);
    const std::string src = Wave16("o.wav", samples, 2);
    const std::string raw = dir.File("o.raw"), expect = dir.File("o.f32");
    WriteFileBytes(raw, WavBuilder::Pcm16(samples));
    // The model scales by 1/32768, a power of two, so each 16-bit value converts to float exactly
    // and can come back unchanged on saving.
    Python("import sys, numpy as np\n"
           "(np.fromfile(sys.argv[1], '<i2').astype(np.float32) * np.float32(1 / "
           "32768)).astype('<f4').tofile(sys.argv[2])",
           {raw, expect});
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    EXPECT_EQ(doc.GetTitle(), src + " ( Offline Edit 16bit  int )");
    ASSERT_TRUE(doc.GoOffline(32));
    EXPECT_EQ(doc.GetTitle(), src + " ( Offline Edit 32bit  float )");
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), ReadFileBytes(expect));
    // The 10000 samples are interleaved stereo, hence 5000 frames.
    EXPECT_EQ(doc.FrameCount(), 5000);
    // Already there: nothing to do.
    EXPECT_FALSE(doc.GoOffline(32));
    // Saved back in the file's own depth, every sample is as it was.
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadFileBytes(src), WavBuilder()
                                      .Chunk("fmt ", WavBuilder::Fmt(WAVE_FORMAT_PCM, 2, 8000, 16))
                                      .Chunk("data", WavBuilder::Pcm16(samples))
                                      .Build());
}

TEST_F(OfflineMode, ADirectlyEditedFileGoesOfflineInTheOptionsDepth)
{
    EditMode(true, 16);
    const std::string src = Wave16("d.wav", Noise16(300, 51), 1);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    EXPECT_EQ(doc.GetTitle(), src + " ( Destructive Edit )");
    doc.FSelStart = 10;
    doc.FSelEnd = 20;
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Go to offline edit mode?", mrYes);
        files::ForceOffline(doc, false);
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_FALSE(doc.Info().DirectEdit);
    EXPECT_EQ(doc.GetTitle(), src + " ( Offline Edit 16bit  int )");
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), WavBuilder::Pcm16(Noise16(300, 51)));
    EXPECT_EQ(doc.FSelStart, 10u);
    EXPECT_EQ(doc.FSelEnd, 20u);
    // The switch concerns this document; the option for direct editing stays on.
    EXPECT_TRUE(files::WaveOptions().PCMDirect);
}

TEST_F(OfflineMode, TheUndoLimitIsKeptWithinItsRangeAndTrimsTheList)
{
    // The option and the document's own undo list each hold a limit, so both start at 50 here.
    files::WaveOptions().SetAudioUndoLimit(50);
    TWaveFile doc;
    doc.Undo().SetLimit(50);
    ASSERT_TRUE(doc.OpenFile(Wave16("u.wav", Noise16(400, 52), 2)));
    for (int i = 0; i < 4; ++i) {
        doc.FSelStart = 0;
        doc.FSelEnd = 100;
        // The step is begun before the edit and handed to the list only once the edit has
        // succeeded.
        std::unique_ptr<TundoRedo> step = doc.BeginUndo("Invert", files::kUndoInvert);
        ASSERT_TRUE(doc.Invert(0, 100));
        doc.AddUndo(std::move(step));
    }
    struct Case {
        const char* typed;
        int32_t limit;
    };
    // 1 is raised to 2, 99 is lowered to 50, and text that is no number gives 2. The first case
    // cuts four steps to two; raising the limit to 50 afterwards does not bring the dropped ones
    // back, so the count stays 2.
    for (const Case& c : {Case{"1", 2}, Case{"99", 50}, Case{"many", 2}}) {
        SCOPED_TRACE(c.typed);
        ScriptedUserInterface ui;
        ui.ExpectAskText("Enter limit (2..50)", true, c.typed);
        ui.ExpectMessage(
            "The undo limit was changed. It will affect this file and all new files that you open.Be aware", mrOk);
        files::ChangeAudioUndoLimit(doc);
        EXPECT_EQ(files::WaveOptions().AudioUndoLimit, c.limit);
        EXPECT_EQ(doc.Undo().Limit, c.limit);
        EXPECT_EQ(doc.Undo().Count(), 2);
        EXPECT_EQ(files::AudioUndoLimitCaption(), "Audio Undo Limit ( " + std::to_string(c.limit) + " )");
    }
    // Switching audio undo off drops the steps and their files.
    files::ToggleAudioUndo(doc);
    EXPECT_EQ(doc.Undo().Count(), 0);
    // The work copy is the one temporary file left.
    EXPECT_EQ(TempFiles(), std::vector<std::string>{std::filesystem::path(doc.WorkFileName()).filename().string()});
}

} // namespace
