#pragma once

// The voice pool of the polyphonic instrument cards: keeps the pool sized to the polyphony,
// picks the voice for every note-on (reuse, steal or a free voice), decides which parts of
// the voice restart, take over or keep running, and handles note-off, the pedals and the
// all-notes controllers. A layer over any card base (the card base itself, or an effects
// layer above it), so the logic does not change when the layer below does.
//
// A polyphony change builds the new pool on the GUI thread (RequestPolyphony); the audio
// thread swaps it in at the next block start (ApplyPolyphony) and the old pool is freed on
// the GUI thread. A card family only returns its voices from CreateVoice.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "foundation/post_back.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/effect_samples.h"
#include "plugins/vst_abi.h"
#include "dsp/wave_tables.h"
#include "synthengine/block_swap.h"
#include "synthengine/voices.h"

// Flag words of the effective legato modes 0..16.
extern const std::array<uint16_t, 17> LegatoModeFlags;
// Decision tables A and B: action positions 5 and 15 by decision code.
extern const std::array<uint8_t, 9> DecisionTableA;
extern const std::array<uint8_t, 9> DecisionTableB;

// An envelope value 0..1 as a gain under an amount: 1 - (1 - Env) x Amount.
inline float EnvAmountGain(float Env, float Amount) { return 1.0f - (1.0f - Env) * Amount; }

// Fills Decision and Actions of a record whose IsLegato, ResetMode, LegatoMode, PrevState,
// Source and Voice are set; may drop the Source. OscResetArmed is a one-shot request that
// reset modes 6 and 7 consume while SequencePlayerMode is on.
void DecideTrigger(VoiceTriggerRecord& Record, bool SequencePlayerMode, bool& OscResetArmed);

namespace synth {

using VoiceList = std::vector<std::unique_ptr<TVORNVoice>>;

inline constexpr int32_t kNoNote = -1000;
inline constexpr int32_t kMaxPolyphony = 256;
// The identity transfer curve.
inline void NoCurve(float&) {}

// Voices a pool holds for a polyphony, with or without the extra voices that let stolen
// notes fade out.
int32_t PoolSizeFor(int32_t Polyphony, bool ExtraVoices);
// The legato mode a note uses (0: not legato) from the mode and pattern settings.
int32_t EffectiveLegatoMode(int32_t Mode, int32_t Pattern, int32_t Counter);

// The voice a note-on takes and the legato candidates the scan found.
struct VoiceChoice {
    TVORNVoice* Voice = nullptr;
    TVORNVoice* YoungestHeld = nullptr;
    TVORNVoice* YoungestReleased = nullptr;
    int32_t Held = 0;     // voices held (the extra path: held and not marked)
    int32_t Sounding = 0; // held or released
};
// Ordinary note-on: scans the first Polyphony voices for the received key.
VoiceChoice ChooseVoice(std::span<const std::unique_ptr<TVORNVoice>> Pool, int32_t Polyphony, int32_t Key);
// Extra-voice note-on: scans the whole pool for the sounding key; may mark voices to fade out.
// LegatoMode is the mode a legato note would use (0: legato is off).
VoiceChoice ChooseExtraVoice(std::span<const std::unique_ptr<TVORNVoice>> Pool, int32_t Polyphony, int32_t SoundingKey,
                             int32_t LegatoMode);
// The voice a legato note takes over from; may be the chosen voice itself.
TVORNVoice* LegatoSource(const VoiceChoice& Choice, int32_t LegatoMode);

// Guards the few fields a polyphony request and a pool swap share across threads. Either side
// holds it only for field copies (a block also for the swap it does now), never the card lock
// after it: the window asks for a pool while a card hung in its block holds the card lock, and
// a block never parks on a window thread inside it.
class PoolRequestLock {
public:
    void lock()
    {
        for (int spins = 0; held_.exchange(true, std::memory_order_acquire); ++spins)
            if (spins > 64) std::this_thread::yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// A pool built aside for a polyphony, waiting to be swapped in.
struct PreparedPool {
    VoiceList Voices;
    int32_t Polyphony = -1;
};

} // namespace synth

template <class Base = TDSPPLuginX> class TRizudUdivSynthBase : public Base {
public:
    // The effects' bank is there before an oscillator of the card looks for a sample wave.
    TRizudUdivSynthBase() { LoadEffectSampleBank(); }
    ~TRizudUdivSynthBase() override
    {
        CancelPostBacks(PoolRequestHandler());
        // Under the lock the pool only leaves the card; its voices, many oscillators and
        // filters each, are freed after it, so a block of another card never waits on them.
        synth::VoiceList freed;
        {
            cards::PluginLock lock(*this);
            std::swap(freed, Voices);
            FreeVoicePool();
        }
    }

    // ---- pool ----
    // The card's voice for pool slot Index (GUI thread, while a pool is built aside); null
    // leaves the slot empty.
    virtual std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) { return nullptr; }
    // Card layers configure a new voice; it is attached to the card and knows its Index.
    virtual void InitVoice(TVORNVoice& Voice) {}
    virtual bool ApplyExtraPoolSize() { return false; }
    virtual void StartVoice(int16_t Index) { Voices[size_t(Index)]->NoteStart(); }
    virtual void TriggerVoice(VoiceTriggerRecord& Record)
    {
        cards::PluginLock lock(*this);
        Record.Voice->Trigger(Record);
    }

