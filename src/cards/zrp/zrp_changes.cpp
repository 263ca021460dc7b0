#include "cards/zrp/zrp_changes.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"

namespace zrp {

namespace {

float Level(float V) { return LevelToLin(V * 0.001f); }

bool In(int32_t Role, int32_t First, int32_t Last) { return Role >= First && Role <= Last; }

} // namespace

std::array<float, 4> PadWeights(float X, float Y)
{
    return {(1.0f - X) * Y, X * Y, (1.0f - X) * (1.0f - Y), X * (1.0f - Y)};
}

void EngineState::ApplyPad(int32_t R)
{
    if (R < kRoleAbcdPads) {
        const int32_t n = (R - kRoleXyPads) / kXyPadRoles;
        XyPadState& p = XyPads[size_t(n)];
        switch ((R - kRoleXyPads) % kXyPadRoles) {
        case 0:
            p.Enabled = Int(R) > 0;
            break;
        case 1:
            p.X = Real(R) * 0.001f;
            break;
        case 2:
            p.XSource = Int(R);
            return;
        case 3:
            p.XAmount = Level(Real(R));
            return;
        case 4:
            p.Y = Real(R) * 0.001f;
            break;
        case 5:
            p.YSource = Int(R);
            return;
        default:
            p.YAmount = Level(Real(R));
            return;
        }
        RepaintPad(n);
        return;
    }
    const int32_t n = (R - kRoleAbcdPads) / kAbcdPadRoles;
    AbcdPadState& p = AbcdPads[size_t(n)];
    switch ((R - kRoleAbcdPads) % kAbcdPadRoles) {
    case 0:
        p.Enabled = Int(R) > 0;
        break;
    case 1:
        p.Mode = Int(R);
        break;
    case 2:
        p.AcBd = Real(R) * 0.001f;
        p.Weights = PadWeights(p.AcBd, p.AbCd);
        break;
    case 3:
        p.AcBdSource = Int(R);
        return;
    case 4:
        p.AcBdAmount = Level(Real(R));
        return;
    case 5:
        p.AbCd = Real(R) * 0.001f;
        p.Weights = PadWeights(p.AcBd, p.AbCd);
        break;
    case 6:
        p.AbCdSource = Int(R);
        return;
    default:
        p.AbCdAmount = Level(Real(R));
        return;
    }
    RepaintPad(kPadCount + n);
}

void EngineState::RepaintPad(int32_t Pad)
{
    ++PadRepaints[size_t(Pad)];
    if (PadChanged) PadChanged(Pad);
}

float ControllerTimeFactor(float Value) { return std::pow(10.0f, (Value * 80.0f - 60.0f) / 20.0f); }

EngineState::EngineState(const RoleMap& Map, std::function<float(int32_t Param)> Value)
    : Map_(Map), Value_(std::move(Value))
{
    Matrices[0].Active.reserve(size_t(kMatrix1RowCount));
    Matrices[1].Active.reserve(size_t(kMatrix2RowCount));
    ModAccumulator.assign(size_t(std::max(Map.ParamCount(), 0)), 0.0f);
}

float EngineState::Real(int32_t Role) const
{
    const int32_t p = Map_.ParamOf(Role);
    return p >= 1 ? Value_(p) : 0.0f;
}

int32_t EngineState::Int(int32_t Role) const { return int32_t(std::lround(Real(Role))); }

void EngineState::ParameterChanged(int32_t Param)
{
    if (!Map_.Built()) return;
    const int32_t role = Map_.RoleOf(Param);
    if (role < 0 || role >= kRoleCount) return;
    ApplyRole(role);
    if (RoleApplied) RoleApplied(role);
}

void EngineState::ChangedForRoles(int32_t First, int32_t Last)
{
    Map_.ForRoles(First, Last, [this](int32_t p) {
        if (p >= 1) ParameterChanged(p);
    });
}

void EngineState::ApplyFilter(int32_t F, int32_t Off)
{
    FilterSettings& f = Filters[size_t(F)];
    const int32_t b = F == 0 ? kRoleFilter1 : kRoleFilter2;
    const int32_t role = b + Off;
    switch (Off) {
    case kFltOn:
        f.On = Int(role) > 0;
        return;
    case kFltTypeL:
        f.Left.Type = Int(role);
        if (!f.Separate) f.Right.Type = f.Left.Type;
        return;
    case kFltCutoffL:
        f.Left.Cutoff = F == 0 ? float(Int(role)) : Real(role);
        return;
    case kFltQL:
        f.Left.Q = float(Int(role)) * 0.001f;
        return;
    case kFltBwL:
        f.Left.Bandwidth = float(Int(role)) * 0.001f;
        return;
    case kFltTypeR:
        f.Right.Type = f.Separate ? Int(role) : Int(b + kFltTypeL);
        return;
    case kFltCutoffR:
        f.Right.Cutoff = Real(role);
        return;
    case kFltQR:
        f.Right.Q = Real(role) * 0.001f;
        return;
    case kFltBwR:
        f.Right.Bandwidth = Real(role) * 0.001f;
        return;
    case kFltChnMode:
        f.ChannelMode = Int(role);
        f.Separate = f.ChannelMode % 2 == 0;
        f.ModeBelow2 = f.ChannelMode < 2;
        ChangedForRoles(b, b + kFltChnMode - 1);
        return;
    default:
        break;
    }
    if (In(Off, kFltModL, kFltModL + 4))
        f.Left.CutoffMods[size_t(Off - kFltModL)] = Level(Real(role));
    else if (In(Off, kFltModR, kFltModR + 4))
        f.Right.CutoffMods[size_t(Off - kFltModR)] = Level(Real(role));
}

void EngineState::ApplyModEnv(ModEnvState& E, TMPEnvSettings& S, int32_t Off, int32_t Role, bool Mod)
{
    switch (Off) {
    case kMEnvPower:
        E.Enabled = Int(Role) > 0;
        S.Enabled = E.Enabled ? 1 : 0;
        if (Mod) {
            ModEnvsToRun = 0;
            for (int32_t i = 0; i < kModEnvCount; ++i)
                if (ModEnvs[size_t(i)].Enabled) ModEnvsToRun = i + 1;
        }
        break;
    case kMEnvAmp:
        E.Amp = float(Int(Role)) * 0.01f;
        break;
    case kMEnvSpeed:
        S.RateFactor = float(Int(Role)) * 0.01f;
        break;
    case kMEnvAttack:
        S.AttackTimeFactor = float(Int(Role)) * 0.01f;
        break;
    case kMEnvDecay:
        S.DecayTimeFactor = float(Int(Role)) * 0.01f;
        break;
    case kMEnvSustain:
        S.LevelOffset = Real(Role) * 0.001f;
        break;
    case kMEnvRelease:
        S.ReleaseTimeFactor = float(Int(Role)) * 0.01f;
        break;
    case kMEnvReset:
        E.Retrigger = Int(Role);
        E.Retrigger2 = E.Retrigger == 2;
        S.TriggerMode = uint8_t(std::clamp(E.Retrigger, 0, 255));
        break;
    case kMEnvLfoSpeed:
        S.LFOSpeedFactor = float(Int(Role)) * 0.01f;
        break;
    case kMEnvLfoPhase:
        S.LFOPhaseOffset = Real(Role) * 0.001f;
        break;
    case kMEnvLfoPw:
        S.LFOPulseWidthOffset = Real(Role) * 0.001f;
        break;
    case kMEnvLfoCurve:
        S.LFOCurveOffset = Real(Role) * 0.001f;
        break;
    case kMEnvLfoSkew:
        S.LFOSkewOffset = Real(Role) * 0.001f;
        break;
    case kMEnvTrackSpdSrc:
        E.TrackSpeedSource = Int(Role);
        break;
    case kMEnvTrackAmpSrc:
        E.TrackAmpSource = Int(Role);
        break;
    case kMEnvTrackSpdAmt:
        E.TrackSpeedAmount = Level(float(Int(Role)));
        break;
    case kMEnvTrackAmpAmt:
        E.TrackAmpAmount = Level(float(Int(Role)));
        break;
    default:
        break;
    }
}

void EngineState::ApplyOscEnv(int32_t N, int32_t Off, int32_t Role)
{
    OscEnvSettings& e = OscEnvs[size_t(N)];
    const float v = Real(Role);
    switch (Off) {
    case kOEDelay:
        e.DelayMs = TimecentsToMs(v);
        break;
    case kOEAttack:
        e.AttackMs = TimecentsToMs(v);
        break;
    case kOEHold:
        e.HoldMs = TimecentsToMs(v);
        break;
    case kOEDecay2:
        e.Decay2Ms = TimecentsToMs(v);
        break;
    case kOEAttack2:
        e.Attack2Ms = TimecentsToMs(v);
        break;
    case kOEDecay:
        e.DecayMs = TimecentsToMs(v);
        break;
    case kOERelease:
        e.ReleaseMs = TimecentsToMs(v);
        break;
    case kOESustain:
        e.Sustain = float(Int(Role)) / 127.0f;
        break;
    case kOEToAmp:
        e.AmpRaw = Level(float(Int(Role)));
        e.AmpClamped = std::clamp(e.AmpRaw, 0.0f, 1.0f);
        break;
    case kOEToPitch:
        e.Pitch = float(Int(Role)) * 0.1f;
        break;
    case kOEToPan:
        e.Pan = float(Int(Role)) * 0.01f;
        break;
    case kOEType:
        e.Curve = Int(Role);
        break;
    case kOESpeed:
        e.Speed = std::clamp(Level(v), 0.01f, 5.0f);
        break;
    case kOEAmp:
        e.Amp = Level(float(Int(Role)));
        break;
    case kOELoop:
        e.Loop = Int(Role);
        break;
    default:
        break;
    }
}

void EngineState::ApplyRole(int32_t R)
{
    if (In(R, kRoleEnv1, kRoleEnv2Delay)) {
        const int32_t e = R < kRoleEnv2 ? 0 : 1;
        const int32_t off = R - (e == 0 ? kRoleEnv1 : kRoleEnv2);
        EnvelopeSettings& s = Envs[size_t(e)];
        switch (off) {
        case kEnvAttack:
            s.Attack = TimecentsToMs(Real(R));
            break;
        case kEnvDecay:
            s.Decay = TimecentsToMs(Real(R));
            break;
        case kEnvRelease:
            s.Release = TimecentsToMs(Real(R));
            break;
        case kEnvSustain:
            s.Sustain = float(Int(R)) / 127.0f;
            break;
        case kEnvAmp:
            s.Amount = float(Int(R)) * 0.01f;
            s.AmountOff = e == 1 && std::fabs(s.Amount) < 0.01f;
            break;
        case kEnvCurve:
            s.Curve = Int(R);
            break;
        case kEnvScaleBy:
            s.ScaleBy = Int(R) & 0xff;
            break;
        case kEnvScaleTo:
            s.ScaleTo = Real(R) * 0.001f;
            break;
        default:
            s.DelayMs = float(TimecentsToMsInt(float(Int(R))));
            break; // role 23
        }
        return;
    }
    if (In(R, kRoleFilter1, kRoleLfo1 - 1)) {
        ApplyFilter(R < kRoleFilter2 ? 0 : 1, (R - kRoleFilter1) % kFilterRoles);
        return;
    }
    if (In(R, kRoleLfo1, kRoleShaper - 1)) {
        const size_t l = size_t((R - kRoleLfo1) / 4);
        switch ((R - kRoleLfo1) % 4) {
        case 0:
            LfoRateHz[l] = FastNoteToHz(Real(R)) * 10.0f;
            break;
        case 1:
            LfoWave[l] = Int(R);
            break;
        case 2:
            LfoAmp[l] = Level(Real(R));
            break;
        default:
            LfoReset[l] = Int(R) > 0;
            break;
        }
        return;
    }
    if (In(R, kRoleLfo1Timing, kRoleOscXFade - 1)) {
        const size_t l = size_t((R - kRoleLfo1Timing) / 5);
        const int32_t k = (R - kRoleLfo1Timing) % 5;
        if (k == 4)
            LfoCycles[l] = Int(R);
        else
            LfoTimes[l][size_t(k)] = float(TimecentsToMsInt(Real(R))) * SamplesPerMs;
        return;
    }
    if (In(R, kRoleShaper, kRoleShaper + 7)) {
        ShaperSettings& s = Shaper;
        const bool linked = s.ChannelMode == 1;
        switch (R - kRoleShaper) {
        case 0:
            s.On = Int(R) > 0;
            break;
        case 1:
            s.AmountL = float(Int(R)) * 0.001f;
            break;
        case 4:
            s.AmountR = float(Int(R)) * 0.001f;
            break;
        case 2:
            s.TypeL = Int(R);
            if (linked) s.TypeR = s.TypeL;
            break;
        case 3:
            s.RouteL = Int(R);
            if (linked) s.RouteR = s.RouteL;
            break;
        case 5:
            s.TypeR = linked ? Int(kRoleShaper + 2) : Int(R);
            break;
        case 6:
            s.RouteR = linked ? Int(kRoleShaper + 3) : Int(R);
            break;
        default:
            s.ChannelMode = Int(R);
            ChangedForRoles(kRoleShaper, kRoleShaper + 6);
            break;
        }
        return;
    }
    if (In(R, kRoleMatrix1On, kRoleMatrix1Rows + 3 * kMatrix1RowCount - 1)) {
        Matrices[0].Rebuild = true;
        return;
    }
    if (In(R, kRoleMatrix2On, kRoleMatrix2Rows + 3 * kMatrix2RowCount - 1)) {
        Matrices[1].Rebuild = true;
        return;
    }
    if (In(R, kRoleModEnvs, kRoleValueMaps - 1)) {
        if (Map_.HasGroup(Group::ExtendedMod))
            ApplyModEnv(ModEnvs[size_t((R - kRoleModEnvs) / kEnvRoles)],
                        ModEnvSettings[size_t((R - kRoleModEnvs) / kEnvRoles)], (R - kRoleModEnvs) % kEnvRoles, R,
                        true);
        return;
    }
    if (In(R, kRoleVoiceEnvs, kRoleModEnvs - 1)) {
        if (Map_.HasGroup(Group::VoiceEnvs))
            ApplyModEnv(VoiceEnvs[size_t((R - kRoleVoiceEnvs) / kEnvRoles)],
                        VoiceEnvSettings[size_t((R - kRoleVoiceEnvs) / kEnvRoles)], (R - kRoleVoiceEnvs) % kEnvRoles, R,
                        false);
        return;
    }
    if (In(R, kRoleValueMaps, kRoleMatrix2On - 1)) {
        if (!Map_.HasGroup(Group::ExtendedMod)) return;
        const size_t m = size_t((R - kRoleValueMaps) / 2);
        if ((R - kRoleValueMaps) % 2 == 0) {
            MapSource[m] = Int(R);
            MapOctaveGrid[m] = MapSource[m] == 1 || MapSource[m] == 2;
        } else {
            MapAmp[m] = Level(float(Int(R)));
        }
        return;
    }
    if (In(R, kRoleXyPads, kRoleXyPads + kPadCount * kXyPadRoles - 1) ||
        In(R, kRoleAbcdPads, kRoleAbcdPads + kPadCount * kAbcdPadRoles - 1)) {
        if (Map_.HasGroup(Group::ExtendedMod)) ApplyPad(R);
        return;
    }
    if (In(R, kRoleOscEnvs, kRoleOscEnvs + kMaxOscEnvs * kOscEnvRoles - 1)) {
        const int32_t n = (R - kRoleOscEnvs) / kOscEnvRoles;
        if (n < Map_.OscEnvCount()) ApplyOscEnv(n, (R - kRoleOscEnvs) % kOscEnvRoles, R);
        return;
    }
    switch (R) {
    case kRoleGain:
        Gain = Level(float(Int(R)));
        break;
    case kRoleTune:
    case kRoleFine:
        TuneOffset = float(Int(kRoleTune)) + float(Int(kRoleFine)) * 0.01f;
        break;
    case kRoleLegato:
        Legato = Int(R) > 0;
        break;
    case kRoleGlide:
        GlideSamples = TimecentsToMs(float(Int(R))) * SamplesPerMs;
        break;
    case kRoleBendRange:
        BendRange = Int(R);
        break;
    case kRolePitchMethod:
        PitchMethod = Int(R);
        break;
    case kRoleOscXFade:
        OscXFade = float(Int(R)) * 0.001f;
        break;
    case kRoleXnnMode:
        WaveResetMode = Int(R);
        break;
    case kRoleEnvContAmt:
    case kRoleVelToEnvCont:
    case kRoleKeyToEnvCont:
    case kRoleMdwToEnvCont:
    case kRoleEnvContXFadeLen:
        EnvCont[size_t(R - kRoleEnvContAmt)] = Level(float(Int(R)));
        break;
    case kRoleLegatoPattern:
        LegatoPattern = Int(R);
        break;
    case kRoleLegatoMode:
        LegatoMode = Int(R);
        break;
    case kRoleEnv1Speed:
    case kRoleEnv2Speed:
        Envs[size_t(R - kRoleEnv1Speed)].Speed = std::clamp(Level(Real(R)), 0.01f, 5.0f);
        break;
    case kRoleKeyVol:
        KeyVol = float(Int(R)) * 0.001f;
        break;
    case kRoleKeySpd:
        KeySpeed = float(Int(R)) * 0.001f;
        break;
    case kRoleVelSpd:
        VelSpeed = float(Int(R)) * 0.001f;
        break;
    case kRoleOscEnvGlobal:
        OscDelayAmount = float(Int(R)) * 0.001f;
        break;
    case kRoleOscEnvGlobal + 1:
        OscDelayMode = Int(R);
        break;
    case kRoleOscEnvGlobal + 2:
        OscGlobalSpeed = Level(Real(R));
        break;
    case kRoleOscEnvGlobal + 3:
        OscGlobalRelease = Real(R) * 0.001f;
        break;
    default:
        break;
    }
}

void EngineState::BuildMatrixRows(int32_t Matrix)
{
    MatrixState& m = Matrices[Matrix == 2 ? 1 : 0];
    std::fill(ModAccumulator.begin(), ModAccumulator.end(), 0.0f);
    m.Active.clear();
    m.IsActive = false;
    const int32_t on = Matrix == 2 ? kRoleMatrix2On : kRoleMatrix1On;
    if (Int(on) > 0) {
        const int32_t first = Matrix == 2 ? kRoleMatrix2Rows : kRoleMatrix1Rows;
        const int32_t rows = Matrix == 2 ? kMatrix2RowCount : kMatrix1RowCount;
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t b = first + 3 * r;
            const int32_t src = Int(b), dst = Int(b + 1);
            // Sources outside the matrix's list and destinations beyond it modulate nothing.
            const bool known = Matrix == 2 ? RoleMap::IsEngineSource(src) : src >= 1 && src < kMatrix1Sources;
            if (!known || Map_.DestParam(Matrix, dst) < 0) continue;
            const float amount = Level(Real(b + 2));
            if (amount != 0.0f) {
                m.Active.push_back({amount, src, dst});
                m.IsActive = true;
            }
        }
    }
    m.Rebuild = false;
}

} // namespace zrp
