/*
 * Renders a song, a range or a series of single-key samples offline and writes the result as audio
 * files. ExportAudio asks for the options through a dialog hook, and ExportAudioWithOptions checks
 * them, opens one render session and makes a pass per file. In each pass RangeRender pulls stereo
 * float blocks from the session and pushes them into a sink: straight into the target for PCM that
 * is not normalized, otherwise into a float work file that Encode reads afterwards. Finished files
 * may then get a sampler chunk, a zone in a sampler bank or a place in the song's audio pool. The
 * hooks for progress, stopping and the dialog are shared by the whole program, and any of them may
 * be unset.
 */
#include "playback/audio_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <vector>

#include "audiofiles/document_export.h"
#include "audiofiles/play_buffer.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/music_theory.h"
#include "foundation/settings.h"
#include "foundation/unique_file.h"
#include "foundation/wave_format.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "playback/offline_render.h"
#include "playback/play_clock.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"

namespace {

// A whole-song export starts at the first value above this and ends after the last value
// above the second, so that leading and trailing silence go.
constexpr float kStartLevel = 0.0001f;
constexpr float kEndLevel = 0.00025f;
// Blocks between two looks at the progress window's "Stop".
constexpr int32_t kStopPollBlocks = 1000;
constexpr int32_t kAllNotesOff = 123;
constexpr int32_t kAllSoundOff = 120;

bool Above(const std::vector<float>& block, float level)
{
    return std::any_of(block.begin(), block.end(), [level](float v) { return std::fabs(v) > level; });
}

// The rate the format's encoder takes.
int32_t RenderRate(const TAudioFormat& f)
{
    switch (f.Style) {
    case STYLE_PCM:
        return int32_t(f.PCMFormat.nSamplesPerSec);
    case STYLE_ACM:
        return int32_t(files::AcmWaveFormat(f.ACMFormat).nSamplesPerSec);
    case STYLE_BLADE:
        return f.BladeConfig.SampleRate;
    case STYLE_LAME:
        return f.LameConfig.InputRate;
    case STYLE_OGG:
        return f.VorbisOptions.SampleRate;
    default:
        return f.SndFileInfo.SampleRate;
    }
}

// The float work file an encoder reads afterwards: a stereo float wave after its 44-byte header.
class FloatWorkSink {
public:
    // The file stays the caller's; the sink neither opens nor closes it.
    FloatWorkSink(std::FILE* file, int32_t rate) : file_(file), rate_(rate) {}
    bool Begin()
    {
        // This only holds the header's place at the front of the file. The sizes are not known
        // until End, which writes the real header over it.
        const TWaveHeader header{};
        return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    }
    bool Write(const float* block, int32_t floats)
    {
        return std::fwrite(block, sizeof(float), size_t(floats), file_) == size_t(floats);
    }
    // Keeps the first floats values written.
    bool End(int64_t floats)
    {
        // A wave header stores sizes in 32 bits. Stereo floats at 48000 Hz take 384000 bytes a
        // second, so a render of a little over three hours is refused here.
        if (floats * 4 > int64_t(UINT32_MAX) - int64_t(kWaveHeaderBytes)) return false;
        TWaveFormatEx format;
        MakeFloatWaveFormat(2, uint32_t(rate_), format);
        const TWaveHeader sized = WaveHeaderFor(format, uint32_t(floats * 4));
        // The order matters: buffered samples must reach the file before it is cut by descriptor,
        // or a later flush would write them behind the cut. Only then is the header at the front
        // replaced.
        return std::fflush(file_) == 0 && ftruncate(fileno(file_), off_t(kWaveHeaderBytes + floats * 4)) == 0 &&
               std::fseek(file_, 0, SEEK_SET) == 0 &&
               std::fwrite(sized.data(), 1, sized.size(), file_) == sized.size() && std::fflush(file_) == 0;
    }

private:
    std::FILE* file_;
    int32_t rate_;
};

// A wave target that takes the render as it comes: nothing is read back.
class PcmTargetSink {
public:
    explicit PcmTargetSink(files::PcmStreamWriter& writer) : w_(writer) {}
    bool Begin() { return w_.Error().empty(); }
    // Blocks are interleaved stereo, so two floats make one frame: 512 floats are passed on as 256
    // frames.
    bool Write(const float* block, int32_t floats) { return w_.Write(block, floats / 2); }
    bool End(int64_t floats) { return w_.Commit(floats / 2); }

private:
    files::PcmStreamWriter& w_;
};

// Audio clips render with the six-point spline for the export's life, whatever play-back uses.
class SplineClips {
public:
    // The setting is a program-wide atomic. The exchange hands back the old value in the same
    // step, and the destructor restores it on every way out of the render.
    SplineClips() : saved_(AudioClipInterpolation.exchange(kSplineInterpolation)) {}
    ~SplineClips() { AudioClipInterpolation.store(saved_); }
    SplineClips(const SplineClips&) = delete;
    SplineClips& operator=(const SplineClips&) = delete;

private:
    static constexpr int32_t kSplineInterpolation = 2;
    int32_t saved_;
};

// The float render of one range into a sink that takes stereo float blocks.
class RangeRender {
public:
    RangeRender(song::OfflineRenderSession& session, const ExportAudioOptions& o) : s_(session), o_(o) {}

