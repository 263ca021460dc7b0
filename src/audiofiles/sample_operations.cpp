// Sample access and the block operations of the audio document.
#include "audiofiles/sample_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/document_undo.h"
#include "audiofiles/riff_text.h"
#include "audiofiles/wave_document.h"
#include "foundation/conversions.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "platform/user_interface.h"

namespace {

// 2^-31, which brings the whole 32-bit integer range to -1..1.
constexpr float kInv31 = 1.0f / 2147483648.0f;
// Slots in the averaging ring of NormalizePartial. The window is held below this number, so an
// index into the ring stays in range.
constexpr int32_t kPartialRing = 16384;
// Upper limit of the frames XFadeLoop copies behind the loop end.
constexpr int32_t kLoopTailFrames = 10;

// At 32 bits the tag decides: WAVE_FORMAT_PCM means integers, and every other tag is read as
// float. MixBuffers makes the same distinction, so the two must change together.
bool IsFloat(const TWaveFormatEx& f) { return f.wBitsPerSample == 32 && f.wFormatTag != WAVE_FORMAT_PCM; }

int16_t Get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
int32_t Get32(const uint8_t* p) { return int32_t(riff::Get32(p)); }
// Stores the low 16 bits, low byte first, whatever the alignment of p. A value outside the 16-bit
// range would wrap round, so callers clamp first.
void Put16(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, int32_t v) { riff::Put32(p, uint32_t(v)); }

} // namespace

// For kind 2, count is in pairs, so 2 * count values are read. Both results are cleared first:
// with kind 1 out2 stays 0, and any other kind gives 0 for both. A NaN never wins the comparison
// in std::max and so leaves the peak as it was.
void FindPeakLevels(const float* values, int32_t count, int32_t kind, float& out1, float& out2)
{
    out1 = out2 = 0;
    if (kind == 1) {
        for (int32_t i = 0; i < count; ++i)
            out1 = std::max(out1, std::fabs(values[i]));
    } else if (kind == 2) {
        for (int32_t i = 0; i < count; ++i) {
            out1 = std::max(out1, std::fabs(values[2 * i]));
            out2 = std::max(out2, std::fabs(values[2 * i + 1]));
        }
    }
}

