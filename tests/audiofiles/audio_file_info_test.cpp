/*
 * Opens sound files through TAudioFileInfo and checks which reader is chosen, what a refusal tells
 * the user, and what in-place edits leave on disk. Inputs are made by command-line encoders or
 * built chunk by chunk in a temporary folder, then opened with OpenFile. The codec table and the
 * user interface are shared by the whole program, so a test that replaces either does so through
 * an object that puts the old one back. Edits follow a fixed path: open, set DirectEdit, delete or
 * insert a byte range, then open again so that the result is read from disk. Where sox or
 * sndfile-info reads the file afterwards, it serves as a second opinion independent of the tested
 * reader.
 */
#include <gtest/gtest.h>

#include <random>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/compressed_readers.h"
#include "scripted_user_interface.h"
#include "support/audio_fixtures.h"
#include "support/wav_builder.h"
#include "require_tools.h"

using namespace tlv_test;

namespace {

// Restores the codec table after a test switched entries off.
struct CodecScope {
    // The copy is taken on construction, so the scope has to be declared before the table is
    // changed; declared later, it would save and restore the changed table.
    TCodecLibraries saved = CodecLibraries();
    ~CodecScope() { CodecLibraries() = saved; }
};

TEST(AudioFileInfo, ReaderChoice)
{
    TLV_NEED_TOOLS("sox", "lame", "oggenc");
    TempDir dir;
    // The upper-case ending of a.WAV makes the plain PCM case also show that letter case does not
    // keep a file from its reader.
    const std::string wav = dir.File("a.WAV"), mp3 = dir.File("a.mp3"), ogg = dir.File("a.ogg"),
                      aiff = dir.File("a.aiff"), adpcm = dir.File("adpcm.wav"), f64 = dir.File("f64.wav"),
                      six = dir.File("six.wav"), junk = dir.File("junk.wav"), junkOgg = dir.File("junk.ogg");
    MakeToneFile(wav, {"-r", "8000", "-c", "1", "-b", "16"});
    MakeToneFile(aiff, {"-r", "8000", "-c", "1", "-b", "16"});
    MakeToneFile(adpcm, {"-r", "8000", "-c", "1", "-e", "ms-adpcm"});
    MakeToneFile(f64, {"-r", "8000", "-c", "1", "-e", "floating-point", "-b", "64"});
    MakeToneFile(six, {"-r", "8000", "-c", "6", "-b", "16"});
    MustRun({"lame", "--quiet", wav, mp3});
    MustRun({"oggenc", "-Q", wav, "-o", ogg});
    WriteFileText(junk, "not a wave file at all");
    // The text starts with the four bytes that open an Ogg page, so a look at the signature alone
    // would accept it; the refusal has to come from reading further.
    WriteFileText(junkOgg, "OggS but nothing after it");

    enum Kind { None, Pcm, Snd, Acm, Mp3, Ogg };
    struct Case {
        std::string path;
        TCodecLibraries codecs;
        Kind kind;
        const char* message; // expected box, or null
    };
    // A default table is expected to have its codecs switched on; the other tables are copies of
    // it with entries turned off.
    const TCodecLibraries all;
    // Takes a pointer to a member, so one helper can switch off whichever codec a case names while
    // leaving the shared default untouched.
    auto without = [&](bool TCodecLibraries::*m) {
        TCodecLibraries c = all;
        c.*m = false;
        return c;
    };
    // With both entries off, nothing is left for ADPCM. The three ADPCM cases walk down this
    // order: libsndfile first, the ACM reader when that is off, and a refusal when both are.
    TCodecLibraries noSndNoAcm = without(&TCodecLibraries::SndFile);
    noSndNoAcm.Acm = false;
    // A null message means that no box is scripted, which covers both a file that opens and one
    // refused silently, such as the AIFF without libsndfile or the missing path.
    const Case cases[] = {
        {wav, all, Pcm, nullptr},
        {mp3, all, Mp3, nullptr},
        {mp3, without(&TCodecLibraries::MpgLib), None, "libmpg123 is not installed"},
        {ogg, all, Ogg, nullptr},
        {ogg, without(&TCodecLibraries::Vorbis), None, "libvorbisfile is not installed"},
        {aiff, all, Snd, nullptr},
        {aiff, without(&TCodecLibraries::SndFile), None, nullptr},
        {adpcm, all, Snd, nullptr},
        {adpcm, without(&TCodecLibraries::SndFile), Acm, nullptr},
        {adpcm, noSndNoAcm, None, "Cannot load "},
        {f64, all, Snd, nullptr},
        {six, all, None, "Cannot load files with more than two channels."},
        {junk, all, None, "Cant load "},
        {junkOgg, all, None, "Cant load "},
        {dir.File("missing.wav"), all, None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.message ? c.message : ""));
        // Saving comes first, then the case's table, and both come before OpenFile, because the
        // choice of reader depends on the table at that moment. The file object is declared last
        // and so is destroyed before the interface and the table are restored.
        CodecScope scope;
        CodecLibraries() = c.codecs;
        ScriptedUserInterface ui;
        if (c.message) ui.ExpectMessage(c.message, mrOk);
        TAudioFileInfo info;
        info.OpenFile(c.path);
        EXPECT_EQ(info.Valid, c.kind != None);
        auto* r = info.Reader.get();
        // Comparing two truth values checks both directions: the expected reader is there, and in
        // the other cases it is not. A null reader is fine here, since dynamic_cast turns null
        // into null and the right side is then false.
        EXPECT_EQ(c.kind == Pcm, dynamic_cast<audiostream::TPCMWaveFile*>(r) != nullptr && info.CanEditDirect);
        // Validity is part of the condition so that a reader object still held after a refusal
        // would not count as a successful choice.
        EXPECT_EQ(c.kind == Snd, dynamic_cast<audiostream::TLibSndFile*>(r) != nullptr && info.Valid);
        if (c.kind == Acm) {
            // The ACM case goes on to decode, because finding the right class alone would not show
            // that the fallback can produce samples.
            ASSERT_TRUE(dynamic_cast<audiostream::TACMWaveFile*>(r));
            EXPECT_TRUE(info.DecodeToFile(dir.File("w.raw"), 16));
            EXPECT_GT(info.DataBytes, 1000u);
        }
        EXPECT_EQ(c.kind == Mp3, dynamic_cast<audiostream::TMP3File*>(r) != nullptr);
        EXPECT_EQ(c.kind == Ogg, dynamic_cast<audiostream::TOGGFile*>(r) != nullptr && info.Valid);
    }
}

