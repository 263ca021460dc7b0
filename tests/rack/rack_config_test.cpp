// The rack section: writing, reading, loading into a rack, and racks of older versions.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "foundation/file_utils.h"
#include "foundation/paths.h"
#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "plugins/card_hooks.h"
#include "plugins/param_dialogs.h"
#include "plugins/param_info.h"
#include "rack/rack_file.h"
#include "scripted_user_interface.h"
#include "support/rack_file_cards.h"
#include "restore_hooks.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Instrument, a card with a long state and an effect, wired by audio and MIDI, with captions,
// files, a property and editor places of their own; ids are not in list order.
struct RichRack : NamedRack {
    // The master has id 1. The spare card takes 2 and Synth 3; with the spare removed, Big gets
    // the free 2 and Fx gets 4. The list thus runs master, Synth, Big, Fx with ids 1, 3, 2, 4,
    // which catches code that takes a list index for an id.
    RichRack()
    {
        TDSPPLuginX* spare = AddNamed(kEffectName);
        Synth = AddNamed(kInstrumentName, 10, 20);
        Rack->RemoveCard(spare->PortNumber);
        Big = AddNamed(kBigStateName, 30, 140);
        Fx = AddNamed(kEffectName, 50, 260);
        Rack->GetCardRecordById(Synth->PortNumber)->Caption = "Lead";
        Rack->GetCardRecordById(Fx->PortNumber)->Caption = "Echo";
        Big->FileList = {"one.wav", "two.wav"};
        Synth->EditorLeft = 300;
        Synth->EditorTop = 200;
        Synth->Properties[0].Value = 5;
        Fx->SetParameter(cards_test::kEffectGain, 0.5f);
        Connect(*Synth, *Big, 0.5f, false);
        Connect(*Big, *Fx, 1.0f, false);
        Connect(*Fx, *Rack->Master, 2.0f, false);
        Connect(*Big, *Fx, 1.0f, true);
    }
    // A wire is stored at both of its ends, so both calls must name the same level and kind. The
    // rack is then told that its routing changed.
    void Connect(TDSPPLuginX& From, TDSPPLuginX& To, float Level, bool Midi)
    {
        From.AddOutputConnection(0, 0, To.GetHandle(), Level, Midi);
        To.AddInputConnection(0, 0, From.GetHandle(), Level, Midi);
        Rack->MarkRoutingChanged();
    }
    // These point at cards that live in the rack and are valid only as long as it keeps them.
    TDSPPLuginX *Synth, *Big, *Fx;
};

TSynthConfig ReadSection(const std::vector<uint8_t>& Data)
{
    TMemoryStream s(Data);
    TSynthConfig config;
    ReadRackConfig(s, config);
    // A reader that stops short of the end or leaves bytes over would misplace whatever follows
    // the section.
    EXPECT_EQ(s.Remaining(), 0);
    return config;
}

// One record as older versions wrote it.
void OldRecord(Bytes& B, const std::string& Version, int32_t Id, const std::string& Library,
               std::vector<int32_t> Legacy, std::vector<std::array<int16_t, 5>> AudioIn,
               std::vector<std::array<int16_t, 5>> AudioOut)
{
    // The numbers derive from the id, so a test can tell whose they are: card 7 is "Card 7" with
    // 70 and 140 here and 777 and 1554 for its editor.
    B.Str16("Card " + std::to_string(Id)).I32(Id).I32(0).I32(10 * Id).I32(20 * Id);
    // Version must be exactly four characters, since the 28 zeros complete a field of 32 bytes.
    // Four zero characters stand for a record without a version, which is read as "1.52".
    B.Raw(Version).Zeros(28).I32(3).Zeros(3);
    const rack::VersionText v = rack::MakeVersion(Version.c_str());
    const bool zero = Version == std::string(4, '\0');
    // Editor positions exist from "1.63" on. Writing them for an earlier version would shift every
    // later field.
    if (!zero && !rack::VersionBelow(v, "1.63")) B.I32(111 * Id).I32(222 * Id);
    B.Str16(Library).I16(int32_t(Legacy.size()));
    for (int32_t x : Legacy)
        B.I32(x);
    B.I16(0).I16(0).I32(0);
    // MIDI wires came with "1.66". Their two lists, empty here, follow the audio list of the same
    // direction, and the reader relies on that order.
    const bool midi = !zero && !rack::VersionBelow(v, "1.66");
    // A count, then five 16-bit numbers a wire: {0, 5, 0, 6, 127} leads from card 5 to card 6 at
    // full level.
    const auto list = [&](const std::vector<std::array<int16_t, 5>>& L) {
        B.I16(int32_t(L.size()));
        for (const auto& e : L)
            for (int16_t x : e)
                B.I16(x);
    };
    list(AudioIn);
    if (midi) B.I16(0);
    list(AudioOut);
    if (midi) B.I16(0);
}

