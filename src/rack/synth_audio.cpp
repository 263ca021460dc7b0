// The rack's audio callback: the sequencer's block routine, the master's render, output taps,
// the metronome click and the resampling from the project's rate to the engine's.

#include <algorithm>
#include <chrono>
#include <exception>

#include "dsp/rate_info.h"
#include "foundation/hot_code.h"
#include "platform/fpu_state.h"
#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/input_converters.h"
#include "synthengine/master_card.h"

namespace {

// Stops the measurement on every way out of the render, exceptions included.
class Measurement {
public:
    explicit Measurement(TCPUGuard* Guard) : guard_(Guard)
    {
        if (guard_) guard_->Start();
    }
    ~Measurement()
    {
        if (guard_) guard_->Stop();
    }

private:
    TCPUGuard* guard_;
};

// Catmull-Rom through four neighbours at t in [0, 1).
inline float CubicAt(float xm1, float x0, float x1, float x2, double t)
{
    return float(x0 + 0.5 * t * (x1 - xm1) + t * t * (xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) +
                 t * t * t * (0.5 * (x2 - xm1) + 1.5 * (x0 - x1)));
}

} // namespace

void TSynth::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    const auto rate = uint32_t(std::max(Info->SampleRate, 0));
    MakeFloatWaveFormat(2, rate, FloatFormat);
    {
        std::lock_guard lock(GlobalSection);
        ApplyRateToCards();
        ReadPosition = 0;
        ReadBase = 0;
        // Each engine block plays exactly one rack block, both of whole frames: a step of the
        // rates' ratio would read past the block's end and jump back at the next.
        const int32_t engineFrames = MakeRateInfo(EngineRate, 1).SamplesPerMs;
        Step = Resampling && EngineRate > 0 ? double(Info->SamplesPerMs) / double(engineFrames) : 1.0;
        WritePosition = 0;
        Available = 0;
        Ring.assign(size_t(4 * Info->StereoMsSamples), 0.0f);
    }
    if (AudioInputEnabled) {
        // The input buffers convert to the rack's rate: made again at the new one, outside the
        // lock, as the swap holds the engine's callbacks off first.
        SetAudioInputEnabled(false);
        SetAudioInputEnabled(true);
    }
    UpdateClickRate();
}

void TSynth::ApplySampleRate(int32_t ProjectRate, int32_t NewEngineRate)
{
    EngineRate = NewEngineRate;
    Resampling = ProjectRate > 0 && ProjectRate != NewEngineRate;
    SetGlobalSampleRate(Resampling ? ProjectRate : NewEngineRate, -1);
    SetInfo(PluginRateInfo);
    ConfigureCPUGuard();
}

TLV_HOT void TSynth::RenderBlock(float* Buffer, int32_t Floats)
{
    if (Destroying) return;
    std::lock_guard lock(GlobalSection);
    RenderHeldBlock(Buffer, Floats);
}

