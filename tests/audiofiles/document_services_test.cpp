/*
 * Drives a document through the services around an edit: nested update brackets and view messages,
 * the lock on the working stream, naming of new files, closing, and saves that fail. View messages
 * are queued, so a test pumps the dispatcher before it looks at what a view got. The save test
 * puts its file on a tmpfs of its own, where a full or read-only disk can be had without touching
 * the real one.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <thread>

#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/document_fixture.h"
#include "support/wav_builder.h"

using namespace tlv_test;

namespace {

using DocumentServices = DocumentFixture;

// Counts the view messages it gets.
struct CountingView : IDocumentView {
    std::vector<uint32_t> messages;
    void DocumentMessage(TWaveFile&, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        // The parameters are checked on arrival, so the tests need to compare only the recorded
        // message numbers.
        EXPECT_EQ(wParam, 11);
        EXPECT_EQ(lParam, 12);
        messages.push_back(message);
    }
};

// Frame i holds i * 37, so frame 0 is silent and the next ones are not. Past frame 885 (32745) the
// product leaves the 16-bit range and the cast wraps it. The path is returned so that the call can
// stand inside OpenFile.
std::string MakeShortFile(const std::string& path, int32_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        samples[size_t(i)] = int16_t(i * 37);
    WriteFileBytes(path, WavBuilder()
                             .Chunk("fmt ", WavBuilder::Fmt(WAVE_FORMAT_PCM, 1, 8000, 16))
                             .Chunk("data", WavBuilder::Pcm16(samples))
                             .Build());
    return path;
}

TEST_F(DocumentServices, NestedBracketsRebuildOnceAndRepaintOnce)
{
    EditMode(false, 16);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(MakeShortFile(dir.File("a.wav"), 100)));
    // Whatever opening the file has queued is delivered before the view joins, so it cannot be
    // counted below.
    plat::Dispatcher::Instance().Pump();
    CountingView view;
    doc.AddView(view);
    const int32_t builds = doc.PeakBuildCount();

    doc.BeginUpdate();
    doc.BeginUpdate();
    doc.InvalidatePeaks();
    doc.InvalidatePeaks();
    doc.EndUpdate(false);
    doc.InvalidatePeaks();
    // Two brackets were opened and one closed, so the three invalidations so far must not have
    // built anything.
    EXPECT_EQ(doc.PeakBuildCount(), builds);
    doc.EndUpdate(false);
    EXPECT_EQ(doc.PeakBuildCount(), builds + 1);
    EXPECT_TRUE(view.messages.empty());
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(view.messages, std::vector<uint32_t>{kWaveMsgChanged});

    // Nothing changed the audio: the cache stays as it is.
    view.messages.clear();
    {
        // The outer EndUpdate(false) above rebuilt the peaks. This bracket is made with true, and
        // the invalidation inside it must not lead to a build, though the view still gets its one
        // message.
        files::UpdateBracket bracket(doc, true);
        doc.InvalidatePeaks();
    }
    EXPECT_EQ(doc.PeakBuildCount(), builds + 1);
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(view.messages.size(), 1u);

    // A view that leaves gets nothing more.
    doc.RemoveView(view);
    doc.Repaint();
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(DocumentServices, AReaderThreadGetsSilenceWhileTheLockIsHeld)
{
    EditMode(false, 16);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(MakeShortFile(dir.File("a.wav"), 100)));
    int16_t expected[4];
    doc.FWorkStream->Seek(20, soBeginning);
    doc.FWorkStream->Read(expected, sizeof expected);
    // Guards the comparisons below: if the real data were zero, it could not be told from the
    // silence of a refused read.
    ASSERT_NE(expected[1], 0);

    // The read needs a thread of its own because the lock can be taken again by its owner, so a
    // read on this thread would not be kept out.
    auto readOnOtherThread = [&](int16_t* out) {
        bool ok = false;
        std::thread([&] { ok = doc.ReadWorkNoWait(20, out, 8); }).join();
        return ok;
    };
    // Filled with ones, so that zeros afterwards prove the refused read wrote silence and did not
    // just leave the buffer alone.
    int16_t got[4] = {1, 1, 1, 1};
    doc.LockFile();
    doc.LockFile(); // the owner may take it again
    EXPECT_TRUE(doc.FileBusy());
    EXPECT_FALSE(readOnOtherThread(got));
    EXPECT_EQ(std::vector<int16_t>(got, got + 4), std::vector<int16_t>(4, 0));
    doc.UnlockFile();
    // Two locks need two unlocks: after the first one the other thread is still refused.
    EXPECT_FALSE(readOnOtherThread(got));
    doc.UnlockFile();
    EXPECT_FALSE(doc.FileBusy());
    EXPECT_TRUE(readOnOtherThread(got));
    EXPECT_EQ(std::vector<int16_t>(got, got + 4), std::vector<int16_t>(expected, expected + 4));
}

TEST_F(DocumentServices, NewFileTakesTheFirstFreeNumber)
{
    EditMode(false);
    WriteFileText(AudioTempFolder + "Untitled1.wav", "");
    WriteFileText(AudioTempFolder + "Untitled2.wav", "");
    TWaveFile doc;
    TWaveFormatEx mono8;
    MakePCMWaveFormat(1, 22050, 8, mono8);
    ASSERT_TRUE(doc.NewFile(&mono8));
    EXPECT_EQ(doc.Filename(), AudioTempFolder + "Untitled3.wav");
    // A header and no samples: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
    // header.
    EXPECT_EQ(FileSizeOf(doc.Filename()), 44);
    EXPECT_TRUE(SameWaveFormat(doc.Info().FileFormat, mono8));
}

TEST_F(DocumentServices, ClosingADocumentEditedInPlaceKeepsTheFile)
{
    EditMode(true);
    const std::string src = MakeShortFile(dir.File("keep.wav"), 50);
    const std::vector<uint8_t> bytes = ReadFileBytes(src);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    doc.CloseFile();
    EXPECT_FALSE(doc.StreamOpen());
    EXPECT_EQ(doc.Filename(), "");
    EXPECT_EQ(ReadFileBytes(src), bytes);
}

// A small file system of its own, unmounted at the end.
struct SmallTmpfs {
    std::string path;
    bool mounted = false;
    explicit SmallTmpfs(const std::string& folder) : path(folder)
    {
        std::filesystem::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // Linux refuses this remount while a file on the mount is open for writing.
    bool ReadOnly() { return ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }
    ~SmallTmpfs()
    {
        // The lazy detach works even if something on the mount is still in use.
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
};

TEST_F(DocumentServices, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    enum Trouble { Full, ReadOnly };
    for (Trouble trouble : {Full, ReadOnly}) {
        SCOPED_TRACE(trouble == Full ? "full" : "read-only");
        SmallTmpfs fs(dir.File(trouble == Full ? "full" : "ro"));
        TLV_NEED(fs.mounted, "a small tmpfs (mounting needs root)");
        const std::string src = MakeShortFile(fs.path + "/old.wav", 12000); // 24 KB
        const std::vector<uint8_t> before = ReadFileBytes(src);
        // Of the 64 KB, about 24 go to the old file and 30 to the filler. Some 11 KB at most
        // remain, too little for a second copy of the sound.
        if (trouble == Full) WriteFileBytes(fs.path + "/filler", std::vector<uint8_t>(30000));
        EditMode(false, 32);
        TWaveFile doc;
        // Only the save's own files are counted below.
        doc.SetPeakCacheEnabled(false);
        ASSERT_TRUE(doc.OpenFile(src));
        if (trouble == ReadOnly) {
            // Comes after the open, since the source has to be written while the mount still takes
            // writes.
            ASSERT_TRUE(fs.ReadOnly());
        }
        {
            ScriptedUserInterface ui;
            ui.ExpectMessage("Cannot save " + src, mrOk);
            EXPECT_FALSE(doc.Save());
        }
        EXPECT_EQ(ReadFileBytes(src), before);
        size_t entries = 0;
        // Counts what is left in the folder: the old file, plus the filler in the full case. One
        // more would be a partial file left behind by the failed save.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fs.path))
            ++entries;
        EXPECT_EQ(entries, trouble == Full ? 2u : 1u);
    }
}

} // namespace
