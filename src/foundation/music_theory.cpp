/*
 * Turns note numbers into names and back, answers questions about the major scale of a key
 * signature, and matches notes against a table of chords. Notes are compared modulo 12, with 0 for
 * C, so the octave drops out of key and chord tests. The scale functions start from KeyTonic, and
 * the searches step note by note through NoteInKey or NoteInChord. The only shared state is
 * constant tables; the chord table is built on the first call.
 */
#include "foundation/music_theory.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "foundation/text_conversions.h"

namespace {

// A C++ remainder takes the sign of the dividend, so negative notes need the second step: -1 gives
// -1, then 11, which is B.
int32_t PitchClass(int32_t note) { return ((note % 12) + 12) % 12; }

// Rounds towards minus infinity where plain division rounds towards zero: -1 gives -(12 / 12) = -1
// and -13 gives -2. NoteName needs this to keep the octave in step with PitchClass.
int32_t FloorDiv12(int32_t note) { return note >= 0 ? note / 12 : -((11 - note) / 12); }

void AddChord(std::vector<TXChord>& table, const char* name, std::initializer_list<int8_t> intervals)
{
    table.push_back({name, std::vector<int8_t>(intervals)});
}

// A chord is known by its position, so inserting or reordering rows changes what every later index
// means. Intervals above 12 keep the octave of an added note, though NoteInChord treats 14 and 2
// alike.
std::vector<TXChord> BuildChordTable()
{
    std::vector<TXChord> t;
    // Three times the root: with index 0, NoteInChord accepts the root's pitch class and nothing
    // else.
    AddChord(t, "---", {0, 0, 0});
    AddChord(t, "major", {0, 4, 7});
    AddChord(t, "sus2", {0, 2, 7});
    AddChord(t, "sus4", {0, 5, 7});
    AddChord(t, "majb5", {0, 4, 6});
    AddChord(t, "minor", {0, 3, 7});
    AddChord(t, "aug", {0, 4, 8});
    AddChord(t, "augsus4", {0, 5, 8});
    static const char* const kIntervalNames[] = {"2nd", "3rd", "4th",  "5th",  "6th", "7th",
                                                 "8th", "9th", "10th", "11th", "Oct"};
    // The number in each name is its count of semitones: i = 3 gives "5th" as {0, 5}, and i = 10
    // gives "Oct" as {0, 12}.
    for (int8_t i = 0; i < 11; ++i)
        AddChord(t, kIntervalNames[i], {0, int8_t(i + 2)});
    AddChord(t, "5th Down", {-5, 0});
    AddChord(t, "Power Chord", {0, 7});
    AddChord(t, "Power Chord 2", {0, 7, 12});
    AddChord(t, "Git Maj (E String)", {0, 7, 12, 16, 19, 24});
    AddChord(t, "Git Min (E String)", {0, 7, 12, 15, 19, 24});
    AddChord(t, "Git Maj (A String)", {0, 4, 7, 12, 16});
    AddChord(t, "Git Min (A String)", {0, 7, 12, 15, 19});
    AddChord(t, "6", {0, 4, 7, 9});
    AddChord(t, "6sus4", {0, 5, 7, 9});
    AddChord(t, "6add9", {0, 4, 7, 9, 14});
    AddChord(t, "min6", {0, 3, 7, 9});
    AddChord(t, "min6add9", {0, 3, 7, 9, 14});
    AddChord(t, "7", {0, 4, 7, 10});
    AddChord(t, "7sus4", {0, 5, 7, 10});
    AddChord(t, "7#5", {0, 4, 8, 10});
    AddChord(t, "7b5", {0, 4, 6, 10});
    AddChord(t, "7#9", {0, 4, 7, 10, 15});
    AddChord(t, "7b9", {0, 4, 7, 10, 13});
    AddChord(t, "7#5#9", {0, 4, 8, 10, 15});
    AddChord(t, "7#5b9", {0, 4, 8, 10, 13});
    AddChord(t, "7add11", {0, 4, 7, 10, 17});
    AddChord(t, "7add13", {0, 4, 7, 10, 21});
    AddChord(t, "7#11", {0, 4, 7, 10, 18});
    AddChord(t, "maj7", {0, 4, 7, 11});
    AddChord(t, "maj7b5", {0, 4, 6, 11});
    AddChord(t, "maj7#5", {0, 4, 8, 11});
    AddChord(t, "maj7#11", {0, 4, 7, 11, 18});
    AddChord(t, "maj7add13", {0, 4, 7, 11, 21});
    AddChord(t, "min7", {0, 3, 7, 10});
    AddChord(t, "min7b5", {0, 3, 6, 10});
    AddChord(t, "min7b9", {0, 3, 7, 10, 13});
    AddChord(t, "min7add11", {0, 3, 7, 10, 17});
    AddChord(t, "min7add13", {0, 3, 7, 10, 21});
    AddChord(t, "min-maj7", {0, 3, 7, 11});
    AddChord(t, "min-maj7add11", {0, 3, 7, 11, 17});
    AddChord(t, "min-maj7add13", {0, 3, 7, 11, 21});
    AddChord(t, "9", {0, 4, 7, 10, 14});
    AddChord(t, "9sus4", {0, 5, 7, 10, 14});
    AddChord(t, "add9", {0, 4, 7, 14});
    AddChord(t, "9#5", {0, 4, 8, 10, 14});
    AddChord(t, "9b5", {0, 4, 6, 10, 14});
    AddChord(t, "9#11", {0, 4, 7, 10, 14, 18});
    AddChord(t, "9#13", {0, 4, 7, 10, 14, 20});
    AddChord(t, "maj9", {0, 4, 7, 11, 14});
    AddChord(t, "maj9sus4", {0, 5, 7, 11, 14});
    AddChord(t, "maj9#5", {0, 4, 8, 11, 14});
    AddChord(t, "maj9#11", {0, 4, 7, 11, 14, 18});
    AddChord(t, "min9", {0, 3, 7, 10, 14});
    AddChord(t, "minadd9", {0, 3, 7, 14});
    AddChord(t, "min9b5", {0, 3, 6, 10, 14});
    AddChord(t, "min9-Maj7", {0, 3, 7, 11, 14});
    AddChord(t, "11", {0, 4, 7, 10, 14, 17});
    AddChord(t, "11b9", {0, 4, 7, 10, 13, 17});
    AddChord(t, "maj11", {0, 4, 7, 11, 14, 17});
    AddChord(t, "min11", {0, 3, 7, 10, 14, 17});
    AddChord(t, "min-maj11", {0, 3, 7, 11, 14, 17});
    AddChord(t, "13", {0, 4, 7, 10, 14, 21});
    AddChord(t, "13#9", {0, 4, 7, 10, 15, 21});
    AddChord(t, "13b9", {0, 4, 7, 10, 13, 21});
    AddChord(t, "13b5b9", {0, 4, 6, 10, 13, 21});
    AddChord(t, "maj13", {0, 4, 7, 11, 14, 21});
    AddChord(t, "min13", {0, 3, 7, 10, 14, 21});
    AddChord(t, "min-maj13", {0, 3, 7, 11, 14, 21});
    AddChord(t, "Pent Minor Scale", {0, 3, 5, 6, 7, 10});
    AddChord(t, "Maj Scale", {0, 2, 4, 5, 7, 9, 11});
    AddChord(t, "Min Scale", {0, 2, 3, 5, 7, 9, 10});
    return t;
}

// Guards the 15-entry key tables, which are read at sharps + 7: -7 is entry 0, C major entry 7.
bool InRange(int32_t sharps) { return sharps >= -7 && sharps <= 7; }

} // namespace

