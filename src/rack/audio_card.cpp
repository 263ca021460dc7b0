/*
 * Turns note triggers into stereo audio read from disk files, with fades, resampling and optional
 * pitch shifting, and adds the rack's audio track input. OpenFiles fills files_; TriggerVoice
 * passes a newly started voice to StartFile, which finds the file by id and reads its first
 * window. Process lets RenderVoice fill scratch_ for a sounding voice, sums it into the output and
 * applies the gain. ParameterChanged turns parameter values into plain fields such as tune_ and
 * speed_, which rendering reads. Voices hold bare pointers into files_, so they are reset under
 * the plugin lock before that list is replaced. Until SetInfo has sized scratch_, Process leaves
 * silence.
 */
#include "rack/audio_card.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audiofiles/audio_file_info.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "rack/synth.h"
#include "song/audio_repository.h"

namespace rack {

namespace {

// The key that stands for "no transposition": files play as this key when note pitch is off, and
// pitch shift measures its distance from it.
constexpr int32_t kRootOfUnpitched = 48;
constexpr uint16_t kFloatFormatTag = 3;
// Sizes a voice's Raw buffer, so it has to cover the widest frame ReadAudioFrames accepts.
constexpr int32_t kMaxRawBytesPerFrame = 8; // stereo 32-bit

// Values below 1 mute outright instead of going through the level conversion.
float ToLinear(float Value) { return Value < 1.0f ? 0.0f : LevelToLin(Value * 0.001f); }

} // namespace

TDSPPLuginX** AudioCardRizudUdivMain() { return (new TAudioCard)->GetHandle(); }

// Descriptor 0 is valid, so only a negative one means nothing was opened.
AudioCardFile::~AudioCardFile()
{
    if (Descriptor >= 0) close(Descriptor);
}

void ReadAudioFrames(const AudioCardFile& File, float* Out, uint8_t* Raw, int64_t Count, int64_t Start)
{
    // Clearing first lets each early return and each short read below leave silence in the frames
    // it does not fill.
    std::fill_n(Out, size_t(Count) * 2, 0.0f);
    if (Start < 0 || Start >= File.Frames) return;
    Count = std::min(Count, File.Frames - Start);
    const int32_t bytesPerFrame = File.Bits / 8 * File.Channels;
    if (File.Channels < 1 || File.Channels > 2 || (File.Bits != 8 && File.Bits != 16 && File.Bits != 32)) return;
    const size_t want = size_t(Count) * size_t(bytesPerFrame);
    // pread takes its own offset and leaves the descriptor's position alone, so voices playing the
    // same file do not disturb each other.
    const ssize_t got = pread(File.Descriptor, Raw, want, File.DataOffset + Start * bytesPerFrame);
    if (got <= 0) return;
    // A short read counts whole frames only; a partial frame at its end is dropped.
    const int64_t frames = int64_t(got) / bytesPerFrame;
    const int32_t values = File.Channels;
    for (int64_t f = 0; f < frames; ++f) {
        float v[2] = {0, 0};
        for (int32_t c = 0; c < values; ++c) {
            const uint8_t* p = Raw + f * bytesPerFrame + c * (File.Bits / 8);
            if (File.Bits == 8) {
                // 8-bit samples are unsigned with their middle at 128: 0 becomes -1.0, 128 becomes
                // 0 and 255 about 0.992.
                v[c] = (float(p[0]) - 128.0f) * (1.0f / 128.0f);
            } else if (File.Bits == 16) {
                int16_t s;
                std::memcpy(&s, p, 2);
                v[c] = float(s) * (1.0f / 32768.0f);
            } else {
                float s;
                std::memcpy(&s, p, 4);
                v[c] = s * (1.0f / 32768.0f);
            }
        }
        Out[2 * f] = v[0];
        // A mono file plays equally on both sides.
        Out[2 * f + 1] = values == 2 ? v[1] : v[0];
    }
}

} // namespace rack

using namespace rack;

