/*
 * Plays one inner oscillator and swaps it for another when the waveform, wave source or rate
 * record changes. Rebuild constructs the successor in the idle one of two slots, gives it the
 * record, the node's blocks and the old oscillator's settings, and only then makes it current. The
 * blocks stay with the node and are lent by pointer, so a swap moves no sample memory. FTick and
 * FPhaseOnly are chosen for the class in the active slot and have to change together with
 * Oscillator.
 */
#include "dsp/dsp_oscillator_node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dsp/param_name_tables.h"
#include "dsp/wave_tables.h"

namespace {

constexpr int32_t kMinSampleFrames = 32;
constexpr int32_t kFirstDetune = 110;
constexpr int32_t kLastDetune = 119;
constexpr int32_t kFirstDetuneLite = 115;
constexpr int32_t kLastDetuneLite = 117;

std::atomic<dsp::SampleWaveLookup> gSampleWaveLookup{nullptr};

// A sample that fails here is replaced by the default table wave in BuildInto. Exactly 32 frames
// is still too short.
bool Playable(const dsp::SampleWave& S)
{
    return S.Pcm && S.Channels == 1 && S.BitsPerSample == 16 && S.Length > kMinSampleFrames;
}

// One sample of a known class: qualified calls, no virtual dispatch inside.
template <class T> TDSPOscillator::TickRoutine TickOf(T&)
{
    // The parameter of TickOf only selects T. The cast holds as long as the routine is called with
    // an oscillator of that class, which is why Rebuild picks a new one at each swap.
    return [](TDSPBaseOscillator& Osc) {
        T& o = static_cast<T&>(Osc);
        o.T::Process();
        o.T::Advance();
    };
}

// A wave whose sample reads the phase and nothing else: a const Value over the computed-wave
// steps, which keep the base's phase step.
template <class T> constexpr bool PhaseOnly()
{
    // A Value that is not const may change the oscillator's state, so such a wave does not count
    // as phase-only and SkipSample runs it in full.
    if constexpr (std::is_base_of_v<dsp::TComputedOsc<T>, T>)
        return requires(const T& o) { o.Value(); };
    else
        return false;
}

template <class T> TDSPBaseOscillator& Make(dsp::InnerOscillator& Slot) { return Slot.emplace<T>(); }

TDSPBaseOscillator& MakeTable(dsp::InnerOscillator& Slot, int32_t Wave)
{
    auto& osc = Slot.emplace<TDSPTableOscillator>();
    osc.SelectWave(Wave);
    return osc;
}

template <class T> TDSPBaseOscillator& MakeDetune(dsp::InnerOscillator& Slot, int32_t Wave)
{
    auto& osc = Slot.emplace<T>();
    osc.SelectWave(Wave);
    return osc;
}

TDSPBaseOscillator& MakeGenerated(dsp::InnerOscillator& Slot, int32_t Index)
{
    switch (Index) {
    case 0:
        return Make<TSawOsc1>(Slot);
    case 3:
        return Make<TTriangleOsc1>(Slot);
    case 5:
        return Make<TSquareOsc1>(Slot);
    case 6:
        return Make<TSineOsc1>(Slot);
    case 28:
        return Make<TNoiseOsc1>(Slot);
    case 29:
        return Make<TGaussianNoiseOsc1>(Slot);
    case 30:
        return Make<TCosineOsc1>(Slot);
    case 31:
        return Make<TNoiseOsc2>(Slot);
    case 38:
        return Make<TBlitSawOsc1>(Slot);
    case 43:
        return Make<TNoiseOsc4>(Slot);
    case 44:
        return Make<TNoiseOsc5>(Slot);
    case 46:
        return Make<TSineOsc3>(Slot);
    case 47:
        return Make<TCosineOsc2>(Slot);
    default:
        break;
    }
    // The lite range 115 to 117 lies inside 110 to 119, so it is tested first: 116 becomes the
    // lite class, 114 and 118 the full one.
    if (Index >= kFirstDetuneLite && Index <= kLastDetuneLite) return MakeDetune<TDSPDetuneOscLite>(Slot, Index);
    if (Index >= kFirstDetune && Index <= kLastDetune) return MakeDetune<TDSPDetuneOsc>(Slot, Index);
    // The remaining indices are table waves; one past the table types plays the default type.
    return MakeTable(Slot, Index < kWaveTypeCount ? Index : kDefaultWaveType);
}

// Source is the node's WaveSource, counted from 1, while the lookup that filled S was asked for
// Source - 1.
TDSPBaseOscillator& MakeSampleWave(dsp::InnerOscillator& Slot, int32_t Source, int32_t Index, const dsp::SampleWave& S)
{
    auto& osc = Slot.emplace<TDSPSamplerWaveOsc>();
    float tuning = 0.0f;
    bool loopAllowed = false;
    SampleWaveDefaults(Source, Index, tuning, loopAllowed);
    osc.RestartClass = static_cast<uint8_t>(SampleWaveRestartClass(Source, Index));
    osc.SampleData = S.Pcm;
    osc.SampleRate = S.SampleRate;
    // A root key of 60 with no correction or tuning gives an offset of -60.
    osc.PitchOffset = static_cast<float>(S.PitchCorrection) + tuning - static_cast<float>(S.RootKey);
    // The sample loops only if both its defaults and its own loop flag say so.
    osc.SetLoop(S.Length, S.LoopEnd, S.LoopStart, loopAllowed && S.Loop != 0);
    return osc;
}

} // namespace

