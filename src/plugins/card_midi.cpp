// MIDI into a card: dispatch by kind, the queue of connected cards' events, internal
// controllers and the card base's default controller assignments.
#include <algorithm>
#include <cmath>

#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "plugins/param_display.h"
#include "plugins/dsp_plugin_x.h"

namespace {
// The first three are MIDI status bytes with the channel nibble zero: 0x80, 0x90 and 0xC0. 22 lies
// below the status range, so it cannot collide with a channel message.
constexpr int16_t kNoteOff = 128, kNoteOn = 144, kProgramChange = 192, kParameterChanged = 22;
// A fine controller is its coarse one plus 32: 7 + 32 = 39 and 10 + 32 = 42. ControllerChanged
// relies on the same distance.
constexpr int32_t kVolumeCC = 7, kPanCC = 10, kVolumeFineCC = 39, kPanFineCC = 42;
// Controllers with a name in the controller table.
constexpr bool NamedController(int32_t c)
{
    // Gaps such as 3, 9, 14, 15 and 20 to 31 return false, and DefaultControllerMap then adds no
    // mapping for them.
    return c == 0 || c == 1 || c == 2 || (c >= 4 && c <= 8) || (c >= 10 && c <= 13) || (c >= 16 && c <= 19) ||
           (c >= 32 && c <= 34) || (c >= 36 && c <= 40) || (c >= 42 && c <= 45) || (c >= 64 && c <= 83) ||
           (c >= 91 && c <= 101) || (c >= 120 && c <= 127);
}
} // namespace

// Notes need an active card. Controllers, parameter changes and program changes are also handled
// while it is inactive, so its state stays current until it plays again.
void TDSPPLuginX::ReceiveMidi(const TCardMidiEvent& Event)
{
    switch (Event.Kind) {
    case cards::kKindRPN:
    case cards::kKindNRPN:
    case cards::kKindKeyPressure:
    case cards::kKindCC:
    case cards::kKindChannelPressure:
    case cards::kKindPitchBend:
        DispatchController(Event);
        break;
    case kParameterChanged:
        ParameterChanged(Event.Number);
        break;
    case kNoteOff:
        if (Active) NoteOff(Event);
        break;
    case kNoteOn:
        if (!Active) break;
        // In MIDI a note-on with velocity 0 means note-off. The event is const, so a copy carries
        // the changed kind to NoteOff.
        if (Event.Value > 0) {
            NoteOn(Event);
        } else {
            TCardMidiEvent off = Event;
            off.Kind = kNoteOff;
            NoteOff(off);
        }
        break;
    case kProgramChange:
        // The program comes from Value, not Number, yet a negative value in either one makes the
        // event do nothing.
        if (ProgramsEnabled() && Event.Number >= 0 && Event.Value >= 0) SetProgram(Event.Value);
        break;
    default:
        break;
    }
}

namespace {
// The offset ReceiveConnectedMidiAt hands through the card's own ReceiveConnectedMidi, which
// cards and their layers override with the event alone.
thread_local int32_t tHandingOffset = 0;
} // namespace

// The offset is thread-local, so senders on different threads cannot see each other's. It goes
// back to 0 afterwards, so a later plain ReceiveConnectedMidi on this thread queues at the block's
// start.
void TDSPPLuginX::ReceiveConnectedMidiAt(const TCardMidiEvent& Event, int32_t Offset)
{
    tHandingOffset = Offset;
    ReceiveConnectedMidi(Event);
    tHandingOffset = 0;
}

// An inactive card handles the event here and now. An active one only queues it, and the audio
// block picks it up through FlushPendingMidi.
void TDSPPLuginX::ReceiveConnectedMidi(const TCardMidiEvent& Event)
{
    if (!Active) {
        // Taken at once on the sender's thread, under the card's lock: the sampler renders for
        // the master even while inactive, and its sender may hold no lock of its own.
        cards::PluginLock lock(*this);
        ReceiveMidi(Event);
        return;
    }
    // No lock: a sender on any thread returns at once, whatever a window holds.
    std::atomic_ref<uint32_t> stamp(MidiQueueTime);
    // The stale check comes before the push, so the sender that discards does not throw away the
    // event it is about to queue.
    const uint32_t now = Clock();
    uint32_t last = stamp.load(std::memory_order_relaxed);
    // Signed: a clock a few milliseconds behind the one that stamped the queue (another
    // thread's, or a chain's coarse one) finds the queue fresh, not 49 days old. Of senders that
    // find it stale at once, one discards.
    if (int32_t(now - last) > int32_t(cards::kMidiQueueDiscardMs) &&
        stamp.compare_exchange_strong(last, now, std::memory_order_relaxed))
        DiscardSentMidi();
    // A full queue keeps what it has: nothing grows it after the card is made.
    if (!midiIn_->Push({Event, uint16_t(std::clamp(tHandingOffset, 0, int32_t(UINT16_MAX)))}))
        midiDropped_.fetch_add(1, std::memory_order_relaxed);
    // Marked after the push: FlushPendingMidi clears the mark before it looks at the queue, so an
    // event is either seen by that look or leaves a mark for the next block.
    MarkBlockPending(cards::kMidiPending);
}

