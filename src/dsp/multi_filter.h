#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dsp/dsp_control.h"
#include "dsp/filter_base.h"

inline constexpr int32_t kMultiFilterTypeCount = 51;

namespace dsp {
// Ends a filter built in a place of its owner's (its destructor only) or one on the heap.
struct TPlacedFilterDelete {
    bool InPlace = true;
    void operator()(TDSPFilter* F) const
    {
        if (InPlace)
            F->~TDSPFilter();
        else
            delete F;
    }
};
} // namespace dsp

// The filter a card or voice holds when the user chooses the type: owns one filter of
// the family and replaces it when the type number (0..50, stored in programs) changes,
// keeping cutoff, resonance and bandwidth.
//
// SetFilterType rebuilds at once, in a place the node made beforehand, so it allocates nothing
// when a card's parameter change runs it at the card's block start (or under the rack lock).
// From a thread beside a running render, QueueFilterType builds the new filter on the calling
// thread and the audio thread adopts it at its next block start, so rendering never waits,
// locks or allocates; the replaced filter is freed off the audio thread.
class TDSPMultiFilter : public TDSPControl {
public:
    TDSPMultiFilter();
    ~TDSPMultiFilter() override;

    void SetBuffered(bool Value) override;
    void SetInfo(TDSPRateInfo& Record) override;
    void ClearBuffers() override;
    // A new voice's filter of the selected type with these settings, whatever its own clear
    // keeps or zeroes; allocates nothing.
    void ResetState() override;
    // From's running state when both select the same inner filter at the same rate, taken under
    // this node's settings; a changed selection keeps its own start.
    void CopyVoiceState(const TDSPMultiFilter& From);
    void ProcessBlock() override;
    void Process() override;
    void Recalculate() override;
    void ProcessInPlace(float* Buffer) override;
    void ProcessInputBuffer() override;

    void SetFilterType(float Value);
    void ChangeFilterType(float Value) { SetFilterType(Value); }
    void SetBandwidthOffsetsCutoff(bool Flag);

    // Any thread but the audio thread.
    void QueueFilterType(float Value);
    void QueueCutoff(float Value) { FQueued.Queue(dsp::TQueuedParameters::kCutoff, Value); }
    void QueueResonance(float Value) { FQueued.Queue(dsp::TQueuedParameters::kResonance, Value); }
    void QueueBandwidth(float Value) { FQueued.Queue(dsp::TQueuedParameters::kBandwidth, Value); }
    // Audio thread, at a block start: adopts a queued filter and queued parameters. The
    // block paths call it themselves; owners that only call Process call it per block.
    void ApplyPendingType();

    TDSPFilter& Filter() const { return *FFilter; }
    float FilterTypeValue() const { return FFilterTypeValue; }
    int16_t FilterType() const { return FFilterType; }
    bool BandwidthOffsetsCutoff() const { return FBandwidthOffsetsCutoff; }

    bool Ready = false;
    // The card's filter-mode byte. It is not the inner filter's own mode, which picks low- or
    // high-pass (or a state-variable output) for its type: a type's sound never depends on it.
    uint8_t Mode = 0;

private:
    struct TPending {
        std::unique_ptr<TDSPFilter> Filter;
        float TypeValue = 0.0f;
        int16_t Type = 0;
    };

    // The filter in use lives in one of two places made with the node, or on the heap when it
    // was queued from another thread; a type set at once is built in the free place.
    using TFilterDelete = dsp::TPlacedFilterDelete;
    using TFilterPtr = std::unique_ptr<TDSPFilter, TFilterDelete>;

    // SetFilterType's work, under whatever lock the caller holds.
    void ApplyFilterType(float Value);
    void RebuildFilter();
    void* FreePlace() const;
    // BlocksFrom: a buffered filter whose blocks F takes instead of allocating its own. Blocks
    // false leaves F without blocks of its own.
    void ConfigureFilter(TDSPFilter& F, TDSPFilter* BlocksFrom, bool Blocks = true);
    // A configured filter of the new type takes the old one's place, as every type change does.
    void TakeOver(const TDSPFilter& Old, TDSPFilter& Next) const;
    std::unique_ptr<TDSPFilter> BuildConfigured(int16_t Type);
    void DropPending();
    void AdoptPending();

    // Before the first type is set, so that the first request always differs.
    float FFilterTypeValue = 123.0f;
    int16_t FFilterType = 0;
    bool FBandwidthOffsetsCutoff = false;
    std::unique_ptr<std::byte[]> FPlaces;
    uint8_t FPlace = 0; // which of the two holds FFilter
    TFilterPtr FFilter;

    float FRequestedTypeValue = 123.0f; // requesting side's last value
    std::atomic<TPending*> FPending{nullptr};
    std::atomic<TPending*> FRetired{nullptr};
    dsp::TQueuedParameters FQueued;
};

namespace dsp {

// A new filter of the class a multi-filter type number selects; type 0 for any other.
std::unique_ptr<TDSPFilter> MakeMultiFilterType(int32_t Type);

} // namespace dsp