TLV_HOT bool TSynth::RenderLiveBlock(float* Buffer, int32_t Floats)
{
    if (Destroying) return true;
    // The window thread may hold the lock through an edit: the block waits no longer than a
    // copy takes, then fades to silence and keeps the engine's pace.
    if (!GlobalSection.TryEnterFor(kRealTimeLockTry)) {
        FadeOutMissedBlock(Buffer, Floats);
        MissedLiveBlocks.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    {
        std::lock_guard lock(GlobalSection, std::adopt_lock);
        RenderHeldBlock(Buffer, Floats);
    }
    FadeInTakenBlock(Buffer, Floats);
    return true;
}

void TSynth::FadeOutMissedBlock(float* Buffer, int32_t Floats)
{
    const int32_t frames = Floats / 2;
    for (int32_t i = 0; i < frames; ++i) {
        const float gain = float(frames - 1 - i) / float(frames);
        Buffer[2 * i] = LiveLastFrame[0] * gain;
        Buffer[2 * i + 1] = LiveLastFrame[1] * gain;
    }
    std::fill(Buffer + 2 * frames, Buffer + Floats, 0.0f);
    LiveLastFrame[0] = LiveLastFrame[1] = 0.0f;
    LiveFadeIn = true;
}

void TSynth::FadeInTakenBlock(float* Buffer, int32_t Floats)
{
    const int32_t frames = Floats / 2;
    if (frames <= 0) return;
    // After a rack swap the old rack's last frame ramps down as the new rack ramps up; after a
    // missed block that frame is silence.
    const bool swapped =
        SwapFade.load(std::memory_order_acquire) && SwapFade.exchange(false, std::memory_order_acq_rel);
    if (LiveFadeIn || swapped) {
        for (int32_t i = 0; i < frames; ++i) {
            const float gain = float(i + 1) / float(frames);
            Buffer[2 * i] = Buffer[2 * i] * gain + LiveLastFrame[0] * (1.0f - gain);
            Buffer[2 * i + 1] = Buffer[2 * i + 1] * gain + LiveLastFrame[1] * (1.0f - gain);
        }
        LiveFadeIn = false;
        if (swapped) SwapFadedBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    LiveLastFrame[0] = Buffer[2 * frames - 2];
    LiveLastFrame[1] = Buffer[2 * frames - 1];
}

TLV_HOT void TSynth::RenderHeldBlock(float* Buffer, int32_t Floats)
{
    // Whoever calls, the cards run as under the live engine.
    plat::DenormalsOffGuard denormals;
    const cards::RenderThreadScope render;
    if (Master) {
        {
            Measurement measure(Master->SlicePosition == 0 ? &CPUGuard : nullptr);
            if (RoutingDirty) {
                Cards.RebuildOutputIndex(Master);
                RoutingDirty = false;
            }
            if (BlockCallback) {
                if (BlockCounter == 0) BlockCallback(BlockCallbackData, BlockPeriod);
                if (++BlockCounter >= BlockPeriod) BlockCounter = 0;
            }
            if (!RemovingCard && !Rendering) RenderRackBlocks(Buffer, Floats);
        }
        if (ScopeListeners > 0 && rack::Hooks().TimerTick) rack::Hooks().TimerTick(cards::SteadyMilliseconds());
    } else {
        // A rack being made again has no master for a while: it plays silence meanwhile.
        std::fill_n(Buffer, Floats, 0.0f);
    }
    if (InputBuffers) InputBuffers->Advance(Info->StereoMsSamples);
}

TLV_HOT void TSynth::RenderRackBlocks(float* Buffer, int32_t Floats)
{
    const int32_t fpb = Info->StereoMsSamples;
    const int32_t ringLength = int32_t(Ring.size());
    if (ringLength < fpb || fpb <= 0) return;
    for (;;) {
        Rendering = true;
        const bool newBlock = Master->SlicePosition == 0;
        if (newBlock) {
            EndQueuedNotes();
            DeliverLiveMidi();
        }
        {
            // The cards' load timing runs on one clock read per card.
            cards::LoadTimingChain timing;
            Master->RenderSlice();
        }
        // A card that keeps taking too long a share of its blocks turns its sound off.
        for (int32_t i = 0; newBlock && i < Cards.Count(); ++i)
            if (TDSPPLuginX* card = Cards.CardAt(i); card && !card->LoadCheckIdle()) card->CheckLoad();
        Rendering = false;
        const int32_t first = WritePosition;
        const float* block = Master->SliceBuffer.data();
        // At most two runs: up to the ring's end, then from its start.
        for (int32_t done = 0, pos = WritePosition; done < fpb;) {
            const int32_t run = std::min(fpb - done, ringLength - pos);
            std::copy_n(block + done, run, Ring.begin() + pos);
            done += run;
            pos += run;
            if (pos >= ringLength) pos = 0;
            WritePosition = pos;
        }
        RunOutputTaps();
        MixClick(first);
        if (!Resampling) {
            WritePosition = 0;
            break;
        }
        Available += fpb;
        if (Available > fpb) break;
    }
    if (Resampling)
        ResampleInto(Buffer, Floats);
    else
        std::copy_n(Ring.begin(), std::min(Floats, fpb), Buffer);
}

void TSynth::ResampleInto(float* Buffer, int32_t Floats)
{
    const int32_t fpb = Info->StereoMsSamples;
    const int32_t frames = int32_t(Ring.size() / 2);
    const float* ring = Ring.data();
    while (Available > fpb) {
        ReadPosition = ReadBase;
        for (int32_t o = 0; o < Floats / 2; ++o) {
            const auto b = int32_t(ReadPosition);
            const double t = ReadPosition - b;
            const int32_t n[4] = {(b - 1 + frames) % frames, b % frames, (b + 1) % frames, (b + 2) % frames};
            for (int32_t c = 0; c < 2; ++c)
                Buffer[2 * o + c] =
                    CubicAt(ring[2 * n[0] + c], ring[2 * n[1] + c], ring[2 * n[2] + c], ring[2 * n[3] + c], t);
            ReadPosition += Step;
            if (ReadPosition >= frames) ReadPosition -= frames;
        }
        ReadBase += Info->SamplesPerMs;
        if (ReadBase >= frames) ReadBase = 0;
        Available -= fpb;
    }
}

TLV_HOT void TSynth::RunOutputTaps()
{
    const int32_t fpb = Info->StereoMsSamples;
    for (const rack::OutputTap& tap : Taps) {
        if (tap.OutputIndex < 0 || size_t(tap.OutputIndex) >= Cards.OutputIndex.size()) continue;
        const TRizudUdivList::OutputEntry entry = Cards.OutputIndex[size_t(tap.OutputIndex)];
        if (entry.Card >= Cards.Count()) continue;
        TDSPPLuginX* card = Cards.CardAt(entry.Card);
        if (!card || size_t(entry.Port) >= card->AudioOutputs.size()) continue;
        const float* data = card == Master ? Master->SliceBuffer.data() : card->OutputBlock(entry.Port);
        tap.Callback(tap.UserData, {data, fpb, fpb * 4, &FloatFormat, tap.OutputIndex});
    }
}

// ---- taps and block callback ----

int32_t TSynth::AddOutputTap(int32_t OutputIndex, rack::TapCallback Callback, void* UserData)
{
    std::lock_guard lock(GlobalSection);
    Taps.push_back({Callback, UserData, OutputIndex});
    return 1;
}

int32_t TSynth::RemoveOutputTap(int32_t OutputIndex, rack::TapCallback Callback)
{
    std::lock_guard lock(GlobalSection);
    const auto it = std::ranges::find_if(
        Taps, [&](const rack::OutputTap& t) { return t.Callback == Callback && t.OutputIndex == OutputIndex; });
    if (it != Taps.end()) Taps.erase(it);
    return 1;
}

void TSynth::SetBlockCallback(rack::BlockRoutine Routine, void* Data)
{
    std::lock_guard lock(GlobalSection);
    BlockCallback = Routine;
    BlockCallbackData = Data;
    BlockCounter = 0;
    BlockPeriod = 1;
}

void TSynth::ClearBlockCallback()
{
    std::lock_guard lock(GlobalSection);
    BlockCallback = nullptr;
    BlockCallbackData = nullptr;
}

// ---- engine registration ----

void TSynth::AudioCallbackEntry(TSPCallbackArg* Arg)
{
    auto* rack = static_cast<TSynth*>(Arg->UserData);
    auto* request = static_cast<TSPAudioBlockRequest*>(Arg->Argument);
    if (!rack || !request) return;
    try {
        rack->RenderLiveBlock(request->Buffer, request->SamplesPerBlock);
        if (!rack->Audible.load(std::memory_order_relaxed))
            std::fill_n(request->Buffer, request->SamplesPerBlock, 0.0f);
    } catch (const std::exception&) {
        // A failing card costs one block, not the audio thread.
    }
}

void TSynth::SetAudioCallbackActive(bool Active)
{
    if (Active == (AudioSourceId >= 0) || !EngineClient) return;
    if (Active) {
        cards::LiveRenders.fetch_add(1, std::memory_order_acq_rel);
        AudioSourceId = SEAddAudioSource(EngineClient, &TSynth::AudioCallbackEntry, this);
    } else {
        SERemoveAudioSource(EngineClient, AudioSourceId);
        AudioSourceId = -1;
        cards::LiveRenders.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// ---- metronome click ----

TLV_HOT void TSynth::MixClick(int32_t FirstFloat)
{
    if (ClickPosition >= ClickLength) return;
    const int32_t ringLength = int32_t(Ring.size());
    const double gain = ClickVolume * ClickLevel / 32768.0;
    const int16_t* s = ClickSamples.data();
    int32_t at = FirstFloat;
    for (int32_t f = 0; f < Info->SamplesPerMs && ClickPosition < ClickLength; ++f) {
        const auto i = int32_t(ClickPosition);
        const int32_t j = i + 1 >= ClickLength ? 0 : i + 1;
        const auto value = float((s[i] + (ClickPosition - i) * (s[j] - s[i])) * gain);
        Ring[size_t(at)] += value;
        Ring[size_t((at + 1) % ringLength)] += value;
        at = (at + 2) % ringLength;
        ClickPosition += ClickStep;
    }
}

void TSynth::SetClickSample(std::vector<int16_t> Samples, int32_t Rate)
{
    std::lock_guard lock(GlobalSection);
    ClickPosition = rack::kClickIdle;
    ClickSamples = std::move(Samples);
    ClickLength = int32_t(ClickSamples.size());
    ClickRate = Rate;
    UpdateClickRate();
}

void TSynth::FreeClick()
{
    std::lock_guard lock(GlobalSection);
    ClickPosition = rack::kClickIdle;
    ClickLength = 0;
    ClickSamples = {};
}

void TSynth::UpdateClickRate()
{
    ClickStep = Info->SampleRate > 0 ? double(ClickRate) / double(Info->SampleRate) : 0.0;
    ClickStep *= double(ClickSpeedPercent) / 100.0;
    ClickVolume = double(ClickVolumePercent) / 100.0;
}

void TSynth::UpdateClick(int16_t SpeedPercent, int16_t VolumePercent)
{
    std::lock_guard lock(GlobalSection);
    ClickSpeedPercent = SpeedPercent;
    ClickVolumePercent = VolumePercent;
    UpdateClickRate();
}

void TSynth::TriggerClick(bool Trigger, double Level)
{
    if (!Trigger) return;
    ClickPosition = 0;
    ClickLevel = Level;
}

void TSynth::ReloadClick(const std::string& FileName)
{
    std::lock_guard lock(GlobalSection);
    LoadClick(FileName);
}
