// The composition: a clip's events made step by step from the compose parts.

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/file_utils.h"
#include "foundation/music_theory.h"
#include "platform/user_interface.h"
#include "seqtools/clip_composer.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/edit_scope.h"
#include "song/sequencer.h"
#include "song/sequencer_link.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace {

// Upper limit for the pitch of a step. Strum notes are not held to it; they are folded into 0 to
// 127 instead.
constexpr int32_t kHighestPitch = 120;
// Fields read from a preset do not pass through the setters, so the limits on the amount of work
// are applied here, at composition time.
constexpr int32_t kMaxStepCount = 4096;
constexpr int32_t kMaxRepeat = 128;
constexpr int32_t kMaxCCPrecision = 24;
constexpr double kPi = 3.14159265358979323846;

// The values must equal those of TComposeController::StepMode, since ControllerPass compares the
// two directly.
enum PassMode : uint8_t { kEachStep = 0, kWholeNote = 1 };

// What one step came out as, kept so that later steps can follow it and a delayed strum can find
// its settings. Times are ticks from the clip's start; Pitch is relative to the part's root key.
struct StepRecord {
    bool Off = false;
    bool Tie = false;
    int32_t Pitch = 0;
    int32_t Velocity = 0;
    int32_t Length = 0;
    int32_t StepStart = 0;
    int32_t Start = 0;
    int32_t End = 0;
    int32_t TimingOffset = 0;
    int32_t StrumChord = 0;
    int32_t StrumCount = 0;
    int32_t StrumSpacing = 0;
    bool StrumDown = false;
    bool StrumDiatonic = false;
    std::array<int32_t, kComposeControllers> CCFirst;
    std::array<int32_t, kComposeControllers> CCLast;
    std::array<int32_t, kComposeControllers> CCKind;

    StepRecord()
    {
        // The extremes let the first event set both ends through plain min and max, and a kind of
        // -1 says that the slot has written nothing in this step.
        CCFirst.fill(INT32_MAX);
        CCLast.fill(INT32_MIN);
        CCKind.fill(-1);
    }
};

// Keeps an update bracket open for its scope, so an error cannot leave one open.
template <typename T> class Bracket {
public:
    // Null is accepted because a clip may have no track.
    explicit Bracket(T* object) : object_(object)
    {
        if (object_) object_->BeginUpdate();
    }
    ~Bracket()
    {
        if (object_) object_->EndUpdate();
    }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;

private:
    T* object_;
};

// Works in both directions and keeps the note name: 130 becomes 118 and -3 becomes 9.
int32_t LowerByOctaves(int32_t key)
{
    while (key > 127)
        key -= 12;
    while (key < 0)
        key += 12;
    return key;
}

// One composition run. It carries a tick position, the records of all steps so far and the last
// note's two events from step to step; ties, strums and follows reach back into these, so steps
// must be composed in order. Run does not reset the position or the records, so an object serves
// for one run only.
class Composer {
public:
    Composer(TComposeParts& parts, TTrackClip& clip, TPattern& pattern, const TComposeGroove* groove,
             tools::ComposeRandom& random)
        : parts_(parts), clip_(clip), pattern_(pattern), groove_(groove && groove->Count() > 0 ? groove : nullptr),
          random_(random)
    {
        song::SequencerLink* seq = clip.Track() ? clip.Track()->Sequencer() : nullptr;
        tpqn_ = seq ? seq->TicksPerQuarter() : 120;
        meterKeys_ = seq ? seq->MeterKeys() : nullptr;
        channel_ = clip.Track() ? clip.Track()->MIDIChannel : 0;
        chordCount_ = int32_t(ChordTable().size());
        // The lower limit matters most: the controller loop advances by this value and would never
        // end with 0.
        precision_ = std::clamp<int32_t>(parts.CCPrecision, 1, kMaxCCPrecision);
    }

    void Run();

private:
    double Rand() { return random_.Next(); }
    // Draws lie in [0, 1), so a test with "<" always succeeds at 100 percent and never at 0.
    static double Chance(int32_t percent) { return percent / 100.0; }
    void ComposeStep(const TComposePart& part, int32_t j);
    void ControllerPass(uint8_t mode, int32_t from, int32_t to, bool offStep);
    // Covers the last note from its on to its off event, ties included. lastOn_ must be set.
    void WholeNotePassOverLastNote() { ControllerPass(kWholeNote, lastOn_->Time, lastOff_->Time, false); }
    void Strum(int32_t waiting);
    TEventRecord* AddEvent(uint8_t kind, int32_t time, int32_t data1, int32_t data2, int32_t duration);