    // Audio thread, at the start of a block: the song's transport for the sequencers; swaps in
    // a pool the GUI thread built, then re-applies every parameter so the new voices take the
    // current settings.
    virtual void ApplyPolyphony()
    {
        // While blocks run only a block takes the pool and writes the transport: the window
        // thread would hold the lock a block waits on through the install and the refresh of
        // every parameter, and race the block on what it reads. The next block does it all.
        if (BlocksOwnPool()) return;
        RefreshTransport();
        bool refresh = ApplyExtraPoolSize();
        // A request from a thread that could not build waits for the GUI; ask again if the
        // dispatcher dropped that.
        if (PolyphonyPending.load() && !BuildPosted.load()) PostPoolBuild();
        if (PoolSwap.Waiting()) {
            cards::PluginLock lock(*this);
            // The window's request reads the live polyphony and withdraws a waiting pool as one
            // step: the take and the install are one too.
            const std::lock_guard request(RequestLock);
            if (PoolSwap.Take([this](synth::PreparedPool& Pool) { InstallPool(Pool); })) refresh = true;
        }
        if (refresh) {
            this->BeginUpdate(true);
            this->UpdateAllParameters();
            this->EndUpdate(true);
        }
    }
    // The notes queued for the block start their voices' sequencers on this block's transport,
    // not the last block's: a note at the song's start follows its position from the first tick.
    void FlushMidiQueue() override
    {
        RefreshTransport();
        Base::FlushMidiQueue();
    }
    // The pool the card was made with goes in before its first block.
    void PrepareFirstBlock() override
    {
        Base::PrepareFirstBlock();
        ApplyPolyphony();
    }
    // The voices' sequencers count song ticks at the song's tempo and, while the song plays,
    // follow its position (quarter notes).
    void RefreshTransport()
    {
        if (BlocksOwnPool()) return;
        const float ms = this->MsPerTick;
        Transport.MsPerTick = ms;
        Transport.TickRate = ms > 0 ? 1.0f / ms : 0.0f;
        const VstTimeInfo* song = this->Sequencer && !this->FileProcessing ? this->Sequencer->SongTimeInfo() : nullptr;
        Transport.Valid = song && this->Sequencer->Playing();
        Transport.Position = Transport.Valid ? song->ppqPos : 0.0;
    }
    // True off the render thread while blocks may run this card: its pool, the voices in it and
    // its transport are the block's then.
    bool BlocksOwnPool() const
    {
        return !cards::OnRenderThread && cards::LiveRenders.load(std::memory_order_acquire) > 0 &&
               !this->Aside.load(std::memory_order_acquire);
    }
    // Any thread: asks for a polyphony. On the GUI thread the pool is built here, elsewhere
    // the GUI thread is asked to build it; the next ApplyPolyphony after that swaps it in.
    void RequestPolyphony(int32_t Count, bool Extra)
    {
        {
            const std::lock_guard lock(RequestLock);
            if (Extra != ExtraVoices) ForceRebuild = true;
            ExtraVoices = Extra;
            RequestedPolyphony = Count;
            PolyphonyPending = true;
        }
        if (!plat::IsGuiThread())
            PostPoolBuild();
        else if (std::atomic_ref<int32_t>(this->UpdateCount).load(std::memory_order_relaxed) > 0)
            BuildAfterUpdate = true; // the update holds the card lock: built in EndUpdate
        else
            PreparePool();
    }
    // A pool asked for inside a bulk update of the parameters (which holds the card lock that
    // blocks wait on) is built once the update is over.
    void EndUpdate(bool FullUpdate) override
    {
        Base::EndUpdate(FullUpdate);
        if (!BuildAfterUpdate || !plat::IsGuiThread() ||
            std::atomic_ref<int32_t>(this->UpdateCount).load(std::memory_order_relaxed) > 0)
            return;
        BuildAfterUpdate = false;
        PreparePool();
    }
    // Any thread: the pool is built again aside for the polyphony asked last, as its voices must
    // take something new, and swapped in as a polyphony change is; nothing before a first ask.
    void RebuildPool()
    {
        int32_t count = 0;
        bool extra = false;
        {
            const std::lock_guard lock(RequestLock);
            if (!PolyphonyPending && PreparedPolyphony < 0 && PoolSize < 0) return;
            ForceRebuild = true;
            count = RequestedPolyphony;
            extra = ExtraVoices;
        }
        RequestPolyphony(count, extra);
    }
    // GUI thread: builds the requested pool aside and offers it to the next block. Unless a
    // rebuild is forced, nothing is built for the polyphony of the waiting pool, and a return
    // to the live pool's polyphony withdraws the waiting one, so its notes go on.
    void PreparePool()
    {
        int32_t polyphony = 0, size = 0;
        // A withdrawn pool is freed after the lock, which a block may want.
        synth::BlockSwap<synth::PreparedPool>::Withdrawn withdrawn;
        {
            const std::lock_guard lock(RequestLock);
            if (!PolyphonyPending.exchange(false)) return;
            polyphony = std::clamp(RequestedPolyphony.load(), 1, synth::kMaxPolyphony);
            // A card sets the flag without the lock before it asks: taken once, here.
            const bool force = ForceRebuild.exchange(false);
            if (!force && polyphony == Polyphony) {
                withdrawn = PoolSwap.Withdraw();
                PreparedPolyphony = polyphony;
                return;
            }
            if (!force && polyphony == PreparedPolyphony) return;
            PreparedPolyphony = polyphony;
            size = synth::PoolSizeFor(polyphony, ExtraVoices);
        }
        PoolSwap.Offer({BuildVoicePool(polyphony, size), polyphony});
    }

