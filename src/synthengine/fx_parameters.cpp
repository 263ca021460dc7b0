/*
 * Connects the card's parameters with the effect engines through roles. RoleParam leads from role
 * to parameter index, and BuildFXParamMap makes the way back, which ParameterChanged needs to find
 * the role of a changed index. HandleRole then acts on the role itself or passes the value through
 * ApplyModulated or SetTarget to the engine. The modulation destinations keep their plain value in
 * ModBase, so that each update starts from it and not from the last modulated result. Linked
 * channel modes make the right side follow the left on all of these paths.
 */
#include <algorithm>

#include "foundation/conversions.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/fx_rack.h"

using namespace synth;

namespace {

inline constexpr size_t kDisplayLength = 20;

} // namespace

float TRizududivGFXSynth::RoleValue(int32_t Role) const
{
    const int32_t i = RoleParam[size_t(Role)];
    // A role without a parameter answers with the default from the role table, so callers can read
    // any valid role.
    return i >= 0 ? GetParameter(i) : RoleTable()[size_t(Role)].Default;
}

int32_t TRizududivGFXSynth::RoleInt(int32_t Role) const { return RoundF(RoleValue(Role)); }

// Returns a reference because HandleRole also stores a new mode through it. Any role not listed
// ends at the EQ mode.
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
    // On a linked right side both the value and the conversion come from the left role; otherwise
    // the role uses its own.
    const int32_t from = left >= 0 && Linked(Role) ? left : Role;
    return ConvertRoleValue(from, RoleValue(from));
}

void TRizududivGFXSynth::BuildFXParamMap()
{
    // Starts with -1 for all parameters, so those that carry no FX role are recognised later.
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
        // Entry 0 of the table is the empty choice. It keeps its place so that list numbers match
        // parameter values, but it does not turn its role into a destination.
        if (ModDestCount > 0) DestRole[size_t(d.Role)] = 1;
        ++ModDestCount;
    }
}

void TRizududivGFXSynth::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    // Infos already declared are left alone.
    if (!FXRolesPlaced || ParamInfos->Declared) return;
    const auto& table = RoleTable();
    for (int32_t r = 0; r < kRoleCount; ++r) {
        const int32_t i = RoleParam[size_t(r)];
        if (i < 0 || i >= int32_t(ParamInfos->Items.size())) continue;
        // An optional role left at 0 has no parameter of its own; without this test it would
        // overwrite the info of parameter 0.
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

void TRizududivGFXSynth::MapControllers()
{
    TDSPPLuginX::DefaultControllerMap();
    if (!FXRolesPlaced) return;
    for (int16_t r : NRPNRoles())
        if (RoleParam[size_t(r)] >= 0) MapParameterToNRPN(RoleParam[size_t(r)]);
}

void TRizududivGFXSynth::ReapplyModDestinations(int32_t FirstRole, int32_t LastRole)
{
    // Starts at 1 to pass over the empty choice. Going through ParameterChanged computes the base
    // value again as well as the engine's setting.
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
        // Only the value 1 switches on. The notification is sent only for the off state.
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
        // A gain close to 1 counts as no gain: 1.01 leaves the stage inactive, 1.02 activates it.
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
        // The new mode must be stored before the destinations are applied again, because Linked
        // reads it while they are.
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
            // Setting the parameter back first makes it a trigger: a further pass with 0 is below
            // 50 and does nothing.
            SetParameter(Index, 0);
            RecreateEffects(UpdateCount == 0);
        }
        return;
    case kRoleAllInAmt:
        for (TDSPStereoEffect* e : Chain)
            e->SetVolumeFactor(LevelToLin(v * 0.001f));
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
    // Order, matrix and output roles are handled as ranges and return here, so the general path
    // below never sees them.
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
        // Stores the plain value and sets the engine without modulation; while modulation runs,
        // the next update adds the sum again.
        ModBase[size_t(Role)] = ConvertRoleValue(Role, v);
        ApplyModulated(Role, 0);
        return;
    }
    SetTarget(Role, SideValue(Role));
    const int32_t right = RightCounterpart(Role);
    // Sends a linked right side through the same path, where SideValue picks up the left value.
    if (right >= 0 && Linked(Role) && RoleParam[size_t(right)] >= 0) ParameterChanged(RoleParam[size_t(right)]);
}

// M scales the base: with 200 stored, 0.25 gives 250 and -1 gives 0. A linked right role uses the
// left base, and a left role passes the same M on to its right counterpart, so both sides move
// together.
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
    // A target covers a run of roles and gets the offset inside that run. A role without a target
    // is ignored.
    if (const FXTarget* target = TargetOfRole(Role)) target->Set(*this, Role - target->First, X);
}

std::string TRizududivGFXSynth::ParameterDisplay(int32_t Index, float Value)
{
    std::string text;
    if (FXRolesPlaced && ValidParameter(Index)) {
        const int32_t v = RoundF(Value);
        const int16_t kind = ParamInfo(Index).Kind;
        bool own = true;
        if (kind == KindCode(ParamKind::FXModSource)) {
            // Text 0 is the empty choice, and number s names the LFO that the matrix reads at s -
            // 1.
            static const char* const sources[] = {"---", "FXLFO1", "FXLFO2", "FXLFO3", "FXLFO4", "FXLFO5", "FXLFO6"};
            text = v >= 0 && v < 7 ? sources[v] : "";
        } else if (kind == KindCode(ParamKind::FXModDestination)) {
            text = v >= 0 && v < ModDestCount ? ModDestNames[size_t(v)] : "";
        } else {
            own = RoleDisplay(ParamRoleOf(Index), Value, text);
        }
        // Only the texts made here are cut, to 20 characters; where RoleDisplay declines, the
        // general formatter below takes over.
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
    // A controller that leads to no valid parameter still counts as answered, with dashes as its
    // text.
    if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
        Text = "---";
        return true;
    }
    const TParamInfo& info = ParamInfo(index);
    // The parameter KindCode hides the function of that name, so the leading colons are needed.
    // Wave list entries are left to the base class.
    if (info.Kind == ::KindCode(ParamKind::WaveListEntry))
        return TDSPPLuginX::GetParameterDisplay(KindCode, Number, Text, X);
    Text = ParameterDisplay(index, value);
    return true;
}
