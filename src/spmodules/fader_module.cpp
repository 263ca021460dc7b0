/*
 * Turns a fader's stored panel value into a module output and draws the control. NonCriticalUpdate
 * bends the normalised value through FaderCurve, caches the result in FOutputValue, fills the
 * output block with it and pushes it to the voices; the sample getters hand back that cached
 * number, so it is as fresh as the last update. Painting, Percent and clicks work on the linear
 * value from GetValue instead. PropertiesChanged repairs the range and step that the percentage
 * and the clamping of clicks rely on, then has the level recompile.
 */
#include "spmodules/fader_module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/text_conversions.h"
#include "themes/gui_control.h"
#include "themes/theme.h"
#include "themes/theme_drawing.h"

namespace {

constexpr int32_t kFaderHelp = 1165;

// Kinds whose ranges the properties force.
constexpr int32_t kKindOffOn = 11;
constexpr int32_t kKindWaveform = 12;
constexpr int32_t kKindFilterType = 39;
// Has no row in kForcedRanges; FormatValue scales this kind by 100 for display.
constexpr int32_t kKindFinetune = 26;
// Kinds the fader formats itself, with their decimals.
struct OwnFormat {
    int32_t Kind;
    int Decimals;
};
constexpr OwnFormat kOwnFormats[] = {{46, 2}, {83, 3}, {88, 1}};

// Codes are not unique: Range and Diatonic both carry 8, so a name leads to one code but a code
// need not lead back to one name.
constexpr spm::FaderDataTypeName kDataTypes[] = {
    {"Range", 8},          {"Concave1", 90},     {"Concave2", 91},    {"Concave3", 92},   {"Convex1", 93},
    {"Convex2", 94},       {"Convex3", 95},      {"0..1", 59},        {"-1..1", 60},      {"0.001", 83},
    {"0.01", 46},          {"0.1", 88},          {"DBParam", 75},     {"BiConcave1", 96}, {"BiConcave2", 97},
    {"BiConvex1", 98},     {"BiConvex2", 99},    {"Finetune", 26},    {"Coarse", 25},     {"Percentage", 34},
    {"Waveform Type", 12}, {"Diatonic", 8},      {"Length Unit", 36}, {"Shape", 37},      {"Shape Type", 38},
    {"Off/On Switch", 11}, {"No/Yes Switch", 5}, {"Filter Type", 39}, {"Kilohertz", 49},
};

float Pow(float x, int n)
{
    float r = 1.0f;
    for (int i = 0; i < n; ++i)
        r *= x;
    return r;
}

// Forced ranges of kinds that name a list: {kind, minimum, maximum}, step 1.
struct ForcedRange {
    int32_t Kind;
    float Minimum, Maximum;
};
constexpr ForcedRange kForcedRanges[] = {{kKindOffOn, 0, 1}, {kKindWaveform, 0, 127}, {kKindFilterType, 0, 50}};

} // namespace

namespace spm {

std::span<const FaderDataTypeName> FaderDataTypes() { return kDataTypes; }

int32_t FaderDataTypeCode(const std::string& Name)
{
    for (const auto& t : kDataTypes)
        if (Name == t.Name) return t.Code;
    return 8;
}

// Expects n in 0..1. On 0..100 with n = 0.5, code 90 squares n and gives 25, while 93 squares the
// distance from the top and gives 75. Codes 96 to 99 bend the two halves around the middle, with p
// running from -1 to 1 and h as half the range. A code without a case is linear.
float FaderCurve(int32_t DataType, float n, float Minimum, float Maximum)
{
    const float r = Maximum - Minimum;
    const float h = r / 2.0f;
    const float p = (n - 0.5f) * 2.0f;
    // Squaring p loses its sign, so s restores it: n = 0.25 gives p = -0.5, and code 96 on 0..100
    // yields 50 - 50 * 0.25 = 37.5. The cube in code 97 keeps the sign by itself.
    const float s = p > 0.0f ? 1.0f : -1.0f;
    switch (DataType) {
    case 90:
    case 91:
    case 92:
        // The exponent comes from the code itself: 90, 91 and 92 give powers 2, 3 and 4.
        // Renumbering the codes would change the curves.
        return Minimum + r * Pow(n, DataType - 88);
    case 93:
    case 94:
    case 95:
        return Minimum + r * (1.0f - Pow(1.0f - n, DataType - 91));
    case 96:
        return Minimum + h + h * s * p * p;
    case 97:
        return Minimum + h + h * p * p * p;
    case 98:
    case 99:
        return Minimum + h + h * s * (1.0f - Pow(1.0f - std::fabs(p), DataType - 96));
    default:
        return Minimum + r * n;
    }
}

} // namespace spm