// The buffers get their full size here, about 272 KiB a voice, and Refill relies on it because it
// never checks or grows them.
TDSPAudioVoice::TDSPAudioVoice() : Frames(size_t(kReadCount) * 2), Raw(size_t(kReadCount) * kMaxRawBytesPerFrame) {}

void TDSPAudioVoice::Reset()
{
    TVORNVoice::Reset();
    // Clearing the pointer is what lets OpenFiles close the old files after resetting the voices.
    File = nullptr;
}

void TDSPAudioVoice::Release()
{
    TVORNVoice::Release();
    // RenderVoice counts the fade-out up from here, so a release starts it at full level.
    FadeOut = 0;
}

void TDSPAudioVoice::Refill()
{
    if (!File) return;
    // Near the start the window begins at frame 0; in mid-file it keeps 8192 frames behind the
    // position, which serves backward playback; with at most 16384 frames left it begins at the
    // position itself. In a file of 100000 frames, position 50000 gives a window from 41808 to
    // 58192.
    if (Position < double(kLookBehind))
        WindowStart = 0;
    else if (double(File->Frames) - Position > double(kWindow))
        WindowStart = std::llround(Position) - kLookBehind;
    else
        WindowStart = int64_t(Position);
    // The window ends 1024 frames before the data read, so interpolation can look past the last
    // position inside it without leaving the buffer.
    WindowEnd = WindowStart + kWindow;
    ReadAudioFrames(*File, Frames.data(), Raw.data(), kReadCount, WindowStart);
}

void TDSPAudioVoice::Stop()
{
    // SoundingCount is left alone here; Process lowers it when it finds the voice free after
    // rendering.
    State = kVoiceFree;
    File = nullptr;
}

TAudioCard::TAudioCard()
{
    cards::SetIdentity(*this, {"AudioCard",
                               "Allows Audio Input Routing via Tracks , and playback of Audio File events found in "
                               "Audio File Repository",
                               "AudC", 1272, kParameterCount});
    Kind = cards::kKindInstrument;
    VoicesParameter = kVoices;
}

TAudioCard::~TAudioCard() = default;

void TAudioCard::DeclareParameters()
{
    TRizudUdivSynthBase::DeclareParameters();
    // Descriptions already marked as declared are not written again.
    if (ParamInfos->Declared) return;
    auto& p = ParamInfos->Items;
    InitParamInfoReal(75, p[kGain], "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master Gain");
    InitParamInfo(25, p[kTune], "Tune", 0, 0, -36, 36, "Number of semi-tones by which to adjust the pitch .");
    InitParamInfo(26, p[kFine], "Fine", 0, 0, -100, 100,
                  "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )");
    InitParamInfo(29, p[kBendRange], "Pitchbend range", 0, 2, 1, 36,
                  "Pitchbend range in semi-tones . Half up, half down");
    InitParamInfo(8, p[kVoices], "Voices", 0, 8, 1, kMaxVoices, "Number of voices");
    InitParamInfoReal(75, p[kXAmp], "XAmp", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3,
                      "Amplification for file data after interpolation");
    InitParamInfo(8, p[kSpeedCoarse], "Speed(Coarse)", 0, 10, 1, 64, "");
    InitParamInfo(8, p[kSpeedFine], "Speed(Fine)", 0, 0, -100, 100, "");
    InitParamInfo(8, p[kInterpolate], "Interpolate", 0, 1, 0, 3, "Interpolation method");
    InitParamInfo(8, p[kFadeMs], "Fade(MS)", 0, 5, 0, 100, "Fade Length");
    InitParamInfo(11, p[kUseNotePitch], "Use Note Pitch", 0, 0, 0, 1,
                  "Pitches of Audio File events will be applied during playback");
    InitParamInfo(11, p[kPitchShift], "Pitch Shift", 0, 0, 0, 1,
                  "Audio will be pitch shifted , not read faster or slower . Keeps audio the same length for "
                  "different pitches .");
    InitParamInfo(45, p[kGranFreq], "GRANFREQ", 0, 10, 7, 127, "Frequency of the delay tune modulator");
}

