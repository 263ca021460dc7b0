/*
 * Turns decoded card MIDI events into note calls and controller actions for the design.
 * ReceiveEvent hands notes straight to the note handlers and gives other kinds to the controller
 * map if it has an entry for them. ApplyControllerTarget carries out one mapping, either by
 * sending on a rescaled copy of the event or by changing the stored controller, pressure or bend
 * state. ControllerMapChanged works the other way round and notes at each parameter which
 * controller number drives it, so it has to run again after the map changes.
 */
#include "vstcore/dsp_vst_plugin.h"

#include <algorithm>
#include <cmath>

#include "foundation/event_record.h"
#include "foundation/midi_utils.h"
#include "spmodules/channel_modules.h"

namespace {
constexpr int32_t kAllSoundOff = 120, kResetControllers = 121, kAllNotesOff = 123;
constexpr int32_t kFourteenBitRange = 16383;
constexpr int32_t kBendCentre = 8192;
} // namespace

TDSPVSTPlugin::TDSPVSTPlugin()
{
    EffectName = "Tolvane PFX";
    ProductString = EffectName;
    VendorString = "Brenmoor";
    ProgramCount = 0;
    Programs.clear();
}

TDSPVSTPlugin::~TDSPVSTPlugin()
{
    // These lists hold plain pointers, so clearing them destroys no module.
    OutputModules.clear();
    InputModules.clear();
}

void TDSPVSTPlugin::ReceiveEvent(const TCardMidiEvent& Event)
{
    switch (Event.Kind) {
    case fnd::kKindNoteOn:
        if (Event.Value > 0) {
            NoteOnEvent(Event);
            return;
        }
        [[fallthrough]];
    case fnd::kKindNoteOff: {
        // A note-on with value 0 falls through to here; the copy gives NoteOffEvent the note-off
        // kind in both cases.
        TCardMidiEvent off = Event;
        off.Kind = fnd::kKindNoteOff;
        NoteOffEvent(off);
        return;
    }
    case cards::kKindRPN:
    case cards::kKindNRPN:
    case cards::kKindKeyPressure:
    case cards::kKindCC:
    case cards::kKindChannelPressure:
    case cards::kKindPitchBend: {
        // Pressure and bend kinds are looked up under number 0, so one entry serves all keys; the
        // event passed on keeps its own number.
        const bool numbered =
            Event.Kind == cards::kKindRPN || Event.Kind == cards::kKindNRPN || Event.Kind == cards::kKindCC;
        // Only mapped controllers reach the design.
        if (CtrlMap && CtrlMap->GetController(Event.Kind, numbered ? Event.Number : 0)) CtrlMap->ApplyEvent(Event);
        return;
    }
    default:
        return;
    }
}

void TDSPVSTPlugin::ApplyControllerTarget(const TParamCtrl& Mapping, float y, const TCardMidiEvent& Event)
{
    // An alias scales y back to the event's own range: 0.5 gives 8192 for an RPN, 0 for pitch bend
    // and 64 for a 7-bit kind.
    if (Mapping.TargetKind == cards::kTargetAlias) {
        TCardMidiEvent e = Event;
        if (Event.Kind == cards::kKindRPN || Event.Kind == cards::kKindNRPN)
            e.Value = int16_t(std::lround(y * kFourteenBitRange));
        else if (Event.Kind == cards::kKindPitchBend)
            e.Value = int16_t(std::min<long>(std::lround(y * kFourteenBitRange) - kBendCentre, kBendCentre - 1));
        else
            e.Value = int16_t(std::min<long>(std::lround(y * 127), 127));
        HandleProgramController(e);
        return;
    }
    if (Mapping.TargetKind != cards::kTargetController) return;
    const int32_t n = Mapping.Target;
    switch (n) {
    case kAllSoundOff:
        AllSoundOff(Event.Channel);
        break;
    case kResetControllers:
        ResetAllControllers();
        break;
    case kAllNotesOff:
        AllNotesOff(Event.Channel);
        break;
    case 122:
    case 124:
    case 125:
    case 126:
    case 127:
        break;
    case vst::kTargetKeyPressure: {
        // The clamp keeps the index inside the 128 entries of KeyPressure.
        const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
        KeyPressure[key] = int32_t(std::lround(y * 127));
        KeyPressureChanged(Event.Channel, key);
        break;
    }
    case vst::kTargetPitchBend:
        RawPitchBend = int32_t(std::lround(y * kFourteenBitRange)) - kBendCentre;
        // With a range of 2, y = 0 gives -2 and y = 1 gives 8191 / 8192 * 2, just under 2.
        PitchBendOffset = float(RawPitchBend) / float(kBendCentre) * PitchBendRange;
        break;
    case vst::kTargetFourteenBit: {
        const int32_t v = int32_t(std::lround(y * kFourteenBitRange));
        // Splits 14 bits into two 7-bit halves: 16383 becomes 127 and 127, 8192 becomes 64 and 0.
        FourteenBitCoarse = v / 128;
        FourteenBitFine = v % 128;
        break;
    }
    default:
        if (n >= 0 && n < kControllerNameCount) {
            ControllerState.Raw[n] = y;
            ControllerChanged(Event.Channel, n);
        }
        break;
    }
}

void TDSPVSTPlugin::ControllerMapChanged()
{
    // Cleared first, so a parameter that lost its mapping, or has no map at all, ends at -1.
    for (TParamState& s : ParamStates)
        s.CCNumber = s.RPNNumber = s.NRPNNumber = -1;
    if (!CtrlMap) return;
    struct Kind {
        const TCCMappings& Entries;
        int16_t TParamState::*Field;
    };
    // Numbers run upwards and later ones overwrite: if CC 7 and CC 20 both drive a parameter, it
    // keeps 20.
    for (const Kind k : {Kind{CtrlMap->CCs, &TParamState::CCNumber}, Kind{CtrlMap->RPNs, &TParamState::RPNNumber},
                         Kind{CtrlMap->NRPNs, &TParamState::NRPNNumber}})
        for (size_t number = 0; number < k.Entries.size(); ++number)
            if (k.Entries[number])
                for (const TParamCtrl& c : k.Entries[number]->Targets)
                    if (c.TargetKind == cards::kTargetParameter && c.Active() && c.Target < int32_t(ParamStates.size()))
                        ParamStates[size_t(c.Target)].*k.Field = int16_t(number);
}
