#include <algorithm>

#include "foundation/conversions.h"
#include "plugins/param_info.h"
#include "synthengine/fx_rack.h"

using namespace synth;

namespace {

inline constexpr size_t kDisplayLength = 20;

// Part p of a filter block: 1 type, 2 cutoff, 3 Q, 4 bandwidth.
void SetFilterPart(TDSPMultiFilter& F, int32_t Part, float X)
{
    switch (Part) {
    case 1:
        if (F.FilterTypeValue() != X) F.SetFilterType(X);
        break;
    case 2:
        F.Filter().SetCutoff(X);
        break;
    case 3:
        F.Filter().SetResonance(X);
        break;
    case 4:
        F.Filter().SetBandwidth(X);
        break;
    default:
        break;
    }
}

} // namespace

float TRizududivGFXSynth::RoleValue(int32_t Role) const
{
    const int32_t i = RoleParam[size_t(Role)];
    return i >= 0 ? GetParameter(i) : RoleTable()[size_t(Role)].Default;
}

int32_t TRizududivGFXSynth::RoleInt(int32_t Role) const { return RoundF(RoleValue(Role)); }

uint8_t& TRizududivGFXSynth::ChannelMode(int32_t ModeRole)
{
    switch (ModeRole) {
    case kRoleDistChannelMode:
        return DistChannelMode;
    case kRolePhaserChannelMode:
        return PhaserChannelMode;
    case kRoleDelayChannelMode:
        return DelayChannelMode;
    case kRoleChorusChannelMode:
        return ChorusChannelMode;
    case kRoleXFilterChannelMode:
        return XFilterChannelMode;
    default:
        return EQChannelMode;
    }
}

// Only mode 1 links; the other values keep both sides separate.
bool TRizududivGFXSynth::Linked(int32_t Role)
{
    const int32_t mode = ChannelModeRoleOf(Role);
    return mode >= 0 && ChannelMode(mode) == 1;
}

float TRizududivGFXSynth::SideValue(int32_t Role)
{
    const int32_t left = LeftCounterpart(Role);
    const int32_t from = left >= 0 && Linked(Role) ? left : Role;
    return ConvertRoleValue(from, RoleValue(from));
}

void TRizududivGFXSynth::BuildFXParamMap()
{
    ParamRole.assign(size_t(std::max(ParameterCount, 0)), -1);
    for (int32_t r = 0; r < kRoleCount; ++r) {
        const int32_t i = RoleParam[size_t(r)];
        if (i >= 0 && i < ParameterCount) ParamRole[size_t(i)] = int16_t(r);
    }
    ModDestRoles.clear();
    ModDestNames.clear();
    ModDestTouched.clear();
    DestRole.fill(0);
    ModDestCount = 0;
    for (const ModDestination& d : ModDestinationTable()) {
        ModDestRoles.push_back(d.Role);
        ModDestNames.emplace_back(d.Name);
        ModDestTouched.push_back(0);
        if (ModDestCount > 0) DestRole[size_t(d.Role)] = 1;
        ++ModDestCount;
    }
}

void TRizududivGFXSynth::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    if (!FXRolesPlaced || ParamInfos->Declared) return;
    const auto& table = RoleTable();
    for (int32_t r = 0; r < kRoleCount; ++r) {
        const int32_t i = RoleParam[size_t(r)];
        if (i < 0 || i >= int32_t(ParamInfos->Items.size())) continue;
        if (r >= kFirstOptionalRole && i == 0) continue;
        const RoleInfo& info = table[size_t(r)];
        TParamInfo& d = ParamInfos->Items[size_t(i)];
        if (info.Real)
            InitParamInfoReal(info.Kind, d, info.Name, info.Randomizable, int32_t(info.Default), int32_t(info.Min),
                              int32_t(info.Max), info.Min, info.Max, info.Step, 0, info.Hint);
        else
            InitParamInfo(info.Kind, d, info.Name, info.Randomizable, int32_t(info.Default), int32_t(info.Min),
                          int32_t(info.Max), info.Hint);
        d.ProgramIndependent = info.ProgramIndependent;
    }
    PlaceFXControls();
}

void TRizududivGFXSynth::DefaultControllerMap()
{
    TDSPPLuginX::DefaultControllerMap();
    if (!FXRolesPlaced) return;
    for (int16_t r : NRPNRoles())
        if (RoleParam[size_t(r)] >= 0) MapParameterToNRPN(RoleParam[size_t(r)]);
}

