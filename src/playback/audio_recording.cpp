/*
 * Turns live input blocks into one wave file and one audio clip per armed track and pass. Start
 * builds the entries before it sets the active flag and opens the sources. From then on the
 * delivering threads drop the latency frames, pick the pass's take and queue the rest, and each
 * take's writer thread creates its file at the first block. The GUI thread replaces used spares
 * while recording runs. Stop must silence the sources and cancel posted calls before it saves,
 * because clearing the entries destroys the takes the delivering threads point at.
 */
#include "playback/audio_recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "audiofiles/record_writer.h"
#include "audiofiles/sample_operations.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/dispatcher.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "playback/track_recording.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/sound_engine_types.h"

namespace song {

namespace {

// The index takes bytes 0-1, the name's length byte 2, the name 3-50, the channel 51 and the kind
// 52-53, which gives the 54 bytes asserted below.
constexpr size_t kNameOffset = 2;
constexpr size_t kChannelOffset = kNameOffset + 1 + kRecordSourceNameLength;
constexpr size_t kKindOffset = kChannelOffset + 1;
static_assert(kKindOffset + 2 == kRecordSourceBytes);

// Seconds of input the writer thread may fall behind: 8 MB hold 20 s of 48 kHz float stereo.
constexpr size_t kTakeRingBytes = size_t(8) << 20;

// Names another program took between the look-up and the creation, tried again.
constexpr int32_t kReserveTries = 100;

const char* const kSection = "SEQRECORD";
// SaveTake compares a take's error with this text to pass over unused spares silently, so both
// places must keep using the one constant.
const char* const kNothingRecorded = "Nothing was recorded.";

// SampleCount counts the samples of all channels together: 1024 samples of a stereo block are 512
// frames. A block without a format counts as mono.
int32_t FramesOf(const TSPAudioInputBlock& block)
{
    const int32_t channels = block.Format ? std::max<int32_t>(block.Format->nChannels, 1) : 1;
    return block.SampleCount > 0 ? block.SampleCount / channels : 0;
}

uint32_t RateOf(const TSPAudioInputBlock& block) { return block.Format ? block.Format->nSamplesPerSec : 0; }

// The file's data on the disk, so that a saved take survives a power cut.
bool SyncFile(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when fsync
    // failed.
    return ::close(fd) == 0 && ok;
}

// The writer threads of several takes name their work files at about the same time: a name is
// only a take's once its file exists. Empty when the folder takes no file.
std::string ReserveWorkFile(const std::string& folder)
{
    for (int32_t tries = 0; tries < kReserveTries; ++tries) {
        TQVDiskWaveFile probe;
        probe.MakeTakeName(folder);
        // O_EXCL makes the look-up and the creation one step: if another thread or program got the
        // name first, open fails with EEXIST and the loop asks for a new name.
        const int fd = ::open(probe.FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return probe.FileName;
        }
        // Any other error, such as a missing folder or no permission, would come back on each try,
        // so the loop gives up at once.
        if (errno != EEXIST) break;
    }
    return {};
}

// Plain callback for the engine recorder: data is the AudioRecording passed to SetDataProc, record
// the input block.
void RecorderDelivery(void* data, void* record)
{
    if (record) static_cast<AudioRecording*>(data)->AudioInputBlock(*static_cast<TSPAudioInputBlock*>(record));
}

} // namespace

RecordSource EncodeRecordSource(const TXRecordSource& source)
{
    RecordSource r;
    r.Kind = source.Kind;
    // The zero fill also pads the name field, so bytes after a short name are defined.
    r.Settings.assign(kRecordSourceBytes, 0);
    const auto put16 = [&](size_t at, int16_t v) {
        r.Settings[at] = uint8_t(uint16_t(v) & 0xFF);
        r.Settings[at + 1] = uint8_t(uint16_t(v) >> 8);
    };
    put16(0, source.Index);
    // A longer name is cut to the field's 48 bytes; the cut is by bytes, not by characters.
    const size_t n = std::min(source.Name.size(), kRecordSourceNameLength);
    r.Settings[kNameOffset] = uint8_t(n);
    std::memcpy(r.Settings.data() + kNameOffset + 1, source.Name.data(), n);
    r.Settings[kChannelOffset] = source.Channel;
    put16(kKindOffset, source.Kind);
    return r;
}

// The kind comes from the record's own Kind field and not from its bytes, so it survives even when
// the settings are too short to decode.
TXRecordSource DecodeRecordSource(const RecordSource& source)
{
    TXRecordSource s;
    s.Kind = source.Kind;
    const std::vector<uint8_t>& b = source.Settings;
    if (b.size() < kRecordSourceBytes) return s;
    // Low byte first: 0x02 0x01 reads as 258, and 0xFF 0xFF comes back as -1 through the signed
    // cast.
    s.Index = int16_t(uint16_t(b[0] | (b[1] << 8)));
    // The stored length is limited to the field, so a corrupt length byte cannot make the read run
    // past the name.
    const size_t n = std::min<size_t>(b[kNameOffset], kRecordSourceNameLength);
    s.Name.assign(reinterpret_cast<const char*>(b.data() + kNameOffset + 1), n);
    s.Channel = b[kChannelOffset] > 2 ? 0 : b[kChannelOffset];
    return s;
}

AudioRecordSettings AudioRecordSettings::Load()
{
    // Each default member value is passed as the fallback of its own key, so a missing key leaves
    // the default in place.
    AudioRecordSettings s;
    s.PrefixOption = IniReadInt(kSection, "PREFIXOPTION", s.PrefixOption);
    s.Prefix = IniReadStr(kSection, "FILENAMEPREFIX", s.Prefix);
    s.Channels = IniReadInt(kSection, "CHANNELS", s.Channels);
    s.Bits = IniReadInt(kSection, "BITS", s.Bits);
    s.Normalize = IniReadBool(kSection, "NORMALIZE", s.Normalize);
    s.AdjustPluginLatency = IniReadBool(kSection, "ADJUSTPLUGINLATENCY", s.AdjustPluginLatency);
    return s;
}

int32_t LatencySkip::Dropped(int32_t frames, uint32_t rate)
{
    if (frames <= 0) return 0;
    // Fixed once, at the first block that has frames, because only a block tells the rate; a later
    // change of rate does not move it. With an unknown rate nothing is skipped.
    if (skip_ < 0) skip_ = rate == 0 ? 0 : std::max<int64_t>(0, std::llround(latencyMs_ * rate / 1000.0));
    // 10 ms at 48000 Hz are 480 frames: of blocks of 256 frames the first drops 256, the second
    // 224, and the third none.
    const int64_t drop = std::clamp<int64_t>(skip_ - received_, 0, frames);
    received_ += frames;
    return int32_t(drop);
}

// ---- one take ----

AudioTake::AudioTake(const AudioRecordSettings& settings, uint8_t inputChannel, std::string workFolder)
    : settings_(settings), inputChannel_(inputChannel), workFolder_(std::move(workFolder)),
      workName_(ReserveWorkFile(workFolder_))
{
    // The callback runs on the queue's writer thread, so file_ belongs to that thread until
    // EndWriting has returned.
    queue_ = std::make_unique<files::TakeQueue>(kTakeRingBytes,
                                                [this](const TSPAudioInputBlock& block) { WriteQueued(block); });
}

AudioTake::~AudioTake()
{
    // The writer thread has to be finished before file_ and fileMade_ are read here. An unsaved
    // file is then discarded, and a reserved name no block was written to is unlinked. After Save
    // file_ is empty but fileMade_ is still set, so neither branch touches the saved recording.
    EndWriting();
    if (file_ && !file_->FileName.empty())
        file_->Discard();
    else if (!file_ && !fileMade_ && !workName_.empty())
        ::unlink(workName_.c_str());
}

void AudioTake::Write(const TSPAudioInputBlock& block, int32_t fromFrame, int32_t playTick)
{
    int32_t unset = -1;
    // Only the first block finds -1 and sets the tick. This stands before the early return because
    // a block lying wholly inside the latency still marks where the take starts: the first kept
    // frame belongs to that position.
    startTick_.compare_exchange_strong(unset, playTick, std::memory_order_acq_rel);
    const int32_t frames = FramesOf(block);
    // A block without frames leaves here too, since fromFrame is at least 0, which keeps the
    // divisions below from dividing by zero.
    if (fromFrame >= frames || !queue_ || !block.Buffer) return;
    const int32_t frameBytes = block.ByteCount / frames;
    const int32_t kept = frames - std::max(fromFrame, 0);
    // With 512 stereo float frames (1024 samples, 4096 bytes) and fromFrame 100, a frame is 8
    // bytes, so the part starts at byte 800 and holds 412 frames, 824 samples, 3296 bytes.
    TSPAudioInputBlock part{static_cast<uint8_t*>(block.Buffer) + int64_t(frames - kept) * frameBytes,
                            block.SampleCount / frames * kept, frameBytes * kept, block.Format, block.PortIndex};
    queue_->Push(part);
}

void AudioTake::WriteQueued(const TSPAudioInputBlock& block)
{
    // The file is opened at the first block because the input format is not known earlier. A take
    // without blocks therefore has no file_, which Save reports as nothing recorded.
    if (!file_) {
        auto file = std::make_unique<TQVDiskWaveFile>();
        file->SetFormat(settings_.Channels, inputChannel_, *block.Format, settings_.Bits);
        if (workName_.empty())
            file->MakeTakeName(workFolder_);
        else
            file->FileName = workName_;
        // Set before writing begins: from here the destructor leaves the work file to file_ and no
        // longer unlinks it by name.
        fileMade_ = true;
        file->BeginWrite();
        file_ = std::move(file);
    }
    file_->WriteBlock(block);
}

void AudioTake::EndWriting()
{
    if (!queue_) return;
    // Read before the reset, as the count goes away with the queue; Save and Dropped use this copy
    // afterwards. A second call returns above and keeps it.
    dropped_ = queue_->Dropped();
    queue_.reset();
}

uint64_t AudioTake::Dropped() const { return queue_ ? queue_->Dropped() : dropped_; }

bool AudioTake::Save(const std::string& name)
{
    // Drains the queue and ends the writer thread, so that file_ can be used from this thread.
    EndWriting();
    if (!file_ || file_->BytesWritten == 0) {
        error_ = file_ && !file_->Error.empty() ? file_->Error : kNothingRecorded;
        return false;
    }
    // What was written before a failed write is still kept: it is the start of the take.
    file_->Finish(name);
    // Copied because file_ is released next. A FileName other than the wanted one means the file
    // was not moved there.
    const std::string writeError = file_->Error, where = file_->FileName;
    file_.reset(); // from here on the file is the user's, never discarded
    if (where != name) {
        error_ = "Could not save the recording as " + name + "; it is kept as " + where + ".";
        return false;
    }
    // From here on the take counts as saved: Error may hold a warning although the result is true,
    // so callers must look at both.
    if (!writeError.empty())
        error_ = writeError;
    else if (dropped_ > 0)
        error_ = "The disk could not keep up with the recording; parts of it are missing.";
    else if (!SyncFile(name) || !plat::SyncFolder(fnd::ExtractFilePath(name)))
        error_ = "The recording " + name + " may not be on the disk completely.";
    return true;
}

// ---- the song's audio recording ----

AudioRecording::AudioRecording(TSequencer& sequencer, TTrackMaster& master) : seq_(sequencer), master_(master) {}

AudioRecording::~AudioRecording() { Stop(false); }

void AudioRecording::Start(double latencyMs)
{
    // A recording still running is ended without being kept, so its takes are thrown away.
    Stop(false);
    settings_ = AudioRecordSettings::Load();
    SavedFiles.clear();
    int32_t inputs = 0;
    // Takes are written beside where they will be kept when the work folder is not there.
    workFolder_ = plat::FolderExists(AudioTempFolder) ? AudioTempFolder : RecordFolder();
    TSequencerTracks& tracks = seq_.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& t = *tracks.GetTrack(i);
        const int16_t kind = t.RecordSourceSettings.Kind;
        if (!t.RecordArm || !t.IsAudioChannelTrack() || (kind != kSourceAudioInput && kind != kSourceSynth)) continue;
        if (workFolder_.empty()) {
            ShowErrorMessage("There is no audio folder to record into.");
            break;
        }
        const TXRecordSource source = DecodeRecordSource(t.RecordSourceSettings);
        auto e = std::make_unique<Entry>();
        e->Track = &t;
        e->Kind = kind;
        e->Input = source.Index;
        e->Channel = source.Channel;
        // A card's output skips nothing unless the plugin latency option is on; an engine input's
        // skip is counted per port in inputs_ instead.
        e->Skip.Reset(kind == kSourceSynth && !settings_.AdjustPluginLatency ? 0 : latencyMs);
        // The counters are indexed by port, so the highest armed port sets the size: ports 0 and 3
        // need four of them.
        if (kind == kSourceAudioInput && source.Index >= 0) inputs = std::max<int32_t>(inputs, source.Index + 1);
        if (kind == kSourceSynth) e->Link = std::make_unique<ProviderLink>(ProviderLink{this, &t});
        // The first pass's take and the next one's.
        AddTake(*e);
        // Moves the take just made from spare to current, which leaves the slot free for the next
        // pass's take.
        e->Current.store(e->Spare.exchange(nullptr), std::memory_order_release);
        AddTake(*e);
        entries_.push_back(std::move(e));
    }
    inputs_.assign(size_t(inputs), LatencySkip{});
    for (LatencySkip& s : inputs_)
        s.Reset(latencyMs);
    // The release store publishes the finished entries and counters to the delivering threads,
    // which load the flag before they touch either.
    active_.store(!entries_.empty(), std::memory_order_release);
    // Started once the list is complete: the rack delivers from its render thread at once.
    if (const auto& start = engine::Hooks().ProviderStartHandler)
        for (auto& e : entries_)
            if (e->Link) {
                // The link is owned by its entry, so the pointer handed out here stays valid until
                // Stop clears the entries.
                e->Link->Id = start(e->Input, {ProviderBlock, e->Link.get()});
                if (e->Link->Id <= 0) ShowErrorMessage("Could not start recording the output of the rack card.");
            }
    if (inputs > 0 && seq_.EngineClient) {
        recorder_ = std::make_unique<TKVEAudioRecorder>(seq_.EngineClient);
        recorder_->SetDataProc(RecorderDelivery, this);
        recorder_->SetSource(kRecordAllInputs);
        recorder_->SetActive(true);
        if (!recorder_->Running()) ShowErrorMessage("Could not start recording the audio input.");
    }
}

