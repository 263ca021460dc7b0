/*
 * Runs a whole module design as one plugin card: it loads and stores the design, shows its channel
 * modules as the card's audio ports and plays it block by block. The ports only borrow modules
 * that the design owns, so port lists change with the audio wires off, and pointers are released,
 * not deleted. Design parameters start at index First(), after the card's own, and are rebuilt
 * after a design is read, before stored values are applied. The stored state is written and read
 * in one fixed order, and a stream error brings the former state back. The block code reads the
 * master's rebuild state first and bridges a compile with fades or silence.
 */
#include "structure/design_card.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/hot_code.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "plugins/card_identity.h"
#include "plugins/param_ctrl_map.h"
#include "platform/user_interface.h"
#include "spmodules/channel_modules.h"
#include "spmodules/gui_control.h"
#include "structure/structure_files.h"

namespace sct {

// One set for the whole process, made at the first call. The functions are empty until somebody
// fills them in, so callers test each one before calling it.
DesignCardWindows& DesignCardWindowHooks()
{
    static DesignCardWindows hooks;
    return hooks;
}

} // namespace sct

namespace {

constexpr int32_t kVolumeController = 7;
constexpr int32_t kPanController = 10;
constexpr int32_t kExpressionController = 11;
constexpr int32_t kDisplayTextLength = 20;
// The card base's bank chunk.
constexpr char kCardChunkTag[] = "DcHnK";

// Takes a number only when it is the whole text: "12" gives 12, while "1.2", " 12", an empty text
// and a number too large for 32 bits all give 1.
int32_t VersionNumber(const std::string& Text)
{
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    return ec == std::errc() && end == Text.data() + Text.size() ? v : 1;
}

// The address tells apart cards that live at the same time in one process; the random part, 1000
// to 1999, makes a repeat unlikely when an address is used again.
std::string InstanceKey(const void* Address)
{
    std::random_device seed;
    const int32_t n = 1000 + int32_t(seed() % 1000);
    return "scdx" + std::to_string(n) + "::" + std::to_string(reinterpret_cast<uintptr_t>(Address));
}

} // namespace

TRizudUdivDesignHost::TRizudUdivDesignHost() : TPBPlugin(uint8_t(cards::kFrameworkParameterCount))
{
    cards::SetIdentity(*this,
                       {"Modulith",
                        "Design and use custom plugins. For multi-voice instruments, you must remember the voice "
                        "controller",
                        "sc1d", HelpContext, 0, sct::kDesignCardVersion});
    ProductString = "XPlugin";
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    DescriptorKey = InstanceKey(this);
    Master().OnProgramsToPresets = [this] { StorePresets(); };
}

TRizudUdivDesignHost::~TRizudUdivDesignHost()
{
    // The windows go first, while the card and its design are still whole. DesignPorts is false
    // until Initialize has replaced the base's ports; those own their channels and are left to
    // free them.
    if (auto& free = sct::DesignCardWindowHooks().FreeWindows) free(*this);
    // The design owns the channel objects the ports show: the ports let go of them first.
    if (DesignPorts) DropAudioPorts();
}

// The wires come off before the ports do, because other cards hold addresses inside them. Clearing
// the lists without the release calls would delete channel modules that the design deletes too.
// The counts must follow the lists.
void TRizudUdivDesignHost::DropAudioPorts()
{
    DisconnectAudio();
    for (auto& p : AudioOutputs)
        (void)p.OutputChannel.release();
    for (auto& p : AudioInputs)
        (void)p.InputChannel.release();
    AudioOutputs.clear();
    AudioInputs.clear();
    AudioOutputCount = AudioInputCount = 0;
}

void TRizudUdivDesignHost::Initialize()
{
    TPBPlugin::Initialize();
    // The ports the base made have channels of their own; the design brings its own.
    DisconnectAudio();
    // Cleared without release, unlike in DropAudioPorts: these ports own their channels, and this
    // frees them. From here on DesignPorts says that the channels are borrowed.
    AudioOutputs.clear();
    AudioInputs.clear();
    AudioOutputCount = AudioInputCount = 0;
    DesignPorts = true;
    const std::string file = FileList.empty() ? std::string() : FileList.front();
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
        // Lowered so that the load can show whether it captured the presets itself; if it didn't,
        // CapturePresets runs after the parameters have been rebuilt.
        PresetsCaptured = false;
        Master().FileName = file;
        LoadDesignFile(file);
        // From now on WriteDesignState puts the design itself into the song and not just its file
        // name.
        InSong = true;
    }
    Master().AfterLoad();
    RebuildParameters();
    if (!file.empty() && !PresetsCaptured) CapturePresets();
    // Last, so that a mark set by the loading steps above doesn't make a fresh card count as
    // edited.
    Master().Modified = false;
}

// Follows the design, not the Kind field: with an input module in the design the card reports
// itself as an effect.
uint8_t TRizudUdivDesignHost::GetKind() const
{
    return HasInputModules() ? cards::kKindEffect : cards::kKindInstrument;
}

// Asks for the design window if that one is open, since Perform would refuse the panel beside it.
// The result is true even when no window could be shown.
bool TRizudUdivDesignHost::ShowEditorIfAny()
{
    Perform(DesignWindowOpen ? sct::kShowDesignWindow : sct::kShowPanelWindow, nullptr, 0, 0, 0);
    return true;
}

// The base leaves the name at left 550, past the edge of this card's 400-pixel editor.
void TRizudUdivDesignHost::UpdatePanels()
{
    TPBPlugin::UpdatePanels();
    PlaceNameLabel(-1, 120);
}

// ---- ports ----

namespace {

float GainAtOtherEnd(const TConnectionRecord* Record, float Otherwise) { return Record ? Record->Gain : Otherwise; }

// A port's index once port Removed (-1 none) has gone; -1 for the removed one.
int16_t IndexAfter(int16_t Port, int32_t Removed)
{
    // With port 1 removed, port 0 stays 0, port 1 becomes -1 and port 2 becomes 1. PutBackWires
    // drops wires whose index is below zero.
    if (Removed < 0 || Port < Removed) return Port;
    return Port == Removed ? int16_t(-1) : int16_t(Port - 1);
}

// A port that shows a channel module of the design.
TInputOutputs OutputPortOf(TSPBAse& Channel)
{
    // The downcast is unchecked: the caller must pass an output channel module. The smart pointer
    // doesn't really own it, so it has to be released before the port is destroyed.
    TInputOutputs port;
    port.OutputChannel.reset(static_cast<TOutPutChannelSum*>(&Channel));
    // The card makes the port's block itself, in the pass of its output gain (RenderOutputs).
    port.OutputChannel->Planar = true;
    return port;
}

TInputOutputs InputPortOf(TSPBAse& Channel)
{
    TInputOutputs port;
    port.InputChannel.reset(static_cast<TInputChannelSum*>(&Channel));
    return port;
}

// Channels in the order of the ports whose channels have their ids; as given when they are not
// the same set.
template <class Field>
std::vector<TSPBAse*> InPortOrder(const std::vector<TSPBAse*>& Channels, const TInputOutPutArray& Ports, Field Channel)
{
    // With ports showing ids 7, 3 and channels given as 3, 7 the result is 7, 3. A difference in
    // number or in any id gives the channels back unchanged, never a half-sorted list.
    if (Channels.size() != Ports.size()) return Channels;
    std::vector<TSPBAse*> ordered;
    for (const TInputOutputs& p : Ports) {
        const TSPBAse* shown = (p.*Channel).get();
        const auto same = std::find_if(Channels.begin(), Channels.end(),
                                       [&](const TSPBAse* c) { return shown && c->ProcessorID == shown->ProcessorID; });
        // The second test stops one channel from being taken for two ports, which would leave
        // another channel without any.
        if (same == Channels.end() || std::find(ordered.begin(), ordered.end(), *same) != ordered.end())
            return Channels;
        ordered.push_back(*same);
    }
    return ordered;
}

} // namespace

