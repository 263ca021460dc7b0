/*
 * Turns a parameter's raw value into the text shown for it, chosen by the parameter's kind.
 * FormatParamValue hands the value and its range to Format, which looks first in a table of name
 * lists and then in a table of formatting rules. A rule receives the value in several prepared
 * forms and writes the text through the shared number helpers. A kind found in neither table
 * leaves the caller's text as it was, as do some lists for values they do not cover. The tables
 * are constant, so no state passes from one call to the next.
 */
#include "plugins/param_display.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

#include "dsp/fm_algorithm_names.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "plugins/param_kind.h"

namespace cards {

// to_chars ignores the locale, so the decimal sign is a point whatever the system settings, which
// Trimmed relies on. It writes no terminating null, hence the string is built up to r.ptr. A
// number too long for the buffer gives "0"; the largest float has 39 digits before the point and
// still fits.
std::string FixedText(double Value, int Decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}
} // namespace cards

namespace {
using Names = std::span<const std::string_view>;

// With two decimals, 1.5 becomes "1.50" and then "1.5", while 2 becomes "2.00" and then "2".
std::string Trimmed(double value, int decimals)
{
    std::string t = cards::FixedText(value, decimals);
    // Zeros are stripped only after a decimal point; without this test "100" formatted with no
    // decimals would shrink to "1".
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t.empty() ? "0" : t;
}

// In this and the following lists a name's position stands for a parameter value, so inserting or
// reordering names changes what existing values display. This list also serves InterpolationName.
constexpr std::string_view kInterpolation[] = {"Default", "Rough", "Linear", "Point3", "Point4", "Point5", "Point6"};
// Shared by the kinds OffOn and Toggle, which differ only in what happens to a value outside the
// list.
constexpr std::string_view kOffOn[] = {"Off", "On"};
constexpr std::string_view kLpHp[] = {"LP", "HP"};
constexpr std::string_view kVcfOrder[] = {"VCF->LP/HP", "LP/HP->VCF"};
constexpr std::string_view kRbjTypes[] = {"LPF", "HPF",        "BPF Skirt Gain", "BPF Peak Gain", "Notch",
                                          "APF", "Peaking EQ", "Low Shelf",      "High Shelf"};
constexpr std::string_view kMsTick[] = {"ms", "Tick"};
constexpr std::string_view kWetDry[] = {"Off", "Wet", "Dry", "Both"};
constexpr std::string_view kManualAuto[] = {"Manual", "Auto"};
constexpr std::string_view kPassTypes[] = {"Lowpass", "Highpass", "Bandpass", "Notch"};
constexpr std::string_view kFilterPos[] = {"Pre-Filter", "Post-Filter"};
constexpr std::string_view kDefaultAlways[] = {"Default", "Always", "Global", "Never"};
constexpr std::string_view kAbsF[] = {"Abs", "F1", "F2"};
constexpr std::string_view kMulAdd[] = {"Mul", "Add", "Sub"};
constexpr std::string_view kFreqKey[] = {"Freq", "MIDIKey"};
constexpr std::string_view kFftSizes[] = {"16", "32", "64", "128", "256", "512", "1024", "2048"};
constexpr std::string_view kFilterKinds[] = {"LP", "HP", "BP", "BR/Notch", "EQ"};
constexpr std::string_view kNoneDefault[] = {"None", "Default"};
// Read directly by the Speed rule, which has the index range 0..8 written into it; it does not
// appear in kNameLists.
constexpr std::string_view kSpeeds[] = {"Off", "x0.25", "x0.5", "x0.75", "x1.0", "x1.25", "x1.5", "x1.75", "x2.0"};
constexpr std::string_view kGlideModes[] = {"Normal", "Beat",     "Max1",     "Max2",    "ToGlide",
                                            "Half",   "HalfBeat", "HalfMax1", "HalfMax2"};
constexpr std::string_view kNormalLegacy[] = {"Normal", "Legacy", "Alt1", "Alt2"};
constexpr std::string_view kCtrlKinds[] = {"---", "Ctrl", "RPN", "NRPN", "Param"};
constexpr std::string_view kDirections[] = {"Default",    "Up",       "UpDown",     "DownUp",       "UpDownUp",
                                            "DownUpDown", "UpUpDown", "DownDownUp", "UpUpDownDown", "DownDownUpUp"};
constexpr std::string_view kStrictness[] = {"Loose", "Strict", "Legacy"};
constexpr std::string_view kFilterEvents[] = {"All", "Note", "Mod", "Bend", "Bend+Note", "Mod+Note", "Bend+Mod"};
constexpr std::string_view kInstrKinds[] = {"Default", "Instr1", "Instr2", "Perc", "FX"};
// Shared by ModeA and ModeB, so a change here shows in both kinds.
constexpr std::string_view kModes[] = {"Default", "M1", "M2", "M3"};
constexpr std::string_view kOneToFour[] = {"1", "2", "3", "4"};
constexpr std::string_view kTimeUnits[] = {"Ms",       "Tick",     "Tick.2",   "Tick.3",    "Tick.4",    "Tick.5",
                                           "Tick.6",   "Tick.7",   "Tick.8",   "Tick.16",   "Tick.32",   "Tick.64",
                                           "Tick.128", "Tick.256", "Tick.512", "Tick.1024", "Tick.2048", "Tick.4096"};
constexpr std::string_view kGateOut[] = {"Off", "On", "Legacy", "NoGtOut", "NoGtLcy"};
constexpr std::string_view kRestarts[] = {"Default", "RstPlay", "RstRls",  "RstOffs", "RstNone",
                                          "Off/1Sh", "RozuX",   "RozuAny", "Any",     "Rls2"};
constexpr std::string_view kOnGate[] = {"Off", "On", "NoGtOut"};
constexpr std::string_view kBeats[] = {"Off", "(B/2)", "(B/2)4", "(B/2)2+4", "(B/2)3+4", "(B/2)(Q4)", "Quarter"};
constexpr std::string_view kAmps[] = {"Off", "2Amp", "MOpt1", "2Amp2x"};
constexpr std::string_view kAlts[] = {"None", "Alt 2", "Alt 3", "Alt 4", "Alt 5", "Alt 6", "Alt 7", "Alt 8"};
constexpr std::string_view kTransforms[] = {"None",    "TransX",   "ContX",   "PTrans",    "PCont",   "Trans",
                                            "Cont",    "PTransX",  "PContX",  "TransXY",   "ContXY",  "PTransXY",
                                            "PContXY", "TransXYZ", "ContXYZ", "PTransXYZ", "PContXYZ"};
// The Repeat rule counts on exactly 26 names here: values 0..25 index the list and those from 26
// up are shown as numbers.
constexpr std::string_view kRepeats[] = {
    "Off",    "Inf",     "Inf.Atk", "Inf.Hold", "Inf.Decay", "1.Atk",  "1.Hold",  "1.Decay", "2.Atk",
    "2.Hold", "2.Decay", "3.Atk",   "3.Hold",   "3.Decay",   "4.Atk",  "4.Hold",  "4.Decay", "8.Atk",
    "8.Hold", "8.Decay", "16.Atk",  "16.Hold",  "16.Decay",  "32.Atk", "32.Hold", "32.Decay"};

// Ties a kind to its names. List is a view, so the array behind it must outlive the table, as the
// static arrays above do.
struct NameList {
    ParamKind Kind;
    int32_t First; // the value of the list's first name
    Names List;
    // For a value outside the list, true leaves the caller's text alone and false replaces it with
    // an empty one.
    bool KeepTextOutside;
};

// Format searches this table before kRules, so a kind entered in both would never reach its rule.
// A First other than 0 shifts the list: BiquadType starts at 1, so value 1 is "LPF", and FftSize
// starts at 4, so value 4 shows "16" and value 11 shows "2048".
constexpr NameList kNameLists[] = {
    {ParamKind::OffOn, 0, kOffOn, true},
    {ParamKind::LpHp, 0, kLpHp, true},
    {ParamKind::FilterOrder, 0, kVcfOrder, true},
    {ParamKind::BiquadType, 1, kRbjTypes, true},
    {ParamKind::MsTick, 0, kMsTick, true},
    {ParamKind::WetDry, 1, kWetDry, true},
    {ParamKind::ManualAuto, 1, kManualAuto, true},
    {ParamKind::PassType, 1, kPassTypes, true},
    {ParamKind::Interpolation, 0, kInterpolation, false},
    {ParamKind::FilterPosition, 0, kFilterPos, false},
    {ParamKind::DefaultAlways, 0, kDefaultAlways, false},
    {ParamKind::AbsF, 0, kAbsF, false},
    {ParamKind::MulAdd, 0, kMulAdd, false},
    {ParamKind::FreqKey, 0, kFreqKey, false},
    {ParamKind::FftSize, 4, kFftSizes, false},
    {ParamKind::FilterKind, 0, kFilterKinds, false},
    {ParamKind::NoneDefault, 0, kNoneDefault, false},
    {ParamKind::GlideMode, 0, kGlideModes, false},
    {ParamKind::NormalLegacy, 0, kNormalLegacy, false},
    {ParamKind::ControllerKind, 0, kCtrlKinds, false},
    {ParamKind::Direction, 0, kDirections, false},
    {ParamKind::Strictness, 0, kStrictness, false},
    {ParamKind::EventFilter, 0, kFilterEvents, false},
    {ParamKind::InstrumentKind, 0, kInstrKinds, false},
    {ParamKind::ModeA, 0, kModes, false},
    {ParamKind::ModeB, 0, kModes, false},
    {ParamKind::OneToFour, 0, kOneToFour, false},
    {ParamKind::TimeUnit, 0, kTimeUnits, false},
    {ParamKind::GateOut, 0, kGateOut, false},
    {ParamKind::RestartMode, 0, kRestarts, false},
    {ParamKind::Toggle, 0, kOffOn, false},
    {ParamKind::OnGate, 0, kOnGate, false},
    {ParamKind::BeatMode, 0, kBeats, false},
    {ParamKind::AmpMode, 0, kAmps, false},
    {ParamKind::LegatoPattern, 0, kAlts, false},
    {ParamKind::LegatoTransform, 0, kTransforms, false},
};

// What a rule reads: the value as given (v), rounded (n), its range and its place in it (r).
struct Shown {
    // The same number as v, kept as a float for the rules that work in single precision.
    float value;
    // r is (v - lo) / (hi - lo) and is not limited: a value outside its range gives an r outside
    // 0..1.
    double v, lo, hi, r;
    int32_t n;
};
using Formatter = void (*)(const Shown&, std::string&);

// Show is a plain function pointer, so a lambda used in the table must capture nothing and take
// all its input from Shown.
struct Rule {
    ParamKind Kind;
    Formatter Show;
};

// Taking the lookup function as a template argument gives each list its own function without
// captures, which fits the Formatter pointer.
template <std::string_view (*List)(int32_t)> void ListName(const Shown& s, std::string& t) { t = List(s.n); }
void Whole(const Shown& s, std::string& t) { t = std::to_string(s.n); }
// Fixes the first argument of WaveListItemName at 0 so that the lookup has the one-argument form
// ListName expects.
std::string_view WaveName(int32_t n) { return WaveListItemName(0, n); }

// Min + (Max - Min) x shape(r); r is 0 on a zero range.
template <double (*Shape)(double)> void Curved(const Shown& s, std::string& t)
{
    // On a zero range Format divides by zero and r is not a finite number; multiplying it by the
    // zero width would not bring it back to 0. Replacing r first makes the text simply lo.
    t = Trimmed(s.lo + (s.hi - s.lo) * Shape(s.hi == s.lo ? 0.0 : s.r), 3);
}
// These three stay low at first and rise late. In a range of 0..100 the value 50 has r = 0.5 and
// shows as 25 for the square, 12.5 for the cube and 6.25 for the fourth power.
double Square(double r) { return r * r; }
double Cube(double r) { return r * r * r; }
double Quartic(double r) { return r * r * r * r; }
// The mirrored shapes rise early and flatten towards the maximum: 50 in a range of 0..100 shows as
// 75, 87.5 and 93.75 for the second, third and fourth power.
double EaseSquare(double r) { return 1 - (1 - r) * (1 - r); }
double EaseCube(double r) { return 1 - (1 - r) * (1 - r) * (1 - r); }
double EaseQuartic(double r) { return 1 - (1 - r) * (1 - r) * (1 - r) * (1 - r); }

// Around the range's centre: q runs -1..1 from Min to Max, g is its sign (-1 at the centre).
template <double (*Shape)(double q, double g, double a)> void Centred(const Shown& s, std::string& t)
{
    // h is half the width, so lo + h is the centre. For 75 in 0..100, h is 50 and q is 0.5; a
    // shape result of 0.25 is then shown as 50 + 50 * 0.25 = 62.5.
    const double h = (s.hi - s.lo) / 2;
    // On a zero range q is set to 0 to avoid the division, and the result is lo.
    const double q = h == 0 ? 0 : (s.v - s.lo - h) / h;
    const double g = q > 0 ? 1 : -1;
    t = Trimmed(s.lo + h + h * Shape(q, g, std::fabs(q)), 3);
}
// Squaring loses the sign of q, so g puts it back: q = -0.5 gives -0.25, and 25 in a range of
// 0..100 shows as 37.5.
double SignedSquare(double q, double g, double) { return g * q * q; }
// An odd power keeps the sign by itself, so g is not needed.
double PlainCube(double q, double, double) { return q * q * q; }
// Eases the distance from the centre and then restores the side: q = 0.5 gives 0.75, which shows
// as 87.5 in a range of 0..100. At the centre a is 0, so the -1 in g has no effect.
double SignedEaseSquare(double, double g, double a) { return g * (1 - (1 - a) * (1 - a)); }
double SignedEaseCube(double, double g, double a) { return g * (1 - (1 - a) * (1 - a) * (1 - a)); }

// One rule per kind; Format takes the first match. Rules use n where whole steps matter and v
// where decimals do. NoteFrequency is the equal-tempered scale: note 69 gives 6.875 * 2^(72 / 12)
// = 440 Hz. HalfRangePercent takes half the range as 100%, so 150 in a range of 0..200 shows
// "150.00%".
constexpr Rule kRules[] = {
    {ParamKind::YesNo, [](const Shown& s, std::string& t) { t = s.n == 1 ? "Yes" : "No"; }},
    {ParamKind::Number,
     [](const Shown& s, std::string& t) {
         // Negative values and those less than a hundredth above a whole number are shown rounded;
         // others get up to two decimals, so 2.5 stays "2.5".
         t = s.value < 0 || std::fabs(FracF(s.value)) < 0.01f ? std::to_string(s.n) : Trimmed(s.v, 2);
     }},
    {ParamKind::Integer, Whole},
    {ParamKind::Cents, Whole},
    {ParamKind::BendRange, Whole},
    {ParamKind::Milliseconds, Whole},
    {ParamKind::Waveform, ListName<WaveName>},
    {ParamKind::ShaperType, ListName<ShaperTypeName>},
    {ParamKind::FilterType, ListName<FilterTypeShortName>},
    {ParamKind::ArpDirection, ListName<DirectionModeName>},
    {ParamKind::LevelOctaveMode, ListName<LevelOctaveModeName>},
    {ParamKind::SizeClass, ListName<SizeClassName>},
    {ParamKind::NoneDefaultLinear, ListName<NoneDefaultLinearName>},
    {ParamKind::DistortionType, ListName<DistortionTypeName>},
    {ParamKind::CurveType, ListName<CurveTypeName>},
    {ParamKind::TargetMode, ListName<TargetModeName>},
    {ParamKind::MinusSixteenths, [](const Shown& s, std::string& t) { t = "-" + std::to_string(s.n) + "/16"; }},
    {ParamKind::Sixteenths, [](const Shown& s, std::string& t) { t = std::to_string(s.n) + "/16"; }},
    {ParamKind::TenthsOfMs, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v / 10, 2) + " ms"; }},
    {ParamKind::Inertia, [](const Shown& s, std::string& t) { t = s.value == 0 ? "Inertia Off" : cards::FixedText(s.v, 2); }},
    {ParamKind::Semitones, [](const Shown& s, std::string& t) { t = std::to_string(s.n) + " semiTones"; }},
    {ParamKind::Decimal, [](const Shown& s, std::string& t) { t = Trimmed(s.v, 2); }},
    {ParamKind::HalfRangePercent,
     [](const Shown& s, std::string& t) { t = cards::FixedText((s.v - s.lo) * 100 / ((s.hi - s.lo) / 2), 2) + "%"; }},
    {ParamKind::NoteFrequency,
     [](const Shown& s, std::string& t) { t = cards::FixedText(6.875 * std::pow(2.0, (s.v + 3) / 12), 2) + " Hz"; }},
    {ParamKind::Pan7,
     [](const Shown& s, std::string& t) { t = cards::FixedText(s.v / 127 * 2 - 1, 2) + (s.v > 64 ? " R" : " L"); }},
    {ParamKind::Pan14,
     [](const Shown& s, std::string& t) {
         // The range 0..32767 is spread over -1..1, so 0 shows "-1.00 L" and 32767 shows "1.00 R".
         // The middle lies between 16383 and 16384, which is where the letter changes.
         t = cards::FixedText(s.v / 32767 * 2 - 1, 2) + (s.v > 16383 ? " R" : " L");
     }},
    {ParamKind::Percent64, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v * 100 / 64, 2) + "%"; }},
    {ParamKind::RangePercent, [](const Shown& s, std::string& t) { t = cards::FixedText(s.r * 100, 2) + "%"; }},
    {ParamKind::Fixed2, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v, 2); }},
    {ParamKind::KeySignature, [](const Shown& s, std::string& t) { KeySignatureName(s.n, t); }},
    {ParamKind::Hertz, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v, 2) + " Hz"; }},
    {ParamKind::Hundredths, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v * 0.01, 2); }},
    {ParamKind::MilliHertz, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v / 1000, 2) + " Hz"; }},
    {ParamKind::KiloHertz, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v / 1000, 2) + " khz"; }},
    {ParamKind::FreqOrPitch, [](const Shown& s, std::string& t) { t = s.n == 0 ? "Frq" : s.n == 1 ? "Pitch" : "???"; }},
    {ParamKind::FMAlgorithm, [](const Shown& s, std::string& t) { t = FMAlgorithmName(int16_t(std::clamp(s.n, -32768, 32767))); }},
    {ParamKind::SignedPercent,
     [](const Shown& s, std::string& t) {
         // The percentage is relative to the maximum alone and lo plays no part: -25 in a range of
         // -50..50 gives 25 * 100 / 50 with the sign put back, "-50.00%".
         t = cards::FixedText(std::fabs(s.v) * 100 / s.hi * (s.v > 0 ? 1 : -1), 2) + "%";
     }},
    {ParamKind::Reserved, [](const Shown&, std::string& t) { t = "Do Not Use"; }},
    {ParamKind::PowerOfTwo, [](const Shown& s, std::string& t) { t = cards::FixedText(double(RoundD(std::pow(2.0, s.v))), 2); }},
    {ParamKind::FilterTypeOrRandom,
     [](const Shown& s, std::string& t) {
         static constexpr std::string_view kTypes[] = {"LP", "HP", "BP", "BR"};
         // Values start at 1, hence the - 1 in the index; any value outside 1..4 shows as "RND".
         t = s.n >= 1 && s.n <= 4 ? kTypes[s.n - 1] : "RND";
     }},
    {ParamKind::Ratio, [](const Shown& s, std::string& t) { t = cards::FixedText(s.r, 3); }},
    {ParamKind::Bipolar, [](const Shown& s, std::string& t) { t = cards::FixedText(s.r * 2 - 1, 3); }},
    {ParamKind::DoubleRatio, [](const Shown& s, std::string& t) { t = cards::FixedText(s.r * 2, 3); }},
    {ParamKind::OffTieOffset, [](const Shown& s, std::string& t) { t = s.n == -64 ? "Off" : s.n == 64 ? "Tie" : std::to_string(s.n); }},
    {ParamKind::Timecents,
     [](const Shown& s, std::string& t) {
         const double seconds = TimecentsToSec(s.value);
         // Short times get three decimals and those from 9.99 seconds up get one, so 12.34 seconds
         // reads "12.3".
         t = cards::FixedText(seconds, seconds < 9.99 ? 3 : 1);
     }},
    {ParamKind::Level, [](const Shown& s, std::string& t) { t = cards::FixedText(LevelToLin(s.value * 0.001f), 3); }},
    {ParamKind::Chord,
     [](const Shown& s, std::string& t) {
         // The bounds test guards the table access. An index outside the table yields an empty
         // text, which still replaces the caller's.
         t = s.n >= 0 && size_t(s.n) < ChordTable().size() ? ChordTable()[size_t(s.n)].Name : std::string();
     }},
    {ParamKind::ArpPattern, [](const Shown& s, std::string& t) { ArpPatternName(s.n, t); }},
    {ParamKind::KeySignatureOrDefault,
     [](const Shown& s, std::string& t) {
         // Values below -7 stand for the default here, so -8 shows "Default" while -7 is already
         // passed on as a key signature.
         if (s.n < -7)
             t = "Default";
         else
             KeySignatureName(s.n, t);
     }},
    {ParamKind::Thousandths, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v * 0.001, 3); }},
    {ParamKind::Tenths, [](const Shown& s, std::string& t) { t = cards::FixedText(s.v * 0.1, 3); }},
    {ParamKind::CurveSquare, Curved<Square>},
    {ParamKind::CurveCube, Curved<Cube>},
    {ParamKind::CurveQuartic, Curved<Quartic>},
    {ParamKind::CurveEaseSquare, Curved<EaseSquare>},
    {ParamKind::CurveEaseCube, Curved<EaseCube>},
    {ParamKind::CurveEaseQuartic, Curved<EaseQuartic>},
    {ParamKind::CentreSquare, Centred<SignedSquare>},
    {ParamKind::CentreCube, Centred<PlainCube>},
    {ParamKind::CentreEaseSquare, Centred<SignedEaseSquare>},
    {ParamKind::CentreEaseCube, Centred<SignedEaseCube>},
    {ParamKind::Speed,
     [](const Shown& s, std::string& t) {
         // The named steps and the tie value must be picked out before the formula. It maps 9..999
         // onto 0..2: 504 gives 495 / 990 * 2 = 1. The 990.0 keeps the division from being an
         // integer one.
         if (s.n >= 0 && s.n <= 8)
             t = kSpeeds[s.n];
         else if (s.n == 1000)
             t = "Tie";
         else
             t = Trimmed((s.n - 9) / 990.0 * 2, 3);
     }},
    {ParamKind::OffOrNumber, [](const Shown& s, std::string& t) { t = s.n == -1 ? "Off" : std::to_string(s.n); }},
    {ParamKind::OffOverTie,
     [](const Shown& s, std::string& t) {
         // The two ends of the scale and the value just below the top have names; -99..98 appear
         // as plain numbers.
         t = s.n == -100 ? "Off" : s.n == 99 ? "Over" : s.n == 100 ? "Tie" : std::to_string(s.n);
     }},
    {ParamKind::NoneOrNumber,
     [](const Shown& s, std::string& t) {
         // Numbers appear for 1..14 only; negative values and those above 14 give an empty text.
         t = s.n == 0 ? "None" : s.n >= 1 && s.n <= 14 ? std::to_string(s.n) : std::string();
     }},
    {ParamKind::Repeat,
     [](const Shown& s, std::string& t) {
         // From 26 on the value is a count offset by the length of the name list: 26 shows "0" and
         // 30 shows "4". The upper test comes first, so the list is indexed with 0..25 only.
         // Negative values give an empty text.
         t = s.n >= 26 ? std::to_string(s.n - 26) : s.n >= 0 ? std::string(kRepeats[size_t(s.n)]) : std::string();
     }},
    {ParamKind::SignedSquare,
     [](const Shown& s, std::string& t) {
         const double x = s.v * 0.001;
         // The square drops the sign, so it is put back: -500 becomes x = -0.5 and shows "-0.250".
         t = cards::FixedText(x * x * (x < 0 ? -1 : 1), 3);
     }},
};

