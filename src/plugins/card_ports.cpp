// Ports, connection records on both sides, their saved form, process order and the card's
// block processing.
#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dsp/float4.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "plugins/dsp_plugin_x.h"

namespace {
// A handle points to a slot that holds the card's pointer. A null handle and a slot holding null
// both come out as nullptr here, so callers have one result to test.
TDSPPLuginX* CardOf(TDSPPLuginX** Handle) { return Handle ? *Handle : nullptr; }

bool NonZero(float v) { return v != 0.0f; } // -0.0 compares equal to 0.0
} // namespace

// Two flags select one of four arrays by reference, which lets the connection code below be
// written once for audio and MIDI and for both directions.
TInputOutPutArray& TDSPPLuginX::Ports(bool Input, bool Midi)
{
    return Input ? (Midi ? MidiInputs : AudioInputs) : (Midi ? MidiOutputs : AudioOutputs);
}

const TInputOutPutArray& TDSPPLuginX::Ports(bool Input, bool Midi) const
{
    // The overload it calls picks an array and writes nothing, so casting const away changes no
    // state; the result is const again for the caller.
    return const_cast<TDSPPLuginX*>(this)->Ports(Input, Midi);
}

void TDSPPLuginX::AllocatePorts(TInputOutPutArray& Inputs, int32_t InputCount, TInputOutPutArray& Outputs,
                                int32_t OutputCount, bool Midi)
{
    // Clearing comes before resize because resize alone would keep the existing elements with
    // their channels and records. A negative count gives an empty array through std::max.
    Inputs.clear();
    Outputs.clear();
    Inputs.resize(size_t(std::max(InputCount, 0)));
    Outputs.resize(size_t(std::max(OutputCount, 0)));
    for (auto& p : Inputs) {
        p.InputChannel = std::make_unique<TInputChannelSum>();
        p.InputChannel->SetInfo(*Info);
        if (Midi) p.InputChannel->Caption = "MIDI";
    }
    for (size_t k = 0; k < Outputs.size(); ++k) {
        auto& p = Outputs[k];
        p.OutputChannel = std::make_unique<TOutPutChannelSum>();
        p.OutputChannel->SetInfo(*Info);
        if (Midi) {
            p.OutputChannel->Caption = "MIDI";
            // While PortEnabled is false, HasConnection answers false for the port and
            // ValidateSide drops its records, so a MIDI output has to be enabled before its wires
            // survive a validation.
            p.PortEnabled = false;
        } else if (Outputs.size() > 1) {
            // Channels are counted from 1 in pairs: k = 0 gives "1+2" and k = 1 gives "3+4". A
            // single output is not given a pair caption.
            p.OutputChannel->Caption = std::to_string(2 * k + 1) + "+" + std::to_string(2 * k + 2);
        }
    }
}

// Wired inputs elsewhere hold addresses inside these arrays, so their wires go first.
void TDSPPLuginX::AllocateAudioPorts()
{
    DisconnectAudio();
    AllocatePorts(AudioInputs, AudioInputCount, AudioOutputs, AudioOutputCount, false);
}

void TDSPPLuginX::AllocateMidiPorts()
{
    DisconnectMidiOutputs();
    DisconnectMidiInputs();
    AllocatePorts(MidiInputs, MidiInputCount, MidiOutputs, MidiOutputCount, true);
}

void TDSPPLuginX::FreeAudioPorts()
{
    DisconnectAudio();
    AudioInputs.clear();
    AudioOutputs.clear();
    // With the counts at zero, a later AllocateAudioPorts makes no ports until new counts are set.
    AudioInputCount = AudioOutputCount = 0;
}

void TDSPPLuginX::FreeMidiPorts()
{
    DisconnectMidiOutputs();
    DisconnectMidiInputs();
    MidiInputs.clear();
    MidiOutputs.clear();
    MidiInputCount = MidiOutputCount = 0;
}

// ---- connections ----

int32_t TDSPPLuginX::AddOutputConnection(int16_t Port, int16_t OtherPort, TDSPPLuginX** OtherCard, float Gain,
                                         bool Midi)
{
    {
        // The lock covers the list change and is released at the end of this inner block, before
        // ConnectionsChanged calls out to the host. A bad port, a null handle or a duplicate
        // returns early with the same 1, so the result does not tell whether a record was added;
        // the notification is skipped in those cases.
        cards::PluginLock lock(*this);
        auto& ports = Ports(false, Midi);
        if (Port < 0 || size_t(Port) >= ports.size() || !OtherCard) return 1;
        auto& list = ports[size_t(Port)].Connections;
        for (const auto& r : list)
            if (r->Card == OtherCard && r->Port == OtherPort) return 1;
        list.push_back(std::make_unique<TConnectionRecord>(TConnectionRecord{OtherCard, 1, Gain, OtherPort}));
    }
    ConnectionsChanged();
    return 1;
}

// Makes the input's half of a wire: a record in the port's list and a matching source in its
// channel. The output's half is a separate AddOutputConnection call on the source card, as
// SetConnections shows.
int32_t TDSPPLuginX::AddInputConnection(int16_t Port, int16_t OtherPort, TDSPPLuginX** OtherCard, float Gain, bool Midi)
{
    {
        cards::PluginLock lock(*this);
        auto& ports = Ports(true, Midi);
        TDSPPLuginX* source = CardOf(OtherCard);
        if (Port < 0 || size_t(Port) >= ports.size() || !source) return 1;
        const auto& sourcePorts = source->Ports(false, Midi);
        if (OtherPort < 0 || size_t(OtherPort) >= sourcePorts.size()) return 1;
        auto& port = ports[size_t(Port)];
        // Audio treats two handles that lead to the same card as one source, while MIDI compares
        // the handles themselves. The far port has to match in both cases.
        for (const auto& r : port.Connections)
            if (r->Port == OtherPort && (Midi ? r->Card == OtherCard : CardOf(r->Card) == source)) return 1;
        // Records live on the heap because the channel is given the address of Gain. When the
        // vector grows it moves the pointers and leaves the records where they are, so that
        // address holds until the record itself is erased.
        port.Connections.push_back(
            std::make_unique<TConnectionRecord>(TConnectionRecord{OtherCard, 1, Gain, OtherPort}));
        // The source is added in step with the record, at the end of both lists. PullInputs passes
        // a record's index to the channel as the source's index, so the two must keep the same
        // order.
        port.InputChannel->AddSource(&sourcePorts[size_t(OtherPort)].OutputChannel, &port.Connections.back()->Gain);
    }
    ConnectionsChanged();
    return 1;
}