// Notes each wire with the gain of both ends, since each end keeps a record of its own. Where the
// far end has no matching record, the gain of this end stands in for it.
std::vector<sct::KeptPorts::Wire> TRizudUdivDesignHost::AudioWires()
{
    TDSPPLuginX** self = GetHandle();
    std::vector<sct::KeptPorts::Wire> wires;
    for (size_t p = 0; p < AudioOutputs.size(); ++p)
        for (const auto& r : AudioOutputs[p].Connections) {
            TDSPPLuginX* other = r->Card ? *r->Card : nullptr;
            const TConnectionRecord* far =
                other ? other->FindInputConnection(r->Port, int16_t(p), false, int16_t(PortNumber)) : nullptr;
            wires.push_back({self, int16_t(p), r->Card, r->Port, r->Gain, GainAtOtherEnd(far, r->Gain)});
        }
    for (size_t p = 0; p < AudioInputs.size(); ++p)
        for (const auto& r : AudioInputs[p].Connections) {
            TDSPPLuginX* other = r->Card ? *r->Card : nullptr;
            // A wire from the card to itself was noted with its outputs.
            if (other == this) continue;
            // The far end is looked up by its own port, this card's port and this card's place in
            // the rack, which together name one wire among several between the same two cards.
            const TConnectionRecord* far =
                other ? other->FindOutputConnection(r->Port, int16_t(p), false, int16_t(PortNumber)) : nullptr;
            wires.push_back({r->Card, r->Port, self, int16_t(p), GainAtOtherEnd(far, r->Gain), r->Gain});
        }
    return wires;
}

void TRizudUdivDesignHost::PutBackWires(const std::vector<sct::KeptPorts::Wire>& Wires,
                                        const std::function<int16_t(int16_t)>& Output,
                                        const std::function<int16_t(int16_t)>& Input)
{
    TDSPPLuginX** self = GetHandle();
    // Taken by value, because the indices are rewritten while the caller's list must stay as it
    // was.
    for (sct::KeptPorts::Wire w : Wires) {
        // Only the ends that lie on this card have moved and need a new index. A wire from the
        // card to itself has both ends mapped.
        if (w.Source == self) w.SourcePort = Output(w.SourcePort);
        if (w.Destination == self) w.DestinationPort = Input(w.DestinationPort);
        TDSPPLuginX* source = w.Source ? *w.Source : nullptr;
        TDSPPLuginX* destination = w.Destination ? *w.Destination : nullptr;
        // Dropped here are wires with an empty handle at either end and wires whose port on this
        // card has gone.
        if (!source || !destination || w.SourcePort < 0 || w.DestinationPort < 0) continue;
        source->AddOutputConnection(w.SourcePort, w.DestinationPort, w.Destination, w.SourceGain, false);
        destination->AddInputConnection(w.DestinationPort, w.SourcePort, w.Source, w.DestinationGain, false);
    }
}

// Other cards' inputs hold the address of the output field and every wire names its ports by
// index, so the port list changes only with the card's audio wires off; they are put back at
// the ports' new places. Under the rack's lock, so no block sees a half-made list.
void TRizudUdivDesignHost::ChangePorts(bool Input, int32_t Removed, const std::function<void()>& Change)
{
    cards::PluginLock lock(*this);
    const cards::WireBatch batch(Rack);
    // Must come before DisconnectAudio, which removes the very records this list is made from.
    const std::vector<sct::KeptPorts::Wire> wires = AudioWires();
    DisconnectAudio();
    Change();
    const auto same = [](int16_t Port) { return Port; };
    const auto after = [Removed](int16_t Port) { return IndexAfter(Port, Removed); };
    // Only the side whose list changed has shifted indices; the other side's ports keep theirs.
    if (Input)
        PutBackWires(wires, same, after);
    else
        PutBackWires(wires, after, same);
}

// The new port goes to the end, so no index shifts and -1 is passed for the removed port.
// WireFirstOutput is used up by the first call, whether or not a wire to the master is made.
void TRizudUdivDesignHost::AddOutputPort(TSPBAse& Channel)
{
    DesignPorts = true;
    ChangePorts(false, -1, [&] {
        AudioOutputs.push_back(OutputPortOf(Channel));
        AudioOutputCount = int32_t(AudioOutputs.size());
    });
    // A card made with no output, while new cards went to the master, goes there with its first.
    if (std::exchange(WireFirstOutput, false) && Rack && AudioOutputs.size() == 1 && AudioOutputs[0].Connections.empty())
        Rack->WireToMaster(*this);
}

void TRizudUdivDesignHost::AddInputPort(TSPBAse& Channel)
{
    DesignPorts = true;
    ChangePorts(true, -1, [&] {
        AudioInputs.push_back(InputPortOf(Channel));
        AudioInputCount = int32_t(AudioInputs.size());
    });
}

void TRizudUdivDesignHost::RemovePortOf(TSPBAse& Channel)
{
    for (auto* list : {&AudioOutputs, &AudioInputs}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            const bool output = list == &AudioOutputs;
            const TSPBAse* held =
                output ? static_cast<TSPBAse*>(it->OutputChannel.get()) : static_cast<TSPBAse*>(it->InputChannel.get());
            if (held != &Channel) continue;
            // The index is worked out here, before the erase makes the iterator useless. The
            // pointers are released first, or the erase would delete a module the design still
            // owns.
            ChangePorts(!output, int32_t(it - list->begin()), [&] {
                (void)it->OutputChannel.release();
                (void)it->InputChannel.release();
                list->erase(it);
                AudioOutputCount = int32_t(AudioOutputs.size());
                AudioInputCount = int32_t(AudioInputs.size());
            });
            // The erase has ended the walk's iterators, so the loop can't go on. A channel that no
            // port shows leaves everything as it is.
            return;
        }
    }
}

// Takes the old wires off and puts none back, and takes no lock: ReplacePorts and PutBackPorts
// hold the lock and see to the wires around this call.
void TRizudUdivDesignHost::SetPorts(const std::vector<TSPBAse*>& Outputs, const std::vector<TSPBAse*>& Inputs)
{
    DropAudioPorts();
    for (TSPBAse* c : Outputs)
        AudioOutputs.push_back(OutputPortOf(*c));
    for (TSPBAse* c : Inputs)
        AudioInputs.push_back(InputPortOf(*c));
    AudioOutputCount = int32_t(AudioOutputs.size());
    AudioInputCount = int32_t(AudioInputs.size());
}

