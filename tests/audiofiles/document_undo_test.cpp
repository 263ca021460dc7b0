#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "audiofiles/document_undo.h"
#include "audiofiles/file_hooks.h"
#include "foundation/stream_helpers.h"
#include "restore_hooks.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// The command's part: extra data into the step, then the edit. False when the edit failed.
using Command = std::function<bool(TWaveFile& doc, TundoRedo& step, int64_t s, int64_t e)>;

// One row of the table: s and e become the selection and are also passed to run. A paste has s
// equal to e, as it needs only a position.
struct UndoCase {
    const char* caption;
    int16_t kind;
    int64_t s, e;
    Command run;
    bool redoRepeats = true; // false where the edit draws random numbers
};

// The step itself goes to PasteFile, so the paste cases write nothing into it on their own.
bool PasteMode(TWaveFile& d, TundoRedo& step, int64_t s, uint8_t mode, const std::string& file)
{
    return d.PasteFile(s, mode, file, &step, nullptr, false);
}

// The crop command's record: the audio before S and after E' with their ranges.
bool CropWithRecord(TWaveFile& d, TundoRedo& step, int64_t s, int64_t e)
{
    // Cropping 400 to 1400 in 3000 frames records 0, 400 and 1400, 3000, with the audio of both
    // ranges. The end is limited to the length, so the second range cannot run backwards. All of
    // it has to be copied before Crop, which removes those frames.
    const int64_t length = d.FrameCount(), cut = std::min(e, length);
    WriteInt32(*step.UndoStream, 0);
    WriteInt32(*step.UndoStream, int32_t(s));
    d.CopyToStream(*step.UndoFiles[0], 0, s);
    WriteInt32(*step.UndoStream, int32_t(cut));
    WriteInt32(*step.UndoStream, int32_t(length));
    d.CopyToStream(*step.UndoFiles[1], cut, length);
    return d.Crop(s, e);
}

// Stand-ins for the edits that come with the edit commands, so their steps replay both ways.
bool Stretch(TWaveFile& d, int64_t s, int64_t e, float)
{
    // Doubles the range whatever speed is given: 1000 to 1200 loses its 200 frames and gets a gap
    // of 400, ending at 1400. The Speed case records the same end, so the two must be changed
    // together.
    return d.DeleteRegion(s, e, false) && d.InsertGap(s, s + 2 * (e - s), true);
}
// Each copy is inserted at e, in front of the ones already there; as they are all alike, the order
// does not show. The range 100 to 300 repeated 3 times fills 300 to 900. The null arguments keep
// these pastes from recording into a step, so the caller writes the ranges itself.
bool Repeat(TWaveFile& d, int64_t s, int64_t e, int32_t count, const std::string& scratch)
{
    if (!d.CopyToFile(scratch, s, e)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!d.PasteFile(e, files::kPasteInsert, scratch, nullptr, nullptr, false)) return false;
    return true;
}

using DocumentUndo = EditFixture;