    // GUI thread: a pool of Size voices for Polyphony, attached to the card and set to its
    // engine rate, tempo and key.
    virtual synth::VoiceList BuildVoicePool(int32_t ForPolyphony, int32_t Size)
    {
        BuildTransport.MsPerTick = this->MsPerTick;
        BuildTransport.TickRate = this->MsPerTick > 0 ? 1.0f / this->MsPerTick : 0.0f;
        synth::VoiceList pool(size_t(std::max(Size, 0)));
        for (int16_t i = 0; i < int16_t(pool.size()); ++i) {
            pool[size_t(i)] = CreateVoice(i);
            TVORNVoice* v = pool[size_t(i)].get();
            if (!v) continue;
            v->SetSharedData(&this->ControllerState);
            v->Scaling = &VoiceSettings;
            // Blocks write the live transport meanwhile: the voices read this one until the
            // pool goes in.
            v->AttachTransport(&BuildTransport);
            v->PoolIndex = i;
            v->PolyphonyAtBuild = int16_t(ForPolyphony);
            v->Owner = this;
            v->StepMarker = -1;
            InitVoice(*v);
        }
        // After all voices, as the live pool is updated: the voices lie together in memory.
        for (auto& v : pool) {
            if (!v) continue;
            if (this->Info) v->SetInfo(*this->Info);
            v->SetTempo(this->MsPerTick * 120.0f);
            v->SetKey(this->SongKey);
        }
        return pool;
    }
    // Frees the live pool (GUI thread, with no block running: the card's destruction).
    virtual void FreeVoicePool()
    {
        PoolSize = -1;
        Polyphony = -1;
        PreparedPolyphony = -1;
        HighestUsedVoice = 0;
        OldestVoice = 0;
        LastVoice = nullptr;
        Voices.clear();
    }