// A refusal tells the path and what the reader found wrong, not only that it failed.
TEST(AudioFileInfo, RefusalsNameTheReadersReason)
{
    TLV_NEED_TOOLS("sox");
    TempDir dir;
    const std::string adpcm = dir.File("adpcm.wav");
    MakeToneFile(adpcm, {"-r", "8000", "-c", "1", "-e", "ms-adpcm"});
    const auto fmt = WavBuilder::Fmt(1, 1, 8000, 16);
    // ADPCM needs one of these two decoders, so turning both off leaves a well-formed file that
    // cannot be read, unlike the other cases, where the file itself is at fault.
    TCodecLibraries noDecoders;
    noDecoders.SndFile = noDecoders.Acm = false;
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes; // empty: the file is there already
        std::string message;        // after the path
        TCodecLibraries codecs = {};
    };
    // The same bytes are stored under a .wav, an .ogg and an .aiff name, so the differing reasons
    // show that each reader speaks for itself.
    const std::string text = "not a sound file";
    const std::vector<uint8_t> junk(text.begin(), text.end());
    // Each built file has a single defect, so only one reason can apply; the two data bytes are
    // one 16-bit sample, which keeps an empty data chunk out of the picture. The 500 bytes of 0x11
    // cannot hold an MPEG frame, whose sync needs a byte of 0xFF.
    const Case cases[] = {
        {"junk.wav", junk, ": it has no RIFF/WAVE header"},
        {"nodata.wav", WavBuilder().Chunk("fmt ", fmt).Build(), ": it has no data chunk"},
        {"nofmt.wav", WavBuilder().Chunk("data", {0, 0}).Build(), ": it has no format chunk"},
        {"mono0.wav", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 0, 8000, 16)).Chunk("data", {0, 0}).Build(),
         ": its format has no channels"},
        {"rate0.wav", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 0, 16)).Chunk("data", {0, 0}).Build(),
         ": its format has a sample rate of 0"},
        {"junk.mp3", std::vector<uint8_t>(500, 0x11), ": no MPEG audio frame begins in its first 4096 bytes"},
        {"junk.ogg", junk, ": it is not an Ogg Vorbis stream the decoder can read"},
        {"junk.aiff", junk, ": "}, // libsndfile's own words follow
        {"adpcm.wav", {}, ": no decoder for its wave format is present", noDecoders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        // Only adpcm.wav has no bytes of its own; writing them anyway would wipe out the file sox
        // has just made.
        if (!c.bytes.empty()) WriteFileBytes(path, c.bytes);
        CodecScope scope;
        CodecLibraries() = c.codecs;
        ScriptedUserInterface ui;
        ui.ExpectMessage(path + c.message, mrOk);
        TAudioFileInfo info;
        info.OpenFile(path);
        EXPECT_FALSE(info.Valid);
        ASSERT_EQ(ui.Prompts().size(), 1u);
        const std::string& shown = ui.Prompts()[0].text;
        // A reverse search limited to position 0 is a prefix test. The wording differs by cause:
        // "Cannot load" when no decoder is present, "Cant load" when a reader rejects the
        // contents.
        EXPECT_EQ(shown.rfind(c.name == "adpcm.wav" ? "Cannot load " : "Cant load ", 0), 0u) << shown;
        // The sum is the index just past the colon and space. With a path of 20 characters after
        // the 10 of "Cant load ", it is 10 + 20 + 2 = 32, so the text needs at least 33
        // characters. This matters for the AIFF case, whose expected message stops at the colon.
        EXPECT_GT(shown.size(), shown.find(path + ": ") + path.size() + 2) << "a reason follows: " << shown;
    }
}