// A rack of Count cards that starts with a "1.52" effect (id 5) wired to a "1.62" one (id 6).
Bytes OldRack(int32_t Count)
{
    Bytes b;
    // Count goes out as given although only two records follow, so the caller must append the
    // other Count - 2.
    b.I16(Count);
    OldRecord(b, std::string(4, '\0'), 5, kEffectName, {0, 0, 0, 0, 2}, {}, {{0, 5, 0, 6, 127}});
    OldRecord(b, "1.62", 6, kEffectName, {}, {{0, 5, 0, 6, 127}}, {});
    return b;
}

// An effect of an old rack that held its gain on controller 20 and RPN 300.
class OldMappedEffect : public cards_test::TestEffect {
public:
    bool ReadSettings(TStream& Stream) override
    {
        // The numbers are put in place before the base class reads the settings, so they are there
        // when the loader deals with old controllers.
        TParamState& s = ParamStates[size_t(cards_test::kEffectGain)];
        s.CCNumber = 20;
        s.RPNNumber = 300;
        return TestEffect::ReadSettings(Stream);
    }
};
constexpr const char* kOldMappedName = "OLDMAP.DLL";
constexpr const char* kScaledName = "SCALED.DLL";
// The handle is passed on with the card behind it; nothing here deletes the card.
TDSPPLuginX** MakeOldMapped() { return (new OldMappedEffect)->GetHandle(); }
TDSPPLuginX** MakeScaled()
{
    auto* card = new cards_test::TestEffect;
    card->Scaling152 = true;
    return card->GetHandle();
}
rack::CardFactory OldCardFactory(const std::string& Name)
{
    // Compares only the file name and ignores case, so a stored path finds its card too. Names not
    // known here go on to TestCardFactory.
    const std::string_view file = rack::FileNamePart(Name);
    if (rack::SameNameIgnoringCase(file, kOldMappedName)) return MakeOldMapped;
    if (rack::SameNameIgnoringCase(file, kScaledName)) return MakeScaled;
    return TestCardFactory(Name);
}

bool DrivesGain(TDSPPLuginX& Card, int32_t Kind, int32_t Number)
{
    // No entry for the controller counts as not driven. An entry counts only with an active target
    // that is a parameter and is the gain.
    const TCCMapping* e = Card.CtrlMap->GetController(Kind, Number);
    return e && std::any_of(e->Targets.begin(), e->Targets.end(), [](const TParamCtrl& t) {
               return t.Active() && t.TargetKind == cards::kTargetParameter && t.Target == cards_test::kEffectGain;
           });
}

// A one-card rack of an old version, loaded with the given answer to the controller question.
TDSPPLuginX* LoadOldCard(NamedRack& Rack, const std::string& Version, const std::string& Library,
                         std::vector<int32_t> Legacy, TModalResult Answer)
{
    Bytes b;
    b.I16(1);
    OldRecord(b, Version, 4, Library, std::move(Legacy), {}, {});
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Converting Old CC's", Answer);
    // Must be set before the load, which asks this factory for the cards of the file.
    Rack.Rack->StoredCardFactory = OldCardFactory;
    Rack.Rack->LoadRackConfig(ReadSection(b.Data));
    // Fails when the loader did not ask the controller question at all.
    EXPECT_TRUE(ui.AllAnswered());
    return Rack.Rack->GetCardById(4);
}

} // namespace

