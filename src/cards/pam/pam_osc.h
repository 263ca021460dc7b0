#pragma once

// The per-voice oscillator of the Universal card. Every voice holds eight; the oscillator of
// slot N reads the card's settings record N. The card's parameter appliers write the record
// and set marks; the oscillator does the heavy work (resources, routine choice, sampler set-up)
// at the start of its next block, so a render never allocates in steady state: resources are
// applied off the audio thread whenever the settings that need them change.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/pam/pam_kernels.h"
#include "cards/pam/pam_stages.h"
#include "cards/pam/pam_table_build.h"
#include "dsp/dsp_control.h"
#include "dsp/mp_envelope_playback.h"
#include "dsp/picture_source.h"
#include "foundation/relaxed_value.h"

class TDSPOscillator;
class TDSPPitchBend1;
class TDSPMultiFilter;
class TVORNFFTFilter;
class TDSPSamplerInstr;
class TSampler;
struct TSamplerPlayRoom;
class TValueMap;
struct TFFTSettings;
struct TSamplerNoteRecord;
struct VoiceTriggerRecord;

namespace pam {

// A settings field that a parameter applier writes while the render reads it: one relaxed
// store, one relaxed load.
template <class T> using Relaxed = TRelaxedValue<T>;

inline constexpr int32_t kOscCount = 8;
inline constexpr int32_t kStageCount = 12;
inline constexpr int32_t kOscEnvCount = 23;
inline constexpr int32_t kFirstOscParam = 174;
inline constexpr int32_t kOscParamStride = 759;
inline constexpr int32_t kNoiseWrap = 16384;
inline constexpr int32_t kBuiltTableCapacity = 10340;
inline constexpr int32_t kStringBufferLength = 5000;
inline constexpr int32_t kHarmonicsLength = 2064;
inline constexpr float kMaxIncrement = 0.999f;
// Source blocks the card hands over: eight for FM, sync blocks from 13 on.
inline constexpr int32_t kSourceBlockCount = 26;
inline constexpr int32_t kSyncSourceBase = 13;
// Last sample indexes per modulating oscillator: FM from 0, Synch from 13, RM from 26.
inline constexpr int32_t kRMSourceBase = 26;
inline constexpr int32_t kSourceIndexCount = 39;
inline constexpr int32_t kVocodeBands = 12;
inline constexpr int32_t kHarmonicsRows = 16;
inline constexpr int32_t kPeakCount = 8;
inline constexpr int32_t kWaveTablePoints = 256;

enum Source : int16_t {
    kXStatic = 0,
    kXFree = 1,
    kShape = 2,
    kPAM = 3,
    kDynamic = 4,
    kNoise = 5,
    kWhite = 6,
    kImage = 7,
    kSamplerbank = 8,
    kSamplerVWS = 9,
    kAudioIn = 10,
};

// Stage order fields, in the record order (their default positions are 0..11).
enum Stage : int32_t {
    kStageRM = 0,
    kStageFormant,
    kStagePipe,
    kStageFlt1,
    kStageFlt2,
    kStageFlt3,
    kStageFlt4,
    kStageFFTFlt,
    kStageDist,
    kStagePitchShift,
    kStageFunc1,
    kStageFunc2,
};

// Filters an oscillator may own, in its resource order.
enum Filter : int32_t {
    kFlt1 = 0,
    kFlt2,
    kFlt3,
    kFlt4,
    kWGFlt1,
    kWGFlt2,
    kPipeFlt1,
    kPipeFlt2,
    kPipeInFlt,
    kSourceFlt,
    kFilterCount,
};

// A symmetric soft clipper (SetClipCurve).
struct TPAMClipCurve {
    float Centre = 0.0f, Clip = 1.0f, Smoothness = 0.0f;
    float Upper = 1.0f, Lower = -1.0f;
    float KneeStartU = 0.0f, KneeEndU = 0.0f, P1 = 0.0f, P0 = 0.0f, P2 = 0.0f;
    float KneeStartL = 0.0f, KneeEndL = 0.0f, Q1 = 0.0f, Q0 = 0.0f, Q2 = 0.0f;
    float Spare[4] = {};