    TComposeParts& parts_;
    TTrackClip& clip_;
    TPattern& pattern_;
    const TComposeGroove* groove_;
    tools::ComposeRandom& random_;
    TMeterKeys* meterKeys_ = nullptr;
    int32_t tpqn_ = 120;
    int16_t channel_ = 0;
    int32_t chordCount_ = 0;
    int32_t precision_ = 4;

    const TComposePart* part_ = nullptr;
    std::vector<StepRecord> records_;
    int32_t stepStart_ = 0;
    int32_t prevStepStart_ = 0;
    int32_t stepIndex_ = 0;
    TEventRecord* lastOn_ = nullptr;
    TEventRecord* lastOff_ = nullptr;
    bool tieExtended_ = false;
    bool prevOff_ = false;
    // Step whose strum is still to be written, or -1. The strum copies the note's events, so it
    // waits until no tie can lengthen them any more.
    int32_t waitingStrum_ = -1;
    int32_t keySig_ = 0;
    int32_t followed_ = -1; // the step the current one follows, -1 none
};

TEventRecord* Composer::AddEvent(uint8_t kind, int32_t time, int32_t data1, int32_t data2, int32_t duration)
{
    TEventRecord* e = NewEventRecord();
    e->Kind = kind;
    e->Time = time;
    e->Data1 = data1;
    e->Data2 = data2;
    e->Duration = duration;
    e->Channel = channel_;
    // The returned event stays in use after it is added: a tie later changes Duration and Time
    // through lastOn_ and lastOff_.
    pattern_.Add(e);
    return e;
}

void Composer::Run()
{
    // The run rebuilds the last groove from nothing, so groove_ must not be that same object;
    // ComposeWithLastGroove passes a copy.
    parts_.LastGroove().Clear();
    const int32_t repeat = std::clamp<int32_t>(parts_.Repeat, 1, kMaxRepeat);
    // A repeat does not start over: position and step index run on, so the second pass can follow
    // steps of the first and draws new values.
    for (int32_t r = 0; r < repeat; ++r)
        for (int32_t p = 0; p < parts_.Count(); ++p) {
            part_ = parts_.GetPart(p);
            const int32_t steps = std::clamp(part_->StepCount, 0, kMaxStepCount);
            for (int32_t j = 0; j < steps; ++j)
                ComposeStep(*part_, j);
        }
    // The last note has no successor to release its strum, so that is done here.
    if (waitingStrum_ >= 0) Strum(waitingStrum_);
}

