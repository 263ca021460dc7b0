/*
 * Runs an effect on a wave document in two ways. Live, a host object owned by the document passes
 * playback blocks through its plug-in card at the engine's rate. Offline, ApplyRun renders the
 * selection through the same card at the document's rate into a temporary file, optionally matches
 * the level, mixes in fades, and pastes the result over the selection. The live buffer, the card
 * pointer and the live callback change under GlobalSection. The editor's closing frees the host
 * through a posted request, not from inside the card's callback.
 */
#include "waveapp/document_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "audiofiles/audio_files_history.h"
#include "audiofiles/document_undo.h"
#include "audiofiles/edit_commands.h"
#include "audiofiles/wave_options.h"
#include "foundation/application.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "foundation/unique_file.h"
#include "foundation/wave_format.h"
#include "platform/fpu_state.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "soundengine/sound_engine.h"

namespace wave {

namespace {

// Upper bound on the silent blocks Flush feeds to an effect that does not fall quiet.
constexpr int32_t kFlushLimit = 12001;
// Flush goes on while its count is at or above this, so an effect that is quiet from the start
// takes 3401 blocks.
constexpr int32_t kQuietSum = -3400;
constexpr float kQuietLevel = 0.001f;
constexpr int32_t kEffectRequestFree = 1;
// Frames read from the document at once.
constexpr int32_t kReadRunFrames = 8192;

// The hosts alive, for the effect timer; GUI thread.
std::vector<DocumentEffectHost*>& LiveHosts()
{
    // Made on first use, so it exists no matter which static object is built first.
    static std::vector<DocumentEffectHost*> hosts;
    return hosts;
}

std::function<int32_t()>& RateSource()
{
    static std::function<int32_t()> source;
    return source;
}

EffectDialogs gDialogs;

// The mean of (|left| + |right|) / 2 over a block, averaged with the level so far.
float UpdateLevel(float level, const float* block, int32_t frames)
{
    // The newest block carries half the weight. From level 0, blocks with a mean of 0.4 give 0.2,
    // 0.3, 0.35 and so on. Frames must be above zero because the sum is divided by it.
    double s = 0;
    for (int32_t k = 0; k < frames; ++k)
        s += (std::fabs(block[2 * k]) + std::fabs(block[2 * k + 1])) * 0.5;
    return float((s / frames + level) * 0.5);
}

bool WriteAll(std::FILE* f, const void* data, size_t bytes)
{
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

bool ReadAll(std::FILE* f, void* data, size_t bytes) { return bytes == 0 || std::fread(data, 1, bytes, f) == bytes; }

} // namespace

// ---- host ----

DocumentEffectHost::DocumentEffectHost(TWaveFile& document) : Plugin(&document), doc_(document)
{
    LiveHosts().push_back(this);
    // The card's editor closed: the effect goes, after the card's own handling has returned.
    Plugin.OnEditorClosed = [this](TAudioFilePlugin&) { PostBack(kEffectRequestFree, nullptr, 0, 0, Handler()); };
}

DocumentEffectHost::~DocumentEffectHost()
{
    // A free request still waiting would otherwise be delivered to an object that is gone.
    CancelPostBacks(Handler());
    std::erase(LiveHosts(), this);
}

void DocumentEffectHost::HandlePostBack(const PostBackRequest& request)
{
    // Frees this object.
    if (request.Code == kEffectRequestFree) doc_.FreeEffectHost();
}

void DocumentEffectHost::PrepareLive()
{
    const TDSPPLuginX* card = Plugin.Card();
    // Floats in one stereo block: 44 frames need 88. The buffer only grows, so a smaller block
    // length later keeps the larger one.
    const size_t n = card ? size_t(2 * card->Info->SamplesPerMs) : 0;
    if (scratch_.size() >= n) return;
    std::vector<float> bigger(n, 0.0f);
    // The new buffer is filled before the lock is taken, and the old one is released after the
    // lock is dropped, so the lock covers only the swap.
    const std::lock_guard lock(GlobalSection);
    scratch_.swap(bigger);
}

void DocumentEffectHost::SyncRate()
{
    const int32_t rate = EngineOutputRate();
    if (!Plugin.Card() || rate <= 0) return;
    if (Plugin.SampleRate < 0 || Plugin.SampleRate != rate) {
        const std::lock_guard lock(GlobalSection);
        Plugin.SetSampleRate(rate);
    }
    // Called after the rate is set, since the card's block length follows it, and outside the
    // block above because it takes GlobalSection itself.
    PrepareLive();
}

void DocumentEffectHost::Idle()
{
    // ApplyRun clears the flag while it renders, so idle work does not reach the card between its
    // blocks.
    if (!TimerEnabled) return;
    const std::lock_guard lock(GlobalSection);
    if (doc_.Playing()) return;
    if (TDSPPLuginX* card = Plugin.Card()) card->IdleTick();
}

// Works in place on interleaved stereo; values counts floats, not frames. With 88 floats per card
// block and 200 values, two blocks run at 0 and 88, and the remaining 24 go through scratch_.
void DocumentEffectHost::ProcessLive(float* block, int32_t values)
{
    TDSPPLuginX* card = Plugin.Card();
    if (!card) return;
    const int32_t n = 2 * card->Info->SamplesPerMs;
    if (n <= 0) return;
    int32_t at = 0;
    for (; at + n <= values; at += n)
        card->ProcessBuffer(block + at);
    const int32_t rest = values - at;
    // Nothing is allocated here. If PrepareLive has not made the buffer large enough, the tail
    // stays unprocessed.
    if (rest <= 0 || scratch_.size() < size_t(n)) return;
    // A block shorter than the card's: padded with silence.
    std::copy_n(block + at, rest, scratch_.data());
    std::fill(scratch_.begin() + rest, scratch_.begin() + n, 0.0f);
    // Only the real part is copied back, and only when the card reports output; otherwise the tail
    // keeps its dry sound.
    if (card->ProcessBuffer(scratch_.data())) std::copy_n(scratch_.data(), rest, block + at);
}

int32_t EngineOutputRate()
{
    if (RateSource()) return RateSource()();
    // Zero means that no engine rate is known, and SyncRate then leaves the card's rate alone.
    return SoundEngine && SoundEngine->Info ? SoundEngine->Info->SampleRate : 0;
}

void SetEngineRateSource(std::function<int32_t()> source) { RateSource() = std::move(source); }

DocumentEffectHost* EffectHostOf(TWaveFile& document)
{
    // The cast is unchecked, so FEffectHost must hold nothing but a DocumentEffectHost, as
    // CreateEffectHost stores there.
    return static_cast<DocumentEffectHost*>(document.FEffectHost.get());
}

TAudioFilePlugin* EffectPluginOf(TWaveFile& document)
{
    DocumentEffectHost* host = EffectHostOf(document);
    return host ? &host->Plugin : nullptr;
}

DocumentEffectHost& CreateEffectHost(TWaveFile& document)
{
    // The old host goes before the new effect is tried, so a failed load leaves the document
    // without an effect.
    document.FreeEffectHost();
    auto host = std::make_unique<DocumentEffectHost>(document);
    DocumentEffectHost& made = *host;
    document.FEffectHost = std::move(host);
    SyncEffectRate(document);
    return made;
}

void SyncEffectRate(TWaveFile& document)
{
    if (DocumentEffectHost* host = EffectHostOf(document)) host->SyncRate();
}

namespace {

// After a load: the live effect on, the editor shown and the name remembered, or no host.
bool FinishLoad(TWaveFile& document, DocumentEffectHost& host, bool loaded, const std::string& name)
{
    TDSPPLuginX* card = loaded ? host.Plugin.Card() : nullptr;
    if (!card) {
        document.FreeEffectHost();
        return false;
    }
    IniWriteStr(kFxOptionsSection, "PREVEFFECT", name);
    if (!card->HasEditor()) {
        ShowInfoMessage("That plugin has no editor window. Only plugins with editor windows are supported.");
        document.FreeEffectHost();
        return false;
    }
    // A new host's card was made at the plug-in's default of 44100, so with an engine at 48000 it
    // is switched here, before any live block reaches it.
    host.SyncRate();
    // Needed on its own because SyncRate returns before preparing the buffer when the engine rate
    // is unknown.
    host.PrepareLive();
    {
        const std::lock_guard lock(GlobalSection);
        DocumentEffectHost* live = &host;
        // The callback keeps a plain pointer, so it must not be called after the host is freed.
        // The assignment is locked because a std::function may not be replaced while another
        // thread calls it.
        document.OnLiveEffect = [live](float* block, int32_t values) { live->ProcessLive(block, values); };
    }
    card->ShowEditor();
    return true;
}

} // namespace

bool LoadEffect(TWaveFile& document, const std::string& name)
{
    DocumentEffectHost& host = CreateEffectHost(document);
    const bool loaded = host.Plugin.LoadEffect(name);
    return FinishLoad(document, host, loaded, name);
}

bool LoadEffectCard(TWaveFile& document, TDSPPLuginX** handle, const std::string& name)
{
    DocumentEffectHost& host = CreateEffectHost(document);
    const bool loaded = host.Plugin.LoadCard(handle, name);
    return FinishLoad(document, host, loaded, name);
}

// ---- offline apply ----

namespace {

// One offline pass, used once. Run sets the selection, block length and buffers that the other
// steps rely on, then calls Flush, Render, MatchLevel if asked for, and Mix in that order. A card
// must be loaded before construction, since card_ is bound there.
class ApplyRun {
public:
    ApplyRun(TWaveFile& d, DocumentEffectHost& host, const EffectApplyOptions& o, EffectApplyStats& stats)
        : d_(d), host_(host), card_(*host.Plugin.Card()), o_(o), stats_(stats)
    {
    }
    bool Run();

private:
    void Status(int32_t position, const char* text) { plat::CurrentUserInterface().Progress(position, text); }
    // Returns false so that a step can report and leave in one statement.
    bool Fail(const std::string& why)
    {
        ShowErrorMessage("The effect was not applied: " + why);
        return false;
    }
    void Flush();
    bool Render(std::FILE* raw);
    bool MatchLevel(std::FILE* raw);
    bool Mix(std::FILE* raw, std::FILE* wav);

