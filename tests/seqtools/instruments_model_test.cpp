/*
 * Exercises the instrument definition dialog: instruments, banks, port assignments, import and
 * export, and the Names page, together with the parser for the text format. The fixture gives
 * every test a temporary data and configuration folder and builds a model whose name and bank
 * prompts take their answers from two queues. Tests fill a queue, call the matching command and
 * then look at the model's rows or at the lines of the instrument text. Edits stay in memory until
 * Save, so several tests compare the file on disk or open it again to see what was really written.
 */
#include "seqtools/instruments_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../song/support/project_song.h"
#include "foundation/folders.h"
#include "song/track_names.h"
#include "fuzz_files.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;
using song_test::ProjectSong;
using tools::InstrumentsModel;
using tools::Strings;

namespace {

// The configuration folder in a temporary folder, and a model whose prompts answer from a queue.
class Instruments : public ::testing::Test {
public:
    // The configuration folder lies below the data folder, so both globals move together. Creating
    // Config makes the folders above it as well.
    void SetUp() override
    {
        savedData_ = DataFolder, savedConfig_ = ConfigFolder;
        DataFolder = dir_.Path() + "/data/";
        ConfigFolder = DataFolder + "system/";
        fs::create_directories(ConfigFolder + "Config");
    }
    void TearDown() override { DataFolder = savedData_, ConfigFolder = savedConfig_; }

    // The prompts are set before Initialize runs. They hold a pointer to the fixture, so the model
    // must not outlive the test. An empty queue answers false, as if the user had cancelled, and
    // the caption is noted either way.
    std::unique_ptr<InstrumentsModel> Open(const Strings& devices = {})
    {
        auto m = std::make_unique<InstrumentsModel>();
        m->AskName = [this](const std::string& caption, const std::string&, std::string& out) {
            asked_.push_back(caption);
            if (names_.empty()) return false;
            out = names_.front();
            names_.pop_front();
            return true;
        };
        m->AskBankNumber = [this](const std::string& caption, int32_t, int32_t& out) {
            asked_.push_back(caption);
            if (banks_.empty()) return false;
            out = banks_.front();
            banks_.pop_front();
            return true;
        };
        m->Initialize(devices);
        return m;
    }
    // Returns the lines below the instrument's header up to the first empty line, which ends its
    // section. The name should be one that exists in the file.
    static std::vector<std::string> InstrumentLines(const InstrumentsModel& m, const std::string& name)
    {
        std::vector<std::string> out;
        const auto& lines = m.File.Lines();
        for (size_t i = size_t(m.File.FindInstrument(name)) + 1; i < lines.size() && !lines[i].empty(); ++i)
            out.push_back(lines[i]);
        return out;
    }
    std::string InsFile() const { return InstrumentsModel::InstrumentFileName(); }

