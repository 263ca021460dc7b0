/*
 * Sets up TSPVoices lists by hand, with ages, statuses and Finished flags written straight into
 * the voices, and checks which voice a note on or note off picks and what it leaves there. Age is
 * the shared thread: AdvanceAges raises it, a note on or a release puts it back to 0, and stealing
 * goes by the largest value. SetPolyphony comes before voices are indexed.
 */
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/design_voices.h"

namespace {

// The 0x90 status goes to NoteOff as well, so the method called decides between start and release,
// not the status byte. The last value, 2, is what the Channel check expects.
TCardMidiEvent Note(int16_t Key, int16_t Velocity = 100) { return {0x90, Key, Velocity, 2}; }

struct VoiceState {
    int32_t Age;
    bool Held;
    // Rows with two values describe a sounding voice; the loop stores the inverse in Finished, and
    // a finished voice counts as free even when its status is held.
    bool Sounding = true;
};

struct AllocationCase {
    const char* Name;
    std::vector<VoiceState> Voices;
    int Expected;
};

TEST(DesignVoices, NoteOnTakesAFreeVoiceElseStealsTheOldest)
{
    const AllocationCase cases[] = {
        {"oldest released voice", {{100, false}, {300, false}}, 1},
        {"released beats an older held voice", {{500, true}, {300, false}}, 1},
        {"released at age 0 does not count", {{0, false}, {40, true}}, 1},
        {"both held: the oldest is stolen", {{10, true}, {20, true}}, 1},
        {"equal ages: the lower index", {{50, false}, {50, false}}, 0},
        {"all ages 0: voice 0", {{0, false}, {0, false}, {0, false}}, 0},
        {"a fresh free voice beats older sounding ones", {{900, true}, {700, false}, {0, false, false}}, 2},
        {"a silenced held voice is free", {{900, false}, {10, true, false}}, 1},
        {"oldest of the free voices", {{5, false, false}, {60, false, false}, {900, true}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSPVoices list;
        list.SetPolyphony(int32_t(c.Voices.size()));
        for (size_t i = 0; i < c.Voices.size(); ++i) {
            list.Voices[i]->Age = c.Voices[i].Age;
            list.Voices[i]->Status = c.Voices[i].Held ? kVoiceHeld : kVoiceReleased;
            list.Voices[i]->Finished = !c.Voices[i].Sounding;
        }
        // Velocity 127 is the top of the MIDI range and scales to exactly 1, so the float checks
        // below can be exact.
        EXPECT_TRUE(list.NoteOn(Note(60, 127)));
        const TSPVoice& v = *list.Voices[size_t(c.Expected)];
        EXPECT_EQ(v.Note, 60);
        EXPECT_EQ(v.Status, kVoiceHeld);
        EXPECT_EQ(v.Age, 0);
        EXPECT_EQ(v.Velocity, 1.0f);
        EXPECT_EQ(v.NoteOnVelocity, 1.0f);
        EXPECT_EQ(v.Channel, 2);
        EXPECT_FALSE(v.Finished);
    }
}

TEST(DesignVoices, NotesInOneBlockTakeFreeVoicesThenStealTheOldest)
{
    TSPVoices list;
    list.SetPolyphony(3);
    // No AdvanceAges runs between these notes, so all ages are still 0 and free voices must be
    // found without help from age.
    const int16_t keys[] = {60, 62, 64};
    for (int16_t key : keys)
        list.NoteOn(Note(key));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Voices[i]->Note, keys[i]) << i;
        EXPECT_EQ(list.Voices[i]->Status, kVoiceHeld) << i;
    }
    // All three sound now: the one aged longest goes.
    int32_t samples = 10;
    list.AdvanceAges(samples);
    list.Voices[1]->Age = 50;
    list.NoteOn(Note(67));
    EXPECT_EQ(list.Voices[1]->Note, 67);
    EXPECT_EQ(list.Voices[0]->Note, 60);
    EXPECT_EQ(list.Voices[2]->Note, 64);
}

TEST(DesignVoices, NoteOffReleasesTheFirstHeldVoiceOfThatKey)
{
    TSPVoices list;
    list.SetPolyphony(3);
    int32_t samples = 5;
    list.NoteOn(Note(60));
    list.AdvanceAges(samples);
    list.NoteOn(Note(60));
    list.AdvanceAges(samples);

    // No voice holds key 61: the call still returns true and changes nothing. Voice 1 started
    // after the first advance and is at 5, while the unused voice 2 aged to 10 like voice 0.
    EXPECT_TRUE(list.NoteOff(Note(61, 64)));
    const int32_t ages[] = {10, 5, 10};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.Voices[i]->Age, ages[i]) << i;
    EXPECT_EQ(list.Voices[0]->Status, kVoiceHeld);

    // Two voices hold key 60 and the lower index goes. Velocity takes the release value 0, while
    // NoteOnVelocity keeps 100/127.
    EXPECT_TRUE(list.NoteOff(Note(60, 0)));
    EXPECT_EQ(list.Voices[0]->Status, kVoiceReleased);
    EXPECT_EQ(list.Voices[0]->Age, 0);
    EXPECT_EQ(list.Voices[0]->Velocity, 0.0f);
    EXPECT_EQ(list.Voices[0]->NoteOnVelocity, 100.0f / 127.0f);
    EXPECT_EQ(list.Voices[1]->Status, kVoiceHeld);
}

TEST(DesignVoices, ActiveVoicesAreClampedAndSilenced)
{
    struct Case {
        int32_t Polyphony, Asked, Expected;
    } cases[] = {{4, 0, 1}, {4, -3, 1}, {4, 12, 4}, {4, 2, 2}};
    for (const auto& c : cases) {
        TSPVoices list;
        list.SetPolyphony(c.Polyphony);
        list.NoteOn(Note(60));
        list.SetActiveVoices(c.Asked);
        EXPECT_EQ(list.ActiveVoices, c.Expected) << c.Asked;
        // Voice 0 is silenced even though it lies inside the new count in all four cases.
        EXPECT_TRUE(list.Voices[0]->Finished);
        EXPECT_EQ(list.Voices[0]->Status, kVoiceReleased);
    }
}

TEST(DesignVoices, AgesSaturateInsteadOfWrapping)
{
    TSPVoices list;
    list.SetPolyphony(2);
    // Adding 100 would pass INT32_MAX. A wrapped, negative age would make this voice look
    // youngest, and voice 1 at 1100 would be stolen instead.
    list.Voices[0]->Age = INT32_MAX - 10;
    list.Voices[1]->Age = 1000;
    list.Voices[0]->Status = list.Voices[1]->Status = kVoiceHeld;
    int32_t samples = 100;
    list.AdvanceAges(samples);
    EXPECT_EQ(list.Voices[0]->Age, INT32_MAX);
    list.NoteOn(Note(70));
    EXPECT_EQ(list.Voices[0]->Note, 70);
}

TEST(DesignVoices, ReleaseStepsFinishAVoiceAtItsLimit)
{
    TSPVoice v;
    v.Finished = false;
    v.ReleaseLimit = 2;
    v.StepRelease();
    EXPECT_FALSE(v.Finished);
    v.StepRelease();
    EXPECT_TRUE(v.Finished);
}

} // namespace