    float Apply(float X) const
    {
        if (X > KneeEndU)
            X = Upper;
        else if (X > KneeStartU)
            X = (X * (X + P1) + P0) * P2;
        if (!(X >= KneeEndL))
            X = Lower;
        else if (!(X >= KneeStartL))
            X = (X * (X + Q1) + Q0) * Q2;
        return X;
    }
};
static_assert(sizeof(TPAMClipCurve) == 19 * sizeof(float));

void SetClipCurve(TPAMClipCurve& R, float Smoothness, float Centre, float Clip);
// N samples of a basic wave: 1 sine, 2 square, 3 saw, 4 triangle, 5 noise table, other sine.
void FillBasicWave(uint8_t Type, int32_t N, float* D);

// The card's audio inputs as the oscillator reads them: stereo interleaved blocks by index.
struct TPAMAudioInputs {
    void* Owner = nullptr;
    int32_t (*Count)(void* Owner) = nullptr;
    const float* (*Block)(void* Owner, int32_t Index) = nullptr;
};

// Filter-envelope amount and cutoff-controller factor of the voice.
struct TPAMControllerRecord {
    float FilterEnvAmount = 1.0f;
    float CutoffFactor = 1.0f;
};

// White noise of one card: seedable, so a render can be repeated.
class TPAMRandom {
public:
    explicit TPAMRandom(uint32_t Seed = 0x9E3779B9u) { SetSeed(Seed); }
    void SetSeed(uint32_t Seed) { state_ = Seed ? Seed : 0x9E3779B9u; }
    // Uniform in [0, 1).
    float Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) * (1.0f / 16777216.0f);
    }

private:
    uint32_t state_;
};