// A whole design's ports at once: the wires come off and go back once, not at every port.
void TRizudUdivDesignHost::ReplacePorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                                        const std::vector<TSPBAse*>& Inputs, bool KeepWires)
{
    const cards::WireBatch batch(Rack);
    // Before Initialize has run, the ports are still the base's own, so the general version does
    // the work.
    if (!DesignPorts) {
        sct::HostCard::ReplacePorts(Old, Outputs, Inputs, KeepWires);
        return;
    }
    cards::PluginLock lock(*this);
    // The wires are noted before SetPorts, which disconnects them, and restored once the new ports
    // stand. They name ports by index, which is why the channels are put in the old order first.
    if (KeepWires) KeepConnections();
    // Channels of the ids the ports show now take their places, so that the wires stay on them.
    const std::vector<TSPBAse*> outputs = InPortOrder(Outputs, AudioOutputs, &TInputOutputs::OutputChannel);
    const std::vector<TSPBAse*> inputs = InPortOrder(Inputs, AudioInputs, &TInputOutputs::InputChannel);
    SetPorts(outputs, inputs);
    if (KeepWires) RestoreConnections();
    // The test for an output comes first: without one, WireFirstOutput stays set for a later
    // AddOutputPort, and AudioOutputs[0] isn't read on an empty list.
    if (!Outputs.empty() && std::exchange(WireFirstOutput, false) && Rack && AudioOutputs[0].Connections.empty())
        Rack->WireToMaster(*this);
}

// Ports are noted by the ids of their channels and not by pointer, so that PutBackPorts can match
// them with other module objects that carry the same ids; -1 stands for a port without a channel.
// The ports and wires themselves stay in place.
void TRizudUdivDesignHost::KeepPorts(sct::KeptPorts& Into)
{
    cards::PluginLock lock(*this);
    Into.Outputs.clear();
    Into.Inputs.clear();
    for (const TInputOutputs& p : AudioOutputs)
        Into.Outputs.push_back(p.OutputChannel ? p.OutputChannel->ProcessorID : -1);
    for (const TInputOutputs& p : AudioInputs)
        Into.Inputs.push_back(p.InputChannel ? p.InputChannel->ProcessorID : -1);
    Into.Wires = AudioWires();
}

namespace {

// Channels in the order Ids has theirs, those of other ids after them as given.
std::vector<TSPBAse*> InKeptOrder(const std::vector<TSPBAse*>& Channels, const std::vector<int32_t>& Ids)
{
    // Kept ids 5, 2 with channels 2, 9, 5 give 5, 2, 9. Ids without a channel are passed over, and
    // each channel appears once.
    std::vector<TSPBAse*> ordered;
    for (const int32_t id : Ids)
        for (TSPBAse* c : Channels)
            if (c->ProcessorID == id && std::find(ordered.begin(), ordered.end(), c) == ordered.end()) {
                ordered.push_back(c);
                break;
            }
    for (TSPBAse* c : Channels)
        if (std::find(ordered.begin(), ordered.end(), c) == ordered.end()) ordered.push_back(c);
    return ordered;
}

// A kept port's index among Channels, found by its channel's id; -1 when none has it.
int16_t IndexOfKept(int16_t Port, const std::vector<int32_t>& Ids, const std::vector<TSPBAse*>& Channels)
{
    // With kept ids 5, 2 and channels 2, 9, kept port 1 has id 2 and is now index 0, while kept
    // port 0 has no channel left and gives -1, which drops its wires.
    if (Port < 0 || size_t(Port) >= Ids.size()) return -1;
    for (size_t i = 0; i < Channels.size(); ++i)
        if (Channels[i]->ProcessorID == Ids[size_t(Port)]) return int16_t(i);
    return -1;
}

} // namespace

void TRizudUdivDesignHost::PutBackPorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                                        const std::vector<TSPBAse*>& Inputs, const sct::KeptPorts& Kept)
{
    const cards::WireBatch batch(Rack);
    if (!DesignPorts) {
        sct::HostCard::PutBackPorts(Old, Outputs, Inputs, Kept);
        return;
    }
    cards::PluginLock lock(*this);
    const std::vector<TSPBAse*> outputs = InKeptOrder(Outputs, Kept.Outputs);
    const std::vector<TSPBAse*> inputs = InKeptOrder(Inputs, Kept.Inputs);
    SetPorts(outputs, inputs);
    // The lookup uses the reordered lists, not the parameters: their positions are the indices of
    // the ports just set.
    PutBackWires(
        Kept.Wires, [&](int16_t Port) { return IndexOfKept(Port, Kept.Outputs, outputs); },
        [&](int16_t Port) { return IndexOfKept(Port, Kept.Inputs, inputs); });
}

// Takes only the design's parameters; an index among the card's own, below First(), is refused.
// The host is told after the value has been handed over.
bool TRizudUdivDesignHost::SetParameterAutomated(int32_t Index, float Value)
{
    if (Index < First() || Index >= ParameterCount) return false;
    // The panel hands the value over normalised, as every host does; the setter runs the change
    // itself, at once or at the card's next block.
    SetParameterNormalized(Index, Value);
    CallHost(cards::kHostParameter, float(Index), Value);
    return true;
}

// ---- requests ----

void TRizudUdivDesignHost::Perform(int32_t Request) { Perform(Request, nullptr, 0, 0, 0); }

// The design window and the panel window exclude each other: whichever is open makes a request for
// the other fail with a message. The open flags take the window function's own answer, so a window
// that couldn't open doesn't block the other one. Requests not known here go to the base.
int32_t TRizudUdivDesignHost::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    auto& hooks = sct::DesignCardWindowHooks();
    switch (Opcode) {
    case sct::kShowDesignWindow:
        if (PanelWindowOpen) {
            ShowErrorMessage(sct::kPanelOpenMessage);
            return 0;
        }
        if (!hooks.ShowDesignWindow) return 0;
        DesignWindowOpen = hooks.ShowDesignWindow(*this);
        return DesignWindowOpen ? 1 : 0;
    case sct::kShowPanelWindow:
        if (DesignWindowOpen) {
            ShowErrorMessage(sct::kDesignOpenMessage);
            return 0;
        }
        if (!hooks.ShowPanelWindow) return 0;
        PanelWindowOpen = hooks.ShowPanelWindow(*this);
        return PanelWindowOpen ? 1 : 0;
    case sct::kRequestIsDesignCard:
        return 1;
    case sct::kRequestParametersChanged:
        DesignParametersChanged();
        return 0;
    case sct::kRequestPortsChanged:
        CallHost(cards::kHostConnections);
        return 0;
    case sct::kRequestPitchBend:
        Master().SetPitchBend(PitchBend);
        return 0;
    case sct::kRequestUnmodified:
        return Master().IsModified() ? 0 : 1;
    default:
        return TPBPlugin::Perform(Opcode, Data, V1, V2, V3);
    }
}

