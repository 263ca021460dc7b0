#pragma once

// The engine layer of the subtractive family, over the 64-step sequencer layer. It fixes no
// parameter list: a concrete card places the roles it offers (Roles) in its constructor or
// editor preparation, then calls BuildZRPParamMap; the layer declares and applies by role.

#include <memory>
#include <string>

#include "cards/zrp/zrp_changes.h"
#include "cards/zrp/zrp_declare.h"
#include "cards/zrp/zrp_role_map.h"
#include "synthengine/seq64_layer.h"

template <class Base = TDSPPLuginX> class TRizudUdivZRPSynth : public TRizudUdivSeq64Synth<Base> {
public:
    using Layer = TRizudUdivSeq64Synth<Base>;

    // Builds the reverse lookup and the role-driven engine state; changes apply from here on.
    void BuildZRPParamMap()
    {
        Roles.Build(this->ParameterCount);
        State = std::make_unique<zrp::EngineState>(Roles, [this](int32_t p) { return this->GetParameter(p); });
        if (Roles.Has(zrp::kRoleVoices)) this->VoicesParameter = Roles.ParamOf(zrp::kRoleVoices);
    }

    void DeclareParameters() override
    {
        Layer::DeclareParameters();
        if (!this->ParamInfos || this->ParamInfos->Declared) return;
        zrp::DeclareRoles(Roles, this->ParamInfos->Items);
    }

    void ParameterChanged(int32_t Index) override
    {
        Layer::ParameterChanged(Index);
        if (State) State->ParameterChanged(Index);
    }

    // Runs the parameter-changed operation for the parameter of every role First..Last.
    void ParameterChangedForRoles(int32_t First, int32_t Last)
    {
        Roles.ForRoles(First, Last, [this](int32_t p) {
            if (p >= 1) this->ParameterChanged(p);
        });
    }

    void AddVoiceModDest(int16_t Param, const std::string& Name) { Roles.AddDest(Param, Name); }
    void AddVoiceModDest2(int16_t Param, const std::string& Name) { Roles.AddDest2(Param, Name); }

    zrp::RoleMap Roles;
    std::unique_ptr<zrp::EngineState> State;
};
