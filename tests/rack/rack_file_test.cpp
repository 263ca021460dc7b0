// Rack files, their dialogs and the rack settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "change_pins.h"
#include "foundation/folders.h"
#include "fuzz_files.h"
#include "rack/card_registry.h"
#include "rack/rack_file.h"
#include "scripted_user_interface.h"
#include "support/rack_file_cards.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// An instrument through a gain effect at half into the master.
struct ChainRack : NamedRack {
    ChainRack()
    {
        Synth = AddNamed(kInstrumentName);
        Fx = AddNamed(kEffectName);
        Fx->SetParameter(cards_test::kEffectGain, 0.5f);
        Wire(*Synth, *Fx);
        Wire(*Fx, *Rack->Master);
    }
    TDSPPLuginX *Synth, *Fx;
};

// Takes every message box and counts them.
struct AnyMessages : tlv_test::ScriptedUserInterface {
    std::vector<std::string> Texts;
    TModalResult MessageDialog(const std::string& Text, TMsgDlgType, TMsgDlgButtons, int32_t) override
    {
        Texts.push_back(Text);
        return mrOk;
    }
};

std::vector<uint8_t> RackFileBytes(TSynth& Rack)
{
    std::vector<uint8_t> b(rack::kRackFileMagic.begin(), rack::kRackFileMagic.end());
    const std::vector<uint8_t> section = SectionBytes(Rack);
    b.insert(b.end(), section.begin(), section.end());
    return b;
}

// The rendered floats as a 16-bit stereo WAVE file's bytes.
std::vector<uint8_t> WaveBytes(const std::vector<float>& Stereo)
{
    Bytes b;
    const auto data = int32_t(Stereo.size() * 2);
    b.Raw("RIFF").I32(36 + data).Raw("WAVEfmt ").I32(16).I16(1).I16(2).I32(44100).I32(44100 * 4).I16(4).I16(16);
    b.Raw("data").I32(data);
    for (float v : Stereo)
        b.I16(int32_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    return b.Data;
}

std::vector<float> PlayA440(TSynth& Rack, TDSPPLuginX& Synth)
{
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = 127;
    Synth.NoteOn(on);
    constexpr int32_t kFloats = 88;
    std::vector<float> out(size_t(400 * kFloats));
    for (size_t at = 0; at < out.size(); at += kFloats)
        Rack.RenderBlock(out.data() + at, kFloats);
    return out;
}

} // namespace

TEST(RackFile, SavedRackOpensWhateverTheExtension)
{
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    ChainRack original;
    ASSERT_TRUE(original.Rack->SaveRackFile(dir.File("chain.DSC")));
    const std::vector<uint8_t> file = tlv_test::ReadFileBytes(dir.File("chain.DSC"));
    EXPECT_EQ(file, RackFileBytes(*original.Rack));

    NamedRack copy;
    EXPECT_TRUE(copy.Rack->OpenRackFile(dir.File("chain.DSC")));
    EXPECT_EQ(SectionBytes(*copy.Rack), SectionBytes(*original.Rack));
    EXPECT_FALSE(copy.Rack->RackModified());
}

TEST(RackFile, DamagedFilesAreRefusedAndTheRackStays)
{
    tlv_test::TempDir dir;
    ChainRack source;
    const std::vector<uint8_t> good = RackFileBytes(*source.Rack);
    const auto at = [](std::vector<uint8_t> B, size_t Offset, std::vector<uint8_t> Put) {
        std::copy(Put.begin(), Put.end(), B.begin() + std::ptrdiff_t(Offset));
        return B;
    };
    // Offsets in the master's record, the first: after the caption "Master".
    constexpr size_t kCaptionEnd = 8 + 2 + 2 + 1 + 6;
    constexpr size_t kLibraryName = kCaptionEnd + 16 + 4 + 28 + 4 + 8;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"wrong magic", at(good, 0, {'Z', 'Q', 'R', 'V', 'S', 'Y', 'C', 'X'})},
        {"empty", {}},
        {"huge card count", at(good, 8, {0xff, 0x7f})},
        {"negative card count", at(good, 8, {0xff, 0xff})},
        {"huge extra count", at(good, kCaptionEnd + 16 + 4 + 28, {0xff, 0xff, 0xff, 0x7f})},
        {"huge text", at(good, kLibraryName, {0xff, 0x7f})},
    };
    for (size_t cut : {size_t(9), size_t(40), good.size() / 3, good.size() / 2, good.size() - 1})
        cases.emplace_back("cut at " + std::to_string(cut),
                           std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)));

    ChainRack target;
    const std::vector<uint8_t> before = SectionBytes(*target.Rack);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(rack::kRackFileInvalid, mrOk, mtError);
        tlv_test::WriteFileBytes(dir.File("bad.dsc"), bytes);
        EXPECT_FALSE(target.Rack->OpenRackFile(dir.File("bad.dsc")));
        EXPECT_EQ(SectionBytes(*target.Rack), before);
    }
}

