/*
 * Checks how a sampler bank keeps its samples, instruments and presets consistent while they are
 * added, copied, moved, renumbered and deleted. Instrument zones point at samples and preset zones
 * point at instruments, so a deletion has to travel up one level and a copy between banks has to
 * bring along what it refers to. MIDI bank maps and preset zone caches are derived data, read here
 * after a Refresh. New ids come from a random source shared by the whole process, which the
 * fixture seeds before a test and replaces after it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sampler/sampler_bank.h"
#include "scripted_user_interface.h"

namespace {

class BankModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitZoneDefaults();
        // The source captures this and draws from random_, so it must not outlive the fixture; the
        // fixed seed makes each test start from the same sequence.
        smp::SetRandomSource(
            [this](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random_); });
    }
    void TearDown() override
    {
        // Later tests draw many new ids: a constant source would never find a free one.
        smp::SetRandomSource([](int32_t lo, int32_t hi) {
            // The static engine outlives the fixture, unlike random_, so the source left behind
            // stays valid after the test object is gone.
            static std::mt19937 engine{7};
            return std::uniform_int_distribution<int32_t>(lo, hi)(engine);
        });
    }

    // Makes a four-value sample holding first to first + 3; the scale of 1/32768 brings 16-bit
    // values into the range -1 to 1. The id is stored by hand because NewId does not reserve what
    // it returns.
    static TSBSample* AddSample(TSamplerBank& bank, const std::string& name, int16_t first)
    {
        TSBSample* s = bank.Samples.AddSample();
        s->Header.Id = bank.Samples.NewId();
        s->Header.Length = 4;
        s->Header.Scale = 1.0f / 32768;
        s->SetName(name);
        s->AllocData(4);
        for (int i = 0; i < 4; ++i)
            s->Values()[i] = int16_t(first + i);
        return s;
    }
    // Adds one zone per sample in list order, so zone k plays the k-th sample given; an empty list
    // makes an instrument without zones.
    static TSBInstrument* AddInstrument(TSamplerBank& bank, const std::string& name,
                                        std::initializer_list<TSBSample*> s)
    {
        TSBInstrument* i = bank.Instruments.AddInstrument();
        i->Name = name;
        for (TSBSample* x : s)
            i->AddZoneForSample(x);
        return i;
    }

    std::mt19937 random_{7};
};

TEST_F(BankModel, DeletingASharedSampleRemovesItsZonesEverywhere)
{
    TSamplerBank bank;
    TSBSample* a = AddSample(bank, "a", 1);
    TSBSample* b = AddSample(bank, "b", 9);
    TSBInstrument* one = AddInstrument(bank, "one", {a, b});
    TSBInstrument* two = AddInstrument(bank, "two", {a});
    TSBPreset* p = bank.Presets.AddPreset();
    ASSERT_TRUE(p->AddInstrument(two, false));
    EXPECT_EQ(one->Get(0)->Params.SampleId, a->Header.Id);

    // Sample a is used by both instruments: one keeps its zone for b, which slides to index 0,
    // while two stays in the bank with no zones.
    EXPECT_TRUE(bank.Samples.DeleteSample(a));
    EXPECT_FALSE(bank.Samples.DeleteSample(nullptr));
    EXPECT_EQ(bank.Samples.Count(), 1);
    EXPECT_EQ(one->Count(), 1);
    EXPECT_EQ(one->Get(0)->Sample(), b);
    EXPECT_EQ(two->Count(), 0);
    EXPECT_EQ(p->Count(), 1); // presets refer to instruments, not samples

    // Deleting an instrument takes the preset zones that refer to it along, but leaves the preset
    // itself.
    EXPECT_TRUE(bank.Instruments.DeleteInstrument(two));
    EXPECT_EQ(p->Count(), 0);
}

TEST_F(BankModel, CopiesBetweenBanksReuseWhatIsAlreadyThere)
{
    TSamplerBank source, target;
    TSBSample* s = AddSample(source, "kick", 3);
    TSBInstrument* drum = AddInstrument(source, "drum", {s});
    // Zone 0 becomes the global zone and the next line adds an ordinary one, which is why the
    // copies are checked at index 1.
    drum->Get(0)->SetGlobal(true);
    drum->AddZoneForSample(s);

    // Twice the same instrument: the sample is copied once.
    TSBInstrument* first = target.Instruments.AddCopy(drum);
    TSBInstrument* second = target.Instruments.AddCopy(drum);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(target.Samples.Count(), 1);
    EXPECT_EQ(first->Get(1)->Sample(), target.Samples.Get(0));
    EXPECT_EQ(second->Get(1)->Sample(), target.Samples.Get(0));
    EXPECT_EQ(target.Samples.Get(0)->Header.Id, first->Get(1)->Params.SampleId);
    EXPECT_EQ(target.Instruments.AddCopy(first), nullptr); // already there

    // An instrument copy brings the global zone only when the target has none.
    first->AppendZonesFrom(*drum);
    // The target already has a global zone, so of drum's two zones just the ordinary one is added:
    // 2 + 1 = 3.
    EXPECT_EQ(first->Count(), 3);

    // A preset referring three times to one foreign instrument copies it once and never
    // brings its global zone.
    TSBPreset* kit = source.Presets.AddPreset();
    kit->AddZone()->SetGlobal(true);
    for (int i = 0; i < 3; ++i)
        kit->AddInstrument(drum, false);
    // Two copies of drum are already here, yet the preset copy adds its own, which lands at index
    // before = 2.
    const int before = target.Instruments.Count();
    TSBPreset* copy = target.Presets.AddPreset();
    ASSERT_TRUE(copy->CopyFrom(kit, true));
    EXPECT_EQ(target.Instruments.Count(), before + 1);
    // The kit has four zones, one global and three for drum; the global one is left behind.
    ASSERT_EQ(copy->Count(), 3);
    EXPECT_FALSE(copy->HasGlobalZone());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy->Get(i)->Instrument(), target.Instruments.Get(before));
}

TEST_F(BankModel, RenumberingFillsBanksOf127AndKitsUpTo127)
{
    struct Case {
        int16_t bank;
        int count;
        int16_t lastBank, lastProgram;
    };
    // An ordinary bank takes programs 0 to 126, so 130 presets give 127 in bank 0 and three in
    // bank 1, ending at program 2. The 128 presets that start in bank 5 are renumbered from bank 0
    // and end at bank 1, program 0. Bank 128 holds the kits, which stay there.
    const Case cases[] = {{0, 130, 1, 2}, {128, 130, 128, 127}, {5, 128, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        TSamplerBank bank;
        for (int i = 0; i < c.count; ++i)
            bank.Presets.AddPreset()->MidiBank = c.bank;
        bank.Presets.Renumber(true);
        const TSBPreset* last = bank.Presets.Get(c.count - 1);
        EXPECT_EQ(last->MidiBank, c.lastBank);
        EXPECT_EQ(last->Program, c.lastProgram);
        EXPECT_EQ(bank.Presets.Get(126)->Program, 126);
        if (c.bank == 128) {
            // Kits do not spill into another bank: index 127 gets program 127, and the two after
            // it share that number.
            EXPECT_EQ(bank.Presets.Get(c.count - 3)->Program, 127);
        }
    }
}

TEST_F(BankModel, MidiBankMapsFollowThePresets)
{
    struct Case {
        const char* name;
        int32_t root;
        std::vector<std::pair<int16_t, int16_t>> presets; // bank, program
        int maps;
        int32_t firstGlobal;
    };
    // The first map's number is the root plus the preset's bank, held to the 14-bit maximum: 16380
    // + 5 = 16385 becomes 16383. Presets sharing a bank share a map, so banks 0, 2, 0 give two.
    const Case cases[] = {
        {"percussion only still answers on the root", 7, {{128, 3}}, 1, 7},
        {"root plus bank limited", 16380, {{5, 0}}, 1, 16383},
        {"two banks", 0, {{0, 1}, {2, 1}, {0, 2}}, 2, 0},
        {"program outside the slots", 0, {{0, 300}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSamplerBank bank;
        bank.RootBank = c.root;
        for (auto [b, p] : c.presets) {
            TSBPreset* preset = bank.Presets.AddPreset();
            preset->MidiBank = b;
            preset->Program = p;
        }
        // Bank and program were written straight into the presets, so the maps are refreshed
        // before they are read.
        bank.Refresh();
        ASSERT_EQ(bank.MidiBanks.Count(), c.maps);
        EXPECT_EQ(bank.MidiBanks.Get(0)->GlobalNumber, c.firstGlobal);
        EXPECT_EQ(bank.Presets.Count(), int(c.presets.size()));
    }
    TSamplerBank bank;
    TSBPreset* kit = bank.Presets.AddPreset();
    kit->MidiBank = 128;
    kit->Program = 3;
    bank.Refresh();
    EXPECT_EQ(bank.DrumPresets[3], kit);
    // Bank 0 has a map even with percussion alone, but the kit must not show up among its melodic
    // programs.
    EXPECT_EQ(bank.MidiBanks.FindByBank(0)->Programs[3], nullptr);
}

TEST_F(BankModel, GlobalZoneStaysInFrontAfterMoves)
{
    TSamplerBank bank;
    TSBInstrument* i = bank.Instruments.AddInstrument();
    TSBInstrumentZone* global = i->AddZone();
    global->SetGlobal(true);
    TSBInstrumentZone* other = i->AddZone();
    EXPECT_TRUE(i->MoveZone(1, 1));
    EXPECT_EQ(i->Get(0), global);
    EXPECT_EQ(i->Get(1), other);
    // The global zone itself refuses to move, since that would put an ordinary zone in front of
    // it.
    EXPECT_FALSE(i->MoveZone(0, 1));
    EXPECT_TRUE(i->DuplicateZone(0));
    EXPECT_FALSE(i->DuplicateZone(3));
    // The copy of a global zone is an ordinary one placed after it, so the instrument never holds
    // two globals.
    EXPECT_EQ(i->Get(1)->Global, 0);
    EXPECT_EQ(i->Count(), 3);
}

TEST_F(BankModel, PresetZoneCacheFollowsItsInstrument)
{
    TSamplerBank bank;
    TSBInstrument* i = bank.Instruments.AddInstrument();
    i->AddZone();
    i->AddZone();
    TSBPresetZone* z = bank.Presets.AddPreset()->AddZone();
    z->SetInstrument(i);
    z->Refresh();
    ASSERT_EQ(z->Cache.size(), 2u);
    // Parameters are combined for zone 1 before the deletion shifts it to index 0; after the
    // refresh the remaining entry must be stale, so that nothing combined for the old layout is
    // reused.
    z->CombinedParams(1);
    i->DeleteZone(0);
    z->Refresh();
    ASSERT_EQ(z->Cache.size(), 1u);
    EXPECT_TRUE(z->Cache[0].Stale);
    z->SetInstrument(nullptr);
    z->Refresh();
    EXPECT_TRUE(z->Cache.empty());
}

TEST_F(BankModel, NewIdsAreUniqueAndPurgeKeepsPlayedSamples)
{
    TSamplerBank bank;
    // Yields 1 three times and then 2 from there on: the first NewId takes 1, the second has to
    // reject the repeats until 2 comes.
    smp::SetRandomSource([n = 0](int32_t, int32_t) mutable { return ++n > 3 ? 2 : 1; });
    bank.Samples.AddSample()->Header.Id = bank.Samples.NewId();
    EXPECT_EQ(bank.Samples.Get(0)->Header.Id, 1);
    EXPECT_EQ(bank.Samples.NewId(), 2); // 1 is taken, drawn again
    // A source that only offers a used id: the first free id, not an endless draw.
    smp::SetRandomSource([](int32_t, int32_t) { return 1; });
    EXPECT_EQ(bank.Samples.NewId(), 2);
    // Puts the seeded source back in place of the constant one before more samples ask for ids.
    SetUp();
    TSBSample* used = AddSample(bank, "Used", 0);
    AddSample(bank, "spare", 0);
    AddInstrument(bank, "i", {used});
    // Both the first sample and "spare" go, as no zone plays them; the second call finds nothing
    // to remove and returns false.
    EXPECT_TRUE(bank.PurgeUnusedSamples());
    EXPECT_FALSE(bank.PurgeUnusedSamples());
    EXPECT_EQ(bank.Samples.Count(), 1);
    // The lookup ignores case: the sample was stored as "Used".
    EXPECT_EQ(bank.Samples.FindByName("USED"), used);
}

} // namespace

namespace {

TEST_F(BankModel, PresetsMadeFromInstrumentsAndPresetsGoWhereTheyAreAsked)
{
    TSamplerBank source, bank;
    TSBSample* s = AddSample(source, "hat", 2);
    TSBInstrument* foreign = AddInstrument(source, "hats", {s});
    TSBInstrument* local = AddInstrument(bank, "local", {});
    struct Case {
        const char* name;
        int32_t index;
        int32_t expectedAt;
    };
    // The cases build on one another: hats goes into an empty list at 0, local is put before it,
    // and index 99 is cut to the end, 2.
    for (const Case& c : {Case{"append", -1, 0}, Case{"front", 0, 0}, Case{"past the end", 99, 2}}) {
        SCOPED_TRACE(c.name);
        TSBPreset* p = bank.Presets.InsertFrom(c.index == 0 ? local : foreign, c.index);
        ASSERT_TRUE(p);
        EXPECT_EQ(bank.Presets.IndexOf(p), c.expectedAt);
        EXPECT_EQ(p->Name, c.index == 0 ? "local" : "hats");
        // A foreign instrument is copied in first, so the new zone must point into this bank and
        // not into source.
        EXPECT_EQ(&p->Get(0)->Instrument()->Bank, &bank);
    }
    // The cast picks the instrument overload, as a bare nullptr would also match the one taking a
    // preset.
    EXPECT_EQ(bank.Presets.InsertFrom(static_cast<TSBInstrument*>(nullptr), 0), nullptr);
    TSBPreset* copy = bank.Presets.InsertFrom(bank.Presets.Get(0), 1);
    EXPECT_EQ(bank.Presets.IndexOf(copy), 1);
    std::vector<TSBInstrument*> used;
    bank.Presets.CollectInstruments(used);
    // The order is now local, its copy, hats, hats: four references to three instruments, because
    // the preset copied within the bank shares local.
    EXPECT_EQ(used.size(), 4u); // duplicates kept
    ASSERT_EQ(bank.Instruments.Count(), 3);
    AddInstrument(bank, "unused", {});
    EXPECT_TRUE(bank.RemoveUnusedInstruments());
    EXPECT_FALSE(bank.RemoveUnusedInstruments());
    EXPECT_EQ(bank.Instruments.Count(), 3);

    tlv_test::ScriptedUserInterface ui;
    // The answer is scripted before the call that asks the question; Yes lets the renaming go
    // ahead.
    ui.ExpectMessage("Name all instrument zones from the sample names?", mrYes);
    // Instrument 1 is the first copy of hats; a different zone name makes the change to "hat"
    // visible.
    bank.Instruments.Get(1)->Get(0)->Name = "old";
    bank.Instruments.NameZonesFromSamples();
    EXPECT_EQ(bank.Instruments.Get(1)->Get(0)->Name, "hat");
}

} // namespace
