/*
 * Splits a packed MIDI message into an event, then runs it through per-channel state that
 * remembers the bank and the selected parameter. Controllers that only select a parameter are
 * swallowed; data entry and increment or decrement after them leave as one parameter event with
 * the full value. Everything else reaches OnEvent through Pass, with the bank filled in for
 * program changes. The order of messages on a channel therefore matters, and a reset forgets it.
 */
#include "foundation/midi_message_handler.h"

#include <algorithm>

#include "foundation/event_record.h"

namespace {

// Negative because 0 is a valid bank number.
constexpr int16_t kUnknownBank = -1;
constexpr int32_t kNoteDuration = 29;
constexpr int32_t kMax14 = 16383;
constexpr int32_t kBendCentre = 8192;
constexpr int16_t kTuningCentre = 64;

bool ValidChannel(int channel) { return channel >= 0 && channel < TMidiMessageHandler::kChannels; }

} // namespace

TMidiMessageHandler::TMidiMessageHandler() { ResetAllChannels(); }

void TMidiMessageHandler::ResetChannel(int channel)
{
    if (!ValidChannel(channel)) return;
    const auto ch = std::size_t(channel);
    FBankMSB[ch] = FBankLSB[ch] = kUnknownBank;
    FParameterKind[ch] = 0;
    FRPN[ch] = Parameter{};
    FRPN[ch].NumberChanged = true;
    FNRPN[ch] = Parameter{};
}

void TMidiMessageHandler::ResetAllChannels()
{
    for (int ch = 0; ch < kChannels; ++ch)
        ResetChannel(ch);
}

void TMidiMessageHandler::DecodeShortMessage(uint32_t message, TMidiDecodedEvent& e)
{
    const uint8_t status = uint8_t(message);
    const int32_t b1 = int32_t(message >> 8 & 0xff);
    const int32_t b2 = int32_t(message >> 16 & 0xff);
    e = TMidiDecodedEvent{};
    // Song position uses the whole status byte and has no channel; its two 7-bit halves are
    // joined, low half first.
    if (status == 242) {
        e.Kind = status;
        e.Data2 = b2 * 128 + b1;
        return;
    }
    if (status >= 248 && status <= 252) {
        e.Kind = status;
        return;
    }
    e.Kind = uint8_t(status & 240);
    // The low four bits are the channel: status 147 gives kind 144 on channel 3.
    e.Channel = int16_t(status - e.Kind);
    switch (e.Kind) {
    case fnd::kKindNoteOff:
    case fnd::kKindNoteOn:
        e.Data1 = b1, e.Data2 = b2, e.Duration = kNoteDuration;
        // By MIDI convention a note-on with velocity 0 ends the note.
        if (e.Kind == fnd::kKindNoteOn && b2 == 0) e.Kind = fnd::kKindNoteOff;
        break;
    case fnd::kKindKeyPressure:
    case fnd::kKindControl:
    case fnd::kKindChannelPressure:
        e.Data1 = b1, e.Data2 = b2;
        break;
    case fnd::kKindProgram:
        // The program number goes to Data2, because HandleEvent puts the bank in Data1 when one is
        // known.
        e.Data1 = b2, e.Data2 = b1;
        break;
    case fnd::kKindPitchBend:
        // Bytes 0 and 64 are the rest position and give 0; the range is -8192 to 8191.
        e.Data2 = ((b2 & 127) * 128 + (b1 & 127)) - kBendCentre;
        break;
    default:
        break;
    }
}

void TMidiMessageHandler::HandleMessage(uint32_t message)
{
    TMidiDecodedEvent e;
    DecodeShortMessage(message, e);
    HandleEvent(e);
}

void TMidiMessageHandler::Pass(const TMidiDecodedEvent& event)
{
    // Without a receiver the event is dropped, but the channel state has still been updated.
    if (OnEvent) OnEvent(event, 0);
}

TMidiMessageHandler::Parameter& TMidiMessageHandler::Selected(int ch)
{
    // Kind 0 would also yield the NRPN set, so HandleEvent checks for a selection first.
    return FParameterKind[std::size_t(ch)] == fnd::kKindRPN ? FRPN[std::size_t(ch)] : FNRPN[std::size_t(ch)];
}

