#include "cards/midi/midi_arp_card.h"

#include <cmath>

#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"

namespace mcard {

float TimecentsToMs(float Timecents)
{
    const float ms = 1000.0f * std::exp2(Timecents / 1200.0f);
    return ms < 1.0f ? 0.0f : ms;
}

} // namespace mcard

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
constexpr float kLengthStep = 0.1f;

// Which setter of a voice's sequencer a parameter drives and by what factor its value is scaled.
using SeqSetter = void (*)(TDSPMIDIStepSequencer&, float);
struct SeqRow {
    int32_t Index;
    SeqSetter Set;
    float Scale;
};
constexpr SeqRow kSeqRows[] = {
    {A::kSteps, [](TDSPMIDIStepSequencer& s, float v) { s.SetSteps(int32_t(v)); }, 1},
    {A::kLength, [](TDSPMIDIStepSequencer& s, float v) { s.SetStepLength(v); }, 1},
    {A::kLengthFactor, [](TDSPMIDIStepSequencer& s, float v) { s.SetGateLength(v); }, 0.01f},
    {A::kSwing, [](TDSPMIDIStepSequencer& s, float v) { s.SetSwing(v); }, 0.01f},
    {A::kOctave, [](TDSPMIDIStepSequencer& s, float v) { s.SetOctaveRange(int32_t(v)); }, 1},
    {A::kUnit, [](TDSPMIDIStepSequencer& s, float v) { s.SetUnit(int32_t(v)); }, 1},
    {A::kOctaveMode, [](TDSPMIDIStepSequencer& s, float v) { s.SetOctaveMode(int32_t(v)); }, 1},
    {A::kPitchMode, [](TDSPMIDIStepSequencer& s, float v) { s.SetPitchSource(int32_t(v)); }, 1},
    {A::kArpChord, [](TDSPMIDIStepSequencer& s, float v) { s.SetArpChord(int32_t(v)); }, 1},
    {A::kArpMode, [](TDSPMIDIStepSequencer& s, float v) { s.SetArpMode(int32_t(v)); }, 1},
    {A::kArpChance, [](TDSPMIDIStepSequencer& s, float v) { s.SetArpChance(v); }, 0.01f},
    {A::kDiatonic, [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonic(v == 1.0f); }, 1},
    {A::kDiatonicChance, [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonicChance(v); }, 0.01f},
    {A::kKeySig, [](TDSPMIDIStepSequencer& s, float v) { s.SetKeySig(int32_t(v)); }, 1},
    {A::kArpOffset, [](TDSPMIDIStepSequencer& s, float v) { s.SetArpOffset(int32_t(v)); }, 1},
    {A::kDiatonicMode, [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonicMode(int32_t(v)); }, 1},
    {A::kOverlap, [](TDSPMIDIStepSequencer& s, float v) { s.SetOverlapMode(int32_t(v)); }, 1},
};

using EnvSetter = void (*)(TDSPEnvelope&, float);
struct EnvRow {
    int32_t Index;
    EnvSetter Set;
};
constexpr EnvRow kEnvRows[] = {
    {A::kEnvAttack, [](TDSPEnvelope& e, float v) { e.SetAttack(mcard::TimecentsToMs(v)); }},
    {A::kEnvDecay, [](TDSPEnvelope& e, float v) { e.SetDecay(mcard::TimecentsToMs(v)); }},
    {A::kEnvSustain, [](TDSPEnvelope& e, float v) { e.SetSustain(v / 127.0f); }},
    {A::kEnvRelease, [](TDSPEnvelope& e, float v) { e.SetRelease(mcard::TimecentsToMs(v)); }},
};

} // namespace

TMIDIArpGen::TMIDIArpGen()
{
    EffectName = "MIDIArp";
    ProductString = "MIDI Arp";
    VendorString = "Brenmoor";
    Description = "Simple Arpeggio generator";
    DefaultTheme = 1;
    Version = 1;
    HelpContext = 4131;
    HasEditorFlag = true;
    EditorHeight = 258;
    EditorWidth = 444;
    SetUniqueId('M', 'd', 'g', 'A');
    SetParameterCount(kParameterCount);
    VoicesParameter = kVoices;
    InternalPitchBend = false;
    AutoMapNRPN = false;
}

bool TMIDIArpGen::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    mcard::DeclareRows(*this, kRows);
    InitParamInfoStep(8, ParamInfo(kLength), "Seq1Len", 0, 30, 0, 1024, kLengthStep,
                      "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths");
    for (int32_t i : kIndependent)
        ParamInfo(i).ProgramIndependent = 1;
    return true;
}

bool TMIDIArpGen::ApplyToVoice(TStepCardVoice& Voice, int32_t Index) const
{
    for (const SeqRow& r : kSeqRows)
        if (r.Index == Index) {
            r.Set(Voice.Sequencer, GetParameter(Index) * r.Scale);
            return true;
        }
    for (const EnvRow& r : kEnvRows)
        if (r.Index == Index) {
            r.Set(Voice.Envelope1, GetParameter(Index));
            return true;
        }
    return false;
}

void TMIDIArpGen::InitVoice(TVORNVoice& Voice)
{
    auto& v = static_cast<TStepCardVoice&>(Voice);
    v.Sequencer.SetPower(SequencerOn);
    for (const SeqRow& r : kSeqRows)
        ApplyToVoice(v, r.Index);
    for (const EnvRow& r : kEnvRows)
        ApplyToVoice(v, r.Index);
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
    case kTune:
        Transpose = int16_t(GetParameterInt(kTune));
        return;
    case kVoices:
        RequestPolyphony(GetVoiceCount(), false);
        return;
    case kLegato:
        Legato = GetParameter(kLegato) > 0;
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
    case kCtrlPrecision:
        ControllerInterval = GetParameterInt(kCtrlPrecision);
        return;
    case kSmartMod:
        SmartFlag = GetParameter(kSmartMod) == 1;
        return;
    case kEnvMix:
        EnvelopeMix = GetParameter(kEnvMix) * 0.001f;
        return;
    default:
        ForEachVoice([&](TVORNVoice& v) { ApplyToVoice(static_cast<TStepCardVoice&>(v), Index); });
        return;
    }
}

void TMIDIArpGen::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version >= kEnvelopeVersion) return;
    for (int32_t i = kOverlap; i <= kEnvRelease; ++i)
        ResetParameterInProgram(Program, i);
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
