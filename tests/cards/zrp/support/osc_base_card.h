#pragma once

// A test card on each multi-oscillator base: the engine's roles in the free indexes behind the
// oscillator runs, no FX rack, and gains the test sets. Played offline by ProcessBlock, the
// call the rack makes for every block.

#include <cmath>
#include <string>
#include <vector>

#include "cards/zrp/multi_osc_base.h"

namespace zrp_test {

template <int N> class OscBaseCard : public TSCInstrOscs<N, TDSPPLuginX> {
public:
    using Card = TSCInstrOscs<N, TDSPPLuginX>;
    OscBaseCard()
    {
        this->EffectName = "ZRP Osc Base Test " + std::to_string(N);
        this->Kind = cards::kKindInstrument;
        this->SetUniqueId('z', 'O', 'b', char('0' + N));
        this->OldMaxVoices = 12;
        zrp::RoleMap probe;
        this->SetParameterCount(Place(probe));
        Place(this->Roles);
        this->BuildZRPParamMap();
    }
    // Roles 0..6, PM METHOD, both envelopes in 10..24 and the 37 free indexes; the rest after
    // the oscillator runs.
    static int32_t Place(zrp::RoleMap& M)
    {
        using namespace zrp;
        M.PlaceRun(kRoleGain, 7, 10);
        M.PlaceRun(kRoleEnv1, 4, 17);
        M.PlaceRun(kRoleEnv2, 4, 21);
        int32_t p = kFirstOscParam + 6 * N;
        M.Place(kRolePitchMethod, p++);
        p = M.PlaceRun(kRoleEnv1 + 4, 4, p);
        p = M.PlaceRun(kRoleEnv2 + 4, 5, p);
        p = M.PlaceRun(kRoleLfo1, 12, p);
        p = M.PlaceRun(kRoleShaper, 8, p);
        p = OscParamCount(N);
        p = M.PlaceRun(kRoleFilter1, 2 * kFilterRoles, p);
        p = M.PlaceRun(kRoleLfo1Timing, 15, p);
        M.Place(kRoleEnv1Speed, p++);
        M.Place(kRoleEnv2Speed, p++);
        for (Group g : {Group::Master, Group::Env1, Group::Env2, Group::Filter1, Group::Filter2, Group::Lfo1,
                        Group::Lfo2, Group::Lfo3, Group::Shaper})
            M.SetGroup(g, true);
        return p;
    }
    bool ProcessBlock() override
    {
        this->Resume();
        this->Process();
        this->Suspend();
        return this->OutputSounding;
    }
};

// A card of the base, initialised with Voices voices, fast envelopes and oscillator 1 alone
// heard on the left and right.
template <int N> struct OscBaseRig {
    explicit OscBaseRig(int32_t Voices = 4)
    {
        C.Initialize();
        C.RequestPolyphony(Voices, false);
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleVoices), float(Voices));
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvAttack), -13160);
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvSustain), 127);
        for (int32_t n = 0; n < N; ++n) {
            C.SetParameter(C.Param(zrp::OscField::Waveform, n), 6); // sine
            C.Osc[size_t(n)].LeftGain = C.Osc[size_t(n)].RightGain = 0.0f;
        }
        C.Osc[0].LeftGain = C.Osc[0].RightGain = 1.0f;
        C.ProcessBlock();
    }
    void Note(int32_t Kind, int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = Kind;
        e.Number = Key;
        e.Value = 127;
        if (Kind == 144)
            C.NoteOn(e);
        else
            C.NoteOff(e);
    }
    typename OscBaseCard<N>::VoiceN* Sounding()
    {
        for (int32_t i = 0; i < C.HighestUsedVoice; ++i)
            if (auto* v = dynamic_cast<typename OscBaseCard<N>::VoiceN*>(C.Voice(i)); v && v->State != ::kVoiceFree)
                return v;
        return nullptr;
    }
    float Frequency(int32_t Osc) { return zrp::VoiceOsc(*Sounding(), Osc).Osc.GetFrequency(); }
    // Left channel of Blocks blocks.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C.ProcessBlock();
            const float* o = C.OutputBlock(0);
            for (int32_t i = 0; i < C.Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    OscBaseCard<N> C;
};

inline double KeyHz(double Key) { return 440.0 * std::exp2((Key - 69.0) / 12.0); }

} // namespace zrp_test