TInputOutputs* TDSPPLuginX::PortAt(bool Input, bool Midi, int16_t Port)
{
    auto& ports = Ports(Input, Midi);
    return Port >= 0 && size_t(Port) < ports.size() ? &ports[size_t(Port)] : nullptr;
}

// Finds a wire by the far port and the far card's PortNumber, not by the handle. A record whose
// handle leads to no card matches nothing, and -1 means no match.
ptrdiff_t TDSPPLuginX::RecordIndex(const TInputOutputs& Port, int16_t OtherPort, int16_t OtherPortNumber)
{
    for (size_t j = 0; j < Port.Connections.size(); ++j) {
        const TConnectionRecord& r = *Port.Connections[j];
        const TDSPPLuginX* other = CardOf(r.Card);
        if (r.Port == OtherPort && other && other->PortNumber == OtherPortNumber) return ptrdiff_t(j);
    }
    return -1;
}

bool TDSPPLuginX::RemoveConnection(bool Input, int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber)
{
    bool found = false;
    {
        cards::PluginLock lock(*this);
        TInputOutputs* port = PortAt(Input, Midi, Port);
        // An input tells its host only about ports it has.
        if (!port && Input) return false;
        const ptrdiff_t j = port ? RecordIndex(*port, OtherPort, OtherPortNumber) : -1;
        if (j >= 0) {
            auto it = port->Connections.begin() + j;
            // The channel lets go of the source (and of the gain's address) before the record dies.
            if (Input) ForgetSource(*port, **it, Midi);
            port->Connections.erase(it);
            found = true;
        }
    }
    // This is reached even when no record matched, and also for an output port that does not
    // exist, so the host is notified in those cases too while the result stays false.
    ConnectionsChanged();
    return found;
}

bool TDSPPLuginX::RemoveOutputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber)
{
    return RemoveConnection(false, Port, OtherPort, Midi, OtherPortNumber);
}

bool TDSPPLuginX::RemoveInputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber)
{
    return RemoveConnection(true, Port, OtherPort, Midi, OtherPortNumber);
}

// Returns a pointer into the port's own record, which stays valid until that record is removed. No
// lock is taken here, unlike in RemoveConnection.
TConnectionRecord* TDSPPLuginX::FindConnection(bool Input, int16_t Port, int16_t OtherPort, bool Midi,
                                               int16_t OtherPortNumber)
{
    TInputOutputs* port = PortAt(Input, Midi, Port);
    const ptrdiff_t j = port ? RecordIndex(*port, OtherPort, OtherPortNumber) : -1;
    return j >= 0 ? port->Connections[size_t(j)].get() : nullptr;
}

TConnectionRecord* TDSPPLuginX::FindInputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber)
{
    return FindConnection(true, Port, OtherPort, Midi, OtherPortNumber);
}

TConnectionRecord* TDSPPLuginX::FindOutputConnection(int16_t Port, int16_t OtherPort, bool Midi,
                                                     int16_t OtherPortNumber)
{
    return FindConnection(false, Port, OtherPort, Midi, OtherPortNumber);
}

// The channel knows a source by the address of the OutputChannel slot in the source card's port
// array, the same address AddInputConnection registered. It is worked out from the record, so the
// source's ports must still be in place when this runs.
void TDSPPLuginX::ForgetSource(TInputOutputs& Port, const TConnectionRecord& Record, bool Midi)
{
    const TDSPPLuginX* source = CardOf(Record.Card);
    if (!source) return;
    const auto& sourcePorts = source->Ports(false, Midi);
    if (Record.Port >= 0 && size_t(Record.Port) < sourcePorts.size())
        Port.InputChannel->RemoveSource(&sourcePorts[size_t(Record.Port)].OutputChannel);
}

// Takes down every wire on one side and has the far card drop its mirrored record. For input 2 of
// card 5 fed by output 0 of card 3, card 3 gets RemoveOutputConnection(0, 2, Midi, 5): its own
// port first, then this card's port and number. ConnectionsChanged runs for the far card through
// that call; this function does not call it for its own card.
void TDSPPLuginX::DisconnectSide(bool Input, bool Midi)
{
    auto& ports = Ports(Input, Midi);
    for (size_t p = 0; p < ports.size(); ++p) {
        auto& port = ports[p];
        while (!port.Connections.empty()) {
            // The record is moved out before the erase because its card, port and gain address are
            // still needed below. It dies at the end of the turn, after the channel has let go of
            // the gain. Each turn shortens the list by one, so the loop ends even if the far card
            // finds nothing to remove.
            std::unique_ptr<TConnectionRecord> r = std::move(port.Connections.front());
            port.Connections.erase(port.Connections.begin());
            TDSPPLuginX* other = CardOf(r->Card);
            if (Input) {
                ForgetSource(port, *r, Midi);
                if (other) other->RemoveOutputConnection(r->Port, int16_t(p), Midi, int16_t(PortNumber));
            } else if (other) {
                other->RemoveInputConnection(r->Port, int16_t(p), Midi, int16_t(PortNumber));
            }
        }
    }
}

