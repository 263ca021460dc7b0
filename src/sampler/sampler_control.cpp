/*
 * Does the work that all sample engines share: it holds a play copy of the sampler's banks,
 * remembers the requested source, tracks the note's phase and adds rendered blocks to the owner's
 * channels. SetSource just records the request and raises SourcePending; finding the source is
 * left to an engine's ApplyPendingSource. TakeCurrentBanks and LetGoOfBanks pair what is acquired
 * from a publisher with its release. BuffersChanged must have sized WorkBuffer before a block is
 * mixed, because the frame counts are taken from its size.
 */
#include "sampler/sampler_control.h"

#include <algorithm>
#include <array>

#include "foundation/hot_code.h"
#include "sampler/block_mix.h"
#include "sampler/sampler.h"

void TSamplerVoiceMix::Size(int32_t blockLength)
{
    // A block of 44 frames gives 2 * (44 + 48) = 184 floats, 92 for each channel.
    Scratch.assign(2 * size_t(std::max(blockLength, 0) + TDSPSamplerControl::kWorkSpare), 0.0f);
}

TLV_HOT TSamplerMixTarget TSamplerVoiceMix::Target(float* left, float* right, float gain, int32_t frames)
{
    TSamplerMixTarget target{left, right, gain, frames};
    const size_t half = Scratch.size() / 2;
    // With 92 floats a side, 44 frames remain after the spare. A block length of zero leaves just
    // the spare, and the scratch pointers then stay null.
    if (half > size_t(TDSPSamplerControl::kWorkSpare)) {
        target.ScratchLeft = Scratch.data();
        target.ScratchRight = Scratch.data() + half;
        target.ScratchFrames = int32_t(half) - TDSPSamplerControl::kWorkSpare;
    }
    return target;
}

namespace smp {

TSamplerNoteRecord& DefaultNoteRecord()
{
    static TSamplerNoteRecord record;
    return record;
}

TChannelParamsRecord& DefaultChannelParams()
{
    static TChannelParamsRecord record = [] {
        TChannelParamsRecord r{};
        InitChannelParamsRecord(r);
        return r;
    }();
    return record;
}

PluginStateRecord& DefaultControllerState()
{
    static PluginStateRecord record;
    return record;
}

} // namespace smp

TDSPSamplerControl::TDSPSamplerControl()
    : NoteRecord(&smp::DefaultNoteRecord()), ChannelParams(&smp::DefaultChannelParams()),
      ControllerState(&smp::DefaultControllerState())
{
    ClearSource();
}

TDSPSamplerControl::~TDSPSamplerControl()
{
    ClearSource();
    LetGoOfBanks();
}

void TDSPSamplerControl::TakeCurrentBanks()
{
    smp::PlayBanksPublisher* from = Sampler ? &Sampler->Playback : nullptr;
    // The same publisher at the same generation, or no sampler before and now, leaves the held
    // copy in place.
    if (from == PlayingFrom && (!from || from->Generation() == PlayingGeneration)) return;
    // Must come before PlayingFrom changes, since the old copy goes back to the publisher it came
    // from.
    LetGoOfBanks();
    PlayingFrom = from;
    PlayingBanks = from ? from->Acquire() : nullptr;
    PlayingGeneration = PlayingBanks ? PlayingBanks->Generation : 0;
    if (SourceGiven) SourcePending = 1;
}

void TDSPSamplerControl::LetGoOfBanks()
{
    if (PlayingFrom) PlayingFrom->Release(PlayingBanks);
    PlayingFrom = nullptr;
    PlayingBanks = nullptr;
    PlayingGeneration = 0;
}

void TDSPSamplerControl::SetSource(intptr_t bank, intptr_t program, uint8_t percussion, int32_t bankNumber)
{
    SourceBank = bank;
    SourceProgram = program;
    Percussion = percussion;
    BankNumber = bankNumber;
    SourcePending = 1;
    SourceGiven = 1;
    // Also reached through UpdateSource, which skips the call when nothing differs, so an
    // unchanged selection leaves RunPosition as it is.
    RunPosition = -1;
}

