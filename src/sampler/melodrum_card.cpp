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
#include "foundation/global_section.h"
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

constexpr int16_t kProgramChange = 192;
constexpr float kMilli = 0.001f;
// The channel volume a General MIDI player starts at before the file sends one.
constexpr float kGMDefaultVolume = 100.0f / 127.0f;
constexpr size_t kNameLength = 24, kDisplayLength = 20;
constexpr int32_t kLastFXRole = 314;
constexpr int32_t kVersionWithDistTrack = 12;
constexpr int32_t kPageGroup = 11;
constexpr int32_t kFXPageIndex = kMidiChannels;
constexpr int16_t kPageButtonStep = 59, kPageButtonTop1 = 100, kPageButtonTop2 = 118;
constexpr int16_t kPagesTop = 138, kCmdLeft = 580, kCmdTop = 100;
constexpr int16_t kSubPanelsTop = 96;

float Gain(float v) { return LevelToLin(v * kMilli); }

enum class Where : uint8_t { Page, ModEnv, ModWheel, None };

// One parameter of a channel page, by its offset in the group. Param's index is the channel's
// (left -1 here), its name what follows the channel's "Chn" and number.
struct ChannelRow {
    cards::ParamRow Param;
    const char* Label;
    int16_t Control;
    Where Panel;
    int16_t Top, Left;
};

