// The Melodrum card: the sixteen-channel sampler instrument, a General-MIDI-style sound module
// whose every channel has its own page of parameters, plus an output port, a transpose and an
// extra gain; program changes pick a channel's bank and program of the global bank map.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "sampler/instrument_player.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "synthengine/fx_roles.h"
#include "themes/button_controls.h"

using namespace smp;

namespace {

// The MIDI status byte 0xC0, a program change with a zero channel nibble. Events carry their
// channel separately, so the kind is compared as it is.
constexpr int16_t kProgramChange = 192;
// Parameters are whole thousandths: 500 stands for 0.5.
constexpr float kMilli = 0.001f;
// The channel volume a General MIDI player starts at before the file sends one.
constexpr float kGMDefaultVolume = 100.0f / 127.0f;
// The longest name made here, "Chn16 PitchBendRangeFine", is exactly 24 characters, so a longer
// suffix in the tables would be cut.
constexpr size_t kNameLength = 24, kDisplayLength = 20;
// The roles 0 to 314 fill parameters 710 to 1024, right up to the first extra parameter at 1025.
constexpr int32_t kLastFXRole = 314;
// Programs saved below this version get defaults for the card's last two parameters; see
// UpgradeProgram.
constexpr int32_t kVersionWithDistTrack = 12;
// Shared by the page buttons and the pages they show; a page answers to the button with its own
// index.
constexpr int32_t kPageGroup = 11;
// The channels take page indices 0 to 15, so the FX page is 16.
constexpr int32_t kFXPageIndex = kMidiChannels;
constexpr int16_t kPageButtonStep = 59, kPageButtonTop1 = 100, kPageButtonTop2 = 118;
constexpr int16_t kPagesTop = 138, kCmdLeft = 580, kCmdTop = 100;
constexpr int16_t kSubPanelsTop = 96;

// For parameters held as levels on the 60 dB scale, where a step of 100 is 6 dB: 900 gives about
// 0.5 and 1000 gives 1.
float Gain(float v) { return LevelToLin(v * kMilli); }

// The MIDI controllers the card reads, by number; a controller's fine part stands Fine above it.
namespace Cc {
// Unscoped, so the names serve as array indices and can be added to Fine in case labels: Volume +
// Fine is 39.
enum : int32_t {
    Modulation = 1,
    Breath = 2,
    PortaTime = 5,
    Volume = 7,
    Balance = 8,
    Pan = 10,
    Expression = 11,
    Fine = 32,
    Portamento = 65,
    Variation = 70,
    FltEnvAmt = 71,
    Release = 72,
    Attack = 73,
    Cutoff = 74,
    Decay = 75,
    Sustain = 76,
    Q = 77,
    StartSample = 78,
    ResetSamplePos = 79,
    DelayLevel = 88,
    DistLevel = 89,
    XFilterLevel = 90,
    Reverb = 91,
    Tremolo = 92,
    Chorus = 93,
    Phaser = 95,
};
} // namespace Cc

// The panel of a channel page that carries the control. None makes PanelOf answer -1, and the
// parameter is then declared without a control.
enum class Where : uint8_t { Page, ModEnv, ModWheel, None };

// The three parameters of each channel outside its group, by their block.
enum class Extra : int32_t { OutIdx, KeyAdd, GainEx };

template <typename E> constexpr int32_t Off(E Offset) { return cards::IndexOf(Offset); }

// One parameter of a channel page. Param's index is its offset in the group (or its block), its
// name what follows the channel's "Chn" and number.
struct ChannelRow {
    cards::ParamRow Param;
    const char* Label;
    cards::ControlKind Control;
    Where Panel;
    int16_t Top, Left;
};

// clang-format off
constexpr ChannelRow kChannelRows[kChannelParams] = {
    {.Param = {.Index = Off(ChannelOffset::Vol), .Name = " Vol", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 2000, .Default = 500, .Randomizable = 0, .Hint = ""}, .Label = "Volume", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 20},
    {.Param = {.Index = Off(ChannelOffset::Pan), .Name = " Pan", .Kind = ParamKind::Bipolar, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = ""}, .Label = "Pan", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 64},
    // The top row stands right of the page's title ("MIDI Channel 16" at the program's fonts),
    // its boxes spaced for their captions at their left.
    {.Param = {.Index = Off(ChannelOffset::Bank), .Name = " Bank", .Kind = ParamKind::SampleBank, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "MIDI Bank", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 4, .Left = 214},
    {.Param = {.Index = Off(ChannelOffset::IsPerc), .Name = " IsPerc", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Percussion Banks", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 4, .Left = 500},
    {.Param = {.Index = Off(ChannelOffset::Patch), .Name = " Patch", .Kind = ParamKind::SamplePatch, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "MIDI Program", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 4, .Left = 346},
    {.Param = {.Index = Off(ChannelOffset::Crs), .Name = " Crs", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Coarse", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 108},
    {.Param = {.Index = Off(ChannelOffset::Fn), .Name = " Fn", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Fine", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 152},
    {.Param = {.Index = Off(ChannelOffset::VolEnvAtk), .Name = " VolEnvAtk", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "A*", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 214},
    {.Param = {.Index = Off(ChannelOffset::VolEnvDcy), .Name = " VolEnvDcy", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "D*", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 258},
    {.Param = {.Index = Off(ChannelOffset::VolEnvSus), .Name = " VolEnvSus", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "S+", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 302},
    {.Param = {.Index = Off(ChannelOffset::VolEnvRls), .Name = " VolEnvRls", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "R*", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 346},
    {.Param = {.Index = Off(ChannelOffset::ModEnvAtk), .Name = " ModEnvAtk", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "A*", .Control = cards::ControlKind::Knob, .Panel = Where::ModEnv, .Top = 36, .Left = 16},
    {.Param = {.Index = Off(ChannelOffset::ModEnvDcy), .Name = " ModEnvDcy", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "D*", .Control = cards::ControlKind::Knob, .Panel = Where::ModEnv, .Top = 36, .Left = 62},
    {.Param = {.Index = Off(ChannelOffset::ModEnvSus), .Name = " ModEnvSus", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "S+", .Control = cards::ControlKind::Knob, .Panel = Where::ModEnv, .Top = 36, .Left = 108},
    {.Param = {.Index = Off(ChannelOffset::ModEnvRls), .Name = " ModEnvRls", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "R*", .Control = cards::ControlKind::Knob, .Panel = Where::ModEnv, .Top = 36, .Left = 154},
    {.Param = {.Index = Off(ChannelOffset::FltC), .Name = " FltC", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Cutoff*", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 408},
    {.Param = {.Index = Off(ChannelOffset::FltQ), .Name = " FltQ", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Q+", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 454},
    {.Param = {.Index = Off(ChannelOffset::ModFltEnv), .Name = " ModFltEnv", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "FltEnv+", .Control = cards::ControlKind::Knob, .Panel = Where::ModEnv, .Top = 36, .Left = 200},
    {.Param = {.Index = Off(ChannelOffset::ModFrq), .Name = " ModFrq", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Frq*", .Control = cards::ControlKind::Knob, .Panel = Where::ModWheel, .Top = 36, .Left = 60},
    {.Param = {.Index = Off(ChannelOffset::ModAmt), .Name = " ModAmt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Mod+", .Control = cards::ControlKind::Knob, .Panel = Where::ModWheel, .Top = 36, .Left = 16},
    {.Param = {.Index = Off(ChannelOffset::ModHold), .Name = " ModHold", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Hold", .Control = cards::ControlKind::Knob, .Panel = Where::ModWheel, .Top = 36, .Left = 104},
    {.Param = {.Index = Off(ChannelOffset::ModModDepth), .Name = " ModModDepth", .Kind = ParamKind::Level, .Min = 0, .Max = 1667, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Depth", .Control = cards::ControlKind::Knob, .Panel = Where::ModWheel, .Top = 36, .Left = 148},
    // The default is the level of gain 0.5 on the 60 dB scale.
    {.Param = {.Index = Off(ChannelOffset::ModModPitch), .Name = " ModModPitch", .Kind = ParamKind::Level, .Min = -1667, .Max = 1667, .Default = 900, .Randomizable = 0, .Hint = ""}, .Label = "ToPitch", .Control = cards::ControlKind::ValueBox, .Panel = Where::ModWheel, .Top = 16, .Left = 248},
    {.Param = {.Index = Off(ChannelOffset::ModModPan), .Name = " ModModPan", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "ToPan", .Control = cards::ControlKind::ValueBox, .Panel = Where::ModWheel, .Top = 30, .Left = 248},
    {.Param = {.Index = Off(ChannelOffset::ModModVol), .Name = " ModModVol", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "To Vol", .Control = cards::ControlKind::ValueBox, .Panel = Where::ModWheel, .Top = 44, .Left = 248},
    {.Param = {.Index = Off(ChannelOffset::ModModCutoff), .Name = " ModModCutoff", .Kind = ParamKind::Level, .Min = -1667, .Max = 1667, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "To Cutoff", .Control = cards::ControlKind::ValueBox, .Panel = Where::ModWheel, .Top = 58, .Left = 248},
    {.Param = {.Index = Off(ChannelOffset::StartSample), .Name = "Sample+", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "StartSample+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 96, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::PortaTime), .Name = "PortaTime", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = ""}, .Label = "Porta-Time", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::MaxVoices), .Name = " MaxVoices", .Kind = ParamKind::Number, .Min = 0, .Max = 120, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "MaxVoices", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 4, .Left = 614},
    {.Param = {.Index = Off(ChannelOffset::Legato), .Name = "LegatoOn", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Legato", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 4, .Left = 706},
    {.Param = {.Index = Off(ChannelOffset::KeyToVolume), .Name = "KeyToVolume", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Key2Vol", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 516},
    {.Param = {.Index = Off(ChannelOffset::KeyToSpeed), .Name = "KeyToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Key2Spd", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 562},
    {.Param = {.Index = Off(ChannelOffset::VelToSpeed), .Name = "VelToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Vel2Spd", .Control = cards::ControlKind::Knob, .Panel = Where::Page, .Top = 40, .Left = 608},
    {.Param = {.Index = Off(ChannelOffset::ReverbAmt), .Name = "ReverbAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Reverb+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 111, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::ChorusAmt), .Name = "ChorusAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Chorus+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 126, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::DelayAmt), .Name = "DelayAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Delay+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 156, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::DistAmt), .Name = "DistAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Dist+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 171, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::PhaserAmt), .Name = "PhaserAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Phaser+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 141, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::XFilterAmt), .Name = "XFilterAmt", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "XFilter+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 186, .Left = 674},
    {.Param = {.Index = Off(ChannelOffset::FilterType), .Name = " FilterType", .Kind = ParamKind::Number, .Min = 0, .Max = 255, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Filter Type", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 186, .Left = 554},
    {.Param = {.Index = Off(ChannelOffset::BendCrs), .Name = " PitchBendRangeCrs", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 2, .Randomizable = 0, .Hint = ""}, .Label = "", .Control = cards::ControlKind::None, .Panel = Where::None, .Top = 0, .Left = 0},
    {.Param = {.Index = Off(ChannelOffset::BendFine), .Name = " PitchBendRangeFine", .Kind = ParamKind::Number, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "", .Control = cards::ControlKind::None, .Panel = Where::None, .Top = 0, .Left = 0},
};
// clang-format on

// The three parameters of each channel outside its group, at 1025 + 16 x block.
// clang-format off
constexpr ChannelRow kExtraRows[3] = {
    {.Param = {.Index = Off(Extra::OutIdx), .Name = " OutIdx", .Kind = ParamKind::Number, .Min = 0, .Max = 15, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Audio Output Index", .Control = cards::ControlKind::ChoiceBox, .Panel = Where::Page, .Top = 186, .Left = 200},
    {.Param = {.Index = Off(Extra::KeyAdd), .Name = " KeyAdd", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Key+", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 186, .Left = 310},
    {.Param = {.Index = Off(Extra::GainEx), .Name = " GainEx", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "GainX", .Control = cards::ControlKind::ValueBox, .Panel = Where::Page, .Top = 186, .Left = 416},
};
// clang-format on

// A send amount by group offset: the send it feeds and its controller.
struct SendRow {
    ChannelOffset Offset;
    synth::SendIndex Send;
    int32_t Controller;
};
// A new send needs a row here, a case in SendAmount and a case in ChannelControllerChanged.
// ChannelParameterChanged finds the row by its offset and needs no case of its own.
constexpr SendRow kSendRows[] = {
    {ChannelOffset::ReverbAmt, synth::kSendReverb, Cc::Reverb},
    {ChannelOffset::ChorusAmt, synth::kSendChorus, Cc::Chorus},
    {ChannelOffset::DelayAmt, synth::kSendDelay, Cc::DelayLevel},
    {ChannelOffset::DistAmt, synth::kSendDistortion, Cc::DistLevel},
    {ChannelOffset::PhaserAmt, synth::kSendPhaser, Cc::Phaser},
    {ChannelOffset::XFilterAmt, synth::kSendXFilter, Cc::XFilterLevel},
};

// Labels for map entries that DefaultControllerMap finds; a number without an entry is skipped
// there.
constexpr std::pair<int32_t, const char*> kControllerNames[] = {
    {Cc::Variation, "Variation"},
    {Cc::FltEnvAmt, "FltEnvAmt"},
    {Cc::Release, "Release"},
    {Cc::Attack, "Attack"},
    {Cc::Cutoff, "Cutoff"},
    {Cc::Decay, "Decay"},
    {Cc::Sustain, "Sustain"},
    {Cc::Q, "Q"},
    {Cc::StartSample, "StartSample"},
    {Cc::ResetSamplePos, "ResetSamplePos"},
    {Cc::DelayLevel, "DelayLevel"},
    {Cc::DistLevel, "DistLevel"},
    {Cc::XFilterLevel, "XFilterLevel"},
};

// Channels count from 0 in the code and from 1 in names: channel 9 with " Vol" gives "Chn10 Vol".
std::string ChannelName(int32_t Channel, const char* Suffix)
{
    return ("Chn" + std::to_string(Channel + 1) + Suffix).substr(0, kNameLength);
}

// Ignores case and surrounding blanks, so " Empty " counts too.
bool ReadsEmpty(const std::string& text) { return fnd::LowerCase(fnd::TrimBlanks(text)) == "empty"; }

// Values run one way. A changed parameter is stored in its channel's Settings; a channel update
// then combines Settings with the live controllers and the card's global amounts and writes the
// result to the channel's Params, which the voices read through a pointer. Parameters that no
// controller touches go to Params directly. Because the results are recomputed from their sources
// and not adjusted in place, an update can be repeated without drifting.
class TMelodrum final : public TMIDIMultiChannelSynth {
public:
    TMelodrum()
    {
        cards::SetIdentity(*this, {"Melodrum",
                                   "Multi-channel soundfont compatible wavetable synthesizer. Similar to a MIDI "
                                   "soundcard that plays Soundfonts.",
                                   "Qd7m", HelpContext, kMelodrumParamCount, 4117});
        ProductString = "Melodix";
        Kind = cards::kKindInstrument;
        HasEditorFlag = true;
        EditorWidth = 774;
        EditorHeight = 383;
        // The arrays start as zeros, and 0 would pass for a real panel index when parameters are
        // declared before any panel exists.
        PagePanels.fill(-1);
        ModWheelPanels.fill(-1);
        ModEnvPanels.fill(-1);
    }

    // ---- parameters ----
    void PrepareEditor() override
    {
        TMIDIMultiChannelSynth::PrepareEditor();
        // The role table is laid out once for the card's lifetime; later editor openings stop
        // here.
        if (FXRolesPlaced) return;
        FXRolesPlaced = true;
        for (int32_t r = 0; r <= kLastFXRole; ++r)
            RoleParam[size_t(r)] = int16_t(kFirstFXParam + r);
        // These two optional roles live at 1073 and 1074, outside the contiguous FX block. They
        // are set after the loop so that it cannot overwrite them, and before the map is built
        // from the table.
        RoleParam[size_t(synth::kFirstOptionalRole)] = kDistVolTrackAmt;
        RoleParam[size_t(synth::kFirstOptionalRole) + 1] = kDistVolTrackAmt + 1;
        BuildFXParamMap();
    }

    void DeclareParameters() override
    {
        // Read before the inherited call, which may change the flag. A table that was already
        // declared on entry keeps its rows as they are.
        const bool declared = ParamInfos && ParamInfos->Declared;
        TMIDIMultiChannelSynth::DeclareParameters();
        if (declared || !ParamInfos) return;
        // Writes one parameter's description from its row. The default is passed separately
        // because it can differ by channel, while the row is shared by all sixteen.
        auto put = [&](int32_t Index, int32_t Channel, const ChannelRow& Row, int32_t Default) {
            TParamInfo& d = ParamInfos->Items[size_t(Index)];
            // Cleared first, so that a parameter whose panel is missing ends up with no control
            // instead of an earlier one.
            ClearParamInfoControl(d);
            cards::ParamRow p = Row.Param;
            p.Default = Default;
            cards::DeclareRow(d, p, ChannelName(Channel, Row.Param.Name));
            const int32_t panel = PanelOf(Channel, Row.Panel);
            if (panel >= 0)
                SetParamControl(d, int32_t(Row.Control), panel, Row.Left, Row.Top, 0, Row.Label, BoxLook(Row.Control));
        };
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            for (int32_t g = 0; g < kChannelParams; ++g) {
                const ChannelRow& row = kChannelRows[g];
                // Channel index 9 is MIDI channel 10, the General MIDI drum channel, so its
                // percussion switch defaults to 1. That is parameter 38 + 42 x 9 + 3 = 419.
                const bool drums = ChannelOffset(g) == ChannelOffset::IsPerc && c == kDrumChannel;
                put(ChannelParam(c, g), c, row, drums ? 1 : row.Param.Default);
            }
            // The extras are stored block by block, not channel by channel: KeyAdd of channel
            // index 2 is 1025 + 16 + 2 = 1043.
            for (int32_t x = 0; x < 3; ++x)
                put(kFirstExtraParam + kMidiChannels * x + c, c, kExtraRows[x], kExtraRows[x].Param.Default);
        }
    }

    // The inherited handling comes first for every index. Globals and FX parameters need nothing
    // more here; the channel groups and the extras are then passed on to their channel.
    void ParameterChanged(int32_t I) override
    {
        TMIDIMultiChannelSynth::ParameterChanged(I);
        if (!ValidParameter(I)) return;
        if (I >= kFirstChannelParam && I < kFirstChannelParam + kMidiChannels * kChannelParams) {
            // The groups lie back to back: index 100 is 62 past the first, which gives channel 1
            // and offset 20, ModHold.
            const int32_t c = (I - kFirstChannelParam) / kChannelParams;
            ChannelParameterChanged(c, I - ChannelParam(c, 0));
        } else if (I >= kFirstExtraParam && I < kFirstExtraParam + 3 * kMidiChannels) {
            // In the extras the remainder is the channel and the quotient the block: index 1060 is
            // 35 past the first, so channel 3 and GainEx.
            const int32_t c = (I - kFirstExtraParam) % kMidiChannels;
            TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
            const int32_t v = GetParameterInt(I);
            switch (Extra((I - kFirstExtraParam) / kMidiChannels)) {
            case Extra::OutIdx:
                // A port the card does not have sends the channel to the main mix.
                S.OutputPort = v >= 0 && v < kOutputPorts ? v : 0;
                break;
            case Extra::KeyAdd:
                // Only stored; nothing in the channel's Params is derived from it here.
                S.KeyAdd = v;
                break;
            case Extra::GainEx:
                // The extra gain is a factor of the channel volume, so the volume update has to
                // run to bring it into both gain words.
                S.GainEx = Gain(GetParameter(I));
                ChannelControllerChanged(c, Cc::Volume);
                break;
            }
        }
    }

    // Stores the new value of parameter g of channel c and runs the update that depends on it.
    // ResetModulation also calls this for values that have not changed, so it must work from the
    // current parameter values alone and not from a difference.
    void ChannelParameterChanged(int32_t c, int32_t g)
    {
        TMIDIChannelBlock& b = Channels[size_t(c)];
        TMIDIChannelSettings& S = b.Settings;
        auto& R = b.Params;
        const float v = GetParameter(ChannelParam(c, g));
        const int32_t iv = GetParameterInt(ChannelParam(c, g));
        // Both readings are prepared, and the case picks one. lin suits shares and offsets, such
        // as pan or a sustain offset, where 0 means no change; gain suits factors, where 1000
        // means no change.
        const float lin = v * kMilli, gain = Gain(v);
        switch (ChannelOffset(g)) {
        case ChannelOffset::Vol:
            S.Volume = lin;
            return ChannelControllerChanged(c, Cc::Volume);
        case ChannelOffset::Pan:
            S.Pan = lin;
            return ChannelControllerChanged(c, Cc::Pan);
        // Bank, percussion switch and program are stored and then announced as a program change;
        // no sound parameter is computed from them here.
        case ChannelOffset::Bank:
            S.Bank = iv;
            return ProgramChanged(c);
        case ChannelOffset::IsPerc:
            S.IsPerc = iv > 0 ? 1 : 0;
            return ProgramChanged(c);
        case ChannelOffset::Patch:
            S.Program = iv;
            return ProgramChanged(c);
        // Coarse and fine make up one tuning, so a change of either reads both: coarse -3 and fine
        // 50 give -2.5.
        case ChannelOffset::Crs:
        case ChannelOffset::Fn:
            S.Tune = float(GetParameterInt(ChannelParam(c, ChannelOffset::Crs))) +
                     float(GetParameterInt(ChannelParam(c, ChannelOffset::Fn))) * 0.01f;
            return UpdateChannelTune(c);
        case ChannelOffset::VolEnvAtk:
            S.AttackFactor = gain;
            return ChannelControllerChanged(c, Cc::Attack);
        case ChannelOffset::VolEnvDcy:
            S.DecayFactor = gain;
            return ChannelControllerChanged(c, Cc::Decay);
        case ChannelOffset::VolEnvSus:
            S.SustainAdjust = lin;
            return ChannelControllerChanged(c, Cc::Sustain);
        case ChannelOffset::VolEnvRls:
            S.ReleaseFactor = gain;
            return ChannelControllerChanged(c, Cc::Release);
        // The modulation envelope has no live controller in this card, so its four values go to
        // Params without an update call.
        case ChannelOffset::ModEnvAtk:
            R[size_t(cp::kModAttackScale)] = gain;
            return;
        case ChannelOffset::ModEnvDcy:
            R[size_t(cp::kModDecayScale)] = gain;
            return;
        case ChannelOffset::ModEnvSus:
            R[size_t(cp::kModSustainOffset)] = lin;
            return;
        case ChannelOffset::ModEnvRls:
            R[size_t(cp::kModReleaseScale)] = gain;
            return;
        case ChannelOffset::FltC:
            S.CutoffFactor = gain;
            return ChannelControllerChanged(c, Cc::Cutoff);
        case ChannelOffset::FltQ:
            S.QAdjust = lin;
            return ChannelControllerChanged(c, Cc::Q);
        case ChannelOffset::ModFltEnv:
            S.FltEnvAdjust = lin;
            return ChannelControllerChanged(c, Cc::FltEnvAmt);
        case ChannelOffset::ModFrq:
            // Kept in Settings, since the modulation speed is worked out by its own update, not by
            // the modulation case of ChannelControllerChanged.
            S.ModFrqFactor = gain;
            return UpdateChannelModSpeed(c);
        case ChannelOffset::ModAmt:
            S.ModAmt = lin;
            return ChannelControllerChanged(c, Cc::Modulation);
        // Like the modulation envelope, this has no controller and goes straight to Params.
        case ChannelOffset::ModHold:
            R[size_t(cp::kLfoDelayScale)] = gain;
            return;
        // Depth, pitch, pan, volume and cutoff amounts are factors of the same four modulation
        // words, so each of them reruns the modulation update.
        case ChannelOffset::ModModDepth:
            S.ModDepth = gain;
            return ChannelControllerChanged(c, Cc::Modulation);
        case ChannelOffset::ModModPitch:
            S.ModPitch = gain;
            return ChannelControllerChanged(c, Cc::Modulation);
        case ChannelOffset::ModModPan:
            S.ModPan = lin;
            return ChannelControllerChanged(c, Cc::Modulation);
        case ChannelOffset::ModModVol:
            S.ModVol = lin;
            return ChannelControllerChanged(c, Cc::Modulation);
        case ChannelOffset::ModModCutoff:
            S.ModCutoff = gain;
            return ChannelControllerChanged(c, Cc::Modulation);
        case ChannelOffset::StartSample:
            S.StartAdjust = lin;
            return ChannelControllerChanged(c, Cc::StartSample);
        case ChannelOffset::PortaTime:
            // The parameter is in timecents, a logarithmic unit in which 1200 doubles the time;
            // the glide works with milliseconds.
            S.PortaTime = float(TimecentsToMsInt(v));
            return UpdateChannelGlide(c);
        case ChannelOffset::MaxVoices:
            S.MaxVoices = iv;
            return UpdateChannelPolyphony(c);
        case ChannelOffset::Legato:
            // Stored without an update: no value in Params depends on it here.
            S.LegatoOn = iv > 0 ? 1 : 0;
            return;
        case ChannelOffset::KeyToVolume:
            S.ChanKeyToVolume = lin;
            return UpdateChannelScaling(c);
        case ChannelOffset::KeyToSpeed:
            S.ChanKeyToSpeed = lin;
            return UpdateChannelScaling(c);
        case ChannelOffset::VelToSpeed:
            S.ChanVelToSpeed = lin;
            return UpdateChannelScaling(c);
        case ChannelOffset::FilterType:
            S.FilterType = iv;
            return UpdateChannelFilterType(c);
        // Built like the tuning: the defaults 2 and 0 give a range of 2, while 2 and 50 give 2.5.
        case ChannelOffset::BendCrs:
        case ChannelOffset::BendFine:
            S.BendRange = float(GetParameterInt(ChannelParam(c, ChannelOffset::BendCrs))) +
                          float(GetParameterInt(ChannelParam(c, ChannelOffset::BendFine))) * 0.01f;
            return UpdateChannelBend(c);
        // The send amounts have no case above. They must break out of the switch, not return, to
        // reach the table search below.
        default:
            break;
        }
        for (const SendRow& s : kSendRows)
            if (s.Offset == ChannelOffset(g)) {
                // The amount is written first because the controller update called next reads it
                // back from Settings.
                SendAmount(S, s.Send) = lin;
                ChannelControllerChanged(c, s.Controller);
            }
    }

    // Gives a reference, so the caller assigns through it. The default branch stands for the
    // XFilter send, so a send added without its own case would land there.
    static float& SendAmount(TMIDIChannelSettings& S, synth::SendIndex Send)
    {
        switch (Send) {
        case synth::kSendReverb:
            return S.ReverbAmt;
        case synth::kSendChorus:
            return S.ChorusAmt;
        case synth::kSendDelay:
            return S.DelayAmt;
        case synth::kSendDistortion:
            return S.DistAmt;
        case synth::kSendPhaser:
            return S.PhaserAmt;
        default:
            return S.XFilterAmt;
        }
    }

    // A program change may come on the audio thread: only the controls are refreshed there; the
    // channel's instrument name is looked up when it is asked for.
    void ProgramChanged(int32_t c) { ChannelProgramChanged(c); }

    // ---- channel updates ----
    void ChannelControllerChanged(int32_t c, int32_t n) override
    {
        // Recomputes the Params words that controller n takes part in. Parameter changes come
        // through here as well, naming the controller that shares their result, so both sources
        // use one formula. Controllers feeding the same words share a case and all their inputs
        // are read afresh, so the result does not depend on which arrived last.
        TMIDIChannelBlock& b = Channels[size_t(c)];
        const TMIDIChannelSettings& S = b.Settings;
        auto& R = b.Params;
        const float* raw = b.Controllers.Raw;
        // Joins a controller with its fine part 32 numbers above. The fine part is worth at most
        // one 127th: 0.5 with a full fine part gives about 0.508. The sum is held to 0 to 1.
        auto pair = [&](int32_t m) { return std::clamp(raw[m] + raw[m + Cc::Fine] / 127.0f, 0.0f, 1.0f); };
        // The last argument differs with the use: 1 for values that multiply, 0 for values that
        // are added.
        auto gainOf = [&](int32_t k) { return ChannelController(c, k, 1.0f); };
        auto offsetOf = [&](int32_t k) { return ChannelController(c, k, 0.0f); };
        // Parameter, controller and global amount add up and saturate: 0.4 + 0.5 + 0.3 gives 1,
        // not 1.2. SendOn is kept in step with the stored amount, so the two must be written
        // together.
        auto send = [&](float Amount, int32_t Controller, synth::SendIndex Send) {
            const float x = std::clamp(Amount + raw[Controller] + GlobalSend[size_t(Send)], 0.0f, 1.0f);
            R[size_t(kFirstSendWord + Send)] = x;
            b.Settings.SendOn[size_t(Send)] = x != 0.0f ? 1 : 0;
        };
        switch (n) {
        case Cc::Modulation:
        case Cc::Breath:
        case Cc::Modulation + Cc::Fine:
        case Cc::Breath + Cc::Fine:
        case Cc::Tremolo:
        case cards::kChannelPressureController: {
            // W, Br and P are the live inputs, D and A the channel's depth and amount, GD and GA
            // the card-wide ones. A depth of 0 on either level silences the modulation whatever
            // the wheel says.
            const float W = pair(Cc::Modulation), Br = pair(Cc::Breath), P = raw[cards::kChannelPressureController];
            const float D = S.ModDepth, A = S.ModAmt, GD = GlobalModDepth, GA = GlobalModAmt;
            R[size_t(cp::kPanLfoMod)] = S.ModPan * D * GD * (W + A);
            R[size_t(cp::kCutoffLfoMod)] = D * S.ModCutoff * GD * (W + A + GA);
            // Pitch is the one target that also follows breath and channel pressure. With both
            // depths at 1, a pitch factor of 0.5, a full wheel and the other inputs at 0, the word
            // is 0.5.
            R[size_t(cp::kPitchLfoMod)] = D * S.ModPitch * GD * (A + W + P + Br + GA);
            // The tremolo controller is added outside the product, so it works even when the
            // channel's depth or volume amount is 0.
            R[size_t(cp::kVolumeLfoMod)] = D * S.ModVol * GD * (W + A + GA) + raw[Cc::Tremolo];
            break;
        }
        case Cc::PortaTime:
        case Cc::PortaTime + Cc::Fine:
        case Cc::Portamento:
            UpdateChannelGlide(c);
            break;
        case Cc::Volume:
        case Cc::Balance:
        case Cc::Pan:
        case Cc::Expression:
        case Cc::Volume + Cc::Fine:
        case Cc::Balance + Cc::Fine:
        case Cc::Pan + Cc::Fine:
        case Cc::Expression + Cc::Fine: {
            // The extra gain multiplies the volume before both sets of gains below, so it acts on
            // SoundFont voices as well.
            const float V = S.Volume * S.GainEx, p = S.Pan;
            const float Cv = pair(Cc::Volume), Ce = pair(Cc::Expression), Cp = pair(Cc::Pan);
            const float balance = raw[Cc::Balance] + raw[Cc::Balance + Cc::Fine] / 127.0f;
            // Balance raises one side and lowers the other less: in the middle both factors are 1,
            // fully right gives 0.75 left and 2 right, fully left gives 2 left and 0.75 right.
            const float Bl = balance >= 0.5f ? 1 - (balance - 0.5f) * 0.5f : (0.5f - balance) * 2 + 1;
            const float Brt = balance >= 0.5f ? (balance - 0.5f) * 2 + 1 : 1 - (0.5f - balance) * 0.5f;
            // Each factor 2 makes up for a centred pan of one half, one for the parameter and one
            // for the controller. With volume 0.5, both pans and balance in the middle and full
            // controllers, each side gets 0.5.
            R[size_t(cp::kLeftGain)] = 2 * (1 - p) * V * 2 * (1 - Cp) * Bl * Cv * Ce;
            R[size_t(cp::kRightGain)] = 2 * p * V * 2 * Cp * Brt * Cv * Ce;
            // A SoundFont was authored for its format's default modulators: volume and
            // expression attenuate 40 log10 (a square of the value), volume stands at 100
            // until the file sends it, and pan keeps constant power (1 in the middle, as above).
            const float sv = b.Arrived[7] ? Cv : kGMDefaultVolume, level = sv * sv * Ce * Ce;
            // Turns pan 0 to 1 into a quarter circle. In the middle the cosine and sine are both
            // about 0.707, and the factor root 2 brings them to 1. A volume of 0.5 with full
            // expression gives a level of 0.25.
            const float a = Cp * std::numbers::pi_v<float> * 0.5f;
            b.SoundFontGains[0] = 2 * (1 - p) * V * std::numbers::sqrt2_v<float> * std::cos(a) * Bl * level;
            b.SoundFontGains[1] = 2 * p * V * std::numbers::sqrt2_v<float> * std::sin(a) * Brt * level;
            break;
        }
        // Variation moves both the envelope amount and the Q, which is why these controllers are
        // computed together. A filter envelope offset of 0.5 adds 60, and a Variation offset of 1
        // adds 30.
        case Cc::Variation:
        case Cc::FltEnvAmt:
        case Cc::Cutoff:
        case Cc::Q:
            R[size_t(cp::kCutoffEnvMod)] =
                S.FltEnvAdjust * 120.0f + offsetOf(Cc::Variation) * 30.0f + offsetOf(Cc::FltEnvAmt) * 120.0f;
            R[size_t(cp::kQOffset)] = offsetOf(Cc::Variation) + S.QAdjust + GlobalQ + offsetOf(Cc::Q);
            // Controller, channel and card multiply, so each is neutral at 1.
            R[size_t(cp::kCutoffScale)] = gainOf(Cc::Cutoff) * S.CutoffFactor * GlobalCutoff;
            break;
        // Times are factors: controller and parameter multiply, so a controller factor of 0.5 with
        // a parameter gain of 2 leaves the time as it was. Attack and decay work the same way.
        case Cc::Release:
            R[size_t(cp::kReleaseScale)] = gainOf(Cc::Release) * S.ReleaseFactor;
            break;
        case Cc::Attack:
            R[size_t(cp::kAttackScale)] = gainOf(Cc::Attack) * S.AttackFactor;
            break;
        case Cc::Decay:
            R[size_t(cp::kDecayScale)] = gainOf(Cc::Decay) * S.DecayFactor;
            break;
        // Sustain is an offset, not a factor: both parts add, and 0 leaves the instrument's own
        // sustain.
        case Cc::Sustain:
            R[size_t(cp::kSustainOffset)] = offsetOf(Cc::Sustain) + S.SustainAdjust;
            break;
        case Cc::StartSample:
            // Parameter and controller add up and stop at 1: 0.7 and 0.6 give 1. No lower limit is
            // needed, since the parameter starts at 0.
            R[size_t(cp::kStartOffset)] = std::min(S.StartAdjust + raw[Cc::StartSample], 1.0f);
            break;
        case Cc::ResetSamplePos:
            SetStartPositionAll(raw[Cc::ResetSamplePos]);
            break;
        case Cc::DelayLevel:
            send(S.DelayAmt, Cc::DelayLevel, synth::kSendDelay);
            break;
        case Cc::DistLevel:
            send(S.DistAmt, Cc::DistLevel, synth::kSendDistortion);
            break;
        case Cc::XFilterLevel:
            send(S.XFilterAmt, Cc::XFilterLevel, synth::kSendXFilter);
            break;
        case Cc::Reverb:
            send(S.ReverbAmt, Cc::Reverb, synth::kSendReverb);
            break;
        case Cc::Chorus:
            send(S.ChorusAmt, Cc::Chorus, synth::kSendChorus);
            break;
        case Cc::Phaser:
            send(S.PhaserAmt, Cc::Phaser, synth::kSendPhaser);
            break;
        case cards::kPitchBendController:
        case cards::kPitchBendRangeController:
            UpdateChannelBend(c);
            break;
        default:
            break;
        }
    }

    void UpdateChannelGlide(int32_t c)
    {
        TMIDIChannelBlock& b = Channels[size_t(c)];
        TMIDIChannelSettings& S = b.Settings;
        const float* raw = b.Controllers.Raw;
        // Starts from the parameter each time, so repeated updates do not scale a time that was
        // already scaled.
        S.GlideTime = S.PortaTime;
        // The time controller counts only while the portamento switch is at one half or more: 200
        // ms with the controller at 0.5 becomes 100 ms. With the switch off, the parameter's time
        // stands alone.
        if (raw[Cc::Portamento] >= 0.5f)
            S.GlideTime *= std::clamp(raw[Cc::PortaTime] + raw[Cc::PortaTime + Cc::Fine] / 127.0f, 0.0f, 1.0f);
        // Kept beside the time so that readers need not divide; whoever changes GlideTime must
        // renew this too.
        S.GlideInverse = ReciprocalF(S.GlideTime);
    }

    void UpdateChannelPolyphony(int32_t c) override
    {
        TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
        // 0 means no limit of its own: the channel follows the card's limit, the PolyLimit on the
        // right. The value is a copy, so a change of the card's limit reaches the channel only
        // when this runs again.
        S.PolyLimit = S.MaxVoices > 0 ? S.MaxVoices : PolyLimit;
    }

    void ChannelProgramChanged(int32_t c) override
    {
        // The bank is refreshed along with the program, because the program's displayed name is
        // looked up in the channel's bank.
        RefreshParameter(ChannelParam(c, ChannelOffset::Bank), false);
        RefreshParameter(ChannelParam(c, ChannelOffset::Patch), false);
    }

    // The name of channel c's program in its bank (percussion presets when it plays them), blank
    // when it reads "empty"; an empty text for no channel.
    std::string GetChannelInstrumentName(int32_t c) const override
    {
        if (c < 0 || c >= kMidiChannels || !Sampler) return {};
        const TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
        const std::string name = fnd::TrimBlanks(Sampler->Banks.GlobalPresetName(S.Bank, S.Program, S.IsPerc != 0));
        // Cutting to the name length can leave a blank at the end, hence the second trim.
        return ReadsEmpty(name) ? std::string() : fnd::TrimBlanks(name.substr(0, kNameLength));
    }

    // A reset of the controllers leaves the channel blocks derived from the parameters and the
    // neutral controllers, not from the records' defaults.
    void ResetModulation(int32_t Channel) override
    {
        // The inherited reset must come first; the loops then write the parameter-derived values
        // over what it leaves.
        TMIDIMultiChannelSynth::ResetModulation(Channel);
        // Without declared parameters there are no values to derive from, so the inherited reset
        // stands.
        if (!ParamInfos || !ParamInfos->Declared) return;
        // Runs over all channels whatever Channel was given. Bank, percussion switch and program
        // are left out, so a controller reset does not announce program changes.
        for (int32_t c = 0; c < kMidiChannels; ++c)
            for (int32_t g = 0; g < kChannelParams; ++g)
                if (const auto o = ChannelOffset(g);
                    o != ChannelOffset::Bank && o != ChannelOffset::IsPerc && o != ChannelOffset::Patch)
                    ChannelParameterChanged(c, g);
        // The 48 extras at 1025 to 1072 lie outside the channel groups, so they go through the
        // general entry.
        for (int32_t p = kFirstExtraParam; p < kDistVolTrackAmt; ++p)
            ParameterChanged(p);
    }

    int32_t GetParameterChannel(int32_t p) override
    {
        // The channel groups end exactly where the FX parameters begin, as 38 + 16 x 42 is 710.
        // Globals and FX parameters belong to no channel and answer 0.
        if (p >= kFirstChannelParam && p < kFirstFXParam) return (p - kFirstChannelParam) / kChannelParams;
        if (p >= kFirstExtraParam && p < kDistVolTrackAmt) return (p - kFirstExtraParam) % kMidiChannels;
        return 0;
    }

    // ---- MIDI ----
    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        // Everything but a program change keeps the inherited handling. In a program change,
        // Number carries the bank and Value the program.
        if (Event.Kind != kProgramChange) {
            TMIDIMultiChannelSynth::ReceiveMidi(Event);
            return;
        }
        if (Event.Value < 0 || Event.Number < 0) return;
        const int32_t c = std::clamp<int32_t>(Event.Channel, 0, kMidiChannels - 1);
        // Held across both calls, so that no other holder of the lock sees the new bank with the
        // old program.
        cards::PluginLock lock(*this);
        // The bank parameter ends at 127, so larger numbers wrap: 130 selects bank 2. The bank is
        // set before the program, so the program's name is then looked up in the right bank.
        SetParameter(ChannelParam(c, ChannelOffset::Bank),
                     float(Event.Number > 127 ? Event.Number % 128 : Event.Number));
        SetParameter(ChannelParam(c, ChannelOffset::Patch), float(Event.Value));
    }

    // The player takes its source at its note's start: nothing of the card's selection is read
    // here, so the pool is built without the card lock.
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        auto player = std::make_unique<TDSPSamplerInstr>();
        player->Sampler = Sampler;
        // Marks the source as still to be taken, in line with the rule above; nothing is resolved
        // here.
        player->SourcePending = 1;
        // Channel 0's block serves as the first target, so the pointers are valid from the start.
        // They point into Channels, which must therefore stay in place while a voice lives.
        player->ChannelParams = &Channels[0].Params;
        player->SoundFontGains = Channels[0].SoundFontGains.data();
        player->Reserve(PlayRoom);
        return std::make_unique<TMultiChannelVoice>(std::move(player));
    }

    // Controllers 7, 10 and 88-90 reach the channels; the card's named controllers.
    void DefaultControllerMap() override
    {
        // The inherited map is built first; the steps below change it and would be lost if it came
        // later.
        TMIDIMultiChannelSynth::DefaultControllerMap();
        if (!CtrlMap) return;
        // Each number is cleared before it is mapped to itself, so an inherited assignment does
        // not stay beside the new one.
        for (int32_t cc : {7, 10, 88, 89, 90}) {
            CtrlMap->ClearController(cards::kKindCC, cc);
            CtrlMap->AddMapping(cards::kKindCC, cards::kTargetController, cc, cc);
        }
        // Comes after the loop above, because 88, 89 and 90 are among the labelled numbers and a
        // label needs an existing entry.
        for (auto [cc, name] : kControllerNames)
            if (TCCMapping* entry = CtrlMap->GetController(cards::kKindCC, cc)) entry->Label = name;
        // Modulation speed and depth of every channel get an NRPN: 2 for each of 16 channels, 32
        // in all.
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            MapParameterToNRPN(ChannelParam(c, ChannelOffset::ModFrq));
            MapParameterToNRPN(ChannelParam(c, ChannelOffset::ModModDepth));
        }
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        TMIDIMultiChannelSynth::UpgradeProgram(Program, Version);
        // Applies to versions up to 11: parameters 1073 and 1074 go back to their defaults in that
        // program, and the others are left to the inherited upgrade.
        if (Version < kVersionWithDistTrack) {
            ResetParameterInProgram(Program, kDistVolTrackAmt);
            ResetParameterInProgram(Program, kDistVolTrackAmt + 1);
        }
    }

    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0;
        // Turns the raw controller position X into a parameter index and its value. Without a
        // valid target the text is a placeholder, and the call still counts as answered.
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            Text = "---";
            return true;
        }
        const int32_t n = RoundF(value);
        const int32_t c = GetParameterChannel(index);
        const int16_t kind = ParamInfo(index).Kind;
        if (kind == TSCSamplerBase::kKindBank) {
            const std::string name = Sampler ? Sampler->Banks.GlobalMapName(n) : std::string();
            // A number without a bank name shows nothing, not the bare number.
            Text = name.empty() ? std::string() : (std::to_string(n) + "-" + name).substr(0, kDisplayLength);
            return true;
        }
        if (kind == TSCSamplerBase::kKindProgram) {
            const TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
            // The value shown is n, which need not be the channel's current program, but the bank
            // and the percussion switch are the channel's current ones.
            std::string name =
                Sampler ? fnd::TrimBlanks(Sampler->Banks.GlobalPresetName(S.Bank, n, S.IsPerc != 0)) : std::string();
            Text = ReadsEmpty(name) ? std::string() : name.substr(0, kDisplayLength);
            return true;
        }
        if (index >= kFirstChannelParam && index < kFirstFXParam) {
            const int32_t g = (index - kFirstChannelParam) % kChannelParams;
            // Matches UpdateChannelPolyphony, where 0 makes the channel follow the card's limit.
            if (ChannelOffset(g) == ChannelOffset::MaxVoices) {
                Text = n == 0 ? "Default" : std::to_string(n);
                return true;
            }
            if (ChannelOffset(g) == ChannelOffset::FilterType) {
                Text = n == 0 ? "Default" : TSCSamplerBase::FilterTypeText(n);
                return true;
            }
        }
        if (index >= kFirstExtraParam && index < kFirstExtraParam + kMidiChannels) {
            // An output index is shown as its stereo pair, counted from 1: index 0 reads "1+2" and
            // index 3 reads "7+8". An index the card has no port for shows blank.
            Text = n >= 0 && n < kOutputPorts ? std::to_string(2 * n + 1) + "+" + std::to_string(2 * n + 2) : "";
            return true;
        }
        // Parameters without special wording end here, KeyAdd and GainEx among them.
        return TMIDIMultiChannelSynth::GetParameterDisplay(KindCode, Number, Text, X);
    }

    // ---- editor ----
    int32_t PanelOf(int32_t Channel, Where W) const
    {
        // Channel must be 0 to 15. The answer is -1 for None and also for panels that have not
        // been created; the caller treats both as no control.
        switch (W) {
        case Where::Page:
            return PagePanels[size_t(Channel)];
        case Where::ModEnv:
            return ModEnvPanels[size_t(Channel)];
        case Where::ModWheel:
            return ModWheelPanels[size_t(Channel)];
        default:
            return -1;
        }
    }

    // The main panel with a page per channel (each with its "Mod Wheel" and "Modulation Envelope"
    // panels) and the FX page, which holds the FX rack's panels.
    void CreatePanels() override
    {
        // A new editor body frees the old controls.
        MainPanel = FXPage = FXHostPanel = -1;
        PagePanels.fill(-1);
        ModWheelPanels.fill(-1);
        ModEnvPanels.fill(-1);
        // Besides dropping pointers to freed buttons, an empty list is what tells UpdatePanels to
        // build them again.
        PageButtons.clear();
        CmdButton = nullptr;
        TMIDIMultiChannelSynth::CreatePanels();
        // Without an editor body the indices stay at -1, and the layout and button code stops on
        // that.
        if (!HasEditor() || !Body) return;
        // Makes a panel under the given control and returns its index in Panels. An empty caption
        // hides the caption line.
        auto add = [this](TSPThemeGUIControl* Under, const std::string& Caption) {
            auto* panel = new TSPThemeGUIPanel(Under, Caption);
            panel->ShowCaption = !Caption.empty();
            return AddPanel(panel);
        };
        MainPanel = add(Body.get(), "Melodrum");
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            // The page has to exist before its two inner panels, which are made under it through
            // its index.
            PagePanels[size_t(c)] = add(Panels[size_t(MainPanel)], "MIDI Channel " + std::to_string(c + 1));
            ModWheelPanels[size_t(c)] = add(Panels[size_t(PagePanels[size_t(c)])], "Mod Wheel");
            ModEnvPanels[size_t(c)] = add(Panels[size_t(PagePanels[size_t(c)])], "Modulation Envelope");
        }
        FXPage = add(Panels[size_t(MainPanel)], "FX");
        FXHostPanel = FXPage;
        // Called on the base class with the FX page as parent; the override below turns away
        // requests that name the editor body.
        TMIDIMultiChannelSynth::CreateFXPanels(Panels[size_t(FXPage)]);
    }

    // The FX rack's panels live on the FX page, never on the editor body.
    void CreateFXPanels(TSPThemeGUIControl* Parent) override
    {
        if (!Parent || Parent == Body.get()) return;
        TMIDIMultiChannelSynth::CreateFXPanels(Parent);
    }

    void LayoutPanels() override
    {
        // The inherited layout comes first because the title panel's position, read below, sets
        // where the main panel starts.
        TMIDIMultiChannelSynth::LayoutPanels();
        if (MainPanel < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        const int32_t top = title->AbsTop + title->Height + 2;
        // The main panel keeps the title's left margin on both sides and takes the remaining
        // height, but never less than 40.
        SetPanelBounds(MainPanel, int16_t(title->AbsLeft), int16_t(top), int16_t(EditorWidth - 2 * title->AbsLeft),
                       int16_t(std::max(EditorHeight - top - 2, 40)));
        const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
        const int16_t left = int16_t(main->AbsLeft + 2), pageTop = int16_t(main->AbsTop + kPagesTop);
        const int16_t width = int16_t(main->Width - 4), height = int16_t(std::max(main->Height - kPagesTop - 2, 20));
        // All pages, the FX page included, share one rectangle, since the page group decides which
        // of them shows.
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            SetPanelBounds(PagePanels[size_t(c)], left, pageTop, width, height);
            // Two halves with a narrow gap: a width of 760 gives 377 each, the left one from 2 to
            // 379 and the right one from 381 to 758.
            const int16_t subTop = int16_t(pageTop + kSubPanelsTop), half = int16_t(width / 2 - 3);
            const int16_t subHeight = int16_t(std::max(height - kSubPanelsTop - 2, 10));
            SetPanelBounds(ModWheelPanels[size_t(c)], int16_t(left + 2), subTop, half, subHeight);
            SetPanelBounds(ModEnvPanels[size_t(c)], int16_t(left + half + 4), subTop, half, subHeight);
        }
        SetPanelBounds(FXPage, left, pageTop, width, height);
        // Leaves 40 at the top of the FX page and 2 at its foot, hence the 42 taken from the
        // height.
        LayoutFXPages(int16_t(left + 2), int16_t(pageTop + 40), int16_t(width - 4), int16_t(std::max(height - 42, 10)));
    }

    // Page buttons "Chan1".."Chan16" and "FX" in two rows, and the "Cmd" menu; made once.
    void UpdatePanels() override
    {
        TMIDIMultiChannelSynth::UpdatePanels();
        // May be called often, but the buttons are built only while the list is empty, which
        // CreatePanels restores for a new editor body.
        if (MainPanel < 0 || !PageButtons.empty()) return;
        for (int32_t k = 0; k <= kFXPageIndex; ++k) {
            const std::string caption = k < kMidiChannels ? "Chan" + std::to_string(k + 1) : "FX";
            // Eight buttons go in the first row and nine in the second: index 10 is column 2 of
            // the second row, at 2 + 59 x 2 = 120, and FX stands last at 474.
            const int32_t row = k < 8 ? 0 : 1, column = k < 8 ? k : k - 8;
            PageButtons.push_back(AddNoteBookButton(caption, kPageGroup, Panels[size_t(MainPanel)],
                                                    2 + kPageButtonStep * column,
                                                    row ? kPageButtonTop2 : kPageButtonTop1, k));
        }
        // Ties each page to the button with the same index; the two must be numbered alike or a
        // button would open another channel's page.
        for (int32_t c = 0; c < kMidiChannels; ++c)
            SetPanelPage(PagePanels[size_t(c)], kPageGroup, int16_t(c), 0);
        SetPanelPage(FXPage, kPageGroup, kFXPageIndex, 0);
        CmdButton = AddPopupButton(
            "Cmd", MainPanel, kCmdLeft, kCmdTop, 0,
            [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillMelodrumCommands(*this, Items); });
        CreatePresetButtons();
    }

    // Shows the editor with the page of channel c (0-15) open.
    void ShowEditorForChannel(int32_t c)
    {
        // The editor is opened first because its buttons may not exist before. If there are none
        // afterwards, or c is out of range, the editor just stays on its current page.
        ShowEditor();
        if (c >= 0 && c < kMidiChannels && size_t(c) < PageButtons.size() && PageButtons[size_t(c)])
            PageButtons[size_t(c)]->Click(0, 0);
    }

    // Indices into Panels by channel, -1 while there is no panel.
    std::array<int32_t, kMidiChannels> PagePanels{}, ModWheelPanels{}, ModEnvPanels{};
    int32_t FXPage = -1;
    std::vector<TSPThemeGUINoteBookButton*> PageButtons;
    TSPThemeGUIPopupButton* CmdButton = nullptr;
};

} // namespace

// ---- commands of the "Cmd" menu ----

void smp::FillMelodrumCommands(TMIDIMultiChannelSynth& Card, TMenuItemModel& Menu)
{
    // Returns the item after the menu has taken ownership of it, so the caller can hang a submenu
    // on it.
    auto add = [](TMenuItemModel& Into, const std::string& Caption, TMenuItemModel::TClick Click) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        item->OnClick = std::move(Click);
        return Into.Add(std::move(item));
    };
    // The click handlers keep this plain pointer, so the card must outlive the menu.
    TMIDIMultiChannelSynth* card = &Card;
    add(Menu, "Reset All Channels", [card](const TMenuItemModel&) {
        for (int32_t c = 0; c < kMidiChannels; ++c)
            ResetMelodrumChannel(*card, c);
    });
    // Has no action of its own; it only carries the sixteen channel items.
    TMenuItemModel* channels = add(Menu, "Reset Channel", nullptr);
    // c is captured by value, so each item keeps its own channel: "1" resets index 0 and "16"
    // index 15.
    for (int32_t c = 0; c < kMidiChannels; ++c)
        add(*channels, std::to_string(c + 1), [card, c](const TMenuItemModel&) { ResetMelodrumChannel(*card, c); });
    add(Menu, "Reset Globals", [card](const TMenuItemModel&) { ResetMelodrumGlobals(*card); });
}

void smp::ResetMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel)
{
    if (Channel < 0 || Channel >= kMidiChannels) return;
    // Together with the three extras below, 45 parameters are reset. The defaults are those
    // declared for the channel, so channel index 9 gets its percussion switch back to 1.
    for (int32_t g = 0; g < kChannelParams; ++g)
        Card.ResetParameter(ChannelParam(Channel, g));
    for (int32_t x = 0; x < 3; ++x)
        Card.ResetParameter(kFirstExtraParam + kMidiChannels * x + Channel);
}

void smp::ResetMelodrumGlobals(TMIDIMultiChannelSynth& Card)
{
    // The range may hold indices that are not valid or have no name; both kinds are passed over.
    for (int32_t p = TMIDIMultiChannelSynth::kGain; p <= TMIDIMultiChannelSynth::kLastGlobal; ++p)
        if (Card.ValidParameter(p) && !Card.ParamInfo(p).Name.empty()) Card.ResetParameter(p);
}

void smp::ShowMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel)
{
    // Any other kind of multi-channel card is ignored without a message.
    if (auto* m = dynamic_cast<TMelodrum*>(&Card)) m->ShowEditorForChannel(Channel);
}

// The card is not freed here: the caller receives its handle, and the object lives on behind it.
TDSPPLuginX** smp::MelodrumRizudUdivMain() { return (new TMelodrum)->GetHandle(); }