// Start, length, rest or tie, velocity, pitch and strum are drawn first; a follow may then replace
// some of them; only after that are limits applied and events written. Every Rand call is part of
// the result for a fixed seed: adding, dropping or moving one changes everything drawn after it.
void Composer::ComposeStep(const TComposePart& part, int32_t j)
{
    // Added before anything else, so that records_.back() is this step while the controller passes
    // run and its index equals stepIndex_.
    records_.emplace_back();
    followed_ = -1;
    // A groove shorter than the composition is repeated: with 16 entries, step 18 uses entry 2.
    const int32_t g = groove_ ? stepIndex_ % groove_->Count() : 0;
    // Called separately for start, length and the off, tie and velocity group, so one step can mix
    // groove values with new ones. Without a groove nothing is drawn.
    const auto grooveDraw = [&] { return groove_ && Rand() <= Chance(parts_.GrooveChance); };
    const int32_t len = ComposeStepTicks(part.StepLength, tpqn_);

    // Note start.
    int32_t start;
    // Offsets are stored in quarter notes and so fit any resolution: 0.25 at 120 ticks per quarter
    // starts the note 30 ticks late.
    if (grooveDraw())
        start = std::max(0, RoundD(tpqn_ * double(groove_->Entry(g).TimingOffset) + stepStart_));
    else if (Rand() < Chance(part.HumanizeChance)) {
        // The shift is at most HumanizeAmount percent of the step either way: 10 percent of a 30
        // tick step is 3 ticks.
        double offset = (2 * Rand() - 1) * part.HumanizeAmount / 100.0 * len;
        if (part.HumanizeMode == 1)
            offset = -std::fabs(offset);
        else if (part.HumanizeMode == 2)
            offset = std::fabs(offset);
        start = std::max(0, RoundD(stepStart_ + offset));
    } else
        start = stepStart_;
    // A late start still leaves two ticks of the step, and otherwise an early one waits for the
    // previous note off.
    if (start > stepStart_ + len - 2)
        start = stepStart_ + len - 2;
    else if (lastOff_ && start < lastOff_->Time)
        start = lastOff_->Time;
    start = std::max({start, prevStepStart_, 0});

    keySig_ = parts_.KeySig > 0 ? int32_t(parts_.KeySig) - 8
                                : (meterKeys_ ? meterKeys_->FindBar(clip_.Position() + start).Key : 0);
    // The previous note off can lie at or past this step's end when overlap is allowed. With 30
    // tick steps, a first note of 60 ticks pushes the second start to 60, where its step ends; the
    // remainder is then taken as 2 instead of 0.
    int32_t h = std::max(stepStart_ + len - start, 2);

    const auto drawLength = [&] {
        // With h = 30, LengthRange 40 and LengthPercent 50, the result lies between 15 and 27
        // ticks.
        return RoundD(Rand() * part.LengthRange / 100.0 * h + h * part.LengthPercent / 100.0);
    };
    int32_t m = grooveDraw() ? RoundD(double(groove_->Entry(g).LengthRatio) * h) : drawLength();

    bool off, tie;
    double velocity;
    if (grooveDraw()) {
        const TComposeGrooveEntry& e = groove_->Entry(g);
        off = e.Off, tie = e.Tie, velocity = e.Velocity;
    } else {
        off = Rand() < Chance(part.OffChance);
        tie = Rand() < Chance(part.TieChance);
        // A step cannot be both. The setting with the higher chance wins three times out of four;
        // when they are equal, off does.
        if (off && tie) {
            if (part.TieChance > part.OffChance) {
                if (Rand() >= 0.75)
                    tie = false;
                else
                    off = false;
            } else {
                if (Rand() > 0.75)
                    off = false;
                else
                    tie = false;
            }
        }
        velocity = Rand() * part.VelocityRange + part.Velocity;
    }

    const int32_t root = part.RootKey + parts_.KeyAdd;
    // KeyRange is laid on one side of the root rather than around it: root 60 and range 12 draw
    // from 60 up to 72.
    double n = Rand() * part.KeyRange + root;
    if (n < 0) n = 0;
    while (n > 127)
        n -= 12;
    // A chord beyond the table counts as none.
    if (part.Chord > 0 && part.Chord < chordCount_ && Rand() < Chance(part.ChordChance))
        n = ScaleSearch(RoundD(n), root, part.Chord);

    // Held apart from the step's record until the end, because a follow may still replace it.
    StepRecord strum;
    // 1 asks for a random chord, and 2 and above mean table entry n - 1. An entry beyond the table
    // switches the strum off instead of indexing past it.
    const bool strumKnown = part.StrumChord == 1 || (part.StrumChord >= 2 && part.StrumChord - 1 < chordCount_);
    if (strumKnown && Rand() < Chance(part.StrumChance)) {
        strum.StrumChord = part.StrumChord == 1 ? RoundD(Rand() * chordCount_ + 1) : part.StrumChord - 1;
        // The random choice starts at 1, since 0 means no strum, and rounding can carry it past
        // the last entry: with 10 entries a draw of 0.97 gives 11, which is brought back to 9.
        if (strum.StrumChord >= chordCount_) strum.StrumChord = chordCount_ - 1;
        strum.StrumCount = RoundD(Rand() * part.StrumItemsRange + part.StrumItems);
        strum.StrumSpacing = RoundD(Rand() * part.StrumSpacingRange + part.StrumSpacing);
        strum.StrumDiatonic = Rand() < Chance(part.StrumDiatonicChance);
        strum.StrumDown = Rand() < Chance(part.StrumDownChance);
    }

    if (Rand() < Chance(part.FollowChance)) {
        const int32_t span = part.FollowAll ? part.StepCount : part.FollowForSteps;
        const int32_t first = part.FollowAll ? 0 : part.FollowSkip;
        // The source step is counted from the start of the composition, not of this part.
        const int32_t v = part.FollowFromStep + j;
        // A negative first step (a hand-made file) has nothing to follow.
        if (part.FollowFromStep + span <= stepIndex_ && j < span && j >= first && v >= 0 && v < stepIndex_) {
            const StepRecord& rv = records_[size_t(v)];
            // The stored pitch is relative to the source's root, so the phrase is transposed: 64
            // over root 60 is 4 and becomes 52 over root 48. KeyAdd is already contained in it and
            // is not added again.
            if (Rand() < Chance(part.FollowPitchChance)) n = rv.Pitch + part.RootKey;
            if (Rand() < Chance(part.FollowVelocityChance)) velocity = rv.Velocity;
            if (Rand() < Chance(part.FollowHumanizeChance) && rv.TimingOffset != 0) {
                // Taking over the timing moves the start, so the remaining length changes and the
                // note length has to be drawn again.
                start = std::max(0, stepStart_ + rv.TimingOffset);
                h = stepStart_ + len - start;
                m = drawLength();
            }
            if (Rand() < Chance(part.FollowLengthChance)) m = rv.Length;
            if (Rand() < Chance(part.FollowStrumChance)) {
                strum.StrumChord = rv.StrumChord, strum.StrumCount = rv.StrumCount;
                strum.StrumSpacing = rv.StrumSpacing;
                strum.StrumDiatonic = rv.StrumDiatonic, strum.StrumDown = rv.StrumDown;
            }
            followed_ = v;
            if (Rand() < Chance(part.FollowOffTieChance)) {
                // An off is copied as it is. A tie is copied only if the step before was no rest,
                // as there would be nothing to extend; otherwise a plain note results.
                if (rv.Off)
                    off = true, tie = false;
                else if (!prevOff_ && rv.Tie)
                    tie = true, off = false;
                else
                    off = tie = false;
            }
        }
    }

    if (!part.AllowOverlap && m > h - 1) m = h - 1;
    // Has to come after the overlap limit, which gives 0 or less when a copied timing offset
    // leaves one tick or none in the step.
    m = std::max(m, 1);
    const int32_t end = start + m;

    // Done after the follow, so that copied pitches are also fitted to the key at this step.
    if (part.Diatonic && Rand() < Chance(part.DiatonicChance)) n = SnapUpToKey(keySig_, RoundD(n));
    const int32_t pitch = std::clamp(RoundD(n), 0, kHighestPitch);
    const int32_t vel = std::clamp(RoundD(velocity), 0, 127);

    if (off) {
        // Only the first rest after a note does this; further rests in a row have no note to
        // close.
        if (!prevOff_ && lastOn_) WholeNotePassOverLastNote();
        tieExtended_ = false;
        prevOff_ = true;
        ControllerPass(kEachStep, start, end, true);
    } else if (tie && lastOn_ && !prevOff_) {
        // The duration is measured from the original start, so any gap is bridged: a note at 0
        // tied to a step ending at 50 lasts 50 ticks. A tie on the very first step or after a rest
        // does not get here and becomes a new note.
        lastOn_->Duration = end - lastOn_->Time;
        lastOff_->Time = end;
        tieExtended_ = true;
        prevOff_ = false;
    } else {
        if (tieExtended_ && lastOn_) WholeNotePassOverLastNote();
        // Both this and the pass above read lastOn_ and lastOff_, so they must run before the new
        // note replaces them.
        if (waitingStrum_ >= 0) Strum(waitingStrum_);
        waitingStrum_ = strum.StrumChord > 0 ? stepIndex_ : -1;
        tieExtended_ = prevOff_ = false;
        lastOn_ = AddEvent(fnd::kKindNoteOn, start, pitch, vel, m);
        lastOff_ = AddEvent(fnd::kKindNoteOff, end, pitch, 0, 0);
        ControllerPass(kEachStep, start, end, false);
    }

    StepRecord& rec = records_.back();
    rec.Off = off, rec.Tie = tie;
    // Only the part's root is taken off, so the record still includes KeyAdd. Rests are recorded
    // as well, which keeps record numbers equal to step numbers.
    rec.Pitch = pitch - part.RootKey;
    rec.Velocity = vel;
    rec.Length = m;
    rec.StepStart = stepStart_;
    rec.Start = start;
    rec.End = end;
    rec.TimingOffset = start - stepStart_;
    rec.StrumChord = strum.StrumChord, rec.StrumCount = strum.StrumCount, rec.StrumSpacing = strum.StrumSpacing;
    rec.StrumDiatonic = strum.StrumDiatonic, rec.StrumDown = strum.StrumDown;

    TComposeGroove& groove = parts_.LastGroove();
    groove.SetCount(stepIndex_ + 1);
    TComposeGrooveEntry& e = groove.Entry(stepIndex_);
    e.Off = off, e.Tie = tie;
    e.Velocity = int16_t(vel);
    // The inverse of the length calculation above: 15 ticks out of 30 are stored as 0.5 and scale
    // to any step length. The test is needed because a copied timing offset can make h 0.
    e.LengthRatio = h != 0 ? float(double(m) / h) : 0.0f;
    e.TimingOffset = float(double(start - stepStart_) / tpqn_);
    e.Pitch = int16_t(rec.Pitch);

    ++stepIndex_;
    prevStepStart_ = stepStart_;
    // Advances by the nominal step length, not by where the note ended, so humanized timing never
    // adds up to a drift.
    stepStart_ += len;
}