void TDSPPLuginX::DisconnectAudioOutputs() { DisconnectSide(false, false); }
void TDSPPLuginX::DisconnectAudioInputs() { DisconnectSide(true, false); }
void TDSPPLuginX::DisconnectMidiOutputs() { DisconnectSide(false, true); }
void TDSPPLuginX::DisconnectMidiInputs() { DisconnectSide(true, true); }

void TDSPPLuginX::DisconnectAudio()
{
    DisconnectAudioOutputs();
    DisconnectAudioInputs();
}

bool TDSPPLuginX::DisconnectAll()
{
    DisconnectAudioOutputs();
    DisconnectAudioInputs();
    DisconnectMidiOutputs();
    DisconnectMidiInputs();
    return true;
}

// The PortNumber parameter hides the member of that name: it is the number expected of Card, not
// this card's own. The test asks for an enabled port with some record leading to Card; the far
// port stored in the record is not compared.
bool TDSPPLuginX::HasConnection(bool Input, TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi)
{
    cards::PluginLock lock(*this);
    const TInputOutputs* port = PortAt(Input, Midi, Port);
    return port && port->PortEnabled && Card && Card->PortNumber == PortNumber &&
           std::any_of(port->Connections.begin(), port->Connections.end(),
                       [&](const auto& r) { return CardOf(r->Card) == Card; });
}

bool TDSPPLuginX::HasOutputConnectionTo(TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi)
{
    return HasConnection(false, Card, Port, PortNumber, Midi);
}

bool TDSPPLuginX::HasInputConnectionFrom(TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi)
{
    return HasConnection(true, Card, Port, PortNumber, Midi);
}

void TDSPPLuginX::ValidateSide(bool Input, bool Midi)
{
    auto& ports = Ports(Input, Midi);
    for (size_t p = 0; p < ports.size(); ++p) {
        auto& port = ports[p];
        for (size_t j = 0; j < port.Connections.size();) {
            TConnectionRecord& r = *port.Connections[j];
            TDSPPLuginX* other = CardOf(r.Card);
            // A record stays if its port is enabled, its card still exists and that card's
            // matching side has a wire back to this one. HasConnection takes the far card's lock
            // while ValidateConnections holds this card's.
            const bool ok = port.PortEnabled && other &&
                            (Input ? other->HasOutputConnectionTo(this, r.Port, int16_t(PortNumber), Midi)
                                   : other->HasInputConnectionFrom(this, r.Port, int16_t(PortNumber), Midi));
            if (ok) {
                // The index moves on for kept records alone, since an erase shifts the next record
                // into place j.
                ++j;
                continue;
            }
            if (Input) ForgetSource(port, r, Midi);
            port.Connections.erase(port.Connections.begin() + std::ptrdiff_t(j));
        }
    }
}

void TDSPPLuginX::ValidateConnections()
{
    cards::PluginLock lock(*this);
    ValidateSide(false, false);
    ValidateSide(false, true);
    ValidateSide(true, false);
    ValidateSide(true, true);
}

// Appends to List without clearing it, one entry per record. Direction -2 marks a wire into this
// card and -1 a wire out of it; SetConnections tells the two apart by these values.
bool TDSPPLuginX::GetConnections(TRizudUdivConnections& List)
{
    for (const auto& [input, midi] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
        const auto& ports = Ports(input, midi);
        for (size_t p = 0; p < ports.size(); ++p)
            for (const auto& r : ports[p].Connections) {
                const TDSPPLuginX* other = CardOf(r->Card);
                // The gain is stored as a 16-bit integer scaled by 8191: 1.0 becomes 8191 and 4.0
                // becomes 32764, just under the int16_t limit of 32767. A card that no longer
                // exists is written with number -1.
                List.push_back({int16_t(p), int16_t(input ? -2 : -1), r->Port, int16_t(other ? other->PortNumber : -1),
                                int16_t(RoundF(r->Gain * 8191.0f)), r->Card, uint8_t(midi ? 1 : 0)});
            }
    }
    return true;
}

// Turns each entry into a source and a destination, then makes both halves of the wire. An entry
// with Direction -2, OwnPort 0 and OtherPort 1 wires output 1 of the other card to input 0 of this
// one. If the other card's list describes the same wire, the duplicate tests in the Add methods
// keep it single.
bool TDSPPLuginX::SetConnections(const TRizudUdivConnections& List)
{
    bool any = false;
    for (const auto& c : List) {
        TDSPPLuginX** sourceHandle;
        TDSPPLuginX** destHandle;
        int16_t sourcePort, destPort;
        if (c.Direction == -2) {
            sourceHandle = c.OtherCard;
            sourcePort = c.OtherPort;
            destHandle = GetHandle();
            destPort = c.OwnPort;
        } else if (c.Direction == -1) {
            sourceHandle = GetHandle();
            sourcePort = c.OwnPort;
            destHandle = c.OtherCard;
            destPort = c.OtherPort;
        } else {
            continue;
        }
        TDSPPLuginX* source = CardOf(sourceHandle);
        TDSPPLuginX* dest = CardOf(destHandle);
        const bool midi = c.Midi != 0;
        // Both ends are checked before either is touched. The Add methods return 1 even when they
        // refuse, so without this test a bad port on one card could leave a record on the other
        // with no partner.
        if (!source || !dest || sourcePort < 0 || destPort < 0 || size_t(destPort) >= dest->Ports(true, midi).size() ||
            size_t(sourcePort) >= source->Ports(false, midi).size())
            continue;
        source->AddOutputConnection(sourcePort, destPort, destHandle, 1.0f, midi);
        dest->AddInputConnection(destPort, sourcePort, sourceHandle, 1.0f, midi);
        // This records that a valid entry was found, which includes a wire that already existed.
        any = true;
    }
    return any;
}

