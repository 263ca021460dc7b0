// The sampler card base and the Sampler1 card without a SoundFont: stored state, the own bank,
// names, notifications, the parameter table, program changes, glide and the modulation record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_name_tables.h"
#include "foundation/application.h"
#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "message_log.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "sampler/instrument_player.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "platform/dispatcher.h"
#include "foundation/post_back.h"
#include "scripted_user_interface.h"
#include "soundfont_fixtures.h"
#include "test_files.h"

namespace {

// The MIDI status bytes 0x90, 0xB0 and 0xC0 with a zero channel nibble, so events built from them
// are for the first channel.
constexpr int16_t kNoteOn = 144, kCC = 176, kProgram = 192;

// Counts what reaches the players.
struct SpyPlayer : TDSPSamplerInstr {
    // Stays -1 until a notification arrives, so a test must send some other value to tell the two
    // apart.
    int32_t notified = -1;
    void SourceNotify(int32_t value) override { notified = value; }
};

// A card that is ready to play once constructed: the constructor initialises it, asks for its
// voices and runs one block. With spies on, its voices hold SpyPlayers, so a test can see which
// notifications get through.
struct TestCard : TMirageBase {
    // spies_ is set in the initialiser list because CreateVoice reads it, and voices may be
    // created while the body below is still running. By then virtual calls already reach the
    // override in this struct.
    explicit TestCard(TSampler& s, bool ownBank = false, bool spies = false) : spies_(spies)
    {
        // The sampler and the own bank mode are in place before Initialize, so the card is set up
        // with them from the start.
        Sampler = &s;
        OwnBankMode = ownBank ? 1 : 0;
        Initialize();
        // The block after the request leaves the voice pool in place. Tests that call V(0) right
        // after construction depend on it.
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override
    {
        if (!spies_) return TMirageBase::CreateVoice(Index);
        auto player = std::make_unique<SpyPlayer>();
        // The spy points at the card's own channel record, so it must not outlive the card.
        player->ChannelParams = &ChannelParams;
        player->Sampler = Sampler;
        return std::make_unique<TSamplerVoice>(std::move(player));
    }
    TSamplerVoice* V(int32_t i) const { return SamplerVoice(i); }
    // Finds the first voice in pool order that holds the key. Any state but free counts, empty
    // slots are skipped, and the result is null when no voice matches.
    TSamplerVoice* Playing(int16_t key) const
    {
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TSamplerVoice* v = V(i); v && v->State != kVoiceFree && v->Key == key) return v;
        return nullptr;
    }
    using TSCSamplerBase::SamplerParameterDisplay;
    bool spies_;
};

// Serialises the card into a fresh stream and returns the bytes, so two states can be compared as
// plain vectors. With single set, the one-program form is written.
std::vector<uint8_t> Chunk(TMirageBase& card, bool single = false)
{
    TMemoryStream s;
    card.WriteChunk(s, single);
    return s.Bytes();
}

// A bank of root number 3 with two samples.
TSamplerBank* SampleBank(TSampler& sampler)
{
    TSamplerBank* bank = sampler.Banks.NewBank(3, 0);
    // The trailing space in "Empty " is part of the stored name. The order fixes the indices: 0 is
    // "Empty ", 1 is "Kick".
    for (const char* name : {"Empty ", "Kick"}) {
        TSBSample* s = bank->Samples.AddSample();
        s->SetName(name);
    }
    return bank;
}

TEST(SamplerCardBase, OwnBankRecordWithAnEmptyNameHoldsLengthZero)
{
    TSampler sampler;
    TestCard card(sampler, true);
    const std::vector<uint8_t> bytes = Chunk(card);
    // Stops the test here if the state is too short, since end() - 8 would otherwise point before
    // the first byte.
    ASSERT_GE(bytes.size(), 8u);
    const std::string tail(bytes.end() - 8, bytes.end());
    // Four tag characters and a four-byte length of zero. The explicit count of 8 is needed
    // because a plain literal would end at the first zero byte and compare four characters.
    EXPECT_EQ(tail, std::string("Kstl\0\0\0\0", 8));
    // A single program carries no bank name; a card without an own bank none either.
    const std::vector<uint8_t> single = Chunk(card, true);
    EXPECT_NE(std::string(single.end() - 8, single.end()).substr(0, 4), "Kstl");
    TestCard plain(sampler);
    const std::vector<uint8_t> none = Chunk(plain);
    EXPECT_NE(std::string(none.end() - 8, none.end()).substr(0, 4), "Kstl");
}

TEST(SamplerCardBase, AStateWithoutTheBankRecordLeavesTheStreamWhereItWas)
{
    TSampler sampler;
    TestCard plain(sampler);
    std::vector<uint8_t> bytes = Chunk(plain);
    // Taken before the four extra bytes are appended, so it marks where the card's own data ends
    // and what follows belongs to someone else.
    const int64_t size = int64_t(bytes.size());
    for (char c : std::string("NEXT"))
        bytes.push_back(uint8_t(c));
    // The owning card expects a bank record that the plain card never wrote, so it meets "NEXT"
    // where the tag would be.
    TestCard owner(sampler, true);
    TMemoryStream s(bytes);
    owner.ReadChunk(s, size, false);
    // A reader that kept the four bytes it looked at would stand at size + 4, and whatever reads
    // next would start in the wrong place.
    EXPECT_EQ(s.Position(), size);
    EXPECT_TRUE(owner.BankFileName.empty());
}

TEST(SamplerCardBase, StateRoundTripsByteForByte)
{
    TSampler sampler;
    TestCard a(sampler, true);
    a.BankFileName = "";
    a.SetParameter(TMirageBase::kGlideTime, -3986.0f);
    a.SetParameter(TMirageBase::kSamplePlus, 250.0f);
    const std::vector<uint8_t> first = Chunk(a);
    TMemoryStream settings;
    // Cleared after the chunk was taken, so just the settings stream carries the 0. That is why b
    // still shows 1 after ReadChunk and changes with ReadSettings.
    a.ProgramChangeSelectsPreset = 0;
    a.WriteSettings(settings);

    TestCard b(sampler, true);
    TMemoryStream s(first);
    b.ReadChunk(s, int64_t(first.size()), false);
    EXPECT_EQ(s.Position(), int64_t(first.size()));
    // Writing b again and comparing bytes covers the whole stored state without listing its
    // parameters.
    EXPECT_EQ(Chunk(b), first);
    // Writing left the stream at its end, so it has to be rewound before b can read it.
    settings.SetPosition(0);
    EXPECT_EQ(b.ProgramChangeSelectsPreset, 1);
    b.ReadSettings(settings);
    EXPECT_EQ(b.ProgramChangeSelectsPreset, 0);
    EXPECT_EQ(settings.Position(), settings.Size());
    const std::vector<uint8_t>& written = settings.Bytes();
    // The count of 7 keeps the two zero bytes at the end in the comparison.
    EXPECT_EQ(std::string(written.end() - 7, written.end()), std::string("smpB\x01\x00\x00", 7));
}

TEST(SamplerCardBase, AnOwnBankLoadsStoresItsNameReloadsLaterAndClears)
{
    InitPostBack();
    tlv_test::TempDir dir;
    const std::string file = dir.File("Own Bank.sf2");
    tlv_test::WriteFileBytes(file, tlv_test::SoundFontFixture("import"));
    TSampler sampler;
    sampler.Banks.NewBank(0, 0); // the default bank keeps root number 0
    TestCard card(sampler, true);
    // The spaces around the path are dropped: the name stored and later written to the state is
    // the bare path.
    card.LoadBankFile("  " + file + " ");
    ASSERT_GT(card.OwnBankNumber, 0);
    EXPECT_EQ(card.BankFileName, file);
    EXPECT_EQ(card.BankNumberForVoices(), card.OwnBankNumber);
    const std::vector<uint8_t> state = Chunk(card);
    // The record ends the state: 4 tag bytes, 4 length bytes, then the name. For a path of 20
    // characters the tail is the last 28 bytes and the name starts at offset 8.
    const std::string tail(state.end() - int64_t(file.size()) - 8, state.end());
    EXPECT_EQ(tail.substr(0, 4), "Kstl");
    EXPECT_EQ(tail.substr(8), file);

    // A state read names the bank at once but loads it on the GUI thread afterwards.
    TestCard later(sampler, true);
    TMemoryStream s(state);
    later.ReadChunk(s, int64_t(state.size()), false);
    EXPECT_EQ(later.BankFileName, file);
    // Zero means no own bank yet. The name is known already, but the number follows when the
    // dispatcher runs the waiting load.
    EXPECT_EQ(later.OwnBankNumber, 0);
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(later.OwnBankNumber, card.OwnBankNumber); // one bank, two users

    tlv_test::ScriptedUserInterface ui;
    // The answer has to be scripted before ClearBank asks, and it must be yes for the bank to be
    // let go.
    ui.ExpectMessage("Clear loaded bank?", mrYes);
    later.ClearBank();
    EXPECT_EQ(later.OwnBankNumber, 0);
    EXPECT_TRUE(later.BankFileName.empty());
    EXPECT_NE(sampler.Banks.BankByNumber(card.OwnBankNumber), nullptr); // still the first card's
}

TEST(SamplerCardBase, ABankThatCannotBeOpenedLeavesTheCardWithoutOne)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("broken.sf2");
    // A complete RIFF header whose little-endian size of 4 covers just the form type, so no chunks
    // follow. The form type is also "sfpk", not the "sfbk" of a plain SoundFont.
    tlv_test::WriteFileBytes(file, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'p', 'k'});
    TSampler sampler;
    TestCard card(sampler, true);
    // Has to exist before the load so that it collects the message the failure produces.
    tlv_test::MessageLog messages;
    card.LoadBankFile(file);
    EXPECT_EQ(card.OwnBankNumber, 0);
    EXPECT_TRUE(card.BankFileName.empty());
    // Calling back() on an empty list is undefined, so the test ends here if nothing was reported.
    ASSERT_FALSE(messages.Texts.empty());
    EXPECT_EQ(messages.Texts.back(), "There was some problem opening the sampler bank: " + file);
}

