// Card exchange: replace, insert before and clone, with the wires and tracks they carry over.
#include <gtest/gtest.h>

#include "rack/card_menu.h"
#include "rack/rack_connections.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "support/rack_fixture.h"
#include "support/scripted_rack_view.h"

using namespace rack_test;

namespace {

// PortNumber is the number that GetCardById, ConnectCards and a track's Port use for a card.
int32_t IdOf(const TDSPPLuginX& Card) { return Card.PortNumber; }

// Ids of the cards wired into input 0 (or out of output 0).
std::vector<int32_t> Sources(const TDSPPLuginX& Card)
{
    // Ids come in the order of the connection list, and the tests compare whole vectors, so an
    // expected list must follow wiring order. A connection refers to its card through a handle,
    // hence the double dereference.
    std::vector<int32_t> ids;
    for (const auto& c : Card.AudioInputs[0].Connections)
        ids.push_back((*c->Card)->PortNumber);
    return ids;
}
std::vector<int32_t> Destinations(const TDSPPLuginX& Card)
{
    std::vector<int32_t> ids;
    for (const auto& c : Card.AudioOutputs[0].Connections)
        ids.push_back((*c->Card)->PortNumber);
    return ids;
}

// A rack with a song whose "Select Plugin" dialog adds the card the test names.
struct ExchangeRack {
    // The fixture comes first because the sequencer, the reference and the view are built from its
    // rack. Members die in reverse, so the sequencer goes before the rack.
    RackFixture f;
    TSequencer seq{f.Rack.get()};
    TSynth& rack = *f.Rack;
    // Read when the dialog runs, not at construction, so a test may change it at any time before
    // the exchange.
    rack::CardFactory pick = MakeEffect;
    int dialogs = 0;
    bool accept = true;
    TSynth::PluginMenus menus;
    ScriptedRackView view{rack};

    ExchangeRack()
    {
        rack.Sequencer = &seq;
        // Stands in for the user: counts the dialog, then either cancels by returning false or
        // adds the picked card. It captures this, so an ExchangeRack must not be copied or moved.
        view.Select = [this](TSynth& Rack) {
            ++dialogs;
            if (!accept) return false;
            return Rack.CreateCardWith(pick, "TEST.DLL", -1000, true, Rack.NextFreeCardId(), -1000);
        };
    }
    // The sequencer is destroyed before the rack, which must not be left pointing at it.
    ~ExchangeRack() { rack.Sequencer = nullptr; }
    TDSPPLuginX& Add(rack::CardFactory Factory) { return *f.Add(Factory)->Card(); }
    // Builds a synth track under the song's root. Port is set before ResolveOutput, which looks up
    // the card for that number.
    TSequencerTrack* AddTrack(int16_t Port)
    {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(&seq.Root());
        t->TrackType = ttSynth;
        t->Port = Port;
        t->ResolveOutput();
        return t;
    }
    TDSPPLuginX& Newest() { return *rack.LastAdded->Card(); }
};

} // namespace

TEST(RackExchange, ReplacingAnInstrumentMovesItsTracksToTheNewCard)
{
    ExchangeRack x;
    TDSPPLuginX& old = x.Add(MakeInstrument);
    // Copied now, because the replacement removes the card and the reference old must not be used
    // after it.
    const int32_t oldId = IdOf(old);
    TSequencerTrack* track = x.AddTrack(int16_t(oldId));
    // A control track on the master: only tracks of the replaced card may move.
    TSequencerTrack* other = x.AddTrack(int16_t(x.rack.Master->PortNumber));
    // Taken after setup, so tracks offered while the first card was added do not count.
    const size_t offered = x.f.OfferedTracks.size();
    x.pick = MakeInstrument;

    x.rack.ReplaceCard(oldId, x.menus);

    TDSPPLuginX& fresh = x.Newest();
    // The new card is created while the old one still holds its id, so the two ids differ.
    EXPECT_NE(IdOf(fresh), oldId);
    EXPECT_EQ(x.rack.GetCardById(oldId), nullptr);
    EXPECT_EQ(track->Port, IdOf(fresh));
    ASSERT_NE(track->Plugin, nullptr);
    EXPECT_EQ(track->Plugin->RackNumber(), IdOf(fresh));
    EXPECT_EQ(other->Port, x.rack.Master->PortNumber);
    EXPECT_EQ(x.f.OfferedTracks.size(), offered) << "a replacement is offered no track";
    EXPECT_TRUE(x.rack.CreateTracks) << "the create-track flag comes back";
    // Exactly one source: the old card's wire is gone and the new card is wired once.
    EXPECT_EQ(Sources(*x.rack.Master), std::vector<int32_t>{IdOf(fresh)});
    EXPECT_TRUE(x.seq.Modified);
}