void TDSPPLuginX::ConnectionsChanged()
{
    // While the card is being destroyed, neither the AfterConnectionsChanged hook nor the host is
    // called. Otherwise the hook runs first, so the host sees the card after it has adapted to the
    // new wiring.
    if (Destroying) return;
    AfterConnectionsChanged();
    CallHost(cards::kHostConnections);
    NotifyHostChanged();
}

std::string TDSPPLuginX::GetInputName(int32_t Port, int32_t Connection) const
{
    std::string text = TDSPBasePlugin::GetInputName(Port, Connection);
    // The name is extended when both indices lead to a record whose card exists; a base text of
    // "In" and a source called "Echo" give "In..Echo". In other cases the base text is returned as
    // it is.
    if (Port >= 0 && size_t(Port) < AudioInputs.size() && Connection >= 0 &&
        size_t(Connection) < AudioInputs[size_t(Port)].Connections.size())
        if (const TDSPPLuginX* other = CardOf(AudioInputs[size_t(Port)].Connections[size_t(Connection)]->Card))
            text += ".." + other->EffectName;
    return text;
}

// Adds one entry per wire, not per port: an input with two sources gives {0, 0} and {0, 1}, and an
// input with none gives nothing.
void TDSPPLuginX::GetInputMap(TXInputMap& Map) const
{
    for (size_t p = 0; p < AudioInputs.size(); ++p)
        for (size_t j = 0; j < AudioInputs[p].Connections.size(); ++j)
            Map.push_back({int32_t(p), int32_t(j)});
}

// Parameter values travel along the MIDI output's wires. Each connected card gets the same index
// and value by a direct call, within the caller's own call.
void TDSPPLuginX::SendParameterToOutput(int32_t ParamIndex, int32_t OutputPort, float Value)
{
    if (OutputPort < 0 || size_t(OutputPort) >= MidiOutputs.size()) return;
    for (const auto& r : MidiOutputs[size_t(OutputPort)].Connections)
        if (TDSPPLuginX* other = CardOf(r->Card)) other->SetParameterNormalized(ParamIndex, Value);
}

void TDSPPLuginX::SendMidiToOutput(const TCardMidiEvent& Event, int32_t OutputPort)
{
    if (OutputPort < 0 || size_t(OutputPort) >= MidiOutputs.size()) return;
    for (const auto& r : MidiOutputs[size_t(OutputPort)].Connections)
        if (TDSPPLuginX* other = CardOf(r->Card)) other->ReceiveConnectedMidi(Event);
}

// ---- process order ----

void TDSPPLuginX::CollectProcessOrder(TDSPProcessList& List)
{
    // The card enters the list before its sources are visited. With this test, that ends the
    // recursion when cards feed each other in a loop, and keeps a source shared by two cards from
    // being listed twice. For a chain A to B to C, a call on C yields C, B, A, so the sources
    // stand behind the card they feed.
    if (std::find(List.begin(), List.end(), this) != List.end()) return;
    List.push_back(this);
    CollectSources(List);
}

void TDSPPLuginX::CollectSources(TDSPProcessList& List)
{
    // MIDI wires count as well as audio ones, so a card that sends nothing but MIDI is still
    // collected.
    for (const auto* ports : {&AudioInputs, &MidiInputs})
        for (const auto& port : *ports)
            for (const auto& r : port.Connections)
                if (TDSPPLuginX* other = CardOf(r->Card)) other->CollectProcessOrder(List);
}

// ---- block processing ----

TLV_HOT bool TDSPPLuginX::PullInputs()
{
    // Until the block methods overwrite it, ProducedSignal means that some input is sounding, not
    // that this card has output. Both flags are cleared first so that nothing from the last block
    // carries over.
    ProducedSignal = false;
    OutputSounding = false;
    for (auto& port : AudioInputs) {
        // The first sounding source takes the block in place of a clear and a mix.
        bool taken = false;
        for (size_t j = 0; j < port.Connections.size(); ++j) {
            const TDSPPLuginX* source = CardOf(port.Connections[j]->Card);
            // The source's flag is the one left by its latest block, so a source has to run before
            // this card for its current block to be heard here.
            if (source && source->ProducedSignal) {
                IdleBlocks = 0;
                ProducedSignal = true;
                if (taken)
                    port.InputChannel->MixSource(int32_t(j));
                else
                    port.InputChannel->TakeSource(int32_t(j));
                taken = true;
            }
        }
        if (!taken) port.InputChannel->ClearBlock();
    }
    // IdleBlocks counts blocks in a row without a sounding input, and one sounding source sets it
    // back to zero. ProcessBlockUntilIdle compares it with Timeout.
    if (!ProducedSignal) ++IdleBlocks;
    return ProducedSignal;
}

TLV_HOT bool TDSPPLuginX::ProcessBlock()
{
    // Resume and Suspend bracket the work in each of the block methods, and the code between them
    // has no early return. A new exit path has to pass through Suspend too.
    Resume();
    bool r = false;
    if (Active) {
        r = PullInputs();
        // With no sounding input the output block is left as it was, old samples included. Cards
        // fed by this one go by ProducedSignal, which ends up false, and do not read the block.
        // Bypass copies the input through without the output gain.
        if (r) {
            if (Bypassed) {
                r = CopyInputToOutputs();
            } else {
                r = RenderOutput();
                if (r) ApplyOutputGain();
            }
        }
    }
    ProducedSignal = r;
    Suspend();
    return r;
}