void TAudioCard::ParameterChanged(int32_t Index)
{
    TRizudUdivSynthBase::ParameterChanged(Index);
    switch (Index) {
    case kGain:
        gain_ = ToLinear(GetParameter(kGain));
        break;
    case kTune:
    case kFine:
        // Semitones with cents as the fraction: Tune 2 and Fine -50 give 1.5.
        tune_ = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
        break;
    case kVoices:
        // The pool is built on the GUI thread and swapped in at a block start; re-applied
        // parameters after a swap ask nothing again.
        if (GetVoiceCount() != RequestedPolyphony) RequestPolyphony(GetVoiceCount(), false);
        break;
    case kXAmp:
        fileGain_ = ToLinear(GetParameter(kXAmp));
        break;
    case kSpeedCoarse:
    case kSpeedFine:
        // Fine 0 means normal speed whatever Coarse says. Coarse 10 with Fine 50 gives 6, and with
        // Fine -20 gives -1, which plays the file backwards.
        speed_ = 1.0f + float(GetParameterInt(kSpeedCoarse)) * float(GetParameterInt(kSpeedFine)) / 100.0f;
        break;
    case kInterpolate:
        interpolation_ = std::clamp(GetParameterInt(kInterpolate), 0, 3);
        break;
    case kFadeMs:
        fadeMs_ = std::max(0, GetParameterInt(kFadeMs));
        break;
    case kUseNotePitch:
        useNotePitch_ = GetParameterInt(kUseNotePitch) > 0;
        break;
    case kBendRange:
        ChannelValues[cards::kBendRange] = GetParameter(kBendRange);
        ApplyPitchBend();
        break;
    case kPitchShift:
        pitchShift_ = GetParameter(kPitchShift) > 0;
        break;
    case kGranFreq:
        granFreq_ = GetParameter(kGranFreq);
        // Voices that already exist take the new rate here.
        ForEachVoice([this](TVORNVoice& v) { InitVoice(v); });
        break;
    default:
        break;
    }
}

bool TAudioCard::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    static constexpr const char* kNames[] = {"None", "2 Point", "Linear", "Cubic"};
    if (Number == kInterpolate) {
        Text = kNames[std::clamp(GetParameterInt(kInterpolate), 0, 3)];
        return true;
    }
    return TRizudUdivSynthBase::GetParameterDisplay(KindCode, Number, Text, X);
}

// The static_casts to TDSPAudioVoice in this class rely on the pool getting its voices from here.
std::unique_ptr<TVORNVoice> TAudioCard::CreateVoice(int16_t) { return std::make_unique<TDSPAudioVoice>(); }

void TAudioCard::InitVoice(TVORNVoice& Voice)
{
    for (TDSPPitchBend1& s : static_cast<TDSPAudioVoice&>(Voice).Shifters)
        s.SetWindowRate(granFreq_);
}

void TAudioCard::SetInfo(TDSPRateInfo& Record)
{
    TRizudUdivSynthBase::SetInfo(Record);
    // Null when the host is not a TSynth; Process then mixes in no track input.
    rack_ = dynamic_cast<TSynth*>(Host);
    // Room for one stereo block of a millisecond plus 48 frames, so 48 samples per ms give 192
    // floats. Process renders nothing for a block that does not fit.
    scratch_.assign(size_t(Record.SamplesPerMs + 48) * 2, 0.0f);
}

void TAudioCard::OpenRepository(const TAudioFilesList& Files)
{
    std::vector<const TAudioFileItem*> items;
    for (int32_t i = 0; i < Files.Count(); ++i)
        items.push_back(Files.GetItem(i));
    OpenFiles(items);
}

