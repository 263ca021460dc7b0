/*
 * Tests the class that holds an instrument definition file as a list of lines, with dotted section
 * names, bracketed entries and key=value lines. Loading fills the lines, adding General Midi where
 * it is missing; queries and edits then work on them in memory, and SaveToFile writes them out.
 * The tests therefore look at one of three things: the lists a query returns, the raw lines, or
 * the bytes of a saved file.
 */
#include <gtest/gtest.h>

#include "foundation/instrument_definitions.h"
#include "test_files.h"

namespace {

struct InstrFileTest : testing::Test {
    tlv_test::TempDir dir;
    // Only a name: the file does not exist until a test writes it or a load creates it.
    std::string path = dir.File("envInstr.Ins");
    TInstrFile ins;
    TInstrFile::Strings out;

    // A file with one hand-made instrument, loaded (General Midi added in memory).
    void LoadSynth(const std::string& body)
    {
        ASSERT_TRUE(ins.CreateDefaultFile(path));
        ASSERT_TRUE(ins.LoadFromFile(path));
        ins.AddInstrument("Synth");
        // Splits at each line feed. For "A\nB" the second find returns npos, so substr takes the
        // rest and start moves to the end. A final line feed adds no empty line, and an empty body
        // adds nothing, leaving only the instrument's header.
        for (size_t start = 0; start < body.size();) {
            size_t end = body.find('\n', start);
            ins.Lines().push_back(body.substr(start, end - start));
            start = end == std::string::npos ? body.size() : end + 1;
        }
    }
};

TEST_F(InstrFileTest, MissingFileGetsTheSkeletonAndGeneralMidiInMemory)
{
    // A missing file is not an error: the load succeeds and writes the skeleton. The text read
    // next shows that the General Midi entries stay out of that file.
    ASSERT_TRUE(ins.LoadFromFile(path));
    const std::string onDisk = tlv_test::ReadFileText(path);
    EXPECT_EQ(onDisk.find("General Midi"), std::string::npos);
    EXPECT_NE(onDisk.find("\r\n.Instrument Definitions\r\n"), std::string::npos);
    EXPECT_NE(onDisk.find("; " + std::string(70, '-') + "\r\n"), std::string::npos);

    ins.GetSectionEntries(".Instrument Definitions", out);
    EXPECT_EQ(out, std::vector<std::string>{"General Midi"});
    ins.GetValueList("General Midi", out);
    ASSERT_EQ(out.size(), 128u);
    EXPECT_EQ(out.front(), "0-Acoustic Grand Piano");
    EXPECT_EQ(out.back(), "127-Gunshot");
    ins.GetNoteNames(".Note Names", "General Midi Drums", out);
    // Notes 35 to 81 inclusive make 47. Note lines keep their "=" here, while patch lists are
    // shown with "-".
    ASSERT_EQ(out.size(), 47u);
    EXPECT_EQ(out.front(), "35=Acoustic Bass Drum");
    EXPECT_EQ(out.back(), "81=Open Triangle");
    ins.GetBankList("General Midi", out);
    EXPECT_EQ(out, std::vector<std::string>{"ALL - General Midi"});
    std::string text;
    ins.PatchDisplayName("General Midi", 40, text);
    EXPECT_EQ(text, "40-Violin");
    ins.GetInstrumentKeyValue("General Midi", "RPN", text);
    EXPECT_EQ(text, "General Midi");
    EXPECT_TRUE(ins.HasOnlyWildcardPatch("General Midi"));
}

TEST_F(InstrFileTest, LoadedAndSavedUnchangedWithItsLineEndings)
{
    ASSERT_TRUE(ins.LoadFromFile(path));
    // The lines from the first load already contain General Midi, so loading them again adds
    // nothing and the saved bytes can be compared with the original text.
    for (const std::string eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        std::string text;
        for (const std::string& l : ins.Lines())
            text += l + eol;
        // An entry the class does not know and a last line without an ending both have to survive
        // the round trip.
        text += "; hand-written note" + eol + "[odd]"; // and no final line ending
        tlv_test::WriteFileText(path, text);
        TInstrFile again;
        ASSERT_TRUE(again.LoadFromFile(path));
        ASSERT_TRUE(again.SaveToFile(dir.File("copy.Ins")));
        EXPECT_EQ(tlv_test::ReadFileText(dir.File("copy.Ins")), text);
    }
}

TEST_F(InstrFileTest, FileWithoutFinalLineEndRoundTripsAfterGeneralMidiWasAdded)
{
    // Hand-written files whose last line has no line end; each gets General Midi entries added.
    const std::string cases[] = {
        ".Patch Names\r\n\r\n.Instrument Definitions",
        ".Patch Names\n\n.Note Names\n\n.Instrument Definitions\n\n[Synth]",
        ".Instrument Definitions\r\n\r\n[Synth]\r\nPatch[*]=General Midi",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        tlv_test::WriteFileText(path, text);
        TInstrFile first;
        ASSERT_TRUE(first.LoadFromFile(path));
        // Saved over its own source, so the next load starts from a file that already has the
        // additions. Loading and saving that one must change nothing more: same lines, same bytes.
        ASSERT_TRUE(first.SaveToFile(path));
        const std::string saved = tlv_test::ReadFileText(path);
        TInstrFile again;
        ASSERT_TRUE(again.LoadFromFile(path));
        EXPECT_EQ(again.Lines(), first.Lines());
        ASSERT_TRUE(again.SaveToFile(dir.File("copy.Ins")));
        EXPECT_EQ(tlv_test::ReadFileText(dir.File("copy.Ins")), saved);
    }
}

TEST_F(InstrFileTest, GeneralMidiInAnotherCaseIsNotAddedTwice)
{
    tlv_test::WriteFileText(path, ".Patch Names\n\n[general midi]\n0=Piano\n\n.Instrument Definitions\n\n"
                                  "[GENERAL MIDI]\nPatch[*]=general midi\n\n");
    // Names are compared without regard to case, and the spelling in the file is kept. An exact
    // comparison would add a second General Midi to both sections.
    ASSERT_TRUE(ins.LoadFromFile(path));
    ins.GetSectionEntries(".Patch Names", out);
    EXPECT_EQ(out, std::vector<std::string>{"general midi"});
    ins.GetSectionEntries(".Instrument Definitions", out);
    EXPECT_EQ(out, std::vector<std::string>{"GENERAL MIDI"});
}

// General MIDI added to a section whose last line is an entry's own line (no blank line before
// the next section or the end) leaves that line with its entry.
TEST_F(InstrFileTest, AddedGeneralMidiNeverTakesAnotherEntrysLastLine)
{
    tlv_test::WriteFileText(path, ".Patch Names\n\n[Mine]\n0=Piano One\n.Instrument Definitions\n\n"
                                  "[Synth X]\nPatch[*]=Mine\nPatch[5]=1..128\n");
    ASSERT_TRUE(ins.LoadFromFile(path));
    ins.GetBankList("Synth X", out);
    EXPECT_EQ(out, (std::vector<std::string>{"ALL - Mine", "5 - 1..128"}));
    ins.GetValueList("Mine", out);
    // Were the new entry put in front of the section's last line, "0=Piano One" would end up under
    // General Midi and this list would be empty.
    EXPECT_EQ(out, std::vector<std::string>{"0-Piano One"});
    ins.GetBankList("General Midi", out);
    EXPECT_EQ(out, std::vector<std::string>{"ALL - General Midi"});
}

TEST_F(InstrFileTest, BuiltInListsAndNumbers)
{
    ASSERT_TRUE(ins.LoadFromFile(path));
    ins.GetValueList("1..128", out);
    ASSERT_EQ(out.size(), 128u);
    EXPECT_EQ(out.front(), "1");
    EXPECT_EQ(out.back(), "128");
    ins.GetNoteNames(".Note Names", "0..127", out);
    // The note list runs from -24 to 127, which is 24 + 128 = 152 names, although it is called
    // "0..127".
    ASSERT_EQ(out.size(), 152u);
    EXPECT_EQ(out.front(), "-24");
    EXPECT_EQ(out.back(), "127");
    // General Midi is a patch list, not a note list. An unknown name must also empty the output,
    // which still holds the 152 names from the call before.
    ins.GetNoteNames(".Note Names", "General Midi", out);
    EXPECT_TRUE(out.empty());
    std::string text;
    // The patch number is an index from 0 into the list: 0 in "1..128" is shown as "1", while 5 in
    // "0..127" stays "5".
    ins.PatchDisplayName("1..128", 0, text);
    EXPECT_EQ(text, "1");
    ins.PatchDisplayName("0..127", 5, text);
    EXPECT_EQ(text, "5");
}

TEST_F(InstrFileTest, NoteNameListFallsBackThroughTheWildcards)
{
    LoadSynth("Key[*,*]=A\nKey[0,*]=B\n");
    struct Case {
        const char* bank;
        const char* patch;
        bool useDefault;
        const char* expected;
    };
    // For bank 0, patch 5 there is no exact key, so Key[0,*] gives B; bank 1 has no line of its
    // own and falls through to Key[*,*], which gives A. With useDefault false the wildcards do not
    // count and the result is empty. The bank may also be display text such as "0 - Bank" or "ALL
    // - X".
    const Case cases[] = {
        {"0", "5", true, "B"}, {"1", "5", true, "A"},        {"0", "5", false, ""},
        {"1", "5", false, ""}, {"0 - Bank", "5", true, "B"}, {"ALL - X", "3", true, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bank) + "/" + c.patch);
        std::string list;
        ins.GetNoteNameList("Synth", c.bank, c.patch, list, c.useDefault);
        EXPECT_EQ(list, c.expected);
    }
    std::string list;
    ins.GetNoteNameList("General Midi", "0", "0", list, true);
    EXPECT_EQ(list, "Diatonic");
}