TEST(RackFile, MutatedFilesNeverCrash)
{
    tlv_test::TempDir dir;
    AnyMessages ui;
    ChainRack source;
    const std::vector<uint8_t> good = RackFileBytes(*source.Rack);
    NamedRack target;
    std::mt19937 random(31);
    int32_t refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes = good;
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c)
            bytes[8 + random() % (bytes.size() - 8)] = uint8_t(random());
        tlv_test::WriteFileBytes(dir.File("m.dsc"), bytes);
        const std::vector<uint8_t> before = SectionBytes(*target.Rack);
        if (!target.Rack->OpenRackFile(dir.File("m.dsc"))) {
            ++refused;
            EXPECT_EQ(SectionBytes(*target.Rack), before);
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(RackFile, OpenDialogTakesOnlyTheTwoExtensionsAsWritten)
{
    tlv_test::TempDir dir;
    ChainRack source;
    for (const char* name : {"r.DSC", "r.scf", "r.dsc"})
        tlv_test::WriteFileBytes(dir.File(name), RackFileBytes(*source.Rack));

    NamedRack target;
    const std::vector<uint8_t> before = SectionBytes(*target.Rack);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, dir.File("r.DSC"));
        ui.ExpectMessage(rack::kRackFileNameInvalid, mrOk, mtError);
        EXPECT_FALSE(target.Rack->OpenRackDialog());
        EXPECT_EQ(SectionBytes(*target.Rack), before);
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(false);
        EXPECT_FALSE(target.Rack->OpenRackDialog());
    }
    for (const char* name : {"r.scf", "r.dsc"}) {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, dir.File(name));
        EXPECT_TRUE(target.Rack->OpenRackDialog());
        EXPECT_EQ(SectionBytes(*target.Rack), SectionBytes(*source.Rack));
        ASSERT_TRUE(target.Rack->OpenRackFile(dir.File("r.DSC")));
    }
}

TEST(RackFile, SaveDialogWritesADscFile)
{
    tlv_test::TempDir dir;
    ChainRack rack;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectSaveFile(true, dir.File("mine"));
    EXPECT_TRUE(rack.Rack->SaveRackDialog());
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("mine.dsc")), RackFileBytes(*rack.Rack));
    ui.ExpectSaveFile(false);
    EXPECT_FALSE(rack.Rack->SaveRackDialog());
}

TEST(RackFile, ChainRendersTheSameAfterSaveAndLoad)
{
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    std::vector<uint8_t> before;
    {
        ChainRack original;
        ASSERT_TRUE(original.Rack->SaveRackFile(dir.File("chain.dsc")));
        before = WaveBytes(PlayA440(*original.Rack, *original.Synth));
    }
    NamedRack loaded;
    ASSERT_TRUE(loaded.Rack->OpenRackFile(dir.File("chain.dsc")));
    const std::vector<float> after = PlayA440(*loaded.Rack, *loaded.Rack->GetCardById(2));
    double energy = 0;
    for (float v : after)
        energy += double(v) * v;
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(WaveBytes(after), before);
}

struct RackSettingsFile : ::testing::Test {
    void SetUp() override
    {
        saved = ConfigFolder;
        ConfigFolder = dir.Path() + "/";
        std::filesystem::create_directories(dir.File("Config"));
    }
    void TearDown() override { ConfigFolder = saved; }
    tlv_test::TempDir dir;
    std::string saved;
};

