#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugins/param_info.h"
#include "plugins/vst_abi.h"
#include "spmodules/gui_control.h"
#include "support/core_design.h"
#include "test_files.h"
#include "vstcore/modulith_vst_core.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kMs = kRate / 1000;

struct HostCall {
    int32_t Opcode, Index;
    intptr_t Value;
    float Opt;
};
std::vector<HostCall> gCalls;
VstTimeInfo gTime{};

intptr_t FakeHost(AEffect*, int32_t Opcode, int32_t Index, intptr_t Value, void*, float Opt)
{
    gCalls.push_back({Opcode, Index, Value, Opt});
    if (Opcode == audioMasterVersion) return 2400;
    if (Opcode == audioMasterGetTime) return reinterpret_cast<intptr_t>(&gTime);
    return 0;
}

// The effect object made in this process, as the entry makes it for a host.
struct Core {
    explicit Core(const std::string& Library)
    {
        vst::SetUpProcessOnce();
        gCalls.clear();
        C->OwnPath = Library;
        C->LoadDesign(&FakeHost);
        Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        Dispatch(effMainsChanged, 0, 1);
    }
    intptr_t Dispatch(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0)
    {
        return C->Effect()->dispatcher(C->Effect(), Opcode, Index, Value, Ptr, Opt);
    }
    void Send(uint8_t Status, uint8_t Data1, uint8_t Data2) { vst_test::SendMidi(C->Effect(), Status, Data1, Data2); }
    // Channel 0 of Frames frames; Inputs, when given, feed every input.
    std::vector<float> Render(int32_t Frames, const std::vector<float>* Inputs = nullptr, int32_t Channel = 0)
    {
        AEffect* e = C->Effect();
        std::vector<std::vector<float>> outs(size_t(e->numOutputs), std::vector<float>(size_t(Frames), 7.0f));
        std::vector<float*> o, in;
        for (auto& v : outs)
            o.push_back(v.data());
        std::vector<float> source = Inputs ? *Inputs : std::vector<float>(size_t(Frames));
        for (int32_t i = 0; i < e->numInputs; ++i)
            in.push_back(source.data());
        e->processReplacing(e, in.data(), o.data(), Frames);
        return outs.empty() ? std::vector<float>{} : outs[size_t(Channel)];
    }
    std::unique_ptr<TModulithVSTCore> C = std::make_unique<TModulithVSTCore>();
};

float Peak(const std::vector<float>& V)
{
    float p = 0;
    for (float x : V)
        p = std::max(p, std::fabs(x));
    return p;
}

struct Library {
    tlv_test::TempDir Dir;
    std::string Path = Dir.File("design.so");
};

TEST(CoreGlue, AnEffectDesignTrailsItsInputByOneMillisecond)
{
    Library lib;
    vst_test::PassDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    AEffect* e = core.C->Effect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_FALSE(e->flags & effFlagsIsSynth);
    std::vector<float> in;
    for (int32_t i = 0; i < 3000; ++i)
        in.push_back(std::sin(float(i) * 0.01f));
    std::vector<float> out;
    // Odd host blocks: the output is the input one design block later, whatever they are.
    for (int32_t at = 0; at < 3000;) {
        const int32_t n = std::min<int32_t>(at % 2 ? 37 : 250, 3000 - at);
        std::vector<float> part(in.begin() + at, in.begin() + at + n);
        const std::vector<float> o = core.Render(n, &part);
        out.insert(out.end(), o.begin(), o.end());
        at += n;
    }
    for (int32_t i = 0; i < kMs; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    for (size_t i = kMs; i < out.size(); ++i)
        ASSERT_NEAR(out[i], in[i - kMs], 1e-6f) << i;
}

TEST(CoreGlue, EveryOutputModuleGetsTwoHostOutputs)
{
    Library lib;
    vst_test::PassDesign d(2);
    d.Export(lib.Path);
    Core core(lib.Path);
    EXPECT_EQ(core.C->Effect()->numOutputs, 4);
    std::vector<float> in(size_t(4 * kMs), 0.5f);
    core.Render(4 * kMs, &in);
    const std::vector<float> third = core.Render(4 * kMs, &in, 2);
    EXPECT_FLOAT_EQ(third.back(), 0.5f) << "the second module feeds outputs 3 and 4";
}

TEST(CoreGlue, TheRenderGateWritesSilenceAndTheSilenceRuleStopsAnIdleDesign)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f);
    core.C->BeginUpdate(true);
    EXPECT_EQ(Peak(core.Render(5 * kMs)), 0.0f) << "refused while the card updates";
    core.C->EndUpdate(true);
    EXPECT_GT(Peak(core.Render(5 * kMs)), 0.3f);
    core.Dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(Peak(core.Render(5 * kMs)), 0.0f) << "refused while suspended";
    core.Dispatch(effMainsChanged, 0, 1);

    core.Send(0x90, 69, 127);
    core.Send(0x80, 69, 0);
    core.Render(100 * kMs);
    EXPECT_LT(core.C->SilentBlocks, vst::kSilenceMs);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Peak(core.Render(100 * kMs)), 0.0f);
    EXPECT_EQ(core.C->SilentBlocks, vst::kSilenceMs) << "not rendered after 2048 ms of silence";
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f) << "a note wakes it";
}

TEST(CoreGlue, MappedControllersReachTheDesignAndAllNotesOffReleases)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f);
    core.Send(0xB0, 123, 0);
    core.Render(60 * kMs);
    EXPECT_EQ(Peak(core.Render(20 * kMs)), 0.0f);
    core.Send(0x90, 69, 127);
    core.Send(0xB0, 7, 99);
    EXPECT_EQ(core.C->Master().State().Controllers[7], 99) << "a named controller passes on";
}

class Dial : public TSPGuiController {};

TEST(CoreGlue, PanelControlsAreParametersFromZeroAndEditorChangesAutomate)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    for (int i = 0; i < 3; ++i) {
        TProcessorInfo info;
        info.TypeId = 100;
        info.NewProcessor = true;
        auto m = std::make_unique<Dial>();
        Dial& ref = *m;
        ASSERT_TRUE(core.C->Master().Root().AttachProcessor(std::move(m), info));
        ref.Caption = "Dial " + std::to_string(i);
        ref.SetControlIndex(i);
        ref.Minimum = 0;
        ref.Maximum = 10;
        ref.Step = 1;
    }
    core.C->RebuildParameters();
    AEffect* e = core.C->Effect();
    ASSERT_EQ(e->numParams, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        char name[32] = {};
        EXPECT_EQ(core.Dispatch(effGetParamName, i, 0, name), 1);
        EXPECT_STREQ(name, ("Dial " + std::to_string(i)).c_str());
        EXPECT_EQ(core.C->ParamStates[size_t(i)].NRPNNumber, 16 + i);
    }
    e->setParameter(e, 1, 0.5f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.5f);
    EXPECT_FLOAT_EQ(core.C->GetParameter(1), 5);

    gCalls.clear();
    EXPECT_TRUE(core.C->SetParameterAutomated(2, 0.3f));
    EXPECT_FLOAT_EQ(core.C->GetParameter(2), 3);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().Opcode, audioMasterAutomate);
    EXPECT_EQ(gCalls.back().Index, 2);
    EXPECT_FLOAT_EQ(gCalls.back().Opt, 0.3f);
}

} // namespace