// The display, or false when the kind has no rule (or a list keeps the caller's text).
bool Format(int16_t kind, std::string& t, float value, float min, float max)
{
    const int32_t n = RoundF(value);
    for (const NameList& l : kNameLists)
        if (KindCode(l.Kind) == kind) {
            // Widened to 64 bits so that subtracting First cannot overflow for an extreme value.
            // With BiquadType, value 3 gives i = 2, "BPF Skirt Gain".
            const int64_t i = int64_t(n) - l.First;
            if (i >= 0 && i < int64_t(l.List.size())) {
                t = l.List[size_t(i)];
                return true;
            }
            // Returning false makes FormatParamValue leave the caller's text in place, whereas the
            // clear below makes it store an empty one.
            if (l.KeepTextOutside) return false;
            t.clear();
            return true;
        }
    for (const Rule& rule : kRules)
        if (KindCode(rule.Kind) == kind) {
            // Widening before the subtraction and division keeps the position r in double
            // precision rather than rounding it in float.
            const double v = value, lo = min, hi = max;
            rule.Show({value, v, lo, hi, (v - lo) / (hi - lo), n}, t);
            return true;
        }
    return false;
}
} // namespace

// The text is built in a local string, so Text changes only once Format reports success. Callers
// can therefore preset a fallback for kinds that have no list or rule.
void FormatParamValue(int16_t Kind, std::string& Text, float Value, float Min, float Max)
{
    std::string t;
    if (!Format(Kind, t, Value, Min, Max)) return;
    // The limit counts bytes and is applied after formatting, so it holds for list names and rule
    // results alike.
    if (t.size() > cards::kValueTextLength) t.resize(cards::kValueTextLength);
    Text = std::move(t);
}

void FormatTrimmed(float Value, std::string& Text) { Text = Trimmed(Value, 2); }

// Unlike FormatParamValue, this always replaces Text; an index outside 0..6 empties it.
void InterpolationName(int32_t Index, std::string& Text)
{
    Text =
        Index >= 0 && Index < int32_t(std::size(kInterpolation)) ? std::string(kInterpolation[Index]) : std::string();
}

// Appends 128 entries, "0-empty" to "127-empty", after whatever the list already holds, so a
// caller wanting just these must clear it first. A null pointer is ignored.
void FillEmptyProgramList(std::vector<std::string>* Strings)
{
    if (!Strings) return;
    for (int i = 0; i < 128; ++i)
        Strings->push_back(std::to_string(i) + "-empty");
}