    template <class F> void ForEachVoice(F&& Fn)
    {
        for (auto& v : Voices)
            if (v) Fn(*v);
    }
    virtual void UpdateVoicesInfo()
    {
        ForEachVoice([&](TVORNVoice& v) { v.SetInfo(*this->Info); });
    }
    virtual void UpdateVoicesTempo()
    {
        const float msPerBeat = this->MsPerTick * 120.0f;
        ForEachVoice([&](TVORNVoice& v) { v.SetTempo(msPerBeat); });
    }
    virtual void UpdateVoicesKey()
    {
        ForEachVoice([&](TVORNVoice& v) { v.SetKey(this->SongKey); });
    }
    virtual void UpdateVoicesScaling()
    {
        ForEachVoice([](TVORNVoice& v) { v.UpdateScaling(); });
    }

    // ---- framework hooks ----
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        UpdateVoicesInfo();
        UpdateVoicesTempo();
        UpdateVoicesKey();
        // A pool still waiting was set to the old rate: build it again.
        if (PoolSwap.Waiting() && plat::IsGuiThread()) {
            ForceRebuild = true;
            PolyphonyPending = true;
            PreparePool();
        }
    }
    void KeyChanged() override
    {
        Base::KeyChanged();
        UpdateVoicesKey();
    }
    void TempoChanged() override
    {
        Base::TempoChanged();
        UpdateVoicesTempo();
    }
    // The framework's tuning offset (RPN coarse and fine tuning) changed.
    void UpdatePitchOffset(int32_t Channel) override
    {
        Base::UpdatePitchOffset(Channel);
        TuningChanged();
    }
    virtual void TuningChanged() { TotalTune = BaseTune + this->ChannelValues[cards::kTuningOffset]; }

    // Transfer curves of envelopes 1 and 2 (kinds 1..32; any other kind passes values unchanged).
    void SetEnv1Curve(int16_t Kind) { Env1CurveTable = GetCurveFunction(Kind, Env1CurveFunc); }
    void SetEnv2Curve(int16_t Kind) { Env2CurveTable = GetCurveFunction(Kind, Env2CurveFunc); }

