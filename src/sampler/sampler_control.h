#pragma once

// The common state and protocol of the sample-playback engines a sampler voice owns. The
// voice sets key, velocity, pitch and source; the engine renders one millisecond of stereo
// sound into its work buffer per block.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"
#include "dsp/start_delay.h"
#include "foundation/midi_utils.h"
#include "sampler/sample_read.h"

class TSampler;
class TSBPreset;
namespace smp {
class PlayBanks;
class PlayBanksPublisher;
} // namespace smp
class TSBSample;

// The owning voice's note: envelope stage times are scaled by TimeFactor.
struct TSamplerNoteRecord {
    int16_t Key = 60;
    int16_t Velocity = 127;
    float TimeFactor = 1.0f;
};

// The most zones any program of the banks offers and the most of them one note can sound:
// a player with this much room starts every note of the banks without allocating.
struct TSamplerPlayRoom {
    int32_t Zones = 0;
    int32_t Layers = 0;
    // The types filters 1 and 2 of the zones use (bit n: type n), built ahead in every player.
    uint64_t FilterTypes[2] = {0, 0};
    // Whether a player given this room has all the room Other asks for.
    bool Holds(const TSamplerPlayRoom& Other) const
    {
        return Zones >= Other.Zones && Layers >= Other.Layers && (Other.FilterTypes[0] & ~FilterTypes[0]) == 0 &&
               (Other.FilterTypes[1] & ~FilterTypes[1]) == 0;
    }
};

// Where an owner has a block mixed: its two channels (Frames long) at a gain, and a pair of
// scratch blocks (ScratchFrames and the spare each) that all its voices share: one voice's
// block then finds them in the cache, where blocks of its own would have left it since.
struct TSamplerMixTarget {
    float* Left = nullptr;
    float* Right = nullptr;
    float Gain = 1.0f;
    int32_t Frames = 0;
    float* ScratchLeft = nullptr;
    float* ScratchRight = nullptr;
    int32_t ScratchFrames = 0;
};

enum class TNotePhase : uint8_t { Held = 0, Released = 1, Finished = 2 };

class TDSPSamplerControl : public TDSPControl {
public:
    TDSPSamplerControl();
    ~TDSPSamplerControl() override;

    // Frames of room after the block, so that readers may run a little ahead.
    static constexpr int32_t kWorkSpare = 48;

    uint8_t Interpolation = 0;
    float Pitch = 60.0f;
    SampleReadRoutine ReadRoutine = &ReadMonoLinear;
    int32_t Key = 0;
    int32_t Velocity = 0;
    int32_t TickCount = 0;
    int32_t Elapsed = 0;
    int32_t ReleaseTicks = 0;
    uint8_t HasSource = 0;
    uint8_t SourcePending = 0;
    intptr_t SourceBank = 0, SourceProgram = 0;
    TNotePhase NotePhase = TNotePhase::Held;
    uint8_t Started = 0;
    float Gain = 1.0f;
    // The key's factor in the voice level Gain follows (the card's key-to-volume tracking): a
    // SoundFont was authored without one, so its zones take it back out.
    float KeyLevelFactor = 1.0f;
    int16_t KeyOffset = 0;
    TSBSample* Sample = nullptr;
    TSBPreset* Preset = nullptr;
    int32_t Bank = 0, Program = 0;
    int32_t BankNumber = -1;
    TSampler* Sampler = nullptr;
    // The sampler's play copy of its banks that the source was found in: held from a note's
    // start, so that an edit meanwhile neither changes nor frees what the note reads.
    const smp::PlayBanks* PlayingBanks = nullptr;
    smp::PlayBanksPublisher* PlayingFrom = nullptr;
    uint64_t PlayingGeneration = 0;
    // A source was set: a newer copy loads it again.
    uint8_t SourceGiven = 0;
    uint8_t ReleaseDone = 0;
    uint8_t Percussion = 0;
    uint8_t IgnoreInstrEnv = 0;
    uint8_t IgnorePan = 0;
    uint8_t PresetByIndex = 0;
    uint8_t PresetMode = 1;
    TSamplerNoteRecord* NoteRecord;
    TChannelParamsRecord* ChannelParams;
    // Left and right channel gains for SoundFont zones in place of the record's LeftGain and
    // RightGain, where the card keeps them (two floats); none keeps the record's.
    const float* SoundFontGains = nullptr;
    PluginStateRecord* ControllerState;
    // Interleaved left/right, (block length + kWorkSpare) frames.
    std::vector<float> WorkBuffer;

