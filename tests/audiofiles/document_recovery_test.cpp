/*
 * Checks how unsaved edits outlive an editor that ended without closing its document. An edited
 * document keeps a mark beside its work copy in the temporary folder; FindLeftWork pairs marks
 * with work copies, passes over those whose editor still runs and deletes unusable marks, and
 * RestoreLeftWork brings a found copy back into a document. A forked child stands in for the
 * killed editor, and named mutexes for running ones.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "audiofiles/document_recovery.h"
#include "foundation/audio_folder.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "require_tools.h"
#include "support/document_fixture.h"

using namespace tlv_test;

namespace {

namespace fs = std::filesystem;

// Marks are a switch for the whole process, so the fixture turns them on for each test and off
// again afterwards.
struct DocumentRecovery : DocumentFixture {
    DocumentRecovery()
    {
        EditMode(false, 32);
        files::SetEditedWorkMarks(true);
    }
    ~DocumentRecovery() override { files::SetEditedWorkMarks(false); }

    std::vector<std::string> Marks() const
    {
        std::vector<std::string> marks;
        // extension() returns just the last suffix, so tmp_y1.wav.edited counts as a mark and
        // tmp_y1.wav does not.
        for (const std::string& name : TempFiles())
            if (fs::path(name).extension() == kEditedWorkMark) marks.push_back(name);
        return marks;
    }

    // A tone file, and an editor that inverts it and ends without closing it, as a kill ends
    // it; the tone's samples before.
    std::vector<float> LeaveInvertedWork(const std::string& file, const char* channels)
    {
        MakeToneFile(file, {"-r", "8000", "-c", channels, "-b", "16"});
        std::vector<float> original = SoxFloats(file);
        const pid_t pid = fork();
        if (pid == 0) {
            // Deliberately not deleted: closing the document would remove its mark and leave
            // nothing to recover.
            auto* doc = new TWaveFile;
            const bool ok = doc->OpenFile(file) && doc->Invert(0, doc->FrameCount());
            doc->Changed(true);
            // _exit skips static destructors and exit handlers, so nothing is tidied up on the way
            // out. The exit code carries the result, since a check failing in the child would not
            // reach the parent's test.
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        // Waiting for the end matters beyond the status: work counts as left only once its editor
        // no longer runs.
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the editor did not edit";
        return original;
    }
};

TEST_F(DocumentRecovery, AnEditedDocumentIsMarkedUntilItIsSavedOrClosed)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("tone.wav");
    MakeToneFile(src, {"-r", "8000", "-c", "1", "-b", "16"});
    {
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        EXPECT_TRUE(Marks().empty()) << "nothing to keep before an edit";
        ASSERT_TRUE(doc.Invert(0, doc.FrameCount()));
        doc.Changed(true);
        ASSERT_EQ(Marks().size(), 1u);
        EXPECT_TRUE(plat::FileExists(files::EditedMarkOf(doc.WorkFileName())));
        // The document is open in this very process, so a search has to recognize the caller's own
        // work too.
        EXPECT_TRUE(files::FindLeftWork().empty()) << "the work of a document still open is not left";
        ASSERT_TRUE(doc.Save());
        EXPECT_TRUE(Marks().empty()) << "saved work needs no mark";
        doc.Changed(true);
        EXPECT_EQ(Marks().size(), 1u);
    }
    EXPECT_TRUE(Marks().empty()) << "a document closed as the user chose leaves nothing";
    files::SetEditedWorkMarks(false);
    TWaveFile studio;
    ASSERT_TRUE(studio.OpenFile(src));
    studio.Changed(true);
    EXPECT_TRUE(Marks().empty()) << "without marks turned on (the studio) no mark is written";
}

TEST_F(DocumentRecovery, LeftWorkSurvivesTheCleaningAndComesBackIntoItsFile)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("tone.wav");
    const std::vector<float> original = LeaveInvertedWork(src, "2");
    // Cleaning runs with both values of its argument, and neither may remove the marked work or
    // its mark.
    CleanAudioTempFolder(true);
    CleanAudioTempFolder(false);

    const std::vector<files::LeftWork> left = files::FindLeftWork();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].SourceFile, src);
    EXPECT_FALSE(left[0].Untitled);
    EXPECT_NE(files::RestoreWorkQuestion(left[0]).find("Restore unsaved work from "), std::string::npos);
    EXPECT_NE(files::RestoreWorkQuestion(left[0]).find(src), std::string::npos);
    {
        // The scope closes the document before the temporary folder is checked, as its own work
        // copy lives there until then.
        TWaveFile doc;
        ASSERT_TRUE(doc.RestoreLeftWork(left[0]));
        EXPECT_EQ(doc.Filename(), src);
        EXPECT_TRUE(doc.Modified());
        EXPECT_FALSE(doc.IsNewFile());
        EXPECT_FALSE(plat::FileExists(left[0].Work)) << "the left work is in the document now";
        EXPECT_FALSE(plat::FileExists(left[0].Mark));
        EXPECT_EQ(Marks().size(), 1u) << "the restored work is marked again";
        ASSERT_TRUE(doc.Save());
    }
    // sox reads the saved file: every sample is the original's, inverted (16 bits: -32768
    // has no positive partner, so one step of slack).
    const std::vector<float> saved = SoxFloats(src);
    ASSERT_EQ(saved.size(), original.size());
    for (size_t i = 0; i < saved.size(); ++i)
        ASSERT_NEAR(saved[i], -original[i], 1.0 / 32768 + 1e-6) << i;
    EXPECT_TRUE(files::FindLeftWork().empty());
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(DocumentRecovery, AnEditorOfAnotherTemporaryFolderDoesNotHideLeftWork)
{
    TLV_NEED_TOOLS("sox");
    LeaveInvertedWork(dir.File("tone.wav"), "1");
    const std::vector<files::LeftWork> before = files::FindLeftWork();
    ASSERT_EQ(before.size(), 1u);
    // A running editor whose own temporary folder numbers its work the same.
    const std::string elsewhere = dir.File("other/") + fs::path(before[0].Work).filename().string();
    plat::NamedMutex running(files::EditedMarkLockName(elsewhere));
    ASSERT_TRUE(running.Create());
    EXPECT_EQ(files::FindLeftWork().size(), 1u);
    plat::NamedMutex same(files::EditedMarkLockName(before[0].Work));
    ASSERT_TRUE(same.Create());
    EXPECT_TRUE(files::FindLeftWork().empty()) << "work whose editor still runs is not left";
}

TEST_F(DocumentRecovery, WorkWhoseFileIsGoneComesBackAsANewSound)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("gone.wav");
    const std::vector<float> original = LeaveInvertedWork(src, "1");
    // Removed after the edit, so the mark names a source that no longer exists and only the work
    // copy can supply the sound.
    fs::remove(src);
    const std::vector<files::LeftWork> left = files::FindLeftWork();
    ASSERT_EQ(left.size(), 1u);
    TWaveFile doc;
    ASSERT_TRUE(doc.RestoreLeftWork(left[0]));
    EXPECT_TRUE(doc.IsNewFile()) << "saved where the user chooses";
    EXPECT_TRUE(doc.Modified());
    // Stops the test on a wrong length before sample 100 is read from the document and from the
    // original.
    ASSERT_EQ(doc.FrameCount(), int64_t(original.size()));
    EXPECT_NEAR(doc.GetSample(100), -original[100], 1.0 / 32768 + 1e-6);
}

TEST_F(DocumentRecovery, DamagedMarksAreDroppedNeverOffered)
{
    const std::string work = AudioTempFolder + "tmp_x1.wav";
    // The work copy is there throughout the loop, so each mark is dropped for its own text and not
    // for a missing file.
    WriteFileText(work, std::string(4000, '\0'));
    const std::string good = files::EditedMarkText(dir.File("x.wav"), false, [] {
        TWaveFormatEx f;
        MakeFloatWaveFormat(2, 44100, f);
        return f;
    }(), TWaveFormatEx{});
    const std::string written = good.substr(0, good.rfind("pid ")); // as if another process wrote it
    // The cut-short case searches from offset 30, past the first line's 21 characters, and so ends
    // after the path line. The absurd case has 4000 where the usable mark further down has 2
    // channels. The binary case gives its length because a zero byte would end a plain C string
    // early.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another program's text", "hello\nworld\n"},
        {"cut short", good.substr(0, good.find('\n', 30))},
        {"no usable file format", written},
        {"absurd channels", "Ferrolyn unsaved work\n/x.wav\n\n3 4000 44100 32\n1 2 44100 16\n"},
        {"binary", std::string("\xff\xfe\0\x01", 4)},
        {"huge", std::string(200000, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(files::EditedMarkOf(work), c.text);
        EXPECT_TRUE(files::FindLeftWork().empty());
        // Deleting the mark keeps it from being read again at each later search.
        EXPECT_FALSE(plat::FileExists(files::EditedMarkOf(work))) << "the damaged mark goes";
    }
    // A whole mark whose work copy is gone is dropped as well.
    WriteFileText(AudioTempFolder + "tmp_y1.wav.edited",
                  "Ferrolyn unsaved work\n/y.wav\n\n3 2 44100 32\n1 2 44100 16\n");
    EXPECT_TRUE(files::FindLeftWork().empty());
    EXPECT_FALSE(plat::FileExists(AudioTempFolder + "tmp_y1.wav.edited"));
    // The same mark beside its work copy is offered.
    WriteFileText(files::EditedMarkOf(work), "Ferrolyn unsaved work\n/y.wav\n\n3 2 44100 32\n1 2 44100 16\n");
    // The counterpart to the cases above: a mark of this form is accepted once its work copy
    // exists, so the earlier refusals were due to the damage or the missing copy.
    ASSERT_EQ(files::FindLeftWork().size(), 1u);
}

} // namespace