// The settings record of one oscillator slot. Fields the parameter appliers write while the
// render may read them are Relaxed; pointers are set at construction.
struct TPAMOscSettings {
    Relaxed<uint8_t> Enabled = 0;
    Relaxed<int16_t> Source = 0;
    Relaxed<int32_t> XWave = 6;
    Relaxed<float> Phase = 0.0f;
    Relaxed<uint8_t> WGEnabled = 0, PipeEnabled = 0, FFTFilterEnabled = 0, FormantsOn = 0;
    Relaxed<uint8_t> RMActive = 0, RMEnabled = 0, FMEnabled = 0, SynchEnabled = 0;
    Relaxed<int32_t> RMMode = 0;
    Relaxed<int32_t> HarmonicsMode = 0;
    Relaxed<int32_t> PAMUpdateFrequency = 0, PAMUpdMode = 0, PAMPeakCount = 0;
    Relaxed<int32_t> StereoMode = 0; // written by the oscillator
    Relaxed<int32_t> SamplerChannel = 0, Bank = 0, Patch = 0, BankNumber = 0;
    Relaxed<uint8_t> UsePatchEnv = 1;
    Relaxed<int32_t> AudioInChannel = 0, AudioInIndex = 0, AudioInMode = 0;
    Relaxed<float> AudioInShiftFrq = 0.0f, AudioInCoarse = 0.0f, AudioInFine = 0.0f, AudioInFrqTrack = 0.0f;
    Relaxed<uint8_t> SourceFltOn = 0;
    // Modulation inputs.
    Relaxed<uint8_t> FMActive = 0, SyncActive = 0;
    Relaxed<float> FMAmp = 0.0f, SynchAmp = 0.0f, FMMixClip = 1.0f;
    // The card's RM and Synch settings, the same in every record ("RM Mode" of the card is GlobalRMMode).
    Relaxed<float> RMAmp = 0.0f, RMDCOffset = 0.0f, RMClip = 0.0f, RMClipTo = 0.0f, SynchDCThreshhold = 0.0f;
    Relaxed<int32_t> GlobalRMMode = 0, RMMixMode = 0, RMClipMode = 0;
    Relaxed<int32_t> FMFunction = 0, FMMixMode = 0, FMMixClipMode = 0, SynchMixMode = 0, SynchFunction = 0;
    Relaxed<int32_t> DetuneCount = 0;
    Relaxed<float> Detune1 = 0.0f, Detune2 = 0.0f;
    Relaxed<uint8_t> Detune1Reverse = 0, Detune2Reverse = 0;
    // Stages.
    std::array<Relaxed<int32_t>, kStageCount> StageOrder{};
    std::array<Relaxed<uint8_t>, kFilterCount> FilterOn{};
    std::array<Relaxed<float>, kFilterCount> FilterType{};
    std::array<Relaxed<float>, kFilterCount> FilterCutoff{};
    Relaxed<int32_t> PitchShiftMode = 0;
    Relaxed<float> PitchShiftCoarse = 0.0f, PitchShiftFine = 0.0f, PitchShiftShiftFrq = 0.0f;
    Relaxed<int32_t> Func1Kind = 0, Func2Kind = 0;
    Relaxed<uint8_t> DistMode = 0;
    Relaxed<int32_t> DistType = 0, DistClipMode = 0;
    TPAMClipCurve DistClipCurve, PipeClipCurve, WGClipCurve;
    // Note start.
    Relaxed<int32_t> KeyMin = 0, KeyMax = 127, VelMin = 0, VelMax = 127;
    Relaxed<int32_t> NNMode = 0;
    Relaxed<uint8_t> ResetNewNote = 0;
    std::array<Relaxed<float>, 3> PAMModPhase{}, PAMModFrq{};
    Relaxed<int32_t> ImgIndex = -1;
    Relaxed<float> ImgPos = 0.0f;
    // Glide of this slot: card glide time times GlideAmt ("GlideAmt" / 100).
    Relaxed<float> GlideAmt = 1.0f, GlideTime = 0.0f, GlideTimeInv = 0.0f;
    // Mix, pitch modulation and tracking.
    Relaxed<float> Volume = 0.0f, Pan = 0.0f, Out = 0.0f;
    std::array<Relaxed<float>, 3> PITCHLFO{}, AMPLFO{};
    std::array<Relaxed<float>, 2> PITCHENV{};
    Relaxed<float> PATTSTART = 0.0f, PATTEND = 0.0f, PATTTIME = 0.0f, PATTTIMEInv = 0.0f;
    Relaxed<float> PRELEND = 0.0f, PRELTIME = 0.0f, PRELTIMEInv = 0.0f;
    Relaxed<float> ScaleTune = 0.0f, RootKey = 0.0f;
    Relaxed<int32_t> Delay = 0; // start delay in samples
    Relaxed<float> Detune1Coarse = 0.0f, Detune1Fine = 0.0f, Detune2Coarse = 0.0f, Detune2Fine = 0.0f;
    Relaxed<uint8_t> Detune1On = 0, Detune2On = 0;
    // Amp 1, Amp 2, Pan 1, Pan 2, Pitch 1, Pitch 2.
    std::array<Relaxed<int16_t>, 6> TrackSrc{};
    std::array<Relaxed<float>, 6> TrackAmt{};
    Relaxed<float> ESpeed = 0.0f;
    Relaxed<int16_t> ESpeedMode = 0;
    // Ring modulation, convolution and vocoder.
    Relaxed<int16_t> RMFunc = 0, RMConvMode = 0, RMVocodeMode = 0, VocodeNumBands = 0;
    Relaxed<float> RMConvInLen = 0.0f, RMConvIRLen = 0.0f, RMVocodeModSmooth = 0.0f, RMVocodeModBoost = 0.0f,
                   RMVocodeCarrBoost = 0.0f, VocodeAmp = 0.0f;
    std::array<Relaxed<float>, kVocodeBands> VocodeBandGain{}, VocodeBandCoef{}; // coefficient in radians per sample
    // Filters by the Filter order: Q and bandwidth, two track pairs.
    std::array<Relaxed<float>, kFilterCount> FilterQ{}, FilterBandwidth{}, FilterTrack1Amt{}, FilterTrack2Amt{};
    std::array<Relaxed<int16_t>, kFilterCount> FilterTrack1Src{}, FilterTrack2Src{};
    // FFT filter tracking (the filter's own settings are in FFTFilter).
    Relaxed<float> FFTFine = 0.0f, FFTBandwidthFine = 0.0f, FFTBase = 0.0f, FFTBase2 = 0.0f, FFTSmooth = 0.0f;
    Relaxed<float> FFTWindowAmt = 0.0f, FFTCutoffTrackAmt = 0.0f, FFTBandwidthTrackAmt = 0.0f;
    Relaxed<int16_t> FFTCutoffTrackSrc = 0, FFTBandwidthTrackSrc = 0;
    // Distortion.
    Relaxed<float> DistGain = 0.0f, DistGainFine = 0.0f, DistInpVol = 0.0f, DistDryWet = 0.0f;
    std::array<Relaxed<int16_t>, 3> DistTrackSrc{};
    std::array<Relaxed<float>, 3> DistTrackAmt{};
    // Dynamic variable wave shape; tracks PW, Curve, Skew, Speed, Len, Phase.
    Relaxed<float> DynVWSPW = 0.0f, DynVWSCurve = 0.0f, DynVWSSkew = 0.0f, DynVWSPhase = 0.0f, DynVWSSpeed = 0.0f,
                   DynVWSFine = 0.0f;
    Relaxed<int16_t> DynVWSLen = 0;
    std::array<Relaxed<int16_t>, 6> DynTrackSrc{};
    std::array<Relaxed<float>, 6> DynTrackAmt{};
    // Sends.
    Relaxed<float> FXSendGain = 0.0f, DrySendGain = 0.0f, FXDryMix = 0.0f, FXLevel = 0.0f, DryLevel = 0.0f;
    // Wave source and sampler.
    Relaxed<float> Mirror = 0.0f;
    Relaxed<int16_t> SmoothFactor = 0, Quality = 0;
    Relaxed<uint8_t> UseShape = 0, Normalize = 0;
    Relaxed<float> VWSSpeed = 0.0f, VWSSpeedFine = 0.0f, VWSReadSpeed = 0.0f, VWSReadSpeedFine = 0.0f,
                   VWSWaveLen = 0.0f, VWSPitch = 0.0f, VWSPitchFine = 0.0f;
    Relaxed<int16_t> VWSInterp = 0;
    // Speed, read speed, wave length, pitch.
    std::array<Relaxed<int16_t>, 4> VWSTrackSrc{};
    std::array<Relaxed<float>, 4> VWSTrackAmt{};
    // Harmonics.
    Relaxed<int16_t> HarmonicsUseLen = 0, HarmonicsWaveLen = 0, HarmonicsAmpLog = 0, HarmonicsTrackMode = 0,
                     HarmonicsNormalize = 0;
    struct HarmonicsRow {
        Relaxed<int16_t> Base = 0, Range = 0;
        Relaxed<int32_t> TrackSrc = 0;
        Relaxed<float> TrackAmt = 0.0f, Amp = 0.0f;
    };
    std::array<HarmonicsRow, kHarmonicsRows> HarmonicsRows{};
    // Waveguide string.
    Relaxed<float> StringLength = 0.0f, Damp = 0.0f, WGSpeedCrs = 0.0f, WGSpeedFine = 0.0f, WGFrq = 0.0f,
                   WGPhase = 0.0f, WGPosition = 0.0f, PreAmp = 0.0f, Feedback = 0.0f;
    Relaxed<uint8_t> UsePos = 0, WGSustain = 0;
    Relaxed<int16_t> WGFbkType = 0, WGClipMode = 0, StringDampTrkSrc = 0, StringLenTrkSrc = 0;
    Relaxed<float> StringDampTrkAmt = 0.0f, StringLenTrkAmt = 0.0f;
    // Pipe.
    Relaxed<int16_t> PipeInputMode = 0, PipeACoarse = 0, PipeBMode = 0, PipeBCoarse = 0, PipeFbkTrkSrc = 0,
                     PipeATrkSrc = 0, PipeBTrkSrc = 0, PipeF2TrkSrc = 0;
    Relaxed<float> PipeInputAmt = 0.0f, PipeAFine = 0.0f, PipeAFrqAdjust = 0.0f, PipeBFine = 0.0f,
                   PipeBFrqAdjust = 0.0f, PipeBFbk = 0.0f, PipeF1 = 0.0f, PipeF2 = 0.0f, PipeFbkDcy = 0.0f,
                   PipeFbkDamp = 0.0f, PipeFbkVol = 0.0f, PipeFbkTrkAmt = 0.0f, PipeATrkAmt = 0.0f, PipeBTrkAmt = 0.0f,
                   PipeF2TrkAmt = 0.0f;
    // Image source; tracks speed, read speed, wave length.
    Relaxed<int16_t> ImgMode = 0, ImgWaveLen = 0, ImgFunc = 0;
    Relaxed<float> ImgRed = 0.0f, ImgGreen = 0.0f, ImgBlue = 0.0f;
    std::array<Relaxed<int16_t>, 3> ImgTrackSrc{};
    std::array<Relaxed<float>, 3> ImgTrackAmt{};
    // PAM peak table.
    Relaxed<int16_t> PAMFunc = 0, PAMEnvFunc = 0;
    std::array<Relaxed<int16_t>, 3> PAMModMode{}, PAMModWave{};
    std::array<Relaxed<float>, 3> PAMModAmp{};
    Relaxed<float> PAMDCAdjust = 0.0f, PAMFrqCoarse = 0.0f, PAMFrqFine = 0.0f;
    Relaxed<int32_t> ForceLen256 = 0;
    std::array<Relaxed<float>, kPeakCount> PeakFrq{}, PeakYOffset{}, PeakMod1{}, PeakMod2{}, PeakMod3{};
    std::array<Relaxed<int32_t>, kPeakCount> PeakLen{};
    // Formants; tracks Formant1 1, Formant1 2, Formant2 1, Formant2 2.
    Relaxed<uint8_t> FormantCombine = 0, FormantPitchOption = 0, FormantFunc = 0;
    Relaxed<float> FormantBaseFrq = 0.0f, FormantRange = 0.0f, FormantPitch = 0.0f, Formant1Tune = 0.0f,
                   Formant1Fine = 0.0f, Formant1Phase = 0.0f, Formant2Tune = 0.0f, Formant2Fine = 0.0f,
                   Formant2Phase = 0.0f;
    Relaxed<int16_t> Formant1Wave = 0, Formant2Wave = 0;
    std::array<Relaxed<int16_t>, 4> FormantTrackSrc{};
    std::array<Relaxed<float>, 4> FormantTrackAmt{};
    // 256-point tables the card renders: the two formant waves, the shape and the string's
    // position envelope.
    std::array<float, kWaveTablePoints> Formant1Table{}, Formant2Table{}, ShapeTable{}, StringPositionTable{};
    // Per voice, filled by the card's render before the oscillator runs.
    float VoiceLevel = 1.0f, FMAmpVoice = 1.0f, RMAmpVoice = 1.0f, SyncAmpVoice = 1.0f;
    std::array<const float*, kSourceBlockCount> SourceBlocks{};
    std::array<int32_t, kSourceIndexCount> SourceLastIndex{};
    int32_t ModSourceCount = kOscCount;
    // Rows of the card's 8 x 8 matrices.
    const float* FMAmounts = nullptr;
    const float* RMAmounts = nullptr;
    const float* SyncAmounts = nullptr;
    TSampler* Sampler = nullptr;
    // The card's measure of its banks' programs: a new sampler voice makes that much room.
    const TSamplerPlayRoom* PlayRoom = nullptr;
    const TPAMAudioInputs* AudioInputs = nullptr;
    int16_t OscIndex = 0, ModBase = 0;
    // The current voice's modulation values, one per card parameter.
    const float* const* ModValues = nullptr;
    TFFTSettings* FFTFilter = nullptr;
    // The card's pictures that image sources read.
    const std::vector<std::unique_ptr<TVORNImage>>* Images = nullptr;

