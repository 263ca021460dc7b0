#pragma once

// MIDIArp: every held key starts a step sequencer that arpeggiates it through octave patterns,
// an arpeggio chord and key forcing; the step loop sends the notes to MIDI output 0.

#include <cstdint>

#include "cards/midi/step_card_rows.h"

class TSPThemeGUIPopupButton;
struct TMenuItemModel;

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

    // The "MIDI Arp" panel under the title with the "Arp" and "Env" panels inside its lower part,
    // the "Func..." button's beat menu, and "Arp" as the title's name.
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    void FillFuncMenu(TMenuItemModel& Items);

    int32_t MainPanel = -1, ArpPanel = -1, EnvPanel = -1;
    TSPThemeGUIPopupButton* FuncButton = nullptr;

    bool SmartFlag = true;
};