void TRizududivGFXSynth::ReapplyModDestinations(int32_t FirstRole, int32_t LastRole)
{
    for (int32_t j = 1; j < ModDestCount; ++j) {
        const int32_t r = ModDestRoles[size_t(j)];
        if (r >= FirstRole && r <= LastRole && RoleParam[size_t(r)] >= 0) ParameterChanged(RoleParam[size_t(r)]);
    }
}

void TRizududivGFXSynth::ParameterChanged(int32_t Index)
{
    TDSPPLuginX::ParameterChanged(Index);
    if (!FXRolesPlaced) return;
    const int32_t role = ParamRoleOf(Index);
    if (role >= 0) HandleRole(role, Index);
}

void TRizududivGFXSynth::HandleRole(int32_t Role, int32_t Index)
{
    const float v = GetParameter(Index);
    const int32_t iv = RoundF(v);
    switch (Role) {
    case kRoleFxPower:
        FXOn = iv == 1;
        if (!FXOn) NotifyEffectsEnabledChanged();
        return;
    case kRolePreShift:
    case kRolePostShift:
        UpdateShiftLengths();
        return;
    case kRolePreAmp:
    case kRolePostAmp: {
        const float g = LevelToLin(v * 0.001f);
        const bool active = g <= 0.995f || g >= 1.015f;
        (Role == kRolePreAmp ? PreGain : PostGain) = g;
        (Role == kRolePreAmp ? PreGainActive : PostGainActive) = active;
        return;
    }
    case kRoleDistChannelMode:
    case kRolePhaserChannelMode:
    case kRoleDelayChannelMode:
    case kRoleChorusChannelMode:
    case kRoleXFilterChannelMode:
    case kRoleEQChannelMode: {
        ChannelMode(Role) = uint8_t(std::clamp(iv, 0, 255));
        int32_t first = 0, last = -1;
        EffectRoleRange(Role, first, last);
        ReapplyModDestinations(first, last);
        return;
    }
    case kRoleFXModOn:
        return;
    case kRoleProcessType:
        ProcessType = iv > 1 || iv < 0 ? 0 : iv;
        return;
    case kRoleFXReset:
        if (v >= 50) {
            SetParameter(Index, 0);
            RecreateEffects(UpdateCount == 0);
        }
        return;
    case kRoleAllInAmt:
        for (TDSPStereoEffect* e : Chain)
            e->SetMasterInputAmount(LevelToLin(v * 0.001f));
        return;
    case kRoleMIDIModCCMode:
        ModulationDepthsEnabled = uint8_t(iv) != 0;
        return;
    case kRoleMIDIModCCAmt:
        ModulationDepth = v * 0.001f;
        return;
    default:
        break;
    }
    if (Role >= kFirstOrderRole && Role <= kLastOrderRole) {
        MoveEffectInChain(EngineOfOrderRole(Role), iv);
        return;
    }
    if (Role >= kFirstMatrixRole && Role <= kLastMatrixRole) {
        HandleMatrixChange(Role, Index);
        return;
    }
    if (Role >= kRoleLimiterThreshold && Role <= kRoleOutFilterBandwidth) {
        HandleOutputRole(Role, Index);
        return;
    }
    if (DestRole[size_t(Role)]) {
        ModBase[size_t(Role)] = ConvertRoleValue(Role, v);
        ApplyModulated(Role, 0);
        return;
    }
    SetTarget(Role, SideValue(Role));
    const int32_t right = RightCounterpart(Role);
    if (right >= 0 && Linked(Role) && RoleParam[size_t(right)] >= 0) ParameterChanged(RoleParam[size_t(right)]);
}

void TRizududivGFXSynth::ApplyModulated(int32_t Role, float M)
{
    const int32_t left = LeftCounterpart(Role);
    const float base = left >= 0 && Linked(Role) ? ModBase[size_t(left)] : ModBase[size_t(Role)];
    SetTarget(Role, base * (1.0f + M));
    const int32_t right = RightCounterpart(Role);
    if (right >= 0 && Linked(Role) && DestRole[size_t(right)]) ApplyModulated(right, M);
}

