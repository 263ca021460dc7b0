#include "dsp/multi_filter.h"

#include <array>
#include <cmath>
#include <mutex>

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

template <class T> std::unique_ptr<TDSPFilter> Make() { return std::make_unique<T>(); }

// Index = the stored type number.
constexpr std::array<TFilterMaker, kMultiFilterTypeCount> kFilterTypes{
    Make<TButterworthFilter1LP>,
    Make<TButterworthFilter1HP>,
    Make<TButterworthFilter2LP>,
    Make<TButterworthFilter2HP>,
    Make<TButterworthFilter2BP>,
    Make<TButterworthFilter2BR>,
    Make<TDSPOnePoleFilterLP>,
    Make<T24DBResonantLPFilter1>,
    Make<T24DBResonantFilter3>,
    Make<T24DBResonantFilter2LP>,
    Make<T24DBResonantFilter2HP>,
    Make<T24DBResonantFilter2BP>,
    Make<TXResonantFilter1>,
    Make<TStateVariableFilter1LP>,
    Make<TStateVariableFilter1HP>,
    Make<TStateVariableFilter1BP>,
    Make<TStateVariableFilter1NOTCH>,
    Make<TStateVariableFilter1PEAKING>,
    Make<TIIRNotchFilter1>,
    Make<TResonatorFilter2>,
    Make<TRBJFilterLP>,
    Make<TRBJFilterHP>,
    Make<TRBJFilterBPFS>,
    Make<TRBJFilterBPFP>,
    Make<TRBJFilterNotch>,
    Make<TRBJFilterAPF>,
    Make<TRBJFilterPeakIngEQ>,
    Make<TRBJFilterLowShelf>,
    Make<TRBJFilterHighShelf>,
    Make<TCFilterXBP>,
    Make<TCFilterXPhaser>,
    Make<TBiquadFilter14PoleEQ1>,
    Make<TBiquadFilter14PoleEQ2>,
    Make<TBiquadFilter14PoleLP>,
    Make<TBiquadFilter1Vocal1>,
    Make<TBiquadFilter1Vocal2>,
    Make<TPinkNoiseFilter>,
    Make<TPinkNoiseFilter>,
    Make<TDummyFilter>,
    Make<TSimpleLP>,
    Make<TSimpleHP>,
    Make<TPoleDCBlockFilter>,
    Make<TPoleAllpassFilter>,
    Make<TSimple1F2Pole>,
    Make<TMoogFilter>,
    Make<T303Filter>,
    Make<TSimpleLP2Pole>,
    Make<TLowLP1>,
    Make<TLowLP2>,
    Make<TLowLP3>,
    Make<TLowLP4>,
};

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

TDSPMultiFilter::TDSPMultiFilter()
{
    TDSPControl::SetBuffered(false);
    SetFilterType(0.0f);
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

void TDSPMultiFilter::Recalculate() { ConfigureFilter(*FFilter); }

void TDSPMultiFilter::SetBandwidthOffsetsCutoff(bool Flag)
{
    FBandwidthOffsetsCutoff = Flag;
    FFilter->SetBandwidthOffsetsCutoff(Flag);
}

void TDSPMultiFilter::SetFilterType(float Value)
{
    if (Value == FFilterTypeValue || std::isnan(Value)) return;
    std::lock_guard lock(GlobalSection);
    DropPending(); // a set-up value supersedes one still waiting
    Ready = false;
    FFilterTypeValue = ClampedTypeValue(Value);
    FFilterType = static_cast<int16_t>(RoundF(FFilterTypeValue));
    FRequestedTypeValue = FFilterTypeValue;
    RebuildFilter();
    Ready = true;
}

void TDSPMultiFilter::ConfigureFilter(TDSPFilter& F)
{
    // The owned filter reads the node's own record. Taking only its rate into the record
    // it started with would rewrite the process-wide default record and leave the filter
    // on that record's half rate and block length.
    F.FollowSharedInfo();
    F.SetBuffered(Buffered);
    F.SetInfo(*Info);
    F.ClearBuffers();
    F.Recalculate();
}

void TDSPMultiFilter::RebuildFilter()
{
    std::unique_ptr<TDSPFilter> old = std::move(FFilter);
    FFilter = dsp::MakeMultiFilterType(FFilterType);
    ConfigureFilter(*FFilter);
    if (old) {
        FFilter->SetBuffered(Buffered);
        CarryParameters(*old, *FFilter);
    }
    FFilter->SetBandwidthOffsetsCutoff(FBandwidthOffsetsCutoff);
}

std::unique_ptr<TDSPFilter> TDSPMultiFilter::BuildConfigured(int16_t Type)
{
    auto f = dsp::MakeMultiFilterType(Type);
    ConfigureFilter(*f);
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
    TDSPFilter& next = *p->Filter;
    CarryParameters(*FFilter, next);
    next.SetBandwidthOffsetsCutoff(FBandwidthOffsetsCutoff);
    next.ClearBuffers();
    FFilterTypeValue = p->TypeValue;
    FFilterType = p->Type;
    FFilter.swap(p->Filter);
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