TEST(RackConfig, WriteReadWriteIsByteEqual)
{
    tlv_test::ScriptedUserInterface ui;
    RichRack rack;
    const std::vector<uint8_t> first = SectionBytes(*rack.Rack);
    const TSynthConfig config = ReadSection(first);
    // Comparing bytes covers fields that the checks below do not name.
    EXPECT_EQ(SectionBytes(config), first);

    ASSERT_EQ(config.size(), 4u);
    // Entries follow the rack's list, not the ids: index 1 is Synth with id 3, index 2 is Big with
    // id 2.
    const TSynthConfigParms& big = config[2];
    // Makes sure that the state is longer than one piece, so that the division into pieces is
    // really exercised.
    EXPECT_GT(big.State->Size(), rack::kStatePiece);
    EXPECT_EQ(big.AudioInputs.size(), 1u);
    const TSynthConfigParms& synth = config[1];
    EXPECT_EQ(synth.Caption, "Lead");
    EXPECT_EQ(synth.Id, 3);
    EXPECT_EQ(synth.Top, 10);
    EXPECT_EQ(synth.Left, 20);
    EXPECT_EQ(synth.EditorLeft, 300);
    EXPECT_EQ(big.Files, (std::vector<std::string>{"one.wav", "two.wav"}));
    EXPECT_EQ(synth.Properties.at(0).Number, 5);
    // Card 3 to card 2 at level 0.5. Levels are stored in steps of 1/127, so 63.5 is rounded up to
    // 64, and the 2.0 further down becomes 254.
    EXPECT_EQ(synth.AudioOutputs, (std::vector<rack::ConnectionEntry>{{0, 3, 0, 2, 64}}));
    EXPECT_EQ(big.MidiOutputs, (std::vector<rack::ConnectionEntry>{{0, 2, 0, 4, 127}}));
    EXPECT_EQ(config[3].MidiInputs, (std::vector<rack::ConnectionEntry>{{0, 2, 0, 4, 127}}));
    EXPECT_EQ(config[3].AudioOutputs, (std::vector<rack::ConnectionEntry>{{0, 4, 0, 1, 254}}));
}

TEST(RackConfig, FreeingABuiltConfigReleasesItAndLeavesTheRack)
{
    tlv_test::ScriptedUserInterface ui;
    RichRack rack;
    const std::vector<uint8_t> before = SectionBytes(*rack.Rack);
    TSynthConfig config = rack.Rack->BuildRackConfig();
    ASSERT_EQ(config.size(), 4u);
    // The second pass frees a config that is already empty, which must do no harm.
    for (int pass = 0; pass < 2; ++pass) {
        FreeRackConfig(config);
        EXPECT_TRUE(config.empty());
        // Clearing alone would keep the memory; a capacity of 0 shows that it was given back.
        EXPECT_EQ(config.capacity(), 0u);
    }
    EXPECT_EQ(SectionBytes(*rack.Rack), before);
}

TEST(RackConfig, LoadingRebuildsTheRackWithItsIds)
{
    tlv_test::ScriptedUserInterface ui;
    RichRack original;
    const std::vector<uint8_t> saved = SectionBytes(*original.Rack);
    NamedRack copy;
    EXPECT_EQ(copy.Rack->LoadRackConfig(ReadSection(saved)), 1);
    // Saving the copy must give the same bytes, which covers ids, wires, captions and states at
    // once.
    EXPECT_EQ(SectionBytes(*copy.Rack), saved);
    // Tracks point at card ids: the same ids name the same cards.
    EXPECT_EQ(copy.Rack->GetCardById(3)->EffectName, "Test Instrument");
    EXPECT_EQ(copy.Rack->GetOutputName(3), "3-Lead");
    auto* big = dynamic_cast<BigStateEffect*>(copy.Rack->GetCardById(2));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->Blob, BigStateEffect().Blob);
    EXPECT_FLOAT_EQ(copy.Rack->GetCardById(4)->GetParameter(cards_test::kEffectGain), 0.5f);
    // The MIDI wire from Big, checked apart from the audio wire between the same two cards.
    EXPECT_TRUE(copy.Rack->GetCardById(4)->HasInputConnectionFrom(copy.Rack->GetCardById(2), 0, 2, true));
    EXPECT_EQ(copy.Rack->Master->PortNumber, 1);
}

TEST(RackConfig, OlderRecordsReadByTheirVersion)
{
    // Together with the next record the versions are none, "1.62" and "1.65", on both sides of the
    // step at "1.63" and all below "1.66".
    Bytes b = OldRack(3);
    OldRecord(b, "1.65", 7, kEffectName, {}, {}, {});
    const TSynthConfig config = ReadSection(b.Data);
    ASSERT_EQ(config.size(), 3u);
    EXPECT_EQ(config[0].Version, rack::MakeVersion("1.52"));
    EXPECT_EQ(config[0].EditorLeft, rack::kNoEditorPosition);
    EXPECT_EQ(config[1].EditorTop, rack::kNoEditorPosition);
    // 111 * 7 and 222 * 7, so the position was read from the record of card 7.
    EXPECT_EQ(config[2].EditorLeft, 777);
    EXPECT_EQ(config[2].EditorTop, 1554);
    EXPECT_EQ(config[0].LegacyValues, (std::vector<int32_t>{0, 0, 0, 0, 2}));
    EXPECT_EQ(config[1].AudioInputs.size(), 1u);
    EXPECT_TRUE(config[2].MidiInputs.empty());
}