    // The card's tracking sources: the value of entry K (above 0) for the voice's note.
    float (*TrackSource)(const void* Owner, int32_t K) = nullptr;
    const void* TrackOwner = nullptr;

    TPAMOscSettings();
    // The modulation offset of oscillator parameter F (block offset).
    float Mod(int32_t F) const;
    // Tracking source Src times Amt; nothing when no source is chosen.
    float Track(int32_t Src, float Amt) const
    {
        return Src > 0 && TrackSource ? TrackSource(TrackOwner, Src) * Amt : 0.0f;
    }
};

// What an oscillator's resources are to be for its settings and rate: a bit per object, a
// length per buffer (0: none).
enum PAMResource : int32_t {
    kResFFT,
    kResPlainOsc,
    kResCaptureOsc,
    kResSamplerVoice,
    kResAudioIn,
    kResPitchShift,
    kResFirstFilter,
    kResObjectCount = kResFirstFilter + kFilterCount,
    // Buffers, in the order ForEachBuffer gives them.
    kResBufferCount = 13
};
static_assert(kResObjectCount + kResBufferCount <= 32);
struct TPAMOscNeeds {
    uint32_t Objects = 0;
    std::array<size_t, kResBufferCount> Lengths{};
};

// The objects and buffers an oscillator holds beside its state. A set is built where allocating
// is fine and swapped into the oscillator, so a block never makes or frees one.
struct TPAMOscResources {
    TPAMOscResources();
    ~TPAMOscResources();
    TPAMOscResources(TPAMOscResources&&) noexcept;
    TPAMOscResources& operator=(TPAMOscResources&&) noexcept;