const std::vector<TXChord>& ChordTable()
{
    // The language runs this initialiser once even if several threads make the first call
    // together.
    static const std::vector<TXChord> table = BuildChordTable();
    return table;
}

void NoteName(int32_t note, std::string& text)
{
    static const char* const kLetters[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
    text = std::string(kLetters[PitchClass(note)]) + std::to_string(FloorDiv12(note));
}

int32_t NoteNameToNumber(const std::string& text)
{
    // Without blanks, the padded text of NoteName can be read back: "C 5" becomes "C5", then 0 +
    // 12 * 5 = 60.
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t') s += c;
    if (IsIntegerText(s)) {
        const int32_t n = SafeStrToInt(s);
        if (n >= -23 && n <= 126) return n;
    }
    static const int32_t kLetterClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    int32_t pc = 0;
    size_t pos = 0;
    if (!s.empty()) {
        // Clearing bit 0x20 makes an ASCII letter upper case, so "c5" and "C5" give the same note.
        const char up = char(s[0] & ~0x20);
        if (up >= 'A' && up <= 'G') pc = kLetterClass[up - 'A'];
        pos = 1;
    }
    if (pos < s.size() && s[pos] == '#') {
        ++pc;
        ++pos;
    }
    // The octave is multiplied in 64 bits, since a large one would overflow 32 bits before the
    // clamp could act.
    const int64_t n = pc + 12 * int64_t(SafeStrToInt(s.substr(pos)));
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

void KeySignatureName(int32_t sharps, std::string& text)
{
    static const char* const kNames[15] = {"C-Flat", "G-Flat", "D-Flat", "A-Flat", "E-Flat", "B-Flat",  "F",      "C",
                                           "G",      "D",      "A",      "E",      "B",      "F-Sharp", "C-Sharp"};
    text = InRange(sharps) ? kNames[sharps + 7] : "Unknown";
}

void KeySignatureText(int8_t sharps, std::string& text)
{
    static const char* const kTexts[15] = {
        "7 Flats (C-Flat)", "6 Flats (G-Flat)",  "5 Flats (D-Flat)", "4 Flats (A-Flat)",
        "3 Flats (E-Flat)", "2 Flats (B-Flat)",  "1 Flat (F)",       "C",
        "1 Sharp (G)",      "2 Sharps(D)",       "3 Sharps(A)",      "4 Sharps(E)",
        "5 Sharps(B)",      "6 Sharps(F-Sharp)", "7 Sharps(C-Sharp)"};
    if (InRange(sharps)) text = kTexts[sharps + 7];
}

// Each sharp moves the tonic up 7 semitones modulo 12: two sharps give 14 % 12 = 2, a D. Outside
// -7..7 the answer is 0, so callers that do not check the range work in C major.
int32_t KeyTonic(int32_t sharps)
{
    static const int32_t kTonics[15] = {11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6, 1};
    return InRange(sharps) ? kTonics[sharps + 7] : 0;
}

// The classes come in scale order from the tonic, not sorted: one sharp gives 7, 9, 11, 0, 2, 4,
// 6.
void MajorScaleOfKey(int32_t sharps, std::array<int32_t, 7>& pitchClasses)
{
    static const int32_t kSteps[7] = {0, 2, 4, 5, 7, 9, 11};
    const int32_t tonic = KeyTonic(sharps);
    for (size_t i = 0; i < 7; ++i)
        pitchClasses[i] = (tonic + kSteps[i]) % 12;
}

// Only the note is folded, so pitchClass must already be in 0..11 to match.
bool SamePitchClass(int32_t note, int32_t pitchClass) { return PitchClass(note) == pitchClass; }

bool NoteInKey(int32_t note, int32_t sharps)
{
    // The major scale's steps above the tonic as bits: a test per note, no scale built.
    constexpr uint16_t kMajorSteps = 0b1010'1011'0101;
    // Adding 12 keeps the shift from going negative when the tonic lies above the note's class.
    // For F# in G major, (6 - 7 + 12) % 12 = 11, and bit 11 is set.
    return (kMajorSteps >> (PitchClass(note) - KeyTonic(sharps) + 12) % 12) & 1;
}

// Using wanted - 1 leaves at least one note for the loop, so the result ends on a note of the key
// even if the start is outside it. In C major from 60 with count 8, one octave is skipped (offset
// 12, found 7), then 13 fails and 14 fits. Count is widened before negation because the lowest
// int32_t has no positive counterpart.
int32_t ScaleStepOffset(int32_t sharps, int32_t count, int32_t note)
{
    if (count == 0) return 0;
    const int32_t step = count > 0 ? 1 : -1;
    const int64_t wanted = count > 0 ? int64_t(count) : -int64_t(count);
    // Every octave holds seven notes of the key: skip the whole octaves, count the rest.
    const int64_t octaves = (wanted - 1) / 7;
    int64_t offset = step * 12 * octaves;
    int64_t found = 7 * octaves;
    while (found < wanted) {
        offset += step;
        // The sum is folded to 0..11 while still 64 bits wide, so narrowing it loses nothing.
        if (NoteInKey(int32_t(((note + offset) % 12 + 12) % 12), sharps)) ++found;
    }
    return int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

int32_t SnapUpToKey(int32_t sharps, int32_t note)
{
    // Pulls 9 sharps to 7; otherwise KeyTonic would answer with C. Neighbouring scale notes are at
    // most two semitones apart, so the loop below takes one step at most.
    sharps = std::clamp(sharps, -7, 7);
    while (!NoteInKey(note, sharps))
        ++note;
    return note;
}

// A remainder of zero has no sign problem, so notes below the root need no folding: with "5th
// Down" on root 60, both 55 (-5 + 5 = 0) and 67 (-5 - 7 = -12) match.
int32_t NoteInChord(int32_t index, int32_t note, int32_t root)
{
    const auto& table = ChordTable();
    if (index < 0 || size_t(index) >= table.size()) return -1;
    for (const int8_t i : table[size_t(index)].Intervals)
        if ((int32_t(i) - (note - root)) % 12 == 0) return note;
    return -1;
}

// The other direction is tried only when the first finds nothing up to its end of 0..127. With the
// major chord on root 60, note 62 goes up to 64 and note 58 goes down to 55. An index outside the
// table fits no note, so the note comes back unchanged.
int32_t ScaleSearch(int32_t note, int32_t root, int32_t index)
{
    auto fits = [&](int32_t n) { return NoteInChord(index, n, root) >= 0; };
    auto down = [&](int32_t& out) {
        for (int32_t n = note; n >= 0; --n)
            if (fits(n)) return out = n, true;
        return false;
    };
    auto up = [&](int32_t& out) {
        for (int32_t n = note; n <= 127; ++n)
            if (fits(n)) return out = n, true;
        return false;
    };
    int32_t found = note;
    if (note < root) {
        if (!down(found)) up(found);
    } else if (!up(found)) {
        down(found);
    }
    return found;
}

// The array size and the bound in the test belong together: raising only the bound would read past
// the end of the names.
void ArpPatternName(int32_t pattern, std::string& text)
{
    static const char* const kNames[46] = {
        "---",        "Up",         "Up-Dbl",     "Up4x",        "Up4x-Dbl",    "UpDown",         "UpDown-Dbl",
        "Up+Down",    "Up+Down+",   "Down",       "Down-Dbl",    "Down4",       "Down4x-Dbl",     "DownUp",
        "DownUp-Dbl", "Down+Up",    "Down+Up+",   "UpDown-Var1", "UpDown-Var2", "UpDownDbl-Var1", "UpDownDbl-Var2",
        "Rnd",        "Riff2",      "Riff2Dbl",   "5thRiff1",    "5thRiff1Dbl", "5thRiff2",       "5thRiff2Dbl",
        "BigArp1",    "BigArp1DbL", "BigArp2",    "BigArp2DbL",  "BigArp3",     "BigArp3DbL",     "BigArp4",
        "BigArp4DbL", "BigArp5",    "BigArp5DbL", "BigArp6",     "BigArp6DbL",  "BigArp7",        "BigArp7DbL",
        "BigArp8",    "BigArp8DbL", "BigArp9",    "BigArp9DbL"};
    text = pattern >= 0 && pattern < 46 ? kNames[pattern] : "";
}
