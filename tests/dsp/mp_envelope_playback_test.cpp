/*
 * Runs envelopes one evaluation at a time and compares the voice state they leave behind with
 * values worked out by hand. Points and flags go into a Voice, which wires envelope, settings and
 * state together; Run then steps the state, and the tests read its level, position, index and
 * release fields. Notes are released or restarted between runs to check where playback resumes.
 * Other tests render the curve to an array, watch for allocations, or feed in states and settings
 * outside the normal range.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/mp_envelope_data.h"
#include "render_scope.h"

namespace {

struct Pt {
    int32_t time;
    float level;
    char flag = 0; // 'd' decay, 'l' loop start, 's' sustain
};

// An envelope with its own settings record and one voice state, as a card keeps them.
struct Voice {
    // The envelope is given the address of settings, and the state the address of env, so a Voice
    // must stay where it was built. A copy's state would still point at the first object's
    // envelope.
    TMPEnvelopeData env;
    TMPEnvSettings settings;
    TMPEnvState state;

    // With no points the envelope keeps the ones it was constructed with, which the
    // default-envelope tests rely on.
    explicit Voice(const std::vector<Pt>& points = {})
    {
        if (!points.empty()) {
            env.Clear();
            for (const Pt& p : points)
                env.AddPoint(p.level, float(p.time));
            // Flags are set in a second pass because the toggles address points by index, so the
            // points must all exist first.
            for (size_t i = 0; i < points.size(); ++i) {
                if (points[i].flag == 'd') env.ToggleDecayPoint(int32_t(i));
                if (points[i].flag == 'l') env.ToggleLoopStart(int32_t(i));
                if (points[i].flag == 's') env.ToggleSustainPoint(int32_t(i));
            }
        }
        env.AttachSettings(&settings);
        // Init leaves a state without an envelope, so the pointer is set after it and before the
        // reset.
        TMPEnvState::Init(state);
        state.Envelope = &env;
        env.ResetState(state);
    }
    // Evaluates n steps; returns the last level.
    float Run(int n)
    {
        for (int i = 0; i < n; ++i)
            env.ComputeValue(state);
        // Each evaluation computes the level and then advances, so the level belongs to the
        // position before the last step. Run(51) from the start returns the level at 50 while
        // Position already reads 51.
        return state.Level;
    }
};

TEST(MPEnvelopePlayback, DefaultEnvelopeGivesOneSignedOrNot)
{
    for (bool isSigned : {false, true}) {
        Voice v;
        v.env.SetSigned(isSigned);
        v.Run(1500);
        EXPECT_EQ(v.state.Output, 1.0f) << isSigned;
        EXPECT_EQ(v.state.LFOValue, 1.0f);
    }
}

TEST(MPEnvelopePlayback, OneEvaluationAdvancesOneMillisecond)
{
    Voice v;
    for (int i = 1; i <= 5; ++i) {
        v.Run(1);
        EXPECT_EQ(v.state.Position, float(i));
    }
}

TEST(MPEnvelopePlayback, CurveShapes)
{
    // Expected values are taken halfway along a rise from 0 to 1. For type 1 they follow 0.25 +
    // amount / 2, so an amount of 0.5 is a straight line; type 2 with amount 1 is already at the
    // top by then.
    const struct {
        uint8_t type;
        float amount, expected;
    } cases[] = {{1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {1, 1.0f, 0.75f}, {2, 1.0f, 1.0f}, {1, 0.0f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.amount);
        Voice v({{0, 0}, {100, 1}});
        v.env.GetPoint(0)->CurveType = c.type;
        v.env.GetPoint(0)->CurveAmount = c.amount;
        // The curve fields were written straight into the point, so the envelope has to bring its
        // stage data up to date before it renders.
        v.env.UpdateStageMarks();
        float values[2];
        v.env.RenderToArray(2, values); // positions 0 and 50
        EXPECT_FLOAT_EQ(values[0], 0.0f);
        EXPECT_FLOAT_EQ(values[1], c.expected);
    }
}

TEST(MPEnvelopePlayback, SustainHoldsAndReleaseModeZeroContinuesFromTheSustainTime)
{
    Voice v({{0, 0}, {100, 1}, {200, 0.6f, 's'}, {300, 0}});
    v.env.SetReleaseMode(0);
    EXPECT_FLOAT_EQ(v.Run(1000), 0.6f);
    // The position counts on while the level is held. That is why the release below has to bring
    // it back to 200, the sustain time, instead of going on from about 1000.
    EXPECT_GT(v.state.Position, 900.0f);
    v.env.ReleaseState(v.state);
    EXPECT_EQ(v.state.Position, 200.0f);
    EXPECT_EQ(v.state.ReleaseFlags, 0);
    EXPECT_NEAR(v.Run(51), 0.3f, 1e-5f); // evaluated at 250
    // 200 more steps pass the last point at 300, where the level stays at that point's 0.
    EXPECT_NEAR(v.Run(200), 0.0f, 1e-6f);
}

TEST(MPEnvelopePlayback, ReleaseModesJumpToTheSustainPointAndScale)
{
    // Released at level 0.5 on the way to a sustain level of 0.8: scale 0.625.
    const struct {
        // Mode 1 jumps to the sustain level and plays the tail unscaled, so halfway is (0.8 + 0.4)
        // / 2 = 0.6. Mode 2 starts from the released level but still heads for 0.4: (0.5 + 0.4) /
        // 2 = 0.45. Mode 3 scales the whole tail: 0.6 * 0.625 = 0.375.
        int32_t mode;
        float first, halfway;
    } cases[] = {{1, 0.8f, 0.6f}, {2, 0.5f, 0.45f}, {3, 0.5f, 0.375f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Voice v({{0, 0}, {80, 0.8f, 's'}, {180, 0.4f}});
        v.env.SetReleaseMode(c.mode);
        EXPECT_FLOAT_EQ(v.Run(51), 0.5f);
        v.env.ReleaseState(v.state);
        EXPECT_EQ(v.state.ReleaseFlags, 2);
        EXPECT_EQ(v.state.Index, 1);
        if (c.mode > 1) {
            EXPECT_FLOAT_EQ(v.state.ReleaseScale, 0.625f);
        }
        // The first step evaluates at 80, the sustain point, and 50 more end at 130, the middle of
        // the segment from 80 to 180.
        EXPECT_NEAR(v.Run(1), c.first, 1e-6f);
        EXPECT_NEAR(v.Run(50), c.halfway, 1e-6f);
    }
    // Without a sustain point there is nowhere to jump, and the flags read 1 instead of 2.
    Voice none({{0, 0}, {100, 1}});
    none.env.ReleaseState(none.state);
    EXPECT_EQ(none.state.ReleaseFlags, 1);
    none.env.SetAllowRelease(false);
    // The state starts afresh here, so the check below sees only the release that is not allowed.
    TMPEnvState::Init(none.state);
    none.env.ReleaseState(none.state);
    EXPECT_FALSE(none.state.Released);
}

// Index and position agree: the position lies within the current segment (one step of slack).
void ExpectIndexFollowsPosition(const Voice& v)
{
    // Index names the point a segment starts at, so the highest valid value is Count() - 2. The
    // ASSERTs leave this helper before GetPoint(i + 1) could be asked for a point past the end.
    const int32_t i = v.state.Index;
    ASSERT_GE(i, 0);
    ASSERT_LT(i, v.env.Count() - 1);
    EXPECT_GE(v.state.Position, float(v.env.GetPoint(i)->Time) - 1);
    EXPECT_LE(v.state.Position, float(v.env.GetPoint(i + 1)->Time) + 1);
}

TEST(MPEnvelopePlayback, LoopsStayBetweenLoopStartAndEndWhileHeld)
{
    const struct {
        uint8_t direction;
        bool reverses;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        Voice v({{0, 0}, {100, 1, 'l'}, {200, 0.2f}, {300, 0.8f, 's'}, {400, 0}});
        v.env.SetLoopDirection(c.direction);
        int wraps = 0, turns = 0;
        float lastDirection = 1, lastPosition = 0;
        for (int k = 0; k < 2000; ++k) {
            v.Run(1);
            // The attack up to the loop start at 100 lies outside the loop, so the bounds apply
            // only once it has been played.
            if (k > 100) {
                EXPECT_GE(v.state.Position, 99.0f);
                EXPECT_LE(v.state.Position, 301.0f);
                ExpectIndexFollowsPosition(v);
            }
            // A normal step moves by 1, so a larger change is a jump between the loop ends. The
            // loop spans 200 steps, which gives about nine wraps or turns in 2000, well above the
            // 5 asked for.
            if (std::fabs(v.state.Position - lastPosition) > 2) ++wraps;
            if (v.state.Direction != lastDirection) ++turns;
            lastDirection = v.state.Direction;
            lastPosition = v.state.Position;
        }
        if (c.reverses)
            EXPECT_GT(turns, 5);
        else
            EXPECT_GT(wraps, 5);
        v.env.ReleaseState(v.state);
        v.Run(500);
        EXPECT_EQ(v.state.Index, 4); // the release runs out past the loop
        EXPECT_EQ(v.state.Level, 0.0f);
    }
}

TEST(MPEnvelopePlayback, PingPongOverOneSegmentTurnsAtBothEnds)
{
    Voice v({{0, 0}, {100, 0, 'l'}, {200, 1, 's'}, {300, 0}});
    v.env.SetLoopDirection(2);
    float low = 1, high = 0;
    for (int k = 0; k < 1000; ++k) {
        v.Run(1);
        // The attack sits at level 0 and would satisfy the low bound without any loop. By step 300
        // the position has run up to 200 and back to 100, so from there on the extremes come from
        // the loop itself. One step changes the level by 0.01, so the limits allow about two
        // steps.
        if (k > 300) low = std::min(low, v.state.Level), high = std::max(high, v.state.Level);
    }
    EXPECT_LT(low, 0.02f);
    EXPECT_GT(high, 0.98f);
}

TEST(MPEnvelopePlayback, ContinueRampsFromTheScaledOldLevel)
{
    Voice v({{0, 0}, {100, 1, 'd'}, {200, 0.5f}});
    v.env.SetContinueMode(8); // factor 0.5
    EXPECT_EQ(v.env.AttackSpan(), 100);
    // Stands for the level the previous note left; it must be in place before StartNote, which
    // takes the ramp start from it: 0.6 * 0.5 = 0.3.
    v.state.Level = 0.6f;
    TVoiceNoteStart trigger;
    v.env.StartNote(&v.state, trigger);
    EXPECT_EQ(v.state.RampLength, 80);
    EXPECT_FLOAT_EQ(v.state.RampStart, 0.3f);
    EXPECT_FLOAT_EQ(v.Run(1), 0.3f);
    // The ramp fades from its start value into the envelope: halfway it gives (0.3 + 0.4) / 2 =
    // 0.35, where 0.4 is the envelope's own level at 40.
    EXPECT_NEAR(v.Run(40), 0.35f, 1e-5f); // halfway through the ramp at position 40
    EXPECT_NEAR(v.Run(40), 0.8f, 1e-5f);  // ramp over at position 80

    Voice plain({{0, 0}, {100, 1, 'd'}});
    plain.state.Level = 0.6f;
    plain.env.StartNote(&plain.state, trigger);
    // A counter of -1 means that no ramp is running.
    EXPECT_EQ(plain.state.RampCounter, -1);
}

TEST(MPEnvelopePlayback, TempoSyncFollowsTheTimeRecord)
{
    Voice v;
    v.env.SetSyncToTempo(true);
    // A synced envelope without a time record stands still; with one, each step advances by the
    // record's value, here 2.
    v.Run(100);
    EXPECT_EQ(v.state.Position, 0.0f);
    TVoiceTimeRecord tempo{2.0f};
    v.state.Tempo = &tempo;
    v.Run(100);
    EXPECT_EQ(v.state.Position, 200.0f);
}

TEST(MPEnvelopePlayback, LFOShapeAtChosenPhases)
{
    // With both shape values at 0.5, mode 1 is a triangle: 0 at phase 0, 1 at 0.5, and 0.5 at
    // either quarter. Phases outside 0 to 1 wrap, so 1.5 and -0.5 both give the value at 0.5.
    const struct {
        uint8_t mode;
        float phase, pw, skew, expected;
    } cases[] = {
        {1, 0.25f, 0.5f, 0.5f, 0.5f}, {1, 0.0f, 0.5f, 0.5f, 0.0f},  {1, 0.5f, 0.5f, 0.5f, 1.0f},
        {1, 0.75f, 0.5f, 0.5f, 0.5f}, {2, 0.25f, 0.5f, 0.5f, 0.5f}, {2, 0.0f, 0.5f, 0.5f, 0.0f},
        {1, 0.5f, 1.0f, 0.5f, 1.0f},  {1, 0.1f, 0.0f, 0.5f, 0.0f},  {1, 1.0f, 0.0f, 1.0f, 1.0f}, // zero-width edge
        {1, 1.5f, 0.5f, 0.5f, 1.0f},  {1, -0.5f, 0.5f, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " phase " << c.phase << " pw " << c.pw);
        Voice v;
        v.env.SetMode(c.mode);
        v.env.SetLFOPhase(c.phase);
        v.env.SetLFOPulseWidth(c.pw);
        v.env.SetLFOSkew(c.skew);
        v.Run(1);
        EXPECT_NEAR(v.state.Output, c.expected, 1e-6f);
        EXPECT_EQ(v.state.LFOValue, v.state.Output);
    }
}

TEST(MPEnvelopePlayback, OutputStaysFiniteForEdgeShapes)
{
    for (float skew : {0.0f, 1.0f})
        for (float pw : {0.0f, 0.3f, 1.0f}) {
            Voice v;
            v.env.SetMode(1);
            v.env.SetLFOSpeed(1.0f);
            v.env.SetLFOSkew(skew);
            v.env.SetLFOPulseWidth(pw);
            v.env.SetSmoothing(2);
            // NaN spreads through arithmetic, so a finite output shows that this offset is caught
            // before it reaches the result.
            v.settings.LFOSkewOffset = std::nanf("");
            for (int k = 0; k < 200; ++k) {
                v.Run(1);
                ASSERT_TRUE(std::isfinite(v.state.Output)) << skew << " " << pw << " " << k;
            }
        }
}

TEST(MPEnvelopePlayback, RenderToArrayAndSegmentSearchLeaveVoicesRunning)
{
    Voice v({{0, 0}, {256, 1}});
    float values[4];
    v.env.RenderToArray(4, values);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(values[k], float(k) * 0.25f); // positions 0, 64, 128, 192
    // The line passes through 0.5 at time 128, so that point finds the segment, while 0.9 is too
    // far from it.
    EXPECT_NE(v.env.FindSegmentNear(1, 0.5f, 128), nullptr);
    EXPECT_EQ(v.env.FindSegmentNear(1, 0.9f, 128), nullptr);
    EXPECT_TRUE(v.settings.Running);
    // Rendering must leave no trace in the default state, nor in the voice, which still counts its
    // 10 steps from 0.
    EXPECT_EQ(DefaultMPEnvState().Position, 0.0f);
    v.Run(10);
    EXPECT_EQ(v.state.Position, 10.0f);
}

TEST(MPEnvelopePlayback, StartActions)
{
    TVoiceNoteStart trigger;
    // A running sequencer loop keeps going at a new note unless it had jumped to release.
    Voice seq({{0, 0}, {100, 1, 'l'}, {200, 0.5f, 's'}, {300, 0}});
    seq.env.SetMode(3);
    seq.Run(150);
    const float at = seq.state.Position;
    dsp::RunMPEnvStartAction(6, nullptr, &seq.state, trigger);
    EXPECT_EQ(seq.state.Position, at);
    seq.env.ReleaseState(seq.state);
    dsp::RunMPEnvStartAction(6, nullptr, &seq.state, trigger);
    EXPECT_EQ(seq.state.Position, 0.0f);

    // The outcome depends on the action and the trigger mode together: action 0 resets in mode 0
    // but not in mode 2, action 7 in mode 1 but not in mode 0.
    const struct {
        int32_t action;
        uint8_t triggerMode;
        bool reset;
    } cases[] = {{0, 0, true}, {0, 2, false}, {7, 0, false}, {7, 1, true}, {6, 2, false}, {2, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << int(c.triggerMode));
        Voice v;
        Voice other;
        v.settings.TriggerMode = c.triggerMode;
        // Moves the position off zero, so that a reset can be told from a voice left alone.
        v.Run(50);
        dsp::RunMPEnvStartAction(c.action, &other.state, &v.state, trigger);
        EXPECT_EQ(v.state.Position == 0.0f, c.reset);
    }

    // Take over copies the previous voice's position.
    Voice previous, next;
    previous.Run(70);
    dsp::RunMPEnvStartAction(1, &previous.state, &next.state, trigger);
    EXPECT_EQ(next.state.Position, 70.0f);
    EXPECT_EQ(next.state.EnvCrossfadeCounter, 10);
    TMPEnvState orphan;
    TMPEnvState::Init(orphan);
    dsp::RunMPEnvStartAction(0, nullptr, &orphan, trigger); // no envelope: nothing
    // Nothing is left to compare for a null state; the test passes if the call returns.
    dsp::RunMPEnvStartAction(0, nullptr, nullptr, trigger);
}

TEST(MPEnvelopePlayback, EvaluationAllocatesNothing)
{
    Voice v({{0, 0}, {100, 1, 'l'}, {200, 0.5f, 's'}, {300, 0}});
    v.env.SetMode(1);
    v.env.SetSmoothing(1);
    TVoiceNoteStart trigger;
    float values[64];
    // Opened only after the points, settings and buffers are in place, so that setup is not
    // counted.
    tlv_test::RenderScope scope;
    for (int k = 0; k < 500; ++k)
        v.env.ComputeValue(v.state);
    dsp::RunMPEnvStartAction(6, nullptr, &v.state, trigger);
    v.env.ReleaseState(v.state);
    v.env.RenderToArray(64, values);
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(MPEnvelopePlayback, AStateBeyondThePointsGivesZero)
{
    for (uint8_t direction : {0, 1, 2}) {
        Voice v({{0, 0}, {100, 1, 'l'}, {200, 1, 's'}, {300, 0.5f}});
        v.env.SetLoopDirection(direction);
        // With four points the valid indices end at 3. The level must fall to 0 and the index stay
        // put in each loop direction, even with the state set to move backwards.
        v.state.Index = 9; // the points were cut while a note played
        v.state.Direction = -1;
        v.Run(3);
        EXPECT_EQ(v.state.Level, 0.0f) << int(direction);
        EXPECT_EQ(v.state.Index, 9);
    }
}

TEST(MPEnvelopePlayback, KeyRange)
{
    TMPEnvelopeData e;
    e.SetKeyMin(40);
    e.SetKeyMax(60);
    e.SetVelocityMin(10);
    // Both lower limits are inclusive. The refused pairs fail on a key above 60, a velocity below
    // 10 and a key below 40.
    EXPECT_TRUE(e.InKeyRange(40, 10));
    EXPECT_FALSE(e.InKeyRange(61, 100));
    EXPECT_FALSE(e.InKeyRange(50, 9));
    EXPECT_FALSE(e.InKeyRange(-1, 50));
}

} // namespace
