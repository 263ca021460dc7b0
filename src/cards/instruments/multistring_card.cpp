/*
 * Synthesizes plucked strings: a note runs a set of delay lines that short exciter waves strike
 * and a loop gain of at most 1 lets fade. ParameterChanged turns stored integers into ready
 * factors, and StartNote freezes pitch, decay and exciter values into a note at its first render.
 * NoteOn and NoteOff only mark slots; the sound is made in Process, which runs RenderNote and
 * RunString. Notes with the same start delay share a group with one DC blocker and one delay. The
 * lines share a buffer that BuildLines sizes from the sample rate, so it has to run before notes
 * can sound.
 */
#include "cards/instruments/multistring_card.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cards/instruments/instruments_family.h"
#include "cards/zrp/zrp_render.h"
#include "dsp/lfo_shapes.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::multistring {

namespace {

constexpr int32_t kHelpTopic = 1234;
constexpr int32_t kBendRangeParam = 11, kNoteOffParam = 12;
// Each constant is the first index of a block, and Declare and ParameterChanged both count from
// it, so they must agree on block sizes. String blocks hold 4 entries and exciter blocks 3:
// amounts take 13 to 16, exciter waves 21 to 23.
constexpr int32_t kAmount = 13, kPan = 17, kExWave = 21, kExShape = 24, kExTone = 27, kExLength = 30;
constexpr int32_t kAttack = 33, kRelease = 37, kReleaseScale = 41, kTune = 45, kFine = 49, kExcite = 53,
                  kFractionize = 65;
constexpr int32_t kLfoFrequency = 91, kLfoWave = 94, kLfoShape = 97;
// Modulation blocks are flattened matrices: 9 entries for exciter by LFO, 12 for string by LFO,
// and 36 from 142 for string by exciter by LFO. The last block ends at 190 + 11 = 201.
constexpr int32_t kToneLfo = 100, kLengthLfo = 109, kPitchLfo = 118, kPanLfo = 130, kExciteLfo = 142, kReleaseLfo = 178,
                  kAttackLfo = 190;
constexpr int32_t kMaxExciterLength = 1024;
// Dividing by kFull maps a stored value to 0 .. 1, dividing by kHalf to 0 .. 2 with 16383 as the
// neutral 1.
constexpr float kFull = 32767.0f, kHalf = 16383.0f;
// Four strings of a note sum far past full scale at full amounts: a new card's strings start at
// a tenth (a stored song keeps the amounts it was saved with).
constexpr int32_t kAmountDefault = 1638;
constexpr float kInterpolationLead = 0.5f;

std::string Num(const char* A, int32_t N, const char* B = "") { return A + std::to_string(N) + B; }
std::string Num2(const char* A, int32_t N, const char* B, int32_t M, const char* C = "")
{
    return A + std::to_string(N) + B + std::to_string(M) + C;
}

// Writes from index 10 up, without a size check, so P must already reach the last modulation
// entry.
void Declare(std::vector<TParamInfo>& P)
{
    auto decl = [&](int32_t I, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                    const std::string& Hint,
                    uint8_t Random = 0) { InitParamInfo(Kind, P[size_t(I)], Name, Random, Default, Min, Max, Hint); };
    decl(10, ParamKind::Number, "Pitch Bend", -8192, 8191, 0, "Pitchbend");
    decl(kBendRangeParam, ParamKind::BendRange, "Pitchbend Range", 1, 24, 2,
         "Number of semitones up/down in pitchbend range");
    decl(kNoteOffParam, ParamKind::HalfRangePercent, "Note Off Sustain", 0, 32767, 16383,
         "Instead of terminating the note when it is turned off , you can release it over a short space of time ...");
    constexpr int32_t kPans[] = {14000, 24000, 18000, 17000}, kScales[] = {512, 256, 128, 64},
                      kFines[] = {2, -2, 6, -7};
    constexpr int32_t kTones[] = {486, 972, 486}, kLengths[] = {171, 247, 323};
    for (int32_t s = 0; s < kStrings; ++s) {
        const int32_t n = s + 1;
        decl(kAmount + s, ParamKind::HalfRangePercent, Num("String", n, " Amount"), 0, 32767, kAmountDefault,
             Num("String", n, " Amount"), 1);
        decl(kPan + s, ParamKind::Pan14, Num("String", n, " PAN"), 0, 32767, kPans[s], Num("String", n, " PAN"), 1);
        decl(kAttack + s, ParamKind::Number, Num("String", n, " Attack"), 0, 32767, 0, "Attack length");
        decl(kRelease + s, ParamKind::Number, Num("S", n, " Release"), 0, 32767, 32000, "");
        decl(kReleaseScale + s, ParamKind::Number, Num("String", n, " Release Scale"), 1, 8191, kScales[s],
             "Amount the release of the string is scaled by ...");
        decl(kTune + s, ParamKind::BendRange, Num("String", n, " TUNE"), -36, 36, 0,
             "Tune the string by \"X\" semi-tones");
        decl(kFine + s, ParamKind::Cents, Num("String", n, " Finetune"), -100, 100, kFines[s],
             Num("String", n, " Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"));
        decl(kFractionize + s, ParamKind::OffOn, Num("String", n, " Fractionize"), 0, 1, 1,
             "Switches between a fractional or regular length delay line to generate the sound");
        for (int32_t e = 0; e < kExciters; ++e)
            decl(kExcite + s + 4 * e, ParamKind::HalfRangePercent, Num2("String", n, ">Excite", e + 1), 0, 32767, 16383,
                 "Amount string1 is excited by with Excite");
        for (int32_t l = 0; l < kLfos; ++l) {
            // The strings of one LFO lie together, which ParameterChanged undoes with r % 4 for
            // the string and r / 4 for the LFO.
            const int32_t i = s + 4 * l;
            decl(kPitchLfo + i, ParamKind::HalfRangePercent, Num2("S", n, ">Pitch>LFO", l + 1), 0, 32767, 0,
                 "Amount the pitch of the string will be modulated by with LFO");
            decl(kPanLfo + i, ParamKind::HalfRangePercent, Num2("String", n, ">Pan>LFO", l + 1), 0, 32767, 0,
                 "Amount the Pan of the string will be modulated by with LFO");
            decl(kReleaseLfo + i, ParamKind::HalfRangePercent, Num2("S", n, ">RELEASE>LFO", l + 1), 0, 32767, 0,
                 "Amount the RELEASE of the string will be modulated by with LFO");
            decl(kAttackLfo + i, ParamKind::HalfRangePercent, Num2("String", n, ">Attack>LFO", l + 1), 0, 32767, 0,
                 "Amount the Attack of the string will be modulated by with LFO");
            for (int32_t e = 0; e < kExciters; ++e)
                decl(kExciteLfo + 9 * s + e + 3 * l, ParamKind::HalfRangePercent,
                     Num2("String", n, ">Excite", e + 1) + Num(">LFO", l + 1), 0, 32767, 0,
                     "Amount the Exciter of the string will be modulated by with LFO");
        }
    }
    for (int32_t e = 0; e < kExciters; ++e) {
        const int32_t n = e + 1;
        decl(kExWave + e, ParamKind::Waveform, Num("Excite", n, " Waveform"), 0, 127, 6, "Waveform type for exciter",
             1);
        decl(kExShape + e, ParamKind::Number, Num("Excite", n, " Shape"), 0, 32767, 16383, "Shape the waveform", 1);
        decl(kExTone + e, ParamKind::Number, Num("Excite", n, " Tone"), 1, 32767, kTones[e],
             "The frequency at which the delayline exciter will be generated ...", 1);
        decl(kExLength + e, ParamKind::Number, Num("Excite", n, " Length"), 1, 512, kLengths[e],
             "The length of the wave that the delay line will be excited with ...", 1);
        for (int32_t l = 0; l < kLfos; ++l) {
            const char* hint = "Amount the length of the exciter will be modulated by with LFO";
            decl(kToneLfo + e + 3 * l, ParamKind::HalfRangePercent, Num2("Excite", n, ">Tone>LFO", l + 1), 0, 32767, 0,
                 hint);
            decl(kLengthLfo + e + 3 * l, ParamKind::HalfRangePercent, Num2("Excite", n, ">Length>LFO", l + 1), 0, 32767,
                 0, hint);
        }
    }
    // The filter section is stored with programs but plays no part in the sound.
    for (int32_t f = 0; f < 2; ++f) {
        // Eleven entries a filter, 69 to 79 and 80 to 90, which fill the range up to the LFO
        // frequencies at 91.
        const int32_t b = 69 + 11 * f, n = f + 1;
        decl(b, ParamKind::OffOn, "Filter1", 0, 1, 0, "Turn filter on/off");
        decl(b + 1, ParamKind::LpHp, Num("Flt", n, "Type"), 0, 1, 0, "Filter Type");
        decl(b + 2, ParamKind::Number, "Cutoff", 1, 100, 90, "VCF filter cutoff");
        decl(b + 3, ParamKind::Number, "Resonance", 1, 399, 1, "VCF filter Resonance or Q");
        for (int32_t l = 0; l < kLfos; ++l)
            decl(b + 4 + l, ParamKind::Number, Num2("Filter", n, " To LFO", l + 1), 0, 32767, 0,
                 "Amount that the cutoff of the filter will be modulated by with LFO");
        for (int32_t s = 0; s < kStrings; ++s)
            decl(b + 7 + s, ParamKind::RangePercent, Num2("String", s + 1, " To Filter", n), 0, 32767, 0,
                 "Amount that the output of string will filtered with filter");
    }
    for (int32_t l = 0; l < kLfos; ++l) {
        const int32_t n = l + 1;
        decl(kLfoFrequency + l, ParamKind::Number, Num("LFO", n, " Frequency"), 1, 32767, 512, "Frequency of the LFO");
        decl(kLfoWave + l, ParamKind::Waveform, Num("LFO", n, " Wave"), 0, 127, 6, "Waveform type of the LFO");
        decl(kLfoShape + l, ParamKind::HalfRangePercent, Num("LFO", n, " Wave shape"), 0, 32767, 16383,
             "Shapes the waveform ( Does not work for all waveform types )");
    }
}

} // namespace

