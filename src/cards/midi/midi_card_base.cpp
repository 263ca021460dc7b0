/*
 * Sorts incoming MIDI between the parameter framework and the card's pass-on path, and sends
 * volume and pan out again as controllers. ReceiveMidi chooses the path by asking the controller
 * map that DefaultControllerMap fills. Volume, expression and pan changes reach ControllerChanged,
 * which re-sends them on LastChannel, the channel of the latest event received. Parameter changes
 * go through the framework first and then to the card's ApplyParameter. UpgradeStepTable stands
 * apart from this flow and rewrites the step tables of stored programs.
 */
#include "cards/midi/midi_card_base.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/midi_utils.h"
#include "foundation/file_utils.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"

namespace mcard {

TCardMidiEvent Transposed(TCardMidiEvent Event, int32_t Semitones)
{
    // Note-offs move along with note-ons, so a pair still matches as long as both get the same
    // Semitones. At the ends of the range notes merge: 120 and 125 moved by 12 both become 127.
    if (IsNote(Event)) Event.Number = Clamp7(Event.Number + Semitones);
    return Event;
}

TCardMidiEvent Scaled(TCardMidiEvent Event, float Factor)
{
    // Rounded first and clamped afterwards: velocity 100 at factor 1.5 gives 150 and leaves as
    // 127.
    if (Event.Kind == kNoteOn) Event.Value = Clamp7(int32_t(std::lround(float(Event.Value) * Factor)));
    return Event;
}

} // namespace mcard

namespace {
constexpr int16_t kVolumeCC = 7, kPanCC = 10, kExpressionCC = 11;
constexpr int16_t kVolumeFineCC = 39, kPanFineCC = 42, kExpressionFineCC = 43;
constexpr int32_t kStepTableVersion = 12;
constexpr int32_t kMaxSteps = 32;

// Key pressure is left out because its Number is the key; the map holds one entry for all keys,
// under number 0.
bool Numbered(int16_t Kind) { return Kind == cards::kKindRPN || Kind == cards::kKindNRPN || Kind == cards::kKindCC; }
bool IsControllerKind(int16_t Kind)
{
    return Kind == cards::kKindRPN || Kind == cards::kKindNRPN || Kind == cards::kKindKeyPressure ||
           Kind == cards::kKindCC || Kind == cards::kKindChannelPressure || Kind == cards::kKindPitchBend;
}
} // namespace

TRizududivMidiBase::TRizududivMidiBase()
{
    Kind = cards::kKindInstrument;
    WantsTimeInfo = true;
    KeyboardChannelFlag = true;
    MidiProcessorCard = true;
}

void TRizududivMidiBase::Initialize()
{
    Base::Initialize();
    for (auto* ports : {&AudioInputs, &AudioOutputs})
        for (auto& p : *ports)
            p.PortEnabled = false;
    for (auto& p : MidiOutputs)
        p.PortEnabled = true;
}

void TRizududivMidiBase::NameMidiOutputs(std::span<const char* const> Names)
{
    // Ports are allocated again only when their count differs; otherwise a second call just
    // renames them. They are enabled below as well, since ports allocated after Initialize have
    // missed its loop.
    if (MidiOutputCount != int32_t(Names.size()) || MidiOutputs.size() != Names.size()) {
        MidiOutputCount = int32_t(Names.size());
        AllocateMidiPorts();
    }
    for (size_t k = 0; k < Names.size(); ++k) {
        MidiOutputs[k].OutputChannel->Caption = Names[k];
        MidiOutputs[k].PortEnabled = true;
    }
}

void TRizududivMidiBase::DeclareParameters()
{
    Base::DeclareParameters();
    DeclareCardParameters();
}

void TRizududivMidiBase::ParameterChanged(int32_t Index)
{
    Base::ParameterChanged(Index);
    ApplyParameter(Index);
}

bool TRizududivMidiBase::ProcessBlock()
{
    Resume();
    Suspend();
    return true;
}

