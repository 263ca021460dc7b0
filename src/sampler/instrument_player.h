#pragma once

// Plays one note of a bank instrument or preset: every zone whose key and velocity ranges hold
// the note sounds with its own read position, envelopes and pitch, updated once per block.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/butterworth_flt32.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/env_stages.h"
#include "dsp/multi_filter.h"
#include "dsp/saturators.h"
#include "dsp/shapers.h"
#include "sampler/block_mix.h"
#include "sampler/sampler_control.h"
#include "sampler/zone_reader.h"

class TSBPresetZone;
class TSBInstrumentZone;
class TSBInstrument;
class TSamplerBanks;
struct TSBZoneParams;

// Words of the card's per-channel modulation record the player reads.
namespace smp::cp {
inline constexpr int kCutoffLfoMod = 0, kCutoffEnvMod = 4, kCutoffScale = 7, kQOffset = 8, kLfoDelayScale = 20,
                     kLfoRateScale = 21, kFilterTypeOverride = 29;
inline constexpr int kVolumeLfoMod = 2, kPanLfoMod = 3, kChannelGain = 5, kLeftGain = 9, kRightGain = 10,
                     kAttackScale = 11, kDecayScale = 12, kSustainOffset = 13, kReleaseScale = 14, kModAttackScale = 15,
                     kModDecayScale = 16, kModSustainOffset = 17, kModReleaseScale = 18, kStartOffset = 19,
                     kPitchLfoMod = 1, kRateScale = 28;
} // namespace smp::cp

namespace smp {
// What of a channel record C (and the SoundFont gains SoundFontGains beside it, or none) a
// change inside the block keeps for the players.
inline TDSPSamplerControl::ChannelWords ChannelWordsOf(const TChannelParamsRecord& C, const float* SoundFontGains)
{
    return {C[size_t(cp::kLeftGain)],     C[size_t(cp::kRightGain)],
            SoundFontGains ? SoundFontGains[0] : C[size_t(cp::kLeftGain)],
            SoundFontGains ? SoundFontGains[1] : C[size_t(cp::kRightGain)],
            C[size_t(cp::kPitchLfoMod)],  C[size_t(cp::kVolumeLfoMod)], C[size_t(cp::kPanLfoMod)],
            C[size_t(cp::kCutoffLfoMod)]};
}
} // namespace smp

struct TSamplerZoneParts {
    TEnvStages Env1, Env2;
    // The current note's filters: 1 and 2 of the left channel, 1 and 2 of the right.
    TDSPMultiFilter *Filter1L = nullptr, *Filter2L = nullptr, *Filter1R = nullptr, *Filter2R = nullptr;
    // The four's filters, one for every type the banks use (built ahead by Reserve), so that a
    // note whose zone filters with another type than the last takes its own without allocating.
    std::array<std::vector<std::unique_ptr<TDSPMultiFilter>>, 4> FilterSets;
    TDSPDistortion1 DistortionL, DistortionR;
    TDSPMultiShaper1 Shaper1L, Shaper2L, Shaper1R, Shaper2R;
    TDSPOscillator LFO[3];
};