TEST(AudioFileInfo, LoopsWeWriteAreReadBySndfileInfo)
{
    TLV_NEED_TOOLS("sox", "sndfile-info");
    TempDir dir;
    const std::string path = dir.File("x.wav");
    MakeToneFile(path, {"-r", "8000", "-c", "1", "-b", "16"});
    TAudioFileInfo info;
    info.OpenFile(path);
    ASSERT_TRUE(info.Valid);
    info.SetLoop(100, 1500);
    // Note 60 is middle C, the unity note expected when a loop is set on this freshly made tone.
    EXPECT_EQ(info.SampleInfo.MIDIUnityNote, 60);
    TMemoryStream chunk;
    ASSERT_TRUE(info.WriteSampleLoops(chunk));
    // Eight bytes of chunk id and size, then 36 bytes of fixed fields and 24 for the one loop.
    EXPECT_EQ(chunk.Size(), 8 + 60);
    // Rewriting the tail appends the chunk after the data.
    ASSERT_TRUE(info.AdjustDataSize(0));
    const std::string out = MustRun({"sndfile-info", path});
    EXPECT_NE(out.find("smpl"), std::string::npos) << out;
    // The spaces inside the searched text belong to the column layout that sndfile-info prints and
    // have to match exactly.
    EXPECT_NE(out.find("Start :   100"), std::string::npos) << out;
    EXPECT_NE(out.find("End :  1500"), std::string::npos) << out;

    TAudioFileInfo again;
    again.OpenFile(path);
    ASSERT_EQ(again.Loops.size(), 1u);
    // The end comes back as the same 1500 that was set, so writing and reading agree on how the
    // last frame is counted.
    EXPECT_EQ(again.Loops[0].End, 1500u);
    EXPECT_EQ(again.FrameCount, info.FrameCount);
}

