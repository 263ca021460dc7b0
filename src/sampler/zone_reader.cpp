#include "sampler/zone_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

double smp::WrapIntoLoop(double position, int32_t start, int32_t end)
{
    const double span = double(end - start);
    if (span <= 0.0) return double(start);
    return double(start) + std::fmod(std::fmod(position - double(start), span) + span, span);
}

namespace {

enum Loop : int32_t { kNone = 0, kForward = 1, kBackward = 2, kPingPong = 3 };

// Fetches the lines of frames from..to into the cache ahead of their reading.
template <int Channels> void FetchFrames(const int16_t* data, int32_t from, int32_t to)
{
    constexpr int32_t kLineFrames = 64 / int32_t(sizeof(int16_t)) / Channels;
    constexpr int32_t kMostLines = 16; // a very high note reads far: its first lines suffice
    from = std::max(from, 0);
    to = std::min(to, from + kMostLines * kLineFrames);
    for (int32_t f = from; f <= to; f += kLineFrames)
        __builtin_prefetch(data + f * Channels);
    __builtin_prefetch(data + to * Channels);
}

// The frames the zone's next block will read, fetched now: that block comes a whole pass over
// the card's voices later, when they have arrived, where reading them then would wait on
// memory at every new line. Taps reach two frames either side.
template <int Channels, int32_t L>
void FetchNextBlock(const TZoneReadState& z, const int16_t* data, float pos, int dir, int32_t frames)
{
    const float span = float(frames + 4) * z.Step;
    if (dir < 0) {
        FetchFrames<Channels>(data, int32_t(pos - span) - 2, int32_t(pos) + 3);
        return;
    }
    const int32_t to = int32_t(std::min(pos + span, float(z.End))) + 3;
    FetchFrames<Channels>(data, int32_t(pos) - 2, std::min(to, z.LoopEnd + 3));
    if (L == kForward && to > z.LoopEnd) FetchFrames<Channels>(data, z.LoopStart - 2, z.LoopStart + (to - z.LoopEnd));
}

// Within one binade of the positions every sum pos + step rounds to the same grid of units in
// the last place, so it moves by one fixed amount unless the step's remainder on that grid is
// exactly half a unit (a tie then rounds by the parity of the sum). True when frames steps from
// pos stay in pos's binade with no such tie: the move is then `move`, and pos + k move is
// exact, the very position adding the step k times reaches.
bool EvenSteps(float pos, float step, int32_t frames, float& move)
{
    const uint32_t bits = std::bit_cast<uint32_t>(pos);
    const uint32_t exponent = bits >> 23; // a sign bit set makes it too large
    if (exponent <= 23 || exponent >= 254 || !(step > 0.0f)) return false;
    const float unit = std::bit_cast<float>((exponent - 23) << 23);
    const double top = double(std::bit_cast<float>((exponent + 1) << 23));
    const float units = step / unit; // a power of two: exact
    if (units - std::floor(units) == 0.5f) return false;
    move = (pos + step) - pos;
    return double(pos) + double(frames) * double(move) + double(unit) < top;
}

// The linear mono read of a run that cannot reach an end, four frames a step. Each value is the
// same difference, product and sum as the frame-by-frame read's at the position adding the step
// frame by frame reaches: within a binade at the four positions pos + k move at once (see
// EvenSteps), else adding them up one step at a time. Answers the frames read, a multiple of
// four; pos moves on.
int32_t ReadMonoLinearRun(const int16_t* data, float* out, int32_t frames, float& pos, float step, float scale)
{
    int32_t n = 0;
#if defined(__SSE2__)
    const __m128 scales = _mm_set1_ps(scale);
    // Frames i and i + 1 as one 32-bit word, the first in its low half.
    const auto pair = [data](int32_t i) {
        int32_t v;
        std::memcpy(&v, data + i, sizeof v);
        return _mm_cvtsi32_si128(v);
    };
    const auto four = [&](__m128 p, __m128i i, float* to) {
        const __m128i two = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(pair(_mm_cvtsi128_si32(i)), pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)))),
            _mm_unpacklo_epi32(pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 2))),
                               pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 3)))));
        const __m128 x = _mm_sub_ps(p, _mm_cvtepi32_ps(i));
        const __m128 y0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(two, 16), 16));
        const __m128 y1 = _mm_cvtepi32_ps(_mm_srai_epi32(two, 16));
        _mm_storeu_ps(to, _mm_mul_ps(_mm_add_ps(y0, _mm_mul_ps(x, _mm_sub_ps(y1, y0))), scales));
    };
    const int32_t run = frames & ~3;
    float p0 = pos, move = 0.0f;
    if (run > 0 && EvenSteps(p0, step, run, move)) {
        const __m128 offsets = _mm_setr_ps(0.0f, move, 2.0f * move, 3.0f * move);
        const float stride = 4.0f * move;
        for (; n < run; n += 4) {
            const __m128 p = _mm_add_ps(_mm_set1_ps(p0), offsets);
            four(p, _mm_cvttps_epi32(p), out + n);
            p0 += stride;
        }
    } else {
        for (; n < run; n += 4) {
            const float p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
            const __m128 p = _mm_setr_ps(p0, p1, p2, p3);
            four(p, _mm_cvttps_epi32(p), out + n);
            p0 = p3 + step;
        }
    }
    pos = p0;