void TRizududivMidiBase::ReceiveMidi(const TCardMidiEvent& Event)
{
    // Taken first, so volume and pan that this event makes the card re-send go on its channel.
    LastChannel = uint8_t(Event.Channel & 0xFF);
    // A declined program change ends here: it reaches neither the base nor the pass-on path.
    if (Event.Kind == mcard::kProgramChange && !AcceptsProgramChange()) {
        // the card keeps its program
    } else if (IsControllerKind(Event.Kind) &&
               !CtrlMap->GetController(Event.Kind, Numbered(Event.Kind) ? Event.Number : 0)) {
        // Controllers the map does not know still reach the card's pass-on path.
        HandleProgramController(Event);
    } else {
        Base::ReceiveMidi(Event);
    }
}

void TRizududivMidiBase::DefaultControllerMap()
{
    TDSPBasePlugin::DefaultControllerMap();
    TParamCtrlMap& m = *CtrlMap;
    m.BeginUpdate();
    // An empty label leaves the entry's label as it is, which is how the internal controllers are
    // added. AddMapping and GetController may both return null, so each result is tested before
    // use.
    const auto add = [&](int32_t kind, uint8_t target, int32_t number, int32_t index, const std::string& label) {
        if (TParamCtrl* c = m.AddMapping(kind, target, number, index)) c->Automatic = 1;
        if (TCCMapping* e = m.GetController(kind, number); e && !label.empty())
            e->Label = label.substr(0, cards::kControllerLabelLength);
    };
    const auto pass = [&](int32_t kind, int32_t number, const std::string& label) {
        add(kind, cards::kTargetAlias, number, number, label);
    };
    const auto internal = [&](int32_t number) { add(cards::kKindCC, cards::kTargetController, number, number, ""); };
    if (!InternalVolumePan) {
        pass(cards::kKindCC, kVolumeCC, "Volume");
        pass(cards::kKindCC, kPanCC, "Pan");
    }
    pass(cards::kKindChannelPressure, 0, "ChanAft");
    pass(cards::kKindKeyPressure, 0, "KeyAft");
    if (InternalPitchBend)
        add(cards::kKindPitchBend, cards::kTargetController, 0, cards::kPitchBendController, "PitchBend");
    else
        pass(cards::kKindPitchBend, 0, "PitchBend");
    pass(cards::kKindCC, mcard::kProgramController, "Plugin Program");
    static constexpr int16_t kVolumePan[] = {kVolumeCC, kPanCC, kVolumeFineCC, kPanFineCC};
    static constexpr int16_t kInternal[] = {120, 121, 123};
    if (InternalVolumePan)
        for (int16_t c : kVolumePan)
            internal(c);
    for (int16_t c : kInternal)
        internal(c);
    // Runs after the explicit mappings because it skips controllers that already have one; run
    // earlier, it would claim 7 and 10 as plain pass-on entries. Controllers with a blank name get
    // no entry here.
    for (int32_t c = 0; c < 128; ++c) {
        std::string name;
        ControllerName(c, name);
        if (fnd::TrimBlanks(name).empty() || m.GetController(cards::kKindCC, c)) continue;
        pass(cards::kKindCC, c, name);
        // Expression also reaches the card's own volume, which "Use Volume" re-sends.
        if (InternalVolumePan && (c == kExpressionCC || c == kExpressionFineCC)) internal(c);
    }
    m.EndUpdate();
}

void TRizududivMidiBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    Base::ControllerChanged(Channel, Controller);
    // Without internal volume and pan, controllers 7 and 10 are mapped as pass-on entries, so
    // nothing is re-sent from here.
    if (!InternalVolumePan) return;
    switch (Controller) {
    case kVolumeCC:
    case kExpressionCC:
    case kVolumeFineCC:
    case kExpressionFineCC:
        if (SendVolumeFlag) SendVolume();
        break;
    case kPanCC:
    case kPanFineCC:
        if (SendPanFlag) SendPan();
        break;
    default:
        break;
    }
}

void TRizududivMidiBase::ApplyPitchBend()
{
    Base::ApplyPitchBend();
    if (InternalPitchBend) BendChanged = true;
}