TEST(RackConfig, OldRackAsksOnceBeforeAnyCardAndGetsAMaster)
{
    Bytes b = OldRack(4);
    OldRecord(b, "1.70", 7, kEffectName, {}, {}, {});
    OldRecord(b, "1.70", 8, "C:\\Plugins\\NOWHERE.DLL", {}, {}, {});
    const TSynthConfig config = ReadSection(b.Data);

    tlv_test::ScriptedUserInterface ui;
    // A single answer is scripted for four old records, so a second question would not be covered.
    ui.ExpectMessage("Converting Old CC's", mrCancel);
    ui.ExpectMessage("could not find plugin file \"NOWHERE.DLL\"", mrOk, mtError);
    NamedRack rack;
    rack.Places.clear();
    // Starts above any real count: if the factory is never called it stays 99, and the check for 1
    // fails.
    size_t promptsAtFirstCard = 99;
    rack.Rack->StoredCardFactory = [&](const std::string& Name) {
        // Keeps the lowest number of prompts seen at a factory call. A result of 1 means that the
        // controller question had come before the first card was made, and the message on the
        // missing file had not.
        promptsAtFirstCard = std::min(promptsAtFirstCard, ui.Prompts().size());
        return TestCardFactory(Name);
    };
    EXPECT_EQ(rack.Rack->LoadRackConfig(config), 1);
    EXPECT_EQ(promptsAtFirstCard, 1u);
    EXPECT_TRUE(ui.AllAnswered());

    TDSPPLuginX* old = rack.Rack->GetCardById(5);
    ASSERT_NE(old, nullptr);
    // Stored position 4 is the card's parameter 10, at the end of its integer range.
    EXPECT_FLOAT_EQ(old->GetParameter(cards_test::kEffectGain), 2.0f);
    EXPECT_EQ(old->EditorLeft, rack::kNoEditorPosition);
    EXPECT_EQ(rack.Rack->GetCardById(7)->EditorTop, 1554);
    EXPECT_TRUE(rack.Rack->GetCardById(6)->HasInputConnectionFrom(old, 0, 5, false));
    // The card not found stays as a stand-in that keeps its record.
    ASSERT_NE(rack.Rack->GetCardRecordById(8), nullptr);
    EXPECT_TRUE(rack.Rack->GetCardRecordById(8)->Missing);
    EXPECT_EQ(rack.Rack->GetCardRecordById(8)->LibraryName, "C:\\Plugins\\NOWHERE.DLL");
    ASSERT_NE(rack.Rack->Master, nullptr);
    // No record in this file is a master, so the loader adds one, and the last recorded place is
    // the one it gets.
    EXPECT_EQ(rack.Places.back().Top, 250);
    EXPECT_EQ(rack.Places.back().Left, 350);
}

TEST(RackConfig, LegacyValuesFollowTheCardAndTheVersion)
{
    // The integer range runs from -100 to 100 and the real one from 0 to 1000, so a value shows
    // which was used: 0 lies halfway in the first, (0 + 100) / 200 = 0.5, and 250 a quarter into
    // the second.
    TParamInfo info;
    info.IntMin = -100;
    info.IntMax = 100;
    info.Min = 0;
    info.Max = 1000;
    info.LegacyConversion = 2;
    // A design card takes the integer range whatever the unit.
    EXPECT_FLOAT_EQ(rack::LegacyParameterValue(info, 0, true, false, false), 0.5f);
    // The unit kind: (v - real minimum) / real range.
    EXPECT_FLOAT_EQ(rack::LegacyParameterValue(info, 250, false, false, false), 0.25f);
    // The 1.52 scaling only for a card that asks for it in a "1.52" rack.
    EXPECT_FLOAT_EQ(rack::LegacyParameterValue(info, 250, false, true, false), 0.25f);
    info.IntMin = 0;
    info.IntMax = 100000000;
    // With both flags set, 32767 must come out as the full value 1.0, even though the integer
    // range reaches 100000000.
    EXPECT_FLOAT_EQ(rack::LegacyParameterValue(info, 32767, false, true, true), 1.0f);

    // With 11 parameters position 3 keeps its index, position 4 goes to the last one, 10, and
    // position 5 has none. The flag in the last check takes away the place of position 4 too.
    EXPECT_EQ(rack::LegacyParameterIndex(3, false, 11), 3);
    EXPECT_EQ(rack::LegacyParameterIndex(4, false, 11), 10);
    EXPECT_EQ(rack::LegacyParameterIndex(5, false, 11), -1);
    EXPECT_EQ(rack::LegacyParameterIndex(4, true, 11), -1);
}