void TRizudUdivDesignHost::DesignParametersChanged()
{
    // While a state is being read the reader rebuilds the parameters itself, at the point where
    // the design is complete, so changes reported on the way are ignored.
    if (Restoring) return;
    RebuildParameters();
    CallHost(sct::kRackRefreshParameters);
}

// ---- stored state ----

void TRizudUdivDesignHost::TakeDesignTexts()
{
    // Empty texts leave what the card shows now. The version is set in any case, to 1 when the
    // design's text isn't a plain number.
    const sct::TListFileFields& f = Master().Root().FileFields;
    if (!f.InfoText.empty()) Description = f.InfoText;
    if (!f.Caption.empty()) ProductString = f.Caption;
    if (!f.DesignerName.empty()) VendorString = f.DesignerName;
    VendorVersion = VersionNumber(f.PluginVersion);
}

// A failed load leaves an empty design, not the former one. The message is made before the
// clearing because it quotes the root level's last error.
bool TRizudUdivDesignHost::LoadDesignFile(const std::string& FileName)
{
    TSPMaster& m = Master();
    if (!m.LoadDesignFile(FileName)) {
        ShowErrorMessage("Cannot read the design " + FileName + ": " + m.Root().LastError);
        m.ClearDesign();
        return false;
    }
    TakeDesignTexts();
    return true;
}

// There is one store only, so a second call before RestoreConnections replaces what the first one
// kept.
void TRizudUdivDesignHost::KeepConnections()
{
    FKeptConnections.clear();
    GetConnections(FKeptConnections);
}

void TRizudUdivDesignHost::RestoreConnections()
{
    SetConnections(FKeptConnections);
    FKeptConnections.clear();
}

// The stored path is tried first, then the data folder is searched. An empty result means not
// found, and lookup errors count as not found too.
std::string TRizudUdivDesignHost::FindDesignFile(const std::string& FileName) const
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(FileName, ec)) return FileName;
    if (DataFolder.empty()) return {};
    const std::string found = FindFileInFolders(FileName, DataFolder);
    return std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

void TRizudUdivDesignHost::ReadPanelBounds(TStream& Stream)
{
    // Stored as top, left, width, height; the level keeps top, height, left, width.
    int32_t b[4];
    for (int32_t& v : b)
        v = ReadInt32(Stream);
    // Stored values 10, 20, 300, 200 become {10, 200, 20, 300}. WriteDesignState writes fields 0,
    // 2, 3, 1, which gives the stored order back; the two must change together.
    Master().Root().FileFields.PanelWindow = {b[0], b[3], b[1], b[2]};
}

// Asks for a name only while the design is untitled, and a cancelled dialog changes nothing.
// Untitled is lowered only once the file is written, so after a failed save the next one asks
// again.
bool TRizudUdivDesignHost::SaveDesignFile()
{
    TSPMaster& m = Master();
    if (m.Untitled) {
        plat::FileDialogOptions o;
        o.title = "Save Modulith";
        o.filter = "Modulith Files|*.scd";
        o.defaultExt = "scd";
        o.overwritePrompt = true;
        o.initialDir = DataFolder;
        std::string name = fnd::ExtractFileName(m.FileName);
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, name)) return false;
        m.FileName = name;
    }
    if (!sct::SaveStructureFile(m.Root(), m.FileName, 1)) {
        ShowErrorMessage(m.Root().LastError);
        return false;
    }
    m.Untitled = false;
    m.Modified = false;
    return true;
}

// The order written here is the format: tag, version, in-song byte, file name, design or panel
// bounds, parameter backup, base settings. ReadSettings reads the same sequence twice, once for
// the stream and once to put its backup back, so a new field has to go into all three places.
void TRizudUdivDesignHost::WriteDesignState(TStream& Stream)
{
    WriteTag(Stream, sct::kDesignSettingsTag);
    WriteInt16(Stream, sct::kDesignSettingsVersion);
    WriteByte(Stream, InSong ? 1 : 0);
    WriteLongStr(Stream, fnd::TrimBlanks(Master().FileName));
    if (InSong) {
        sct::WriteDesignList(Stream, Master().Root(), false, false);
    } else {
        const sct::TStoredBounds& w = Master().Root().FileFields.PanelWindow;
        for (const int32_t v : {w[0], w[2], w[3], w[1]})
            WriteInt32(Stream, v);
    }
    WriteParameterBackup(Stream, cards::kFrameworkParameterCount);
    TPBPlugin::WriteSettings(Stream);
}

int64_t TRizudUdivDesignHost::WriteSettings(TStream& Stream)
{
    const int64_t start = Stream.Position();
    // The design file is saved before the state is written, because the save dialog can change the
    // file name that the state stores.
    if (!InSong) SaveDesignFile();
    WriteDesignState(Stream);
    if (InSong) Master().Modified = false;
    return Stream.Position() - start;
}

void TRizudUdivDesignHost::ReadDesignBody(TStream& Stream, bool DesignInSong)
{
    TSPMaster& m = Master();
    if (DesignInSong) {
        std::string version;
        // EndLoad comes before the result is looked at, so a list that reports damage doesn't
        // leave the master in its loading state.
        m.BeginLoad();
        const bool read = sct::ReadDesignList(Stream, m.Root(), version);
        m.EndLoad();
        if (!read) throw EStreamError("The design in the project is damaged: " + m.Root().LastError);
        m.Untitled = false;
        return;
    }
    const std::string found = FindDesignFile(m.FileName);
    // A missing file is only reported and doesn't throw: the design stays empty, and the caller
    // can still read the parameter values and settings that follow in the stream.
    if (found.empty()) {
        ShowErrorMessage(std::string(sct::kMissingDesignMessage) + "\n" + m.FileName);
        return;
    }
    // The name becomes the place where the file was found, so that the next save goes there.
    if (LoadDesignFile(found)) m.FileName = found;
}