// Each row tries one exchange that must leave the rack as it was. A null message marks the row
// that gets as far as the dialog and is cancelled there; the others must be refused with their
// message before any dialog opens.
TEST(RackExchange, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool instrument;
        bool master;
        bool playing;
        const char* message;
    };
    const Case cases[] = {
        {"replace master", rack::kReplaceCard, false, true, false,
         "Cannot replace master card. Try insert before or clone FX"},
        {"insert before instrument", rack::kInsertCardBefore, true, false, false,
         "Cannot insert before an instrument. Insert before effects only."},
        {"while playing", rack::kCloneCard, false, false, true, "Not during playback or recording."},
        {"dialog cancelled", rack::kReplaceCard, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRack x;
        TDSPPLuginX& card = x.Add(c.instrument ? MakeInstrument : MakeEffect);
        const int32_t id = c.master ? IdOf(*x.rack.Master) : IdOf(card);
        x.seq.Playing = c.playing;
        // Set for every row, so a refusal that wrongly reached the dialog would show in the dialog
        // count and still add no card.
        x.accept = false;
        const int32_t count = x.rack.Cards.Count();
        tlv_test::ScriptedUserInterface ui;
        if (c.message) ui.ExpectMessage(c.message, mrOk, mtInformation);
        x.rack.ExchangeCard(id, c.kind, x.menus);
        EXPECT_EQ(x.dialogs, c.message ? 0 : 1);
        EXPECT_EQ(x.rack.Cards.Count(), count);
        EXPECT_NE(x.rack.GetCardById(id), nullptr);
        // Stopped again before the rack and its song are torn down at the end of the pass.
        x.seq.Playing = false;
    }
}

TEST(RackExchange, InsertBeforeAnEffectTakesOverItsInputs)
{
    ExchangeRack x;
    // An added instrument is already wired to the master. The test makes no such wire itself, yet
    // the last check expects it.
    TDSPPLuginX& one = x.Add(MakeInstrument);
    TDSPPLuginX& two = x.Add(MakeInstrument);
    TDSPPLuginX& fx = x.Add(MakeEffect);
    ASSERT_TRUE(x.rack.ConnectCards(IdOf(one), 0, false, false, 0, IdOf(fx)));
    ASSERT_TRUE(x.rack.ConnectCards(IdOf(two), 0, false, false, 0, IdOf(fx)));
    ASSERT_TRUE(x.rack.ConnectCards(IdOf(fx), 0, false, false, 0, IdOf(*x.rack.Master)));

    x.rack.InsertCardBefore(IdOf(fx), x.menus);

    TDSPPLuginX& fresh = x.Newest();
    EXPECT_EQ(Sources(fx), std::vector<int32_t>{IdOf(fresh)});
    // The inputs arrive in their old order, one before two.
    EXPECT_EQ(Sources(fresh), (std::vector<int32_t>{IdOf(one), IdOf(two)}));
    EXPECT_EQ(Destinations(fresh), std::vector<int32_t>{IdOf(fx)});
    EXPECT_EQ(Destinations(fx), std::vector<int32_t>{IdOf(*x.rack.Master)});
    // The instruments lost their wire into the effect on their own side too.
    for (TDSPPLuginX* source : {&one, &two})
        EXPECT_EQ(Destinations(*source), (std::vector<int32_t>{IdOf(*x.rack.Master), IdOf(fresh)}));
}

