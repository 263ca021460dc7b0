/*
 * Runs seven effects over the audio block. ProcessFXRack takes the stereo mix through pre shift
 * and gain, the effects, and post shift and gain, then interleaves it into the output and measures
 * whether it still sounds. IdleBlocks carries that result on, so that a silent rack can skip its
 * work. Chain lists the engines in processing order and follows the order parameters, while
 * FEngines owns them. SetInfo and BuffersChanged handle rate and buffer changes and must leave
 * each shift line's position below its length, as RunShift indexes without a check.
 */
#include "synthengine/fx_rack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/float4.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"

using namespace synth;

namespace {

// The padded block plus 64 bytes, as every rack block is allocated.
void AllocateBlock(dsp::OwnedBlock& Block, const TDSPRateInfo& Info)
{
    float* d = Block.Allocate(dsp::OwnBlockSamples(Info) + 16);
    std::memset(d, 0, size_t(Block.Samples()) * sizeof(float));
}

} // namespace

TRizududivGFXSynth::TRizududivGFXSynth()
{
    Kind = cards::kKindInstrument;
    EditorWidth = 774;
    EditorHeight = 400;
    // -1 marks a role that has no parameter; the order code tests for it before reading or writing
    // one.
    RoleParam.fill(-1);
    FEngines[kReverb] = std::make_unique<TDSPReverbX>();
    FEngines[kDistortion] = std::make_unique<TVORNDistortion>();
    FEngines[kChorus] = std::make_unique<TVORNChorus>();
    FEngines[kXFilter] = std::make_unique<TVORNXFilter>();
    FEngines[kDelay] = std::make_unique<TVORNDelay>();
    FEngines[kPhaser] = std::make_unique<TVORNPhaser>();
    FEngines[kEQ] = std::make_unique<TVORNEq>();
    // Plain typed pointers to engines that FEngines owns. Each cast has to name the type created
    // at the same index above, since static_cast checks nothing.
    Reverb = static_cast<TDSPReverbX*>(FEngines[kReverb].get());
    Distortion = static_cast<TVORNDistortion*>(FEngines[kDistortion].get());
    Chorus = static_cast<TVORNChorus*>(FEngines[kChorus].get());
    XFilter = static_cast<TVORNXFilter*>(FEngines[kXFilter].get());
    Delay = static_cast<TVORNDelay*>(FEngines[kDelay].get());
    Phaser = static_cast<TVORNPhaser*>(FEngines[kPhaser].get());
    EQ = static_cast<TVORNEq*>(FEngines[kEQ].get());
    for (int32_t i = 0; i < kEngineCount; ++i)
        Chain[size_t(i)] = FEngines[size_t(i)].get();
    // The reverb gets the address of the rack's own idle counter, so both refer to one number.
    Reverb->OverloadCounter = &IdleBlocks;
    OutFilterL.SetFilterType(0);
    OutFilterR.SetFilterType(0);
    SetInfo(*Info);
}

TRizududivGFXSynth::~TRizududivGFXSynth() = default;

// ---- buffers and rate ----

void TRizududivGFXSynth::SetInfo(TDSPRateInfo& Record)
{
    TDSPPLuginX::SetInfo(Record);
    OutFilterL.SetInfo(*Info);
    OutFilterR.SetInfo(*Info);
    ApplyRateInfo();
    LimEnvFast = LimEnvSlow = 0;
    // Lengths computed at a higher rate must fit the lines allocated for this one.
    if (FXRolesPlaced) UpdateShiftLengths();
}

void TRizududivGFXSynth::BuffersChanged()
{
    TDSPPLuginX::BuffersChanged();
    ReleaseBuffers();
    for (int32_t i = 0; i < kSendCount; ++i) {
        AllocateBlock(SendL[size_t(i)], *Info);
        AllocateBlock(SendR[size_t(i)], *Info);
    }
    ShiftCapacity = Info->SamplesPerMs * 255;
    for (ShiftLine* l : {&PreShiftL, &PostShiftL, &PreShiftR, &PostShiftR}) {
        l->Line.Allocate(ShiftCapacity + 25);
        // After a rate drop the old values may exceed the new line. At 96 samples per ms the
        // capacity is 24480, at 48 it is 12240: a length of 20000 becomes 12239, a position of
        // 15000 becomes 12239 too, and the last check then sends it to 0.
        l->Position = std::min(l->Position, ShiftCapacity - 1);
        l->Length = std::clamp(l->Length, 1, ShiftCapacity - 1);
        if (l->Position >= l->Length) l->Position = 0;
    }
    for (dsp::OwnedBlock* b :
         {&MixL, &MixR, &AuxL, &AuxR, &ParallelSumL, &ParallelSumR, &ParallelWorkL, &ParallelWorkR})
        AllocateBlock(*b, *Info);
}

