// The rack's card list: ids, captions, names, the active card and removal.
#include <gtest/gtest.h>

#include "lock_probe.h"
#include "support/offline_song.h"
#include "support/rack_fixture.h"
#include "support/scripted_rack_view.h"

using namespace rack_test;

// Covers the rack's card bookkeeping from outside. Each test builds its own RackFixture, adds
// cards with small factory functions and then asks the rack or its Cards list. RemoveCard frees
// the card before it returns, so a test that needs the id afterwards copies PortNumber first. The
// later tests follow a removal to whatever may still point at the card: the active card, the
// parameter window, and the tracks of a song. The probe and busy cards talk to their test through
// static members, so those are set before the card uses them.
TEST(RackCards, NextFreeIdFillsTheFirstGap)
{
    RackFixture f;
    // Empties the list first, so that the ids in use are only the ones created below.
    f.Rack->RemoveAllCards();
    EXPECT_EQ(f.Rack->NextFreeCardId(), 1);
    // With 1, 2 and 4 taken the answer must be 3. Counting on from the highest id would give 5,
    // and counting the cards would give 4.
    for (int32_t id : {1, 2, 4})
        ASSERT_TRUE(f.Rack->CreateCardWith(MakeEffect, "FX.DLL", 0, false, id, 0));
    EXPECT_EQ(f.Rack->NextFreeCardId(), 3);
}

TEST(RackCards, ContainsOnlyTheCardsOfItsList)
{
    RackFixture f;
    TDSPPLuginX* effect = f.Add(MakeEffect)->Card();
    // Read now, because the card is freed by the removal below. After that the test uses the
    // pointer only as a value to look for.
    const int32_t id = effect->PortNumber;
    // A real card that was never added to the rack: being a card is not enough to be contained.
    cards_test::TestEffect stranger;
    EXPECT_TRUE(f.Rack->ContainsCard(effect));
    EXPECT_TRUE(f.Rack->ContainsCard(f.Rack->Master));
    EXPECT_FALSE(f.Rack->ContainsCard(&stranger));
    EXPECT_FALSE(f.Rack->ContainsCard(static_cast<const TDSPPLuginX*>(nullptr)));
    ASSERT_TRUE(f.Rack->RemoveCard(id));
    EXPECT_FALSE(f.Rack->ContainsCard(effect));
}

TEST(RackCards, UniqueCaptionTakesTheNextFreeNumber)
{
    RackFixture f;
    f.Add(MakeEffect)->Caption = "Pad";
    EXPECT_EQ(f.Rack->Cards.MakeUniqueCaption("Lead"), "Lead");
    // The first card of a name carries no number, so the second one is #2. Once "Pad#2" is taken
    // as well, the search goes on to 3.
    EXPECT_EQ(f.Rack->Cards.MakeUniqueCaption("Pad"), "Pad#2");
    f.Add(MakeEffect)->Caption = "Pad#2";
    EXPECT_EQ(f.Rack->Cards.MakeUniqueCaption("Pad"), "Pad#3");
}

TEST(RackCards, NewCardsNumberTheirCaptionsButALoadKeepsThem)
{
    RackFixture f;
    const std::string a = f.Add(MakeEffect)->Caption;
    EXPECT_EQ(f.Add(MakeEffect)->Caption, a + "#2");
    // The false makes this an addition as a load does it: the caption stays as it is even though
    // two cards already use it or a numbered form of it.
    EXPECT_EQ(f.Add(MakeEffect, false)->Caption, a);
}

TEST(RackCards, OutputNames)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    fx->Caption = "Echo";
    const int32_t id = fx->Card()->PortNumber;
    EXPECT_EQ(f.Rack->GetOutputName(id), std::to_string(id) + "-Echo");
    EXPECT_EQ(f.Rack->GetOutputName(999), "Not Specified");
    f.Rack->RemoveAllCards();
    // With an empty list the id no longer matters: 999 gave "Not Specified" while there were cards
    // and gives the same text as 1 now.
    for (int32_t any : {1, 999})
        EXPECT_EQ(f.Rack->GetOutputName(any), "No Rizududivs");
}