    // One block of a voice's envelope 1 for cards that run it outside the voice's render: the
    // first block after a trigger restarts it. Returns 1 - Amount + Amount x envelope.
    float StepVoiceEnvelope(TDSPEnvVoice& Voice, float Amount)
    {
        if (Voice.StepMarker == -1) Voice.Envelope1.Restart(Voice.Velocity);
        Voice.Envelope1.StepMillisecond();
        Voice.StepMarker = 0;
        Voice.Age += this->Info->SamplesPerMs;
        return EnvAmountGain(Voice.Envelope1.OutputValue, Amount);
    }
    void ResetAllLFOs() override
    {
        ForEachVoice([](TVORNVoice& v) { v.ResetLFOs(); });
    }
    void KeyPressureChanged(int32_t Channel, int32_t Key) override
    {
        Base::KeyPressureChanged(Channel, Key);
        if (KeyPressureBypass) return;
        cards::PluginLock lock(*this);
        const int32_t sounding = std::clamp(Key + int32_t(Transpose), 0, 127);
        ForEachVoice([&](TVORNVoice& v) {
            if (v.Key == Key) v.KeyPressureChanged(sounding);
        });
    }
    // The card lock keeps voice marks still while the same card renders on another thread.
    void ControllerChanged(int32_t Channel, int32_t Controller) override
    {
        Base::ControllerChanged(Channel, Controller);
        cards::PluginLock lock(*this);
        if (Controller == kSustainCC || Controller == kSostenutoCC) {
            if (ControllerOn(Controller))
                SustainOn(Channel);
            else
                SustainOff(Channel);
        } else if (Controller == kHold2CC && ControllerOn(kHold2CC)) {
            ForEachVoice([](TVORNVoice& v) {
                if (v.State == kVoiceHeld) {
                    v.HoldMark = 1;
                    v.HoldReleasePending = 0;
                }
            });
        }
        ForEachVoice([&](TVORNVoice& v) { v.ControllerChanged(Controller); });
    }
    void AllSoundOff(int32_t Channel) override
    {
        Base::AllSoundOff(Channel);
        cards::PluginLock lock(*this);
        for (int32_t c = 0; c < 16; ++c)
            ClearSustain(c);
        AllVoicesOff();
        ResetLastNote();
    }
    void AllNotesOff(int32_t Channel) override
    {
        Base::AllNotesOff(Channel);
        cards::PluginLock lock(*this);
        AllVoicesOff();
    }

    // ---- notes ----
    void NoteOn(const TCardMidiEvent& Event) override
    {
        // A note can reach a new card before its first block: the waiting pool comes in now.
        if (PoolSize < 1) ApplyPolyphony();
        if (ExtraVoices) {
            ExtraVoiceNoteOn(Event);
            return;
        }
        cards::PluginLock lock(*this);
        if (PoolSize < 1 || Rebuilding) return;
        const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
        const int32_t sounding = std::clamp(key + int32_t(Transpose), 0, 127);
        synth::VoiceChoice choice = synth::ChooseVoice(Voices, Polyphony, key);
        if (choice.Held == 0) LegatoCounter = 0;
        const int32_t mode = LegatoModeFor(choice.Sounding > 0);
        TVORNVoice* source = mode > 0 ? synth::LegatoSource(choice, mode) : nullptr;
        if (!choice.Voice) return;
        TriggerChosen(*choice.Voice, Event, key, sounding, mode, source);
        LastVoice = choice.Voice;
    }
    virtual void ExtraVoiceNoteOn(const TCardMidiEvent& Event)
    {
        cards::PluginLock lock(*this);
        if (PoolSize < 1 || Rebuilding) return;
        const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
        const int32_t sounding = std::clamp(key + int32_t(Transpose), 0, 127);
        const int32_t mode = LegatoModeFor(true);
        synth::VoiceChoice choice = synth::ChooseExtraVoice(Voices, Polyphony, sounding, mode);
        if (choice.Held == 0) LegatoCounter = 0;
        const int32_t used = choice.Sounding > 0 ? mode : 0;
        TVORNVoice* source = used > 0 ? synth::LegatoSource(choice, used) : nullptr;
        if (!choice.Voice) return;
        TriggerChosen(*choice.Voice, Event, key, sounding, used, source);
        choice.Voice->ExtraMark = 1;
        choice.Voice->StealMark = 0;
    }
    void NoteOff(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        for (auto& p : Voices) {
            TVORNVoice* v = p.get();
            if (!v || v->State != kVoiceHeld || v->Key != Event.Number || v->StealMark) continue;
            if (v->SustainMark)
                v->ReleasePending = 1;
            else
                ReleaseAtEventFrame(*v);
            return;
        }
    }

