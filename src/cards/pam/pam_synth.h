#pragma once

// Universal: a polyphonic card whose every voice carries eight multi-source oscillators over
// the whole engine of the subtractive family. The card owns one settings record per oscillator
// slot (every voice's oscillator of that slot reads it), the three 8 x 8 modulation matrices,
// the oscillator envelope settings and its link to the project's sampler.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_family.h"
#include "cards/pam/pam_mod_dests.h"
#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_stages.h"
#include "cards/pam/pam_voice.h"
#include "cards/zrp/zrp_synth.h"
#include "dsp/fft.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/picture_source.h"
#include "sampler/sampler.h"
#include "synthengine/block_swap.h"

class TValueMap;
struct TMenuItemModel;

namespace pam {

class TPAMState;
class TPAMSynth;

inline constexpr int32_t kParamCount = 10050;
inline constexpr int32_t kProgramCount = 128;
inline constexpr int32_t kImageCount = 6;
inline constexpr int32_t kExtraEnvCount = 12;
inline constexpr int32_t kPitchModIndex = 11;
inline constexpr int32_t kMaxVoicesParam = 12;
// What the engine gives for an extra envelope that does not run, so the card can use its own
// "off" value per envelope.
inline constexpr float kExtraEnvUnused = -3.0e38f;

// The engine's first twelve extra envelopes as this card names them, and the value each gives
// while it is off.
inline constexpr std::array<const char*, kExtraEnvCount> kExtraEnvNames = {
    "Amp", "Pan", "Pitch", "Cutoff", "Flt3", "Flt4", "ModIn", "FXSend", "DrySend", "FM", "RM/AM", "Synch"};
inline constexpr std::array<float, kExtraEnvCount> kExtraEnvOff = {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};

class TPAMSynth : public TRizudUdivZRPSynth<TRizududivGFXSynth>, public TSamplerBanksUser {
public:
    using Inherited = TRizudUdivZRPSynth<TRizududivGFXSynth>;

    TPAMSynth();
    ~TPAMSynth() override;

    // Places the inherited layers' roles at the card's indexes (no panels).
    void PrepareEditor() override;
    void DeclareParameters() override;

    // Converts a changed parameter into the slot records, card fields or voice objects and
    // asks the oscillators for what must be rebuilt.
    void ParameterChanged(int32_t Index) override;
    // Conversions that depend on the rate follow it.
    void SetInfo(TDSPRateInfo& Record) override;
    // The end of an update bracket sends every held-back request once.
    void EndUpdate(bool FullUpdate) override;

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void RecomputeGlide() override;
    void Process() override;
    bool ProcessBlock() override;
    void Initialize() override;
    void KeyChanged() override;
    void ResetAllParameters() override;
    void TriggerVoice(VoiceTriggerRecord& Record) override;
    // The project's banks changed: the oscillators find their sources again, off the render.
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;
    // A bank edit's notice posted while blocks run is taken here, before the block's notes.
    void FlushMidiQueue() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void FillOptionsMenu(TMenuItemModel& Menu) override;

    // ---- stored forms: the framework's chunks with the card's drawn data behind them ----
    int64_t WriteChunk(TStream& Stream, bool SingleProgram) override;
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;
    int64_t WriteProgramChunk(int32_t Program, TStream& Stream) override;
    int64_t ReadProgramChunk(int32_t Program, TStream& Stream) override;
    std::function<void()> ParseProgramExtras(int32_t Program, TStream& Stream) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void ProgramDataChanged() override;
    // The editor: the card's panel tree over the engine's, then its controls and editors.
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    // The engine's program extras together with the card's drawn data.
    void ClearProgramExtras(int32_t Program) override;
    // Every copy of a program, the card window's too, takes the drawn data along.
    bool CopyCurrentProgramTo(int32_t Destination) override;

    // Menu data of the editor's popups.
    void FillOscPresetPopup(TMenuItemModel& Menu, int32_t Osc);
    void FillMatrixPopup(TMenuItemModel& Menu, int32_t Matrix);
    void FillComposePopup(TMenuItemModel& Menu, int32_t Osc);
    void FillPeakResetPopup(TMenuItemModel& Menu, int32_t Osc);

