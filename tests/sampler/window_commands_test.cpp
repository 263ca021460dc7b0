// The sampler window's commands over the bank model: clipboard, retune, zone moves, the global
// zone, sample replacement, the sample header edits, the menu state and the bank-wide questions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sampler/sampler_banks.h"
#include "sampler/sampler_hooks.h"
#include "sampler/window_commands.h"
#include "scripted_user_interface.h"

namespace {

using smp::ZoneLevel;

// Each test starts with one instrument, "Piano", that has no zones, no presets, and the samples S0
// to S2, which nothing uses yet. The bank keeps whatever is added to it, so the pointers the tests
// hold point into the bank and are not deleted here.
class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone defaults and the clipboard are shared by the whole program, not by one fixture.
        // The defaults are filled before any zone is made, and the clipboard is emptied so that a
        // copy from an earlier test cannot change the paste entries of this one.
        InitZoneDefaults();
        smp::ClearClipboard();
        instrument = bank.Instruments.AddInstrument();
        instrument->SetName("Piano");
        for (int32_t i = 0; i < 3; ++i) {
            TSBSample* s = bank.Samples.AddSample();
            s->SetName("S" + std::to_string(i));
            s->Header.Id = i + 1;
            // The loop points differ per sample, so a test can tell whose were taken: S0 has 10
            // and 100, S2 has 30 and 300.
            s->Header.LoopStart = 10 * (i + 1);
            s->Header.LoopEnd = 100 * (i + 1);
        }
    }
    // Every zone plays S0, so S1 and S2 stay unused until a test uses them. The purge test counts
    // on this.
    void AddZones(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            instrument->AddZoneForSample(bank.Samples.Get(0))->SetName("Z" + std::to_string(i));
    }
    // Works for any list with Count() and Get(i) whose items have a Name: an instrument's zones as
    // well as the bank's instruments and presets. The names come in list order, so one comparison
    // checks both content and order.
    template <class Owner> static std::vector<std::string> Names(const Owner& o)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < o.Count(); ++i)
            names.push_back(o.Get(i)->Name);
        return names;
    }
    // Returns the bank so that a test can add presets and reach one in a single expression.
    TSamplerBank* AddPresets(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            bank.Presets.AddPreset()->SetName("P" + std::to_string(i));
        return &bank;
    }
    TSamplerBank bank;
    TSBInstrument* instrument = nullptr;
};

using NameList = std::vector<std::string>;

// The rows share the same two zones, so each starts from the tunes the row before left: 127 and 40
// retuned by -36 give 91 and 4. Reordering or removing a row changes what the later ones must
// expect.
TEST_F(WindowCommands, RetuneAsksBeyondThirtySixAndKeepsTheTuneInRange)
{
    AddZones(2);
    instrument->Get(0)->Params.Tune = 100;
    instrument->Get(1)->Params.Tune = 0;
    struct Case {
        const char* typed;
        bool asks;
        TModalResult answer;
        int tune0, tune1;
    };
    const Case cases[] = {
        {"40", true, mrNo, 100, 0},   // No changes nothing
        {"40", true, mrYes, 127, 40}, // the zone at 100 stops at 127
        {"-36", false, mrNone, 91, 4},
        {"abc", false, mrNone, 91, 4}, // not a number: 0, nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Amount in semi-tones (-36..36)", true, c.typed);
        // The message text has the 40 written into it, so a new row that asks with another amount
        // needs its own text.
        if (c.asks)
            ui.ExpectMessage("40 is a lot of semi-tones to retune this instrument by, it may not sound proper after "
                             "tuning. \r\nContinue anyway?",
                             c.answer, mtConfirmation, mbYesNo);
        smp::RetuneInstrument(instrument, nullptr);
        EXPECT_EQ(instrument->Get(0)->Params.Tune, c.tune0);
        EXPECT_EQ(instrument->Get(1)->Params.Tune, c.tune1);
    }
    tlv_test::ScriptedUserInterface ui;
    // With neither an instrument nor a preset there is nothing to retune: the user gets a message,
    // is not asked for an amount, and the call returns false.
    ui.ExpectMessage(smp::kNotForPresets, mrOk);
    EXPECT_FALSE(smp::RetuneInstrument(nullptr, nullptr));
}