TEST_F(InstrFileTest, KeyValuesStayInsideTheirInstrument)
{
    ASSERT_TRUE(ins.LoadFromFile(path));
    ins.AddInstrument("Plain");
    // Placed after Plain, which has no values: a search that ran on past Plain's lines would
    // return the 2 that belongs to this one.
    ins.AddInstrument("Other");
    ins.AddInstrumentValue("Other", "BankSelMethod", "2");
    std::string v;
    ins.GetInstrumentKeyValue("Plain", "BankSelMethod", v);
    EXPECT_EQ(v, "");
    EXPECT_EQ(ins.GetBankSelMethod("Plain"), 0);
    EXPECT_EQ(ins.GetBankSelMethod("Other"), 2);
}

TEST_F(InstrFileTest, ValueLinesAndPatchLinesKeepTheirOrder)
{
    LoadSynth("");
    // The keys are added in a different order from the one expected in the file: each goes to its
    // own place among the value lines. "Patch" is not accepted by this call and leaves no line.
    ins.AddInstrumentValue("Synth", "NRPN", "N");
    ins.AddInstrumentValue("Synth", "BankSelMethod", "1");
    ins.AddInstrumentValue("Synth", "Control", "C");
    ins.AddInstrumentValue("Synth", "Patch", "ignored");
    ins.SetBankPatchList("Synth", "ALL", "Main");
    ins.InsertPatchLine("Synth", "Five", "5 - Five");
    ins.InsertPatchLine("Synth", "Two", "2");
    ins.InsertPatchLine("Synth", "Nine", "9");
    // The bank exists already, so its line changes from Two to Deux in place; the repeated key for
    // bank 2, patch 1 below is replaced in the same way.
    ins.SetBankPatchList("Synth", "2 - Two", "Deux");
    ins.SetNoteNameList("Synth", "2", "1", "K21");
    ins.SetNoteNameList("Synth", "ALL", "ALL", "Kall");
    ins.SetNoteNameList("Synth", "1", "4", "K14");
    ins.SetNoteNameList("Synth", "2", "1", "K21b");
    const std::vector<std::string> expected = {
        "[Synth]",       "BankSelMethod=1", "Control=C",     "NRPN=N",       "Patch[2]=Deux", "Patch[5]=Five",
        "Patch[*]=Main", "Patch[9]=Nine",   "Key[*,*]=Kall", "Key[1,4]=K14", "Key[2,1]=K21b",
    };
    // The instrument is the last one in the file, so its lines are exactly the tail, whatever
    // stands above.
    const std::vector<std::string> tail(ins.Lines().end() - std::ptrdiff_t(expected.size()), ins.Lines().end());
    EXPECT_EQ(tail, expected);
    ins.GetBankList("Synth", out);
    // The bank list does not follow the file: the wildcard comes first as "ALL", although its line
    // stands between 5 and 9.
    EXPECT_EQ(out, (std::vector<std::string>{"ALL - Main", "2 - Deux", "5 - Five", "9 - Nine"}));
    std::string list;
    ins.GetBankPatchList("Synth", "5 - Five", list);
    EXPECT_EQ(list, "Five");
}