TEST(RackCards, LibraryNameMatchesInAnyCaseAndBlanks)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    fx->LibraryName = "SPREVERB1LIB.DLL";
    for (const char* name : {"SPREVERB1LIB.DLL", "spreverb1lib.dll", "  SpReverb1Lib.dll  "})
        EXPECT_EQ(f.Rack->Cards.CardByLibraryName(name), fx->Card()) << name;
    EXPECT_EQ(f.Rack->Cards.CardByLibraryName("SPREVERB2LIB.DLL"), nullptr);
}

TEST(RackCards, ActiveCardFallsBackToTheMasterAndKeepsAnInstrumentWhenInstrumentsOnly)
{
    RackFixture f;
    TDSPPLuginX* synth = f.Add(MakeInstrument)->Card();
    TDSPPLuginX* fx = f.Add(MakeEffect)->Card();
    // No card has the id 999, so the choice falls back to the master instead of leaving the former
    // card active.
    f.Rack->SelectActiveCard(999);
    EXPECT_EQ(f.Rack->ActiveCard, f.Rack->Master);
    f.Rack->SelectActiveCard(synth->PortNumber);
    f.Rack->SetInstrumentsOnly(true);
    // An effect is refused while only instruments may be active, and the refusal must leave both
    // ActiveCard and ActiveId at the synth.
    f.Rack->SelectActiveCard(fx->PortNumber);
    EXPECT_EQ(f.Rack->ActiveCard, synth);
    EXPECT_EQ(f.Rack->ActiveId, synth->PortNumber);
    f.Rack->SetInstrumentsOnly(false);
    f.Rack->SelectActiveCard(fx->PortNumber);
    EXPECT_EQ(f.Rack->ActiveCard, fx);
    // This removes the master too, so there is nothing to fall back to: the card becomes null and
    // the id -1 together.
    f.Rack->RemoveAllCards();
    EXPECT_EQ(f.Rack->ActiveCard, nullptr);
    EXPECT_EQ(f.Rack->ActiveId, -1);
}

// The active instrument removed while only instruments may be active: the master card may not
// take its place, and nothing stays active, so live MIDI and the rack window reach no freed card.
TEST(RackCards, RemovingTheActiveInstrumentWhenInstrumentsOnlyLeavesNoneActive)
{
    RackFixture f;
    TDSPPLuginX* synth = f.Add(MakeInstrument)->Card();
    TDSPPLuginX* other = f.Add(MakeInstrument)->Card();
    f.Rack->SetInstrumentsOnly(true);
    f.Rack->SelectActiveCard(synth->PortNumber);
    ASSERT_EQ(f.Rack->ActiveCard, synth);
    // Keeps what ActiveCard was at the moment of the notification, which a check after RemoveCard
    // could not tell.
    struct Listener : ScriptedRackView {
        using ScriptedRackView::ScriptedRackView;
        int changed = 0;
        TDSPPLuginX* seen = nullptr;
        void ActiveCardChanged() override
        {
            ++changed;
            seen = Rack.ActiveCard;
        }
    };
    auto listener = std::make_unique<Listener>(*f.Rack);
    // Starts at the card about to be removed, so seen is null at the end only if a notification
    // came and the active card had been cleared by then.
    listener->seen = synth;
    ASSERT_TRUE(f.Rack->RemoveCard(synth->PortNumber));
    // Copied out because the listener is destroyed before the checks.
    const int changed = listener->changed;
    TDSPPLuginX* seen = listener->seen;
    listener.reset();
    EXPECT_EQ(f.Rack->ActiveCard, nullptr);
    EXPECT_EQ(f.Rack->ActiveId, -1);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(seen, nullptr) << "the listener saw the removed card";
    TCardMidiEvent note;
    note.Kind = 144;
    note.Number = 60;
    note.Value = 100;
    // No expectation follows: the event has no card to go to, and the call must simply return.
    f.Rack->SendMidiToActiveCard(note);
    // Another card that is not the active one leaves it as it is.
    f.Rack->SelectActiveCard(other->PortNumber);
    TDSPPLuginX* fx = f.Add(MakeEffect)->Card();
    ASSERT_TRUE(f.Rack->RemoveCard(fx->PortNumber));
    EXPECT_EQ(f.Rack->ActiveCard, other);
}

