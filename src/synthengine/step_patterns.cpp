/*
 * Builds the octave and note lists an arpeggio plays through and walks a running sequence from
 * step to step. BuildPatterns turns the mode, range and chord settings into OctaveList and
 * NoteList; NextStep advances the step and both list positions, and PickStepOffsets turns those
 * positions into the semitone offsets that SourcePitch adds up. Lists, positions, clock and random
 * source are shared state of SequencerCore, so the order inside NextStep matters: a recalculation
 * may rebuild the lists before the offsets are read.
 */
#include "synthengine/step_patterns.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "foundation/system_utils.h"

namespace synth {

namespace {

// Appends while there is room: the lists never outgrow their records.
struct ListWriter {
    int16_t* List;
    int32_t Capacity;
    int32_t Count = 0;
    void Put(int32_t V)
    {
        // A value that finds the list full is dropped and Count stays put, so Count remains a
        // valid length when a pattern is cut short.
        if (Count < Capacity) List[Count++] = int16_t(V);
    }
    void Range(int32_t From, int32_t To) // inclusive, either direction
    {
        // Equal ends give one value: Range(1, 1) writes a single 1.
        const int32_t step = From <= To ? 1 : -1;
        for (int32_t v = From;; v += step) {
            Put(v);
            if (v == To) break;
        }
    }
};

// Rhythm strings of the arpeggio modes 17..45, by mode pair.
struct Rhythm {
    // The lower mode of a pair; its partner plays the same walk with every note doubled.
    int32_t Mode;
    std::string_view Walk;
};
// A symbol is the move between two notes, so 7 symbols play 8 notes. The longest walks have 31
// symbols: 32 notes, 64 when doubled, which fits the 81 places of the note list.
constexpr Rhythm kRhythms[] = {
    {17, "+++---+"},
    {18, "+++#++-"},
    {22, "+-+++++---2----"},
    {24, "0++"},
    {26, "0++@0++@0++-+-0"},
    {28, "++++++++------+"},
    {30, "++-++-++-++-++-"},
    {32, "+++-+++-+++--+-"},
    {34, "+++-+++-+++-+++0---+---+---+---"},
    {36, "+++-+++-++--+++0---+---+--++-+-"},
    {38, "++-++-++-++-++-+--+--+--+--+--+"},
    {40, "+++++-+++++-+++0-----+-----+---"},
    {42, "+-++-+++-++++-+0-+--+---+----+-"},
    {44, "++++-+++-++-+-+0----+---+--+-+-"},
};

int32_t Move(char Symbol)
{
    switch (Symbol) {
    case '+':
        return 1;
    case '-':
        return -1;
    case '2':
        return 2;
    case '3':
        return 3;
    case '@':
        return -2;
    case '#':
        return -3;
    default:
        return 0;
    }
}

// Rounds down where plain division rounds toward zero: FloorDiv(-1, 3) is -1, so a walk below the
// first interval lands one octave lower.
int32_t FloorDiv(int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// 0.24 and 60000 / 120 / 120 = 4.1667 are reciprocals and have to change together.
const THostTransport kStopped{0.0, 0.24f, false, 60000.0f / 120.0f / 120.0f};

} // namespace

const THostTransport& StoppedTransport() { return kStopped; }

int32_t ChordLength(int32_t Chord)
{
    const auto& t = ChordTable();
    if (Chord < 1 || Chord >= int32_t(t.size())) return 0;
    return int32_t(t[size_t(Chord)].Intervals.size());
}

// Has no range check: callers take ChordLength first and keep K below it.
int32_t ChordInterval(int32_t Chord, int32_t K) { return ChordTable()[size_t(Chord)].Intervals[size_t(K)]; }

int32_t BuildOctaveList(int32_t Mode, int32_t Range, int16_t* List, int32_t Capacity)
{
    ListWriter w{List, Capacity};
    const int32_t o = Range;
    const bool two = o >= 2;
    const auto up = [&] { w.Range(0, o); };
    const auto down = [&] { w.Range(o, 0); };
    switch (Mode) {
    case 0:
        up();
        break;
    case 1:
        w.Range(0, -o);
        break;
    case 2:
        // The way back leaves out both ends, so a looping list does not strike them twice: range 3
        // gives 0 1 2 3 2 1.
        up();
        if (two) w.Range(o - 1, 1);
        break;
    case 3:
        down();
        if (two) w.Range(1, o - 1);
        break;
    case 4:
        up();
        if (two) w.Range(o - 1, 1);
        up();
        break;
    case 5:
        down();
        if (two) w.Range(1, o - 1);
        down();
        break;
    case 6:
        up();
        if (two) {
            w.Range(o - 1, 0);
            down();
        }
        break;
    case 7:
        down();
        if (two) w.Range(1, o);
        up();
        break;
    case 8:
        up();
        up();
        if (two) {
            // Range 3 adds 2 3 4 and then 3 4 5, so this mode climbs beyond the set range.
            w.Range(o - 1, 2 * o - 2);
            w.Range(o, 2 * o - 1);
        }
        break;
    case 9:
        down();
        down();
        if (two) w.Range(1, o);
        up();
        break;
    case kRandomOctaveMode:
        // A placeholder that keeps the count at 1; PickStepOffsets draws the octave itself in this
        // mode.
        w.Put(-1);
        break;
    default:
        for (int32_t k = 0; k <= o && o >= 0; ++k)
            w.Put(0);
        break;
    }
    if (w.Count == 0) w.Put(0); // a negative range: one plain octave
    return w.Count;
}

int32_t BuildNoteList(int32_t Chord, int32_t Mode, int16_t* List, int32_t Count)
{
    std::fill(List, List + kMaxNotes, int16_t(0));
    const int32_t l = ChordLength(Chord);
    if (l == 0) return Count;
    // The clamp lets the fixed run of four in modes 3 and 4 fit short chords: three intervals play
    // as 0 1 2 2.
    const auto n = [&](int32_t k) { return ChordInterval(Chord, std::clamp(k, 0, l - 1)); };
    ListWriter w{List, kMaxNotes};
    const bool twice = Mode == 2 || Mode == 4 || Mode == 6 || Mode == 10 || Mode == 12 || Mode == 14 ||
                       (Mode >= 19 && Mode <= 20) || (Mode >= 23 && Mode % 2 == 1 && Mode <= 45);
    const auto put = [&](int32_t v) {
        w.Put(v);
        if (twice) w.Put(v);
    };
    const auto run = [&](int32_t from, int32_t to) {
        if (from <= to)
            for (int32_t k = from; k <= to; ++k)
                put(n(k));
        else
            for (int32_t k = from; k >= to; --k)
                put(n(k));
    };
    switch (Mode) {
    case 1:
    case 2:
        run(0, l - 1);
        break;
    case 3:
    case 4:
        run(0, 3);
        break;
    case 5:
    case 6:
        run(0, l - 1);
        // run goes in either direction, so without this test a chord of two intervals would get
        // run(0, 1) and climb a second time.
        if (l > 2) run(l - 2, 1);
        break;
    case 7:
        run(0, l - 1);
        run(0, l - 1);
        if (l > 2) run(l - 2, 1);
        break;
    case 8:
        run(0, l - 1);
        run(0, l - 1);
        if (l > 1) run(l - 2, 0);
        if (l > 1) run(l - 1, 1);
        break;
    case 9:
    case 10:
        run(l - 1, 0);
        break;
    case 11:
    case 12:
        run(3, 0);
        break;
    case 13:
    case 14:
        run(l - 1, 0);
        if (l > 2) run(1, l - 2);
        break;
    case 15:
        run(l - 1, 0);
        run(l - 1, 0);
        if (l > 2) run(1, l - 2);
        break;
    case 16:
        run(l - 1, 0);
        run(l - 1, 0);
        if (l > 1) run(1, l - 1);
        if (l > 1) run(0, l - 2);
        break;
    default: {
        const Rhythm* r = nullptr;
        // The walks of 17 and 18 also serve 19 and 20; those from 22 on also serve the odd mode
        // above them.
        for (const Rhythm& x : kRhythms)
            if (Mode == x.Mode || (Mode == x.Mode + 2 && x.Mode <= 18) || (Mode == x.Mode + 1 && x.Mode >= 22)) r = &x;
        if (!r) return Count; // none, random, or unknown: zeros, count kept
        int32_t p = 0;
        for (size_t k = 0; k <= r->Walk.size(); ++k) {
            // The position wraps within the chord and carries whole octaves: with three intervals,
            // p = 4 is interval 1 plus 12 and p = -1 is interval 2 minus 12.
            put(ChordInterval(Chord, ((p % l) + l) % l) + 12 * FloorDiv(p, l));
            if (k < r->Walk.size()) p += Move(r->Walk[k]);
        }
    }
    }
    return w.Count;
}

float UnitFactor(int32_t Unit)
{
    if (Unit >= 2 && Unit <= 8) return float(Unit);
    if (Unit >= 9 && Unit <= 17) return std::ldexp(1.0f, Unit - 5);
    return 1.0f;
}

float RoundTo(float Value, float Step) { return float(RoundF(Value / Step)) * Step; }

SequencerCore::SequencerCore(int32_t StepCapacity) : Transport(&StoppedTransport()), FStepCapacity(StepCapacity)
{
    ClearSeqClock(Clock);
}

SequencerCore::Shares SequencerCore::TakeShares() const
{
    // Swing is held to 0..1 because SwungLength cuts both steps of a pair from it; outside that
    // range one of them would get a negative length.
    return {std::clamp(Swing * SwingMod, 0.0f, 1.0f), std::max(Glide * GlideMod, 0.0f), GateLength * GateLengthMod,
            StepLength * LengthMod};
}

void SequencerCore::BuildPatterns(int32_t OctaveCapacity)
{
    OctaveCount = BuildOctaveList(OctaveMode, OctaveRange, OctaveList, OctaveCapacity);
    NoteCount = BuildNoteList(ArpChord, ArpMode, NoteList, NoteCount);
    // A position is reset when it falls outside a shortened list; otherwise the pattern goes on
    // from where it was.
    if (OctaveIndex >= OctaveCount) OctaveIndex = 0;
    if (NoteCount > 0 && NoteIndex >= NoteCount) NoteIndex = 0;
}

void SequencerCore::PickStepOffsets()
{
    // Range 2 and a draw of 0.7 give 2.1, cut to 2, so an offset of 24. A range below 1 takes no
    // draw.
    if (OctaveMode == kRandomOctaveMode)
        OctaveOffset = OctaveRange < 1 ? 0 : 12 * TruncF(float(Random.Next() * double(OctaveRange + 1)));
    else
        OctaveOffset = 12 * OctaveList[std::clamp(OctaveIndex, 0, kMaxOctaves - 1)];
    ChordOffset = 0;
    // This draw is taken even when no chord is set; testing the chord first would shift the later
    // draws of a seeded run.
    if (!(Random.Next() < double(ArpChance))) return;
    const int32_t l = ChordLength(ArpChord);
    if (l == 0 || ArpMode == 0) return;
    if (ArpMode == kRandomArpMode) {
        int32_t k = RoundF(float(Random.Next() * double(l)));
        if (k >= l) k = l - 1;
        if (k < 0) k = 0;
        ChordOffset = ChordInterval(ArpChord, k);
        return;
    }
    ChordOffset = NoteList[std::clamp(NoteIndex, 0, kMaxNotes - 1)];
}

int32_t SequencerCore::SourcePitch(int32_t Source, int32_t Value) const
{
    switch (Source) {
    case 0:
        return Value;
    case 1:
        return OctaveOffset + ChordOffset;
    case 2:
        return OctaveOffset + ChordOffset + Value;
    default:
        return 0;
    }
}

int32_t SequencerCore::ForceLoose(int32_t Pitch)
{
    if (!Diatonic || !(Random.Next() < double(DiatonicChance)) || !OffOctave(Pitch)) return Pitch;
    // The key lookup takes an absolute note: with base 60, pitch 1 is asked as 61, and an answer
    // of 62 comes back as 2.
    return SnapUpToKey(KeyInUse(), BaseNote + Pitch) - BaseNote;
}

void SequencerCore::RestartClock()
{
    InitSeqClock(Clock, *Transport);
    StepStart = PairStart = 0.0f;
    CurrentStep = 0;
}

bool SequencerCore::Modulated() const
{
    return GlideMod != 1.0f || LengthMod != 1.0f || GateLengthMod != 1.0f || SwingMod != 1.0f || GateOnMod != 1.0f ||
           GateOffMod != 1.0f || ValueMod != 1.0f;
}

void SequencerCore::NextStep()
{
    Timing[CurrentStep].GateOpen = false;
    StepStart = float(Clock.Ticks);
    // Has to be tested before CurrentStep moves on: leaving an odd step starts a new pair.
    if (CurrentStep % 2 == 1) PairStart = float(Clock.Ticks);
    CurrentStep = int16_t((CurrentStep + 1) % StepCount());
    Timing[CurrentStep].GateOpen = true;
    OctaveIndex = OctaveCount > 0 ? (OctaveIndex + 1) % OctaveCount : 0;
    NoteIndex = NoteCount > 0 ? (NoteIndex + 1) % NoteCount : 0;
    // Timing is refreshed at even steps so that both steps of a pair use the same modulation
    // values. Once the inputs are back at 1, a single further pass restores the plain timing.
    if (CurrentStep % 2 == 0) {
        if (Modulated()) {
            ++ModulatedRecalcs;
            Recalculate();
        } else if (ModulatedRecalcs > 0) {
            ModulatedRecalcs = 0;
            Recalculate();
        }
    }
    // Comes last because it reads the advanced positions and the lists that Recalculate may have
    // rebuilt.
    PickStepOffsets();
}

} // namespace synth
