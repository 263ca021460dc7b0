/*
 * Renders chosen tracks offline into one wave file and makes the tracks play it.
 * FreezeChosenTracks filters the choice, opens an undo step, solos the tracks and calls
 * RenderFrozenTracks, which renders block by block from tick 0 and streams the sound into a
 * ClipWriter. The result comes back through the request's Clips: an empty list stands for refusal,
 * silence and failure alike, and then no track is linked to frozen audio. The solo states are put
 * back before the result is used.
 */
#include "playback/track_freezing.h"

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "playback/offline_render.h"
#include "playback/play_clock.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

// A name that no other freeze of this or another song picks, in the offline folder.
std::string FrozenFileName()
{
    // The time is split at the nearest whole day, so the fraction can be negative: 100.75 gives
    // 101 and -0.25, which enters the name as -25000.
    const double now = TSequencer::NowDays();
    const double whole = std::nearbyint(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::random_device seed;
    // The salt lies between 5000 and 54999 and tells apart names built at the same moment.
    const uint32_t salt = 5000 + seed() % 50000;
    const std::string prefix = "freeze_offline" + std::to_string(uint32_t(ms)) + std::to_string(int64_t(whole)) +
                               std::to_string(int64_t(std::nearbyint((now - whole) * 100000))) + std::to_string(salt);
    return UniqueFileName(prefix, OfflineFolder, ".wav");
}

// The clip being written: the header first, blocks converted to the request's format after.
class ClipWriter {
public:
    ClipWriter(const std::string& name, const TWaveFormatEx& format, const TWaveFormatEx& source)
        : file_(name), format_(format), source_(source)
    {
        // This header takes up its room in the file before the data size is known. Finish writes
        // the real one over it.
        TWaveHeader header;
        MakeWaveHeader(format_, header);
        file_.Write(header.data(), int64_t(header.size()));
    }
    void Append(const float* block, int32_t floats)
    {
        // Four bytes is the widest sample RenderFrozenTracks accepts, so the converted block fits
        // in each format. The return value of the conversion says how many bytes to write.
        converted_.resize(size_t(floats) * 4);
        const int32_t bytes =
            ConvertSampleBits(block, converted_.data(), source_, floats * int32_t(sizeof(float)), format_);
        file_.Write(converted_.data(), bytes);
    }
    // Cuts the data to the samples, fixes the sizes and puts the file in place.
    bool Finish(int64_t samples)
    {
        // The samples are counted over both channels, not as frames: 48000 stereo frames are 96000
        // samples, which take 192000 bytes at 16 bits.
        const int64_t data = samples * BytesPerSample(uint8_t(format_.wBitsPerSample));
        // The size fields of a wave file have 32 bits. A longer clip is refused before Commit.
        if (data > int64_t(UINT32_MAX) - int64_t(kWaveHeaderBytes)) return false;
        file_.SetSize(int64_t(kWaveHeaderBytes) + data);
        const TWaveHeader header = WaveHeaderFor(format_, uint32_t(data));
        file_.Seek(0, plat::SeekFrom::Begin);
        file_.Write(header.data(), int64_t(header.size()));
        return file_.Commit();
    }
    bool Failed() const { return file_.Failed(); }

private:
    plat::AtomicFileWriter file_;
    TWaveFormatEx format_, source_;
    std::vector<uint8_t> converted_;
};

} // namespace

void RenderFrozenTracks(song::PlayClock& clock, TSoloFilesData& request)
{
    TSequencer& seq = clock.Sequencer();
    if (seq.Playing) {
        ShowInfoMessage("Not while playing. Stop first.");
        return;
    }
    song::OfflineRack* rack = song::FindOfflineRack(seq);
    if (!rack) return;
    const TWaveFormatEx& format = request.Format;
    const int32_t rate = int32_t(format.nSamplesPerSec);
    // The render source below has two channels, so the request must have two as well.
    if (rate < 1000 || format.nChannels != 2 ||
        !(format.wBitsPerSample == 16 || format.wBitsPerSample == 24 || format.wBitsPerSample == 32)) {
        ShowErrorMessage("The frozen track's format cannot be written.");
        return;
    }

    song::OfflineRenderSession session(clock, *rack, rate, true);
    int32_t endTick = song::AudibleEndTick(seq);
    // The tail is added only when there is something to hear; at 480 ticks per quarter it is 30720
    // ticks. With an end of 0 the loop stops once the session has passed tick 0.
    if (endTick > 0) endTick += song::kFreezeTailQuarters * seq.TicksPerQuarter();
    TWaveFormatEx source;
    MakeFloatWaveFormat(2, uint32_t(rate), source);

    session.Flush();
    session.RestartCards();
    session.Start(0);
    plat::ProgressStep step(0, "", "Synthesizing track/s to frozen tracks...", "", 1000);
    const int32_t floats = session.Floats();
    std::vector<float> block(static_cast<size_t>(floats));
    std::unique_ptr<ClipWriter> clip;
    std::string clipName;
    int32_t clipStart = 0;
    // Both count floats, not frames. Once a clip is open, written is the amount of data in its
    // file and lastLoud the end of its last block with sound.
    int64_t written = 0, lastLoud = 0;
    bool ended = false;
    int32_t shown = -1;
    for (bool done = false; !done;) {
        session.AdvanceAndRender(block.data());
        const bool silent = song::IsSilentBlock(block);
        if (!silent) lastLoud = written + floats;
        // The file is opened at the first block with sound, so leading silence is not stored and
        // clipStart carries the offset instead. The counters restart here to count from the file's
        // beginning; the addition at the end of the pass covers this first block.
        if (!clip && !silent && !ended) {
            written = 0;
            lastLoud = floats;
            // Play-back puts the first frame where the song stands now, so the frozen audio
            // sounds at the very block it was rendered in.
            clipStart = session.Tick();
            fnd::ForceFolders(OfflineFolder);
            clipName = FrozenFileName();
            clip = std::make_unique<ClipWriter>(clipName, format, source);
            clip->Append(block.data(), floats);
        } else if (clip && ended) {
            done = true;
            // The trailing silence goes.
            const int64_t keep = lastLoud >= 1 && lastLoud < written - floats - 1 ? lastLoud : written;
            if (!clip->Finish(keep)) {
                ShowErrorMessage("Cannot write the frozen track file " + clipName + ".");
                return;
            }
            // The item ends at the tick the render reached, even when the file was cut shorter.
            request.Clips.push_back({clipName, clipStart, session.Tick(), 1.0f});
        } else if (clip) {
            clip->Append(block.data(), floats);
        }
        written += floats;
        // The test keeps the division away from an end of 0. Progress is sent only when the whole
        // percent changes.
        if (endTick > 0) {
            const int32_t percent = int32_t(std::lround(session.Tick() * 100.0 / endTick));
            if (percent != shown) plat::CurrentUserInterface().Progress(shown = percent, "Playing Tracks");
        }
        if (session.Tick() > endTick) {
            // An open clip is finished on the next pass, through the branch that tests ended.
            // Without a clip there is nothing to finish, and the request stays empty.
            ended = true;
            if (!clip) done = true;
        }
    }
}

namespace song {

bool FreezeTracks(PlayClock& clock, int32_t currentTrack)
{
    TSequencer& seq = clock.Sequencer();
    if (seq.Playing) {
        ShowInfoMessage("Cannot freeze tracks during playback. Stop playback.");
        return false;
    }
    TFreezeTracksChoice choice;
    // Without a dialog hook the command ends as if it had been cancelled.
    if (!FreezingHooks().FreezeDialog || !FreezingHooks().FreezeDialog(seq, currentTrack, choice)) return false;
    return FreezeChosenTracks(clock, choice);
}

bool FreezeChosenTracks(PlayClock& clock, const TFreezeTracksChoice& choice)
{
    TSequencer& seq = clock.Sequencer();
    auto* master = dynamic_cast<TTrackMaster*>(seq.Master());
    if (!master) return false;
    TSequencerTracks& tracks = seq.Tracks();
    std::vector<TSequencerTrack*> chosen;
    for (const int32_t i : choice.Tracks) {
        // Indices outside the song are skipped, and so are tracks that already play a frozen
        // track.
        if (i < 0 || i >= tracks.Count()) continue;
        TSequencerTrack* t = tracks.GetTrack(i);
        if (!t->OfflineTrack() && t->Enabled && t->TrackType != ttMidi && t->Clips.Count() > 0) chosen.push_back(t);
    }
    if (chosen.empty()) {
        ShowInfoMessage("All the tracks selected to be frozen were either empty, MIDI tracks or disabled. Choose "
                        "tracks with events or audio and try again.");
        return false;
    }
    // The undo step is opened after the checks, so a refused choice leaves none. From here the
    // function runs on to EndUndo, even when the render made nothing.
    auto undo = master->BeginUndo("Freeze Track/s", kUndoFreezeTracks);
    TSoloFilesData request;
    if (choice.Float)
        MakeFloatWaveFormat(2, uint32_t(choice.SampleRate), request.Format);
    else
        MakePCMWaveFormat(2, uint32_t(choice.SampleRate), 16, request.Format);
    {
        // The chosen tracks sound alone for the render; every solo comes back afterwards.
        std::vector<uint8_t> solos;
        for (int32_t i = 0; i < tracks.Count(); ++i)
            solos.push_back(tracks.GetTrack(i)->Solo);
        const bool soloActive = seq.SoloActive;
        // The destructor restores the solos at the end of the block, also when the render throws.
        // It refers to the vector above, so it must be declared after it and thus be destroyed
        // first.
        struct Restore {
            TSequencerTracks& tracks;
            const std::vector<uint8_t>& solos;
            TSequencer& seq;
            bool active;
            ~Restore()
            {
                for (int32_t i = 0; i < tracks.Count() && size_t(i) < solos.size(); ++i)
                    tracks.GetTrack(i)->Solo = solos[size_t(i)];
                seq.SoloActive = active;
            }
        } restore{tracks, solos, seq, soloActive};
        for (int32_t i = 0; i < tracks.Count(); ++i)
            tracks.GetTrack(i)->Solo = 0;
        for (TSequencerTrack* t : chosen)
            t->Solo = 1;
        // The loops above write the Solo fields directly, so the song-wide flag is set by hand to
        // match.
        seq.SoloActive = true;
        RenderFrozenTracks(clock, request);
    }
    bool made = false;
    if (!request.Clips.empty()) {
        TOfflineTrack* frozen = master->OfflineTracks()->AddTrack();
        frozen->NewSinceSave = 1;
        frozen->MadeThisRun = true;
        for (const TOfflineClipItem& item : request.Clips)
            frozen->AddClip(item);
        for (TSequencerTrack* t : chosen)
            if (t->IsAudible()) t->SetOfflineTrack(frozen);
        // Called after the tracks are linked, so that the listener finds the finished state.
        if (FreezingHooks().FrozenTracksChanged) FreezingHooks().FrozenTracksChanged(*master->OfflineTracks());
        made = true;
    }
    master->EndUndo(std::move(undo));
    return made;
}

} // namespace song
