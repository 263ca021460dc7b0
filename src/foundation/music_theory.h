#pragma once

// The shared musical vocabulary: note names, key signatures with their major scales, the
// chord table (whose indexes step sequencers and arpeggiators store) and the arpeggio
// pattern names. Notes are MIDI numbers, 60 being "C 5".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TXChord {
    std::string Name;
    std::vector<int8_t> Intervals; // semitones from the root
};

// Filled on first use in its fixed order and read-only afterwards.
const std::vector<TXChord>& ChordTable();

// Letter text ("C ", "C#" ...) followed by floor(Note / 12).
void NoteName(int32_t note, std::string& text);
// Blanks are ignored; a whole number in -23..126 stands for itself, anything else is read as
// letter, optional "#" and octave (an unknown letter counts as C).
int32_t NoteNameToNumber(const std::string& text);

// Sharps 1..7, flats -1..-7, 0 for C major.
void KeySignatureName(int32_t sharps, std::string& text);
// Leaves the text unchanged outside -7..7.
void KeySignatureText(int8_t sharps, std::string& text);
int32_t KeyTonic(int32_t sharps);
// Kept for its callers: part of the key and scale helpers.
void MajorScaleOfKey(int32_t sharps, std::array<int32_t, 7>& pitchClasses);
// Kept for its callers: part of the key and scale helpers.
bool SamePitchClass(int32_t note, int32_t pitchClass);
bool NoteInKey(int32_t note, int32_t sharps);
// Semitones from Note to the Count-th note of the key above (Count > 0) or below it.
int32_t ScaleStepOffset(int32_t sharps, int32_t count, int32_t note);
int32_t SnapUpToKey(int32_t sharps, int32_t note);
// Note when it belongs to chord Index rooted at Root (in any octave), else -1.
int32_t NoteInChord(int32_t index, int32_t note, int32_t root);
// The nearest note of the chord, searched away from the root first; Note when none fits.
int32_t ScaleSearch(int32_t note, int32_t root, int32_t index);
// Empty outside 0..45.
void ArpPatternName(int32_t pattern, std::string& text);