// The files are opened before the lock is taken, so slow disk work does not hold it. Entries that
// are null, invalid, not PCM wave or cannot be opened are left out, and notes with their ids stay
// silent.
void TAudioCard::OpenFiles(const std::vector<const TAudioFileItem*>& Items)
{
    std::vector<std::unique_ptr<AudioCardFile>> opened;
    for (const TAudioFileItem* entry : Items) {
        if (!entry) continue;
        const TAudioFileItem& item = *entry;
        if (!item.Info || !item.Info->Valid || !item.Info->IsPCMWave()) continue;
        const TWaveFormatEx& format = item.Info->GetWaveFormat();
        auto file = std::make_unique<AudioCardFile>();
        file->Descriptor = open(item.FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->Descriptor < 0) continue;
        file->Id = item.Id;
        file->DataOffset = item.Info->DataOffset;
        file->Frames = item.Info->FrameCount;
        file->Channels = format.nChannels;
        // Float data of another width than 32 bits gets 0 bits, which ReadAudioFrames turns into
        // silence.
        file->Bits = format.wFormatTag == kFloatFormatTag && format.wBitsPerSample != 32 ? 0 : format.wBitsPerSample;
        file->Rate = int32_t(format.nSamplesPerSec);
        file->RootKey = item.Kept;
        // Whole 1 and Hundredths 50 give 1.5 semitones.
        file->PitchOffset = float(item.Whole) + float(item.Hundredths) * 0.01f;
        opened.push_back(std::move(file));
    }
    cards::PluginLock lock(*this);
    // No voice may read a file that closes; a pool waiting to come in holds only free voices.
    ForEachVoice([](TVORNVoice& v) { v.Reset(); });
    // The reset voices will not pass through the count-down in Process, so the count starts over
    // here.
    SoundingCount = 0;
    // The old files now sit in opened. The lock was declared later and is destroyed first, so they
    // close after it has been released.
    files_.swap(opened);
}

void TAudioCard::TriggerVoice(VoiceTriggerRecord& Record)
{
    // The base has to run first, since the code below uses the voice and the legato flag from the
    // record.
    TRizudUdivSynthBase::TriggerVoice(Record);
    // A legato note goes on with the file the voice plays.
    if (Record.IsLegato) return;
    // Keeps OpenFiles from swapping files_ between the search and the voice taking its pointer.
    cards::PluginLock lock(*this);
    StartFile(static_cast<TDSPAudioVoice&>(*Record.Voice), Record.Voice->Channel);
}

// The note's channel word carries the repository id of the event's file.
void TAudioCard::StartFile(TDSPAudioVoice& Voice, int32_t Id)
{
    Voice.File = nullptr;
    // The search runs to the end, so the last of several files with the same id wins.
    for (const auto& f : files_)
        if (f->Id == Id) Voice.File = f.get();
    // An unknown id leaves the voice held and silent.
    if (!Voice.File) return;
    const int64_t samplesPerMs = Info ? Info->SamplesPerMs : 0;
    Voice.FadeFrames = samplesPerMs * fadeMs_;
    // The fade-out starts early enough to finish at the file's end when one file frame is read per
    // output frame: 96000 frames with a 240-frame fade start it at 95760. A file no longer than
    // the fade starts it at its end.
    Voice.FadeOutStart =
        Voice.File->Frames > Voice.FadeFrames ? Voice.File->Frames - Voice.FadeFrames : Voice.File->Frames;
    Voice.FadeIn = Voice.FadeOut = 0;
    Voice.EndReached = false;
    Voice.Position = 0;
    Voice.Refill();
    // A reused voice's shifters would replay the last file's audio.
    if (pitchShift_)
        for (TDSPPitchBend1& s : Voice.Shifters)
            s.ClearBuffers();
}

void TAudioCard::SetStartOffset(int32_t Ms)
{
    auto* v = static_cast<TDSPAudioVoice*>(LastVoice);
    if (!v || !v->File) return;
    // 500 ms at 44100 Hz is frame 22050. An offset at or past the end is ignored and the voice
    // plays on from where it is.
    const int64_t frame = v->File->Rate > 0 ? int64_t(Ms) * v->File->Rate / 1000 : 0;
    if (frame < v->File->Frames) {
        v->Position = double(frame);
        v->Refill();
    }
}