TRizudUdivInstrument::TRizudUdivInstrument()
{
    cards::SetIdentity(*this, {"Multistring", "Plucked string emulation", "Kpsm", kHelpTopic, kParameterCount});
    Kind = cards::kKindInstrument;
    AllVoicesOff();
}

TRizudUdivInstrument::~TRizudUdivInstrument()
{
    cards::PluginLock lock(*this);
    AllVoicesOff();
}

void TRizudUdivInstrument::DeclareParameters()
{
    TRizudUdivSynthBase::DeclareParameters();
    // A table already marked as declared is left alone, so a repeated call does not overwrite it.
    if (!ParamInfos || ParamInfos->Declared) return;
    Declare(ParamInfos->Items);
}

// Every line holds the period of the lowest pitch at this rate, so a note start only clears it.
void TRizudUdivInstrument::SetInfo(TDSPRateInfo& Record)
{
    TRizudUdivSynthBase::SetInfo(Record);
    // Attack lengths and LFO steps are kept in samples and blocks of the rate.
    if (Initialized) {
        for (int32_t i = 0; i < kStrings; ++i)
            ParameterChanged(kAttack + i);
        for (int32_t i = 0; i < kLfos; ++i)
            ParameterChanged(kLfoFrequency + i);
    }
    // Runs whether or not the card is initialized, so the line length follows the rate from the
    // first call on.
    BuildLines(Record.SampleRate);
}