    // False when the sink could not take the render.
    template <class Sink> bool Run(Sink& sink)
    {
        auto& hooks = song::ExportAudioHooks();
        if (hooks.ShowProgress) {
            std::string text;
            o_.Format.ShortDescription(text);
            hooks.ShowProgress(text);
        }
        // Closes the progress window however Run ends, be it finished, stopped or failed. The hook
        // is looked up again at that moment. Being declared before the progress step, this guard
        // runs after that step has ended.
        struct Hide {
            ~Hide()
            {
                if (auto& h = song::ExportAudioHooks().HideProgress) h();
            }
        } hide;
        const auto began = std::chrono::steady_clock::now();
        const SplineClips spline;
        const int32_t floats = s_.Floats();
        std::vector<float> block(static_cast<size_t>(floats));
        s_.Flush();
        s_.RestartCards();
        // The pre-play comes after the flush and the card restart, and Start follows without
        // another flush, so effects still ringing carry over into the range.
        if (!o_.WholeSong && o_.PrePlay) PrePlay(block);
        s_.Start(o_.StartTick);
        plat::ProgressStep step(0, "", "Synthesizing...", "", 250);
        if (!sink.Begin()) return false;
        // Both count floats, not frames: written is what the sink has taken, lastLoud is the value
        // of written just after the last block above the end level.
        int64_t written = 0, lastLoud = 0;
        int32_t tail = 0, shown = -1;
        // A range export counts as started from the first block, so silence at its head is kept;
        // only a whole song waits for sound.
        bool started = !o_.WholeSong, beyond = false;
        for (int64_t blocks = 1;; ++blocks) {
            if (s_.Tick() > o_.EndTick) {
                // Voices release into the tail as they would at a stop, not cut off.
                if (!beyond) s_.EndRange();
                beyond = true;
                s_.RenderOnly(block.data());
                // With no tail wanted the blocks past the end are still rendered, but silence is
                // written in their place.
                if (o_.TailMs < 1) std::fill(block.begin(), block.end(), 0.0f);
            } else {
                s_.AdvanceAndRender(block.data());
            }
            if (!started) started = Above(block, kStartLevel);
            if (started) {
                if (!sink.Write(block.data(), floats)) return false;
                // The block's own length is included, so a later cut at lastLoud keeps the whole
                // loud block.
                if (o_.WholeSong && Above(block, kEndLevel)) lastLoud = written + floats;
                written += floats;
            }
            // At least 1, so that a range whose start and end are equal does not divide by zero.
            const int32_t span = std::max(o_.EndTick - o_.StartTick, 1);
            const int32_t percent = int32_t(std::lround((s_.Tick() - o_.StartTick) * 100.0 / span));
            if (percent != shown) plat::CurrentUserInterface().Progress(shown = percent, "Playing Tracks");
            if (s_.Tick() > o_.EndTick) {
                // The tail is counted in blocks, starting with the block that crosses the end.
                // With TailMs 2, that block and the next two raise the count to 3, and the one
                // after them ends the loop.
                if (tail > o_.TailMs) break;
                ++tail;
            }
            if (blocks % kStopPollBlocks == 0) {
                if (hooks.UpdateProgress) {
                    song::ExportProgress p;
                    p.Fraction = std::clamp(float(s_.Tick() - o_.StartTick) / float(span), 0.0f, 1.0f);
                    p.TimeDone = int32_t(std::min<int64_t>(blocks, INT32_MAX));
                    p.TimeTaken = int32_t(
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                            .count());
                    p.BytesDone = song::ExportTargetBytes(o_.Format, written / 2);
                    hooks.UpdateProgress(p);
                }
                // "Stop" ends the export: what was rendered is dropped, no file is written.
                if (hooks.StopRequested && hooks.StopRequested()) {
                    // True is returned because the sink did not fail, so callers must look at
                    // Stopped before they treat the file as finished. End is not called, which
                    // leaves the target uncommitted.
                    Stopped = true;
                    return true;
                }
            }
        }
        // Cuts trailing silence only when it is longer than the last block. With 96 floats a block
        // and 960 written, a lastLoud of 480 is under 863 and cuts there, while 864 leaves the
        // length alone. A range export keeps lastLoud at 0 and is never cut.
        if (lastLoud > 0 && lastLoud < written - floats - 1) written = lastLoud;
        return sink.End(written);
    }