TEST_F(WindowCommands, MovingZonesTakesTheFocusAlong)
{
    AddZones(5);
    bool refreshed = false;
    // Stands in for the window's wrapper around a model change: it runs the change, and refreshed
    // keeps whether the change reported that something moved.
    const smp::ModelEditIf edit = [&](const std::function<bool()>& change) { return refreshed = change(); };
    int32_t focus = 0;
    // A direction of 1 moves towards the front. The zone at index 0 has no place to go, so the
    // order and the focus must stay and no refresh may be reported.
    EXPECT_FALSE(smp::MoveZones(instrument, nullptr, {0}, 1, focus, edit));
    EXPECT_FALSE(refreshed);
    EXPECT_EQ(focus, 0);
    EXPECT_EQ(Names(*instrument), (NameList{"Z0", "Z1", "Z2", "Z3", "Z4"}));

    focus = 3;
    // Z3 changes places with Z2, and the focus follows the zone from index 3 to 2 instead of
    // staying on the row.
    EXPECT_TRUE(smp::MoveZones(instrument, nullptr, {3}, 1, focus, edit));
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(Names(*instrument), (NameList{"Z0", "Z1", "Z3", "Z2", "Z4"}));

    // Two neighbours go down together, each by one place.
    focus = 1;
    // Going down, the zone at index 2 has to move before the one at index 1. From Z0 Z1 Z3 Z2 Z4,
    // moving index 1 first would put Z1 at index 2, where the second step would move it again and
    // leave Z3 a place too high.
    EXPECT_TRUE(smp::MoveZones(instrument, nullptr, {1, 2}, -1, focus, edit));
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(Names(*instrument), (NameList{"Z0", "Z2", "Z1", "Z3", "Z4"}));
}

TEST_F(WindowCommands, OnlyOneGlobalZoneComesFirst)
{
    AddZones(2);
    tlv_test::ScriptedUserInterface ui;
    // The new zone goes in front of the existing ones, so their indices all rise by one.
    EXPECT_TRUE(smp::PutGlobalZone(instrument, nullptr, nullptr));
    EXPECT_EQ(Names(*instrument), (NameList{"Global", "Z0", "Z1"}));
    EXPECT_EQ(instrument->Get(0)->Global, 1);
    // The second call must refuse with a message and leave the count at three: the two zones and
    // the one global zone.
    ui.ExpectMessage("A global zone already exists...", mrOk);
    EXPECT_FALSE(smp::PutGlobalZone(instrument, nullptr, nullptr));
    EXPECT_EQ(instrument->Count(), 3);
}

TEST_F(WindowCommands, ChangeSampleLeavesTheGlobalZoneAndTakesTheLoopPoints)
{
    AddZones(2);
    smp::PutGlobalZone(instrument, nullptr, nullptr);
    TSBSample* replacement = bank.Samples.Get(2);
    // The index list includes the global zone at 0 on purpose. It must keep having no sample,
    // while zones 1 and 2 take S2 together with its loop points 30 and 300.
    smp::ChangeSample(*instrument, {0, 1, 2}, *replacement, nullptr);
    EXPECT_EQ(instrument->Get(0)->Sample(), nullptr);
    for (int32_t i : {1, 2}) {
        const TSBInstrumentZone* z = instrument->Get(i);
        EXPECT_EQ(z->Sample(), replacement);
        EXPECT_EQ(z->Params.LoopStart, 30);
        EXPECT_EQ(z->Params.LoopEnd, 300);
    }
}