void TRizududivGFXSynth::SetTarget(int32_t Role, float X)
{
    const int32_t i = int32_t(X >= 0 ? X + 0.5f : X - 0.5f);
    const bool on = X != 0;
    if (Role >= kRoleFirstInAmt && Role < kRoleAllInAmt) {
        // The input amounts follow the engines in the order of the order roles.
        EngineOfOrderRole(kFirstOrderRole + Role - kRoleFirstInAmt)->SetInputAmount(X);
        return;
    }
    if (Role >= 12 && Role <= 34) { // reverb
        if (Role >= 24 && Role <= 33) {
            const int32_t part = (Role - 24) % 5;
            if (part == 0)
                (Role < 29 ? Reverb->InputFilter1Enabled : Reverb->InputFilter2Enabled) = on;
            else
                SetFilterPart(Role < 29 ? Reverb->InputFilter1 : Reverb->InputFilter2, part, X);
            return;
        }
        switch (Role) {
        case 12:
            Reverb->SetEnabled(on);
            break;
        case 13:
            Reverb->SetTime(X);
            break;
        case 14:
            Reverb->SetDamping(X);
            break;
        case 15:
            Reverb->SetInitialDelay(X);
            break;
        case 16:
            Reverb->SetInitialDelayFeedback(X);
            break;
        case 17:
            Reverb->SetType(i);
            break;
        case 18:
            Reverb->SetRoomSize(X);
            break;
        case 19:
            Reverb->SetWetGain(X);
            break;
        case 20:
            Reverb->SetPan(X);
            break;
        case 21:
            Reverb->SetMix(X);
            break;
        case 22:
            Reverb->SetInvertLeft(on);
            break;
        case 23:
            Reverb->SetInvertRight(on);
            break;
        case 34:
            Reverb->SetDryGain(X);
            break;
        default:
            break;
        }
        return;
    }
    if (Role >= 43 && Role <= 62) { // distortion filters
        const int32_t block = (Role - 43) / 5;
        const int32_t part = (Role - 43) % 5;
        TDSPMultiFilter* const filters[4] = {&Distortion->FilterLeft1, &Distortion->FilterLeft2,
                                             &Distortion->FilterRight1, &Distortion->FilterRight2};
        if (part == 0) {
            bool* const flags[4] = {&Distortion->FilterLeft1On, &Distortion->FilterLeft2On, &Distortion->FilterRight1On,
                                    &Distortion->FilterRight2On};
            *flags[block] = on;
        } else {
            SetFilterPart(*filters[block], part, X);
        }
        return;
    }
    if (Role >= 156 && Role <= 195) { // X-filter blocks
        const int32_t side = Role >= 176 ? 1 : 0;
        const int32_t k = (Role - (side ? 176 : 156)) / 5;
        const int32_t part = (Role - (side ? 176 : 156)) % 5;
        if (part == 0)
            XFilter->SetSegmentLength(side, k, i);
        else
            SetFilterPart(XFilter->Slots[side][k].Filter, part, X);
        return;
    }
    switch (Role) {
    // distortion
    case 35:
        Distortion->SetEnabled(on);
        break;
    case 36:
        Distortion->SetWetGain(X);
        break;
    case 37:
        Distortion->SetPan(X);
        break;
    case 38:
        Distortion->SetMix(X);
        break;
    case 39:
        Distortion->SetInvertRight(on);
        break;
    case 40:
        Distortion->SetInvertLeft(on);
        break;
    case 41:
        Distortion->SetDriveLeft(X);
        break;
    case 42:
        Distortion->SetDriveRight(X);
        break;
    case 63:
        Distortion->SetSurround(X);
        break;
    case 64:
        Distortion->SetNegate(on);
        break;
    case 65:
        Distortion->SetCurveLeft(uint8_t(std::clamp(i, 0, 255)));
        break;
    case 66:
        Distortion->SetCurveRight(uint8_t(std::clamp(i, 0, 255)));
        break;
    case 67:
        Distortion->SetPreFilter(on);
        break;
    case 68:
        Distortion->SetClipMode(uint8_t(std::clamp(i, 0, 255)));
        break;
    case 69:
        Distortion->SetClipThreshold(X);
        break;
    case 70:
        Distortion->SetClipLevel(X);
        break;
    case 71:
        Distortion->SetClipType(uint8_t(std::clamp(i, 0, 255)));
        break;
    case 73:
        Distortion->SetDryGain(X);
        break;
    case 315:
        Distortion->SetTrackAmount(X);
        break;
    case 316:
        Distortion->SetTrackMode(i);
        break;
    // phaser
    case 74:
        Phaser->SetEnabled(on);
        break;
    case 75:
        Phaser->SetWetGain(X);
        break;
    case 76:
        Phaser->SetPan(X);
        break;
    case 77:
        Phaser->SetMix(X);
        break;
    case 78:
        Phaser->SetInvertLeft(on);
        break;
    case 79:
        Phaser->SetInvertRight(on);
        break;
    case 80:
        Phaser->SetPhaseLeft(X);
        break;
    case 81:
        Phaser->SetPhaseRight(X);
        break;
    case 82:
        Phaser->SetDepthLeft(X);
        break;
    case 83:
        Phaser->SetDepthRight(X);
        break;
    case 84:
        Phaser->SetFeedbackLeft(X);
        break;
    case 85:
        Phaser->SetFeedbackRight(X);
        break;
    case 86:
        Phaser->SetCrossLeftToRight(X);
        break;
    case 87:
        Phaser->SetCrossRightToLeft(X);
        break;
    case 88:
        Phaser->LfoLeft.SetWaveform(X);
        break;
    case 89:
        Phaser->LfoRight.SetWaveform(X);
        break;
    case 90:
        Phaser->LfoLeft.SetAmplitude(X);
        break;
    case 91:
        Phaser->LfoRight.SetAmplitude(X);
        break;
    case 92:
        Phaser->LfoLeft.SetFrequency(X);
        break;
    case 93:
        Phaser->LfoRight.SetFrequency(X);
        break;
    case 94:
        Phaser->SetStagesLeft(i);
        break;
    case 95:
        Phaser->SetStagesRight(i);
        break;
    case 96:
        Phaser->SetStereoOffset(X);
        break;
    case 98:
        Phaser->SetDryGain(X);
        break;
    // delay
    case 99:
        Delay->SetEnabled(on);
        break;
    case 100:
        Delay->SetTempoSync(on);
        break;
    case 101:
        Delay->SetMix(X);
        break;
    case 102:
        Delay->SetWetGain(X);
        break;
    case 103:
        Delay->SetLengthLeft(i);
        break;
    case 104:
        Delay->SetLengthRight(i);
        break;
    case 105:
        Delay->SetInvertRight(on);
        break;
    case 106:
        Delay->SetInvertLeft(on);
        break;
    case 107:
        Delay->SetCrossLeftToRight(X);
        break;
    case 108:
        Delay->SetCrossRightToLeft(X);
        break;
    case 109:
        Delay->SetFeedbackLeft(X);
        break;
    case 110:
        Delay->SetFeedbackRight(X);
        break;
    case 111:
        Delay->SetFilterLeftEnabled(on);
        break;
    case 112:
        SetFilterPart(Delay->FilterLeft, 2, X);
        break;
    case 113:
        SetFilterPart(Delay->FilterLeft, 3, X);
        break;
    case 114:
        SetFilterPart(Delay->FilterLeft, 4, X);
        break;
    case 115:
        Delay->SetFilterRightEnabled(on);
        break;
    case 116:
        SetFilterPart(Delay->FilterRight, 2, X);
        break;
    case 117:
        SetFilterPart(Delay->FilterRight, 3, X);
        break;
    case 118:
        SetFilterPart(Delay->FilterRight, 4, X);
        break;
    case 119:
        SetFilterPart(Delay->FilterLeft, 1, X);
        break;
    case 120:
        SetFilterPart(Delay->FilterRight, 1, X);
        break;
    case 121:
        Delay->SetPan(X);
        break;
    case 123:
        Delay->SetDryGain(X);
        break;
    // chorus
    case 124:
        Chorus->SetEnabled(on);
        break;
    case 125:
        Chorus->SetWetGain(X);
        break;
    case 126:
        Chorus->SetPan(X);
        break;
    case 127:
        Chorus->SetMix(X);
        break;
    case 128:
        Chorus->SetInvertRight(on);
        break;
    case 129:
        Chorus->SetInvertLeft(on);
        break;
    case 130:
        Chorus->SetTempoSync(on);
        break;
    case 131:
        Chorus->SetLengthLeft(X);
        break;
    case 132:
        Chorus->SetLengthRight(X);
        break;
    case 133:
        Chorus->SetFeedbackLeft(X);
        break;
    case 134:
        Chorus->SetFeedbackRight(X);
        break;
    case 135:
        Chorus->SetCrossLeftToRight(X);
        break;
    case 136:
        Chorus->SetCrossRightToLeft(X);
        break;
    case 137:
    case 138:
    case 139:
    case 140:
        Chorus->Lfos[Role - 137].SetWaveform(X);
        break;
    case 141:
    case 142:
    case 143:
    case 144:
        Chorus->Lfos[Role - 141].SetAmplitude(X);
        break;
    case 145:
    case 146:
    case 147:
    case 148:
        Chorus->Lfos[Role - 145].SetFrequency(X);
        break;
    case 149:
        Chorus->SetSizeLeft(X);
        break;
    case 150:
        Chorus->SetSizeRight(X);
        break;
    case 152:
        Chorus->SetDryGain(X);
        break;
    // X-filter
    case 153:
        XFilter->SetEnabled(on);
        break;
    case 154:
        XFilter->SetFilterCount(i);
        break;
    case 155:
        XFilter->SetTempoSync(on);
        break;
    case 196:
        XFilter->SetMix(X);
        break;
    case 197:
        XFilter->SetInvertRight(on);
        break;
    case 198:
        XFilter->SetInvertLeft(on);
        break;
    case 199:
        XFilter->SetStereoOffset(X);
        break;
    case 200:
        XFilter->SetWetGain(X);
        break;
    case 201:
        XFilter->SetPan(X);
        break;
    case 202:
        XFilter->SetFadeMode(i);
        break;
    case 204:
        XFilter->SetDryGain(X);
        break;
    // EQ
    case 205:
        EQ->SetEnabled(on);
        break;
    case 206:
        EQ->SetWetGain(X);
        break;
    case 207:
        EQ->SetPan(X);
        break;
    case 208:
        EQ->SetMix(X);
        break;
    case 209:
        EQ->SetInvertRight(on);
        break;
    case 210:
        EQ->SetInvertLeft(on);
        break;
    case 211:
    case 216:
        (Role == 211 ? EQ->EqLeft : EQ->EqRight).SetLowGain(X);
        break;
    case 212:
    case 217:
        (Role == 212 ? EQ->EqLeft : EQ->EqRight).SetMidGain(X);
        break;
    case 213:
    case 218:
        (Role == 213 ? EQ->EqLeft : EQ->EqRight).SetHighGain(X);
        break;
    case 214:
    case 219:
        (Role == 214 ? EQ->EqLeft : EQ->EqRight).SetFrequency(X);
        break;
    case 215:
    case 220:
        (Role == 215 ? EQ->EqLeft : EQ->EqRight).SetWidth(X);
        break;
    // FX LFOs
    case 224:
    case 225:
    case 226:
    case 227:
    case 228:
    case 229:
        FXLFO[size_t(Role - kRoleFirstLFOFreq)].SetFrequency(X);
        break;
    case 230:
    case 231:
    case 232:
    case 233:
    case 234:
    case 235:
        FXLFO[size_t(Role - kRoleFirstLFOAmp)].SetAmplitude(X);
        break;
    case 236:
    case 237:
    case 238:
    case 239:
    case 240:
    case 241:
        FXLFO[size_t(Role - kRoleFirstLFOWave)].SetWaveform(X);
        break;
    default:
        break;
    }
}