bool TRizudUdivDesignHost::ReadSettings(TStream& Stream)
{
    const int64_t start = Stream.Position();
    // A damaged stream puts the card back as it was.
    TMemoryStream before;
    const bool wasInSong = InSong;
    const std::string oldName = Master().FileName;
    // Raised for the backup only, so that it holds the design itself and not a file name: putting
    // it back then needs no file on disk, which may have changed or gone.
    InSong = true;
    WriteDesignState(before);
    InSong = wasInSong;
    Restoring = true;
    try {
        if (ReadTagIf(Stream, sct::kDesignSettingsTag)) {
            ReadInt16(Stream);
            const bool inSong = ReadByte(Stream) != 0;
            const std::string name = ReadLongStr(Stream);
            TSPMaster& m = Master();
            m.ClearDesign();
            m.FileName = name;
            ReadDesignBody(Stream, inSong);
            InSong = inSong;
            if (!inSong) ReadPanelBounds(Stream);
            m.AfterLoad();
            // Lowered for the rebuild alone. While it is raised, DesignParametersChanged does
            // nothing and CompilesBesideBlocks answers false.
            Restoring = false;
            RebuildParameters();
            Restoring = true;
            // The stored values come after the rebuild, since the parameters they belong to exist
            // only from then on.
            if (!ReadParameterBackup(Stream)) throw EStreamError("The design card's parameters are damaged");
            if (!TPBPlugin::ReadSettings(Stream)) throw EStreamError("The design card's settings are damaged");
        } else {
            ReadLegacy(Stream);
        }
    } catch (const EStreamError& e) {
        ShowErrorMessage(std::string("Cannot read the design card: ") + e.what());
        before.SetPosition(0);
        Master().ClearDesign();
        try {
            // These four fields are read just to reach the design behind them; the flag and the
            // name are put back from the local copies below.
            ReadTagIf(before, sct::kDesignSettingsTag);
            ReadInt16(before);
            ReadByte(before);
            ReadLongStr(before);
            // True because the backup was written with InSong raised, whatever the card's real
            // setting is.
            ReadDesignBody(before, true);
            Master().AfterLoad();
            Restoring = false;
            RebuildParameters();
            Restoring = true;
            ReadParameterBackup(before);
            TPBPlugin::ReadSettings(before);
        } catch (const EStreamError&) {
        }
        // Runs whether or not putting the backup back succeeded, so the flags, the name and the
        // stream position are right in both cases.
        InSong = wasInSong;
        Master().FileName = oldName;
        Master().Modified = false;
        Restoring = false;
        Stream.SetPosition(start);
        return false;
    }
    Restoring = false;
    Master().Modified = false;
    return true;
}

int64_t TRizudUdivDesignHost::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    if (SingleProgram) return TPBPlugin::ReadChunk(Stream, Size, true);
    const int64_t start = Stream.Position();
    // A bounded view, so that a wrong count inside the chunk can't read into what follows it. A
    // Size of zero or less means the rest of the stream, and a Size of 100 with 60 bytes left is
    // cut to 60.
    TBoundedStream s(Stream, Size > 0 ? std::min(Size, Stream.Remaining()) : Stream.Remaining());
    try {
        if (!ReadTagIf(s, kCardChunkTag)) {
            Stream.SetPosition(start);
            return 0;
        }
        const int16_t version = ReadInt16(s);
        // Each option starts with the card's present value and is read only if the chunk's version
        // has it. A version 17 chunk brings the first two; the tempo sync mode and the modulation
        // resolution stay as they are.
        int16_t options[4] = {int16_t(ResetCCMode), ThemeChoice, TempoSyncMode, ModResolution};
        const int16_t since[4] = {15, 17, 18, 23};
        for (int i = 0; i < 4; ++i)
            if (version >= since[i]) options[i] = ReadInt16(s);
        TParamCtrlMap map(nullptr);
        const bool hasMap = map.Read(s) > 0;
        const int32_t count = ReadCount(s, 6, "card chunk: program count beyond the data");
        // Options, controller map and program count have all been read into locals by now, so a
        // stream that breaks off before this line leaves the card's settings untouched.
        ResetCCMode = options[0];
        ThemeChoice = uint8_t(options[1]);
        TempoSyncMode = uint8_t(options[2]);
        ModResolution = uint8_t(options[3]);
        if (hasMap) {
            CtrlMap->BeginUpdate();
            CtrlMap->TakeFrom(map);
            CtrlMap->EndUpdate();
        }
        for (int32_t i = 0; i < count && i < ProgramCount; ++i)
            if (ReadProgramChunk(i, s) == 0) throw EStreamError("card chunk: a program is damaged");
        if (s.Remaining() > 0) ReadSubPresetChunk(s, true);
    } catch (const EStreamError&) {
        Stream.SetPosition(start);
        return 0;
    }
    // The caller's stream is set to just behind what was used; on the failing paths it goes back
    // to the start and the result is 0.
    Stream.SetPosition(start + s.Position());
    return s.Position();
}

// Reads states that don't begin with the current tag. They have either the older tag with a
// version, a flag and a name, or no tag at all; in that case the stream is a bare design list,
// taken as an untitled design kept in the song.
void TRizudUdivDesignHost::ReadLegacy(TStream& Stream)
{
    // The windows go before the design is cleared, as they show its modules; their flags are
    // lowered to match.
    if (auto& free = sct::DesignCardWindowHooks().FreeWindows) free(*this);
    DesignWindowOpen = PanelWindowOpen = false;
    const int64_t start = Stream.Position();
    TSPMaster& m = Master();
    // Sized to the tag so that the bytes can be read straight into it. The length test comes
    // first, so a stream shorter than the tag counts as untagged and isn't read.
    std::string tag(sct::kLegacyDesignTag.size(), '\0');
    const bool tagged = Stream.Size() - start >= int64_t(tag.size()) &&
                        (Stream.ReadBuffer(tag.data(), int64_t(tag.size())), tag == sct::kLegacyDesignTag);
    int16_t version = 0;
    bool inSong = true;
    std::string name = "Untitled.scd";
    if (tagged) {
        version = ReadInt16(Stream);
        inSong = ReadByte(Stream) != 0;
        name = ReadLongStr(Stream);
    } else {
        // The bytes read while looking for the tag belong to the design list, so they are handed
        // back.
        Stream.SetPosition(start);
    }
    m.ClearDesign();
    m.FileName = name;
    if (inSong) {
        std::string designVersion;
        m.BeginLoad();
        const bool read = sct::ReadDesignList(Stream, m.Root(), designVersion);
        m.EndLoad();
        if (!read) throw EStreamError("The design in the project is damaged: " + m.Root().LastError);
        m.Untitled = !tagged;
        m.RenumberControlsForVersion(designVersion);
        m.AfterLoad();
        Restoring = false;
        RebuildParameters();
        Restoring = true;
        CapturePresets();
    } else {
        ReadDesignBody(Stream, false);
        m.AfterLoad();
        Restoring = false;
        RebuildParameters();
        Restoring = true;
        CapturePresets();
        // Version 1 has no values after the file name. Versions 2 and 3 store pairs of module id
        // and value, 8 bytes each; from version 4 on there are bare values in parameter order, 4
        // bytes each.
        if (version >= 2) {
            if (version >= 4) {
                const int32_t n = ReadCount(Stream, 4, "stored values");
                for (int32_t i = 0; i < n; ++i) {
                    const float v = ReadFloat(Stream);
                    // A value without a parameter is still read, just not used: with 3 stored
                    // values and 2 parameters the third is skipped, and the bounds behind it are
                    // found at the right place.
                    if (i < int32_t(m.Parameters().size())) m.SetParameterNormalized(-1, i, v);
                }
            } else {
                const int32_t n = ReadCount(Stream, 8, "stored values");
                m.Root().ApplyPreset(0);
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t id = ReadInt32(Stream);
                    const float v = ReadFloat(Stream);
                    // Values are matched by id, so pairs whose control is no longer in the design
                    // have no effect.
                    for (TSPGuiControl* c : m.Parameters())
                        if (c->ProcessorID == id) c->SetValue(CurrentProgram(), v);
                }
            }
            m.Recompile();
        }
        // The bounds follow the values in the stream, so they can be read only after all of those
        // have been consumed.
        if (version >= 3) ReadPanelBounds(Stream);
    }
    InSong = inSong;
}