TLV_HOT bool TDSPPLuginX::ProcessInstrumentBlock()
{
    // This has to be read before PullInputs, which reuses ProducedSignal for the state of the
    // inputs.
    const bool wasSounding = ProducedSignal;
    Resume();
    bool sounding = false;
    if (Active) {
        PullInputs();
        // The test reads the output block of the last run, so it has to come before Process writes
        // a new one. A negative noteOffset_ means no note is waiting.
        const bool quiet = noteOffset_ >= 0 && QuietBefore(wasSounding);
        // Cleared before Process and read after it: if it is set by then, the voices already start
        // at their own frames and the output must not be delayed a second time.
        VoicesAtTheirFrame = false;
        Process();
        sounding = OutputSounding;
        if (!VoicesAtTheirFrame) sounding = DelayToNoteFrame(sounding, quiet);
        if (sounding) ApplyOutputGain();
    }
    // Reset even when the card is inactive, so that a note's offset cannot carry over into a later
    // block.
    noteOffset_ = -1;
    ProducedSignal = sounding;
    Suspend();
    return sounding;
}

namespace {
// Below this the card counts as quiet: moving its output then cuts or stretches nothing heard.
constexpr float kQuietLevel = 1e-5f;
} // namespace

bool TDSPPLuginX::QuietBefore(bool WasSounding) const
{
    // Sound still held in the delay has yet to come out, so the card is not quiet even if its last
    // block was.
    if (cardDelay_.Peak() >= kQuietLevel) return false;
    // When the last run was silent the block may hold stale samples, so its contents are not
    // consulted.
    if (!WasSounding || AudioOutputs.empty()) return true;
    const float* out = AudioOutputs[0].OutputChannel->StereoBlock();
    return std::all_of(out, out + 2 * Frames(), [](float v) { return std::fabs(v) < kQuietLevel; });
}

// A note on a quiet card moves the card's whole output to the note's frame and keeps it there
// while the card sounds, since moving it under a sound would cut or stretch it; a note on a
// quiet card at a block's start takes the delay away.
bool TDSPPLuginX::DelayToNoteFrame(bool Sounding, bool Quiet)
{
    // The delay works on one stereo stream, so cards with no output or with several pass through
    // unchanged.
    if (AudioOutputs.size() != 1) return Sounding;
    if (Quiet) cardDelay_.Start(noteOffset_, Frames());
    if (cardDelay_.Frames() == 0) return Sounding;
    const int32_t n = Frames();
    float* out = AudioOutputs[0].OutputChannel->StereoBlock();
    // A silent render may leave old samples in the block. They are zeroed first, or the delay
    // would take them in and play them later.
    if (!Sounding) std::fill_n(out, 2 * n, 0.0f);
    cardDelay_.Apply(out, n);
    // A card that has gone silent can still sound through the delay. With 40 frames of delay on a
    // 128-frame block, the last 40 frames of one block come out in the next, so the block itself
    // is searched before the card is called silent.
    OutputSounding = Sounding || std::any_of(out, out + 2 * n, [](float v) { return v != 0.0f; });
    return OutputSounding;
}

bool TDSPPLuginX::ProcessBlockUntilIdle()
{
    Resume();
    bool r = false;
    if (!Active) {
        ProducedSignal = false;
    } else {
        PullInputs();
        // PullInputs has already counted this block. With Timeout at 3, the first and second
        // silent blocks are still processed, letting a tail ring out, and the third is zeroed.
        if (IdleBlocks < Timeout) {
            if (Bypassed)
                CopyInputToOutputs();
            else
                Process();
            // The block counts as sounding while the card is within its timeout, whatever the
            // samples are.
            ProducedSignal = r = true;
        } else {
            ZeroOutputs();
            ProducedSignal = false;
        }
        // The gain also runs over a zeroed block, so a gain ramp in progress keeps counting down
        // while the card is idle.
        if (!Bypassed) ApplyOutputGain();
    }
    Suspend();
    return r;
}

bool TDSPPLuginX::ProcessBlockWhileSounding()
{
    Resume();
    bool r = false;
    if (Active) {
        PullInputs();
        if (ProducedSignal) {
            if (Bypassed) {
                r = CopyInputToOutputs();
            } else {
                Process();
                // PullInputs cleared OutputSounding, so a true value here was set during this
                // block's Process. With no sounding input, Process is not run at all.
                r = OutputSounding;
                if (r) ApplyOutputGain();
            }
        }
    } else {
        ProducedSignal = false;
    }
    Suspend();
    return r;
}

// Runs the card on a caller's interleaved block of 2 * Frames() floats, which is read and then
// overwritten. Input 0 is filled from Buffer in place of the wired sources. If the card is
// inactive or lacks an input or output, Buffer is left untouched and the result is false.
bool TDSPPLuginX::ProcessBuffer(float* Buffer)
{
    Resume();
    bool r = false;
    if (Active && !AudioInputs.empty() && !AudioOutputs.empty()) {
        const int32_t n = 2 * Frames();
        std::copy_n(Buffer, n, InputBlock(0));
        IdleBlocks = 0;
        ProducedSignal = true;
        if (Bypassed) {
            CopyInputToOutputs();
        } else {
            Process();
            ApplyOutputGain();
        }
        std::copy_n(OutputBlock(0), n, Buffer);
        r = true;
    }
    ProducedSignal = r;
    Suspend();
    return r;
}

// The size test comes first, so a card without exactly one output reports silence and its channel
// is not pulled.
bool TDSPPLuginX::RenderOutput() { return AudioOutputs.size() == 1 && AudioOutputs[0].OutputChannel->PullBlock(); }

void TDSPPLuginX::ZeroOutputs()
{
    const int32_t n = 2 * Frames();
    for (auto& port : AudioOutputs)
        std::fill_n(port.OutputChannel->StereoBlock(), n, 0.0f);
}