void TRizudUdivInstrument::Initialize()
{
    TRizudUdivSynthBase::Initialize();
    // Without rate information no lines are built here; SetInfo builds them once a rate arrives.
    if (Info) BuildLines(Info->SampleRate);
    // No pool swap applies the defaults later: the card takes them now.
    BeginUpdate(true);
    UpdateAllParameters();
    EndUpdate(true);
}

void TRizudUdivInstrument::BuildLines(int32_t Rate)
{
    // StartNote moves negative pitches to kLowestPitch, so one period there, rounded up and with
    // two samples to spare, is the size of a line.
    const int32_t need = int32_t(std::ceil(float(Rate) / FastNoteToHz(kLowestPitch))) + 2;
    // An unchanged length returns before AllVoicesOff, so sounding notes carry on.
    if (need == Capacity) return;
    // The buffer is allocated before the lock is taken. As lines is declared ahead of the lock it
    // is also destroyed after it, so the old buffer is freed once the lock is released.
    std::vector<float> lines(size_t(need) * kNotes * kStrings, 0.0f);
    cards::PluginLock lock(*this);
    // Sounding notes hold Len and Pos values made for the old lines, so they have to end before
    // the pointers move.
    AllVoicesOff();
    Lines.swap(lines);
    Capacity = need;
    // Slot n, string k owns the samples from (n * kStrings + k) * need on. These are raw pointers
    // into Lines, so whatever resizes Lines must set them again.
    for (int32_t n = 0; n < kNotes; ++n)
        for (int32_t k = 0; k < kStrings; ++k)
            Slots[size_t(n)].Note.Line[size_t(k)] = Lines.data() + size_t(n * kStrings + k) * size_t(need);
}