TEST(AudioFileInfo, InPlaceDeleteThenInsert)
{
    TLV_NEED_TOOLS("sox");
    TempDir dir;
    const std::string path = dir.File("x.wav");
    // The values run from 1 to 6994, fit 16 bits, never repeat and are never zero, so a shifted
    // frame or a misplaced stretch of silence shows up in the comparison.
    std::vector<int16_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7 + 1);
    // A chunk before and one after the data: neither may be lost or doubled.
    WriteFileBytes(path, WavBuilder()
                             .Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16))
                             .Chunk("LIST", {'a', 'b', 'c'})
                             .Chunk("data", WavBuilder::Pcm16(samples))
                             .Chunk("junk", {1, 2, 3, 4, 5})
                             .Build());
    TAudioFileInfo info;
    info.OpenFile(path);
    ASSERT_TRUE(info.CanEditDirect);
    info.DirectEdit = true;
    // Frames 100 to 299 go: 200 frames, or 400 bytes of 16-bit mono, which leaves 800.
    ASSERT_TRUE(info.DeleteBytes(info.FrameToByte(100), info.FrameToByte(300)));
    // Opening again takes the frame count from the rewritten header instead of from values kept in
    // memory; DirectEdit is then set anew before the next edit.
    info.OpenFile(path);
    info.DirectEdit = true;
    ASSERT_EQ(info.FrameCount, 800u);
    // The two positions are the start and end of the new range, not a start and a length, so ten
    // frames of silence appear before old frame 50.
    ASSERT_TRUE(info.InsertBytes(info.FrameToByte(50), info.FrameToByte(60)));

    // 50 frames, 10 of silence, old frames 50 to 99 and old frames 300 to 999 make 810.
    std::vector<int16_t> expected(samples.begin(), samples.begin() + 50);
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), samples.begin() + 50, samples.begin() + 100);
    expected.insert(expected.end(), samples.begin() + 300, samples.end());
    EXPECT_EQ(AsShorts(MustRun({"sox", path, "-t", "s16", "-"})), expected);
    const auto bytes = ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // Equal first and last positions mean the id occurs no more than once. An id that is gone
    // would pass as well, which is why the presence of the trailing chunk is asked for separately.
    EXPECT_EQ(text.find("LIST"), text.rfind("LIST"));
    EXPECT_EQ(text.find("junk"), text.rfind("junk"));
    EXPECT_NE(text.find("junk"), std::string::npos);
    EXPECT_TRUE(info.FinishDirectFile());
    // Finishing a file whose header already fits its contents must leave each byte as it was.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Writes the file and opens it; false when it cannot be edited in place.
bool OpenForEditing(TAudioFileInfo& info, const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFileBytes(path, bytes);
    info.OpenFile(path);
    // DirectEdit is left alone here; the caller sets it before editing.
    return info.CanEditDirect;
}

