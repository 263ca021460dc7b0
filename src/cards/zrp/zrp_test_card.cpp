#include "cards/zrp/zrp_test_card.h"

#include <cmath>
#include <numbers>

#include "synthengine/fx_roles.h"

namespace zrp {

int32_t PlaceTestCardRoles(RoleMap& M, int32_t OscEnvs)
{
    int32_t p = kTestFirstParam;
    p = M.PlaceRun(kRoleGain, 7, p);
    M.Place(kRolePitchMethod, p++);
    p = M.PlaceRun(kRoleKeyVol, 3, p);
    p = M.PlaceRun(kRoleOscXFade, 3, p); // cross-fade, wave reset mode, envelope continue
    p = M.PlaceRun(kRoleEnv1, 8, p);
    M.Place(kRoleEnv1Speed, p++);
    p = M.PlaceRun(kRoleEnv2, 9, p);
    M.Place(kRoleEnv2Speed, p++);
    p = M.PlaceRun(kRoleFilter1, kFilterRoles, p);
    p = M.PlaceRun(kRoleLfo1, 4, p);
    p = M.PlaceRun(kRoleLfo1Timing, 5, p);
    p = M.PlaceRun(kRoleShaper, 8, p);
    p = M.PlaceRun(kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, p);
    M.SetOscEnvCount(OscEnvs);
    p = M.PlaceRun(kRoleOscEnvGlobal, 4 + kOscEnvRoles * OscEnvs, p);
    for (Group g :
         {Group::Master, Group::Env1, Group::Env2, Group::Filter1, Group::Lfo1, Group::Shaper, Group::Matrix1})
        M.SetGroup(g, true);
    return p;
}

TZRPTestCard::TZRPTestCard()
{
    EffectName = ProductString = "ZRP Test";
    Kind = cards::kKindInstrument;
    SetUniqueId('z', 'T', 's', '1');
    Version = 12;
    OldMaxVoices = 32;
    RoleMap probe;
    FirstFXParam = PlaceTestCardRoles(probe, 1);
    SetParameterCount(FirstFXParam + synth::kRoleCount);
    PlaceTestCardRoles(Roles, 1);
    FXRolesPlaced = true;
    for (int32_t r = 0; r < synth::kRoleCount; ++r)
        RoleParam[size_t(r)] = int16_t(FirstFXParam + r);
    BuildFXParamMap();
    BuildZRPParamMap();
    for (auto [role, name] :
         {std::pair{kRoleFilter1 + kFltCutoffL, "Flt1 Cutoff"}, std::pair{kRoleLfo1 + 2, "LFO1 Amp"},
          std::pair{kRoleEnv1Speed, "Env1 Speed"}, std::pair{kRoleShaper + 1, "Shape Amt L"}})
        AddVoiceModDest(int16_t(Roles.ParamOf(role)), name);
}

std::unique_ptr<TVORNVoice> TZRPTestCard::CreateVoice(int16_t) { return std::make_unique<TZRPTestVoice>(); }

void TZRPTestCard::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& v = static_cast<TZRPTestVoice&>(Voice);
    const double hz = 440.0 * std::exp2((double(v.SoundingKey) + double(State->TuneOffset) - 69.0) / 12.0);
    v.Increment = 2.0 * std::numbers::pi * hz / double(Info->SampleRate);
}

void TZRPTestCard::VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S)
{
    auto& v = static_cast<TZRPTestVoice&>(Voice);
    const float level = State->Gain * v.Velocity;
    for (int32_t i = 0; i < S; ++i) {
        const float x = ConstantOscillator ? 1.0f : float(std::sin(v.Phase)) * level;
        L[i] = R[i] = x;
        v.Phase += v.Increment;
    }
    if (v.Phase > 2.0 * std::numbers::pi) v.Phase = std::fmod(v.Phase, 2.0 * std::numbers::pi);
}

void TZRPTestCard::Process() { RenderZRPBlock<TZRPTestVoice>(); }

bool TZRPTestCard::ProcessBlock() { return ProcessInstrumentBlock(); }

bool TZRPOneOscTestCard::ProcessBlock() { return ProcessInstrumentBlock(); }

namespace {

int32_t PlaceOneOscRoles(RoleMap& M)
{
    int32_t p = kOneOscParamCount;
    p = M.PlaceRun(kRoleGain, 7, p);
    M.Place(kRolePitchMethod, p++);
    p = M.PlaceRun(kRoleEnv1, 8, p);
    M.Place(kRoleEnv1Speed, p++);
    p = M.PlaceRun(kRoleEnv2, 9, p);
    M.Place(kRoleEnv2Speed, p++);
    p = M.PlaceRun(kRoleFilter1, 2 * kFilterRoles, p);
    p = M.PlaceRun(kRoleLfo1, 12, p);
    p = M.PlaceRun(kRoleLfo1Timing, 15, p);
    p = M.PlaceRun(kRoleShaper, 8, p);
    for (Group g : {Group::Master, Group::Env1, Group::Env2, Group::Filter1, Group::Filter2, Group::Lfo1, Group::Lfo2,
                    Group::Lfo3, Group::Shaper})
        M.SetGroup(g, true);
    return p;
}

} // namespace

TZRPOneOscTestCard::TZRPOneOscTestCard()
{
    EffectName = "ZRP One Osc Test";
    SetUniqueId('z', 'T', 'o', '1');
    RoleMap probe;
    FirstFXParam = PlaceOneOscRoles(probe);
    SetParameterCount(FirstFXParam + synth::kRoleCount);
    PlaceOneOscRoles(Roles);
    FXRolesPlaced = true;
    for (int32_t r = 0; r < synth::kRoleCount; ++r)
        RoleParam[size_t(r)] = int16_t(FirstFXParam + r);
    BuildFXParamMap();
    BuildZRPParamMap();
}

TDSPPLuginX** OneOscTestCardRizudUdivMain() { return (new TZRPOneOscTestCard)->GetHandle(); }

TDSPPLuginX** TestCardRizudUdivMain() { return (new TZRPTestCard)->GetHandle(); }

} // namespace zrp