// Finds the block an index falls in and stores the converted value in the settings. Values that
// StartNote copies reach only notes started afterwards, while Amount and Pan are read in each
// RunString call and act on sounding notes too.
void TRizudUdivInstrument::ParameterChanged(int32_t Index)
{
    TRizudUdivSynthBase::ParameterChanged(Index);
    if (Index < 10 || Index >= kParameterCount) return;
    const int32_t iv = GetParameterInt(Index);
    const float v = float(iv);
    auto in = [Index](int32_t First, int32_t Count) { return Index >= First && Index < First + Count; };
    if (Index == kBendRangeParam) {
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
    } else if (Index == kNoteOffParam) {
        // Multiplied once into the loop gain at note-off. The default 16383 gives about 0.45 and
        // the maximum 0.9, so a released string loses level on each pass even at full sustain.
        NoteOffFactor = v / kFull * 0.9f;
    } else if (in(kAmount, 4)) {
        Strings[size_t(Index - kAmount)].Amount = v / kHalf;
    } else if (in(kPan, 4)) {
        Strings[size_t(Index - kPan)].Pan = v / kFull;
    } else if (in(kExWave, 3)) {
        Exciters[size_t(Index - kExWave)].Wave = uint8_t(iv);
    } else if (in(kExTone, 3)) {
        // In cycles per sample, as RunString adds it to the phase once per frame: 32767 gives 0.5,
        // and the default 486 about 0.0074.
        Exciters[size_t(Index - kExTone)].Tone = double(v) / 65534.0;
    } else if (in(kExLength, 3)) {
        Exciters[size_t(Index - kExLength)].Length = int16_t(iv);
    } else if (in(kAttack, 4)) {
        const int32_t perMs = Info ? Info->SamplesPerMs : 44;
        // Integer division comes first: 44 samples per millisecond give 88 / 11 = 8 samples per
        // unit, so a value of 100 is an attack of 800 samples. SetInfo calls this again because
        // the result depends on the rate.
        Strings[size_t(Index - kAttack)].Attack = iv * ((2 * perMs) / 11);
    } else if (in(kRelease, 4)) {
        // Squeezed into 0.75 .. 1, since it scales a gain applied on each pass of the line; the
        // default 32000 gives about 0.994.
        Strings[size_t(Index - kRelease)].Release = 0.75f + 0.25f * v / kFull;
    } else if (in(kReleaseScale, 4)) {
        Strings[size_t(Index - kReleaseScale)].ReleaseScale = v / 65534.0f;
    } else if (in(kTune, 4)) {
        Strings[size_t(Index - kTune)].Transpose = v;
    } else if (in(kFine, 4)) {
        Strings[size_t(Index - kFine)].Fine = v * 0.01f;
    } else if (in(kExcite, 12)) {
        const int32_t r = Index - kExcite;
        Strings[size_t(r % 4)].Excite[size_t(r / 4)] = v / kHalf;
    } else if (in(kFractionize, 4)) {
        Strings[size_t(Index - kFractionize)].Fractional = iv == 1 ? 1 : 0;
    } else if (in(kLfoFrequency, 3)) {
        const float rate = Info ? float(Info->SampleRate) : 44100.0f;
        Lfos[size_t(Index - kLfoFrequency)].StepPerBlock = v / 1270.0f * (1.0f / rate);
    } else if (in(kLfoWave, 3)) {
        Lfos[size_t(Index - kLfoWave)].Wave = uint8_t(iv);
    } else if (in(kToneLfo, 9)) {
        const int32_t r = Index - kToneLfo;
        Exciters[size_t(r % 3)].ToneLfo[size_t(r / 3)] = v / kHalf;
    } else if (in(kLengthLfo, 9)) {
        const int32_t r = Index - kLengthLfo;
        // Kept unscaled, unlike the other depths: StartNote multiplies it by 0.0125, so 32767
        // shifts the length by about 410 at an LFO output of 1.
        Exciters[size_t(r % 3)].LengthLfo[size_t(r / 3)] = v;
    } else if (in(kPitchLfo, 12)) {
        const int32_t r = Index - kPitchLfo;
        Strings[size_t(r % 4)].PitchLfo[size_t(r / 4)] = v / kHalf;
    } else if (in(kPanLfo, 12)) {
        const int32_t r = Index - kPanLfo;
        Strings[size_t(r % 4)].PanLfo[size_t(r / 4)] = v / kHalf;
    } else if (in(kExciteLfo, 36)) {
        // This block is string-major, with the LFO above the exciter. Index 156 gives r = 14:
        // string 14 / 9 = 1, exciter 14 % 3 = 2, LFO (14 % 9) / 3 = 1, which is where Declare puts
        // 9 * 1 + 2 + 3 * 1.
        const int32_t r = Index - kExciteLfo;
        Strings[size_t(r / 9)].ExciteLfo[size_t(r % 3)][size_t((r % 9) / 3)] = v / kHalf;
    } else if (in(kReleaseLfo, 12)) {
        const int32_t r = Index - kReleaseLfo;
        Strings[size_t(r % 4)].ReleaseLfo[size_t(r / 4)] = v / kHalf;
    } else if (in(kAttackLfo, 12)) {
        const int32_t r = Index - kAttackLfo;
        Strings[size_t(r % 4)].AttackLfo[size_t(r / 4)] = v / kHalf;
    }
}