    std::unique_ptr<TDSPOscillator> PlainOsc, CaptureOsc;
    std::unique_ptr<TDSPSamplerInstr> SamplerVoice;
    std::unique_ptr<TDSPPitchBend1> PitchShiftNode, AudioInNode;
    std::array<std::unique_ptr<TDSPMultiFilter>, kFilterCount> Filters;
    std::unique_ptr<TVORNFFTFilter> FFT;
    std::vector<float> PipeA, PipeB, OutputCopy, StringLoop, Harmonics, HarmonicsWork, CaptureRing;
    std::array<std::vector<float>, 3> Smear;
    std::vector<float> FMIn, SyncIn, RMIn;
};

class TDSPPAMOsc : public TDSPControl, public TPAMOscResources {
public:
    using Routine = void (TDSPPAMOsc::*)(float* B, float& Phase, float Inc);
    using StageRoutine = void (TDSPPAMOsc::*)(float* B);

    TDSPPAMOsc();
    ~TDSPPAMOsc() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void ProcessInPlace(float* Buffer) override;
    virtual void ControllerChanged(int32_t Controller);
    virtual void KeyChanged();

    void Prepare();
    void StartNote(TDSPPAMOsc* Previous, const VoiceTriggerRecord& T);
    bool NoteStartHook();
    bool UpdateDynamicFlags();
    void SelectRoutines();
    // Builds and installs what the settings need, on the calling thread (no block runs).
    void ApplyResources();
    // Any thread: what a slot's settings ask for at a rate.
    static TPAMOscNeeds NeedsOf(const TPAMOscSettings& S, const TDSPRateInfo& Rate);
    TPAMOscNeeds Needs() const { return NeedsOf(*Settings, *Info); }
    // Where allocating is fine: into Fresh, what N asks for and Held (bits of Holds) says the
    // oscillator lacks. Reads the settings and the rate, nothing of a voice.
    static void BuildResources(const TPAMOscSettings& S, TDSPRateInfo& Rate, const TPAMOscNeeds& N, uint32_t Held,
                               TPAMOscResources& Fresh);
    // Where allocating is fine: a sampler voice for the slot's settings, with the card's room.
    static std::unique_ptr<TDSPSamplerInstr> MakeSamplerVoice(const TPAMOscSettings& S, TDSPRateInfo& Rate);
    static bool NeedsSamplerVoice(const TPAMOscNeeds& N);
    // Without allocating or freeing (a block start): Fresh, built with more room, takes the
    // place of the sampler voice the oscillator holds, which goes into Fresh.
    void RenewSamplerVoice(std::unique_ptr<TDSPSamplerInstr>& Fresh);
    // The bits of what the oscillator already holds as N wants it.
    uint32_t Holds(const TPAMOscNeeds& N) const;
    // It holds what N wants and nothing else.
    bool Matches(const TPAMOscNeeds& N) const;
    // Without allocating or freeing (a block start): takes from Fresh what N asks for and the
    // oscillator lacks, and moves into Retired what it no longer needs. False when Fresh
    // lacked something. InPlace (no block runs) also sets up a kept FFT's frames anew.
    bool InstallResources(const TPAMOscNeeds& N, TPAMOscResources& Fresh, TPAMOscResources& Retired,
                          bool InPlace = false);
    void RunStages(float* B);
    void ReadTables(float* B, int32_t To, int32_t From = 0);
    // The pending pitches up to and including K, the later ones kept in order.
    void TakePendingPitch(int32_t K);
    void NoStage(float*) {}
    float GetFrequency() const { return Frequency; }
    void SetPitch(float Note);
    void SetFrequency(float Hz);
    struct PitchState {
        float Pitch, Frequency, Increment;
    };
    PitchState PitchNow() const { return {Pitch, Frequency, Increment}; }
    void SetPitchState(const PitchState& P)
    {
        Pitch = P.Pitch;
        Frequency = P.Frequency;
        Increment = P.Increment;
    }
    static constexpr int32_t kPendingPitches = 4;
    // Controllers inside the block: the table read runs up to each Frame (rising) at the pitch
    // it has and on from there at Next (other sources take the last at the block's start). A
    // pitch at the same frame, or past the last place, replaces the one before it.
    void TakePitchAt(int32_t Frame, const PitchState& Next)
    {
        if (PendingCount > 0 && (PendingFrames[size_t(PendingCount - 1)] >= Frame || PendingCount == kPendingPitches))
            --PendingCount;
        PendingFrames[size_t(PendingCount)] = Frame;
        PendingPitches[size_t(PendingCount)] = Next;
        ++PendingCount;
    }
    void DropPendingPitch() { PendingCount = 0; }
    void SetTempo(float T)
    {
        if (T != Tempo) Tempo = T;
    }
    void AttachEnvelopeRecord(const TVoiceTimeRecord* Record);
    void SetSettings(TPAMOscSettings* S) { Settings = S; }