    tlv_test::TempDir dir_;
    std::string savedData_, savedConfig_;
    std::deque<std::string> names_;
    std::deque<int32_t> banks_;
    std::vector<std::string> asked_;
};

TEST_F(Instruments, WithoutAFileThereIsGeneralMidiOnEveryPort)
{
    auto m = Open();
    EXPECT_EQ(m->Instruments(), Strings{"General Midi"});
    EXPECT_EQ(m->BankRows(), Strings{"ALL - General Midi"});
    EXPECT_EQ(m->PatchList(), "General Midi");
    // The entry "ALL" comes before the 128 programs.
    EXPECT_EQ(m->Programs().size(), 129u);
    EXPECT_EQ(m->Programs()[0], "ALL");
    // There is one row for each channel of each port, 16 times 16. Without devices the name
    // between the equals sign and the dash is empty.
    ASSERT_EQ(m->PortRows().size(), 256u);
    EXPECT_EQ(m->PortRows()[0], "1 =  - 1");
    for (int p = 1; p <= 16; ++p)
        for (int c = 1; c <= 16; ++c)
            ASSERT_EQ(m->PortMap.Map(p, c).InstrumentName, "General Midi") << p << "/" << c;
    std::vector<int32_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = i;
    // Row numbers count from 0. A name comes back because the rows agree; the next test has rows
    // that differ.
    EXPECT_EQ(m->CommonInstrument(all), "General Midi");
}

TEST_F(Instruments, PortsAlternateBetweenTwoOutputsAndTakeTheChosenInstrument)
{
    auto m = Open({"Synth A", "Synth B"});
    // A row is (port - 1) * 16 + channel - 1: row 16 is port 2 channel 1, and 2 * 16 + 15 = 47 is
    // port 3 channel 16. With two devices the third port starts again at the first one.
    EXPECT_EQ(m->PortRows()[0], "1 = Synth A - 1");
    EXPECT_EQ(m->PortRows()[16], "2 = Synth B - 1");
    EXPECT_EQ(m->PortRows()[2 * 16 + 15], "3 = Synth A - 16");
    // Nimbus has not been defined in this test; the map takes the name as given.
    m->AssignInstrument({16, 17}, "Nimbus");
    EXPECT_EQ(m->PortMap.Map(2, 1).InstrumentName, "Nimbus");
    EXPECT_EQ(m->PortMap.Map(2, 2).InstrumentName, "Nimbus");
    EXPECT_EQ(m->CommonInstrument({16, 17}), "Nimbus");
    // Row 15 is still port 1 with General Midi, so the two rows share no instrument and the answer
    // is empty.
    EXPECT_EQ(m->CommonInstrument({15, 16}), "");
}

TEST_F(Instruments, BankNumbersAreCheckedAndSortedBeforeTheWildcard)
{
    auto m = Open();
    names_ = {"Nimbus"};
    m->NewInstrument();
    ASSERT_EQ(m->Instrument(), "Nimbus");
    {
        tlv_test::ScriptedUserInterface ui;
        // Bank numbers have 14 bits, so 16384 is the first one too large.
        ui.ExpectMessage("Valid range for bank numbers is (0 ... 16383) ...", mrOk);
        banks_ = {16384};
        m->NewBank();
    }
    m->ChangePatchList("General Midi"); // the "ALL" row gets its Patch[*] line
    banks_ = {0};
    m->NewBank();
    // In the text the numbered bank is placed before the wildcard, while the rows show ALL first.
    // The new bank becomes the selected row, here 1.
    EXPECT_EQ(InstrumentLines(*m, "Nimbus"), (Strings{"Patch[0]=General Midi", "Patch[*]=General Midi"}));
    EXPECT_EQ(m->BankRows(), (Strings{"ALL - General Midi", "0 - General Midi"}));
    EXPECT_EQ(m->BankRow(), 1);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Number already being used ... (0)", mrOk);
        // Bank 0 exists by now, so the same answer is refused.
        banks_ = {0};
        m->NewBank();
    }
    // Re-numbering keeps the patch list and drops the note lists; copying copies no note lists.
    m->SelectProgram(3);
    // This gives bank 0 a note list, so that its absence from the final lines means something.
    m->ChangeNoteList("Diatonic");
    // The copy takes 7 and the re-numbering takes 9. Row 1 is clicked in between to select bank 0
    // again, so 0 turns into 9 and the copy stays at 7.
    banks_ = {7, 9};
    m->CopyBank();
    m->ClickBank(1);
    m->RenumberBank();
    EXPECT_EQ(InstrumentLines(*m, "Nimbus"),
              (Strings{"Patch[*]=General Midi", "Patch[7]=General Midi", "Patch[9]=General Midi"}));
}