TSPFader::TSPFader()
{
    ModuleType = kFaderType;
    OwnsEngines = false;
    SetPortCounts(0, 1);
    Output(0).Label = "Out";
    Output(0).Name = "Output";
    Output(0).Description = "Controller out";
    Name = "Fader Control";
    Caption = "Fader";
    Description = "Fader object - Use to modify values in panels and to automate controllers through the sequencer";
    HelpContext = kFaderHelp;
    InPresets = true;
    Layer = 2;
    SetMinText("0");
    SetMaxText("1");
    SetStepText("0.001");
    DataType = 0;
    MidiType = 0;
    MidiNumber = 0;
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
    ShowVoiceLamp = false;
}

void TSPFader::NonCriticalUpdate()
{
    FOutputValue = spm::FaderCurve(DataType, GetNormalized(-1), Minimum, Maximum);
    // Block readers must see the same constant as sample readers. The shorter of the two lengths
    // bounds the fill, and a missing block is skipped.
    if (float* block = const_cast<float*>(OwnBlock(0)))
        std::fill_n(block, std::min(Info->BlockLength, OwnBlockLength()), FOutputValue);
    PushRecord.Value = FOutputValue;
    PushValueAllVoices(PushRecord, 0);
}

int32_t TSPFader::GetOutputSample(TSPSampleRequest& Request)
{
    Request.Value = FOutputValue;
    return 0;
}

bool TSPFader::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    // Refuses when the fader has more voices than the caller can take, and then leaves Source and
    // Output untouched.
    if (VoiceCount > Count) return false;
    Source = this;
    Output = 0;
    return true;
}

void TSPFader::PropertiesChanged()
{
    TSPGuiControl::PropertiesChanged();
    // The stored texts go through their setters again before the checks below compare the numbers.
    SetMaxText(MaxText());
    SetMinText(MinText());
    SetStepText(StepText());
    // The checks build on one another, so their order matters: with minimum 0 and maximum 0.0005
    // the maximum becomes 0.01, and a step of 0.1 then exceeds the range and drops to 0.005. The
    // negated comparison also catches NaN.
    if (!(Maximum > Minimum)) SetMaxText(spm::RangeText(double(Minimum) + 1.0));
    if (std::fabs(Maximum - Minimum) < 0.001f) SetMaxText(spm::RangeText(double(Minimum) + 0.01));
    if (!(Step > 0.0f)) SetStepText("0.1");
    if (Step > Maximum - Minimum) SetStepText(spm::RangeText((double(Maximum) - double(Minimum)) * 0.5));
    // Runs after the general repairs so that a kind's fixed range has the last word.
    for (const ForcedRange& f : kForcedRanges) {
        if (f.Kind != DataType) continue;
        if (Minimum != f.Minimum) SetMinText(spm::RangeText(f.Minimum));
        if (Maximum != f.Maximum) SetMaxText(spm::RangeText(f.Maximum));
        if (Step != 1.0f) SetStepText("1");
    }
    if (Level) Level->Recompile(true);
}

float TSPFader::Percent() const
{
    const float r = Maximum - Minimum;
    // Linear position, without the response curve: 3 on 1..5 gives 50. An empty range gives 0
    // instead of a division by zero.
    return r == 0.0f ? 0.0f : (GetValue(-1) - Minimum) * 100.0f / r;
}