    // Marks the card's parameter appliers set.
    void MarkRestart() { RestartPending.store(1, std::memory_order_relaxed); }
    void RequestRebuild() { RebuildRequested.store(1, std::memory_order_relaxed); }
    void ForceCapture()
    {
        CaptureForced.store(1, std::memory_order_relaxed);
        RequestRebuild();
    }
    void MarkSelectionStale() { SelectionStale.store(1, std::memory_order_relaxed); }
    // Test seam: defers a resource change to the next block; the card itself has a source
    // change's resources built off the render (no allocation there).
    void MarkResourcesStale() { ResourcesStale.store(1, std::memory_order_relaxed); }
    // A pipe tuning changed: the pipe recomputes its periods at its next block.
    void MarkPipeReset() { PipeRecomputePending.store(1, std::memory_order_relaxed); }
    void MarkSamplerReconfigure() { SamplerReconfigure.store(1, std::memory_order_relaxed); }
    void ClearOutput();
    void FilterSettingChanged(int32_t Param);
    void MarkFFTChanged(bool Tables);

    // Stages of this unit.
    void StageAbs(float* B);
    void StageTanh(float* B);
    void StagePitchShift(float* B);
    void StageRingMod(float* B);
    void StageFormant(float* B);
    void StagePipe(float* B);
    // The filter, FFT-filter and distortion stages.
    void StageFilter1(float* B) { RunFilterStage(0, B); }
    void StageFilter2(float* B) { RunFilterStage(1, B); }
    void StageFilter3(float* B) { RunFilterStage(2, B); }
    void StageFilter4(float* B) { RunFilterStage(3, B); }
    void StageFFTFilter(float* B);
    void StageDist(float* B);
    // The routine slots call the selected kernels.
    void RenderMain(float* B, float& Phase, float Inc);
    void RenderDetune1(float* B, float& Phase, float Inc) { Detune1Kernel(Kernel, B, Phase, Inc); }
    void RenderDetune2(float* B, float& Phase, float Inc) { Detune2Kernel(Kernel, B, Phase, Inc); }
    void RenderNothing(float*, float&, float) {}