// Works on raw bytes, so the channel count doesn't matter as long as both buffers share one format
// and layout. The loop conditions leave an incomplete sample at the end untouched. An unlisted
// sample size leaves the destination as it is, and the result is still true.
bool MixBuffers(uint8_t* destination, const uint8_t* source, const TWaveFormatEx& format, int32_t byteCount)
{
    switch (format.wBitsPerSample) {
    // 8-bit samples are unsigned around 128, so the offset comes off both before adding. 200 and
    // 220 give 72 + 92 + 128 = 292, which is stored as 255.
    case 8:
        for (int32_t i = 0; i < byteCount; ++i)
            destination[i] = uint8_t(std::clamp((destination[i] - 128) + (source[i] - 128) + 128, 0, 255));
        break;
    case 16:
        // The sum is formed in 32 bits and clamped before it is narrowed: 30000 + 10000 becomes
        // 32767 instead of wrapping to a negative value.
        for (int32_t i = 0; i + 1 < byteCount; i += 2)
            Put16(destination + i, std::clamp(Get16(destination + i) + Get16(source + i), -32768, 32767));
        break;
    case 24:
        for (int32_t i = 0; i + 2 < byteCount; i += 3)
            Write24BitSample(destination + i,
                             FloatTo24Bit(Read24BitSample(destination + i) + Read24BitSample(source + i)));
        break;
    case 32:
        for (int32_t i = 0; i + 3 < byteCount; i += 4) {
            // Two 32-bit integers can overflow when added, so the sum is made in float. A float
            // holds 24 significant bits, so the lowest bits of large samples are lost.
            if (format.wFormatTag == WAVE_FORMAT_PCM) {
                Put32(destination + i,
                      FloatTo32Bit(float(Get32(destination + i)) * kInv31 + float(Get32(source + i)) * kInv31));
            } else {
                // memcpy avoids any demand on the alignment of the byte buffers. Float sums are
                // stored unclipped and may go beyond -1..1.
                float a, b;
                std::memcpy(&a, destination + i, 4);
                std::memcpy(&b, source + i, 4);
                a += b;
                std::memcpy(destination + i, &a, 4);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

namespace files {

// The samples count covers all channels together, so a stereo block passes twice its frames. The
// stereo scale affects 8 and 16 bits alone; the wider formats convert the same way with either
// setting.
void SamplesToFloats(const uint8_t* bytes, float* out, int32_t samples, const TWaveFormatEx& format, bool stereoScale)
{
    switch (format.wBitsPerSample) {
    case 8: {
        // With 1/127 byte 255 becomes 1.0 and byte 0 about -1.008, slightly outside the range.
        // With 1/128 byte 0 is exactly -1.0 and byte 255 about 0.992.
        const float k = stereoScale ? 1.0f / 128.0f : 1.0f / 127.0f;
        for (int32_t i = 0; i < samples; ++i)
            out[i] = float(int32_t(bytes[i]) - 128) * k;
        break;
    }
    case 16: {
        const float k = stereoScale ? 1.0f / 32768.0f : 1.0f / 32767.0f;
        int32_t i = 0;
#ifdef TLV_HAVE_SSE2
        // Eight at a time: each 16-bit value widened with its sign, as Get16 reads it.
        const __m128 scale = _mm_set1_ps(k);
        for (; i + 8 <= samples; i += 8) {
            // The unaligned load accepts any byte address. Unpacking v with itself puts each value
            // in both halves of a 32-bit lane, and the arithmetic shift by 16 leaves it
            // sign-extended: 0xFFFE becomes 0xFFFEFFFE, then -2.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
            _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
        }
#endif
        // Takes what the blocks of eight left over, or everything when they are not built in. Of
        // 19 samples, 16 go through the vector loop and 3 through this one.
        for (; i < samples; ++i)
            out[i] = float(Get16(bytes + 2 * i)) * k;
        break;
    }
    case 24:
        for (int32_t i = 0; i < samples; ++i)
            out[i] = Read24BitSample(bytes + 3 * i);
        break;
    case 32:
        if (IsFloat(format))
            std::memcpy(out, bytes, size_t(samples) * 4);
        else
            for (int32_t i = 0; i < samples; ++i)
                out[i] = float(Get32(bytes + 4 * i)) * kInv31;
        break;
    default:
        // An unknown sample size reads as silence, so the caller never sees uninitialized floats.
        std::fill(out, out + samples, 0.0f);
        break;
    }
}

// Reverses the default scale, not the stereo one. A 16-bit 32767 read with the stereo scale would
// be written as 32766, so floats from ReadStereoFloats should not be stored through here.
void FloatsToSamples(const float* values, uint8_t* bytes, int32_t samples, const TWaveFormatEx& format)
{
    switch (format.wBitsPerSample) {
    case 8:
        for (int32_t i = 0; i < samples; ++i) {
            // Division towards zero: the inverse of the 1/127 read for every byte.
            const int32_t v = RoundF(values[i] * 32767.0f) / 256;
            // Byte 129 reads as 1/127, which gives 258 / 256 = 1 and so 129 again. Byte 0 gives
            // -129 and needs the clamp to return to 0.
            bytes[i] = uint8_t(std::clamp(v + 128, 0, 255));
        }
        break;
    case 16:
        for (int32_t i = 0; i < samples; ++i) {
            const float x = std::clamp(values[i] * 32767.0f, -32768.0f, 32767.0f);
            // std::clamp lets a NaN through, so it is caught here and stored as silence before it
            // can reach an integer conversion.
            Put16(bytes + 2 * i, std::isnan(x) ? 0 : RoundF(x));
        }
        break;
    case 24:
        for (int32_t i = 0; i < samples; ++i)
            Write24BitSample(bytes + 3 * i, FloatTo24Bit(values[i]));
        break;
    case 32:
        if (IsFloat(format))
            std::memcpy(bytes, values, size_t(samples) * 4);
        else
            for (int32_t i = 0; i < samples; ++i)
                Put32(bytes + 4 * i, FloatTo32Bit(values[i]));
        break;
    default:
        break;
    }
}

} // namespace files

// ---- sample access ----

float TWaveFile::GetSample(int64_t index)
{
    if (!FStreamOpen || FileBusy() || index < 0 || index >= int64_t(FInfo->SampleCount())) return 0.0f;
    files::WorkFileLock lock(*this);
    uint8_t bytes[4] = {};
    const int32_t bps = BytesPerSample(uint8_t(FInfo->WaveFormat.wBitsPerSample));
    FWorkStream->Seek(FInfo->SampleToByte(index), soBeginning);
    // The size check protects the four-byte buffer, and a sample that arrives incomplete is
    // dropped rather than converted.
    if (bps < 1 || bps > 4 || FWorkStream->Read(bytes, bps) != bps) return 0.0f;
    float v = 0;
    files::SamplesToFloats(bytes, &v, 1, FInfo->WaveFormat);
    return v;
}

// Reads count frames as interleaved floats, using bytes as scratch space. Both buffers must hold
// count * channels samples in their own size. The position is not checked here, so callers keep it
// inside the data.
bool TWaveFile::ReadFloats(float* floats, uint8_t* bytes, int64_t position, int32_t count)
{
    const TWaveFormatEx& f = FInfo->WaveFormat;
    const int32_t samples = count * f.nChannels;
    // Clearing first means that a short read leaves silence behind the samples that did arrive,
    // not remains of the previous block.
    std::fill(floats, floats + samples, 0.0f);
    if (!FWorkStream || count <= 0) return true;
    files::WorkFileLock lock(*this);
    const int32_t bps = BytesPerSample(uint8_t(f.wBitsPerSample));
    FWorkStream->Seek(FInfo->FrameToByte(position), soBeginning);
    // A negative read result counts as nothing read. The divisor below is kept at 1 or more in
    // case the format has no usable sample size.
    const int64_t got = std::max<int64_t>(FWorkStream->Read(bytes, int64_t(samples) * bps), 0);
    files::SamplesToFloats(bytes, floats, int32_t(got / std::max(bps, 1)), f);
    return true;
}

// Delivers two floats for each frame whatever the channel count, with a mono sample copied to both
// sides. Frames beyond the end of the data stay 0, and the result is true even when nothing could
// be read.
bool TWaveFile::ReadStereoFloats(float* floats, uint8_t* bytes, int64_t position, int32_t count)
{
    if (count <= 0) return true;
    std::fill(floats, floats + size_t(count) * 2, 0.0f);
    const TWaveFormatEx& f = FInfo->WaveFormat;
    // Only one or two channels fit the caller's two floats a frame.
    if (!FStreamOpen || FileBusy() || position < 0 || position >= FrameCount() || f.nChannels < 1 || f.nChannels > 2)
        return true;
    files::WorkFileLock lock(*this);
    const int32_t n = int32_t(std::min<int64_t>(count, FrameCount() - position));
    const int32_t bps = BytesPerSample(uint8_t(f.wBitsPerSample));
    // The stream position is put back at the end, so this read can come between other work on the
    // same stream without moving it.
    const int64_t was = FWorkStream->Position();
    FWorkStream->Seek(FInfo->FrameToByte(position), soBeginning);
    const int64_t got = std::max<int64_t>(FWorkStream->Read(bytes, int64_t(n) * f.nChannels * bps), 0);
    const int32_t samples = int32_t(got / std::max(bps, 1));
    files::SamplesToFloats(bytes, floats, samples, f, true);
    if (f.nChannels == 1) // spread in place from the end, so no sample is overwritten before it is read
        for (int32_t i = samples - 1; i >= 0; --i)
            floats[2 * i] = floats[2 * i + 1] = floats[i];
    FWorkStream->Seek(was, soBeginning);
    return true;
}

// Counterpart of ReadFloats: converts into bytes, whose old content is lost, and writes at the
// given frame. The result is false only when fewer bytes were written than asked for.
bool TWaveFile::WriteFloats(const float* floats, uint8_t* bytes, int64_t position, int32_t count)
{
    if (!FWorkStream || count <= 0) return true;
    const TWaveFormatEx& f = FInfo->WaveFormat;
    const int32_t samples = count * f.nChannels;
    const int64_t n = int64_t(samples) * BytesPerSample(uint8_t(f.wBitsPerSample));
    files::FloatsToSamples(floats, bytes, samples, f);
    // The inner scope ends the lock before the error message appears, so the work file is not held
    // while the message is on screen.
    int64_t put;
    {
        files::WorkFileLock lock(*this);
        FWorkStream->Seek(FInfo->FrameToByte(position), soBeginning);
        put = FWorkStream->Write(bytes, n);
    }
    if (put != n) {
        ShowErrorMessage("Error writing buffer");
        return false;
    }
    return true;
}

// ---- block operations ----

bool TWaveFile::ScanRegion(int64_t start, int64_t end, const std::function<void(const float*, int32_t)>& scan)
{
    plat::UserInterface& ui = plat::CurrentUserInterface();
    // Each block overwrites the shared FBuffers, so scan must take what it needs before it
    // returns. It gets interleaved floats and a count in frames. A cancel stops between blocks and
    // gives false, with the earlier blocks already scanned.
    for (int64_t p = start; p < end; p += files::kSampleBlockFrames) {
        const int32_t c = int32_t(std::min<int64_t>(files::kSampleBlockFrames, end - p));
        ReadFloats(FBuffers->Floats.data(), FBuffers->Bytes.data(), p, c);
        scan(FBuffers->Floats.data(), c);
        ui.Progress(riff::Percent(p + c - start, end - start), "Working...");
        if (ui.CancelRequested()) return false;
    }
    return true;
}

// The common path of the in-place effects: read a block, let transform change it, write it back to
// the same frames. Transform may keep state between calls, since blocks come in rising order
// without gaps. There is no cancel exit, so a pass that has begun runs through the whole region.
bool TWaveFile::TransformRegion(int64_t start, int64_t end, const std::string& task,
                                const std::function<void(float*, int32_t)>& transform)
{
    if (Channels() != 1 && Channels() != 2) return false;
    files::UpdateBracket bracket(*this);
    start = std::max<int64_t>(start, 0);
    end = std::min(end, FrameCount());
    {
        plat::ProgressStep step(0, "", task, "Working...", 250);
        plat::UserInterface& ui = plat::CurrentUserInterface();
        for (int64_t p = start; p < end; p += files::kSampleBlockFrames) {
            const int32_t c = int32_t(std::min<int64_t>(files::kSampleBlockFrames, end - p));
            ReadFloats(FBuffers->Floats.data(), FBuffers->Bytes.data(), p, c);
            transform(FBuffers->Floats.data(), c);
            WriteFloats(FBuffers->Floats.data(), FBuffers->Bytes.data(), p, c);
            ui.Progress(riff::Percent(p + c - start, end - start), "Working...");
        }
    }
    Changed(true);
    return true;
}

namespace {

// Applies f(x, channel) to each sample of interleaved frames.
template <class F> void PerSample(float* v, int32_t frames, int32_t channels, F f)
{
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v[i * channels + c] = f(v[i * channels + c], c);
}

} // namespace

// Stereo with both factors at 1 returns false before anything is touched. Results beyond full
// scale are clipped by the 16-bit write: 0.75 with factor 2 becomes 1.5 and is stored as 32767.
bool TWaveFile::ScaleAmplitude(int64_t start, int64_t end, float left, float right)
{
    const int32_t ch = Channels();
    if (ch == 2 && left == 1.0f && right == 1.0f) return false;
    return TransformRegion(start, end, "Scaling", [&](float* v, int32_t n) {
        PerSample(v, n, ch, [&](float x, int32_t c) { return x * (c == 0 ? left : right); });
    });
}

// Rounds each sample to the nearest multiple of its channel's step. With step 0.25, 0.6 / 0.25 =
// 2.4 rounds to 2 and gives 0.5.
bool TWaveFile::Quantize(int64_t start, int64_t end, float left, float right)
{
    const int32_t ch = Channels();
    return TransformRegion(start, end, "Quantizing", [&](float* v, int32_t n) {
        PerSample(v, n, ch, [&](float x, int32_t c) {
            const float step = c == 0 ? left : right;
            // A zero step has no grid: the sample stays.
            return step == 0.0f ? x : step * float(RoundF(x / step));
        });
    });
}

bool TWaveFile::AddNoise(int64_t start, int64_t end, float left, float right)
{
    const int32_t ch = Channels();
    // Called once for the whole pass, not for each block. Every sample then draws its own number,
    // so the two channels get different noise.
    fnd::Randomize();
    return TransformRegion(start, end, "Adding Noise", [&](float* v, int32_t n) {
        PerSample(v, n, ch,
                  [&](float x, int32_t c) { return x + (c == 0 ? left : right) * float(2 * fnd::Random() - 1); });
    });
}

// The 16-bit range has no +32768, so -32768 comes out as 32767. Inverting a second time then gives
// -32767, not the first value.
bool TWaveFile::Invert(int64_t start, int64_t end)
{
    const int32_t ch = Channels();
    return TransformRegion(start, end, "Inverting",
                           [&](float* v, int32_t n) { PerSample(v, n, ch, [](float x, int32_t) { return -x; }); });
}

bool TWaveFile::AdjustDC(int64_t start, int64_t end)
{
    const int32_t ch = Channels();
    if ((ch != 1 && ch != 2) || end <= start) return ch == 1 || ch == 2;
    files::UpdateBracket bracket(*this);
    // Summed in double, because a float total over a long region would lose the small
    // contributions.
    double sum[2] = {0, 0};
    {
        plat::ProgressStep step(0, "", "Adjust DC", "Working...", 250);
        ScanRegion(start, end, [&](const float* v, int32_t n) {
            for (int32_t i = 0; i < n * ch; ++i)
                sum[i % ch] += v[i];
        });
    }
    const float dc[2] = {float(sum[0] / double(end - start)), float(sum[1] / double(end - start))};
    return TransformRegion(start, end, "Adjust DC", [&](float* v, int32_t n) {
        PerSample(v, n, ch, [&](float x, int32_t c) { return x - dc[c]; });
    });
}

// Finds the peak of each channel, then scales by its reciprocal: a peak of 0.25 gives a gain of 4.
// The channels get separate gains, so the balance between left and right can change.
bool TWaveFile::Normalize(int64_t start, int64_t end)
{
    const int32_t ch = Channels();
    if (ch != 1 && ch != 2) return false;
    files::UpdateBracket bracket(*this);
    float peak[2] = {0, 0};
    bool cancelled;
    {
        plat::ProgressStep step(0, "", "Finding Amplitude", "Working...", 250);
        cancelled = !ScanRegion(start, end, [&](const float* v, int32_t n) {
            float a, b;
            FindPeakLevels(v, n, ch, a, b);
            peak[0] = std::max(peak[0], a);
            peak[1] = std::max(peak[1], b);
        });
    }
    // Nothing has been written yet at this point, so a cancelled search leaves the samples as they
    // were.
    if (cancelled) return true;
    // A silent channel gets gain 0 instead of a division by zero. In mono the second entry stays 0
    // and is not used.
    const float gain[2] = {peak[0] == 0 ? 0.0f : 1.0f / peak[0], peak[1] == 0 ? 0.0f : 1.0f / peak[1]};
    return TransformRegion(start, end, "Finding Amplitude", [&](float* v, int32_t n) {
        // The pass can't be stopped from inside, so after a cancel the remaining blocks go by
        // unscaled. Those already written keep their new level.
        if (plat::CurrentUserInterface().CancelRequested()) return;
        PerSample(v, n, ch, [&](float x, int32_t c) { return x * gain[c]; });
    });
}

// Evens out the level of mono data with a gain that follows the mean absolute value of the last
// window of samples, aiming at 0.5. Stereo is handed to AdjustDC instead.
bool TWaveFile::NormalizePartial(int64_t start, int64_t end, int32_t windowMs)
{
    if (Channels() == 2) return AdjustDC(start, end);
    if (Channels() != 1) return false;
    // At 44100 Hz, 50 ms give 2205 samples. The lower limit of 1 keeps the division by window
    // valid.
    const int32_t window =
        std::clamp(RoundF(float(FInfo->WaveFormat.nSamplesPerSec) / 1000.0f * float(windowMs)), 1, kPartialRing - 1);
    // Ring and sum start as if a full window of 0.5 had gone before, so the gain begins near 1.
    // With a window of 4 and a first sample of 0.1, the sum goes from 2.0 to 1.6, the mean is 0.4
    // and the output 0.125. Sum, ring and k live outside the lambda to carry on across blocks.
    std::vector<float> ring(kPartialRing, 0.5f);
    double sum = 0.5 * window;
    int32_t k = 0;
    return TransformRegion(start, end, "Adjust DC", [&](float* v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            sum += double(std::fabs(v[i])) - double(std::fabs(ring[size_t(k)]));
            // The ring must receive the sample before it is scaled below; otherwise the mean would
            // follow the output and not the input.
            ring[size_t(k)] = v[i];
            const float m = float(sum / window);
            if (++k == window) k = 0;
            v[i] = m == 0.0f ? 0.0f : v[i] * (0.5f / m);
        }
    });
}

bool TWaveFile::Reverse(int64_t start, int64_t end)
{
    const int32_t ch = Channels();
    if (ch != 1 && ch != 2) return false;
    start = std::max<int64_t>(start, 0);
    end = std::min(end, FrameCount());
    // Fewer than two frames read the same backwards: nothing changes, nothing is marked.
    if (end - start < 2) return false;
    files::UpdateBracket bracket(*this);
    // With an odd number of frames the middle one is its own mirror and is left alone: for 0 to 5,
    // mid is 2 and frame 2 stays.
    const int64_t mid = start + (end - start) / 2;
    std::vector<float> back(size_t(files::kSampleBlockFrames) * 2);
    std::vector<uint8_t> backBytes(FBuffers->Bytes.size());
    float* front = FBuffers->Floats.data();
    // Swaps whole frames, so left and right keep their places.
    const auto reverseFrames = [ch](float* v, int32_t n) {
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j)
            for (int32_t c = 0; c < ch; ++c)
                std::swap(v[i * ch + c], v[j * ch + c]);
    };
    {
        plat::ProgressStep step(0, "", "Reversing", "Working...", 250);
        for (int64_t p = start; p < mid; p += files::kSampleBlockFrames) {
            const int32_t c = int32_t(std::min<int64_t>(files::kSampleBlockFrames, mid - p));
            // Start of the block that mirrors p..p+c. For frames 0 to 10 and blocks of 3, block
            // 0..2 pairs with 7..9, then 3..4 with 5..6. Both are read before either is written,
            // since each goes to the other's place.
            const int64_t mirror = start + end - p - c;
            ReadFloats(front, FBuffers->Bytes.data(), p, c);
            ReadFloats(back.data(), backBytes.data(), mirror, c);
            reverseFrames(front, c);
            reverseFrames(back.data(), c);
            WriteFloats(front, FBuffers->Bytes.data(), mirror, c);
            WriteFloats(back.data(), backBytes.data(), p, c);
            plat::CurrentUserInterface().Progress(riff::Percent(p + c - start, mid - start), "Working...");
        }
    }
    Changed(true);
    return true;
}

// Fades the end of the loop into the material that leads up to its start, so that the jump from b
// back to a is smooth. Both a and b are frames inside the loop.
bool TWaveFile::XFadeLoop(int64_t a, int64_t b, int32_t smoothness)
{
    const int32_t ch = Channels();
    if (ch != 1 && ch != 2) return false;
    files::UpdateBracket bracket(*this);
    // The fade can be no longer than the loop or than the material before a. With a = 100 and b =
    // 500, g is 100 and frames 401..500 blend with 1..100. The faded part starts behind a, so the
    // lead frames are read unchanged.
    const int64_t g = std::min(b - a, a);
    std::vector<float> lead(size_t(files::kSampleBlockFrames) * 2);
    std::vector<uint8_t> leadBytes(FBuffers->Bytes.size());
    float* tail = FBuffers->Floats.data();
    {
        plat::ProgressStep step(0, "", "XFade Loop", "Working...", 250);
        const int64_t first = b - g + 1;
        for (int64_t o = first; g > 0 && o <= b; o += files::kSampleBlockFrames) {
            const int32_t c = int32_t(std::min<int64_t>(files::kSampleBlockFrames, b + 1 - o));
            ReadFloats(tail, FBuffers->Bytes.data(), o, c);
            ReadFloats(lead.data(), leadBytes.data(), a - g + 1 + (o - first), c);
            for (int32_t i = 0; i < c; ++i) {
                // The weight runs from 0 at the first frame to (g - 1) / g at b. Each smoothness
                // step squares it, which keeps the original longer: 0.5 with two steps becomes
                // 0.0625.
                double t = double(o + i - first) / double(g);
                for (int32_t s = 0; s < smoothness; ++s)
                    t *= t;
                for (int32_t k = 0; k < ch; ++k) {
                    float& x = tail[i * ch + k];
                    x = float(x * (1 - t) + lead[size_t(i * ch + k)] * t);
                }
            }
            WriteFloats(tail, FBuffers->Bytes.data(), o, c);
            plat::CurrentUserInterface().Progress(riff::Percent(o + c - first, g), "Working...");
        }
        // The frames after b are replaced by those after a, so what follows the loop end matches
        // what follows its start. With b on the last frame, n is 0 and nothing is copied.
        const int32_t n = int32_t(std::clamp<int64_t>(FrameCount() - (b + 1), 0, kLoopTailFrames));
        if (n > 0 && a + 1 + n <= FrameCount()) {
            ReadFloats(lead.data(), leadBytes.data(), a + 1, n);
            WriteFloats(lead.data(), leadBytes.data(), b + 1, n);
        }
    }
    Changed(true);
    return true;
}

// Looks at the whole file, since the region arguments are not used. Only exact zeros count as
// silence. The undo stream receives four numbers in order: 0, the lead length, the tail start and
// the frame count before the tail is cut. With 1000 frames and sound in 100..799 they are 0, 100,
// 700 and 900.
bool TWaveFile::TrimSilence(int64_t, int64_t, TundoRedo* undoStep)
{
    const int32_t ch = Channels();
    if (ch != 1 && ch != 2) return false;
    files::UpdateBracket bracket(*this);
    plat::ProgressStep step(0, "", "Examining file", "Working...", 250);
    plat::UserInterface& ui = plat::CurrentUserInterface();
    float* v = FBuffers->Floats.data();
    // Sound in either channel ends the silence, and dividing by ch turns the sample index into a
    // frame.
    const auto firstSound = [&](int32_t n) {
        for (int32_t i = 0; i < n * ch; ++i)
            if (v[i] != 0.0f) return i / ch;
        return -1;
    };
    int64_t lead = 0;
    int64_t frames = FrameCount();
    for (int64_t p = 0; p < frames; p += files::kSampleBlockFrames) {
        const int32_t c = int32_t(std::min<int64_t>(files::kSampleBlockFrames, frames - p));
        ReadFloats(v, FBuffers->Bytes.data(), p, c);
        const int32_t at = firstSound(c);
        // A block without sound counts as silent to its end, so a file of zeros gives a lead equal
        // to its length.
        lead = at >= 0 ? p + at : p + c;
        ui.Progress(riff::Percent(p + c, frames), "Working...");
        if (at >= 0 || ui.CancelRequested()) break;
    }
    if (undoStep) {
        WriteInt32(*undoStep->UndoStream, 0);
        WriteInt32(*undoStep->UndoStream, int32_t(lead));
    }
    if (lead > 0) {
        // The frames must be saved before DeleteRegion removes them.
        if (undoStep) {
            undoStep->UndoFiles[0]->Seek(0, soBeginning);
            CopyToStream(*undoStep->UndoFiles[0], 0, lead);
        }
        DeleteRegion(0, lead, false);
    }
    // Counted again, because the lead may be gone. The tail positions below refer to the shortened
    // file, so an undo has to restore the tail before the lead.
    frames = FrameCount();
    int64_t cut = -1;
    // Goes backwards from the end, where e is the frame behind the current block. The block that
    // reaches frame 0 may be shorter.
    for (int64_t e = frames; e > 0;) {
        const int64_t p = std::max<int64_t>(e - files::kSampleBlockFrames, 0);
        const int32_t c = int32_t(e - p);
        ReadFloats(v, FBuffers->Bytes.data(), p, c);
        for (int32_t i = c * ch - 1; i >= 0; --i)
            if (v[i] != 0.0f) {
                cut = p + i / ch + 1;
                break;
            }
        ui.Progress(riff::Percent(frames - p, frames), "Working...");
        if (cut >= 0 || ui.CancelRequested()) break;
        e = p;
    }
    if (undoStep) {
        // When no sound was found, both numbers are equal and describe an empty tail.
        WriteInt32(*undoStep->UndoStream, int32_t(cut >= 0 ? cut : frames));
        WriteInt32(*undoStep->UndoStream, int32_t(frames));
    }
    if (cut >= 0 && cut < frames) {
        if (undoStep) {
            undoStep->UndoFiles[1]->Seek(0, soBeginning);
            CopyToStream(*undoStep->UndoFiles[1], cut, frames);
        }
        DeleteRegion(cut, frames, false);
    }
    Changed(true);
    return true;
}

// Takes and returns frames, but in stereo judges the first channel alone. The start itself is not
// tested, so a search begun on a crossing moves on. From frame 0 of 0.3, 0.1, -0.2, a forward
// search returns 2.
int64_t TWaveFile::FindZeroCrossing(int64_t position, bool forward)
{
    const int32_t ch = std::max<int32_t>(Channels(), 1);
    const int64_t frames = FrameCount();
    if (frames <= 0) return 0;
    if (position >= frames) {
        position = forward ? frames - 1 : 0;
        forward = !forward;
    }
    position = std::max<int64_t>(position, 0);
    const int64_t step = ch == 2 ? 2 : 1;
    const int64_t samples = frames * step;
    const int64_t from = position * step;
    const float ref = SignF(GetSample(from));
    // GetSample also gives 0 while the document is busy or closed, and that ends the search at the
    // first step.
    const auto stops = [&](int64_t i) {
        const float s = GetSample(i);
        return s == 0.0f || SignF(s) != ref;
    };
    int64_t i = from;
    if (forward) {
        for (i = from + step; i < samples && !stops(i); i += step) {
        }
        // Without a crossing the search ends on the last frame, or on frame 0 when going
        // backwards.
        if (i >= samples) i = samples - step;
    } else {
        for (i = from - step; i > 0 && !stops(i); i -= step) {
        }
        i = std::max<int64_t>(i, 0);
    }
    return i / step;
}
