/*
 * Fills the shared sample blocks with their constants, the noise table from an embedded resource
 * and the denormal table from random numbers. InitSignalBlocks guards the work with a flag that
 * FreeSignalBlocks clears again. InitSignalBlocksFrom does not test the flag, so calling it
 * directly refills everything, and no other thread may be reading the blocks then.
 */
#include "foundation/signal_blocks.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"

float SilenceBuffer[kSignalBlockLength];
float UnityBuffer[kSignalBlockLength];
float HalfBuffer[kSignalBlockLength];
float TwoBuffer[kSignalBlockLength];
float ThreeBuffer[kSignalBlockLength];
float Buffer48[kSignalBlockLength];
float Buffer100[kSignalBlockLength];
float Buffer512[kSignalBlockLength];
float NoiseTable[kSignalBlockLength];
float DenormalTable[kSignalBlockLength];

namespace {

bool gSignalBlocksReady = false;

struct ConstantBlock {
    float* block;
    float value;
};
const ConstantBlock kConstantBlocks[] = {
    {SilenceBuffer, 0.0f}, {UnityBuffer, 1.0f}, {HalfBuffer, 0.5f},  {TwoBuffer, 2.0f},
    {ThreeBuffer, 3.0f},   {Buffer48, 48.0f},   {Buffer100, 100.0f}, {Buffer512, 512.0f},
};

bool LoadNoiseResource(const char* name)
{
    std::unique_ptr<TMemoryStream> stream = LoadRCDataStream(name);
    // False sends the caller to its generated noise; the table has not been touched yet.
    if (!stream) return false;
    // A short resource leaves the rest of the table at zero rather than reading past it.
    const int64_t count = std::min<int64_t>(stream->Size() / 4, kSignalBlockLength);
    std::fill(std::begin(NoiseTable), std::end(NoiseTable), 0.0f);
    for (int64_t i = 0; i < count; ++i)
        NoiseTable[i] = ReadFloat(*stream);
    return true;
}

} // namespace

namespace fnd {

void InitSignalBlocksFrom(const char* noiseResourceName)
{
    // The silent blocks start zero: pages nobody wrote stay out of memory.
    for (const ConstantBlock& c : kConstantBlocks) {
        // Negative zero equals 0.0f but has its sign bit set, so its bytes are not all zero and
        // the zero fill would lose the sign.
        if (c.value == 0.0f && !std::signbit(c.value))
            ZeroFillWritten(c.block, sizeof(float) * kSignalBlockLength);
        else
            std::fill(c.block, c.block + kSignalBlockLength, c.value);
    }
    for (float& d : DenormalTable)
        d = float((fnd::Random() - 0.5) * 1e-16);
    if (!LoadNoiseResource(noiseResourceName)) {
        for (int32_t i = 0; i < kSignalBlockLength; ++i) {
            const float n = float(2.0 * fnd::Random() - 1.0);
            NoiseTable[i] = n;
            // Replaces the offset drawn above with one tied to the noise sample's sign, between
            // 0.5e-20 and 1e-20 in size: n = -0.5 gives -0.75e-20.
            DenormalTable[i] = std::copysign(float((0.5 * std::fabs(n) + 0.5) * 1e-20), n);
        }
    }
    gSignalBlocksReady = true;
}

} // namespace fnd

void InitSignalBlocks()
{
    if (!gSignalBlocksReady) fnd::InitSignalBlocksFrom(fnd::kNoiseResourceName);
}

void FreeSignalBlocks()
{
    // The blocks are static; clearing them keeps the zero block valid for late readers.
    for (const ConstantBlock& c : kConstantBlocks)
        std::fill(c.block, c.block + kSignalBlockLength, 0.0f);
    std::fill(std::begin(NoiseTable), std::end(NoiseTable), 0.0f);
    std::fill(std::begin(DenormalTable), std::end(DenormalTable), 0.0f);
    gSignalBlocksReady = false;
}