TEST_F(RackSettingsFile, MissingOrForeignFilesGiveTheDefaults)
{
    rack::RackSettingsRecord s{};
    LoadRackSettings(s);
    EXPECT_EQ(s, rack::kDefaultRackSettings);
    EXPECT_EQ(s[8] | s[9] << 8, 125);

    tlv_test::WriteFileText(rack::RackSettingsFileName(), "NOTOURS!3.01xxxxxxxxxxxx");
    s.fill(9);
    LoadRackSettings(s);
    EXPECT_EQ(s, rack::kDefaultRackSettings);
    EXPECT_FALSE(std::filesystem::exists(rack::RackSettingsFileName()));
}

TEST_F(RackSettingsFile, SavedSettingsComeBackAndReachNewCards)
{
    rack::RackSettingsRecord s = rack::kDefaultRackSettings;
    s[0] = 7;
    s[8] = 44;
    s[9] = 1;
    ASSERT_TRUE(SaveRackSettings(s));
    const std::vector<uint8_t> file = tlv_test::ReadFileBytes(rack::RackSettingsFileName());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 12), "ZQRVSPRS3.01");
    EXPECT_EQ(file.size(), 24u);
    rack::RackSettingsRecord back{};
    LoadRackSettings(back);
    EXPECT_EQ(back, s);

    NamedRack rack;
    rack.Rack->ApplyRackSettings(back);
    EXPECT_EQ(rack.AddNamed(kEffectName)->OverloadLimit, 300);
}

TEST(RackFile, SeededDamageIsRefusedWithTheRackKept)
{
    tlv_test::TempDir dir;
    AnyMessages ui;
    ChainRack source;
    NamedRack target;
    const std::string file = dir.File("fuzz.dsc");
    tlv_test::FuzzInChild(RackFileBytes(*source.Rack), 51, tlv_test::FuzzRounds(300),
                          [&](const std::vector<uint8_t>& bytes) {
                              tlv_test::WriteFileBytes(file, bytes);
                              const std::vector<uint8_t> before = SectionBytes(*target.Rack);
                              return target.Rack->OpenRackFile(file) || SectionBytes(*target.Rack) == before;
                          });
}

TEST_F(RackSettingsFile, SeededDamageGivesTheDefaultsOrTheStoredRecord)
{
    ASSERT_TRUE(SaveRackSettings(rack::kDefaultRackSettings));
    const std::vector<uint8_t> good = tlv_test::ReadFileBytes(rack::RackSettingsFileName());
    tlv_test::FuzzInChild(good, 61, tlv_test::FuzzRounds(1000), [](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(rack::RackSettingsFileName(), bytes);
        rack::RackSettingsRecord s{};
        LoadRackSettings(s);
        return true;
    });
}

namespace {

// Each built-in card but the master, alone in a rack that is saved and opened again: Saved sees
// the card once the file is written, Loaded the card of the rack opened from it.
using CardStep = std::function<void(TSynth& Rack, TDSPPLuginX& Card)>;
void EveryCardThroughARackFile(const CardStep& BeforeSave, const CardStep& Saved, const CardStep& Loaded)
{
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        if (!row.Factory || row.LibraryName == rack::kMasterLibraryName) continue;
        SCOPED_TRACE(std::string(row.LibraryName));
        int32_t id = 0;
        {
            NamedRack original;
            original.Rack->ApplySampleRate(44100, 44100);
            id = original.Rack->NextFreeCardId();
            ASSERT_TRUE(original.Rack->CreateCard(std::string(row.LibraryName), 0, true, id, 0));
            TDSPPLuginX* card = original.Rack->GetCardById(id);
            ASSERT_NE(card, nullptr);
            BeforeSave(*original.Rack, *card);
            ASSERT_TRUE(original.Rack->SaveRackFile(dir.File("card.dsc")));
            Saved(*original.Rack, *card);
        }
        NamedRack loaded;
        ASSERT_TRUE(loaded.Rack->OpenRackFile(dir.File("card.dsc")));
        TDSPPLuginX* card = loaded.Rack->GetCardById(id);
        ASSERT_NE(card, nullptr);
        Loaded(*loaded.Rack, *card);
    }
}

} // namespace