void dsp::PrepareSharedTables()
{
    // Each class fetches its table as it is made.
    for (int32_t i = 0; i <= kLastWaveformIndex; ++i) {
        InnerOscillator slot;
        MakeGenerated(slot, i);
    }
    PrepareCurveTables();
}

// The release store pairs with the acquire load in BuildInto: whatever the installer wrote before
// this call is visible to a thread that sees the pointer.
void dsp::SetSampleWaveLookup(SampleWaveLookup Lookup) { gSampleWaveLookup.store(Lookup, std::memory_order_release); }

TDSPOscillator::TDSPOscillator()
{
    FollowSharedInfo();
    // A fresh variant holds its first alternative, the plain base oscillator. Rebuild needs it as
    // the old oscillator to read amplitude, note and start phase from.
    Oscillator = &std::get<TDSPBaseOscillator>(FSlots[0]);
    Rebuild();
}

TDSPOscillator::~TDSPOscillator()
{
    // The slots go with the node; the lent blocks go after the oscillators that used them.
    Oscillator = nullptr;
}

void TDSPOscillator::SetBuffered(bool Flag)
{
    // Only flags change here; the node's blocks are made or dropped in BuffersChanged, which
    // SetInfo calls.
    TDSPControl::SetBuffered(Flag);
    Oscillator->SetBuffered(Buffered);
}

void TDSPOscillator::SetInfo(TDSPRateInfo& Record)
{
    // The current oscillator is replaced at once; the replacement takes the record.
    TDSPControl::SetInfo(Record);
    Rebuild();
}

void TDSPOscillator::BuffersChanged()
{
    ReleaseBuffers();
    if (Buffered) {
        // Sized for the longer of a block and a millisecond render: a block of 32 samples at 48
        // per millisecond gets 48 plus the spare ones.
        FLentLength = std::max(Info->BlockLength, Info->SamplesPerMs) + kBlockSpareSamples;
        // make_unique zeroes the samples. The base ClearBuffers passes over these blocks, as the
        // node's capacity stays unlimited.
        FOutput = std::make_unique<float[]>(static_cast<size_t>(FLentLength));
        OutputBlock = FOutput.get();
        for (auto& b : FLent)
            b = std::make_unique<float[]>(static_cast<size_t>(FLentLength));
    }
    if (Oscillator) LendBlocks(*Oscillator);
}

void TDSPOscillator::ReleaseBuffers()
{
    TDSPControl::ReleaseBuffers();
    FOutput.reset();
    for (auto& b : FLent)
        b.reset();
    FLentLength = 0;
    // With the blocks gone, LendBlocks stops after ResetBuffers, so the oscillator is not lent
    // freed memory.
    if (Oscillator) LendBlocks(*Oscillator);
}

void TDSPOscillator::LendBlocks(TDSPBaseOscillator& Osc)
{
    Osc.ResetBuffers();
    // The nine blocks are allocated and freed together, so the first one speaks for all.
    if (!FLent[0]) return;
    float** const targets[kLentCount] = {&Osc.AmplitudeBlock, &Osc.SpareBlock,      &Osc.IncrementBlock,
                                         &Osc.PhaseModBlock,  &Osc.PulseWidthBlock, &Osc.SyncGateBlock,
                                         &Osc.SyncPhaseBlock, &Osc.OutputBlock,     &Osc.InputBlock};
    for (int k = 0; k < kLentCount; ++k)
        *targets[k] = FLent[k].get();
}

void TDSPOscillator::FillLent(float* Block, float Value)
{
    if (Block) std::fill(Block, Block + FLentLength, Value);
}

// Needs the blocks of a buffered node, as it copies from the oscillator's lent output to the
// node's own.
void TDSPOscillator::ProcessBlock()
{
    Oscillator->ProcessBlock();
    std::memcpy(OutputBlock, Oscillator->OutputBlock, static_cast<size_t>(Info->BlockBytes));
}

void TDSPOscillator::Process()
{
    FTick(*Oscillator);
    OutputValue = Oscillator->OutputValue;
}

void TDSPOscillator::ProcessInPlace(float* Buffer) { Oscillator->ProcessInPlace(Buffer); }

// With 48 samples per millisecond, parts of 20 and 28 make up one full render: the oscillator's
// state runs on from the first into the second. The limit has to be lifted before the next full
// render, hence the inner scope.
void TDSPOscillator::ProcessPart(float* Buffer, int32_t Count)
{
    // The held wave renders a millisecond into a foreign block; its own lent output block can
    // be cut to the part.
    float* own = Oscillator->OutputBlock;
    if (!own || Count <= 0) return;
    {
        const dsp::BlockPart part(*Oscillator, 0, Count);
        Oscillator->ProcessInPlace(own);
    }
    std::copy_n(own, Count, Buffer);
}