TEST(SamplerCardBase, OwnBankCardsOfferTheBankItemsFirst)
{
    TSampler sampler;
    // Both cards share one sampler and differ just in own bank mode, so a difference in their
    // menus comes from that mode.
    TestCard owner(sampler, true), plain(sampler);
    TMenuItemModel menu, other;
    owner.FillOptionsMenu(menu);
    plain.FillOptionsMenu(other);
    std::vector<std::string> captions;
    for (const auto& item : menu.Items)
        captions.push_back(item->Caption);
    const std::vector<std::string> first = {"Load Soundfont...", "Clear SoundFont", "Current Bank: Default Bank",
                                            "Load Soundfont - WARNING"};
    // Strictly more than four: the items common to both kinds of card come after the bank items.
    // It also keeps begin() + 4 within the list.
    ASSERT_GT(captions.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 4), first);
    for (const auto& item : other.Items)
        EXPECT_EQ(std::find(first.begin(), first.end(), item->Caption), first.end()) << item->Caption;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Currently using default built in bank. Click load bank to load a Tolvane sampler bank into the "
                     "plugin.",
                     mrOk);
    // Item 2 is the "Current Bank" entry. With no bank loaded, clicking it explains the default
    // bank; the expectation above must already be set.
    menu.Items[2]->OnClick(*menu.Items[2]);
}