void AudioRecording::AddTake(Entry& entry)
{
    entry.Takes.push_back(std::make_unique<AudioTake>(settings_, entry.Channel, workFolder_));
    // The release store pairs with the exchange in PassTake, so the delivering thread sees a fully
    // built take.
    entry.Spare.store(entry.Takes.back().get(), std::memory_order_release);
}

// Kept for its callers: a loop wrap starts a new pass by itself; nothing ends one early yet.
void AudioRecording::EndRecordPass(bool flag)
{
    // A counter rather than a flag: each entry compares it with its own PassesSeen, so one request
    // reaches every track. Several requests before a track's next block end just one pass.
    if (flag) passRequests_.fetch_add(1, std::memory_order_acq_rel);
}

AudioTake& AudioRecording::PassTake(Entry& entry, int32_t tick)
{
    AudioTake* current = entry.Current.load(std::memory_order_relaxed);
    const uint32_t requests = passRequests_.load(std::memory_order_acquire);
    // A tick going from 3800 to 0 is a wrap; an equal tick is not, and neither is the first block,
    // while LastTick is still -1.
    const bool wrapped = entry.LastTick >= 0 && tick < entry.LastTick;
    entry.LastTick = tick;
    if (!wrapped && requests == entry.PassesSeen) return *current;
    entry.PassesSeen = requests;
    // Without a spare yet (the GUI thread is late) the pass goes on in the same take: nothing is lost.
    AudioTake* next = entry.Spare.exchange(nullptr, std::memory_order_acq_rel);
    if (!next) return *current;
    // From here on this thread never touches the ended take again.
    entry.Current.store(next, std::memory_order_release);
    // Ending the old take waits for its writer thread and making a spare allocates, so both are
    // left to the GUI thread.
    plat::Dispatcher::Instance().PostValue<&AudioRecording::PassEnded>({this}, this);
    return *next;
}