void TRizududivMidiBase::SendLevel(int16_t Controller, float Level, int32_t Output)
{
    // Level 0.5 gives 63.5, which rounds to 64; levels outside 0..1 end at 0 or 127.
    const TCardMidiEvent e{cards::kKindCC, Controller, mcard::Clamp7(int32_t(std::lround(Level * 127.0f))),
                           int16_t(LastChannel)};
    Forward(e, Output);
}

void TRizududivMidiBase::SendPan() { SendLevel(kPanCC, EffectivePan, 0); }
void TRizududivMidiBase::SendVolume() { SendLevel(kVolumeCC, EffectiveVolume, 0); }

void TRizududivMidiBase::SetSendVolume(bool On)
{
    const bool was = SendVolumeFlag;
    SendVolumeFlag = On;
    // The value goes out on the change from off to on; setting the switch on again sends nothing.
    if (On && !was) SendVolume();
}

void TRizududivMidiBase::SetSendPan(bool On)
{
    const bool was = SendPanFlag;
    SendPanFlag = On;
    if (On && !was) SendPan();
}

void TRizududivMidiBase::Forward(const TCardMidiEvent& Event, int32_t Output)
{
    if (Output >= 0 && size_t(Output) < MidiOutputs.size()) SendMidiToOutput(Event, Output);
}

void TRizududivMidiBase::UpgradeStepTable(int32_t Program, int32_t Version, int32_t CountParameter, int32_t TargetFirst,
                                          int32_t SourceLast, int32_t SourceFirst)
{
    if (Version >= kStepTableVersion || !ValidProgram(Program)) return;
    const auto valid = [this](int32_t i) { return i >= 0 && i < ParameterCount; };
    if (!valid(CountParameter) || SourceLast < SourceFirst || !valid(SourceFirst) || !valid(SourceLast)) return;
    const auto set = [&](int32_t i, float v) {
        if (valid(i)) SetProgramParameter(Program, i, v);
    };
    // The source values are kept aside because the cycles below look for marks while they set
    // marked sources to 0.
    std::vector<int32_t> old(size_t(SourceLast - SourceFirst + 1));
    for (size_t k = 0; k < old.size(); ++k) {
        const int32_t s = SourceFirst + int32_t(k), t = TargetFirst + int32_t(k);
        old[k] = GetProgramParameter(Program, s);
        if (!valid(t)) continue;
        // Maps -100..100 onto -99..98: 50 becomes 49.5 and rounds to 50, 100 becomes 99 and is cut
        // to 98. Converted values thus stay clear of the 100 and -100 that the cycles write as
        // ties.
        const float v = float(GetProgramParameter(Program, t));
        set(t, std::round(std::clamp((v / 100.0f + 1.0f) / 2.0f * 198.0f - 99.0f, -99.0f, 98.0f)));
    }
    // A marked step ties into its neighbour: 64 into the one before it, -64 into its own. The steps
    // past the count form a cycle of their own and write only their own targets.
    const auto cycle = [&](int32_t first, int32_t length) {
        for (int32_t j = 0; j < length; ++j) {
            const size_t k = size_t(first + j);
            if (k >= old.size()) return;
            // The first step's neighbour is the last of its cycle: with 8 steps, a 64 at step 0
            // writes 100 to the target of step 7.
            const int32_t s = SourceFirst + first + j, d = j == 0 ? length - 1 : j - 1;
            if (old[k] == 64) {
                set(TargetFirst + first + d, 100);
                set(s, 0);
            } else if (old[k] == -64) {
                set(TargetFirst + first + j, -100);
                set(s, 0);
            }
        }
    };
    // A stored count of 0 or 500 is brought into 1..32. With 8 steps the first cycle covers 0..7
    // and the second the 24 steps 8..31; with 32 there is no second cycle.
    const int32_t n = std::clamp(GetProgramParameter(Program, CountParameter), 1, kMaxSteps);
    cycle(0, n);
    if (n < kMaxSteps) cycle(n, kMaxSteps - n);
}
