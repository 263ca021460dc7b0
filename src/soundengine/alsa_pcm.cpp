/*
 * Wraps the ALSA library: lists PCMs, asks for their rate range, and opens and drives one PCM in
 * non-blocking mode. A configuration set by SetAlsaConfiguration takes the place of the system's
 * for both listing and opening. Open leaves the stream configured but not started, so that its
 * owner can fill it before calling Start. Transfers answer with the frames moved, 0 when the PCM
 * has no room or data now, or a negative ALSA error that can be passed to Recover.
 */
#include "soundengine/alsa_pcm.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>

namespace {

snd_config_t* gConfig = nullptr; // replaces the system configuration while set

// ALSA prints every refused open to stderr; the program reports failures itself.
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors()
{
    // The handler applies to the whole process, so it is installed once, before the first listing
    // or open made here.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietHandler); });
}

int OpenPcm(snd_pcm_t** Pcm, const std::string& Name, bool Capture, int Mode)
{
    QuietAlsaErrors();
    const snd_pcm_stream_t stream = Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    // Names are looked up in the given configuration, so "default" can mean another PCM here than
    // in the system's.
    if (gConfig) return snd_pcm_open_lconf(Pcm, Name.c_str(), stream, Mode, gConfig);
    return snd_pcm_open(Pcm, Name.c_str(), stream, Mode);
}

snd_pcm_format_t FormatOfBits(uint16_t Bits)
{
    // Must agree with the sample size the caller computes its buffers from; unknown widths become
    // 16 bits on both sides.
    switch (Bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_S16_LE;
    }
}

// The description lines of a hint joined into one line.
std::string OneLine(const char* Text)
{
    // "Card" and "Direct output" on two lines become "Card - Direct output". The inserted text has
    // no line break, so the loop ends.
    std::string s = Text;
    for (std::size_t p; (p = s.find('\n')) != std::string::npos;)
        s.replace(p, 1, " - ");
    return s;
}

bool ListConfiguredPcms(std::vector<engine::AlsaPcmEntry>& Entries)
{
    snd_config_t* pcms = nullptr;
    // A configuration without a "pcm" section is a valid, empty list and not a failure.
    if (snd_config_search(gConfig, "pcm", &pcms) < 0) return true;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, pcms)
    {
        const char* id = nullptr;
        // The configuration states no direction at this level, so entries are listed for playback
        // and capture alike, with the id as name and description.
        if (snd_config_get_id(snd_config_iterator_entry(i), &id) >= 0 && id) Entries.push_back({id, id});
    }
    return true;
}

bool ListHintedPcms(bool Capture, std::vector<engine::AlsaPcmEntry>& Entries)
{
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return false;
    const char* wanted = Capture ? "Input" : "Output";
    // The hint array ends with a null pointer.
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* ioid = snd_device_name_get_hint(*h, "IOID"); // absent: both directions
        // A hint without a name cannot be opened and is passed over; one without a description
        // shows its name.
        if (name && (!ioid || std::string(ioid) == wanted)) Entries.push_back({name, desc ? OneLine(desc) : name});
        // The hint strings are allocated for the caller, so each is freed here; freeing a null
        // pointer does nothing.
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return true;
}

} // namespace