// Linked means that the design lives in the song. Leaving that state asks for a file name;
// cancelling returns false and changes nothing. The file isn't written here but by the next
// WriteSettings, which saves the design whenever InSong is false.
bool TRizudUdivDesignHost::SetLinked(bool Linked)
{
    if (InSong && !Linked) {
        ShowMessageDialog(sct::kUnlinkMessage, mtInformation, mbOK);
        plat::FileDialogOptions o;
        o.title = "Filename for un-linked plugin";
        o.filter = "Modulith Files|*.scd";
        o.defaultExt = "scd";
        o.overwritePrompt = true;
        const std::string folder = fnd::ExtractFilePath(Master().FileName);
        std::error_code ec;
        o.initialDir = !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder : DataFolder;
        std::string name = fnd::ExtractFileName(Master().FileName);
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, name)) return false;
        Master().FileName = name;
        Master().Untitled = false;
        ShowInfoMessage(sct::kUnlinkedSavedLaterMessage);
        InSong = false;
        return true;
    }
    InSong = Linked;
    return true;
}

void TRizudUdivDesignHost::StorePresets()
{
    TSPMaster& m = Master();
    m.BeginLoad();
    // Undoes Lock and BeginLoad in reverse order on every way out, so an exception while the
    // presets are written leaves neither of them in force.
    struct End {
        TRizudUdivDesignHost& C;
        ~End()
        {
            C.Unlock();
            C.Master().EndLoad();
        }
    };
    Lock();
    End end{*this};
    TSPList& root = m.Root();
    root.Presets().Clear();
    // Stops at the first program that isn't valid; programs without a name are skipped. Preset
    // numbers can therefore differ from program numbers: "A", "", "C" become presets 0 and 1,
    // holding the values of programs 0 and 2.
    for (int32_t p = 0; p < ProgramCount && ValidProgram(p); ++p) {
        const std::string name = fnd::TrimBlanks(GetProgramName(p));
        if (name.empty()) continue;
        sct::TSPXPreset& preset = root.Presets().Add();
        preset.Name = name;
        root.WritePreset(preset, p, false);
    }
    root.PresetsChanged();
}

// Carries the card's own parameters, those below First(), across the base's rebuild: their states,
// their descriptions and their values in each program. The design's parameters are left as the
// rebuild made them.
void TRizudUdivDesignHost::RebuildParameters()
{
    const size_t own = size_t(First());
    std::vector<TParamState> states(ParamStates.begin(), ParamStates.begin() + long(std::min(own, ParamStates.size())));
    std::vector<TParamInfo> infos;
    for (size_t i = 0; ParamInfos && i < states.size() && i < ParamInfos->Items.size(); ++i)
        infos.push_back(ParamInfo(int32_t(i)));
    std::vector<std::vector<float>> values;
    for (const auto& p : Programs)
        values.emplace_back(p.Values.begin(), p.Values.begin() + long(std::min(own, p.Values.size())));
    TPBPlugin::RebuildParameters();
    // The lists may have another length after the rebuild, so each copy is held to the shorter of
    // the old and the new one.
    for (size_t i = 0; i < states.size() && i < ParamStates.size(); ++i)
        ParamStates[i] = states[i];
    for (size_t i = 0; ParamInfos && i < infos.size() && i < ParamInfos->Items.size(); ++i)
        ParamInfo(int32_t(i)) = infos[i];
    for (size_t p = 0; p < Programs.size() && p < values.size(); ++p)
        for (size_t i = 0; i < values[p].size() && i < Programs[p].Values.size(); ++i)
            Programs[p].Values[i] = values[p][i];
    // Comes after all copies, so that the values applied are the ones carried over.
    ApplyAllParameters(true);
}

void TRizudUdivDesignHost::AfterRebuildParameters()
{
    TSPMaster& m = Master();
    struct Row {
        int32_t Controller;
        bool* Handled;
        bool ByParameter;
    };
    // Decides for volume, pan and expression whether the design or the card answers the
    // controller. For the first two, a mapping of the controller to one of the design's parameters
    // also counts as the design answering; expression counts only when the design listens to it.
    const Row rows[] = {{kVolumeController, &DesignHandlesVolume, true},
                        {kPanController, &DesignHandlesPan, true},
                        {kExpressionController, &DesignHandlesExpression, false}};
    for (const Row& r : rows) {
        bool used = m.ListensToController(r.Controller);
        if (!used && r.ByParameter && CtrlMap) {
            const TCCMapping* c = CtrlMap->GetController(cards::kKindCC, r.Controller);
            if (c)
                for (const auto& t : c->Targets)
                    used = used || (t.TargetKind == cards::kTargetParameter && t.Target >= First());
        }
        *r.Handled = used;
        // The card follows the channel only where the design doesn't. If controller 7 drives a
        // design parameter, the channel volume is left out, or one movement would act twice.
        if (r.Controller == kVolumeController) VolumeFollowsChannel = !used;
        if (r.Controller == kPanController) PanFollowsChannel = !used;
        if (used || !CtrlMap) continue;
        // The old entry goes before the new one is added, so that repeated rebuilds don't pile up
        // mappings. The new one is marked as automatic.
        CtrlMap->ClearController(cards::kKindCC, r.Controller);
        if (TParamCtrl* c = CtrlMap->AddMapping(cards::kKindCC, cards::kTargetController, r.Controller, r.Controller))
            c->Automatic = 1;
    }
}

bool TRizudUdivDesignHost::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    if (Number < First()) return TPBPlugin::GetParameterDisplay(KindCode, Number, Text, X);
    if (Number >= ParameterCount) return false;
    // The master counts its parameters from zero, so with First() at 4 the card's parameter 7 is
    // the design's parameter 3.
    TSPGuiControl* c = Master().Parameter(Number - First());
    if (!c) return false;
    // Shows the parameter's current value, not X, which is used for the card's own parameters
    // only.
    Text = c->FormatValue(GetParameter(Number)).substr(0, kDisplayTextLength);
    return !Text.empty();
}

// ---- processing ----

// The block's steps are marked inline: in position-independent code the compiler would
// otherwise call each of them, as another library could replace them.
[[gnu::always_inline]] inline bool TRizudUdivDesignHost::RenderOutputs(const float*& SteadyLast)
{
    // Most designs have one output module: no walk over the ports.
    if (AudioOutputs.size() == 1) [[likely]] {
        TOutPutChannelSum& o = *AudioOutputs[0].OutputChannel;
        const bool sound = o.RunProcessList();
        // The design's ports leave their two channels apart; the card's own ports interleave.
        const int32_t n = Frames();
        // The short way needs all of these: sound, no gain ramp under way, a whole block and
        // channels still lying apart. Otherwise FinishPorts does the interleaving and the gain as
        // separate steps.
        if (sound && RampBlocks == 0 && n > 0 && Info->BlockLength == n && o.Planar) [[likely]] {
            ApplyGain(0, o.LeftInput(), o.RightInput());
            // The block holds left and right by turns, so the last frame of 64 starts at 2 * 63 =
            // 126. A pointer that isn't null also tells PlayBlock that this was the steady pass.
            SteadyLast = o.StereoBlock() + 2 * (n - 1);
            return true;
        }
        FinishPorts(sound);
        return sound;
    }
    bool sound = false;
    // The call stands on the left of the ||, so every output module runs; the other way round, the
    // first one with sound would keep the rest from being processed.
    for (auto& port : AudioOutputs)
        sound = port.OutputChannel->RunProcessList() || sound;
    FinishPorts(sound);
    return sound;
}

