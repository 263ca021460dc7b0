/*
 * Keeps the engine's settings in step with the card's parameters. A changed parameter number is
 * turned into a role, the role picks a row of the setter table, and that row's function reads the
 * value back through Real or Int and stores it in the unit the engine uses. Channel mode changes
 * run the roles they govern again, so that linked sides follow. Matrix roles just raise a rebuild
 * flag; BuildMatrixRows later turns the matrix's rows into a compact list of active ones.
 */
#include "cards/zrp/zrp_changes.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/row_runs.h"

namespace zrp {

namespace {

// Takes the level in thousandths, so a stored 500 reaches LevelToLin as 0.5.
float Level(float V) { return LevelToLin(V * 0.001f); }

// Both ends count as inside.
bool In(int32_t Role, int32_t First, int32_t Last) { return Role >= First && Role <= Last; }

// Offsets inside an LFO's four roles and inside its five timing roles.
enum LfoRole : int32_t { kLfoRate, kLfoWave, kLfoAmp, kLfoReset, kLfoRoles };
// LfoTiming uses the first four values as indices into LfoTimes, so the cycles, which are stored
// elsewhere, must stay behind them.
enum LfoTimingRole : int32_t { kLfoDelay, kLfoAttack, kLfoPeak, kLfoRelease, kLfoCycles, kLfoTimingRoles };

// Offsets inside the shaper's eight roles.
enum ShaperRole : int32_t {
    kShaperOn,
    kShaperAmountL,
    kShaperTypeL,
    kShaperRouteL,
    kShaperAmountR,
    kShaperTypeR,
    kShaperRouteR,
    // Must stay last: a change of the mode applies the roles from kShaperOn up to the one before
    // it again.
    kShaperChnMode,
};

// Offsets inside the oscillator envelopes' four global roles.
enum OscEnvGlobalRole : int32_t { kOscDelayAmount, kOscDelayMode, kOscGlobalSpeed, kOscGlobalRelease };

// Offsets inside an XY pad's roles and an ABCD pad's roles.
enum XyPadRole : int32_t { kXyOn, kXyX, kXyXSource, kXyXAmount, kXyY, kXyYSource, kXyYAmount };
enum AbcdPadRole : int32_t {
    kAbcdOn,
    kAbcdMode,
    kAbcdAcBd,
    kAbcdAcBdSource,
    kAbcdAcBdAmount,
    kAbcdAbCd,
    kAbcdAbCdSource,
    kAbcdAbCdAmount,
};

} // namespace

// Bilinear weights of four corners, which sum to 1 for any X and Y. X = 0.25 with Y = 1 gives
// 0.75, 0.25, 0, 0: the first two entries share the Y = 1 side, the last two the Y = 0 side.
std::array<float, 4> PadWeights(float X, float Y)
{
    return {(1.0f - X) * Y, X * Y, (1.0f - X) * (1.0f - Y), X * (1.0f - Y)};
}

// Splits a pad role into pad number and offset by division and remainder, first for the XY block,
// then for the ABCD block behind it. R must lie in one of the two blocks. Cases that break off
// reach the repaint at the end; modulation sources and amounts return early, since they leave the
// pad's own position and state as they were.
void EngineState::ApplyPad(int32_t R)
{
    if (R < kRoleAbcdPads) {
        const int32_t n = (R - kRoleXyPads) / kXyPadRoles;
        XyPadState& p = XyPads[size_t(n)];
        switch ((R - kRoleXyPads) % kXyPadRoles) {
        case kXyOn:
            p.Enabled = Int(R) > 0;
            break;
        case kXyX:
            p.X = Real(R) * 0.001f;
            break;
        case kXyXSource:
            p.XSource = Int(R);
            return;
        case kXyXAmount:
            p.XAmount = Level(Real(R));
            return;
        case kXyY:
            p.Y = Real(R) * 0.001f;
            break;
        case kXyYSource:
            p.YSource = Int(R);
            return;
        default: // the Y amount
            p.YAmount = Level(Real(R));
            return;
        }
        // XY pads take repaint numbers from 0.
        RepaintPad(n);
        return;
    }
    const int32_t n = (R - kRoleAbcdPads) / kAbcdPadRoles;
    AbcdPadState& p = AbcdPads[size_t(n)];
    switch ((R - kRoleAbcdPads) % kAbcdPadRoles) {
    case kAbcdOn:
        p.Enabled = Int(R) > 0;
        break;
    case kAbcdMode:
        p.Mode = Int(R);
        break;
    case kAbcdAcBd:
        p.AcBd = Real(R) * 0.001f;
        // The weights depend on both coordinates, so a change of either one combines the new value
        // with the other as last stored.
        p.Weights = PadWeights(p.AcBd, p.AbCd);
        break;
    case kAbcdAcBdSource:
        p.AcBdSource = Int(R);
        return;
    case kAbcdAcBdAmount:
        p.AcBdAmount = Level(Real(R));
        return;
    case kAbcdAbCd:
        p.AbCd = Real(R) * 0.001f;
        p.Weights = PadWeights(p.AcBd, p.AbCd);
        break;
    case kAbcdAbCdSource:
        p.AbCdSource = Int(R);
        return;
    default: // the AB/CD amount
        p.AbCdAmount = Level(Real(R));
        return;
    }
    // ABCD pads are numbered after the XY pads, so ABCD pad 1 repaints as kPadCount + 1.
    RepaintPad(kPadCount + n);
}

// The counter goes up before the callback runs, so a listener already sees the new count. The
// callback is optional, and calling an empty std::function would throw.
void EngineState::RepaintPad(int32_t Pad)
{
    ++PadRepaints[size_t(Pad)];
    if (PadChanged) PadChanged(Pad);
}

// An exponential curve over four decades: 0 gives 10^-3 = 0.001, 0.75 gives 1 and 1 gives 10.
float ControllerTimeFactor(float Value) { return std::pow(10.0f, (Value * 80.0f - 60.0f) / 20.0f); }

// Reads no parameter, so the settings keep their initial values until changes are reported.
EngineState::EngineState(const RoleMap& Map, std::function<float(int32_t Param)> Value)
    : Map_(Map), Value_(std::move(Value))
{
    // Room for each matrix's full row count up front lets BuildMatrixRows clear and refill the
    // lists without allocating.
    Matrices[0].Active.reserve(size_t(kMatrix1RowCount));
    Matrices[1].Active.reserve(size_t(kMatrix2RowCount));
    // One slot per parameter; a negative count is raised to 0 first, as the cast to size_t would
    // make it huge.
    ModAccumulator.assign(size_t(std::max(Map.ParamCount(), 0)), 0.0f);
}

// Parameter numbers start at 1. A role the card gives no parameter reads as 0, so setters can ask
// for any role without checking the map first.
float EngineState::Real(int32_t Role) const
{
    const int32_t p = Map_.ParamOf(Role);
    return p >= 1 ? Value_(p) : 0.0f;
}

// Rounds to the nearest whole number with halves away from zero: 2.5 becomes 3 and -2.5 becomes
// -3.
int32_t EngineState::Int(int32_t Role) const { return int32_t(std::lround(Real(Role))); }

// Changes that arrive before the map is built, or for parameters without a valid role, are
// dropped. The range check also guards the unchecked table lookup in ApplyRole.
void EngineState::ParameterChanged(int32_t Param)
{
    if (!Map_.Built()) return;
    const int32_t role = Map_.RoleOf(Param);
    if (role < 0 || role >= kRoleCount) return;
    ApplyRole(role);
    // Runs after the state is written, so a listener reads the new settings. When a channel mode
    // re-applies other roles, their notifications come before the mode's own.
    if (RoleApplied) RoleApplied(role);
}

// Goes back through ParameterChanged, so the re-applied roles notify listeners too. A mode handler
// that calls this must leave its own role out of the range, or it would call itself without end.
void EngineState::ChangedForRoles(int32_t First, int32_t Last)
{
    Map_.ForRoles(First, Last, [this](int32_t p) {
        if (p >= 1) ParameterChanged(p);
    });
}

// F is 0 or 1 and Off the offset inside that filter's roles. While the sides are not separate, the
// right type mirrors the left one, whichever of the two parameters changes; the other right-hand
// settings are stored from their own roles in either case.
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
        // A linked right side reads the left side's parameter, so moving the right type control
        // can't break the link.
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
        // Even modes keep the sides apart: 0 and 2 are separate, 1 and 3 linked.
        f.Separate = f.ChannelMode % 2 == 0;
        f.ModeBelow2 = f.ChannelMode < 2;
        // Needs the new Separate flag, which decides whether the right type comes from its own
        // parameter or the left one. The range ends just before the mode role, which prevents
        // recursion.
        ChangedForRoles(b, b + kFltChnMode - 1);
        return;
    default:
        break;
    }
    // Five modulation amounts per side, stored by their distance from the side's first one.
    if (In(Off, kFltModL, kFltModL + 4))
        f.Left.CutoffMods[size_t(Off - kFltModL)] = Level(Real(role));
    else if (In(Off, kFltModR, kFltModR + 4))
        f.Right.CutoffMods[size_t(Off - kFltModR)] = Level(Real(role));
}