double TAudioCard::StepFor(TDSPAudioVoice& Voice)
{
    // The wheel's formula leaves a centred wheel 1/16383 of the range up: files would drift off
    // their sample-exact length, so a centred wheel bends nothing.
    const float bend = PitchBend == 0 ? 0.0f : PitchBendSemitones;
    float pitch = float(useNotePitch_ ? Voice.Key : kRootOfUnpitched) + tune_ + Voice.File->PitchOffset + bend;
    if (pitchShift_) {
        // The shifters take over the transposition and the read step falls back to key 48. A file
        // with RootKey 48 keeps its length, while another root still changes the step. speed_ acts
        // in both modes.
        const float shift = pitch - float(kRootOfUnpitched);
        if (shift != Voice.ShiftedBy) {
            Voice.ShiftedBy = shift;
            for (TDSPPitchBend1& s : Voice.Shifters)
                s.SetBendAmount(shift);
        }
        pitch = float(kRootOfUnpitched);
    }
    const double rate = Info && Info->SampleRate > 0 ? double(Info->SampleRate) : 44100.0;
    // File frames per output frame. A 44100 Hz file at 48000 Hz output, 12 semitones above its
    // root at speed 1, gives 0.91875 * 2 = 1.8375.
    return double(Voice.File->Rate) / rate * std::exp2(double(pitch - float(Voice.File->RootKey)) / 12.0) *
           double(speed_);
}

// The caller makes sure Voice.File is set. The step is worked out once, so pitch and speed stay
// constant within a block.
void TAudioCard::RenderVoice(TDSPAudioVoice& Voice, float* Out, int32_t Frames)
{
    const AudioCardFile& file = *Voice.File;
    const double step = StepFor(Voice);
    const float* y = Voice.Frames.data();
    const bool held = Voice.State == kVoiceHeld;
    for (int32_t k = 0; k < Frames; ++k) {
        if (Voice.Position < double(Voice.WindowStart) || Voice.Position >= double(Voice.WindowEnd)) Voice.Refill();
        if (held && Voice.Position >= double(Voice.FadeOutStart)) Voice.EndReached = true;
        const double x = Voice.Position - double(Voice.WindowStart);
        float l, r;
        if (interpolation_ == 0) {
            // Rounding can land on the frame just past the window, which the extra frames read by
            // Refill cover.
            const int64_t i = std::llround(x);
            l = y[2 * i];
            r = y[2 * i + 1];
        } else if (interpolation_ < 3) {
            // Modes 1 and 2 both blend the two neighbouring frames: x = 10.25 takes three quarters
            // of frame 10 and one quarter of frame 11.
            const int64_t i = int64_t(std::floor(x));
            const float t = float(x - double(i));
            l = y[2 * i] + (y[2 * i + 2] - y[2 * i]) * t;
            r = y[2 * i + 1] + (y[2 * i + 3] - y[2 * i + 1]) * t;
        } else {
            const int64_t i = int64_t(x);
            const float t = float(x - double(i));
            // The window's first frame has no predecessor in the buffer, so it stands in for its
            // own.
            const int64_t im = i > 0 ? i - 1 : 0;
            float out[2];
            for (int32_t c = 0; c < 2; ++c) {
                const float ym = y[2 * im + c], y0 = y[2 * i + c], y1 = y[2 * i + 2 + c], y2 = y[2 * i + 4 + c];
                // A cubic through four neighbours that gives exactly y0 at t = 0 and y1 at t = 1,
                // so consecutive pieces join without a step.
                const float a = (3 * (y0 - y1) - ym + y2) * 0.5f;
                const float b = 2 * y1 + ym - (5 * y0 + y2) * 0.5f;
                const float cc = (y1 - ym) * 0.5f;
                out[c] = ((a * t + b) * t + cc) * t + y0;
            }
            l = out[0];
            r = out[1];
        }
        Out[2 * k] = l * fileGain_;
        Out[2 * k + 1] = r * fileGain_;
        // Backward playback stops at frame 0 and stays there, which also keeps the buffer index
        // from going negative.
        Voice.Position = std::max(0.0, Voice.Position + step);
        // Catches a voice that passes the end on the block's last frame, which the test at the top
        // of the loop would see only in the next block.
        if (held && Voice.Position >= double(file.Frames)) Voice.EndReached = true;
    }

    const int64_t f = Voice.FadeFrames;
    if (Voice.State == kVoiceHeld && Voice.FadeIn < f) {
        for (int32_t k = 0; k < Frames && Voice.FadeIn < f; ++k, ++Voice.FadeIn) {
            // With a 240-frame fade the first frame is silent and frame 120 is at half level. A
            // fade of 0 never gets here, so there is no division by zero.
            const float g = float(Voice.FadeIn) / float(f);
            Out[2 * k] *= g;
            Out[2 * k + 1] *= g;
        }
    } else if (Voice.State == kVoiceReleased) {
        // The fade ended in an earlier block, or its length is 0; the voice goes free and this
        // block is silent.
        if (Voice.FadeOut >= f) {
            Voice.Stop();
            std::fill_n(Out, size_t(Frames) * 2, 0.0f);
            return;
        }
        for (int32_t k = 0; k < Frames; ++k) {
            // When the fade ends inside a block, the remaining frames are muted and the voice is
            // freed by the next call.
            const float g = Voice.FadeOut < f ? float(f - Voice.FadeOut) / float(f) : 0.0f;
            Out[2 * k] *= g;
            Out[2 * k + 1] *= g;
            if (Voice.FadeOut < f) ++Voice.FadeOut;
        }
    }
    // The release waits until the block is done, so the fade-out begins with the next block.
    if (Voice.EndReached && Voice.State == kVoiceHeld) {
        Voice.Release();
        Voice.EndReached = false;
    }
    if (pitchShift_)
        for (int32_t c = 0; c < 2; ++c) {
            // A shifter carries state from sample to sample, so each channel keeps its own.
            TDSPPitchBend1& s = Voice.Shifters[c];
            for (int32_t k = 0; k < Frames; ++k) {
                s.InputValue = Out[2 * k + c];
                s.Process();
                Out[2 * k + c] = s.OutputValue;
            }
        }
}

