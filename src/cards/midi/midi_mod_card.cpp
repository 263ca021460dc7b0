#include "cards/midi/midi_mod_card.h"

#include <cmath>

#include "cards/midi/midi_family.h"
#include "foundation/music_theory.h"
#include "plugins/param_info.h"

namespace mcard {

StrumPattern StrumPatternOf(int32_t Mode)
{
    static constexpr StrumPattern kPatterns[] = {
        {1, {0, 0, 0, 0}},   {1, {1, 0, 0, 0}},  {2, {1, -1, 0, 0}},  {2, {-1, 1, 0, 0}},  {3, {1, -1, 1, 0}},
        {3, {-1, 1, -1, 0}}, {3, {1, 1, -1, 0}}, {3, {-1, -1, 1, 0}}, {4, {1, 1, -1, -1}}, {4, {-1, -1, 1, 1}},
    };
    return Mode >= 0 && Mode < int32_t(std::size(kPatterns)) ? kPatterns[Mode] : kPatterns[0];
}

} // namespace mcard

namespace {

using M = TMidiMod;
using mcard::ParamRow;

constexpr ParamRow kRows[] = {
    {M::kGain, "Gain", 46, 0, 1000, 100, "Master Gain"},
    {M::kTune, "Tune", 25, -36, 36, 0, "Tune"},
    {M::kVoices, "Voices", 8, 1, 8, 1, "Number of voices"},
    {M::kLegato, "Use note first envelope", 11, 0, 1, 1, "Envelope is maintained over glided notes"},
    {M::kSendNotes, "Send Notes", 11, 0, 1, 1, "Send notes"},
    {M::kUsePan, "Use Pan", 11, 0, 1, 0, "Use Pan"},
    {M::kUseVol, "Use Vol", 11, 0, 1, 0, "Use Volume"},
    {M::kSeq1, "Seq1", 11, 0, 1, 1, "Sequencer Power"},
    {M::kSteps, "Seq1Steps", 8, 1, 32, 8, "Number of stages for sequencer"},
    {M::kLength, "Seq1Len", 8, 0, 1024, 30, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {M::kLengthFactor, "Seq1LenF", 59, 1, 100, 75, "Length of step item."},
    {M::kSwing, "Seq1Swing", 59, 1, 99, 50, "Swing"},
    {M::kGlide, "Seq1Glide", 59, 0, 100, 0, "Glide as a factor of the step length"},
    {M::kOctave, "Seq1Oct", 8, 0, 6, 0, "Octave Range"},
    {M::kUnit, "Seq1Unit", 16, 0, 1, 1, "Time unit"},
    {M::kOctaveMode, "Seq1Mode", 62, 0, 128, 0, "Mode"},
    {M::kPitchMode, "Seq1PitchMode", 64, 0, 3, 0,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {M::kMod1Type, "Mod1Type", 103, 0, 32, 0, "Modulator 1 type"},
    {M::kMod1Number, "Mod1Number", 8, 0, 16183, 0, "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kMod2Type, "Mod2Type", 103, 0, 32, 0, "Modulator 2 type"},
    {M::kMod2Number, "Mod2Number", 8, 0, 16183, 0, "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kMod3Type, "Mod3Type", 103, 0, 32, 0, "Modulator 3 type"},
    {M::kMod3Number, "Mod3Number", 8, 0, 16183, 0, "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kSendBend, "Send Bend", 11, 0, 1, 1, "Send pitchbend controllers"},
    {M::kSendMod, "Send Mod", 11, 0, 1, 1, "Send modulator controllers"},
    {M::kCtrlPrecision, "CtrlPrecision", 8, 1, 500, 30, "Precision timing for controllers in milliseconds"},
    {M::kRouteNotesOnly, "RouteNotesOnly", 11, 0, 1, 0,
     "Specifies to route only notes when the sequencer is disabled."},
    {M::kArpChord, "Seq1Arp", 76, 0, 256, 0, "Arp Chord, pitches are forced to nearest note in the chords."},
    {M::kArpMode, "Seq1ArpMode", 77, 0, 256, 0, "Arp mode or pattern style"},
    {M::kArpChance, "Seq1ArpChance", 59, 0, 100, 100, "Chance pitch is forced to arp chord"},
    {M::kDiatonic, "Seq1Diatonic", 11, 0, 1, 0, "Sequencer Diatonic - forces pitch be in key signature"},
    {M::kDiatonicChance, "Seq1DiatChance", 59, 0, 100, 100, "Chance pitch is diatonically forced"},
    {M::kKeySig, "Seq1KeySig", 78, -8, 7, -8, "Key sig, default uses host key signature if available"},
    {M::kSmartMod, "SmartMod", 11, 0, 1, 1,
     "Prevents sending the same controller value twice during controller modulation."},
    {M::kArpOffset, "Seq1ArpOffset", 8, 0, 128, 0, "Moves start position of arp generator to align groove."},
    {M::kStrumChord, "StrumChord", 76, 0, 256, 0, "Chord to strum"},
    {M::kStrumDiatonic, "StrumDiatonic", 11, 0, 1, 0, "Forces notes in the strum chord to the current key signature."},
    {M::kStrumSpacing, "StrumSpacing", 8, 0, 8192, 0, "Spacing for strum chord. 0 is all at once."},
    {M::kStrumMode, "StrumMode", 104, 0, 256, 0, "Mode/Pattern for strum chord."},
    {49, "ComposeLevel", 11, 0, 1, 1, ""},
    {50, "ComposePitch", 11, 0, 1, 1, ""},
    {51, "ComposeLenScale", 11, 0, 1, 0, ""},
    {52, "ComposeGlideScale", 11, 0, 1, 0, ""},
    {53, "ComposePitchbend", 11, 0, 1, 1, ""},
    {54, "ComposeStepMod1", 11, 0, 1, 0, ""},
    {55, "ComposeStepMod2", 11, 0, 1, 0, ""},
    {56, "ComposeStepMod3", 11, 0, 1, 0, ""},
    {57, "Min", 46, -100, 100, -25, ""},
    {58, "Max", 46, -100, 100, 25, ""},
    {59, "OffChance", 46, 0, 100, 0, ""},
    {60, "TieChance", 46, 0, 100, 0, ""},
    {61, "ComposeChord", 76, 0, 256, 0, ""},
    {62, "ComposeChordChance", 46, 0, 100, 100, "Probability step is forced to chord"},
    {63, "ComposeChance", 46, 0, 100, 100, "Probability step is composed"},
    {64, "ComposeAlter", 46, 0, 100, 10, "Probability of alter command"},
    {65, "ComposeEnabled", 11, 0, 1, 1, ""},
    {66, "LvlMin", 46, -100, 100, -25, ""},
    {67, "LvlMax", 46, -100, 100, 25, ""},
    {68, "Min", 46, -100, 100, -25, ""},
    {69, "Max", 46, -100, 100, 25, ""},
    {70, "Min", 46, -100, 100, -25, ""},
    {71, "Max", 46, -100, 100, 25, ""},
    {M::kDiatonicMode, "Seq1DiatonicMode", 105, 0, 16, 0, "Sequencer Diatonic mode"},
    {M::kOverlap, "Seq1OverlapMode", 111, 0, 256, 0, "Overlap mode"},
    {M::kEnvMix, "Seq1EnvMix", 59, 0, 1000, 0, "Env to arp level."},
    {M::kEnvAttack, "Seq1EnvAttack", 72, -13160, 12000, -13160, "Env attack"},
    {M::kEnvDecay, "Seq1EnvDecay", 72, -13160, 12000, -2359, "Env decay"},
    {M::kEnvSustain, "Seq1EnvSustain", 59, 0, 127, 127, "Env sustain"},
    {M::kEnvRelease, "Seq1EnvRelease", 72, -13160, 12000, -13160, "Env release"},
};
constexpr int32_t kIndependent[] = {M::kUsePan,         M::kUseVol,   M::kSeq1,          M::kCtrlPrecision,
                                    M::kRouteNotesOnly, M::kSmartMod, M::kComposeEnabled};

constexpr mcard::SeqRow kSeqRows[] = {
    {M::kSteps, mcard::seq::Steps, 1},
    {M::kLength, mcard::seq::Length, 1},
    {M::kLengthFactor, mcard::seq::Gate, 0.01f},
    {M::kSwing, mcard::seq::Swing, 0.01f},
    {M::kGlide, mcard::seq::Glide, 0.01f},
    {M::kOctave, mcard::seq::Octaves, 1},
    {M::kUnit, mcard::seq::Unit, 1},
    {M::kOctaveMode, mcard::seq::OctaveMode, 1},
    {M::kPitchMode, mcard::seq::PitchMode, 1},
    {M::kArpChord, mcard::seq::ArpChord, 1},
    {M::kArpMode, mcard::seq::ArpMode, 1},
    {M::kArpChance, mcard::seq::ArpChance, 0.01f},
    {M::kDiatonic, mcard::seq::Diatonic, 1},
    {M::kDiatonicChance, mcard::seq::DiatonicChance, 0.01f},
    {M::kKeySig, mcard::seq::KeySig, 1},
    {M::kArpOffset, mcard::seq::ArpOffset, 1},
    {M::kDiatonicMode, mcard::seq::DiatonicMode, 1},
    {M::kOverlap, mcard::seq::Overlap, 1},
};
constexpr float kBendStepScale = 0.01f * 8192.0f;
constexpr mcard::StepRow kStepRows[] = {
    {M::kLevelRow, M::kRowSteps, mcard::step::Level, 1, "LevelMod-", "Velocity ", 8, -64, 64, 0},
    {M::kPitchRow, M::kRowSteps, mcard::step::Pitch, 1, "PitchMod-", "Pitch - ", 8, -64, 63, 0},
    {M::kLengthRow, M::kRowSteps, mcard::step::Length, 1, "Len%-", "Len scale - ", 110, -100, 100, 0},
    {M::kGlideRow, M::kRowSteps, mcard::step::Glide, 1, "Glide%-", "Glide scale % - ", 60, -100, 100, 0},
    {M::kBendRow, M::kRowSteps, mcard::step::Bend, kBendStepScale, "PitchBend-", "Step Pitchbend - ", 60, -100, 100, 0},
    {M::kMod1Row, M::kRowSteps, mcard::step::Mod1, 1, "SM1-", "Step Mod 1 - ", 109, -1, 1000, -1},
    {M::kMod2Row, M::kRowSteps, mcard::step::Mod2, 1, "SM2-", "Step Mod 2 - ", 109, -1, 1000, -1},
    {M::kMod3Row, M::kRowSteps, mcard::step::Mod3, 1, "SM3-", "Step Mod 3 - ", 109, -1, 1000, -1},
};
const auto kEnvRows = mcard::EnvelopeRows(M::kEnvAttack);
const mcard::StepCardRows kTables{
    {M::kTune, M::kVoices, M::kLegato, M::kCtrlPrecision, M::kEnvMix}, kSeqRows, kStepRows, kEnvRows};
constexpr mcard::StepCardIdentity kIdentity{
    "MIDIMod",
    "MIDI Mod",
    "MIDI Step Sequencer/Arpeggiator/Modulator. Plays patterns of notes/parameters and controllers to plugins.",
    4101,
    540,
    790,
    {'M', 'd', 'd', 'M'},
    M::kParameterCount,
    M::kVoices,
    false};

constexpr mcard::ComposerRow kComposerRows[] = {
    {mcard::RowRole::Level, M::kLevelRow, 49, 66, 67},   {mcard::RowRole::Pitch, M::kPitchRow, 50, 68, 69},
    {mcard::RowRole::Length, M::kLengthRow, 51, 57, 58}, {mcard::RowRole::Glide, M::kGlideRow, 52, 57, 58},
    {mcard::RowRole::Bend, M::kBendRow, 53, 70, 71},     {mcard::RowRole::Mod1, M::kMod1Row, 54, 57, 58},
    {mcard::RowRole::Mod2, M::kMod2Row, 55, 57, 58},     {mcard::RowRole::Mod3, M::kMod3Row, 56, 57, 58},
};
constexpr int32_t kRangeMins[] = {57, 66, 68, 70};
constexpr mcard::ComposerLayout kComposer{
    kComposerRows,
    kRangeMins,
    59,
    60,
    M::kComposeChord,
    62,
    63,
    64,
    M::kComposeEnabled,
    M::kSteps,
    M::kUnit,
    M::kLength,
    M::kVoices,
    mcard::ChordSearch::FromRoot,
    "Compose function creates sequences. Chance determines if the step gets composed. Chord composes to a chord. "
    "Use step mod to modulate controllers in other plugins."};

constexpr float kStrumSpacingScale = 0.1f;
bool IsComposeFlag(int32_t Index) { return (Index >= 49 && Index <= 56) || Index == M::kComposeEnabled; }

} // namespace

TMidiMod::TMidiMod() : TStepCardRows(kIdentity, kTables), Composer(*this, kComposer) {}

bool TMidiMod::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kRows, kLength, kIndependent);
    return true;
}

void TMidiMod::ApplyParameter(int32_t Index)
{
    const float v = GetParameter(Index);
    switch (Index) {
    case 0:
        if (SendVolumeFlag) SendVolume();
        return;
    case 1:
        if (SendPanFlag) SendPan();
        return;
    case kGain:
        VelocityFactor = v / 100.0f;
        UpdateVoicesScaling();
        return;
    case kSendNotes:
        SendNotes = v == 1.0f;
        return;
    case kUsePan:
        SetSendPan(v != 0);
        return;
    case kUseVol:
        SetSendVolume(v != 0);
        return;
    case kSeq1:
        SetSequencerOn(v == 1.0f);
        return;
    case kMod1Type:
    case kMod2Type:
    case kMod3Type:
        Modulators[size_t((Index - kMod1Type) / 2)].Type = GetParameterInt(Index);
        return;
    case kMod1Number:
    case kMod2Number:
    case kMod3Number:
        Modulators[size_t((Index - kMod1Number) / 2)].Number = GetParameterInt(Index);
        return;
    case kSendBend:
        SendBendOn = v == 1.0f;
        return;
    case kSendMod:
        SendModOn = v == 1.0f;
        return;
    case kSmartMod:
        SmartFlag = v == 1.0f;
        return;
    case kStrumChord:
        StrumChord = GetParameterInt(Index);
        return;
    case kStrumDiatonic:
        StrumDiatonic = v == 1.0f;
        return;
    case kStrumSpacing:
        StrumSpacing = v * kStrumSpacingScale;
        return;
    case kStrumMode:
        Strum = mcard::StrumPatternOf(GetParameterInt(Index));
        return;
    default:
        break;
    }
    if (Index >= kComposeFirst && Index <= kComposeLast)
        Compose[size_t(Index - kComposeFirst)] = IsComposeFlag(Index)     ? float(v == 1.0f)
                                                 : Index == kComposeChord ? v
                                                                          : v * 0.01f;
    else
        TStepCardRows::ApplyParameter(Index);
}

void TMidiMod::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
    UpgradeStepTable(Program, Version, kSteps, kLengthRow, kLevelRow + kRowSteps - 1, kLevelRow);
}

bool TMidiMod::PassesControllers() const { return GetParameter(kRouteNotesOnly) == 0; }

void TMidiMod::SendControllers(TStepCardVoice& Voice)
{
    SendBendStream(Voice, SendBendOn);
    if (!SendModOn) return;
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    const float values[kModulators] = {s.Mod1Out, s.Mod2Out, s.Mod3Out};
    for (size_t j = 0; j < size_t(kModulators); ++j)
        SendStepController(Voice, Modulators[j].Type, Modulators[j].Number, Voice.Channel, values[j], SmartFlag);
}

int16_t TMidiMod::StrumKey(const TStepCardVoice& Voice, int32_t Key) const
{
    Key = std::clamp(Key, 0, 127);
    if (!StrumDiatonic) return int16_t(Key);
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    const int32_t sharps = s.KeySig >= -7 ? s.KeySig : s.Key;
    int32_t k = SnapUpToKey(sharps, Key);
    // Above the range: the highest note of the key below it.
    while (k > 127 || !NoteInKey(k, sharps))
        --k;
    return int16_t(k);
}

bool TMidiMod::PlayStepChord(TStepCardVoice& Voice, int16_t, int16_t Velocity)
{
    const auto& chords = ChordTable();
    if (StrumChord <= 0 || size_t(StrumChord) >= chords.size()) return false;
    TDSPMIDIStepSequencer& s = Voice.Sequencer;
    if (s.StepCounter >= Strum.Length) s.StepCounter = 0;
    const bool down = Strum.Directions[size_t(s.StepCounter)] < 0;
    const float now = Voice.Clock();
    Voice.Gates[size_t(Voice.GateWrite)] = {now, 0, 0};
    const auto& intervals = chords[size_t(StrumChord)].Intervals;
    const float root = float(s.NoteOut) + float(Voice.Key) + TransposeBy();
    float wait = 0;
    for (size_t n = 0; n < intervals.size(); ++n) {
        const int8_t i = intervals[down ? intervals.size() - 1 - n : n];
        const int16_t key = StrumKey(Voice, int32_t(std::lround(root + float(i))));
        s.LastSentNote = key;
        const mcard::TReleaseRecord r{now, wait, {mcard::kNoteOn, key, Velocity, Voice.Channel}, 0, Voice.GateWrite};
        if (Voice.Strum.Full())
            PlayStrumNote(Voice, r);
        else
            Voice.Strum.Items[Voice.Strum.Count++] = r;
        wait += StrumSpacing;
    }
    PlayDueStrum(Voice);
    return true;
}

void TMidiMod::PlayStrumNote(TStepCardVoice& Voice, const mcard::TReleaseRecord& Record)
{
    Send(Record.Event);
    const TCardMidiEvent& on = Record.Event;
    AppendRelease(Voice, {Voice.Clock(), Record.Wait, {mcard::kNoteOff, on.Number, 0, on.Channel}, 0, Record.Ring});
}

void TMidiMod::PlayDueStrum(TStepCardVoice& Voice)
{
    if (StrumChord <= 0) return;
    auto& queue = Voice.Strum;
    const float now = Voice.Clock();
    size_t kept = 0;
    for (size_t i = 0; i < queue.Count; ++i) {
        const mcard::TReleaseRecord r = queue.Items[i];
        if (now - r.Start >= r.Wait)
            PlayStrumNote(Voice, r);
        else
            queue.Items[kept++] = r;
    }
    queue.Count = kept;
}

namespace mcard {
TDSPPLuginX** MIDIModRizudUdivMain() { return (new TMidiMod)->GetHandle(); }
} // namespace mcard
