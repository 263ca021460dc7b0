#pragma once

// The step cards' parameters as tables: which setter of every voice's step sequencer or envelope
// a parameter drives and by what factor its value is scaled, so one table serves declaration,
// new voices and changes alike.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "cards/midi/composer_panel.h"
#include "cards/midi/midi_card_base.h"
#include "cards/midi/step_card_base.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace mcard {

using SeqSetter = void (*)(TDSPMIDIStepSequencer&, float);
using StepSetter = void (*)(TDSPMIDIStepSequencer&, int32_t, float);
using EnvSetter = void (*)(TDSPEnvelope&, float);

struct SeqRow {
    int32_t Index;
    SeqSetter Set;
    float Scale;
};
struct EnvRow {
    int32_t Index;
    EnvSetter Set;
};

// An envelope time parameter in timecents as milliseconds; below 1 ms counts as none.
float TimecentsToMs(float Timecents);

namespace seq {
inline constexpr SeqSetter Steps = [](TDSPMIDIStepSequencer& s, float v) { s.SetSteps(int32_t(v)); };
inline constexpr SeqSetter Length = [](TDSPMIDIStepSequencer& s, float v) { s.SetStepLength(v); };
inline constexpr SeqSetter Gate = [](TDSPMIDIStepSequencer& s, float v) { s.SetGateLength(v); };
inline constexpr SeqSetter Swing = [](TDSPMIDIStepSequencer& s, float v) { s.SetSwing(v); };
inline constexpr SeqSetter Glide = [](TDSPMIDIStepSequencer& s, float v) { s.SetGlide(v); };
inline constexpr SeqSetter Octaves = [](TDSPMIDIStepSequencer& s, float v) { s.SetOctaveRange(int32_t(v)); };
inline constexpr SeqSetter Unit = [](TDSPMIDIStepSequencer& s, float v) { s.SetUnit(int32_t(v)); };
inline constexpr SeqSetter OctaveMode = [](TDSPMIDIStepSequencer& s, float v) { s.SetOctaveMode(int32_t(v)); };
inline constexpr SeqSetter PitchMode = [](TDSPMIDIStepSequencer& s, float v) { s.SetPitchSource(int32_t(v)); };
inline constexpr SeqSetter ArpChord = [](TDSPMIDIStepSequencer& s, float v) { s.SetArpChord(int32_t(v)); };
inline constexpr SeqSetter ArpMode = [](TDSPMIDIStepSequencer& s, float v) { s.SetArpMode(int32_t(v)); };
inline constexpr SeqSetter ArpChance = [](TDSPMIDIStepSequencer& s, float v) { s.SetArpChance(v); };
inline constexpr SeqSetter Diatonic = [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonic(v == 1.0f); };
inline constexpr SeqSetter DiatonicChance = [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonicChance(v); };
inline constexpr SeqSetter KeySig = [](TDSPMIDIStepSequencer& s, float v) { s.SetKeySig(int32_t(v)); };
inline constexpr SeqSetter ArpOffset = [](TDSPMIDIStepSequencer& s, float v) { s.SetArpOffset(int32_t(v)); };
inline constexpr SeqSetter DiatonicMode = [](TDSPMIDIStepSequencer& s, float v) { s.SetDiatonicMode(int32_t(v)); };
inline constexpr SeqSetter Overlap = [](TDSPMIDIStepSequencer& s, float v) { s.SetOverlapMode(int32_t(v)); };
} // namespace seq

// A run of Count steps from Index on (step n, 0-based, is Index + n), named and hinted as the
// row with the step number 1..Count appended.
struct StepColumns {
    int32_t Count;
    StepSetter Set;
    float Scale = 1;
};
struct StepRow : ParamRow, StepColumns {};

namespace step {
inline int32_t Rounded(float V) { return int32_t(std::lround(V)); }
inline constexpr StepSetter Level = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepLevel(n, Rounded(v)); };
inline constexpr StepSetter Pitch = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepPitch(n, Rounded(v)); };
inline constexpr StepSetter Length = [](TDSPMIDIStepSequencer& s, int32_t n, float v) {
    s.SetStepLengthScale(n, Rounded(v));
};
inline constexpr StepSetter Glide = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepGlide(n, Rounded(v)); };
inline constexpr StepSetter Bend = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepBend(n, Rounded(v)); };
inline constexpr StepSetter Mod1 = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepMod1(n, Rounded(v)); };
inline constexpr StepSetter Mod2 = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepMod2(n, Rounded(v)); };
inline constexpr StepSetter Mod3 = [](TDSPMIDIStepSequencer& s, int32_t n, float v) { s.SetStepMod3(n, Rounded(v)); };
} // namespace step

