/*
 * Holds a nine-stage envelope and draws it as a curve. For each pixel column Paint takes the
 * straight-line level from LinearLevelAt, bends it with Shaped and turns it into a row with
 * LevelY. The setters store a value and raise Changed through Repaint; the fields are public, and
 * writing one directly raises nothing.
 */
#include "sampler/envelope_graph.h"

#include <cmath>

#include "platform/canvas.h"
#include "widgets/kit_look.h"

void TSamplerInstrEnvGraph::Repaint() const
{
    if (Changed) Changed();
}

void TSamplerInstrEnvGraph::SetLength(int32_t& field, int32_t ms)
{
    if (field == ms) return;
    field = ms < 0 ? 0 : ms;
    Repaint();
}

void TSamplerInstrEnvGraph::SetSustainLevel(float level)
{
    if (level == SustainLevel) return;
    // Negative levels and NaN both fail the comparison and become 0; levels above 1 are kept.
    SustainLevel = level >= 0.0f ? level : 0.0f;
    Repaint();
}

void TSamplerInstrEnvGraph::SetLogCount(uint8_t count)
{
    if (count == LogCount) return;
    LogCount = count;
    Repaint();
}

void TSamplerInstrEnvGraph::SetShowSustain(uint8_t show)
{
    ShowSustain = show;
    Repaint();
}

void TSamplerInstrEnvGraph::SetDBScale(uint8_t on)
{
    if (on == DBScale) return;
    DBScale = on;
    Repaint();
}

void TSamplerInstrEnvGraph::Reset()
{
    // Written directly rather than through the setters, so the whole reset raises Changed once.
    // DBScale keeps its value.
    Wait = Attack = Hold0 = Decay = Hold = Attack2 = Decay2 = Hold2 = Release = 0;
    SustainLevel = 0.0f;
    LogCount = 0;
    ShowSustain = 0;
    Repaint();
}

float TSamplerInstrEnvGraph::LinearLevelAt(int32_t x, int32_t width) const
{
    // Summed in 64 bits, since nine int32 lengths could overflow.
    const int64_t total = int64_t(Wait) + Attack + Hold0 + Decay + Hold + Attack2 + Decay2 + Hold2 + Release;
    if (total <= 0 || width <= 0) return 0.0f;
    const double ms = double(x) * double(total) / double(width);
    const float s = SustainLevel;
    struct Stage {
        int32_t length;
        float from, to;
    };
    const Stage stages[] = {{Wait, 0, 0},    {Attack, 0, 1}, {Hold0, 1, 1}, {Decay, 1, s},  {Hold, s, s},
                            {Attack2, s, 1}, {Decay2, 1, s}, {Hold2, s, s}, {Release, s, 0}};
    double at = 0.0;
    for (const Stage& st : stages) {
        if (st.length <= 0) continue;
        // With the default lengths (410 ms) on a width of 410, column 160 is 50 ms into the decay
        // from 1 to 0.5 and gives 0.75. A column exactly on a boundary belongs to the next stage.
        if (ms < at + st.length) return float(st.from + (st.to - st.from) * (ms - at) / st.length);
        at += st.length;
    }
    return 0.0f;
}

float TSamplerInstrEnvGraph::Shaped(float level) const
{
    // Level 1 stays 1, 0.5 becomes -30 dB or about 0.032, and 0 becomes -60 dB or 0.001, not
    // silence. Each squaring that follows doubles the decibels.
    if (DBScale) level = std::pow(10.0f, -(1.0f - level) * 60.0f / 20.0f);
    for (int k = 0; k < LogCount; ++k)
        level *= level;
    return level;
}

int32_t TSamplerInstrEnvGraph::LevelY(float level, int32_t height)
{
    // For a height of 100, level 1 lands on row 2, below the top border, and level 0 on row 99,
    // the last one.
    return int32_t(std::lround((1.0f - level) * float(height - 3))) + 2;
}

void TSamplerInstrEnvGraph::Paint(TCanvas& canvas, int32_t width, int32_t height) const
{
    const TKitLook& look = KitLook();
    canvas.Brush.Color = look.PanelColor;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(KRect{0, 0, width, height});
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = look.PanelBorderLight;
    canvas.MoveTo(0, 0);
    canvas.LineTo(width - 1, 0);
    canvas.Pen.Color = look.PanelBorderDark;
    canvas.LineTo(width - 1, height - 1);
    canvas.LineTo(0, height - 1);
    canvas.Pen.Color = look.PanelBorderLight;
    canvas.LineTo(0, 0);

    const int64_t total = int64_t(Wait) + Attack + Hold0 + Decay + Hold + Attack2 + Decay2 + Hold2 + Release;
    const double scale = total > 0 ? double(width) / double(total) : 0.0;
    canvas.Pen.Color = look.PanelFont.Color;
    canvas.Pen.Style = psDot;
    if (ShowSustain) {
        // Marks where the release begins: with the default lengths, 310/410 of the width.
        const double r = (double(total) - Release) * scale;
        canvas.MoveTo(int32_t(std::lround(r)), 1);
        canvas.LineTo(int32_t(std::lround(r)), height);
    }
    float s = SustainLevel;
    for (int k = 0; k < LogCount; ++k)
        s *= s;
    canvas.MoveTo(0, LevelY(s, height));
    canvas.LineTo(width, LevelY(s, height));
    canvas.Pen.Style = psSolid;
    canvas.MoveTo(0, 0);
    for (int32_t x = 0; x < width; ++x)
        canvas.LineTo(x, LevelY(Shaped(LinearLevelAt(x, width)), height));
}