#endif
    return n;
}

// Kernel 0 reads linearly; 1 cubic, 2 and 3 the four- and six-point osculating kernels.
template <int Channels, int32_t L, bool Scaled, int Kernel = 0>
int32_t ReadZone(TZoneReadState& z, const int16_t* data, float* left, float* right, int32_t frames)
{
    float pos = z.Position;
    int dir = z.Direction < 0 ? -1 : 1;
    const float step = z.Step, scale = Scaled ? z.VolumeScale : 1.0f;
    const int32_t loopStart = z.LoopStart, loopEnd = z.LoopEnd, end = z.End;
    const auto readFrame = [&](int32_t n) {
        if constexpr (Kernel == 3 && Channels == 2) {
            float l, r;
            ReadStereoOsculating6(l, r, data, pos);
            left[n] = l * scale;
            right[n] = r * scale;
        } else if constexpr (Kernel != 0) {
            float v, unused;
            if constexpr (Kernel == 1) ReadMonoCubic(v, unused, data, pos);
            if constexpr (Kernel == 2) ReadMonoOsculating4(v, unused, data, pos);
            if constexpr (Kernel == 3) ReadMonoOsculating6(v, unused, data, pos);
            left[n] = v * scale;
        } else {
            const int32_t i = int32_t(pos);
            const float x = pos - float(i);
            for (int c = 0; c < Channels; ++c) {
                const float y0 = data[i * Channels + c], y1 = data[(i + 1) * Channels + c];
                (c == 0 ? left : right)[n] = (y0 + x * (y1 - y0)) * scale;
            }
        }
    };
    // Most blocks cannot reach the loop's end or the zone's: they read without testing for it.
    if constexpr (L == kForward || L == kNone) {
        const int32_t limit = L == kForward ? loopEnd : end;
        // Far into the data an addition rounds by up to half a unit of its positions: that
        // is counted on every step, or a block would run past the end without turning.
        const float unit = std::max(std::fabs(pos), float(limit)) * 0x1p-23f;
        if (pos + float(frames + 4) * (step + unit) < float(limit)) {
            int32_t n = 0;
            if constexpr (Channels == 1 && Kernel == 0) n = ReadMonoLinearRun(data, left, frames, pos, step, scale);
            for (; n < frames; ++n) {
                readFrame(n);
                pos += step;
            }
            z.Position = pos;
            FetchNextBlock<Channels, L>(z, data, pos, dir, frames);
            return frames;
        }
    }
    int32_t n = 0;
    if constexpr (L == kForward) {
        // A short loop is crossed in most blocks: the frames before each crossing read without
        // the test, then the one crossing the end takes it. Each addition may round up by half a
        // unit in the last place of the positions, so a whole unit is counted on the step.
        const double unit = std::max(std::fabs(double(pos)), double(loopEnd)) * 0x1p-23 + 0x1p-40;
        const double stride = double(step) + unit;
        while (n < frames) {
            const double room = (double(loopEnd) - double(pos)) / stride;
            const int32_t run = room >= double(frames + 2) ? frames - n
                                : room > 1.0               ? std::min(int32_t(room) - 1, frames - n)
                                                           : 0;
            if (run > 0) {
                int32_t r = 0;
                if constexpr (Channels == 1 && Kernel == 0) r = ReadMonoLinearRun(data, left + n, run, pos, step, scale);
                for (; r < run; ++r) {
                    readFrame(n + r);
                    pos += step;
                }
                n += run;
                if (n >= frames) break;
            }
            readFrame(n);
            pos += step;
            if (pos >= loopEnd) {
                pos -= float(loopEnd - loopStart);
                if (pos >= loopEnd) pos = float(smp::WrapIntoLoop(pos, loopStart, loopEnd));
            }
            ++n;
        }
    }
    for (; n < frames; ++n) {
        readFrame(n);
        if constexpr (L == kForward) {
            pos += step;
            if (pos >= loopEnd) {
                pos -= float(loopEnd - loopStart);
                if (pos >= loopEnd) pos = float(smp::WrapIntoLoop(pos, loopStart, loopEnd));
            }
        } else if constexpr (L == kBackward) {
            pos += float(dir) * step;
            if (dir > 0 && pos >= loopEnd) {
                dir = -1;
                pos = std::min(pos, float(end)); // stays where it is, inside the data
            } else if (dir < 0 && pos <= loopStart) {
                pos += float(loopEnd - loopStart);
                if (pos <= loopStart || pos > loopEnd) pos = float(smp::WrapIntoLoop(pos, loopStart, loopEnd));
            }
        } else if constexpr (L == kPingPong) {
            if (dir > 0) {
                pos += step;
                if (pos >= loopEnd) dir = -1, pos -= step;
            } else {
                pos -= step;
                if (pos <= loopStart) dir = 1, pos += step;
            }
            pos = std::clamp(pos, 0.0f, float(end));
        } else {
            pos += step;
            if (pos >= end) {
                z.Ended = 1;
                ++n;
                break;
            }
        }
    }
    const int32_t read = n;
    for (; n < frames; ++n) {
        left[n] = 0.0f;
        if (Channels == 2) right[n] = 0.0f;
    }
    z.Position = pos;
    z.Direction = int8_t(dir);
    if (!z.Ended) FetchNextBlock<Channels, L>(z, data, pos, dir, frames);
    return read;
}