void TRizududivGFXSynth::ReleaseBuffers()
{
    for (dsp::OwnedBlock* b :
         {&MixL, &MixR, &AuxL, &AuxR, &ParallelSumL, &ParallelSumR, &ParallelWorkL, &ParallelWorkR})
        b->Free();
    for (ShiftLine* l : {&PreShiftL, &PostShiftL, &PreShiftR, &PostShiftR})
        l->Line.Free();
    for (int32_t i = 0; i < kSendCount; ++i) {
        SendL[size_t(i)].Free();
        SendR[size_t(i)].Free();
    }
    TDSPPLuginX::ReleaseBuffers();
}

void TRizududivGFXSynth::ApplyRateInfo()
{
    for (TDSPOscillator& l : FXLFO)
        l.SetInfo(LFORateInfo);
    for (auto& e : FEngines)
        e->SetInfo(*Info);
    PushTempoToEffects();
}

void TRizududivGFXSynth::PushTempoToEffects()
{
    // Without a positive tempo the engines keep the one they had.
    if (SongTempo <= 0) return;
    for (TDSPStereoEffect* e : Chain)
        e->SetTempo(float(SongTempo));
}

void TRizududivGFXSynth::TempoChanged()
{
    TDSPPLuginX::TempoChanged();
    PushTempoToEffects();
}

void TRizududivGFXSynth::NotifyEffectsEnabledChanged()
{
    for (TDSPStereoEffect* e : Chain)
        e->Clear();
}

void TRizududivGFXSynth::ResetAllLFOs()
{
    TDSPPLuginX::ResetAllLFOs();
    for (TDSPStereoEffect* e : Chain)
        e->Restart();
    for (TDSPOscillator& l : FXLFO)
        l.ResetPhase();
}

// Runs on the audio thread inside Resume: the engines keep their objects and buffers and
// lose their state, so nothing is allocated or freed there.
void TRizududivGFXSynth::RecreateEffects(bool Reapply)
{
    for (TDSPStereoEffect* e : Chain) {
        e->Clear();
        e->Restart();
    }
    for (TDSPOscillator& l : FXLFO)
        l.ResetPhase();
    PushTempoToEffects();
    if (Reapply) {
        // BeginUpdate(true) calls RecreateEffects again, but with false, which ends the recursion.
        // The catch keeps begin and end paired if applying a parameter throws.
        BeginUpdate(true);
        try {
            ApplyParametersExceptMuteSolo();
        } catch (...) {
            EndUpdate(true);
            throw;
        }
        EndUpdate(true);
    }
    NotifyEffectsEnabledChanged();
}

void TRizududivGFXSynth::BeginUpdate(bool FullUpdate)
{
    TDSPPLuginX::BeginUpdate(FullUpdate);
    if (FullUpdate) RecreateEffects(false);
}

// ---- chain ----

void TRizududivGFXSynth::RunFXChain()
{
    if (ProcessType != 0)
        RunFXParallel();
    else
        RunFXSerial();
}

void TRizududivGFXSynth::RunFXSerial()
{
    // Works in place, so each enabled engine gets the result of the one before it and the chain
    // order shapes the sound.
    for (TDSPStereoEffect* e : Chain)
        if (e->Enabled) e->ProcessStereo(MixL.Data(), MixR.Data());
}

void TRizududivGFXSynth::RunFXParallel()
{
    const int32_t n = Frames();
    float* sumL = ParallelSumL.Data();
    float* sumR = ParallelSumR.Data();
    float* workL = ParallelWorkL.Data();
    float* workR = ParallelWorkR.Data();
    std::fill_n(sumL, n, 0.0f);
    std::fill_n(sumR, n, 0.0f);
    // With no engine enabled the sum is silence; the flag then leaves the mix as it is instead of
    // overwriting it with zeros.
    bool ran = false;
    for (TDSPStereoEffect* e : Chain) {
        if (!e->Enabled) continue;
        std::copy_n(MixL.Data(), n, workL);
        std::copy_n(MixR.Data(), n, workR);
        e->ProcessStereo(workL, workR);
        for (int32_t i = 0; i < n; ++i) {
            // Outputs are added without scaling: two engines that pass 0.25 through unchanged give
            // 0.5.
            sumL[i] += workL[i];
            sumR[i] += workR[i];
        }
        ran = true;
    }
    if (!ran) return;
    std::copy_n(sumL, n, MixL.Data());
    std::copy_n(sumR, n, MixR.Data());
}

