/*
 * Times an envelope editor painting into a software canvas, with the envelope supplied through the
 * editor's data callback.
 */
#include <memory>

#include <benchmark/benchmark.h>

#include "dsp/mp_envelope_data.h"
#include "software_canvas.h"
#include "themes/envelope_editor.h"

namespace {

// One paint of a 64-point envelope over a 576-pixel graph.
void BM_EnvelopeEditorPaint64Points(benchmark::State& state)
{
    TSPThemeGUIBody body;
    body.Width = 700;
    body.Height = 200;
    body.Active = true;
    auto* editor = new TSPThemeGUIEnvelopeEditor(&body);
    editor->Width = 576;
    editor->Height = 150;
    editor->Changed();
    TMPEnvelopeData envelope;
    envelope.Clear();
    // Values climb from 0 to 1 in sixths and drop back every seventh point; times are 60 apart,
    // ending at 63 * 60 = 3780.
    for (int32_t i = 0; i < 64; ++i)
        envelope.AddPoint(float(i % 7) / 6.0f, float(i * 60));
    envelope.SetMode(1);
    // Hands out the local envelope's address, so the envelope must be alive at every Paint.
    editor->OnGetData = [&](TSPThemeGUIControl*, void*& data, int32_t) { data = &envelope; };
    TBitmap target(700, 200);
    bench_themes::SoftwareCanvas canvas(target);
    for (auto _ : state) {
        editor->Paint(canvas);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EnvelopeEditorPaint64Points);

} // namespace