// Empties the queue up to the position reached on entry, then raises the stale mark to it. Events
// pushed meanwhile have later positions and survive.
void TDSPPLuginX::DiscardSentMidi()
{
    const size_t end = midiIn_->Pushed();
    SentMidi gone;
    for (size_t at; midiIn_->PopBefore(gone, end, at);) {
    }
    // The block drops the events it took before end, and any a sender was still writing.
    size_t seen = midiStaleBefore_.load(std::memory_order_relaxed);
    // The mark only rises. If another sender has already set it to end or beyond, the loop stops.
    // The release pairs with the acquire loads in TakeSentMidi and DeliverQueuedMidi.
    while (seen < end &&
           !midiStaleBefore_.compare_exchange_weak(seen, end, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// Moves events from the senders' queue to the end of the block's own arrays, in order. When those
// arrays are full the rest stay in midiIn_ for a later block.
void TDSPPLuginX::TakeSentMidi()
{
    const size_t stale = midiStaleBefore_.load(std::memory_order_acquire);
    size_t n = midiCount_.load(std::memory_order_relaxed);
    SentMidi e;
    for (size_t at; n < midiQueue_.size() && midiIn_->PopBefore(e, SIZE_MAX, at);) {
        // With the mark at 40, events at positions 38 and 39 are popped and forgotten, and the one
        // at 40 is kept.
        if (at < stale) continue;
        midiQueue_[n] = e.Event;
        midiOffsets_[n] = e.Offset;
        ++n;
        // One past the position of the last event kept. DeliverQueuedMidi compares it with the
        // stale mark to tell whether everything taken is out of date.
        midiTakenEnd_ = at + 1;
    }
    // A slot a sender has claimed and not yet filled brings the next block back here.
    midiPopped_ = midiIn_->Popped();
    midiCount_.store(n, std::memory_order_relaxed);
}

void TDSPPLuginX::FlushPendingMidi()
{
    // Cleared before the look: what is sent after it marks the next block again.
    BlockPending.fetch_and(~cards::kMidiPending, std::memory_order_acquire);
    // What a render kept of the last block and did not end is gone.
    if (keptCount_ != 0) EndKeptControllerValues();
    // With nothing waiting only the time stamp is refreshed, and the card's lock is not taken
    // here.
    if (midiCount_.load(std::memory_order_relaxed) == 0 && midiIn_->Pushed() == midiPopped_)
        StampMidiQueue();
    else
        DeliverQueuedMidi();
    // Events left for the render, values kept for it, or a slot a sender has claimed and not yet
    // filled: the next block looks again.
    if (keptCount_ != 0 || midiCount_.load(std::memory_order_relaxed) != 0 || midiIn_->Pushed() != midiPopped_)
        MarkBlockPending(cards::kMidiPending);
}

// Runs under the card's lock in a fixed order: drop what is stale, finish what an earlier block
// left, take the new events, then play them. Another order would let new events overtake old ones.
void TDSPPLuginX::DeliverQueuedMidi()
{
    cards::PluginLock lock(*this);
    // What the block kept from before a sender found the queue stale goes unplayed.
    if (midiCount_.load(std::memory_order_relaxed) > 0 &&
        midiStaleBefore_.load(std::memory_order_acquire) >= midiTakenEnd_) {
        // With midiTakenEnd_ at 40 and the mark at 40, every event held has position 39 or lower,
        // so all go. The split range indexes the same arrays and must be emptied with them.
        midiCount_.store(0, std::memory_order_relaxed);
        splitNext_ = splitEnd_ = 0;
    }
    // What an earlier block left for a render that did not run goes first, in its order.
    TakeEventsAt(INT32_MAX);
    // Events sent from here on (a card feeding itself) wait for the next block.
    TakeSentMidi();
    // The count is read once, so the loop covers just the events taken above.
    const size_t n = midiCount_;
    size_t i = 0;
    for (; i < n; ++i) {
        // A card that renders to each event's frame takes the later ones there.
        if (SplitsAtEvents && midiOffsets_[i] > 0) break;
        // Tells the code called from ReceiveMidi at which frame of the block this event falls.
        MidiEventOffset = midiOffsets_[i];
        const TCardMidiEvent& e = midiQueue_[i];
        // Keeps the offset of the first sounding note-on only. A negative value means none has
        // been seen yet.
        if (noteOffset_ < 0 && e.Kind == kNoteOn && e.Value > 0) noteOffset_ = MidiEventOffset;
        // The values are kept before ReceiveMidi changes them, so the set holds what was true up
        // to this event's frame.
        if (KeepsControllerValues && cards::IsControllerKind(e.Kind) && EventRenderFrame() > 0)
            KeepControllerValues(EventRenderFrame());
        ReceiveMidi(e);
    }
    MidiEventOffset = 0;
    if (i < n) {
        // Delivered events stay in front of the range, because splitNext_ and splitEnd_ index the
        // uncompacted arrays. TakeEventsAt drops them all once the range is used up.
        splitNext_ = i;
        splitEnd_ = n;
    } else {
        DropDelivered(n);
    }
    // Tells senders that blocks are still running. Without fresh stamps the next sender would find
    // the queue stale and discard it.
    std::atomic_ref<uint32_t>(MidiQueueTime).store(Clock(), std::memory_order_relaxed);
}

// Must cover the same members as SetControllerValues. A value handled by only one of the two would
// not return to its state when a set is put back.
void TDSPPLuginX::CopyControllerValues(ControllerValues& To) const
{
    std::copy(std::begin(ControllerState.Raw), std::end(ControllerState.Raw), To.Raw);
    std::copy(std::begin(ChannelValues), std::end(ChannelValues), To.Channel);
    To.Bend = PitchBend;
    To.BendSemitones = PitchBendSemitones;
}

void TDSPPLuginX::SetControllerValues(const ControllerValues& From)
{
    std::copy(std::begin(From.Raw), std::end(From.Raw), ControllerState.Raw);
    std::copy(std::begin(From.Channel), std::end(From.Channel), ChannelValues);
    PitchBend = From.Bend;
    PitchBendSemitones = From.BendSemitones;
}

// Saves the current values as those in force before Frame. Call it before the controller at Frame
// is applied.
void TDSPPLuginX::KeepControllerValues(int32_t Frame)
{
    // Several controllers at one frame end one set; past the last set kept, a controller acts
    // from the frame of the one before it.
    if (keptCount_ > 0 && kept_->Sets[size_t(keptCount_ - 1)].Frame >= Frame) return;
    // The sets are a fixed store, so nothing is allocated while a block runs.
    if (keptCount_ == kKeptControllerFrames) return;
    ControllerValues& k = kept_->Sets[size_t(keptCount_++)];
    k.Frame = Frame;
    CopyControllerValues(k);
}

// Makes the values that held at Frame current. With sets kept at frames 64 and 128, frame 0 gets
// the first set, frame 64 the second, and frame 128 the block's final values.
void TDSPPLuginX::PutControllerValuesAt(int32_t Frame)
{
    if (keptCount_ == 0) return;
    // The final values are put aside once per block. A second copy would overwrite them with an
    // older set that an earlier call had made current.
    if (!blockValuesAside_) {
        CopyControllerValues(kept_->Block);
        blockValuesAside_ = true;
    }
    for (int32_t i = 0; i < keptCount_; ++i)
        if (kept_->Sets[size_t(i)].Frame > Frame) {
            SetControllerValues(kept_->Sets[size_t(i)]);
            return;
        }
    // No set ends after Frame, so every controller of the block has already acted.
    SetControllerValues(kept_->Block);
}

// Brings back the block's final values if a render had swapped in older ones, then forgets the
// sets. FlushPendingMidi calls it before new events arrive, so controllers build on the latest
// values.
TLV_HOT void TDSPPLuginX::EndKeptControllerValues()
{
    if (blockValuesAside_) SetControllerValues(kept_->Block);
    blockValuesAside_ = false;
    keptCount_ = 0;
}

// Shifts the remaining events to the front of both arrays, which must move together because an
// event and its offset share an index. The forward copy works in place as the target lies before
// the source.
void TDSPPLuginX::DropDelivered(size_t n)
{
    const size_t total = midiCount_.load();
    std::copy(midiQueue_.begin() + std::ptrdiff_t(n), midiQueue_.begin() + std::ptrdiff_t(total), midiQueue_.begin());
    std::copy(midiOffsets_.begin() + std::ptrdiff_t(n), midiOffsets_.begin() + std::ptrdiff_t(total),
              midiOffsets_.begin());
    midiCount_.store(total - n, std::memory_order_release);
}

// Plays the waiting events due at or before Frame and returns whether any was a controller. With
// offsets 64, 64 and 200 waiting, frame 64 plays two and keeps one; frame 200 plays the last and
// drops the whole range. INT32_MAX takes everything, since offsets fit in 16 bits.
bool TDSPPLuginX::TakeEventsAt(int32_t Frame)
{
    // The common case of no waiting events returns before the lock is taken.
    if (splitNext_ >= splitEnd_) return false;
    cards::PluginLock lock(*this);
    const size_t end = std::min(splitEnd_, midiCount_.load());
    bool controller = false;
    // Offset 0: the event acts where the render stands.
    for (; splitNext_ < end && midiOffsets_[splitNext_] <= Frame; ++splitNext_) {
        const TCardMidiEvent& e = midiQueue_[splitNext_];
        controller = controller || cards::IsControllerKind(e.Kind);
        // The output gain ramps from the event's frame; what is left of an earlier block acts
        // at this one's start.
        takingFrame_ = Frame == INT32_MAX ? 0 : midiOffsets_[splitNext_];
        ReceiveMidi(e);
    }
    takingFrame_ = 0;
    // Events remain for a later frame, so the arrays are not compacted: splitNext_ still points
    // into them.
    if (splitNext_ < end) return controller;
    splitNext_ = splitEnd_ = 0;
    DropDelivered(end);
    return controller;
}

void TDSPPLuginX::DispatchController(const TCardMidiEvent& Event)
{
    // Only these kinds are looked up by number. The others share slot 0, which is where the
    // default maps put them; for key pressure, Number is the key and not a controller.
    const bool numbered =
        Event.Kind == cards::kKindRPN || Event.Kind == cards::kKindNRPN || Event.Kind == cards::kKindCC;
    // Unmapped numbers do nothing; the map hands mapped ones without targets to the card.
    if (!CtrlMap->GetController(Event.Kind, numbered ? Event.Number : 0)) return;
    CtrlMap->ApplyEvent(Event);
}

// Applies one mapping's target to a value v scaled 0 to 1. Parameter targets are not handled here
// and fall to the default.
void TDSPPLuginX::ApplyControllerTarget(const TParamCtrl& Mapping, float v, const TCardMidiEvent& Event)
{
    const float a = v * 16383.0f;
    switch (Mapping.TargetKind) {
    case cards::kTargetController:
        InternalController(Mapping.Target, v, Event);
        break;
    // An alias event gets its value rebuilt in the units of its kind: 0 to 16383 for RPN and NRPN,
    // -8192 to 8191 for pitch bend, 0 to 127 for the rest. For bend, v = 1 gives 16383 - 8192 =
    // 8191.
    case cards::kTargetAlias: {
        TCardMidiEvent copy = Event;
        if (Event.Kind == cards::kKindRPN || Event.Kind == cards::kKindNRPN)
            copy.Value = int16_t(RoundF(a));
        else if (Event.Kind == cards::kKindPitchBend)
            copy.Value = int16_t(std::max(RoundF(a) - 8192, -8192));
        else
            copy.Value = int16_t(std::min(RoundF(v * 127.0f), 127));
        HandleProgramController(copy);
        break;
    }
    case cards::kTargetSubTarget: {
        const int32_t port = Mapping.Target, connection = Mapping.SubTarget;
        // A mapping can name an input or connection the card does not have now; it is then
        // ignored.
        if (port < 0 || size_t(port) >= AudioInputs.size() || connection < 0 ||
            size_t(connection) >= AudioInputs[size_t(port)].Connections.size())
            break;
        // The middle of the controller, 0.5, is unity gain and the top doubles the signal.
        AudioInputs[size_t(port)].Connections[size_t(connection)]->Gain = v * 2.0f;
        CallHost(cards::kHostConnectionGain);
        break;
    }
    default:
        break;
    }
}

// Carries out a controller by its internal number, which can go past 127 for pressure, bend and
// tuning. Most cases store the raw value first and then call ControllerChanged, which reads it
// back to derive the channel values.
void TDSPPLuginX::InternalController(int32_t c, float v, const TCardMidiEvent& Event)
{
    const int32_t channel = Event.Channel;
    float* raw = ControllerState.Raw;
    // Replaces the part of a parameter below one coarse step of 128 in 16384. With the parameter
    // at 0.5, b is 8192; v = 0.5 adds 64, giving 8256 / 16384, about 0.504.
    auto fine = [&](int32_t coarseParameter) {
        const int32_t b = (RoundF(GetParameterNormalized(coarseParameter) * 16384.0f) / 128) * 128;
        SetParameterNormalized(coarseParameter, (float(b) + v * 128.0f) / 16384.0f);
    };
    switch (c) {
    // If CC 7 drives the volume parameter, the value goes there and Raw is left alone;
    // ControllerChanged then skips its volume case as well.
    case kVolumeCC:
        if (VolumeFromCC7)
            SetParameterNormalized(0, v);
        else
            raw[kVolumeCC] = v;
        ControllerChanged(channel, kVolumeCC);
        break;
    case kPanCC:
        if (PanFromCC10)
            SetParameterNormalized(cards::kPanParameter, v);
        else
            raw[kPanCC] = v;
        ControllerChanged(channel, kPanCC);
        break;
    case kVolumeFineCC:
        raw[kVolumeFineCC] = v;
        if (VolumeFromCC7) fine(0);
        ControllerChanged(channel, kVolumeFineCC);
        break;
    case kPanFineCC:
        raw[kPanFineCC] = v;
        if (PanFromCC10) fine(cards::kPanParameter);
        ControllerChanged(channel, kPanFineCC);
        break;
    case 120:
        AllSoundOff(channel);
        break;
    case 121:
        ResetModulation(channel);
        break;
    case 123:
        AllNotesOff(channel);
        break;
    case 122:
    case 124:
    case 125:
        break;
    // Mono mode: the voice count is remembered and set to 1, unless channel controllers go to the
    // card itself.
    case 126:
        if (ChannelControllersToCard) {
            ControllerChanged(channel, 126);
        } else if (ValidParameter(VoicesParameter)) {
            SavedPolyphony = GetParameterInt(VoicesParameter);
            SetParameter(VoicesParameter, 1);
        }
        break;
    case 127:
        if (ChannelControllersToCard) {
            ControllerChanged(channel, 127);
        } else if (ValidParameter(VoicesParameter)) {
            // Poly mode restores a remembered count above 1. Failing that, a card standing at 1
            // voice or fewer gets 6, and one with more keeps its count.
            if (SavedPolyphony > 1)
                SetParameter(VoicesParameter, float(SavedPolyphony));
            else if (GetParameterInt(VoicesParameter) <= 1)
                SetParameter(VoicesParameter, 6);
        }
        break;
    case cards::kKeyPressureController: {
        // The key indexes an array, so a number outside 0 to 127 is pulled to the nearest end.
        const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
        ControllerState.KeyPressure[key] = v;
        KeyPressureChanged(channel, key);
        break;
    }
    case cards::kPitchBendController:
        raw[c] = v;
        // v = 0 gives -8192 and v = 1 gives 8191, the signed 14-bit range of MIDI bend.
        PitchBend = v * 16383.0f - 8192.0f;
        if (ChannelControllersToCard)
            ControllerChanged(channel, c);
        else
            ApplyPitchBend();
        break;
    case cards::kPitchBendRangeController: {
        raw[c] = v;
        const int32_t r = RoundF(v * 16384.0f);
        // The upper seven bits are whole semitones and the lower seven a fraction in 127ths: r =
        // 320 gives 2 + 64 / 127, about 2.5.
        ChannelValues[cards::kBendRange] = float(r % 128) / 127.0f + float(r / 128);
        if (ChannelControllersToCard)
            ControllerChanged(channel, c);
        else
            ApplyPitchBend();
        break;
    }
    default:
        // The bound protects Raw; a mapping to a number outside it does nothing.
        if (c >= 0 && c < cards::kControllerCount) {
            raw[c] = v;
            ControllerChanged(channel, c);
        }
        break;
    }
}

// Receives the alias events from ApplyControllerTarget. CC 118 selects the program given by its
// value, and CC 119 resets the LFOs whatever its value.
void TDSPPLuginX::HandleProgramController(const TCardMidiEvent& Event)
{
    if (Event.Kind != cards::kKindCC) return;
    if (Event.Number == 118)
        SetProgram(Event.Value);
    else if (Event.Number == 119)
        ResetAllLFOs();
}

void TDSPPLuginX::ApplyPitchBend()
{
    // Maps -8192 to -1 and 8191 to 1. Full bend is half of PitchBendScale times the range, so a
    // scale of 2 with a range of 2 bends by 2 semitones.
    const float x = -1.0f + 2.0f * (PitchBend + 8192.0f) / 16383.0f;
    PitchBendSemitones = PitchBendScale * 0.5f * ChannelValues[cards::kBendRange] * x;
}

void TDSPPLuginX::ResetChannelValues()
{
    // Zeroed first, so entries not named below, such as the modulation depths and the tuning
    // offset, end at 0.
    std::fill(std::begin(ChannelValues), std::end(ChannelValues), 0.0f);
    // Channel volume, expression and balance gains whole, pan and balance centred, 2 semitones of bend.
    for (int32_t e : {cards::kChannelVolume, cards::kBalanceLeft, cards::kBalanceRight, cards::kExpression})
        ChannelValues[e] = 1.0f;
    ChannelValues[cards::kBalance] = ChannelValues[cards::kChannelPan] = 0.5f;
    ChannelValues[cards::kBendRange] = 2.0f;
}

// The bend is worked out last, because it needs both the range reset by ResetChannelValues and the
// raw bend value as the base class leaves it.
void TDSPPLuginX::ResetModulation(int32_t Channel)
{
    ResetChannelValues();
    TDSPBasePlugin::ResetModulation(Channel);
    PitchBend = ControllerState.Raw[cards::kPitchBendController] * 16383.0f - 8192.0f;
    ApplyPitchBend();
}

// Derives the channel values from Raw, so Raw must be written before the call. ParameterChanged is
// then used to make the volume or pan parameter take the new value into account.
void TDSPPLuginX::ControllerChanged(int32_t Channel, int32_t Controller)
{
    TDSPBasePlugin::ControllerChanged(Channel, Controller);
    const float* raw = ControllerState.Raw;
    float* conv = ChannelValues;
    // Adds the fine controller as a 127th part of its raw value: 0.5 with a full fine value gives
    // about 0.508. The clamp matters when the coarse value is already 1.
    auto pair = [&](int32_t msb) { return std::clamp(raw[msb] + raw[msb + 32] / 127.0f, 0.0f, 1.0f); };
    // A fine controller is treated as its coarse partner, 39 as 7, so a change to either half
    // recomputes the pair.
    const int32_t msb = Controller >= 32 && Controller < 64 ? Controller - 32 : Controller;
    // Pairs whose converted value is all there is to do (modulation and breath also rescale depths).
    static constexpr std::pair<int32_t, int32_t> plain[] = {
        {1, cards::kModWheel},  {2, cards::kBreath},   {4, cards::kFoot},    {5, cards::kPortamentoTime},
        {6, cards::kDataEntry}, {12, cards::kEffect1}, {13, cards::kEffect2}};
    for (auto [m, entry] : plain)
        if (m == msb) {
            conv[entry] = pair(m);
            if (m <= 2) UpdateModulationDepths(Channel);
        }
    switch (msb) {
    case 7:
        if (VolumeFromCC7) break;
        conv[cards::kChannelVolume] = pair(7);
        if (VolumeFollowsChannel) ParameterChanged(0);
        break;
    case 8: {
        // At the centre, 0.5, both gains are 1 and the two branches meet without a jump. At 1 the
        // left gain is 0.75 and the right 2; at 0 they swap.
        const float b = raw[8] + raw[40] / 127.0f;
        if (b >= 0.5f) {
            conv[cards::kBalanceLeft] = 1 - (b - 0.5f) * 0.5f;
            conv[cards::kBalanceRight] = (b - 0.5f) * 2 + 1;
        } else {
            conv[cards::kBalanceLeft] = (0.5f - b) * 2 + 1;
            conv[cards::kBalanceRight] = 1 - (0.5f - b) * 0.5f;
        }
        conv[cards::kBalance] = std::clamp(b, 0.0f, 1.0f);
        if (!ChannelControllersToCard) ParameterChanged(cards::kPanParameter);
        break;
    }
    case 10:
        if (PanFromCC10) break;
        conv[cards::kChannelPan] = pair(10);
        if (PanFollowsChannel) ParameterChanged(cards::kPanParameter);
        break;
    case 11:
        conv[cards::kExpression] = pair(11);
        if (!ChannelControllersToCard) ParameterChanged(0);
        break;
    default:
        break;
    }
    // Tested on Controller itself: these have no fine partner. They feed the depths directly from
    // Raw.
    if (Controller == 70 || Controller == 92 || Controller == cards::kChannelPressureController)
        UpdateModulationDepths(Channel);
    if (Controller == cards::kFineTuneController || Controller == cards::kCoarseTuneController) {
        // The upper seven bits less 64 form the whole part, so r = 8192 is no offset. The fine
        // controller adds the lower seven as hundredths: r = 8256 gives 0.64 there and 0 for the
        // coarse one.
        const int32_t r = RoundF(raw[Controller] * 16384.0f);
        conv[cards::kTuningOffset] = Controller == cards::kFineTuneController
                                         ? float(r / 128 - 64) + float(r % 128) * 0.01f
                                         : float(r / 128 - 64);
        UpdatePitchOffset(Channel);
    }
}

// Recomputes all the depths from the wheel, breath, channel pressure and controllers 70 and 92. It
// reads the converted wheel and breath, so ControllerChanged stores those before calling.
void TDSPPLuginX::UpdateModulationDepths(int32_t Channel)
{
    if (!ModulationDepthsEnabled) return;
    float* conv = ChannelValues;
    const float* raw = ControllerState.Raw;
    // The three sources add up without a clamp, so together they can reach three times
    // ModulationDepth.
    const float b =
        (conv[cards::kModWheel] + conv[cards::kBreath] + raw[cards::kChannelPressureController]) * ModulationDepth;
    const float a = raw[70], c = raw[92];
    // With only the wheel full and ModulationDepth 1, the list is 2, 0.5, 4, 0.25, 6, 0.75, 0,
    // 0.1, 0, 1. The order is fixed: the values fill consecutive entries from kFirstModDepth.
    const float depths[10] = {(2 * a + 1) * 2 * b,     0.5f * b,  4 * b,        0.25f * b, 6 * b,
                              (3 * a + 1) * 0.75f * b, 0.25f * c, c + 0.1f * b, 0,         (2 * a + 1) * b};
    std::copy(std::begin(depths), std::end(depths), conv + cards::kFirstModDepth);
}

// ---- controller-map defaults ----

void TDSPPLuginX::DefaultControllerMap()
{
    TDSPBasePlugin::DefaultControllerMap();
    TParamCtrlMap& m = *CtrlMap;
    m.BeginUpdate();
    // AddMapping can return null, so the flag is set only on a mapping that was made.
    // ControllerMapChanged records numbers for automatic mappings only.
    auto add = [&](int32_t kind, uint8_t target, int32_t number, int32_t index) {
        if (TParamCtrl* c = m.AddMapping(kind, target, number, index)) c->Automatic = 1;
    };
    add(cards::kKindCC, cards::kTargetController, kVolumeCC, kVolumeCC);
    add(cards::kKindCC, cards::kTargetController, kPanCC, kPanCC);
    // Pressure and bend carry no controller number, so they are mapped at 0, where
    // DispatchController looks them up.
    add(cards::kKindChannelPressure, cards::kTargetController, 0, cards::kChannelPressureController);
    add(cards::kKindKeyPressure, cards::kTargetController, 0, cards::kKeyPressureController);
    add(cards::kKindPitchBend, cards::kTargetController, 0, cards::kPitchBendController);
    add(cards::kKindRPN, cards::kTargetController, 0, cards::kPitchBendRangeController);
    add(cards::kKindRPN, cards::kTargetController, 1, cards::kFineTuneController);
    add(cards::kKindRPN, cards::kTargetController, 2, cards::kCoarseTuneController);
    add(cards::kKindCC, cards::kTargetAlias, 118, 118);
    if (TCCMapping* e = m.GetController(cards::kKindCC, 118)) e->Label = "Plugin Program";
    add(cards::kKindCC, cards::kTargetAlias, 119, 119);
    if (TCCMapping* e = m.GetController(cards::kKindCC, 119)) e->Label = "Reset All LFO";
    // Volume and pan were added above. 96 to 101 are MIDI's data increment, decrement and RPN/NRPN
    // selection, which are left unmapped here.
    for (int32_t c = 0; c < 128; ++c)
        if (NamedController(c) && c != kVolumeCC && c != kPanCC && (c < 96 || c > 101))
            add(cards::kKindCC, cards::kTargetController, c, c);
    m.EndUpdate();
}

// Adds the standard mapping for one number and returns it, or null where there is none. CC 18 and
// 19 reach parameters 2 and 3, and CC 110 to 115 reach parameters 4 to 9.
TParamCtrl* TDSPPLuginX::MapDefaultController(int32_t Kind, int32_t Number)
{
    TParamCtrl* c = nullptr;
    if (Kind == cards::kKindRPN) {
        c = CtrlMap->AddMapping(Kind, cards::kTargetParameter, Number, Number + 6);
    } else if (Kind == cards::kKindNRPN) {
        // An NRPN number is an index into the card's list of input connections, and the mapping
        // controls the gain of that connection.
        TXInputMap map;
        GetInputMap(map);
        if (Number >= 0 && size_t(Number) < map.size())
            c = CtrlMap->AddSubMapping(Kind, cards::kTargetSubTarget, Number, map[size_t(Number)].Port,
                                       map[size_t(Number)].Connection);
    } else if (Kind == cards::kKindCC) {
        if (Number == kVolumeCC || Number == kPanCC)
            c = CtrlMap->AddMapping(Kind, cards::kTargetController, Number, Number);
        else if (Number == 18 || Number == 19)
            c = CtrlMap->AddMapping(Kind, cards::kTargetParameter, Number, Number - 16);
        else if (Number >= 110 && Number <= 115)
            c = CtrlMap->AddMapping(Kind, cards::kTargetParameter, Number, Number - 106);
    }
    if (c) c->Automatic = 1;
    return c;
}

// Starts from an empty map, so mappings made by hand are lost too.
void TDSPPLuginX::AutoMapAllParameters()
{
    CtrlMap->Clear();
    CtrlMap->BeginUpdate();
    // The 6 taken off here is added back in MapDefaultController, so RPN i - 6 drives parameter i.
    for (int32_t i = cards::kFirstOwnParameter; i < ParameterCount; ++i)
        MapDefaultController(cards::kKindRPN, i - 6);
    for (int32_t cc : {kVolumeCC, kPanCC, 18, 19, 110})
        MapDefaultController(cards::kKindCC, cc);
    for (auto [kind, target] : {std::pair{cards::kKindPitchBend, cards::kPitchBendController},
                                {cards::kKindKeyPressure, cards::kKeyPressureController},
                                {cards::kKindChannelPressure, cards::kChannelPressureController}})
        if (TParamCtrl* c = CtrlMap->AddMapping(kind, cards::kTargetController, 0, target)) c->Automatic = 1;
    for (int32_t cc = 111; cc <= 115; ++cc)
        MapDefaultController(cards::kKindCC, cc);
    TXInputMap map;
    GetInputMap(map);
    for (size_t n = 0; n < map.size(); ++n)
        MapDefaultController(cards::kKindNRPN, int32_t(n));
    CtrlMap->EndUpdate();
}

// Clearing first removes any parameter target on CC 7 and 10, leaving the internal controller as
// their only target. These mappings are not flagged automatic here.
void TDSPPLuginX::RestoreVolumePanMapping()
{
    for (int32_t cc : {kVolumeCC, kPanCC}) {
        CtrlMap->ClearController(cards::kKindCC, cc);
        CtrlMap->AddMapping(cards::kKindCC, cards::kTargetController, cc, cc);
    }
}

// Brings the cached routing flags and each parameter's controller numbers into line with the map.
void TDSPPLuginX::ControllerMapChanged()
{
    TDSPBasePlugin::ControllerMapChanged();
    if (UseChannelMappings) {
        // One active parameter target among several is enough to count.
        auto drivesParameter = [&](int32_t cc) {
            const TCCMapping* e = CtrlMap->GetController(cards::kKindCC, cc);
            return e && std::any_of(e->Targets.begin(), e->Targets.end(), [](const TParamCtrl& t) {
                       return t.Active() && t.TargetKind == cards::kTargetParameter;
                   });
        };
        VolumeFromCC7 = drivesParameter(kVolumeCC);
        VolumeFollowsChannel = !VolumeFromCC7 && !MultiChannel;
        ChannelControllersToCard = !VolumeFromCC7 && MultiChannel;
        PanFromCC10 = drivesParameter(kPanCC);
        PanFollowsChannel = !PanFromCC10 && !MultiChannel;
        ChannelControllersToCard = !PanFromCC10 && MultiChannel;
    }
    // Reset first, so a parameter whose mapping was removed does not keep its old number.
    for (auto& s : ParamStates)
        s.CCNumber = s.NRPNNumber = s.RPNNumber = -1;
    // The member pointer lets one loop fill all three number fields. If several controllers drive
    // one parameter, the highest number is recorded, as later entries overwrite earlier ones.
    auto record = [&](const TCCMappings& entries, int16_t TParamState::*field) {
        for (size_t n = 0; n < entries.size(); ++n) {
            if (!entries[n]) continue;
            for (const TParamCtrl& t : entries[n]->Targets)
                if (t.Automatic && t.TargetKind == cards::kTargetParameter && t.Target >= 0 &&
                    size_t(t.Target) < ParamStates.size())
                    ParamStates[size_t(t.Target)].*field = int16_t(n);
        }
    };
    record(CtrlMap->CCs, &TParamState::CCNumber);
    record(CtrlMap->NRPNs, &TParamState::NRPNNumber);
    record(CtrlMap->RPNs, &TParamState::RPNNumber);
}

// ---- controller values as parameter values ----

bool TDSPPLuginX::GetControllerTarget(int32_t& Index, float& Value, float X, int32_t Number, uint8_t KindCode)
{
    // Turns a controller number and its value X into a parameter index and value. On a false
    // return Index may already be changed, so callers must check the result first.
    int32_t kind, range;
    switch (KindCode) {
    // Number is already the parameter index and X its value; neither is checked here.
    case 2:
        Index = Number;
        Value = X;
        return true;
    case 0:
        kind = cards::kKindCC;
        range = 127;
        break;
    case 1:
        kind = cards::kKindRPN;
        range = 16383;
        break;
    case 4:
        kind = cards::kKindNRPN;
        range = 16383;
        break;
    default:
        return false;
    }
    const TCCMapping* e = CtrlMap->GetController(kind, Number);
    if (!e || e->Targets.empty()) return false;
    // Only the first target counts, even when the controller drives several.
    const TParamCtrl& t = e->Targets.front();
    Index = t.Target;
    if (t.TargetKind != cards::kTargetParameter || Index < 0 || !ValidParameter(Index)) return false;
    const TParamInfo& info = ParamInfo(Index);
    // Scales X over the parameter's range and rounds to a whole number: X = 64 of 127 on a range
    // of 0 to 10 gives 5.04, so 5.
    Value = float(RoundF(info.Min + (info.Max - info.Min) * X / float(range)));
    return true;
}

void TDSPPLuginX::GetListItemName(int32_t Index, std::string& Text)
{
    Text = std::string(WaveListItemName(0, Index)).substr(0, cards::kValueTextLength);
}

void TDSPPLuginX::FormatParameterValue(int16_t Kind, std::string& Text, float Value, float Min, float Max)
{
    FormatParamValue(Kind, Text, Value, Min, Max);
}

// Always returns true: when no parameter can be found, the text is X itself with two decimals.
bool TDSPPLuginX::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The index is checked again because kind 2 passes Number through unchecked.
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index)) {
        const TParamInfo& info = ParamInfo(index);
        // Values of this kind are indexes into the wave list, so the text is the item's name
        // instead of a number.
        if (info.Kind == 108)
            GetListItemName(RoundF(value), Text);
        else
            FormatParameterValue(info.Kind, Text, value, info.Min, info.Max);
    } else {
        Text = cards::FixedText(X, 2).substr(0, cards::kValueTextLength);
    }
    return true;
}