// Where a step card keeps the parameters the arpeggiating step cards declare alike.
struct SharedIndexes {
    int32_t Gain, Tune, Voices, Legato, UsePan, UseVol, Seq1, Steps, Length, LengthFactor, Swing, Octave, Unit,
        OctaveMode, PitchMode, CtrlPrecision, ArpChord, ArpMode, ArpChance, Diatonic, DiatonicChance, KeySig, SmartMod,
        ArpOffset, DiatonicMode;
};

// Those indexes of a card class whose parameter enum names them alike.
template <class Card> constexpr SharedIndexes SharedIndexesOf()
{
    return {Card::kGain,           Card::kTune,     Card::kVoices,   Card::kLegato,     Card::kUsePan,
            Card::kUseVol,         Card::kSeq1,     Card::kSteps,    Card::kLength,     Card::kLengthFactor,
            Card::kSwing,          Card::kOctave,   Card::kUnit,     Card::kOctaveMode, Card::kPitchMode,
            Card::kCtrlPrecision,  Card::kArpChord, Card::kArpMode,  Card::kArpChance,  Card::kDiatonic,
            Card::kDiatonicChance, Card::kKeySig,   Card::kSmartMod, Card::kArpOffset,  Card::kDiatonicMode};
}

// The rows of those parameters, at the card's indexes.
constexpr std::array<ParamRow, 25> SharedRows(const SharedIndexes& At)
{
    // clang-format off
    return {{
        {.Index = At.Gain, .Name = "Gain", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Master Gain"},
        {.Index = At.Tune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Tune"},
        {.Index = At.Voices, .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 8, .Default = 1, .Randomizable = 0, .Hint = "Number of voices"},
        {.Index = At.Legato, .Name = "Use note first envelope", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Envelope is maintained over glided notes"},
        {.Index = At.UsePan, .Name = "Use Pan", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Pan"},
        {.Index = At.UseVol, .Name = "Use Vol", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Volume"},
        {.Index = At.Seq1, .Name = "Seq1", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Sequencer Power"},
        {.Index = At.Steps, .Name = "Seq1Steps", .Kind = ParamKind::Number, .Min = 1, .Max = 32, .Default = 8, .Randomizable = 0, .Hint = "Number of stages for sequencer"},
        {.Index = At.Length, .Name = "Seq1Len", .Kind = ParamKind::Number, .Min = 0, .Max = 1024, .Default = 30, .Randomizable = 0, .Hint = "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
        {.Index = At.LengthFactor, .Name = "Seq1LenF", .Kind = ParamKind::Ratio, .Min = 1, .Max = 100, .Default = 75, .Randomizable = 0, .Hint = "Length of step item."},
        {.Index = At.Swing, .Name = "Seq1Swing", .Kind = ParamKind::Ratio, .Min = 1, .Max = 99, .Default = 50, .Randomizable = 0, .Hint = "Swing"},
        {.Index = At.Octave, .Name = "Seq1Oct", .Kind = ParamKind::Number, .Min = 0, .Max = 6, .Default = 0, .Randomizable = 0, .Hint = "Octave Range"},
        {.Index = At.Unit, .Name = "Seq1Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Time unit"},
        {.Index = At.OctaveMode, .Name = "Seq1Mode", .Kind = ParamKind::ArpDirection, .Min = 0, .Max = 128, .Default = 0, .Randomizable = 0, .Hint = "Mode"},
        {.Index = At.PitchMode, .Name = "Seq1PitchMode", .Kind = ParamKind::LevelOctaveMode, .Min = 0, .Max = 3, .Default = 0, .Randomizable = 0, .Hint = "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
        {.Index = At.CtrlPrecision, .Name = "CtrlPrecision", .Kind = ParamKind::Number, .Min = 1, .Max = 500, .Default = 30, .Randomizable = 0, .Hint = "Precision timing for controllers in milliseconds"},
        {.Index = At.ArpChord, .Name = "Seq1Arp", .Kind = ParamKind::Chord, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Arp Chord, pitches are forced to nearest note in the chords."},
        {.Index = At.ArpMode, .Name = "Seq1ArpMode", .Kind = ParamKind::ArpPattern, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Arp mode or pattern style"},
        {.Index = At.ArpChance, .Name = "Seq1ArpChance", .Kind = ParamKind::Ratio, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Chance pitch is forced to arp chord"},
        {.Index = At.Diatonic, .Name = "Seq1Diatonic", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Sequencer Diatonic - forces pitch be in key signature"},
        {.Index = At.DiatonicChance, .Name = "Seq1DiatChance", .Kind = ParamKind::Ratio, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Chance pitch is diatonically forced"},
        {.Index = At.KeySig, .Name = "Seq1KeySig", .Kind = ParamKind::KeySignatureOrDefault, .Min = -8, .Max = 7, .Default = -8, .Randomizable = 0, .Hint = "Key sig, default uses host key signature if available"},
        {.Index = At.SmartMod, .Name = "SmartMod", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Prevents sending the same controller value twice during controller modulation."},
        {.Index = At.ArpOffset, .Name = "Seq1ArpOffset", .Kind = ParamKind::Number, .Min = 0, .Max = 128, .Default = 0, .Randomizable = 0, .Hint = "Moves start position of arp generator to align groove."},
        {.Index = At.DiatonicMode, .Name = "Seq1DiatonicMode", .Kind = ParamKind::Strictness, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = "Sequencer Diatonic mode"},
    }};
    // clang-format on
}

// A bend step of 100 % is a full 8192.
inline constexpr float kBendStepScale = 0.01f * 8192.0f;

// The level, pitch, length, glide and bend step rows of the step cards that have them, at the
// card's indexes, followed by the card's own rows.
template <class Card, size_t N> constexpr std::array<StepRow, 5 + N> SharedStepRows(const std::array<StepRow, N>& Own)
{
    auto row = [](int32_t First, StepSetter Set, float Scale, const char* Name, const char* Hint, ParamKind Kind,
                  int32_t Min, int32_t Max) -> StepRow {
        return {{.Index = First,
                 .Name = Name,
                 .Kind = Kind,
                 .Min = Min,
                 .Max = Max,
                 .Default = 0,
                 .Randomizable = 0,
                 .Hint = Hint},
                {.Count = Card::kRowSteps, .Set = Set, .Scale = Scale}};
    };
    std::array<StepRow, 5 + N> r{{
        row(Card::kLevelRow, step::Level, 1, "LevelMod-", "Velocity ", ParamKind::Number, -64, 64),
        row(Card::kPitchRow, step::Pitch, 1, "PitchMod-", "Pitch - ", ParamKind::Number, -64, 63),
        row(Card::kLengthRow, step::Length, 1, "Len%-", "Len scale - ", ParamKind::OffOverTie, -100, 100),
        row(Card::kGlideRow, step::Glide, 1, "Glide%-", "Glide scale % - ", ParamKind::Bipolar, -100, 100),
        row(Card::kBendRow, step::Bend, kBendStepScale, "PitchBend-", "Step Pitchbend - ", ParamKind::Bipolar, -100,
            100),
    }};
    for (size_t n = 0; n < N; ++n)
        r[5 + n] = Own[n];
    return r;
}

// A step row of controller values, none (-1) by default, from First on.
template <class Card>
constexpr StepRow ControllerStepRow(int32_t First, const char* Name, const char* Hint, StepSetter Set)
{
    return {{.Index = First,
             .Name = Name,
             .Kind = ParamKind::OffOrNumber,
             .Min = -1,
             .Max = 1000,
             .Default = -1,
             .Randomizable = 0,
             .Hint = Hint},
            {.Count = Card::kRowSteps, .Set = Set}};
}

// The envelope's attack, decay, sustain and release, in this order from parameter Attack on.
std::array<EnvRow, 4> EnvelopeRows(int32_t Attack);

// Parameters every step card has, by index.
// The sequencer rows of the shared parameters and Overlap's, in the order new voices take them;
// a card with a glide parameter has its row after Swing's.
template <bool WithGlide>
constexpr std::array<SeqRow, WithGlide ? 18 : 17> SharedSeqRows(const SharedIndexes& At, int32_t Overlap,
                                                                int32_t Glide = -1)
{
    std::array<SeqRow, WithGlide ? 18 : 17> r{};
    size_t n = 0;
    r[n++] = {At.Steps, seq::Steps, 1};
    r[n++] = {At.Length, seq::Length, 1};
    r[n++] = {At.LengthFactor, seq::Gate, 0.01f};
    r[n++] = {At.Swing, seq::Swing, 0.01f};
    if constexpr (WithGlide) r[n++] = {Glide, seq::Glide, 0.01f};
    r[n++] = {At.Octave, seq::Octaves, 1};
    r[n++] = {At.Unit, seq::Unit, 1};
    r[n++] = {At.OctaveMode, seq::OctaveMode, 1};
    r[n++] = {At.PitchMode, seq::PitchMode, 1};
    r[n++] = {At.ArpChord, seq::ArpChord, 1};
    r[n++] = {At.ArpMode, seq::ArpMode, 1};
    r[n++] = {At.ArpChance, seq::ArpChance, 0.01f};
    r[n++] = {At.Diatonic, seq::Diatonic, 1};
    r[n++] = {At.DiatonicChance, seq::DiatonicChance, 0.01f};
    r[n++] = {At.KeySig, seq::KeySig, 1};
    r[n++] = {At.ArpOffset, seq::ArpOffset, 1};
    r[n++] = {At.DiatonicMode, seq::DiatonicMode, 1};
    r[n++] = {Overlap, seq::Overlap, 1};
    return r;
}

struct CommonIndexes {
    int32_t Tune, Voices, Legato, CtrlPrecision, EnvMix;
};

// What sets a step card apart in the rack: names, help topic, editor size, id, parameter count,
// its voices parameter and whether received pitch bend stays inside the card.
struct StepCardIdentity {
    const char* Name;
    const char* Product;
    const char* Text;
    int32_t Help;
    int16_t EditorHeight, EditorWidth;
    char Id[4];
    int32_t Count;
    int32_t Voices;
    bool InternalBend;
};

struct StepCardRows {
    CommonIndexes Common;
    std::span<const SeqRow> Seq;
    std::span<const StepRow> Steps;
    std::span<const EnvRow> Env;
};

// A row of the step grid: its first parameter, its top, and the caption of its steps 1 and 17
// (none: every step is captioned with its number).
struct GridRow {
    int32_t First;
    int16_t Top;
    const char* Label;
};

// The "Beat" menu: tag, item, "Seq1Len" in ticks at 120 per quarter note.
struct BeatRow {
    int32_t Tag;
    std::string_view Item;
    int32_t Ticks;
};
inline constexpr auto kBeatMenu = std::to_array<BeatRow>({
    {.Tag = 31, .Item = "Whole", .Ticks = 480},
    {.Tag = 32, .Item = "Half", .Ticks = 240},
    {.Tag = 33, .Item = "Quarter", .Ticks = 120},
    {.Tag = 34, .Item = "Eighth", .Ticks = 60},
    {.Tag = 35, .Item = "Eighth Triplet", .Ticks = 40},
    {.Tag = 36, .Item = "Sixteenth", .Ticks = 30},
    {.Tag = 37, .Item = "Sixteenth Triplet", .Ticks = 20},
    {.Tag = 38, .Item = "Thirty Second", .Ticks = 15},
    {.Tag = 39, .Item = "Thirty Second Triplet", .Ticks = 10},
});

} // namespace mcard

// A step card whose parameters reach its voices through its tables.
class TStepCardRows : public TStepCardBase {
public:
    TStepCardRows(const mcard::StepCardIdentity& Id, const mcard::StepCardRows& Rows);
    void InitVoice(TVORNVoice& Voice) override;
    // The common parameters and the table rows; a card handles its own indexes first.
    void ApplyParameter(int32_t Index) override;

protected:
    // Declares Rows, the step rows of the tables, the step length at LengthIndex in tenths and
    // the program-independent ones.
    void DeclareStepRows(std::span<const mcard::ParamRow> Rows, int32_t LengthIndex,
                         std::span<const int32_t> Independent);
    // The same with the shared rows at Shared's indexes first.
    void DeclareStepRows(const mcard::SharedIndexes& Shared, std::span<const mcard::ParamRow> Rows,
                         std::span<const int32_t> Independent);
    // Puts every row's control on the panel of its slot in PanelIndexes.
    void PlaceControls(std::span<const cards::ControlRow> Rows, std::span<const int32_t> PanelIndexes);
    // The step grid on panel Panel: sixteen steps across from left 33, 47 pixels apart, steps 17
    // to 32 SecondBank pixels lower. Numbered rows keep their captions above the boxes, the
    // others have theirs at their left.
    // Left and Step: where the first box of a row stands and how far apart the boxes are.
    void PlaceStepGrid(std::span<const mcard::GridRow> Rows, int32_t Steps, int32_t Panel, int16_t SecondBank,
                       int32_t Left = 33, int32_t Step = 47);
    // Panel Main one pixel under the title and as wide; Height -1 reaches the editor's bottom.
    void PlaceMainPanel(int32_t Main, int32_t Height);
    // The composer's panel Left pixels into panel Main at its top, Width wide and 172 high, and
    // the envelope panel two pixels under it, 18 high.
    void PlaceComposerPanels(int32_t Main, int32_t Compose, int32_t Env, int32_t Left, int32_t Width);
    // The composer's buttons and menus (made once), the preset and keyboard-channel buttons and
    // the title's name, right-aligned.
    void FinishComposerEditor(int32_t Compose, mcard::TStepComposer& Composer, const mcard::ComposerMenus& Menus,
                              const char* Name);
    // Adds one of the card's panels to the body, without caption; -1 without an editor.
    int32_t AddCardPanel(const char* Caption);
    // Resets parameters First..Last of Program to their defaults (older programs lack them).
    void ResetProgramRange(int32_t Program, int32_t First, int32_t Last);

private:
    bool ApplyToVoice(TStepCardVoice& Voice, int32_t Index) const;
    mcard::StepCardRows rows_;
};
