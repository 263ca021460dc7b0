#include "dsp/multi_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <new>

#include "dsp/filter_butterworth.h"
#include "dsp/filter_designer.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_one_pole.h"
#include "dsp/filter_rbj.h"
#include "dsp/filter_simple.h"
#include "dsp/filter_state_variable.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"

namespace {

using TFilterMaker = std::unique_ptr<TDSPFilter> (*)();
using TFilterPlacer = TDSPFilter* (*)(void* At);
using TStateCopier = void (*)(TDSPFilter& To, const TDSPFilter& From);

template <class T> std::unique_ptr<TDSPFilter> Make() { return std::make_unique<T>(); }
template <class T> TDSPFilter* Place(void* At) { return new (At) T(); }
// To and From are both of class T.
template <class T> void CopyState(TDSPFilter& To, const TDSPFilter& From)
{
    static_cast<T&>(To) = static_cast<const T&>(From);
}

template <class... T> struct FilterTypes {
    static constexpr size_t Bytes = std::max({sizeof(T)...});
    static constexpr size_t Align = std::max({alignof(T)...});
    static constexpr std::array<TFilterMaker, sizeof...(T)> Makers{Make<T>...};
    static constexpr std::array<TFilterPlacer, sizeof...(T)> Placers{Place<T>...};
    static constexpr std::array<TStateCopier, sizeof...(T)> StateCopiers{CopyState<T>...};
};

// In the order of the stored type number.
using KnownTypes = FilterTypes<
    TButterworthFilter1LP, TButterworthFilter1HP, TButterworthFilter2LP, TButterworthFilter2HP, TButterworthFilter2BP,
    TButterworthFilter2BR, TDSPOnePoleFilterLP, T24DBResonantLPFilter1, T24DBResonantFilter3, T24DBResonantFilter2LP,
    T24DBResonantFilter2HP, T24DBResonantFilter2BP, TXResonantFilter1, TStateVariableFilter1LP, TStateVariableFilter1HP,
    TStateVariableFilter1BP, TStateVariableFilter1NOTCH, TStateVariableFilter1PEAKING, TIIRNotchFilter1,
    TResonatorFilter2, TRBJFilterLP, TRBJFilterHP, TRBJFilterBPFS, TRBJFilterBPFP, TRBJFilterNotch, TRBJFilterAPF,
    TRBJFilterPeakIngEQ, TRBJFilterLowShelf, TRBJFilterHighShelf, TCFilterXBP, TCFilterXPhaser, TBiquadFilter14PoleEQ1,
    TBiquadFilter14PoleEQ2, TBiquadFilter14PoleLP, TBiquadFilter1Vocal1, TBiquadFilter1Vocal2, TPinkNoiseFilter,
    TPinkNoiseFilter, TDummyFilter, TSimpleLP, TSimpleHP, TPoleDCBlockFilter, TPoleAllpassFilter, TSimple1F2Pole,
    TMoogFilter, T303Filter, TSimpleLP2Pole, TLowLP1, TLowLP2, TLowLP3, TLowLP4>;
static_assert(KnownTypes::Makers.size() == kMultiFilterTypeCount);

constexpr auto& kFilterTypes = KnownTypes::Makers;

constexpr float kHighestType = float(kMultiFilterTypeCount - 1);

// The accepted value of a request, and its type index (halves to even).
float ClampedTypeValue(float Value)
{
    ClampF(Value, 0.0f, kHighestType);
    return Value;
}

// Carries the raw stored parameters; each setter recalculates only on a change.
void CarryParameters(const TDSPFilter& From, TDSPFilter& To)
{
    To.SetCutoff(From.Cutoff());
    To.SetResonance(From.Resonance());
    To.SetBandwidth(From.Bandwidth());
}

} // namespace

std::unique_ptr<TDSPFilter> dsp::MakeMultiFilterType(int32_t Type)
{
    if (Type < 0 || Type >= kMultiFilterTypeCount) Type = 0;
    return kFilterTypes[static_cast<size_t>(Type)]();
}