// An instrument without audio inputs: its block renders whatever its inputs bring.
bool TRizudUdivInstrument::ProcessBlock() { return ProcessInstrumentBlock(); }

// Takes the first free slot and leaves the string setup to StartNote, which needs the LFO outputs
// of the block being rendered. With no free slot the note is dropped; no sounding note is cut for
// it.
void TRizudUdivInstrument::NoteOn(const TCardMidiEvent& Event)
{
    for (NoteSlot& s : Slots) {
        if (s.Used) continue;
        TKSNote& n = s.Note;
        n.NoteKey = uint8_t(std::clamp<int32_t>(Event.Number, 0, 127));
        n.NoteOffState = 0;
        n.Started = 0;
        n.Silent = {};
        n.NoteOffFrame = 0;
        n.Group = GroupFor(MidiEventOffset);
        // Process gives this count back when the note ends. Until then it keeps the group, and
        // with it the note's blocker and delay, active.
        ++Groups[size_t(n.Group)].Notes;
        s.Used = true;
        return;
    }
}

// Releases each held note of this key, not just the oldest. State 1 means a release is pending;
// RenderNote moves it to 2 once applied, and notes past 0 are skipped here, so a second note-off
// does not damp a string twice.
void TRizudUdivInstrument::NoteOff(const TCardMidiEvent& Event)
{
    for (NoteSlot& s : Slots) {
        TKSNote& n = s.Note;
        if (!s.Used || n.NoteKey != Event.Number || n.NoteOffState != 0) continue;
        n.NoteOffState = 1;
        // The note's own render runs its group's delay behind the card's.
        n.NoteOffFrame = std::max(EventRenderFrame() - Groups[size_t(n.Group)].Delay.Frames(), 0);
    }
}

// Slots and group counts are reset together, as Process decrements a count for each slot that
// ends. Groups stay active and are switched off by the next Process pass that finds them without
// notes.
void TRizudUdivInstrument::AllVoicesOff()
{
    for (NoteSlot& s : Slots)
        s.Used = false;
    // Their tails still go through their blockers and delays.
    for (NoteGroup& g : Groups)
        g.Notes = 0;
}