std::string TRizududivGFXSynth::ParameterDisplay(int32_t Index, float Value)
{
    std::string text;
    if (FXRolesPlaced && ValidParameter(Index)) {
        const int32_t v = RoundF(Value);
        const int16_t kind = ParamInfo(Index).Kind;
        bool own = true;
        if (kind == 70) {
            static const char* const sources[] = {"---", "FXLFO1", "FXLFO2", "FXLFO3", "FXLFO4", "FXLFO5", "FXLFO6"};
            text = v >= 0 && v < 7 ? sources[v] : "";
        } else if (kind == 71) {
            text = v >= 0 && v < ModDestCount ? ModDestNames[size_t(v)] : "";
        } else {
            own = RoleDisplay(ParamRoleOf(Index), Value, text);
        }
        if (own) return text.substr(0, kDisplayLength);
    }
    const TParamInfo& info = ParamInfo(Index);
    FormatParameterValue(info.Kind, text, Value, info.Min, info.Max);
    return text;
}

bool TRizududivGFXSynth::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    if (!FXRolesPlaced) return TDSPPLuginX::GetParameterDisplay(KindCode, Number, Text, X);
    int32_t index = -1;
    float value = 0;
    if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
        Text = "---";
        return true;
    }
    const TParamInfo& info = ParamInfo(index);
    if (info.Kind == 108) return TDSPPLuginX::GetParameterDisplay(KindCode, Number, Text, X);
    Text = ParameterDisplay(index, value);
    return true;
}
