#pragma once

// MIDIRiff: every held key plays a riff of up to 32 steps of level, pitch, length, glide, bend
// and pan; the notes, a pitch-bend stream and a pan stream leave on MIDI output 0.

#include <array>
#include <cstdint>

#include "cards/midi/step_card_rows.h"
#include "cards/midi/step_composer.h"

class TMIDIRiff : public TStepCardRows {
public:
    enum : int32_t {
        kTune = 10,
        kVoices,
        kLegato,
        kSteps,
        kLength,
        kLengthFactor,
        kSwing,
        kGlide,
        kOctave,
        kUnit,
        kOctaveMode,
        kPitchMode,
        kCtrlPrecision,
        kSendBend,
        kSendPan,
        kComposeLevel = 25,
        kComposePitch,
        kComposeLenScale,
        kComposeGlideScale,
        kComposePitchbend,
        kComposeStepMod1,
        kComposeLenMin,
        kComposeLenMax,
        kComposeOffChance,
        kComposeTieChance,
        kComposeChord,
        kComposeChordChance,
        kComposeChance,
        kComposeAlter,
        kComposeEnabled,
        kComposeLvlMin,
        kComposeLvlMax,
        kComposePitchMin,
        kComposePitchMax,
        kComposeBendMin,
        kComposeBendMax,
        kComposeGlideMin,
        kComposeGlideMax,
        kComposePanMin,
        kComposePanMax,
        kComposeFirst = kComposeLevel, // the composer's switches, chances and ranges
        kComposeLast = kComposePanMax,
        kLevelRow = 50,
        kPitchRow = 82,
        kLengthRow = 114,
        kGlideRow = 146,
        kBendRow = 178,
        kPanRow = 210,
        kOverlap = 242,
        kEnvMix,
        kEnvAttack,
        kEnvDecay,
        kEnvSustain,
        kEnvRelease,
        kParameterCount
    };
    static constexpr int32_t kRowSteps = 32;
    static constexpr int32_t kEnvelopeVersion = 12;

    TMIDIRiff();
    bool DeclareCardParameters() override;
    void ApplyParameter(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void Process() override;

    // "MIDI Riff" under the title with the step grid, "Compose" with the composer's controls,
    // buttons and menus, and "Env" under it.
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;

    int32_t MainPanel = -1, ComposePanel = -1, EnvPanel = -1;

    bool SendBendOn = true;
    bool SendPanOn = true;
    // Set when the pan stream ran, so switching it off centres the pan once.
    bool PanSent = false;
    // The composer's values of parameters 25..49: switches 0/1, chances and ranges as fractions,
    // the chord as its number.
    std::array<float, kComposeLast - kComposeFirst + 1> Compose{};
    // The "Compose" panel's buttons and menus.
    mcard::TStepComposer Composer;

protected:
    void SendControllers(TStepCardVoice& Voice) override;
    bool PassesNotesWhenOff() const override { return false; }
};