    // A voice's release at the frame of the event being handled, counted in the voice's own
    // render (after its start delay).
    void ReleaseAtEventFrame(TVORNVoice& v)
    {
        v.ReleaseFrame = std::max(this->EventRenderFrame() - v.Delay.Frames(), 0);
        v.Release();
        v.ReleaseFrame = 0;
    }

    // ---- pedals and all-notes ----
    virtual void AllVoicesOff()
    {
        ForEachVoice([&](TVORNVoice& v) {
            if (v.SustainMark) return;
            if (v.State != kVoiceFree && SoundingCount > 0) --SoundingCount;
            v.Reset();
        });
        if (LastVoice) LastVoice->GlidePitch = float(synth::kNoNote);
        LastNoteKey = synth::kNoNote;
    }
    virtual void SustainOn(int32_t Channel)
    {
        ForEachVoice([](TVORNVoice& v) {
            if (v.State != kVoiceHeld) return;
            v.SustainMark = 1;
            v.ReleasePending = 0;
        });
    }
    virtual void SustainOff(int32_t Channel)
    {
        ForEachVoice([this](TVORNVoice& v) {
            if (!v.SustainMark) return;
            if (v.ReleasePending) ReleaseAtEventFrame(v);
            v.SustainMark = 0;
            v.ReleasePending = 0;
        });
    }
    virtual void ClearSustain(int32_t Channel)
    {
        ForEachVoice([](TVORNVoice& v) {
            v.SustainMark = 0;
            v.ReleasePending = 0;
        });
    }
    void ResetLastNote()
    {
        LastKey = 60;
        LastVelocity = 100;
    }

    TVORNVoice* Voice(int32_t Index) const
    {
        return Index >= 0 && size_t(Index) < Voices.size() ? Voices[size_t(Index)].get() : nullptr;
    }

    // A card's render, per sounding voice in slot order from Largest = 0: the voice with the
    // greatest age becomes the longest-running one, ties to the later slot.
    void NoteVoiceAge(const TVORNVoice& V, int32_t& Largest)
    {
        if (V.Age < Largest) return;
        Largest = V.Age;
        OldestVoice = V.PoolIndex;
    }

    static constexpr int32_t kSustainCC = 64, kSostenutoCC = 66, kSoftCC = 67, kLegatoCC = 68, kHold2CC = 69;