// Layouts the reader accepts but a plain tail rewrite would damage: after an insert and a
// delete in place each file reopens with its format, loops and expected length, and sox,
// which walks the chunks strictly, reads the samples.
TEST(AudioFileInfo, InPlaceEditsKeepEveryLayoutTheReaderAccepts)
{
    TLV_NEED_TOOLS("sox");
    std::vector<int16_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7 + 1);
    const auto data = WavBuilder::Pcm16(samples);
    const auto fmt = WavBuilder::Fmt(1, 1, 8000, 16);
    std::vector<uint8_t> smpl(36 + 24);
    smpl[12] = 64; // unity note
    smpl[28] = 1;  // one loop
    // Loop records begin after the 36 fixed bytes, with the start 8 bytes and the end 12 bytes
    // into the record. The numbers are little-endian, so values below 256 need only their lowest
    // byte.
    smpl[36 + 8] = 10, smpl[36 + 12] = 200;
    // Seven bytes is an odd length, so whether a pad byte follows decides where the next chunk
    // begins.
    const std::vector<uint8_t> list = {'I', 'N', 'F', 'O', 'a', 'b', 'c'};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The ids with unprintable characters are given a length of 4, as a zero byte would otherwise
    // end the string. One literal is split after \x01 because the letters of "bad" are hex digits
    // and would be read as part of the escape.
    const Case cases[] = {
        {"fmt after data", WavBuilder().Chunk("data", data).Chunk("fmt ", fmt).Build()},
        {"second fmt after data",
         WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 11025, 16)).Chunk("data", data).Chunk("fmt ", fmt).Build()},
        {"odd chunk without pad before data",
         WavBuilder().Chunk("fmt ", fmt).Chunk("LIST", list, false).Chunk("data", data).Build()},
        // The reader takes the next id as it stands; after a pad byte it would not find it.
        {"odd chunk without pad, then a non-printable id", WavBuilder()
                                                               .Chunk("fmt ", fmt)
                                                               .Chunk("LIST", list, false)
                                                               .Chunk(std::string("\0id\x01", 4), {9, 9, 9, 9})
                                                               .Chunk("data", data)
                                                               .Chunk(std::string("\x01"
                                                                                  "bad",
                                                                                  4),
                                                                      {7, 7})
                                                               .Build()},
        {"LIST and smpl before data",
         WavBuilder().Chunk("fmt ", fmt).Chunk("LIST", list).Chunk("smpl", smpl).Chunk("data", data).Build()},
        {"LIST and smpl after data",
         WavBuilder().Chunk("fmt ", fmt).Chunk("data", data).Chunk("LIST", list).Chunk("smpl", smpl).Build()},
    };
    std::vector<int16_t> expected(samples.begin(), samples.begin() + 50);
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), samples.begin() + 50, samples.begin() + 100);
    expected.insert(expected.end(), samples.begin() + 300, samples.end());
    TempDir dir;
    const std::string path = dir.File("x.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAudioFileInfo info;
        ASSERT_TRUE(OpenForEditing(info, path, c.file));
        // Format and loops are copied before the first edit, since each reopening overwrites those
        // in the file object.
        const TWaveFormatEx format = info.WaveFormat;
        const auto loops = info.Loops;
        // A failed ASSERT inside this lambda leaves only the lambda, not the test. The loops must
        // come back unchanged even after the delete: a loop from 10 to 200 keeps those numbers
        // although frames 100 to 299 are gone.
        auto reopen = [&](uint32_t frames) {
            info.OpenFile(path);
            ASSERT_TRUE(info.Valid);
            EXPECT_EQ(info.WaveFormat.nSamplesPerSec, format.nSamplesPerSec);
            EXPECT_EQ(info.WaveFormat.nChannels, format.nChannels);
            EXPECT_EQ(info.WaveFormat.wBitsPerSample, format.wBitsPerSample);
            EXPECT_EQ(info.FrameCount, frames);
            ASSERT_EQ(info.Loops.size(), loops.size());
            for (size_t i = 0; i < loops.size(); ++i)
                EXPECT_TRUE(info.Loops[i].Start == loops[i].Start && info.Loops[i].End == loops[i].End);
            info.DirectEdit = true;
        };
        // Finishing walks the chunks as the reader found them and changes nothing it needs.
        EXPECT_TRUE(info.FinishDirectFile());
        reopen(1000);
        ASSERT_TRUE(info.DeleteBytes(info.FrameToByte(100), info.FrameToByte(300)));
        reopen(800);
        ASSERT_TRUE(info.InsertBytes(info.FrameToByte(50), info.FrameToByte(60)));
        reopen(810);
        EXPECT_TRUE(info.FinishDirectFile());
        reopen(810);
        EXPECT_EQ(AsShorts(MustRun({"sox", path, "-t", "s16", "-"})), expected);
        // With two format chunks, 11025 before the data and 8000 after it, this shows that the
        // later one is the one kept; the search below shows that only one is left.
        EXPECT_EQ(MustRun({"sox", "--i", "-r", path}), "8000\n");
        const auto bytes = ReadFileBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.find("fmt "), text.rfind("fmt "));
        const std::string original(c.file.begin(), c.file.end());
        EXPECT_EQ(text.find("INFOabc"), text.rfind("INFOabc"));
        // Presence is compared with the built file, because the LIST text must survive where it
        // was and must not appear in layouts that never had it.
        EXPECT_EQ(text.find("INFOabc") == std::string::npos, original.find("INFOabc") == std::string::npos);
    }
}

