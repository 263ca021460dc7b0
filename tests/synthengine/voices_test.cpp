// Voices: how a trigger record starts the components, note start, scaling and level smoothing.
#include <gtest/gtest.h>

#include "render_scope.h"
#include "synthengine/voices.h"

namespace {

// Leaves all components as they are except the envelopes, so a test sees the effect of one action.
// Tests that need the sequencers set that action themselves. Source is borrowed and must outlive
// the trigger.
VoiceTriggerRecord Record(uint8_t EnvelopeAction, TVORNVoice* Source = nullptr)
{
    VoiceTriggerRecord r;
    r.Actions.fill(kActKeep);
    r.Actions[kEnvelopeAction] = EnvelopeAction;
    r.Source = Source;
    return r;
}

// Brings a voice to a running state: rates and velocity first, then a trigger without source that
// restarts envelopes and sequencers.
template <class V> void Start(V& v, float Velocity)
{
    v.SetInfo(DefaultRateInfo);
    v.Velocity = Velocity;
    auto r = Record(kActRestart);
    r.Actions[kSequencerAction] = kActRestart;
    v.Trigger(r);
}

void Step(TDSPEnvelope& e, int n)
{
    for (int i = 0; i < n; ++i)
        e.Process();
}

TEST(Voices, TakeOverWithoutSourceRunsGateOnEnvelopesOnAndRestartsGateOffOnesFromTheirLevel)
{
    TDSPEnvVoice v;
    for (TDSPADSR* e : {&v.Envelope1, &v.Envelope2}) {
        e->SetAttack(5);
        e->SetDecay(50);
        e->SetSustain(0.5f);
        e->SetRelease(100);
    }
    Start(v, 0.8f);
    Step(v.Envelope1, 300);
    Step(v.Envelope2, 300);
    v.Envelope2.Reset(); // its gate goes off
    // Twenty steps into a release set to 100 leave the level above zero, which gives the restart
    // something to fade from.
    Step(v.Envelope2, 20);
    const int32_t running = v.Envelope1.Position;
    const float level2 = v.Envelope2.Level;
    ASSERT_GT(level2, 0.0f);

    auto r = Record(kActTakeOver);
    v.Trigger(r);
    // With its gate open, envelope 1 simply runs on. Envelope 2 had been let go, so it goes back
    // to position 0 with its gate open and crossfades from the level it had reached, which avoids
    // a jump.
    EXPECT_EQ(v.Envelope1.Position, running);
    EXPECT_FALSE(v.Envelope1.Crossfading);
    EXPECT_EQ(v.Envelope2.Position, 0);
    EXPECT_GT(v.Envelope2.Gate, 0.0f);
    EXPECT_TRUE(v.Envelope2.Crossfading);
    EXPECT_FLOAT_EQ(v.Envelope2.CrossfadeStart, level2);
}

TEST(Voices, SourceWithFewerExtraEnvelopesRestartsTheSurplus)
{
    TDSPEnvVoice source, v;
    // The voice has one extra envelope more than its source. Number 0 can start from the source's
    // level, but number 1 has no partner and restarts plainly from 0, without a crossfade. It was
    // stepped 50 times beforehand so that position 0 proves the restart.
    SetVoiceEnvelopeCount(source, 1);
    SetVoiceEnvelopeCount(v, 2);
    Start(source, 1.0f);
    Step(*source.ExtraEnvelopes[0], 50);
    Start(v, 1.0f);
    Step(*v.ExtraEnvelopes[1], 50);
    v.Velocity = 0.5f;
    auto r = Record(kActStartFrom, &source);
    v.Trigger(r);
    EXPECT_TRUE(v.ExtraEnvelopes[0]->FromAttackOffset); // started from the source's level
    EXPECT_FALSE(v.ExtraEnvelopes[1]->FromAttackOffset);
    EXPECT_FALSE(v.ExtraEnvelopes[1]->Crossfading);
    EXPECT_EQ(v.ExtraEnvelopes[1]->Position, 0);
}

TEST(Voices, SequencerActionsWithAndWithoutSource)
{
    // 77 is the voice's own count and 5 the source's. Taking over copies the source's count if
    // there is one; without a source, taking over and starting from both leave 77. Restarting
    // gives 0.
    struct Case {
        uint8_t Action;
        bool WithSource;
        int32_t Expected;
    } cases[] = {{kActTakeOver, false, 77},
                 {kActStartFrom, false, 77},
                 {kActTakeOver, true, 5},
                 {kActRestart, false, 0},
                 {kActKeep, false, 77}};
    for (const Case& c : cases) {
        auto source = std::make_unique<TDSPSynthVoice>();
        auto v = std::make_unique<TDSPSynthVoice>();
        Start(*source, 1.0f);
        Start(*v, 1.0f);
        // The counters are set after Start, whose restart would put them back to 0.
        source->ForEachSequencer([](auto& s) { s.SampleCounter = 5; });
        v->ForEachSequencer([](auto& s) { s.SampleCounter = 77; });
        auto r = Record(kActKeep, c.WithSource ? source.get() : nullptr);
        r.Actions[kSequencerAction] = c.Action;
        v->Trigger(r);
        v->ForEachSequencer([&](auto& s) { EXPECT_EQ(s.SampleCounter, c.Expected) << int(c.Action); });
    }
}

TEST(Voices, NoteStartClampsKeyAndVelocity)
{
    // Velocity becomes MIDI by x 127 and rounding, so 0.5 gives 63.5 and then 64; 1.5 is clamped
    // to 127. Key 130 becomes 127 and -3 becomes 0. The scales are centred on key 60 and velocity
    // 64, so key 0 gives -1.
    struct Case {
        int16_t Note;
        float Velocity;
        int16_t Key, Midi;
    } cases[] = {{60, 1.0f, 60, 127}, {130, 0.5f, 127, 64}, {-3, 0.0f, 0, 0}, {64, 1.5f, 64, 127}};
    for (const Case& c : cases) {
        TVORNVoice v;
        v.SoundingKey = c.Note;
        v.Velocity = c.Velocity;
        v.NoteStart();
        EXPECT_EQ(v.NoteInfo.Key, c.Key) << c.Note;
        EXPECT_EQ(v.NoteInfo.MidiVelocity, c.Midi) << c.Velocity;
        EXPECT_FLOAT_EQ(v.NoteInfo.KeyScale, float(c.Key - 60) / 60.0f);
        EXPECT_FLOAT_EQ(v.NoteInfo.VelocityScale, float(c.Midi - 64) / 64.0f);
    }
}

TEST(Voices, ScalingLevels)
{
    TVoiceScaling s;
    s.LevelFactor = 0.5f;
    TVORNVoice v;
    v.Scaling = &s;
    v.SoundingKey = 60;
    v.Velocity = 0.5f;
    v.NoteStart();
    EXPECT_FLOAT_EQ(v.VelocityLevel, 0.5f * 0.75f);
    // The target is the velocity level times LevelFactor: 0.375 x 0.5 = 0.1875.
    EXPECT_FLOAT_EQ(v.LevelTarget, 0.5f * 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(v.NoteInfo.RateScale, 1.0f);
    // The voice points to the scaling, so a change made here takes effect at the next NoteStart
    // without assigning it again.
    s.KeyLevelTracking = 1.0f; // one octave up at full tracking: 1 / (1 + 12 x 0.2)
    v.SoundingKey = 72;
    v.NoteStart();
    EXPECT_NEAR(v.VelocityLevel, 0.375f / 3.4f, 1e-6f);
}

TEST(Voices, TrackingFactor)
{
    // With p = A x B the factor is 1 / (1 + p) for positive p and 1 - p for negative p, held
    // within 1/12 to 12. 12 x 1.1 = 13.2 would give 1/14.2 and stops at 1/12; -0.5 x 1 gives 1.5.
    struct Case {
        float A, B, Expected;
    } cases[] = {{12, 1.1f, 1.0f / 12}, {12, -1, 12}, {5, 0, 1}, {0, 3, 1}, {1, 0.5f, 1 / 1.5f}, {-0.5f, 1, 1.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VoiceTrackingFactor(c.A, c.B), c.Expected) << c.A << " " << c.B;
}

TEST(Voices, SmoothVoiceLevel)
{
    // A gap of 0.5 is halved per call, while one of 0.005 snaps to the target with step 0.
    // Previous receives the level the block starts from, and the returned step is per sample, so
    // previous + step x SamplesPerMs ends on the new level: 0.5 + 0.25 = 0.75.
    struct Case {
        float From, Target, After, Step;
    } cases[] = {{0, 1, 0.2f, 0.2f}, {0.5f, 1, 0.75f, 0.25f}, {0.995f, 1, 1, 0}, {1, 0.5f, 0.75f, -0.25f}};
    for (const Case& c : cases) {
        TVORNVoice v;
        v.SmoothedLevel = c.From;
        v.LevelTarget = c.Target;
        float previous = -1;
        const float step = SmoothVoiceLevel(v, previous);
        EXPECT_FLOAT_EQ(v.SmoothedLevel, c.After) << c.From;
        EXPECT_FLOAT_EQ(previous, c.Step == 0 ? c.Target : c.From);
        EXPECT_FLOAT_EQ(step, c.Step / float(DefaultRateInfo.SamplesPerMs));
    }
}

TEST(Voices, DecisionTablesOfTheVoiceFamilies)
{
    for (uint8_t d = 0; d < 9; ++d) {
        // Decisions come in rows of three, and the last of each row means that the voice was free.
        // From 6 on the source is another voice, and 3 is the held voice itself. The filter table
        // is non-zero where there is a source and the voice was not free: 3, 4, 6 and 7.
        const bool wasFree = d % 3 == 2;
        EXPECT_EQ(ExciteTableB[d] == 0, wasFree) << int(d);
        EXPECT_EQ(ExciteTableA[d] == 0, d != 3) << int(d);
        EXPECT_EQ(ArpTakeOverTable[d], d >= 6 ? 1 : 0) << int(d);
        EXPECT_EQ(KeepFilterTable[d] == 0, d == 0 || d == 1 || d == 2 || d == 5 || d == 8) << int(d);
    }
}

TEST(Voices, ArpeggiatorStateResetOrTakenOver)
{
    TDSPArpeggiatorVoice source, v;
    source.ArpStep = 9;
    v.ArpStep = 4;
    auto r = Record(kActKeep, &source);
    // The actions all say keep, so the decision alone drives the step: 6 takes the source's 9,
    // while 2 resets to 0 although the source is still set.
    r.Decision = 6;
    v.Trigger(r);
    EXPECT_EQ(v.ArpStep, 9);
    r.Decision = 2;
    v.Trigger(r);
    EXPECT_EQ(v.ArpStep, 0);
}

TEST(Voices, ReleaseAndResetStates)
{
    auto v = std::make_unique<TDSPSynthVoice6>();
    Start(*v, 1.0f);
    v->State = kVoiceHeld;
    v->SustainMark = v->ReleasePending = 1;
    v->Release();
    EXPECT_EQ(v->State, kVoiceReleased);
    EXPECT_EQ(v->SustainMark, 0);
    EXPECT_EQ(v->Envelope1.Gate, 0.0f);
    v->MarkSteal();
    EXPECT_EQ(v->StealMark, 1);
    // Reset returns the voice to free and puts both the sounding key and the glide pitch on 48, so
    // the two agree.
    v->Reset();
    EXPECT_EQ(v->State, kVoiceFree);
    EXPECT_EQ(v->SoundingKey, 48);
    EXPECT_FLOAT_EQ(v->GlidePitch, 48.0f);
}

TEST(Voices, TriggerAndNoteStartAllocateNothing)
{
    auto source = std::make_unique<TDSPSynthVoice6>();
    auto v = std::make_unique<TDSPSynthVoice6>();
    // Sizes are set before the scope opens. The request for 40 states ends at kMPBankBCapacity.
    SetVoiceEnvelopeCount(*v, 4);
    SetVoiceMPStatesA(*v, 31);
    SetVoiceMPStatesB(*v, 40);
    EXPECT_EQ(v->MPCountB, kMPBankBCapacity);
    Start(*source, 1.0f);
    Start(*v, 1.0f);
    tlv_test::RenderScope scope;
    for (uint8_t a : {kActRestart, kActTakeOver, kActStartFrom}) {
        auto r = Record(a, source.get());
        // Filling all the actions sends each kind through every component, not just through the
        // envelopes.
        r.Actions.fill(a);
        v->Trigger(r);
        v->SoundingKey = 64;
        v->NoteStart();
        v->Release();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