TEST_F(Instruments, GeneralMidiCannotBeRenamedOrDeletedButCopied)
{
    auto m = Open();
    // The reserved name is compared without case, so neither spelling may be used for a new
    // instrument.
    for (const char* name : {"general midi", "GENERAL MIDI"}) {
        SCOPED_TRACE(name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("General Midi is the default instrument and cannot be modified here ...", mrOk);
        names_ = {name};
        m->NewInstrument();
    }
    tlv_test::ScriptedUserInterface ui;
    // One message is for renaming and one for deleting. Copying is allowed and brings no prompt
    // besides the name.
    ui.ExpectMessage("General Midi is the default instrument", mrOk);
    ui.ExpectMessage("General Midi is the default instrument", mrOk);
    m->RenameInstrument();
    m->DeleteInstrument();
    EXPECT_EQ(m->Instruments(), Strings{"General Midi"});
    names_ = {"GM Copy"};
    m->CopyInstrument();
    EXPECT_EQ(m->Instruments(), (Strings{"General Midi", "GM Copy"}));
    EXPECT_EQ(InstrumentLines(*m, "GM Copy"), InstrumentLines(*m, "General Midi"));
}

TEST_F(Instruments, GeneralMidiControllersRemoveTheControlLine)
{
    auto m = Open();
    names_ = {"Nimbus"};
    m->NewInstrument();
    // List 1 is the controller list, kept in the Control line.
    m->ChangeKeyList(1, "Other");
    m->ChangeBankSelMethod(2);
    EXPECT_EQ(InstrumentLines(*m, "Nimbus"), (Strings{"BankSelMethod=2", "Control=Other"}));
    // General Midi is the default and is stored as no line at all, yet KeyList still reports it by
    // name.
    m->ChangeKeyList(1, "General Midi");
    EXPECT_EQ(InstrumentLines(*m, "Nimbus"), Strings{"BankSelMethod=2"});
    EXPECT_EQ(m->KeyList(1), "General Midi");
}

TEST_F(Instruments, CancelLeavesTheFilesOnDiskAsTheyWere)
{
    // A valid file with two empty sections, so that there is something on disk to compare with.
    tlv_test::WriteFileText(InsFile(), ".Patch Names\r\n\r\n.Instrument Definitions\r\n");
    const std::string before = tlv_test::ReadFileText(InsFile());
    {
        auto m = Open();
        names_ = {"Nimbus"};
        m->NewInstrument();
        m->AssignInstrument({0}, "Nimbus");
    }
    EXPECT_EQ(tlv_test::ReadFileText(InsFile()), before);
    // A new model reads the stored state: row 0, assigned to Nimbus above, is port 1 channel 1 and
    // has its default again.
    auto m = Open();
    EXPECT_EQ(m->PortMap.Map(1, 1).InstrumentName, "General Midi");
}

TEST_F(Instruments, HandWrittenDefinitionsImportEveryNameAndReachTheLookups)
{
    auto m = Open();
    ASSERT_TRUE(m->Import(tlv_test::SourcePath("tests/seqtools/data/hand_written.ins")));
    EXPECT_EQ(m->Instruments(), (Strings{"General Midi", "Nimbus Module"}));
    m->SelectInstrument("Nimbus Module");
    EXPECT_EQ(m->BankRows(), (Strings{"ALL - Nimbus Bank A", "5 - Nimbus Bank A"}));
    EXPECT_EQ(m->KeyList(1), "Nimbus Controls");
    EXPECT_EQ(m->KeyList(3), "Nimbus NRPN");
    EXPECT_EQ(m->BankSelMethod(), 1);
    // The checks below read the file with a separate TInstrFile, so the import has to be saved
    // first.
    ASSERT_TRUE(m->Save());

    // As the rest of the program reads them from the saved file.
    TInstrFile f;
    ASSERT_TRUE(f.LoadFromFile(InsFile()));
    std::string text, list;
    // The display name carries the program number in front.
    f.PatchDisplayName("Nimbus Bank A", 127, text);
    EXPECT_EQ(text, "127-Last Patch");
    // Asks for the note list of bank 5, program 10 on this instrument.
    f.GetNoteNameList("Nimbus Module", "5", "10", list, false);
    EXPECT_EQ(list, "Nimbus Drums");
    // A MIDI track on that instrument names its programs and notes from the import.
    ProjectSong song;
    TSequencerTrack* track = song.AddTrack("Module", ttMidi, 0, {});
    // The sources point to f, which must stay alive while names is used.
    const song::NameSources names{&f, "Nimbus Module", nullptr};
    EXPECT_NE(song::GetPatchName(*track, 5, 1, names).find("Glass Bell"), std::string::npos);
    song::TrackInfoData info;
    song::RefreshNameLists(info, *track, names);
    EXPECT_EQ(info.InstrumentName, "Nimbus Module");
    EXPECT_NE(std::find(info.ControllerNames.begin(), info.ControllerNames.end(), "74=Cutoff"),
              info.ControllerNames.end());

    struct Case {
        const char* section;
        const char* list;
        Strings lines;
    };
    // Entries must come through with the lowest and highest numbers in use here, -24 for a note
    // and 16383 for an RPN. The controllers keep 74 before 71, so the lines are not sorted by
    // number.
    const Case cases[] = {
        {".Note Names", "Nimbus Drums", {"-24=Low Rumble", "36=Kick", "38=Snare"}},
        {".Controller Names", "Nimbus Controls", {"74=Cutoff", "71=Resonance"}},
        {".RPN Names", "Nimbus RPN", {"0=Bend Range", "16383=Null"}},
        {".NRPN Names", "Nimbus NRPN", {"8192=Filter Env"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Strings lines;
        f.GetNoteNames(c.section, c.list, lines);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(Instruments, ExportImportExportIsTheSameText)
{
    const std::string first = dir_.File("first.ins"), second = dir_.File("second.ins");
    {
        auto m = Open();
        ASSERT_TRUE(m->Import(tlv_test::SourcePath("tests/seqtools/data/hand_written.ins")));
        ASSERT_TRUE(m->Export(first));
    }
    // The second model must start without an instrument file, so that its export can contain
    // nothing left over from the first.
    fs::remove(InsFile());
    auto m = Open();
    ASSERT_TRUE(m->Import(first));
    ASSERT_TRUE(m->Export(second));
    EXPECT_EQ(tlv_test::ReadFileText(second), tlv_test::ReadFileText(first));
}

TEST_F(Instruments, DamagedImportsKeepTheValidPartAndReportTheRest)
{
    // Five lines are bad: patch 70000, the name with control characters, the name of 10 MiB, bank
    // 70000 and Key[1,200], whose program is above 127. The good lines around them must survive.
    std::string text = ".Patch Names\n[Good]\n0=Zero\n70000=Too Far\n1=One\n";
    text += std::string("2=Bin\x01\x02ary\n");
    text += "3=" + std::string(10u << 20, 'x') + "\n";
    text += ".Instrument Definitions\n[Synth]\nPatch[70000]=Good\nPatch[1]=Good\nKey[1,200]=Good\n";
    tlv_test::WriteFileText(dir_.File("damaged.ins"), text);
    auto m = Open();
    const std::string before = tlv_test::ReadFileText(InsFile());
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("5 damaged or out of range lines were skipped", mrOk);
        ASSERT_TRUE(m->Import(dir_.File("damaged.ins")));
    }
    // Program 1 stands after the line with 70000, so reading has to go on past a bad line.
    std::string name;
    m->File.PatchDisplayName("Good", 1, name);
    EXPECT_EQ(name, "1-One");
    m->SelectInstrument("Synth");
    // Bank 1 is the one valid line of this instrument, and ALL falls back to General Midi.
    EXPECT_EQ(m->BankRows(), (Strings{"ALL - General Midi", "1 - Good"}));
    EXPECT_EQ(tlv_test::ReadFileText(InsFile()), before); // nothing written before Ok

    tlv_test::ScriptedUserInterface ui;
    // A file with nothing usable is refused as a whole, with a message and a false result, unlike
    // the partly damaged one above.
    tlv_test::WriteFileBytes(dir_.File("binary.ins"), {0x00, 0xff, 0x13, 0x37, 0x0a, 0x80});
    ui.ExpectMessage("Error importing file , possibly not a valid file ...", mrOk);
    EXPECT_FALSE(m->Import(dir_.File("binary.ins")));
}

TEST(InsParser, DamagedFilesNeverCrashOrHang)
{
    const std::string good = tlv_test::ReadFileText(tlv_test::SourcePath("tests/seqtools/data/hand_written.ins"));
    tlv_test::FuzzInChild(std::vector<uint8_t>(good.begin(), good.end()), 88, tlv_test::FuzzRounds(300),
                          [](const std::vector<uint8_t>& bytes) {
                              const auto doc = tools::ParseInsText(
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                              // Damage may lose entries, but it must not make the parser report
                              // more than 12 of them.
                              return doc.EntryCount() <= 12;
                          });
}

// ---- the Names page ----

TEST_F(Instruments, NamesPageRowsAndWritingBack)
{
    auto m = Open();
    auto& page = m->Names;
    ASSERT_EQ(page.Lists(), (Strings{"General Midi"}));
    // Name rows start at 1, so row 1 is program 0.
    EXPECT_EQ(page.Name(1), "Acoustic Grand Piano");
    EXPECT_EQ(page.Heading(), "Patch Names");

    // Emptying every name and leaving the grid keeps the list.
    for (int r = 1; r < page.RowCount(); ++r)
        page.SetName(r, "");
    // With every name empty there is nothing to write, so the stored list is left as it was and
    // program 0 still has its name.
    page.WriteBack();
    std::string text;
    m->File.PatchDisplayName("General Midi", 0, text);
    EXPECT_EQ(text, "0-Acoustic Grand Piano");

    // Note tab: row 1 is -24; RPN: the last row is 16383.
    names_ = {"Mine"};
    // Tab 1 holds the note lists. The new list takes its name from the queue and becomes the
    // selected one.
    page.ChangeTab(1);
    page.NewList();
    ASSERT_EQ(page.Lists()[size_t(page.Selected())], "Mine");
    page.SetName(1, "Lowest");
    // There is no call to WriteBack here: the tab change itself must store the typed name, which
    // the lines read below confirm.
    page.ChangeTab(3);
    EXPECT_EQ(page.NumberOfRow(page.RowCount() - 1), 16383);
    Strings lines;
    m->File.GetNoteNames(".Note Names", "Mine", lines);
    EXPECT_EQ(lines, Strings{"-24=Lowest"});

    // A name typed before a tab switch lands in the list the grid held.
    page.SelectList(0);
    page.SetName(page.RowCount() - 1, "Top");
    page.ChangeTab(4);
    m->File.GetNoteNames(".RPN Names", "General Midi", lines);
    EXPECT_EQ(lines.back(), "16383=Top");
    EXPECT_EQ(page.FindNextName(0), 1);
}

TEST_F(Instruments, DrumsListCanBeRenamedButNotDeleted)
{
    auto m = Open();
    auto& page = m->Names;
    // Tab 1 is left out because the drums list there follows other rules, checked further down.
    for (int tab : {0, 2, 3, 4}) {
        SCOPED_TRACE(tab);
        page.ChangeTab(tab);
        tlv_test::ScriptedUserInterface ui;
        // The messages are queued in the order of the calls below, first deleting, then renaming.
        ui.ExpectMessage("Cannot delete general midi , it is the default list ...", mrOk);
        ui.ExpectMessage("Cannot rename general midi , it is the default list ...", mrOk);
        page.SelectList(0);
        page.DeleteList();
        page.RenameList();
    }
    page.ChangeTab(1);
    // The list is looked up by name, so the test does not depend on its position.
    const auto drums = std::find(page.Lists().begin(), page.Lists().end(), "General Midi Drums");
    ASSERT_NE(drums, page.Lists().end());
    page.SelectList(int32_t(drums - page.Lists().begin()));
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot delete general midi", mrOk);
        page.DeleteList();
    }
    names_ = {"Kit"};
    page.RenameList();
    // Renaming keeps the contents. Row 1 is note -24, so note n is at row n + 25, and note 36
    // still has its name at row 61.
    EXPECT_EQ(page.Lists()[size_t(page.Selected())], "Kit");
    EXPECT_EQ(page.Name(36 + 25), "Bass Drum 1");
}

} // namespace