namespace {
// Each of the two places holds any type, aligned for any.
static_assert(KnownTypes::Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
constexpr size_t kPlaceBytes = (KnownTypes::Bytes + KnownTypes::Align - 1) / KnownTypes::Align * KnownTypes::Align;
} // namespace

void* TDSPMultiFilter::FreePlace() const
{
    const bool firstTaken = FFilter && FFilter.get_deleter().InPlace && FPlace == 0;
    return FPlaces.get() + (firstTaken ? kPlaceBytes : 0);
}

TDSPMultiFilter::TDSPMultiFilter() : FPlaces(new std::byte[2 * kPlaceBytes])
{
    TDSPControl::SetBuffered(false);
    // No other thread knows a filter being made: a voice pool built aside makes thousands,
    // and the process lock for each left the blocks meanwhile a thousand chances to miss it.
    ApplyFilterType(0.0f);
}

TDSPMultiFilter::~TDSPMultiFilter()
{
    DropPending();
    delete FRetired.exchange(nullptr);
}

void TDSPMultiFilter::SetBuffered(bool Value)
{
    TDSPControl::SetBuffered(Value);
    if (FFilter) FFilter->SetBuffered(Buffered);
}

void TDSPMultiFilter::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    if (!FFilter) return;
    FFilter->SetBuffered(Buffered);
    FFilter->SetInfo(*Info);
}

void TDSPMultiFilter::ClearBuffers()
{
    TDSPControl::ClearBuffers();
    if (FFilter) FFilter->ClearBuffers();
}

void TDSPMultiFilter::ResetState()
{
    TDSPControl::ClearBuffers();
    if (!FFilter) return;
    FFilter->TDSPControl::ClearBuffers();
    // Some types' clear keeps their history, others zero their coefficients with it: the state
    // comes from a new filter of the type, made in the free place as a type change makes one.
    TDSPFilter* fresh = KnownTypes::Placers[size_t(FFilterType)](FreePlace());
    ConfigureFilter(*fresh, nullptr, false);
    CarryParameters(*FFilter, *fresh);
    fresh->SetBandwidthOffsetsCutoff(FBandwidthOffsetsCutoff);
    KnownTypes::StateCopiers[size_t(FFilterType)](*FFilter, *fresh);
    TFilterDelete{true}(fresh);
}

void TDSPMultiFilter::CopyVoiceState(const TDSPMultiFilter& From)
{
    if (!FFilter || !From.FFilter || FFilterType != From.FFilterType || Info->SampleRate != From.Info->SampleRate)
        return;
    TDSPFilter& to = *FFilter;
    const TDSPFilter& from = *From.FFilter;
    const bool sameSettings = to.Cutoff() == from.Cutoff() && to.Resonance() == from.Resonance() &&
                              to.Bandwidth() == from.Bandwidth() &&
                              to.BandwidthOffsetsCutoff == from.BandwidthOffsetsCutoff;
    KnownTypes::StateCopiers[size_t(FFilterType)](to, from);
    // The copy brought From's coefficients along: this node's settings make them again.
    if (!sameSettings) to.Recalculate();
    InputValue = From.InputValue;
    OutputValue = From.OutputValue;
}

void TDSPMultiFilter::Recalculate() { ConfigureFilter(*FFilter, nullptr); }

void TDSPMultiFilter::SetBandwidthOffsetsCutoff(bool Flag)
{
    FBandwidthOffsetsCutoff = Flag;
    FFilter->SetBandwidthOffsetsCutoff(Flag);
}

void TDSPMultiFilter::SetFilterType(float Value)
{
    if (Value == FFilterTypeValue || std::isnan(Value)) return;
    std::lock_guard lock(GlobalSection);
    ApplyFilterType(Value);
}

void TDSPMultiFilter::ApplyFilterType(float Value)
{
    DropPending(); // a set-up value supersedes one still waiting
    Ready = false;
    FFilterTypeValue = ClampedTypeValue(Value);
    FFilterType = static_cast<int16_t>(RoundF(FFilterTypeValue));
    FRequestedTypeValue = FFilterTypeValue;
    RebuildFilter();
    Ready = true;
}

void TDSPMultiFilter::ConfigureFilter(TDSPFilter& F, TDSPFilter* BlocksFrom, bool Blocks)
{
    // The owned filter reads the node's own record. Taking only its rate into the record
    // it started with would rewrite the process-wide default record and leave the filter
    // on that record's half rate and block length.
    F.FollowSharedInfo();
    F.SetBuffered(Blocks && Buffered && !BlocksFrom);
    F.SetInfo(*Info);
    if (BlocksFrom) F.TakeBlocks(*BlocksFrom);
    F.ClearBuffers();
    F.Recalculate();
}