    bool Stopped = false;

private:
    // Plays the end of the range first, so that effects already sound at its start.
    void PrePlay(std::vector<float>& block)
    {
        plat::ProgressStep step(0, "Pre Play", "Playing", "");
        const int32_t span = o_.EndTick - o_.StartTick;
        // From tick 1000 to 5000 with a fraction of 0.25, the span is 4000 and the pre-play starts
        // at 4000. A fraction above 1 is held at the start of the range.
        const int32_t from =
            std::max(o_.StartTick, o_.EndTick - int32_t(std::lround(span * double(o_.PrePlayFraction))));
        s_.Start(from);
        int32_t shown = -1;
        while (true) {
            s_.AdvanceAndRender(block.data());
            if (s_.Tick() >= o_.EndTick) {
                // Notes still held at the end are released here, so that they do not run on into
                // the real start.
                s_.AllNotesOff();
                break;
            }
            const int32_t percent = int32_t(std::lround((s_.Tick() - o_.StartTick) * 100.0 / std::max(span, 1)));
            if (percent != shown) plat::CurrentUserInterface().Progress(shown = percent, "Pre playing...");
        }
    }

    song::OfflineRenderSession& s_;
    const ExportAudioOptions& o_;
};

// Appends the sampler's unity-note chunk to a finished wave file and fixes its RIFF size.
bool AppendSampleChunk(const std::string& fileName, int32_t key)
{
    std::string bytes;
    // Twelve bytes are the least a RIFF file's opening takes: the id, the size and the form type.
    if (!fnd::ReadWholeFile(fileName, bytes) || bytes.size() < 12) return false;
    TSampleInfo info;
    info.MIDIUnityNote = key;
    info.SamplerData = int32_t(kSampleInfoBytes);
    // Only the lowest byte of the little-endian chunk size is filled in, so kSampleInfoBytes must
    // stay below 256.
    uint8_t chunk[8 + kSampleInfoBytes] = {'S', 'M', 'P', 'L', uint8_t(kSampleInfoBytes), 0, 0, 0};
    EncodeSampleInfo(info, chunk + 8);
    // RIFF chunks start at even offsets, so a file of 1001 bytes gets one padding byte before the
    // new chunk.
    if (bytes.size() % 2) bytes.push_back('\0');
    bytes.append(reinterpret_cast<const char*>(chunk), sizeof chunk);
    // The RIFF size leaves out the first eight bytes, the id and the size field itself. It is
    // stored low byte first at offsets 4 to 7: 1000 bytes give 992, written as E0 03 00 00.
    const uint32_t riff = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = char(uint8_t(riff >> (8 * i)));
    return plat::WriteFileAtomically(fileName, bytes);
}

// Encodes the float work file into the target; the encoder reports its own failures.
bool Encode(const std::string& work, const std::string& target, const ExportAudioOptions& o)
{
    TWaveFile document;
    document.SetOfflineBits(0);
    document.SetForceDirect(true);
    document.SetPeakCacheEnabled(false);
    if (!document.OpenFile(work)) {
        ShowErrorMessage("Could not read " + work + ".");
        return false;
    }
    files::ExportRequest request;
    request.FileName = target;
    request.Format = o.Format;
    request.Normalize = o.Normalize;
    request.ForceAllData = o.ForceAllData;
    request.WholeFile = true;
    return files::ExportDocument(document, request);
}

} // namespace

