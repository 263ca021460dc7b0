// A bank edit the sampler window makes (a zone removed, a bank loaded) while sampler cards hold
// notes and live MIDI arrives: no block fades, waits on a lock or allocates, the window takes
// the rack's lock nowhere in the edit's notice, each card's held notes end at its next block and
// its next note plays the new banks. A card that hangs holding the rack's lock loses the notice
// for no other card, and the blocks of an export's render hear it too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "platform/user_interface.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_midi.h"
#include "rack/sampler_rack_link.h"
#include "sampler/zone_commands.h"
#include "soundengine/live_midi_clock.h"
#include "support/hung_rack_lock.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/sine_bank_cards.h"

using namespace rack_test;

namespace {

using tlv_test::kSineBankNumber;

using PoolCard = TRizudUdivSynthBase<TRizududivGFXSynth>;

// The card's voices that are not free.
int Busy(TDSPPLuginX& Card)
{
    int n = 0;
    dynamic_cast<PoolCard&>(Card).ForEachVoice([&](TVORNVoice& v) { n += v.State != kVoiceFree ? 1 : 0; });
    return n;
}

// The sampler cards ask the rack window to repaint their bars at a bank edit; the Universal
// card has none to repaint.
bool AsksRepaint(TDSPPLuginX& Card) { return !dynamic_cast<pam::TPAMSynth*>(&Card); }

class LiveBankEdit : public LivePlayingRack {
protected:
    // The project's sampler on the sine bank, linked to the rack as the studio links it (the
    // project test checks the program's link is this one), and a bank file of the sine bank with
    // four zones; a one-channel, a sixteen-channel and the Universal card on the four zones into
    // the master, so that their players have the room for them;
    // then the bank cut to two zones. The Universal card plays it on its first oscillator.
    void AddSamplerCards()
    {
        global = std::make_unique<SineSampler>();
        TSampler& sampler = *GlobalSampler();
        TSamplerBank* bank = sampler.Banks.BankByNumber(kSineBankNumber);
        TSBInstrument* instrument = bank->Instruments.Get(0);
        for (int k = 1; k < 4; ++k)
            smp::AddSampleZones(*instrument, {0});
        bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.PublishBanks();
        ASSERT_TRUE(bank->SaveToFile(fourZones));
        link = std::make_unique<rack::SamplerRackLink>(*f.Rack);
        sampler.Synth = link.get();
        for (const char* kind : {"ZRPSAMPLERCARDLIB.DLL", "VORNSPMELODRUM_X5002.DLL", "SPUNIVERSALLIBXCV.DLL"}) {
            const int32_t id = f.Rack->NextFreeCardId();
            ASSERT_TRUE(f.Rack->CreateCard(kind, 0, true, id, 0)) << kind;
            TDSPPLuginX* card = f.Rack->GetCardById(id);
            ASSERT_NE(card, nullptr);
            f.Wire(*card, *f.Rack->Master);
            OnTheSineBank(f, *card);
            if (auto* pam = dynamic_cast<pam::TPAMSynth*>(card)) {
                // Its first oscillator on the project's sine bank.
                pam->SetParameter(pam::OscParam(0, 2), 1);
                pam->SetParameter(pam::OscParam(0, 184), float(pam::kSamplerbank));
                pam->LoadedBank = kSineBankNumber;
                pam->PamState->SetAllOscBanks();
            }
            ids.push_back(id);
            cards.push_back(card);
            // As the rack window's panel shows it: the card's repaint requests reach the hook.
            f.Rack->GetCardRecordById(id)->Panel = &panelByte;
        }
        f.Rack->OnPanelRequest = [this](TRizudUdivRecord& Record, int32_t Opcode, int32_t) {
            if (Opcode != rack::kRepaintBars) return;
            if (!plat::IsGuiThread()) offWindowThread = true;
            ++repaints[Record.Card() ? Record.Card()->PortNumber : -1];
        };
        ASSERT_NO_FATAL_FAILURE(CutToTwoZones());
    }
    void CutToTwoZones()
    {
        TSampler& sampler = *GlobalSampler();
        TSamplerBank* bank = sampler.Banks.BankByNumber(kSineBankNumber);
        ASSERT_TRUE(smp::RemoveZones(*bank->Instruments.Get(0), {2, 3}));
        bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.BanksChanged();
    }
    void TearDown() override
    {
        f.Rack->OnPanelRequest = nullptr;
        for (const int32_t id : ids) {
            f.Rack->GetCardRecordById(id)->Panel = nullptr;
            EXPECT_TRUE(f.Rack->RemoveCard(id));
        }
        if (global) GlobalSampler()->Synth = nullptr;
        link.reset();
        global.reset();
        LivePlayingRack::TearDown();
    }