TEST(RackCards, RemovingTheCardShownInTheParameterWindowPointsItAtTheMaster)
{
    RackFixture f;
    TDSPPLuginX* fx = f.Add(MakeEffect)->Card();
    int refreshed = 0;
    f.Rack->ParameterWindow = {true, fx, [&] { ++refreshed; }};
    // Counted with the new card already in the list, so its removal gives count - 1.
    const int32_t count = f.Rack->Cards.Count();
    const int32_t port = fx->PortNumber; // the card is gone after its removal
    EXPECT_TRUE(f.Rack->RemoveCard(port));
    EXPECT_FALSE(f.Rack->ParameterWindow.Visible);
    EXPECT_EQ(f.Rack->ParameterWindow.Card, f.Rack->Master);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(f.Rack->Cards.Count(), count - 1);
    // The id is unknown by now. The second call reports false, and the flag that marks a removal
    // in progress must be down after it.
    EXPECT_FALSE(f.Rack->RemoveCard(port));
    EXPECT_FALSE(f.Rack->RemovingCard);
}

namespace {
// Notes, as it is freed, whether the audio thread could take the rack lock meanwhile.
struct LockProbingEffect : cards_test::TestEffect {
    // The answer goes out through a pointer because the card's own members end with this
    // destructor. The pointer must lead to a living bool whenever such a card is freed.
    ~LockProbingEffect() override { *LockWasFree = tlv_test::GlobalSectionFreeElsewhere(); }
    static inline bool* LockWasFree = nullptr;
};
TDSPPLuginX** MakeLockProbe() { return (new LockProbingEffect)->GetHandle(); }
} // namespace

TEST(RackCards, ARemovedCardIsFreedWithTheLockLeft)
{
    RackFixture f;
    f.Render(2, kFloats44);
    bool lockWasFree = false;
    LockProbingEffect::LockWasFree = &lockWasFree;
    TDSPPLuginX* probe = f.Add(MakeLockProbe)->Card();
    f.Render(2, kFloats44);
    // lockWasFree starts as false, so it is true afterwards only if the destructor ran during this
    // call and found the lock free.
    ASSERT_TRUE(f.Rack->RemoveCard(probe->PortNumber));
    EXPECT_TRUE(lockWasFree) << "the card was freed with the audio block locked out";
    f.Render(2, kFloats44);
}

TEST(RackCards, SongSeesCardsThroughStableEntries)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    fx->Caption = "Echo";
    const int32_t id = fx->Card()->PortNumber;
    song::PluginHandle* entry = f.Rack->GetEntryByNumber(id);
    ASSERT_NE(entry, nullptr);
    // More cards make the list grow, and the address handed out before must still be the one for
    // this id.
    f.Add(MakeEffect);
    f.Add(MakeEffect);
    EXPECT_EQ(f.Rack->GetEntryByNumber(id), entry);
    EXPECT_EQ((*entry)->DisplayName(), "Echo");
    EXPECT_EQ(f.Rack->CardName(id), std::to_string(id) + "-Echo");
}