// Copies input 0 to each output and returns whether it held a non-zero sample. The first output is
// copied sample by sample so the search shares the pass; once a sound is seen, later outputs take
// a plain copy. An input marked as sounding but full of zeros gives false.
bool TDSPPLuginX::CopyInputToOutputs()
{
    if (!ProducedSignal || AudioInputs.empty()) {
        ZeroOutputs();
        return false;
    }
    const int32_t n = 2 * Frames();
    const float* in = InputBlock(0);
    bool seen = false;
    for (auto& port : AudioOutputs) {
        float* out = port.OutputChannel->StereoBlock();
        if (seen) {
            std::copy_n(in, n, out);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            out[i] = in[i];
            seen = seen || NonZero(in[i]);
        }
    }
    if (seen) OutputSounding = true;
    return seen;
}

namespace {
// One pass of the output gain over a stereo block.
template <bool Ramp> void GainPass(float* Block, int32_t n, float& l, float& r, float stepL, float stepR)
{
    // The step is added before the multiply, so the last frame gets the full end value: from 0
    // with a step of 0.25, four frames use 0.25, 0.5, 0.75 and 1.0. The gains are references, so
    // the caller goes on from where the pass ended.
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (Ramp) {
            l += stepL;
            r += stepR;
        }
        Block[2 * i] *= l;
        Block[2 * i + 1] *= r;
    }
}

// The frames of a steady pass from I to N one by one, the sums going on from SL and SR.
template <bool Planar, bool Gain, bool Measure>
[[gnu::always_inline]] inline void RestOfPass(float* Block, const float* Left, const float* Right, int32_t I, int32_t N,
                                              float l, float r, float SL, float SR, float& SumL, float& SumR)
{
    // Finishes the frames the vector loops could not fill. With none left it still hands over the
    // sums, so the vector passes need no separate ending. Without Measure, SumL and SumR are not
    // written.
    for (; I < N; ++I) {
        float a = Planar ? Left[I] : Block[2 * I], b = Planar ? Right[I] : Block[2 * I + 1];
        if constexpr (Gain) {
            a *= l;
            b *= r;
        }
        if constexpr (Gain || Planar) {
            Block[2 * I] = a;
            Block[2 * I + 1] = b;
        }
        if constexpr (Measure) {
            SL += std::fabs(a);
            SR += std::fabs(b);
        }
    }
    if constexpr (Measure) {
        SumL = SL;
        SumR = SR;
    }
}

// A steady gain (with Gain) and the sums of |left| and |right| after it (with Measure) in one
// pass. Planar takes the frames from two channels and writes them interleaved, so the block is
// written once and in whole vectors. The sums run in two vector accumulators of {left, right,
// left, right}: a serial sum would be a chain of dependent additions longer than the pass.
template <bool Planar, bool Gain, bool Measure>
void SteadyPass(float* Block, const float* Left, const float* Right, int32_t n, float l, float r, float& SumL,
                float& SumR)
{
    // A vector holds two stereo frames, hence the repeated {l, r}.
    const dsp::Float4 g = {l, r, l, r};
    // Every bit but the sign is set, so the AND in the lambda below gives the absolute value of
    // each float.
    const dsp::Float4 absMask = (dsp::Float4)(dsp::Int4{} + 0x7FFFFFFF);
    dsp::Float4 acc0{}, acc1{};
    const auto take = [&](dsp::Float4 v, float* To, dsp::Float4& Acc) {
        if constexpr (Gain) v *= g;
        if constexpr (Gain || Planar) dsp::Store4(To, v);
        if constexpr (Measure) Acc += (dsp::Float4)((dsp::Int4)v & (dsp::Int4)absMask);
    };
    int32_t i = 0;
    if constexpr (Planar)
        for (; i + 4 <= n; i += 4) {
            const dsp::Float4 a = dsp::Load4(Left + i), b = dsp::Load4(Right + i);
            // Indices 4 to 7 pick from b. With a = {L0, L1, L2, L3} and b = {R0, R1, R2, R3}, this
            // line gives L0 R0 L1 R1 and the next gives L2 R2 L3 R3. The loop counts frames, so
            // Block is addressed at 2 * i.
            take(__builtin_shufflevector(a, b, 0, 4, 1, 5), Block + 2 * i, acc0);
            take(__builtin_shufflevector(a, b, 2, 6, 3, 7), Block + 2 * i + 4, acc1);
        }
    else
        for (; i + 4 <= n; i += 4) {
            take(dsp::Load4(Block + 2 * i), Block + 2 * i, acc0);
            take(dsp::Load4(Block + 2 * i + 4), Block + 2 * i + 4, acc1);
        }
    // At most one turn is left here. For n = 7 the loop above takes frames 0 to 3, this one takes
    // 4 and 5, and RestOfPass takes frame 6.
    for (; i + 2 <= n; i += 2)
        take(Planar ? dsp::Float4{Left[i], Right[i], Left[i + 1], Right[i + 1]} : dsp::Load4(Block + 2 * i),
             Block + 2 * i, acc0);
    acc0 += acc1;
    // Lanes 0 and 2 hold left sums and lanes 1 and 3 right sums, so each side adds its own two.
    RestOfPass<Planar, Gain, Measure>(Block, Left, Right, i, n, l, r, acc0[0] + acc0[2], acc0[1] + acc0[3], SumL, SumR);
}

#if defined(__x86_64__)
// SteadyPass sixteen floats a step, where the processor has AVX, in fewer instructions a frame
// (planar: two whole-vector loads, two in-lane unpacks and two lane swaps for eight frames). The
// sums run in two accumulators of {left, right} pairs; the meter takes them to float rounding.
// One vector of {left, right} pairs of the wide pass: gained, stored, summed.
template <bool Planar, bool Gain, bool Measure>
__attribute__((target("avx"), always_inline)) inline void TakeWide(__m256 v, float* To, __m256& Acc, __m256 g,
                                                                    __m256 magnitude)
{
    if constexpr (Gain) v = _mm256_mul_ps(v, g);
    if constexpr (Gain || Planar) _mm256_storeu_ps(To, v);
    if constexpr (Measure) Acc = _mm256_add_ps(Acc, _mm256_and_ps(v, magnitude));
}

