#include "cards/midi/midi_arp_card.h"

#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"

namespace {

using A = TMIDIArpGen;
using mcard::ParamRow;

constexpr ParamRow kRows[] = {
    {A::kGain, "Gain", 46, 0, 1000, 100, "Master Gain"},
    {A::kTune, "Tune", 25, -36, 36, 0, "Tune"},
    {A::kVoices, "Voices", 8, 1, 8, 1, "Number of voices"},
    {A::kLegato, "Use note first envelope", 11, 0, 1, 1, "Envelope is maintained over glided notes"},
    {A::kUsePan, "Use Pan", 11, 0, 1, 0, "Use Pan"},
    {A::kUseVol, "Use Vol", 11, 0, 1, 0, "Use Volume"},
    {A::kSeq1, "Seq1", 11, 0, 1, 1, "Sequencer Power"},
    {A::kSteps, "Seq1Steps", 8, 1, 32, 8, "Number of stages for sequencer"},
    {A::kLength, "Seq1Len", 8, 0, 1024, 30, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {A::kLengthFactor, "Seq1LenF", 59, 1, 100, 75, "Length of step item."},
    {A::kSwing, "Seq1Swing", 59, 1, 99, 50, "Swing"},
    {A::kOctave, "Seq1Oct", 8, 0, 6, 0, "Octave Range"},
    {A::kUnit, "Seq1Unit", 16, 0, 1, 1, "Time unit"},
    {A::kOctaveMode, "Seq1Mode", 62, 0, 128, 0, "Mode"},
    {A::kPitchMode, "Seq1PitchMode", 64, 0, 3, 0,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {A::kCtrlPrecision, "CtrlPrecision", 8, 1, 500, 30, "Precision timing for controllers in milliseconds"},
    {A::kArpChord, "Seq1Arp", 76, 0, 256, 0, "Arp Chord, pitches are forced to nearest note in the chords."},
    {A::kArpMode, "Seq1ArpMode", 77, 0, 256, 0, "Arp mode or pattern style"},
    {A::kArpChance, "Seq1ArpChance", 59, 0, 100, 100, "Chance pitch is forced to arp chord"},
    {A::kDiatonic, "Seq1Diatonic", 11, 0, 1, 0, "Sequencer Diatonic - forces pitch be in key signature"},
    {A::kDiatonicChance, "Seq1DiatChance", 59, 0, 100, 100, "Chance pitch is diatonically forced"},
    {A::kKeySig, "Seq1KeySig", 78, -8, 7, -8, "Key sig, default uses host key signature if available"},
    {A::kSmartMod, "SmartMod", 11, 0, 1, 1,
     "Prevents sending the same controller value twice during controller modulation."},
    {A::kArpOffset, "Seq1ArpOffset", 8, 0, 128, 0, "Moves start position of arp generator to align groove."},
    {A::kDiatonicMode, "Seq1DiatonicMode", 105, 0, 16, 0, "Sequencer Diatonic mode"},
    {A::kOverlap, "Seq1Overlap", 111, 0, 256, 0, "Overlap mode"},
    {A::kEnvMix, "EnvMix", 59, 0, 1000, 0, "Env to arp level."},
    {A::kEnvAttack, "EnvAttack", 72, -13160, 12000, -13160, "Env attack"},
    {A::kEnvDecay, "EnvDecay", 72, -13160, 12000, -2359, "Env decay"},
    {A::kEnvSustain, "EnvSustain", 59, 0, 127, 127, "Env sustain"},
    {A::kEnvRelease, "EnvRelease", 72, -13160, 12000, -13160, "Env release"},
};
constexpr int32_t kIndependent[] = {A::kUsePan, A::kUseVol, A::kSeq1, A::kCtrlPrecision, A::kSmartMod};

constexpr mcard::SeqRow kSeqRows[] = {
    {A::kSteps, mcard::seq::Steps, 1},
    {A::kLength, mcard::seq::Length, 1},
    {A::kLengthFactor, mcard::seq::Gate, 0.01f},
    {A::kSwing, mcard::seq::Swing, 0.01f},
    {A::kOctave, mcard::seq::Octaves, 1},
    {A::kUnit, mcard::seq::Unit, 1},
    {A::kOctaveMode, mcard::seq::OctaveMode, 1},
    {A::kPitchMode, mcard::seq::PitchMode, 1},
    {A::kArpChord, mcard::seq::ArpChord, 1},
    {A::kArpMode, mcard::seq::ArpMode, 1},
    {A::kArpChance, mcard::seq::ArpChance, 0.01f},
    {A::kDiatonic, mcard::seq::Diatonic, 1},
    {A::kDiatonicChance, mcard::seq::DiatonicChance, 0.01f},
    {A::kKeySig, mcard::seq::KeySig, 1},
    {A::kArpOffset, mcard::seq::ArpOffset, 1},
    {A::kDiatonicMode, mcard::seq::DiatonicMode, 1},
    {A::kOverlap, mcard::seq::Overlap, 1},
};
const auto kEnvRows = mcard::EnvelopeRows(A::kEnvAttack);
const mcard::StepCardRows kTables{
    {A::kTune, A::kVoices, A::kLegato, A::kCtrlPrecision, A::kEnvMix}, kSeqRows, {}, kEnvRows};

constexpr mcard::StepCardIdentity kIdentity{"MIDIArp",  "MIDI Arp", "Simple Arpeggio generator", 4131,
                                            258,        444,        {'M', 'd', 'g', 'A'},        A::kParameterCount,
                                            A::kVoices, false};

} // namespace

TMIDIArpGen::TMIDIArpGen() : TStepCardRows(kIdentity, kTables) {}

bool TMIDIArpGen::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kRows, kLength, kIndependent);
    return true;
}

void TMIDIArpGen::ApplyParameter(int32_t Index)
{
    switch (Index) {
    case 0:
        if (SendVolumeFlag) SendVolume();
        return;
    case 1:
        if (SendPanFlag) SendPan();
        return;
    case kGain:
        VelocityFactor = GetParameter(kGain) / 100.0f;
        UpdateVoicesScaling();
        return;
    case kUsePan:
        SetSendPan(GetParameter(kUsePan) != 0);
        return;
    case kUseVol:
        SetSendVolume(GetParameter(kUseVol) != 0);
        return;
    case kSeq1:
        SetSequencerOn(GetParameter(kSeq1) == 1);
        return;
    case kSmartMod:
        SmartFlag = GetParameter(kSmartMod) == 1;
        return;
    default:
        TStepCardRows::ApplyParameter(Index);
        return;
    }
}

void TMIDIArpGen::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
}

bool TMIDIArpGen::SetBeatLength(int32_t Tag)
{
    for (const mcard::BeatRow& r : mcard::kBeatMenu)
        if (r.Tag == Tag) {
            SetParameter(kUnit, 1);
            SetParameter(kLength, float(r.Ticks));
            return true;
        }
    return false;
}

namespace mcard {
TDSPPLuginX** MIDIArpRizudUdivMain() { return (new TMIDIArpGen)->GetHandle(); }
} // namespace mcard