    void UpdateFilterCutoff(int32_t N);
    // Table generators of the "PAM", "Dynamic" and "SamplerVWS" kinds: the length they wrote.
    int32_t BuildPAMPeaks(float* T, int32_t Capacity);
    void BuildDynamicShape(float* T, int32_t N);
    int32_t CaptureSampler(float* T, int32_t Capacity);
    bool BuildHarmonicsTable(TTableState& S);
    // The string model and the source filter.
    void RenderString();
    void FilterSourceBlock(float* B);
    void FilterExcitation(float* B, int32_t Count);
    void BuildTable();
    // What a table build reads of the settings and the voice.
    TTableBuildInput TableInput() const;
    // The harmonics amplitude map is there and holds values.
    bool HarmonicsMapHasValues() const;
    void PhaseReset();

    // Marks (atomic bytes: the appliers set them on other threads).
    std::atomic<uint8_t> RestartPending{0}, RebuildRequested{0}, CaptureForced{0}, SelectionStale{0}, ResourcesStale{0},
        SamplerReconfigure{0}, PipeResetPending{0}, PipeRecomputePending{0};
    uint8_t ControllerScalingStale = 1, SamplerStartPending = 1;
    uint8_t FormantResetPending = 0, FirstBlock = 0, StringExcite = 0, KeyWindow = 1;
    uint8_t Dynamic = 0, PerCycleRebuild = 0;
    float LastPluck = 0.0f;
    // Ring modulation: the follower, the vocoder's modulator, carrier and follower bands, the
    // smear ring's position.
    float RMFollower = 0.0f;
    std::array<std::array<float, kVocodeBands>, 3> Vocoder{};
    int32_t SmearPos = 0;
    // Formants: voice frequency, amplitude, previous scaled input, the two phases.
    float FormantFreq = 0.0f, FormantAmp = 0.0f, FormantPrev = 0.0f;
    std::array<float, 2> FormantPhase{};
    // Pipe: last pitch, target and smoothed periods (seconds), delays, fractions, feedback gain,
    // last output, pipe B memories and the ring positions.
    float PipeLastPitch = -2000.0f, PipeTA = 0.0f, PipeTB = 0.0f, PipeSA = 0.001f, PipeSB = 0.001f;
    int32_t PipeNA = 1, PipeNB = 1, PipePosA = 0, PipePosB = 0;
    float PipeFA = 0.0f, PipeFB = 0.0f, PipeGain = 0.0f, PipeY = 0.0f, PipeZB = 0.0f, PipeRB = 0.0f;
    // The string's write position, polarity and last loop value.
    float StringPos = 0.0f, StringPolarity = 1.0f, StringLast = 0.0f;