void TMidiMessageHandler::MakeParameterEvent(int ch, TMidiDecodedEvent& e)
{
    const bool rpn = FParameterKind[std::size_t(ch)] == fnd::kKindRPN;
    Parameter& p = Selected(ch);
    e.Kind = rpn ? fnd::kKindRPN : fnd::kKindNRPN;
    e.Data1 = p.NumberMSB * 128 + p.NumberLSB;
    // A newly selected number must not inherit the data bytes of the previous one, so they are set
    // to defaults once, before the first data byte is stored.
    if (p.NumberChanged) {
        // Fine and coarse tuning (RPN 1 and 2) are centred on 64.
        p.DataMSB = int16_t(rpn && (e.Data1 == 1 || e.Data1 == 2) ? kTuningCentre : 0);
        p.DataLSB = 0;
        p.NumberChanged = false;
    }
}

void TMidiMessageHandler::HandleEvent(TMidiDecodedEvent e)
{
    const int ch = e.Channel;
    // This test also guards the per-channel arrays below against a bad index.
    if (!ValidChannel(ch) || (e.Kind != fnd::kKindControl && e.Kind != fnd::kKindProgram)) {
        Pass(e);
        return;
    }
    const auto c = std::size_t(ch);
    if (e.Kind == fnd::kKindProgram) {
        // The bank stays stored for later program changes. MSB 1 and LSB 3 give 131; a half that
        // arrived alone is used as it is.
        const int16_t msb = FBankMSB[c], lsb = FBankLSB[c];
        if (msb >= 0 && lsb >= 0)
            e.Data1 = msb * 128 + lsb;
        else if (msb >= 0)
            e.Data1 = msb;
        else if (lsb >= 0)
            e.Data1 = lsb;
        Pass(e);
        return;
    }
    const Controllers& n = FControllers;
    const int32_t number = e.Data1;
    const auto value = int16_t(e.Data2);
    if (number == n.BankMSB || number == n.BankLSB) {
        (number == n.BankMSB ? FBankMSB : FBankLSB)[c] = value;
        Pass(e);
        return;
    }
    if (!FTracking) {
        Pass(e);
        return;
    }
    const auto select = [&](Parameter& p, uint8_t kind, bool msb) {
        FParameterKind[c] = kind;
        int16_t& reg = msb ? p.NumberMSB : p.NumberLSB;
        // Selecting the same number again keeps its data bytes.
        if (reg != value) {
            reg = value;
            p.NumberChanged = true;
        }
    };
    if (number == n.RPNMSB || number == n.RPNLSB) {
        select(FRPN[c], fnd::kKindRPN, number == n.RPNMSB);
        return;
    }
    if (number == n.NRPNMSB || number == n.NRPNLSB) {
        select(FNRPN[c], fnd::kKindNRPN, number == n.NRPNMSB);
        return;
    }
    const bool entry = number == n.DataMSB || number == n.DataLSB;
    const bool step = number == n.Increment || number == n.Decrement;
    // With no parameter selected, these controllers pass on as ordinary ones.
    if ((entry || step) && FParameterKind[c] != 0) {
        MakeParameterEvent(ch, e);
        Parameter& p = Selected(ch);
        if (entry) {
            (number == n.DataMSB ? p.DataMSB : p.DataLSB) = value;
            // Each half sends its own event: for RPN 0, data MSB 2 gives 256, and LSB 5 after it
            // gives 261.
            p.Value = int16_t(p.DataMSB * 128 + p.DataLSB);
        } else {
            p.Value = int16_t(std::clamp(p.Value + (number == n.Increment ? 1 : -1), 0, kMax14));
            // The bytes follow the stepped value, so that a later single data byte combines with
            // it.
            p.DataMSB = int16_t(p.Value / 128);
            p.DataLSB = int16_t(p.Value % 128);
        }
        e.Data2 = p.Value;
    }
    Pass(e);
}