    TVoiceScaling VoiceSettings;
    float SoftPedalFactor = 0.5f;
    // The release stretch of a note held by the second hold pedal.
    float Hold2Amount = 4;
    float LevelSetting3 = 4.0f;
    float BaseTune = 0.0f;
    float TotalTune = 0.0f;
    float MDWToEnvCont = 0.0f;
    float EnvContAmt = 0.0f;
    float EnvContXFadeLen = 0.0f;
    float VelToEnvCont = 0.0f;
    float KeyToEnvCont = 0.0f;
    int32_t LegatoCounter = 0;
    // The request's fields: written under RequestLock, read anywhere.
    std::atomic<int32_t> RequestedPolyphony{0};
    int32_t HighestUsedVoice = 0;
    int32_t PoolSize = -1;
    int32_t Polyphony = -1;
    int32_t SoundingCount = 0;
    // The longest-running voice of the last render (NoteVoiceAge).
    int16_t OldestVoice = 0;
    // First-note mode: a note started while the longest-running note is held continues that
    // note's envelopes instead of starting its own (smooth glides over held notes).
    uint8_t FirstNoteEnvelope = 0;
    TCurveRoutine Env1CurveFunc = &synth::NoCurve, Env2CurveFunc = &synth::NoCurve, Env3CurveFunc = &synth::NoCurve;
    const float* Env1CurveTable = nullptr;
    const float* Env2CurveTable = nullptr;
    const float* Env3CurveTable = nullptr;
    int16_t Transpose = 0;
    int16_t LastKey = 60;
    int16_t LastVelocity = 100;
    uint8_t LegatoPattern = 0;
    uint8_t LegatoMode = 1;
    uint8_t XNNMode = 0;
    bool OscResetArmed = false;
    bool Legato = false;
    // Set by any thread before a request: the next pool is built even for the same polyphony.
    std::atomic<bool> ForceRebuild{false};
    // A requested polyphony the GUI thread has not built yet.
    std::atomic<bool> PolyphonyPending{false};
    bool Rebuilding = false;
    std::atomic<bool> ExtraVoices{false};
    bool SequencePlayerMode = false;
    bool KeyPressureBypass = false;
    TVORNVoice* LastVoice = nullptr;
    int32_t LastNoteKey = synth::kNoNote;
    synth::VoiceList Voices;
    THostTransport Transport;
    // Window thread only: the transport the voices of a pool being built read.
    THostTransport BuildTransport;
    // Polyphony of the newest pool built (waiting or live); -1 none. Under RequestLock, as are
    // the live pool's Polyphony and PoolSize where the window reads them.
    int32_t PreparedPolyphony = -1;
    synth::BlockSwap<synth::PreparedPool> PoolSwap;
    synth::PoolRequestLock RequestLock;

protected:
    bool ControllerOn(int32_t Controller) const { return this->ControllerState.Raw[Controller] >= 0.5f; }
    bool LegatoWanted() const { return Legato || ControllerOn(kLegatoCC); }
    // The effective legato mode of the next note, 0 when it is not legato.
    int32_t LegatoModeFor(bool AnySounding) const
    {
        if (!LegatoWanted() || !AnySounding) return 0;
        return synth::EffectiveLegatoMode(LegatoMode, LegatoPattern, LegatoCounter);
    }

    // Audio thread, under the card lock: the prepared pool becomes the live one and takes the
    // old voices back with it. Sounding notes stop: every new voice starts free.
    void InstallPool(synth::PreparedPool& Pool)
    {
        Rebuilding = true;
        std::swap(Voices, Pool.Voices);
        Polyphony = Pool.Polyphony;
        PoolSize = int32_t(Voices.size());
        HighestUsedVoice = 0;
        OldestVoice = 0;
        SoundingCount = 0;
        LastVoice = Voices.empty() ? nullptr : Voices[0].get();
        if (LastVoice) LastVoice->GlidePitch = float(synth::kNoNote);
        LastNoteKey = synth::kNoNote;
        ForEachVoice([&](TVORNVoice& v) { v.AttachTransport(&Transport); });
        // Tempo and key may have moved since the GUI thread built the pool.
        UpdateVoicesTempo();
        UpdateVoicesKey();
        Rebuilding = false;
    }
    void PostPoolBuild()
    {
        if (!BuildPosted.exchange(true) && !PostBack(0, nullptr, 0, 0, PoolRequestHandler())) BuildPosted = false;
    }
    void HandlePoolRequest(const PostBackRequest&)
    {
        BuildPosted = false;
        PreparePool();
    }
    TPostBackHandler PoolRequestHandler()
    {
        return TPostBackHandler::Of<&TRizudUdivSynthBase::HandlePoolRequest>(this);
    }
    std::atomic<bool> BuildPosted{false};
    // Window thread only: a pool asked for during a bulk update waits for its end.
    bool BuildAfterUpdate = false;

