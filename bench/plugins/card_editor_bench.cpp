// Building the headless editor of a card with as many parameters as instrument cards have.
#include <benchmark/benchmark.h>

#include "plugins/dsp_plugin_x.h"
#include "themes/builtin_themes.h"
#include "themes/value_controls.h"

namespace {

constexpr int32_t kParameters = 300;

class WideCard : public TDSPPLuginX {
public:
    WideCard()
    {
        HasEditorFlag = true;
        EditorWidth = 800;
        SetUniqueId('b', 'w', 'd', 'e');
        SetParameterCount(kParameters);
    }
    void DeclareParameters() override
    {
        TDSPPLuginX::DeclareParameters();
        // The base class declares its parameters first in any case; the loop is skipped when the
        // shared descriptions are already filled in.
        if (ParamInfos->Declared) return;
        for (int32_t i = cards::kFirstOwnParameter; i < kParameters; ++i) {
            InitParamInfo(2, ParamInfos->Items[size_t(i)], "P", 1, 0, 0, 127, "");
            // Twenty controls a row, 38 apart, in rows 24 apart: parameter 45 is a knob at x = 5 *
            // 38 = 190 and y = 40 + 2 * 24 = 88. The last column starts at 722, within the
            // editor's width of 800.
            SetParamControl(ParamInfos->Items[size_t(i)], i % 2 ? ckKnob : ckValueBox, 0, (i % 20) * 38,
                            40 + (i / 20) * 24, 0, "P", 0);
        }
    }
};

void BM_BuildEditor300(benchmark::State& state)
{
    themes::InitializeThemes();
    for (auto _ : state) {
        // The card is destroyed at the end of each iteration, so its teardown is timed too.
        WideCard card;
        card.Initialize();
        benchmark::DoNotOptimize(card.Body.get());
    }
}
BENCHMARK(BM_BuildEditor300);

} // namespace