    virtual void ClearSource() {}
    virtual void SetStartPosition(float /*fraction*/) {}
    virtual void SetSource(intptr_t bank, intptr_t program, uint8_t percussion, int32_t bankNumber);
    virtual void LoadSource(int32_t /*bank*/, int32_t /*program*/) {}
    virtual void RenderBlock() {}
    // One block added into the owner's two channels at a gain: RenderBlock, then the
    // WorkBuffer's frames added; a player may mix straight into them instead, which leaves the
    // WorkBuffer as it was.
    virtual void RenderInto(const TSamplerMixTarget& target);
    // A hint from an owner that renders other voices first: the memory may start fetching what
    // this engine's next block reads, step 0 two voices ahead, step 1 the voice before.
    virtual void PrefetchBlock(int32_t /*step*/) {}
    // Asks for the fields a block reads, past the base control's, without a call through
    // the engine's class (whose table is not in the cache yet either).
    void PrefetchFields() const
    {
        const char* from = reinterpret_cast<const char*>(&Interpolation);
        for (int32_t line = 0; line < 5; ++line)
            __builtin_prefetch(from + 64 * line);
    }
    // The block of a voice whose note started inside a block: rendered into the WorkBuffer, left
    // silent from frame Until on, passed through the voice's start delay there and added into the
    // target's channels at its gain.
    void RenderDelayed(const TSamplerMixTarget& target, dsp::StartDelay& delay, int32_t Until);
    // What a voice ended in an earlier block still had on its way through its start delay, added
    // to the start of the two channels (of Frames); the delay is then empty.
    static void DrainInto(dsp::StartDelay& delay, float* left, float* right, int32_t Frames);
    virtual void TakeOver(const TDSPSamplerControl& other);
    virtual void ResetPlayState();
    // Note-off: the next block hands the release to the envelopes, once per note, at frame
    // Frame of that block where the player takes it there (0: at its start).
    void NoteOff(int32_t Frame = 0);
    // The frame of the block the waiting release lets go at.
    int32_t ReleaseFrame = 0;
    // Voice reset: the note is over.
    void EndNote();
    virtual void StartNote();
    virtual void SourceNotify(int32_t /*value*/) {}
    virtual void ApplyPendingSource() {}
    virtual void FastRelease() {}
    // Makes the room before the audio thread needs it: off the render, after banks change.
    virtual void Reserve(const TSamplerPlayRoom& /*room*/) {}
    virtual void SetControllerState(PluginStateRecord& record) { ControllerState = &record; }

    void BuffersChanged() override;
    void ReleaseBuffers() override;

    // Before a source is resolved: takes the sampler's newest copy when it is not the one held,
    // and then asks for the source to be found again in it.
    void TakeCurrentBanks();
    // Gives the held copy back (a retired one is then freed on the window thread).
    void LetGoOfBanks();

