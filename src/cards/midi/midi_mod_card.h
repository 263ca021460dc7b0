#pragma once

// MIDIMod: every held key walks eight rows of up to 32 steps (level, pitch, length, glide, bend
// and three modulation rows); it sends the step notes, optionally strummed as chords, a bend
// stream and three modulators (controller, RPN, NRPN or a connected card's parameter).

#include <array>
#include <cstdint>

#include "cards/midi/step_card_rows.h"
#include "cards/midi/step_composer.h"

namespace mcard {

// A strum pattern: how many steps it spans and the direction of each (+1 up, -1 down, 0 up).
struct StrumPattern {
    int32_t Length;
    std::array<int8_t, 4> Directions;
};
// "StrumMode" 0..9; any other value plays as 0.
StrumPattern StrumPatternOf(int32_t Mode);

} // namespace mcard

class TMidiMod : public TStepCardRows {
public:
    enum : int32_t {
        kGain = 10,
        kTune,
        kVoices,
        kLegato,
        kSendNotes,
        kUsePan,
        kUseVol,
        kSeq1,
        kSteps,
        kLength,
        kLengthFactor,
        kSwing,
        kGlide,
        kOctave,
        kUnit,
        kOctaveMode,
        kPitchMode,
        kMod1Type,
        kMod1Number,
        kMod2Type,
        kMod2Number,
        kMod3Type,
        kMod3Number,
        kSendBend,
        kSendMod,
        kCtrlPrecision,
        kRouteNotesOnly,
        kArpChord,
        kArpMode,
        kArpChance,
        kDiatonic,
        kDiatonicChance,
        kKeySig,
        kSmartMod,
        kArpOffset,
        kStrumChord,
        kStrumDiatonic,
        kStrumSpacing,
        kStrumMode,
        kComposeLevel = 49,
        kComposePitch,
        kComposeLenScale,
        kComposeGlideScale,
        kComposePitchbend,
        kComposeStepMod1,
        kComposeStepMod2,
        kComposeStepMod3,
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
        kComposePchMin,
        kComposePchMax,
        kComposeBendMin,
        kComposeBendMax,
        kComposeFirst = kComposeLevel, // the composer's switches, chances and ranges
        kComposeLast = kComposeBendMax,
        kLevelRow = 72,
        kPitchRow = 104,
        kLengthRow = 136,
        kGlideRow = 168,
        kBendRow = 200,
        kMod1Row = 232,
        kMod2Row = 264,
        kMod3Row = 296,
        kDiatonicMode = 328,
        kOverlap,
        kEnvMix,
        kEnvAttack,
        kEnvDecay,
        kEnvSustain,
        kEnvRelease,
        kParameterCount
    };
    static constexpr int32_t kRowSteps = 32;
    static constexpr int32_t kEnvelopeVersion = 12;
    static constexpr int32_t kModulators = 3;

    TMidiMod();
    bool DeclareCardParameters() override;
    // "MIDI Mod" under the title with the step grid, "Compose" and "Env" at its right, "Arp" and
    // "Strum" in the room its own controls leave.
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    int32_t MainPanel = -1, ComposePanel = -1, EnvPanel = -1, ArpPanel = -1, StrumPanel = -1;
    void ApplyParameter(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;

    bool SendNotes = true;
    bool SendBendOn = true;
    bool SendModOn = true;
    bool SmartFlag = true;
    struct Modulator {
        int32_t Type = 0, Number = 0;
    };
    std::array<Modulator, kModulators> Modulators{};
    int32_t StrumChord = 0;
    bool StrumDiatonic = false;
    float StrumSpacing = 0;
    mcard::StrumPattern Strum = mcard::StrumPatternOf(0);
    std::array<float, kComposeLast - kComposeFirst + 1> Compose{};
    // The "Compose" panel's buttons and menus.
    mcard::TStepComposer Composer;

protected:
    void SendControllers(TStepCardVoice& Voice) override;
    void PlayDueStrum(TStepCardVoice& Voice) override;
    bool SendsStepNotes() const override { return SendNotes; }
    bool PlayStepChord(TStepCardVoice& Voice, int16_t Key, int16_t Velocity) override;
    bool DefersTimedReleases() const override { return true; }
    bool PassesControllers() const override;

private:
    void PlayStrumNote(TStepCardVoice& Voice, const mcard::TReleaseRecord& Record);
    int16_t StrumKey(const TStepCardVoice& Voice, int32_t Key) const;
};
