// The voice pool through the minimal pool card: sizing, voice choice, stealing, legato,
// pedals, all-notes controllers, glide start keys and the trigger decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "render_scope.h"
#include "support/pool_test_card.h"
#include "synthengine/voice_pool.h"

namespace {
using synth_test::PoolTestCard;

// Raw MIDI messages on channel 0: status 144 is note-on, 128 note-off and 176 control change, each
// followed by its two data values.
TCardMidiEvent On(int16_t Key, int16_t Velocity = 100) { return {144, Key, Velocity, 0}; }
TCardMidiEvent Off(int16_t Key) { return {128, Key, 0, 0}; }
TCardMidiEvent CC(int16_t n, int16_t v) { return {176, n, v, 0}; }

// A pool card that is ready to play once constructed. Extra asks for slots beyond the polyphony,
// so a stolen note can fade out in its own voice while the new one starts in another.
struct Card : PoolTestCard {
    explicit Card(int32_t Voices, bool Extra = false)
    {
        Initialize();
        Build(Voices, Extra);
    }
    // Finds the lowest slot that is not free and was triggered by Key, or -1. It compares the
    // played key and not SoundingKey, so transposing does not affect it, and a voice in its
    // release still counts.
    int32_t IndexOf(int16_t Key) const
    {
        for (int32_t i = 0; i < PoolSize; ++i)
            if (Voice(i)->State != kVoiceFree && Voice(i)->Key == Key) return i;
        return -1;
    }
};

TEST(VoicePool, PoolSizes)
{
    // With extra voices the sizes fit three ranges of the polyphony p: 2p + 1 up to 10 (8 gives
    // 17), p + p/2 + 1 with whole-number division from 11 to 20 (16 gives 25), and p + 1 from 21
    // (32 gives 33). Without them the pool is exactly as large as the polyphony.
    struct Case {
        int32_t Polyphony;
        bool Extra;
        int32_t Size;
    } cases[] = {{8, true, 17}, {16, true, 25}, {32, true, 33}, {8, false, 8}};
    for (const Case& c : cases) {
        Card card(c.Polyphony, c.Extra);
        EXPECT_EQ(card.PoolSize, c.Size) << c.Polyphony;
        EXPECT_EQ(card.Polyphony, c.Polyphony);
        EXPECT_EQ(int32_t(card.Voices.size()), c.Size);
    }
    // These polyphonies sit on the edges of the ranges, where the size drops although p grows: 10
    // gives 21 but 11 gives 17, and 20 gives 31 but 21 gives 22.
    for (auto [p, size] : {std::pair{1, 3}, {10, 21}, {11, 17}, {20, 31}, {21, 22}})
        EXPECT_EQ(synth::PoolSizeFor(p, true), size) << p;
}

TEST(VoicePool, VoicesChangeOnlyAtTheBlockStart)
{
    Card card(4);
    // Setting the parameter leaves the running pool as it is. The swap waits for the next
    // ProcessBlock, so voices do not change between two blocks.
    card.SetParameter(synth_test::kPoolVoicesParameter, 6);
    EXPECT_EQ(card.PoolSize, 4);
    card.ProcessBlock();
    EXPECT_EQ(card.PoolSize, 6);
}

TEST(VoicePool, NinthKeyTakesTheOldestReleasedThenHeldVoiceLowerIndexOnTies)
{
    // Released voices are taken before held ones, even older ones: in the third case 60 is the
    // oldest note, yet 64 goes because it is the older of the two released. Without a render
    // between the keys all ages are still 0, and the tie falls to the voice of the later key, 67
    // among all eight and 66 among the released pair.
    struct Case {
        bool RenderBetween;
        std::vector<int16_t> Released;
        int16_t Expected; // key of the voice taken
    } cases[] = {{true, {}, 60}, {false, {}, 67}, {true, {64, 66}, 64}, {false, {66, 64}, 66}};
    for (const Case& c : cases) {
        Card card(8);
        for (int16_t k = 60; k < 68; ++k) {
            card.ReceiveMidi(On(k));
            if (c.RenderBetween) card.ProcessBlock();
        }
        for (int16_t k : c.Released)
            card.ReceiveMidi(Off(k));
        // The slot has to be looked up before the ninth key arrives, because the steal overwrites
        // its Key and IndexOf would then return -1.
        const int32_t expected = card.IndexOf(c.Expected);
        card.ReceiveMidi(On(80));
        EXPECT_EQ(card.IndexOf(80), expected);
        EXPECT_EQ(card.IndexOf(c.Expected), -1);
        // PrevState keeps what the voice was doing before it was taken. By now its own State
        // already describes the new note.
        EXPECT_EQ(card.LastTrigger.PrevState, c.Released.empty() ? kVoiceHeld : kVoiceReleased);
    }
}

TEST(VoicePool, RepressedKeyReusesItsVoice)
{
    // Without extra voices a key that still has a voice, held or releasing, gets that same voice
    // back, so one key does not occupy two slots.
    Card card(8);
    card.ReceiveMidi(On(60));
    card.ReceiveMidi(On(62));
    const int32_t first = card.IndexOf(60), second = card.IndexOf(62);
    card.ReceiveMidi(On(60)); // still held
    EXPECT_EQ(card.LastTrigger.Voice, card.Voice(first));
    card.ReceiveMidi(Off(62));
    card.ReceiveMidi(On(62)); // in its release
    EXPECT_EQ(card.LastTrigger.Voice, card.Voice(second));
}

TEST(VoicePool, ExtraVoicesMarkTheOldestToFadeOut)
{
    // Polyphony 2 with extra slots. The blocks rendered after each key give the voices an age, and
    // that is what makes the third key mark voice 0 and move on to slot 2 instead of cutting voice
    // 0 off.
    Card card(2, true);
    card.ReceiveMidi(On(60));
    card.ProcessBlock();
    card.ReceiveMidi(On(62));
    card.ProcessBlock();
    card.ReceiveMidi(On(64));
    EXPECT_EQ(card.Voice(0)->StealMark, 1);
    EXPECT_EQ(card.Voice(0)->State, kVoiceHeld); // still sounding, fading out
    EXPECT_EQ(card.LastTrigger.Voice, card.Voice(2));
    EXPECT_EQ(card.Voice(2)->ExtraMark, 1);
    card.ReceiveMidi(Off(60)); // a marked voice ignores note-off
    EXPECT_EQ(card.Voice(0)->State, kVoiceHeld);

    Card young(2, true);
    young.ReceiveMidi(On(60));
    young.ReceiveMidi(On(62));
    young.ReceiveMidi(On(64)); // nothing has aged: the voice is taken at once
    EXPECT_EQ(young.Voice(1)->Key, 64);
    EXPECT_EQ(young.Voice(1)->StealMark, 0);
    EXPECT_EQ(young.Voice(2)->State, kVoiceFree);
}

TEST(VoicePool, SameKeyTwiceOnExtraVoicesNeedsTwoNoteOffs)
{
    // With extra voices a repeated key does not reuse its voice: the first is marked to fade and
    // the second press sounds in slot 1. The note-off then reaches the unmarked voice alone, and
    // the marked one stays held until its fade ends it.
    Card card(4, true);
    card.ReceiveMidi(On(60));
    card.ProcessBlock();
    card.ReceiveMidi(On(60));
    EXPECT_EQ(card.Voice(0)->StealMark, 1);
    EXPECT_EQ(card.Voice(1)->State, kVoiceHeld);
    card.ReceiveMidi(Off(60));
    EXPECT_EQ(card.Voice(1)->State, kVoiceReleased);
    EXPECT_EQ(card.Voice(0)->State, kVoiceHeld);
}

TEST(VoicePool, LegatoModeAndPattern)
{
    // Mode 0 stays off unless a pattern is set, in which case it becomes 2. Mode 40 is cut to 16,
    // and with the third argument at 1 mode 16 comes out as 14.
    EXPECT_EQ(synth::EffectiveLegatoMode(0, 0, 0), 0);
    EXPECT_EQ(synth::EffectiveLegatoMode(0, 5, 0), 2);
    EXPECT_EQ(synth::EffectiveLegatoMode(40, 0, 0), 16);
    EXPECT_EQ(synth::EffectiveLegatoMode(16, 3, 1), 14);
    struct Case {
        uint8_t Mode, Pattern;
        bool Legato;
        uint8_t Used;
    } cases[] = {{0, 0, false, 0}, {0, 5, true, 2}, {40, 0, true, 16}, {3, 0, true, 3}};
    for (const Case& c : cases) {
        Card card(8);
        card.Legato = true;
        card.LegatoMode = c.Mode;
        card.LegatoPattern = c.Pattern;
        // The first key has no earlier note to connect to, so it is not legato in any of the
        // cases, whatever the mode. The second key comes while 60 is held and shows the mode's
        // effect.
        card.ReceiveMidi(On(60));
        EXPECT_EQ(card.LastTrigger.IsLegato, 0);
        card.ReceiveMidi(On(62));
        EXPECT_EQ(card.LastTrigger.IsLegato != 0, c.Legato) << int(c.Mode);
        EXPECT_EQ(card.LastTrigger.LegatoModeUsed, c.Used);
        // The pattern reaches the record only when the trigger is legato; otherwise the record
        // holds 0.
        EXPECT_EQ(card.LastTrigger.LegatoPattern, c.Legato ? c.Pattern : 0);
        if (c.Legato) {
            EXPECT_EQ(card.LastTrigger.Decision, 8); // from a held voice into a free one
        }
    }
}

TEST(VoicePool, VelocitySoftPedalAndTranspose)
{
    Card card(8);
    card.ReceiveMidi(On(60, 127));
    // Velocity is scaled by 127, so 127 gives 1.0. A soft pedal value of 64 counts as down and
    // halves the velocity of notes struck from then on.
    EXPECT_FLOAT_EQ(card.LastTrigger.Voice->Velocity, 1.0f);
    card.ReceiveMidi(CC(67, 64));
    card.ReceiveMidi(On(62, 127));
    EXPECT_FLOAT_EQ(card.LastTrigger.Voice->Velocity, 0.5f);
    card.ReceiveMidi(CC(67, 0));

    // 120 + 12 = 132 is above the MIDI range and is clamped to 127. The note-off still carries the
    // played key 120, so the pool has to match it against Key; matching SoundingKey would leave
    // the note hanging.
    card.Transpose = 12;
    card.ReceiveMidi(On(120));
    TVORNVoice* v = card.LastTrigger.Voice;
    EXPECT_EQ(v->SoundingKey, 127);
    EXPECT_EQ(v->NoteInfo.Key, 127);
    card.ReceiveMidi(Off(120));
    EXPECT_EQ(v->State, kVoiceReleased);
}

TEST(VoicePool, SustainPedalAndAllNotesControllers)
{
    Card card(8);
    // While the pedal is down a note-off sets ReleasePending and leaves the voice held. Lifting
    // the pedal then carries out the postponed release.
    card.ReceiveMidi(CC(64, 127));
    card.ReceiveMidi(On(60));
    TVORNVoice* v = card.LastTrigger.Voice;
    card.ReceiveMidi(Off(60));
    EXPECT_EQ(v->State, kVoiceHeld);
    EXPECT_EQ(v->ReleasePending, 1);
    card.ReceiveMidi(CC(64, 0));
    EXPECT_EQ(v->State, kVoiceReleased);

    card.ReceiveMidi(CC(64, 127));
    card.ReceiveMidi(On(62));
    card.ReceiveMidi(CC(123, 0));
    EXPECT_EQ(card.LastTrigger.Voice->State, kVoiceHeld); // sustained notes outlive all-notes-off
    // Controller 120 silences at once, ignoring the pedal, and puts the voices straight back to
    // free without a release phase, so the sounding count drops to 0.
    card.ReceiveMidi(CC(120, 0));
    EXPECT_EQ(card.LastTrigger.Voice->State, kVoiceFree);
    EXPECT_EQ(card.SoundingCount, 0);
}

TEST(VoicePool, GlideStartsFromTheKeyBefore)
{
    Card card(8);
    // The first note has no predecessor and glides from its own key; the second glides from 60.
    // Run again after a reset, the first check also shows that the earlier 67 was forgotten, since
    // a remembered key would give 67 instead of 60.
    auto firstAndSecond = [&] {
        card.ReceiveMidi(On(60));
        EXPECT_FLOAT_EQ(card.LastTrigger.Voice->GlideFromKey, 60.0f);
        card.ReceiveMidi(On(67));
        EXPECT_FLOAT_EQ(card.LastTrigger.Voice->GlideFromKey, 60.0f);
        EXPECT_EQ(card.LastTrigger.Voice->NoteInfo.PrevKey, 60);
    };
    firstAndSecond();
    card.ReceiveMidi(CC(120, 0));
    firstAndSecond();
    // Rebuilding the pool has to clear the remembered key just as controller 120 does.
    card.Build(6);
    firstAndSecond();
}

TEST(VoicePool, DecisionAndActions)
{
    // Possible sources for the new note: another held voice, another released one, and the
    // triggered voice itself.
    TDSPEnvVoice held, released, voice;
    held.State = kVoiceHeld;
    released.State = kVoiceReleased;
    // The decisions fit 3 x source + previous state. The source counts 0 for none, 1 for the voice
    // itself and 2 for another voice; the state counts 0 for held, 1 for released and 2 for free.
    // The voice itself in its release gives 3 + 1 = 4, another voice into a free one 6 + 2 = 8.
    struct Case {
        TVORNVoice* Source;
        uint8_t Prev, LegatoMode, Mode;
        uint8_t Decision;
        bool Dropped;
        std::array<uint8_t, 6> Actions; // 0, 4, 6, 7, 12, 13
    } cases[] = {
        {nullptr, kVoiceFree, 0, 0, 2, false, {0, 0, 0, 0, 0, 0}},
        {nullptr, kVoiceHeld, 0, 0, 0, false, {2, 6, 3, 4, 0, 0}},
        {&held, kVoiceFree, 2, 0, 8, false, {2, 2, 0, 0, 2, 2}},
        {&held, kVoiceHeld, 1, 0, 6, false, {1, 1, 3, 4, 1, 1}},
        {&released, kVoiceHeld, 1, 0, 6, true, {2, 6, 3, 4, 0, 0}},
        {&released, kVoiceFree, 13, 0, 8, true, {0, 0, 0, 0, 0, 0}},
        {&voice, kVoiceHeld, 2, 0, 3, true, {2, 2, 3, 4, 2, 2}},
        {&voice, kVoiceReleased, 9, 4, 4, true, {2, 2, 3, 3, 2, 2}},
        {nullptr, kVoiceHeld, 0, 1, 0, false, {2, 6, 0, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        VoiceTriggerRecord r;
        r.Voice = &voice;
        r.Source = c.Source;
        r.PrevState = c.Prev;
        r.LegatoModeUsed = c.LegatoMode;
        r.ResetMode = c.Mode;
        bool armed = false;
        DecideTrigger(r, false, armed);
        EXPECT_EQ(r.Decision, c.Decision) << int(c.LegatoMode);
        // DecideTrigger clears Source when it is the triggered voice itself or a released voice,
        // so later steps do not copy from it. The decision number is still the one worked out with
        // the source present.
        EXPECT_EQ(r.Source == nullptr, c.Dropped || !c.Source);
        // These six actions vary with legato and reset mode and are listed per case. Actions 1, 5
        // and 15 follow from action 4 or from the decision tables, so they are checked against
        // those.
        const std::array<uint8_t, 6> got = {r.Actions[0], r.Actions[4],  r.Actions[6],
                                            r.Actions[7], r.Actions[12], r.Actions[13]};
        EXPECT_EQ(got, c.Actions) << int(c.Decision);
        EXPECT_EQ(r.Actions[1], r.Actions[4]);
        EXPECT_EQ(r.Actions[5], DecisionTableA[r.Decision]);
        EXPECT_EQ(r.Actions[15], DecisionTableB[r.Decision]);
        // An action left at kActUnset would mean that a component gets no instruction for this
        // trigger.
        for (uint8_t a : r.Actions)
            EXPECT_NE(a, kActUnset);
    }
}

TEST(VoicePool, NotesPedalsAndControllersAllocateNothing)
{
    // The card is built before the scope opens, so the pool's own allocations are not counted.
    Card card(32);
    tlv_test::RenderScope scope;
    for (int round = 0; round < 3; ++round) {
        card.FirstNoteEnvelope = uint8_t(round == 1); // notes that continue the first one's envelopes
        // 40 keys on 32 voices: the last eight have to steal, so the stealing path is covered as
        // well as the plain one.
        for (int16_t k = 30; k < 70; ++k)
            card.NoteOn(On(k));
        card.ControllerChanged(0, 64);
        for (int16_t k = 30; k < 70; ++k)
            card.NoteOff(Off(k));
        // Each round ends with all voices silenced, so the next one begins on a free pool and goes
        // through the same paths again.
        card.SustainOff(0);
        card.AllNotesOff(0);
        card.AllSoundOff(0);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

// Voices that count where they are made and freed.
std::atomic<int> gMadeElsewhere{0}, gFreedOnMain{0}, gFreedElsewhere{0};
// Written in SetUp, before a test starts its audio thread, and just read afterwards, so unlike the
// counters it need not be atomic.
std::thread::id gMain;

struct CountedVoice : synth_test::PoolTestVoice {
    CountedVoice()
    {
        if (std::this_thread::get_id() != gMain) ++gMadeElsewhere;
    }
    // The thread that runs the destructor decides the counter, which shows where a pool was really
    // freed, not where it was retired.
    ~CountedVoice() override { ++(std::this_thread::get_id() == gMain ? gFreedOnMain : gFreedElsewhere); }
};

// Pools are handed back to the GUI thread through PostBack; the test thread is that thread.
struct VoicePoolSwap : testing::Test {
    void SetUp() override
    {
        // Post-back has to be running before a card retires its first pool, and the test thread
        // must be recorded before the first counted voice is made, because both constructor and
        // destructor compare against it.
        InitPostBack();
        gMain = std::this_thread::get_id();
    }
    void TearDown() override { FinalizePostBack(); }
};

struct CountedCard : Card {
    // Card's constructor builds before this class exists: build counted voices again.
    explicit CountedCard(int32_t Voices) : Card(1) { Build(Voices); }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<CountedVoice>(); }
};

// The new pool is built on the GUI thread - at once, or through the dispatcher when the
// change arrives on the audio thread - swapped in at a block start without allocating, and
// the old pool is freed when the GUI thread pumps. Sounding notes stop; new notes sound.
TEST_F(VoicePoolSwap, PolyphonyChangeSwapsAPoolBuiltAsideAndFreesTheOldOnTheGuiThread)
{
    struct Case {
        const char* What;
        bool ChangeOnAudioThread;
    } cases[] = {{"voices set on the GUI thread", false}, {"voices set on the audio thread", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CountedCard card(4);
        for (int16_t k : {60, 64, 67})
            card.ReceiveMidi(On(k));
        ASSERT_TRUE(card.ProcessBlock());
        // Pools retired while the card was set up are freed here, before the counters go to zero.
        // Left waiting, they would add to the frees expected from the swap.
        plat::Dispatcher::Instance().Pump();
        gMadeElsewhere = gFreedOnMain = gFreedElsewhere = 0;

        // One render on the audio thread, inside a render scope.
        auto render = [&](auto&& Before) {
            bool sounding = false;
            const size_t allocations = tlv_test::AllocationsInRenderScopes();
            std::thread audio([&] {
                tlv_test::BeginRenderScope();
                Before();
                for (int b = 0; b < 3; ++b)
                    sounding = card.ProcessBlock();
                tlv_test::EndRenderScope();
            });
            // Joining first makes the thread's writes to sounding and to the allocation counter
            // visible before they are read here.
            audio.join();
            EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - allocations, 0u);
            return sounding;
        };
        if (c.ChangeOnAudioThread) {
            // The parameter is changed inside the render scope, so handing the request to the GUI
            // thread must not allocate either. The three blocks after it still run on the old pool
            // of 4.
            render([&] { card.SetParameter(synth_test::kPoolVoicesParameter, 6); });
            EXPECT_EQ(card.PoolSize, 4); // nothing built off the GUI thread
            plat::Dispatcher::Instance().Pump();
        } else {
            card.SetParameter(synth_test::kPoolVoicesParameter, 6);
        }
        // Both ways have now built the new pool of 6, but it stays aside until a block starts.
        EXPECT_EQ(card.PoolSize, 4);
        EXPECT_FALSE(render([] {})) << "sounding notes stop with the old pool";
        EXPECT_EQ(card.PoolSize, 6);
        EXPECT_EQ(card.Polyphony, 6);
        EXPECT_EQ(card.SoundingCount, 0);
        EXPECT_EQ(gMadeElsewhere, 0);
        EXPECT_EQ(gFreedOnMain + gFreedElsewhere, 0); // the old voices wait for the GUI thread
        plat::Dispatcher::Instance().Pump();
        // Four is the size of the retired pool. The six new voices are live and must not appear in
        // the count.
        EXPECT_EQ(gFreedOnMain, 4);
        EXPECT_EQ(gFreedElsewhere, 0);

        for (int16_t k : {60, 62, 64, 65, 67, 69})
            card.ReceiveMidi(On(k));
        EXPECT_EQ(card.SoundingCount, 6);
        EXPECT_TRUE(render([] {}));
    }
}

// Only the last of several changes before a block reaches the audio thread; pools it replaced
// are freed on the GUI thread at once. Going back to the live polyphony keeps the live pool.
TEST_F(VoicePoolSwap, OfSeveralChangesBeforeABlockTheLastCounts)
{
    // Changing 4 to 6 to 5 drops the waiting pool of 6 at once and leaves the live 4 to the pump.
    // 4 to 6 to 4 drops the 6 as well but keeps the live pool, so the note goes on and the pump
    // frees nothing. Asking for 4 again builds nothing at all.
    struct Case {
        std::vector<int32_t> Changes;
        int32_t Size;
        bool KeepsSounding;
        int FreedBeforeBlock, FreedByPump;
    } cases[] = {{{6, 5}, 5, false, 6, 4}, {{6, 4}, 4, true, 6, 0}, {{4}, 4, true, 0, 0}};
    for (const Case& c : cases) {
        // The trace number is the count of changes followed by the last value: {6, 5} shows as 25
        // and {4} as 14.
        SCOPED_TRACE(c.Changes.size() * 10 + c.Changes.back());
        CountedCard card(4);
        card.ReceiveMidi(On(60));
        ASSERT_TRUE(card.ProcessBlock());
        plat::Dispatcher::Instance().Pump();
        gFreedOnMain = gFreedElsewhere = 0;
        for (int32_t v : c.Changes)
            card.SetParameter(synth_test::kPoolVoicesParameter, float(v));
        EXPECT_EQ(gFreedOnMain, c.FreedBeforeBlock);
        EXPECT_EQ(card.ProcessBlock(), c.KeepsSounding);
        EXPECT_EQ(card.PoolSize, c.Size);
        plat::Dispatcher::Instance().Pump();
        // The counter is not reset between the two checks, so the expected value is the sum of
        // both stages: 6 + 4 = 10 in the first case.
        EXPECT_EQ(gFreedOnMain, c.FreedBeforeBlock + c.FreedByPump);
        EXPECT_EQ(gFreedElsewhere, 0);
    }
}

} // namespace

TEST(VoicePool, TriggerLeavesTheVoiceInItsNamedState)
{
    struct Case {
        const char* what;
        int16_t sustain, hold2, key, transpose;
        uint8_t sustainMark, holdMark;
        int16_t soundingKey;
    };
    // Pedals count as down from 64, so 63 leaves no mark. The sounding key is key plus transpose,
    // clamped to 0..127: 62 - 12 = 50, 120 + 24 = 144 becomes 127, and 5 - 12 = -7 becomes 0.
    const Case cases[] = {
        {"no pedals", 0, 0, 60, 0, 0, 0, 60},
        {"sustain down", 127, 0, 61, 0, 1, 0, 61},
        {"hold 2 down", 0, 64, 62, -12, 0, 1, 50},
        {"both, clamped high", 127, 127, 120, 24, 1, 1, 127},
        {"hold 2 just below half", 0, 63, 5, -12, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card(8);
        card.Transpose = c.transpose;
        // The pedals go down before the key, because the trigger takes their state into the
        // voice's marks. Both pending flags must stay 0, as no note-off has arrived yet.
        card.ReceiveMidi(CC(64, c.sustain));
        card.ReceiveMidi(CC(69, c.hold2));
        card.ReceiveMidi(On(c.key, 90));
        const TVORNVoice& v = *card.LastTrigger.Voice;
        EXPECT_EQ(v.State, kVoiceHeld);
        EXPECT_EQ(v.Key, c.key);
        EXPECT_EQ(v.SoundingKey, c.soundingKey);
        EXPECT_EQ(v.SustainMark, c.sustainMark);
        EXPECT_EQ(v.ReleasePending, 0);
        EXPECT_EQ(v.HoldMark, c.holdMark);
        EXPECT_EQ(v.HoldReleasePending, 0);
        EXPECT_EQ(v.PolyphonyAtBuild, 8);
        EXPECT_EQ(card.Voice(v.PoolIndex), &v);
        EXPECT_EQ(v.Age, 0);
        // -1 arms the envelope restart: the first StepVoiceEnvelope starts from the beginning and
        // sets the marker to 0.
        EXPECT_EQ(v.StepMarker, -1);
        EXPECT_FLOAT_EQ(v.GlideFromKey, float(c.soundingKey)); // the first note glides from itself
        EXPECT_EQ(card.LastTrigger.Key, c.key);
        EXPECT_EQ(card.LastTrigger.Velocity, 90);
        EXPECT_EQ(card.LastTrigger.PrevState, kVoiceFree);
        EXPECT_EQ(card.LastTrigger.IsLegato, 0);
        EXPECT_EQ(card.LastTrigger.LegatoModeUsed, 0);
        // What is remembered for the next note's glide is the transposed and clamped key, not the
        // played one.
        EXPECT_EQ(card.LastNoteKey, c.soundingKey);
        EXPECT_EQ(card.SoundingCount, 1);
    }
}

TEST(VoicePool, TuningControllersMoveTheTotalTune)
{
    // Raw 14-bit controller values: coarse (r / 128 - 64) semitones, fine adds (r % 128) hundredths.
    struct Case {
        int32_t controller, raw14;
        float total; // with BaseTune 0.5
    };
    // Worked out with the base of 0.5: coarse 66 gives 66 - 64 = 2, so 2.5, and 61 gives -3, so
    // -2.5. Fine 64 with 25 adds 0 + 0.25 for 0.75; 63 with 50 adds -1 + 0.5 and lands on 0.
    const Case cases[] = {{cards::kCoarseTuneController, 66 * 128, 2.5f},
                          {cards::kCoarseTuneController, 61 * 128, -2.5f},
                          {cards::kFineTuneController, 64 * 128 + 25, 0.75f},
                          {cards::kFineTuneController, 63 * 128 + 50, 0.0f}};
    for (const Case& c : cases) {
        Card card(2);
        card.BaseTune = 0.5f;
        // Raw holds the 14-bit value as a fraction of 16384. Dividing by a power of two is exact
        // in float, so the card can recover the same integer.
        card.ControllerState.Raw[c.controller] = float(c.raw14) / 16384.0f;
        card.ControllerChanged(0, c.controller);
        EXPECT_NEAR(card.TotalTune, c.total, 1e-5f) << c.controller << " " << c.raw14;
    }
}

TEST(VoicePool, EnvelopeCurveSettersTakeTheSharedCurves)
{
    Card card(2);
    for (int16_t kind : {int16_t(1), int16_t(7), int16_t(32), int16_t(0), int16_t(33), int16_t(-4)}) {
        SCOPED_TRACE(kind);
        card.SetEnv1Curve(kind);
        // Envelope 2 gets a different kind than envelope 1 each time, so a setter that wrote to
        // the other envelope's table would show.
        card.SetEnv2Curve(int16_t(kind == 1 ? 2 : 1));
        const float* table = GetCurveTable(kind);
        EXPECT_EQ(card.Env1CurveTable, table);
        EXPECT_EQ(card.Env2CurveTable, GetCurveTable(kind == 1 ? 2 : 1));
        for (float x : {0.0f, 0.25f, 0.5f, 1.0f}) {
            float y = x;
            card.Env1CurveFunc(y);
            // The curve function changes its argument in place. Where GetCurveTable returns null
            // there is no curve, and the value must come back as it was.
            EXPECT_EQ(y, table ? table[CurveIndex(x)] : x) << x;
        }
    }
    // Curve 1 is the decibel curve over 60 dB: a half-open envelope is 30 dB down.
    card.SetEnv1Curve(1);
    float half = 0.5f;
    card.Env1CurveFunc(half);
    // Half of 60 dB is 30 dB, and 10^(-30/20) is about 0.0316.
    EXPECT_NEAR(half, std::pow(10.0f, -30.0f / 20.0f), 1e-3f);
}

TEST(VoicePool, EnvelopeAmountGainAndTheVoiceEnvelopeStep)
{
    struct Gain {
        float env, amount, gain;
    };
    // The gain is 1 - amount x (1 - env). For env 0.25 and amount 0.5 that is 1 - 0.5 x 0.75 =
    // 0.625. Amount 0 ignores the envelope, and a negative amount turns it round: 0.5 with -1
    // gives 1.5.
    for (const Gain& g : {Gain{0.0f, 1.0f, 0.0f}, Gain{0.0f, 0.0f, 1.0f}, Gain{0.25f, 0.5f, 0.625f},
                          Gain{1.0f, 0.8f, 1.0f}, Gain{0.5f, -1.0f, 1.5f}})
        EXPECT_FLOAT_EQ(EnvAmountGain(g.env, g.amount), g.gain) << g.env << " " << g.amount;

    // The test voice's envelope 1: 2 ms attack, 40 ms decay to 0.7.
    Card card(4);
    card.ReceiveMidi(On(60, 127));
    auto& v = static_cast<TDSPEnvVoice&>(*card.LastTrigger.Voice);
    const int32_t ms = card.Info->SamplesPerMs;
    std::vector<float> full, none;
    // Reserved up front so that push_back does not allocate inside the render scope opened in the
    // loop.
    full.reserve(200);
    none.reserve(200);
    for (int32_t b = 0; b < 200; ++b) {
        tlv_test::RenderScope scope;
        const int32_t age = v.Age;
        full.push_back(card.StepVoiceEnvelope(v, 1.0f));
        EXPECT_EQ(v.Age, age + ms);
        EXPECT_EQ(v.StepMarker, 0);
        none.push_back(card.StepVoiceEnvelope(v, 0.0f));
    }
    EXPECT_EQ(none, std::vector<float>(200, 1.0f));
    // The first step is still inside the attack, the peak comes within the first four steps, and
    // after 200 the envelope rests at its sustain level.
    EXPECT_LT(full[0], 0.9f);
    EXPECT_GT(*std::max_element(full.begin(), full.begin() + 4), 0.9f);
    EXPECT_NEAR(full.back(), 0.7f, 0.01f);
    // A new trigger arms the restart: the next step starts the envelope from the beginning.
    v.StepMarker = -1;
    const float restarted = card.StepVoiceEnvelope(v, 0.5f);
    EXPECT_FLOAT_EQ(restarted, EnvAmountGain(v.Envelope1.OutputValue, 0.5f));
    EXPECT_LT(v.Envelope1.OutputValue, 0.9f);
}

TEST(VoicePool, TheRenderNamesTheLongestRunningVoiceLaterSlotOnTies)
{
    Card card(4);
    struct Case {
        std::array<int32_t, 4> Ages;
        int16_t Oldest;
    } cases[] = {{{5, 9, 9, 3}, 2}, {{0, 0, 0, 0}, 3}, {{7, 1, 2, 3}, 0}};
    for (const Case& c : cases) {
        // The running maximum starts at 0 for each pass, and a voice that equals it takes over the
        // name. That is why {5, 9, 9, 3} ends at slot 2 and four ages of 0 end at slot 3.
        int32_t largest = 0;
        for (int32_t i = 0; i < 4; ++i) {
            card.Voice(i)->Age = c.Ages[size_t(i)];
            card.NoteVoiceAge(*card.Voice(i), largest);
        }
        EXPECT_EQ(card.OldestVoice, c.Oldest);
        EXPECT_EQ(largest, *std::max_element(c.Ages.begin(), c.Ages.end()));
    }
}

TEST(VoicePool, FirstNoteModeContinuesTheEnvelopesOfTheLongestHeldNote)
{
    struct Case {
        const char* Name;
        bool Mode;
        bool ReleaseFirst;
        bool Continues;
    } cases[] = {{"mode off", false, false, false},
                 {"first note held", true, false, true},
                 {"first note released", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Card card(4);
        card.FirstNoteEnvelope = c.Mode ? 1 : 0;
        card.ReceiveMidi(On(60, 127));
        auto& first = static_cast<TDSPEnvVoice&>(*card.LastTrigger.Voice);
        for (int32_t b = 0; b < 30; ++b)
            card.ProcessBlock();
        int32_t largest = 0;
        // Names the first voice as the longest running one, which is where the second note looks
        // for envelopes to continue.
        card.NoteVoiceAge(first, largest);
        if (c.ReleaseFirst) card.ReceiveMidi(Off(60));
        const int32_t position = first.Envelope1.Position;
        const float held = first.Envelope1.HeldLevel;
        // A position above 0 is needed for the test to mean anything: at 0 a continued envelope
        // could not be told from a restarted one.
        ASSERT_TRUE(c.ReleaseFirst || position > 0);
        card.ReceiveMidi(On(64, 127));
        auto& second = static_cast<TDSPEnvVoice&>(*card.LastTrigger.Voice);
        ASSERT_NE(&second, &first);
        if (c.Continues) {
            EXPECT_EQ(second.Envelope1.Position, position);
            EXPECT_FLOAT_EQ(second.Envelope1.HeldLevel, held);
            // No block has run since the second key, so the first voice's envelope 2 has not moved
            // and can be compared directly.
            EXPECT_EQ(second.Envelope2.Position, first.Envelope2.Position);
        } else {
            EXPECT_EQ(second.Envelope1.Position, 0);
        }
        // The first note itself goes on untouched.
        EXPECT_EQ(first.Envelope1.Position, position);
    }
}