// Shared by voice and modulation envelopes. E and S must belong to the same envelope, and Mod must
// be true just for an element of ModEnvs, because the run count is taken from that array. Factors
// are stored in hundredths, so 150 becomes 1.5, and offsets in thousandths.
void EngineState::ApplyModEnv(ModEnvState& E, TMPEnvSettings& S, int32_t Off, int32_t Role, bool Mod)
{
    switch (Off) {
    case kMEnvPower:
        E.Enabled = Int(Role) > 0;
        S.Enabled = E.Enabled ? 1 : 0;
        if (Mod) {
            // The count reaches up to the last enabled envelope, not the number enabled: with 0
            // and 3 on it becomes 4. E is itself an element of ModEnvs here, so its flag has to be
            // stored before the scan.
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
        // Clamped before narrowing to a byte, as 300 would otherwise wrap to 44 instead of
        // stopping at 255.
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

// N must be a valid index into OscEnvs; the table row checks it against the card's envelope count
// first. Times arrive in timecents and are kept in milliseconds.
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
        // Maps 0..127 to 0..1, so 127 is full level and 64 about 0.504.
        e.Sustain = float(Int(Role)) / 127.0f;
        break;
    case kOEToAmp:
        e.AmpRaw = Level(float(Int(Role)));
        // The unlimited value stays beside this one, so gains above 1 or below 0 survive in
        // AmpRaw.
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
        // The limits keep the speed above zero and at most five times normal.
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

// The roles' rows: each names what a change of its roles writes.
struct EngineState::Setters {
    // R is the role, At its offset from the row's first.
    using Fn = void (*)(EngineState& S, int32_t R, int32_t At);
    // First and Last are both part of the row, and the setter's At is counted from First.
    struct Row {
        int16_t First, Last;
        Fn Set;
    };

    static void Envelope(EngineState& S, int32_t R, int32_t);
    static void Lfo(EngineState& S, int32_t R, int32_t At);
    static void LfoTiming(EngineState& S, int32_t R, int32_t At);
    static void ShaperPart(EngineState& S, int32_t R, int32_t At);
    static void ValueMap(EngineState& S, int32_t R, int32_t At);

    static const Row kRows[];
    // Lookup from role to row index, which spares ApplyRole a search through the rows.
    static const std::array<int16_t, kRoleCount> kRowOf;
};

// Both envelopes share one table row, so the envelope is told from the role: anything below
// kRoleEnv2 belongs to the first.
void EngineState::Setters::Envelope(EngineState& S, int32_t R, int32_t)
{
    const int32_t e = R < kRoleEnv2 ? 0 : 1;
    const int32_t off = R - (e == 0 ? kRoleEnv1 : kRoleEnv2);
    EnvelopeSettings& s = S.Envs[size_t(e)];
    switch (off) {
    case kEnvAttack:
        s.Attack = TimecentsToMs(S.Real(R));
        break;
    case kEnvDecay:
        s.Decay = TimecentsToMs(S.Real(R));
        break;
    case kEnvRelease:
        s.Release = TimecentsToMs(S.Real(R));
        break;
    case kEnvSustain:
        s.Sustain = float(S.Int(R)) / 127.0f;
        break;
    case kEnvAmp:
        s.Amount = float(S.Int(R)) * 0.01f;
        // Amounts come in whole hundredths, so 0 is the one value that counts as off: a stored 1
        // gives 0.01, which is not below the limit. For envelope 1 the flag stays false.
        s.AmountOff = e == 1 && std::fabs(s.Amount) < 0.01f;
        break;
    case kEnvCurve:
        s.Curve = S.Int(R);
        break;
    case kEnvScaleBy:
        // Keeps the low byte, so a stored -1 becomes 255.
        s.ScaleBy = S.Int(R) & 0xff;
        break;
    case kEnvScaleTo:
        s.ScaleTo = S.Real(R) * 0.001f;
        break;
    default: // the delay, envelope 2's only
        s.DelayMs = float(TimecentsToMsInt(float(S.Int(R))));
        break;
    }
}

// Four roles per LFO in a row: At = 6 is index 1 with remainder 2, the second LFO's amplitude.
void EngineState::Setters::Lfo(EngineState& S, int32_t R, int32_t At)
{
    const size_t l = size_t(At / kLfoRoles);
    switch (At % kLfoRoles) {
    case kLfoRate:
        S.LfoRateHz[l] = FastNoteToHz(S.Real(R)) * 10.0f;
        break;
    case kLfoWave:
        S.LfoWave[l] = S.Int(R);
        break;
    case kLfoAmp:
        S.LfoAmp[l] = Level(S.Real(R));
        break;
    default:
        S.LfoReset[l] = S.Int(R) > 0;
        break;
    }
}

// Five roles per LFO: At = 13 is index 2 with remainder 3, the third LFO's release. Times are
// stored in samples, so they hold for the SamplesPerMs in force when the role was applied; after a
// change of that rate the roles must be applied again.
void EngineState::Setters::LfoTiming(EngineState& S, int32_t R, int32_t At)
{
    const size_t l = size_t(At / kLfoTimingRoles);
    const int32_t k = At % kLfoTimingRoles;
    if (k == kLfoCycles)
        S.LfoCycles[l] = S.Int(R);
    else
        S.LfoTimes[l][size_t(k)] = float(TimecentsToMsInt(S.Real(R))) * S.SamplesPerMs;
}

void EngineState::Setters::ShaperPart(EngineState& S, int32_t R, int32_t At)
{
    ShaperSettings& s = S.Shaper;
    // Mode 1 alone links the sides, and the link covers type and route; the two amounts stay
    // independent. The flag is taken afresh on each call, so the calls made from the mode case
    // below see the mode just stored.
    const bool linked = s.ChannelMode == 1;
    switch (At) {
    case kShaperOn:
        s.On = S.Int(R) > 0;
        break;
    case kShaperAmountL:
        s.AmountL = float(S.Int(R)) * 0.001f;
        break;
    case kShaperAmountR:
        s.AmountR = float(S.Int(R)) * 0.001f;
        break;
    case kShaperTypeL:
        s.TypeL = S.Int(R);
        if (linked) s.TypeR = s.TypeL;
        break;
    case kShaperRouteL:
        s.RouteL = S.Int(R);
        if (linked) s.RouteR = s.RouteL;
        break;
    case kShaperTypeR:
        // While linked, the left side's parameter is read in place of the right one, as for the
        // filter types.
        s.TypeR = linked ? S.Int(kRoleShaper + kShaperTypeL) : S.Int(R);
        break;
    case kShaperRouteR:
        s.RouteR = linked ? S.Int(kRoleShaper + kShaperRouteL) : S.Int(R);
        break;
    default:
        s.ChannelMode = S.Int(R);
        // The mode is stored first, so the right type and route are fetched again under the new
        // link state, from their own parameters once unlinked.
        S.ChangedForRoles(kRoleShaper, kRoleShaper + kShaperChnMode - 1);
        break;
    }
}

// Roles alternate source and amplitude, so At = 5 is the amplitude of map 2, counted from 0. Cards
// without the extended modulation group keep their maps untouched.
void EngineState::Setters::ValueMap(EngineState& S, int32_t R, int32_t At)
{
    if (!S.Map_.HasGroup(Group::ExtendedMod)) return;
    const size_t m = size_t(At / 2);
    if (At % 2 == 0) {
        S.MapSource[m] = S.Int(R);
        S.MapOctaveGrid[m] = S.MapSource[m] == 1 || S.MapSource[m] == 2;
    } else {
        S.MapAmp[m] = Level(float(S.Int(R)));
    }
}

// Roles in order; a role without a row (the voice count, the free roles) changes nothing here.
constexpr EngineState::Setters::Row EngineState::Setters::kRows[] = {
    {kRoleGain, kRoleGain, [](EngineState& S, int32_t R, int32_t) { S.Gain = Level(float(S.Int(R))); }},
    {kRoleTune, kRoleFine,
     [](EngineState& S, int32_t, int32_t) {
         // Either role rebuilds the sum from both parameters, so the order of changes doesn't
         // matter: tune -3 with fine 25 gives -2.75.
         S.TuneOffset = float(S.Int(kRoleTune)) + float(S.Int(kRoleFine)) * 0.01f;
     }},
    {kRoleLegato, kRoleLegato, [](EngineState& S, int32_t R, int32_t) { S.Legato = S.Int(R) > 0; }},
    {kRoleGlide, kRoleGlide,
     [](EngineState& S, int32_t R, int32_t) {
         // Kept in samples, so it must be applied again when SamplesPerMs changes.
         S.GlideSamples = TimecentsToMs(float(S.Int(R))) * S.SamplesPerMs;
     }},
    {kRoleBendRange, kRoleBendRange, [](EngineState& S, int32_t R, int32_t) { S.BendRange = S.Int(R); }},
    {kRoleEnv1, kRoleEnv2Delay, &Envelope},
    {kRoleFilter1, kRoleLfo1 - 1,
     [](EngineState& S, int32_t R, int32_t) {
         // One remainder serves both filters, which relies on their role blocks having the same
         // length and following each other directly.
         S.ApplyFilter(R < kRoleFilter2 ? 0 : 1, (R - kRoleFilter1) % kFilterRoles);
     }},
    {kRoleLfo1, kRoleShaper - 1, &Lfo},
    {kRoleShaper, kRoleShaper + kShaperChnMode, &ShaperPart},
    {kRolePitchMethod, kRolePitchMethod, [](EngineState& S, int32_t R, int32_t) { S.PitchMethod = S.Int(R); }},
    {kRoleLfo1Timing, kRoleOscXFade - 1, &LfoTiming},
    {kRoleOscXFade, kRoleOscXFade, [](EngineState& S, int32_t R, int32_t) { S.OscXFade = float(S.Int(R)) * 0.001f; }},
    {kRoleXnnMode, kRoleXnnMode, [](EngineState& S, int32_t R, int32_t) { S.WaveResetMode = S.Int(R); }},
    {kRoleEnvContAmt, kRoleEnvContXFadeLen,
     [](EngineState& S, int32_t R, int32_t At) { S.EnvCont[size_t(At)] = Level(float(S.Int(R))); }},
    {kRoleLegatoPattern, kRoleLegatoPattern, [](EngineState& S, int32_t R, int32_t) { S.LegatoPattern = S.Int(R); }},
    {kRoleLegatoMode, kRoleLegatoMode, [](EngineState& S, int32_t R, int32_t) { S.LegatoMode = S.Int(R); }},
    {kRoleMatrix1On, kRoleMatrix1Rows + 3 * kMatrix1RowCount - 1,
     [](EngineState& S, int32_t, int32_t) { S.Matrices[0].Rebuild = true; }},
    {kRoleEnv1Speed, kRoleEnv2Speed,
     [](EngineState& S, int32_t R, int32_t At) {
         // The row holds the two envelopes' speeds side by side, so At is the envelope index.
         S.Envs[size_t(At)].Speed = std::clamp(Level(S.Real(R)), 0.01f, 5.0f);
     }},
    {kRoleKeyVol, kRoleKeyVol, [](EngineState& S, int32_t R, int32_t) { S.KeyVol = float(S.Int(R)) * 0.001f; }},
    {kRoleKeySpd, kRoleKeySpd, [](EngineState& S, int32_t R, int32_t) { S.KeySpeed = float(S.Int(R)) * 0.001f; }},
    {kRoleVelSpd, kRoleVelSpd, [](EngineState& S, int32_t R, int32_t) { S.VelSpeed = float(S.Int(R)) * 0.001f; }},
    {kRoleXyPads, kRoleXyPads + kPadCount * kXyPadRoles - 1,
     [](EngineState& S, int32_t R, int32_t) {
         if (S.Map_.HasGroup(Group::ExtendedMod)) S.ApplyPad(R);
     }},
    {kRoleAbcdPads, kRoleAbcdPads + kPadCount * kAbcdPadRoles - 1,
     [](EngineState& S, int32_t R, int32_t) {
         if (S.Map_.HasGroup(Group::ExtendedMod)) S.ApplyPad(R);
     }},
    {kRoleVoiceEnvs, kRoleModEnvs - 1,
     [](EngineState& S, int32_t R, int32_t At) {
         // The block is laid out envelope by envelope: the quotient picks the envelope and its
         // settings, the remainder the role inside it.
         if (S.Map_.HasGroup(Group::VoiceEnvs))
             S.ApplyModEnv(S.VoiceEnvs[size_t(At / kEnvRoles)], S.VoiceEnvSettings[size_t(At / kEnvRoles)],
                           At % kEnvRoles, R, false);
     }},
    {kRoleModEnvs, kRoleValueMaps - 1,
     [](EngineState& S, int32_t R, int32_t At) {
         if (S.Map_.HasGroup(Group::ExtendedMod))
             S.ApplyModEnv(S.ModEnvs[size_t(At / kEnvRoles)], S.ModEnvSettings[size_t(At / kEnvRoles)],
                           At % kEnvRoles, R, true);
     }},
    {kRoleValueMaps, kRoleMatrix2On - 1, &ValueMap},
    {kRoleMatrix2On, kRoleMatrix2Rows + 3 * kMatrix2RowCount - 1,
     [](EngineState& S, int32_t, int32_t) { S.Matrices[1].Rebuild = true; }},
    {kRoleOscEnvGlobal + kOscDelayAmount, kRoleOscEnvGlobal + kOscDelayAmount,
     [](EngineState& S, int32_t R, int32_t) { S.OscDelayAmount = float(S.Int(R)) * 0.001f; }},
    {kRoleOscEnvGlobal + kOscDelayMode, kRoleOscEnvGlobal + kOscDelayMode,
     [](EngineState& S, int32_t R, int32_t) { S.OscDelayMode = S.Int(R); }},
    {kRoleOscEnvGlobal + kOscGlobalSpeed, kRoleOscEnvGlobal + kOscGlobalSpeed,
     [](EngineState& S, int32_t R, int32_t) { S.OscGlobalSpeed = Level(S.Real(R)); }},
    {kRoleOscEnvGlobal + kOscGlobalRelease, kRoleOscEnvGlobal + kOscGlobalRelease,
     [](EngineState& S, int32_t R, int32_t) { S.OscGlobalRelease = S.Real(R) * 0.001f; }},
    {kRoleOscEnvs, kRoleOscEnvs + kMaxOscEnvs * kOscEnvRoles - 1,
     [](EngineState& S, int32_t R, int32_t At) {
         const int32_t n = At / kOscEnvRoles;
         // The row spans the largest number of envelopes, while a card may have fewer; roles
         // beyond its count are ignored.
         if (n < S.Map_.OscEnvCount()) S.ApplyOscEnv(n, At % kOscEnvRoles, R);
     }},
};

// Row of each role, -1 for none; two rows for one role stop the build here.
constexpr std::array<int16_t, kRoleCount> EngineState::Setters::kRowOf = fnd::RowOfEachKey<kRoleCount>(kRows);

// R must be within 0..kRoleCount - 1, as the lookup isn't checked. ParameterChanged makes sure of
// that.
void EngineState::ApplyRole(int32_t R)
{
    const int16_t r = Setters::kRowOf[size_t(R)];
    if (r < 0) return;
    const Setters::Row& row = Setters::kRows[size_t(r)];
    row.Set(*this, R, R - row.First);
}

// Rebuilds one matrix's active list from its parameters; 2 picks the second matrix and any other
// number the first. Rows keep their order, and those that can't have an effect are left out.
// IsActive ends up true exactly when the list has an entry.
void EngineState::BuildMatrixRows(int32_t Matrix)
{
    MatrixState& m = Matrices[Matrix == 2 ? 1 : 0];
    // Clears stale sums of destinations that may no longer be modulated. The accumulator is
    // shared, so rebuilding either matrix zeroes it for both.
    std::fill(ModAccumulator.begin(), ModAccumulator.end(), 0.0f);
    m.Active.clear();
    m.IsActive = false;
    const int32_t on = Matrix == 2 ? kRoleMatrix2On : kRoleMatrix1On;
    if (Int(on) > 0) {
        const int32_t first = Matrix == 2 ? kRoleMatrix2Rows : kRoleMatrix1Rows;
        const int32_t rows = Matrix == 2 ? kMatrix2RowCount : kMatrix1RowCount;
        for (int32_t r = 0; r < rows; ++r) {
            // Three roles per row, in the order source, destination, amount: row 4 starts 12 roles
            // after the first.
            const int32_t b = first + 3 * r;
            const int32_t src = Int(b), dst = Int(b + 1);
            // Sources outside the matrix's list and destinations beyond it modulate nothing.
            const bool known = Matrix == 2 ? RoleMap::IsEngineSource(src) : src >= 1 && src < kMatrix1Sources;
            if (!known || Map_.DestParam(Matrix, dst) < 0) continue;
            const float amount = Level(Real(b + 2));
            // A zero amount contributes nothing, so the row is dropped here.
            if (amount != 0.0f) {
                m.Active.push_back({amount, src, dst});
                m.IsActive = true;
            }
        }
    }
    // Also reached when the matrix is switched off, so an off matrix ends with an empty list and
    // no pending rebuild.
    m.Rebuild = false;
}

} // namespace zrp