int32_t TRizudUdivInstrument::GroupFor(int32_t Offset)
{
    dsp::StartDelay wanted;
    wanted.Start(Offset, Frames());
    // Active groups are searched before free ones, even those whose notes have ended. That keeps
    // one group per delay, which Process relies on when it filters the undelayed group in place.
    for (int32_t i = 0; i < kGroups; ++i)
        if (Groups[size_t(i)].Active && Groups[size_t(i)].Delay.Frames() == wanted.Frames()) return i;
    for (int32_t i = 0; i < kGroups; ++i) {
        NoteGroup& g = Groups[size_t(i)];
        if (g.Active) continue;
        g.Active = true;
        // The blocker and delay still hold samples of the group's previous use, so both are
        // emptied before the new delay is set.
        g.DCBlocker.Clear();
        g.Delay.Clear();
        g.Delay.Start(Offset, Frames());
        return i;
    }
    // Never reached while each note and each tail has its group: the note joins a grid that sounds.
    return 0;
}

// Called from RenderNote in the note's first block, after Process has moved the LFOs. The
// modulation read here stays fixed for the note, apart from pan.
void TRizudUdivInstrument::StartNote(TKSNote& N)
{
    N.Started = 1;
    const float rate = float(Info->SampleRate);
    std::array<float, kLfos> lfo{};
    for (size_t l = 0; l < size_t(kLfos); ++l)
        lfo[l] = Lfos[l].Output;
    for (size_t k = 0; k < size_t(kStrings); ++k) {
        const StringSettings& s = Strings[k];
        // Everything is added in semitones. An LFO output of 1 at full depth (about 2) shifts the
        // pitch by about 6 of them.
        float p = s.Transpose + float(N.NoteKey) + s.Fine + PitchBendSemitones;
        for (size_t l = 0; l < size_t(kLfos); ++l)
            p += lfo[l] * s.PitchLfo[l] * 3.0f;
        if (p < 0.0f) p = kLowestPitch;
        if (p > 127.0f) p = 127.0f;
        N.Delay[k] = rate / FastNoteToHz(p);
        // The line has a whole number of slots, and Step makes up for the fraction: a delay of
        // 100.23 samples gives Len 100 and Step 100 / 100.73, about 0.993. The upper bound keeps
        // the string inside its own part of Lines.
        N.Len[k] = std::clamp(FastRound(N.Delay[k]), 1, std::max(Capacity, 1));
        N.Fractional[k] = s.Fractional;
        // The position comes back to a slot after Delay samples (Delay / Len per sample would
        // double the rounding error instead); the read blends in the next, half a sample
        // younger on average slot, which the half sample added here makes up for.
        N.Step[k] = s.Fractional ? float(N.Len[k]) / (N.Delay[k] + kInterpolationLead) : 1.0f;
        // The loop gain follows the pitch: 100 at note 60, scaled by the release scale.
        const float a = p * 5.0f / 3.0f;
        // Higher notes get more gain per pass, as they pass the line more often. With scale 512 /
        // 65534 and Release 0.994, pitch 72 gives 100.16 and a gain near 0.996, pitch 36 gives
        // 99.69 and about 0.991.
        const float scaled = 100.0f + (a - 100.0f) * s.ReleaseScale;
        float decay = std::min(scaled * s.Release * 0.01f, 1.0f);
        N.Pos[k] = 0.0f;
        N.ExCount[k] = 0;
        // Only the first Len samples are cleared, as RunString wraps at Len and does not read past
        // it.
        std::fill(N.Line[k], N.Line[k] + N.Len[k], 0.0f);
        N.Done[k] = 0;
        N.Silent[k] = 0;
        N.AttackPos[k] = 0;
        int32_t attack = s.Attack;
        for (size_t l = 0; l < size_t(kLfos); ++l) {
            attack += FastRound(lfo[l] * s.AttackLfo[l]);
            decay += lfo[l] * s.ReleaseLfo[l] * 0.1f;
        }
        // At least 1, because RunString divides by it.
        N.AttackLen[k] = std::max(attack, 1);
        // A loop gain above 1 would make the string grow on each pass, and LFO modulation could
        // push it there, so the limit is applied after the modulation.
        N.Decay[k] = std::clamp(decay, 1e-6f, 1.0f);
        for (size_t e = 0; e < size_t(kExciters); ++e) {
            float amt = s.Excite[e];
            for (size_t l = 0; l < size_t(kLfos); ++l)
                amt += lfo[l] * s.ExciteLfo[e][l];
            N.ExAmt[k][e] = amt;
            N.ExPhase[k][e] = 1e-7;
        }
    }
    for (size_t e = 0; e < size_t(kExciters); ++e) {
        const ExciterSettings& x = Exciters[e];
        double inc = x.Tone;
        int32_t len = x.Length;
        for (size_t l = 0; l < size_t(kLfos); ++l) {
            inc += double(lfo[l] * x.ToneLfo[l] * 0.05f);
            len += FastRound(lfo[l] * x.LengthLfo[l] * 0.0125f);
        }
        N.ExInc[e] = inc;
        // The limit keeps a modulated length within int16_t. Increments and lengths are shared by
        // the note's strings; amounts and phases are kept per string.
        N.ExLen[e] = int16_t(std::clamp(len, 1, kMaxExciterLength));
    }
}

