/*
 * Turns a card's two side buffers into an interleaved block and adds such blocks, scaled by gain,
 * into the inputs that read them. In each millisecond a source's RenderBlock comes before the
 * MixSource that reads it, or the previous block is mixed again. ClearBlock comes before the first
 * MixSource, as that one only adds. Both classes borrow the rate record, whose SamplesPerMs sets
 * how much of the block is used.
 */
#include "plugins/card_channels.h"

#include <algorithm>

namespace cards {
namespace {
// Room for the largest millisecond, so a rate change never reallocates a live block.
constexpr size_t kStereoCapacity = 2 * size_t(kMaxBlockLength);
} // namespace

OutputChannel::OutputChannel(TDSPRateInfo* Info) : info_(Info), block_(kStereoCapacity, 0.0f) {}

void OutputChannel::SetInfo(TDSPRateInfo* Info) { info_ = Info; }

bool OutputChannel::RenderBlock()
{
    const int32_t n = std::min<int32_t>(Frames(), kMaxBlockLength);
    float* out = block_.data();
    bool sounding = false;
    for (int32_t i = 0; i < n; ++i) {
        const float l = Left ? Left[i] : 0.0f;
        const float r = Right ? Right[i] : 0.0f;
        out[2 * i] = l;
        out[2 * i + 1] = r;
        sounding = sounding || l != 0.0f || r != 0.0f;
    }
    return sounding;
}

InputChannel::InputChannel(TDSPRateInfo* Info) : info_(Info), block_(kStereoCapacity, 0.0f) { sources_.reserve(16); }

void InputChannel::SetInfo(TDSPRateInfo* Info) { info_ = Info; }

void InputChannel::AddSource(const OutputField* Field, const float* Gain) { sources_.push_back({Field, Gain}); }

bool InputChannel::RemoveSource(const OutputField* Field)
{
    auto it = std::find_if(sources_.begin(), sources_.end(), [&](const Source& s) { return s.Field == Field; });
    if (it == sources_.end()) return false;
    sources_.erase(it);
    return true;
}

void InputChannel::ClearBlock()
{
    const int32_t n = 2 * std::min<int32_t>(info_->SamplesPerMs, kMaxBlockLength);
    std::fill_n(block_.data(), n, 0.0f);
}

void InputChannel::MixSource(size_t j)
{
    if (j >= sources_.size()) return;
    const Source& s = sources_[j];
    // The field is followed anew here, so a source whose output is gone adds nothing.
    const OutputChannel* out = s.Field ? s.Field->get() : nullptr;
    if (!out) return;
    // Counts floats, not frames: 48 samples per millisecond give 96.
    const int32_t n = 2 * std::min<int32_t>(info_->SamplesPerMs, kMaxBlockLength);
    // Read once per block, so a gain change is heard from the next block on.
    const float g = *s.Gain;
    const float* __restrict src = out->Block();
    float* __restrict dst = block_.data();
    for (int32_t i = 0; i < n; ++i)
        dst[i] += g * src[i];
}

} // namespace cards
