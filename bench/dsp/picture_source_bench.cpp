// Samples per second of the picture scan for each wave shape on a 1024 x 1024 picture
// (aim: 100 M samples/s or more).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/picture_source.h"
#include "platform/user_interface.h"

namespace {

constexpr int kSide = 1024;
constexpr int kBlock = 512;

// Any bytes decode to a colourful gradient of the benchmark's size.
class GradientDecoder : public plat::HeadlessUserInterface {
public:
    bool DecodePicture(const std::vector<uint8_t>&, const std::string&, TBitmap& bitmap) override
    {
        bitmap = TBitmap(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                bitmap.ScanLine(y)[x] =
                    0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
        return true;
    }
};

void BM_RenderScan(benchmark::State& state)
{
    GradientDecoder decoder;
    plat::UserInterface* old = plat::InstallUserInterface(&decoder);
    TVORNImage image;
    image.Picture.Bytes = {1};
    image.PictureExt = ".png";
    image.HasPicture = true;
    image.UpdateBitmap();
    plat::InstallUserInterface(old);

    TImageScanState st;
    st.SampleCount = kBlock;
    st.Step1 = 1.37f;
    st.Advance1 = 97.5f;
    st.ColourMode = 0;
    st.RedWeight = st.GreenWeight = st.BlueWeight = 1;
    st.WaveMode = int32_t(state.range(0));
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        image.RenderScan(st, out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RenderScan)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