namespace engine {

bool SetAlsaConfiguration(const std::string& Text)
{
    // The old configuration goes first, so an empty Text, or one that fails to load, leaves the
    // system's configuration in use.
    if (gConfig) {
        snd_config_delete(gConfig);
        gConfig = nullptr;
    }
    if (Text.empty()) return true;
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    if (snd_config_top(&top) < 0) return false;
    if (snd_input_buffer_open(&input, Text.data(), ssize_t(Text.size())) < 0) {
        snd_config_delete(top);
        return false;
    }
    const int err = snd_config_load(top, input);
    snd_input_close(input);
    if (err < 0) {
        snd_config_delete(top);
        return false;
    }
    // Ownership passes to gConfig, and the next call deletes it.
    gConfig = top;
    return true;
}

bool ListAlsaPcms(bool Capture, std::vector<AlsaPcmEntry>& Entries)
{
    QuietAlsaErrors();
    Entries.clear();
    if (!(gConfig ? ListConfiguredPcms(Entries) : ListHintedPcms(Capture, Entries))) return false;
    // The "null" PCM is added once when the system's hints do not name it. A configuration set by
    // the program is listed exactly as it is.
    for (const AlsaPcmEntry& e : Entries)
        if (e.Name == "null") return true;
    if (!gConfig) Entries.push_back({"null", "Null"});
    return true;
}

bool QueryAlsaRateRange(const std::string& Name, bool Capture, uint32_t& Min, uint32_t& Max)
{
    snd_pcm_t* pcm = nullptr;
    // Without blocking, a PCM in use by another program answers with an error instead of making
    // the caller wait.
    if (OpenPcm(&pcm, Name, Capture, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0;
    unsigned lo = 0, hi = 0;
    ok = ok && snd_pcm_hw_params_get_rate_min(hw, &lo, nullptr) >= 0 &&
         snd_pcm_hw_params_get_rate_max(hw, &hi, nullptr) >= 0;
    snd_pcm_close(pcm);
    // After a failed open Min and Max keep the caller's values, but after a later failure they are
    // overwritten too, so they count only when the answer is true.
    Min = lo;
    Max = hi;
    return ok;
}

AlsaPcm::~AlsaPcm() { Close(); }

int32_t AlsaPcm::Open(const std::string& Name, bool Capture, const AlsaPcmSetup& Setup, std::string& Failed)
{
    // Opening again releases the PCM held before, so one object never holds two.
    Close();
    Failed = "snd_pcm_open";
    int err = OpenPcm(&FPcm, Name, Capture, SND_PCM_NONBLOCK);
    if (err < 0) {
        // A null FPcm is what Close takes as not open.
        FPcm = nullptr;
        return err;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t frames = snd_pcm_uframes_t(Setup.BufferFrames);
    struct Step {
        const char* Name;
        int Result;
    };
    // Keeps the first error with the name of its call, so the caller can report which step failed.
    auto check = [&](const Step& s) {
        if (err >= 0 && s.Result < 0) {
            err = s.Result;
            Failed = s.Name;
        }
    };
    // Each step runs only while the ones before it succeeded.
    check({"snd_pcm_hw_params_any", snd_pcm_hw_params_any(FPcm, hw)});
    if (err >= 0)
        check({"snd_pcm_hw_params_set_access", snd_pcm_hw_params_set_access(FPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)});
    if (err >= 0)
        check({"snd_pcm_hw_params_set_format", snd_pcm_hw_params_set_format(FPcm, hw, FormatOfBits(Setup.Bits))});
    if (err >= 0) check({"snd_pcm_hw_params_set_channels", snd_pcm_hw_params_set_channels(FPcm, hw, Setup.Channels)});
    // Direction 0 asks for exactly this rate; a PCM that cannot run at it fails to open and is not
    // given a nearby one.
    if (err >= 0) check({"snd_pcm_hw_params_set_rate", snd_pcm_hw_params_set_rate(FPcm, hw, Setup.Rate, 0)});
    // The size is only a wish: ALSA writes the one it chose back into frames, and that is stored
    // as FBufferFrames.
    if (err >= 0)
        check({"snd_pcm_hw_params_set_buffer_size", snd_pcm_hw_params_set_buffer_size_near(FPcm, hw, &frames)});
    if (err >= 0) check({"snd_pcm_hw_params", snd_pcm_hw_params(FPcm, hw)});
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // Playback starts by itself once the queued frames reach the start threshold. The boundary
    // lies far above any buffer size, so priming cannot trigger it.
    snd_pcm_uframes_t boundary = 0;
    if (err >= 0) check({"snd_pcm_sw_params_current", snd_pcm_sw_params_current(FPcm, sw)});
    if (err >= 0) check({"snd_pcm_sw_params_get_boundary", snd_pcm_sw_params_get_boundary(sw, &boundary)});
    // The owner starts the stream itself, after priming it.
    if (err >= 0)
        check({"snd_pcm_sw_params_set_start_threshold", snd_pcm_sw_params_set_start_threshold(FPcm, sw, boundary)});
    if (err >= 0) check({"snd_pcm_sw_params", snd_pcm_sw_params(FPcm, sw)});
    // A PCM configured only in part is closed again, while Failed and err still describe the step
    // that stopped it.
    if (err < 0) {
        Close();
        return err;
    }
    FBufferFrames = int64_t(frames);
    Failed.clear();
    return 0;
}

void AlsaPcm::Close()
{
    if (!FPcm) return;
    // Dropping discards what is still queued, so closing does not wait for it to be played.
    snd_pcm_drop(FPcm);
    snd_pcm_close(FPcm);
    FPcm = nullptr;
    FBufferFrames = 0;
}

int32_t AlsaPcm::Start() { return snd_pcm_start(FPcm); }

int64_t AlsaPcm::Avail() { return snd_pcm_avail_update(FPcm); }

int64_t AlsaPcm::Delay()
{
    snd_pcm_sframes_t d = 0;
    const int err = snd_pcm_delay(FPcm, &d);
    // A negative result is an error code and not a delay; callers test the sign.
    return err < 0 ? err : d;
}

int64_t AlsaPcm::Write(const void* Data, int64_t Frames)
{
    const snd_pcm_sframes_t n = snd_pcm_writei(FPcm, Data, snd_pcm_uframes_t(Frames));
    // A full buffer is normal in non-blocking mode and counts as 0 frames. A result below Frames
    // means that only the first part was taken.
    return n == -EAGAIN ? 0 : n;
}

int64_t AlsaPcm::Read(void* Data, int64_t Frames)
{
    const snd_pcm_sframes_t n = snd_pcm_readi(FPcm, Data, snd_pcm_uframes_t(Frames));
    // Nothing captured yet is 0 frames as well, so only real failures come back negative.
    return n == -EAGAIN ? 0 : n;
}

int32_t AlsaPcm::Recover(int32_t Error)
{
    // These are the codes snd_pcm_recover can handle: xrun, suspend and interrupted call. Others
    // are returned unchanged and so stay negative. After an xrun the PCM is only prepared, and the
    // caller has to start it again.
    if (Error != -EPIPE && Error != -ESTRPIPE && Error != -EINTR) return Error;
    return snd_pcm_recover(FPcm, Error, 1);
}

} // namespace engine