// Adds frames From .. To - 1 of one string to the interleaved stereo Out. Position and silence
// count are written back at the end, so a block can be split into two calls without a seam.
void TRizudUdivInstrument::RunString(TKSNote& N, int32_t K, float* Out, int32_t From, int32_t To)
{
    const size_t k = size_t(K);
    const StringSettings& s = Strings[k];
    float pan = s.Pan;
    for (size_t l = 0; l < size_t(kLfos); ++l)
        pan += Lfos[l].Output * s.PanLfo[l];
    pan = std::clamp(pan, 0.0f, 1.0f);
    N.Pan[k] = pan;
    float* line = N.Line[k];
    const int32_t len = N.Len[k];
    const float step = N.Step[k], decay = N.Decay[k];
    const bool fractional = N.Fractional[k] != 0;
    const bool attack = s.Attack != 0;
    // Linear panning: pan 0.25 at amount 1 gives 0.75 left and 0.25 right.
    const float left = (1.0f - pan) * s.Amount, right = pan * s.Amount;
    const float outScale = fractional ? 0.5f : 1.0f;
    float pos = N.Pos[k];
    int32_t silent = N.Silent[k];
    for (int32_t f = From; f < To; ++f) {
        float g = 1.0f;
        // The ramp scales only the output, not the line, so the string loses its energy at the
        // same rate during a long attack. A length of 4 gives 0.25, 0.5, 0.75 and 1.
        if (attack && N.AttackPos[k] < N.AttackLen[k]) {
            ++N.AttackPos[k];
            g = float(N.AttackPos[k]) / float(N.AttackLen[k]);
        }
        float x = 0.0f;
        for (size_t e = 0; e < size_t(kExciters); ++e) {
            // The exciters advance one count per string together. With lengths 171, 247 and 323
            // all three sound for 57 frames, the last two for another 38 and the third alone for
            // 76 more.
            if (N.ExCount[k] >= N.ExLen[e]) continue;
            x += WaveShapeValue(int8_t(Exciters[e].Wave), float(N.ExPhase[k][e]), Random) * N.ExAmt[k][e];
            ++N.ExCount[k];
            N.ExPhase[k][e] += N.ExInc[e];
        }
        float y;
        int32_t i;
        if (!fractional) {
            i = FastRound(pos);
            if (i >= len) i -= len;
            y = line[i];
        } else {
            i = FastTrunc(pos);
            const float c = pos - float(i);
            // The slot after the last is slot 0, so the blend closes the loop instead of reading
            // past Len.
            const int32_t i1 = i + 1 >= len ? 0 : i + 1;
            y = (1.0f - c) * line[i] + c * line[i1];
        }
        // Written after the read, into the slot just read: the value comes back one trip round the
        // line later, which sets the pitch, and is multiplied by decay on each trip.
        line[i] = y * decay + 3.0f * x;
        // Judged on the line's own value, before attack and amount, so a slow fade-in does not
        // count as silence. One louder sample restarts the run, which carries over from block to
        // block.
        if (y > -kQuietLevel && y < kQuietLevel) {
            if (++silent > kQuietRun) N.Done[k] = 1;
        } else {
            silent = 0;
        }
        pos += step;
        if (pos >= float(len)) pos -= float(len);
        const float o = y * outScale * g;
        Out[2 * f] += o * left;
        Out[2 * f + 1] += o * right;
    }
    N.Pos[k] = pos;
    N.Silent[k] = silent;
}

