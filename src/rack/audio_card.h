#pragma once

// The audio card: plays the song's audio-repository files by note events (one voice per
// event: resampled, transposed, faded) and mixes in the engine inputs audio tracks route to
// it. Files are opened on the GUI thread and voices own their buffers from the start, so the
// audio thread opens nothing and allocates nothing; it reads the open files by position.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/pitch_bend.h"
#include "plugins/dsp_plugin_x.h"

class TAudioFileItem;
class TAudioFilesList;
class TSynth;

namespace rack {

TDSPPLuginX** AudioCardRizudUdivMain();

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

// One playing event.
struct AudioVoice {
    static constexpr int64_t kLookBehind = 8192, kWindow = 16384, kReadCount = 17408;
    enum State : uint8_t { kHeld = 0, kReleased = 1, kFree = 2 };

    AudioVoice();
    uint8_t VoiceState = kFree;
    int16_t Key = 0;
    const AudioCardFile* File = nullptr;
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

    void Refill();
    void Stop();
};

} // namespace rack

class TAudioCard : public TDSPPLuginX {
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
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void AllSoundOff(int32_t Channel) override;
    void Process() override;
    bool ProcessBlock() override;

    // GUI thread: opens the repository's readable files for the voices; the files of the
    // previous call close once no voice can read them.
    void OpenRepository(const TAudioFilesList& Files);
    void OpenFiles(const std::vector<const TAudioFileItem*>& Items);
    bool UsesNotePitch() const { return useNotePitch_; }
    // Moves the last started voice Ms into its file (a chase into an event).
    void SetStartOffset(int32_t Ms);
    int32_t VoiceCount() const { return int32_t(voices_.size()); }
    const rack::AudioVoice& Voice(int32_t I) const { return *voices_[size_t(I)]; }

private:
    void BuildVoices(int32_t Count);
    void StartVoice(rack::AudioVoice& Voice, const TCardMidiEvent& Event);
    // The read step of the block; with pitch shift on it sets the voice's shifters.
    double StepFor(rack::AudioVoice& Voice);
    void RenderVoice(rack::AudioVoice& Voice, float* Out, int32_t Frames);

    std::vector<std::unique_ptr<rack::AudioVoice>> voices_;
    std::vector<std::unique_ptr<rack::AudioCardFile>> files_;
    rack::AudioVoice* lastStarted_ = nullptr;
    std::vector<float> scratch_;
    TSynth* rack_ = nullptr;
    float gain_ = 1, fileGain_ = 1, tune_ = 0, speed_ = 1;
    int32_t interpolation_ = 1, fadeMs_ = 5;
    bool useNotePitch_ = false, pitchShift_ = false;
    float granFreq_ = 10;
};