void TRizudUdivDesignHost::FinishPorts(bool Sound)
{
    // Planar ports are interleaved even without sound, so that their blocks hold this block's
    // samples and not older ones. The gain is applied only where there is something to hear.
    for (size_t p = 0; p < AudioOutputs.size(); ++p)
        if (AudioOutputs[p].OutputChannel->Planar) {
            const TOutPutChannelSum& o = *AudioOutputs[p].OutputChannel;
            InterleaveOutput(int32_t(p), o.LeftInput(), o.RightInput(), Info->BlockLength);
        }
    if (Sound) ApplyOutputGain();
}

[[gnu::always_inline]] inline void TRizudUdivDesignHost::KeepLastFrame(bool Sound, const float* SteadyLast)
{
    // Every block keeps it: only the card's ports are written, and those a block before kept.
    // The steady block: its one port sounds, as it did the block before.
    if (SteadyLast && FLastFramePorts == 1) [[likely]] {
        FLastFrame[0] = SteadyLast[0];
        FLastFrame[1] = SteadyLast[1];
        return;
    }
    const int32_t n = Frames();
    size_t kept = 0;
    for (auto port = AudioOutputs.begin(); Sound && n > 0 && port != AudioOutputs.end() && kept < kTailPorts;
         ++port, ++kept) {
        const float* b = port->OutputChannel->StereoBlock();
        FLastFrame[2 * kept] = b[2 * n - 2];
        FLastFrame[2 * kept + 1] = b[2 * n - 1];
    }
    // Clears the frames of ports that were kept a block ago but not now. With 3 kept before and 1
    // now, ports 1 and 2 are set to zero, so a later fade doesn't start from an old level.
    for (size_t p = kept; p < FLastFramePorts; ++p)
        FLastFrame[2 * p] = FLastFrame[2 * p + 1] = 0.0f;
    FLastFramePorts = kept;
}

bool TRizudUdivDesignHost::CompilesBesideBlocks() const
{
    // A card the rack has not added yet has no block to wait for, nor has one whose stored state
    // the rack reads, which it does under its lock with its blocks held.
    return !cards::OnRenderThread && cards::LiveRenders.load(std::memory_order_acquire) > 0 &&
           !Aside.load(std::memory_order_acquire) && !Restoring;
}

[[gnu::always_inline]] inline bool TRizudUdivDesignHost::PlayDesign(TSPMaster& M, const float*& SteadyLast)
{
    // After this many silent blocks the design is no longer run or ticked. NoteOn and NoteOff set
    // the count back to zero, which wakes it.
    if (SilentBlocks >= Timeout) [[unlikely]] {
        ZeroOutputs();
        Sounding = false;
        return false;
    }
    bool r;
    if (Bypassed) [[unlikely]] {
        r = CopyInputToOutputs();
    } else {
        r = RenderOutputs(SteadyLast);
        // The design's clock moves on after rendering, by the frames just played; a bypassed block
        // doesn't move it.
        M.Tick(Frames());
        M.RunBlockCallbacks();
    }
    Sounding = true;
    return r;
}

template <bool AroundCompile>
[[gnu::always_inline]] inline bool TRizudUdivDesignHost::PlayBlock(TSPMaster& M, bool Cut, bool FadeOut)
{
    // After a cut the new sound has to come up from zero, unless this very block is asked to fade
    // out.
    if (Cut && !FadeOut) FFadeIn = true;
    Resume();
    // A plain look is enough here and costs little in each block; EndPendingNotes takes the
    // request with the ordering it needs.
    if (FNotesOffPending.load(std::memory_order_relaxed) != 0) [[unlikely]]
        EndPendingNotes();
    bool r = false;
    const float* steadyLast = nullptr;
    // One way out, so that the block's end is taken inline.
    if (!Active || M.Locked) [[unlikely]] {
        ZeroOutputs();
        Sounding = false;
    } else if (HasInputModules()) {
        // An effect's silence counts no blocks against it.
        PullInputs();
        r = PlayDesign(M, steadyLast);
    } else {
        r = PlayDesign(M, steadyLast);
        // Only instruments count their silent blocks, and one block with sound starts the count
        // anew.
        SilentBlocks = r ? 0 : SilentBlocks + 1;
    }
    // Over one block to and from silence around a compile, so that it is heard without a click.
    if (FadeOut || FFadeIn) [[unlikely]] {
        // With steadyLast set to null, KeepLastFrame reads the faded samples the long way and
        // SuspendKnowing isn't told of a steady block.
        FadeBlock(FadeOut, r);
        steadyLast = nullptr;
    }
    if (AroundCompile && Cut && !FadeOut) {
        // Runs after the ramp in, so the old level falling to zero isn't scaled by that ramp as
        // well: the new sound rises while the last frame's level dies away. When the design was
        // silent, the tail alone is written, and the block counts as sound.
        FadeFromLastFrame(r);
        r = true;
        steadyLast = nullptr;
    }
    // After all fades, so that the frame kept is the one really sent out and the next cut
    // continues from it.
    KeepLastFrame(r, steadyLast);
    ProducedSignal = r;
    // The steady pass runs only in an active block with sound.
    SuspendKnowing(steadyLast != nullptr);
    return r;
}

TLV_HOT bool TRizudUdivDesignHost::ProcessBlock()
{
    TSPMaster& m = Master();
    // Read before the fade is: a block that fades itself has no cut left to fade.
    const bool cut = m.TakeUnfadedCut();
    const uint8_t rebuild = m.RebuildState();
    // Most blocks have no compile around them, nor its fades.
    if (cut || !TSPMaster::Plays(rebuild)) [[unlikely]]
        return BlockAroundCompile(cut, rebuild);
    // The template argument is false, which removes the tail code from this common path at compile
    // time.
    return PlayBlock<false>(m, false, false);
}

// The rare parts of the block, out of its way: its steady path stays a few cache lines.

bool TRizudUdivDesignHost::BlockAroundCompile(bool Cut, uint8_t Rebuild)
{
    // The window thread compiles the design: the card is silent until it has, its MIDI and
    // values waiting in their queues, and no block waits for the compile.
    if (TSPMaster::HoldsBlocks(Rebuild)) return HeldBlock(Cut);
    return PlayBlock<true>(Master(), Cut, TSPMaster::AsksFade(Rebuild));
}