TEST_F(InstrFileTest, DeleteBankRemovesOnlyThatBank)
{
    LoadSynth("Patch[*]=A\nPatch[1]=B\nKey[*,0]=K\nKey[1,0]=L\nDrum[*,0]=1\nDrum[1,0]=1");
    // "ALL - A" stands for the bank "*", so one Patch, one Key and one Drum line go, and the
    // header and the three lines of bank 1 remain.
    ins.DeleteBank("Synth", "ALL - A");
    const std::vector<std::string> tail(ins.Lines().end() - 4, ins.Lines().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"[Synth]", "Patch[1]=B", "Key[1,0]=L", "Drum[1,0]=1"}));
}

TEST_F(InstrFileTest, RenamingAndCopyingLeaveEveryOtherLineAlone)
{
    LoadSynth("Patch[*]=General Midi\nKey[*,*]=Diatonic");
    const auto before = ins.Lines();
    ins.RenameInstrument("Synth", "Keys");
    auto after = ins.Lines();
    ASSERT_EQ(after.size(), before.size());
    // Counts the lines that changed. Exactly one may, the instrument's header; the lists its lines
    // refer to keep their names.
    size_t differ = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differ += after[i] != before[i];
    EXPECT_EQ(differ, 1u);
    EXPECT_EQ(ins.FindInstrument("Synth"), -1);

    ins.CopyInstrument("Keys", "Keys 2");
    ins.GetSectionEntries(".Instrument Definitions", out);
    EXPECT_EQ(out, (std::vector<std::string>{"General Midi", "Keys", "Keys 2"}));
    EXPECT_TRUE(ins.HasKey("Keys 2", "Key[*,*]"));
    // The source is deleted after copying to show that the copy has lines of its own.
    ins.DeleteInstrument("Keys");
    ins.GetSectionEntries(".Instrument Definitions", out);
    EXPECT_EQ(out, (std::vector<std::string>{"General Midi", "Keys 2"}));
    EXPECT_TRUE(ins.HasOnlyWildcardPatch("Keys 2"));
}

TEST_F(InstrFileTest, ListEntriesAreAddedReplacedAndDeleted)
{
    ASSERT_TRUE(ins.LoadFromFile(path));
    ins.AddEntryWithLines(".Patch Names", {"0=Pad", "1=Lead"}, "My List");
    ins.GetValueList("My List", out);
    EXPECT_EQ(out, (std::vector<std::string>{"0-Pad", "1-Lead"}));
    // The old lines are dropped, not merged. "BasedOn" is not listed as a patch, nor does it bring
    // in the patches of the list it names, so only "7-Bell" remains.
    ins.ReplaceEntryLines(".Patch Names", "My List", {"BasedOn=General Midi", "7=Bell"});
    ins.GetValueList("My List", out);
    EXPECT_EQ(out, std::vector<std::string>{"7-Bell"});
    ins.RenameEntry(".Patch Names", "My List", "Bells");
    EXPECT_TRUE(ins.SectionHasEntry(".Patch Names", "BELLS"));
    ins.DeleteEntry(".Patch Names", "Bells");
    EXPECT_FALSE(ins.SectionHasEntry(".Patch Names", "Bells"));
    EXPECT_TRUE(ins.SectionHasEntry(".Patch Names", "General Midi"));
}

} // namespace
