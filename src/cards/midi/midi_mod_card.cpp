#include "cards/midi/midi_mod_card.h"

#include <cmath>

#include "cards/midi/composer_panel.h"
#include "cards/midi/midi_family.h"
#include "foundation/music_theory.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/value_controls.h"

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

using cards::CaptionLook;
using cards::ControlKind;

using M = TMidiMod;
using mcard::ParamRow;

constexpr mcard::SharedIndexes kShared = mcard::SharedIndexesOf<M>();
constexpr ParamRow kRows[] = {
    {M::kSendNotes, "Send Notes", ParamKind::OffOn, 0, 1, 1, 0, "Send notes"},
    {M::kGlide, "Seq1Glide", ParamKind::Ratio, 0, 100, 0, 0, "Glide as a factor of the step length"},
    {M::kMod1Type, "Mod1Type", ParamKind::ControllerKind, 0, 32, 0, 0, "Modulator 1 type"},
    {M::kMod1Number, "Mod1Number", ParamKind::Number, 0, 16183, 0, 0,
     "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kMod2Type, "Mod2Type", ParamKind::ControllerKind, 0, 32, 0, 0, "Modulator 2 type"},
    {M::kMod2Number, "Mod2Number", ParamKind::Number, 0, 16183, 0, 0,
     "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kMod3Type, "Mod3Type", ParamKind::ControllerKind, 0, 32, 0, 0, "Modulator 3 type"},
    {M::kMod3Number, "Mod3Number", ParamKind::Number, 0, 16183, 0, 0,
     "Number of modulator. Eg for controller 7 = volume normally"},
    {M::kSendBend, "Send Bend", ParamKind::OffOn, 0, 1, 1, 0, "Send pitchbend controllers"},
    {M::kSendMod, "Send Mod", ParamKind::OffOn, 0, 1, 1, 0, "Send modulator controllers"},
    {M::kRouteNotesOnly, "RouteNotesOnly", ParamKind::OffOn, 0, 1, 0, 0,
     "Specifies to route only notes when the sequencer is disabled."},
    {M::kStrumChord, "StrumChord", ParamKind::Chord, 0, 256, 0, 0, "Chord to strum"},
    {M::kStrumDiatonic, "StrumDiatonic", ParamKind::OffOn, 0, 1, 0, 0,
     "Forces notes in the strum chord to the current key signature."},
    {M::kStrumSpacing, "StrumSpacing", ParamKind::Number, 0, 8192, 0, 0, "Spacing for strum chord. 0 is all at once."},
    {M::kStrumMode, "StrumMode", ParamKind::Direction, 0, 256, 0, 0, "Mode/Pattern for strum chord."},
    {M::kComposeLevel, "ComposeLevel", ParamKind::OffOn, 0, 1, 1, 0, ""},
    {M::kComposePitch, "ComposePitch", ParamKind::OffOn, 0, 1, 1, 0, ""},
    {M::kComposeLenScale, "ComposeLenScale", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {M::kComposeGlideScale, "ComposeGlideScale", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {M::kComposePitchbend, "ComposePitchbend", ParamKind::OffOn, 0, 1, 1, 0, ""},
    {M::kComposeStepMod1, "ComposeStepMod1", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {M::kComposeStepMod2, "ComposeStepMod2", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {M::kComposeStepMod3, "ComposeStepMod3", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {M::kComposeLenMin, "Min", ParamKind::Hundredths, -100, 100, -25, 0, ""},
    {M::kComposeLenMax, "Max", ParamKind::Hundredths, -100, 100, 25, 0, ""},
    {M::kComposeOffChance, "OffChance", ParamKind::Hundredths, 0, 100, 0, 0, ""},
    {M::kComposeTieChance, "TieChance", ParamKind::Hundredths, 0, 100, 0, 0, ""},
    {M::kComposeChord, "ComposeChord", ParamKind::Chord, 0, 256, 0, 0, ""},
    {M::kComposeChordChance, "ComposeChordChance", ParamKind::Hundredths, 0, 100, 100, 0,
     "Probability step is forced to chord"},
    {M::kComposeChance, "ComposeChance", ParamKind::Hundredths, 0, 100, 100, 0, "Probability step is composed"},
    {M::kComposeAlter, "ComposeAlter", ParamKind::Hundredths, 0, 100, 10, 0, "Probability of alter command"},
    {M::kComposeEnabled, "ComposeEnabled", ParamKind::OffOn, 0, 1, 1, 0, ""},
    {M::kComposeLvlMin, "LvlMin", ParamKind::Hundredths, -100, 100, -25, 0, ""},
    {M::kComposeLvlMax, "LvlMax", ParamKind::Hundredths, -100, 100, 25, 0, ""},
    {M::kComposePchMin, "Min", ParamKind::Hundredths, -100, 100, -25, 0, ""},
    {M::kComposePchMax, "Max", ParamKind::Hundredths, -100, 100, 25, 0, ""},
    {M::kComposeBendMin, "Min", ParamKind::Hundredths, -100, 100, -25, 0, ""},
    {M::kComposeBendMax, "Max", ParamKind::Hundredths, -100, 100, 25, 0, ""},
    {M::kOverlap, "Seq1OverlapMode", ParamKind::NoneOrNumber, 0, 256, 0, 0, "Overlap mode"},
    {M::kEnvMix, "Seq1EnvMix", ParamKind::Ratio, 0, 1000, 0, 0, "Env to arp level."},
    {M::kEnvAttack, "Seq1EnvAttack", ParamKind::Timecents, -13160, 12000, -13160, 0, "Env attack"},
    {M::kEnvDecay, "Seq1EnvDecay", ParamKind::Timecents, -13160, 12000, -2359, 0, "Env decay"},
    {M::kEnvSustain, "Seq1EnvSustain", ParamKind::Ratio, 0, 127, 127, 0, "Env sustain"},
    {M::kEnvRelease, "Seq1EnvRelease", ParamKind::Timecents, -13160, 12000, -13160, 0, "Env release"},
};
constexpr int32_t kIndependent[] = {M::kUsePan,         M::kUseVol,   M::kSeq1,          M::kCtrlPrecision,
                                    M::kRouteNotesOnly, M::kSmartMod, M::kComposeEnabled};

constexpr auto kSeqRows = mcard::SharedSeqRows<true>(kShared, M::kOverlap, M::kGlide);
constexpr auto kStepRows = mcard::SharedStepRows<M>(std::array<mcard::StepRow, 3>{{
    mcard::ControllerStepRow<M>(M::kMod1Row, "SM1-", "Step Mod 1 - ", mcard::step::Mod1),
    mcard::ControllerStepRow<M>(M::kMod2Row, "SM2-", "Step Mod 2 - ", mcard::step::Mod2),
    mcard::ControllerStepRow<M>(M::kMod3Row, "SM3-", "Step Mod 3 - ", mcard::step::Mod3),
}});
const auto kEnvRows = mcard::EnvelopeRows(M::kEnvAttack);
const mcard::StepCardRows kTables{
    {M::kTune, M::kVoices, M::kLegato, M::kCtrlPrecision, M::kEnvMix}, kSeqRows, kStepRows, kEnvRows};
enum PanelSlot : int16_t { kMain, kCompose, kEnv, kArp, kStrum };
constexpr cards::ControlRow kControls[] = {
    {M::kGain, ControlKind::Knob, CaptionLook::Plain, "Gain", 38, 208, 1, kMain},
    {M::kTune, ControlKind::Knob, CaptionLook::Plain, "Tune", 38, 168, 1, kMain},
    // The first column of selectors stands 7 pixels right of 63: "Send Notes" and "Use Volume"
    // left of it need the room.
    {M::kVoices, ControlKind::ChoiceBox, CaptionLook::Left, "Voices", 84, 70, 0, kMain},
    {M::kLegato, ControlKind::ChoiceBox, CaptionLook::Left, "Legato", 97, 70, 0, kMain},
    {M::kSendNotes, ControlKind::ChoiceBox, CaptionLook::Left, "Send Notes", 110, 70, 0, kMain},
    {M::kUsePan, ControlKind::ChoiceBox, CaptionLook::Left, "Use Pan", 162, 70, 0, kMain},
    {M::kUseVol, ControlKind::ChoiceBox, CaptionLook::Left, "Use Volume", 149, 70, 0, kMain},
    {M::kSeq1, ControlKind::Switch, CaptionLook::Centred, "Sequencer On", 2, 84, 0, kMain},
    {M::kSteps, ControlKind::ChoiceBox, CaptionLook::Left, "Steps", 4, 326, 0, kMain},
    {M::kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 38, 8, 1, kMain},
    {M::kLengthFactor, ControlKind::Knob, CaptionLook::Plain, "LenF", 38, 48, 1, kMain},
    {M::kSwing, ControlKind::Knob, CaptionLook::Plain, "Swing", 38, 88, 1, kMain},
    {M::kGlide, ControlKind::Knob, CaptionLook::Plain, "Glide", 38, 128, 1, kMain},
    {M::kOctave, ControlKind::ChoiceBox, CaptionLook::Left, "Oct", 52, 326, 0, kMain},
    {M::kUnit, ControlKind::ChoiceBox, CaptionLook::Left, "TUnit", 18, 326, 0, kMain},
    {M::kOctaveMode, ControlKind::ChoiceBox, CaptionLook::Left, "OctMode", 66, 326, 1, kMain},
    {M::kPitchMode, ControlKind::ChoiceBox, CaptionLook::Left, "PitchM", 38, 326, 0, kMain},
    {M::kMod1Type, ControlKind::ChoiceBox, CaptionLook::Centred, "StpMod1 Type", 97, 118, 0, kMain},
    {M::kMod1Number, ControlKind::ValueBox, CaptionLook::Centred, "StpMod1 Num", 110, 118, 0, kMain},
    {M::kMod2Type, ControlKind::ChoiceBox, CaptionLook::Centred, "StpMod2 Type", 123, 118, 0, kMain},
    {M::kMod2Number, ControlKind::ValueBox, CaptionLook::Centred, "StpMod2 Num", 136, 118, 0, kMain},
    {M::kMod3Type, ControlKind::ChoiceBox, CaptionLook::Centred, "StpMod3 Type", 149, 118, 0, kMain},
    {M::kMod3Number, ControlKind::ValueBox, CaptionLook::Centred, "StpMod3 Num", 162, 118, 0, kMain},
    {M::kSendBend, ControlKind::ChoiceBox, CaptionLook::Left, "Send Bend", 123, 70, 0, kMain},
    {M::kSendMod, ControlKind::ChoiceBox, CaptionLook::Left, "Send Mod", 136, 70, 0, kMain},
    {M::kRouteNotesOnly, ControlKind::ChoiceBox, CaptionLook::Centred, "RouteNoteOnly", 84, 118, 0, kMain},
    {M::kArpChord, ControlKind::ChoiceBox, CaptionLook::Left, "Chord", 2, 64, 0, kArp},
    {M::kArpMode, ControlKind::ChoiceBox, CaptionLook::Left, "Mode", 15, 64, 0, kArp},
    {M::kArpChance, ControlKind::ValueBox, CaptionLook::Left, "Arp%", 28, 64, 0, kArp},
    {M::kDiatonic, ControlKind::ChoiceBox, CaptionLook::Left, "Diatonic", 82, 326, 0, kMain},
    {M::kDiatonicChance, ControlKind::ValueBox, CaptionLook::Left, "Diatonic%", 96, 326, 0, kMain},
    {M::kKeySig, ControlKind::ChoiceBox, CaptionLook::Left, "KeySig", 124, 326, 0, kMain},
    {M::kSmartMod, ControlKind::ChoiceBox, CaptionLook::Centred, "Smart Mod", 175, 118, 0, kMain},
    {M::kArpOffset, ControlKind::ValueBox, CaptionLook::Left, "Shift", 41, 64, 0, kArp},
    // "Speed" and "Diatonic" stand 2 and 6 pixels right of 212 and 305, where their captions
    // would run onto the boxes at their left.
    {M::kStrumChord, ControlKind::ChoiceBox, CaptionLook::Left, "Chord", 20, 42, 0, kStrum},
    {M::kStrumDiatonic, ControlKind::ChoiceBox, CaptionLook::Left, "Diatonic", 20, 311, 0, kStrum},
    {M::kStrumSpacing, ControlKind::ValueBox, CaptionLook::Left, "Speed", 20, 214, 0, kStrum},
    {M::kStrumMode, ControlKind::ChoiceBox, CaptionLook::Left, "Mode", 20, 129, 0, kStrum},
    {M::kDiatonicMode, ControlKind::ChoiceBox, CaptionLook::Left, "Diatonic Mode", 110, 326, 0, kMain},
    {M::kOverlap, ControlKind::ChoiceBox, CaptionLook::Left, "Overlap", 175, 70, 0, kMain},
    {M::kEnvMix, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 51, 0, kEnv},
    {M::kEnvAttack, ControlKind::ValueBox, CaptionLook::Left, "Atk", 2, 119, 0, kEnv},
    {M::kEnvDecay, ControlKind::ValueBox, CaptionLook::Left, "Dcy", 2, 191, 0, kEnv},
    {M::kEnvSustain, ControlKind::ValueBox, CaptionLook::Left, "Sus", 2, 264, 0, kEnv},
    {M::kEnvRelease, ControlKind::ValueBox, CaptionLook::Left, "Rel", 2, 335, 0, kEnv},
    // The composer's; its second column stands 3 pixels right of 174, where "Chance%" at its
    // left would run onto it.
    {M::kComposeEnabled, ControlKind::ChoiceBox, CaptionLook::Centred, "Enabled", 4, 76, 0, kCompose},
    {M::kComposeChance, ControlKind::ValueBox, CaptionLook::Centred, "Chance%", 20, 76, 0, kCompose},
    {M::kComposeOffChance, ControlKind::ValueBox, CaptionLook::Centred, "Off%", 36, 76, 0, kCompose},
    {M::kComposeTieChance, ControlKind::ValueBox, CaptionLook::Centred, "Tie%", 52, 76, 0, kCompose},
    {M::kComposeAlter, ControlKind::ValueBox, CaptionLook::Centred, "Alter", 68, 76, 0, kCompose},
    {M::kComposeChord, ControlKind::ChoiceBox, CaptionLook::Centred, "Chord", 4, 177, 0, kCompose},
    {M::kComposeChordChance, ControlKind::ValueBox, CaptionLook::Centred, "Chord%", 20, 177, 0, kCompose},
    {M::kComposeLenMin, ControlKind::ValueBox, CaptionLook::Centred, "Min", 36, 177, 0, kCompose},
    {M::kComposeLenMax, ControlKind::ValueBox, CaptionLook::Centred, "Max", 52, 177, 0, kCompose},
    {M::kComposeLvlMin, ControlKind::ValueBox, CaptionLook::Centred, "LvlMin", 4, 270, 0, kCompose},
    {M::kComposeLvlMax, ControlKind::ValueBox, CaptionLook::Centred, "LvlMax", 20, 270, 0, kCompose},
    {M::kComposePchMin, ControlKind::ValueBox, CaptionLook::Centred, "PchMin", 36, 270, 0, kCompose},
    {M::kComposePchMax, ControlKind::ValueBox, CaptionLook::Centred, "PchMax", 52, 270, 0, kCompose},
    {M::kComposeBendMin, ControlKind::ValueBox, CaptionLook::Centred, "BendMin", 68, 270, 0, kCompose},
    {M::kComposeBendMax, ControlKind::ValueBox, CaptionLook::Centred, "BendMax", 84, 270, 0, kCompose},
    {M::kComposeLevel, ControlKind::Switch, CaptionLook::Centred, "Level", 20, 2, 0, kCompose},
    {M::kComposePitch, ControlKind::Switch, CaptionLook::Centred, "Pitch", 38, 2, 0, kCompose},
    {M::kComposeLenScale, ControlKind::Switch, CaptionLook::Centred, "LenScale", 56, 2, 0, kCompose},
    {M::kComposeGlideScale, ControlKind::Switch, CaptionLook::Centred, "GlideScale", 74, 2, 0, kCompose},
    {M::kComposePitchbend, ControlKind::Switch, CaptionLook::Centred, "Pitchbend", 92, 2, 0, kCompose},
    {M::kComposeStepMod1, ControlKind::Switch, CaptionLook::Centred, "StepMod1", 110, 2, 0, kCompose},
    {M::kComposeStepMod2, ControlKind::Switch, CaptionLook::Centred, "StepMod2", 128, 2, 0, kCompose},
    {M::kComposeStepMod3, ControlKind::Switch, CaptionLook::Centred, "StepMod3", 146, 2, 0, kCompose},
};
constexpr mcard::GridRow kGrid[] = {{M::kLevelRow, 231, nullptr}, {M::kPitchRow, 247, "Pitch"},
                                    {M::kLengthRow, 263, "Len%"}, {M::kGlideRow, 279, "Glide%"},
                                    {M::kBendRow, 295, "Bend"},   {M::kMod1Row, 311, "SM1"},
                                    {M::kMod2Row, 327, "SM2"},    {M::kMod3Row, 343, "SM3"}};
constexpr int16_t kGridSecondBank = 141;
constexpr mcard::ComposerMenuItem kFuncItems[] = {
    {"Compose All", 23},       {"Compose Pitch", 25},      {"Compose Levels", 24},     {"Compose Pitchbend", 26},
    {"Compose Step Mod1", 27}, {"Compose Step Mod 2", 28}, {"Compose Step Mod 3", 29}, {"Whats Compose?", 30},
    {"Transpose Up", 6},       {"Transpose Down", 7},      {"Transpose Up 12", 8},     {"Transpose Down 12", 9},
};
constexpr mcard::ComposerMenuItem kResetItems[] = {
    {"All steps", 12}, {"Level", 13},      {"Pitch", 14},      {"Len Scale", 15},  {"Glide Scale", 16},
    {"Pitchbend", 22}, {"Step Mod 1", 17}, {"Step Mod 2", 18}, {"Step Mod 3", 19},
};
// The card's own controls end at left 372 and top 187 of its main panel: the composer's panels
// go right of them, "Arp" under the right column and "Strum" under the others, above the grid.
constexpr int16_t kComposeLeft = 400, kComposeWidth = 385;
constexpr int16_t kArpLeft = 250, kArpTop = 140, kArpWidth = 120, kArpHeight = 56;
constexpr int16_t kStrumTop = 186, kStrumWidth = 380, kStrumHeight = 32;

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
bool IsComposeFlag(int32_t Index)
{
    return (Index >= M::kComposeLevel && Index <= M::kComposeStepMod3) || Index == M::kComposeEnabled;
}

} // namespace

TMidiMod::TMidiMod() : TStepCardRows(kIdentity, kTables), Composer(*this, kComposer) {}

bool TMidiMod::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kShared, kRows, kIndependent);
    const int32_t panels[] = {MainPanel, ComposePanel, EnvPanel, ArpPanel, StrumPanel};
    PlaceControls(kControls, panels);
    // "Glide%" needs 9 pixels more than the 33 left of the grid, which already ends at the
    // editor's edge: the grid starts at 42 with its boxes 46 apart, side by side.
    PlaceStepGrid(kGrid, kRowSteps, MainPanel, kGridSecondBank, 42, 46);
    return true;
}

void TMidiMod::CreatePanels()
{
    TStepCardRows::CreatePanels();
    MainPanel = AddCardPanel("MIDI Mod");
    ComposePanel = AddCardPanel("Compose");
    EnvPanel = AddCardPanel("Env");
    // Strum before Arp: where they meet, Arp's controls are drawn over Strum's surface.
    StrumPanel = AddCardPanel("Strum");
    ArpPanel = AddCardPanel("Arp");
}

void TMidiMod::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    if (MainPanel < 0) return;
    PlaceMainPanel(MainPanel, -1);
    PlaceComposerPanels(MainPanel, ComposePanel, EnvPanel, kComposeLeft, kComposeWidth);
    const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
    SetPanelBounds(ArpPanel, int16_t(main->AbsLeft + kArpLeft), int16_t(main->AbsTop + kArpTop), kArpWidth, kArpHeight);
    SetPanelBounds(StrumPanel, int16_t(main->AbsLeft), int16_t(main->AbsTop + kStrumTop), kStrumWidth, kStrumHeight);
}

void TMidiMod::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    FinishComposerEditor(ComposePanel, Composer, {kFuncItems, kResetItems}, "MIDI Mod");
}

void TMidiMod::ApplyParameter(int32_t Index)
{
    const float v = GetParameter(Index);
    switch (Index) {
    case cards::kVolumeParameter:
        if (SendVolumeFlag) SendVolume();
        return;
    case cards::kPanParameter:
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
