/*
 * Records a card's output to a 16-bit stereo file. Capture turns each float block into samples in
 * ring_, and Pump moves them in chunks to the streamer, which writes the file. Start and
 * StopStreaming rebuild or clear the ring, so both first shut Capture out through HoldCapture,
 * using the flags stopRequested_ and inCapture_. streaming_ says whether samples are kept, while
 * buttonStart_ says whether a take is under way; with the cue a take can be open while streaming_
 * is false. The settings are kept partly in a small binary file and partly in the ini.
 */
#include "rack/stream_to_disk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "audiofiles/wave_view_math.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/audio_folder.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "rack/synth.h"
#include "song/tempo_list.h"
#include "synthengine/master_card.h"

namespace rack {

namespace {
constexpr float kSampleScale = 32768.0f;
constexpr int32_t kSampleMax = 32767, kSampleMin = -32768;
constexpr int32_t kChannels = 2;
constexpr char kSettingsMagic[] = "ZQRVSTDS";
constexpr size_t kMagicBytes = 8;
// Far more than the record needs: anything bigger is not this file.
constexpr size_t kSettingsFileLimit = 4096;
constexpr uint8_t kLongestName = 255;

// Reads little-endian fields from the file's bytes; false once a read would pass the end.
class Cursor {
public:
    // Keeps a reference, so the string must outlive the cursor.
    explicit Cursor(const std::string& Bytes) : bytes_(Bytes) {}
    bool Take(size_t N, const char*& At)
    {
        // pos_ never passes the size, so the subtraction cannot wrap, whereas pos_ + N could for a
        // huge N.
        if (bytes_.size() - pos_ < N) return false;
        At = bytes_.data() + pos_;
        pos_ += N;
        return true;
    }
    bool U8(uint8_t& V)
    {
        const char* p = nullptr;
        if (!Take(1, p)) return false;
        V = uint8_t(*p);
        return true;
    }
    bool U16(uint16_t& V)
    {
        const char* p = nullptr;
        if (!Take(2, p)) return false;
        V = uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
        return true;
    }
    bool I32(int32_t& V)
    {
        const char* p = nullptr;
        if (!Take(4, p)) return false;
        // Each byte goes through uint8_t first, or one of 0x80 and above would spread its sign
        // over the higher bytes. The bytes 00 10 00 00 read as 4096.
        V = int32_t(uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
                    uint32_t(uint8_t(p[3])) << 24);
        return true;
    }

private:
    const std::string& bytes_;
    size_t pos_ = 0;
};
} // namespace

std::string StreamSettingsPath() { return fnd::ConfigPath("Config/envStreamToDisk.env"); }

// Fills a copy and hands it over once every field has been read, so a short or foreign file leaves
// Settings untouched. The copy also carries over the fields this file does not hold, such as
// AutoImport.
bool ReadStreamSettings(const std::string& Path, StreamSettings& Settings)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(Path, ec);
    std::string bytes;
    if (ec || size > kSettingsFileLimit || !fnd::ReadWholeFile(Path, bytes)) return false;
    Cursor in(bytes);
    const char* magic = nullptr;
    StreamSettings s = Settings;
    uint8_t overwrite = 0, silent = 0, ram = 0, length = 0, vu = 0;
    uint16_t count = 0;
    const char* name = nullptr;
    // The name's length is stored twice and must agree: a name of 10 bytes has count 11 and length
    // 10. A whole record takes 19 bytes plus the name.
    if (!in.Take(kMagicBytes, magic) || std::memcmp(magic, kSettingsMagic, kMagicBytes) != 0 || !in.I32(s.BufferSize) ||
        !in.U8(overwrite) || !in.U8(silent) || !in.U8(ram) || !in.U16(count) || !in.U8(length) ||
        count != uint16_t(length + 1) || !in.Take(length, name) || !in.U8(vu))
        return false;
    // A size no buffer can have keeps the default.
    if (s.BufferSize < 1 || s.BufferSize > (1 << 24)) s.BufferSize = Settings.BufferSize;
    s.Overwrite = overwrite != 0;
    s.Silent = silent != 0;
    s.RamStream = ram != 0;
    s.FileName.assign(name, length);
    s.VUOn = vu != 0;
    Settings = s;
    return true;
}

