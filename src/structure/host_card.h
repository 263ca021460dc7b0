#pragma once

// What a design's master needs of the card that runs it: the plug-in lock, the rate, the
// card's audio ports and its requests. The design cards fill it; tests use a small host.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/rate_info.h"
#include "plugins/param_display.h"

class TSPBAse;
class TSPGuiControl;
class TDSPPLuginX;

namespace sct {

// A card's audio ports as they stood: the ids of the channels they showed, in order, and the
// card's audio wires with the level each end keeps.
struct KeptPorts {
    struct Wire {
        TDSPPLuginX** Source;
        int16_t SourcePort;
        TDSPPLuginX** Destination;
        int16_t DestinationPort;
        float SourceGain, DestinationGain;
    };
    std::vector<int32_t> Outputs, Inputs;
    std::vector<Wire> Wires;
};

inline constexpr int32_t kRequestParametersChanged = 8017;
inline constexpr int32_t kRequestPortsChanged = 8020;

class HostCard {
public:
    virtual ~HostCard() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual TDSPRateInfo& RateInfo() = 0;
    virtual int32_t OutputPortCount() const = 0;
    // A port record with no connections whose channel object is Channel.
    virtual void AddOutputPort(TSPBAse& Channel) = 0;
    virtual void AddInputPort(TSPBAse& Channel) = 0;
    // Drops the port that holds Channel together with its rack connections.
    virtual void RemovePortOf(TSPBAse& Channel) = 0;
    virtual void Perform(int32_t Request) = 0;
    // Under the lock: the ports of the channels Old give way to ports of Outputs and Inputs, in
    // their order; with KeepWires the card's rack wires are put back at the same places.
    virtual void ReplacePorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                              const std::vector<TSPBAse*>& Inputs, bool KeepWires)
    {
        if (KeepWires) KeepConnections();
        for (TSPBAse* c : Old)
            RemovePortOf(*c);
        for (TSPBAse* c : Outputs)
            AddOutputPort(*c);
        for (TSPBAse* c : Inputs)
            AddInputPort(*c);
        if (KeepWires) RestoreConnections();
    }
    // Under the lock: the card's ports and wires as they are now, for PutBackPorts.
    virtual void KeepPorts(KeptPorts& Into) {}
    // Under the lock: as ReplacePorts, with the ports in Kept's order of their channels' ids and
    // Kept's wires at the ports of the same ids, levels and all; a wire whose port is gone is
    // dropped.
    virtual void PutBackPorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                              const std::vector<TSPBAse*>& Inputs, const KeptPorts& Kept)
    {
        ReplacePorts(Old, Outputs, Inputs, true);
    }
    // The program whose values the panel shows and edits.
    virtual int32_t CurrentProgram() const { return 0; }
    // The card's programs: a design's named presets become programs 0..n-1.
    virtual int32_t ProgramsHeld() const { return 0; }
    // Under the lock: the names of the programs whose values a design took from its presets,
    // by program (empty: the program keeps its name). The card swaps them in, copying nothing.
    virtual void TakePresetPrograms(std::vector<std::string>& Names) {}
    // A parameter changed on the user's behalf (panel, MIDI learn): the card stores it
    // through the master and tells its own host. False when the card takes no such change.
    virtual bool SetParameterAutomated(int32_t Index, float Value) { return false; }
    // Window thread, before a hand-over's lock step: the parameter tables for Controls (the
    // design's panel controls, numbered) made aside, for the step's rebuild of the parameters
    // to swap in; after the step, ReleasePreparedParameters frees what they replaced.
    virtual void PrepareParameters(const std::vector<TSPGuiControl*>& Controls) {}
    virtual void ReleasePreparedParameters() {}
    // Around a design replaced by a file: the card's rack wires are kept and put back.
    virtual void KeepConnections() {}
    virtual void RestoreConnections() {}
    // The name the rack shows for the card.
    virtual void SetDisplayName(const std::string& Name) {}
    // The card's text for a value of a parameter kind, as its own parameter display shows it.
    virtual std::string FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum)
    {
        std::string Text = cards::FixedText(Value, 2);
        FormatParamValue(int16_t(Kind), Text, Value, Minimum, Maximum);
        return Text;
    }
    // A recompile asked for off the GUI thread: true when the card runs it itself at its next
    // audio call, false when the master must post it to the GUI thread.
    virtual bool RecompileLater() { return false; }
    // True while the card's blocks run on another thread, each under the card's lock, and skip
    // a design that is rebuilding: a compile from the window thread then runs off the lock.
    virtual bool CompilesBesideBlocks() const { return false; }
};

} // namespace sct