// An insert where an empty data chunk ends the file appends to it, whatever the layout
// before; the data grows by what was inserted, and a delete takes it back.
TEST(AudioFileInfo, InsertAtTheEndOfAnEmptyDataChunkGrowsIt)
{
    TLV_NEED_TOOLS("sox");
    const auto fmt = WavBuilder::Fmt(1, 1, 8000, 16);
    const std::vector<uint8_t> list = {'I', 'N', 'F', 'O', 'a', 'b', 'c'};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The seven-byte LIST without a pad byte puts the data chunk at an odd offset, where rounding
    // up to an even one would miss it.
    const Case cases[] = {
        {"plain", WavBuilder().Chunk("fmt ", fmt).Chunk("data", {}).Build()},
        {"odd chunk without pad before it",
         WavBuilder().Chunk("fmt ", fmt).Chunk("LIST", list, false).Chunk("data", {}).Build()},
    };
    TempDir dir;
    const std::string path = dir.File("x.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAudioFileInfo info;
        ASSERT_TRUE(OpenForEditing(info, path, c.file));
        // No frames is still a file that opens and can be edited, so the insert starts from a
        // length of zero.
        ASSERT_EQ(info.FrameCount, 0u);
        info.DirectEdit = true;
        ASSERT_TRUE(info.InsertBytes(info.FrameToByte(0), info.FrameToByte(100)));
        info.OpenFile(path);
        ASSERT_TRUE(info.Valid);
        EXPECT_EQ(info.FrameCount, 100u);
        info.DirectEdit = true;
        // Dropping frames 10 to 29 takes 20 of the 100 away. All of them were inserted as silence,
        // so sox must read 80 zeros.
        ASSERT_TRUE(info.DeleteBytes(info.FrameToByte(10), info.FrameToByte(30)));
        info.OpenFile(path);
        EXPECT_EQ(info.FrameCount, 80u);
        EXPECT_EQ(AsShorts(MustRun({"sox", path, "-t", "s16", "-"})), std::vector<int16_t>(80, 0));
    }
}

// Records the boxes of files whose fate is not known in advance.
class RecordingUi : public plat::HeadlessUserInterface {
public:
    // Installing returns the interface that was active until now, and the destructor puts it back,
    // so objects of this class have to end in the reverse order of their creation.
    RecordingUi() : previous_(plat::InstallUserInterface(this)) {}
    ~RecordingUi() override { plat::InstallUserInterface(previous_); }
    TModalResult MessageDialog(const std::string& text, TMsgDlgType, TMsgDlgButtons, int32_t) override
    {
        // The answer is given at once, so a box never holds up the run, and the text is kept for
        // the checks afterwards.
        messages.push_back(text);
        return mrOk;
    }
    std::vector<std::string> messages;

private:
    plat::UserInterface* previous_;
};