    // ---- render ----
    // The engine's speed value for the voice about to be rendered.
    void VoiceGlobalSpeed(TDSPPAMVoice3& V);
    // The per-millisecond control update of one voice.
    void UpdateVoice(TDSPPAMVoice3& V);
    // Builds the voice effect chain from the card fields into the spare record and swaps it in,
    // under the card lock.
    void RebuildVoiceChain();
    // The same without taking the lock, for a caller that holds it (the block render, when the
    // chain it finds is older than the last change).
    void InstallVoiceChain();

    // An oscillator slot's resources in every voice, and the voices' FFT frames, while blocks
    // run: built on the window thread and swapped in at a block start; what they replace goes
    // back to the window thread to be freed.
    struct TResourceBatch {
        uint32_t Slots = 0;
        // Bit 0 and 1: the left and right voice FFT filters get frames; bit 2: they are visited.
        uint32_t VoiceFFT = 0;
        int32_t VoiceCount = 0;
        struct OscEntry {
            TPAMOscResources Fresh, Retired;
        };
        // Voice by voice, the slots in ascending order.
        std::vector<OscEntry> Oscs;
        struct FFTEntry {
            std::array<TVORNFFT::TFrames, 2> Fresh, Retired;
        };
        std::vector<FFTEntry> FFTs;
    };
    static constexpr uint32_t kVisitVoiceFFT = 4;
    // Any thread: the slots' resources (and the voice FFT frames) are built for the next block.
    void RequestResources(uint32_t Slots, uint32_t VoiceFFT);
    // Resources change in place only where no block of this card can run meanwhile.
    static bool ResourcesInPlace();

    // Unloads the card's own sampler bank after asking; the default bank stays.
    void ClearLoadedBank();
    // Creates or frees the resources of oscillator slot Slot in every voice and serves its
    // pending marks, under the card lock, where no block runs; while blocks run they are
    // built on the window thread and a block start takes them.
    void ApplyOscResources(int32_t Slot);

