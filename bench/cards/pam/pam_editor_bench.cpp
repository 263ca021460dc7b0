// The Universal card's editor: a whole initialisation of a card with its editor (panels,
// declaration, controls, buttons, drawn-data editors and popups), and a full repaint of one
// oscillator page on a software canvas. Aims: Initialize under 100 ms, a page under 8 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "../../../tests/cards/pam/pam_editor_card.h"
#include "../../themes/software_canvas.h"
#include "sampler/sampler.h"
#include "themes/builtin_themes.h"
#include "themes/button_controls.h"

namespace {

using Card = pam_test::EditorCard<true>;

void BM_InitializeWithEditor(benchmark::State& State)
{
    themes::InitializeThemes();
    CreateGlobalSampler();
    for (auto _ : State) {
        auto c = std::make_unique<Card>();
        c->Initialize();
        benchmark::DoNotOptimize(c->Panels.size());
    }
    FreeGlobalSampler();
}
BENCHMARK(BM_InitializeWithEditor)->Unit(benchmark::kMillisecond);

void BM_RepaintOscillatorPage(benchmark::State& State)
{
    themes::InitializeThemes();
    CreateGlobalSampler();
    {
        auto c = std::make_unique<Card>();
        c->Initialize();
        c->Body->Active = true;
        for (TSPThemeGUINoteBookButton* b : c->EditorUi.Buttons)
            if (b->Caption == "Osc3" && b->GroupKey == pam::kTopGroup) b->Click(1, 0);
        TSPThemeGUIPanel* page = c->Panels[size_t(c->EditorUi.Panels.Of(pam::kOscPage, 3))];
        TBitmap target;
        target.SetSize(c->EditorWidth, c->EditorHeight);
        bench_themes::SoftwareCanvas canvas(target);
        for (auto _ : State) {
            page->PaintStatic(canvas, nullptr);
            page->Paint(canvas);
        }
    }
    FreeGlobalSampler();
}
BENCHMARK(BM_RepaintOscillatorPage)->Unit(benchmark::kMillisecond);

} // namespace