// Must write the fields in the order and widths ReadStreamSettings takes them; a change to one
// side needs the same change in the other.
bool WriteStreamSettings(const std::string& Path, const StreamSettings& Settings)
{
    std::string out(kSettingsMagic, kMagicBytes);
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint32_t(Settings.BufferSize) >> (8 * i)));
    out.push_back(char(Settings.Overwrite));
    out.push_back(char(Settings.Silent));
    out.push_back(char(Settings.RamStream));
    // The name's length is one byte: a longer name is not kept, and the next window makes one.
    const std::string name = Settings.FileName.size() <= kLongestName ? Settings.FileName : std::string();
    const auto count = uint16_t(name.size() + 1);
    out.push_back(char(count & 0xFF));
    out.push_back(char(count >> 8));
    out.push_back(char(name.size()));
    out += name;
    out.push_back(char(Settings.VUOn));
    return plat::WriteFileAtomically(Path, out);
}

StreamSettings LoadStreamSettings()
{
    StreamSettings s;
    // Without an audio folder no name is made up: the user browses for one.
    const bool named = ReadStreamSettings(StreamSettingsPath(), s) && !fnd::TrimBlanks(s.FileName).empty();
    // A stored name of nothing but blanks counts as no name. The two random numbers are simply
    // joined: 1234 and 567 give xSynthStream1234567.wav.
    if (!named && !AudioFolder.empty())
        s.FileName = fnd::IncludeSlash(AudioFolder) + "xSynthStream" + std::to_string(fnd::RandomInt(20000)) +
                     std::to_string(fnd::RandomInt(1000)) + ".wav";
    s.AutoImport = IniReadBool("STREAMER", "AUTOIMPORT", false);
    s.AutoEdit = IniReadBool("STREAMER", "AUTOEDIT", false);
    return s;
}

void SaveStreamSettings(const StreamSettings& Settings)
{
    IniWriteBool("STREAMER", "AUTOIMPORT", Settings.AutoImport);
    IniWriteBool("STREAMER", "AUTOEDIT", Settings.AutoEdit);
    const std::string path = StreamSettingsPath();
    if (!path.empty() && !WriteStreamSettings(path, Settings))
        ShowErrorMessage("The stream settings could not be saved to \"" + path + "\".");
}

StreamToDisk::StreamToDisk() : streamer_(std::make_unique<TAudioDiskStreamer>())
{
    for (TAudioVUMeter* vu : {&VULeft, &VURight}) {
        // Capture feeds the meters values on the 16-bit scale, not floats around 1.
        vu->SetInputType(TAudioVUMeter::itInteger);
        vu->DecayTime = 55;
        vu->UpdateInterval = 250;
    }
    // The take ends before the message shows, without draining the ring or importing the file.
    streamer_->OnStop = [this](const std::string& Message) {
        StopStreaming(false, false);
        ShowErrorMessage(Message);
        if (OnStopped) OnStopped();
    };
    // What was kept is written and the button offers "Start" again.
    streamer_->OnOutOfMemory = [this] {
        StopStreaming(false, false);
        ShowErrorMessage("Not enough memory for the RAM stream: what was kept is written to \"" + streamer_->FileName +
                         "\".");
        if (OnStopped) OnStopped();
    };
}

StreamToDisk::~StreamToDisk()
{
    closing_ = true;
    if (streamer_->IsOpen()) streamer_->Close();
}

void StreamToDisk::Attach(TSynth& Rack, TDSPPLuginX& Card, int32_t Channel)
{
    rack_ = &Rack;
    card_ = &Card;
    channel_ = Channel;
    ready_ = true;
}

std::string StreamToDisk::Caption() const
{
    if (!card_) return "Stream To Disk";
    const std::string base = "Stream To Disk - " + card_->ProductString;
    if (card_->GetKind() == cards::kKindMaster) return base + " , Master Output";
    return base + " , Output channel " + std::to_string(channel_ + 1);
}

int32_t StreamToDisk::Rate() const { return card_ && card_->Info ? card_->Info->SampleRate : 44100; }

// Both are tested because a cued take that waits for the song has its file open while streaming_
// is false.
bool StreamToDisk::CanClose() const
{
    if (streaming_ || streamer_->IsOpen()) {
        ShowInfoMessage("Not during streaming!");
        return false;
    }
    return true;
}