TEST_F(WindowCommands, AFreedInstrumentLeavesTheClipboardAndThePasteEntries)
{
    // The copied instrument lives in a second bank on the heap, so it can be freed in the middle
    // of the test while the selection's own bank stays valid.
    auto other = std::make_unique<TSamplerBank>();
    TSBInstrument* copied = other->Instruments.AddInstrument();
    smp::CopyToClipboard(copied);
    const smp::SamplerSelection s{&bank, ZoneLevel::Instruments, instrument, nullptr};
    smp::CommandMenuState m = smp::MenuState(s);
    EXPECT_TRUE(m.PasteIntoVisible && m.PasteNewVisible);
    // Freeing the bank frees the copied instrument, and copied dangles from here on. The clipboard
    // has to notice this by itself, since nothing clears it here.
    other.reset();
    EXPECT_TRUE(smp::Clipboard().Empty());
    // A menu state is a snapshot, so it has to be asked for again to see the emptied clipboard.
    m = smp::MenuState(s);
    EXPECT_FALSE(m.PasteIntoVisible || m.PasteNewVisible);
}

TEST_F(WindowCommands, MenuStateFollowsLevelSelectionAndClipboard)
{
    AddPresets(1);
    smp::CopyToClipboard(bank.Presets.Get(0));
    // The clipboard holds a preset, which cannot be pasted among instruments, so both paste
    // entries are hidden at this level even though the clipboard is not empty.
    const smp::CommandMenuState atInstruments = smp::MenuState({&bank, ZoneLevel::Instruments, instrument, nullptr});
    EXPECT_FALSE(atInstruments.PasteIntoVisible || atInstruments.PasteNewVisible);
    EXPECT_TRUE(atInstruments.RetuneVisible);
    EXPECT_EQ(atInstruments.CopyCaption, "Copy Instrument");
    const smp::CommandMenuState atPresets = smp::MenuState({&bank, ZoneLevel::Presets, nullptr, bank.Presets.Get(0)});
    EXPECT_TRUE(atPresets.PasteIntoVisible && atPresets.PasteNewVisible);
    // Retune is hidden for presets, yet its caption still follows the level.
    EXPECT_FALSE(atPresets.RetuneVisible);
    EXPECT_EQ(atPresets.RetuneCaption, "Retune Preset");
    // A selection without a bank offers no commands, although the clipboard still holds the
    // preset.
    const smp::CommandMenuState none = smp::MenuState({});
    EXPECT_FALSE(none.BankCommands || none.NewVisible || none.CopyEnabled || none.PasteNewVisible);
}

TEST_F(WindowCommands, PasteInsertPlacesAndSelectsPasteNewAppends)
{
    AddZones(1);
    AddPresets(4);
    smp::CopyToClipboard(instrument);
    const smp::SamplerSelection s{&bank, ZoneLevel::Presets, nullptr, bank.Presets.Get(2)};
    // An instrument pasted at the preset level becomes a preset with the instrument's name. It
    // takes index 2, and P2 and P3 move back by one.
    EXPECT_EQ(smp::PasteAsNew(s, 2, nullptr), 2);
    EXPECT_EQ(bank.SelectedPreset, 2);
    EXPECT_EQ(bank.Presets.Get(2)->Name, "Piano");
    EXPECT_EQ(Names(bank.Presets), (NameList{"P0", "P1", "Piano", "P2", "P3"}));
    // An insert place of -1 appends. The list holds five presets by now, so the new one gets index
    // 5, which is both returned and selected.
    EXPECT_EQ(smp::PasteAsNew(s, -1, nullptr), 5);
    EXPECT_EQ(bank.SelectedPreset, 5);
}