    // Appliers of the oscillator groups: (offset inside the group, oscillator, parameter index).
    void ApplyOscTune(int32_t Osc);
    void ApplyOscGeneral(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscString(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscPipe(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscImage(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscPAM(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscFormant(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscEnvelope3(int32_t K, int32_t Osc, int32_t Index);
    void ApplyOscEnvelope9(int32_t K, int32_t Osc, int32_t Index);
    // The rows of setters the appliers look their changes up in (defined beside them).
    struct Setters;

    // Requests to the slot's oscillator in every voice; held back inside an update bracket.
    void RequestOscRebuild(int32_t Osc);
    void RequestOscCapture(int32_t Osc);
    void RequestOscResources(int32_t Osc);
    void RequestOscRoutines(int32_t Osc);
    void RequestOscResourcesAndRoutines(int32_t Osc);
    void RequestOscPipeUpdate(int32_t Osc);
    void SetOscBank(int32_t Osc);
    void SetOscBanks(uint32_t Slots);
    void SetAllOscBanks();
    // Measures the banks and gives every sampler voice its room: on the thread that changed
    // them, so a note of a freshly loaded instrument allocates nothing on the audio thread.
    // While blocks run, voices with more room are built aside and a block start takes them.
    void PreparePlayers() override;
    TSamplerPlayRoom PlayRoom;
    void SetOscFFT(int32_t Osc, bool Tables);
    void RefreshOscFilter(int32_t Osc, int32_t K);

    void UpdateModSourceCount();
    void RebuildFMSources(int32_t Row);
    void RebuildRMSources(int32_t Row);
    void RebuildSynchSources(int32_t Row);
    void RebuildAllFMSources();
    void RebuildAllRMSources();
    void RebuildAllSynchSources();
    // Asks the voices for a new effect chain (the chain reads VoiceChainVersion).
    void BuildVoiceChain();
    bool InUpdate() const { return UpdateCount > 0; }

    TDSPPAMVoice3* PAMVoice(int32_t Index) const { return dynamic_cast<TDSPPAMVoice3*>(Voice(Index)); }

    std::array<TPAMOscSettings, kOscCount> OscSettings;
    std::array<std::array<float, kOscCount>, kOscCount> FMMatrix{}, RMMatrix{}, SynchMatrix{};
    std::array<std::array<TMPEnvSettings, kOscEnvCount>, kOscCount> OscEnvSettings{};
    std::array<std::array<uint8_t, kOscEnvCount>, kOscCount> OscEnvOn{};
    // [program][oscillator][envelope] and [program][oscillator][map], kept by the card's state.
    std::vector<TMPEnvelopeData*> ProgramEnvelopes;
    std::vector<TValueMap*> ProgramValueMaps;
    std::array<std::string, kProgramCount> ProgramTexts;
    std::vector<std::unique_ptr<TVORNImage>> Images;
    int32_t ImageCount = 0;
    std::array<int32_t, kImageCount> ImageSlots{};
    std::array<int32_t, kImageCount> ImageValues{};
    int32_t LoadedBank = 0;
    std::string LoadedBankFile;
    TSampler* Sampler = nullptr;
    TFFTSettings FFTSettingsL{}, FFTSettingsR{};
    std::array<TFFTSettings, kOscCount> OscFFTSettings{};
    std::array<float, 5> TriggerLevels{};
    uint8_t VoiceFilterMode = 1;
    int32_t PitchModIndex = kPitchModIndex;
    int32_t MaxVoices = kMaxVoicesParam;
    std::array<std::string, kExtraEnvCount> ExtraEnvNames{};
    std::array<float, kExtraEnvCount> ExtraEnvOff{};
    // The card's audio inputs as the oscillators read them.
    TPAMAudioInputs Inputs;
    // The modulation values of the voice the render is on.
    const float* CurrentModValues = nullptr;
    TPAMRandom Random;

    // Voice filters 3 and 4, left and right channel.
    struct TVoiceFilterSide {
        uint8_t On = 0;
        float Cutoff = 0.0f, Q = 0.0f, Bandwidth = 0.0f, TrackAmt = 0.0f;
        int16_t TrackSrc = 0;
    };
    struct TVoiceFilter {
        int16_t ChannelMode = 0; // 0 separate sides, 1 the left settings for both
        std::array<TVoiceFilterSide, 2> Side{};
    };
    std::array<TVoiceFilter, 2> VoiceFilters{};
    int32_t FFTChannelMode = 0;
    // What of the voice FFT filter its settings record does not carry, left and right.
    struct TVoiceFFT {
        float Smooth = 0.0f, CutoffTrackAmt = 0.0f, BandwidthTrackAmt = 0.0f;
        int16_t CutoffTrackSrc = 0, BandwidthTrackSrc = 0;
    };
    std::array<TVoiceFFT, 2> VoiceFFT{};
    struct TVoicePitchShift {
        int16_t ChannelMode = 0;
        std::array<int32_t, 2> Mode{};
        float Factor = 1.0f;
        std::array<float, 2> Coarse{}, Fine{}, ShiftFrq{};
    } VoicePitchShift;
    struct TVoiceDistortion {
        uint8_t On = 0;
        int16_t Type = 0, ClipMode = 0, TrackSrc = 0;
        float Gain = 0.0f, GainFine = 0.0f, InpVol = 0.0f, DryWet = 0.0f, TrackAmt = 0.0f;
        TPAMClipCurve Clip;
    } VoiceDist;
    // Positions of Dist, FFT, Flt3, Flt4 and PitchShift in the voice chain.
    std::array<int32_t, 5> VoiceStageOrder{0, 1, 2, 3, 4};
    std::atomic<uint32_t> VoiceChainVersion{0};
    uint8_t FXDryMixOn = 0;
    int16_t AmpTrackSrc = 0, PanTrackSrc = 0, PitchTrackSrc = 0;
    float AmpTrackAmt = 0.0f, PanTrackAmt = 0.0f, PitchTrackAmt = 0.0f;
    float GlobalSpeed = 0.0f, GlobalSpeedTrkAmt = 0.0f;
    int16_t GlobalSpeedMode = 0, GlobalSpeedTrkSrc = 0;
    float GlidePitchAmt = 0.0f, PitchBend2Pitch = 0.0f;
    uint8_t FMEnabled = 0, RMEnabled = 0, SynchEnabled = 0;
    std::array<float, kOscCount> VModX{};
    // Oscillator envelope values beside their settings records, [oscillator][envelope].
    template <class T> using PerOscEnv = std::array<std::array<T, kOscEnvCount>, kOscCount>;
    PerOscEnv<float> OscEnvAmp{}, OscEnvSpdAmt{}, OscEnvAmpAmt{};
    PerOscEnv<uint8_t> OscEnvRetrigger{};
    PerOscEnv<int16_t> OscEnvSpdSrc{}, OscEnvAmpSrc{};
    // Some slot plays the card's audio input.
    uint8_t HasAudioInput = 0;

    // The voice effect chain: five stage slots in chain order, the distortion's drive and post
    // clip, and the entry the render calls (the runner, or nothing with no slot set).
    using TVoiceStage = void (TPAMSynth::*)(TDSPPAMVoice3& V, float* L, float* R);
    struct TVoiceEffectChain {
        std::array<TVoiceStage, 5> Slots{};
        TDistRoutine Dist = nullptr;
        TPostClip Post = nullptr;
        TVoiceStage Entry = nullptr;
        uint32_t Version = 0;
    };
    std::array<TVoiceEffectChain, 2> VoiceChains{};
    std::atomic<const TVoiceEffectChain*> VoiceEffectChain{nullptr};
    void VoiceChainRunner(TDSPPAMVoice3& V, float* L, float* R);
    void VoiceChainEmpty(TDSPPAMVoice3&, float*, float*) {}
    void VoiceDistStage(TDSPPAMVoice3& V, float* L, float* R);
    void VoiceFFTStage(TDSPPAMVoice3& V, float* L, float* R);
    void VoiceFilter3Stage(TDSPPAMVoice3& V, float* L, float* R);
    void VoiceFilter4Stage(TDSPPAMVoice3& V, float* L, float* R);
    void VoicePitchShiftStage(TDSPPAMVoice3& V, float* L, float* R);
    // The dry mix left and right and the voice's dry work buffers left and right, for
    // "FX/Dry Send Mix On"; one engine block plus a margin each.
    std::array<std::vector<float>, 4> SendBuffers;
    // An eighth of the rate, the vocoder bands' top, and radians per sample of 1 Hz: set with
    // the rate, and from the card's first record on.
    float MaxBandFrequency = 0.0f, RadiansPerHz = 0.0f;
    void SetRateConstants();
    // The value of extra envelope N for the voice just updated, its "off" value while unused.
    float ExtraEnv(int32_t N) const;
    // The modulation-source value of Source (> 0) for the voice just updated.
    float SourceValue(int32_t Source) const;
    // Cutoff, resonance and bandwidth of voice filter pair Filter (0 or 1) by the card's own
    // formula: additive modulation and the extra envelope "Cutoff", every control update.
    void UpdateFilterPair(TDSPPAMVoice3& V, int32_t Filter);

private:
    void ApplyCardParameter(int32_t Index);
    void ApplyOrder(int32_t Position, int32_t Max, Relaxed<int32_t>* Slot, int32_t* VoiceSlot, int32_t Osc);
    template <class F> void ForSlotOsc(int32_t Osc, F&& Fn);
    template <class F> void ForVoices(F&& Fn);
    void SetVoiceFilterType(int32_t Filter, int32_t Side, int32_t Type);
    void SetupVoiceFFT(int32_t Side, bool Tables);
    void RebuildSources(int32_t Row, const std::array<std::array<float, kOscCount>, kOscCount>& Matrix, int32_t Base,
                        Relaxed<uint8_t> TPAMOscSettings::*Active, Relaxed<uint8_t> TPAMOscSettings::*Enabled,
                        uint8_t Switch);
    // Window thread: the batch of what was asked for since the last one.
    TResourceBatch BuildResourceBatch();
    // Audio thread, at a block start.
    void TakeResources();
    // What the voices hold of slot Slot's needs, for the window thread's next build.
    void PublishHeld(int32_t Slot);
    TSampler* PlayedSampler() const override { return Sampler; }
    bool LiveBlocksRunIt() const override { return BlocksOwnPool(); }
    void TakeBanksChange() override;
    // Sampler voices with the room the banks grew to, voice by voice, the slots in ascending
    // order: built on the window thread, taken at a block start in place of the voices' own.
    struct TPlayerBatch {
        TPlayerBatch();
        ~TPlayerBatch();
        TPlayerBatch(TPlayerBatch&&) noexcept;
        TPlayerBatch& operator=(TPlayerBatch&&) noexcept;
        int32_t VoiceCount = 0;
        uint32_t Slots = 0;
        std::vector<std::unique_ptr<TDSPSamplerInstr>> Players;
    };
    void OfferPlayers();
    void TakePlayers();
    // Where no block runs: every player grows to PlayRoom in place.
    void ReservePlayers();
    synth::BlockSwap<TPlayerBatch> PlayerSwap;
    synth::BlockSwap<TResourceBatch> ResourceSwap;
    std::atomic<uint32_t> ResourceRequests{0}, VoiceFFTRequests{0};
    // Window thread: what the offer a block has not taken yet carries.
    uint32_t OfferedSlots = 0, OfferedVoiceFFT = 0;
    // Written where resources are installed: per slot the resources every voice holds, and the
    // number of voices.
    std::array<std::atomic<uint32_t>, kOscCount> HeldResources{};
    std::atomic<int32_t> ResourceVoices{0};
    // The order swap's own nested change: per card.
    bool SwapRunning = false;

    TMPEnvelopeData*& ProgramEnvelope(int32_t Program, int32_t Osc, int32_t Env)
    {
        return ProgramEnvelopes[size_t((Program * kOscCount + Osc) * kOscEnvCount + Env)];
    }
    void BuildChainRecord(TVoiceEffectChain& C) const;
    void WaveSlotAttached(int32_t Osc, int32_t Slot);
    void SizeSendBuffers();
    void RenderVoiceOscillators(TDSPPAMVoice3& V, float* L, float* R, int32_t S);
    void WriteVoiceSends(TDSPPAMVoice3& V, int32_t Offset);
    template <class T> friend struct TPAMVoiceLoop;
    // What a controller inside the block changes of a voice's millisecond from its frame on:
    // the oscillators' amplitude, pan and pitch and the voice filters, with the modulation
    // matrix's controller rows and the tracking sources as they stood there. The oscillators'
    // other settings read the accumulator as the control update left it.
    struct TControllerTakes {
        static constexpr int32_t kMax = kKeptControllerFrames;
        static constexpr int32_t kRows = 44;
        int32_t Count = 0, NextAt = 0;
        std::array<int32_t, kMax> At{}; // frames into the millisecond
        std::array<std::array<float, kOscCount>, kMax> Amp{}, PanL{}, PanR{};
        std::array<std::array<zrp::FilterValues, 4>, kMax> Filters{}; // filter 1 left, right, 2 left, right
        // The envelope value the amplitude target was made of, per oscillator.
        std::array<float, kOscCount> AmpEnv{};
        // Matrix 2 rows that read a controller: their value at the update, or since the last take.
        bool MatrixRan = false;
        std::array<float, kRows> RowValue{};
        // The accumulator entries a take moved: their value at the update and at the last take.
        int32_t Moved = 0;
        std::array<int32_t, kRows> MovedIndex{};
        std::array<float, kRows> MovedFrom{}, MovedTo{};
        std::array<std::array<bool, 2>, kMax> FilterOn{};
    };
    // Beside the card, so that the fields every block reads stay together; made with the card.
    std::unique_ptr<TControllerTakes> TakesBlock = std::make_unique<TControllerTakes>();
    TControllerTakes& Takes = *TakesBlock;
    // At a control update in a block with controllers inside it.
    void NoteControllerRows(const TDSPPAMVoice3& V);
    // At a controller's frame, with the values that stood there.
    void RetakeControllers(TDSPPAMVoice3& V, const zrp::TickView& View);
    // The accumulator as the update left it (false) or as the last take left it (true).
    void MoveTakenModulation(bool Taken);
    // The voice filters over the millisecond, each take's values from its frame on.
    void RunTakenFilters(TDSPPAMVoice3& V);
    // The amplitude, pan and pitch the control update gives oscillator I of V now.
    void OscTargets(TDSPPAMVoice3& V, int32_t I, float Env0);
    // Voice filter pair Filter's values for V now: left into Out[0], right into Out[1]; false when it is off.
    bool FilterPairValues(const TDSPPAMVoice3& V, int32_t Filter, zrp::FilterValues* Out);
    zrp::VoiceInput CurrentInput{};
    // This block mixes with the FX/dry sends (the option is on and its buffers exist).
    bool SendsActive = false;

public:
    // The editor's own records beside the card's panel list.
    TPAMEditorUi EditorUi;
    // The card's drawn data, stored forms and bank; last, so it goes first.
    std::unique_ptr<TPAMState> PamState;
};

} // namespace pam