void StreamToDisk::BeginClose()
{
    // The lock keeps the audio block out, so closing_ changes between blocks and not in the middle
    // of one.
    std::lock_guard lock(GlobalSection);
    closing_ = true;
}

bool StreamToDisk::Start()
{
    if (streaming_ || streamer_->IsOpen() || !card_) return false;
    const std::string name = fnd::TrimBlanks(Settings.FileName);
    if (name.empty()) {
        ShowInfoMessage("Choose a file to stream to.");
        return false;
    }
    if (::access(name.c_str(), F_OK) == 0 && !NameChosen &&
        !ConfirmYesNo("The filename is already being used , do you want to overwrite it anyway ?"))
        return false;
    clipped_ = 0;
    dropped_ = 0;
    // The ring is made here, on the GUI thread, while the capture stays out of it.
    HoldCapture();
    // One second at 44100 Hz takes 88200 samples, as left and right each have their own slot.
    const size_t ringSize = size_t(Rate()) * kChannels * kRingSeconds;
    ring_.assign(ringSize, 0);
    // At least one sample long: with an empty chunk Pump would copy nothing and loop without end.
    chunk_.assign(size_t(std::max(Settings.BufferSize, 1)), 0);
    readAt_ = 0;
    writeAt_ = 0;
    cueStopped_ = false;
    // Lets Capture in again now that the ring stands. streaming_ is still false, so until the file
    // is open it feeds the meters and keeps no samples.
    stopRequested_ = false;

    TAudioDiskStreamer& s = *streamer_;
    s.FileName = name;
    MakePCMWaveFormat(kChannels, uint32_t(Rate()), 16, s.Format);
    s.RamMode = Settings.RamStream;
    s.Overwrite = Settings.Overwrite;
    if (!s.Open()) return false;
    buttonStart_ = false;
    // With the cue the audio starts with the song.
    streaming_ = !Settings.CueToProject || previousPlaying_;
    return true;
}

void StreamToDisk::Stop()
{
    if (buttonStart_) return;
    StopStreaming(Settings.AutoImport, true);
}

// Unlike Stop, this never imports the file, whatever AutoImport says, and it also closes a file
// still open when the button already shows "Start".
void StreamToDisk::EndTake()
{
    if (!buttonStart_ || streamer_->IsOpen()) StopStreaming(false, true);
}

// Capture raises inCapture_ and then looks at stopRequested_ again, while this raises
// stopRequested_ and then looks at inCapture_; whichever comes first, one side sees the other. The
// request stays up on return, and the caller lowers it when the ring is ready.
void StreamToDisk::HoldCapture()
{
    stopRequested_ = true;
    while (inCapture_)
        std::this_thread::yield();
}

// The order matters: with buttonStart_ set the cue cannot start the audio again, Capture is out
// before the ring is read and cleared, and the file is closed before it is imported.
void StreamToDisk::StopStreaming(bool Import, bool Drain)
{
    streaming_ = false;
    buttonStart_ = true;
    HoldCapture();
    // Passing the last refresh time makes the elapsed time 0, so draining does not move the label
    // clock.
    if (Drain && streamer_->IsOpen()) Pump(lastLabels_);
    if (streamer_->IsOpen()) streamer_->Close();
    ring_.clear();
    readAt_ = 0;
    writeAt_ = 0;
    stopRequested_ = false;
    const std::string name = fnd::TrimBlanks(streamer_->FileName);
    if (Import && ImportFile && ::access(name.c_str(), F_OK) == 0) ImportFile(name, Settings.AutoEdit);
}

void StreamToDisk::Feed(bool SequencerPlaying)
{
    if (!card_ || !rack_) return;
    int32_t floats = 0;
    if (const float* block = CardOutputBlock(*rack_, *card_, channel_, floats))
        Capture(block, floats, SequencerPlaying);
}

// Gives null, with Floats untouched, for a master that is not this rack's, a channel out of range
// or another kind of card. Frames are doubled for stereo: 44 frames are 88 floats.
const float* CardOutputBlock(const TSynth& Rack, TDSPPLuginX& Card, int32_t Channel, int32_t& Floats)
{
    const uint8_t kind = Card.GetKind();
    if (kind == cards::kKindMaster && Rack.Master == &Card) {
        Floats = Card.Info->StereoMsSamples;
        return Rack.Master->SliceBuffer.data();
    }
    if ((kind == cards::kKindInstrument || kind == cards::kKindEffect) && Channel >= 0 &&
        size_t(Channel) < Card.AudioOutputs.size()) {
        Floats = 2 * Card.Frames();
        return Card.OutputBlock(Channel);
    }
    return nullptr;
}

