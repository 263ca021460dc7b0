/*
 * Runs the editor's effect host against effect libraries, preset files and VST plug-ins on disk. A
 * library name is looked up in a table, its factory makes a card, and the host then reads the
 * saved program number and preset that belong to that name. Tests that need to observe the card
 * pass in a gain card with counters, while the others go through the loader by name or path. A
 * refused load has to leave the host with the card it had. The last test sends a selection through
 * an installed plug-in and compares the frames on both sides of its edges.
 */
#include <filesystem>
#include <set>

#include "cards/effects/effect_family.h"
#include "foundation/settings.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_info_cache.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/effect_fixture.h"

// Debian's plug-ins keep a few blocks for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:/usr/lib/vst/\nleak:/usr/lib/lxvst/\n"; }

using namespace tlv_test;

namespace {

// Points the VST info folder and the probe program at this test's own values. Both are set through
// free functions and outlive the object, so the destructor clears them before the next test
// starts.
struct EffectHost : EffectFixture {
    EffectHost()
    {
        cards::SetVstInfoFolder(dir.File("vstinfo"));
        cards::SetVstProbeProgram(TLV_VST_PROBE);
    }
    ~EffectHost() override
    {
        cards::SetVstProbeProgram("");
        cards::SetVstInfoFolder("");
    }
    TAudioFilePlugin plugin{nullptr};
};

TEST_F(EffectHost, EveryLibraryNameSelectsItsRowWithAnyFolderAndCase)
{
    std::set<std::string_view> names;
    for (const wave::EffectLibrary& row : wave::EffectLibraries()) {
        SCOPED_TRACE(std::string(row.Name));
        names.insert(row.Name);
        std::string lower(row.Name);
        // tolower is undefined for negative values, and char may be signed, hence the cast through
        // unsigned char.
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : {std::string(row.Name), "C:\\Program Files\\fx\\" + lower, "/opt/fx/" + lower})
            EXPECT_EQ(wave::FindEffectLibrary(name), &row) << name;
        // Every row makes an effect card.
        ASSERT_TRUE(plugin.LoadEffect(lower));
        EXPECT_EQ(plugin.Card()->GetKind(), cards::kKindEffect);
        // The preset file takes its name from the library name as it was passed, without the
        // extension: "spdelay2lib.dll" gives "spdelay2lib.fxp", in lower case.
        EXPECT_EQ(plugin.PresetFile,
                  wave::EffectPresetFolder() + std::filesystem::path(lower).stem().string() + ".fxp");
    }
    // The set drops duplicates, so a name used by two rows would make this count fall short.
    EXPECT_EQ(names.size(), 38u);
    // The editor's own mapping, not the rack's.
    EXPECT_EQ(wave::FindEffectLibrary("SPDELAY1LIB.DLL")->Factory, &efx::UniversalDelayRizudUdivMain);
    // A match needs the whole file name: neither a name absent from the table nor a listed name
    // with ".bak" after it finds a row.
    EXPECT_EQ(wave::FindEffectLibrary("SPFREEVERB1LIB.DLL"), nullptr);
    EXPECT_EQ(wave::FindEffectLibrary("SPDELAY1LIB.DLL.bak"), nullptr);
}

TEST_F(EffectHost, RememberedProgramAndPresetComeBackWithTheEffect)
{
    ASSERT_TRUE(plugin.LoadCard(MakeGainCard(1, 1), "C:\\fx\\SPDELAY2LIB.DLL"));
    // No preset file exists for this library yet, so loading has nothing to hand to the card.
    EXPECT_EQ(static_cast<GainCard*>(plugin.Card())->PresetReads, 0);
    plugin.Card()->SetProgram(3);
    plugin.SavePresets();
    ASSERT_TRUE(std::filesystem::exists(wave::EffectPresetFolder() + "SPDELAY2LIB.fxp"));

    // A fresh host and card share nothing with the first pair but the disk, so program 3 can only
    // have come from there. The folder is missing from the name this time, which shows that the
    // entry depends on the file name alone.
    TAudioFilePlugin again(nullptr);
    ASSERT_TRUE(again.LoadCard(MakeGainCard(1, 1), "SPDELAY2LIB.DLL"));
    EXPECT_EQ(again.Card()->CurrentProgram, 3);
    EXPECT_EQ(static_cast<GainCard*>(again.Card())->PresetReads, 1);
    // Another effect has its own entry.
    TAudioFilePlugin other(nullptr);
    ASSERT_TRUE(other.LoadCard(MakeGainCard(1, 1), "SPREVERB1LIB.DLL"));
    EXPECT_EQ(other.Card()->CurrentProgram, 0);
    EXPECT_EQ(static_cast<GainCard*>(other.Card())->PresetReads, 0);
}