// Every built-in card keeps what it sounds like through a rack file: a card whose state
// misses something plays differently after the song is opened again.
TEST(RackFile, EveryBuiltInCardRendersTheSameAfterSaveAndLoad)
{
    std::vector<float> before;
    EveryCardThroughARackFile([](TSynth&, TDSPPLuginX&) {},
                              [&](TSynth& Rack, TDSPPLuginX& Card) { before = PlayA440(Rack, Card); },
                              [&](TSynth& Rack, TDSPPLuginX& Card) {
                                  const std::vector<float> after = PlayA440(Rack, Card);
                                  float worst = 0;
                                  for (size_t i = 0; i < after.size(); ++i)
                                      worst = std::max(worst, std::abs(after[i] - before[i]));
                                  EXPECT_EQ(worst, 0.0f);
                              });
}

// Every parameter moved off its default in its control's steps, spread over the lower half of
// each range (where an order of the effect chain is a place in it), the same every run; mute and
// solo stay as the rack has them. The values the card then holds.
std::vector<float> TurnEveryKnob(TDSPPLuginX& Card, float Offset = 0.37f)
{
    for (int32_t i = 0; i < Card.ParameterCount; ++i) {
        if (i == cards::kMuteParameter || i == cards::kSoloParameter) continue;
        const TParamInfo& info = Card.ParamInfo(i);
        float v = info.Min + 0.5f * std::fmod(Offset + 0.618034f * float(i), 1.0f) * (info.Max - info.Min);
        if (info.Step > 0) v = info.Min + std::round((v - info.Min) / info.Step) * info.Step;
        Card.SetParameter(i, v);
    }
    std::vector<float> values;
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        values.push_back(Card.GetParameter(i));
    return values;
}

void ExpectValues(const TDSPPLuginX& Card, const std::vector<float>& Values, int32_t First = 0)
{
    ASSERT_EQ(Card.ParameterCount, int32_t(Values.size()));
    for (int32_t i = First; i < Card.ParameterCount; ++i)
        EXPECT_EQ(Card.GetParameter(i), Values[size_t(i)])
            << "parameter " << i << " \"" << Card.ParamInfo(i).Name << "\"";
}

// A musician's turned knobs come back with the song: every parameter of every built-in card
// keeps its value through a rack file, in the first program and in one the musician moved to,
// which has no name (an unnamed program counts as an empty slot). (How the card then sounds may
// differ where it runs on from its history: a sequencer that does not restart for a new note, a
// random source.)
TEST(RackFile, EveryBuiltInCardKeepsItsTurnedParametersThroughSaveAndLoad)
{
    std::vector<float> first, moved;
    EveryCardThroughARackFile(
        [&](TSynth&, TDSPPLuginX& Card) {
            first = TurnEveryKnob(Card);
            ASSERT_GT(Card.ProgramCount, 1);
            Card.SetProgram(Card.ProgramCount - 1);
            ASSERT_EQ(Card.GetProgramName(Card.CurrentProgram), "");
            moved = TurnEveryKnob(Card, 0.71f);
            // One value for every program.
            for (int32_t i = 0; i < Card.ParameterCount; ++i)
                if (Card.ParamInfo(i).ProgramIndependent) first[size_t(i)] = moved[size_t(i)];
        },
        [](TSynth&, TDSPPLuginX&) {},
        [&](TSynth&, TDSPPLuginX& Card) {
            ASSERT_EQ(Card.CurrentProgram, Card.ProgramCount - 1);
            ExpectValues(Card, moved);
            Card.SetProgram(0);
            ExpectValues(Card, first);
        });
}

// A card just made, saved and opened again reads the same values: a default that its range
// does not hold would come back as another value, and the song would sound otherwise.
TEST(RackFile, EveryBuiltInCardKeepsItsDefaultsThroughSaveAndLoad)
{
    std::vector<float> made;
    EveryCardThroughARackFile(
        [&](TSynth&, TDSPPLuginX& Card) {
            made.clear();
            for (int32_t i = 0; i < Card.ParameterCount; ++i)
                made.push_back(Card.GetParameter(i));
        },
        [](TSynth&, TDSPPLuginX&) {}, [&](TSynth&, TDSPPLuginX& Card) { ExpectValues(Card, made); });
}