    // The window's edit: a zone of the instrument removed, then the four-zone file loaded over
    // the bank, each with the calls the window makes.
    void Edit()
    {
        TSampler& sampler = *GlobalSampler();
        TSamplerBank* bank = sampler.Banks.BankByNumber(kSineBankNumber);
        ASSERT_TRUE(smp::RemoveZones(*bank->Instruments.Get(0), {1}));
        bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.BanksChanged();
        ASSERT_EQ(sampler.Banks.LoadBank(fourZones, kSineBankNumber, false), kSineBankNumber);
    }

    void HoldNotes()
    {
        for (TDSPPLuginX* card : cards)
            card->ReceiveConnectedMidi(FullNoteOn(64));
    }

    std::unique_ptr<SineSampler> global;
    std::unique_ptr<rack::SamplerRackLink> link;
    const std::string fourZones = dir.File("four.lb2");
    std::vector<int32_t> ids;
    std::vector<TDSPPLuginX*> cards;
    int panelByte = 0;
    // The bank repaints each card asked of the rack window, by card id.
    std::map<int32_t, int> repaints;
    bool offWindowThread = false;
};

TEST_P(LiveBankEdit, WhileCardsPlayHoldsNoLockEndsTheirNotesAtTheirNextBlockAndTheNextNotePlaysIt)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards());
    std::vector<double> before;
    for (TDSPPLuginX* card : cards) {
        before.push_back(Sounds(*card).Energy);
        ASSERT_GT(before.back(), 0.0) << card->RunningName << ": the sine bank's note is silent";
    }
    HoldNotes();
    size_t rackLocks = 0;
    std::vector<int> heldAtEdit;
    // A live keyboard plays on the test instrument through the edit.
    LiveKeys keys(*f.Rack, playing->PortNumber);
    const Heard h = HearWhile([&] {
        for (TDSPPLuginX* card : cards)
            heldAtEdit.push_back(Busy(*card));
        const tlv_test::LockScope scope({&GlobalSection});
        Edit();
        rackLocks = scope.Count(&GlobalSection);
    });
    EXPECT_GT(keys.Stop(), 0);
    EXPECT_EQ(rackLocks, 0u) << "the edit's notice took the rack's lock";
    ExpectUnheard(h);
    PumpWindow();
    EXPECT_FALSE(offWindowThread) << "a block called into the window thread";
    for (size_t c = 0; c < cards.size(); ++c) {
        SCOPED_TRACE(cards[c]->RunningName);
        // Two edits: a block may come between them or not.
        if (AsksRepaint(*cards[c])) {
            EXPECT_GE(repaints[ids[c]], 1) << "the card's repaint request did not reach the window";
            EXPECT_LE(repaints[ids[c]], 2);
        }
        EXPECT_GT(heldAtEdit[c], 0) << "the card held no note at the edit";
        EXPECT_EQ(Busy(*cards[c]), 0) << "the held note did not end at the card's next block";
        const Played after = Sounds(*cards[c]);
        EXPECT_GT(after.Energy, 3.0 * before[c]) << "the next note does not play the loaded four zones";
        EXPECT_EQ(after.Allocations, 0u) << "a note allocated on the audio thread";
    }
}