TEST(RackConfig, ProjectSectionRefusesADamagedSectionAndKeepsTheRack)
{
    tlv_test::ScriptedUserInterface ui;
    RichRack rack;
    const std::vector<uint8_t> saved = SectionBytes(*rack.Rack);
    // Half a section ends in the middle of its data, so the reader runs out of bytes.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + std::ptrdiff_t(saved.size() / 2));
    TMemoryStream s(cut);
    EXPECT_THROW(rack.Rack->ReadRackSection(s), EReadError);
    // The rack is unchanged, so the section has to be read in full before any card is removed.
    EXPECT_EQ(SectionBytes(*rack.Rack), saved);

    TMemoryStream project;
    // The numbers 77 and 99 enclose the section. Reading starts at offset 4, behind the first, and
    // must stop exactly in front of the second.
    WriteInt32(project, 77);
    rack.Rack->WriteRackSection(project);
    WriteInt32(project, 99);
    project.SetPosition(4);
    NamedRack other;
    other.Rack->ReadRackSection(project);
    EXPECT_EQ(ReadInt32(project), 99);
    EXPECT_EQ(SectionBytes(*other.Rack), saved);
}

// The effect folders of the search paths for one test.
class EffectFolders {
public:
    // Replaces the folder list and keeps a copy for the destructor. When no global paths exist yet
    // they are created here.
    explicit EffectFolders(std::vector<std::string> Folders) : had_(GlobalPaths() != nullptr)
    {
        if (!had_) CreateGlobalPaths();
        std::vector<std::string>& list = *GlobalPaths()->GetList(6);
        saved_ = list;
        list = std::move(Folders);
    }
    ~EffectFolders()
    {
        *GlobalPaths()->GetList(6) = saved_;
        if (!had_) FreeGlobalPaths();
    }

private:
    // Remembers whether the paths were there before, so that the destructor frees only what this
    // object created.
    bool had_;
    std::vector<std::string> saved_;
};

TEST(RackConfig, MissingCardIsFoundInTheSearchPathsInAnyCase)
{
    tlv_test::TempDir dir;
    // The first folder does not exist, so the search must go on past it to the second.
    EffectFolders folders({dir.Path() + "/nothing", dir.Path()});
    // The record names the file in capitals, so on a file system that respects case only a search
    // that ignores it finds this one.
    tlv_test::WriteFileText(dir.File("myfx.dll"), "");

    Bytes b;
    b.I16(1);
    OldRecord(b, "3.01", 4, "C:\\Old Plugins\\MYFX.DLL", {}, {}, {});
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("the card loaded \"" + dir.File("myfx.dll") + "\" instead", mrOk);
    NamedRack rack;
    std::vector<std::string> tried;
    // Only a file that exists makes a card.
    rack.Rack->StoredCardFactory = [&](const std::string& Name) -> rack::CardFactory {
        tried.push_back(Name);
        // Neither the bare name nor the stored path with its backslashes makes a card, which
        // forces the loader to search the folders.
        return Name.find('/') != std::string::npos && std::filesystem::exists(Name) ? MakeEffect : nullptr;
    };
    rack.Rack->LoadRackConfig(ReadSection(b.Data));

    ASSERT_NE(rack.Rack->GetCardRecordById(4), nullptr);
    // The record takes over the path that was found, so the next save stores the new place.
    EXPECT_EQ(rack.Rack->GetCardRecordById(4)->LibraryName, dir.File("myfx.dll"));
    ASSERT_FALSE(tried.empty());
    // The stored folder is dropped for the first try, and the search ends with the file that
    // exists.
    EXPECT_EQ(tried.front(), "MYFX.DLL");
    EXPECT_EQ(tried.back(), dir.File("myfx.dll"));
}

