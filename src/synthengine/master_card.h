#pragma once

// The rack's master card: every card's output ends here. It renders the cards it depends on,
// mixes the song's audio-track clips in, runs a basic EQ, quantizer, noise and mono, then
// the instrument layer's FX rack and output stage, and hands the rack one millisecond a call.

#include <cstdint>
#include <vector>

#include "dsp/card_random.h"
#include "dsp/equalisers.h"
#include "synthengine/fx_rack.h"

namespace synth {

inline constexpr int32_t kMasterParameterCount = 360;
inline constexpr int32_t kMasterFirstRoleParameter = 21;
inline constexpr int32_t kMasterVersion = 1264;
inline constexpr int32_t kMasterPagesGroup = 10;
// Every master starts its noise here, so an offline render repeats sample for sample.
inline constexpr uint64_t kMasterNoiseSeed = 0x9E3779B97F4A7C15ull;

enum MasterParameter : int32_t {
    kMasterFXOn = 10,
    kMasterEQOn = 11,
    kMasterLow = 12,
    kMasterMid = 13,
    kMasterHigh = 14,
    kMasterFrequency = 15,
    kMasterPower = 16,
    kMasterQuantize = 17,
    kMasterNoise = 18,
    kMasterMono = 19,
    kMasterReserved = 20,
    kMasterGrvMode = 338,
    kMasterGrvOffs = 339,
    kMasterGrvBeat = 340,
    kMasterGrvHalfBar = 341,
    kMasterGrvBar = 342,
    kMasterGrvRand = 343,
    kMasterFirstGrooveValue = 344,
    kMasterGrvBeat1 = kMasterFirstGrooveValue,
    kMasterGrvBeat2 = 345,
    kMasterGrvBeat3 = 346,
    kMasterGrvBeat4 = 347,
    kMasterGrvAmp = 348,
    kMasterGrvQLen = 349,
    kMasterGrvQS1 = 350,
    kMasterGrvQS2 = 351,
    kMasterLastGrooveValue = 359,
};

// The song's sequencer as the master sets its groove; the song implements it.
class MasterSong {
public:
    virtual ~MasterSong() = default;
    virtual void SetGrooveMode(int32_t Mode) = 0;
    virtual void SetGrooveOffset(int32_t Offset) = 0;
    virtual void SetBeatAmount(float Value) = 0;
    virtual void SetHalfBarScale(float Value) = 0;
    virtual void SetBarScale(float Value) = 0;
    virtual void SetGrooveRandom(float Value) = 0;
    virtual void SetGrooveValue(int32_t Index, float Value) = 0;
};

// The insert card the rack gives the master; it renders for it and hands over its stereo block.
class MasterInsert {
public:
    virtual ~MasterInsert() = default;
    virtual bool ProcessForMaster() = 0;
    virtual const float* MasterBlock() = 0;
};

} // namespace synth

class TRizudUdivMaster : public TRizududivGFXSynth {
public:
    TRizudUdivMaster();
    ~TRizudUdivMaster() override;

    void Initialize() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void PrepareEditor() override;
    bool PullInputs() override;
    // A block whose one sounding source is read straight from its block, no sum written; false
    // (and none taken) for any other.
    bool TakeSoleSource();
    // The inputs' sum as a pull left it, 2 * Frames() samples into To.
    void ReadInputSum(float* To);
    void Process() override;
    bool ProcessBlock() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;

    // The rack's audio callback: the next millisecond of master output into SliceBuffer.
    void RenderSlice();
    // Off the audio thread when the rack's connections change; the rack swaps it in under its lock.
    void BuildProcessList();
    // The noise restarts from this seed (0 takes the default one). Test seam: renders seed it.
    void SetNoiseSeed(uint64_t Seed) { Noise.SetSeed(Seed != 0 ? Seed : synth::kMasterNoiseSeed); }
    // The sequencer's request for the block's audio-track buffers; true when a new block starts.
    // The buffers are made with the card's blocks; both are null once they were released.
    bool GetAudioTrackBuffers(int32_t Request, float*& Left, float*& Right);
    // Frozen tracks play into the master's input: every channel shares it.
    bool GetTrackAudioBuffers(int32_t Block, int32_t Channel, float*& Left, float*& Right) override
    {
        return GetAudioTrackBuffers(Block, Left, Right);
    }

    synth::MasterSong* Song = nullptr;
    synth::MasterInsert* Insert = nullptr;
    int32_t LastTrackRequest = 0;
    float QuantizeStep = 0;
    float NoiseLevel = 0;
    bool BasicFXOn = false, EQOn = false, MonoOn = false;
    TDSP3BandEQ EQLeft, EQRight;
    int32_t MasterPanel = -1, EQPanel = -1, GroovePanel = -1;
    bool TrackAudioPending = false;
    // The block's one sounding source and its wire's level, when the pull took it whole.
    const float* SoleBlock = nullptr;
    float SoleLevel = 0;
    TDSPProcessList ProcessList;
    std::vector<float> TrackLeft, TrackRight;
    std::vector<float> RenderBuffer, SliceBuffer;
    int32_t SlicePosition = 0;
    int32_t SliceReadIndex = 0;
    // The card's own noise generator: the process-wide one would differ from render to render.
    dsp::CardRandom Noise{synth::kMasterNoiseSeed};

private:
    float NextNoise();
    void AllocateBlockBuffers();
    // The control fields of the master's own parameters.
    void PlaceMasterControls();
};

// The rack's factory of its one master card; the rack owns the card behind the handle.
TDSPPLuginX** MasterRizudUdivMain();
