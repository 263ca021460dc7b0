#pragma once

// The audio card: plays the song's audio-repository files by note events (one voice of the
// shared voice pool per event: resampled, transposed, faded) and mixes in the engine inputs
// audio tracks route to it. Files are opened on the GUI thread and the pool's voices own their
// buffers from the start, so the audio thread opens nothing and allocates nothing; it reads
// the open files by position.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/pitch_bend.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/audio_card_factory.h"
#include "synthengine/voice_pool.h"

class TAudioFileItem;
class TAudioFilesList;
class TSynth;

namespace rack {

// One repository file, open for reading by position from any thread.
struct AudioCardFile {
    AudioCardFile() = default;
    ~AudioCardFile();
    AudioCardFile(const AudioCardFile&) = delete;
    AudioCardFile& operator=(const AudioCardFile&) = delete;

    int32_t Id = 0;
    int Descriptor = -1;
    int64_t DataOffset = 0;
    int64_t Frames = 0;
    int32_t Channels = 0, Bits = 0, Rate = 0;
    int32_t RootKey = 48;
    float PitchOffset = 0; // semitones
};

// Reads Count stereo frames from Start into Out (interleaved floats) through Raw (at least
// Count * 8 bytes); frames past the end, unsupported formats and failed reads give silence.
void ReadAudioFrames(const AudioCardFile& File, float* Out, uint8_t* Raw, int64_t Count, int64_t Start);

} // namespace rack

// One playing event, a voice of the card's pool.
class TDSPAudioVoice : public TVORNVoice {
public:
    static constexpr int64_t kLookBehind = 8192, kWindow = 16384, kReadCount = 17408;

    TDSPAudioVoice();
    void Reset() override;
    void Release() override;
    void Refill();
    // Free, and no longer reading its file.
    void Stop();

    const rack::AudioCardFile* File = nullptr;
    double Position = 0, Step = 1;
    int64_t WindowStart = 0, WindowEnd = 0;
    int64_t FadeFrames = 0, FadeOutStart = 0;
    int64_t FadeIn = 0, FadeOut = 0;
    bool EndReached = false;
    std::vector<float> Frames;
    std::vector<uint8_t> Raw;
    // Left and right: with pitch shift on the file plays at its own speed and these move the pitch.
    TDSPPitchBend1 Shifters[2];
    float ShiftedBy = 0;
};

class TAudioCard : public TRizudUdivSynthBase<> {
public:
    enum Param : int32_t {
        kGain = 4,
        kTune,
        kFine,
        kBendRange,
        kVoices,
        kXAmp,
        kSpeedCoarse,
        kSpeedFine,
        kInterpolate,
        kFadeMs,
        kUseNotePitch,
        kPitchShift,
        kGranFreq,
        kParameterCount
    };
    static constexpr int32_t kMaxVoices = 64;

    TAudioCard();
    ~TAudioCard() override;

    void DeclareParameters() override;
    void ParameterChanged(int32_t Index) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void SetInfo(TDSPRateInfo& Record) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void InitVoice(TVORNVoice& Voice) override;
    // The pool's trigger, then the voice starts the event's file.
    void TriggerVoice(VoiceTriggerRecord& Record) override;
    void Process() override;
    bool ProcessBlock() override;

    // GUI thread: opens the repository's readable files for the voices; the files of the
    // previous call close once no voice can read them.
    void OpenRepository(const TAudioFilesList& Files);
    void OpenFiles(const std::vector<const TAudioFileItem*>& Items);
    bool UsesNotePitch() const { return useNotePitch_; }
    // Moves the last started voice Ms into its file (a chase into an event).
    void SetStartOffset(int32_t Ms);
    // Test seam: tests read a playing voice's state.
    const TDSPAudioVoice* AudioVoice(int32_t I) const { return static_cast<const TDSPAudioVoice*>(Voice(I)); }

private:
    void StartFile(TDSPAudioVoice& Voice, int32_t Id);
    // The read step of the block; with pitch shift on it sets the voice's shifters.
    double StepFor(TDSPAudioVoice& Voice);
    void RenderVoice(TDSPAudioVoice& Voice, float* Out, int32_t Frames);

    std::vector<std::unique_ptr<rack::AudioCardFile>> files_;
    std::vector<float> scratch_;
    TSynth* rack_ = nullptr;
    float gain_ = 1, fileGain_ = 1, tune_ = 0, speed_ = 1;
    int32_t interpolation_ = 1, fadeMs_ = 5;
    bool useNotePitch_ = false, pitchShift_ = false;
    float granFreq_ = 10;
};
