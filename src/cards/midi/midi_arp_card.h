#pragma once

// MIDIArp: every held key starts a step sequencer that arpeggiates it through octave patterns,
// an arpeggio chord and key forcing; the step loop sends the notes to MIDI output 0.

#include <array>
#include <cstdint>
#include <string_view>

#include "cards/midi/step_card_rows.h"

namespace mcard {

// The "Beat" menu: tag, item, "Seq1Len" in ticks at 120 per quarter note.
struct BeatRow {
    int32_t Tag;
    std::string_view Item;
    int32_t Ticks;
};
inline constexpr auto kBeatMenu = std::to_array<BeatRow>({
    {31, "Whole", 480},
    {32, "Half", 240},
    {33, "Quarter", 120},
    {34, "Eighth", 60},
    {35, "Eighth Triplet", 40},
    {36, "Sixteenth", 30},
    {37, "Sixteenth Triplet", 20},
    {38, "Thirty Second", 15},
    {39, "Thirty Second Triplet", 10},
});

} // namespace mcard

class TMIDIArpGen : public TStepCardRows {
public:
    enum : int32_t {
        kGain = 10,
        kTune,
        kVoices,
        kLegato,
        kUsePan,
        kUseVol,
        kSeq1,
        kSteps,
        kLength,
        kLengthFactor,
        kSwing,
        kOctave,
        kUnit,
        kOctaveMode,
        kPitchMode,
        kCtrlPrecision,
        kArpChord,
        kArpMode,
        kArpChance,
        kDiatonic,
        kDiatonicChance,
        kKeySig,
        kSmartMod,
        kArpOffset,
        kDiatonicMode,
        kOverlap,
        kEnvMix,
        kEnvAttack,
        kEnvDecay,
        kEnvSustain,
        kEnvRelease,
        kParameterCount
    };
    // Programs stored before this chunk version lack the overlap and envelope parameters.
    static constexpr int32_t kEnvelopeVersion = 12;

    TMIDIArpGen();
    bool DeclareCardParameters() override;
    void ApplyParameter(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    // The "Beat" menu's item Tag: time unit "Tick" and the note value's length; false for another tag.
    bool SetBeatLength(int32_t Tag);

    bool SmartFlag = true;
};