void TDSPOscillator::SetPitchBlock(float Note)
{
    // The pitch is set first because the fill spreads the Increment that results from it.
    Oscillator->SetPitch(Note);
    FillLent(Oscillator->IncrementBlock, Oscillator->Increment);
}

void TDSPOscillator::SetAmplitudeBlock(float Amp)
{
    Oscillator->SetAmplitude(Amp);
    FillLent(Oscillator->AmplitudeBlock, Oscillator->Amplitude);
}

void TDSPOscillator::SyncPhase(const TDSPOscillator* Other)
{
    if (Other && Other != this && Other->Oscillator) Oscillator->Phase = Other->Oscillator->Phase;
}

void TDSPOscillator::ProcessPhaseModulated()
{
    const float kept = Oscillator->Phase;
    Oscillator->Phase += PhaseOffset;
    Oscillator->Process();
    // The offset applies to this one sample. With a phase of 0.3 and an offset of 0.1 the wave is
    // read at 0.4, and Advance steps on from 0.3, so offsets do not add up.
    Oscillator->Phase = kept;
    Oscillator->Advance();
    OutputValue = Oscillator->OutputValue;
}

// Out-of-range values are clamped, so 200 selects 127; in the default rounding mode 2.5 selects 2
// and 3.5 selects 4. The oscillator is rebuilt even if the index stays the same.
void TDSPOscillator::SetWaveform(float Value)
{
    WaveformValue = Value;
    // Halves to even, as stored programs number their waveforms.
    const float r = std::nearbyint(std::clamp(Value, 0.0f, static_cast<float>(dsp::kLastWaveformIndex)));
    // NaN passes through clamp and nearbyint, and converting it to an integer is undefined, so it
    // becomes 0.
    WaveformIndex = static_cast<int16_t>(std::isnan(r) ? 0.0f : r);
    Rebuild();
}

void TDSPOscillator::SetWaveSource(int32_t Source)
{
    // An unchanged source leaves the playing oscillator alone.
    if (Source == WaveSource) return;
    WaveSource = static_cast<int16_t>(Source);
    Rebuild();
}

TDSPBaseOscillator& TDSPOscillator::BuildInto(dsp::InnerOscillator& Slot)
{
    if (WaveSource > 0) {
        dsp::SampleWave s;
        // Loaded once, so the null test and the call use the same pointer.
        const dsp::SampleWaveLookup lookup = gSampleWaveLookup.load(std::memory_order_acquire);
        if (lookup && lookup(WaveSource - 1, WaveformIndex, s) && Playable(s))
            return MakeSampleWave(Slot, WaveSource, WaveformIndex, s);
        return MakeTable(Slot, kDefaultWaveType);
    }
    return MakeGenerated(Slot, WaveformIndex);
}

void TDSPOscillator::Rebuild()
{
    // The old oscillator stays intact in its slot until its settings have been read.
    TDSPBaseOscillator* old = Oscillator;
    Ready = 0;
    Pending = nullptr;
    const int next = 1 - FActive;
    TDSPBaseOscillator& osc = BuildInto(FSlots[next]);
    Pending = &osc;

    // Without this the base SetInfo would copy only the rate values and leave the oscillator on
    // the default record, with that record's block lengths.
    if (FollowShared) osc.FollowSharedInfo();
    osc.Input0IsControl = Input0IsControl;
    osc.Input1IsControl = Input1IsControl;
    osc.OutputHasSingleReader = OutputHasSingleReader;
    // The record first while unbuffered: the oscillator then allocates no blocks of its
    // own, and takes the node's.
    osc.SetInfo(*Info);
    osc.SetBuffered(Buffered);
    LendBlocks(osc);
    // The band-limited saw keeps three times the amplitude it is given.
    const bool blit = std::holds_alternative<TBlitSawOsc1>(FSlots[FActive]);
    // Dividing first keeps the level across swaps: a saw holding 1.5 was given 0.5, and 0.5 is
    // what the successor gets.
    osc.SetAmplitude(blit ? old->Amplitude / TDSPBlitOscillator::kAmplitudeScale : old->Amplitude);
    osc.SetPitch(old->EffectiveNote);
    // The lent blocks still hold the old oscillator's values, so they are refilled once the new
    // amplitude and increment are known.
    if (Buffered) {
        FillLent(osc.AmplitudeBlock, osc.Amplitude);
        FillLent(osc.IncrementBlock, osc.Increment);
    }
    osc.SetStartPhase(old->StartPhase);

    FTick = std::visit([](auto& Held) { return TickOf(Held); }, FSlots[next]);
    FPhaseOnly = std::visit([](auto& Held) { return PhaseOnly<std::decay_t<decltype(Held)>>(); }, FSlots[next]);
    Oscillator = &osc;
    // Destroys the old oscillator, so it has to follow the last read through old and the switch of
    // Oscillator. FActive still names the old slot here.
    FSlots[FActive].emplace<TDSPBaseOscillator>();
    FActive = next;
    Pending = nullptr;
    Ready = 1;
}