TEST_F(DocumentUndo, EveryKindUndoesToTheBytesBeforeAndRedoesToTheBytesAfter)
{
    const std::string clip = Wave16("clip.wav", Noise16(700 * 2, 31, 32767), 2);
    const std::string scratch = dir.File("scratch.wav");
    // Made before the hooks are overwritten, so that it gets them as they were.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    files::FileHooks& hooks = files::Hooks();
    hooks.ChangeSpeed = Stretch;
    // Takes entries 0 and 2 of the levels. The Fade case writes 0.25, 1, 0.75, 1 for redo and
    // scales by 0.25 and 0.75 itself, so edit and redo give the same bytes.
    hooks.FadeRegion = [](TWaveFile& d, int64_t s, int64_t e, const float* l) {
        return d.ScaleAmplitude(s, e, l[0], l[2]);
    };
    // Fade in and fade out get different edits, so a redo that called the wrong one of the two
    // hooks would leave other bytes.
    hooks.FadeIn = [](TWaveFile& d, int64_t s, int64_t e) { return d.Invert(s, e); };
    hooks.FadeOut = [](TWaveFile& d, int64_t s, int64_t e) { return d.Reverse(s, e); };
    // Captures scratch by reference, so this hook must not be called after the test has returned.
    hooks.RepeatRegion = [&](TWaveFile& d, int64_t s, int64_t e, int32_t n) { return Repeat(d, s, e, n, scratch); };

    const UndoCase cases[] = {
        {"Scale Amplitude", files::kUndoScale, 300, 2500,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             // Redo has only what the step holds, so the values are written in the order the edit
             // takes them.
             WriteFloat(*st.RedoStream, 0.5f);
             WriteFloat(*st.RedoStream, 2.5f);
             return d.ScaleAmplitude(s, e, 0.5f, 2.5f);
         }},
        {"Quantize", files::kUndoQuantize, 0, 1000,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             WriteFloat(*st.RedoStream, 0.125f);
             WriteFloat(*st.RedoStream, 0.5f);
             return d.Quantize(s, e, 0.125f, 0.5f);
         }},
        {"Silence", files::kUndoSilence, 10, 90,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.SilenceRegion(s, e); }},
        {"Reverse", files::kUndoReverse, 5, 2995,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Reverse(s, e); }},
        {"Speed", files::kUndoSpeed, 1000, 1200,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             // Undo needs the range the result takes up, not the selection: 1000 to 1400 here,
             // twice the 200 frames selected.
             WriteInt32(*st.UndoStream, int32_t(s));
             WriteInt32(*st.UndoStream, int32_t(s + 2 * (e - s)));
             WriteFloat(*st.RedoStream, 0.5f);
             return Stretch(d, s, e, 0.5f);
         }},
        {"Add Noise", files::kUndoAddNoise, 0, 3000,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             WriteFloat(*st.RedoStream, 0.1f);
             WriteFloat(*st.RedoStream, 0.1f);
             return d.AddNoise(s, e, 0.1f, 0.1f);
         },
         false},
        {"Paste", files::kUndoPaste, 1000, 1000,
         [&](TWaveFile& d, TundoRedo& st, int64_t s, int64_t) {
             return PasteMode(d, st, s, files::kPasteInsert, clip);
         }},
        {"Paste", files::kUndoPaste, 2800, 2800,
         [&](TWaveFile& d, TundoRedo& st, int64_t s, int64_t) {
             // The 700-frame clip starts at 2800 and so reaches 3500, past the end of the
             // 3000-frame sound. Undo has to bring back the old length as well as the replaced
             // audio.
             return PasteMode(d, st, s, files::kPasteReplace, clip);
         }},
        {"Paste", files::kUndoPaste, 100, 100,
         [&](TWaveFile& d, TundoRedo& st, int64_t s, int64_t) { return PasteMode(d, st, s, files::kPasteMix, clip); }},
        {"Delete", files::kUndoDelete, 400, 1400,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.DeleteRegion(s, e, true); }},
        {"Crop Selection", files::kUndoCrop, 400, 1400, CropWithRecord},
        {"Crop Selection", files::kUndoCrop, 0, 1400, CropWithRecord},
        {"Trim Silence", files::kUndoTrimSilence, 0, 0,
         [](TWaveFile& d, TundoRedo& st, int64_t, int64_t) { return d.TrimSilence(0, 0, &st); }},
        {"Fade", files::kUndoFade, 100, 2000,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             for (float v : {0.25f, 1.0f, 0.75f, 1.0f})
                 WriteFloat(*st.RedoStream, v);
             return d.ScaleAmplitude(s, e, 0.25f, 0.75f);
         }},
        {"Invert", files::kUndoInvert, 0, 3000,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Invert(s, e); }},
        {"Cut", files::kUndoCut, 2000, 3000,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Cut(s, e); }},
        {"Fade In", files::kUndoFadeIn, 0, 500,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Invert(s, e); }},
        {"Fade Out", files::kUndoFadeOut, 500, 1500,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Reverse(s, e); }},
        {"Normalize", files::kUndoNormalize, 200, 2200,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.Normalize(s, e); }},
        {"Insert Silence", files::kUndoInsertBefore, 100, 350,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.InsertGap(s, e, true); }},
        {"Insert Silence", files::kUndoInsertAfter, 100, 350,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.InsertGap(s, e, false); }},
        {"Repeat", files::kUndoRepeat, 100, 300,
         [&](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             // The range of the copies, 300 to 300 + 3 * 200 = 900, is what undo has to take out;
             // redo gets the count.
             WriteInt32(*st.UndoStream, int32_t(e));
             WriteInt32(*st.UndoStream, int32_t(e + 3 * (e - s)));
             WriteInt32(*st.RedoStream, 3);
             return Repeat(d, s, e, 3, scratch);
         }},
        {"Effects", files::kUndoEffects, 700, 900,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             // Redo gets the finished audio here, not parameters, so the copy is taken after the
             // edit and only if that succeeded.
             return d.Invert(s, e) && d.CopyToStream(*st.RedoFiles[0], s, e);
         }},
        {"XFade Loop", files::kUndoXFadeLoop, 1000, 2500,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             WriteInt32(*st.RedoStream, 1);
             return d.XFadeLoop(s, e, 1);
         }},
        {"DC Adjust", files::kUndoAdjustDC, 0, 1500,
         [](TWaveFile& d, TundoRedo&, int64_t s, int64_t e) { return d.AdjustDC(s, e); }},
        {"Normalize Partial", files::kUndoNormalizePartial, 300, 900,
         [](TWaveFile& d, TundoRedo& st, int64_t s, int64_t e) {
             WriteInt32(*st.RedoStream, 20);
             return d.NormalizePartial(s, e, 20);
         }},
    };
    std::vector<int16_t> samples = Noise16(3000 * 2, 30, 32767);
    // Silences 40 samples at the start and 64 at the end, which is 20 and 32 stereo frames.
    // Without them Trim Silence would find nothing to cut and fail the check that the bytes
    // changed.
    std::fill(samples.begin(), samples.begin() + 40, 0);
    std::fill(samples.end() - 64, samples.end(), 0);
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.kind) + " at " + std::to_string(c.s));
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("u.wav", samples, 2)));
        const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
        // BeginUndo is given a caption and a kind but no range, so the selection has to be set
        // before it is called.
        doc.FSelStart = uint32_t(c.s);
        doc.FSelEnd = uint32_t(c.e);
        std::unique_ptr<TundoRedo> step = doc.BeginUndo(c.caption, c.kind);
        ASSERT_TRUE(c.run(doc, *step, c.s, c.e));
        doc.AddUndo(std::move(step));
        const std::vector<uint8_t> after = ReadFileBytes(doc.WorkFileName());
        // An edit that did nothing would pass the undo check below without proving anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(doc.Undo().Undo());
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
        EXPECT_EQ(doc.FrameCount(), 3000);
        ASSERT_TRUE(doc.Undo().Redo());
        // Add Noise draws new random numbers on redo, so for it only the success of the redo is
        // checked.
        if (c.redoRepeats) {
            EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), after);
        }
    }
}

