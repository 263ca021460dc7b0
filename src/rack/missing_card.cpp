#include "rack/missing_card.h"

#include <algorithm>

#include "rack/card_registry.h"

namespace {

// Ports enough for every stored wire on the card's own side; one at least, as any card has.
int32_t PortsFor(const std::vector<rack::ConnectionEntry>& List, bool OwnPortFirst)
{
    int32_t n = 1;
    for (const rack::ConnectionEntry& e : List)
        n = std::max(n, (OwnPortFirst ? e.FirstPort : e.SecondPort) + 1);
    return n;
}

} // namespace

TMissingCard::TMissingCard(const TSynthConfigParms& Stored) : StoredProperties(Stored.Properties)
{
    EffectName = ProductString = std::string(rack::FileNamePart(Stored.LibraryName));
    Description = "Missing plug-in: " + Stored.LibraryName;
    SetUniqueId('M', 'i', 's', 's');
    AcceptsPrograms = false;
    AudioInputCount = PortsFor(Stored.AudioInputs, false);
    AudioOutputCount = PortsFor(Stored.AudioOutputs, true);
    MidiInputCount = PortsFor(Stored.MidiInputs, false);
    MidiOutputCount = PortsFor(Stored.MidiOutputs, true);
    AllocateAudioPorts();
    AllocateMidiPorts();
    // A MIDI output starts switched off, and the rack drops wires of ports that are off.
    for (auto& port : MidiOutputs)
        port.PortEnabled = true;
    FileListLength = int32_t(Stored.Files.size());
    SetFileListLength();
    Properties.clear();
    for (const rack::PropertyEntry& p : Stored.Properties)
        Properties.push_back(rack::CardProperty(p));
}

int64_t TMissingCard::WriteSettings(TStream& Stream)
{
    Stream.WriteBuffer(State.data(), int64_t(State.size()));
    return int64_t(State.size());
}

bool TMissingCard::ReadSettings(TStream& Stream)
{
    State.resize(size_t(Stream.Remaining()));
    Stream.ReadBuffer(State.data(), int64_t(State.size()));
    return true;
}

bool TMissingCard::ProcessBlock()
{
    Resume();
    ZeroOutputs();
    ProducedSignal = false;
    Suspend();
    return false;
}