void AudioRecording::PassEnded(AudioRecording* const& self) { self->CollectPasses(); }

void AudioRecording::CollectPasses()
{
    // With takes A, B and C spare after B: once the current take has moved from A to B, A's
    // writing is ended and C is added as the new spare. Running again for a second posted call
    // finds nothing left to do.
    for (auto& e : entries_) {
        const AudioTake* current = e->Current.load(std::memory_order_acquire);
        // The takes before the current one are done with: their writer threads may end.
        while (e->Ended < e->Takes.size() && e->Takes[e->Ended].get() != current)
            e->Takes[e->Ended++]->EndWriting();
        if (!e->Spare.load(std::memory_order_acquire) && active_.load(std::memory_order_acquire)) AddTake(*e);
    }
}

void AudioRecording::ProviderBlock(void* data, TSPAudioInputBlock* block)
{
    const auto* link = static_cast<const ProviderLink*>(data);
    if (block) link->Owner->RecordPluginAudioBlock(*link->Track, *block);
}

void AudioRecording::StopProviders()
{
    const auto& stop = engine::Hooks().ProviderStopHandler;
    for (auto& e : entries_)
        if (e->Link && e->Link->Id > 0) {
            // The same callback and link pair that was given to the start handler. Clearing the id
            // afterwards keeps a source from being stopped twice.
            if (stop) stop(e->Input, {ProviderBlock, e->Link.get()});
            e->Link->Id = 0;
        }
}