    // After the trigger, in first-note mode: the envelopes of a note that is not legato take
    // over from the longest-running voice while that one is held.
    void ContinueFirstNote(TVORNVoice& v, const VoiceTriggerRecord& r)
    {
        if (!FirstNoteEnvelope || r.IsLegato) return;
        TVORNVoice* first = Voice(OldestVoice);
        if (!first || first == &v || first->State != kVoiceHeld) return;
        auto* to = dynamic_cast<TDSPEnvVoice*>(&v);
        auto* from = dynamic_cast<TDSPEnvVoice*>(first);
        if (!to || !from) return;
        to->Envelope1.ContinueLegato(&from->Envelope1, r, to->Velocity);
        to->Envelope2.ContinueLegato(&from->Envelope2, r, to->Velocity);
    }

    void TriggerChosen(TVORNVoice& v, const TCardMidiEvent& Event, int32_t Key, int32_t Sounding, int32_t Mode,
                       TVORNVoice* Source)
    {
        HighestUsedVoice = std::max(HighestUsedVoice, int32_t(v.PoolIndex) + 1);
        const uint8_t prev = v.State;
        v.State = kVoiceFree;
        const int32_t velocity = std::clamp<int32_t>(Event.Value, 0, 127);
        float level = float(velocity) * (1.0f / 127.0f);
        if (ControllerOn(kSoftCC)) level *= SoftPedalFactor;
        v.Velocity = std::min(level, 1.0f);
        v.Channel = Event.Channel;

        VoiceTriggerRecord r;
        r.IsLegato = Mode > 0;
        r.ResetMode = XNNMode;
        r.LegatoModeUsed = uint8_t(Mode);
        r.LegatoPattern = Mode > 0 ? std::min<uint8_t>(LegatoPattern, 127) : 0;
        r.PrevState = prev;
        r.Source = Source;
        r.Voice = &v;
        r.Key = int16_t(Key);
        r.Velocity = int16_t(velocity);
        r.PoolIndex = v.PoolIndex;
        r.Spare = -1;
        const float mod = this->ChannelValues[cards::kModWheel];
        r.ContinueScale = (1.0f + float(velocity - 64) * VelToEnvCont / 64.0f) * (1.0f + MDWToEnvCont * mod) *
                          (1.0f + float(Key - 60) / 60.0f * KeyToEnvCont);
        r.ContinueLevel = EnvContAmt * r.ContinueScale;
        r.EnvContAmt = EnvContAmt;
        r.EnvContXFadeLen = EnvContXFadeLen;
        DecideTrigger(r, SequencePlayerMode, OscResetArmed);
        r.LevelFactor = r.ContinueLevel;
        if (EnvContXFadeLen > 0.0f) r.TimeFactor = EnvContXFadeLen;
        r.FreeRun = r.Action(kOscPhaseAction) != kActRestart;
        r.SamplerRestart = r.Action(kSampleOscAction);
        r.PreviousVoice = r.Source;
        TriggerVoice(r);
        ContinueFirstNote(v, r);

        if (ControllerOn(kSustainCC)) {
            v.SustainMark = 1;
            v.ReleasePending = 0;
        }
        v.HoldMark = ControllerOn(kHold2CC) ? 1 : 0;
        v.HoldReleasePending = 0;
        v.State = kVoiceHeld;
        v.Key = int16_t(Key);
        v.SoundingKey = int16_t(Sounding);
        v.NoteInfo.PrevKey = LastKey;
        v.NoteInfo.PrevVelocity = LastVelocity;
        LastKey = int16_t(Sounding);
        LastVelocity = int16_t(velocity);
        v.GlideFromKey = float(LastNoteKey == synth::kNoNote ? Sounding : LastNoteKey);
        LastNoteKey = Sounding;
        v.Age = 0;
        v.StepMarker = -1;
        v.CardCounter = -1;
        v.Delay.Start(this->MidiEventOffset, this->Frames());
        StartVoice(v.PoolIndex);
        // Counts sounding voices: a voice taken while it still sounds is counted already,
        // and the renderer takes each voice off only once, when it ends.
        if (prev == kVoiceFree) ++SoundingCount;
    }
};
