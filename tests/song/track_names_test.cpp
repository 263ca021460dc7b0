/*
 * Checks the texts shown for tracks, banks, patches, keys and events, and where each text comes
 * from. MIDI tracks take their names from an instrument definition file, which the Names fixture
 * writes to a temporary folder and loads; synth tracks take theirs from a card, played here by
 * NamedCard. RefreshNameLists fills a TrackInfoData for one track, and DescribeEvent later reads
 * those lists, so the refresh has to come first. Where no name is found, the plain number or the
 * note's own name stands in.
 */
#include <gtest/gtest.h>

#include "foundation/event_record.h"
#include "foundation/instrument_definitions.h"
#include "foundation/music_theory.h"
#include "song/track_names.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "test_files.h"

using namespace song_test;

namespace {

// A card that names what it is told to, and nothing else.
class NamedCard : public song::CardNames {
public:
    bool multi = true;
    std::string preset, patch;
    bool IsMultiChannel() const override { return multi; }
    std::string CardName() const override { return "Sampler"; }
    std::string PresetName(int32_t) const override { return preset; }
    // The spaces around the text are there so that the tests can see them trimmed: bank 3 must
    // come out as "Bank 3".
    std::string BankText(int32_t bank) const override { return " Bank " + std::to_string(bank) + " "; }
    std::string PatchText(int32_t, int32_t, int32_t) const override { return patch; }
    void NameTable(int32_t kind, std::vector<std::string>& list) const override
    {
        // Kind 176 asks for the controller table; any other kind gets the bend range entry.
        list = {kind == 176 ? "74=Cutoff" : "0=Bend Range"};
    }
};

// The instrument at the end refers to the lists above by their section names. A * stands for any
// bank or patch, so the one tone bank and the one key list serve them all. Numbers missing from a
// list, such as patch 1 or key 37, are what the fallback checks use.
constexpr const char* kDefinitions = ".Patch Names\n\n"
                                     "[Tone Bank]\n0=Warm Pad\n5=Glass Bell\n\n"
                                     ".Note Names\n\n"
                                     "[Kit Notes]\n36=Kick\n38=Snare\n\n"
                                     ".Controller Names\n\n"
                                     "[Tone Controls]\n7=Level\n74=Brightness\n\n"
                                     ".RPN Names\n\n"
                                     "[General Midi]\n0=Pitch Bend Sensitivity\n\n"
                                     ".NRPN Names\n\n"
                                     ".Instrument Definitions\n\n"
                                     "[Tone Module]\nControl=Tone Controls\nPatch[*]=Tone Bank\n"
                                     "Key[*,*]=Kit Notes\n\n";

// The name sources hold a pointer to the definitions member, so a Names object must stay where it
// is and outlive every use of its sources; a copy would still point into the first one.
struct Names {
    SongSetup song;
    tlv_test::TempDir dir;
    TInstrFile definitions;
    song::NameSources from;

    Names()
    {
        const std::string path = dir.File("tone.ins");
        tlv_test::WriteFileText(path, kDefinitions);
        // A constructor cannot use ASSERT_TRUE, which returns from the function on failure, so a
        // failed load is reported and the test runs on.
        EXPECT_TRUE(definitions.LoadFromFile(path));
        from.Definitions = &definitions;
        from.Instrument = "Tone Module";
    }
    // A MIDI track on bank 0, patch 0 with its lists filled.
    TSequencerTrack* MidiTrack(song::TrackInfoData& info)
    {
        TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
        // Bank and patch are set before the refresh, because the lists are looked up for the
        // track's current bank and patch.
        t->Bank = 0;
        t->Patch = 0;
        song::RefreshNameLists(info, *t, from);
        return t;
    }
};

} // namespace

TEST(TrackNames, DisplayNames)
{
    SongSetup song;
    NamedCard card;
    TSequencerTrack* midi = song.AddTrack(ttMidi, 2, 0);
    // Channels are stored from 0 and shown from 1, so channel 0 reads "Chn 1" and the synth's 9
    // below reads "10".
    EXPECT_EQ(song::GetDisplayName(*midi, nullptr), "MIDI Chn 1");
    midi->Name = "  Bass  ";
    EXPECT_EQ(song::GetDisplayName(*midi, nullptr), "Bass");

    TSequencerTrack* synth = song.AddTrack(ttSynth, 1, 9);
    struct Case {
        bool multi;
        std::string name, preset, expected;
    };
    // A multi-channel card shows the track name, else the preset, else the card name, followed by
    // the channel. A single-channel card adds no channel and passes over the preset, so "Kit"
    // gives way to "Sampler".
    for (const Case& c :
         {Case{true, "Drums", "", "Drums- 10"}, Case{true, "", "Kit 808", "Kit 808- 10"},
          Case{true, "", "", "Sampler- 10"}, Case{false, "", "Kit", "Sampler"}, Case{false, "Lead", "", "Lead"}}) {
        card.multi = c.multi;
        card.preset = c.preset;
        synth->Name = c.name;
        EXPECT_EQ(song::GetDisplayName(*synth, &card), c.expected) << c.name << "/" << c.preset;
    }
}