TEST_F(EffectHost, WithBothOptionsOffNeitherFileIsTouched)
{
    IniWriteBool(wave::kFxOptionsSection, "REMEMBERFXPRESET", false);
    IniWriteBool(wave::kFxOptionsSection, "REMEMBERFXPROGRAM", false);
    ASSERT_TRUE(plugin.LoadEffect("SPDELAY2LIB.DLL"));
    plugin.Card()->SetProgram(2);
    plugin.SavePresets();
    EXPECT_FALSE(std::filesystem::exists(plugin.PresetFile));
    EXPECT_FALSE(std::filesystem::exists(wave::EffectPresetIndexFile()));
    // Files written earlier are not read either.
    IniFileWriteInt(wave::EffectPresetIndexFile(), "files", "SPDELAY2LIB", 5);
    WriteFileBytes(plugin.PresetFile, {1, 2, 3});
    TAudioFilePlugin again(nullptr);
    ASSERT_TRUE(again.LoadCard(MakeGainCard(1, 1), "SPDELAY2LIB.DLL"));
    EXPECT_EQ(again.Card()->CurrentProgram, 0);
    EXPECT_EQ(static_cast<GainCard*>(again.Card())->PresetReads, 0);
}

TEST_F(EffectHost, DamagedPresetFilesAreReportedAndTheEffectStillLoads)
{
    std::filesystem::create_directories(wave::EffectPresetFolder());
    // Both files are in place before the load, so the load has to get past them. One message is
    // scripted, the one about the preset; the damaged index just leaves the card at program 0.
    WriteFileBytes(wave::EffectPresetFolder() + "SPDELAY2LIB.fxp", {'C', 'c', 'n', 'K', 0xff, 0xff, 0xff, 0x7f, 1});
    WriteFileBytes(wave::EffectPresetIndexFile(), {0xff, '[', 'f', 'i', 'l', 'e', 's', 0, '\n', '=', '=', 0xfe});
    ScriptedUserInterface ui;
    ui.ExpectMessage("Could not read the preset", mrOk);
    ASSERT_TRUE(plugin.LoadEffect("SPDELAY2LIB.DLL"));
    EXPECT_EQ(plugin.Card()->CurrentProgram, 0);
}

// Names that make no card: the user learns why and the current card stays.
TEST_F(EffectHost, UnloadableLibrariesAreRefusedAndThePreviousCardStays)
{
    const std::string garbage = dir.File("garbage.so");
    WriteFileBytes(garbage, std::vector<uint8_t>(300, 0x7f));
    const std::string truncated = dir.File("truncated.so");
    {
        std::vector<uint8_t> elf = ReadFileBytes(std::string(TLV_VST_FIXTURES) + "/effect.so");
        // The min keeps resize from growing a smaller fixture and padding it with zeros.
        elf.resize(std::min<size_t>(elf.size(), 200));
        WriteFileBytes(truncated, elf);
    }
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {dir.File("missing.so"), "no such file"},
        {garbage, "not a VST 2 plug-in"},
        {truncated, "not a VST 2 plug-in"},
        {dir.Path(), "no such file"},
        {std::string(TLV_VST_FIXTURES) + "/synth.so", "That plugin is a synth or instrument."},
    };
    ASSERT_TRUE(plugin.LoadEffect("SPREVERB1LIB.DLL"));
    // The address is kept because the same card object must survive; a reloaded card of the same
    // kind would not do.
    TDSPPLuginX* before = plugin.Card();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new script per case ties each message to its own path.
        ScriptedUserInterface ui;
        ui.ExpectMessage(c.message, mrOk);
        EXPECT_FALSE(plugin.LoadEffect(c.path));
        EXPECT_EQ(plugin.Card(), before);
    }
}

TEST_F(EffectHost, DebianVstEffectProcessesASelectionAndAnInstrumentIsRefused)
{
    const char* effect = "/usr/lib/vst/3BandEQ-vst.so";
    const char* instrument = "/usr/lib/vst/Kars-vst.so";
    TLV_NEED(std::filesystem::exists(effect) && std::filesystem::exists(instrument), "dpf-plugins-vst");
    TWaveFile d;
    Open(d, 20000, 2);
    const std::vector<float> before = Frames(d);
    ASSERT_TRUE(wave::LoadEffect(d, effect));
    TAudioFilePlugin& host = *wave::EffectPluginOf(d);
    ASSERT_NE(dynamic_cast<TVSTPluginMaster*>(host.Card()), nullptr);
    // Low band off: the processed selection loses level, the rest is untouched.
    host.Card()->SetParameterNormalized(cards::kVstFirstPluginParameter, 0.0f);
    {
        // The refused load stands between setting the parameter and applying, so the effect below
        // runs on a host that has just turned a library down.
        ScriptedUserInterface ui;
        ui.ExpectMessage("That plugin is a synth or instrument.", mrOk);
        EXPECT_FALSE(host.LoadEffect(instrument));
    }
    ASSERT_NE(dynamic_cast<TVSTPluginMaster*>(host.Card()), nullptr);
    d.SetSelection(5000, 15000);
    ASSERT_TRUE(wave::ApplyEffect(d, {}));
    const std::vector<float> after = Frames(d);
    double changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_TRUE(std::isfinite(after[i]));
        // Samples are interleaved stereo: 10000 and 10001 both belong to frame 5000, the first one
        // selected. Frame 15000 is already outside.
        const size_t f = i / 2;
        if (f < 5000 || f >= 15000) {
            ASSERT_EQ(after[i], before[i]) << i;
        } else {
            changed += std::fabs(after[i] - before[i]);
        }
    }
    // The differences are summed because single samples may happen to agree. Over the 20000
    // selected samples, 1.0 is a mean change of 0.00005.
    EXPECT_GT(changed, 1.0);
}

} // namespace