    float SamplesPerSecond = 44100.0f;
    float Pitch = 60.0f, Frequency = 261.6256f, Increment = 0.0f;
    float Detune1Inc = 0.0f, Detune2Inc = 0.0f;
    int32_t PendingCount = 0;
    std::array<int32_t, kPendingPitches> PendingFrames{};
    std::array<PitchState, kPendingPitches> PendingPitches{};
    float NoisePos = 0.0f; // the noise table's read position
    float MainPhase = 0.0f, Detune1Phase = 0.0f, Detune2Phase = 0.0f;
    std::array<float, 3> PAMModPhase{};
    float Tempo = 120.0f;
    float BlockLevel = 0.0f;
    int32_t RebuildCounter = 0;
    float TwoPiOverRate = 0.0f, TableOverRate = 0.0f, RateEighth = 0.0f;
    // The card's mixing memories: left gain, right gain, amplitude.
    std::array<float, 3> MixMemory{};
    float SamplerReadPos = 0.0f, SamplerFill = 0.0f;
    int32_t SamplerWriteIndex = 0;
    float ElapsedSinceStart = 0.0f;
    // Scaled cutoffs of filter stages 1..4.
    std::array<float, 4> ScaledCutoff{};

    StageRoutine ChainRunner = &TDSPPAMOsc::NoStage;
    std::array<StageRoutine, kStageCount> Stages{};
    Routine MainRoutine = &TDSPPAMOsc::RenderMain;
    Routine Detune1Routine = &TDSPPAMOsc::RenderNothing;
    Routine Detune2Routine = &TDSPPAMOsc::RenderNothing;
    TKernel MainKernel = KernelFunction(PAMKernel::None);
    TKernel Detune1Kernel = KernelFunction(PAMKernel::None);
    TKernel Detune2Kernel = KernelFunction(PAMKernel::None);
    TDistRoutine DistRoutine = &DistGainClip;
    TPostClip PostClip = &NoClip;

    // What the kernels read, the table build's state and its generators.
    TKernelState Kernel;
    TTableState Table;
    TTableGenerators Generators;
    TImageScanState ImageScan;

    TPAMOscSettings* Settings;
    const TPAMControllerRecord* Controller;
    TSamplerNoteRecord* Note;
    TPAMRandom* Random;
    std::array<TMPEnvState, kOscEnvCount> EnvStates{};
    std::array<TValueMap*, 4> ValueMaps{}; // the harmonics value maps

    std::array<std::unique_ptr<TDSPOscillator>, kOscCount> PeakOsc;
    std::vector<float> BuiltTable;

private:
    void SetSourceFilter(float ExtraCutoff);
    void RenderSource(float* B, int32_t N);
    void RunFilterStage(int32_t F, float* B);
    void TableUpkeep();
    void CombineFM(int32_t N);
    void CombineSync(int32_t N);
    float DetuneIncrement(float Semitones) const;
};

} // namespace pam