    TWaveFile& d_;
    DocumentEffectHost& host_;
    TDSPPLuginX& card_;
    const EffectApplyOptions& o_;
    EffectApplyStats& stats_;
    // The selection in document frames, end exclusive. The raw file starts at s_, so document
    // frame f lies at byte (f - s_) * 8 in it.
    int64_t s_ = 0, e_ = 0;
    // Frames per card block, valid for the document's rate only once Run has set that rate.
    int32_t n_ = 0;
    // block_ holds one stereo card block, dry_ the untouched audio for the fades, and run_ several
    // blocks read at once.
    std::vector<float> block_, dry_, run_;
    std::vector<uint8_t> bytes_;
    float inLevel_ = 0, outLevel_ = 0;
};

// Feeds silence until the card's old tail has died away, so that earlier sound does not leak into
// the start of the render.
void ApplyRun::Flush()
{
    Status(20, "Silencing...");
    int32_t sum = 0, blocks = 0;
    // Loud blocks count up and quiet ones down, so an effect that was loud needs longer silence.
    // Ten loud blocks followed by quiet ones end after 3421 in all: 10 up, then 3411 down to
    // -3401.
    while (blocks < kFlushLimit && sum >= kQuietSum) {
        // Cleared for each pass because the card writes its output into the same buffer.
        std::fill(block_.begin(), block_.end(), 0.0f);
        card_.ProcessBuffer(block_.data());
        ++blocks;
        const bool quiet =
            std::all_of(block_.begin(), block_.begin() + 2 * n_, [](float v) { return std::fabs(v) <= kQuietLevel; });
        sum += quiet ? -1 : 1;
    }
    stats_.FlushBlocks = blocks;
}

bool ApplyRun::Render(std::FILE* raw)
{
    Status(40, "Save effect...");
    // The document is read in runs of whole blocks; the last block reads on past the selection
    // as the card still processes all of it.
    const int64_t run = int64_t(n_) * std::max(1, kReadRunFrames / n_);
    for (int64_t at = s_; at < e_; at += run) {
        // Rounds up to whole blocks. With 44 frames per block and 100 frames left, 143 / 44 gives
        // 3 blocks, so 132 frames are read and processed.
        const int64_t blocks = std::min(run, e_ - at + n_ - 1) / n_;
        d_.ReadStereoFloats(run_.data(), bytes_.data(), at, int32_t(blocks * n_));
        for (int64_t b = 0; b < blocks; ++b) {
            float* block = run_.data() + b * 2 * n_;
            // Measured before and after the card, as the block is overwritten in place. MatchLevel
            // needs both levels.
            inLevel_ = UpdateLevel(inLevel_, block, n_);
            card_.ProcessBuffer(block);
            outLevel_ = UpdateLevel(outLevel_, block, n_);
            ++stats_.RenderBlocks;
        }
        // Cuts off what was read past the selection: of the 132 frames above only 100 are written,
        // at 8 bytes per stereo float frame.
        const int64_t frames = std::min(blocks * n_, e_ - at);
        if (!WriteAll(raw, run_.data(), size_t(frames) * 8)) return false;
    }
    // Buffered data can still fail to reach the disk, and the flush makes that show here.
    return std::fflush(raw) == 0;
}

bool ApplyRun::MatchLevel(std::FILE* raw)
{
    Status(50, "Amplitude...");
    // An input level of 0.2 and an output level of 0.4 give a gain of 0.5. Silent output gets 0 in
    // place of a division by zero.
    const float gain = outLevel_ == 0 ? 0.0f : inLevel_ / outLevel_;
    stats_.Gain = gain;
    for (int64_t pos = s_; pos < e_; pos += n_) {
        const int64_t frames = std::min<int64_t>(n_, e_ - pos);
        const long at = long((pos - s_) * 8);
        const size_t bytes = size_t(frames) * 8;
        if (std::fseek(raw, at, SEEK_SET) != 0 || !ReadAll(raw, block_.data(), bytes)) return false;
        for (int64_t i = 0; i < 2 * frames; ++i)
            block_[size_t(i)] *= gain;
        // Seeks back to overwrite the block just read. C also requires a positioning call between
        // reading and writing on one stream.
        if (std::fseek(raw, at, SEEK_SET) != 0 || !WriteAll(raw, block_.data(), bytes)) return false;
    }
    return std::fflush(raw) == 0;
}

bool ApplyRun::Mix(std::FILE* raw, std::FILE* wav)
{
    Status(75, "Mixing...");
    const int32_t channels = d_.Channels();
    TWaveFormatEx format;
    MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, uint16_t(channels), d_.Info().WaveFormat.nSamplesPerSec, format, 32);
    const int64_t frameCount = e_ - s_;
    const int64_t dataBytes = frameCount * 4 * channels;
    // The header stores sizes in 32 bits, so the data and the header together must fit.
    if (dataBytes > int64_t(UINT32_MAX) - int64_t(kWaveHeaderBytes)) return false;
    // The sizes of the whole file are known before it is written.
    const TWaveHeader header = WaveHeaderFor(format, uint32_t(dataBytes));
    if (!WriteAll(wav, header.data(), header.size())) return false;

