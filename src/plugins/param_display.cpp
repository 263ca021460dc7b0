#include "plugins/param_display.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "dsp/fm_algorithm_names.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "foundation/music_theory.h"

namespace cards {

std::string FixedText(double Value, int Decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}
} // namespace cards

namespace {
using Names = std::span<const std::string_view>;

std::string Trimmed(double value, int decimals)
{
    std::string t = cards::FixedText(value, decimals);
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t.empty() ? "0" : t;
}

constexpr std::string_view kInterpolation[] = {"Default", "Rough", "Linear", "Point3", "Point4", "Point5", "Point6"};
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
constexpr std::string_view kRepeats[] = {
    "Off",    "Inf",     "Inf.Atk", "Inf.Hold", "Inf.Decay", "1.Atk",  "1.Hold",  "1.Decay", "2.Atk",
    "2.Hold", "2.Decay", "3.Atk",   "3.Hold",   "3.Decay",   "4.Atk",  "4.Hold",  "4.Decay", "8.Atk",
    "8.Hold", "8.Decay", "16.Atk",  "16.Hold",  "16.Decay",  "32.Atk", "32.Hold", "32.Decay"};

struct NameList {
    int16_t Kind;
    int32_t First; // the value of the list's first name
    Names List;
    bool KeepTextOutside;
};

constexpr NameList kNameLists[] = {
    {11, 0, kOffOn, true},          {13, 0, kLpHp, true},           {14, 0, kVcfOrder, true},
    {15, 1, kRbjTypes, true},       {16, 0, kMsTick, true},         {17, 1, kWetDry, true},
    {18, 1, kManualAuto, true},     {22, 1, kPassTypes, true},      {51, 0, kInterpolation, false},
    {55, 0, kFilterPos, false},     {79, 0, kDefaultAlways, false}, {80, 0, kAbsF, false},
    {81, 0, kMulAdd, false},        {82, 0, kFreqKey, false},       {86, 4, kFftSizes, false},
    {87, 0, kFilterKinds, false},   {89, 0, kNoneDefault, false},   {101, 0, kGlideModes, false},
    {102, 0, kNormalLegacy, false}, {103, 0, kCtrlKinds, false},    {104, 0, kDirections, false},
    {105, 0, kStrictness, false},   {106, 0, kFilterEvents, false}, {107, 0, kInstrKinds, false},
    {113, 0, kModes, false},        {114, 0, kModes, false},        {115, 0, kOneToFour, false},
    {116, 0, kTimeUnits, false},    {117, 0, kGateOut, false},      {118, 0, kRestarts, false},
    {119, 0, kOffOn, false},        {120, 0, kOnGate, false},       {121, 0, kBeats, false},
    {123, 0, kAmps, false},         {124, 0, kAlts, false},         {125, 0, kTransforms, false},
};

// Lists of the DSP units, by kind.
std::string_view DspListName(int16_t kind, int32_t n)
{
    switch (kind) {
    case 12:
        return WaveListItemName(0, n);
    case 38:
        return ShaperTypeName(n);
    case 39:
        return FilterTypeShortName(n);
    case 62:
        return DirectionModeName(n);
    case 64:
        return LevelOctaveModeName(n);
    case 65:
        return SizeClassName(n);
    case 66:
        return NoneDefaultLinearName(n);
    case 67:
        return DistortionTypeName(n);
    case 73:
        return CurveTypeName(n);
    case 74:
        return TargetModeName(n);
    default:
        return {};
    }
}


double Shape(int16_t kind, double r)
{
    switch (kind) {
    case 90:
        return r * r;
    case 91:
        return r * r * r;
    case 92:
        return r * r * r * r;
    case 93:
        return 1 - (1 - r) * (1 - r);
    case 94:
        return 1 - (1 - r) * (1 - r) * (1 - r);
    default:
        return 1 - (1 - r) * (1 - r) * (1 - r) * (1 - r);
    }
}

// For a kind shown from a name list, whether it gives a display; nothing for other kinds.
std::optional<bool> FormatFromNameList(int16_t kind, int32_t n, std::string& t)
{
    for (const NameList& l : kNameLists)
        if (l.Kind == kind) {
            const int64_t i = int64_t(n) - l.First;
            if (i >= 0 && i < int64_t(l.List.size())) {
                t = l.List[size_t(i)];
                return true;
            }
            if (l.KeepTextOutside) return false;
            t.clear();
            return true;
        }
    return std::nullopt;
}

// The display, or false when the kind has no rule (or a list keeps the caller's text).
bool Format(int16_t kind, std::string& t, float value, float min, float max)
{
    const int32_t n = RoundF(value);
    const double v = value, lo = min, hi = max;
    const double r = (v - lo) / (hi - lo);
    if (const std::optional<bool> listed = FormatFromNameList(kind, n, t)) return *listed;
    switch (kind) {
    case 5:
        t = n == 1 ? "Yes" : "No";
        return true;
    case 8:
        t = value < 0 || std::fabs(FracF(value)) < 0.01f ? std::to_string(n) : Trimmed(v, 2);
        return true;
    case 10:
    case 26:
    case 29:
    case 40:
        t = std::to_string(n);
        return true;
    case 12:
    case 38:
    case 39:
    case 62:
    case 64:
    case 65:
    case 66:
    case 67:
    case 73:
    case 74:
        t = DspListName(kind, n);
        return true;
    case 19:
        t = "-" + std::to_string(n) + "/16";
        return true;
    case 20:
        t = std::to_string(n) + "/16";
        return true;
    case 21:
        t = cards::FixedText(v / 10, 2) + " ms";
        return true;
    case 23:
        t = value == 0 ? "Inertia Off" : cards::FixedText(v, 2);
        return true;
    case 24:
        t = std::to_string(n) + " semiTones";
        return true;
    case 25:
        t = Trimmed(v, 2);
        return true;
    case 27:
        t = cards::FixedText((v - lo) * 100 / ((hi - lo) / 2), 2) + "%";
        return true;
    case 28:
        t = cards::FixedText(6.875 * std::pow(2.0, (v + 3) / 12), 2) + " Hz";
        return true;
    case 30:
        t = cards::FixedText(v / 127 * 2 - 1, 2) + (v > 64 ? " R" : " L");
        return true;
    case 31:
        t = cards::FixedText(v / 32767 * 2 - 1, 2) + (v > 16383 ? " R" : " L");
        return true;
    case 32:
        t = cards::FixedText(v * 100 / 64, 2) + "%";
        return true;
    case 34:
        t = cards::FixedText(r * 100, 2) + "%";
        return true;
    case 37:
        t = cards::FixedText(v, 2);
        return true;
    case 44:
        KeySignatureName(n, t);
        return true;
    case 45:
        t = cards::FixedText(v, 2) + " Hz";
        return true;
    case 46:
        t = cards::FixedText(v * 0.01, 2);
        return true;
    case 48:
        t = cards::FixedText(v / 1000, 2) + " Hz";
        return true;
    case 49:
        t = cards::FixedText(v / 1000, 2) + " khz";
        return true;
    case 50:
        t = n == 0 ? "Frq" : n == 1 ? "Pitch" : "???";
        return true;
    case 52:
        t = FMAlgorithmName(int16_t(std::clamp(n, -32768, 32767)));
        return true;
    case 53:
        t = cards::FixedText(std::fabs(v) * 100 / hi * (v > 0 ? 1 : -1), 2) + "%";
        return true;
    case 54:
        t = "Do Not Use";
        return true;
    case 56:
        t = cards::FixedText(double(RoundD(std::pow(2.0, v))), 2);
        return true;
    case 57: {
        static constexpr std::string_view kTypes[] = {"LP", "HP", "BP", "BR"};
        t = n >= 1 && n <= 4 ? kTypes[n - 1] : "RND";
        return true;
    }
    case 59:
        t = cards::FixedText(r, 3);
        return true;
    case 60:
        t = cards::FixedText(r * 2 - 1, 3);
        return true;
    case 61:
        t = cards::FixedText(r * 2, 3);
        return true;
    case 63:
        t = n == -64 ? "Off" : n == 64 ? "Tie" : std::to_string(n);
        return true;
    case 72: {
        const double seconds = TimecentsToSec(value);
        t = cards::FixedText(seconds, seconds < 9.99 ? 3 : 1);
        return true;
    }
    case 75:
        t = cards::FixedText(LevelToLin(value * 0.001f), 3);
        return true;
    case 76:
        t = n >= 0 && size_t(n) < ChordTable().size() ? ChordTable()[size_t(n)].Name : std::string();
        return true;
    case 77:
        ArpPatternName(n, t);
        return true;
    case 78:
        if (n < -7)
            t = "Default";
        else
            KeySignatureName(n, t);
        return true;
    case 83:
        t = cards::FixedText(v * 0.001, 3);
        return true;
    case 88:
        t = cards::FixedText(v * 0.1, 3);
        return true;
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
        t = Trimmed(lo + (hi - lo) * Shape(kind, hi == lo ? 0.0 : r), 3);
        return true;
    case 96:
    case 97:
    case 98:
    case 99: {
        const double h = (hi - lo) / 2;
        const double q = h == 0 ? 0 : (v - lo - h) / h;
        const double g = q > 0 ? 1 : -1, a = std::fabs(q);
        const double s = kind == 96   ? g * q * q
                         : kind == 97 ? q * q * q
                         : kind == 98 ? g * (1 - (1 - a) * (1 - a))
                                      : g * (1 - (1 - a) * (1 - a) * (1 - a));
        t = Trimmed(lo + h + h * s, 3);
        return true;
    }
    case 100:
        if (n >= 0 && n <= 8)
            t = kSpeeds[n];
        else if (n == 1000)
            t = "Tie";
        else
            t = Trimmed((n - 9) / 990.0 * 2, 3);
        return true;
    case 109:
        t = n == -1 ? "Off" : std::to_string(n);
        return true;
    case 110:
        t = n == -100 ? "Off" : n == 99 ? "Over" : n == 100 ? "Tie" : std::to_string(n);
        return true;
    case 111:
        t = n == 0 ? "None" : n >= 1 && n <= 14 ? std::to_string(n) : std::string();
        return true;
    case 112:
        t = n >= 26 ? std::to_string(n - 26) : n >= 0 ? std::string(kRepeats[size_t(n)]) : std::string();
        return true;
    case 122: {
        const double x = v * 0.001;
        t = cards::FixedText(x * x * (x < 0 ? -1 : 1), 3);
        return true;
    }
    default:
        return false;
    }
}
} // namespace

void FormatParamValue(int16_t Kind, std::string& Text, float Value, float Min, float Max)
{
    std::string t;
    if (!Format(Kind, t, Value, Min, Max)) return;
    if (t.size() > cards::kValueTextLength) t.resize(cards::kValueTextLength);
    Text = std::move(t);
}

void FormatTrimmed(float Value, std::string& Text) { Text = Trimmed(Value, 2); }

void InterpolationName(int32_t Index, std::string& Text)
{
    Text =
        Index >= 0 && Index < int32_t(std::size(kInterpolation)) ? std::string(kInterpolation[Index]) : std::string();
}

void FillEmptyProgramList(std::vector<std::string>* Strings)
{
    if (!Strings) return;
    for (int i = 0; i < 128; ++i)
        Strings->push_back(std::to_string(i) + "-empty");
}
