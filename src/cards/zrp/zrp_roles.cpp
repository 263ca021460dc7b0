/*
 * Holds the name, hint, kind, range, default and legacy range of the card roles in one table
 * indexed by role number. The table is built on the first call of RoleSpecOf() and only read after
 * that. One fill function per area writes its slots through Put() or PutTime(), and Legacy() then
 * adjusts the slots whose legacy range or code differs. Slots are addressed by a base role plus an
 * offset, so the layout of the role numbers and the arithmetic here must change together.
 */
#include "cards/zrp/zrp_roles.h"

#include <array>
#include <tuple>

#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace zrp {

namespace {

// Timecents are 1200 times the base-2 logarithm of a time in seconds: 0 is one second, 12000 is
// 1024 seconds and -13160 is about half a millisecond.
constexpr int32_t kTcMin = -13160;
constexpr int32_t kTcMax = 12000;

// Zero has no logarithm, so a default of 0 ms becomes the lowest time of the range. A positive
// time is converted without being clamped to the range.
int32_t MsDefault(float Ms) { return Ms <= 0.0f ? kTcMin : MsToTimecentsInt(Ms); }

using Table = std::array<RoleSpec, kRoleCount>;

// Writes every field of the slot, the legacy ones included: they start as a copy of the current
// range with code 0. The role is not checked against the table size, so callers must pass
// 0..kRoleCount-1, and a second call for the same role replaces the first.
void Put(Table& T, int32_t Role, std::string Name, std::string Hint, ParamKind Kind, int32_t Min, int32_t Max,
         int32_t Default)
{
    RoleSpec& s = T[size_t(Role)];
    s.Name = std::move(Name);
    s.Hint = std::move(Hint);
    s.Kind = KindCode(Kind);
    s.Min = Min;
    s.Max = Max;
    s.Default = Default;
    s.LegacyMin = Min;
    s.LegacyMax = Max;
    s.LegacyCode = 0;
}

// Must come after Put() or PutTime() for the same role, because those reset the three fields set
// here. The name, the current range and the default stay as they were.
void Legacy(Table& T, int32_t Role, int32_t Min, int32_t Max, int32_t Code)
{
    T[size_t(Role)].LegacyMin = Min;
    T[size_t(Role)].LegacyMax = Max;
    T[size_t(Role)].LegacyCode = Code;
}

// Gives every time role the same timecent range, so callers choose only the default, and that in
// milliseconds.
void PutTime(Table& T, int32_t Role, std::string Name, std::string Hint, float DefaultMs)
{
    Put(T, Role, std::move(Name), std::move(Hint), ParamKind::Timecents, kTcMin, kTcMax, MsDefault(DefaultMs));
}

void Master(Table& T)
{
    Put(T, kRoleGain, "Gain", "Gain of each voice", ParamKind::Level, 0, 1502, 1000);
    // The legacy range ends at 1000 while the current one reaches 1502.
    Legacy(T, kRoleGain, 0, 1000, 3);
    Put(T, kRoleTune, "Tune", "Number of semi-tones by which to adjust the pitch .", ParamKind::Decimal, -36, 36, 0);
    Put(T, kRoleFine, "Fine", "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )", ParamKind::Cents, -100,
        100, 0);
    Put(T, kRoleBendRange, "Pitchbend range", "Pitchbend range in semi-tones . Half up, half down",
        ParamKind::BendRange, 1, 36, 2);
    Put(T, kRoleLegato, "Legato", "", ParamKind::OffOn, 0, 1, 0);
    PutTime(T, kRoleGlide, "Glide Time", "Pitch glide in milliseconds from start of note .", 0);
    // Of the time roles, only the glide and the attack, decay and release of the two amplitude
    // envelopes get a legacy range of their own. The others keep the timecent range and code 0
    // from PutTime().
    Legacy(T, kRoleGlide, 0, 800, 1);
    // The legacy maximum is the card's old voice count, filled in when the card declares it.
    Put(T, kRoleVoices, "Voices", "Number of voices", ParamKind::Number, 1, 32, 3);
    // The limits equal those Put() has just copied; the call is needed for the code, which would
    // otherwise stay 0.
    Legacy(T, kRoleVoices, 1, 32, 2);
    Put(T, kRolePitchMethod, "PM METHOD", "Modulates either pitch or frequency (not linear)", ParamKind::FreqOrPitch, 0,
        1, 1);
    Put(T, kRoleKeyVol, "Key-Vol", "Key to volume", ParamKind::Bipolar, -1000, 1000, 60);
    Put(T, kRoleKeySpd, "Key-Spd", "Key to envelope speed", ParamKind::Bipolar, -1000, 1000, 0);
    Put(T, kRoleVelSpd, "Vel-Spd", "Vel to envelope speed", ParamKind::Bipolar, -1000, 1000, 0);
}

// Roles that belong to no repeated block. The three amounts that steer the envelope continue
// factor are signed and start at 0, while the factor itself cannot go below 0.
void Singles(Table& T)
{
    Put(T, kRoleLegatoMode, "LegatoMode", "Legato mode", ParamKind::LegatoTransform, 0, 127, 1);
    Put(T, kRoleLegatoPattern, "LegatoPattern", "Legato pattern", ParamKind::LegatoPattern, 0, 127, 0);
    Put(T, kRoleOscXFade, "OscXFade", "Oscillator x-fade", ParamKind::Ratio, 0, 1000, 500);
    Put(T, kRoleXnnMode, "XNNMode", "Oscillator wave reset mode", ParamKind::RestartMode, 0, 64, 0);
    Put(T, kRoleEnvContXFadeLen, "EnvContXFadeLen", "Env continue xfade length", ParamKind::Level, 0, 1502, 328);
    Put(T, kRoleEnvContAmt, "EnvContAmt", "Envelope continue factor", ParamKind::Level, 0, 1502, 0);
    Put(T, kRoleVelToEnvCont, "VelToEnvCont", "Velocity to Env continue", ParamKind::Level, -1502, 1502, 0);
    Put(T, kRoleKeyToEnvCont, "KeyToEnvCont", "MIDI Key to Env continue", ParamKind::Level, -1502, 1502, 0);
    Put(T, kRoleMdwToEnvCont, "MDWToEnvCont", "MOD Wheel to Env continue", ParamKind::Level, -1502, 1502, 0);
}

void Envelopes(Table& T)
{
    for (int32_t e = 1; e <= 2; ++e) {
        // Both envelopes use the same offsets from their base, so a role added to one needs the
        // same place in the other.
        const int32_t b = e == 1 ? kRoleEnv1 : kRoleEnv2;
        const std::string n = std::to_string(e);
        // The tuples must all deduce to one type for the list to compile. The string literals
        // decay to const char* whatever their length, but each default has to stay a float:
        // writing 1 in place of 1.0f breaks the deduction.
        for (auto [off, what, hint, ms] : {std::tuple{kEnvAttack, "Attack", "Envelope attack time", 1.0f},
                                           std::tuple{kEnvDecay, "Decay", "Envelope decay time", 256.0f},
                                           std::tuple{kEnvRelease, "Release", "Envelope release time", 512.0f}}) {
            PutTime(T, b + off, "ENV" + n + " " + what, hint, ms);
            Legacy(T, b + off, 0, 8096, 1);
        }
        Put(T, b + kEnvSustain, "ENV" + n + " Sustain", "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
            ParamKind::Ratio, 0, 127, 110);
        // Only the default depends on the envelope: 100 for envelope 1 and 0 for envelope 2.
        Put(T, b + kEnvAmp, "Amp->Env" + n, "Amplitude to Envelope", ParamKind::Hundredths, -100, 100,
            e == 1 ? 100 : 0);
        // The two envelopes differ in both limit and default, 0..255 with 1 against 0..47 with 0,
        // yet share the legacy range 0..1 set below.
        Put(T, b + kEnvCurve, "Env" + n + "DB",
            "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
            "level. Use DBLog for more natural sounding instrument.",
            ParamKind::CurveType, 0, e == 1 ? 255 : 47, e == 1 ? 1 : 0);
        Legacy(T, b + kEnvCurve, 0, 1, 2);
        Put(T, b + kEnvScaleBy, "Env" + n + "ScaleBy", "Scale Type", ParamKind::TargetMode, 0, 9, 1);
        Put(T, b + kEnvScaleTo, "Env" + n + "ScaleTo", "Scale to, only for gate", ParamKind::Ratio, 0, 1000, 1000);
    }
    Put(T, kRoleEnv1Speed, "Env1 Speed",
        "Envelope speed. 1 is normal, below 1 is faster or shorter and greater than one is slower or longer.",
        ParamKind::Level, 0, 1502, 1000);
    Put(T, kRoleEnv2Speed, "Env2 Speed", "Envelope speed.", ParamKind::Level, 0, 1502, 1000);
    // The stored default is -13160, not 0, since 0 timecents would be a delay of one second.
    PutTime(T, kRoleEnv2Delay, "Env2Delay", "Delay for envelope", 0);
}

// Describes the roles for all kMaxOscEnvs oscillator envelopes, however many a card has; that
// count is kept in RoleMap. The four global roles are written out of numerical order, which does
// no harm because the offset alone decides the slot.
void OscEnvelopes(Table& T)
{
    Put(T, kRoleOscEnvGlobal + 2, ".GSpd", "Global speed of OE", ParamKind::Level, 0, 1502, 1000);
    Put(T, kRoleOscEnvGlobal + 3, ".GRls", "Amount OE tracks global release", ParamKind::Ratio, 0, 1000, 0);
    Put(T, kRoleOscEnvGlobal, ".DlyXOsc", "How much delay of OE delays the corresponding oscillator.", ParamKind::Ratio,
        0, 1000, 0);
    Put(T, kRoleOscEnvGlobal + 1, ".DlyXOscMode",
        "The mode of how to delay oscillators against the envelope delay length", ParamKind::Number, 0, 127, 0);
    for (int32_t n = 1; n <= kMaxOscEnvs; ++n) {
        // Names count from 1 and blocks from 0: envelope 3 begins 2 * kOscEnvRoles after the
        // first, and its delay is named "OE3.Dly".
        const int32_t b = kRoleOscEnvs + kOscEnvRoles * (n - 1);
        const std::string p = "OE" + std::to_string(n);
        PutTime(T, b + kOEDelay, p + ".Dly", "", 0);
        PutTime(T, b + kOEAttack, p + ".Atk", "", 1);
        PutTime(T, b + kOEHold, p + ".Hold", "", 0);
        PutTime(T, b + kOEDecay2, p + ".Dcy2", "", 0);
        PutTime(T, b + kOEAttack2, p + ".Atk2", "", 0);
        PutTime(T, b + kOEDecay, p + ".Dcy", "", 250);
        Put(T, b + kOESustain, p + ".Sus", "", ParamKind::Ratio, 0, 127, 110);
        PutTime(T, b + kOERelease, p + ".Rls", "", 128);
        // The three routing amounts default to 0 while the envelope's own amplitude defaults to
        // 1000, so it is the routings that start at nothing.
        Put(T, b + kOEToAmp, p + ".ToAmp", "", ParamKind::Level, -1502, 1502, 0);
        Put(T, b + kOEToPitch, p + ".ToPitch", "", ParamKind::Tenths, -240, 240, 0);
        Put(T, b + kOEToPan, p + ".ToPan", "", ParamKind::Hundredths, -100, 100, 0);
        Put(T, b + kOEAmp, p + ".Amp", "", ParamKind::Level, -1502, 1502, 1000);
        Put(T, b + kOESpeed, p + ".Spd", "", ParamKind::Level, 0, 1502, 1000);
        Put(T, b + kOEType, p + ".Type", "", ParamKind::CurveType, 0, 255, 1);
        Put(T, b + kOELoop, p + ".Loop", "", ParamKind::Repeat, 0, 256, 0);
    }
}

void Filters(Table& T)
{
    static const char* const kMods[5] = {"Env1", "Env2", "LFO1", "LFO2", "LFO3"};
    const std::string cutoffHint =
        "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";
    const std::string bwHint = "Filter Bandwidth - for bandpass and notch filters";
    for (int32_t f = 1; f <= 2; ++f) {
        // RoleMap::Build() copies 17 consecutive roles starting at kFltCutoffL for each filter, so
        // the offsets have to stay contiguous and equal for both filters.
        const int32_t b = f == 1 ? kRoleFilter1 : kRoleFilter2;
        const std::string p = "Flt" + std::to_string(f);
        Put(T, b + kFltOn, p + "On", "Turn filter on/off", ParamKind::OffOn, 0, 1, 0);
        Put(T, b + kFltTypeL, p + "TypeL", "Filter type", ParamKind::FilterType, 0, 50, 0);
        Put(T, b + kFltCutoffL, p + "CutoffL", cutoffHint, ParamKind::KiloHertz, 10, 16384, 4096);
        Put(T, b + kFltQL, p + "QL", "Filter Resonance or Q", ParamKind::Ratio, 1, 1000, 1);
        // The left bandwidth names differ between the two filters; stored presets carry them.
        Put(T, b + kFltBwL, f == 1 ? "Flt1QB" : "Flt2BL", bwHint, ParamKind::Ratio, 1, 1000, 1);
        Put(T, b + kFltTypeR, p + "TypeR", "Filter type", ParamKind::FilterType, 0, 50, 0);
        Put(T, b + kFltCutoffR, p + "CutoffR", cutoffHint, ParamKind::KiloHertz, 10, 16384, 4096);
        Put(T, b + kFltQR, p + "QR", "Filter Resonance or Q", ParamKind::Ratio, 1, 1000, 1);
        Put(T, b + kFltBwR, p + "BR", bwHint, ParamKind::Ratio, 1, 1000, 1);
        Put(T, b + kFltChnMode, p + "ChnMode", "", ParamKind::Number, 0, 5, 3);
        // Fills five modulation amounts per side, in the order of kMods. For the right side with m
        // = 3 the role is b + kFltModR + 3, named "Cutoff->LFO2". The names mention neither side
        // nor filter, so each occurs four times and cannot identify a role.
        for (int32_t side : {kFltModL, kFltModR})
            for (int32_t m = 0; m < 5; ++m) {
                const int32_t role = b + side + m;
                // The first two entries of kMods are envelopes and the rest LFOs. This picks the
                // hint, the range (1502 or 1996 either way) and the legacy code, so reordering
                // kMods means changing this test.
                const bool env = m < 2;
                Put(T, role, std::string("Cutoff->") + kMods[m],
                    env ? "Amount of envelope level to apply to cutoff" : "Amount of LFO level to add to cutoff",
                    ParamKind::Level, env ? -1502 : -1996, env ? 1502 : 1996, 0);
                Legacy(T, role, 0, 200, env ? 3 : 7);
            }
    }
}

void Lfos(Table& T)
{
    // One default per LFO, indexed by the zero-based loop counter.
    static const int32_t kFreqDefault[3] = {-6, -4, -12};
    for (int32_t l = 0; l < 3; ++l) {
        // An LFO's roles lie in two separate blocks, four from kRoleLfo1 and five from
        // kRoleLfo1Timing. For LFO3, l is 2, so its blocks begin 8 and 10 roles after those of
        // LFO1.
        const int32_t b = kRoleLfo1 + 4 * l;
        const int32_t t = kRoleLfo1Timing + 5 * l;
        const std::string p = "LFO" + std::to_string(l + 1);
        Put(T, b + 1, p + " Waveform", "Selects which waveform to generate.", ParamKind::Waveform, 0, 127, 6);
        Put(T, b, p + " Frequency", "Frequency of the LFO", ParamKind::NoteFrequency, -128, 60, kFreqDefault[l]);
        Put(T, b + 2, p + " Amp", "Amplitude applied to LFO output", ParamKind::Level, -1500, 1500, 1000);
        // The legacy range has no negative half, whereas the current one runs from -1500 to 1500.
        Legacy(T, b + 2, 0, 1000, 3);
        Put(T, b + 3, p + " Reset", "Reset phase of " + p + " on new note event", ParamKind::OffOn, 0, 1, 0);
        PutTime(T, t + 1, p + " Atk", "LFO attack time. Level of LFO fades in over this time.", 0);
        PutTime(T, t, p + " Dly", "LFO delay time. LFO is delayed for this length after LFO is reset.", 0);
        // Attack and peak time carry one name; stored presets use it.
        PutTime(T, t + 2, p + " Atk", "LFO Peak time. When using LFO cycles the cycle peak is this long.", 0);
        PutTime(T, t + 3, p + " Rls", "Release time of LFO. Only valid when using LFO cycles.", 0);
        Put(T, t + 4, p + " Cyc",
            "LFO Cycles. Each cycle fades in over the attack time, holds for the hold time and then fades out for "
            "the release time. Loop can be be infinite or fixed.",
            ParamKind::Number, 0, 512, 0);
    }
}

// The role numbers 76 to 83 are written out here, so renumbering these roles means editing this
// function as well. Roles 79 and 82 share one name and have to be told apart by number.
void Shaper(Table& T)
{
    const std::string amtHint = "Shape factor . Meaning is variable between different shape functions";
    const std::string typeHint = "Determines the shape function that will be used to shape the signal.";
    const std::string routeHint = "Apply wave shaping before or after filters";
    Put(T, 76, "Shape On", "Voice independent shaping", ParamKind::OffOn, 0, 1, 0);
    Put(T, 77, "ShapeAmtL", amtHint, ParamKind::RangePercent, 0, 1000, 500);
    Put(T, 78, "ShapeTypeL", typeHint, ParamKind::ShaperType, 0, 50, 0);
    Put(T, 79, "Shape Route", routeHint, ParamKind::FilterPosition, 0, 1, 0);
    Put(T, 80, "ShapeAmtR", amtHint, ParamKind::RangePercent, 0, 1000, 500);
    Put(T, 81, "ShapeTypeR", typeHint, ParamKind::ShaperType, 0, 50, 0);
    Put(T, 82, "Shape Route", routeHint, ParamKind::FilterPosition, 0, 1, 0);
    Put(T, 83, "ShpChnMode", "Channel Mode", ParamKind::Number, 0, 5, 1);
}

void ExtendedModulation(Table& T)
{
    struct EnvRow {
        const char* MSuffix;
        const char* VSuffix;
        const char* Hint;
        ParamKind Kind;
        int32_t Min, Max, Default;
    };
    // A row's position is its role offset inside an envelope, so rows may not be reordered without
    // moving the roles. The array length is kEnvRoles: a surplus row fails to compile, but a
    // lacking one leaves null name pointers, which the string concatenation below must not be
    // given.
    static const EnvRow kRows[kEnvRoles] = {
        {" Power", " Power", "On/Off switch for envelope", ParamKind::YesNo, 0, 1, 0},
        {" Amp", " Amp", "Envelope amplitude", ParamKind::Hundredths, -2000, 2000, 100},
        {" Speed", " Speed", "Overall speed adjust for envelope", ParamKind::Hundredths, 0, 2000, 100},
        {" Attack", " Attack Speed", "Envelope attack speed", ParamKind::Hundredths, 0, 2000, 100},
        {" Decay", " Decay Speed", "Envelope decay speed", ParamKind::Hundredths, 0, 2000, 100},
        {" Sustain", " Sustain", "Envelope sustain adjust speed", ParamKind::Bipolar, -1000, 1000, 0},
        {" Release", " Release Speed", "Envelope release speed", ParamKind::Hundredths, 0, 2000, 100},
        {" New Note Reset", " New Note Reset", "", ParamKind::DefaultAlways, 0, 24, 0},
        {" LFO Speed Adj", " LFO Speed Adj", "ModEnv LFO Speed factor", ParamKind::Hundredths, 0, 2000, 100},
        {" LFO Phase Adj", " LFO Phase Adj", "ModEnv LFO Phase Adjust", ParamKind::Bipolar, -1000, 1000, 0},
        {" LFO PW Adj", " LFO PW Adj", "ModEnv LFO PW ADjust", ParamKind::Bipolar, -1000, 1000, 0},
        {" LFO Curve Adj", " LFO Curve Adj", "ModEnv LFO Curve Adjust", ParamKind::Bipolar, -1000, 1000, 0},
        {" LFO SK Adj", " LFO SK Adj", "ModEnv LFO Skew Adjust", ParamKind::Bipolar, -1000, 1000, 0},
        {" Track Spd Src", " Track Spd Src", "", ParamKind::TrackSource, 0, 2048, 0},
        {" Track Spd Amt", " Track Spd Amt", "", ParamKind::Level, -1502, 1502, 1000},
        {" Track Amp Src", " Track Amp Src", "", ParamKind::TrackSource, 0, 2048, 0},
        {" Track Amp Amt", " Track Amp Amt", "", ParamKind::Level, -1502, 1502, 1000},
    };
    // Envelope 2 with row 1 lands at kRoleModEnvs + kEnvRoles + 1 and is named "MEnv 2 Amp".
    for (int32_t n = 1; n <= kModEnvCount; ++n)
        for (int32_t o = 0; o < kEnvRoles; ++o) {
            const EnvRow& r = kRows[o];
            Put(T, kRoleModEnvs + kEnvRoles * (n - 1) + o, "MEnv " + std::to_string(n) + r.MSuffix, r.Hint, r.Kind,
                r.Min, r.Max, r.Default);
        }
    for (int32_t n = 1; n <= kVoiceEnvCount; ++n)
        for (int32_t o = 0; o < kEnvRoles; ++o) {
            // Uses the same rows as the modulation envelopes but the second suffix, which differs
            // for attack, decay and release. The prefix changes at row 8: envelope 1 has "VEnv 1
            // New Note Reset" in row 7 and "VoiceEnv 1 LFO Speed Adj" in row 8.
            const EnvRow& r = kRows[o];
            Put(T, kRoleVoiceEnvs + kEnvRoles * (n - 1) + o,
                (o < 8 ? "VEnv " : "VoiceEnv ") + std::to_string(n) + r.VSuffix, r.Hint, r.Kind, r.Min, r.Max,
                r.Default);
        }
    for (int32_t n = 1; n <= kValueMapCount; ++n) {
        const int32_t b = kRoleValueMaps + 2 * (n - 1);
        const std::string p = "ModMap " + std::to_string(n);
        // The default source 0 is no engine source by RoleMap::IsEngineSource(), and neither are
        // the numbers from 162 up that the range admits.
        Put(T, b, p + " Source", "Source for value translate map", ParamKind::TrackSource, 0, 2048, 0);
        Put(T, b + 1, p + " Amp", "Map amplitude", ParamKind::Level, -1502, 1502, 1000);
    }
    for (int32_t n = 1; n <= kPadCount; ++n) {
        const std::string s = std::to_string(n);
        // The variable serves two blocks in turn, first the XY pad of this number and further down
        // its ABCD pad. The offsets used have to stay below kXyPadRoles and kAbcdPadRoles, or one
        // pad would overwrite the next.
        int32_t b = kRoleXyPads + kXyPadRoles * (n - 1);
        Put(T, b, "ModXY" + s + " Enabled", "ModXY Enabled", ParamKind::OffOn, 0, 1, 0);
        Put(T, b + 1, "ModX" + s, "ModX amount", ParamKind::Thousandths, 0, 1000, 0);
        Put(T, b + 2, "ModX" + s + " Track Source", "Source for track/mod X", ParamKind::TrackSource, 0, 2048, 0);
        Put(T, b + 3, "ModX" + s + " Track Amount", "X Track amount", ParamKind::Level, -1502, 1502, 1000);
        Put(T, b + 4, "ModY" + s, "ModY amount", ParamKind::Thousandths, 0, 1000, 0);
        Put(T, b + 5, "ModY" + s + " Track Source", "Source for track/mod Y", ParamKind::TrackSource, 0, 2048, 0);
        Put(T, b + 6, "ModY" + s + " Track Amount", "Y Track amount", ParamKind::Level, -1502, 1502, 1000);
        b = kRoleAbcdPads + kAbcdPadRoles * (n - 1);
        Put(T, b, "ModABCD" + s + " Enabled", "ModABCD Enabled", ParamKind::OffOn, 0, 1, 0);
        Put(T, b + 1, "ModABCD" + s + " Mode", "Translation mode", ParamKind::Number, 0, 32, 0);
        Put(T, b + 2, "ModADX" + s, "Mod AC/BD amount", ParamKind::Thousandths, 0, 1000, 0);
        Put(T, b + 3, "ModADX" + s + " Track Source", "Source for track/mod", ParamKind::TrackSource, 0, 2048, 0);
        Put(T, b + 4, "ModADX" + s + " Track Amount", "Track amount", ParamKind::Level, -1502, 1502, 1000);
        Put(T, b + 5, "ModADY" + s, "Mod amount", ParamKind::Thousandths, 0, 1000, 0);
        Put(T, b + 6, "ModADY" + s + " Track Source", "Source for track/mod", ParamKind::TrackSource, 0, 2048, 0);
        Put(T, b + 7, "ModADY" + s + " Track Amount", "Track amount", ParamKind::Level, -1502, 1502, 1000);
    }
}

// Both matrices are switched on and each row has an amount of 1000 by default, but source and
// destination start at 0. Destination 0 is the "---" entry of the RoleMap lists, so an untouched
// row modulates nothing.
void Matrices(Table& T)
{
    Put(T, kRoleMatrix1On, "MOn", "Enable voice modulation", ParamKind::OffOn, 0, 1, 1);
    Put(T, kRoleMatrix2On, "VMod2 On/Off", "Enable voice modulation(2)", ParamKind::OffOn, 0, 1, 1);
    for (int32_t m = 1; m <= 2; ++m) {
        const int32_t base = m == 1 ? kRoleMatrix1Rows : kRoleMatrix2Rows;
        const int32_t rows = m == 1 ? kMatrix1RowCount : kMatrix2RowCount;
        const std::string p = m == 1 ? "VMod" : "VMod2";
        for (int32_t n = 1; n <= rows; ++n) {
            // Each row takes three consecutive roles, source, destination and amount: row 3
            // occupies base + 6 to base + 8.
            const int32_t b = base + 3 * (n - 1);
            const std::string s = std::to_string(n);
            Put(T, b, p + " Src" + s, "Source modulator signal.",
                m == 1 ? ParamKind::ModSource : ParamKind::TrackSource, 0, m == 1 ? 64 : 2048, 0);
            // The upper limit is fixed and does not follow the length of a card's destination
            // list; RoleMap::DestParam() answers -1 for a number beyond the list.
            Put(T, b + 1, p + " Dst" + s, "Destination of source modulator.",
                m == 1 ? ParamKind::ModDestination : ParamKind::TrackDestination, 0, m == 1 ? 256 : 12000, 0);
            Put(T, b + 2, p + " Amt" + s, "Amount of modulation signal.", ParamKind::Level, -1502, 1502, 1000);
        }
    }
}

Table BuildTable()
{
    // Value initialisation matters because a role that no fill function writes keeps the RoleSpec
    // defaults, the same content an out-of-range lookup gets. If two functions wrote one role, the
    // later call would win.
    Table t{};
    Master(t);
    Singles(t);
    Envelopes(t);
    OscEnvelopes(t);
    Filters(t);
    Lfos(t);
    Shaper(t);
    ExtendedModulation(t);
    Matrices(t);
    return t;
}

} // namespace

// Never fails: a role outside the table yields a reference to an empty spec. Both objects are
// static, so callers may keep the reference while the program runs.
const RoleSpec& RoleSpecOf(int32_t Role)
{
    // Initialisation of a local static runs once even when several threads arrive together. The
    // first caller pays for building all the strings, so that call does not belong on a
    // time-critical thread.
    static const Table kTable = BuildTable();
    static const RoleSpec kNone{};
    return Role >= 0 && Role < kRoleCount ? kTable[size_t(Role)] : kNone;
}

} // namespace zrp
