// Sub-presets: storing, recalling, files, the card chunk and damaged input.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/application.h"
#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "plugins/dsp_plugin_x.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;
constexpr int32_t kOwn = cards::kFirstOwnParameter;

class GroupCard : public TDSPPLuginX {
public:
    GroupCard()
    {
        EffectName = "Group Card";
        SetUniqueId('t', 'S', 'u', 'b');
        SetParameterCount(kOwn + 5);
    }
    void DeclareParameters() override
    {
        TDSPPLuginX::DeclareParameters();
        if (ParamInfos->Declared) return;
        for (int32_t i = 0; i < 5; ++i)
            InitParamInfo(2, ParamInfos->Items[size_t(kOwn + i)], "P" + std::to_string(i), 1, 0, 0, 100, "");
    }
    // Adds a group over the first n own parameters.
    void Group(int32_t Key, const std::string& Name, int32_t n)
    {
        AddSubPresetGroup(Key, Name);
        for (int32_t i = 0; i < n; ++i)
            AddSubPresetParameter(Key, int16_t(kOwn + i));
    }
    void Set(std::initializer_list<float> values)
    {
        int32_t i = kOwn;
        for (float v : values)
            SetParameterNormalized(i++, v);
    }
    float Value(int32_t i) const { return GetParameterNormalized(kOwn + i); }
};

class SubPresets : public testing::Test {
protected:
    void SetUp() override
    {
        InitPostBack();
        saved = PresetsFolder;
        PresetsFolder = dir.Path() + "/";
        card.Initialize();
    }
    void TearDown() override
    {
        PresetsFolder = saved;
        FinalizePostBack();
    }
    int32_t Store(int32_t key, const std::string& name)
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Name", true, name);
        return card.StoreSubPreset(key);
    }
    std::vector<uint8_t> Spi(int32_t key, int32_t index)
    {
        TMemoryStream s;
        card.WriteSubPreset(s, key, index);
        return s.Bytes();
    }
    tlv_test::TempDir dir;
    std::string saved;
    GroupCard card;
};

TEST_F(SubPresets, StoringTheSameNameReplacesCaseInsensitively)
{
    card.Group(1, "Delay", 2);
    card.Set({0.1f, 0.2f});
    EXPECT_EQ(Store(1, "Pad"), 0);
    card.Set({0.3f, 0.4f});
    EXPECT_EQ(Store(1, "Pad"), 0);
    card.Set({0.5f, 0.6f});
    EXPECT_EQ(Store(1, "pad"), 0);
    const auto& g = *card.FindSubPresetGroup(1);
    ASSERT_EQ(g.PresetCount(), 1);
    EXPECT_FLOAT_EQ(g.Presets[0].Values[1], 0.6f);
    EXPECT_EQ(Store(1, "   "), -1);
    EXPECT_EQ(Store(1, std::string(50, 'x')), 1);
    EXPECT_EQ(g.Presets[1].Name.size(), cards::kSubPresetNameLength);

    card.Set({0, 0});
    card.SelectSubPreset(1, 0);
    EXPECT_FLOAT_EQ(card.Value(0), 0.5f);
    EXPECT_EQ(g.CurrentName, "pad");
}

TEST_F(SubPresets, ShortFileFillsTheRestWithCurrentValues)
{
    card.Group(3, "Small", 3);
    card.Group(5, "Large", 5);
    card.FirstRelatedKey = 3;
    card.Set({0.1f, 0.2f, 0.3f});
    Store(3, "Three");
    const auto bytes = Spi(3, 0);
    card.Set({0.9f, 0.9f, 0.9f, 0.7f, 0.8f});
    TMemoryStream s(bytes);
    const int32_t i = card.ReadSubPreset(s, 5, true, true);
    ASSERT_EQ(i, 0);
    const auto& v = card.FindSubPresetGroup(5)->Presets[0].Values;
    EXPECT_EQ(v, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.7f, 0.8f}));
}

TEST_F(SubPresets, ForeignFilesAreRefused)
{
    card.Group(1, "sequencer1", 2);
    card.Group(2, "sequencer2", 2);
    card.Group(9, "Delay", 2);
    card.Set({0.1f, 0.2f});
    Store(1, "Seq");
    TMemoryStream bank;
    card.WriteSubPresetGroup(bank, 1);
    {
        TMemoryStream s(bank.Bytes());
        card.ReadSubPresetGroup(s, 2, false, true);
        EXPECT_EQ(card.FindSubPresetGroup(2)->PresetCount(), 1);
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("not for this sub-preset group", mrOk);
        TMemoryStream s(bank.Bytes());
        card.ReadSubPresetGroup(s, 9, false, true);
        EXPECT_EQ(card.FindSubPresetGroup(9)->PresetCount(), 0);
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("That sub-preset file is not for this sub-preset group.", mrOk);
        TMemoryStream s(Spi(1, 0));
        EXPECT_EQ(card.ReadSubPreset(s, 9, true, true), -1);
    }
}