bool AudioRecording::Delivering() const
{
    // Blocks refused here are not counted either, so the latency skip only advances while the song
    // is playing and recording.
    return active_.load(std::memory_order_acquire) && seq_.Playing && seq_.Recording && !seq_.Paused;
}

void AudioRecording::AudioInputBlock(const TSPAudioInputBlock& block)
{
    if (!Delivering() || block.PortIndex < 0 || size_t(block.PortIndex) >= inputs_.size()) return;
    // Counted once per block, ahead of the loop: tracks that record the same port share the
    // counter and drop the same frames.
    const int32_t drop = inputs_[size_t(block.PortIndex)].Dropped(FramesOf(block), RateOf(block));
    const int32_t tick = seq_.PlayTick.Get();
    for (auto& e : entries_)
        if (e->Kind == kSourceAudioInput && e->Input == block.PortIndex) PassTake(*e, tick).Write(block, drop, tick);
}

void AudioRecording::RecordPluginAudioBlock(TSequencerTrack& track, const TSPAudioInputBlock& block)
{
    if (!Delivering()) return;
    const int32_t tick = seq_.PlayTick.Get();
    for (auto& e : entries_) {
        // Two tracks may record the same card, so the track must match as well as the port;
        // otherwise a block would also land in the other track's take.
        if (e->Track != &track || e->Kind != kSourceSynth || e->Input != block.PortIndex) continue;
        const int32_t drop = e->Skip.Dropped(FramesOf(block), RateOf(block));
        PassTake(*e, tick).Write(block, drop, tick);
    }
}

