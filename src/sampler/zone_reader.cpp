#include "sampler/zone_reader.h"

#include <algorithm>
#include <cmath>

double smp::WrapIntoLoop(double position, int32_t start, int32_t end)
{
    const double span = double(end - start);
    if (span <= 0.0) return double(start);
    return double(start) + std::fmod(std::fmod(position - double(start), span) + span, span);
}

namespace {

enum Loop : int32_t { kNone = 0, kForward = 1, kBackward = 2, kPingPong = 3 };

// Kernel 0 reads linearly; 1 cubic, 2 and 3 the four- and six-point osculating kernels.
template <int Channels, int32_t L, bool Scaled, int Kernel = 0>
int32_t ReadZone(TZoneReadState& z, const int16_t* data, float* left, float* right, int32_t frames)
{
    float pos = z.Position;
    int dir = z.Direction < 0 ? -1 : 1;
    const float step = z.Step, scale = Scaled ? z.VolumeScale : 1.0f;
    const int32_t loopStart = z.LoopStart, loopEnd = z.LoopEnd, end = z.End;
    int32_t n = 0;
    for (; n < frames; ++n) {
        const int32_t i = int32_t(pos);
        const float x = pos - float(i);
        if constexpr (Kernel != 0) {
            float v, unused;
            if constexpr (Kernel == 1) ReadMonoCubic(v, unused, data, pos);
            if constexpr (Kernel == 2) ReadMonoOsculating4(v, unused, data, pos);
            if constexpr (Kernel == 3) ReadMonoOsculating6(v, unused, data, pos);
            left[n] = v * scale;
        } else {
            for (int c = 0; c < Channels; ++c) {
                const float y0 = data[i * Channels + c], y1 = data[(i + 1) * Channels + c];
                (c == 0 ? left : right)[n] = (y0 + x * (y1 - y0)) * scale;
            }
        }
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
    return read;
}

template <int Channels, bool Scaled>
constexpr ZoneReadRoutine kByLoop[] = {&ReadZone<Channels, kNone, Scaled>, &ReadZone<Channels, kForward, Scaled>,
                                       &ReadZone<Channels, kBackward, Scaled>, &ReadZone<Channels, kPingPong, Scaled>};

template <int Kernel> ZoneReadRoutine MonoKernelReader(int32_t loopType, bool scaled)
{
    if (loopType == kForward)
        return scaled ? &ReadZone<1, kForward, true, Kernel> : &ReadZone<1, kForward, false, Kernel>;
    return scaled ? &ReadZone<1, kNone, true, Kernel> : &ReadZone<1, kNone, false, Kernel>;
}

} // namespace

ZoneReadRoutine ChooseZoneReader(bool stereo, int32_t loopType, bool scaled, SampleReadRoutine kernel)
{
    if (!stereo && (loopType == kNone || loopType == kForward)) {
        if (kernel == &ReadMonoCubic) return MonoKernelReader<1>(loopType, scaled);
        if (kernel == &ReadMonoOsculating4) return MonoKernelReader<2>(loopType, scaled);
        if (kernel == &ReadMonoOsculating6) return MonoKernelReader<3>(loopType, scaled);
    }
    const int32_t l = loopType >= kNone && loopType <= kPingPong ? loopType : kNone;
    if (stereo) return scaled ? kByLoop<2, true>[l] : kByLoop<2, false>[l];
    return scaled ? kByLoop<1, true>[l] : kByLoop<1, false>[l];
}
