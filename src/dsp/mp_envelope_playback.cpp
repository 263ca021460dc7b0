/*
 * Works out one envelope value per evaluation for a voice and decides what happens to a voice's
 * state at note start and release. ComputeValue builds a short-lived Evaluation that reads the
 * points and the settings record, writes its results into the TMPEnvState and, when running, moves
 * that state on. The level passes in fixed order through curve, ramp, LFO, smoothing, range and
 * crossfade. StartNote, ContinueState and TakeOverState reset a state, leave it alone or copy
 * another one's place, and set up the ramp and fades that later evaluations count down.
 */
#include <algorithm>
#include <cmath>

#include "dsp/mp_envelope_data.h"
#include "foundation/conversions.h"

namespace {

// 0..1, with NaN sent to 0 so that no memory of the evaluation latches it.
inline float Clamp01(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Whole steps of an accumulator. Exact truncation: the fast truncation would hold a whole
// number back one step, so a position would move 0, 2, 0, 2 instead of 1 per evaluation.
inline int32_t WholeSteps(float x) { return int32_t(std::trunc(x)); }

// Marks a state without a release scale. Zero is a real scale, so the marker lies far below it,
// and CurveLevel tests against the -9000 threshold instead of comparing floats for equality.
constexpr float kNoReleaseScale = -10000.0f;
constexpr float kReleaseScaleSet = -9000.0f;

// Continue factors of modes 4 to 27.
constexpr float kContinueFactors[] = {0.1f,  0.2f,  0.3f,  0.4f, 0.5f, 0.6f,  0.7f, 0.8f, 0.9f, 0.95f, 0.99f, 1.0f,
                                      1.01f, 1.03f, 1.15f, 1.3f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f,  5.0f,  10.0f};
// Mode 8 reads entry 8 - 4 = 4, a factor of 0.5. The table holds 24 entries for modes 4 to 27, so
// these bounds and the table must change together.
constexpr uint16_t kFirstFixedContinue = 4;
constexpr uint16_t kLastContinueMode = 27;

bool IsLFOMode(uint8_t mode) { return mode == 1 || mode == 2 || mode == 4 || mode == 5; }

// Both tests are needed: ResetState clears Released but leaves ReleaseFlags as they were.
bool Jumped(const TMPEnvState& s) { return s.Released && (s.ReleaseFlags & 2) != 0; }

// LFO shape in -1..1 at a phase 0..1: a triangle peaking at the skew, a trapezoid for wider
// pulse widths, a shorter pulse for narrower ones; then bent by the curve.
float LFOShape(float phase, float p, float s, float k)
{
    float e;
    if (p >= 0.5f) {
        // A width of 0.5 gives h = 0 and a plain triangle; a width of 1 with the skew at 0.5 gives
        // lo = 0 and hi = 1, a constant 1. The first branch is reached only when lo > 0 and the
        // second only when hi < 1, so neither divides by zero.
        const float h = (p - 0.5f) * 2;
        const float lo = std::max(0.0f, s - h / 2), hi = std::min(1.0f, s + h / 2);
        if (phase < lo)
            e = phase / lo * 2 - 1;
        else if (phase > hi)
            e = (1 - (phase - hi) / (1 - hi)) * 2 - 1;
        else
            e = 1;
    } else {
        // With p = 0.25 and s = 0.5, h is 0.5: the pulse rises from 0.25, peaks at 0.5 and is back
        // at -1 by 0.75.
        const float h = p * 2;
        const float lo = std::max(0.0f, s - h / 2), hi = std::min(1.0f, s + h / 2);
        if (phase < lo || phase > hi)
            e = -1;
        else if (phase < s)
            e = (phase - lo) / (s - lo) * 2 - 1;
        else // a falling edge of zero width is the peak itself
            e = hi - s > 0 ? (1 - (phase - s) / (hi - s)) * 2 - 1 : 1;
    }
    // The sign is taken before bending because the bend can cross zero. With k = 0, q is -3 and e
    // = 0.5 becomes -0.25, which the clamp for positive values brings back to 0. With k = 0.5, q
    // is 0 and the shape stays as it is.
    const bool positive = e > 0;
    const float q = (k * 2 - 1) * 3;
    e = e * ((1 - std::fabs(e)) * q + 1);
    if (positive)
        ClampF(e, 0.0f, 1.0f);
    else
        ClampF(e, -1.0f, 0.0f);
    return e;
}

// Evaluates the envelope for one step and advances the state when running.
class Evaluation {
public:
    Evaluation(const TMPEnvelopeData& e, TMPEnvState& s) : e_(e), s_(s), r_(*e.Settings) {}

    // Call once per object: the elapsed count is cached in the object and never cleared, so a
    // second run would reuse it.
    void Run(bool running)
    {
        const int32_t count = e_.Count();
        const int32_t i = s_.Index;
        // F multiplies the time step, so a factor of 2 passes a stage in half the time. G raises
        // or lowers the level, and the attack stage takes no level offset.
        float F = 1.0f, G = 0.0f;
        if (i >= 0 && i < count) switch (e_.GetPoint(i)->StageMark) {
            case 1:
                F = r_.AttackTimeFactor;
                break;
            case 2:
                F = r_.DecayTimeFactor, G = r_.LevelOffset;
                break;
            case 3:
                F = r_.ReleaseTimeFactor, G = r_.LevelOffset;
                break;
            default:
                break;
            }
        F = (s_.TimeModulation + 1) * F;
        // Written as a negated comparison so that NaN also becomes 0. A negative step would move
        // the position against Direction.
        if (!(F >= 0.0f)) F = 0.0f;
        // Without tempo sync one unit is one unit; with sync but no tempo record the step is 0 and
        // the position stands still.
        const float tempo = e_.SyncToTempo ? (s_.Tempo ? s_.Tempo->TimeUnitsPerStep : 0.0f) : 1.0f;
        step_ = tempo * r_.RateFactor * F * e_.FixedSpeed;

        float y = Clamp01((G + 1) * CurveLevel(running));
        if (s_.RampCounter > 0) {
            // The fraction starts at 0 because the counter starts at the full length, so the first
            // evaluation gives RampStart itself and the curve takes over gradually.
            y = s_.RampStart + (y - s_.RampStart) * (float(s_.RampLength - s_.RampCounter) * s_.RampStep);
            s_.RampCounter -= Elapsed();
        }
        s_.Level = y;

        const bool lfo = IsLFOMode(e_.Mode);
        if (lfo) {
            // The LFO phase is derived from Position and not kept by itself, so an envelope loop
            // that jumps back also moves the LFO back.
            float phase = r_.LFOSpeedIncrement * r_.LFOSpeedFactor * s_.Position + (e_.LFOPhase + r_.LFOPhaseOffset);
            // Both wraps bring the phase into 0..1, as LFOShape requires: 2.25 becomes 0.25, and
            // -1.25 becomes -1.25 + 1 + 1 = 0.75.
            if (phase > 1) phase -= std::trunc(phase);
            if (phase < 0) phase += std::trunc(std::fabs(phase)) + 1;
            const float ev = LFOShape(phase, Clamp01(e_.LFOPulseWidth + r_.LFOPulseWidthOffset),
                                      Clamp01(e_.LFOSkew + r_.LFOSkewOffset), Clamp01(e_.LFOCurve + r_.LFOCurveOffset));
            const bool absolute = e_.Mode == 2 || e_.Mode == 5;
            // The envelope level is the LFO depth. At y = 0.5 the absolute modes swing between 0
            // and 0.5, the others around the middle between 0.25 and 0.75.
            const float f = Clamp01(absolute ? y * (ev + 1) / 2 : (ev * y + 1) / 2);
            s_.LFOValue = f;
            s_.Output = f;
        } else {
            s_.LFOValue = 1.0f;
            s_.Output = y;
        }
        // Raw is taken before smoothing and range, so it stays in 0..1.
        s_.Raw = s_.Output;

        // A coefficient of zero or less, such as the initial -1, switches smoothing off. Otherwise
        // each evaluation covers that share of the distance from the remembered value to the new
        // one.
        if (e_.SmoothingCoefficient > 0) {
            const float m = Clamp01(s_.SmoothingMemory + (s_.Output - s_.SmoothingMemory) * e_.SmoothingCoefficient);
            s_.Output = m;
            s_.SmoothingMemory = m;
        }
        const float range = float(e_.Range);
        // A signed envelope maps 0..1 to -1..1 first: 0.75 with Range 12, no offset and an
        // amplitude of 1 gives 0.5 * 12 = 6.
        s_.Output = e_.Signed ? ((s_.Output * 2 - 1) + e_.FixedOffset) * range * e_.FixedAmp
                              : (s_.Output + e_.FixedOffset) * range * e_.FixedAmp;

        // Comes after the range because PrevOutput holds a finished output in the same scale. Only
        // the counter that fits the mode is used and counted down.
        int32_t& counter = lfo ? s_.LFOCrossfadeCounter : s_.EnvCrossfadeCounter;
        if (counter > 0) {
            const int32_t length = lfo ? s_.LFOCrossfadeLength : s_.EnvCrossfadeLength;
            const float x = float(length - counter) * (lfo ? s_.LFOCrossfadeStep : s_.EnvCrossfadeStep);
            s_.Output = s_.PrevOutput + (s_.Output - s_.PrevOutput) * x;
            s_.Raw = s_.PrevRaw + (s_.Raw - s_.PrevRaw) * x;
            s_.LFOValue = s_.PrevLFOValue + (s_.LFOValue - s_.PrevLFOValue) * x;
            counter -= Elapsed();
        }
        // Moves last, so the value just written belongs to the position before the step.
        if (running) AdvanceByLoopKind();
    }

private:
    int32_t T(int32_t k) const { return e_.GetPoint(k)->Time; }
    float V(int32_t k) const { return e_.GetPoint(k)->Level; }

    float CurveLevel(bool running) const
    {
        const int32_t count = e_.Count();
        const int32_t i = s_.Index;
        const int32_t S = r_.SustainIndex;
        const bool scaled = s_.Released && s_.ReleaseScale > kReleaseScaleSet;
        if (i < 0 || i >= count) return 0.0f;
        // The last point has no segment after it, so its level is held for as long as the state
        // stays there.
        if (i == count - 1) {
            float y = V(i);
            if (scaled && ((e_.ReleaseMode == 2 && i == S) || e_.ReleaseMode == 3)) y *= s_.ReleaseScale;
            return y;
        }
        // While the note is held at the sustain point the position keeps running, so the level is
        // read from the point and not from the line after it. An evaluation that is not running
        // skips this and shows the drawn line.
        if (running && r_.LoopKind == 2 && i == S && !s_.Released) return V(S);
        const TMPEBreakPoint& p = *e_.GetPoint(i);
        float a = p.Level, b = V(i + 1);
        if (scaled) {
            // Mode 2 scales only the sustain point, so the release leads from the scaled level to
            // the next point's own level. Mode 3 scales both ends, and so the whole release.
            if (e_.ReleaseMode == 2 && i == S) a *= s_.ReleaseScale;
            if (e_.ReleaseMode == 3) a *= s_.ReleaseScale, b *= s_.ReleaseScale;
        }
        const float d = float(T(i + 1) - p.Time);
        // Two points at the same time would divide by zero; the segment then gives its starting
        // level.
        const float u = d != 0 ? (s_.Position - float(p.Time)) / d : 0.0f;
        const float c = p.CurveAmount * 2 - 1;
        float w = u;
        // An amount of 0.5 makes c = 0, a straight line. With c = 1 at u = 0.5, kind 1 gives 0.75
        // and kind 2 gives 1.0. Kind 2 can overshoot its end level in between, and Run clamps the
        // result to 0..1.
        if (p.CurveKind == 1) w = u * (c * (1 - u) + 1);
        if (p.CurveKind == 2) w = u * (2 * c * (1 - u) + 1);
        return a + (b - a) * w;
    }

    // One elapsed count per evaluation, shared by every counter.
    int32_t Elapsed()
    {
        // Ramp and crossfade may both count in one evaluation. Caching the result keeps the
        // accumulator from taking the same step twice.
        if (!haveElapsed_) {
            s_.CountAccumulator += step_;
            elapsed_ = WholeSteps(s_.CountAccumulator);
            s_.CountAccumulator -= float(elapsed_);
            haveElapsed_ = true;
        }
        return elapsed_;
    }

    void Advance()
    {
        // The fraction is carried over: steps of 0.6 move the position by 0, 1, 0, 1, 1 units,
        // which makes 3 after five evaluations.
        s_.TimeAccumulator += step_;
        const int32_t n = WholeSteps(s_.TimeAccumulator);
        s_.TimeAccumulator -= float(n);
        s_.Position += float(n) * s_.Direction;
    }

    // Passes at most one point per call, so an index coming from below S always lands on S and the
    // equality tests for the loop end cannot miss it.
    bool StepForward()
    {
        if (s_.Index < e_.Count() - 1 && float(T(s_.Index + 1)) <= s_.Position) {
            ++s_.Index;
            return true;
        }
        return false;
    }

    // Going back, the index leaves its segment when the position drops below the segment's
    // start; testing the point before it instead would play the lower segment with the upper
    // segment's line, and a loop of one segment would never turn.
    bool StepBackward()
    {
        if (s_.Index > 0 && s_.Index < e_.Count() && float(T(s_.Index)) > s_.Position) {
            --s_.Index;
            return true;
        }
        return false;
    }

    // Forward through a loop that turns round at its end (reverse and ping-pong).
    void ForwardTurning()
    {
        if (StepForward() && s_.Index == r_.SustainIndex && !s_.Released) {
            // The way back runs through the segment that ends at S, which belongs to the point
            // before it. The second Advance moves away from S at once: with S at 200 and a step of
            // 1, 199 goes to 200 and back to 199.
            if (s_.Index > 0) --s_.Index;
            s_.Direction = -1.0f;
            Advance();
        }
    }

    void AdvanceByLoopKind()
    {
        const int32_t S = r_.SustainIndex, L = r_.LoopStartIndex;
        Advance();
        if (r_.LoopKind == 2) {
            StepForward();
            // The position runs on past later points during the hold, so the index is pulled back
            // to S until release.
            if (s_.Index > S && !s_.Released) s_.Index = S;
            return;
        }
        if (r_.LoopKind != 3) {
            StepForward();
            return;
        }
        switch (e_.LoopDirection) {
        case 1:
            if (s_.Direction > 0)
                ForwardTurning();
            else if (StepBackward() && s_.Index < L && !s_.Released) {
                // Reverse loop: after falling below the loop start it jumps to the end and plays
                // backwards again, starting in the segment before S.
                s_.Position = float(T(S));
                s_.Index = std::max(0, S - 1);
            }
            break;
        case 2:
            if (s_.Direction > 0)
                ForwardTurning();
            else if (StepBackward() && s_.Index < L && !s_.Released) {
                // Ping-pong loop: the index returns to the loop start before the direction
                // changes, so the forward pass begins in the right segment.
                s_.Index = L;
                s_.Direction = 1.0f;
                Advance();
            }
            break;
        default:
            if (StepForward() && s_.Index == S && !s_.Released) {
                // Plain loop: the position is set to the loop start itself, so any overshoot past
                // S is dropped.
                s_.Position = float(T(L));
                s_.Index = L;
            }
            break;
        }
    }

    // These references point to the caller's objects, so an Evaluation must not outlive the call
    // that made it.
    const TMPEnvelopeData& e_;
    TMPEnvState& s_;
    const TMPEnvSettings& r_;
    float step_ = 0.0f;
    int32_t elapsed_ = 0;
    bool haveElapsed_ = false;
};

// Any mode without an entry, 0 included, gives 0, which would start the ramp from silence.
float ContinueFactor(uint16_t mode, const TVoiceNoteStart& t)
{
    switch (mode) {
    case 1:
        return t.MasterContinueLevel;
    case 2:
        return t.MPEC1Level;
    case 3:
        return t.MPEC2Level;
    default:
        return mode >= kFirstFixedContinue && mode <= kLastContinueMode ? kContinueFactors[mode - kFirstFixedContinue]
                                                                        : 0.0f;
    }
}

} // namespace

// ---- records ----

void TMPEnvState::Init(TMPEnvState& state)
{
    state = TMPEnvState();
    state.Tempo = &DefaultVoiceTimeRecord();
}

void TMPEnvState::SetCrossfade(TMPEnvState& state, int32_t n)
{
    constexpr int32_t kLFOCrossfade = 7;
    // A short or negative span still fades over 5 counts and a long one over no more than 30; the
    // LFO fade has a fixed length.
    state.EnvCrossfadeLength = std::clamp(n, 5, 30);
    state.EnvCrossfadeCounter = state.EnvCrossfadeLength;
    state.EnvCrossfadeStep = 1.0f / float(state.EnvCrossfadeLength);
    state.LFOCrossfadeLength = kLFOCrossfade;
    state.LFOCrossfadeCounter = kLFOCrossfade;
    state.LFOCrossfadeStep = 1.0f / float(kLFOCrossfade);
}

void TMPEnvState::CopyFrom(const TMPEnvState* source, TMPEnvState* state)
{
    if (!source || !state || source == state) return;
    constexpr int32_t kTakeOverCrossfade = 10;
    state->RampCounter = -1;
    // The receiving state's own last values become the start of the fade, so its output glides
    // from there to the copied place instead of jumping.
    state->PrevOutput = state->Output;
    state->PrevRaw = state->Raw;
    state->PrevLFOValue = state->LFOValue;
    SetCrossfade(*state, kTakeOverCrossfade);
    state->Position = source->Position;
    state->Direction = source->Direction;
    state->Index = source->Index;
    state->Released = source->Released;
    state->ReleaseScale = source->ReleaseScale;
}

TMPEnvSettings& DefaultMPEnvSettings()
{
    static TMPEnvSettings settings;
    return settings;
}

TMPEnvState& DefaultMPEnvState()
{
    static TMPEnvState state = [] {
        TMPEnvState s;
        TMPEnvState::Init(s);
        return s;
    }();
    return state;
}

const TVoiceTimeRecord& DefaultVoiceTimeRecord()
{
    static const TVoiceTimeRecord record;
    return record;
}

// ---- envelope ----

void TMPEnvelopeData::AttachSettings(TMPEnvSettings* settings)
{
    if (!settings) return;
    Settings = settings;
    // A fresh record would otherwise keep an LFO speed of 0 until the speed is edited.
    Settings->LFOSpeedIncrement = LFOSpeed * LFOSpeed * LFOSpeed * LFOSpeed * 0.1f;
    UpdateStageMarks();
}

// Sets position and index together, as evaluation needs them to agree. Of several points at the
// same time the last one wins; before the first point, or without points, the index is 0.
void TMPEnvelopeData::SetPosition(TMPEnvState& state, float x) const
{
    state.Position = x;
    int32_t index = 0;
    for (int32_t k = 0; k < Count(); ++k)
        if (float(GetPoint(k)->Time) <= x) index = k;
    state.Index = index;
}

void TMPEnvelopeData::ComputeValue(TMPEnvState& state) const { Evaluation(*this, state).Run(Settings->Running); }

float TMPEnvelopeData::EvaluateAt(float x) const
{
    TVoiceTimeRecord tempo;
    TMPEnvState state;
    TMPEnvState::Init(state);
    state.Tempo = &tempo;
    SetPosition(state, x);
    Evaluation(*this, state).Run(false);
    // Level is taken before LFO, smoothing and range, unlike the Output that RenderToArray
    // returns.
    return state.Level;
}

void TMPEnvelopeData::ResetState(TMPEnvState& state) const
{
    SetPosition(state, 0.0f);
    state.Direction = 1.0f;
    state.Released = false;
    state.ReleaseScale = kNoReleaseScale;
    state.SmoothingMemory = 0.0f;
    // Counters at or below zero switch the ramp and both fades off, so a caller that wants them
    // must set them after the reset.
    state.RampCounter = -1;
    state.EnvCrossfadeCounter = -1;
    state.LFOCrossfadeCounter = -1;
}

// Time of the first decay or sustain point, or -1 if there is none; StartNote then sets no ramp.
int32_t TMPEnvelopeData::AttackSpan() const
{
    if (Settings->DecayIndex < 0) return -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (GetPoint(i)->DecayPoint || GetPoint(i)->SustainPoint) return GetPoint(i)->Time;
    return -1;
}

void TMPEnvelopeData::StartNote(TMPEnvState* state, const TVoiceNoteStart& trigger) const
{
    if (!state) return;
    // In these modes a running loop carries on across notes, unless a release has already jumped
    // out of it.
    if ((Mode == 3 || Mode == 4 || Mode == 5) && !Jumped(*state) && IsLooping()) return;
    if (Settings->TriggerMode >= 2) return;
    const int32_t c = AttackSpan();
    const float level = state->Level, output = state->Output, raw = state->Raw, lfo = state->LFOValue;
    ResetState(*state);
    // Must follow ResetState, which would switch the fades off again.
    TMPEnvState::SetCrossfade(*state, RoundF(float(c) * trigger.CrossfadeTimeScale));
    state->RampCounter = -1;
    if (c >= 1 && ContinueMode >= 1 && ContinueMode <= kLastContinueMode) {
        constexpr int32_t kMinRamp = 3;
        // The ramp covers 80 percent of the attack. With a span of 100, a level of 0.8 and
        // continue mode 8 (factor 0.5), it lasts 80 counts and starts at 0.4, provided no modifier
        // applies.
        state->RampLength = std::max(kMinRamp, RoundF(float(c) * 0.8f));
        state->RampCounter = state->RampLength;
        state->RampStep = 1.0f / float(state->RampLength);
        float h = ContinueFactor(ContinueMode, trigger);
        if (ContinueModifiers == 1) h *= trigger.MasterModifierFactor;
        if (ContinueModifiers == 2) h *= trigger.MPECModifierFactor;
        state->RampStart = Clamp01(level * h);
    }
    state->PrevOutput = output;
    state->PrevRaw = raw;
    state->PrevLFOValue = lfo;
}

void TMPEnvelopeData::ContinueState(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger) const
{
    if (!state) return;
    if (previous == state) {
        StartNote(state, trigger);
        return;
    }
    if (!previous) return;
    if (const TMPEnvelopeData* p = previous->Envelope) {
        const bool jumped = Jumped(*previous);
        // The mode of the previous state's envelope decides here, not that of this one.
        if ((p->Mode == 3 && !jumped && p->IsLooping()) || ((p->Mode == 4 || p->Mode == 5) && !jumped)) {
            TakeOverState(previous, state, trigger);
            return;
        }
    }
    if (Settings->TriggerMode < 2) ResetState(*state);
}

void TMPEnvelopeData::TakeOverState(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger) const
{
    if (!state) return;
    if (previous == state) {
        if (Jumped(*state)) StartNote(state, trigger);
        return;
    }
    if (!previous) return;
    const TMPEnvelopeData* p = previous->Envelope;
    const bool jumped = Jumped(*previous);
    // A previous envelope in mode 3 is copied only while it loops; in every other mode, or with no
    // envelope, it is enough that no release has jumped.
    const bool copy = p && p->Mode == 3 ? !jumped && p->IsLooping() : !jumped;
    if (copy)
        TMPEnvState::CopyFrom(previous, state);
    else if (Settings->TriggerMode < 2)
        ResetState(*state);
}

void TMPEnvelopeData::ReleaseState(TMPEnvState& state) const
{
    if (Settings->TriggerMode == 3 || !AllowRelease) return;
    state.ReleaseFlags = 0;
    state.Released = true;
    state.Direction = 1.0f; // a release plays forward, also from a loop running backwards
    state.ReleaseScale = kNoReleaseScale;
    const int32_t S = Settings->SustainIndex;
    if (Settings->LoopKind == 4 || S < 0 || S >= Count()) {
        state.ReleaseFlags |= 1;
        return;
    }
    const TMPEBreakPoint& sp = *GetPoint(S);
    // Undoes the time that ran on while the sustain level was held, so the release segment starts
    // at its beginning.
    if (float(sp.Time) < state.Position) state.Position = float(sp.Time);
    // Modes 1 to 3 jump straight to the sustain point, even out of the attack. In other modes
    // playback goes on from where it is, and Released keeps the loop tests from firing.
    if (ReleaseMode >= 1 && ReleaseMode <= 3) {
        state.ReleaseFlags |= 2;
        state.Position = float(sp.Time);
        state.Index = S;
    }
    // Releasing at level 0.3 with a sustain level of 0.6 gives 0.5, so without a level offset the
    // release starts at 0.3. A sustain level of 0 has no ratio, and the scale becomes 0.
    if (ReleaseMode == 2 || ReleaseMode == 3) state.ReleaseScale = sp.Level != 0 ? state.Level / sp.Level : 0.0f;
}

bool TMPEnvelopeData::InKeyRange(int16_t key, int16_t velocity) const
{
    return KeyMin <= key && key <= KeyMax && VelocityMin <= velocity && velocity <= VelocityMax;
}

void TMPEnvelopeData::RenderToArray(int32_t n, float* values) const
{
    if (n < 1) return;
    if (Count() == 0) {
        std::fill(values, values + n, 0.0f);
        return;
    }
    TVoiceTimeRecord tempo;
    TMPEnvState state;
    TMPEnvState::Init(state);
    state.Tempo = &tempo;
    ResetState(state);
    // The end point itself is not sampled: a length of 1000 with n = 4 reads 0, 250, 500 and 750.
    const float step = float(GetPoint(Count() - 1)->Time) / float(n);
    for (int32_t k = 0; k < n; ++k) {
        SetPosition(state, float(k) * step);
        // One state serves the whole loop, so the smoothing memory carries from each sample to the
        // next.
        Evaluation(*this, state).Run(false);
        values[k] = state.Output;
    }
}

// ---- start actions ----

void MPEnvStateRestart(TMPEnvState*, TMPEnvState* state, const TVoiceNoteStart&)
{
    if (state && state->Envelope && state->Envelope->Settings->TriggerMode < 2) state->Envelope->ResetState(*state);
}

void MPEnvStateStartNote(TMPEnvState*, TMPEnvState* state, const TVoiceNoteStart& trigger)
{
    if (state && state->Envelope) state->Envelope->StartNote(state, trigger);
}

void MPEnvStateContinue(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger)
{
    if (state && state->Envelope) state->Envelope->ContinueState(previous, state, trigger);
}

void MPEnvStateTakeOver(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger)
{
    if (state && state->Envelope) state->Envelope->TakeOverState(previous, state, trigger);
}

// Leaves the state running, except in trigger mode 1, which resets it even here.
void MPEnvStateKeep(TMPEnvState*, TMPEnvState* state, const TVoiceNoteStart&)
{
    if (state && state->Envelope && state->Envelope->Settings->TriggerMode == 1) state->Envelope->ResetState(*state);
}

namespace dsp {

void RunMPEnvStartAction(int32_t action, TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger)
{
    switch (action) {
    case 0:
        MPEnvStateRestart(previous, state, trigger);
        break;
    case 1:
        MPEnvStateTakeOver(previous, state, trigger);
        break;
    case 2:
        MPEnvStateContinue(previous, state, trigger);
        break;
    case 6:
        MPEnvStateStartNote(previous, state, trigger);
        break;
    // Every number without its own case, such as 3 to 5, keeps the state.
    default:
        MPEnvStateKeep(previous, state, trigger);
        break;
    }
}

} // namespace dsp