namespace song {

int64_t ExportTargetBytes(const TAudioFormat& f, int64_t frames)
{
    TWaveFormatEx w;
    f.EffectiveFormat(w);
    // Held to at least 1 because the divisions below use it.
    const int64_t rate = std::max<int64_t>(RenderRate(f), 1);
    constexpr int64_t kBitsPerKilobit = 1000, kBitsPerByte = 8, kBytesPerSample = 2;
    switch (f.Style) {
    case STYLE_PCM:
    case STYLE_ACM:
        return frames * int64_t(w.nAvgBytesPerSec) / rate;
    case STYLE_BLADE:
    case STYLE_LAME:
        // For the MP3 styles wBitsPerSample is read as kilobits per second. With 128 there, 48000
        // frames at 48000 Hz give 16000 bytes.
        return frames * int64_t(w.wBitsPerSample) * kBitsPerKilobit / kBitsPerByte / rate;
    default:
        // An estimate for the remaining styles: two bytes a sample, whatever the encoder really
        // produces.
        return frames * std::max<int64_t>(w.nChannels, 1) * kBytesPerSample;
    }
}

ExportHooks& ExportAudioHooks()
{
    static ExportHooks hooks;
    return hooks;
}

KeyZone SampleKeyZone(int32_t key, int32_t nextKey, int32_t keyMax, int32_t previousHigh, bool first)
{
    // Zones meet halfway between neighbouring keys. For keys 36, 40 and 44 with keyMax 44 they are
    // 0 to 38, 39 to 42 and 43 to 127: the first reaches down to 0 and the last up to 127.
    const int32_t half = key + (nextKey - key) / 2;
    if (first) return {0, nextKey > keyMax ? 127 : half};
    if (nextKey > keyMax) return {previousHigh + 1, 127};
    return {previousHigh + 1, half};
}

std::string SampleFileName(const std::string& fileName, int32_t key)
{
    std::string note;
    NoteName(key, note);
    const std::string name = fnd::ExtractFileName(fileName);
    // The dot is searched in the bare name, so one in a folder name is not taken for an extension.
    // Pad.wav with a note called C4 becomes Pad_C4.wav.
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return fnd::ExtractFilePath(fileName) + FileNameNoExt(name) + "_" + note + ext;
}

} // namespace song