TEST_F(DocumentUndo, ADamagedStepChangesNothing)
{
    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // The record starts with a two-byte kind; the start follows at byte 2 and the end at byte 6,
    // four bytes each. The offsets in the table below depend on that layout.
    const auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const Damage damages[] = {
        {"kind out of range", [](std::vector<uint8_t>& b) { b[0] = 99; }},
        {"other kind", [](std::vector<uint8_t>& b) { b[0] = files::kUndoCut; }},
        {"negative start", [&](std::vector<uint8_t>& b) { put32(b, 2, -5); }},
        {"end before start", [&](std::vector<uint8_t>& b) { put32(b, 6, 10); }},
        {"start past the end",
         [&](std::vector<uint8_t>& b) {
             // Both ends move, so the start is still not after the end; it is the length of 2000
             // frames that rules the range out.
             put32(b, 2, 1 << 30);
             put32(b, 6, 1 << 30);
         }},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(5); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("d.wav", Noise16(2000 * 2, 40), 2)));
        doc.FSelStart = 100;
        doc.FSelEnd = 1900;
        std::unique_ptr<TundoRedo> step = doc.BeginUndo("Invert", files::kUndoInvert);
        ASSERT_TRUE(doc.Invert(100, 1900));
        doc.AddUndo(std::move(step));
        const std::vector<uint8_t> after = ReadFileBytes(doc.WorkFileName());
        // The step is already in the list, so its files are changed on disk, where a replay reads
        // them. Undo and redo data get the same damage.
        for (const std::string& name : {doc.Undo().Items(0)->UndoFileName, doc.Undo().Items(0)->RedoFileName}) {
            std::vector<uint8_t> bytes = ReadFileBytes(name);
            d.apply(bytes);
            WriteFileBytes(name, bytes);
        }
        // The working file must keep the inverted audio; a replay that wrote even a part before
        // giving up would show as a difference.
        doc.Undo().Undo();
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), after);
        doc.Undo().Redo();
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), after);
    }
}

TEST_F(DocumentUndo, AStepWhoseAudioFileIsGoneReplaysAsAFailure)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("g.wav", Noise16(2000 * 2, 41), 2)));
    doc.FSelStart = 0;
    doc.FSelEnd = 1000;
    std::unique_ptr<TundoRedo> step = doc.BeginUndo("Cut", files::kUndoCut);
    ASSERT_TRUE(doc.Cut(0, 1000));
    doc.AddUndo(std::move(step));
    // Takes away the audio that was cut while the step's record stays intact, so the replay gets
    // past the record and then lacks the frames to put back.
    std::remove(doc.Undo().Items(0)->UndoFileNames[0].c_str());
    const std::vector<uint8_t> after = ReadFileBytes(doc.WorkFileName());
    doc.Undo().Undo();
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), after);
}

} // namespace
