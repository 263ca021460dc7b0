// A value change repaints one control's rectangle instead of recomposing the body; mouse
// moves walk the control tree. Both on a body of 200 knobs.
#include <benchmark/benchmark.h>

#include "foundation/post_back.h"
#include "platform/platform_hooks.h"
#include "software_canvas.h"
#include "themes/builtin_themes.h"
#include "themes/value_controls.h"

namespace {

// A host that takes the repaints and shows nothing.
class QuietHost : public themes::GUIHost {
public:
    void PaintRect(const KRect& rect) override { benchmark::DoNotOptimize(rect); }
    void PopupMenu(std::shared_ptr<TMenuItemModel>, TPoint) override {}
    // Reports that nothing was chosen and leaves the index as it was.
    bool ChooseFromList(const std::vector<std::string>&, int32_t&, TPoint) override { return false; }
    void ShowCursor(bool) override {}
    void SetCursorPos(TPoint) override {}
    std::string Hint() const override { return {}; }
    void SetHint(const std::string&) override {}
    void CancelHint() override {}
};

// Holds the body, its host and the knobs' common value; the callbacks capture this object's
// address, so it must not be moved or copied once built.
struct Editor {
    Editor()
    {
        // Set before the themes and the body are built, so canvases made through the hook from
        // here on are the software ones.
        plat::Hooks().CreateCanvas = bench_themes::MakeSoftwareCanvas;
        themes::InitializeThemes();
        body.Width = 800;
        body.Height = 400;
        body.OnGetWindowHandle = [this](TSPThemeGUIControl*, themes::GUIHost*& h) { h = &host; };
        body.Active = true;
        body.Changed();
        for (int i = 0; i < 200; ++i) {
            // Four panels of fifty knobs each.
            if (i % 50 == 0) {
                panel = new TSPThemeGUIPanel(&body, "");
                panel->AbsLeft = 0;
                panel->AbsTop = (i / 50) * 100;
                panel->Width = 800;
                panel->Height = 100;
                panel->Changed();
            }
            TSPThemeGUIControl* c = themes::CreateKindControl(ckKnob, panel);
            // Two rows of 25 in each panel, placed relative to it: knob 30 gets Left 5 * 32 = 160
            // and Top 50.
            c->Left = (i % 25) * 32;
            c->Top = ((i % 50) / 25) * 50;
            c->Width = c->Height = 30;
            // Every knob reads the same field, so a new value reaches all 200, though the quick
            // repaint redraws just the first.
            c->OnGetValue = [this](TSPThemeGUIControl*, float& v) { v = value; };
            c->Changed();
            if (!first) first = c;
        }
        body.Rebuild(nullptr);
    }
    QuietHost host;
    TSPThemeGUIBody body;
    TSPThemeGUIPanel* panel = nullptr;
    TSPThemeGUIControl* first = nullptr;
    float value = 0.5f;
};

Editor& TheEditor()
{
    // Built on the first call, which each benchmark makes before its timed loop, and shared
    // afterwards, so the value one benchmark leaves is what the next one finds.
    static Editor editor;
    return editor;
}

void BM_QuickRepaintOfOneKnob(benchmark::State& state)
{
    Editor& e = TheEditor();
    for (auto _ : state) {
        // Changes the value before each repaint, so no pass draws the same value as the one
        // before; past the top it restarts at 0.
        e.value = e.value >= 1 ? 0 : e.value + 0.01f;
        e.first->Repaint(false);
    }
}
BENCHMARK(BM_QuickRepaintOfOneKnob);

void BM_RecomposeWholeBody(benchmark::State& state)
{
    Editor& e = TheEditor();
    for (auto _ : state) {
        // Set again on each pass, so no rebuild starts from a body still marked clean by the
        // previous one.
        e.body.Dirty = true;
        e.body.Rebuild(nullptr);
    }
}
BENCHMARK(BM_RecomposeWholeBody);

void BM_MouseMoveThroughTree(benchmark::State& state)
{
    Editor& e = TheEditor();
    int32_t x = 0;
    for (auto _ : state) {
        bool handled = false;
        e.body.MouseMove(0, x, 390, handled); // the last row: every control is visited
        // 7 and 800 share no factor, so x takes all 800 positions before it repeats.
        x = (x + 7) % 800;
        benchmark::DoNotOptimize(handled);
    }
}
BENCHMARK(BM_MouseMoveThroughTree);

} // namespace
