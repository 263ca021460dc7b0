#pragma once

// Designs built in the studio's model and exported onto the plug-in core built beside the
// tests, for loading through the project's own VST host. Failures throw: the benchmarks
// use them too.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "plugins/vst_abi.h"
#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/design_export.h"
#include "structure/host_card.h"
#include "structure/module_factory.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"

#include "enveloped_sine_design.h"

namespace vst_test {

using tlv_test::kAdsrType;
using tlv_test::kMultiplyType;
using tlv_test::kSineType;

// The studio side of a design: lock, rate and ports as the design card would hold them.
class StudioHost : public sct::HostCard {
public:
    StudioHost() : Rate(MakeRateInfo(44100, 44)) { InitSignalBlocks(); }
    void Lock() override {}
    void Unlock() override {}
    TDSPRateInfo& RateInfo() override { return Rate; }
    int32_t OutputPortCount() const override { return 0; }
    void AddOutputPort(TSPBAse&) override {}
    void AddInputPort(TSPBAse&) override {}
    void RemovePortOf(TSPBAse&) override {}
    void Perform(int32_t) override {}
    TDSPRateInfo Rate;
};

// A design in the studio's model, written as a plug-in library onto the core built with the tests.
struct StudioDesign {
    TSPBAse& Add(int32_t Type) { return tlv_test::AddProcessor(Root(), Type); }
    TSPList& Root() { return Master.Root(); }
    void Export(const std::string& Path)
    {
        sct::SetCoreImageFile(TLV_VSTCORE_IMAGE);
        const bool saved = sct::SaveStructureFile(Root(), Path, 1);
        sct::SetCoreImageFile({});
        if (!saved) throw std::runtime_error(Root().LastError);
    }

    StudioHost Host;
    TSPMaster Master{&Host};
};

// Note pitch -> sine -> ADSR gated by the note -> voice combiner, in D; the combiner.
inline TSPBAse& AddEnvelopedSine(StudioDesign& D) { return tlv_test::AddEnvelopedSine(D.Root()); }

// The enveloped sine -> stereo output.
struct SineDesign : StudioDesign {
    SineDesign()
    {
        Voices = &AddEnvelopedSine(*this);
        Out = &static_cast<TOutPutChannelSum&>(Add(kOutputChannelType));
        Out->ConnectInput(0, 0, Voices);
    }
    TOutPutChannelSum* Out = nullptr;
    // The voices' sum that feeds the output.
    TSPBAse* Voices = nullptr;
};

// Stereo input straight to one or more stereo outputs.
struct PassDesign : StudioDesign {
    explicit PassDesign(int Outputs = 1)
    {
        TSPBAse& in = Add(kInputChannelType);
        for (int i = 0; i < Outputs; ++i) {
            TSPBAse& out = Add(kOutputChannelType);
            out.ConnectInput(0, 0, &in);
            out.ConnectInput(1, 1, &in);
        }
    }
};

// An effect the note plays: each side of the stereo input times the note's enveloped sine.
struct NoteTremoloDesign : StudioDesign {
    NoteTremoloDesign()
    {
        In = &static_cast<TInputChannelSum&>(Add(kInputChannelType));
        TSPBAse& voices = AddEnvelopedSine(*this);
        Out = &static_cast<TOutPutChannelSum&>(Add(kOutputChannelType));
        for (int16_t side : {0, 1}) {
            TSPBAse& times = Add(kMultiplyType);
            times.ConnectInput(0, side, In);
            times.ConnectInput(1, 0, &voices);
            Out->ConnectInput(side, 0, &times);
        }
    }
    TOutPutChannelSum* Out = nullptr;
    TInputChannelSum* In = nullptr;
};

// The pitch of a signal from its rising zero crossings, interpolated between samples.
inline double MeasuredFrequency(const std::vector<float>& V, size_t From, size_t To, int32_t Rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = std::max<size_t>(From, 1); i < To && i < V.size(); ++i)
        if (V[i - 1] < 0.0f && V[i] >= 0.0f) {
            const double at = double(i - 1) + V[i - 1] / (V[i - 1] - V[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * Rate / (last - first) : 0.0;
}

// One MIDI message to the effect, as a host's event list carries it.
inline void SendMidi(AEffect* Effect, uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(e);
    e.midiData[0] = char(Status);
    e.midiData[1] = char(Data1);
    e.midiData[2] = char(Data2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&e);
    Effect->dispatcher(Effect, effProcessEvents, 0, 0, &list, 0.0f);
}

} // namespace vst_test