void TDSPMultiFilter::RebuildFilter()
{
    const int32_t type = FFilterType >= 0 && FFilterType < kMultiFilterTypeCount ? FFilterType : 0;
    void* place = FreePlace();
    TFilterPtr old = std::move(FFilter);
    FFilter = TFilterPtr(KnownTypes::Placers[size_t(type)](place));
    FPlace = place == FPlaces.get() ? 0 : 1;
    // A buffered successor takes the blocks its predecessor holds for this record, so a type
    // change in the block allocates nothing.
    const int32_t data = std::max(Info->BlockLength, Info->SamplesPerMs);
    const bool handOver = old && Buffered && old->Buffered && old->BlockCapacity() >= data;
    ConfigureFilter(*FFilter, handOver ? old.get() : nullptr);
    if (old)
        TakeOver(*old, *FFilter);
    else
        FFilter->SetBandwidthOffsetsCutoff(FBandwidthOffsetsCutoff);
}

void TDSPMultiFilter::TakeOver(const TDSPFilter& Old, TDSPFilter& Next) const
{
    // Next was cleared and recalculated when it was configured. Clearing it again would also
    // zero the coefficients some types keep with their history, leaving them silent.
    Next.SetBuffered(Buffered);
    CarryParameters(Old, Next);
    Next.SetBandwidthOffsetsCutoff(FBandwidthOffsetsCutoff);
}

std::unique_ptr<TDSPFilter> TDSPMultiFilter::BuildConfigured(int16_t Type)
{
    auto f = dsp::MakeMultiFilterType(Type);
    ConfigureFilter(*f, nullptr);
    return f;
}

void TDSPMultiFilter::QueueFilterType(float Value)
{
    if (Value == FRequestedTypeValue || std::isnan(Value)) return;
    auto p = std::make_unique<TPending>();
    p->TypeValue = ClampedTypeValue(Value);
    p->Type = static_cast<int16_t>(RoundF(p->TypeValue));
    p->Filter = BuildConfigured(p->Type);
    FRequestedTypeValue = p->TypeValue;
    delete FPending.exchange(p.release(), std::memory_order_acq_rel); // one not yet adopted
    // Once the new one is published, whatever the audio thread retired is safe to free.
    delete FRetired.exchange(nullptr, std::memory_order_acq_rel);
}

void TDSPMultiFilter::DropPending() { delete FPending.exchange(nullptr, std::memory_order_acq_rel); }

void TDSPMultiFilter::AdoptPending()
{
    // The retired slot has one place: wait for the requesting side to empty it.
    if (FRetired.load(std::memory_order_acquire) != nullptr) return;
    TPending* p = FPending.exchange(nullptr, std::memory_order_acq_rel);
    if (!p) return;
    TakeOver(*FFilter, *p->Filter);
    FFilterTypeValue = p->TypeValue;
    FFilterType = p->Type;
    // One on the heap goes back to the requesting side to be freed; one in place ends here.
    const bool inPlace = FFilter.get_deleter().InPlace;
    TDSPFilter* old = FFilter.release();
    FFilter = TFilterPtr(p->Filter.release(), TFilterDelete{false});
    if (inPlace)
        TFilterDelete{true}(old);
    else
        p->Filter.reset(old);
    FRetired.store(p, std::memory_order_release);
}

void TDSPMultiFilter::ApplyPendingType()
{
    if (FPending.load(std::memory_order_relaxed) != nullptr) AdoptPending();
    if (FQueued.Pending()) FQueued.Take(*FFilter);
    FFilter->ApplyQueuedParameters();
}

void TDSPMultiFilter::Process()
{
    TDSPFilter& f = *FFilter;
    f.InputValue = InputValue;
    f.Process();
    OutputValue = f.OutputValue;
}

void TDSPMultiFilter::ProcessBlock()
{
    ApplyPendingType();
    if (!Ready) return;
    FFilter->RunThrough(InputBlock, OutputBlock, RenderBlockLength());
}

void TDSPMultiFilter::ProcessInputBuffer()
{
    ApplyPendingType();
    FFilter->RunThrough(Inputs[0], OutputBlock, RenderBlockLength());
    InputValue = FFilter->InputValue;
    OutputValue = FFilter->OutputValue;
}

void TDSPMultiFilter::ProcessInPlace(float* Buffer)
{
    ApplyPendingType();
    FFilter->ProcessInPlace(Buffer);
}
