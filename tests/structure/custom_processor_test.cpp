/*
 * Checks the module that wraps a nested level and exposes the port modules inside it as its own
 * inputs and outputs. Adding or deleting a port module changes the outer ports, while names, mute
 * flags and pushed values cross the boundary between the two. Compile looks through the wrappers
 * to the real sources, so nesting must not alter the run list or the samples. GainDesign builds
 * one signal path both ways to prove that; wires have to be in place before Compile is called.
 */
#include "structure/custom_processor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../spmodules/support/test_modules.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "spmodules/channel_modules.h"
#include "support/test_host.h"

namespace {

using sct_test::Design;

constexpr int32_t kTestModuleType = 100;

// Constructs a test module with its arguments and hands it to the level, which then owns it. Add,
// by contrast, lets the design create the module from its type number.
template <class T, class... A> T& Attach(TSPList& Level, A&&... Args)
{
    TProcessorInfo info;
    info.TypeId = kTestModuleType;
    info.NewProcessor = true;
    auto m = std::make_unique<T>(std::forward<A>(Args)...);
    T& ref = *m;
    EXPECT_TRUE(Level.AttachProcessor(std::move(m), info));
    return ref;
}

// The cast is unchecked, so the type number must be one for which the design creates a T.
template <class T> T& Add(Design& d, int32_t Type, TSPList& Level) { return static_cast<T&>(d.Add(Type, &Level)); }

TCustomSignalProcessor& AddCustom(Design& d, TSPList& Level)
{
    return Add<TCustomSignalProcessor>(d, sct::kCustomProcessorType, Level);
}

TEST(CustomProcessor, PortModulesNumberTheOuterPorts)
{
    Design d;
    auto& cp = AddCustom(d, d.Master.Root());
    TSPList& inner = cp.NestedLevel();
    std::vector<TSPCustomInput*> ins;
    for (int i = 0; i < 3; ++i)
        ins.push_back(&Add<TSPCustomInput>(d, sct::kCustomInputType, inner));
    Add<TSPCustomOutput>(d, sct::kCustomOutputType, inner);
    ASSERT_EQ(cp.InputCount(), 3);
    EXPECT_EQ(cp.OutputCount(), 1);
    EXPECT_EQ(ins[2]->Index, 2);
    // A wire on the third input follows it when the second goes.
    auto& source = Attach<spm_test::Constant>(d.Master.Root(), 1.0f);
    ASSERT_TRUE(cp.ConnectInput(2, 0, &source));
    auto& second = Attach<spm_test::Constant>(d.Master.Root(), 2.0f);
    ASSERT_TRUE(cp.ConnectInput(1, 0, &second));

    TProcessorInfo gone;
    gone.ID = ins[1]->ProcessorID;
    // After this call ins[1] must not be used, as its module has been removed; the checks below
    // read just the first and third entries.
    ASSERT_TRUE(inner.DeleteProcessor(gone, true));
    EXPECT_EQ(cp.InputCount(), 2);
    EXPECT_EQ(ins[0]->Index, 0);
    // The third port closes up to index 1, and the outer wires have to move with it. Otherwise the
    // source wired to input 2 would feed a port that no longer exists.
    EXPECT_EQ(ins[2]->Index, 1);
    EXPECT_EQ(cp.FindInputModule(1), ins[2]);
    ASSERT_EQ(cp.Input(1).Connections.size(), 1u);
    EXPECT_EQ(cp.Input(1).Connections[0].Module, &source);
    EXPECT_TRUE(cp.Input(0).Connections.empty());
    EXPECT_TRUE(second.Output(0).Connections.empty()) << "the removed port's outer wire goes with it";
}

TEST(CustomProcessor, NamesTravelBetweenPortAndModule)
{
    Design d;
    auto& cp = AddCustom(d, d.Master.Root());
    auto& in = Add<TSPCustomInput>(d, sct::kCustomInputType, cp.NestedLevel());
    auto& out = Add<TSPCustomOutput>(d, sct::kCustomOutputType, cp.NestedLevel());
    EXPECT_EQ(cp.Input(0).Name, "In");
    EXPECT_EQ(cp.Output(0).Name, "Custom Processor Output");
    in.Caption = "Frequency";
    in.Name = std::string(40, 'f');
    in.PropertiesChanged();
    EXPECT_EQ(cp.Input(0).Name, "Frequency");
    // The port's name comes from the caption, its label from the module's name. The 40 characters
    // are cut to 32.
    EXPECT_EQ(cp.Input(0).Label.size(), 32u);
    cp.Output(0).Name = "Level";
    cp.Output(0).Disabled = true;
    // This is the other direction: the outer port was edited, and the notification carries its
    // name and mute flag to the output module inside.
    cp.Notify(&d.Master.Root(), sct::kNotifyPushOutputNames, 0, 0, 0);
    EXPECT_EQ(out.Caption, "Level");
    EXPECT_TRUE(out.Disabled);
    // An input number with no port behind it is refused, not created.
    EXPECT_FALSE(cp.PullInputPortNames(5));
}

// source -> gain (x constant) -> output, either flat or through two custom processors nested
// in each other.
struct GainDesign {
    // Keeps a and b as the modules that currently supply the signal and the factor. Each nested
    // level wires them to its wrapper's inputs, then replaces them with its own two input modules,
    // so the gain at the innermost level is connected the same way as in the flat form.
    explicit GainDesign(bool Nested)
    {
        TSPList& root = D.Master.Root();
        auto& osc = Attach<spm_test::Sine>(root, 0.013f);
        auto& half = Attach<spm_test::Constant>(root, 0.5f);
        Out = &static_cast<TOutPutChannelSum&>(D.Add(kOutputChannelType));
        TSPList* level = &root;
        TSPBAse* a = &osc;
        TSPBAse* b = &half;
        int16_t portA = 0, portB = 0;
        std::vector<TCustomSignalProcessor*> cps;
        if (Nested) {
            for (int depth = 0; depth < 2; ++depth) {
                auto& cp = AddCustom(D, *level);
                cps.push_back(&cp);
                TSPList& inner = cp.NestedLevel();
                auto& inA = Add<TSPCustomInput>(D, sct::kCustomInputType, inner);
                auto& inB = Add<TSPCustomInput>(D, sct::kCustomInputType, inner);
                Add<TSPCustomOutput>(D, sct::kCustomOutputType, inner);
                cp.ConnectInput(0, portA, a);
                cp.ConnectInput(1, portB, b);
                a = &inA;
                b = &inB;
                portA = portB = 0;
                level = &inner;
            }
        }
        auto& gain = Attach<spm_test::Gain>(*level);
        Gain = &gain;
        gain.ConnectInput(0, portA, a);
        gain.ConnectInput(1, portB, b);
        TSPBAse* result = &gain;
        // Out through every level's output module, innermost first.
        for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
            TSPList& inner = (*it)->NestedLevel();
            // The output module is found by type, and it is fed by the result of the level below
            // it. The wrapper then becomes the result, so the next level out takes its signal from
            // the wrapper's output.
            for (int32_t i = 0; i < inner.ProcessorCount(); ++i)
                if (inner.Processor(i).ModuleType == sct::kCustomOutputType)
                    inner.Processor(i).ConnectInput(0, 0, result);
            result = *it;
        }
        Out->ConnectInput(0, 0, result);
        Out->ConnectInput(1, 0, result);
        // Compiling comes last because the process list is made from the wiring as it stands at
        // this point.
        D.Master.Compile();
    }
    std::vector<std::string> ListCaptions()
    {
        std::vector<std::string> out;
        for (const TRTProcEntry& e : Out->ProcessList())
            out.push_back(e.Module->Caption);
        return out;
    }
    std::vector<float> Render(int Blocks)
    {
        std::vector<float> samples;
        for (int b = 0; b < Blocks; ++b) {
            {
                tlv_test::RenderScope scope;
                Out->RunProcessList();
            }
            // The 64 samples are copied after each block, since the pointer refers to a buffer
            // that the next run fills again.
            samples.insert(samples.end(), Out->LeftInput(), Out->LeftInput() + 64);
        }
        return samples;
    }
    Design D;
    TOutPutChannelSum* Out = nullptr;
    TSPBAse* Gain = nullptr;
};