// Null for a track that is not being recorded, and for every track after Stop.
AudioTake* AudioRecording::TakeOf(const TSequencerTrack& track) const
{
    for (const auto& e : entries_)
        if (e->Track == &track) return e->Current.load(std::memory_order_acquire);
    return nullptr;
}

void AudioRecording::Stop(bool keep)
{
    // Clearing the flag first makes the delivering threads refuse further blocks while the sources
    // are being shut down. Without a recording there is nothing to undo.
    if (!active_.exchange(false, std::memory_order_acq_rel) && entries_.empty()) return;
    recorder_.reset();
    StopProviders();
    // A render block of the rack that is handing over a card's output ends first.
    {
        std::lock_guard lock(GlobalSection);
    }
    // A PassEnded call still waiting must not run once the entries are gone.
    plat::Dispatcher::Instance().CancelOwner(this);
    // Every pass in order; the spare nobody recorded into saves nothing.
    if (keep)
        for (auto& e : entries_)
            for (auto& take : e->Takes)
                SaveTake(*e->Track, *take);
    // Destroys the takes, and with them the work files of those that were not saved; this is how
    // Stop(false) discards a recording.
    entries_.clear();
    inputs_.clear();
}

std::string AudioRecording::RecordFolder() const
{
    const std::string folder = fnd::TrimBlanks(master_.AudioFolder);
    if (!folder.empty() && plat::FolderExists(folder)) return folder;
    if (plat::FolderExists(::AudioFolder)) return ::AudioFolder;
    // Kept rather than lost, also where the folder is emptied at the next start.
    return plat::FolderExists(AudioTempFolder) ? AudioTempFolder : std::string();
}

