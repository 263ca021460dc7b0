/*
 * Turns the block of a connected source into a level with a falling hold and draws it as a meter
 * or an LED. AttachSource finds the signal and keeps a pointer to its block; each UpdateLevel
 * reads through that pointer, updates the hold and asks for a repaint. Paint does no measuring of
 * its own and shows the DisplayFraction left by the last update.
 */
#include "spmodules/vu_meter_module.h"

#include <cmath>

#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "platform/canvas.h"
#include "themes/theme.h"
#include "themes/theme_drawing.h"

namespace {

constexpr int32_t kMeterHelp = 1;
constexpr uint8_t kMeterBoxStyle = 2;
constexpr int32_t kMeterHeight = 120;
constexpr int32_t kMeterWidth = 24;

} // namespace

TSPVUMeter::TSPVUMeter()
{
    SetPortCounts(1, 0);
    Input(0).Name = "Input";
    Input(0).Label = "In";
    Input(0).Description = "VU Input";
    ModuleType = kVUMeterType;
    Name = "VUMeter";
    Caption = "VU";
    Description = "VU Meter : can be a meter or a LED type of indicator .";
    HelpContext = kMeterHelp;
    Layer = 1;
    ShowCaption = true;
    Slider = true;
    Horizontal = false;
    ControlHeight = kMeterHeight;
    ControlWidth = kMeterWidth;
    Minimum = 0.0f;
    SetMinText("0");
    SetMaxText("1");
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
    ShowVoiceLamp = false;
    BoxStyle = kMeterBoxStyle;
    // UpdateLevel may run before a source is attached and then reads silence.
    InputPointer = SilenceBuffer;
}

bool TSPVUMeter::AttachSource()
{
    TSPIOPort& in = Input(0);
    if (in.Connections.empty() || Disabled) return false;
    TSPConnection& c = in.Connections.front();
    TSPBAse* source = nullptr;
    int16_t port = c.Port;
    if (!c.Module || !c.Module->GetLiveSource(source, port, VoiceCount) || !source) return false;
    in.Connected = true;
    c.ResolvedModule = source;
    c.ResolvedPort = port;
    const float* p = nullptr;
    // Only voice 0 of the source is metered; a source that offers no pointer reads as silence.
    InputPointer = source->GetOutputPointer(p, port, 0) && p ? p : SilenceBuffer;
    SourcePort = port;
    return true;
}

void TSPVUMeter::UpdateLevel()
{
    const float* block = InputPointer ? InputPointer : SilenceBuffer;
    if (Averaging != 0) {
        const int32_t n = Info->BlockLength;
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i)
            sum += std::fabs(block[i]);
        // Each block's mean magnitude counts for half: from 0.4, two blocks with a mean of 0.8
        // give 0.6 and then 0.7. An empty block counts as 0 instead of dividing by zero.
        AveragedLevel = 0.5f * (AveragedLevel + (n > 0 ? float(sum / n) : 0.0f));
    } else {
        // Without averaging, the block's first sample alone stands for the whole block.
        AveragedLevel = std::fabs(block[0]);
    }
    LevelValue = std::fabs(AveragedLevel);
    // A rise shows at once, while a fall goes by one factor per call, so its speed depends on how
    // often UpdateLevel runs.
    if (LevelValue >= HoldLevel) {
        HoldLevel = LevelValue;
    } else if (HoldLevel > 0.0f) {
        HoldLevel *= DecayFactor;
        // Multiplying alone would leave an ever smaller remainder, so small values are set to 0.
        if (HoldLevel < kSilentHold) HoldLevel = 0.0f;
    }
    // A range at or below 0 has nothing to show.
    DisplayFraction = Maximum > 0.0f ? std::fmin(std::fmax(HoldLevel, 0.0f), Maximum) / Maximum : 0.0f;
    PaintOnPanels(false);
}

void TSPVUMeter::PropertiesChanged()
{
    TSPGuiControl::PropertiesChanged();
    // Keeps an average from before the change out of the next one; HoldLevel stays and falls as
    // usual.
    AveragedLevel = 0.0f;
}

const TSPThemeControlList* TSPVUMeter::ThemeList(const TSPTheme& Theme)
{
    // Horizontal matters only for a meter; an LED ignores it.
    return !Slider ? &Theme.Leds : Horizontal ? &Theme.HorizontalMeters : &Theme.VerticalMeters;
}

void TSPVUMeter::Paint(TCanvas& Canvas, const TSPTheme& Theme)
{
    const std::string caption = ShowCaption ? Caption : std::string();
    PaintThroughStyle(Canvas, ThemeStyle(Theme), [&](TSPThemeControl& Style, KRect& Rect, KRect& Painted) {
        // A style of another kind cannot draw a meter, so the plain placeholder is drawn instead.
        if (auto* meter = dynamic_cast<TSPThemeVUMeter*>(&Style))
            DrawMeter(*meter, Canvas, Rect, Painted, caption, DisplayFraction);
        else
            DrawNoThemeControl(Canvas, Rect);
    });
}

void TSPVUMeter::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPGuiControl::ReadDataFromStream(Stream, Version);
    if (spm::VersionAtLeast(Version, "1.63")) Averaging = ReadByte(Stream);
}

void TSPVUMeter::WriteDataToStream(TStream& Stream)
{
    TSPGuiControl::WriteDataToStream(Stream);
    WriteByte(Stream, Averaging);
}

void TSPVUMeter::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Each entry is checked on its own, so a short list leaves the later members as they are:
    // three entries set just Horizontal and Slider. Entries 1 and 4 are not read.
    if (P.size() > 0) Horizontal = P[0].Value != 1.0f;
    if (P.size() > 2) Slider = P[2].Value == 0.0f;
    if (P.size() > 3) ShowCaption = P[3].Value != 0.0f;
    if (P.size() > 5) Averaging = P[5].Value != 0.0f ? 1 : 0;
    if (P.size() > 6) SetMaxText(spm::RangeText(P[6].Value));
}