TEST(CustomProcessor, NestingCompilesToTheFlatDesign)
{
    GainDesign flat(false);
    GainDesign nested(true);
    EXPECT_EQ(nested.ListCaptions(), flat.ListCaptions());
    // The wrappers and port modules are absent, and so is the constant: it holds one value and
    // needs no run per block.
    EXPECT_EQ(flat.ListCaptions(), (std::vector<std::string>{"Osc", "G", "Out"}));
    const std::vector<float> a = flat.Render(4);
    const std::vector<float> b = nested.Render(4);
    EXPECT_EQ(a, b);
    // Guards against two silent designs passing as equal.
    EXPECT_NE(a[10], 0.0f);
}

TEST(CustomProcessor, AnUnconnectedInputReadsZeroInside)
{
    Design d;
    TSPList& root = d.Master.Root();
    auto& cp = AddCustom(d, root);
    TSPList& inner = cp.NestedLevel();
    auto& in = Add<TSPCustomInput>(d, sct::kCustomInputType, inner);
    Add<TSPCustomOutput>(d, sct::kCustomOutputType, inner);
    auto& osc = Attach<spm_test::Sine>(inner, 0.02f);
    auto& gain = Attach<spm_test::Gain>(inner);
    gain.ConnectInput(0, 0, &osc);
    gain.ConnectInput(1, 0, &in);
    // Processor 1 is the output module, as it was the second one added to the level.
    inner.Processor(1).ConnectInput(0, 0, &gain);
    auto& out = static_cast<TOutPutChannelSum&>(d.Add(kOutputChannelType));
    out.ConnectInput(0, 0, &cp);
    d.Master.Compile();
    EXPECT_TRUE(gain.Input(0).Live);
    EXPECT_FALSE(gain.Input(1).Live);
    EXPECT_FALSE(gain.Input(1).LiveCritical);
    // The value starts at 5 so that reading 0 proves the getter wrote it.
    TSPSampleRequest pulled{0, 5.0f, 0};
    gain.Input(1).SampleGetter(pulled);
    EXPECT_EQ(pulled.Value, 0.0f);

    // Wired from outside, the same inner module now reads the outer source.
    auto& one = Attach<spm_test::Sine>(root, 0.05f);
    cp.ConnectInput(0, 0, &one);
    d.Master.Compile();
    EXPECT_TRUE(gain.Input(1).Live);
    // The resolved source is the outer sine itself and not the port module the wire is attached
    // to, which is how rendering skips the boundary.
    EXPECT_EQ(gain.Input(1).Connections[0].ResolvedModule, &one);
    EXPECT_TRUE(cp.Input(0).Live);
}