bool ExportAudioWithOptions(song::PlayClock& clock, const ExportAudioOptions& o)
{
    TSequencer& seq = clock.Sequencer();
    if (seq.Playing) {
        ShowInfoMessage("Cannot export audio during playback. Stop first.");
        return false;
    }
    song::OfflineRack* rack = song::FindOfflineRack(seq);
    if (!rack) return false;
    if (!files::StyleAvailable(o.Format.Style)) {
        ShowInfoMessage("Error opening encoding stream -1");
        return false;
    }
    const int32_t rate = RenderRate(o.Format);
    // This also stops a format whose rate was left at zero before a session is opened with it.
    if (rate < 1000 || rate > 768000) {
        ShowInfoMessage("The chosen format's rate or channels cannot be written.");
        return false;
    }
    // A card without its plug-in renders silence: better said before than found after.
    if (const std::vector<std::string> missing = rack->MissingCards(); !missing.empty()) {
        std::string names;
        for (const std::string& n : missing)
            names += "\n" + n;
        ShowInfoMessage("These cards' plug-ins are missing; they will be silent in the export:" + names);
    }
    bool ok = true;
    {
        // The session lives in this inner block, so it has ended before the controllers are sent
        // and the file is imported below.
        song::OfflineRenderSession session(clock, *rack, rate, false);
        const bool selection = o.SampleSelection;
        // A spacing of 0 would keep the key loop from ever advancing. Raising keyMax to keyMin
        // likewise gives the loop at least one pass, which an export without sample selection
        // needs too.
        const int32_t spacing = std::max(o.Spacing, 1);
        const int32_t keyMin = std::max(o.KeyMin, 0), keyMax = std::max(o.KeyMax, keyMin);
        song::ExportSamplerBank* bank = nullptr;
        if (selection && o.SamplerBank >= 1 && song::ExportAudioHooks().SamplerBank) {
            // The option counts banks from 1 and the hook from 0. A null bank only skips the
            // zones; the sample files are still written.
            bank = song::ExportAudioHooks().SamplerBank(seq, o.SamplerBank - 1);
            if (bank) {
                bank->AddInstrument(song::kExportInstrumentName);
                bank->MarkModified();
            }
        }
        int32_t previousHigh = 0;
        for (int32_t key = keyMin; ok && key <= keyMax; key += spacing) {
            std::string target = o.FileName;
            if (selection) {
                target = song::SampleFileName(o.FileName, key);
                // Worked out from the saved transpose each time, so the shifts do not add up: with
                // keyMin 36, key 40 sounds four semitones above the first sample.
                seq.SetGlobalTranspose(session.SavedTranspose() + o.Transpose + key - keyMin);
            }
            RangeRender render(session, o);
            if (o.Format.Style == STYLE_PCM && !o.Normalize) {
                // Nothing to measure first: the render goes straight into the target's samples.
                files::PcmStreamWriter writer(target, o.Format.PCMFormat);
                PcmTargetSink sink(writer);
                if (!render.Run(sink) && !render.Stopped) {
                    ShowErrorMessage(writer.Error().empty() ? "Could not write " + target + "." : writer.Error());
                    return false;
                }
                ok = !render.Stopped;
                if (!ok) break;
            } else {
                fnd::ForceFolders(AudioTempFolder);
                fnd::WorkFile work(AudioTempFolder, "exporter", ".wav");
                if (!work.File()) {
                    ShowErrorMessage("Cannot create " + (work.Name().empty() ? AudioTempFolder : work.Name()) + ".");
                    return false;
                }
                FloatWorkSink sink(work.File(), rate);
                if (!render.Run(sink)) {
                    ShowErrorMessage("Could not write " + work.Name() + ".");
                    return false;
                }
                // Encode opens the work file by name, so this stream is closed first.
                work.Close();
                if (render.Stopped) {
                    ok = false;
                    break;
                }
                ok = Encode(work.Name(), target, o);
            }
            const bool waveStyle = o.Format.Style == STYLE_PCM || o.Format.Style == STYLE_ACM;
            // The chunk goes on only after the target is complete, since the file is read back
            // whole and replaced.
            if (ok && selection && waveStyle) ok = AppendSampleChunk(target, key);
            if (ok && bank) {
                const int32_t next = key + spacing;
                const song::KeyZone zone = song::SampleKeyZone(key, next, keyMax, previousHigh, key == keyMin);
                if (bank->AddSampleZone(target, zone.Low, zone.High, key)) {
                    bank->MarkModified();
                    // Moves on only when the bank took the sample. If it refuses one, the next
                    // zone starts at the same low key and covers the gap.
                    previousHigh = zone.High;
                    // Reached only after a successful import, so a sample the bank refused keeps
                    // its file.
                    if (o.DeleteAfterImport) std::remove(target.c_str());
                }
            }
            if (!selection) break;
        }
    }
    // Sent before the result is looked at, so a stopped export silences the tracks as well.
    seq.SendControllerToTracks(kAllNotesOff);
    seq.SendControllerToTracks(kAllSoundOff);
    if (!ok) return false;
    if (!o.SampleSelection && o.AutoImport && std::filesystem::exists(o.FileName)) {
        TSeqWaves* pool = seq.AudioPool();
        // This is only a notice: AddFile is still tried afterwards, and the editor opens only if
        // that succeeds.
        if (pool->FindIdByFileName(o.FileName) > 0)
            ShowInfoMessage("The audio you exported is already in the audio files. You might need to re-open the "
                            "file for the changes to take effect. Use Undo/Revert.");
        if (pool->AddFile(o.FileName, true, false) && o.AutoEdit) pool->EditWave(pool->FindIdByFileName(o.FileName));
    }
    return true;
}

void ExportAudio(song::PlayClock& clock)
{
    TSequencer& seq = clock.Sequencer();
    // ExportAudioWithOptions checks this as well; testing it here keeps the dialog from opening
    // for an export that would be refused.
    if (seq.Playing) {
        ShowInfoMessage("Cannot export audio during playback. Stop first.");
        return;
    }
    auto& hooks = song::ExportAudioHooks();
    if (!hooks.ExportDialog) return;
    ExportAudioOptions options;
    // The suggested target lies beside the song under the same name, so Tune with any extension
    // becomes Tune.wav.
    options.FileName = fnd::ExtractFilePath(seq.FileName) + FileNameNoExt(fnd::ExtractFileName(seq.FileName)) + ".wav";
    if (!hooks.ExportDialog(seq, options)) return;
    // The folder is remembered once the dialog is accepted, even if the export then fails or is
    // stopped.
    IniWriteStr("EXPORTPROJ", "CURRENTDIR", fnd::ExtractFilePath(options.FileName));
    ExportAudioWithOptions(clock, options);
}