// For each slot this either copies what the followed step wrote or draws a new curve between from
// and to. Events that are drawn here are noted in the current step's record, which later steps use
// when they follow it.
void Composer::ControllerPass(uint8_t mode, int32_t from, int32_t to, bool offStep)
{
    StepRecord& rec = records_.back();
    for (int32_t i = 0; i < kComposeControllers; ++i) {
        const TComposeController& c = part_->Controllers[size_t(i)];
        bool eligible = !offStep || c.AllowOffs;
        const bool unused = (offStep && c.AllowOffs) ? true : Rand() > Chance(c.Chance);
        // A slot that loses its draw, or a slot with AllowOffs on a rest, is not skipped: if its
        // mode and kind pass the test below, it goes on to write a single event at its centre
        // value.
        if (unused) eligible = true;

        if (followed_ >= 0 && Rand() < Chance(part_->FollowCCChance)) {
            const StepRecord& rv = records_[size_t(followed_)];
            const int32_t kind = rv.CCKind[size_t(i)];
            // If the followed step wrote nothing for this slot, the slot carries on and may draw a
            // curve of its own.
            if (kind != -1) {
                eligible = false;
                const int32_t shift = stepStart_ - rv.StepStart;
                // The copies are gathered first because adding them at once would change the
                // pattern while it is being walked by index.
                std::vector<TEventRecord*> clones;
                for (int32_t k = 0; k < pattern_.Count(); ++k) {
                    const TEventRecord* e = pattern_.Event(k);
                    if (e && e->Kind == kind && e->Time >= rv.CCFirst[size_t(i)] && e->Time <= rv.CCLast[size_t(i)]) {
                        TEventRecord* clone = CloneEventRecord(*e);
                        clone->Time += shift;
                        clones.push_back(clone);
                    }
                }
                for (TEventRecord* clone : clones)
                    pattern_.Add(clone);
            }
        }
        // The upper bound on Kind protects the lookup in kKinds, which has entries for 0 to 5
        // only.
        if (!eligible || c.StepMode != mode || c.Kind == 0 || c.Kind > 5) continue;

        const bool modulated = Rand() < Chance(c.ModChance);
        const double curveEnd =
            std::min<double>(from + (Rand() * c.LengthRange + c.LengthAmount) / 100.0 * (to - from), to);
        to = RoundD(curveEnd);

        int32_t curve = c.Mode;
        if (curve == 0) curve = 1 + RoundD(Rand() * 4);
        if (curve == 2) {
            Rand(); // drawn and not used, so that the order of the draws stays
            curve = Rand() < 0.5 ? 4 : 3;
        }
        if (curve == 5) curve = 3;

        static constexpr uint8_t kKinds[] = {
            0, fnd::kKindPitchBend, fnd::kKindChannelPressure, fnd::kKindControl, fnd::kKindNRPN, fnd::kKindRPN};
        const uint8_t kind = kKinds[c.Kind];
        const int32_t number = std::clamp<int32_t>(c.Number, 0, 16383);
        // Controller numbers end at 127, while NRPN and RPN numbers use 14 bits. Pitch bend and
        // channel pressure have no number and get 0.
        const int32_t data1Number = c.Kind == 3 ? std::min(number, 127) : c.Kind >= 4 ? number : 0;

        const double centre = c.Center / 100.0, lo = c.Min / 100.0, hi = c.Max / 100.0;
        // Goes towards Min or Max with equal chance. With centre 0, Min -50 and Max 50, the level
        // lies between -0.5 and 0.5 on a scale from -1 to 1.
        const auto level = [&] { return Rand() < 0.5 ? centre + Rand() * lo : centre + Rand() * hi; };
        double last = centre, first = level();
        // Curve 4 falls back from a drawn level to the centre, curve 3 leaves the centre for one,
        // and curve 1 holds its first level. The repeated level calls use up draws, so removing
        // one would alter the rest of the composition.
        if (curve == 1 || curve == 4) last = centre, first = level();
        if (curve == 3) first = centre, last = level();

        // An empty span writes nothing, which also keeps the divisions by to - from away from
        // zero. A span of 30 ticks with precision 4 gives events at 0, 4 and so on up to 28.
        for (int32_t t = from; t < to; t += precision_) {
            double value = curve == 1 ? first : first + (last - first) * (t - from) / double(to - from);
            if (modulated) {
                double phase = double(t - from) / (to - from) + c.ModPhase / 100.0;
                if (phase > 1) phase -= 1;
                // The speed is drawn anew for every event, so a ModSpeedRange above 0 makes the
                // wave irregular. With range 0 and speed 100, the span holds one full cycle.
                value *= std::sin(2 * kPi * phase * (Rand() * c.ModSpeedRange + c.ModSpeed) / 100.0);
            }
            // Placed after the modulation so that the centre value is written unmodulated.
            if (unused) value = centre;
            // Maps -1 to 1 onto 0 to 1 and cuts off what centre and level together push beyond
            // that.
            value = std::clamp((value + 1) / 2, 0.0, 1.0);
            switch (kind) {
            case fnd::kKindControl:
                AddEvent(kind, t, data1Number, RoundD(value * 127), 0);
                break;
            case fnd::kKindChannelPressure:
                AddEvent(kind, t, RoundD(value * 127), 0, 0);
                break;
            case fnd::kKindPitchBend:
                // Pitch bend is signed: 0 becomes -8192 and 1 becomes 8191.
                AddEvent(kind, t, 0, RoundD(value * 16383) - 8192, 0);
                break;
            default:
                AddEvent(kind, t, data1Number, RoundD(value * 16383), 0);
                break;
            }
            if (rec.CCKind[size_t(i)] == -1) rec.CCKind[size_t(i)] = kind;
            rec.CCFirst[size_t(i)] = std::min(rec.CCFirst[size_t(i)], t);
            rec.CCLast[size_t(i)] = std::max(rec.CCLast[size_t(i)], t);
            // A constant value needs no further events.
            if ((curve == 1 && !modulated) || unused) break;
        }
    }
}