// A card hung in its block with the rack's lock held: the window waits its bounded time for none
// of the cards that play the banks, each takes the notice once the blocks run again.
TEST_P(LiveBankEdit, ACardThatHangsHoldingTheRacksLockLosesTheNoticeForNoOther)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards());
    std::vector<double> before;
    for (TDSPPLuginX* card : cards)
        before.push_back(Sounds(*card).Energy);
    HoldNotes();
    std::vector<float> out = engine->NewBlock();
    for (int b = 0; b < 20; ++b)
        engine->Render(out);
    for (TDSPPLuginX* card : cards)
        ASSERT_GT(Busy(*card), 0);
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 20;
    const auto savedTell = rack::OnRackNotResponding;
    rack::OnRackNotResponding = [](const std::string&) {};
    {
        const HungRackLock hung;
        Edit();
    }
    rack::OnRackNotResponding = savedTell;
    rack::GuiLockWaitMs = savedWait;
    engine->Render(out);
    for (size_t c = 0; c < cards.size(); ++c) {
        SCOPED_TRACE(cards[c]->RunningName);
        EXPECT_EQ(Busy(*cards[c]), 0) << "the notice was lost: the held note plays on";
        EXPECT_GT(Sounds(*cards[c]).Energy, 3.0 * before[c]) << "the next note does not play the loaded bank";
    }
}

// An export renders the rack on the window thread between the window's edits, the live engine
// held off: its next block ends the held notes and plays the new bank. With no engine at all the
// cards hear the code within the rack's wait.
TEST_P(LiveBankEdit, AnExportsRenderHearsTheEditAtItsNextBlock)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards());
    std::vector<float> out = engine->NewBlock();
    const auto render = [&](int Count) {
        double e = 0;
        for (int b = 0; b < Count; ++b) {
            f.Rack->RenderOfflineBlock(out.data(), int32_t(out.size()));
            for (const float v : out)
                e += double(v) * v;
        }
        return e;
    };
    // A note's energy over 200 blocks, the test instrument's held note taken out.
    const auto note = [&](TDSPPLuginX& Card) {
        render(20);
        const double held = render(200);
        Card.ReceiveConnectedMidi(FullNoteOn(60));
        const double e = render(200) - held;
        TCardMidiEvent off = FullNoteOn(60);
        off.Kind = 128;
        off.Value = 0;
        Card.ReceiveConnectedMidi(off);
        render(1000);
        return e;
    };
    for (const bool engineAttached : {true, false}) {
        SCOPED_TRACE(engineAttached ? "an engine attached" : "no engine");
        if (!engineAttached) {
            engine.reset();
            ASSERT_NO_FATAL_FAILURE(CutToTwoZones());
        }
        std::vector<double> before;
        for (TDSPPLuginX* card : cards)
            before.push_back(note(*card));
        HoldNotes();
        render(20);
        for (TDSPPLuginX* card : cards)
            ASSERT_GT(Busy(*card), 0);
        repaints.clear();
        Edit();
        render(1);
        PumpWindow();
        for (size_t c = 0; c < cards.size(); ++c) {
            SCOPED_TRACE(cards[c]->RunningName);
            EXPECT_EQ(Busy(*cards[c]), 0) << "the render's next block did not end the held note";
            // Both edits came before the block: one notice; within the rack's wait each is heard.
            EXPECT_EQ(repaints[ids[c]], !AsksRepaint(*cards[c]) ? 0 : engineAttached ? 1 : 2);
        }
        for (size_t c = 0; c < cards.size(); ++c)
            EXPECT_GT(note(*cards[c]), 3.0 * before[c]) << cards[c]->RunningName << ": the render's next note does not play the loaded bank";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveBankEdit, ::testing::Values(44100, 48000, 96000));

} // namespace