void TRizududivGFXSynth::ProcessFXSends()
{
    const int32_t n = Frames();
    // Indexed by the send constants, so its order must follow them; ClearFXSends holds the same
    // table.
    TDSPStereoEffect* const sends[kSendCount] = {Reverb, Chorus, Delay, Distortion, Phaser, XFilter};
    for (int32_t s : {kSendReverb, kSendChorus, kSendDistortion, kSendPhaser, kSendDelay, kSendXFilter}) {
        TDSPStereoEffect* e = sends[s];
        if (!e->Enabled) continue;
        float* l = SendL[size_t(s)].Data();
        float* r = SendR[size_t(s)].Data();
        e->ProcessStereo(l, r);
        for (int32_t i = 0; i < n; ++i) {
            MixL.Data()[i] += l[i];
            MixR.Data()[i] += r[i];
        }
    }
    if (EQ->Enabled) EQ->ProcessStereo(MixL.Data(), MixR.Data());
}

void TRizududivGFXSynth::ClearFXSends()
{
    TDSPStereoEffect* const sends[kSendCount] = {Reverb, Chorus, Delay, Distortion, Phaser, XFilter};
    for (int32_t s = 0; s < kSendCount; ++s)
        if (sends[s]->Enabled) {
            // ProcessFXSends leaves effect output in the send blocks, so they have to be emptied
            // before new signal is gathered in them.
            std::fill_n(SendL[size_t(s)].Data(), Frames(), 0.0f);
            std::fill_n(SendR[size_t(s)].Data(), Frames(), 0.0f);
        }
}

TDSPStereoEffect* TRizududivGFXSynth::EngineOfOrderRole(int32_t Role) const
{
    switch (Role) {
    case 3:
        return Reverb;
    case 4:
        return Distortion;
    case 5:
        return Phaser;
    case 6:
        return Delay;
    case 7:
        return Chorus;
    case 8:
        return XFilter;
    case 9:
        return EQ;
    default:
        return nullptr;
    }
}

int32_t TRizududivGFXSynth::OrderRoleOf(const TDSPStereoEffect* Engine) const
{
    for (int32_t r = kFirstOrderRole; r <= kLastOrderRole; ++r)
        if (EngineOfOrderRole(r) == Engine) return r;
    return -1;
}

bool TRizududivGFXSynth::ChainFromOrderParameters()
{
    // Built aside and copied to Chain only when each order is in range and unused, so a bad set
    // leaves the old chain. Null marks a free slot: with orders 0, 1, 1 the third finds its slot
    // taken and the method returns false.
    std::array<TDSPStereoEffect*, kEngineCount> chain{};
    for (int32_t r = kFirstOrderRole; r <= kLastOrderRole; ++r) {
        if (RoleParam[size_t(r)] < 0) return false;
        const int32_t at = GetParameterInt(RoleParam[size_t(r)]);
        if (at < 0 || at >= kEngineCount || chain[size_t(at)]) return false;
        chain[size_t(at)] = EngineOfOrderRole(r);
    }
    Chain = chain;
    return true;
}

void TRizududivGFXSynth::MoveEffectInChain(TDSPStereoEffect* Engine, int32_t Position)
{
    if (Position < 0 || Position >= kEngineCount || ChainGuard || !Engine) return;
    // Stored orders that already form a permutation (a loaded program, a song opened again)
    // give the chain as they stand: swapping one at a time would overwrite orders not yet applied.
    if (ChainFromOrderParameters()) return;
    ChainGuard = true;
    try {
        const auto it = std::find(Chain.begin(), Chain.end(), Engine);
        if (it != Chain.end()) {
            // Say the engine at 0 has just been given order 2. The engine already at 2 still holds
            // that order, so the permutation test above failed; it gets 0 and the two swap slots.
            const int32_t i = int32_t(it - Chain.begin());
            if (Position != i) {
                TDSPStereoEffect* other = Chain[size_t(Position)];
                const int32_t role = OrderRoleOf(other);
                // Its change handler finds the guard set: the order parameters stay a permutation.
                if (role >= 0 && RoleParam[size_t(role)] >= 0) SetParameter(RoleParam[size_t(role)], float(i));
                Chain[size_t(i)] = other;
                Chain[size_t(Position)] = Engine;
            }
        }
    } catch (...) {
        // Left set, the guard would turn later moves into no-ops.
        ChainGuard = false;
        throw;
    }
    ChainGuard = false;
}

// ---- shifts ----

void TRizududivGFXSynth::SetShift(int32_t Value, ShiftLine& Left, ShiftLine& Right)
{
    // Value counts tenths of a millisecond, and its sign picks the delayed side: 25 at 48 samples
    // per ms gives the right line a length of 120 samples, -25 the left.
    const float shift = float(Value) * 0.1f;
    Left.Length = Right.Length = 1;
    // Values from -1 to 1 count as no shift; 2, or 0.2 ms, is the first that takes effect. Length
    // 1 is the off mark, which ProcessFXRack tests for with >= 2.
    if (std::fabs(shift) < 0.15f) {
        Left.Position = Right.Position = 0;
        return;
    }
    ShiftLine& delayed = shift >= 0 ? Right : Left;
    ShiftLine& other = shift >= 0 ? Left : Right;
    other.Position = 0;
    const int32_t length = RoundF(std::fabs(shift) * float(Info->SamplesPerMs));
    delayed.Length = std::clamp(length, 1, ShiftCapacity - 1);
    if (delayed.Position >= delayed.Length) delayed.Position = 0;
}

