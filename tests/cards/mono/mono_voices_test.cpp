/*
 * Checks what a mono voice does when a note is triggered on it: which running values, LFO phase,
 * envelope level and generator state restart, continue, or come from a previous voice. A test
 * makes a voice, fills a VoiceTriggerRecord with the previous state, an optional source voice and
 * one action per part, and passes it to Trigger. Envelopes are ticked directly, without rendering
 * audio. Changing the oscillator count and marking a voice for stealing are covered as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cards/mono/mono_voices.h"
#include "support/mono_checks.h"

namespace {

using mono_test::Rate;

// Attack 10 ms, decay 40 ms to 0.5, release 30 ms.
void ShapeEnvelope(TEnvStages& E)
{
    E.Stage(1).SetLength(10);
    E.Stage(3).SetLength(40);
    E.Stage(5).SetLength(30);
    E.SetLevel(0.5f);
}

// The voice has its rate and envelope shapes but no note yet; a test either triggers it directly
// or goes through Start.
template <class Voice> std::unique_ptr<Voice> MakeVoice(TDSPRateInfo& Info)
{
    auto v = std::make_unique<Voice>();
    v->SetInfo(Info);
    ShapeEnvelope(v->VolumeEnvelope);
    ShapeEnvelope(v->ModEnvelope);
    return v;
}

// All actions begin as kActKeep, so a test sets just the one it studies. A null Source means there
// is no previous voice to take anything from.
VoiceTriggerRecord Record(uint8_t PrevState, TVORNVoice* Source = nullptr)
{
    VoiceTriggerRecord r;
    r.PrevState = PrevState;
    r.Source = Source;
    r.Actions.fill(kActKeep);
    return r;
}

// State and velocity are in place before Trigger, and NoteStart comes last, the same order as for
// a real note in HeldVoice of the render tests.
void Start(TDSPMonoSynthVoice& V, VoiceTriggerRecord R)
{
    V.State = kVoiceHeld;
    V.Velocity = 1.0f;
    V.Trigger(R);
    V.NoteStart();
}

void Ticks(TEnvStages& E, int N)
{
    for (int i = 0; i < N; ++i)
        E.Tick(nullptr);
}

// The previous state in the record decides, not the voice's own State, which this test leaves
// alone. A free voice clears its distortion and level memory; a held or released one keeps it, so
// the sound runs on without a jump.
TEST(MonoVoices, FreeVoiceStartsItsRunningValuesFromZero)
{
    Rate rate;
    for (uint8_t prev : {kVoiceFree, kVoiceHeld, kVoiceReleased}) {
        auto v = MakeVoice<TDSPMonoSynthVoice1Osc>(rate.Info);
        v->PreDistState = 0.3f;
        v->PostDistState = -0.2f;
        v->SmoothedLevel = 0.7f;
        v->Trigger(*std::make_unique<VoiceTriggerRecord>(Record(prev)));
        const bool fresh = prev == kVoiceFree;
        EXPECT_EQ(v->PreDistState, fresh ? 0.0f : 0.3f) << int(prev);
        EXPECT_EQ(v->PostDistState, fresh ? 0.0f : -0.2f) << int(prev);
        EXPECT_EQ(v->SmoothedLevel, fresh ? 0.0f : 0.7f) << int(prev);
    }
}

TEST(MonoVoices, LfoActions)
{
    Rate rate;
    auto other = MakeVoice<TDSPMonoSynthVoice>(rate.Info);
    other->ModLFO.SetFrequency(3.0f);
    // The source runs at another frequency and for another number of steps than the voice under
    // test, so the two phases end up apart.
    for (int i = 0; i < 700; ++i)
        other->ModLFO.Process();
    const struct {
        uint8_t Action;
        const char* Expect; // "start", "other", "own"
    } cases[] = {{0, "start"}, {1, "other"}, {2, "own"}, {3, "own"}};
    // Action 0 goes back to StartPhase, 1 takes the phase of the source voice, and 2 and 3 both
    // leave the voice's own phase alone.
    for (const auto& c : cases) {
        auto v = MakeVoice<TDSPMonoSynthVoice>(rate.Info);
        v->ModLFO.SetFrequency(5.0f);
        for (int i = 0; i < 300; ++i)
            v->ModLFO.Process();
        const float own = v->ModLFO.Oscillator->Phase;
        // If the voice's own phase matched the start or the source phase, the outcomes could not
        // be told apart, so the test stops here.
        ASSERT_NE(own, v->ModLFO.Oscillator->StartPhase);
        ASSERT_NE(own, other->ModLFO.Oscillator->Phase);
        auto r = Record(kVoiceHeld, other.get());
        r.Actions[kLFOAction] = c.Action;
        v->Trigger(r);
        const float phase = v->ModLFO.Oscillator->Phase;
        const std::string expect = c.Expect;
        if (expect == "start") {
            EXPECT_EQ(phase, v->ModLFO.Oscillator->StartPhase);
        }
        if (expect == "other") {
            EXPECT_EQ(phase, other->ModLFO.Oscillator->Phase);
        }
        if (expect == "own") {
            EXPECT_EQ(phase, own) << int(c.Action);
        }
    }
    // Without the key sync the LFO runs on across notes.
    auto v = MakeVoice<TDSPMonoSynthVoice>(rate.Info);
    // This setting outranks the action: action 0 would restart the LFO, yet the phase must stay
    // where it was.
    v->ResetLFOOnNote = 0;
    v->ModLFO.SetFrequency(5.0f);
    for (int i = 0; i < 300; ++i)
        v->ModLFO.Process();
    const float own = v->ModLFO.Oscillator->Phase;
    ASSERT_NE(own, v->ModLFO.Oscillator->StartPhase);
    auto r = Record(kVoiceHeld);
    r.Actions[kLFOAction] = 0;
    v->Trigger(r);
    EXPECT_EQ(v->ModLFO.Oscillator->Phase, own);
}

// With no source voice, actions 1 and 2 both carry on from the level the voice's own envelope has
// reached, held or releasing. An envelope that has finished has no level to continue, so it starts
// afresh.
TEST(MonoVoices, EnvelopeActionsWithoutAPreviousVoiceUseTheOwnEnvelopes)
{
    Rate rate;
    const struct {
        const char* Name;
        uint8_t Action;
        int Release; // 0 held, 1 releasing, 2 finished
    } cases[] = {{"running, start from", 1, 0},
                 {"running, take over", 2, 0},
                 {"releasing, start from", 1, 1},
                 {"releasing, take over", 2, 1},
                 {"finished, take over", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = MakeVoice<TDSPMonoSynthVoice1Osc>(rate.Info);
        auto first = Record(kVoiceFree);
        first.Actions[kEnvelopeAction] = 0;
        Start(*v, first);
        TEnvStages& e = v->VolumeEnvelope;
        Ticks(e, 20);
        if (c.Release >= 1) {
            v->Release();
            // Ten ticks stop inside the release of 30, where the envelope still sounds; a hundred
            // run well past its end.
            Ticks(e, c.Release == 1 ? 10 : 100);
        }
        // The level is copied now because e refers to the live envelope, which the second Start
        // changes.
        const float level = e.Output;
        auto again = Record(kVoiceHeld);
        again.Actions[kEnvelopeAction] = c.Action;
        Start(*v, again);
        Ticks(e, 1);
        if (c.Release == 2) {
            // Finished: a plain restart from silence.
            EXPECT_EQ(level, 0.0f);
            EXPECT_LT(e.Output, 0.3f);
        } else {
            EXPECT_GT(level, 0.2f);
            EXPECT_NEAR(e.Output, level, 0.1f);
        }
        // In each case the second note must leave the envelope running, the finished one included.
        EXPECT_NE(e.State, TEnvStages::kStopped);
    }
}

// A new count builds new oscillators: the amplitude of 0.25 set on the first is back at 1
// afterwards. Slots from the count upwards are null, and a request for 50 is cut to
// kMaxVoiceOscillators.
TEST(MonoVoices, OscillatorCountReplacesEveryOscillator)
{
    Rate rate;
    auto v = MakeVoice<TDSPMonoSynthVoiceXOsc>(rate.Info);
    ASSERT_EQ(v->OscillatorCount, 1);
    v->Oscillators[0]->SetAmplitude(0.25f);
    v->SetOscillatorCount(20);
    EXPECT_EQ(v->OscillatorCount, 20);
    for (int i = 0; i < mono::kMaxVoiceOscillators; ++i)
        EXPECT_EQ(v->Oscillators[size_t(i)] != nullptr, i < 20) << i;
    EXPECT_EQ(v->Oscillators[0]->GetAmplitude(), 1.0f);
    v->SetOscillatorCount(50);
    EXPECT_EQ(v->OscillatorCount, mono::kMaxVoiceOscillators);
}

TEST(MonoVoices, MarkStealFadesOnlyASoundingVoice)
{
    Rate rate;
    auto idle = MakeVoice<TDSPMonoSynthVoice>(rate.Info);
    // An idle voice has nothing to fade, so its routine must stay as it was, though the steal mark
    // is still set.
    const auto routine = idle->VolumeEnvelope.Routine;
    idle->MarkSteal();
    EXPECT_EQ(idle->VolumeEnvelope.Routine, routine);
    EXPECT_EQ(idle->StealMark, 1);

    auto held = MakeVoice<TDSPMonoSynthVoice>(rate.Info);
    auto r = Record(kVoiceFree);
    r.Actions[kEnvelopeAction] = 0;
    Start(*held, r);
    Ticks(held->VolumeEnvelope, 20);
    held->MarkSteal();
    EXPECT_EQ(held->VolumeEnvelope.Routine, dsp::TEnvRoutine::FastFade);
}

TEST(MonoVoices, GeneratorsFollowTheirActions)
{
    Rate rate;
    auto previous = MakeVoice<TDSPMonoPluckVoice2>(rate.Info);
    // Opposite signs in the same slot reveal whether each string was copied from its own
    // counterpart or the two were swapped.
    previous->String1.Loop[3] = 0.125f;
    previous->String2.Loop[3] = -0.125f;
    auto v = MakeVoice<TDSPMonoPluckVoice2>(rate.Info);
    auto r = Record(kVoiceHeld, previous.get());
    r.Actions[mono::kStringAction] = 1;
    v->Trigger(r);
    EXPECT_EQ(v->String1.Loop[3], 0.125f);
    EXPECT_EQ(v->String2.Loop[3], -0.125f);

    // Phase action 1 continues the previous engine; 0 resets it.
    auto fmPrev = MakeVoice<TDSPMonoVoiceFM3>(rate.Info);
    fmPrev->FMX.SetPitch(60.0f);
    // One rendered block gives the previous engine a running phase to hand over.
    fmPrev->FMX.ProcessInPlace(fmPrev->FMX.OutputBlock);
    auto fm = MakeVoice<TDSPMonoVoiceFM3>(rate.Info);
    EXPECT_EQ(fm->OperatorEnvSpeed[2], 1.0f);
    auto p = Record(kVoiceHeld, fmPrev.get());
    p.Actions[mono::kPhaseAction] = 1;
    fm->Trigger(p);
    EXPECT_EQ(fm->FMX.CarrierPhase, fmPrev->FMX.CarrierPhase);
    // The record still names the source voice, but action 0 ignores it and sets the phase to zero.
    p.Actions[mono::kPhaseAction] = 0;
    fm->Trigger(p);
    EXPECT_EQ(fm->FMX.CarrierPhase, 0.0f);
}

} // namespace