bool TRizudUdivDesignHost::HeldBlock(bool Cut)
{
    // The first held block after a cut carries the last frame down to zero; those after it report
    // silence. FFadeIn makes the first block played after the hold ramp up.
    Sounding = false;
    FFadeIn = true;
    // Only the ports' blocks are written: the design itself is left alone.
    if (Cut) FadeFromLastFrame(false);
    ProducedSignal = Cut;
    KeepLastFrame(false, nullptr);
    return Cut;
}

void TRizudUdivDesignHost::EndPendingNotes()
{
    // The exchange takes the request once and resets it in one step, so a request made meanwhile
    // isn't lost. A value of 2 mutes the notes; 1 lets them end as after a release.
    if (const uint8_t off = FNotesOffPending.exchange(0, std::memory_order_acquire)) Master().AllNotesOff(off == 2);
}

void TRizudUdivDesignHost::FadeBlock(bool Out, bool Sound)
{
    const int32_t n = Frames();
    // Asked to fade out while its ramp in is still due: the block before ended in silence, and
    // a voice carried over at its level would step there.
    const float step = Out && FFadeIn ? 0.0f : n > 0 ? 1.0f / float(n) : 1.0f;
    for (auto& port : AudioOutputs) {
        float* b = port.OutputChannel->StereoBlock();
        // For 4 frames the gains are 0.75, 0.5, 0.25, 0 going out and 0, 0.25, 0.5, 0.75 coming
        // in, so the silent end is reached exactly.
        for (int32_t i = 0; i < n; ++i) {
            const float g = Out ? float(n - 1 - i) * step : float(i) * step;
            b[2 * i] *= g;
            b[2 * i + 1] *= g;
        }
    }
    // A ramp in that met silence waits for the first block with sound: a note played after
    // the notes were muted starts from the voice's last level, which would step.
    if (Sound) FFadeIn = false;
    // A hold that ends before the next block still has that block ramp in from the silence.
    if (Out) {
        Master().FadedOut();
        FFadeIn = true;
    }
}

void TRizudUdivDesignHost::FadeFromLastFrame(bool Add)
{
    // Draws a line from the last frame's level to zero. With 4 frames and a kept level of 0.8 the
    // values are 0.6, 0.4, 0.2, 0. Add lays them over the block's sound; without it the block's
    // old contents are replaced.
    const int32_t n = Frames();
    const float step = n > 0 ? 1.0f / float(n) : 1.0f;
    for (size_t p = 0; p < AudioOutputs.size(); ++p) {
        float* b = AudioOutputs[p].OutputChannel->StereoBlock();
        // Only the first kTailPorts ports have a kept frame; the others start from zero and so get
        // no tail.
        const float l = p < kTailPorts ? FLastFrame[2 * p] : 0.0f;
        const float r = p < kTailPorts ? FLastFrame[2 * p + 1] : 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float g = float(n - 1 - i) * step;
            b[2 * i] = (Add ? b[2 * i] : 0.0f) + g * l;
            b[2 * i + 1] = (Add ? b[2 * i + 1] : 0.0f) + g * r;
        }
    }
}

void TRizudUdivDesignHost::NoteOn(const TCardMidiEvent& Event)
{
    Master().NoteOn(Event);
    // A release wakes the design in the same way as a press does: both start the count of silent
    // blocks anew, so a design that had timed out runs again.
    SilentBlocks = 0;
}

void TRizudUdivDesignHost::NoteOff(const TCardMidiEvent& Event)
{
    Master().NoteOff(Event);
    SilentBlocks = 0;
}

namespace {

// The notes of a design that compiles end at its next block; else at once.
void EndNotes(TSPMaster& Master, std::atomic<uint8_t>& Pending, bool Mute)
{
    // During a compile the render thread must not touch the design's notes, so it leaves a request
    // that PlayBlock carries out.
    if (cards::OnRenderThread && Master.Rebuilding()) {
        uint8_t was = Pending.load(std::memory_order_relaxed);
        const uint8_t want = Mute ? 2 : 1;
        // The request is only ever raised: a mute, 2, isn't weakened by a plain release, 1, that
        // comes after it. When the exchange fails, was holds the newer value and the test is made
        // again.
        while (was < want && !Pending.compare_exchange_weak(was, want, std::memory_order_release)) {
        }
        return;
    }
    Master.AllNotesOff(Mute);
}

} // namespace

// The channel matters to the base only; in the design the notes of all channels are muted.
void TRizudUdivDesignHost::AllSoundOff(int32_t Channel)
{
    TPBPlugin::AllSoundOff(Channel);
    EndNotes(Master(), FNotesOffPending, true);
}

void TRizudUdivDesignHost::AllNotesOff(int32_t Channel)
{
    TPBPlugin::AllNotesOff(Channel);
    EndNotes(Master(), FNotesOffPending, false);
}

void TRizudUdivDesignHost::SetInfo(TDSPRateInfo& Record)
{
    TPBPlugin::SetInfo(Record);
    Master().SetInfo(Record);
}

void TRizudUdivDesignHost::TempoChanged()
{
    TPBPlugin::TempoChanged();
    TSPMaster& m = Master();
    // The percentage divides by SongTempo, so at a tempo of zero the design keeps the percentage
    // it had.
    if (SongTempo > 0) m.SetTempoPercent(float(SongTempo2 / SongTempo * 100.0));
    m.SetTempo(float(SongTempo));
    m.SetTickLength(TimeInfo.MsPerTick);
}

void TRizudUdivDesignHost::KeyChanged()
{
    TPBPlugin::KeyChanged();
    Master().SetKey(float(SongKey));
}

void TRizudUdivDesignHost::MeterChanged()
{
    TPBPlugin::MeterChanged();
    Master().SetBeatsPerMeasure(float(BeatsPerMeasure));
    Master().SetBeatValue(float(BeatValue));
}

void TRizudUdivDesignHost::ProgramsChangedHook()
{
    TPBPlugin::ProgramsChangedHook();
    // Held while the design takes in the change, so that the card's processing doesn't meet
    // half-updated presets.
    Lock();
    Master().Root().PresetsChanged();
    Unlock();
}

void TRizudUdivDesignHost::SetProgram(int32_t P)
{
    // Choosing the current program again keeps the design's values.
    if (P == TRizududivFX::CurrentProgram) {
        // Returns without the base's program change, so values turned by hand since the program
        // was chosen stay.
        ParametersDirty = false;
        return;
    }
    TPBPlugin::SetProgram(P);
    Lock();
    Master().Root().PresetsChanged();
    Unlock();
}

// Nothing here keeps the new card; whoever takes the handle is responsible for ending it.
TDSPPLuginX** RizudUdivDesignMain() { return (new TRizudUdivDesignHost)->GetHandle(); }

// Accepts any card: one of another kind gives false, as does a design window that is refused or
// has nobody to show it.
bool sct::OpenNewDesign(TDSPPLuginX& Card)
{
    auto* card = dynamic_cast<TRizudUdivDesignHost*>(&Card);
    return card && card->Perform(kShowDesignWindow, nullptr, 0, 0, 0) == 1;
}