void TRizududivGFXSynth::UpdateShiftLengths()
{
    SetShift(RoleInt(kRolePreShift), PreShiftL, PreShiftR);
    SetShift(RoleInt(kRolePostShift), PostShiftL, PostShiftR);
}

void TRizududivGFXSynth::RunShift(ShiftLine& Left, ShiftLine& Right, bool WithGain, float Gain)
{
    const float g = WithGain ? Gain : 1.0f;
    for (auto [line, mix] : {std::pair{&Left, MixL.Data()}, std::pair{&Right, MixR.Data()}}) {
        float* d = line->Line.Data();
        int32_t pos = line->Position;
        const int32_t length = line->Length;
        for (int32_t i = 0; i < Frames(); ++i) {
            // Reading before writing makes the delay equal to the length: with length 3 the fourth
            // sample gets back the first. The gain is applied on the way in, so a change of gain
            // is heard only after the delay.
            const float out = d[pos];
            d[pos] = mix[i] * g;
            mix[i] = out;
            if (++pos >= length) pos = 0;
        }
        line->Position = pos;
    }
}

// ---- the block ----

TLV_HOT void TRizududivGFXSynth::ProcessFXRack()
{
    const int32_t n = Frames();
    if (FXOn) {
        // OutputSounding still describes the previous block here, so a tail that sounds keeps the
        // effects running.
        if (OutputSounding) IdleBlocks = 0;
        Timeout = kMinTailBlocks;
        if (Delay->Enabled) Timeout = std::max(Delay->LongestDelayMs + kTailMarginBlocks, kMinTailBlocks);
        // As unsigned, a negative counter becomes a huge number and also skips the effects. A
        // skipped block still goes out, with its mix unprocessed.
        if (uint32_t(IdleBlocks) < uint32_t(Timeout)) {
            UpdateFXModulation();
            RunPosition = 0;
            // RunShift applies the gain itself, so scaling belongs in only one of the two
            // branches; doing both would apply it twice.
            if (PreShiftL.Length >= 2 || PreShiftR.Length >= 2)
                RunShift(PreShiftL, PreShiftR, PreGainActive, PreGain);
            else if (PreGainActive)
                ScaleMonoPair(MixL.Data(), MixR.Data(), PreGain);
            RunFXChain();
            if (PostShiftL.Length >= 2 || PostShiftR.Length >= 2)
                RunShift(PostShiftL, PostShiftR, PostGainActive, PostGain);
            else if (PostGainActive)
                ScaleMonoPair(MixL.Data(), MixR.Data(), PostGain);
        }
    }
    float* out = OutputBlock(0);
    const float* l = MixL.Data();
    const float* r = MixR.Data();
    // Interleaved four frames a step; a lane above the sound level in either channel marks the
    // block as sounding (a NaN compares false, as in the scalar tail).
    const dsp::Float4 level = {kSoundLevel, kSoundLevel, kSoundLevel, kSoundLevel};
    const dsp::Int4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    dsp::Int4 loud{};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const dsp::Float4 vl = dsp::Load4(l + i), vr = dsp::Load4(r + i);
        // The first store gives L0 R0 L1 R1, the second L2 R2 L3 R3. With 10 frames the loop runs
        // twice and the tail takes frames 8 and 9.
        dsp::Store4(out + 2 * i, __builtin_shufflevector(vl, vr, 0, 4, 1, 5));
        dsp::Store4(out + 2 * i + 4, __builtin_shufflevector(vl, vr, 2, 6, 3, 7));
        loud |= (dsp::Float4(dsp::Int4(vl) & magnitude) > level) | (dsp::Float4(dsp::Int4(vr) & magnitude) > level);
    }
    // Has to come before the tail loop, which can only turn the flag to true.
    OutputSounding = (loud[0] | loud[1] | loud[2] | loud[3]) != 0;
    for (; i < n; ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
        if (std::fabs(l[i]) > kSoundLevel || std::fabs(r[i]) > kSoundLevel) OutputSounding = true;
    }
    // Comes after the level test, so what it adds to the block is not measured there.
    if (TunerOn.load(std::memory_order_relaxed)) AddTunerTone();
    // A sounding block leaves the counter at 1; a silent one raises it by one, towards Timeout.
    if (OutputSounding) IdleBlocks = 0;
    ++IdleBlocks;
}