std::string TSPFader::FormatValue(float Value)
{
    const auto Fixed = [&](int Decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", Decimals, double(Value));
        return std::string(buf);
    };
    // These kinds return before the level is asked: 0.1234 under kind 83 shows as 0.123.
    for (const OwnFormat& f : kOwnFormats)
        if (f.Kind == DataType) return Fixed(f.Decimals);
    // Fixed captures Value by reference, so the fallback without a level shows the scaled number
    // too: 0.25 becomes 25.00.
    if (DataType == kKindFinetune) Value *= 100.0f;
    return Level ? Level->FormatParameter(DataType, Value, Maximum, Minimum) : Fixed(2);
}

const TSPThemeControlList* TSPFader::ThemeList(const TSPTheme& Theme)
{
    // ValueEdit wins over Slider, and Horizontal counts only together with Slider.
    return ValueEdit              ? &Theme.ValueEdits
           : Slider && Horizontal ? &Theme.HorizontalSliders
           : Slider               ? &Theme.VerticalSliders
                                  : &Theme.Knobs;
}

void TSPFader::Paint(TCanvas& Canvas, const TSPTheme& Theme)
{
    const std::string caption = ShowCaption ? Caption : std::string();
    const std::string text = ShowValue ? spm::TrimZeroDecimals(FormatValue(GetValue(-1))) : std::string();
    PaintThroughStyle(Canvas, ThemeStyle(Theme), [&](TSPThemeControl& Style, KRect& Rect, KRect& Painted) {
        if (ValueEdit) {
            DrawButton(Style, Canvas, Rect, false, caption, text, Painted);
        } else if (auto* fader = dynamic_cast<TSPThemeFader*>(&Style)) {
            KRect thumb;
            // DrawFader takes the text before the caption, the reverse of DrawButton above. The
            // thumb position is passed as 0..1.
            DrawFader(*fader, Canvas, Rect, thumb, Percent() * 0.01f, text, caption, Painted);
            ThumbRect = {thumb.Left, thumb.Top, thumb.Right, thumb.Bottom};
        } else {
            DrawNoThemeControl(Canvas, Rect);
        }
    });
}

void TSPFader::ReleasedInRunMode(int32_t Button, int32_t Y, bool Moved)
{
    // A release that ends a drag must not add a step on top of it.
    if (Moved) return;
    const float v = GetValue(-1) + (Button == mbLeft ? Step : -Step);
    // std::clamp requires Minimum not to exceed Maximum, an order PropertiesChanged restores.
    SetValueFromPanel(std::clamp(v, Minimum, Maximum));
}

// Old properties are known by position alone. A shorter list is accepted, and the fields it does
// not reach keep their present values.
void TSPFader::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    const size_t n = P.size();
    const auto On = [&](size_t i) { return P[i].Value != 0.0f; };
    if (n > 0) SetValue(0, P[0].Value);
    if (n > 1) SetMinText(spm::RangeText(P[1].Value));
    if (n > 2) SetMaxText(spm::RangeText(P[2].Value));
    if (n > 3) SetStepText(spm::RangeText(P[3].Value));
    if (n > 4) {
        const int32_t look = int32_t(P[4].Value);
        // Look 1 is a horizontal slider, 2 a vertical one, and other values leave both flags off,
        // which selects a knob unless ValueEdit is set.
        Slider = look == 1 || look == 2;
        Horizontal = look == 1;
    }
    if (n > 5) InPresets = On(5);
    if (n > 6) DataType = int32_t(P[6].Value);
    if (n > 7) MidiNumber = int32_t(P[7].Value);
    if (n > 8) MidiType = uint8_t(P[8].Value);
    if (n > 9) ControlOrder = int32_t(P[9].Value);
    if (n > 10) ShowCaption = On(10);
    if (n > 11) ShowValue = On(11);
}

void TSPFader::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPGuiControl::ReadDataFromStream(Stream, Version);
    // Has to follow the base read, so that it overrides whatever style that read left behind.
    if (!spm::VersionAtLeast(Version, "1.63")) StyleIndex = 1;
}