// A project reopened from a folder that holds a plug-in file of the same name loads the file
// it stored; only when that is gone does the name find another, and the card says which.
TEST(RackConfig, TheStoredPluginFileComesBeforeAFileOfTheSameName)
{
    tlv_test::TempDir dir;
    fnd::ForceFolders(dir.File("stored/"));
    fnd::ForceFolders(dir.File("project/"));
    // Only the project folder is searched, so the stored file can be reached by its full path
    // alone.
    EffectFolders folders({dir.File("project")});
    const std::string stored = dir.File("stored/fx.so"), other = dir.File("project/fx.so");
    tlv_test::WriteFileText(stored, "");
    tlv_test::WriteFileText(other, "");
    Bytes b;
    b.I16(1);
    OldRecord(b, "3.01", 4, stored, {}, {}, {});
    // Loads the same record into a new rack and returns the library name it ended up with and the
    // names tried on the way. A card that is not there gives an empty name.
    const auto load = [&](tlv_test::ScriptedUserInterface& ui) {
        NamedRack rack;
        std::vector<std::string> tried;
        rack.Rack->StoredCardFactory = [&](const std::string& Name) -> rack::CardFactory {
            tried.push_back(Name);
            return std::filesystem::exists(Name) ? MakeEffect : nullptr;
        };
        rack.Rack->LoadRackConfig(ReadSection(b.Data));
        const TRizudUdivRecord* r = rack.Rack->GetCardRecordById(4);
        return std::pair{r ? r->LibraryName : std::string(), tried};
    };
    {
        tlv_test::ScriptedUserInterface ui;
        const auto [loaded, tried] = load(ui);
        EXPECT_EQ(loaded, stored);
        // One try only: the stored path is taken before any search begins.
        EXPECT_EQ(tried, std::vector<std::string>{stored});
        EXPECT_TRUE(ui.Prompts().empty());
    }
    // With the stored file gone the same record must lead to the other file, and the user is told
    // of it.
    std::filesystem::remove(stored);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("the card loaded \"" + other + "\" instead", mrOk);
        EXPECT_EQ(load(ui).first, other);
    }
}

TEST(RackConfig, ADamagedCardStateLeavesThatCardAtItsDefaults)
{
    tlv_test::ScriptedUserInterface ui;
    RichRack rack;
    TSynthConfig config = rack.Rack->BuildRackConfig();
    // The state's own block claims more than it holds.
    BigStateEffect fresh;
    auto state = std::make_unique<TMemoryStream>();
    // The call names the base class, so only the plain effect's settings are written, without the
    // block that BigStateEffect adds. The length that follows promises 0x7fffffff bytes and none
    // come.
    fresh.cards_test::TestEffect::WriteSettings(*state);
    WriteInt32(*state, 0x7fffffff);
    // Index 2 is Big, so a card with a good state still comes after the damaged one.
    config[2].State = std::move(state);

    NamedRack copy;
    // One bad state does not fail the load: all four cards exist, and card 4 has its own gain.
    EXPECT_EQ(copy.Rack->LoadRackConfig(config), 1);
    EXPECT_EQ(copy.Rack->Cards.Count(), 4);
    EXPECT_FLOAT_EQ(copy.Rack->GetCardById(4)->GetParameter(cards_test::kEffectGain), 0.5f);
    // The flag has to be cleared on this path too, or the rack would go on as if a load were still
    // running.
    EXPECT_FALSE(copy.Rack->LoadingRack);
}

TEST(RackConfig, MapAsItWasDrivesTheParametersWithTheControllersTheOldCardHeld)
{
    struct Case {
        TModalResult Answer;
        bool Mapped;
    };
    // Yes maps the old controllers, Cancel leaves them out; the same record is loaded both times.
    for (const Case c : {Case{mrYes, true}, Case{mrCancel, false}}) {
        NamedRack rack;
        TDSPPLuginX* card = LoadOldCard(rack, "1.70", kOldMappedName, {}, c.Answer);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(DrivesGain(*card, cards::kKindCC, 20), c.Mapped) << c.Answer;
        EXPECT_EQ(DrivesGain(*card, cards::kKindRPN, 300), c.Mapped) << c.Answer;
        // Number 300 was held as an RPN, so it must not turn up as an NRPN whatever the answer.
        EXPECT_FALSE(DrivesGain(*card, cards::kKindNRPN, 300));
        // The kept numbers are dropped after either answer.
        EXPECT_TRUE(card->OldControllers.empty());
    }
}

// With the old-controllers window installed the loader takes its choice and shows no box.
TEST(RackConfig, TheOldControllerChoiceComesFromTheInstalledWindow)
{
    // The hooks are global, so they are put back when the test ends. That also removes the
    // function set below, which refers to variables of the loop.
    tlv_test::RestoreHooks<cards::CardHooks> restore(cards::Hooks());
    for (const int32_t choice : {cards::kOldMapAsItWas, cards::kOldTakeNoAction}) {
        SCOPED_TRACE(choice);
        int asked = 0;
        cards::Hooks().AskOldControllers = [&] {
            ++asked;
            return choice;
        };
        Bytes b;
        b.I16(1);
        OldRecord(b, "1.70", 4, kOldMappedName, {}, {}, {});
        tlv_test::ScriptedUserInterface ui;
        NamedRack rack;
        rack.Rack->StoredCardFactory = OldCardFactory;
        rack.Rack->LoadRackConfig(ReadSection(b.Data));
        EXPECT_TRUE(ui.Prompts().empty());
        // The window takes the place of the message box and is opened once for the load.
        EXPECT_EQ(asked, 1);
        TDSPPLuginX* card = rack.Rack->GetCardById(4);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(DrivesGain(*card, cards::kKindCC, 20), choice == cards::kOldMapAsItWas);
    }
}