void TAudioCard::Process()
{
    // Has to come before the voice loop, as it may replace the pool the loop walks through.
    ApplyPolyphony();
    float* out = OutputBlock(0);
    const int32_t frames = Frames();
    const size_t floats = size_t(frames) * 2;
    std::fill_n(out, floats, 0.0f);
    if (scratch_.size() < floats) return;
    float* scratch = scratch_.data();
    for (auto& p : Voices) {
        auto* v = static_cast<TDSPAudioVoice*>(p.get());
        if (!v || v->State == kVoiceFree) continue;
        v->Age += frames; // the pool steals the oldest
        // Voices without a file still age above, so the pool can steal them too.
        if (!v->File) continue;
        std::fill_n(scratch, floats, 0.0f);
        RenderVoice(*v, scratch, frames);
        // The pool counts a voice off once, when it ends.
        if (v->State == kVoiceFree && SoundingCount > 0) --SoundingCount;
        for (size_t i = 0; i < floats; ++i)
            out[i] += scratch[i];
    }
    if (rack_) {
        rack_->FillAudioTrackInput(InputRequest{scratch, int32_t(floats), 0}, *this);
        for (size_t i = 0; i < floats; ++i)
            out[i] += scratch[i];
    }
    bool sound = false;
    // Gain covers both the files and the track input, unlike XAmp, which scales the files alone. A
    // Gain of 0 makes the block count as silent.
    for (size_t i = 0; i < floats; ++i) {
        out[i] *= gain_;
        sound = sound || out[i] != 0.0f;
    }
    OutputSounding = sound;
}

// An inactive card reports silence without running Process, and Suspend follows Resume on both
// paths.
bool TAudioCard::ProcessBlock()
{
    Resume();
    bool r = false;
    if (Active) {
        Process();
        r = OutputSounding;
        if (r) ApplyOutputGain();
    }
    ProducedSignal = r;
    Suspend();
    return r;
}