// Cut, stretched and randomly changed files are refused or read, never crash or over-allocate.
TEST(AudioFileInfo, MalformedFilesAreRefusedCleanly)
{
    const auto good = WavBuilder()
                          .Chunk("fmt ", WavBuilder::Fmt(1, 2, 8000, 16))
                          .Chunk("smpl", std::vector<uint8_t>(36 + 24))
                          .Chunk("LIST", {1, 2, 3})
                          .Chunk("data", WavBuilder::Pcm16(std::vector<int16_t>(64, 5)))
                          .Build();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"zero channels", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 0, 8000, 16)).Chunk("data", {0, 0}).Build()},
        {"zero rate", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 0, 16)).Chunk("data", {0, 0}).Build()},
        {"zero bits", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 0)).Chunk("data", {0, 0}).Build()},
        {"no data", WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16)).Build()},
        {"empty fmt", WavBuilder().Chunk("fmt ", {}).Chunk("data", {0, 0}).Build()},
        {"huge chunk",
         WavBuilder().Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16)).RawChunk("LIST", 0x7FFFFFF0, {1}).Build()},
        {"huge fmt", WavBuilder().RawChunk("fmt ", 0xFFFFFFF0, WavBuilder::Fmt(1, 1, 8000, 16)).Build()},
        {"huge loop count", WavBuilder()
                                .Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16))
                                .Chunk("smpl",
                                       [] {
                                           std::vector<uint8_t> v(36);
                                           // These three bytes make the count 16,777,215 in a
                                           // chunk with no room for a single loop. Reserving 24
                                           // bytes for each would take about 400 MB, so the count
                                           // cannot be believed before it is held against the
                                           // chunk's size.
                                           v[28] = v[29] = v[30] = 0xFF;
                                           return v;
                                       }())
                                .Chunk("data", {0, 0})
                                .Build()},
    };
    // Nothing at all, one byte short of the 12-byte RIFF/WAVE header, and a cut inside the format
    // chunk.
    for (size_t n : {size_t(0), size_t(11), size_t(30)})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(n))});
    // Cut inside the data: read with the data clamped to the file.
    cases.push_back({"cut data", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))});
    // A fixed seed gives the same 200 files on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        auto f = good;
        // Positions may coincide and a new byte may equal the old one, so a changed file can still
        // be a good one; that is why these cases may either load or be refused.
        for (int k = 0; k < 4; ++k)
            f[rng() % f.size()] = uint8_t(rng());
        cases.push_back({"mutated", f});
    }
    TempDir dir;
    const std::string path = dir.File("bad.wav"), work = dir.File("w.raw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.file);
        RecordingUi ui;
        TAudioFileInfo info;
        info.OpenFile(path);
        // The count is asked only of a refused file that has bytes. In the other cases it is
        // compared with itself, so an empty file may be refused with or without a box.
        const bool refused = !info.Valid;
        // Every refusal of an existing file is told, once.
        EXPECT_EQ(ui.messages.size(), refused && !c.file.empty() ? 1u : ui.messages.size());
        const std::string name = c.name;
        const bool mayLoad = name == "mutated" || name == "huge loop count" || name == "cut data";
        EXPECT_TRUE(mayLoad || refused);
        if (info.Valid) {
            // A loop takes 24 bytes in the file, so the file's size bounds how many can be real,
            // whatever count the chunk claims.
            EXPECT_LE(info.Loops.size(), c.file.size() / 24);
            EXPECT_LE(int64_t(info.DataEnd), int64_t(c.file.size()));
            // The result is not looked at: a damaged file may fail to decode, and any box this
            // raises is checked below.
            info.DecodeToFile(work, 32);
        }
        for (const auto& m : ui.messages)
            EXPECT_TRUE(m.find("load") != std::string::npos || m.find("decode") != std::string::npos) << m;
    }
}

} // namespace

namespace {

// Loops changed on a file whose smpl chunk lies before the data survive the rewrite, once.
TEST(AudioFileInfo, ChangedLoopsOfASmplChunkBeforeTheData)
{
    std::vector<uint8_t> smpl(36 + 24);
    smpl[12] = 64; // unity note
    smpl[28] = 1;  // one loop
    smpl[36 + 8] = 10, smpl[36 + 12] = 20;
    TempDir dir;
    const std::string path = dir.File("x.wav");
    const std::vector<int16_t> samples(100, 3);
    WriteFileBytes(path, WavBuilder()
                             .Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16))
                             .Chunk("smpl", smpl)
                             .Chunk("data", WavBuilder::Pcm16(samples))
                             .Build());
    TAudioFileInfo info;
    info.OpenFile(path);
    ASSERT_EQ(info.Loops.size(), 1u);
    // Setting a loop replaces the one from 10 to 20 instead of adding to it, as the single loop
    // read back shows.
    info.SetLoop(30, 70);
    // A size change of 0 leaves the samples alone and still writes the changed loops to the file.
    ASSERT_TRUE(info.AdjustDataSize(0));

    TAudioFileInfo again;
    again.OpenFile(path);
    ASSERT_TRUE(again.Valid);
    ASSERT_EQ(again.Loops.size(), 1u);
    EXPECT_EQ(again.Loops[0].Start, 30u);
    EXPECT_EQ(again.Loops[0].End, 70u);
    // The unity note of the file's own chunk survives the change of its loops.
    EXPECT_EQ(again.SampleInfo.MIDIUnityNote, 64);
    EXPECT_EQ(again.FrameCount, samples.size());
}

} // namespace