TEST(RackConfig, KeptControllerNumbersOutsideTheirRangeAreLeftOut)
{
    cards_test::TestEffect card;
    card.Initialize();
    card.OldControllers.resize(size_t(card.ParameterCount));
    // In the order CC, RPN, NRPN: 200 is above the highest controller, 127; -1 means none; and
    // 9000 fits in the 14 bits of an NRPN, which end at 16383.
    card.OldControllers[size_t(cards_test::kEffectGain)] = {200, -1, 9000};
    EXPECT_TRUE(card.LoadOldControllerData());
    EXPECT_FALSE(DrivesGain(card, cards::kKindCC, 200));
    EXPECT_TRUE(DrivesGain(card, cards::kKindNRPN, 9000));
    // The first call used up the kept numbers, so a second one has nothing to do.
    EXPECT_FALSE(card.LoadOldControllerData());
}

TEST(RackConfig, The152ScalingIsForCardsThatAskForIt)
{
    // Stored position 4 is the gain; 1 is a tiny value in the 1.52 scaling's terms.
    NamedRack plain, scaled;
    // Without the scaling a stored 1 gives a gain of 1.0, half of the largest value 2.0. With the
    // scaling the same 1 gives the full 2.0, as the second card shows.
    TDSPPLuginX* a = LoadOldCard(plain, std::string(4, '\0'), kEffectName, {0, 0, 0, 0, 1}, mrCancel);
    TDSPPLuginX* b = LoadOldCard(scaled, std::string(4, '\0'), kScaledName, {0, 0, 0, 0, 1}, mrCancel);
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->GetParameter(cards_test::kEffectGain), 1.0f);
    EXPECT_FLOAT_EQ(b->GetParameter(cards_test::kEffectGain), 2.0f);
    // Outside a "1.52" rack the card's flag changes nothing.
    NamedRack later;
    TDSPPLuginX* c = LoadOldCard(later, "1.62", kScaledName, {0, 0, 0, 0, 1}, mrCancel);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->GetParameter(cards_test::kEffectGain), 1.0f);
}

TEST(RackConfig, SeededDamageIsRefusedOrLoadsAndNeverCrashes)
{
    // Damaged bytes can lead to any number of messages, so this interface answers them all with OK
    // instead of following a script.
    struct OkToAll : tlv_test::ScriptedUserInterface {
        TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrOk; }
    } ui;
    RichRack source;
    const std::vector<uint8_t> good = SectionBytes(*source.Rack);
    NamedRack target;
    tlv_test::FuzzInChild(good, 41, tlv_test::FuzzRounds(300), [&](const std::vector<uint8_t>& bytes) {
        TMemoryStream in(bytes);
        TSynthConfig config;
        try {
            ReadRackConfig(in, config);
        } catch (const EReadError&) {
            // A refused section must leave the config empty, with no half-read cards in it.
            return config.empty();
        }
        target.Rack->LoadRackConfig(config);
        // Connections taken from the file are followed by the next block.
        std::vector<float> block(88);
        // A block is rendered after every accepted load, because a wrong card or port number in a
        // wire may do its harm only when the audio follows it.
        target.Rack->RenderBlock(block.data(), int32_t(block.size()));
        return true;
    });
}

