// Drawing one knob frame and one meter per repaint, beside a plain fill of the same rectangle.
// The canvas here is a minimal software one, so the numbers show the theme code's own cost
// (frame cut into the scratch bitmap and the copy), not a GUI library's.
#include <benchmark/benchmark.h>

#include "themes/theme.h"
#include "platform/platform_hooks.h"
#include "software_canvas.h"
#include "themes/theme_drawing.h"

namespace {

struct Scene {
    Scene()
    {
        plat::Hooks().CreateCanvas = bench_themes::MakeSoftwareCanvas;
        themes::InitializeThemes();
        target.SetSize(200, 200);
        knob = TSPThemeControl::Create(TSPThemeItemClass::Fader, nullptr);
        auto& k = static_cast<TSPThemeFader&>(*knob);
        k.SetSlider(false);
        k.Background.FrameCount = 48;
        k.Background.SetPictureTransparent(true);
        k.Background.BuildBlendStrip(TBitmap(30, 30), TBitmap(30, 30), 48);
        meter = TSPThemeControl::Create(TSPThemeItemClass::VUMeter, nullptr);
        meter->Background.FrameCount = 25;
        meter->Background.SetPictureTransparent(false);
        meter->Background.BuildBlendStrip(TBitmap(24, 128), TBitmap(24, 128), 25);
    }
    TBitmap target;
    std::unique_ptr<TSPThemeControl> knob;
    std::unique_ptr<TSPThemeControl> meter;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_KnobFrameFromStrip(benchmark::State& state)
{
    Scene& s = TheScene();
    const auto& knob = static_cast<const TSPThemeFader&>(*s.knob);
    float p = 0;
    for (auto _ : state) {
        KRect rect = Rect(10, 10, 40, 40), thumb, bounds;
        DrawFader(knob, s.target.Canvas(), rect, thumb, p, "", "", bounds);
        p = p >= 1 ? 0 : p + 0.01f;
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(BM_KnobFrameFromStrip);

void BM_MeterFromStrip(benchmark::State& state)
{
    Scene& s = TheScene();
    const auto& meter = static_cast<const TSPThemeVUMeter&>(*s.meter);
    float v = 0;
    for (auto _ : state) {
        KRect rect = Rect(50, 10, 74, 138), bounds;
        DrawMeter(meter, s.target.Canvas(), rect, bounds, "", v);
        v = v >= 1 ? 0 : v + 0.01f;
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(BM_MeterFromStrip);

// The yardsticks: a plain fill of each control's rectangle.
void BM_PlainFill(benchmark::State& state)
{
    Scene& s = TheScene();
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    for (auto _ : state) {
        s.target.Canvas().Brush.Color = 0x123456;
        s.target.Canvas().FillRect(Bounds(10, 10, w, h));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFill)->Args({30, 30})->Args({24, 128});

} // namespace