void Composer::Strum(int32_t waiting)
{
    const StepRecord& rec = records_[size_t(waiting)];
    if (rec.StrumChord <= 0 || rec.StrumCount <= 0 || !lastOn_ || !lastOff_) return;
    const std::vector<int8_t>& intervals = ChordTable()[size_t(rec.StrumChord)].Intervals;
    if (intervals.empty()) return;
    const int32_t count = int32_t(intervals.size());
    // The sounding note comes first in the list, so that a downward strum can give it a later time
    // too.
    std::vector<std::pair<TEventRecord*, TEventRecord*>> pairs{{lastOn_, lastOff_}};
    const int32_t noteKey = LowerByOctaves(lastOn_->Data1);
    // Starts at the second interval because the note itself stands for the first.
    int32_t octave = 0, offset = rec.StrumSpacing, pos = 1;
    for (int32_t k = 0; k < rec.StrumCount; ++k) {
        TEventRecord* on = CloneEventRecord(*lastOn_);
        TEventRecord* off = CloneEventRecord(*lastOff_);
        // More notes than intervals continue an octave higher: with three intervals the positions
        // run 1, 2, then 0 and 1 with 12 added.
        if (pos >= count) pos = 0, octave += 12;
        int32_t key = ScaleSearch(intervals[size_t(pos)] + noteKey + octave, noteKey, rec.StrumChord);
        if (rec.StrumDiatonic) key = SnapUpToKey(keySig_, key);
        // Wide strums climb octave by octave: notes past the MIDI range come back down.
        key = LowerByOctaves(key);
        on->Data1 = off->Data1 = key;
        // Both events move by the same amount, so each strum note keeps the length of the
        // original. With spacing 2 the notes start 2, 4 and 6 ticks later; with 0 they sound
        // together.
        on->Time += offset;
        off->Time += offset;
        offset += rec.StrumSpacing;
        ++pos;
        pairs.emplace_back(on, off);
        pattern_.Add(on);
        pattern_.Add(off);
    }
    // Turns the order round by exchanging times from the outside in: starts 0, 2, 4 become 4, 2,
    // 0. This also moves lastOn_ and lastOff_, which works because Strum runs only just before
    // they are replaced or at the end of the run.
    if (rec.StrumDown)
        for (size_t a = 0, b = pairs.size() - 1; a < b; ++a, --b) {
            std::swap(pairs[a].first->Time, pairs[b].first->Time);
            std::swap(pairs[a].second->Time, pairs[b].second->Time);
        }
}

} // namespace