TEST_F(SubPresets, PickingAFileAppliesWithoutKeepingNewOnes)
{
    card.Group(1, "Delay", 2);
    card.Set({0.1f, 0.2f});
    Store(1, "Known");
    const std::string folder = card.GetSubPresetFolder("Delay");
    EXPECT_EQ(folder, dir.Path() + "/SubPresets/Delay/");
    card.FindSubPresetGroup(1)->Presets[0].Values = {0.5f, 0.6f};
    tlv_test::WriteFileBytes(folder + "Known.spi", Spi(1, 0));
    card.FindSubPresetGroup(1)->Presets[0].Name = "Other";
    tlv_test::WriteFileBytes(folder + "Fresh.spi", Spi(1, 0));
    card.FindSubPresetGroup(1)->Presets[0] = {"Known", {0.1f, 0.2f}};
    fs::create_directories(folder + "empty");

    TMenuItemModel menu;
    card.BuildSubPresetMenu(1, menu);
    const TMenuItemModel* pick = nullptr;
    for (const auto& i : menu.Items)
        if (i->Caption == "Pick Sub-Preset") pick = i.get();
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->Items.size(), 2u); // the empty sub-folder is left out
    EXPECT_EQ(pick->Items[0]->Caption, "Fresh");
    pick->Items[0]->OnClick(*pick->Items[0]);
    EXPECT_EQ(card.FindSubPresetGroup(1)->PresetCount(), 1);
    EXPECT_FLOAT_EQ(card.Value(0), 0.5f);
    pick->Items[1]->OnClick(*pick->Items[1]);
    ASSERT_EQ(card.FindSubPresetGroup(1)->PresetCount(), 1);
    EXPECT_FLOAT_EQ(card.FindSubPresetGroup(1)->Presets[0].Values[0], 0.5f);
    EXPECT_EQ(cards::SubPresetFolderName("Seq64 A"), cards::SubPresetFolderName("Seq64 B"));
}

TEST_F(SubPresets, ChunkRoundTripIsByteExactAndOptional)
{
    card.Group(1, "Delay", 2);
    card.Group(2, "Chorus", 3);
    card.Set({0.1f, 0.2f, 0.3f});
    Store(1, "A");
    Store(2, "B");
    Store(2, "C");
    TMemoryStream first;
    card.WriteSubPresetChunk(first);
    card.ClearAllSubPresets();
    TMemoryStream in(first.Bytes());
    card.ReadSubPresetChunk(in, true);
    TMemoryStream second;
    card.WriteSubPresetChunk(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());

    // A whole-card chunk carries them; one without leaves them alone.
    TMemoryStream state;
    card.WriteChunk(state, false);
    card.ClearAllSubPresets();
    state.SetPosition(0);
    EXPECT_GT(card.ReadChunk(state, state.Size(), false), 0);
    EXPECT_EQ(card.FindSubPresetGroup(2)->PresetCount(), 2);
    TMemoryStream bare;
    card.TDSPBasePlugin::WriteChunk(bare, false);
    bare.SetPosition(0);
    EXPECT_GT(card.ReadChunk(bare, bare.Size(), false), 0);
    EXPECT_EQ(card.FindSubPresetGroup(2)->PresetCount(), 2);
}

TEST_F(SubPresets, DamagedChunksChangeNothing)
{
    card.Group(1, "Delay", 2);
    card.Set({0.1f, 0.2f});
    Store(1, "A");
    TMemoryStream good;
    card.WriteSubPresetChunk(good);
    const auto bytes = good.Bytes();
    auto huge = bytes;
    huge[8] = 0xff; // group count
    huge[9] = 0x7f;
    auto hugeValues = bytes;
    hugeValues[hugeValues.size() - 4 * 2 - 1] = 0x7f; // value count's top byte
    std::vector<std::vector<uint8_t>> damaged = {huge, hugeValues};
    for (size_t n = 0; n < bytes.size(); n += 3)
        damaged.emplace_back(bytes.begin(), bytes.begin() + ptrdiff_t(n));
    for (const auto& d : damaged) {
        TMemoryStream s(d);
        card.ReadSubPresetChunk(s, true);
        ASSERT_EQ(card.FindSubPresetGroup(1)->PresetCount(), 1);
        EXPECT_EQ(s.Position(), 0);
    }
}

TEST_F(SubPresets, ClipboardOfAnotherVersionOrSizeIsIgnored)
{
    card.Group(1, "Delay", 2);
    EXPECT_FALSE(card.CanPasteSubPreset(1));
    card.Set({0.1f, 0.2f});
    card.CopySubPreset(1);
    EXPECT_TRUE(card.CanPasteSubPreset(1));
    const std::string file = card.GetSubPresetFolder("Delay") + "copydata.dtx";
    const auto good = tlv_test::ReadFileBytes(file);
    card.Set({0.5f, 0.5f});
    auto wrongVersion = good;
    wrongVersion[0] = 27;
    auto wrongCount = good;
    wrongCount[4] = 3;
    auto shortFile = good;
    shortFile.resize(good.size() - 2);
    for (const auto& bytes : {wrongVersion, wrongCount, shortFile}) {
        tlv_test::WriteFileBytes(file, bytes);
        card.PasteSubPreset(1);
        EXPECT_FLOAT_EQ(card.Value(0), 0.5f);
    }
    tlv_test::WriteFileBytes(file, good);
    card.PasteSubPreset(1);
    EXPECT_FLOAT_EQ(card.Value(1), 0.2f);
}

} // namespace