constexpr ChannelRow kChannelRows[kChannelParams] = {
    {-1, " Vol", ParamKind::Thousandths, 0, 2000, 500, 0, "", "Volume", 1, Where::Page, 40, 20},
    {-1, " Pan", ParamKind::Bipolar, 0, 1000, 500, 0, "", "Pan", 1, Where::Page, 40, 64},
    // The top row stands right of the page's title ("MIDI Channel 16" at the program's fonts),
    // its boxes spaced for their captions at their left.
    {-1, " Bank", ParamKind::SampleBank, 0, 127, 0, 0, "", "MIDI Bank", 25, Where::Page, 4, 214},
    {-1, " IsPerc", ParamKind::OffOn, 0, 1, 0, 0, "", "Percussion Banks", 25, Where::Page, 4, 500},
    {-1, " Patch", ParamKind::SamplePatch, 0, 127, 0, 0, "", "MIDI Program", 25, Where::Page, 4, 346},
    {-1, " Crs", ParamKind::Number, -60, 60, 0, 0, "", "Coarse", 1, Where::Page, 40, 108},
    {-1, " Fn", ParamKind::Number, -100, 100, 0, 0, "", "Fine", 1, Where::Page, 40, 152},
    {-1, " VolEnvAtk", ParamKind::Level, 0, 2000, 1000, 0, "", "A*", 1, Where::Page, 40, 214},
    {-1, " VolEnvDcy", ParamKind::Level, 0, 2000, 1000, 0, "", "D*", 1, Where::Page, 40, 258},
    {-1, " VolEnvSus", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "S+", 1, Where::Page, 40, 302},
    {-1, " VolEnvRls", ParamKind::Level, 0, 2000, 1000, 0, "", "R*", 1, Where::Page, 40, 346},
    {-1, " ModEnvAtk", ParamKind::Level, 0, 2000, 1000, 0, "", "A*", 1, Where::ModEnv, 36, 16},
    {-1, " ModEnvDcy", ParamKind::Level, 0, 2000, 1000, 0, "", "D*", 1, Where::ModEnv, 36, 62},
    {-1, " ModEnvSus", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "S+", 1, Where::ModEnv, 36, 108},
    {-1, " ModEnvRls", ParamKind::Level, 0, 2000, 1000, 0, "", "R*", 1, Where::ModEnv, 36, 154},
    {-1, " FltC", ParamKind::Level, 0, 2000, 1000, 0, "", "Cutoff*", 1, Where::Page, 40, 408},
    {-1, " FltQ", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "Q+", 1, Where::Page, 40, 454},
    {-1, " ModFltEnv", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "FltEnv+", 1, Where::ModEnv, 36, 200},
    {-1, " ModFrq", ParamKind::Level, 0, 2000, 1000, 0, "", "Frq*", 1, Where::ModWheel, 36, 60},
    {-1, " ModAmt", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "Mod+", 1, Where::ModWheel, 36, 16},
    {-1, " ModHold", ParamKind::Level, 0, 2000, 1000, 0, "", "Hold", 1, Where::ModWheel, 36, 104},
    {-1, " ModModDepth", ParamKind::Level, 0, 1667, 1000, 0, "", "Depth", 1, Where::ModWheel, 36, 148},
    // The default is the level of gain 0.5 on the 60 dB scale.
    {-1, " ModModPitch", ParamKind::Level, -1667, 1667, 900, 0, "", "ToPitch", 23, Where::ModWheel, 16, 248},
    {-1, " ModModPan", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "ToPan", 23, Where::ModWheel, 30, 248},
    {-1, " ModModVol", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "To Vol", 23, Where::ModWheel, 44, 248},
    {-1, " ModModCutoff", ParamKind::Level, -1667, 1667, 0, 0, "", "To Cutoff", 23, Where::ModWheel, 58, 248},
    {-1, "Sample+", ParamKind::Ratio, 0, 1000, 0, 0, "", "StartSample+", 23, Where::Page, 96, 674},
    {-1, "PortaTime", ParamKind::Timecents, -13160, 12000, -13160, 0, "", "Porta-Time", 1, Where::Page, 40, 674},
    {-1, " MaxVoices", ParamKind::Number, 0, 120, 0, 0, "", "MaxVoices", 25, Where::Page, 4, 614},
    {-1, "LegatoOn", ParamKind::OffOn, 0, 1, 0, 0, "", "Legato", 25, Where::Page, 4, 706},
    {-1, "KeyToVolume", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "Key2Vol", 1, Where::Page, 40, 516},
    {-1, "KeyToSpeed", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "Key2Spd", 1, Where::Page, 40, 562},
    {-1, "VelToSpeed", ParamKind::Bipolar, -1000, 1000, 0, 0, "", "Vel2Spd", 1, Where::Page, 40, 608},
    {-1, "ReverbAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "Reverb+", 23, Where::Page, 111, 674},
    {-1, "ChorusAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "Chorus+", 23, Where::Page, 126, 674},
    {-1, "DelayAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "Delay+", 23, Where::Page, 156, 674},
    {-1, "DistAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "Dist+", 23, Where::Page, 171, 674},
    {-1, "PhaserAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "Phaser+", 23, Where::Page, 141, 674},
    {-1, "XFilterAmt", ParamKind::Ratio, 0, 1000, 0, 0, "", "XFilter+", 23, Where::Page, 186, 674},
    {-1, " FilterType", ParamKind::Number, 0, 255, 0, 0, "", "Filter Type", 25, Where::Page, 186, 554},
    {-1, " PitchBendRangeCrs", ParamKind::Number, 0, 127, 2, 0, "", "", 0, Where::None, 0, 0},
    {-1, " PitchBendRangeFine", ParamKind::Number, 0, 100, 0, 0, "", "", 0, Where::None, 0, 0},
};

// The three parameters of each channel outside its group, at 1025 + 16 x block.
constexpr ChannelRow kExtraRows[3] = {
    {-1, " OutIdx", ParamKind::Number, 0, 15, 0, 0, "", "Audio Output Index", 25, Where::Page, 186, 200},
    {-1, " KeyAdd", ParamKind::Number, -60, 60, 0, 0, "", "Key+", 23, Where::Page, 186, 310},
    {-1, " GainEx", ParamKind::Level, 0, 1502, 1000, 0, "", "GainX", 23, Where::Page, 186, 416},
};

// A send amount by group offset: the send it feeds and its controller.
struct SendRow {
    int32_t Offset;
    synth::SendIndex Send;
    int32_t Controller;
};
constexpr SendRow kSendRows[] = {
    {kOffReverbAmt, synth::kSendReverb, 91},     {kOffReverbAmt + 1, synth::kSendChorus, 93},
    {kOffReverbAmt + 2, synth::kSendDelay, 88},  {kOffReverbAmt + 3, synth::kSendDistortion, 89},
    {kOffReverbAmt + 4, synth::kSendPhaser, 95}, {kOffReverbAmt + 5, synth::kSendXFilter, 90},
};

constexpr std::pair<int32_t, const char*> kControllerNames[] = {
    {70, "Variation"},    {71, "FltEnvAmt"},      {72, "Release"},    {73, "Attack"},
    {74, "Cutoff"},       {75, "Decay"},          {76, "Sustain"},    {77, "Q"},
    {78, "StartSample"},  {79, "ResetSamplePos"}, {88, "DelayLevel"}, {89, "DistLevel"},
    {90, "XFilterLevel"},
};

std::string ChannelName(int32_t Channel, const char* Suffix)
{
    return ("Chn" + std::to_string(Channel + 1) + Suffix).substr(0, kNameLength);
}

bool ReadsEmpty(const std::string& text) { return fnd::LowerCase(fnd::TrimBlanks(text)) == "empty"; }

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
        PagePanels.fill(-1);
        ModWheelPanels.fill(-1);
        ModEnvPanels.fill(-1);
    }

    // ---- parameters ----
    void PrepareEditor() override
    {
        TMIDIMultiChannelSynth::PrepareEditor();
        if (FXRolesPlaced) return;
        FXRolesPlaced = true;
        for (int32_t r = 0; r <= kLastFXRole; ++r)
            RoleParam[size_t(r)] = int16_t(kFirstFXParam + r);
        RoleParam[size_t(synth::kFirstOptionalRole)] = kDistVolTrackAmt;
        RoleParam[size_t(synth::kFirstOptionalRole) + 1] = kDistVolTrackAmt + 1;
        BuildFXParamMap();
    }

    void DeclareParameters() override
    {
        const bool declared = ParamInfos && ParamInfos->Declared;
        TMIDIMultiChannelSynth::DeclareParameters();
        if (declared || !ParamInfos) return;
        auto put = [&](int32_t Index, int32_t Channel, const ChannelRow& Row, int32_t Default) {
            TParamInfo& d = ParamInfos->Items[size_t(Index)];
            ClearParamInfoControl(d);
            cards::ParamRow p = Row.Param;
            p.Default = Default;
            cards::DeclareRow(d, p, ChannelName(Channel, Row.Param.Name));
            const int32_t panel = PanelOf(Channel, Row.Panel);
            if (panel >= 0) SetParamControl(d, Row.Control, panel, Row.Left, Row.Top, 0, Row.Label, BoxLook(Row.Control));
        };
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            for (int32_t g = 0; g < kChannelParams; ++g) {
                const ChannelRow& row = kChannelRows[g];
                const bool drums = g == kOffIsPerc && c == kDrumChannel;
                put(ChannelParam(c, g), c, row, drums ? 1 : row.Param.Default);
            }
            for (int32_t x = 0; x < 3; ++x)
                put(kFirstExtraParam + kMidiChannels * x + c, c, kExtraRows[x], kExtraRows[x].Param.Default);
        }
    }

    void ParameterChanged(int32_t I) override
    {
        TMIDIMultiChannelSynth::ParameterChanged(I);
        if (!ValidParameter(I)) return;
        if (I >= kFirstChannelParam && I < kFirstChannelParam + kMidiChannels * kChannelParams) {
            const int32_t c = (I - kFirstChannelParam) / kChannelParams;
            ChannelParameterChanged(c, I - ChannelParam(c, 0));
        } else if (I >= kFirstExtraParam && I < kFirstExtraParam + 3 * kMidiChannels) {
            const int32_t c = (I - kFirstExtraParam) % kMidiChannels;
            TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
            const int32_t v = GetParameterInt(I);
            switch ((I - kFirstExtraParam) / kMidiChannels) {
            case 0:
                // A port the card does not have sends the channel to the main mix.
                S.OutputPort = v >= 0 && v < kOutputPorts ? v : 0;
                break;
            case 1:
                S.KeyAdd = v;
                break;
            default:
                S.GainEx = Gain(GetParameter(I));
                ChannelControllerChanged(c, 7);
                break;
            }
        }
    }

    void ChannelParameterChanged(int32_t c, int32_t g)
    {
        TMIDIChannelBlock& b = Channels[size_t(c)];
        TMIDIChannelSettings& S = b.Settings;
        auto& R = b.Params;
        const float v = GetParameter(ChannelParam(c, g));
        const int32_t iv = GetParameterInt(ChannelParam(c, g));
        const float lin = v * kMilli, gain = Gain(v);
        switch (g) {
        case kOffVol:
            S.Volume = lin;
            return ChannelControllerChanged(c, 7);
        case kOffPan:
            S.Pan = lin;
            return ChannelControllerChanged(c, 10);
        case kOffBank:
            S.Bank = iv;
            return ProgramChanged(c);
        case kOffIsPerc:
            S.IsPerc = iv > 0 ? 1 : 0;
            return ProgramChanged(c);
        case kOffPatch:
            S.Program = iv;
            return ProgramChanged(c);
        case kOffCrs:
        case kOffFn:
            S.Tune = float(GetParameterInt(ChannelParam(c, kOffCrs))) +
                     float(GetParameterInt(ChannelParam(c, kOffFn))) * 0.01f;
            return UpdateChannelTune(c);
        case 7:
            S.AttackFactor = gain;
            return ChannelControllerChanged(c, 73);
        case 8:
            S.DecayFactor = gain;
            return ChannelControllerChanged(c, 75);
        case 9:
            S.SustainAdjust = lin;
            return ChannelControllerChanged(c, 76);
        case 10:
            S.ReleaseFactor = gain;
            return ChannelControllerChanged(c, 72);
        case 11:
            R[size_t(cp::kModAttackScale)] = gain;
            return;
        case 12:
            R[size_t(cp::kModDecayScale)] = gain;
            return;
        case 13:
            R[size_t(cp::kModSustainOffset)] = lin;
            return;
        case 14:
            R[size_t(cp::kModReleaseScale)] = gain;
            return;
        case 15:
            S.CutoffFactor = gain;
            return ChannelControllerChanged(c, 74);
        case 16:
            S.QAdjust = lin;
            return ChannelControllerChanged(c, 77);
        case kOffModFltEnv:
            S.FltEnvAdjust = lin;
            return ChannelControllerChanged(c, 71);
        case kOffModFrq:
            S.ModFrqFactor = gain;
            return UpdateChannelModSpeed(c);
        case 19:
            S.ModAmt = lin;
            return ChannelControllerChanged(c, 1);
        case 20:
            R[size_t(cp::kLfoDelayScale)] = gain;
            return;
        case 21:
            S.ModDepth = gain;
            return ChannelControllerChanged(c, 1);
        case 22:
            S.ModPitch = gain;
            return ChannelControllerChanged(c, 1);
        case 23:
            S.ModPan = lin;
            return ChannelControllerChanged(c, 1);
        case 24:
            S.ModVol = lin;
            return ChannelControllerChanged(c, 1);
        case 25:
            S.ModCutoff = gain;
            return ChannelControllerChanged(c, 1);
        case 26:
            S.StartAdjust = lin;
            return ChannelControllerChanged(c, 78);
        case 27:
            S.PortaTime = float(TimecentsToMsInt(v));
            return UpdateChannelGlide(c);
        case kOffMaxVoices:
            S.MaxVoices = iv;
            return UpdateChannelPolyphony(c);
        case kOffLegato:
            S.LegatoOn = iv > 0 ? 1 : 0;
            return;
        case 30:
            S.ChanKeyToVolume = lin;
            return UpdateChannelScaling(c);
        case 31:
            S.ChanKeyToSpeed = lin;
            return UpdateChannelScaling(c);
        case 32:
            S.ChanVelToSpeed = lin;
            return UpdateChannelScaling(c);
        case kOffFilterType:
            S.FilterType = iv;
            return UpdateChannelFilterType(c);
        case kOffBendCrs:
        case kOffBendCrs + 1:
            S.BendRange = float(GetParameterInt(ChannelParam(c, kOffBendCrs))) +
                          float(GetParameterInt(ChannelParam(c, kOffBendCrs + 1))) * 0.01f;
            return UpdateChannelBend(c);
        default:
            break;
        }
        for (const SendRow& s : kSendRows)
            if (s.Offset == g) {
                SendAmount(S, s.Send) = lin;
                ChannelControllerChanged(c, s.Controller);
            }
    }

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
        TMIDIChannelBlock& b = Channels[size_t(c)];
        const TMIDIChannelSettings& S = b.Settings;
        auto& R = b.Params;
        const float* raw = b.Controllers.Raw;
        auto pair = [&](int32_t m) { return std::clamp(raw[m] + raw[m + 32] / 127.0f, 0.0f, 1.0f); };
        auto gainOf = [&](int32_t k) { return ChannelController(c, k, 1.0f); };
        auto offsetOf = [&](int32_t k) { return ChannelController(c, k, 0.0f); };
        auto send = [&](float Amount, int32_t Controller, synth::SendIndex Send) {
            const float x = std::clamp(Amount + raw[Controller] + GlobalSend[size_t(Send)], 0.0f, 1.0f);
            R[size_t(kFirstSendWord + Send)] = x;
            b.Settings.SendOn[size_t(Send)] = x != 0.0f ? 1 : 0;
        };
        switch (n) {
        case 1:
        case 2:
        case 33:
        case 34:
        case 92:
        case cards::kChannelPressureController: {
            const float W = pair(1), Br = pair(2), P = raw[cards::kChannelPressureController];
            const float D = S.ModDepth, A = S.ModAmt, GD = GlobalModDepth, GA = GlobalModAmt;
            R[size_t(cp::kPanLfoMod)] = S.ModPan * D * GD * (W + A);
            R[size_t(cp::kCutoffLfoMod)] = D * S.ModCutoff * GD * (W + A + GA);
            R[size_t(cp::kPitchLfoMod)] = D * S.ModPitch * GD * (A + W + P + Br + GA);
            R[size_t(cp::kVolumeLfoMod)] = D * S.ModVol * GD * (W + A + GA) + raw[92];
            break;
        }
        case 5:
        case 37:
        case 65:
            UpdateChannelGlide(c);
            break;
        case 7:
        case 8:
        case 10:
        case 11:
        case 39:
        case 40:
        case 42:
        case 43: {
            const float V = S.Volume * S.GainEx, p = S.Pan;
            const float Cv = pair(7), Ce = pair(11), Cp = pair(10);
            const float balance = raw[8] + raw[40] / 127.0f;
            const float Bl = balance >= 0.5f ? 1 - (balance - 0.5f) * 0.5f : (0.5f - balance) * 2 + 1;
            const float Brt = balance >= 0.5f ? (balance - 0.5f) * 2 + 1 : 1 - (0.5f - balance) * 0.5f;
            R[size_t(cp::kLeftGain)] = 2 * (1 - p) * V * 2 * (1 - Cp) * Bl * Cv * Ce;
            R[size_t(cp::kRightGain)] = 2 * p * V * 2 * Cp * Brt * Cv * Ce;
            // A SoundFont was authored for its format's default modulators: volume and
            // expression attenuate 40 log10 (a square of the value), volume stands at 100
            // until the file sends it, and pan keeps constant power (1 in the middle, as above).
            const float sv = b.Arrived[7] ? Cv : kGMDefaultVolume, level = sv * sv * Ce * Ce;
            const float a = Cp * std::numbers::pi_v<float> * 0.5f;
            b.SoundFontGains[0] = 2 * (1 - p) * V * std::numbers::sqrt2_v<float> * std::cos(a) * Bl * level;
            b.SoundFontGains[1] = 2 * p * V * std::numbers::sqrt2_v<float> * std::sin(a) * Brt * level;
            break;
        }
        case 70:
        case 71:
        case 74:
        case 77:
            R[size_t(cp::kCutoffEnvMod)] = S.FltEnvAdjust * 120.0f + offsetOf(70) * 30.0f + offsetOf(71) * 120.0f;
            R[size_t(cp::kQOffset)] = offsetOf(70) + S.QAdjust + GlobalQ + offsetOf(77);
            R[size_t(cp::kCutoffScale)] = gainOf(74) * S.CutoffFactor * GlobalCutoff;
            break;
        case 72:
            R[size_t(cp::kReleaseScale)] = gainOf(72) * S.ReleaseFactor;
            break;
        case 73:
            R[size_t(cp::kAttackScale)] = gainOf(73) * S.AttackFactor;
            break;
        case 75:
            R[size_t(cp::kDecayScale)] = gainOf(75) * S.DecayFactor;
            break;
        case 76:
            R[size_t(cp::kSustainOffset)] = offsetOf(76) + S.SustainAdjust;
            break;
        case 78:
            R[size_t(cp::kStartOffset)] = std::min(S.StartAdjust + raw[78], 1.0f);
            break;
        case 79:
            SetStartPositionAll(raw[79]);
            break;
        case 88:
            send(S.DelayAmt, 88, synth::kSendDelay);
            break;
        case 89:
            send(S.DistAmt, 89, synth::kSendDistortion);
            break;
        case 90:
            send(S.XFilterAmt, 90, synth::kSendXFilter);
            break;
        case 91:
            send(S.ReverbAmt, 91, synth::kSendReverb);
            break;
        case 93:
            send(S.ChorusAmt, 93, synth::kSendChorus);
            break;
        case 95:
            send(S.PhaserAmt, 95, synth::kSendPhaser);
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
        S.GlideTime = S.PortaTime;
        if (raw[65] >= 0.5f) S.GlideTime *= std::clamp(raw[5] + raw[37] / 127.0f, 0.0f, 1.0f);
        S.GlideInverse = ReciprocalF(S.GlideTime);
    }

    void UpdateChannelPolyphony(int32_t c) override
    {
        TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
        S.PolyLimit = S.MaxVoices > 0 ? S.MaxVoices : PolyLimit;
    }

    void ChannelProgramChanged(int32_t c) override
    {
        RefreshParameter(ChannelParam(c, kOffBank), false);
        RefreshParameter(ChannelParam(c, kOffPatch), false);
    }

    // The name of channel c's program in its bank (percussion presets when it plays them), blank
    // when it reads "empty"; an empty text for no channel.
    std::string GetChannelInstrumentName(int32_t c) const override
    {
        if (c < 0 || c >= kMidiChannels || !Sampler) return {};
        const TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
        const std::string name = fnd::TrimBlanks(Sampler->Banks.GlobalPresetName(S.Bank, S.Program, S.IsPerc != 0));
        return ReadsEmpty(name) ? std::string() : fnd::TrimBlanks(name.substr(0, kNameLength));
    }

    // A reset of the controllers leaves the channel blocks derived from the parameters and the
    // neutral controllers, not from the records' defaults.
    void ResetModulation(int32_t Channel) override
    {
        TMIDIMultiChannelSynth::ResetModulation(Channel);
        if (!ParamInfos || !ParamInfos->Declared) return;
        for (int32_t c = 0; c < kMidiChannels; ++c)
            for (int32_t g = 0; g < kChannelParams; ++g)
                if (g != kOffBank && g != kOffIsPerc && g != kOffPatch) ChannelParameterChanged(c, g);
        for (int32_t p = kFirstExtraParam; p < kDistVolTrackAmt; ++p)
            ParameterChanged(p);
    }

    int32_t GetParameterChannel(int32_t p) override
    {
        if (p >= kFirstChannelParam && p < kFirstFXParam) return (p - kFirstChannelParam) / kChannelParams;
        if (p >= kFirstExtraParam && p < kDistVolTrackAmt) return (p - kFirstExtraParam) % kMidiChannels;
        return 0;
    }

    // ---- MIDI ----
    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        if (Event.Kind != kProgramChange) {
            TMIDIMultiChannelSynth::ReceiveMidi(Event);
            return;
        }
        if (Event.Value < 0 || Event.Number < 0) return;
        const int32_t c = std::clamp<int32_t>(Event.Channel, 0, kMidiChannels - 1);
        cards::PluginLock lock(*this);
        SetParameter(ChannelParam(c, kOffBank), float(Event.Number > 127 ? Event.Number % 128 : Event.Number));
        SetParameter(ChannelParam(c, kOffPatch), float(Event.Value));
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        std::lock_guard lock(GlobalSection);
        auto player = std::make_unique<TDSPSamplerInstr>();
        player->Sampler = Sampler;
        player->SourcePending = 1;
        player->ChannelParams = &Channels[0].Params;
        player->SoundFontGains = Channels[0].SoundFontGains.data();
        player->Reserve(PlayRoom);
        return std::make_unique<TMultiChannelVoice>(std::move(player));
    }

    // Controllers 7, 10 and 88-90 reach the channels; the card's named controllers.
    void DefaultControllerMap() override
    {
        TMIDIMultiChannelSynth::DefaultControllerMap();
        if (!CtrlMap) return;
        for (int32_t cc : {7, 10, 88, 89, 90}) {
            CtrlMap->ClearController(cards::kKindCC, cc);
            CtrlMap->AddMapping(cards::kKindCC, cards::kTargetController, cc, cc);
        }
        for (auto [cc, name] : kControllerNames)
            if (TCCMapping* entry = CtrlMap->GetController(cards::kKindCC, cc)) entry->Label = name;
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            MapParameterToNRPN(ChannelParam(c, kOffModFrq));
            MapParameterToNRPN(ChannelParam(c, kOffModModDepth));
        }
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        TMIDIMultiChannelSynth::UpgradeProgram(Program, Version);
        if (Version < kVersionWithDistTrack) {
            ResetParameterInProgram(Program, kDistVolTrackAmt);
            ResetParameterInProgram(Program, kDistVolTrackAmt + 1);
        }
    }

    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0;
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            Text = "---";
            return true;
        }
        const int32_t n = RoundF(value);
        const int32_t c = GetParameterChannel(index);
        const int16_t kind = ParamInfo(index).Kind;
        if (kind == TSCSamplerBase::kKindBank) {
            const std::string name = Sampler ? Sampler->Banks.GlobalMapName(n) : std::string();
            Text = name.empty() ? std::string() : (std::to_string(n) + "-" + name).substr(0, kDisplayLength);
            return true;
        }
        if (kind == TSCSamplerBase::kKindProgram) {
            const TMIDIChannelSettings& S = Channels[size_t(c)].Settings;
            std::string name =
                Sampler ? fnd::TrimBlanks(Sampler->Banks.GlobalPresetName(S.Bank, n, S.IsPerc != 0)) : std::string();
            Text = ReadsEmpty(name) ? std::string() : name.substr(0, kDisplayLength);
            return true;
        }
        if (index >= kFirstChannelParam && index < kFirstFXParam) {
            const int32_t g = (index - kFirstChannelParam) % kChannelParams;
            if (g == kOffMaxVoices) {
                Text = n == 0 ? "Default" : std::to_string(n);
                return true;
            }
            if (g == kOffFilterType) {
                Text = n == 0 ? "Default" : TSCSamplerBase::FilterTypeText(n);
                return true;
            }
        }
        if (index >= kFirstExtraParam && index < kFirstExtraParam + kMidiChannels) {
            Text = n >= 0 && n < kOutputPorts ? std::to_string(2 * n + 1) + "+" + std::to_string(2 * n + 2) : "";
            return true;
        }
        return TMIDIMultiChannelSynth::GetParameterDisplay(KindCode, Number, Text, X);
    }

    // ---- editor ----
    int32_t PanelOf(int32_t Channel, Where W) const
    {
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
        PageButtons.clear();
        CmdButton = nullptr;
        TMIDIMultiChannelSynth::CreatePanels();
        if (!HasEditor() || !Body) return;
        auto add = [this](TSPThemeGUIControl* Under, const std::string& Caption) {
            auto* panel = new TSPThemeGUIPanel(Under, Caption);
            panel->ShowCaption = !Caption.empty();
            return AddPanel(panel);
        };
        MainPanel = add(Body.get(), "Melodrum");
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            PagePanels[size_t(c)] = add(Panels[size_t(MainPanel)], "MIDI Channel " + std::to_string(c + 1));
            ModWheelPanels[size_t(c)] = add(Panels[size_t(PagePanels[size_t(c)])], "Mod Wheel");
            ModEnvPanels[size_t(c)] = add(Panels[size_t(PagePanels[size_t(c)])], "Modulation Envelope");
        }
        FXPage = add(Panels[size_t(MainPanel)], "FX");
        FXHostPanel = FXPage;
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
        TMIDIMultiChannelSynth::LayoutPanels();
        if (MainPanel < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        const int32_t top = title->AbsTop + title->Height + 2;
        SetPanelBounds(MainPanel, int16_t(title->AbsLeft), int16_t(top), int16_t(EditorWidth - 2 * title->AbsLeft),
                       int16_t(std::max(EditorHeight - top - 2, 40)));
        const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
        const int16_t left = int16_t(main->AbsLeft + 2), pageTop = int16_t(main->AbsTop + kPagesTop);
        const int16_t width = int16_t(main->Width - 4), height = int16_t(std::max(main->Height - kPagesTop - 2, 20));
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            SetPanelBounds(PagePanels[size_t(c)], left, pageTop, width, height);
            const int16_t subTop = int16_t(pageTop + kSubPanelsTop), half = int16_t(width / 2 - 3);
            const int16_t subHeight = int16_t(std::max(height - kSubPanelsTop - 2, 10));
            SetPanelBounds(ModWheelPanels[size_t(c)], int16_t(left + 2), subTop, half, subHeight);
            SetPanelBounds(ModEnvPanels[size_t(c)], int16_t(left + half + 4), subTop, half, subHeight);
        }
        SetPanelBounds(FXPage, left, pageTop, width, height);
        LayoutFXPages(int16_t(left + 2), int16_t(pageTop + 40), int16_t(width - 4), int16_t(std::max(height - 42, 10)));
    }

    // Page buttons "Chan1".."Chan16" and "FX" in two rows, and the "Cmd" menu; made once.
    void UpdatePanels() override
    {
        TMIDIMultiChannelSynth::UpdatePanels();
        if (MainPanel < 0 || !PageButtons.empty()) return;
        for (int32_t k = 0; k <= kFXPageIndex; ++k) {
            const std::string caption = k < kMidiChannels ? "Chan" + std::to_string(k + 1) : "FX";
            const int32_t row = k < 8 ? 0 : 1, column = k < 8 ? k : k - 8;
            PageButtons.push_back(AddNoteBookButton(caption, kPageGroup, Panels[size_t(MainPanel)],
                                                    2 + kPageButtonStep * column,
                                                    row ? kPageButtonTop2 : kPageButtonTop1, k));
        }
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
        ShowEditor();
        if (c >= 0 && c < kMidiChannels && size_t(c) < PageButtons.size() && PageButtons[size_t(c)])
            PageButtons[size_t(c)]->Click(0, 0);
    }

    std::array<int32_t, kMidiChannels> PagePanels{}, ModWheelPanels{}, ModEnvPanels{};
    int32_t FXPage = -1;
    std::vector<TSPThemeGUINoteBookButton*> PageButtons;
    TSPThemeGUIPopupButton* CmdButton = nullptr;
};

} // namespace

