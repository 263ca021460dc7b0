// Painting the wave panel for a one-hour file at full view: the picture must come from the
// coarse peak level alone, so its time does not grow with the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "audiofiles/ui/wave_display_panel.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/post_back.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "platform/qt/qt_canvas.h"

namespace {

// Times repeated paints of a wave panel, 700 or 1600 pixels wide, into an image in memory. The Qt
// application has to exist before the panel, because Qt widgets cannot be built without one. The
// fixture function sets the temp folder and supplies the noise file before the document opens. The
// document is then attached to the panel, and the peak level is checked before the timed loop
// starts.
constexpr uint32_t kRate = 44100;
constexpr int64_t kFrames = int64_t(kRate) * 3600;

// A one-hour mono 16-bit file, made once and kept for later runs with its peak file.
std::string HourFile()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tlv-bench-wave-panel";
    std::filesystem::create_directories(dir / "temp");
    AudioTempFolder = (dir / "temp").string() + "/";
    const std::string wav = (dir / "hour.wav").string();
    const int64_t bytes = kFrames * 2;
    // The size test also catches a file left short by an interrupted run: only 317,520,000 data
    // bytes plus the 44-byte header, 317,520,044 in all, is reused.
    if (!std::filesystem::exists(wav) || std::filesystem::file_size(wav) != uint64_t(bytes) + 44) {
        TWaveFormatEx fmt;
        MakePCMWaveFormat(1, kRate, 16, fmt);
        TFileStream f(wav, fmCreate);
        const TWaveHeader header = WaveHeaderFor(fmt, uint32_t(bytes));
        f.WriteBuffer(header.data(), int64_t(header.size()));
        std::vector<int16_t> block(1 << 20);
        std::minstd_rand noise(11);
        for (int16_t& s : block)
            s = int16_t(noise() & 0x3FFF);
        for (int64_t done = 0; done < bytes;) {
            // A full block is 2,097,152 bytes, so after 151 of them the last write is cut to the
            // remaining 850,048.
            const int64_t n = std::min<int64_t>(int64_t(block.size()) * 2, bytes - done);
            f.WriteBuffer(block.data(), n);
            done += n;
        }
        f.Flush();
    }
    std::fprintf(stderr, "fixture: %s\n", wav.c_str());
    return wav;
}

QApplication& App()
{
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "wave_panel_bench";
    static char* argv[] = {name, nullptr};
    // Must precede the constructor, which reads the variable; the 0 keeps a platform already set
    // in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

void BM_PaintHourAtFullView(benchmark::State& state)
{
    App();
    InitPostBack();
    files::WaveOptions().PCMDirect = true; // the file itself, no work copy
    TWaveFile doc;
    if (!doc.OpenFile(HourFile())) {
        state.SkipWithError("the one-hour file did not open");
        return;
    }
    TWaveEditorPanel panel;
    panel.resize(int(state.range(0)), 300);
    panel.SetWaveFile(&doc);
    doc.SetSelection(kFrames / 4, kFrames / 2);
    const double framesPerPixel = double(kFrames) / panel.Areas().WaveArea.Width();
    // Checked before timing, since a finer level or missing peaks would make the result measure
    // other work.
    if (framesPerPixel <= files::WaveOptions().PeakStepCoarse || doc.Peaks(files::kPeakCoarse).Peaks1.empty()) {
        state.SkipWithError("full view would not draw from the coarse peak level");
        return;
    }
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Made anew each pass and ended by scope, as an image takes one active painter at a time.
        QPainter painter(&image);
        plat::qt::QtCanvas canvas(painter);
        panel.PaintTo(canvas);
    }
    state.counters["frames_per_pixel"] = framesPerPixel;
    // Detached first, so the panel does not keep pointing at a closed document.
    panel.SetWaveFile(nullptr);
    doc.CloseFile();
    FinalizePostBack();
}
BENCHMARK(BM_PaintHourAtFullView)->Arg(700)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace
