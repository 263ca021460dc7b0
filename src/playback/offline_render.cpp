#include "playback/offline_render.h"

#include <algorithm>
#include <cmath>

#include "foundation/global_section.h"
#include "platform/fpu_state.h"
#include "platform/user_interface.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

// Flushing stops once silence leads by this many blocks, or after the limit.
constexpr int32_t kFlushBalance = -3000;
constexpr int32_t kFlushLimit = 30000;

} // namespace

namespace song {

OfflineRenderHooks& RenderHooks()
{
    static OfflineRenderHooks hooks;
    return hooks;
}

OfflineRack* FindOfflineRack(TSequencer& sequencer)
{
    if (RenderHooks().FindRack) return RenderHooks().FindRack(sequencer);
    return dynamic_cast<OfflineRack*>(sequencer.Rack());
}

bool IsSilentBlock(std::span<const float> block, float level)
{
    return std::all_of(block.begin(), block.end(), [level](float v) { return std::fabs(v) <= level; });
}

int32_t AudibleEndTick(TSequencer& sequencer)
{
    int32_t end = 0;
    const bool anySolo = sequencer.SoloActive;
    TSequencerTracks& tracks = sequencer.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        const TSequencerTrack& t = *tracks.GetTrack(i);
        if (t.IsAudible() && (!anySolo || t.Solo)) end = std::max(end, t.ContentEnd);
    }
    return end;
}

OfflineRenderSession::OfflineRenderSession(PlayClock& clock, OfflineRack& rack, int32_t rate, bool bypassMaster)
    : client_(clock.Sequencer().EngineClient), clock_(clock), rack_(rack), seq_(clock.Sequencer()),
      master_(dynamic_cast<TTrackMaster*>(seq_.Master())), frames_(std::max(rate / 1000, 1)), renderRate_(rate),
      position_(seq_.PlayTick), transpose_(seq_.GlobalTranspose.load()), rate_(rack.OfflineSampleRate()),
      loop_(seq_.LoopEnabled), conversion_(rack.RateConversion()), bypass_(rack.MasterBypass()),
      bypassMaster_(bypassMaster)
{
    seq_.SetLoopEnabled(false);
    rack_.SuspendCpuGuard(true);
    rack_.SetRateConversion(false);
    if (bypassMaster) rack_.SetMasterBypass(true);
    rack_.SetOfflineSampleRate(rate);
    // Handing on the rate may bring the master card back to its own state.
    if (bypassMaster) rack_.SetMasterBypass(true);
    if (auto& h = RenderHooks().RenderRunning) h(true);
}

OfflineRenderSession::~OfflineRenderSession()
{
    if (auto& h = RenderHooks().RenderRunning) h(false);
    clock_.SetOfflinePlaying(false);
    seq_.SetLoopEnabled(loop_);
    clock_.Locate(position_);
    if (master_) master_->ResetAtPosition();
    seq_.SetGlobalTranspose(transpose_);
    rack_.SetOfflineSampleRate(rate_);
    rack_.SetRateConversion(conversion_);
    rack_.SetMasterBypass(bypass_);
    if (restarted_) {
        // The render leaves its controller values, voices and smoothing in the cards.
        rack_.RestartCards();
        rack_.SetMasterBypass(bypass_);
    }
    rack_.SuspendCpuGuard(false);
}

int32_t OfflineRenderSession::Tick() const { return seq_.PlayTick; }

void OfflineRenderSession::Flush()
{
    std::vector<float> block(static_cast<size_t>(Floats()));
    // Cards and plug-ins see the song standing where it is, with its tempo and meter there.
    clock_.SetOfflinePlaying(false);
    clock_.RefreshTimeInfo();
    plat::ProgressStep step(0, "Flushing", "Flushing audio", "...");
    int32_t balance = 0, shown = -1;
    for (int32_t count = 1;; ++count) {
        RenderOnly(block.data());
        balance += IsSilentBlock(block) ? -1 : 1;
        if (balance < kFlushBalance || count > kFlushLimit) break;
        const int32_t percent = int32_t(std::lround(count * 100.0 / kFlushLimit));
        if (percent != shown) plat::CurrentUserInterface().Progress(shown = percent, "...");
    }
}

void OfflineRenderSession::RestartCards()
{
    rack_.RestartCards();
    restarted_ = true;
    // The master card came back as it was stored.
    if (bypassMaster_) rack_.SetMasterBypass(true);
}

void OfflineRenderSession::Start(int32_t tick)
{
    seq_.RebuildTempoMap();
    clock_.Locate(tick);
    if (master_) {
        master_->ResetAtPosition();
        master_->ReseedGroove();
    }
    {
        // As play starts: a range after a program change or a pedal sounds as it does from
        // Play. The events reach the cards as the render's own do.
        std::lock_guard lock(GlobalSection);
        plat::DenormalsOffGuard denormals;
        PrepareTracksForStart(seq_);
    }
    remainder_ = 0;
    clock_.SetOfflinePlaying(true);
    clock_.RefreshTimeInfo();
}

void OfflineRenderSession::AdvanceAndRender(float* block)
{
    // The events the clock hands out start voices: they run under the render's word too.
    plat::DenormalsOffGuard denormals;
    {
        std::lock_guard lock(GlobalSection);
        clock_.AdvanceOffline(float(BlockMilliseconds(remainder_, frames_, renderRate_)));
    }
    RenderOnly(block);
}

void OfflineRenderSession::RenderOnly(float* block)
{
    // As in the live engine: held notes decaying into subnormals would slow the render down.
    plat::DenormalsOffGuard denormals;
    rack_.RenderOfflineBlock(block, Floats());
}

void OfflineRenderSession::AllNotesOff() { clock_.AllNotesOff(); }

void OfflineRenderSession::EndRange()
{
    {
        std::lock_guard lock(GlobalSection);
        if (master_) master_->ReleaseHeldNotes();
    }
    clock_.SetOfflinePlaying(false);
    clock_.RefreshTimeInfo();
}

} // namespace song