TEST_F(WindowCommands, PastingAnItemIntoItselfNeitherEmptiesNorLoops)
{
    AddZones(2);
    smp::CopyToClipboard(instrument);
    const smp::SamplerSelection s{&bank, ZoneLevel::Instruments, instrument, nullptr};
    // Source and target are the same instrument. Clearing the target before reading the source
    // would lose both zones, so the count must stay 2, not drop to 0.
    smp::PasteIntoCurrent(s, true, nullptr);
    EXPECT_EQ(instrument->Count(), 2);
    // Appending grows the very list that is being copied. The copy must stop after the two zones
    // that were there at the start, giving 4; a loop up to the live count would never end.
    smp::PasteIntoCurrent(s, false, nullptr);
    EXPECT_EQ(instrument->Count(), 4);

    TSBPreset* p = AddPresets(1)->Presets.Get(0);
    // The same two cases for a preset holding one instrument: replacing keeps 1, appending gives
    // 2.
    p->AddInstrument(instrument, false);
    smp::CopyToClipboard(p);
    const smp::SamplerSelection ps{&bank, ZoneLevel::Presets, nullptr, p};
    smp::PasteIntoCurrent(ps, true, nullptr);
    EXPECT_EQ(p->Count(), 1);
    smp::PasteIntoCurrent(ps, false, nullptr);
    EXPECT_EQ(p->Count(), 2);
}

TEST_F(WindowCommands, SampleHeaderEditsKeepTheirLimits)
{
    // (start, end, what the typed side stores)
    struct Loop {
        int32_t start, end, stored;
    };
    // A start at or past the end is pulled to one before it, so 1200 with an end of 1000 stores
    // 999. With an end of 0 the start stops at 0 and does not become -1.
    const Loop typedStarts[] = {{1200, 1000, 999}, {10, 0, 0}, {5, 8, 5}};
    for (const Loop& l : typedStarts)
        EXPECT_EQ(smp::CheckedLoopStart(l.start, l.end), l.stored) << l.start;
    // An end at or before the start is pushed to one after it: 500 with a start of 700 stores 701,
    // and 0 with a start of 0 stores 1.
    const Loop typedEnds[] = {{700, 500, 701}, {5, 8, 8}, {0, 0, 1}};
    for (const Loop& l : typedEnds)
        EXPECT_EQ(smp::CheckedLoopEnd(l.start, l.end), l.stored) << l.end;
    TSBSample& s = *bank.Samples.Get(0);
    // The header keeps the reciprocal of the given value, while the text shows 32768 divided by
    // it: 32768 / 16384 is 2.00.
    smp::SetSampleScale(s, 16384);
    EXPECT_FLOAT_EQ(s.Header.Scale, 1.0f / 16384);
    EXPECT_EQ(smp::SampleScaleText(16384), "Scale - 2.00");
    EXPECT_EQ(smp::SampleScaleText(32768), "Scale - 1.00");

    tlv_test::ScriptedUserInterface ui;
    // Spaces alone count as blank once trimmed, which brings a message and no name.
    ui.ExpectAskText("Enter sample name", true, "   ");
    ui.ExpectMessage("Name cannot be blank", mrOk);
    EXPECT_FALSE(smp::AskSampleName("S0").has_value());
    // Only the outer spaces go; the one between the words stays.
    ui.ExpectAskText("Enter sample name", true, "  Bright Piano  ");
    EXPECT_EQ(smp::AskSampleName("S0"), "Bright Piano");
    // Cancelling also gives no name, but without the message about a blank one.
    ui.ExpectAskText("Enter sample name", false);
    EXPECT_FALSE(smp::AskSampleName("S0").has_value());
}