TEST(SamplerCardBase, DamagedStatesNeverCrashOrAllocateWhatTheyClaim)
{
    TSampler sampler;
    TestCard source(sampler, true);
    // The file need not exist, as the card just stores the name. A name that isn't empty gives the
    // damage a real length and text to hit.
    source.BankFileName = "/nowhere/bank.sf2";
    const std::vector<uint8_t> good = Chunk(source);
    TestCard card(sampler, true);
    // One card is reused for all rounds, so whatever a damaged chunk leaves behind is also there
    // for the next one.
    tlv_test::FuzzInChild(good, 123, tlv_test::FuzzRounds(200), [&card](const std::vector<uint8_t>& bytes) {
        tlv_test::MessageLog quiet;
        TMemoryStream s(bytes);
        // A refused chunk leaves the name an earlier round read.
        card.BankFileName.clear();
        // A stream error is an accepted way to refuse damage. Other exceptions are not caught
        // here.
        try {
            card.ReadChunk(s, int64_t(bytes.size()), false);
        } catch (const EStreamError&) {
            // refused as damaged
        }
        // The name is read from the input, so it can't be longer than it. A length field claiming
        // more than the stream holds must not produce a string of that size.
        return card.BankFileName.size() <= bytes.size();
    });
}

TEST(SamplerCardBase, ClearingWithoutAnOwnBankSaysSoAndChangesNothing)
{
    TSampler sampler;
    TestCard card(sampler, true);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot clear default bank.", mrOk);
    card.ClearBank();
    EXPECT_EQ(card.OwnBankNumber, 0);
    EXPECT_TRUE(card.BankFileName.empty());
    // No source change is waiting, so the refused clear does not disturb the sound in use.
    EXPECT_EQ(card.SourcePending, 0);
}