TEST(TrackNames, PatchNamesFallBackToTheNumber)
{
    Names n;
    NamedCard card;
    TSequencerTrack* synth = n.song.AddTrack(ttSynth, 1, 0);
    song::NameSources cardOnly;
    cardOnly.Card = &card;
    EXPECT_EQ(song::GetPatchName(*synth, 0, 12, cardOnly), "12") << "the card names nothing";
    card.patch = "  Strings ";
    EXPECT_EQ(song::GetPatchName(*synth, 0, 12, cardOnly), "Strings");
    // A negative patch means none is chosen, and this is decided before the card's name is used:
    // the card would answer "Strings" here too.
    EXPECT_EQ(song::GetPatchName(*synth, 0, -1, cardOnly), song::kNoPatch);
    EXPECT_EQ(song::GetBankName(*synth, 3, cardOnly), "Bank 3");

    TSequencerTrack* midi = n.song.AddTrack(ttMidi, 1, 0);
    // Names from the definitions carry their number in front; a patch missing from the list, like
    // 99, is the number alone.
    EXPECT_EQ(song::GetPatchName(*midi, 0, 5, n.from), "5-Glass Bell");
    EXPECT_EQ(song::GetPatchName(*midi, 0, 99, n.from), "99");
    EXPECT_EQ(song::GetBankName(*midi, 0, n.from), "Tone Bank") << "the instrument's * entry";
}

TEST(TrackNames, ListsFromTheDefinitions)
{
    Names n;
    song::TrackInfoData info;
    n.MidiTrack(info);
    EXPECT_EQ(info.InstrumentName, "Tone Module");
    EXPECT_EQ(info.BankText, "0-Tone Bank");
    EXPECT_EQ(info.NoteSetName, "Kit Notes");
    // The list has 24 entries ahead of key 0, so 128 + 24 = 152, and key 36 stands at index 60.
    // GetNoteName takes the plain key and adds the shift itself.
    ASSERT_EQ(info.NoteNames.size(), 152u);
    EXPECT_EQ(info.NoteNames[36 + 24], "36=Kick");
    EXPECT_EQ(info.NoteNames[37 + 24], "37=");
    EXPECT_EQ(song::GetNoteName(info, 38), "38=Snare");
    EXPECT_EQ(info.ControllerNames, (std::vector<std::string>{"7=Level", "74=Brightness"}));
    EXPECT_EQ(info.RpnNames, (std::vector<std::string>{"0=Pitch Bend Sensitivity"}));
    EXPECT_EQ(info.PatchNames, (std::vector<std::string>{"0-Warm Pad", "5-Glass Bell"}));

    // A synth track takes its tables from the card.
    NamedCard card;
    TSequencerTrack* synth = n.song.AddTrack(ttSynth, 1, 0);
    song::NameSources cardOnly;
    cardOnly.Card = &card;
    // The same info is filled again, so the MIDI track's note names must be emptied and not linger
    // under the synth.
    song::RefreshNameLists(info, *synth, cardOnly);
    EXPECT_EQ(info.ControllerNames, (std::vector<std::string>{"74=Cutoff"}));
    EXPECT_TRUE(info.NoteNames.empty());
}

TEST(TrackNames, KeyNamesComeFromTheDefinitionOrTheNote)
{
    Names n;
    song::TrackInfoData info;
    TSequencerTrack* t = n.MidiTrack(info);
    EXPECT_EQ(song::KeyName(*t, 36, n.from), "36=Kick");
    EXPECT_EQ(song::KeyName(*t, 37, n.from), "37=") << "a key the set leaves out keeps its number";
    // Without a definition, and beyond the list, the note's own name.
    std::string c4, high;
    NoteName(60, c4);
    NoteName(127, high);
    EXPECT_EQ(song::KeyName(*t, 60, song::NameSources{}), c4);
    TSequencerTrack* synth = n.song.AddTrack(ttSynth, 1, 0);
    // The synth track ignores the definitions it is given; from the key list, 127 would read
    // "127=".
    EXPECT_EQ(song::KeyName(*synth, 127, n.from), high);
}

TEST(TrackNames, EventTexts)
{
    Names n;
    song::TrackInfoData info;
    TSequencerTrack* midi = n.MidiTrack(info);
    struct Case {
        uint8_t kind;
        int32_t d1, d2, duration;
        std::string v1, v2, v3;
    };
    // For kind 20 the third text splits the value into its high and low seven bits: 300 = 2 * 128
    // + 44 gives "2/44". A note shows the list's name with its own name in brackets, then velocity
    // and duration. For kind 192 the first number is the bank and the second the patch. Pitch bend
    // is shown signed, with -8192 as the lowest value.
    const Case cases[] = {
        {20, 0, 300, 0, "0=Pitch Bend Sensitivity", "300", "2/44"},
        {20, 9, 1, 0, "9", "1", "0/1"},
        {144, 36, 100, 48, "36=Kick (" + song::GetNoteName(song::TrackInfoData{}, 36) + ")", "100", "48"},
        {176, 74, 64, 0, "74=Brightness", "64", ""},
        {176, 3, 64, 0, "3", "64", ""},
        {192, 0, 5, 0, "Tone Bank(0)", "5-Glass Bell", ""},
        {192, 0, 1, 0, "Tone Bank(0)", "1", ""}, // the list skips 1: not the second entry
        {192, 0, 0, 0, "Tone Bank(0)", "0-Warm Pad", ""},
        {224, 0, -8192, 0, "0", "-8192", "0"},
        {240, 2, 0, 0, "Bank 2", "", ""},
    };
    for (const Case& c : cases) {
        TEventRecord* e = Ev(c.kind, 0, c.d1, c.d2, c.duration);
        const song::EventTexts t = song::DescribeEvent(*midi, info, *e, n.from);
        EXPECT_EQ(t.Value1, c.v1) << int(c.kind);
        EXPECT_EQ(t.Value2, c.v2) << int(c.kind);
        EXPECT_EQ(t.Value3, c.v3) << int(c.kind);
        // The record was never handed to a pattern, so the test frees it. The checks above do not
        // return on failure, so this line is reached either way.
        DisposeEventRecord(e);
    }
}