    void UpdateSource(intptr_t bank, intptr_t program, bool force, uint8_t percussion, int32_t bankNumber);
    void SetKey(int32_t k) { Key = k; }
    void SetVelocity(int32_t v) { Velocity = v; }
    void SetPitch(float p) { Pitch = p; }
    // A controller inside the block (a pitch bend) moves the pitch from a frame of the player's
    // block on: the next block reads at Pitch up to the first such frame and at each pitch from
    // its own, and forgets them. Frames come in rising order (a later pitch at the same frame
    // replaces the one before); past the last room the latest pitch goes on from the frame of
    // the last one kept.
    struct PitchFrom {
        int32_t Frame = 0;
        float Pitch = 0.0f;
    };
    static constexpr int32_t kPitchChanges = 4;
    std::array<PitchFrom, kPitchChanges> PitchChanges{};
    int32_t PitchChangeCount = 0;
    void SetPitchFrom(int32_t Frame, float P)
    {
        if (Frame <= 0) return;
        if (PitchChangeCount > 0) {
            PitchFrom& last = PitchChanges[size_t(PitchChangeCount - 1)];
            if (last.Frame > Frame) return;
            if (last.Frame == Frame || PitchChangeCount == kPitchChanges) {
                last.Pitch = P;
                return;
            }
        }
        PitchChanges[size_t(PitchChangeCount++)] = {Frame, P};
    }
    // What of the card's channel changed inside the block (its volume and pan, the LFO depths
    // the modulation wheel sets): the next block plays with Before up to Frame, in rising order,
    // and from the last such frame on with what it reads then, and forgets them. Past the room a
    // later change acts from the frame of the last one kept. Only the instrument player takes them.
    enum ChannelWord : int32_t {
        kWordLeftGain,
        kWordRightGain,
        kWordSoundFontLeft, // a SoundFont zone's gains, where the card keeps them apart
        kWordSoundFontRight,
        kWordPitchLfo,
        kWordVolumeLfo,
        kWordPanLfo,
        kWordCutoffLfo,
        kChannelWords
    };
    using ChannelWords = std::array<float, kChannelWords>;
    struct ChannelUntil {
        int32_t Frame = 0;
        ChannelWords Before{};
    };
    static constexpr int32_t kChannelChanges = 4;
    std::array<ChannelUntil, kChannelChanges> ChannelChanges{};
    int32_t ChannelChangeCount = 0;
    void SetChannelUntil(int32_t Frame, const ChannelWords& Before)
    {
        if (Frame <= 0 || ChannelChangeCount == kChannelChanges) return;
        ChannelChanges[size_t(ChannelChangeCount++)] = {Frame, Before};
    }
    void SetInterpolation(uint8_t q) { Interpolation = q; }
    void SetIgnorePan(uint8_t v) { IgnorePan = v; }
    void SetIgnoreInstrEnv(uint8_t v)
    {
        if (v != IgnoreInstrEnv) IgnoreInstrEnv = v;
    }
    // Frames of one block: the work buffer holds this many plus the spare.
    int32_t WorkFrames() const { return int32_t(WorkBuffer.size() / 2) - kWorkSpare; }
};

// The scratch pair an owner's voices share (see TSamplerMixTarget), and the rest of what an
// owner that renders its voices one after another into its channels does around them.
class TSamplerVoiceMix {
public:
    // Off the render, whenever the block length may have changed.
    void Size(int32_t blockLength);
    // The owner's two channels at a gain, with the shared pair when it has room.
    TSamplerMixTarget Target(float* left, float* right, float gain, int32_t frames);
    // Before voice i of count renders: the players of the two after it start fetching their
    // next block (playerAt(j): voice j's player, null when it does not sound).
    template <class PlayerAt> static void FetchAhead(int32_t i, int32_t count, PlayerAt playerAt)
    {
        for (int32_t ahead = 2; ahead >= 1; --ahead)
            if (i + ahead < count)
                if (TDSPSamplerControl* next = playerAt(i + ahead)) next->PrefetchBlock(2 - ahead);
    }

private:
    // Left then right, each the block and the spare.
    std::vector<float> Scratch;
};

namespace smp {
// The shared records a new engine points at until its voice gives it its own.
TSamplerNoteRecord& DefaultNoteRecord();
TChannelParamsRecord& DefaultChannelParams();
PluginStateRecord& DefaultControllerState();
} // namespace smp