template <int Channels, bool Scaled>
constexpr ZoneReadRoutine kByLoop[] = {&ReadZone<Channels, kNone, Scaled>, &ReadZone<Channels, kForward, Scaled>,
                                       &ReadZone<Channels, kBackward, Scaled>, &ReadZone<Channels, kPingPong, Scaled>};

// The six-point kernel on every layout and loop type: what an export's best quality reads.
template <int Channels, bool Scaled>
constexpr ZoneReadRoutine kBestByLoop[] = {
    &ReadZone<Channels, kNone, Scaled, 3>, &ReadZone<Channels, kForward, Scaled, 3>,
    &ReadZone<Channels, kBackward, Scaled, 3>, &ReadZone<Channels, kPingPong, Scaled, 3>};

template <int Kernel> ZoneReadRoutine MonoKernelReader(int32_t loopType, bool scaled)
{
    if (loopType == kForward)
        return scaled ? &ReadZone<1, kForward, true, Kernel> : &ReadZone<1, kForward, false, Kernel>;
    return scaled ? &ReadZone<1, kNone, true, Kernel> : &ReadZone<1, kNone, false, Kernel>;
}

} // namespace

ZoneReadRoutine ChooseZoneReader(bool stereo, int32_t loopType, bool scaled, SampleReadRoutine kernel)
{
    const int32_t l = loopType >= kNone && loopType <= kPingPong ? loopType : kNone;
    if (kernel == &ReadStereoOsculating6 || (kernel == &ReadMonoOsculating6 && l >= kBackward)) {
        if (stereo) return scaled ? kBestByLoop<2, true>[l] : kBestByLoop<2, false>[l];
        return scaled ? kBestByLoop<1, true>[l] : kBestByLoop<1, false>[l];
    }
    if (!stereo && (loopType == kNone || loopType == kForward)) {
        if (kernel == &ReadMonoCubic) return MonoKernelReader<1>(loopType, scaled);
        if (kernel == &ReadMonoOsculating4) return MonoKernelReader<2>(loopType, scaled);
        if (kernel == &ReadMonoOsculating6) return MonoKernelReader<3>(loopType, scaled);
    }
    if (stereo) return scaled ? kByLoop<2, true>[l] : kByLoop<2, false>[l];
    return scaled ? kByLoop<1, true>[l] : kByLoop<1, false>[l];
}