// Eight frames from frame i of the wide pass.
template <bool Planar, bool Gain, bool Measure>
__attribute__((target("avx"), always_inline)) inline void EightWide(float* Block, const float* Left, const float* Right,
                                                                     int32_t i, __m256& Acc0, __m256& Acc1, __m256 g,
                                                                     __m256 magnitude)
{
    __m256 v0, v1;
    if constexpr (Planar) {
        const __m256 a = _mm256_loadu_ps(Left + i), b = _mm256_loadu_ps(Right + i);
        // {0 1 | 4 5} and {2 3 | 6 7} as pairs; the lane swaps put the frames in order.
        const __m256 lo = _mm256_unpacklo_ps(a, b), hi = _mm256_unpackhi_ps(a, b);
        // 0x20 joins the low halves of lo and hi, giving frames 0 to 3; 0x31 joins the high
        // halves, giving frames 4 to 7.
        v0 = _mm256_permute2f128_ps(lo, hi, 0x20);
        v1 = _mm256_permute2f128_ps(lo, hi, 0x31);
    } else {
        v0 = _mm256_loadu_ps(Block + 2 * i);
        v1 = _mm256_loadu_ps(Block + 2 * i + 8);
    }
    TakeWide<Planar, Gain, Measure>(v0, Block + 2 * i, Acc0, g, magnitude);
    TakeWide<Planar, Gain, Measure>(v1, Block + 2 * i + 8, Acc1, g, magnitude);
}

template <bool Planar, bool Gain, bool Measure>
TLV_HOT __attribute__((target("avx"))) void SteadyPassWide(float* Block, const float* Left, const float* Right, int32_t n,
                                                   float l, float r, float& SumL, float& SumR)
{
    const __m256 g = _mm256_setr_ps(l, r, l, r, l, r, l, r);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    // Sixteen frames a step: short blocks spend fewer of their steps on the loop; the sums add in
    // the same order.
    int32_t i = 0;
    // After this loop fewer than sixteen frames remain, so one test each for eight and four is
    // enough. For n = 31 the steps are 16, 8 and 4, and RestOfPass takes the last three.
    for (; i + 16 <= n; i += 16) {
        EightWide<Planar, Gain, Measure>(Block, Left, Right, i, acc0, acc1, g, magnitude);
        EightWide<Planar, Gain, Measure>(Block, Left, Right, i + 8, acc0, acc1, g, magnitude);
    }
    if (i + 8 <= n) {
        EightWide<Planar, Gain, Measure>(Block, Left, Right, i, acc0, acc1, g, magnitude);
        i += 8;
    }
    if (i + 4 <= n) {
        __m256 v;
        if constexpr (Planar) {
            const __m128 a = _mm_loadu_ps(Left + i), b = _mm_loadu_ps(Right + i);
            // _mm256_set_m128 takes the upper half first, so the unpackhi result with frames 2 and
            // 3 is named before frames 0 and 1.
            v = _mm256_set_m128(_mm_unpackhi_ps(a, b), _mm_unpacklo_ps(a, b));
        } else {
            v = _mm256_loadu_ps(Block + 2 * i);
        }
        TakeWide<Planar, Gain, Measure>(v, Block + 2 * i, acc0, g, magnitude);
        i += 4;
    }
    // {L R L R} pairs folded in registers: a store and reload of the lanes would wait on the
    // store's forwarding.
    const __m256 acc = _mm256_add_ps(acc0, acc1);
    __m128 pairs = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    // Adds the upper {left, right} pair to the lower one, leaving the left sum in lane 0 and the
    // right sum in lane 1.
    pairs = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
    const float sumL = _mm_cvtss_f32(pairs), sumR = _mm_cvtss_f32(_mm_shuffle_ps(pairs, pairs, 1));
    // The compiler leaves the upper halves dirty here, and the SSE code after it would pay.
    _mm256_zeroupper();
    RestOfPass<Planar, Gain, Measure>(Block, Left, Right, i, n, l, r, sumL, sumR, SumL, SumR);
}

#endif

// The steady passes of one layout by [gain][measure], the wide ones where the processor has
// them; chosen once at load, so that a block's pass is one indexed call.
template <bool Planar> cards::SteadyPasses ChooseSteadyPasses()
{
#if defined(__x86_64__)
    // The tables below are filled during static initialization, so the processor data is set up
    // explicitly before it is queried.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        return {{{SteadyPassWide<Planar, false, false>, SteadyPassWide<Planar, false, true>},
                 {SteadyPassWide<Planar, true, false>, SteadyPassWide<Planar, true, true>}}};
#endif
    return {{{SteadyPass<Planar, false, false>, SteadyPass<Planar, false, true>},
             {SteadyPass<Planar, true, false>, SteadyPass<Planar, true, true>}}};
}
} // namespace

// On x86 the processor query makes this a run-time initialization, so static initializers in other
// source files cannot count on the tables being filled.
const cards::SteadyPasses cards::InPlacePasses = ChooseSteadyPasses<false>();
const cards::SteadyPasses cards::PlanarPasses = ChooseSteadyPasses<true>();

TLV_HOT void TDSPPLuginX::ApplyGain(int32_t OutputPort) { ApplySteadyGain<false>(OutputPort, nullptr, nullptr); }

void TDSPPLuginX::InterleaveOutput(int32_t OutputPort, const float* Left, const float* Right, int32_t Frames)
{
    float unused = 0;
    // Neither gain nor measuring is selected, so the two 1.0f gains have no effect and the sums
    // are not written. Left and Right must each hold Frames samples, and the output block receives
    // twice that many.
    cards::PlanarPasses.Of[false][false](OutputBlock(OutputPort), Left, Right, Frames, 1.0f, 1.0f, unused, unused);
}