size_t StreamToDisk::Available() const { return writeAt_.load() - readAt_.load(); }

void StreamToDisk::Capture(const float* Block, int32_t Floats, bool SequencerPlaying)
{
    if (!ready_ || closing_ || stopRequested_ || !Block) return;
    inCapture_ = true;
    if (stopRequested_) {
        inCapture_ = false;
        return;
    }
    // The cue acts on the change, not the state: the song's start turns streaming on and its stop
    // turns it off. The file stays open, so playing again goes on with the same take.
    if (Settings.CueToProject && !buttonStart_) {
        if (SequencerPlaying && !previousPlaying_ && !streaming_) streaming_ = true;
        if (!SequencerPlaying && previousPlaying_ && streaming_) streaming_ = false;
    }
    previousPlaying_ = SequencerPlaying;
    const bool streaming = streaming_;
    const bool vu = Settings.VUOn;
    const size_t size = ring_.size();
    size_t w = writeAt_.load(std::memory_order_relaxed);
    const size_t r = readAt_.load(std::memory_order_acquire);
    for (int32_t i = 0; i < Floats; ++i) {
        // 0.5 becomes 16384. Full scale is uneven: 1.0 gives 32768, is cut to 32767 and counts as
        // clipped, while -1.0 gives -32768 and fits.
        int32_t s = RoundF(Block[i] * kSampleScale);
        if (s > kSampleMax || s < kSampleMin) {
            s = std::clamp(s, kSampleMin, kSampleMax);
            if (streaming) clipped_.fetch_add(1, std::memory_order_relaxed);
        }
        if (vu) (i % 2 == 0 ? VULeft : VURight).SetInPut(double(s));
        // Comes after the meters, so they move without a take too; the size test also keeps a
        // cleared ring from a division by zero below.
        if (!streaming || size == 0) continue;
        if (w - r >= size) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        ring_[w % size] = int16_t(s);
        ++w;
    }
    // Published after the samples are in place, so Pump never reads a slot not yet written.
    writeAt_.store(w, std::memory_order_release);
    inCapture_ = false;
}

bool StreamToDisk::Pump(uint32_t NowMs)
{
    if (streamer_->IsOpen() && !ring_.empty()) {
        const size_t size = ring_.size();
        size_t r = readAt_.load(std::memory_order_relaxed);
        const size_t w = writeAt_.load(std::memory_order_acquire);
        while (r < w && streamer_->IsOpen()) {
            // The last limit stops a copy at the ring's end. With size 10, r 8, w 13 and a chunk
            // of 4, the first pass takes 2 and the next takes 3 from the start.
            const size_t n = std::min({w - r, chunk_.size(), size - r % size});
            std::copy_n(ring_.begin() + ptrdiff_t(r % size), n, chunk_.begin());
            r += n;
            // Stored before the write because the streamer's callbacks run StopStreaming, which
            // sets readAt_ to 0; a later store could put the old index back.
            readAt_.store(r, std::memory_order_release);
            if (!streamer_->WriteBlock(chunk_.data(), int32_t(n))) break;
        }
    }
    if (uint32_t(NowMs - lastLabels_) < uint32_t(kLabelRefreshMs)) return false;
    lastLabels_ = NowMs;
    return true;
}

std::string StreamToDisk::SamplesWrittenText() const
{
    return "Samples Written " + std::to_string(streamer_->SamplesWritten());
}

std::string StreamToDisk::TimeText() const
{
    // The streamer counts left and right separately: 88200 samples at 44100 Hz are one second.
    return "Total Streaming Time " + SampleTimeText(streamer_->SamplesWritten() / kChannels, Rate());
}

std::string StreamToDisk::ClippedText() const
{
    return "Samples clipped (32767..-32768) = " + std::to_string(clipped_.load());
}

std::string StreamToDisk::FileSizeText() const
{
    return "File size = " +
           files::ThousandsText(streamer_->BytesWritten() + streamer_->OldDataBytes() + streamer_->DataStart()) +
           " bytes";
}

} // namespace rack
