#include <benchmark/benchmark.h>

#include <string>

#include "spmodules/fader_module.h"
#include "test_files.h"
#include "vstcore/modulith_vst_core.h"
#include "vstcore/support/core_design.h"

// One frame of the exported plug-in's editor, as every idle call of the host paints it on the
// host's GUI thread: a panel with a row of faders, at the editor's size.

namespace {

intptr_t Host(AEffect*, int32_t Opcode, int32_t, intptr_t, void*, float)
{
    return Opcode == audioMasterVersion ? 2400 : 0;
}

void BM_EditorFrame(benchmark::State& State)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("panel.so");
    {
        vst_test::SineDesign d;
        d.Root().SetPanelSize(500, 250);
        for (int i = 0; i < 8; ++i) {
            auto& fader = static_cast<TSPFader&>(d.Add(kFaderType));
            fader.PanelLeft = 20 + 60 * i;
            fader.PanelTop = 60;
            fader.SetControlIndex(i);
        }
        d.Export(path);
    }
    vst::SetUpProcessOnce();
    TModulithVSTCore core;
    core.OwnPath = path;
    core.LoadDesign(&Host);
    TModulithEditorWnd editor(core.Master().Root(), core.Master(), core);
    TBitmap frame;
    for (auto _ : State) {
        editor.PaintInto(frame);
        benchmark::DoNotOptimize(frame.ScanLine(0));
    }
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond);

} // namespace