TEST(RackExchange, CloningAnEffectCopiesItsWiresAndKeepsTheOriginal)
{
    ExchangeRack x;
    TDSPPLuginX& one = x.Add(MakeInstrument);
    TDSPPLuginX& fx = x.Add(MakeEffect);
    ASSERT_TRUE(x.rack.ConnectCards(IdOf(one), 0, false, false, 0, IdOf(fx)));
    ASSERT_TRUE(x.rack.ConnectCards(IdOf(fx), 0, false, false, 0, IdOf(*x.rack.Master)));
    // A gain other than unity on the original wire, so a clone that copied gains would show 0.5
    // below instead of 1.0.
    fx.AudioInputs[0].Connections[0]->Gain = 0.5f;

    x.rack.CloneCard(IdOf(fx), x.menus);

    TDSPPLuginX& fresh = x.Newest();
    EXPECT_EQ(Sources(fresh), std::vector<int32_t>{IdOf(one)});
    EXPECT_EQ(Destinations(fresh), std::vector<int32_t>{IdOf(*x.rack.Master)});
    EXPECT_FLOAT_EQ(fresh.AudioInputs[0].Connections[0]->Gain, 1.0f) << "copies start at unity";
    // The original keeps both its wires, so the clone runs in parallel with it from the same
    // source to the same master.
    EXPECT_EQ(Sources(fx), std::vector<int32_t>{IdOf(one)});
    EXPECT_EQ(Destinations(fx), std::vector<int32_t>{IdOf(*x.rack.Master)});
}

// The card menu's three items, as the rack window offers them on an effect between an
// instrument and the master: the dialog gets the window's plug-in menus and the wires end as
// each exchange leaves them.
TEST(RackExchange, TheCardMenusItemsExchangeThroughTheWindowsDialog)
{
    // Selects the wiring expected at the end of the loop; the menu item's name alone drives the
    // action.
    enum Outcome { Replaced, InsertedBefore, Cloned };
    const std::pair<const char*, Outcome> cases[] = {
        {"miReplace", Replaced}, {"miInsertBefore", InsertedBefore}, {"miCloneFX", Cloned}};
    for (const auto& [item, outcome] : cases) {
        SCOPED_TRACE(item);
        ExchangeRack x;
        TDSPPLuginX& one = x.Add(MakeInstrument);
        TDSPPLuginX& fx = x.Add(MakeEffect);
        // Ids are taken before the exchange, because after a replacement fx no longer refers to a
        // live card. The Replaced branch below therefore uses only fxId.
        const int32_t fxId = IdOf(fx), master = IdOf(*x.rack.Master);
        ASSERT_TRUE(x.rack.ConnectCards(IdOf(one), 0, false, false, 0, fxId));
        ASSERT_TRUE(x.rack.ConnectCards(fxId, 0, false, false, 0, master));
        rack::RackWindowCommands commands(x.rack);
        TMenuItemModel instruments, effects, others;
        // Three separate models, so comparing addresses shows that each menu reached its own slot
        // and none were swapped.
        commands.Menus = {&instruments, &effects, &others};
        int marked = 0;
        commands.MarkSongModified = [&] { ++marked; };
        rack::CardMenu menu(x.rack, commands);
        // Tells the menu which card its items act on, so it has to come before Choose.
        menu.PrepareFor(fxId);

        ASSERT_TRUE(menu.Choose(item));

        EXPECT_EQ(x.dialogs, 1);
        EXPECT_EQ(x.view.Menus.Instruments, &instruments);
        EXPECT_EQ(x.view.Menus.Effects, &effects);
        EXPECT_EQ(x.view.Menus.Others, &others);
        // The command reports the change exactly once, however many wires it moved.
        EXPECT_EQ(marked, 1);
        TDSPPLuginX& fresh = x.Newest();
        ASSERT_NE(&fresh, &fx);
        // Common to all three outcomes: the new card is fed by the instrument. They differ in what
        // becomes of fx and where the new card leads.
        EXPECT_EQ(Sources(fresh), std::vector<int32_t>{IdOf(one)});
        switch (outcome) {
        case Replaced:
            EXPECT_EQ(x.rack.GetCardById(fxId), nullptr);
            EXPECT_EQ(Destinations(fresh), std::vector<int32_t>{master});
            break;
        // The chain becomes one, fresh, fx, master.
        case InsertedBefore:
            EXPECT_EQ(Sources(fx), std::vector<int32_t>{IdOf(fresh)});
            EXPECT_EQ(Destinations(fresh), std::vector<int32_t>{fxId});
            EXPECT_EQ(Destinations(fx), std::vector<int32_t>{master});
            break;
        case Cloned:
            EXPECT_EQ(Sources(fx), std::vector<int32_t>{IdOf(one)});
            EXPECT_EQ(Destinations(fresh), std::vector<int32_t>{master});
            EXPECT_EQ(Destinations(fx), std::vector<int32_t>{master});
            break;
        }
    }
}