TEST(RackCards, TracksLetGoOfRemovedCardsAndPlayOn)
{
    enum class Removal { OneCard, WholeRack, RackReadBack };
    const struct {
        Removal How;
        bool KeepsPorts, FindsCards;
    } cases[] = {
        {Removal::OneCard, false, false}, {Removal::WholeRack, true, false}, {Removal::RackReadBack, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.How));
        SongOnRack song;
        // Ties the rack to the song's tracks for the removal. The tie is undone at the end of each
        // pass, before the song is destroyed.
        song.Rack->Sequencer = &song.Sequencer;
        TSequencerTrack& a = *song.Sequencer.Tracks().GetTrack(0);
        const int16_t id = a.Port;
        ASSERT_EQ(a.Plugin, song.Rack->GetCardByNumber(id));
        // Taken while the card is still there, so the read-back case brings back a card under the
        // same id.
        const TSynthConfig stored = song.Rack->BuildRackConfig();
        song.RenderSong(); // notes held and released: the card is one the song plays
        switch (c.How) {
        case Removal::OneCard:
            ASSERT_TRUE(song.Rack->RemoveCard(id));
            break;
        case Removal::WholeRack:
            song.Rack->NewRack();
            break;
        case Removal::RackReadBack:
            song.Rack->LoadRackConfig(stored);
            break;
        }
        // Removing one card sets the track's port to -1. A new rack keeps the number but leaves no
        // card behind it, and a rack read back finds its card again under the kept number.
        EXPECT_EQ(a.Port, c.KeepsPorts ? id : -1);
        // Stops the test on a mismatch, since the render below would otherwise play through a
        // wrong pointer.
        ASSERT_EQ(a.Plugin, c.FindsCards ? song.Rack->GetCardByNumber(id) : nullptr);
        EXPECT_EQ(a.Plugin != nullptr, c.FindsCards);
        // A locate sends every track's all-notes-off, then the song plays on.
        const std::vector<float> out = song.RenderSong();
        EXPECT_TRUE(std::ranges::all_of(out, [](float v) { return std::isfinite(v); }));
        if (c.FindsCards) {
            EXPECT_GT(std::ranges::max(out), 0.01f);
        }
        song.Rack->Sequencer = nullptr;
    }
}

namespace {
// Answers the busy question (8032) as told.
class BusyEffect : public cards_test::TestEffect {
public:
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override
    {
        // 0 means busy and 1 means not busy. Every other opcode goes on to the base card.
        if (Opcode == 8032) return Busy ? 0 : 1;
        return TestEffect::Perform(Opcode, Data, V1, V2, V3);
    }
    static inline bool Busy = false;
};
TDSPPLuginX** MakeBusyEffect() { return (new BusyEffect)->GetHandle(); }
} // namespace

TEST(RackCards, TheRackIsBusyWhileAnyOfItsCardsSaysSo)
{
    RackFixture f;
    f.Add(MakeEffect);
    f.Add(MakeBusyEffect);
    for (bool busy : {false, true}) {
        BusyEffect::Busy = busy;
        // One busy card among several is enough, and the plain effect beside it must not hide the
        // answer.
        EXPECT_EQ(f.Rack->AnyCardBusy(), busy);
    }
    // The flag is static and would outlast this test.
    BusyEffect::Busy = false;
}

TEST(RackCards, ARackWideThemeReachesEveryCardThatFollowsIt)
{
    RackFixture f;
    TDSPPLuginX& follows = *f.Add(MakeEffect)->Card();
    TDSPPLuginX& own = *f.Add(MakeEffect)->Card();
    TDSPPLuginX& caller = *f.Add(MakeInstrument)->Card();
    // The rack-wide theme is a global, so its value is kept here and set again through the caller
    // at the end.
    const int32_t before = cards::GlobalTheme;
    own.SetTheme(3); // a theme of its own: index 1
    follows.SetTheme(0);
    // The caller asks for theme style 104 rack-wide: every card that follows the rack takes index 3.
    caller.SetTheme(104);
    EXPECT_EQ(follows.ThemeIndex, 3);
    EXPECT_EQ(caller.ThemeIndex, 3);
    EXPECT_EQ(own.ThemeIndex, 1);
    caller.SetTheme(before);
    EXPECT_NE(follows.ThemeIndex, 3);
}