// The controller question of an old rack file waits for the user: the audio thread must not
// wait with it on the rack's lock.
TEST(RackConfig, TheOldControllerQuestionIsAskedWithoutTheRackLock)
{
    struct LockProbe : tlv_test::ScriptedUserInterface {
        bool asked = false, lockFree = false;
        TModalResult MessageDialog(const std::string& Text, TMsgDlgType, TMsgDlgButtons, int32_t) override
        {
            if (Text.find("Converting Old CC's") == std::string::npos) return mrOk;
            asked = true;
            // The lock is tried from another thread, since a try by the thread that may hold it
            // proves nothing. Waiting for the result here means that the test is made while the
            // question is still open.
            lockFree = std::async(std::launch::async, [] {
                           if (!GlobalSection.try_lock()) return false;
                           GlobalSection.unlock();
                           return true;
                       }).get();
            return mrCancel;
        }
    } ui;
    Bytes b;
    // A rack file is the magic text followed by the same section that the other tests read
    // directly.
    b.Raw(std::string(rack::kRackFileMagic)).I16(1);
    OldRecord(b, "1.65", 4, kEffectName, {}, {}, {});
    tlv_test::TempDir dir;
    tlv_test::WriteFileBytes(dir.File("old.dsc"), b.Data);
    // There are two ways to open a file, and neither may hold the lock while the question is
    // shown.
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "open dialog" : "open by name");
        NamedRack rack;
        rack.Rack->StoredCardFactory = OldCardFactory;
        // Reset for each pass, so the second cannot succeed on the results of the first.
        ui.asked = ui.lockFree = false;
        if (dialog) {
            ui.ExpectOpenFile(true, dir.File("old.dsc"));
            EXPECT_TRUE(rack.Rack->OpenRackDialog());
        } else {
            EXPECT_TRUE(rack.Rack->OpenRackFile(dir.File("old.dsc")));
        }
        EXPECT_TRUE(ui.asked);
        EXPECT_TRUE(ui.lockFree);
    }
}

namespace {

TEST(RackConfig, EveryPropertyKindKeepsItsValueThroughItsStoredRecord)
{
    struct Case {
        TDSPPLuginX::Property Property;
        int64_t ValueBytes; // what the record holds between the kind and the reserved bytes
        bool Kept;
    };
    auto make = [](int32_t Kind) {
        TDSPPLuginX::Property p{"Name", "Hint", Kind};
        // The first and the last of the 12 reserved bytes are set, so a field that is cut short or
        // shifted shows up.
        p.Reserved[0] = 7;
        p.Reserved[11] = 9;
        return p;
    };
    std::vector<Case> cases;
    // Every property starts from a new make call, so no value of one kind is carried into the
    // next.
    TDSPPLuginX::Property p = make(rack::kBooleanProperty);
    p.Boolean = true;
    cases.push_back({p, 1, true});
    p = make(rack::kIntegerProperty);
    p.Value = -70000;
    cases.push_back({p, 4, true});
    p = make(rack::kRealProperty);
    p.Real = -2.625e-3;
    cases.push_back({p, 8, true});
    p = make(rack::kTextProperty);
    p.Text = "Hall";
    cases.push_back({p, 2 + 1 + 4, true});
    p = make(7);
    p.Value = 21; // NRPN
    cases.push_back({p, 4, true});
    p = make(rack::kControllerProperty);
    p.Value = 64;
    cases.push_back({p, 4, true});
    // The stored record has no room for kind 16's choice: it reads back as the first item.
    p = make(rack::kItemProperty);
    p.Value = 3;
    cases.push_back({p, 0, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Property.Kind);
        TMemoryStream s;
        rack::WritePropertyRecord(s, rack::StoredProperty(c.Property));
        const int64_t texts = 2 * (2 + 1 + 4), kind = 2, reserved = 12, extra = 4;
        // The size is checked part by part. An integer property takes 14 bytes for its two texts,
        // 2 for the kind, 4 for the value, 12 reserved and 4 more, 36 in all.
        EXPECT_EQ(s.Size(), texts + kind + c.ValueBytes + reserved + extra);
        s.SetPosition(0);
        rack::PropertyEntry read;
        rack::ReadPropertyRecord(s, read);
        EXPECT_EQ(s.Remaining(), 0);
        const TDSPPLuginX::Property back = rack::CardProperty(read);
        if (c.Kept) {
            // Compares the whole property, so name, hint, kind and reserved bytes must survive
            // along with the value.
            EXPECT_EQ(back, c.Property);
        } else {
            EXPECT_EQ(back.Value, 0);
            EXPECT_EQ(back.Reserved, c.Property.Reserved);
        }
        // Cut anywhere, the record is refused as damaged, never read past its end.
        const std::vector<uint8_t> whole = s.Bytes();
        // Tries every length from 0 to one byte short of the record; for the integer property that
        // makes 36 cuts, and each must throw.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            TMemoryStream damaged(std::vector<uint8_t>(whole.begin(), whole.begin() + int64_t(cut)));
            rack::PropertyEntry e;
            EXPECT_THROW(rack::ReadPropertyRecord(damaged, e), EReadError) << "cut at " << cut;
        }
    }
}

} // namespace