// Renders one block of a note and returns false once all its strings are done, which tells Process
// to free the slot. There is no hard stop at note-off: the lowered loop gain lets the strings run
// out.
bool TRizudUdivInstrument::RenderNote(TKSNote& n, float* Out, int32_t Frames)
{
    int32_t off = 0;
    if (!n.Started) {
        // A note-off in the note's first block acts at its frame of the next one: every note
        // rings its first millisecond whole, wherever its events fall in their block.
        StartNote(n);
    } else if (n.NoteOffState == 1) {
        // Frame 0 damps the strings at once and the whole block uses the new gain. Otherwise the
        // loop below splits the block: with 44 frames and a note-off at 10, frames 0 to 9 keep the
        // old gain and 10 to 43 get the lowered one.
        off = std::min(n.NoteOffFrame, Frames);
        if (off == 0)
            for (float& d : n.Decay)
                d *= NoteOffFactor;
        n.NoteOffState = 2;
    }
    bool done = true;
    for (int32_t k = 0; k < kStrings; ++k) {
        if (!n.Done[size_t(k)]) {
            if (off > 0) {
                // The strings let go at the note-off's frame.
                RunString(n, k, Out, 0, off);
                n.Decay[size_t(k)] *= NoteOffFactor;
            }
            RunString(n, k, Out, off, Frames);
        }
        // Read after the string has run, so a string that falls quiet in this block already
        // counts.
        done = done && n.Done[size_t(k)];
    }
    return !done;
}

void TRizudUdivInstrument::Process()
{
    OutputSounding = false;
    VoicesAtTheirFrame = true;
    float* out = OutputBlock(0);
    const int32_t frames = Frames();
    std::fill(out, out + 2 * frames, 0.0f);
    // The LFOs move once per block; the phase wraps, as the shapes read one cycle.
    for (LfoState& l : Lfos) {
        l.Phase += l.StepPerBlock;
        l.Phase -= std::floor(l.Phase);
        l.Output = WaveShapeValue(int8_t(l.Wave), l.Phase, Random);
    }
    // Comes after the LFO update, so the LFOs keep moving while there are no lines; the output
    // stays at the zeros written above.
    if (Capacity < 1) return;
    const float rate = float(Info->SampleRate);
    // Scratch for one delayed group at a time, so Frames() must not exceed kMaxFrames.
    std::array<float, 2 * dsp::StartDelay::kMaxFrames> own;
    // The group at the block's grid renders straight into the output first, as every note did
    // before notes kept their frames; the delayed ones follow.
    for (const bool delayed : {false, true})
        for (int32_t gi = 0; gi < kGroups; ++gi) {
            NoteGroup& g = Groups[size_t(gi)];
            if (!g.Active || (g.Delay.Frames() > 0) != delayed) continue;
            float* to = out;
            if (delayed) {
                to = own.data();
                std::fill_n(own.begin(), 2 * frames, 0.0f);
            }
            // Taken before rendering: a group whose last note ends in this block stays active for
            // one more, in which its blocker and delay run on silence and let their tails out.
            const bool notes = g.Notes > 0;
            for (NoteSlot& slot : Slots) {
                if (!slot.Used || slot.Note.Group != gi) continue;
                if (!RenderNote(slot.Note, to, frames)) {
                    slot.Used = false;
                    --g.Notes;
                }
            }
            // Filters in place. For the undelayed group that is the output itself, which is why it
            // has to come first: at this point the output holds nothing but that group's notes,
            // and later groups are added already filtered.
            g.DCBlocker.Process(to, frames, rate);
            if (delayed) {
                g.Delay.Apply(own.data(), frames);
                for (int32_t j = 0; j < 2 * frames; ++j)
                    out[j] += own[size_t(j)];
            }
            OutputSounding = OutputSounding || notes || delayed;
            // A block with no note has let the blocker's tail go and brought the delay's out.
            if (!notes) g.Active = false;
        }
}

} // namespace inst::multistring

namespace inst {

// Nothing here keeps the new object's address, so its lifetime is up to whoever holds the returned
// handle.
TDSPPLuginX** MultistringRizudUdivMain() { return (new multistring::TRizudUdivInstrument)->GetHandle(); }

} // namespace inst
