/*
 * Saves, opens, damages and converts project files in the fixture's own folder and compares what
 * comes back. A project file is a short head followed by a zlib stream: InnerOf unpacks the inner
 * stream and Wrap packs one again, so a test can damage the inside while the container stays
 * valid. The recurring rule is that a refused file leaves the open song as it was, checked by
 * Fingerprint or by the bytes of a new save. A scripted interface answers message boxes and
 * dialogs, and its answers must be set before the call that asks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include "foundation/file_utils.h"
#include "fuzz_files.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/project_file.h"
#include "soundengine/sound_engine_types.h"
#include "support/damaged_input.h"
#include "support/project_song.h"
#include "test_files.h"

using namespace song_test;

namespace {

// Unpacks a whole project file to its inner stream. A container that does not open is recorded as
// a failure but does not end the test, so the caller goes on with whatever inner holds.
std::vector<uint8_t> InnerOf(const std::vector<uint8_t>& file)
{
    song::OpenedContainer opened;
    std::string error;
    const std::string_view view(reinterpret_cast<const char*>(file.data()), file.size());
    EXPECT_TRUE(song::OpenContainer(view, song::kMaxInflatedProject, opened, error)) << error;
    return opened.inner;
}

std::vector<uint8_t> Wrap(const std::vector<uint8_t>& inner, const char* version = song::kProjectVersion)
{
    std::string file;
    EXPECT_TRUE(song::BuildContainer(inner, file));
    // The version is four characters at byte 8 of the head, outside the compressed data, so it can
    // be replaced after packing without spoiling the container. The string passed in must have at
    // least four characters.
    std::memcpy(file.data() + 8, version, 4);
    return {file.begin(), file.end()};
}

// Editing time and the save date change with every save.
std::vector<uint8_t> WithoutClockFields(std::vector<uint8_t> inner)
{
    // Each field is eight bytes wide and is set to zero in the copy, so two saves made at
    // different moments can be compared byte for byte.
    std::fill_n(inner.begin() + song::kHdrEditTime, 8, 0);
    std::fill_n(inner.begin() + song::kHdrSaved, 8, 0);
    return inner;
}

// The songs' autosave copies in the data folder.
std::vector<std::string> AutosaveCopies()
{
    std::vector<std::string> copies;
    // With the error code a missing Autosave folder gives an empty list instead of an exception.
    // Only names that start with "Song " count, so "Autosave Untitled.cmc" in the same folder is
    // left out.
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder + "Autosave", e))
        if (entry.path().filename().string().rfind("Song ", 0) == 0 && entry.path().extension() == ".cmc")
            copies.push_back(entry.path().string());
    return copies;
}

struct ProjectFileTest : ::testing::Test {
    DataFolderScope folders;
    std::string File(const std::string& name) { return folders.home.File(name); }
    // A filled song saved under the name; its bytes.
    std::vector<uint8_t> SavedSong(const std::string& path)
    {
        ProjectSong song;
        song.Fill();
        EXPECT_TRUE(song.seq.WriteProjectFile(path, true));
        return tlv_test::ReadFileBytes(path);
    }
    // Opening the file into a song of its own asks or reports the message, fails and leaves
    // the song as it was.
    void ExpectRefused(const std::string& path, const std::string& message, TModalResult answer = mrOk)
    {
        ProjectSong song;
        // The song gets a track and the modified flag of its own, so a read that cleared or
        // replaced something before failing would show in the fingerprint.
        song.AddTrack("Keep", ttMidi, 0, {{0, 60}});
        song.seq.Modified = true;
        const std::string before = song.Fingerprint();
        tlv_test::ScriptedUserInterface ui;
        // The text may be just a part of the message: the newer version test matches the same
        // prompt once by its full text and once by a fragment.
        ui.ExpectMessage(message, answer);
        EXPECT_FALSE(song.seq.ReadProjectFile(path));
        EXPECT_EQ(song.Fingerprint(), before);
    }
};

} // namespace

TEST_F(ProjectFileTest, SaveOpenSaveGivesTheSameInnerStream)
{
    const std::string a = File("a.cmc"), b = File("b.cmc");
    const std::vector<uint8_t> first = SavedSong(a);

    ProjectSong opened;
    // The values checked below are the ones Fill put into the saved song. They are checked one by
    // one because a field lost in both reading and writing could otherwise go unnoticed in the
    // comparison of the two files.
    ASSERT_TRUE(opened.seq.LoadProject(a));
    EXPECT_EQ(opened.seq.FileName, a);
    EXPECT_FALSE(opened.seq.Untitled);
    EXPECT_EQ(opened.seq.Tracks().Count(), 2);
    EXPECT_EQ(opened.seq.SongInfo.Strings[0], "Night Drive");
    EXPECT_EQ(opened.seq.TempoPercent, 150);
    EXPECT_EQ(opened.seq.GlobalTranspose.load(), -5);
    EXPECT_EQ(opened.seq.VelocityPercent, 80);
    EXPECT_EQ(opened.seq.Markers().Count(), 1);
    EXPECT_EQ(opened.seq.SysXBanks().Count(), 1);
    EXPECT_EQ(opened.rack.state, 4242);
    ASSERT_NE(opened.seq.SoundFonts().GetBank(3), nullptr);
    EXPECT_EQ(opened.seq.SoundFonts().GetBank(3)->BankName, "Strings");
    EXPECT_EQ(song_test::SectionList(opened.seq).Banks.size(), 2u);
    EXPECT_EQ(opened.seq.ProjectSettings.Byte(kPsMidiThru), 1);

    ASSERT_TRUE(opened.seq.WriteProjectFile(b, true));
    EXPECT_EQ(WithoutClockFields(InnerOf(first)), WithoutClockFields(InnerOf(tlv_test::ReadFileBytes(b))));
}

// A rack whose cards come with its section, as a real rack's do: the section holds one
// card number.
TEST_F(ProjectFileTest, ALinkedSamplerReadsAndWritesTheSection)
{
    const std::string a = File("a.cmc"), b = File("b.cmc");
    const std::vector<uint8_t> first = SavedSong(a);

    ProjectSong opened;
    TSamplerSectionList linked;
    // From here the song reads and writes its sampler section through the outside list, which must
    // be linked before the load to receive the banks. SamplerBanks returns that very object, not a
    // copy.
    opened.seq.LinkSamplerSection(&linked);
    EXPECT_EQ(&opened.seq.SamplerBanks(), &linked);
    ASSERT_TRUE(opened.seq.LoadProject(a));
    EXPECT_EQ(linked.Banks, (std::vector<TSamplerBankEntry>{{0, "/banks/gm.sf2"}, {5, "/banks/drums.sf2"}}));
    ASSERT_TRUE(opened.seq.WriteProjectFile(b, true));
    EXPECT_EQ(WithoutClockFields(InnerOf(first)), WithoutClockFields(InnerOf(tlv_test::ReadFileBytes(b))));
    // Unlinking brings back the song's own list, which is still empty: the load filled only the
    // linked one. It also drops the pointer before linked is destroyed, which happens before
    // opened goes.
    opened.seq.LinkSamplerSection(nullptr);
    EXPECT_TRUE(song_test::SectionList(opened.seq).Banks.empty());
}

class CardsFromSection : public SectionRack {
public:
    void ReadRackSection(TStream& s) override
    {
        SectionRack::ReadRackSection(s);
        // The section's number decides which card exists afterwards: cards and handles from before
        // are dropped, then one card with the number in state is added. A section holding 7 leaves
        // exactly card 7.
        cards.clear();
        handles.clear();
        Add(state);
    }
};

TEST_F(ProjectFileTest, ASynthTrackFindsItsCardThoughTheRackIsReadAfterTheTracks)
{
    const std::string path = File("synth.cmc");
    {
        ProjectSong song;
        song.rack.Add(7);
        song.rack.state = 7;
        TSequencerTrack* t = song.AddTrack("Synth", ttSynth, 0, {{0, 60}});
        // Port holds the card's number, and ResolveOutput turns it into the Plugin pointer. Only
        // the number can outlive this song, so the load has to find the pointer anew.
        t->Port = 7;
        t->ResolveOutput();
        ASSERT_NE(t->Plugin, nullptr);
        ASSERT_TRUE(song.seq.WriteProjectFile(path, true));
    }
    // This rack starts without card 7, so the track cannot be resolved while it is being read.
    // Plugin can only be right if outputs are resolved again once the rack's section has made the
    // card. The rack is declared first because the sequencer keeps using it.
    CardsFromSection rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    ASSERT_TRUE(seq.LoadProject(path));
    ASSERT_EQ(seq.Tracks().Count(), 1);
    EXPECT_EQ(seq.Tracks().GetTrack(0)->Port, 7);
    EXPECT_EQ(seq.Tracks().GetTrack(0)->Plugin, rack.cards.at(0).get());
}

TEST_F(ProjectFileTest, PythonZlibReadsTheFileAndFindsTheHeaderFields)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3");
    const std::string path = File("check.cmc");
    SavedSong(path);
    std::string out;
    // A separate reader checks the format, so an error that the program's own reader and writer
    // share would still be found. The arguments are the header values expected from a filled song;
    // the script's output is shown if it does not exit with 0.
    const int rc = tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/cmc_check.py"), path,
                                         "tpqn=120", "loop_start=480", "loop_end=1919", "tempo=150", "loop=1",
                                         "transpose=-5", "exclude=0", "velocity=80"},
                                        &out);
    EXPECT_EQ(rc, 0) << out;
}

TEST_F(ProjectFileTest, ForeignInnerMagicIsRefusedAndTheSongStays)
{
    const std::string path = File("inner.cmc");
    std::vector<uint8_t> inner = InnerOf(SavedSong(path));
    // Byte 0 stays and the eight bytes after it are overwritten. Wrap then builds a new container
    // around the result, so the container opens and the refusal has to come from the check of the
    // inner stream.
    std::memcpy(inner.data() + 1, "XXXXSONG", 8);
    tlv_test::WriteFileBytes(path, Wrap(inner));
    ExpectRefused(path, "This is not a valid project file !");
}

TEST_F(ProjectFileTest, NewerVersionAsksAndNoLeavesTheSong)
{
    const std::string path = File("new.cmc");
    std::vector<uint8_t> file = SavedSong(path);
    std::memcpy(file.data() + 8, "3.02", 4);
    tlv_test::WriteFileBytes(path, file);
    ExpectRefused(path, "The file you are trying to load is from version 3.02\r\nThis is version 3.01", mrNo);
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    // Answered with Yes, the same file opens, and LoadedVersion keeps the version found in the
    // file rather than the program's own.
    ui.ExpectMessage("from version 3.02", mrYes);
    EXPECT_TRUE(song.seq.ReadProjectFile(path));
    EXPECT_EQ(song.seq.LoadedVersion, "3.02");
}

TEST_F(ProjectFileTest, GlobalTransposeOutsideItsRangeIsARangeError)
{
    const std::string path = File("transpose.cmc");
    std::vector<uint8_t> inner = InnerOf(SavedSong(path));
    // The value is changed in the inner header and packed again, so the container's own checks
    // pass. 200 must be reported as an error, not cut down to the nearest allowed value, and the
    // song must stay.
    StoreLE16(inner.data() + song::kHdrTranspose, 200);
    tlv_test::WriteFileBytes(path, Wrap(inner));
    ExpectRefused(path, "Range check error");
}

TEST_F(ProjectFileTest, SaveAsBundleNameWritesAProjectFile)
{
    ProjectSong song;
    song.Fill();
    song.seq.Modified = true;
    bool savedEvent = false, wasUntitled = false;
    song.seq.OnSaved = [&](TSequencer*, bool untitled) {
        savedEvent = true;
        wasUntitled = untitled;
    };
    tlv_test::ScriptedUserInterface ui;
    // The bundle name chosen here is not used as it stands: the extension becomes .cmc both on
    // disk and in FileName.
    ui.ExpectSaveFile(true, File("Song.cmw"));
    ASSERT_TRUE(song.seq.SaveProject(true));
    EXPECT_TRUE(plat::FileExists(File("Song.cmc")));
    EXPECT_FALSE(plat::FileExists(File("Song.cmw")));
    EXPECT_EQ(song.seq.FileName, File("Song.cmc"));
    EXPECT_FALSE(song.seq.Modified);
    EXPECT_FALSE(song.seq.Untitled);
    EXPECT_TRUE(savedEvent);
    // OnSaved is told whether the song was untitled before the save, though the Untitled flag
    // itself is already false once SaveProject returns.
    EXPECT_TRUE(wasUntitled);

    // A song opened from a bundle saves beside it as a project file.
    song.seq.FileName = File("Bundle.cmw");
    // Modified is already false at this point, and the save still writes a file. No dialog is
    // scripted for it, because the song has a name to derive the new one from.
    ASSERT_TRUE(song.seq.SaveProject(false));
    EXPECT_TRUE(plat::FileExists(File("Bundle.cmc")));
    EXPECT_EQ(song.seq.FileName, File("Bundle.cmc"));
}

TEST_F(ProjectFileTest, AutosaveLeavesNameDatesAndUntitledAlone)
{
    ProjectSong song;
    song.seq.ClearSong();
    song.Fill();
    song.seq.Modified = true;
    const std::string name = song.seq.FileName;
    // Taken before the autosave, which must not pass for a real save: a changed name, date or
    // editing time would make the song look as if the user had stored it.
    const double created = song.seq.Created, saved = song.seq.LastSaved, edit = song.seq.EditTime;
    ASSERT_TRUE(song.seq.Autosave(true));
    // An untitled song leaves two files in the data folder: one copy named "Song ..." and the
    // fixed "Autosave Untitled.cmc".
    EXPECT_EQ(AutosaveCopies().size(), 1u);
    EXPECT_TRUE(plat::FileExists(DataFolder + "Autosave/Autosave Untitled.cmc"));
    EXPECT_EQ(song.seq.FileName, name);
    EXPECT_EQ(song.seq.Created, created);
    EXPECT_EQ(song.seq.LastSaved, saved);
    EXPECT_EQ(song.seq.EditTime, edit);
    EXPECT_TRUE(song.seq.Untitled);

    // The write gives the song its path, so with Untitled cleared the next autosave lands beside
    // the project, named after it: Tune.cmc gives "Autosave Tune.cmc".
    ASSERT_TRUE(song.seq.WriteProjectFile(File("Tune.cmc"), true));
    song.seq.Untitled = false;
    ASSERT_TRUE(song.seq.Autosave(true));
    EXPECT_TRUE(plat::FileExists(File("Autosave Tune.cmc")));
}

TEST_F(ProjectFileTest, NewSongFromATemplateIsUntitled)
{
    const std::string templ = DataFolder + "Templates/Band.cmc";
    fnd::ForceFolders(DataFolder + "Templates/");
    SavedSong(templ);
    ProjectSong song;
    // Takes the place of the template dialog. The bare file name is looked up in the Templates
    // folder, and returning true accepts the choice.
    song.seq.OnNewProjectDialog = [](TSequencer&, std::string& name) {
        name = "Band.cmc";
        return true;
    };
    int newSongs = 0;
    song.seq.OnNewSong = [&](TSequencer*) { ++newSongs; };
    ASSERT_TRUE(song.seq.NewSong(true));
    // The template's tracks are kept but its identity is not: name and editing time start afresh,
    // so a later save cannot land on the template.
    EXPECT_EQ(song.seq.FileName, "Untitled");
    EXPECT_TRUE(song.seq.Untitled);
    EXPECT_EQ(song.seq.EditTime, 0);
    EXPECT_EQ(song.seq.Tracks().Count(), 2);
    EXPECT_EQ(newSongs, 1);
}

TEST_F(ProjectFileTest, QuerySaveCancelStopsAndNoLetsTheSongGo)
{
    ProjectSong song;
    song.Fill();
    song.seq.Modified = true;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Save changes to project - \"Untitled1.cmc\" ?", mrCancel);
        EXPECT_FALSE(song.seq.NewSong(false));
        EXPECT_EQ(song.seq.Tracks().Count(), 2);
    }
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Save changes to project", mrNo);
    EXPECT_TRUE(song.seq.NewSong(false));
    EXPECT_EQ(song.seq.Tracks().Count(), 0);
    EXPECT_EQ(song.seq.FileName, "Untitled");
    EXPECT_TRUE(song.seq.Untitled);
    EXPECT_EQ(song.seq.LoopEnd, 479);
}

namespace {
// Which tracks the song held when the engine was held off and let go again.
struct PauseWatch {
    TSequencer* Song = nullptr;
    int32_t Paused = 0, TracksAtPause = -1, TracksAtResume = -1;
};
PauseWatch gPauseWatch;
// Receives the engine messages and counts how deeply the client is disabled. Only the outermost
// pair takes a reading: in disable, disable, enable, enable the tracks are counted at the first
// and the fourth message, so nested pauses do not spoil the result.
int32_t PauseWatchRequest(TSoundEngineMessage* M)
{
    if (M->Code == SE_DISABLECLIENT && gPauseWatch.Paused++ == 0)
        gPauseWatch.TracksAtPause = gPauseWatch.Song->Tracks().Count();
    if (M->Code == SE_ENABLECLIENT && --gPauseWatch.Paused == 0)
        gPauseWatch.TracksAtResume = gPauseWatch.Song->Tracks().Count();
    return 0;
}
} // namespace

// The clock reads the song's lists in every block: a blank new song empties them while the
// engine is held off.
TEST_F(ProjectFileTest, ANewBlankSongIsClearedWhileTheEngineIsHeldOff)
{
    ProjectSong song;
    song.Fill();
    TSoundEngineClient client{1, nullptr, nullptr, &PauseWatchRequest, nullptr};
    // Naming only the song resets the other fields to their defaults. The track counts start at
    // -1, which tells "no message came" from "the list was empty".
    gPauseWatch = {&song.seq};
    song.seq.Modified = false;
    // Set after Fill, so that just the messages of NewSong are counted, and taken away again below
    // because client is destroyed before the song. With Modified false there is no question about
    // saving.
    song.seq.EngineClient = &client;
    EXPECT_TRUE(song.seq.NewSong(false));
    song.seq.EngineClient = nullptr;
    EXPECT_EQ(gPauseWatch.Paused, 0);
    // Two tracks at the pause and none at the resume show that the lists were emptied in between.
    // Clearing before the pause would give 0 for the first count, clearing after the resume 2 for
    // the second.
    EXPECT_EQ(gPauseWatch.TracksAtPause, 2);
    EXPECT_EQ(gPauseWatch.TracksAtResume, 0);
}

TEST_F(ProjectFileTest, ClearSongLoadsTheDefaultSoundFontsAndDropsAForeignList)
{
    ProjectSong song;
    const std::string list = TSoundFonts::DefaultsFile();
    fnd::ForceFolders(fnd::ExtractFilePath(list));
    // The list of default SoundFonts exists but does not begin as one should. ClearSong must
    // remove such a file and go on with no banks.
    tlv_test::WriteFileText(list, "NOTFONTSxxxx");
    song.seq.ClearSong();
    EXPECT_FALSE(plat::FileExists(list));
    EXPECT_EQ(song.seq.SoundFonts().Count(), 0);
}

// ---- faults ----

namespace {
// Stands in for a crash in the middle of a save: returning false from TemporaryWritten stops the
// write when the temporary file is complete but has not yet taken the project's name. The watch is
// global, so the destructor puts the previous one back.
class KillBeforeRename : public plat::AtomicWriteWatch {
public:
    KillBeforeRename() { previous_ = plat::SetAtomicWriteWatch(this); }
    ~KillBeforeRename() override { plat::SetAtomicWriteWatch(previous_); }
    bool TemporaryWritten(const std::string&) override { return false; }
    void Finished(const std::string&, bool) override {}

private:
    plat::AtomicWriteWatch* previous_;
};
} // namespace

TEST_F(ProjectFileTest, ASaveKilledBeforeTheRenameFailsAndLeavesTheOldFile)
{
    const std::string path = File("keep.cmc");
    const std::vector<uint8_t> old = SavedSong(path);
    ProjectSong song;
    song.Fill();
    song.seq.FileName = path;
    song.seq.Untitled = false;
    song.seq.Modified = true;
    // Makes the new contents differ from the old file; otherwise a replaced file could not be told
    // from one left alone.
    song.rack.state = 1;
    const double lastSaved = song.seq.LastSaved;
    // Made only now, since the watch stops any atomic write and SavedSong above had to succeed.
    KillBeforeRename kill;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("could not be saved", mrOk, mtError);
    EXPECT_FALSE(song.seq.SaveProject(false));
    EXPECT_EQ(tlv_test::ReadFileBytes(path), old);
    EXPECT_TRUE(song.seq.Modified);
    EXPECT_EQ(song.seq.LastSaved, lastSaved);
}

TEST_F(ProjectFileTest, ASaveWhereNoFileCanBeMadeReportsFailure)
{
    // A plain file stands where the path needs a folder, so not even a temporary file can be
    // created. The song must keep its old name although the write was asked for under a new one.
    tlv_test::WriteFileText(File("plain"), "a file, not a folder");
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("could not be saved", mrOk, mtError);
    EXPECT_FALSE(song.seq.WriteProjectFile(File("plain/song.cmc"), true));
    EXPECT_EQ(song.seq.FileName, "Untitled1.cmc");
}

TEST_F(ProjectFileTest, DamagedFilesAreRefusedAndTheSongInMemoryStays)
{
    const std::string good = File("good.cmc"), bad = File("bad.cmc");
    const std::vector<uint8_t> file = SavedSong(good);
    ProjectSong song;
    song.Fill();
    song.seq.FileName = "mine.cmc";
    const std::string before = song.Fingerprint();

    std::vector<std::vector<uint8_t>> damaged;
    // Cuts the file at about fifty even steps, starting with an empty file. A file of 2000 bytes
    // gives a step of 40 and cuts at 0, 40, 80 and so on; the lower limit of 1 keeps the loop
    // moving for a file under 50 bytes.
    for (size_t cut = 0; cut < file.size(); cut += std::max<size_t>(1, file.size() / 50))
        damaged.emplace_back(file.begin(), file.begin() + int64_t(cut));
    damaged.emplace_back(file.begin(), file.end() - 1);
    // Byte 17 is the first of the compressed data, right behind the head, and the other is the
    // last byte of the file.
    for (size_t at : {size_t(17), file.size() - 1}) {
        damaged.push_back(file);
        damaged.back()[at] ^= 0x10;
    }
    damaged.push_back(file);
    // Bytes 13 to 16 hold the packed length. The file's full size is too much by the length of the
    // head. The second value, 0xfffffff0, tests the sum: adding 17 in 32 bits would wrap round to
    // 1 and look small enough.
    StoreLE32(damaged.back().data() + 13, uint32_t(file.size()));
    damaged.push_back(file);
    StoreLE32(damaged.back().data() + 13, 0xfffffff0u);
    for (size_t i = 0; i < damaged.size(); ++i) {
        tlv_test::WriteFileBytes(bad, damaged[i]);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("bad.cmc", mrOk, mtError);
        // One song goes through the whole series, so a trace left by an earlier refusal would show
        // in the rounds that follow.
        EXPECT_FALSE(song.seq.ReadProjectFile(bad)) << i;
        EXPECT_EQ(song.Fingerprint(), before) << i;
    }

    // A flipped bit inside the compressed data may still decode to the same bytes (another
    // back-reference to equal data); then the song must open whole, else be refused untouched.
    ProjectSong reference;
    ASSERT_TRUE(reference.seq.ReadProjectFile(good));
    const std::string opened = reference.Fingerprint();
    for (size_t at : {size_t(20), file.size() / 2, file.size() - 6}) {
        std::vector<uint8_t> flipped = file;
        flipped[at] ^= 0x10;
        tlv_test::WriteFileBytes(bad, flipped);
        ProjectSong target;
        target.Fill();
        const std::string mine = target.Fingerprint();
        // Either outcome may show its message.
        struct AnyAnswer : tlv_test::ScriptedUserInterface {
            TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override
            {
                return mrOk;
            }
        } ui;
        // Compares only from the first '|' on, so the two opened songs may differ in what the
        // fingerprint puts before it. A refused song is compared in full, because there nothing at
        // all may have changed.
        const auto content = [](const std::string& print) { return print.substr(print.find('|')); };
        if (target.seq.ReadProjectFile(bad))
            EXPECT_EQ(content(target.Fingerprint()), content(opened)) << at;
        else
            EXPECT_EQ(target.Fingerprint(), mine) << at;
    }
}

TEST_F(ProjectFileTest, AZlibBombIsRefusedAtTheCap)
{
    std::vector<uint8_t> inner = InnerOf(SavedSong(File("x.cmc")));
    // Adds 4 MiB of zeros behind a real song. The start is valid, so the refusal below has to come
    // from the 1 MiB cap.
    inner.resize(inner.size() + (size_t(4) << 20), 0);
    const std::string bomb = File("bomb.cmc");
    tlv_test::WriteFileBytes(bomb, Wrap(inner));
    ProjectSong song;
    const std::string before = song.Fingerprint();
    song::SetInflateCap(size_t(1) << 20);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("more than the reader accepts", mrOk, mtError);
        EXPECT_FALSE(song.seq.ReadProjectFile(bomb));
    }
    // The cap is global and has to go back to its normal value, or later tests would refuse larger
    // songs.
    song::SetInflateCap(song::kMaxInflatedProject);
    EXPECT_EQ(song.Fingerprint(), before);

    std::vector<uint8_t> out;
    std::string error;
    const std::vector<uint8_t> file = tlv_test::ReadFileBytes(bomb);
    // The same limit, now passed directly to the inflating function. The data starts behind the 17
    // bytes of the head, and on refusal the output must be empty, not filled up to the cap.
    EXPECT_FALSE(song::InflateProjectData(file.data() + 17, file.size() - 17, size_t(1) << 20, out, error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

TEST_F(ProjectFileTest, ABombIsRefusedInProportionToItsSizeAndWhatIsNoSongAtItsStart)
{
    struct Case {
        const char* Name;
        bool Song;
        const char* Says;
    } cases[] = {{"a song and 48 MB of zeros", true, "times its compressed size"},
                 {"48 MB of zeros", false, "it does not hold a song"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> inner = c.Song ? InnerOf(SavedSong(File("x.cmc"))) : std::vector<uint8_t>{};
        // Zeros shrink to about a thousandth with deflate, so 48 MiB can come from some 50 KB. The
        // expected texts tell the two rules apart: real song data followed by zeros fails on the
        // ratio, while zeros alone fail because the start is no song.
        inner.resize(inner.size() + (size_t(48) << 20), 0);
        const std::vector<uint8_t> file = Wrap(inner);
        song::OpenedContainer opened;
        std::string error;
        EXPECT_FALSE(song::OpenContainer({reinterpret_cast<const char*>(file.data()), file.size()},
                                         song::kMaxInflatedProject, opened, error));
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_TRUE(opened.inner.empty());
    }
}

TEST_F(ProjectFileTest, ABundleWithEmbeddedBanksIsRefusedBeforeTheRack)
{
    // The stand-in reads a bundle's empty sampler section and refuses banks it cannot parse.
    TMemoryStream m;
    WriteInt32(m, 1);
    WriteInt16(m, 0);
    WriteTrimmedStr16(m, "bank");
    m.SetPosition(0);
    TSamplerSectionList banks;
    // The count promises one bank, but the stream ends after its name, so reading it must throw.
    // With a count of 0 the call succeeds and empties the list, including the entry put in just
    // before.
    EXPECT_THROW(banks.ReadEmbedded(m), EReadError);
    TMemoryStream empty;
    WriteInt32(empty, 0);
    empty.SetPosition(0);
    banks.Banks = {{1, "x"}};
    banks.ReadEmbedded(empty);
    EXPECT_TRUE(banks.Banks.empty());
}

TEST(SamplerSection, WritesACountAndTheBanksAndReadsThemBack)
{
    TSamplerSectionList banks;
    banks.Banks = {{0, "/b/gm.sf2"}, {12, "/b/kit.sf2"}};
    TMemoryStream m;
    banks.Write(m);
    m.SetPosition(0);
    // The stored order is a 16-bit count, then a 16-bit number and a path for the banks. The count
    // here is 2, followed by number 0 and its path.
    EXPECT_EQ(ReadInt16(m), 2);
    EXPECT_EQ(ReadInt16(m), 0);
    EXPECT_EQ(ReadStr16(m), "/b/gm.sf2");
    m.SetPosition(0);
    TSamplerSectionList read;
    read.Read(m);
    EXPECT_EQ(read.Banks, banks.Banks);
    EXPECT_EQ(m.Position(), m.Size());
    std::vector<uint8_t> cut = m.Bytes();
    // Three bytes less damage only the end of the data, after the first bank could be read. The
    // list must still hold what it held before, so entries may not be put into it while the read
    // can fail.
    cut.resize(cut.size() - 3);
    TMemoryStream short_(cut);
    EXPECT_THROW(read.Read(short_), EReadError);
    EXPECT_EQ(read.Banks, banks.Banks);
}

// ---- files of old versions ----

namespace {

// Writes one event of the old layout as eight packed numbers, the last three zero. A packed number
// is a width byte followed by that many bytes, lowest first, so an event's length depends on its
// values.
void LegacyEvent(TStream& s, int32_t kind, int32_t time, int32_t data1, int32_t data2, int32_t duration = 0)
{
    for (int32_t v : {kind, time, data1, data2, duration, 0, 0, 0})
        song_test::WritePacked(s, v);
}

void LegacyTrack(TStream& s, int16_t number, const std::string& name, uint8_t type,
                 const std::vector<std::pair<int32_t, int32_t>>& notes)
{
    // The old layout has no tags or lengths between the fields; the reader knows them by position
    // alone, so the order and width of these writes must match it exactly. Number 0 marks a slot
    // that is dropped on load.
    WriteInt16(s, number);
    WriteTrimmedStr16(s, name);
    WriteByte(s, type);
    for (int16_t v : {int16_t(1), int16_t(0), int16_t(5), int16_t(2), int16_t(90), int16_t(64), int16_t(0)})
        WriteInt16(s, v); // port, bank, patch, channel (1-based), volume, pan, transpose
    WriteInt32(s, 0);
    WriteInt16(s, 0);
    for (int i = 0; i < 4; ++i)
        WriteByte(s, 0); // mute, solo, drum, ignored
    // Comes back as InPort 3 from a 1.73 file. In the 1.01 test the input settings are expected to
    // be cleared instead.
    WriteInt32(s, 3);
    WriteByte(s, 1);
    WriteInt16(s, 4);
    for (int i = 0; i < 11; ++i)
        WriteByte(s, 0);
    WriteInt32(s, int32_t(notes.size()));
    for (auto [time, key] : notes)
        LegacyEvent(s, fnd::kKindNoteOn, time, key, 100, 60);
    WriteInt32(s, 2);
    WriteInt16(s, 0);
}

// An old project: header, texts, notes, settings, then the old sections in their order.
std::vector<uint8_t> LegacyInner(bool audioBlock,
                                 const std::vector<std::pair<int32_t, int32_t>>& synthNotes = {{480, 60}, {600, 62}})
{
    TMemoryStream s;
    song_test::WriteLegacyStart(s, "Old Song");
    if (audioBlock) {
        // An empty list in a block longer than the list: the reader skips the rest.
        WriteInt32(s, 16);
        WriteInt32(s, 0);
        WriteInt32(s, 0x55555555);
        WriteInt32(s, 0x55555555);
    } else {
        WriteInt32(s, 0);
    }
    WriteInt32(s, 3);
    // Three tracks are written, but the one numbered 0 disappears on load, so the tests expect
    // two. The spaces around "Midi" are there to be trimmed.
    LegacyTrack(s, 1, "Synth", ttSynth, synthNotes);
    LegacyTrack(s, 0, "Empty slot", ttMidi, {{0, 50}});
    LegacyTrack(s, 2, "  Midi  ", ttMidi, {{240, 40}});
    WriteInt32(s, 1);
    LegacyEvent(s, fnd::kKindTempo, 0, 10000, 0);
    WriteInt32(s, 1);
    WriteInt32(s, 1);
    WriteByte(s, 3);
    WriteByte(s, 4);
    WriteByte(s, 0);
    for (int i = 0; i < 13; ++i)
        WriteByte(s, 0);
    WriteInt32(s, 1);
    WriteTrimmedStr16(s, "Intro");
    WriteInt32(s, 240);
    for (int i = 0; i < 12; ++i)
        WriteByte(s, 0);
    WriteInt32(s, 1);
    WriteTrimmedStr16(s, "GM On");
    WriteInt16(s, 1);
    WriteByte(s, 0);
    WriteByte(s, 1);
    WriteCharArray(s, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    for (int i = 0; i < 12; ++i)
        WriteByte(s, 0);
    WriteInt16(s, 0); // sampler
    WriteTag(s, "RAKK");
    // Read back as the rack's state, which shows that the reader was still in step after all the
    // untagged sections before it.
    WriteInt32(s, 77);
    WriteInt32(s, 0); // SoundFonts
    return s.Bytes();
}

// Gives the key of the first event in the track's first clip, or -1 when there is no clip, no
// pattern or no event, so that a failed conversion shows as a wrong value and not as a crash.
int32_t FirstKey(TSequencerTrack& t)
{
    TTrackClip* c = t.Clips.GetClip(0);
    return c && c->Pattern() && c->Pattern()->Count() > 0 ? c->Pattern()->Event(0)->Data1 : -1;
}

} // namespace

TEST_F(ProjectFileTest, OldestFilesRaiseSynthNotesByAnOctaveAndDropTrackZero)
{
    const std::string path = File("old.cmc");
    tlv_test::WriteFileBytes(path, Wrap(LegacyInner(false), "1.01"));
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    // The two prompts come in this order. Version 1.01 raises synth notes by 12, so key 60 is read
    // as 72, while the MIDI track keeps its 40.
    ui.ExpectMessage("transposed by 12", mrOk).ExpectMessage("LOADING PRE VERSION 2.02 PROJECT", mrNo);
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    ASSERT_EQ(song.seq.Tracks().Count(), 2);
    TSequencerTrack* synth = song.seq.Tracks().GetTrack(0);
    TSequencerTrack* midi = song.seq.Tracks().GetTrack(1);
    EXPECT_EQ(synth->Name, "Synth");
    EXPECT_EQ(FirstKey(*synth), 72);
    // Old events carry song times, while a pattern counts from its clip. The first note at 480
    // puts the clip at 480 and becomes time 0 inside it.
    EXPECT_EQ(synth->Clips.GetClip(0)->Position(), 480) << "the clip starts at the first event";
    EXPECT_EQ(synth->Clips.GetClip(0)->Pattern()->Event(0)->Time, 0);
    EXPECT_EQ(synth->Patch, -1) << "synth tracks of files before 1.56";
    EXPECT_EQ(midi->Name, "Midi");
    EXPECT_EQ(FirstKey(*midi), 40);
    // The file holds channel 2 counted from 1, which is channel 1 counted from 0.
    EXPECT_EQ(midi->MIDIChannel, 1);
    EXPECT_EQ(midi->RecordArm, 0) << "input settings of files up to 1.11 are cleared";
    EXPECT_EQ(song.seq.Markers().Count(), 1);
    EXPECT_EQ(song.seq.SysXBanks().Count(), 1);
    EXPECT_EQ(song.rack.state, 77);
}

TEST_F(ProjectFileTest, VersionOneSeventyThreeSkipsTheRestOfItsAudioBlock)
{
    const std::string path = File("old173.cmc");
    tlv_test::WriteFileBytes(path, Wrap(LegacyInner(true), "1.73"));
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    // No prompt about transposing is scripted: of the two conversions only the general one applies
    // to a 1.73 file.
    ui.ExpectMessage("LOADING PRE VERSION 2.02 PROJECT", mrNo);
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    ASSERT_EQ(song.seq.Tracks().Count(), 2);
    EXPECT_EQ(FirstKey(*song.seq.Tracks().GetTrack(0)), 60) << "no transposition after 1.01";
    EXPECT_EQ(song.seq.Tracks().GetTrack(1)->InPort, 3);
    EXPECT_EQ(song.seq.SongInfo.Strings[0], "Old Song");
}

TEST_F(ProjectFileTest, OldEventKindOutOfRangeStopsTheRead)
{
    std::vector<uint8_t> inner = LegacyInner(false);
    // The first event's kind: width 2, value 300.
    TMemoryStream m;
    // Must repeat the first default synth note exactly, as its bytes are used to find the event in
    // the stream.
    LegacyEvent(m, fnd::kKindNoteOn, 480, 60, 100, 60);
    const std::vector<uint8_t> event = m.Bytes();
    auto at = std::search(inner.begin(), inner.end(), event.begin(), event.end());
    ASSERT_NE(at, inner.end());
    const size_t pos = size_t(at - inner.begin());
    // The kind took two bytes, a width of 1 and its value. These three replace them: 0x2C + 256 =
    // 300. A reader that kept only the low byte would see 44 and go on, so the range has to be
    // checked on the full number.
    const std::vector<uint8_t> wide = {2, 0x2C, 0x01};
    inner.erase(inner.begin() + int64_t(pos), inner.begin() + int64_t(pos) + 2);
    inner.insert(inner.begin() + int64_t(pos), wide.begin(), wide.end());
    const std::string path = File("range.cmc");
    tlv_test::WriteFileBytes(path, Wrap(inner, "1.50"));
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("kind out of range", mrOk);
    EXPECT_FALSE(song.seq.ReadProjectFile(path));
}

TEST_F(ProjectFileTest, UndoWithNothingToUndoSaysSo)
{
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Nothing to undo", mrOk).ExpectMessage("Nothing to redo", mrOk);
    // A new song has no history, so both calls show their message and return false.
    EXPECT_FALSE(song.seq.Undo());
    EXPECT_FALSE(song.seq.Redo());
}

TEST_F(ProjectFileTest, OpenDialogReadsTheChosenFile)
{
    const std::string path = File("chosen.cmc");
    SavedSong(path);
    ProjectSong song;
    int loaded = 0;
    song.seq.OnLoaded = [&](TSequencer*) { ++loaded; };
    tlv_test::ScriptedUserInterface ui;
    // The scripted dialog returns the path as if the user had picked it. OnLoaded must then be
    // called once for the whole open, not once for each step of it.
    ui.ExpectOpenFile(true, path);
    ASSERT_TRUE(song.seq.OpenProjectDialog());
    EXPECT_EQ(song.seq.SongInfo.Strings[0], "Night Drive");
    EXPECT_EQ(loaded, 1);
}

TEST_F(ProjectFileTest, DamagedSectionsInsideASoundContainerStopTheReadCleanly)
{
    const std::string path = File("inner.cmc"), bad = File("bad-inner.cmc");
    const std::vector<uint8_t> inner = InnerOf(SavedSong(path));
    // The reader sees each damaged inner stream in a container whose checksum is right.
    ExpectDamagedReadsSafe({{inner, [&](const std::vector<uint8_t>& bytes, int64_t& consumed) {
                                 std::string file;
                                 if (!song::BuildContainer(bytes, file)) return;
                                 tlv_test::WriteFileBytes(bad, {file.begin(), file.end()});
                                 ProjectSong song;
                                 // The result is not looked at, because damaged bytes can still
                                 // make a readable song. What counts is that the read comes back.
                                 // The song reads from the file and not from the bytes handed in,
                                 // so 0 is reported as consumed.
                                 song.seq.ReadProjectFile(bad);
                                 consumed = 0;
                             }}});
}

// ---- seeded damage under the address cap ----

namespace {

// Says yes to every question, so the transposing and converting paths run too.
struct YesToAll : tlv_test::ScriptedUserInterface {
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons buttons, int32_t) override
    {
        // The answer has to be one the dialog offers: boxes with OK, or OK and Cancel, get mrOk,
        // and the others get mrYes.
        return buttons == mbOKCancel || buttons == mbOK ? mrOk : mrYes;
    }
};

} // namespace

TEST_F(ProjectFileTest, SeededDamageToTheInnerStreamOfEachFormNeverCrashes)
{
    const std::string bad = File("fuzz.cmc");
    const std::vector<uint8_t> current = InnerOf(SavedSong(File("fuzz-good.cmc")));
    const struct {
        std::vector<uint8_t> inner;
        const char* version;
    } forms[] = {
        {current, song::kProjectVersion}, {current, "1.78"}, {LegacyInner(true), "1.73"}, {LegacyInner(false), "1.01"}};
    uint32_t seed = 7;
    for (const auto& form : forms)
        tlv_test::FuzzInChild(form.inner, seed++, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& bytes) {
            std::string file;
            if (!song::BuildContainer(bytes, file)) return true;
            std::memcpy(file.data() + 8, form.version, 4);
            tlv_test::WriteFileBytes(bad, {file.begin(), file.end()});
            YesToAll ui;
            ProjectSong song;
            song.seq.ReadProjectFile(bad);
            return true;
        });
}

TEST_F(ProjectFileTest, SeededDamageToTheContainerIsRefusedWithTheSongKept)
{
    const std::string bad = File("fuzz.cmc");
    const std::vector<uint8_t> good = SavedSong(File("fuzz-good.cmc"));
    tlv_test::FuzzInChild(good, 11, tlv_test::FuzzRounds(300), [&](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(bad, bytes);
        YesToAll ui;
        ProjectSong song;
        song.AddTrack("Keep", ttMidi, 0, {{0, 60}});
        const std::string before = song.Fingerprint();
        song::OpenedContainer opened;
        std::string error;
        const bool opens = song::OpenContainer({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                               song::kMaxInflatedProject, opened, error);
        const bool read = song.seq.ReadProjectFile(bad);
        // Only containers that OpenContainer refuses are judged: for those the read must fail and
        // the song must stay the same. Damage that still opens as a container passes here,
        // whatever the song inside looks like.
        return opens || (!read && song.Fingerprint() == before);
    });
}

TEST_F(ProjectFileTest, ADamagedSongInASoundContainerLeavesTheOpenSongWhole)
{
    const std::string bad = File("cut.cmc"), copy = File("copy.cmc");
    const std::vector<uint8_t> inner = InnerOf(SavedSong(File("whole.cmc")));
    struct OpenSong : ProjectSong {
        OpenSong()
        {
            Fill();
            AddTrack("Mine", ttMidi, 0, {{0, 72}});
            rack.state = 77; // not the file's: a rack left at the file's shows
            seq.FileName = "mine.cmc";
            seq.Modified = true;
        }
    };
    // The whole song as a save writes it, and what the rack and the flags say.
    const auto everything = [&](OpenSong& song) {
        EXPECT_TRUE(song.seq.WriteProjectFile(copy, false));
        return std::pair{WithoutClockFields(InnerOf(tlv_test::ReadFileBytes(copy))), song.Fingerprint()};
    };

    // Cut inside the settings, the tracks, the rack's section and the SoundFont list at the end.
    OpenSong song;
    const auto before = everything(song);
    for (size_t cut :
         {song::kProjectHeaderSize + 40, inner.size() / 3, inner.size() / 2, inner.size() - 30, inner.size() - 1}) {
        SCOPED_TRACE(cut);
        // The shortened stream gets a valid container, so reading starts normally and fails
        // partway, after some sections have been read. Even with only the last byte missing
        // nothing may be taken over.
        tlv_test::WriteFileBytes(bad, Wrap({inner.begin(), inner.begin() + int64_t(cut)}));
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Nothing was loaded", mrOk, mtError);
        EXPECT_FALSE(song.seq.ReadProjectFile(bad));
        // Makes sure the error was really shown; a read that failed in silence would otherwise
        // pass.
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(everything(song), before);
    }
    // Seeded damage: the song opens whole, or stays as it was.
    tlv_test::FuzzInChild(inner, 23, tlv_test::FuzzRounds(120), [&](const std::vector<uint8_t>& bytes) {
        std::string file;
        if (!song::BuildContainer(bytes, file)) return true;
        tlv_test::WriteFileBytes(bad, {file.begin(), file.end()});
        YesToAll ui;
        OpenSong target;
        // Has to be taken before the read. It also writes the copy file, which is separate from
        // the damaged one and so does not disturb the round.
        const auto kept = everything(target);
        return target.seq.ReadProjectFile(bad) || everything(target) == kept;
    });
}

TEST(SamplerSection, SeededDamageIsRefusedWithTheListKept)
{
    TSamplerSectionList banks;
    banks.Banks = {{0, "/s/piano.wt"}, {3, "/s/strings.wt"}};
    TMemoryStream m;
    banks.Write(m);
    tlv_test::FuzzInChild(m.Bytes(), 31, tlv_test::FuzzRounds(1000), [&](const std::vector<uint8_t>& bytes) {
        // Starts as a full copy, so that there is something to lose. If Read throws, the old
        // entries must still be there; if the damage can be read as a list, any result is
        // accepted. Another type of exception is not caught here.
        TSamplerSectionList target = banks;
        TMemoryStream in(bytes);
        try {
            target.Read(in);
        } catch (const EReadError&) {
            return target.Banks == banks.Banks;
        }
        return true;
    });
}

TEST_F(ProjectFileTest, OldEventsBeforeTickZeroStopTheReadAndTopKeysStayInRange)
{
    const std::string path = File("extreme.cmc");
    using Notes = std::vector<std::pair<int32_t, int32_t>>;
    // The lowest tick and -5 are both refused, so the rule is "before zero" and not just a guard
    // against the extreme value.
    for (const Notes& notes : {Notes{{INT32_MIN, 60}, {INT32_MAX, 60}}, Notes{{-5, 60}, {INT32_MAX, 60}}}) {
        tlv_test::WriteFileBytes(path, Wrap(LegacyInner(false, notes), "1.73"));
        ProjectSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("legacy event time out of range", mrOk, mtError);
        EXPECT_FALSE(song.seq.ReadProjectFile(path));
    }
    // The oldest files raise synth keys an octave; a key at the top of the range stays.
    tlv_test::WriteFileBytes(path, Wrap(LegacyInner(false, {{0, INT32_MAX}, {INT32_MAX, 60}}), "1.01"));
    ProjectSong song;
    YesToAll ui;
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    TPattern* pattern = song.seq.Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
    EXPECT_EQ(pattern->Event(0)->Data1, INT32_MAX);
    EXPECT_EQ(pattern->Event(pattern->Count() - 1)->Data1, 72);
}

// Files written at any zlib level, ours or an older save's, read back alike.
TEST_F(ProjectFileTest, ContainersOfEveryCompressionLevelOpen)
{
    ProjectSong song;
    song.Fill();
    const std::string path = File("levels.cmc");
    ASSERT_TRUE(song.seq.WriteProjectFile(path, true));
    const std::vector<uint8_t> ours = tlv_test::ReadFileBytes(path);
    const std::vector<uint8_t> inner = InnerOf(ours);
    ASSERT_FALSE(inner.empty());
    const size_t head = song::kProjectHeadSize;
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        // Goes in as the room available and comes back from compress2 as the length really used.
        // The buffer is therefore made large enough for the worst case first, which level 0 needs
        // as it does not shrink the data, and is cut to size afterwards.
        uLongf packed = compressBound(uLong(inner.size()));
        std::vector<uint8_t> file(ours.begin(), ours.begin() + std::ptrdiff_t(head));
        file.resize(head + packed);
        ASSERT_EQ(compress2(file.data() + head, &packed, inner.data(), uLong(inner.size()), level), Z_OK);
        file.resize(head + packed);
        // Writes the new length into the head, lowest byte first: 0x1234 becomes 34 12 00 00. The
        // rest of the head is taken over unchanged, so nothing else in it may depend on the
        // compression level.
        for (int b = 0; b < 4; ++b)
            file[size_t(13 + b)] = uint8_t(packed >> (8 * b));
        EXPECT_EQ(InnerOf(file), inner);
    }
}

// Two songs on one file (two studios, or two windows of one): the later save sees that the
// file changed since its song read it and asks; nothing is replaced unasked.
TEST_F(ProjectFileTest, TwoSongsOnOneFileAskBeforeTheSecondSaveReplacesTheFirst)
{
    const std::string path = File("shared.cmc"), other = File("mine.cmc");
    SavedSong(path);
    ProjectSong first, second;
    ASSERT_TRUE(first.seq.ReadProjectFile(path));
    ASSERT_TRUE(second.seq.ReadProjectFile(path));
    second.seq.SongInfo.Strings[0] = "Second's title";
    second.seq.Modified = true;
    // Saves without a question, as the file is still the one this song read. It is this save that
    // makes the first song's knowledge of the file out of date.
    ASSERT_TRUE(second.seq.SaveProject(false));
    const std::vector<uint8_t> secondSaved = tlv_test::ReadFileBytes(path);

    first.seq.SongInfo.Strings[0] = "First's title";
    first.seq.Modified = true;
    {
        tlv_test::ScriptedUserInterface ui;
        // Cancel must leave the file, the name and the modified flag alone, so that the user can
        // try again.
        ui.ExpectMessage("was changed on disk", mrCancel, mtWarning, mbYesNoCancel);
        EXPECT_FALSE(first.seq.SaveProject(false));
        EXPECT_EQ(tlv_test::ReadFileBytes(path), secondSaved);
        EXPECT_TRUE(first.seq.Modified);
    }
    {
        tlv_test::ScriptedUserInterface ui;
        // No means "do not replace it" and leads on to the save dialog. The song then belongs to
        // the other file, and the second song's work is still in place.
        ui.ExpectMessage("was changed on disk", mrNo).ExpectSaveFile(true, other);
        EXPECT_TRUE(first.seq.SaveProject(false));
        EXPECT_EQ(tlv_test::ReadFileBytes(path), secondSaved);
        EXPECT_EQ(first.seq.FileName, other);
    }
    // Now the second song's file is its own again: it saves without a word; Yes overwrites.
    second.seq.Modified = true;
    ASSERT_TRUE(second.seq.SaveProject(false));
    ProjectSong third;
    ASSERT_TRUE(third.seq.ReadProjectFile(path));
    second.seq.Modified = true;
    // Saved again after the third song has read the file, so that the third one now holds an
    // outdated view and has to be asked.
    ASSERT_TRUE(second.seq.SaveProject(false));
    third.seq.SongInfo.Strings[0] = "Third's title";
    third.seq.Modified = true;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("was changed on disk", mrYes);
    EXPECT_TRUE(third.seq.SaveProject(false));
    ProjectSong check;
    ASSERT_TRUE(check.seq.ReadProjectFile(path));
    EXPECT_EQ(check.seq.SongInfo.Strings[0], "Third's title");
}

// A second studio opening a song that a running one has open says so; once that one has let
// the file go, nothing is said.
TEST_F(ProjectFileTest, OpeningASongThatAnotherStudioHasOpenSaysSo)
{
    const std::string path = File("shared.cmc");
    SavedSong(path);
    // One pipe for each direction: through ready the child says that it has the song open, and
    // through done the parent tells it to finish. Without them the parent could read the file too
    // early or after the child had gone.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ProjectSong song;
        const bool opened = song.seq.ReadProjectFile(path);
        char c = opened ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Ends the child at once, without running destructors or the rest of the test program. The
        // song is still open at this point, so it is the end of the process that lets the file go.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    {
        ProjectSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(path + " is open in another Tolvane", mrOk, mtWarning);
        // The message is only a warning; the song opens all the same.
        EXPECT_TRUE(song.seq.ReadProjectFile(path));
    }
    (void)!write(done[1], &c, 1);
    int status = 0;
    // Waits until the child is really gone. Opening the file right after the write could still
    // find it held and bring up the warning again.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    EXPECT_TRUE(song.seq.ReadProjectFile(path));
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST_F(ProjectFileTest, AReadOnlyProjectIsNeverReplacedAndSaveAsIsOffered)
{
    const std::string path = File("locked.cmc"), copy = File("copy.cmc");
    const std::vector<uint8_t> old = SavedSong(path);
    // Replacing a file by a rename asks for write permission on the folder, not on the file, so
    // the system alone would not protect this one. The save has to look at the file's own mode.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ProjectSong song;
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    song.seq.Modified = true;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(path + " is read-only", mrNo, mtWarning, mbYesNo);
        EXPECT_FALSE(song.seq.SaveProject(false));
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(path + " is read-only", mrYes).ExpectSaveFile(true, copy);
        EXPECT_TRUE(song.seq.SaveProject(false));
    }
    EXPECT_EQ(tlv_test::ReadFileBytes(path), old);
    EXPECT_EQ(song.seq.FileName, copy);
    EXPECT_FALSE(song.seq.Modified);
    // A write that meets it anyway says why.
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("could not be saved to " + path + ": " + std::strerror(EACCES), mrOk, mtError);
    // Goes past the question that SaveProject asks and meets the same protection in the write
    // itself, which must name the system's reason and leave the file as it is.
    EXPECT_FALSE(song.seq.WriteProjectFile(path, false));
    EXPECT_EQ(tlv_test::ReadFileBytes(path), old);
}

TEST_F(ProjectFileTest, ANewerVersionsFileIsFirstSavedUnderANameTheUserPicks)
{
    const std::string path = File("newer.cmc"), mine = File("mine.cmc");
    std::vector<uint8_t> file = SavedSong(path);
    std::memcpy(file.data() + 8, "3.02", 4);
    tlv_test::WriteFileBytes(path, file);
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("from version 3.02", mrYes);
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    song.seq.Modified = true;
    // The song has a name, yet a plain save opens the dialog, because its file came from a newer
    // version. Closing the dialog without a choice saves nothing, and the next save asks again.
    ui.ExpectSaveFile(false);
    EXPECT_FALSE(song.seq.SaveProject(false));
    EXPECT_EQ(tlv_test::ReadFileBytes(path), file);
    ui.ExpectSaveFile(true, mine);
    EXPECT_TRUE(song.seq.SaveProject(false));
    EXPECT_EQ(tlv_test::ReadFileBytes(path), file);
    // Its own file from then on.
    song.seq.Modified = true;
    // No further dialog is scripted: after the save under a new name the song's file is one this
    // version wrote.
    EXPECT_TRUE(song.seq.SaveProject(false));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(ProjectFileTest, OpeningANameThatIsGoneOrAFolderSaysSo)
{
    std::filesystem::create_directories(File("a folder.cmc"));
    const struct {
        std::string path, says;
    } cases[] = {{File("gone.cmc"), "does not exist"}, {File("a folder.cmc"), "is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Checks ReadProjectFile together with the unchanged song; the part below expects the same
        // message from LoadProject.
        ExpectRefused(c.path, c.path + " " + c.says);
        ProjectSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(c.says, mrOk, mtError);
        EXPECT_FALSE(song.seq.LoadProject(c.path));
    }
}