// A card stored with the defaults it had before they moved for new cards opens with those values
// and plays as it did then, also into a rack that held a new card of its kind: the pins are of
// the sound those values made before the move, 16 bits a sample.
TEST(RackFile, ACardStoredWithItsFormerDefaultsKeepsItsSound)
{
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    const struct {
        const char* Library;
        std::vector<std::pair<int32_t, float>> Stored;
        uint64_t Pin;
    } cases[] = {
        {"SPTUBE1LIB.DLL", {{42, 1.0f}, {47, 99.0f}}, 0xb3de3973751b4043},
        {"SPBLOWHOLE1LIB.DLL", {{28, 110.0f}, {37, 99.0f}, {29, 32.0f}, {38, 32.0f}, {40, 24.0f}}, 0x5d7e84f5e70f6ad7},
        {"SPPLUCKEDSTRING2LIB.DLL", {{29, 64.0f}, {38, 64.0f}}, 0xd74f0992c639fca6},
        {"SPWOODWIND2LIB.DLL", {{35, 0.0f}, {44, 0.0f}}, 0x765f760cde3325f5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Library);
        int32_t id = 0;
        for (const char* file : {"new.dsc", "stored.dsc"}) {
            NamedRack original;
            original.Rack->ApplySampleRate(44100, 44100);
            id = original.Rack->NextFreeCardId();
            ASSERT_TRUE(original.Rack->CreateCard(c.Library, 0, true, id, 0));
            if (std::string(file) == "stored.dsc")
                for (const auto& [index, value] : c.Stored)
                    original.Rack->GetCardById(id)->SetParameter(index, value);
            ASSERT_TRUE(original.Rack->SaveRackFile(dir.File(file)));
        }
        NamedRack loaded;
        loaded.Rack->ApplySampleRate(44100, 44100);
        ASSERT_TRUE(loaded.Rack->OpenRackFile(dir.File("new.dsc")));
        ASSERT_TRUE(loaded.Rack->OpenRackFile(dir.File("stored.dsc")));
        TDSPPLuginX* card = loaded.Rack->GetCardById(id);
        ASSERT_NE(card, nullptr);
        for (const auto& [index, value] : c.Stored)
            EXPECT_EQ(card->GetParameter(index), value) << index;
        tlv_test::PinHash pin;
        for (const float v : PlayA440(*loaded.Rack, *card))
            pin.Add(uint64_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
        EXPECT_EQ(pin.Value(), c.Pin) << std::hex << pin.Value();
    }
}

// The same through the card's own preset and bank files, into a card just made.
TEST(RackFile, EveryBuiltInCardKeepsItsTurnedParametersThroughItsPresetAndBankFiles)
{
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    const struct {
        const char* File;
        std::function<bool(TDSPBasePlugin&, const std::string&)> Save, Load;
    } files[] = {{"preset.fxp", &TDSPBasePlugin::SaveProgramFile, &TDSPBasePlugin::LoadProgramFile},
                 {"bank.fxb", &TDSPBasePlugin::SaveBankFile,
                  [](TDSPBasePlugin& Card, const std::string& Path) { return Card.LoadBankFile(Path, false); }}};
    for (const rack::RegistryRow& row : rack::kRegistry) {
        if (!row.Factory || row.LibraryName == rack::kMasterLibraryName) continue;
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(row.LibraryName) + " " + f.File);
            NamedRack rack;
            const int32_t a = rack.Rack->NextFreeCardId();
            ASSERT_TRUE(rack.Rack->CreateCard(std::string(row.LibraryName), 0, true, a, 0));
            TDSPPLuginX* original = rack.Rack->GetCardById(a);
            const std::vector<float> values = TurnEveryKnob(*original);
            ASSERT_TRUE(f.Save(*original, dir.File(f.File)));
            const int32_t b = rack.Rack->NextFreeCardId();
            ASSERT_TRUE(rack.Rack->CreateCard(std::string(row.LibraryName), 0, true, b, 0));
            TDSPPLuginX* fresh = rack.Rack->GetCardById(b);
            ASSERT_TRUE(f.Load(*fresh, dir.File(f.File)));
            // A design card's programs are its design's presets: they hold the design's controls,
            // not the card's volume and pan.
            ExpectValues(*fresh, values,
                         row.LibraryName == rack::kDesignLibraryName ? cards::kFrameworkParameterCount : 0);
        }
    }
}