    const bool fade = o_.Fade && (o_.FadeIn > 0 || o_.FadeOut > 0);
    const int64_t span = e_ - s_;
    // Fades are percentages of the selection. For frames 1000 to 2000 with 10 in and 20 out, the
    // fade-in ends at 1100 and the fade-out starts at 1800.
    const int64_t fadeInEnd = s_ + span * std::max(o_.FadeIn, 0) / 100;
    // Where the fades overlap, the fade-in wins: 70 and 60 percent would cross at 1700 and 1400,
    // so the fade-out starts at 1700.
    const int64_t fadeOutStart = std::max(e_ - span * std::max(o_.FadeOut, 0) / 100, fadeInEnd);
    // A fade of no length gets rate 0, which avoids the division; no frame then falls into its
    // range.
    const double inRate = fadeInEnd > s_ ? 1.0 / double(fadeInEnd - s_) : 0.0;
    const double outRate = e_ > fadeOutStart ? 1.0 / double(e_ - fadeOutStart) : 0.0;

    if (std::fseek(raw, 0, SEEK_SET) != 0) return false;
    for (int64_t pos = s_; pos < e_; pos += n_) {
        const int32_t frames = int32_t(std::min<int64_t>(n_, e_ - pos));
        if (!ReadAll(raw, block_.data(), size_t(frames) * 8)) return false;
        if (fade) {
            // The document still holds the original audio, since the paste comes after this step.
            d_.ReadStereoFloats(dry_.data(), bytes_.data(), pos, frames);
            for (int32_t k = 0; k < frames; ++k) {
                const int64_t f = pos + k;
                // The share of processed sound: 0 at the first frame of a fade-in, 1 between the
                // fades, falling towards 0 at the end. With the fades above, frames 1050 and 1900
                // both get 0.5.
                const double factor = f < fadeInEnd       ? double(f - s_) * inRate
                                      : f >= fadeOutStart ? 1.0 - double(f - fadeOutStart) * outRate
                                                          : 1.0;
                for (int c = 0; c < 2; ++c) {
                    const float dry = dry_[size_t(2 * k + c)];
                    float& wet = block_[size_t(2 * k + c)];
                    // Dry 0.2 and processed 0.6 at factor 0.5 give 0.4. The fade goes between the
                    // original and the effect, not to silence.
                    wet = float(dry + (wet - dry) * factor);
                }
            }
        }
        if (channels == 1) {
            // Folding in place works because the write position k does not pass the read position
            // 2k.
            for (int32_t k = 0; k < frames; ++k)
                block_[size_t(k)] = (block_[size_t(2 * k)] + block_[size_t(2 * k + 1)]) * 0.5f;
        }
        if (!WriteAll(wav, block_.data(), size_t(frames) * 4 * size_t(channels))) return false;
    }
    return std::fflush(wav) == 0;
}

bool ApplyRun::Run()
{
    s_ = int64_t(d_.FSelStart.load());
    // A selection reaching past the end is cut to the document. An empty one ends the run without
    // a message.
    e_ = std::min<int64_t>(int64_t(d_.FSelEnd.load()), d_.FrameCount());
    if (e_ <= s_) return false;
    const int32_t channels = d_.Channels();
    if (channels < 1 || channels > 2) return Fail("only mono and stereo files can be processed.");

    files::UpdateBracket bracket(d_);
    host_.TimerEnabled = false;
    plat::ProgressStep progress(0, "", "Effects", "Working...", 250);
    std::unique_ptr<TundoRedo> step;
    // Begun while the document still has its old audio. The step joins the undo list only after a
    // successful paste; on any earlier return it is dropped.
    if (files::WaveOptions().AudioUndoEnabled) step = d_.BeginUndo("Effects", files::kUndoEffects);

    // Live playback uses the engine's rate, but the render must run at the document's own.
    host_.Plugin.SetSampleRate(int32_t(d_.Info().WaveFormat.nSamplesPerSec));
    host_.Plugin.SavePresets();
    // Read after the rate change, because the block length depends on the rate, and every buffer
    // below is sized from it.
    n_ = card_.Info->SamplesPerMs;
    if (n_ <= 0) return Fail("the effect has no block length.");
    block_.assign(size_t(2 * n_), 0.0f);
    dry_.assign(size_t(2 * n_ + 100), 0.0f);
    const int64_t run = int64_t(n_) * std::max(1, kReadRunFrames / n_);
    run_.assign(size_t(2 * run), 0.0f);
    bytes_.assign(size_t(run) * 16, 0);

    // Both removed on every path.
    fnd::WorkFile raw(AudioTempFolder, "fxfOffline", ".wav");
    fnd::WorkFile wav(AudioTempFolder, "fxf", ".wav");
    if (!raw.File() || !wav.File()) return Fail("no temporary file could be made in " + AudioTempFolder + ".");
    for (fnd::WorkFile* f : {&raw, &wav})
        f->UseBuffer(size_t(1) << 20);

    bool rendered = false;
    {
        // As on every render thread: tails decaying into subnormals would crawl.
        const plat::DenormalsOffGuard denormals;
        Flush();
        rendered = Render(raw.File());
    }
    if (!rendered) return Fail("the disk is full.");
    if (o_.MatchAmp && !MatchLevel(raw.File())) return Fail("the disk is full.");
    if (!Mix(raw.File(), wav.File())) return Fail("the disk is full.");
    // PasteFile opens the file by name, so everything must be written out first.
    wav.Close();

    Status(90, "Inserting...");
    if (!d_.PasteFile(s_, files::kPasteReplace, wav.Name(), nullptr, nullptr, false))
        return Fail("the processed audio could not be put into the file.");
    stats_.PastedFrames = e_ - s_;
    d_.Changed(true);
    d_.RefreshAfterEdit();
    if (step) {
        // Taken after the paste, so the redo file gets the processed audio. The result is as long
        // as the selection, so the same range still fits.
        d_.CopyToStream(*step->RedoFiles[0], s_, e_);
        d_.AddUndo(std::move(step));
    }
    Status(100, "Complete...");
    return true;
}

} // namespace

bool ApplyEffect(TWaveFile& document, const EffectApplyOptions& options, EffectApplyStats* stats)
{
    DocumentEffectHost* host = EffectHostOf(document);
    if (!host || !host->Plugin.Card()) return false;
    EffectApplyStats local;
    bool ok = false;
    try {
        // The steps count into a local record when the caller wants no figures.
        ok = ApplyRun(document, *host, options, stats ? *stats : local).Run();
    } catch (const std::exception& e) {
        ShowErrorMessage(std::string("The effect was not applied: ") + e.what());
        ok = false;
    }
    // Looked up again because the host may have been freed during the run; the old pointer is only
    // compared until the match proves it alive.
    if (EffectHostOf(document) == host) host->TimerEnabled = true;
    return ok;
}

bool ApplyEffectCommand(TWaveFile& document)
{
    DocumentEffectHost* host = EffectHostOf(document);
    if (!host || !host->Plugin.Card() || !document.IsIdle()) return false;
    if (!files::CheckSelection(document, true)) return false;
    const TWaveFormatEx& work = document.Info().WaveFormat;
    if (work.wBitsPerSample != 32 || work.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) {
        // Yes converts first, No applies the effect in the present format, and Cancel leaves the
        // document and its effect as they are.
        const TModalResult answer =
            ShowMessageDialog("That command works best when the file is edited in 32 bit float format. Convert now?",
                              mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel) return false;
        if (answer == mrYes) {
            // The range is kept across the conversion and set again afterwards, so the effect
            // lands on what the user selected.
            const int64_t s = document.FSelStart.load(), e = document.FSelEnd.load();
            ++document.FEffectLock;
            document.GoOffline(32);
            --document.FEffectLock;
            document.SetSelection(s, e);
        }
    }
    EffectApplyOptions options;
    // Without a dialog, or when it is cancelled, the effect stays loaded and live.
    if (!gDialogs.Apply || !gDialogs.Apply(document, options)) return false;
    const bool ok = ApplyEffect(document, options);
    // The effect goes whether or not the apply worked. Kept live after a success, it would be
    // heard a second time on audio that already contains it.
    document.FreeEffectHost();
    return ok;
}

void EffectIdle(TWaveFile& document)
{
    if (DocumentEffectHost* host = EffectHostOf(document)) host->Idle();
}

void EffectIdleAll()
{
    // A card's idle work may free a host: walk a copy.
    const std::vector<DocumentEffectHost*> hosts = LiveHosts();
    // A host freed by an earlier Idle has removed itself from the live list, so its pointer in the
    // copy is skipped without being followed.
    for (DocumentEffectHost* host : hosts)
        if (std::find(LiveHosts().begin(), LiveHosts().end(), host) != LiveHosts().end()) host->Idle();
}

// ---- menu commands ----

std::string VstHistoryFile() { return fnd::IncludeSlash(SynthConfigFolder) + "vstFXHistory.txt"; }

bool ReloadLastEffect(TWaveFile& document)
{
    const std::string name = fnd::TrimBlanks(IniReadStr(kFxOptionsSection, "PREVEFFECT", ""));
    // An empty name stops here, because LoadEffect would free the current effect before failing.
    return !name.empty() && LoadEffect(document, name);
}

bool LoadVstCommand(TWaveFile& document)
{
    plat::FileDialogOptions options;
    options.title = "Open Plugin...";
    options.defaultExt = "so";
    options.filter = "VST Plugin Files(*.so)|*.so";
    options.initialDir = IniReadStr("PATHS", "BROWSEVSTPLUGINPATH", PluginsFolder);
    options.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, file) || file.empty()) return false;
    AddFileToHistory(file, VstHistoryFile());
    // parent_path drops the final slash, so "/plug/Echo.so" is stored as "/plug/". History and
    // folder are stored before loading and stay even if the load fails.
    IniWriteStr("PATHS", "BROWSEVSTPLUGINPATH", std::filesystem::path(file).parent_path().string() + "/");
    return LoadEffect(document, file);
}

bool ClearSavedFxPresets()
{
    if (!ConfirmYesNo("Clear saved FX presets?")) return false;
    std::error_code ec;
    // Only files directly in the folder are removed. The index file lies there too, so remembered
    // program numbers go with the presets. A missing folder sets ec and yields no entries.
    for (const auto& entry : std::filesystem::directory_iterator(EffectPresetFolder(), ec))
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    // True says that the user agreed, not that each file could be removed.
    return true;
}

// Hands out the shared object itself, so dialogs are installed by assigning to its members.
EffectDialogs& CurrentEffectDialogs() { return gDialogs; }

} // namespace wave