struct TSamplerZoneState {
    TZoneReadState Read;
    float GainLeft = 0.0f, GainRight = 0.0f;
    // In a block the channel changes in: LFO 1's value, the level and pan before the volume
    // and clamps, and the envelopes' gain the update made, for the runs before a change.
    float RunLfo1 = 0.0f, RunLevel = 1.0f, RunPan = 0.5f, RunEnv = 0.0f;
    TSBPresetZone* PresetZone = nullptr;
    TSBInstrumentZone* InstrumentZone = nullptr;
    const TSBZoneParams* Params = nullptr;
    TSBSample* Sample = nullptr;
    int32_t ZoneIndex = 0;
    float GlideRecip = 0.0f, AttackRecip = 0.0f, ReleaseRecip = 0.0f;
    int32_t Start = 0;
    int32_t LoopType = 0;
    float VelocityCutoffFactor = 1.0f;
    float Flt1LFOAmount[3] = {}, Flt2LFOAmount[3] = {};
    int32_t LFO1Wait = 0;
    float LastLFO1RateFactor = 1.0f;
    bool Processing = false;
    int32_t RootKey = 60;
    float ScaleFactor = 1.0f, BaseStep = 1.0f, KeyVolumeFactor = 1.0f, TuneOffset = 0.0f;
    // The note number of the last update, before tuning by LFOs.
    float Note = 60.0f;
    bool Stereo = false;
    bool Env2On = false;
    // A zone of a SoundFont bank: it pans and follows velocity as the format's players do.
    bool SoundFontZone = false;
    // Its volume envelope on the decibel scale, as the import makes it, follows the format: its
    // sustain attenuates on the format's full 100 dB, and its decay and release fall 96 dB per
    // decay and release time, the release on to 96 dB down.
    bool SoundFontRule = false;
    // A SoundFont zone's level against the card's: its velocity follows the format's default
    // curve, (velocity / 127) squared, in place of the card's.
    float SoundFontVelocity = 1.0f;
    ZoneReadRoutine Reader = nullptr;
    TSamplerZoneParts* Parts = nullptr;
    // Filter 1's biquad records, left and right, when it is the first low-pass type, whose
    // block the player runs itself; and whether its cutoff is open to the half rate, where it
    // passes the signal unchanged and is not run.
    TButterworthRecord* LowPass1[2] = {};
    bool LowPass1Open = false;
    smp::TBiquadSteps LowPass1Steps; // for both records: they share their coefficients
    // 0 playing, 1 both envelopes releasing or off, 2 ended.
    uint8_t ZonePhase = 0;
    // Bit k: LFO k + 1 is on and, for 2 and 3, routed somewhere (the prefetch asks for it
    // without reading the parameters).
    uint8_t LFOsOn = 0;
    // LFO 1 was routed nowhere in the last update: its value was not made.
    uint8_t LFO1Skipped = 0;
    // The values last handed to the filters (NaN: none yet since the zone's set-up). A filter
    // clamps what it is given, so only the value asked for tells that nothing changed.
    float SetCutoff1 = kNotSet, SetQ1 = kNotSet, SetCutoff2 = kNotSet;
    // The last block's inputs and results of the update's exponentials, which mostly repeat
    // from block to block: the note and its step factor, the pan and its two gains, filter
    // 1's cutoff and velocity factor and their note, the "Add" mode's note and its frequency.
    float StepNote = kNotSet, StepFactor = 1.0f;
    float PanOf = kNotSet, PanLeft = 0.0f, PanRight = 0.0f;
    float Cutoff1Hz = kNotSet, Cutoff1Velocity = kNotSet, Cutoff1Note = 0.0f;
    float Cutoff1AddNote = kNotSet, Cutoff1AddHz = 0.0f;
    static constexpr float kNotSet = std::numeric_limits<float>::quiet_NaN();
};

class TDSPSamplerInstr : public TDSPSamplerControl {
public:
    TDSPSamplerInstr();
    ~TDSPSamplerInstr() override;

    std::vector<TSamplerZoneState> Candidates;
    // Indexes into Candidates of the current note's zones, in selection order.
    std::vector<int32_t> Active;
    std::vector<std::unique_ptr<TSamplerZoneParts>> Parts;
    std::vector<float> ScratchLeft, ScratchRight;

    void SetInfo(TDSPRateInfo& record) override;
    void ClearSource() override;
    void SetStartPosition(float fraction) override;
    void LoadSource(int32_t bank, int32_t program) override;
    void RenderBlock() override;
    void RenderInto(const TSamplerMixTarget& target) override;
    void PrefetchBlock(int32_t step) override;
    void StartNote() override;
    void ApplyPendingSource() override;
    void FastRelease() override;
    void Reserve(const TSamplerPlayRoom& room) override;
    // Measures what the banks' programs need and builds their preset zones' combined
    // parameters, which a note start would otherwise make on the audio thread.
    static TSamplerPlayRoom PrepareBanks(TSampler& sampler);