TEST(SamplerCardBase, ASampleNamedEmptyShowsNothing)
{
    TSampler sampler;
    SampleBank(sampler);
    TestCard card(sampler);
    // Matches the root number SampleBank uses; the display looks the sample name up in the
    // selected bank.
    card.SelectedBank = 3;
    // Starts with other text, so the first check fails if the call leaves the string untouched
    // instead of emptying it.
    std::string text = "x";
    // Any parameter stands in for one of the sample kind: its descriptor decides.
    const int32_t sample = TMirageBase::kSamplePlus;
    card.ParamInfos->Items[size_t(sample)].Kind = TSCSamplerBase::kKindSample;
    EXPECT_TRUE(card.SamplerParameterDisplay(sample, 0.0f, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(card.SamplerParameterDisplay(sample, 1.0f, text));
    EXPECT_EQ(text, "Kick");
    // Puts back kind 59, which the parameter table test expects for Sample+. The edit goes through
    // a pointer to the table, so it would otherwise stay.
    card.ParamInfos->Items[size_t(sample)].Kind = 59;
}

TEST(SamplerCardBase, ZoneNotificationsReachOnlyTheSelectedSound)
{
    TSampler sampler;
    TestCard card(sampler, false, true);
    card.SelectedBank = 2;
    card.SelectedProgram = 5;
    // The cast holds because this card was built with spies, so CreateVoice put a SpyPlayer in its
    // voices.
    auto* spy = static_cast<SpyPlayer*>(card.V(0)->Player.get());
    // The numbers are value 7, program 4 and bank 2. The bank matches but program 4 is not the
    // selected 5, so the spy keeps -1; the second call with program 5 gets the 7 through.
    card.Perform(TSCSamplerBase::kNotifyZoneChanged, nullptr, 7.0f, 4.0f, 2.0f);
    EXPECT_EQ(spy->notified, -1);
    card.Perform(TSCSamplerBase::kNotifyZoneChanged, nullptr, 7.0f, 5.0f, 2.0f);
    EXPECT_EQ(spy->notified, 7);
}

TEST(Sampler1, ParameterTableIsStored)
{
    TSampler sampler;
    TestCard card(sampler);
    // Indices run from 0 to 362, so the last row of the table below is also the last parameter.
    EXPECT_EQ(card.ParameterCount, 363);
    EXPECT_EQ(card.EffectName, "Sampler1");
    struct Case {
        int32_t index;
        const char* name;
        int16_t kind;
        float min, max, natural;
    };
    const Case cases[] = {
        {10, "Bank", 42, 0, 127, 0},
        {11, "Instrument", 43, 0, 127, 0},
        {12, "Voices", 8, 1, 36, 4},
        {15, "Glide Time", 72, -13160, 12000, -13160},
        {18, "Gain", 75, 0, 1502, 1000},
        {19, "Interp Quality", 51, 0, 16, 0},
        {20, "", -1, 0, 0, 0}, // the first FX role
        {335, "Percussion Banks", 11, 0, 1, 0},
        {336, "FilterTypeOverride", 8, 0, 255, 0},
        {337, "KeyToVolume", 60, -1000, 1000, 20},
        {355, "ModModPitch", 75, -1667, 1667, 900},
        {359, "Sample+", 59, 0, 1000, 0},
        {360, "KeyAdd", 8, -60, 60, 0},
        {361, "DistVolTrackAmt", 59, 0, 1000, 0},
        {362, "DistVolTrackType", 123, 0, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const TParamInfo& d = card.ParamInfo(c.index);
        // A negative kind marks a row whose details are not compared; such a parameter must just
        // have a name.
        if (c.kind < 0) {
            EXPECT_FALSE(d.Name.empty());
            continue;
        }
        EXPECT_EQ(d.Name, c.name);
        EXPECT_EQ(d.Kind, c.kind);
        EXPECT_EQ(d.Min, c.min);
        EXPECT_EQ(d.Max, c.max);
        // Compares the default in natural units. The small tolerance leaves room for float
        // rounding between the normalised and the natural value.
        EXPECT_NEAR(card.GetParameter(c.index), c.natural, 0.01f);
    }
    EXPECT_EQ(card.ParamInfo(359).ControlLabel, "Sample+");
    EXPECT_EQ(card.ParamInfo(360).ControlLabel, "Key+");
}

// Bank 3 with one instrument: a looping sine zone over every key.
void LoopingInstrument(TSampler& sampler)
{
    TSamplerBank* bank = sampler.Banks.NewBank(3, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(4410);
    // One period is 100 samples, 441 Hz at 44100. The peak of 8000 becomes about 0.24 with the
    // scale of 1/32768 set below.
    for (int k = 0; k < 4410; ++k)
        s->Values()[k] = int16_t(8000.0 * std::sin(k * 2 * 3.14159265358979 / 100.0));
    s->Header.Length = 4410;
    s->Header.Scale = 1.0f / 32768.0f;
    s->Header.RootKey = 60;
    s->Header.LoopMode = 1;
    // 4400 samples are 44 whole periods, so a loop from sample 0 joins without a jump and the note
    // can sound for as long as a test needs.
    s->Header.LoopEnd = 4400;
    s->Wave.Header.SampleRate = 44100;
    TSBInstrument* instrument = bank->Instruments.AddInstrument();
    TSBInstrumentZone* z = instrument->AddZoneForSample(s);
    FillInstrumentZoneDefaults(z->Params);
    // Comes last, when the sample, its header and the zone are complete, so that cards get a
    // finished bank.
    sampler.PublishBanks();
}

TEST(Sampler1, GlideRunsFromThePreviousKeyOverItsTime)
{
    TSampler sampler;
    LoopingInstrument(sampler);
    struct Case {
        float glideTimecents;
        int blocks;
        float pitch; // of the second note, first note 60, second 72
    };
    // -3986 timecents are 100 ms.
    for (const Case c : {Case{-13160.0f, 1, 72.0f}, Case{-3986.0f, 50, 66.0f}, Case{-3986.0f, 150, 72.0f}}) {
        SCOPED_TRACE(c.blocks);
        // A new card for each case, so no earlier note can serve as the start of the first glide.
        TestCard card(sampler);
        card.SetSourceMode(2, 3, 0, 0);
        // Lets the card take up the new source before the first note arrives.
        card.ProcessBlock();
        card.SetParameter(TMirageBase::kGlideTime, c.glideTimecents);
        card.ReceiveMidi({kNoteOn, 60, 100, 0});
        card.ProcessBlock();
        // The first note after the pool was built starts at its own key.
        ASSERT_NE(card.Playing(60), nullptr);
        EXPECT_NEAR(card.Playing(60)->Player->Pitch, 60.0f, 0.01f);
        card.ReceiveMidi({kNoteOn, 72, 100, 0});
        // After 50 blocks the 100 ms glide is expected halfway, at 60 + 12 / 2 = 66, so a block is
        // about 1 ms. At 150 blocks it is over and holds 72. -13160 timecents is about 0.5 ms and
        // is done within one block.
        for (int b = 0; b < c.blocks; ++b)
            card.ProcessBlock();
        ASSERT_NE(card.Playing(72), nullptr);
        // The glide moves about 0.12 semitones per block, so 0.15 allows a shift of one block.
        EXPECT_NEAR(card.Playing(72)->Player->Pitch, c.pitch, 0.15f);
    }
}

TEST(Sampler1, ProgramChangesSelectBankAndProgram)
{
    TSampler sampler;
    TestCard card(sampler);
    struct Case {
        int16_t bank, program;
        float wantBank, wantProgram;
    };
    // Bank 130 wraps to 130 - 128 = 2. A -1 in either field drops the whole message: {5, -1}
    // doesn't even take bank 5. The cases share one card, so their order matters and the dropped
    // ones show the values left by the first.
    for (const Case c : {Case{130, 7, 2, 7}, Case{-1, 9, 2, 7}, Case{5, -1, 2, 7}, Case{1, 3, 1, 3}}) {
        SCOPED_TRACE(c.bank);
        card.ReceiveMidi({kProgram, c.bank, c.program, 0});
        EXPECT_EQ(card.GetParameter(TMirageBase::kBank), c.wantBank);
        EXPECT_EQ(card.GetParameter(TMirageBase::kInstrument), c.wantProgram);
        // The parameters change as soon as the message arrives; the selected bank and program are
        // checked after the next block.
        card.ProcessBlock();
        EXPECT_EQ(card.SelectedBank, int32_t(c.wantBank));
        EXPECT_EQ(card.SelectedProgram, int32_t(c.wantProgram));
    }
}

TEST(Sampler1, TheSameProgramAgainReappliesOnlyInInstrumentMode)
{
    TSampler sampler;
    // Mode 2 plays instruments, mode 1 a sample by its index.
    for (const int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        TestCard card(sampler);
        card.ReceiveMidi({TMirageBase::kSourceModeEvent, int16_t(mode), 0, 0});
        card.ProcessBlock();
        // Bank 0, program 0 is what the card already has. Mode 2 still queues the source again,
        // while mode 1 leaves nothing pending.
        card.ReceiveMidi({kProgram, 0, 0, 0});
        EXPECT_EQ(card.SourcePending, mode == 2 ? 1 : 0);
        // Works off the pending change, so the 1 expected below can come just from the new program
        // 4, which is queued in both modes.
        card.ProcessBlock();
        card.ReceiveMidi({kProgram, 0, 4, 0});
        EXPECT_EQ(card.SourcePending, 1);
    }
}

TEST(Sampler1, ResetModulatorOffsetsKeepsSampleStartAndKeyAdd)
{
    TSampler sampler;
    TestCard card(sampler);
    // Moves the whole range away from its stored values first. The loops depend on the order of
    // the parameter constants, with kSamplePlus and kKeyAdd lying after kModModCutoff.
    for (int32_t i = TMirageBase::kAttack; i <= TMirageBase::kKeyAdd; ++i)
        card.SetParameterNormalized(i, 0.9f);
    card.ResetModulatorOffsets();
    for (int32_t i = TMirageBase::kAttack; i <= TMirageBase::kModModCutoff; ++i)
        EXPECT_FLOAT_EQ(card.GetParameterNormalized(i), card.ParamInfo(i).DefaultValue) << i;
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(TMirageBase::kSamplePlus), 0.9f);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(TMirageBase::kKeyAdd), 0.9f);
}

TEST(Sampler1, ControllersFillTheChannelRecord)
{
    TSampler sampler;
    TestCard card(sampler);
    // Sample+ runs from 0 to 1000, so 500 gives an offset of 0.5. Controller 78 at 127 then adds
    // to it, and the sum stops at 1.
    card.SetParameter(TMirageBase::kSamplePlus, 500.0f);
    EXPECT_FLOAT_EQ(card.ChannelParams[smp::cp::kStartOffset], 0.5f);
    card.ReceiveMidi({kCC, 78, 127, 0});
    EXPECT_FLOAT_EQ(card.ChannelParams[smp::cp::kStartOffset], 1.0f); // limited
    // Release scale follows parameter 343 until controller 72 arrives.
    card.SetParameter(TMirageBase::kRelease, 2000.0f);
    EXPECT_NEAR(card.ChannelParams[smp::cp::kReleaseScale], 1000.0f, 1.0f);
    card.SetParameter(TMirageBase::kModAmt, 500.0f);
    // Depth 1 x pitch amount 0.5 x mod amount 0.5.
    EXPECT_NEAR(card.ChannelParams[smp::cp::kPitchLfoMod], 0.25f, 0.01f);
}

TEST(Sampler1, OlderProgramsGetTheirNewerParametersReset)
{
    TSampler sampler;
    TestCard card(sampler);
    struct Case {
        int32_t version;
        bool interpReset, trackReset;
    };
    // Version 5 gets both resets, 8 just the tracking pair and 12 none, so the interpolation limit
    // lies above 5 and below or at 8, and the tracking limit above 8 and at most 12.
    for (const Case c : {Case{5, true, true}, Case{8, false, true}, Case{12, false, false}}) {
        SCOPED_TRACE(c.version);
        // A reference into the program itself, filled again for each case because the upgrade
        // before it may have overwritten the values.
        auto& stored = card.Programs[1].Values;
        stored[TMirageBase::kInterpQuality] = 0.5f;
        stored[TMirageBase::kDistVolTrackAmt] = stored[TMirageBase::kDistVolTrackType] = 0.7f;
        card.UpgradeProgram(1, c.version);
        const auto& values = card.Programs[1].Values;
        EXPECT_FLOAT_EQ(values[TMirageBase::kInterpQuality], c.interpReset ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(values[TMirageBase::kDistVolTrackAmt],
                        c.trackReset ? card.ParamInfo(TMirageBase::kDistVolTrackAmt).DefaultValue : 0.7f);
        EXPECT_FLOAT_EQ(values[TMirageBase::kDistVolTrackType],
                        c.trackReset ? card.ParamInfo(TMirageBase::kDistVolTrackType).DefaultValue : 0.7f);
    }
}

TEST(Sampler1, ControllersSeventyToSeventyNineCarryTheCardsNames)
{
    TSampler sampler;
    TestCard card(sampler);
    card.DefaultControllerMap();
    // The position is the controller number minus 70: "Release" at index 2 belongs to controller
    // 72, "StartSample" at index 8 to controller 78.
    const char* names[] = {"Variation", "FltEnvAmt", "Release", "Attack",      "Cutoff",
                           "Decay",     "Sustain",   "Q",       "StartSample", "ResetSamplePos"};
    for (int32_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(70 + k);
        const TCCMapping* entry = card.CtrlMap->GetController(cards::kKindCC, 70 + k);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Label, names[k]);
    }
}

TEST(Sampler1, FilterTypeOverrideShowsPreDefForZero)
{
    TSampler sampler;
    TestCard card(sampler);
    std::string text;
    card.GetParameterDisplay(2, TMirageBase::kFilterTypeOverride, text, 0.0f);
    EXPECT_EQ(text, "PreDef");
    // Zero is taken by "PreDef", so the value is one above the filter type: 3 shows the name of
    // type 2, cut to 20 characters.
    card.GetParameterDisplay(2, TMirageBase::kFilterTypeOverride, text, 3.0f);
    EXPECT_EQ(text, std::string(FilterTypeShortName(2)).substr(0, 20));
    // An index beyond the 363 parameters gives a placeholder text instead of reading past the
    // table.
    card.GetParameterDisplay(2, 9999, text, 0.0f);
    EXPECT_EQ(text, "---");
}

TEST(Sampler1, AuditionPlaysASampleByIndexThroughRenderDirect)
{
    TSampler sampler;
    TSamplerBank* bank = sampler.Banks.NewBank(3, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(4000);
    // No loop is set, so the note ends with its data: 4000 samples at 44100 last about 91 ms.
    for (int k = 0; k < 4000; ++k)
        s->Values()[k] = int16_t(8000.0 * std::sin(k * 0.05));
    s->Header.Length = 4000;
    s->Header.Scale = 1.0f / 32768.0f;
    s->Header.RootKey = 60;
    s->Wave.Header.SampleRate = 44100;
    sampler.PublishBanks();
    TestCard card(sampler);
    // Mode 1 with bank 3 and index 0, which is the one sample added above.
    card.SetSourceMode(1, 3, 0, 0);
    EXPECT_EQ(card.PresetByIndexMode, 1);
    card.RenderDirect(); // the pool for sample voices is built
    card.ReceiveMidi({kNoteOn, 60, 100, 0});
    bool sound = false;
    // RenderDirect stands first in the condition so that it runs on all 20 passes. With sound
    // first, the || would skip rendering as soon as one block had been heard.
    for (int b = 0; b < 20; ++b)
        sound = card.RenderDirect() || sound;
    EXPECT_TRUE(sound);
    // A static counter shared between cards; it must be back at zero once no direct render is
    // running.
    EXPECT_EQ(TMirageBase::DirectRenders.load(), 0);
    // Bank and program parameters no longer choose the sound.
    card.SetParameter(TMirageBase::kBank, 9.0f);
    // Renders once more so that a source change caused by the parameter would have taken effect
    // before the check.
    card.RenderDirect();
    EXPECT_EQ(card.SelectedBank, 3);
}

} // namespace
