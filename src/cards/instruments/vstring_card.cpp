/*
 * Plays a string as a table of samples per voice that is filtered point by point while it sounds.
 * NoteOn picks a voice record and marks it for excitation. Process then lets UpdateStringVoice set
 * the pitch and fill the table from the exciter oscillator, renders the envelope, and has RunVoice
 * smooth the table while two positions read it in opposite directions. The voices meet in MixL and
 * MixR, which go through the FX rack and the output stage. ParameterChanged writes the settings
 * used by all of this under the plugin lock.
 */
#include "cards/instruments/vstring_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "cards/instruments/fixed_voices.h"
#include "cards/instruments/instruments_family.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace inst::vstring {

// Defined in this file, where the envelope and oscillator headers supply the complete types that
// destroying the owned objects needs.
TStringVoice::TStringVoice() = default;
TStringVoice::~TStringVoice() = default;

// Brings a position into 0 up to but not including Length. With Length 100, 250 becomes 50 and -30
// becomes 70.
float WrapPosition(float Position, int32_t Length)
{
    const float len = float(Length);
    if (Position >= 0.0f && Position < len) return Position;
    // NaN fails both comparisons above and ends here, as do infinities and an empty string. All
    // give 0.
    if (!std::isfinite(Position) || Length < 1) return 0.0f;
    float p = std::fmod(Position, len);
    if (p < 0.0f) p += len;
    // fmod of a tiny negative can round up to the length itself.
    return p < len ? p : 0.0f;
}