TEST_F(WindowCommands, AnswersNoChangeNothing)
{
    AddZones(1);
    AddPresets(2);
    bank.Presets.Get(0)->SetProgram(5);
    // With this one there are three samples that no zone uses: S1, S2 and "unused".
    bank.Samples.AddSample()->SetName("unused");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Clear all unused samples?", mrNo);
    EXPECT_FALSE(smp::PurgeUnusedSamples(bank, nullptr));
    EXPECT_EQ(bank.Samples.Count(), 4);
    ui.ExpectMessage("Renumber the bank and program numbers of all presets?", mrNo);
    EXPECT_FALSE(smp::RenumberPresets(bank, nullptr));
    EXPECT_EQ(bank.Presets.Get(0)->Program, 5);
    ui.ExpectMessage("Purge unused instruments?", mrNo);
    EXPECT_FALSE(smp::PurgeUnusedInstruments(&bank, nullptr));
    EXPECT_EQ(bank.Instruments.Count(), 1);
    // The question comes before the check for a bank, so without a bank the user answers Yes first
    // and then gets the message.
    ui.ExpectMessage("Purge unused instruments?", mrYes);
    ui.ExpectMessage(smp::kNoSoundfont, mrOk);
    EXPECT_FALSE(smp::PurgeUnusedInstruments(nullptr, nullptr));

    // "Re-sort" answered No renumbers without sorting.
    bank.Presets.Get(0)->SetName("B");
    bank.Presets.Get(1)->SetName("A");
    ui.ExpectMessage("Renumber the bank and program numbers of all presets?", mrYes);
    ui.ExpectMessage("Re-sort by bank and program after?", mrNo);
    EXPECT_TRUE(smp::RenumberPresets(bank, nullptr));
    EXPECT_EQ(Names(bank.Presets), (NameList{"B", "A"}));
    EXPECT_EQ(bank.Presets.Get(0)->Program, 0);
    EXPECT_EQ(bank.Presets.Get(1)->Program, 1);

    ui.ExpectMessage("Clear all unused samples?", mrYes);
    // Only S0 is left of the four. A zone of an instrument is enough to keep a sample, even though
    // no preset here uses that instrument.
    EXPECT_TRUE(smp::PurgeUnusedSamples(bank, nullptr));
    EXPECT_EQ(bank.Samples.Count(), 1);
}

TEST_F(WindowCommands, ClearAllBanksAsksAndCancelKeepsEveryBank)
{
    TSamplerBanks banks;
    // Both banks are marked modified so that clearing them has to ask about saving.
    for (int i = 0; i < 2; ++i)
        banks.NewBank(banks.FirstFreeNumber(0), 0)->SetModified(true);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Clear All Banks?", mrNo);
    EXPECT_FALSE(smp::ClearAllBanks(banks, nullptr));
    ui.ExpectMessage("Clear All Banks?", mrYes);
    // Cancel at the first bank ends the whole command. No question is scripted for the second
    // bank, and the first must not be gone already, so both are still there.
    ui.ExpectMessage("Save changes to sampler bank 0", mrCancel);
    EXPECT_FALSE(smp::ClearAllBanks(banks, nullptr));
    EXPECT_EQ(banks.Count(), 2);

    // Puts an instrument of a bank that is about to go on the clipboard, so that the last check
    // sees it dropped. It is added before the flags are reset, so that adding it cannot leave the
    // bank modified.
    smp::CopyToClipboard(banks.Get(0)->Instruments.AddInstrument());
    for (TSamplerBank* b : {banks.Get(0), banks.Get(1)})
        b->SetModified(false), b->SetUntitled(false);
    // With unmodified, titled banks only the one question is expected, and no question about
    // saving.
    ui.ExpectMessage("Clear All Banks?", mrYes);
    EXPECT_TRUE(smp::ClearAllBanks(banks, nullptr));
    EXPECT_EQ(banks.Count(), 0);
    EXPECT_TRUE(smp::Clipboard().Empty());
}