std::string AudioRecording::TakeFileName(const TSequencerTrack& track) const
{
    const std::string folder = RecordFolder();
    std::string prefix;
    // A project file named Song.x gives the prefix Song. A project without a file name, or a track
    // with a blank name, falls through to the generic prefix and at last to Take.
    if (settings_.PrefixOption == 0) {
        prefix = fnd::ExtractFileName(seq_.FileName);
        if (const size_t dot = prefix.rfind('.'); dot != std::string::npos) prefix.resize(dot);
    } else if (settings_.PrefixOption == 1) {
        prefix = fnd::TrimBlanks(track.Name);
    }
    if (prefix.empty()) prefix = fnd::TrimBlanks(settings_.Prefix);
    if (prefix.empty()) prefix = "Take";
    return ::UniqueFileName(prefix, folder, ".wav");
}

void AudioRecording::SaveTake(TSequencerTrack& track, AudioTake& take)
{
    // Looked up separately for each take, after the previous one was saved, so the passes of one
    // track do not get the same name.
    const std::string name = TakeFileName(track);
    if (!take.Save(name)) {
        if (take.Error() != kNothingRecorded) ShowErrorMessage(take.Error());
        return;
    }
    if (!take.Error().empty()) ShowErrorMessage(take.Error());
    SavedFiles.push_back(name);
    // Done before the file joins the pool, so the pool takes in the final audio. A failure is only
    // reported; the take is still added.
    if (settings_.Normalize && !NormalizeWaveFile(name)) ShowErrorMessage("Could not normalize " + name + ".");
    TSeqWaves* pool = seq_.AudioPool();
    const int32_t id = pool ? pool->AddFileByName(name) : -1;
    // When the pool does not take the file or the song cannot be edited, the recording stays on
    // the disk and in SavedFiles but gets no clip.
    if (id <= 0 || !master_.BeginEdit()) return;
    if (TSeqWave* entry = pool->FindById(id)) entry->Recorded = 1;
    track.BeginUpdate();
    TTrackClip* clip = track.AddClipAt(take.RecordStartTick(), id);
    if (TPattern* p = clip ? clip->Pattern() : nullptr) p->SetName(NextTakeName(master_));
    track.EndUpdate();
    master_.EndEdit();
}

} // namespace song