bool TComposeParts::Compose(TTrackClip& clip, const TComposeGroove* groove)
{
    TPattern* pattern = clip.Pattern();
    // Tested before the pattern is cleared, so a refused clip keeps its events.
    if (!pattern || pattern->IsAudioPattern()) return false;
    // Seeding for every composition makes the result depend on the seed and the settings, not on
    // how many draws earlier compositions used.
    FRandom->Seed(SeedSource ? SeedSource() : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The brackets close in reverse order: first the pattern, then the clip, then the track.
    Bracket<TTrackObject> trackUpdate(clip.Track());
    Bracket<TTrackClip> clipUpdate(&clip);
    Bracket<TPattern> patternUpdate(pattern);
    pattern->Clear();
    Composer(*this, clip, *pattern, groove, *FRandom).Run();
    pattern->NotesChanged();
    return true;
}

bool TComposeParts::ComposeWithLastGroove(TTrackClip& clip)
{
    if (FLastGroove.Count() == 0) {
        ShowInfoMessage("The last groove is empty, perhaps you have not composed any clips yet. Try compose with a "
                        "new groove first then use the previous groove to create counterpoint.");
        return false;
    }
    // The composition rewrites the last groove as it goes.
    TComposeGroove copy;
    copy.Assign(FLastGroove);
    return Compose(clip, &copy);
}

bool TComposeParts::ComposeWithGrooveFile(TTrackClip& clip, const std::string& path)
{
    TComposeGroove groove;
    groove.LoadFromFile(path);
    // Also catches a file that could not be read, because a failed load leaves this new groove
    // empty.
    if (groove.Count() < 1) {
        ShowInfoMessage("That groove preset is empty.");
        return false;
    }
    return Compose(clip, &groove);
}

namespace tools {

bool ComposeClipCommand(TTrackMaster& master, TComposeParts& parts, TTrackClip* clip, const std::string& argument)
{
    if (!clip) {
        ShowInfoMessage("The clip is not assigned. Select some clip for composing by right clicking the clip and "
                        "choosing the compose clip command.");
        return false;
    }
    // Declared first so that it closes last: the edit ends before its undo step is stored.
    song::UndoScope undo(master);
    song::EditScope edit(master);
    if (!edit) return false;
    // Opened before the composition, which clears the pattern's old events, and only once the edit
    // has been granted.
    undo.Open("Compose Clip", kUndoComposeClip);
    bool done;
    if (argument.empty())
        done = parts.Compose(*clip, nullptr);
    else if (argument == "last")
        done = parts.ComposeWithLastGroove(*clip);
    else
        done = parts.ComposeWithGrooveFile(*clip, argument);
    // Covers an audio or missing pattern and an empty groove, so no undo step remains for a
    // command that changed nothing.
    if (!done) undo.Drop();
    return done;
}

std::string ComposeCaption(TSequencer& sequencer, const TTrackClip* clip)
{
    if (!clip) return "Compose Clip - No Clip Selected For Composing";
    std::string name = clip->Pattern() ? fnd::TrimBlanks(clip->Pattern()->Name) : std::string();
    if (name.empty()) name = "Untitled Clip";
    std::string trackName = "Unknown Track";
    int32_t number = 1;
    if (TSequencerTrack* track = clip->Track()) {
        track->GetName(trackName);
        // IndexOf counts from 0, the caption from 1. Without a track the caption keeps number 1
        // and "Unknown Track".
        number = sequencer.Tracks().IndexOf(track) + 1;
    }
    return "Compose Clip - " + name + " [ TRACK#" + std::to_string(number) + ":" + trackName + " ]";
}

std::string ComposePartLine(int32_t index, const TComposePart& part)
{
    std::string note;
    NoteName(part.RootKey, note);
    return "PART" + std::to_string(index + 1) + ": " + note + ", " + std::to_string(part.StepCount) + " step";
}

} // namespace tools
