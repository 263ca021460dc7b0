/*
 * Runs the zone editing commands on a real sampler bank and reads the results back from its zones,
 * instruments and presets. The fixture supplies a bank with one instrument; a test adds the zones
 * or presets it needs, then hands a command the owner and a list of zero-based indexes. Commands
 * that ask questions get their answers from a scripted user interface, so the expected dialogs are
 * queued before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sampler/zone_commands.h"
#include "scripted_user_interface.h"
#include "zone_binding_of.h"

namespace {

using smp::ZoneLevel;

class ZoneCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // New zones start from these global default blocks, so they are filled before a test adds
        // a zone.
        InitZoneDefaults();
        instrument = bank.Instruments.AddInstrument();
        instrument->SetName("Piano");
    }
    void AddZones(int32_t n)
    {
        // Names count from 1 but indexes from 0: the zone at index 2 is named "3".
        for (int32_t i = 1; i <= n; ++i)
            instrument->AddZone()->SetName(std::to_string(i));
    }
    template <class Owner> static std::vector<std::string> Names(Owner& o)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < o.Count(); ++i)
            names.push_back(o.Get(i)->Name);
        return names;
    }
    TSamplerBank bank;
    // Belongs to bank. The last test deletes it, and from there on looks instruments up through
    // the bank.
    TSBInstrument* instrument = nullptr;
};

using NameList = std::vector<std::string>;

TEST_F(ZoneCommands, NumberSequentiallyGivesEachZoneAnOrderedRange)
{
    AddZones(3);
    struct Case {
        int32_t start, increment;
        std::vector<std::pair<int, int>> ranges;
    };
    // A negative increment makes ranges of the same width but runs downwards, with start as the
    // top key: 36 and -2 give 35 to 36, then 33 to 34. With 12 the first range is 36 to 47 and the
    // next begins at 48.
    const Case cases[] = {
        {36, 1, {{36, 36}, {37, 37}, {38, 38}}},
        {36, -2, {{35, 36}, {33, 34}, {31, 32}}},
        {36, 12, {{36, 47}, {48, 59}, {60, 71}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        smp::NumberSequence(*instrument, {0, 1, 2}, c.start, c.increment);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(instrument->Get(i)->Params.KeyLow, c.ranges[size_t(i)].first);
            EXPECT_EQ(instrument->Get(i)->Params.KeyHigh, c.ranges[size_t(i)].second);
        }
    }
}

TEST_F(ZoneCommands, ZoneValueCommandsKeepTheirLimits)
{
    AddZones(1);
    TSBZoneParams& p = instrument->Get(0)->Params;
    p.Tune = 100;
    // 100 + 100 would be 200, so the result stops at 127.
    smp::TuneBy(*instrument, {0}, 100);
    EXPECT_EQ(p.Tune, 127);

    // 0.9 times 150 percent is 1.35, which only a sound font cuts to 1.0. The volume is set again
    // in each pass because the pass before has changed it.
    for (bool soundFont : {true, false}) {
        p.Volume = 0.9f;
        smp::ScaleVolumes(*instrument, {0}, 150, soundFont);
        EXPECT_FLOAT_EQ(p.Volume, soundFont ? 1.0f : 1.35f);
    }

    p.FineTune = -0.8f;
    // The amount is in hundredths: -0.8 - 0.30 would be -1.1, and the limit is -1.0.
    smp::AdjustFinetune(*instrument, {0}, -30);
    EXPECT_FLOAT_EQ(p.FineTune, -1.0f);
}

TEST_F(ZoneCommands, RemoveAndDuplicateTakeTheSelectionFirst)
{
    AddZones(4);
    // Indexes mean positions before the command. Removing index 0 first and then index 2 of the
    // shortened list would take "4" instead of "3".
    EXPECT_TRUE(smp::RemoveZones(*instrument, {0, 2}));
    EXPECT_EQ(Names(*instrument), (NameList{"2", "4"}));

    instrument->Clear();
    AddZones(3);
    // Each copy lands beside its source, and the first insertion must not shift the second index:
    // otherwise "2" would be doubled instead of "3".
    EXPECT_TRUE(smp::DuplicateZones(*instrument, {0, 2}));
    EXPECT_EQ(Names(*instrument), (NameList{"1", "1", "2", "3", "3"}));

    TSBPreset* preset = bank.Presets.AddPreset();
    for (const char* n : {"a", "b", "c", "d"})
        preset->AddZone()->SetName(n);
    // The selection need not be sorted; {2, 0} still removes "a" and "c".
    EXPECT_TRUE(smp::RemoveZones(*preset, {2, 0}));
    EXPECT_EQ(Names(*preset), (NameList{"b", "d"}));
    EXPECT_FALSE(smp::RemoveZones(*preset, {}));
}

TEST_F(ZoneCommands, AddInABankWithoutSamplesDoesNothing)
{
    // Here the 0 is an index into the bank's samples, not into the zones. With no sample to point
    // at, no empty zone is left behind.
    EXPECT_FALSE(smp::AddSampleZones(*instrument, {0}));
    EXPECT_EQ(instrument->Count(), 0);
    TSBSample* s = bank.Samples.AddSample();
    s->SetName("Kick");
    EXPECT_TRUE(smp::AddSampleZones(*instrument, {0}));
    EXPECT_EQ(instrument->Get(0)->Sample(), s);
    EXPECT_EQ(instrument->Get(0)->Name, "Kick");

    TSBPreset* preset = bank.Presets.AddPreset();
    EXPECT_TRUE(smp::AddInstrumentZones(*preset, {0}));
    EXPECT_EQ(preset->Get(0)->Instrument(), instrument);
    EXPECT_EQ(preset->Get(0)->Name, "Piano");
}

TEST_F(ZoneCommands, DefaultValuesKeepTheZonesReferences)
{
    TSBPreset* preset = bank.Presets.AddPreset();
    TSBPresetZone* z = preset->AddZone();
    z->SetInstrument(instrument);
    z->SetName("keep");
    z->Params.Volume = 0.25f;
    z->Params.Filter1Cutoff = 100;
    smp::SetDefaults(*preset, {0});
    EXPECT_EQ(z->Instrument(), instrument);
    EXPECT_EQ(z->Name, "keep");
    // After the reset, each control bound to a field must show as indeterminate, the preset's way
    // of saying "not set". Bindings of type None have no field to show.
    for (const auto& b : smp::ZoneBindings()) {
        if (b.Type != smp::ZoneFieldType::None) {
            EXPECT_TRUE(smp::ShowZoneControl(b, z->Params, true).Indeterminate) << b.Control;
        }
    }

    AddZones(1);
    instrument->Get(0)->Params.SampleId = 7;
    instrument->Get(0)->Params.Volume = 0.1f;
    // The last argument picks the sound-font defaults. The sample reference survives the reset
    // while the volume does not.
    smp::SetDefaults(*instrument, {0}, true);
    EXPECT_EQ(instrument->Get(0)->Params.SampleId, 7);
    EXPECT_EQ(instrument->Get(0)->Params.Volume, SoundFontZoneDefaults.Volume);
}

TEST_F(ZoneCommands, AChangeReachesTheSelectionOrEveryZoneFromTheGlobalOne)
{
    // Targets come back in ascending order, whatever the order of the selection.
    EXPECT_EQ(smp::ZoneChangeTargets(5, {3, 1, 4}, 1, false), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(smp::ZoneChangeTargets(3, {0}, 0, true), (std::vector<int32_t>{0, 1, 2}));
    // The global zone among others is just one of the selection.
    EXPECT_EQ(smp::ZoneChangeTargets(3, {0, 2}, 0, true), (std::vector<int32_t>{0, 2}));

    AddZones(4);
    smp::ZoneChange change{&bank, instrument, nullptr, smp::ZoneChangeTargets(4, {0, 1, 3}, 0, false)};
    // The control's 250 is stored as 0.25. Zone 2 is not among the targets and must keep its
    // default.
    smp::ApplyZoneControl(change, *tlv_test::ZoneBindingOf(51), 250, {}, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(instrument->Get(i)->Params.Volume, i == 2 ? InstrumentZoneDefaults.Volume : 0.25f) << i;
    EXPECT_EQ(bank.Modified, 1);
}

TEST_F(ZoneCommands, AMidiBankChangeRebuildsTheMapsOnce)
{
    TSBPreset* preset = bank.Presets.AddPreset();
    preset->AddZone();
    preset->AddZone();
    int refreshes = 0;
    smp::ZoneChange change{&bank, nullptr, preset, {0, 1}};
    // The bank number belongs to the preset, so two target zones still cause a single refresh.
    smp::ApplyZoneControl(change, *tlv_test::ZoneBindingOf(smp::kTagPresetBank), 5, {}, [&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(preset->MidiBank, 5);

    // A name travels in the text argument, and changing it needs no refresh: the count stays at 1.
    smp::ApplyZoneControl(change, *tlv_test::ZoneBindingOf(smp::kTagZoneName), 0, "Lead", [&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(preset->Get(0)->Name, "Lead");
    EXPECT_EQ(preset->Get(1)->Name, "Lead");
}

TEST_F(ZoneCommands, QuestionsRefusedOrCancelledChangeNothing)
{
    AddZones(2);
    int edits = 0;
    // Commands hand their change to this callback, which has to run it for the model to change.
    // The counter therefore shows whether a command got as far as editing.
    const smp::ModelEdit edit = [&](const std::function<void()>& change) {
        ++edits;
        change();
    };
    {
        tlv_test::ScriptedUserInterface ui;
        // 200 is no valid key, so the command stops before it asks for the increment.
        ui.ExpectAskText("60 = C5", true, "200").ExpectMessage("Valid range is 0 .. 127", mrOk);
        EXPECT_FALSE(smp::AskNumberZonesSequentially(*instrument, {0, 1}, edit));
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("60 = C5", true, "40")
            .ExpectAskText("Default=1", true, "x")
            .ExpectMessage("Increment invalid", mrOk);
        EXPECT_FALSE(smp::AskNumberZonesSequentially(*instrument, {0, 1}, edit));
    }
    {
        tlv_test::ScriptedUserInterface ui;
        // 100 percent is a valid answer that would alter nothing, so it counts as no change and
        // makes no edit.
        ui.ExpectAskText("Enter percentage greater than 0", true, "100");
        EXPECT_FALSE(smp::AskScaleZoneVolumes(*instrument, {0}, false, edit));
        // The false stands for a cancelled dialog; the 5 typed into it must be ignored.
        ui.ExpectAskText("semi-tones", false, "5");
        EXPECT_FALSE(smp::AskTuneZones(*instrument, {0}, edit));
        ui.ExpectMessage("Delete instrument?", mrNo);
        EXPECT_FALSE(smp::DeleteInstrumentOrPreset(bank, ZoneLevel::Instruments, 0, edit));
    }
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(bank.Instruments.Count(), 1);
    {
        tlv_test::ScriptedUserInterface ui;
        // From 48 in steps of 2, zone 0 gets 48 to 49 and zone 1 starts at 50. Both are numbered
        // in one edit.
        ui.ExpectAskText("60 = C5", true, "48").ExpectAskText("Default=1", true, "2");
        EXPECT_TRUE(smp::AskNumberZonesSequentially(*instrument, {0, 1}, edit));
    }
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(instrument->Get(1)->Params.KeyLow, 50);
}

TEST_F(ZoneCommands, NewDeleteAndRenameInstrumentsAndPresets)
{
    // The fixture's bank already has an instrument, so the refusal needs a bank of its own.
    TSamplerBank empty;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Create instruments before presets!", mrOk);
        EXPECT_EQ(smp::NewInstrumentOrPreset(empty, ZoneLevel::Presets, nullptr), -1);
    }
    {
        tlv_test::ScriptedUserInterface ui;
        // A new preset may have an empty name, whereas renaming an instrument to an empty one is
        // refused below.
        ui.ExpectAskText("Enter name for new preset...", true, "");
        EXPECT_EQ(smp::NewInstrumentOrPreset(bank, ZoneLevel::Presets, nullptr), 0);
        // The 60 characters are cut to 48, as the last check shows. "Piano" holds index 0, so the
        // new instrument gets 1.
        ui.ExpectAskText("Enter name for new instrument ...", true, std::string(60, 'x'));
        EXPECT_EQ(smp::NewInstrumentOrPreset(bank, ZoneLevel::Instruments, nullptr), 1);
        ui.ExpectAskText("Enter new name for preset...", true, "Strings");
        EXPECT_TRUE(smp::RenameInstrumentOrPreset(bank, ZoneLevel::Presets, 0, nullptr));
        ui.ExpectAskText("Enter new name for instrument ...", true, "");
        EXPECT_FALSE(smp::RenameInstrumentOrPreset(bank, ZoneLevel::Instruments, 0, nullptr));
        // Deleting index 0 moves the long-named instrument down into its place.
        ui.ExpectMessage("Delete instrument?", mrYes);
        EXPECT_TRUE(smp::DeleteInstrumentOrPreset(bank, ZoneLevel::Instruments, 0, nullptr));
    }
    EXPECT_EQ(bank.Presets.Get(0)->Name, "Strings");
    EXPECT_EQ(bank.Instruments.Count(), 1);
    EXPECT_EQ(bank.Instruments.Get(0)->Name, std::string(48, 'x'));
}

} // namespace