void TDSPSamplerControl::UpdateSource(intptr_t bank, intptr_t program, bool force, uint8_t percussion,
                                      int32_t bankNumber)
{
    if (force || SourcePending || bank != SourceBank || program != SourceProgram || bankNumber != BankNumber ||
        percussion != Percussion)
        SetSource(bank, program, percussion, bankNumber);
}

void TDSPSamplerControl::TakeOver(const TDSPSamplerControl& other)
{
    Elapsed = other.Elapsed;
    ReleaseTicks = 0;
    Started = 1;
    ReleaseDone = 0;
    NotePhase = TNotePhase::Held;
}

void TDSPSamplerControl::ResetPlayState()
{
    Elapsed = 0;
    Started = 0;
    NotePhase = TNotePhase::Held;
    ReleaseFrame = 0;
}

void TDSPSamplerControl::NoteOff(int32_t Frame)
{
    // A finished note stays finished; a voice reused after an earlier release releases again.
    if (NotePhase == TNotePhase::Held) NotePhase = TNotePhase::Released;
    ReleaseTicks = 0;
    ReleaseDone = 0;
    ReleaseFrame = std::max(Frame, 0);
}

void TDSPSamplerControl::EndNote()
{
    NotePhase = TNotePhase::Finished;
    Elapsed = 0;
    // An older copy held by a quiet voice goes back now rather than at its next note.
    if (PlayingFrom && PlayingFrom->Generation() != PlayingGeneration) {
        // The source is dropped while the copy it was found in is still held; only then is the
        // copy given back.
        ClearSource();
        HasSource = 0;
        LetGoOfBanks();
    }
}

void TDSPSamplerControl::StartNote()
{
    TickCount = 0;
    // Distance from middle C in semitones: key 72 gives 12, key 48 gives -12.
    KeyOffset = int16_t(int16_t(Key) - 60);
}

void TDSPSamplerControl::RenderInto(const TSamplerMixTarget& target)
{
    RenderBlock();
    smp::AddSplitStereo(target.Left, target.Right, WorkBuffer.data(), target.Gain,
                        std::min(target.Frames, WorkFrames()));
}

TLV_HOT void TDSPSamplerControl::RenderDelayed(const TSamplerMixTarget& target, dsp::StartDelay& delay, int32_t Until)
{
    RenderBlock();
    const int32_t frames = std::min(target.Frames, WorkFrames());
    const int32_t until = std::clamp(Until, 0, frames);
    // Silenced ahead of the delay, so the cut is shifted together with the sound. The factor 2 is
    // for interleaved left and right samples.
    std::fill(WorkBuffer.begin() + 2 * until, WorkBuffer.begin() + 2 * frames, 0.0f);
    delay.Apply(WorkBuffer.data(), frames);
    smp::AddSplitStereo(target.Left, target.Right, WorkBuffer.data(), target.Gain, frames);
}

void TDSPSamplerControl::DrainInto(dsp::StartDelay& delay, float* left, float* right, int32_t Frames)
{
    if (delay.Frames() == 0) return;
    // Read before Drain, which empties the delay. The tail array has room for the longest delay,
    // while the mix stops at the caller's Frames.
    const int32_t frames = std::min(delay.Frames(), Frames);
    std::array<float, 2 * dsp::StartDelay::kMaxFrames> tail{};
    delay.Drain(tail.data());
    smp::AddSplitStereo(left, right, tail.data(), 1.0f, frames);
}

void TDSPSamplerControl::BuffersChanged()
{
    TDSPControl::BuffersChanged();
    // Built on the GUI thread with the new rate record, never in render.
    WorkBuffer.assign(size_t(std::max(Info->BlockLength, 0) + kWorkSpare) * 2, 0.0f);
}

void TDSPSamplerControl::ReleaseBuffers()
{
    WorkBuffer.clear();
    WorkBuffer.shrink_to_fit();
    TDSPControl::ReleaseBuffers();
}
