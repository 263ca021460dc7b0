/*
 * Runs the edit commands as a user would, by command value or by toolbar name, with scripted
 * answers to their prompts. Most checks compare frame counts, samples or whole working files
 * against numbers worked out by hand, then undo and redo the step. Some commands, such as cut by
 * name, are only queued and take effect when the dispatcher is pumped. The fixture installs the
 * commands and turns audio undo on before each test, since the tests rely on the steps that are
 * recorded.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audiofiles/edit_commands.h"
#include "audiofiles/file_hooks.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;
using files::WaveCommand;

namespace {

struct EditCommands : EditFixture {
    EditCommands()
    {
        files::InstallEditCommands();
        files::WaveOptions().AudioUndoEnabled = true;
    }
    // The dialogs are shared by all tests in the process, so a paste answer set by one of them
    // must not reach the next.
    ~EditCommands() override { files::CurrentEditDialogs() = {}; }

    // A document over a fresh 16-bit file.
    void Open(TWaveFile& doc, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate = 8000)
    {
        ASSERT_TRUE(doc.OpenFile(Wave16("in.wav", samples, channels, rate)));
    }
    static void Select(TWaveFile& doc, int64_t s, int64_t e) { doc.SetSelection(s, e); }
    static void Pump() { plat::Dispatcher::Instance().Pump(); }
};

std::vector<int16_t> Sine(int64_t frames, double hz, double rate)
{
    std::vector<int16_t> v(size_t(frames), 0);
    for (int64_t i = 0; i < frames; ++i)
        v[size_t(i)] = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * hz * double(i) / rate)));
    return v;
}

// The tone's frequency from its rising zero crossings.
double ToneHz(const std::vector<int16_t>& v, double rate)
{
    // Only the first and last crossing and their count are kept, so rounding at single crossings
    // hardly matters over a long tone.
    int64_t first = -1, last = -1, count = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (first < 0) first = int64_t(i);
            last = int64_t(i);
            ++count;
        }
    // The crossings counted enclose one period fewer: three at 44, 88 and 132 with a rate of 44100
    // give 2 * 44100 / 88, about 1002 Hz. With fewer than two there is no span to divide by, and
    // the result is 0.
    return count > 1 ? double(count - 1) * rate / double(last - first) : 0.0;
}

} // namespace

TEST_F(EditCommands, FadesRunFromTheirStartLevelToTheirEndLevel)
{
    struct Case {
        // In the order left start, left end, right start, right end.
        float levels[4];
        double leftFirst, leftLast, rightFirst, rightLast;
    };
    const Case cases[] = {{{1.0f, 0.5f, 0.2f, 1.0f}, 1.0, 0.5, 0.2, 1.0},
                          {{0.0f, 1.0f, 1.0f, 0.0f}, 0.0, 1.0, 1.0, 0.0}};
    for (const Case& c : cases) {
        TWaveFile doc;
        Open(doc, std::vector<int16_t>(2 * 1000, 16000), 2);
        ASSERT_TRUE(files::FadeRegion(doc, 0, 1000, c.levels));
        const std::vector<int16_t> out = FileShorts(doc.WorkFileName());
        // Samples alternate between left and right, so frame n has its left sample at 2 * n and
        // its right one after it.
        EXPECT_NEAR(out[0], 16000 * c.leftFirst, 1);
        EXPECT_NEAR(out[1], 16000 * c.rightFirst, 1);
        // The ramp reaches its end level one frame after the last. Going from 0 to 1 over 1000
        // frames it moves 16 per frame, so the last frame is at 15984, and the tolerance of 20
        // allows for that.
        EXPECT_NEAR(out[2 * 999], 16000 * c.leftLast, 20);
        EXPECT_NEAR(out[2 * 999 + 1], 16000 * c.rightLast, 20);
        EXPECT_NEAR(out[2 * 500], 16000 * (c.leftFirst + c.leftLast) / 2, 2);
    }
}

TEST_F(EditCommands, SpeedResamplesTheSelectionAndUndoRestoresIt)
{
    struct Case {
        const char* typed;
        int64_t frames;
        double hz;
    };
    const double rate = 44100;
    // 4000 frames at speed 4 become 1000 and the 1000 Hz tone rises to 4000. Text that is no
    // number gives the same result as 0.25, the lowest speed: 4000 / 0.25 = 16000 frames at 250
    // Hz.
    for (const Case& c : {Case{"4", 1000, 4000}, Case{"x", 16000, 250}, Case{"0.25", 16000, 250}}) {
        SCOPED_TRACE(c.typed);
        TWaveFile doc;
        const std::vector<int16_t> tone = Sine(4000, 1000, rate);
        Open(doc, tone, 1, uint32_t(rate));
        const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
        Select(doc, 0, 4000);
        ScriptedUserInterface ui;
        ui.ExpectAskText("Enter speed ( 0.25 - 4 )", true, c.typed);
        ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::Speed));
        EXPECT_EQ(doc.FrameCount(), c.frames);
        EXPECT_NEAR(ToneHz(FileShorts(doc.WorkFileName()), rate), c.hz, c.hz * 0.02);
        ASSERT_TRUE(doc.Undo().Undo());
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
        ASSERT_TRUE(doc.Undo().Redo());
        EXPECT_EQ(doc.FrameCount(), c.frames);
    }
}

TEST_F(EditCommands, RepeatAddsCopiesAfterTheSelectionAndUndoRemovesThem)
{
    TWaveFile doc;
    const std::vector<int16_t> noise = Noise16(400, 7);
    Open(doc, noise, 1);
    const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
    Select(doc, 100, 200);
    ScriptedUserInterface ui;
    ui.ExpectAskText("Enter repeat count", true, "3");
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::Repeat));
    const std::vector<int16_t> out = FileShorts(doc.WorkFileName());
    // 400 frames plus 3 copies of the 100 selected. The copies start at 200, 300 and 400, and the
    // old tail follows from 500.
    ASSERT_EQ(out.size(), 700u);
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(std::equal(noise.begin() + 100, noise.begin() + 200, out.begin() + 100 + 100 * k));
    EXPECT_TRUE(std::equal(noise.begin() + 200, noise.end(), out.begin() + 500));
    // The count typed in is kept in the settings as text.
    EXPECT_EQ(IniReadStr("Ferrolyn", "REPEATCMDCOUNT", ""), "3");
    ASSERT_TRUE(doc.Undo().Undo());
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
    ASSERT_TRUE(doc.Undo().Redo());
    EXPECT_EQ(FileShorts(doc.WorkFileName()), out);
}

TEST_F(EditCommands, SelectionRulesAndMessages)
{
    TWaveFile doc;
    Open(doc, Noise16(51, 3), 1);
    const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
    {
        // X-Fade needs 16 frames before, inside and after the selection.
        ScriptedUserInterface ui;
        ui.ExpectAskText("Enter smoothness", true, "1").ExpectMessage("longer than 16 samples", mrOk);
        // With 51 frames, 16 to 33 leaves 16 before, 17 inside and 18 after, and is refused. The
        // selection 17 to 34 below has 17 in each place and passes, so exactly 16 is too few.
        Select(doc, 16, 33);
        EXPECT_FALSE(files::RunWaveCommand(doc, WaveCommand::XFadeLoop));
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
        ui.ExpectAskText("Enter smoothness", true, "1");
        Select(doc, 17, 34);
        EXPECT_TRUE(files::RunWaveCommand(doc, WaveCommand::XFadeLoop));
        EXPECT_EQ(doc.Undo().Items(doc.Undo().Current)->Caption, "XFade Loop");
    }
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("Select at least a part of the wave", mrOk);
        Select(doc, 10, 10);
        EXPECT_FALSE(files::RunWaveCommand(doc, WaveCommand::ScaleAmplitude));
        // Silence runs on an empty range.
        EXPECT_FALSE(files::RunWaveCommand(doc, WaveCommand::Silence));
        // The single scripted message belongs to Scale Amplitude; Silence on the same empty range
        // returns false with no message scripted for it.
        EXPECT_TRUE(ui.AllAnswered());
    }
    {
        // While playing the toolbar's edits are ignored; the selection snapping still works.
        Select(doc, 20, 40);
        const std::vector<uint8_t> now = ReadFileBytes(doc.WorkFileName());
        doc.FPlaying = true;
        EXPECT_FALSE(files::ExecuteCommand(doc, "CUT"));
        // Cut by name is queued, so without pumping a cut wrongly accepted during playback would
        // not show in the bytes yet.
        Pump();
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), now);
        EXPECT_TRUE(files::ExecuteCommand(doc, "lszerocrossfwd"));
        EXPECT_EQ(int64_t(doc.FSelStart.load()), doc.FindZeroCrossing(20, true));
        // Playback has to be off again, so that the false below comes from the unknown name and
        // not from playing.
        doc.FPlaying = false;
        EXPECT_FALSE(files::ExecuteCommand(doc, "nosuchcommand"));
    }
}

TEST_F(EditCommands, QueuedClipboardCommandsAndCropUndoLikeTheyShould)
{
    TWaveFile doc;
    const std::vector<int16_t> noise = Noise16(2 * 300, 5);
    Open(doc, noise, 2);
    const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
    Select(doc, 100, 200);
    ASSERT_TRUE(files::ExecuteCommand(doc, "cut"));
    EXPECT_EQ(doc.FrameCount(), 300); // queued, not run inside the click
    Pump();
    EXPECT_EQ(doc.FrameCount(), 200);
    EXPECT_EQ(doc.Undo().Items(doc.Undo().Current)->Caption, "Cut");
    // Undo goes through the same queue as the cut and also needs a pump before its result can be
    // seen.
    files::QueueCommandRequest(doc, files::kRequestUndo);
    Pump();
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);

    Select(doc, 50, 120);
    ASSERT_TRUE(files::ExecuteCommand(doc, "cropselection"));
    // Crop runs at once, without a pump. The 70 frames from 50 to 120 now start at 0, and the
    // selection has moved with them.
    EXPECT_EQ(doc.FrameCount(), 70);
    EXPECT_EQ(doc.FSelEnd.load(), 70u);
    ASSERT_TRUE(doc.Undo().Undo());
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);

    // Paste with options puts the clipboard (the cut frames) at the edit position.
    files::CurrentEditDialogs().PasteOptions = [](uint8_t& mode, bool&) {
        mode = files::kPasteInsert;
        return true;
    };
    doc.SetPlayPosition(0);
    files::QueueCommandRequest(doc, files::kRequestPaste);
    Pump();
    const std::vector<int16_t> out = FileShorts(doc.WorkFileName());
    // The crop was undone, so 300 frames plus the 100 from the clipboard make 400, times two
    // channels. The clipboard has to survive both undo steps in between.
    ASSERT_EQ(out.size(), 2u * 400);
    EXPECT_TRUE(std::equal(noise.begin() + 200, noise.begin() + 400, out.begin()));
}

// A cut, a deletion or a lower rate that shortens the sound ends a selection that reached past
// its new end at that end: the next command works on frames that are there (Insert Silence
// After adds the selection's length, not what lay past the end).
TEST_F(EditCommands, AnEditThatShortensTheSoundEndsTheSelectionAtItsEnd)
{
    const RestoreHooks restore{files::Hooks()};
    // Takes the place of the format choice: mono, 4000 Hz, 16 bits, and true to go ahead. Against
    // the 8000 Hz source this halves the number of frames.
    files::Hooks().ConvertFormat = [](TWaveFormatEx& f) {
        MakePCMWaveFormat(1, 4000, 16, f);
        return true;
    };
    TWaveFile doc;
    Open(doc, Noise16(4000, 4), 1);
    Select(doc, 1000, 3000);
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::Cut));
    Pump();
    ASSERT_EQ(doc.FrameCount(), 2000);
    EXPECT_EQ(doc.FSelStart.load(), 1000u);
    EXPECT_EQ(doc.FSelEnd.load(), 2000u);
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::InsertAfter));
    // The selection now holds 1000 frames, so 2000 grow to 3000. With its old end at 3000 it would
    // have added 2000.
    EXPECT_EQ(doc.FrameCount(), 3000);

    Select(doc, 2500, 3000);
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::Delete));
    Pump();
    ASSERT_EQ(doc.FrameCount(), 2500);
    // The selection lay wholly in the deleted tail, so both ends stop at the new length and it
    // becomes empty.
    EXPECT_EQ(doc.FSelStart.load(), 2500u);
    EXPECT_EQ(doc.FSelEnd.load(), 2500u);

    Select(doc, 1000, 2500);
    ScriptedUserInterface ui;
    ui.ExpectMessage("No Undo for that function. Continue?", mrYes);
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::ConvertFormat));
    ASSERT_EQ(doc.FrameCount(), 1250);
    // Frame positions are limited, not rescaled: at half the rate the start stays at 1000 and only
    // the end comes down, from 2500 to 1250.
    EXPECT_EQ(doc.FSelStart.load(), 1000u);
    EXPECT_EQ(doc.FSelEnd.load(), 1250u);
}

TEST_F(EditCommands, FadeInHasItsOwnUndoStepAndRedoRepeatsIt)
{
    TWaveFile doc;
    Open(doc, std::vector<int16_t>(1000, 12000), 1);
    const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
    Select(doc, 0, 1000);
    ASSERT_TRUE(files::ExecuteCommand(doc, "FadeIn"));
    const std::vector<uint8_t> faded = ReadFileBytes(doc.WorkFileName());
    // The sound is 12000 throughout, so a first sample of 0 shows that the fade starts from
    // silence.
    EXPECT_EQ(FileShorts(doc.WorkFileName())[0], 0);
    EXPECT_EQ(doc.Undo().Items(0)->Caption, "Fade In");
    ASSERT_TRUE(doc.Undo().Undo());
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
    ASSERT_TRUE(doc.Undo().Redo());
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), faded);
}

TEST_F(EditCommands, ConvertFormatAsksOnceAndClearsTheUndoList)
{
    const RestoreHooks restore{files::Hooks()};
    files::Hooks().ConvertFormat = [](TWaveFormatEx& f) {
        MakePCMWaveFormat(1, 4000, 16, f);
        return true;
    };
    TWaveFile doc;
    Open(doc, Noise16(800, 9), 1);
    Select(doc, 0, 800);
    // Leaves an undo step behind, so that the two answers below have something to keep or to
    // clear.
    ASSERT_TRUE(files::ExecuteCommand(doc, "normalize"));
    ASSERT_TRUE(doc.Undo().CanUndo());
    {
        // No: nothing converted, the undo step stays.
        ScriptedUserInterface ui;
        ui.ExpectMessage("No Undo for that function. Continue?", mrNo);
        EXPECT_FALSE(files::RunWaveCommand(doc, WaveCommand::ConvertFormat));
        EXPECT_TRUE(doc.Undo().CanUndo());
    }
    ScriptedUserInterface ui;
    ui.ExpectMessage("No Undo for that function. Continue?", mrYes);
    EXPECT_TRUE(files::RunWaveCommand(doc, WaveCommand::ConvertFormat));
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.Info().WaveFormat.nSamplesPerSec, 4000u);
    // 800 frames at 8000 Hz last as long as 400 at 4000 Hz.
    EXPECT_EQ(doc.FrameCount(), 400);
}

TEST_F(EditCommands, SampleLoopCommandsUndoTheirLoops)
{
    TWaveFile doc;
    Open(doc, Noise16(800, 2), 1);
    {
        ScriptedUserInterface ui;
        ui.ExpectMessage("No loop is defined for the sample", mrOk);
        EXPECT_FALSE(files::RunWaveCommand(doc, WaveCommand::SelectLoop));
    }
    Select(doc, 100, 300);
    ASSERT_TRUE(files::ExecuteCommand(doc, "markloop"));
    // Drops the selection that marked the loop, so that 100 and 300 below can only come from the
    // loop.
    Select(doc, 0, 0);
    ASSERT_TRUE(files::RunWaveCommand(doc, WaveCommand::SelectLoop));
    EXPECT_EQ(doc.FSelStart.load(), 100u);
    EXPECT_EQ(doc.FSelEnd.load(), 300u);
    // Marking a loop changes no audio but still makes a step, and undoing that step removes the
    // loop.
    ASSERT_TRUE(doc.Undo().Undo());
    EXPECT_TRUE(doc.Info().Loops.empty());
}