TEST(CustomProcessor, PushedValuesCrossTheBoundary)
{
    Design d;
    auto& cp = AddCustom(d, d.Master.Root());
    auto& in = Add<TSPCustomInput>(d, sct::kCustomInputType, cp.NestedLevel());
    d.Master.Compile();
    TSPPushRecord r{0, 0.75f, 0};
    cp.NonCriticalInputChanged(r);
    EXPECT_EQ(in.HeldValue(0), 0.75f);
    // The third field is the port number. Port 3 does not exist on a module with one input, so the
    // push is dropped and the held value stays at 0.75.
    TSPPushRecord beyond{0, 0.5f, 3};
    cp.NonCriticalInputChanged(beyond);
    EXPECT_EQ(in.HeldValue(0), 0.75f);
}

TEST(CustomProcessor, FlagBytesFollowTheVersion)
{
    TCustomSignalProcessor cp;
    cp.InParentPanelFlag = false;
    TMemoryStream s;
    cp.WriteDataToStream(s);
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 0}));
    for (const char* version : {"1.62", "1.63"}) {
        TCustomSignalProcessor back;
        s.Seek(0, soBeginning);
        back.ReadDataFromStream(s, version);
        // The stored flag is false, yet data marked 1.62 leaves it at its default of true, while
        // 1.63 takes the stored byte. This keeps older designs showing their panels as before.
        EXPECT_EQ(back.InParentPanelFlag, std::string(version) == "1.62") << version;
    }
}

} // namespace
