/*
 * Works out ticks and events for the transport: when a count-in ends, where rewind and
 * fast-forward land, and which events up to a tick are still in force there. The functions share
 * no state and don't call each other; each works from its arguments alone. CollectChase walks a
 * track's clips and patterns and hands back pointers to their events, while RecordedForm changes
 * its event in place.
 */
#include "song/transport.h"

#include <algorithm>
#include <unordered_map>

#include "song/event_list.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"

namespace song {

// With the metronome running, both results count from the next beat strictly after freeRunTick: at
// 480 ticks per quarter and tick 1000, next is 1440, so 4 beats give {1920, 3360}.
CountInPlan PlanCountIn(int32_t beats, int32_t tpqn, bool metronomeRunning, int32_t freeRunTick, int32_t playTick)
{
    const int32_t n = std::max(beats, kMinCountInBeats);
    tpqn = std::max(tpqn, 1);
    if (metronomeRunning) {
        const int32_t next = tpqn * (freeRunTick / tpqn) + tpqn;
        return {next + tpqn, next + n * tpqn};
    }
    // r is the play tick's offset into its beat. Below half a beat it lengthens the count-in,
    // otherwise the missing rest shortens it: with 480 and 4 beats, tick 1000 gives 1920 + 40 =
    // 1960 and tick 900 gives 1920 - 60 = 1860.
    const int32_t r = std::max(playTick, 0) % tpqn;
    return {tpqn, r < tpqn / 2 ? n * tpqn + r : n * tpqn - (tpqn - r)};
}

int32_t RewindTarget(int32_t playTick, int32_t tpqn, bool loopEnabled, int32_t loopStart)
{
    int32_t t = std::max(0, TickSum(playTick, -int64_t(kSeekQuarters) * tpqn));
    if (loopEnabled) t = std::max(t, loopStart);
    return t;
}

int32_t FastForwardTarget(int32_t playTick, int32_t tpqn, int32_t maxTick, bool loopEnabled, int32_t loopEnd)
{
    int32_t t = TickSum(playTick, int64_t(kSeekQuarters) * tpqn);
    // A target past the end lands 16 quarters before maxTick: 10000 at 480 gives 2320.
    if (t > maxTick) t = TickSum(maxTick, -16 * int64_t(tpqn));
    if (loopEnabled) t = std::min(t, loopEnd);
    return t;
}

bool ChaseSet::HasController(int32_t number) const
{
    return std::any_of(Controllers.begin(), Controllers.end(),
                       [number](const TEventRecord* e) { return e->Data1 == number; });
}

namespace {

struct Kept {
    const TEventRecord* event = nullptr;
    int32_t time = 0;
    // Strictly later replaces: of two at one tick, the one met first while scanning backwards stays.
    bool Offer(const TEventRecord* e, int32_t t)
    {
        const bool first = event == nullptr;
        if (first || t > time) event = e, time = t;
        return first;
    }
};

} // namespace

// Clips and events are scanned from last to first, so at equal ticks the later clip or event wins.
// Events exactly at playTick count. The result borrows its pointers from the track's patterns and
// is valid only while those events live.
ChaseSet CollectChase(const TSequencerTrack& track, int32_t playTick)
{
    Kept program, channelPressure, polyPressure, bend;
    std::unordered_map<int32_t, Kept> controllers, rpns, nrpns;
    std::vector<int32_t> controllerOrder, rpnOrder, nrpnOrder;
    const auto offerNumbered = [](std::unordered_map<int32_t, Kept>& kept, std::vector<int32_t>& order,
                                  const TEventRecord* e, int32_t t) {
        // Offer is true only for a number's first event, so each number enters the order once and
        // the result doesn't depend on hash map order.
        if (kept[e->Data1].Offer(e, t)) order.push_back(e->Data1);
    };
    for (int32_t c = track.Clips.Count() - 1; c >= 0; --c) {
        const TTrackClip* clip = track.Clips.GetClip(c);
        const TPattern* p = clip ? clip->Pattern() : nullptr;
        if (!p || clip->Position() > playTick) continue;
        for (int32_t i = p->Count() - 1; i >= 0; --i) {
            const TEventRecord* e = p->Event(i);
            const int32_t t = TickSum(clip->Position(), e->Time);
            if (t > playTick) continue;
            switch (e->Kind) {
            case fnd::kKindControl:
                if (e->Data1 >= 0 && e->Data1 < 128) offerNumbered(controllers, controllerOrder, e, t);
                break;
            case fnd::kKindRPN:
                offerNumbered(rpns, rpnOrder, e, t);
                break;
            case fnd::kKindNRPN:
                offerNumbered(nrpns, nrpnOrder, e, t);
                break;
            case fnd::kKindProgram:
                program.Offer(e, t);
                break;
            case fnd::kKindChannelPressure:
                channelPressure.Offer(e, t);
                break;
            case fnd::kKindKeyPressure:
                polyPressure.Offer(e, t);
                break;
            case fnd::kKindPitchBend:
                bend.Offer(e, t);
                break;
            default:
                break;
            }
        }
    }
    ChaseSet set;
    set.Program = program.event;
    set.ChannelPressure = channelPressure.event;
    set.PolyPressure = polyPressure.event;
    set.PitchBend = bend.event;
    for (int32_t n : controllerOrder)
        set.Controllers.push_back(controllers[n].event);
    for (int32_t n : rpnOrder)
        set.Rpns.push_back(rpns[n].event);
    for (int32_t n : nrpnOrder)
        set.Nrpns.push_back(nrpns[n].event);
    return set;
}

// Follows the MIDI convention that a note-on with velocity 0 ends the note.
void RecordedForm(TEventRecord& event)
{
    if (event.Kind == fnd::kKindNoteOn && event.Data2 == 0) event.Kind = fnd::kKindNoteOff;
}

} // namespace song