// ---- commands of the "Cmd" menu ----

void smp::FillMelodrumCommands(TMIDIMultiChannelSynth& Card, TMenuItemModel& Menu)
{
    auto add = [](TMenuItemModel& Into, const std::string& Caption, TMenuItemModel::TClick Click) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        item->OnClick = std::move(Click);
        return Into.Add(std::move(item));
    };
    TMIDIMultiChannelSynth* card = &Card;
    add(Menu, "Reset All Channels", [card](const TMenuItemModel&) {
        for (int32_t c = 0; c < kMidiChannels; ++c)
            ResetMelodrumChannel(*card, c);
    });
    TMenuItemModel* channels = add(Menu, "Reset Channel", nullptr);
    for (int32_t c = 0; c < kMidiChannels; ++c)
        add(*channels, std::to_string(c + 1), [card, c](const TMenuItemModel&) { ResetMelodrumChannel(*card, c); });
    add(Menu, "Reset Globals", [card](const TMenuItemModel&) { ResetMelodrumGlobals(*card); });
}

void smp::ResetMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel)
{
    if (Channel < 0 || Channel >= kMidiChannels) return;
    for (int32_t g = 0; g < kChannelParams; ++g)
        Card.ResetParameter(ChannelParam(Channel, g));
    for (int32_t x = 0; x < 3; ++x)
        Card.ResetParameter(kFirstExtraParam + kMidiChannels * x + Channel);
}

void smp::ResetMelodrumGlobals(TMIDIMultiChannelSynth& Card)
{
    for (int32_t p = TMIDIMultiChannelSynth::kGain; p <= TMIDIMultiChannelSynth::kLastGlobal; ++p)
        if (Card.ValidParameter(p) && !Card.ParamInfo(p).Name.empty()) Card.ResetParameter(p);
}

std::string smp::MelodrumInstrumentName(TMIDIMultiChannelSynth& Card, int32_t Channel)
{
    auto* m = dynamic_cast<TMelodrum*>(&Card);
    return m ? m->GetChannelInstrumentName(Channel) : std::string();
}

void smp::ShowMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel)
{
    if (auto* m = dynamic_cast<TMelodrum*>(&Card)) m->ShowEditorForChannel(Channel);
}

TDSPPLuginX** smp::MelodrumRizudUdivMain() { return (new TMelodrum)->GetHandle(); }