    TSamplerZoneState& ActiveZone(int32_t k) { return Candidates[size_t(Active[size_t(k)])]; }
    static float VelocityCutoffFactor(int32_t velocity);
    // The read kernel of a zone at a quality (1..6): higher orders only for the mono
    // configurations whose looping and processing allow them, linear otherwise; during an
    // export the best quality reads every zone with the six-point kernel.
    static SampleReadRoutine ZoneKernel(const TSBZoneParams& p, bool stereo, int32_t loopType, int32_t quality,
                                        bool exporting = false);

private:
    void ReallocScratch();
    std::unique_ptr<TSamplerZoneParts> MakeParts();
    void SetupZone(TSamplerZoneState& z);
    void Trigger();
    void UpdateZone(TSamplerZoneState& z);
    // The zone's note at the card's pitch P before its tuning and LFOs, the note released or not.
    float ZoneNote(const TSamplerZoneState& z, float P, bool Released) const;
    // The zone's block read into l and r in runs, each pitch of the block from its frame (the
    // release pitch from the frame the block lets go at).
    void ReadInRuns(TSamplerZoneState& z, float* l, float* r, int32_t frames);
    void RenderZone(TSamplerZoneState& z);
    // The zone's envelopes let go (at the note's release).
    void LetGo(TSamplerZoneState& z);
    void LetGoFrom(TSamplerZoneState& z, float* l, float* r, int32_t From, int32_t Frames);
    // The zone's gains gl, gr at level g and pan before their clamps, the envelopes' gain env and
    // the channel's gains (cl, cr; sfl, sfr for a SoundFont zone).
    void ZoneGains(TSamplerZoneState& z, float g, float pan, float env, float cl, float cr, float sfl, float sfr,
                   float& gl, float& gr);
    // The zone's block l, r added to the output in runs, each at the channel's values there.
    void MixInRuns(TSamplerZoneState& z, const float* l, const float* r, float scale, int32_t frames);
    // The block's zones, mixed into the WorkBuffer or, from RenderInto, into its target.
    void RenderZones();
    // Filter 1 of one channel over the block in runs, each at the cutoff before its change.
    void RunFilter1InRuns(TSamplerZoneState& z, int channel, float* block, int32_t frames);
    void PrefetchZone(const TSamplerZoneState& z, int32_t step);
    void ApplyRate(TSamplerZoneParts& parts);
    void SetLFO1Frequency(TSamplerZoneState& z);
    void AddCandidate(TSBPresetZone* pz, TSBInstrumentZone* iz, int32_t index, bool soundFont);
    TSBPreset* FindPreset(const TSamplerBanks& banks, int32_t bank, int32_t program) const;
    // Every zone of the source that a note could play, in the order the candidates are kept.
    template <class Visit> static void ForEachSourceZone(TSBPreset* preset, TSBInstrument* instrument, Visit visit);
    // Audio thread, while a note sounds: moves it to a newer play copy when that copy holds the
    // same zones over the same samples, so parameter edits reach the sounding note.
    void FollowNewerBanks();
    // The newest copy the sounding note could not follow: not tried again.
    uint64_t PassedGeneration = 0;

    // The pitch changes of the block being rendered.
    int32_t BlockPitchChanges = 0;
    // The frame the block being rendered lets its held zones go at; 0: none.
    int32_t BlockReleaseFrame = 0;
    // The channel changes of the block being rendered.
    int32_t BlockChannelChanges = 0;
    // In such a block, filter 1's cutoff of the zone being rendered up to each change, and
    // whether one differs from the block's.
    std::array<float, kChannelChanges> RunCutoff1{};
    bool Cutoff1Runs = false;
    // RenderInto's target for the block being rendered; none: the WorkBuffer.
    const TSamplerMixTarget* Target = nullptr;
    // The current note's first two zones, which PrefetchBlock asks for from the player itself:
    // reached through Active, they would wait on its memory first.
    std::array<const TSamplerZoneState*, 2> FirstZones{};
    // PrefetchBlock's steps 0 and 1 were asked for since the last block.
    uint8_t FetchedAhead = 0;
};