void TDSPPLuginX::RampGains(float* Block, int32_t n, bool Measure)
{
    // Changes pinned to a frame within the block take the slower path, which also sets up the
    // steps for the blocks that follow. Otherwise the ramp goes on by the stored steps, and the
    // gains reached are kept for the next block.
    if (gainChangeCount_ > 0) {
        RampGainsFromChanges(Block, n);
    } else {
        float l = GainL, r = GainR;
        GainPass<true>(Block, n, l, r, GainStepL, GainStepR);
        GainL = l;
        GainR = r;
    }
    if (Measure) {
        // The sums are taken after the gain, so the meters show the level that leaves the card.
        StereoAbsSums(Block, n, meterSumL_, meterSumR_);
        meterSumsReady_ = true;
    }
}

// The frames before a change go on as the block found them; from its frame the gain ramps to
// its target, ending where a ramp set at the block's start ends.
// Cold: few blocks have one, and the steady passes' code stays where it was.
[[gnu::cold]] void TDSPPLuginX::RampGainsFromChanges(float* Block, int32_t n)
{
    // Starts from the gains the last block ended on and the step in force when this block began,
    // which applies up to the first change.
    float l = GainL, r = GainR, stepL = blockStepL_, stepR = blockStepR_;
    bool ramp = blockRampBlocks_ > 0;
    // A card silent since its last block, and still silent up to a change, takes the change at
    // once: the note that follows starts at the gain set. The other ports are not looked at.
    bool quiet = quietAtStart_ && AudioOutputs.size() == 1;
    int32_t from = 0;
    for (int32_t k = 0; k < gainChangeCount_; ++k) {
        const GainChange& c = gainChanges_[size_t(k)];
        // Each change closes the stretch that began at the previous one, so the changes must come
        // in rising frame order. A frame beyond the block is held to n. Two changes on the same
        // frame give an empty stretch, and the later target wins.
        const int32_t to = std::min(c.Frame, n);
        // Each turn checks the new stretch alone, and one non-zero sample ends the quiet state for
        // the rest of the block.
        quiet = quiet && std::all_of(Block + 2 * from, Block + 2 * to, [](float v) { return v == 0.0f; });
        if (quiet) {
            l = c.L;
            r = c.R;
            stepL = stepR = 0;
            ramp = false;
            from = to;
            continue;
        }
        if (ramp)
            GainPass<true>(Block + 2 * from, to - from, l, r, stepL, stepR);
        else
            GainPass<false>(Block + 2 * from, to - from, l, r, 0, 0);
        // The ramp ends where three whole blocks from this block's start end. With n = 128 and a
        // change at frame 28, 384 - 28 = 356 frames remain: 100 in this block and 256 in the next
        // two. As to is at most n, the divisor is at least 2 * n and cannot reach zero for a
        // non-empty block.
        const float f = 1.0f / float(3 * n - to);
        stepL = (c.L - l) * f;
        stepR = (c.R - r) * f;
        ramp = true;
        from = to;
    }
    // After a change taken in silence the steps are zero, so this holds the new gain over the rest
    // of the block.
    GainPass<true>(Block + 2 * from, n - from, l, r, stepL, stepR);
    GainL = l;
    GainR = r;
    GainStepL = stepL;
    GainStepR = stepR;
    // The count includes the current block: ApplyOutputGain lowers it to 2 right after this pass,
    // leaving the two blocks the step was sized for.
    RampBlocks = 3;
    gainChangeCount_ = 0;
}

void TDSPPLuginX::StereoAbsSums(const float* Block, int32_t n, float& SumL, float& SumR)
{
    // Casting const away is sound because a pass with neither Planar nor Gain reads the block and
    // stores nothing into it.
    SteadyPass<false, false, true>(const_cast<float*>(Block), nullptr, nullptr, n, 1.0f, 1.0f, SumL, SumR);
}

TLV_HOT void TDSPPLuginX::ApplyOutputGain()
{
    if (AudioOutputs.size() != 1) {
        ApplyOutputGainMulti();
        return;
    }
    if (RampBlocks > 0) {
        RampGains(OutputBlock(0), Frames(), cards::MetersWant(0));
        // Adding a small step hundreds of times gathers rounding error, so when the ramp ends the
        // gains are set to the exact targets.
        if (--RampBlocks == 0) {
            GainL = TargetGainL;
            GainR = TargetGainR;
        }
    } else {
        ApplyGain(0);
    }
}

// Outputs without a wire are skipped, as no card reads them.
void TDSPPLuginX::ApplyOutputGainMulti()
{
    bool first = true;
    for (size_t p = 0; p < AudioOutputs.size(); ++p) {
        if (AudioOutputs[p].Connections.empty()) continue;
        // RampGains moves the card's shared gains forward, so it runs for the first wired output
        // alone. Running it for each would advance the ramp several blocks' worth in one block.
        if (RampBlocks > 0 && first)
            RampGains(OutputBlock(int32_t(p)), Frames(), cards::MetersWant(int32_t(p)));
        else
            ApplyGain(int32_t(p));
        first = false;
    }
    // The countdown happens once per block, outside the loop, so a ramp reaches its targets even
    // when no output is wired.
    if (RampBlocks > 0 && --RampBlocks == 0) {
        GainL = TargetGainL;
        GainR = TargetGainR;
    }
}

// Reads Frames() floats, half of what an interleaved stereo block holds, and stops at the first
// non-zero one. The flag is cleared first, so an all-zero buffer leaves the card marked as silent.
void TDSPPLuginX::DetectSignal(const float* Buffer)
{
    OutputSounding = false;
    const int32_t n = Frames();
    for (int32_t i = 0; i < n; ++i)
        if (NonZero(Buffer[i])) {
            OutputSounding = true;
            return;
        }
}