namespace {

constexpr int32_t kHelpTopic = 1218;
constexpr int16_t kEditorHeight = 380;
constexpr int32_t kPagesGroup = 10;

// The indexes run from 10 to 40 without a gap. ParameterChanged uses kEnvCurve as its upper limit,
// so it has to stay last, and a new entry in the middle would shift the stored values after it.
enum Param : int32_t {
    kGain = 10,
    kTune,
    kFine,
    kFirstNoteEnv,
    kVoices,
    kGlide,
    kBendRange,
    kStringLength,
    kProbability,
    kAttack,
    kDecay,
    kSustain,
    kRelease,
    kExciteWave,
    kExciteFrq,
    kExcitePhase,
    kPosition,
    kPosWndAmp,
    kUsePos,
    kFeedback,
    kRevShift,
    kForShift,
    kForAmt,
    kRevAmt,
    kForPan,
    kRevPan,
    kDetune,
    kSustainOn,
    kClip,
    kFltAmt,
    kEnvCurve,
};

// Used as an index into the panels array of DeclareParameters, so both must keep the same order.
enum class PanelId : uint8_t { Main, Env1, Excite, String };

struct RowColumns {
    bool Real; // timecents or the real gain and curve rows: Min, Max are then the integer range
    float RealMin, RealMax;
    uint8_t Flag;
    bool Switch;
    const char* Label;
    PanelId Panel;
    int16_t Top, Left;
};
// The two parts are separate bases, which is why the rows below have an inner pair of braces for
// each.
struct Row : cards::ParamRow, RowColumns {};

// On the usual timecent scale, with 0 at one second and 1200 to a doubling, this spans about half
// a millisecond to 1024 seconds.
constexpr float kTcMin = -13160.0f, kTcMax = 12000.0f;
const char* const kPanHint = "Set pan position between left speaker and right speaker.";

// clang-format off
const Row kRows[] = {
    {{.Index = kGain, .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master Gain"}, {.Real = true, .RealMin = 0, .RealMax = 1502, .Flag = 3, .Switch = false, .Label = "Gain", .Panel = PanelId::Main, .Top = 36, .Left = 8}},
    {{.Index = kTune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Master Tune"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Tune", .Panel = PanelId::Main, .Top = 36, .Left = 51}},
    {{.Index = kFine, .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Fine", .Panel = PanelId::Main, .Top = 36, .Left = 94}},
    // "Mode" and "1stEnv" sit eight pixels right of 68 and 178, so that the "Mode" caption clears
    // the panel's title at the program's fonts.
    {{.Index = kFirstNoteEnv, .Name = "Use first note envelopes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = true, .Label = "1stEnv", .Panel = PanelId::Env1, .Top = 4, .Left = 186}},
    {{.Index = kVoices, .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 12, .Default = 3, .Randomizable = 0, .Hint = "Number of Voices"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Voices", .Panel = PanelId::Main, .Top = 36, .Left = 137}},
    {{.Index = kGlide, .Name = "Glide", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 800, .Default = 0, .Randomizable = 0, .Hint = "Glide time in milliseconds"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Glide", .Panel = PanelId::Main, .Top = 36, .Left = 180}},
    {{.Index = kBendRange, .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "BendX", .Panel = PanelId::Main, .Top = 36, .Left = 223}},
    {{.Index = kStringLength, .Name = "String Length", .Kind = ParamKind::Number, .Min = 4, .Max = 1500, .Default = 256, .Randomizable = 0, .Hint = "Changes tone of string"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Len", .Panel = PanelId::String, .Top = 38, .Left = 51}},
    {{.Index = kProbability, .Name = "Probability", .Kind = ParamKind::Number, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 1, .Hint = "Probability that sample gets filtered"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "F1", .Panel = PanelId::String, .Top = 38, .Left = 8}},
    {{.Index = kAttack, .Name = "Env Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -13160, .Randomizable = 0, .Hint = "Envelope attack time"}, {.Real = true, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1, .Switch = false, .Label = "Atk", .Panel = PanelId::Env1, .Top = 36, .Left = 8}},
    {{.Index = kDecay, .Name = "Env Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -2359, .Randomizable = 0, .Hint = "Envelope decay time"}, {.Real = true, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1, .Switch = false, .Label = "Dcy", .Panel = PanelId::Env1, .Top = 36, .Left = 51}},
    {{.Index = kSustain, .Name = "Env Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 112, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Sus", .Panel = PanelId::Env1, .Top = 36, .Left = 94}},
    {{.Index = kRelease, .Name = "Env Release", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -1159, .Randomizable = 0, .Hint = "Envelope release time"}, {.Real = true, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1, .Switch = false, .Label = "Rel", .Panel = PanelId::Env1, .Top = 36, .Left = 137}},
    {{.Index = kExciteWave, .Name = "ExciteWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 28, .Randomizable = 0, .Hint = "Waveform type for string exciter"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = true, .Label = "Wave", .Panel = PanelId::Excite, .Top = 4, .Left = 88}},
    {{.Index = kExciteFrq, .Name = "ExciteFrq", .Kind = ParamKind::NoteFrequency, .Min = -33, .Max = 128, .Default = 12, .Randomizable = 0, .Hint = "Frequency exciter is set to before excitation"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Frq", .Panel = PanelId::Excite, .Top = 36, .Left = 8}},
    {{.Index = kExcitePhase, .Name = "ExcitePhase", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 100, .Default = 12, .Randomizable = 0, .Hint = "Start phase of the excitation"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Phs", .Panel = PanelId::Excite, .Top = 36, .Left = 51}},
    {{.Index = kPosition, .Name = "Position", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 150, .Randomizable = 0, .Hint = "Position where string gets excited"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Pos", .Panel = PanelId::String, .Top = 38, .Left = 94}},
    {{.Index = kPosWndAmp, .Name = "PosWndAmp", .Kind = ParamKind::HalfRangePercent, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Force that string gets excited with . Like how hard you hit the string with a plectrum"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Wnd", .Panel = PanelId::String, .Top = 38, .Left = 137}},
    // Four pixels right of 198, so that its caption clears the "Sustain" switch at the program's fonts.
    {{.Index = kUsePos, .Name = "UsePos", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Applies the position envelope to the excitation impulse"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = true, .Label = "UsePos", .Panel = PanelId::String, .Top = 4, .Left = 202}},
    {{.Index = kFeedback, .Name = "Feedback", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Feedback of string back into string"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Fbk", .Panel = PanelId::String, .Top = 38, .Left = 180}},
    {{.Index = kRevShift, .Name = "RevShift", .Kind = ParamKind::Number, .Min = -128, .Max = 127, .Default = 0, .Randomizable = 1, .Hint = "Shift initial phase of reverse wave by \"n\" samples"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "-Shft", .Panel = PanelId::String, .Top = 38, .Left = 352}},
    {{.Index = kForShift, .Name = "ForShift", .Kind = ParamKind::Number, .Min = -128, .Max = 127, .Default = 0, .Randomizable = 1, .Hint = "Shift initial phase of forward moving wave by \"n\" samples"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "+Shft", .Panel = PanelId::String, .Top = 38, .Left = 395}},
    {{.Index = kForAmt, .Name = "ForAmt", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Amount of forward wave"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "+Amt", .Panel = PanelId::String, .Top = 38, .Left = 481}},
    {{.Index = kRevAmt, .Name = "RevAmt", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Amount of reverse wave"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "-Amt", .Panel = PanelId::String, .Top = 38, .Left = 438}},
    {{.Index = kForPan, .Name = "ForPan", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 1, .Hint = kPanHint}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "+Pan", .Panel = PanelId::String, .Top = 38, .Left = 567}},
    {{.Index = kRevPan, .Name = "RevPan", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 1, .Hint = kPanHint}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "-Pan", .Panel = PanelId::String, .Top = 38, .Left = 524}},
    {{.Index = kDetune, .Name = "Detune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Detune amount of second wave in string ."}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Detune", .Panel = PanelId::String, .Top = 38, .Left = 309}},
    {{.Index = kSustainOn, .Name = "Sustain", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "If this is off , then the string will not sustain"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = true, .Label = "Sustain", .Panel = PanelId::String, .Top = 4, .Left = 98}},
    {{.Index = kClip, .Name = "Clip", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 1000, .Default = 999, .Randomizable = 0, .Hint = "Distortion threshold . (Clamped to twice clipping value)"}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Clip", .Panel = PanelId::String, .Top = 38, .Left = 223}},
    {{.Index = kFltAmt, .Name = "FltAmt", .Kind = ParamKind::Hundredths, .Min = -500, .Max = 500, .Default = 50, .Randomizable = 0, .Hint = "String filter feedback ."}, {.Real = false, .RealMin = 0, .RealMax = 0, .Flag = 0, .Switch = false, .Label = "Flt", .Panel = PanelId::String, .Top = 38, .Left = 266}},
    {{.Index = kEnvCurve, .Name = "Env1DB", .Kind = ParamKind::CurveType, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, {.Real = true, .RealMin = 0, .RealMax = 255, .Flag = 2, .Switch = true, .Label = "Mode", .Panel = PanelId::Env1, .Top = 4, .Left = 76}},
};
// clang-format on

} // namespace

TVStringSynth::TVStringSynth()
{
    Polarity = 1;
    cards::SetIdentity(*this, {"VStringSynth", "String instrument using a basic digital waveguide.", "StRg", kHelpTopic,
                               kParameterCount});
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    EditorHeight = kEditorHeight;
    // The order matters: SetVoicesInfo and AllVoicesOff both use the envelopes made here, and
    // AllVoicesOff also writes through LastRecord.
    CreateVoiceObjects();
    SetVoicesInfo();
    // Holds until the Voices parameter is applied.
    Polyphony = 5;
    AllVoicesOff();
}

TVStringSynth::~TVStringSynth()
{
    // The lock keeps other holders of it from using the voices while their objects go away.
    cards::PluginLock lock(*this);
    FreeVoiceObjects();
}

void TVStringSynth::CreateVoiceObjects()
{
    for (TStringVoice& v : VoiceRecords) {
        v.Age = 0;
        v.State = kVoiceIsFree;
        v.Envelope = std::make_unique<TDSPADSR>();
        // A buffered envelope writes a whole block to OutputBlock, which Process shapes and
        // RunVoice reads frame by frame.
        v.Envelope->SetBuffered(true);
        v.Exciter = std::make_unique<TDSPOscillator>();
        v.Exciter->SetAmplitude(1.0f);
        // -1 means not updated since the note began; Process then runs UpdateStringVoice before
        // the first frame.
        v.UpdateCounter = -1;
    }
    // NoteOn reads the previous pitch through LastRecord without a test, so it must point to a
    // record from the start. kNoPitch says there is nothing to glide from.
    LastRecord = &VoiceRecords[0];
    LastRecord->LastPitch = kNoPitch;
}

// The records stay, but without their envelope and exciter, so no voice method may run after this.
void TVStringSynth::FreeVoiceObjects()
{
    for (TStringVoice& v : VoiceRecords) {
        v.Envelope.reset();
        v.Exciter.reset();
    }
}

void TVStringSynth::SetVoicesInfo()
{
    for (TStringVoice& v : VoiceRecords) {
        // Reaches the silent records too, so a voice already has the right rate when a note takes
        // it.
        v.Envelope->SetInfo(*Info);
        v.Exciter->SetInfo(*Info);
    }
}

void TVStringSynth::SetInfo(TDSPRateInfo& Record)
{
    // The base takes the rate first, because the voices are then set from Info.
    Base::SetInfo(Record);
    SetVoicesInfo();
    // Lengths and glide are kept in samples of the rate.
    if (Initialized)
        for (int32_t i : {int32_t(kGlide), int32_t(kStringLength)})
            ParameterChanged(i);
}

void TVStringSynth::Initialize()
{
    Base::Initialize();
    // Carries the stored values into the fields; until then they hold their initial values.
    ApplyEveryParameter(*this);
}

void TVStringSynth::UpgradeProgram(int32_t Program, int32_t Version)
{
    Base::UpgradeProgram(Program, Version);
    // The FX rack's optional roles came with version 12.
    if (Version < 12)
        for (int32_t r = synth::kFirstOptionalRole; r < synth::kRoleCount; ++r)
            ResetParameterInProgram(Program, kFirstFXParam + r);
}

void TVStringSynth::PrepareEditor()
{
    // Runs once. The roles have their own flag, so they are not written again if they have been
    // placed already.
    if (EditorPrepared) return;
    EditorPrepared = true;
    if (!FXRolesPlaced) {
        // The FX roles lie in one unbroken run, so role r is parameter kFirstFXParam + r. The map
        // is built from these places and has to come after them.
        for (int32_t r = 0; r < synth::kRoleCount; ++r)
            RoleParam[size_t(r)] = int16_t(kFirstFXParam + r);
        FXRolesPlaced = true;
    }
    BuildFXParamMap();
}

void TVStringSynth::DeclareParameters()
{
    Base::DeclareParameters();
    // Set before the early return, so a card that finds the parameter infos already declared still
    // knows its voice count parameter.
    VoicesParameter = kVoices;
    if (!ParamInfos || ParamInfos->Declared) return;
    const int32_t panels[] = {MainPanel, Env1Panel, ExcitePanel, StringPanel};
    for (const Row& r : kRows) {
        TParamInfo& p = ParamInfo(r.Index);
        // Real rows carry two ranges, the integer one and the real one; the others need just the
        // columns of ParamRow.
        if (r.Real)
            InitParamInfoReal(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.RealMin, r.RealMax, 1.0f,
                              r.Flag, r.Hint);
        else
            cards::DeclareRow(p, r);
        using cards::CaptionLook;
        using cards::ControlKind;
        // Switches become choice boxes with the caption at their left, other rows become knobs.
        SetParamControl(p, int32_t(r.Switch ? ControlKind::ChoiceBox : ControlKind::Knob), panels[size_t(r.Panel)],
                        r.Left, r.Top, 1, r.Label, r.Switch ? int32_t(CaptionLook::Left) : 0);
    }
}

void TVStringSynth::CreatePanels()
{
    Base::CreatePanels();
    // Without an editor no panels are made, and the layout methods below stop at their test of
    // ContainerPanel.
    if (!HasEditor() || !Body) return;
    // The container is the parent of the four titled panels. AddPanel returns indexes, which
    // DeclareParameters hands to the controls.
    ContainerPanel = AddPanel(new TSPThemeGUIPanel(Body.get(), ""));
    TSPThemeGUIPanel* container = Panels[size_t(ContainerPanel)];
    MainPanel = AddPanel(new TSPThemeGUIPanel(container, "Main"));
    Env1Panel = AddPanel(new TSPThemeGUIPanel(container, "Env1"));
    ExcitePanel = AddPanel(new TSPThemeGUIPanel(container, "Excite"));
    StringPanel = AddPanel(new TSPThemeGUIPanel(container, "String"));
}

void TVStringSynth::LayoutPanels()
{
    Base::LayoutPanels();
    // Panels that were never created can't be placed.
    if (ContainerPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    const int16_t left = int16_t(title->AbsLeft), width = int16_t(title->Width);
    const int16_t top = int16_t(title->AbsTop + title->Height + 1);
    // The 172 pixels hold a pixel of margin, the upper row of 80, a gap of one, the string panel
    // of 88 and two pixels below.
    SetPanelBounds(ContainerPanel, left, top, width, 172);
    SetPanelBounds(MainPanel, left, int16_t(top + 1), 280, 80);
    SetPanelBounds(Env1Panel, int16_t(left + 281), int16_t(top + 1), 260, 80);
    // Main takes 280 pixels and Env1 260, each followed by a gap of one, so Excite starts 542
    // pixels from the left and takes the rest.
    const int16_t exciteLeft = int16_t(left + 281 + 261);
    SetPanelBounds(ExcitePanel, exciteLeft, int16_t(top + 1), int16_t(width - exciteLeft), 80);
    SetPanelBounds(StringPanel, left, int16_t(top + 1 + 80 + 1), width, 88);
    // The 20 pixels between the container and the pages leave room for the row of page buttons
    // that UpdatePanels places.
    LayoutFXPages(left, int16_t(top + 172 + 20), width, 150);
}

void TVStringSynth::UpdatePanels()
{
    Base::UpdatePanels();
    // Needs both the panels and the page buttons.
    if (ContainerPanel < 0 || !FXNoteBookButtons[0]) return;
    const TSPThemeGUIPanel* container = Panels[size_t(ContainerPanel)];
    const int32_t left = container->AbsLeft, top = container->AbsTop + container->Height + 2;
    // The position in this list is the page number, and it must match the order of the buttons:
    // button k opens pages[k].
    const int32_t pages[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                             DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        // Buttons stand 64 pixels apart, so the eighth starts 448 pixels from the left.
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kPagesGroup, left + 64 * k, top, k);
        SetPanelPage(pages[k], kPagesGroup, int16_t(k), 0);
    }
    // The reverb page stands for all eight when the frame is measured. The frame runs from just
    // above the buttons to two pixels past that page.
    const TSPThemeGUIPanel* reverb = Panels[size_t(ReverbPanel)];
    Body->SetGroupFrame(kPagesGroup, left - 2, top - 2, reverb->AbsLeft + reverb->Width + 2,
                        reverb->AbsTop + reverb->Height + 2);
    CreatePresetButtons();
}

void TVStringSynth::SetVoiceCount(int32_t Count)
{
    // Both take what LimitVoices returns, which need not be the count asked for.
    Polyphony = PoolSize = LimitVoices<TStringVoice>(VoiceRecords, Count, SoundingCount);
}

void TVStringSynth::ParameterChanged(int32_t Index)
{
    Base::ParameterChanged(Index);
    // The FX parameters and the general ones are left to the base and return before the lock is
    // taken.
    if (Index < cards::kFirstOwnParameter || Index > kEnvCurve) return;
    // Both forms are kept: the real value serves gain and envelope times, the integer the other
    // rows.
    const float value = GetParameter(Index);
    const int32_t iv = GetParameterInt(Index);
    const float v = float(iv);
    cards::PluginLock lock(*this);
    switch (Index) {
    case kGain:
        MasterGain = LevelToLin(value * 0.001f);
        break;
    case kTune:
    case kFine:
        // Both parameters are read again, so a change of either gives the full sum: Tune 2 and
        // Fine -50 make 1.5 semitones.
        BaseTune = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
        TuningChanged();
        break;
    case kFirstNoteEnv:
        FirstNoteEnvelopeOn = iv > 0;
        break;
    case kVoices:
        SetVoiceCount(GetVoiceCount());
        break;
    case kGlide:
        // Milliseconds to samples: at 48 samples per millisecond a glide of 100 is 4800. SetInfo
        // repeats this when the rate changes.
        GlideSamples = iv * Info->SamplesPerMs;
        break;
    case kBendRange:
        // The range is kept among the channel values, and ApplyPitchBend then works out the
        // current bend anew.
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
        break;
    // The setting counts samples at 44100 Hz, so 256 becomes 512 at 88200 Hz and the string keeps
    // its duration. The lower limit of 1 keeps it from being empty.
    case kStringLength:
        // The table bounds the string at any rate.
        StringLength = std::clamp(double(iv) * double(Info->SampleRate) / 44100.0, 1.0, double(kTableSize));
        break;
    case kProbability:
        Probability = double(iv) * 0.001;
        break;
    case kAttack:
    case kDecay:
    case kRelease:
        // The envelopes of all records are set, also the idle ones, so that each note finds them
        // ready. The value is in timecents and the envelopes take milliseconds.
        for (TStringVoice& s : VoiceRecords) {
            const float ms = TimecentsToMs(value);
            if (Index == kAttack) s.Envelope->SetAttack(ms);
            if (Index == kDecay) s.Envelope->SetDecay(ms);
            if (Index == kRelease) s.Envelope->SetRelease(ms);
        }
        break;
    case kSustain:
        for (TStringVoice& s : VoiceRecords)
            s.Envelope->SetSustain(v / 127.0f);
        break;
    case kExciteWave:
        for (TStringVoice& s : VoiceRecords)
            if (s.Exciter->WaveformIndex != int16_t(iv)) s.Exciter->SetWaveform(v);
        break;
    case kExciteFrq:
        // The exciter runs at ten times the frequency of the chosen note.
        for (TStringVoice& s : VoiceRecords)
            s.Exciter->SetFrequency(FastNoteToHz(v) * 10.0f);
        break;
    case kExcitePhase:
        ExcitePhase = v * 0.01f;
        break;
    case kPosition:
        Position = v * 0.001f;
        break;
    case kPosWndAmp:
        // 500 gives a factor of 5 and 1000 gives 10, so the window can also amplify.
        PosWindowAmp = v * 0.01f;
        break;
    case kUsePos:
        UsePosition = iv > 0;
        break;
    case kFeedback:
        // Scaled down twice: the full setting of 1000 gives 0.001. RunVoice multiplies it by
        // Polarity, which can be 255, so the share then reaches 0.255.
        Feedback = v * 0.001f * 0.001f;
        break;
    case kRevShift:
        // Counted in table steps; Excite multiplies it by the voice's step size.
        ReverseShift = int16_t(iv);
        break;
    case kForShift:
        ForwardShift = int16_t(iv);
        break;
    case kForAmt:
        ForwardAmount = v * 0.001f;
        break;
    case kRevAmt:
        ReverseAmount = v * 0.001f;
        break;
    case kForPan:
        // The pan is the right channel's share and its complement the left's. The middle setting
        // 64 gives about 0.504 and 0.496.
        ForwardPan = v / 127.0f;
        ForwardPanC = 1.0f - ForwardPan;
        break;
    case kRevPan:
        ReversePan = v / 127.0f;
        ReversePanC = 1.0f - ReversePan;
        break;
    case kDetune:
        // Cents to semitones, as SetSteps adds it to a pitch.
        Detune = v * 0.01f;
        break;
    case kSustainOn:
        SustainOn = iv == 1;
        break;
    case kClip:
        // The default of 999 gives a threshold of 9.99.
        ClipLevel = v * 0.01f;
        break;
    case kFltAmt:
        // 50 gives 0.5, the plain average of two neighbouring points. Negative settings push a
        // point away from its neighbour.
        FilterAmount = v * 0.01f;
        break;
    case kEnvCurve:
        SetEnv1Curve(int16_t(iv));
        break;
    default:
        break;
    }
}

// Takes a voice record for the note. With first-note envelopes on and a key already held, the new
// voice carries on the string of an earlier one; otherwise the envelope restarts and the string is
// struck anew.
void TVStringSynth::NoteOn(const TCardMidiEvent& Event)
{
    if (Polyphony <= 0) return;
    const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
    const float velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
    const FixedVoiceChoice choice = ChooseFixedVoice<TStringVoice>(VoiceRecords, Polyphony);
    // No usable record: the note is dropped.
    if (choice.Voice < 0) return;
    TStringVoice& v = VoiceRecords[size_t(choice.Voice)];
    v.Velocity = velocity;
    if (FirstNoteEnvelopeOn && choice.AnyHeld) {
        TStringVoice* ref = LegatoReference<TStringVoice>(VoiceRecords, Polyphony, LastRecord);
        // A stolen voice keeps its own string. Otherwise the string, its length and its reading
        // places come from the reference voice, so the sound goes on without a new attack.
        if (!choice.Stolen && ref && ref != &v) {
            v.ForwardPos = ref->ForwardPos;
            v.ReversePos = ref->ReversePos;
            v.Table = ref->Table;
            v.Length = ref->Length;
            v.ReadStep = ref->ReadStep;
            v.ReadPos = ref->ReadPos;
            v.ForwardStep = ref->ForwardStep;
            v.ReverseStep = ref->ReverseStep;
        }
        if (!choice.Stolen) ContinueEnvelope(*v.Envelope, ref ? ref->Envelope.get() : nullptr, velocity, choice.Reused);
        // Excite would overwrite the string just taken over.
        v.ExcitePending = 0;
    } else {
        v.Envelope->Restart(velocity);
        // The table is filled later, in UpdateStringVoice, where the pitch is known.
        v.ExcitePending = 1;
    }
    v.State = kVoiceSounding;
    // The glide starts from the last note's key. This has to be read before LastRecord moves on to
    // this voice.
    v.StartPitch = LastRecord->LastPitch;
    v.Key = key;
    v.UpdateCounter = -1;
    v.Delay.Start(MidiEventOffset, Frames());
    // After silence there is no last pitch, so the note starts on its own key and doesn't glide.
    if (v.StartPitch == kNoPitch) v.StartPitch = LastRecord->LastPitch = float(key);
    v.Age = 0;
    LastRecord = &v;
    // A voice taken back while it sounded is counted already.
    if (!choice.Reused && !choice.Stolen) ++SoundingCount;
}

// Releases one voice per event. If a key sounds twice, two note-offs are needed, since the first
// match ends the search and a released voice no longer matches.
void TVStringSynth::NoteOff(const TCardMidiEvent& Event)
{
    for (int32_t i = 0; i < Polyphony; ++i) {
        TStringVoice& v = VoiceRecords[size_t(i)];
        if (v.State != kVoiceSounding || v.Key != Event.Number) continue;
        // The envelope counts frames from the voice's own start: an event at frame 40 with a start
        // delay of 10 ends the note at 30.
        v.Envelope->ResetAt(std::max(EventRenderFrame() - v.Delay.Frames(), 0));
        v.State = kVoiceReleased;
        return;
    }
}

void TVStringSynth::AllVoicesOff()
{
    // Covers all records, including those beyond the current polyphony.
    for (TStringVoice& v : VoiceRecords) {
        v.State = kVoiceIsFree;
        v.Age = 0;
        v.Envelope->Kill();
        v.Key = 48;
        v.StartPitch = v.LastPitch = 48.0f;
    }
    // Must follow the loop, which has just set 48 there; otherwise the next note would glide from
    // key 48.
    LastRecord->LastPitch = kNoPitch;
    SoundingCount = 0;
}

void TVStringSynth::ReceiveMidi(const TCardMidiEvent& Event)
{
    // Has to look at the event before the base applies it, while the bend in force can still be
    // read.
    Bend.See(*this, Event);
    Base::ReceiveMidi(Event);
}

// Sets how far the two readers move per frame. The reverse one gets the detune, so the two waves
// can beat against each other. The steps come from StringLength, while a voice's Length stays as
// Excite rounded it.
void TVStringSynth::SetSteps(TStringVoice& V, float Pitch)
{
    const float len = float(StringLength);
    V.ForwardStep = PitchRatio(Info->SampleRate, Pitch, len);
    V.ReverseStep = PitchRatio(Info->SampleRate, Pitch + Detune, len);
}

// Strikes the string: fixes its length, sets the three positions and fills the table with one run
// of the exciter.
void TVStringSynth::Excite(TStringVoice& V, float Pitch)
{
    V.ExcitePending = 0;
    // Comes first because the wraps below need it. The limits keep the string within the table and
    // at least one sample long.
    V.Length = std::clamp(RoundF(float(StringLength)), 1, kTableSize);
    V.ReadStep = 1.0f;
    // The start positions are multiples of the steps, so the steps must be known by now.
    SetSteps(V, Pitch);
    const float base = UsePosition ? Position : 0.0f;
    V.ForwardPos = WrapPosition((base + float(ForwardShift)) * V.ForwardStep, V.Length);
    // A shift of -10 with a step of 2 gives -20, which in a string of 256 wraps to 236.
    V.ReversePos = WrapPosition((base + float(ReverseShift)) * V.ReverseStep, V.Length);
    // With Position 0.15 and a length of 256 the filter starts at 38.4. Position 1 lands on the
    // end and wraps to 0.
    V.ReadPos = WrapPosition(float(V.Length) * Position, V.Length);
    TDSPOscillator& x = *V.Exciter;
    x.SetStartPhase(ExcitePhase);
    // Begins each strike at the same phase, so equal settings fill the table alike.
    x.ResetPhase();
    const float p = float(V.Length) * Position;
    for (int32_t j = 0; j < V.Length; ++j) {
        x.Process();
        float s = x.OutputValue;
        if (UsePosition) {
            const float jf = float(j);
            // A triangle with its peak at the striking point. For a length of 256 struck at 128,
            // points 64 and 192 both get 0.5. At p = 0 the first branch isn't taken, and at p =
            // Length the second isn't, so neither division is by zero.
            const float w = jf < p ? jf / p : 1.0f - (jf - p) / (float(V.Length) - p);
            s *= w * PosWindowAmp;
        }
        V.Table[size_t(j)] = s;
    }
}

// Sets the pitch for the coming millisecond and strikes the string if that is still due.
void TVStringSynth::UpdateStringVoice(TStringVoice& V)
{
    // The first call after NoteOn leaves the age at 0.
    if (V.UpdateCounter != -1) V.Age += Info->SamplesPerMs;
    const float key = float(V.Key);
    // A straight line from the old key to the new: from 48 to 60 over 4800 samples, an age of 1200
    // gives 51. A glide of 0 fails the test, so nothing is divided by it.
    float pitch = GlideSamples > V.Age ? V.StartPitch + float(V.Age) / float(GlideSamples) * (key - V.StartPitch) : key;
    // Kept without the bend, because Process adds the new bend to it when one arrives inside the
    // block.
    V.UnbentPitch = pitch + TotalTune;
    // A bend later in the block sounds from its frame.
    pitch = V.UnbentPitch + (Bend.At(V.Delay.Frames()) > 0 ? Bend.Before : PitchBendSemitones);
    // The target key, not the point the glide has reached: a following note glides from there.
    V.LastPitch = key;
    if (V.ExcitePending) Excite(V, pitch);
    SetSteps(V, pitch);
    V.UpdateCounter = 0;
}

namespace {

// Linear interpolation of the string at a position inside 0 .. Length - 1.
inline float ReadTable(const TStringVoice& V, float Pos)
{
    const int32_t i0 = FastFloor(Pos);
    // The point after the last is the first, as the string is a ring. With Length 4, position 3.25
    // gives three quarters of point 3 and one quarter of point 0.
    const int32_t i1 = i0 + 1 >= V.Length ? 0 : i0 + 1;
    const float a = V.Table[size_t(i0)];
    return a + (V.Table[size_t(i1)] - a) * (Pos - float(i0));
}

} // namespace

// Renders frames From to To of one voice and adds them to the mix. c is the last filtered value;
// the caller owns it, so it carries on across a split block and from one voice to the next.
void TVStringSynth::RunVoice(TStringVoice& v, float* mixL, float* mixR, int32_t From, int32_t To, float& c)
{
    const TDSPADSR& env = *v.Envelope;
    // The small addition puts the full setting above 1, so that no random draw up to 1 misses. It
    // also leaves a setting of 0 with a slight chance.
    const float probability = float(Probability + 0.0001);
    const float len = float(v.Length);
    const int32_t last = v.Length - 1;
    for (int32_t k = From; k < To; ++k) {
        const float a = env.OutputBlock[k] * float(MasterGain);
        // A frame that misses leaves its point unfiltered, so lower settings let the string ring
        // longer and brighter.
        if (Random.NextFloat() < probability) {
            ++FilterSteps;
            const int32_t i = FastFloor(v.ReadPos);
            // The neighbour of point 0 is the last one, closing the ring for the filter as well.
            const int32_t nb = i - 1 < 0 ? last : i - 1;
            // With an amount of 0.5, a point of 1 next to a 0 becomes 0.5. Repeated passes wear
            // the high frequencies away.
            const float y = v.Table[size_t(i)] + (v.Table[size_t(nb)] - v.Table[size_t(i)]) * FilterAmount;
            c = y + std::fabs(c) * Feedback * float(Polarity);
            // A value past the threshold jumps to twice the threshold with its sign kept: at 0.5,
            // a value of 0.6 becomes 1. This is what distorts.
            if (std::fabs(c) > ClipLevel) c = (c > 0.0f ? 1.0f : -1.0f) * ClipLevel * 2.0f;
            // Written back before the reads below, so a change can be heard in the same frame and
            // is filtered again on the next pass.
            v.Table[size_t(i)] = c;
        }
        v.ForwardPos += v.ForwardStep;
        v.ReversePos -= v.ReverseStep;
        // Handles the usual case cheaply, so WrapPosition mostly returns at its first test.
        if (v.ForwardPos >= len) v.ForwardPos -= len;
        if (v.ReversePos < 0.0f) v.ReversePos += len;
        // Steps of a string length or more, or far shifts, need the full wrap.
        v.ForwardPos = WrapPosition(v.ForwardPos, v.Length);
        v.ReversePos = WrapPosition(v.ReversePos, v.Length);
        const float f = ReadTable(v, v.ForwardPos) * ForwardAmount;
        const float r = ReadTable(v, v.ReversePos) * ReverseAmount;
        v.ReadPos += v.ReadStep;
        if (v.ReadPos >= len) {
            // With sustain on, each pass starts exactly at 0; with it off the fraction is kept, so
            // 256.4 in a string of 256 goes on at 0.4.
            v.ReadPos = SustainOn ? 0.0f : WrapPosition(v.ReadPos - len, v.Length);
            // Stored sounds rely on the byte's wrap: 1, 255, 1, ...
            Polarity = uint8_t(-Polarity);
        }
        // Adds to the mix, so the caller clears it before the first voice.
        mixL[k] += a * (r * ReversePanC + f * ForwardPanC);
        mixR[k] += a * (r * ReversePan + f * ForwardPan);
    }
}

// Tells Process that a voice which has ended still has frames waiting in its start delay, which
// SoundingCount no longer shows.
bool TVStringSynth::AnyDelayedTail() const
{
    return std::any_of(VoiceRecords.begin(), VoiceRecords.end(),
                       [](const TStringVoice& v) { return v.State == kVoiceIsFree && v.Delay.Frames() > 0; });
}

void TVStringSynth::Process()
{
    OutputSounding = false;
    VoicesAtTheirFrame = true;
    const int32_t n = Frames();
    float* out = OutputBlock(0);
    std::fill(out, out + 2 * n, 0.0f);
    float* mixL = MixL.Data();
    float* mixR = MixR.Data();
    bool any = false;
    // Clears the mix just before the first voice adds to it; later calls return at once.
    const auto begin = [&] {
        if (any) return;
        std::fill_n(mixL, n, 0.0f);
        std::fill_n(mixR, n, 0.0f);
        OutputSounding = true;
        any = true;
    };
    if (SoundingCount > 0 || AnyDelayedTail()) {
        const int32_t perMs = Info->SamplesPerMs;
        // Starts from 0 in each block and is shared by its voices.
        float c = 0.0f;
        // A voice that started inside a block renders its own blocks apart and reaches the mix
        // through its delay.
        std::array<float, dsp::StartDelay::kMaxFrames> ownL, ownR;
        std::array<float, 2 * dsp::StartDelay::kMaxFrames> own;
        for (int32_t vi = 0; vi < Polyphony; ++vi) {
            TStringVoice& v = VoiceRecords[size_t(vi)];
            // The scratch arrays hold kMaxFrames, so a longer block is mixed without the delay.
            const bool delayed = v.Delay.Frames() > 0 && n <= dsp::StartDelay::kMaxFrames;
            if (v.State == kVoiceIsFree) {
                // The end of a voice that started inside a block is still on its way.
                if (!delayed) continue;
                begin();
                std::fill_n(own.begin(), 2 * n, 0.0f);
                v.Delay.Drain(own.data());
                for (int32_t k = 0; k < n; ++k) {
                    mixL[k] += own[size_t(2 * k)];
                    mixR[k] += own[size_t(2 * k + 1)];
                }
                continue;
            }
            begin();
            // A new note needs its string and pitch before anything is read from the table.
            if (v.UpdateCounter == -1) UpdateStringVoice(v);
            TDSPADSR& env = *v.Envelope;
            // The whole envelope block is made first, since RunVoice may be called twice on parts
            // of it.
            env.ProcessInPlace(env.OutputBlock);
            if (Env1CurveTable) ApplyCurveTable(env.OutputBlock, Env1CurveTable, perMs);
            // The counter grows by one millisecond per block, so a voice that goes on is updated
            // once in each block after its first. The first update has set it to 0, so it isn't
            // repeated here.
            if (v.UpdateCounter >= perMs) UpdateStringVoice(v);
            v.UpdateCounter += perMs;
            float* l = mixL;
            float* r = mixR;
            if (delayed) {
                std::fill_n(ownL.begin(), n, 0.0f);
                std::fill_n(ownR.begin(), n, 0.0f);
                l = ownL.data();
                r = ownR.data();
            }
            // The frame of a pitch bend, counted from the voice's own start; 0 means the whole
            // block has one pitch.
            const int32_t bend = std::min(Bend.At(v.Delay.Frames()), n);
            if (bend > 0) {
                RunVoice(v, l, r, 0, bend, c);
                // UpdateStringVoice set the steps with the bend from before the event; from here
                // on the new bend counts.
                SetSteps(v, v.UnbentPitch + PitchBendSemitones);
            }
            RunVoice(v, l, r, bend, n, c);
            if (delayed) {
                // The delay works on interleaved pairs, so the two channels are joined before it
                // and split again after.
                for (int32_t k = 0; k < n; ++k) {
                    own[size_t(2 * k)] = ownL[size_t(k)];
                    own[size_t(2 * k + 1)] = ownR[size_t(k)];
                }
                v.Delay.Apply(own.data(), n);
                for (int32_t k = 0; k < n; ++k) {
                    mixL[k] += own[size_t(2 * k)];
                    mixR[k] += own[size_t(2 * k + 1)];
                }
            }
            // Tested after the block is mixed, so its last frames are heard. What the delay still
            // holds is drained by the branch for free voices in the next block.
            if (env.Finished) {
                v.State = kVoiceIsFree;
                --SoundingCount;
            }
        }
    }
    // Reset once all voices have used it, or the next block would split at a stale frame.
    Bend.Frame = 0;
    // With no voice the mix still holds the last block, so it is cleared before the rack, which
    // runs on so that its effects can fade out.
    if (!any) {
        std::fill_n(mixL, n, 0.0f);
        std::fill_n(mixR, n, 0.0f);
    }
    ProcessFXRack();
    ProcessOutputStage();
}

} // namespace inst::vstring

namespace inst {

TDSPPLuginX** VStringSynthRizudUdivMain() { return (new vstring::TVStringSynth)->GetHandle(); }

} // namespace inst
