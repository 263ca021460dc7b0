/*
 * Builds a sampler instrument that plays on a single MIDI channel, with an editor page for its own
 * parameters above the pages of an effects rack. Parameter changes and controllers end up in
 * fields and in ChannelParams, an array the voices' players read through a pointer. Changes of
 * bank, patch or source mode are noted as pending and take effect at the head of a block, or at
 * once when the card is processing. A block applies what is pending, clears the mix, adds the
 * voices, and then runs the effects and the output stage. Code that touches the selection from
 * outside a block takes the plugin lock, while new voices are requested without it.
 */
#include "sampler/mirage_base.h"

#include <algorithm>
#include <cmath>

#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "plugins/control_rows.h"
#include "plugins/menu_items.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "sampler/instrument_player.h"
#include "sampler/sample_player.h"
#include "synthengine/fx_roles.h"

// The number of RenderDirect calls in progress over all instances, which is why it is static and
// atomic.
std::atomic<int32_t> TMirageBase::DirectRenders{0};

namespace {

// The MIDI status byte 0xC0, compared with the event kind in ReceiveMidi.
constexpr int16_t kProgramChange = 192;
constexpr int32_t kHelpContext = 1273;
constexpr int32_t kEditorWidth = 774, kEditorHeight = 368;
// The Sampler panel fills the width under the title; the FX page buttons and the pages follow.
constexpr int32_t kSamplerPanelHeight = 162;
// Sampler panel, gap, button row and page take 162 + 2 + 18 + 150 = 332 of the editor's 368
// pixels, so making one higher takes room from the title above or needs a higher editor.
constexpr int32_t kFXButtonRowGap = 2, kFXButtonHeight = 18, kFXPageHeight = 150;
// Button k stands at 5 + 64 * k and opens page 5 + k: the eighth is at 453 and opens page 12.
constexpr int32_t kFXButtonLeft = 5, kFXButtonStep = 64, kFXPagesGroup = 10, kFXFirstPage = 5;
constexpr int32_t kCmdTop = 120, kCmdLeft = 500;
// The tag by which CmdMenuClick recognises its menu item.
constexpr int32_t kResetModulatorOffsets = 1;
// Value boxes stand in columns 16 pixels apart: their captions go to their left, centred on
// the box, where the columns leave room, instead of above onto the box before.
constexpr int32_t kCaptionLeftMiddle = 2 | 32;
using Kind = cards::ControlKind;
// The last role itself, not a count: the loop in PrepareEditor includes it, so RoleParam needs at
// least 315 entries.
constexpr int32_t kLastFXRole = 314;
constexpr int32_t kChannelCount = 16;
// Level and Bipolar parameters are kept in thousandths; this brings 1000 to 1.0.
constexpr float kMilli = 0.001f;

// One of the card's own parameters. A whole-number range other than the value range is
// given by wholeMin..wholeMax (both 0: the value range itself).
struct OwnParam {
    cards::ParamRow param;
    // In DeclareParameters these go to DeclareRangedRow beside the row's own Min and Max. Voices,
    // for example, has values 1..36 but a whole-number range of 1..12.
    int32_t wholeMin, wholeMax;
    const char* label;
    cards::ControlKind control;
    // Position on the Sampler panel. The order here is top, then left, while SetParamControl takes
    // left first.
    int16_t top, left;
};

// The card's own parameters by name.
enum class Param : int32_t {
    // The numbers are positions in ParamInfos->Items, so two names must not share one: the later
    // row of kOwnParams would be declared over the earlier.
    Bank = 10,
    Instrument = 11,
    Voices = 12,
    PitchbendRange = 13,
    Use1stEnv = 14,
    GlideTime = 15,
    Tune = 16,
    Fine = 17,
    Gain = 18,
    InterpQuality = 19,
    // The numbering jumps from 19 to 335 here, so the card's own parameters form two separate runs
    // and can't be walked as one range.
    PercussionBanks = 335,
    FilterTypeOverride = 336,
    KeyToVolume = 337,
    KeyToSpeed = 338,
    VelToSpeed = 339,
    Attack = 340,
    Decay = 341,
    Sustain = 342,
    Release = 343,
    ModEAttack = 344,
    ModEDecay = 345,
    ModESustain = 346,
    ModERelease = 347,
    Cutoff = 348,
    Q = 349,
    FltEnv = 350,
    ModAmt = 351,
    ModFrq = 352,
    ModHold = 353,
    ModModDepth = 354,
    ModModPitch = 355,
    ModModPan = 356,
    ModModVol = 357,
    ModModCutoff = 358,
    Sample = 359,
    KeyAdd = 360,
};
// Turns a name into its table index at compile time, which lets kOwnParams be constexpr.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr OwnParam kOwnParams[] = {
    {.param = {.Index = P(Param::Bank), .Name = "Bank", .Kind = ParamKind::SampleBank, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Bank number"}, .wholeMin = 0, .wholeMax = 0, .label = "Bank", .control = Kind::ChoiceBox, .top = 6, .left = 96},
    {.param = {.Index = P(Param::Instrument), .Name = "Instrument", .Kind = ParamKind::SamplePatch, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Instrument in selected bank"}, .wholeMin = 0, .wholeMax = 0, .label = "Patch", .control = Kind::ChoiceBox, .top = 6, .left = 202},
    {.param = {.Index = P(Param::Voices), .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 36, .Default = 4, .Randomizable = 0, .Hint = "Maximum Number of Voices"}, .wholeMin = 1, .wholeMax = 12, .label = "Voices", .control = Kind::ChoiceBox, .top = 6, .left = 414},
    {.param = {.Index = P(Param::PitchbendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, .wholeMin = 0, .wholeMax = 0, .label = "Bend", .control = Kind::ChoiceBox, .top = 6, .left = 530},
    {.param = {.Index = P(Param::Use1stEnv), .Name = "Use 1st Env", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "If this is on , then a new note on will take the envelope parameters of the longest note on , otherwise the default envelope for the note will be used . Nice for glide ."}, .wholeMin = 0, .wholeMax = 0, .label = "Legato", .control = Kind::ChoiceBox, .top = 23, .left = 530},
    {.param = {.Index = P(Param::GlideTime), .Name = "Glide Time", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Pitch glide in milliseconds from start of note ."}, .wholeMin = 0, .wholeMax = 800, .label = "Glide", .control = Kind::Knob, .top = 42, .left = 158},
    {.param = {.Index = P(Param::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."}, .wholeMin = 0, .wholeMax = 0, .label = "Tune", .control = Kind::Knob, .top = 42, .left = 58},
    {.param = {.Index = P(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, .wholeMin = 0, .wholeMax = 0, .label = "Fine", .control = Kind::Knob, .top = 42, .left = 108},
    {.param = {.Index = P(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Master Gain"}, .wholeMin = 0, .wholeMax = 1000, .label = "Gain", .control = Kind::Knob, .top = 42, .left = 8},
    {.param = {.Index = P(Param::InterpQuality), .Name = "Interp Quality", .Kind = ParamKind::Interpolation, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = "Sets the interpolation method used when reading samples"}, .wholeMin = 0, .wholeMax = 0, .label = "Interp", .control = Kind::ChoiceBox, .top = 40, .left = 530},
    {.param = {.Index = P(Param::PercussionBanks), .Name = "Percussion Banks", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Perc", .control = Kind::ChoiceBox, .top = 6, .left = 308},
    {.param = {.Index = P(Param::FilterTypeOverride), .Name = "FilterTypeOverride", .Kind = ParamKind::Number, .Min = 0, .Max = 255, .Default = 0, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Filter?", .control = Kind::ChoiceBox, .top = 57, .left = 530},
    {.param = {.Index = P(Param::KeyToVolume), .Name = "KeyToVolume", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 20, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Key->Vol", .control = Kind::Knob, .top = 42, .left = 208},
    {.param = {.Index = P(Param::KeyToSpeed), .Name = "KeyToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Key->Spd", .control = Kind::Knob, .top = 42, .left = 258},
    {.param = {.Index = P(Param::VelToSpeed), .Name = "VelToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Vel->Spd", .control = Kind::Knob, .top = 42, .left = 308},
    {.param = {.Index = P(Param::Attack), .Name = "Attack", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "VolEnv Attack Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "Atk", .control = Kind::ValueBox, .top = 96, .left = 32},
    {.param = {.Index = P(Param::Decay), .Name = "Decay", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "VolEnv Decay Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "Dcy", .control = Kind::ValueBox, .top = 112, .left = 32},
    {.param = {.Index = P(Param::Sustain), .Name = "Sustain", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "VolEnv Sustain Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "Sus", .control = Kind::ValueBox, .top = 128, .left = 32},
    {.param = {.Index = P(Param::Release), .Name = "Release", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "VolEnv Release Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "Rls", .control = Kind::ValueBox, .top = 144, .left = 32},
    {.param = {.Index = P(Param::ModEAttack), .Name = "ModEAttack", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "ModEnv Attack Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "MAtk", .control = Kind::ValueBox, .top = 96, .left = 132},
    {.param = {.Index = P(Param::ModEDecay), .Name = "ModEDecay", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "ModEnv Decay Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "MDcy", .control = Kind::ValueBox, .top = 112, .left = 132},
    {.param = {.Index = P(Param::ModESustain), .Name = "ModESustain", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "ModEnv Sustain Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "MSus", .control = Kind::ValueBox, .top = 128, .left = 132},
    {.param = {.Index = P(Param::ModERelease), .Name = "ModERelease", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "ModEnv Release Scale"}, .wholeMin = 0, .wholeMax = 0, .label = "MRls", .control = Kind::ValueBox, .top = 144, .left = 132},
    {.param = {.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "Cutoff Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "Frq", .control = Kind::ValueBox, .top = 96, .left = 232},
    {.param = {.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Q Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "Q", .control = Kind::ValueBox, .top = 112, .left = 232},
    {.param = {.Index = P(Param::FltEnv), .Name = "FltEnv", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "ModEnv->Filter Cutoff Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "FltEnv", .control = Kind::ValueBox, .top = 128, .left = 232},
    // The last two columns stand 7 and 10 pixels right of 332 and 442, so that their captions
    // ("ModDepth", "ModCutoff*") have their room left of the boxes; the last still ends left of "Cmd".
    {.param = {.Index = P(Param::ModAmt), .Name = "ModAmt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Mod LFO Amt Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "Mod+", .control = Kind::ValueBox, .top = 96, .left = 339},
    {.param = {.Index = P(Param::ModFrq), .Name = "ModFrq", .Kind = ParamKind::Level, .Min = 0, .Max = 1667, .Default = 1000, .Randomizable = 0, .Hint = "Mod LFO Frq Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "ModFrq+", .control = Kind::ValueBox, .top = 112, .left = 339},
    {.param = {.Index = P(Param::ModHold), .Name = "ModHold", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "Mod LFO Hold Adjust"}, .wholeMin = 0, .wholeMax = 0, .label = "ModHold", .control = Kind::ValueBox, .top = 128, .left = 339},
    {.param = {.Index = P(Param::ModModDepth), .Name = "ModModDepth", .Kind = ParamKind::Level, .Min = 0, .Max = 1667, .Default = 1000, .Randomizable = 0, .Hint = "Depth of modulation wheel and modamt"}, .wholeMin = 0, .wholeMax = 0, .label = "ModDepth", .control = Kind::ValueBox, .top = 144, .left = 339},
    // The default is the level of gain 0.5 on the 60 dB scale.
    {.param = {.Index = P(Param::ModModPitch), .Name = "ModModPitch", .Kind = ParamKind::Level, .Min = -1667, .Max = 1667, .Default = 900, .Randomizable = 0, .Hint = "Mod->Pitch"}, .wholeMin = 0, .wholeMax = 0, .label = "ModPitch*", .control = Kind::ValueBox, .top = 96, .left = 452},
    {.param = {.Index = P(Param::ModModPan), .Name = "ModModPan", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Mod->Pan"}, .wholeMin = 0, .wholeMax = 0, .label = "ModPan*", .control = Kind::ValueBox, .top = 144, .left = 452},
    {.param = {.Index = P(Param::ModModVol), .Name = "ModModVol", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Mod->Volume"}, .wholeMin = 0, .wholeMax = 0, .label = "ModVol*", .control = Kind::ValueBox, .top = 112, .left = 452},
    {.param = {.Index = P(Param::ModModCutoff), .Name = "ModModCutoff", .Kind = ParamKind::Level, .Min = -1667, .Max = 1667, .Default = 0, .Randomizable = 0, .Hint = "Mod->Cutoff"}, .wholeMin = 0, .wholeMax = 0, .label = "ModCutoff*", .control = Kind::ValueBox, .top = 128, .left = 452},
    {.param = {.Index = P(Param::Sample), .Name = "Sample+", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Sample Start Offset"}, .wholeMin = 0, .wholeMax = 0, .label = "Sample+", .control = Kind::ValueBox, .top = 144, .left = 232},
    {.param = {.Index = P(Param::KeyAdd), .Name = "KeyAdd", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 0, .Hint = ""}, .wholeMin = 0, .wholeMax = 0, .label = "Key+", .control = Kind::ValueBox, .top = 74, .left = 530},
};
// clang-format on

// The controllers from 70 on whose entries get the card's own names.
constexpr int32_t kFirstNamedController = 70;
// Position k names controller 70 + k, so the order must not change: "Cutoff" at position 4 is
// controller 74 and "ResetSamplePos" at position 9 is 79, in step with the cases of
// UpdateChannelParams.
constexpr const char* kControllerNames[] = {"Variation", "FltEnvAmt", "Release", "Attack",      "Cutoff",
                                            "Decay",     "Sustain",   "Q",       "StartSample", "ResetSamplePos"};

// Turns a level in thousandths into a linear factor. On the 60 dB scale 1000 is 0 dB, a factor of
// 1, and 900 is -6 dB, about 0.5; a default of 1000 therefore leaves what it scales unchanged.
float Gain(float v) { return LevelToLin(v * kMilli); }

} // namespace

// Sets the card's identity and modes, then the parameter count, and fills the effect role table
// last through PrepareEditor. Starting in source mode 2 means that CreateVoice makes instrument
// players until a mode change says otherwise.
TMirageBase::TMirageBase()
{
    // Its phaser's and LFOs' waveforms and envelope curves change in its blocks.
    dsp::PrepareSharedTables();
    EffectName = ProductString = "Sampler1";
    VendorString = "Brenmoor";
    Description = "Similar to a soundcard with SoundFont synth, but just one channel with more effects and options.";
    SetUniqueId('S', 'M', 'P', 'C');
    Version = kDataVersion;
    // The member on the left and the constant on the right differ only in the k prefix; the same
    // holds for the editor size below.
    HelpContext = kHelpContext;
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    EditorWidth = kEditorWidth;
    EditorHeight = kEditorHeight;
    SourceMode = 2;
    ExtraVoices = true;
    KeepsControllerValues = true;
    // Lets ReceiveMidi turn a program change into new bank and instrument parameters; at 0 the
    // event would go on to the base class.
    ProgramChangeSelectsPreset = 1;
    ControllerUpdatesOff = 1;
    SetParameterCount(kParameterCount);
    VoicesParameter = kVoices;
    PrepareEditor();
}

// Creates the card and gives out its handle. No pointer to the object is kept here, so its
// lifetime is managed through that handle.
TDSPPLuginX** smp::Sampler1RizudUdivMain() { return (new TMirageBase)->GetHandle(); }

void TMirageBase::PrepareEditor()
{
    // The table is filled once per object, so further calls return at once and leave RoleParam as
    // it stands.
    if (FXRolesPlaced) return;
    FXRolesPlaced = true;
    // Role r belongs to parameter kFirstFX + r, in one unbroken run.
    for (int32_t r = 0; r <= kLastFXRole; ++r)
        RoleParam[size_t(r)] = int16_t(kFirstFX + r);
    // These two roles have parameters outside that rule. They are set after the loop so that its
    // entries can't replace them, and before BuildFXParamMap so that the map is built from the
    // finished table.
    RoleParam[size_t(synth::kFirstOptionalRole)] = kDistVolTrackAmt;
    RoleParam[size_t(synth::kFirstOptionalRole) + 1] = kDistVolTrackType;
    BuildFXParamMap();
}

void TMirageBase::DeclareParameters()
{
    // Read before the inherited call, which may itself set the flag. Read afterwards, it could
    // make a first declaration look like a repeated one, and the card's own rows would be left
    // out.
    const bool declared = ParamInfos && ParamInfos->Declared;
    Inherited::DeclareParameters();
    // Rows declared earlier are left alone, and without a parameter table there is nothing to
    // fill.
    if (declared || !ParamInfos) return;
    for (const OwnParam& p : kOwnParams) {
        TParamInfo& d = ParamInfos->Items[size_t(p.param.Index)];
        cards::DeclareRangedRow(d, p.param, p.param.Name, 1.0f, p.wholeMin, p.wholeMax);
        const bool box = p.control == Kind::ValueBox || p.control == Kind::ChoiceBox;
        // The control gets the panel number in force at this moment, so CreatePanels must have run
        // for it to land on the Sampler panel; with SamplerPanel at -1 it is assigned to panel 0.
        // Knobs pass 0 for the caption placement, and the two box kinds ask for a caption at their
        // left.
        SetParamControl(d, int32_t(p.control), SamplerPanel >= 0 ? SamplerPanel : 0, p.left, p.top, 0, p.label,
                        box ? kCaptionLeftMiddle : 0);
    }
}

// ---- editor ----

void TMirageBase::CreatePanels()
{
    Inherited::CreatePanels();
    // Both are reset before the early return, so nothing from an earlier set of panels stays in
    // use. An index of -1 tells LayoutPanels and UpdatePanels that there is no Sampler panel, and
    // a null button makes UpdatePanels create one.
    SamplerPanel = -1;
    CmdButton = nullptr;
    if (!HasEditor() || !Body) return;
    auto* panel = new TSPThemeGUIPanel(Body.get(), "Sampler");
    panel->ShowCaption = false;
    // AddPanel's result is an index into Panels; the other methods reach the panel through it and
    // not through the pointer.
    SamplerPanel = AddPanel(panel);
}

void TMirageBase::LayoutPanels()
{
    // The inherited layout goes first because the title's position and size, read below, are the
    // base for everything under it.
    Inherited::LayoutPanels();
    if (SamplerPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    // One pixel is left below the title. With a title at 0 and 30 high, the Sampler panel starts
    // at 31 and the pages start at 31 + 162 + 2 + 18 = 213.
    const int32_t top = title->AbsTop + title->Height + 1;
    SetPanelBounds(SamplerPanel, int16_t(title->AbsLeft), int16_t(top), int16_t(title->Width),
                   int16_t(kSamplerPanelHeight));
    // The button row itself is placed in UpdatePanels, which works out the same gap from the
    // panel's lower edge. A change of the gap or the row height has to suit both places.
    const int32_t pagesTop = top + kSamplerPanelHeight + kFXButtonRowGap + kFXButtonHeight;
    LayoutFXPages(int16_t(title->AbsLeft), int16_t(pagesTop), int16_t(title->Width), int16_t(kFXPageHeight));
}

void TMirageBase::UpdatePanels()
{
    // The base class updates its panels first; the hiding and placing below must follow, or the
    // inherited call could undo them.
    Inherited::UpdatePanels();
    if (SamplerPanel < 0) return;
    HideZRPPanels();
    // A panel that was not created may have a negative index, hence the range check before Panels
    // is read.
    for (int32_t p : {Ui.Container, Seq1Panel, Seq2Panel})
        if (p >= 0 && size_t(p) < Panels.size()) Panels[size_t(p)]->Visible = false;
    const TSPThemeGUIPanel* sampler = Panels[size_t(SamplerPanel)];
    const int32_t rowTop = sampler->AbsTop + sampler->Height + kFXButtonRowGap;
    for (int32_t k = 0; k < 8; ++k)
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kFXPagesGroup, kFXButtonLeft + kFXButtonStep * k, rowTop,
                            kFXFirstPage + k);
    // StyleTable is read at even positions: a selector of 3 takes entry 6.
    Panels[size_t(SamplerPanel)]->StyleIndex = StyleTable[2 * StyleSelectors[2]];
    Panels[size_t(SamplerPanel)]->Changed();
    // Created once for a set of panels, although this method may run many times. The callback
    // fills the menu through FillCmdMenu and captures this, so the button must not outlive the
    // card.
    if (!CmdButton)
        CmdButton = AddPopupButton("Cmd", SamplerPanel, kCmdLeft, kCmdTop, 0,
                                   [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillCmdMenu(Items); });
    CreatePresetButtons();
}

void TMirageBase::FillCmdMenu(TMenuItemModel& Items)
{
    TMenuItemModel* item = cards::AddItem(Items, "Reset Modulator Offsets", {}, false, kResetModulatorOffsets);
    // The item carries the tag as well as the callback, because CmdMenuClick acts on the tag.
    item->OnClick = [this](const TMenuItemModel& Item) { CmdMenuClick(Item); };
}

void TMirageBase::CmdMenuClick(const TMenuItemModel& Item)
{
    if (Item.Tag != kResetModulatorOffsets) return;
    {
        // The lock is held just for the parameter changes; its block ends before the card is
        // marked modified and the editor redrawn, so that work doesn't hold up whoever waits for
        // the lock.
        cards::PluginLock lock(*this);
        ResetModulatorOffsets();
    }
    MarkModified();
    if (Body) Body->Invalidate(true);
}

// Makes one voice for the current source. The selection is taken once as a whole, so mode, bank,
// program and interpolation belong together. The channel argument is unused, since the card has
// one channel.
std::unique_ptr<TVORNVoice> TMirageBase::CreateVoice(int16_t)
{
    const VoiceSelection selection = SelectionForVoices();
    std::unique_ptr<TDSPSamplerControl> player;
    if (selection.SourceMode == 1) {
        player = std::make_unique<TDSPSamplerSample>();
    } else {
        auto instrument = std::make_unique<TDSPSamplerInstr>();
        // Set while the pointer still has the instrument type; after the move it is known only as
        // the base type.
        instrument->PresetMode = selection.PresetMode;
        player = std::move(instrument);
    }
    // The player gets the address and not a copy, so later writes by UpdateChannelParams reach it
    // without being sent. The array must therefore live as long as the voice.
    player->ChannelParams = &ChannelParams;
    player->Sampler = selection.Sampler;
    player->PresetByIndex = selection.PresetByIndex;
    player->Interpolation = selection.Interpolation;
    // Called after the sampler, index mode and interpolation are set, so that the player has them
    // when it is told its source.
    player->SetSource(selection.Bank, selection.Program, selection.Percussion, selection.OwnBank);
    player->Reserve(PlayRoom);
    // The player passes to the voice, which owns it from here on.
    return std::make_unique<TSamplerVoice>(std::move(player));
}

// ---- selection ----

TMirageBase::VoiceSelection TMirageBase::CurrentSelection() const
{
    // Adds the interpolation to the base class's selection, so a voice made later starts with the
    // quality that ParameterChanged has given to the existing ones.
    VoiceSelection s = TSCSamplerBase::CurrentSelection();
    s.Interpolation = Interpolation;
    return s;
}

void TMirageBase::ApplyProgramSelection()
{
    if (SelectionLeftToBlock()) return;
    // In index mode the selection was set directly by SetSourceMode, and the parameters must not
    // overwrite it.
    if (!PresetByIndexMode) {
        SelectedBank = RoundF(GetParameter(kBank));
        Percussion = GetParameter(kPercussion) > 0 ? 1 : 0;
        SelectedProgram = RoundF(GetParameter(kInstrument));
    }
    // The flag holds the change until it is applied: at once when processing, otherwise by the
    // next Process, which begins with ApplyPendingSelection.
    SourcePending = 1;
    if (Processing) ApplyPendingSelection();
}

TLV_HOT void TMirageBase::ApplyPendingSelection()
{
    if (SourcePending) {
        // A pending selection is put back after ApplyPolyphony, so whatever that call leaves in
        // these two fields can't replace the newer choice. Without one, the values it leaves
        // stand.
        const int32_t bank = SelectedBank, program = SelectedProgram;
        ApplyPolyphony();
        SelectedBank = bank;
        SelectedProgram = program;
    } else {
        ApplyPolyphony();
    }
    // Comes after the change of voices, so that the source is applied to the voices now in place.
    ApplySource();
}

void TMirageBase::SourceApplied()
{
    // Bank goes before instrument, because the instrument is a patch within the selected bank.
    RefreshParameter(kBank, false);
    RefreshParameter(kInstrument, false);
}

// Switches between instruments and a single sample, with a direct choice of bank and item. It
// works in three steps: silence the card and record the selection under the lock, request voices
// without it, then take it again to mark the source as pending.
void TMirageBase::SetSourceMode(uint8_t mode, int32_t bank, uint8_t auditionPreset, int32_t item)
{
    {
        cards::PluginLock lock(*this);
        // The pedals are released before the voices are turned off, so no sustain state is carried
        // into the new source.
        for (int32_t c = 0; c < kChannelCount; ++c)
            ClearSustain(c);
        AllVoicesOff();
        // Stays off until the second locked part, so a bank or instrument change arriving between
        // the two doesn't start a selection of its own.
        ApplyOnParameterChange = 0;
        // From here on ApplyProgramSelection leaves the bank and program fields alone, and
        // ReceiveMidi hands program changes to the base class.
        PresetByIndexMode = 1;
        PresetMode = auditionPreset;
        SourceMode = mode;
        SelectedBank = bank;
        SelectedProgram = item;
        // The voice count requested below is the present one, so the count alone would show no
        // reason to make the voices again.
        ForceRebuild = true;
        // Must come after the writes above, so that the published selection holds the new mode,
        // bank and item together.
        PublishSelection();
    }
    // The voices are made again for the new mode and selection, aside and without the lock the
    // rack's blocks wait on: a block swaps them in.
    RequestPolyphony(GetVoiceCount(), mode == 2);
    cards::PluginLock lock(*this);
    ApplyOnParameterChange = 1;
    SourcePending = 1;
    if (Processing) ApplyPendingSelection();
}

void TMirageBase::ReceiveMidi(const TCardMidiEvent& Event)
{
    TCardMidiEvent e = Event;
    // Whatever channel the event came on, it is treated as channel 0, the one this card plays.
    e.Channel = 0;
    if (e.Kind == kSourceModeEvent) {
        // Anything but a single sample plays instruments.
        const uint8_t mode = uint8_t(e.Number) == 1 ? 1 : 2;
        // A repeated message with the mode already in use costs nothing: no voices are made again.
        if (SourceMode != mode) {
            SourceMode = mode;
            ForceRebuild = true;
            PublishSelection();
            RequestPolyphony(GetVoiceCount(), SourceMode == 2);
        }
        return;
    }
    if (e.Kind == kProgramChange && !PresetByIndexMode && ProgramChangeSelectsPreset) {
        // Number carries the bank and Value the program. If either is negative the event is
        // dropped here and doesn't reach the base class.
        if (e.Value < 0 || e.Number < 0) return;
        {
            cards::PluginLock lock(*this);
            // Banks above 127 wrap into the parameter's range of 0..127: 130 becomes 2 and 128
            // becomes 0.
            const int32_t bank = e.Number > 127 ? e.Number % 128 : e.Number;
            const int32_t program = e.Value;
            // With instruments the program is applied even when it is the one already chosen; with
            // a single sample an unchanged bank and program are skipped.
            const bool apply =
                SourceMode == 2 || bank != RoundF(GetParameter(kBank)) || program != RoundF(GetParameter(kInstrument));
            if (apply) {
                // Each SetParameter below would otherwise lead to ApplyProgramSelection, the first
                // time with the new bank and the old program. With the flag off, the pair is
                // applied once, by the call at the end.
                ApplyOnParameterChange = 0;
                SetParameter(kBank, float(bank));
                SetParameter(kInstrument, float(program));
                SelectedProgram = program;
                ApplyOnParameterChange = 1;
                ApplyProgramSelection();
            }
        }
        // The host is told after the lock is released, so a callback into the card doesn't run
        // inside that locked part. It is told even if nothing was applied, and not about the bank
        // in own-bank mode.
        if (Host) {
            if (!OwnBankMode) Host->HostCallback(this, kHostParameterChanged, float(kBank), 0, 0, nullptr);
            Host->HostCallback(this, kHostParameterChanged, float(kInstrument), 0, 0, nullptr);
        }
        return;
    }
    TSCSamplerBase::ReceiveMidi(e);
}

// ---- parameters ----

void TMirageBase::ParameterChanged(int32_t Index)
{
    // Values take one of three ways from here: into a field, straight into ChannelParams, or into
    // a factor followed by UpdateChannelParams. In the last case the number passed is that of a
    // controller sharing the same result, used to pick the formula; no controller message is
    // involved.
    Inherited::ParameterChanged(Index);
    const float v = GetParameter(Index);
    switch (Index) {
    case kBank:
    case kInstrument:
    case kPercussion:
        // Off while several of these parameters are being set together, so that they are applied
        // as one change.
        if (ApplyOnParameterChange) ApplyProgramSelection();
        break;
    case kVoices:
        // Voices are requested only for a count other than the one last asked for.
        if (GetVoiceCount() != RequestedPolyphony) RequestPolyphony(GetVoiceCount(), ExtraVoices);
        break;
    case kBendRange:
        PitchBendScale = v;
        ApplyPitchBend();
        break;
    case kUseFirstEnv:
        UseFirstEnvelope = v > 0 ? 1 : 0;
        break;
    case kGlideTime:
        // The default of -13160 timecents is about 0.5 ms and comes to 0 whole milliseconds, which
        // means no glide. The reciprocal is then 0 instead of a division by zero, and RenderVoices
        // tests GlideMs before using it.
        GlideMs = TimecentsToMsInt(v);
        GlideRecip = GlideMs > 0 ? 1.0f / float(GlideMs) : 0.0f;
        break;
    case kTune:
    case kFine:
        // Both are read afresh whichever of them changed: a Tune of 2 and a Fine of 50 give 2.5
        // semitones.
        BaseTune = GetParameter(kTune) + GetParameter(kFine) * 0.01f;
        TuningChanged();
        break;
    case kGain:
        OutputGain = Gain(v);
        break;
    case kInterpQuality:
        Interpolation = uint8_t(RoundF(v));
        // Sounding voices change too, not just those made later. A slot may have no voice, hence
        // the pointer test.
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TSamplerVoice* voice = SamplerVoice(i)) voice->Player->SetInterpolation(Interpolation);
        break;
    case kFilterTypeOverride:
        ChannelParams[smp::cp::kFilterTypeOverride] = v;
        break;
    case kKeyToVolume:
        // The default of 20 becomes 0.02. The scaling of existing voices is worked out again after
        // the setting is stored, as for the two speed settings below.
        VoiceSettings.KeyLevelTracking = v * kMilli;
        UpdateVoicesScaling();
        break;
    case kKeyToSpeed:
        VoiceSettings.KeyRateTracking = v * kMilli;
        UpdateVoicesScaling();
        break;
    case kVelToSpeed:
        VoiceSettings.VelocityRateTracking = v * kMilli;
        UpdateVoicesScaling();
        break;
    case kAttack:
        // The factor has to be stored before the call, which multiplies it with controller 73's
        // gain into the channel's attack scale.
        AttackFactor = Gain(v);
        UpdateChannelParams(73);
        break;
    case kDecay:
        DecayFactor = Gain(v);
        UpdateChannelParams(75);
        break;
    case kRelease:
        ReleaseFactor = Gain(v);
        UpdateChannelParams(72);
        break;
    case kSustain:
        SustainAdjust = v * kMilli;
        UpdateChannelParams(76);
        break;
    case kModEAttack:
        // No controller takes part in the modulation envelope's scales, so they are written
        // directly, without UpdateChannelParams.
        ChannelParams[smp::cp::kModAttackScale] = Gain(v);
        break;
    case kModEDecay:
        ChannelParams[smp::cp::kModDecayScale] = Gain(v);
        break;
    case kModERelease:
        ChannelParams[smp::cp::kModReleaseScale] = Gain(v);
        break;
    case kModESustain:
        ChannelParams[smp::cp::kModSustainOffset] = v * kMilli;
        break;
    case kCutoff:
        CutoffFactor = Gain(v);
        UpdateChannelParams(74);
        break;
    case kQ:
        QAdjust = v * kMilli;
        // 77, 74 and 71 lead to the same group of cases, so Q, Cutoff and FltEnv each cause all
        // three filter values to be worked out again.
        UpdateChannelParams(77);
        break;
    case kFltEnv:
        FilterEnvAdjust = v * kMilli;
        UpdateChannelParams(71);
        break;
    case kModAmt:
        ModAmount = v * kMilli;
        UpdateChannelParams(1);
        break;
    case kModFrq:
        ChannelParams[smp::cp::kLfoRateScale] = Gain(v);
        UpdateChannelParams(1);
        break;
    case kModHold:
        ChannelParams[smp::cp::kLfoDelayScale] = Gain(v);
        UpdateChannelParams(1);
        break;
    case kModModDepth:
        // Scales all four modulation depths, whereas the amounts below each belong to one of them.
        ModDepth = Gain(v);
        UpdateChannelParams(1);
        break;
    case kModModPitch:
        PitchAmount = Gain(v);
        UpdateChannelParams(1);
        break;
    case kModModCutoff:
        CutoffAmount = Gain(v);
        UpdateChannelParams(1);
        break;
    case kModModPan:
        PanAmount = v * kMilli;
        UpdateChannelParams(1);
        break;
    case kModModVol:
        VolumeAmount = v * kMilli;
        UpdateChannelParams(1);
        break;
    case kSamplePlus:
        StartAdjust = v * kMilli;
        UpdateChannelParams(78);
        break;
    case kKeyAdd:
        Transpose = int16_t(RoundF(v));
        break;
    default:
        break;
    }
}

void TMirageBase::ResetModulatorOffsets()
{
    // Walks a range that includes both ends, so a parameter numbered between these two is reset
    // along with them. DefaultValue is on the normalized scale, hence the normalized setter. The
    // caller holds the plugin lock.
    for (int32_t i = kAttack; i <= kModModCutoff; ++i)
        SetParameterNormalized(i, ParamInfo(i).DefaultValue);
}

void TMirageBase::UpgradeProgram(int32_t Program, int32_t Version)
{
    // Brings a stored program up to the present layout step by step. The tests are independent:
    // data of version 5 goes through both, version 9 through the second alone.
    Inherited::UpgradeProgram(Program, Version);
    if (!ValidProgram(Program)) return;
    auto& values = Programs[size_t(Program)].Values;
    const auto reset = [&](int32_t i, float normalized) {
        // A stored program may have fewer values than the card has parameters; an index past its
        // end is skipped.
        if (size_t(i) < values.size()) values[size_t(i)] = normalized;
    };
    // Stored values are normalized, so 0.0 is the lower end of the range, here interpolation 0.
    if (Version < 7) reset(kInterpQuality, 0.0f);
    if (Version < 12) {
        reset(kDistVolTrackAmt, ParamInfo(kDistVolTrackAmt).DefaultValue);
        reset(kDistVolTrackType, ParamInfo(kDistVolTrackType).DefaultValue);
    }
}

// ---- controllers ----

void TMirageBase::DefaultControllerMap()
{
    // The base class sets up the map first; this renames entries it finds there and skips a
    // controller that has none.
    Inherited::DefaultControllerMap();
    if (!CtrlMap) return;
    for (int32_t k = 0; k < int32_t(std::size(kControllerNames)); ++k)
        if (TCCMapping* entry = CtrlMap->GetController(cards::kKindCC, kFirstNamedController + k))
            entry->Label = kControllerNames[k];
}

// 72-75: a gain that is 1 until the controller arrives.
float TMirageBase::ControllerGain(int32_t controller) const
{
    // As 1 is neutral in a product, the card's own parameter acts alone until then. The index is
    // not checked, so it must lie within arrived_.
    return arrived_[size_t(controller)] ? ControllerState.Converted[controller] : 1.0f;
}

// 70, 71, 76, 77: a value -1..1 that is 0 until the controller arrives.
float TMirageBase::ControllerOffset(int32_t controller) const
{
    // As 0 is neutral in a sum, an absent controller leaves the parameter's own offset as it is.
    return arrived_[size_t(controller)] ? ControllerState.Converted[controller] : 0.0f;
}

void TMirageBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    // Taken before anything changes, because the frames ahead of the event in this block still
    // need the old values. A change at frame 64 is kept as 64 with this snapshot; one at frame 0
    // needs none, since the whole block uses the new values.
    const TDSPSamplerControl::ChannelWords before = smp::ChannelWordsOf(ChannelParams, nullptr);
    Inherited::ControllerChanged(Channel, Controller);
    // Set before UpdateChannelParams, or the first message of a controller would still count as
    // not arrived and have no effect.
    if (Controller >= 0 && Controller < int32_t(arrived_.size())) arrived_[size_t(Controller)] = true;
    UpdateChannelParams(Controller);
    // What the wheel sets inside the block: the voices take it from its frame, the frames before
    // it at what they had. One past the room acts from the last one kept.
    if (EventRenderFrame() > 0 && KeptChannelCount < int32_t(KeptChannels.size()) &&
        smp::ChannelWordsOf(ChannelParams, nullptr) != before)
        KeptChannels[size_t(KeptChannelCount++)] = {EventRenderFrame(), before};
}

void TMirageBase::UpdateChannelParams(int32_t n)
{
    namespace cp = smp::cp;
    const auto& raw = ControllerState.Raw;
    auto& c = ChannelParams;
    // Each result is worked out in full from the stored parameters and controllers, never by
    // adding to the old result, so repeated calls and calls in another order give the same values.
    switch (n) {
    case 1:
    case 2:
    case 33:
    case 34:
    case 92:
    case 128: {
        // Index 128 lies past the MIDI controllers 0..127 and carries the channel pressure.
        const float w = ChannelValues[cards::kModWheel], br = ChannelValues[cards::kBreath];
        const float pressure = raw[128];
        // ModAmount adds to the wheel, so modulation can be present with the wheel at rest. The
        // pitch also takes pressure and breath: with depth 1, pitch amount 0.5, wheel 0.5 and the
        // rest 0 it comes to 0.25.
        c[cp::kPanLfoMod] = PanAmount * ModDepth * (w + ModAmount);
        c[cp::kCutoffLfoMod] = ModDepth * CutoffAmount * (w + ModAmount);
        c[cp::kPitchLfoMod] = ModDepth * PitchAmount * (ModAmount + w + pressure + br);
        // Controller 92 is added outside the product, so it works on the volume even when ModDepth
        // or VolumeAmount is 0.
        c[cp::kVolumeLfoMod] = ModDepth * VolumeAmount * (w + ModAmount) + raw[92];
        break;
    }
    case 70:
    case 71:
    case 74:
    case 77:
        // A FltEnv of 500 gives 0.5 * 120 = 60, and controller 71 at 0.5 would add another 60.
        // Controller 70 acts twice: at 0.5 it adds 15 here and 0.5 to the Q below.
        c[cp::kCutoffEnvMod] = FilterEnvAdjust * 120.0f + ControllerOffset(70) * 30.0f + ControllerOffset(71) * 120.0f;
        c[cp::kQOffset] = ControllerOffset(70) + QAdjust + ControllerOffset(77);
        c[cp::kCutoffScale] = ControllerGain(74) * CutoffFactor;
        break;
    case 72:
        c[cp::kReleaseScale] = ControllerGain(72) * ReleaseFactor;
        break;
    case 73:
        c[cp::kAttackScale] = ControllerGain(73) * AttackFactor;
        break;
    case 75:
        c[cp::kDecayScale] = ControllerGain(75) * DecayFactor;
        break;
    case 76:
        // Sustain is an offset, so controller and parameter are added, not multiplied as for
        // attack, decay and release.
        c[cp::kSustainOffset] = ControllerOffset(76) + SustainAdjust;
        break;
    case 78:
        // The sum is held to 1: a parameter of 0.8 and a controller at 0.5 give 1.0 instead of
        // 1.3.
        c[cp::kStartOffset] = std::min(StartAdjust + raw[78], 1.0f);
        break;
    case 79:
        // Acts on the voices directly and leaves ChannelParams as it is, so this case alone gives
        // ControllerChanged no difference to keep.
        SetStartPositionAll(raw[79]);
        break;
    default:
        break;
    }
}

// ---- rendering ----

TLV_HOT void TMirageBase::RenderVoices()
{
    // Adds the voices to buffers that Process has just cleared. It must run before the kept
    // controller values are dropped, as it uses them to place changes within the block.
    float* l = MixL.Data();
    float* r = MixR.Data();
    const int32_t frames = Frames();
    const TSamplerMixTarget target = VoiceMix.Target(l, r, OutputGain, frames);
    // Gives FetchAhead the players of voices in use; an empty slot or a free voice gives null.
    const auto playerAt = [this](int32_t j) -> TDSPSamplerControl* {
        TSamplerVoice* v = SamplerVoice(j);
        return v && v->State != kVoiceFree ? v->Player.get() : nullptr;
    };
    // These tails are added apart from the voice loop and count as sound, so the block isn't
    // reported as silent while they last.
    if (HandedOnTails.Frames > 0) {
        HandedOnTails.AddInto(l, r, frames);
        OutputSounding = true;
    }
    // Controllers inside the block: each voice bends from their frames on.
    const int32_t kept = KeptControllerCount();
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i) {
        TSamplerVoice* v = SamplerVoice(i);
        if (!v) continue;
        if (v->State == kVoiceFree) {
            // The end of a voice that started inside a block is still on its way.
            if (v->Delay.Frames() == 0) continue;
            TDSPSamplerControl::DrainInto(v->Delay, l, r, frames);
            OutputSounding = true;
            continue;
        }
        OutputSounding = true;
        // Looks ahead from voice i to players the loop will reach later, through playerAt.
        TSamplerVoiceMix::FetchAhead(i, int32_t(Voices.size()), playerAt);
        TDSPSamplerControl& p = *v->Player;
        // Velocity is set per voice; the card's overall gain is already part of the shared target.
        p.Gain = v->VelocityLevel;
        // A note started inside a block sounds from its frame: the voice's frames are that many later.
        const int32_t delay = v->Delay.Frames();
        if (SourceMode == 2) {
            // The pitch moves in a straight line from the old key to the new. From 60 to 64 over
            // 100 ms, after 25 ms: 60 + 25 * 0.01 * 4 = 61. Once the time is up, or without glide,
            // it is the key itself.
            const float k = float(v->SoundingKey), s = v->GlideFromKey;
            const float t = float(p.Elapsed);
            const float pitch = GlideMs <= 0 || t >= float(GlideMs) ? k : s + t * GlideRecip * (k - s);
            // Records the key being glided to, not the pitch reached so far.
            v->GlidePitch = k;
            // A function and not a value, because the bend may differ at each kept frame and has
            // to be read again there.
            const auto bent = [&] { return pitch + TotalTune + PitchBendSemitones; };
            // Puts the controllers back to their state at the voice's first frame, so the pitch
            // set next is right for its start; BendAtKeptFrames then takes care of the later
            // changes.
            if (kept > 0) PutControllerValuesAt(delay);
            p.SetPitch(bent());
            BendAtKeptFrames(p, delay, bent);
            for (int32_t k = 0; k < KeptChannelCount; ++k)
                if (KeptChannels[size_t(k)].Frame > delay)
                    p.SetChannelUntil(KeptChannels[size_t(k)].Frame - delay, KeptChannels[size_t(k)].Before);
        } else {
            // A single sample follows the key alone, without glide, tuning or bend.
            p.SetPitch(float(v->SoundingKey));
        }
        // A single sample ends where its note-off falls in the block: only what lies before it is mixed.
        const bool cut = SourceMode == 1 && p.NotePhase == TNotePhase::Released && !p.ReleaseDone && p.ReleaseFrame > 0;
        // A delayed voice goes through its Delay, which can still hold frames after the block; the
        // free-voice branch above drains them if the voice ends meanwhile.
        if (delay > 0) {
            p.RenderDelayed(target, v->Delay, cut ? p.ReleaseFrame : frames);
        } else if (cut) {
            // A copy, because the other voices share the target and must keep its full length.
            TSamplerMixTarget until = target;
            until.Frames = std::min(until.Frames, p.ReleaseFrame);
            p.RenderInto(until);
        } else {
            p.RenderInto(target);
        }
        // Must follow the rendering, which still needs the Released phase to mix the part before
        // the note-off.
        if (SourceMode == 1 && p.NotePhase == TNotePhase::Released && !p.ReleaseDone)
            p.NotePhase = TNotePhase::Finished;
        if (p.NotePhase == TNotePhase::Finished) {
            v->State = kVoiceFree;
            // The test keeps the count from falling below zero.
            if (SoundingCount > 0) --SoundingCount;
        }
    }
}

void TMirageBase::BuffersChanged()
{
    TSCSamplerBase::BuffersChanged();
    // RenderVoices draws its mix target from this room, which is sized for a whole block.
    VoiceMix.Size(Info->BlockLength); // with the new rate record, never in render
}

// Renders one block in a fixed order. The pending selection comes first so that the voices play
// the new source, and the effects follow the voices because they work on the finished mix.
TLV_HOT void TMirageBase::Process()
{
    ApplyPendingSelection();
    OutputSounding = false;
    std::fill_n(MixL.Data(), Frames(), 0.0f);
    std::fill_n(MixR.Data(), Frames(), 0.0f);
    RenderVoices();
    // The kept values belong to this block's frames; left in place, they would be applied to the
    // next block at the wrong moments.
    KeptChannelCount = 0;
    EndKeptControllerValues();
    ProcessFXRack();
    ProcessOutputStage();
}

// Renders a block if the card is active and not bypassed, and returns whether it made sound.
// Resume and Suspend enclose the work on either path, and ProducedSignal keeps the result.
bool TMirageBase::ProcessBlock()
{
    Resume();
    bool sound = false;
    if (Active && !Bypassed) {
        Process();
        sound = OutputSounding;
        // The card's volume and pan (controllers 7 and 10), as every card's.
        if (sound) ApplyOutputGain();
    }
    KeptChannelCount = 0; // a block not rendered keeps none for the next
    ProducedSignal = sound;
    Suspend();
    return sound;
}

// Renders like ProcessBlock but without testing Active or Bypassed and without ApplyOutputGain, so
// those stay with the caller.
TLV_HOT bool TMirageBase::RenderDirect()
{
    // Counts through its lifetime, so DirectRenders goes down again however the function is left.
    struct Counted {
        Counted() { ++DirectRenders; }
        ~Counted() { --DirectRenders; }
    } counted;
    Resume();
    Process();
    const bool sound = OutputSounding;
    ProducedSignal = sound;
    Suspend();
    return sound;
}

bool TMirageBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The target is looked up first, since it supplies the index that is then checked. Without a
    // valid one the text is a placeholder and the result is still true.
    if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
        Text = "---";
        return true;
    }
    // The filter override shows its type as text, from the converted value; other parameters go to
    // the base class with the original X.
    if (index == kFilterTypeOverride) {
        Text = FilterTypeText(RoundF(value));
        return true;
    }
    return TSCSamplerBase::GetParameterDisplay(KindCode, Number, Text, X);
}