TEST_F(WindowCommands, AnInstrumentForEachChosenSample)
{
    bank.Samples.Get(1)->Header.LoopMode = 3;
    // The bank has samples 0 to 2, so index 7 names none: nothing is made and the call returns
    // false.
    EXPECT_FALSE(smp::CreateInstrumentsForSamples(bank, {7}, nullptr));
    EXPECT_TRUE(smp::CreateInstrumentsForSamples(bank, {1, 2}, nullptr));
    EXPECT_EQ(Names(bank.Instruments), (NameList{"Piano", "S1", "S2"}));
    const TSBInstrument& made = *bank.Instruments.Get(1);
    ASSERT_EQ(made.Count(), 1);
    EXPECT_EQ(made.Get(0)->Sample(), bank.Samples.Get(1));
    // The loop type comes from the sample's header, and OwnLoopType is set along with it.
    EXPECT_EQ(made.Get(0)->Params.LoopType, 3);
    EXPECT_EQ(made.Get(0)->Params.OwnLoopType, 1);
    EXPECT_EQ(made.Get(0)->Params.Env1Release, 500);
}

// The dialogs answer through the sampler's hooks; each test leaves them empty again.
struct DialogHooks {
    // The hooks are shared by all tests and the lambdas refer to locals of one test. Resetting
    // them in a destructor also works when a failed ASSERT leaves the test early.
    ~DialogHooks()
    {
        smp::Hooks().SelectSamples = nullptr;
        smp::Hooks().EditBankInfo = nullptr;
    }
};

TEST_F(WindowCommands, CreateForSamplesAsksThenMakesAnInstrumentPerChosenSample)
{
    DialogHooks reset;
    EXPECT_FALSE(bank.Instruments.CreateForSamples()); // no dialog: nothing is made
    std::string caption;
    std::vector<std::string> offered;
    std::vector<int32_t> answer;
    // Returns answer as it is at the time of the call, so one hook serves both cases: an empty
    // list means cancelled, and a later {2} chooses S2.
    smp::Hooks().SelectSamples = [&](const std::string& c, const std::vector<std::string>& names, int32_t) {
        caption = c;
        offered = names;
        return answer;
    };
    EXPECT_FALSE(bank.Instruments.CreateForSamples()); // cancelled
    EXPECT_EQ(caption, "Create Instruments For Sample/s");
    EXPECT_EQ(offered, (NameList{"S0", "S1", "S2"}));
    EXPECT_EQ(bank.Instruments.Count(), 1);

    answer = {2};
    int locks = 0;
    // The caller's wrapper has to run the change it is given, or nothing would be made. It is
    // expected once, around the change and not around the dialog's question.
    EXPECT_TRUE(bank.Instruments.CreateForSamples([&](const std::function<void()>& change) {
        ++locks;
        change();
    }));
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(Names(bank.Instruments), (NameList{"Piano", "S2"}));
    const TSBZoneParams& p = bank.Instruments.Get(1)->Get(0)->Params;
    EXPECT_EQ(std::vector<int32_t>({p.Env1Attack, p.Env1Hold0, p.Env1Decay, p.Env1Release}),
              std::vector<int32_t>({4, 4, 12, 500}));
}

TEST_F(WindowCommands, EditInfoTakesTheTextsBackOnlyOnOk)
{
    DialogHooks reset;
    bank.BankName = "Old";
    bank.SetModified(false);
    EXPECT_FALSE(bank.EditInfo());
    bool ok = false;
    // The dialog overwrites the texts even when it then returns false. The bank is therefore only
    // unchanged if EditInfo hands out a copy and takes it back on true.
    smp::Hooks().EditBankInfo = [&](smp::BankInfoTexts& t) {
        EXPECT_EQ(t.BankName, "Old");
        t = {"New", "Me", "(c) me", "notes"};
        return ok;
    };
    EXPECT_FALSE(bank.EditInfo());
    EXPECT_EQ(bank.BankName, "Old");
    EXPECT_EQ(bank.Modified, 0);
    ok = true;
    EXPECT_TRUE(bank.EditInfo());
    EXPECT_EQ(std::vector<std::string>({bank.BankName, bank.Author, bank.Copyright, bank.Comment}),
              std::vector<std::string>({"New", "Me", "(c) me", "notes"}));
    // Only the accepted edit marks the bank as modified; the cancelled one above left the flag at
    // 0.
    EXPECT_EQ(bank.Modified, 1);
}

} // namespace
