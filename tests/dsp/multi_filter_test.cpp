#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/filter_butterworth.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_rbj.h"
#include "dsp/filter_simple.h"
#include "dsp/multi_filter.h"
#include "render_scope.h"
#include "support/dsp_test_support.h"

namespace {

std::unique_ptr<TDSPMultiFilter> Node(int32_t rate = 44100)
{
    dsp_test::EnsureSignalBlocks();
    auto m = std::make_unique<TDSPMultiFilter>();
    m->CreatePrivateInfo();
    m->SetBuffered(true);
    m->SetSampleRate(rate, -1);
    return m;
}

void SetParameters(TDSPFilter& f, float cutoff, float res, float bw)
{
    f.SetCutoff(cutoff);
    f.SetResonance(res);
    f.SetBandwidth(bw);
}

std::vector<float> Noise(size_t n, float amplitude, unsigned seed = 11)
{
    return dsp_test::UniformNoise(n, amplitude, seed);
}

// The reference: a bare filter of that type, one Process call per sample, unflushed.
std::vector<float> BareRun(int32_t type, int32_t rate, float cutoff, float res, float bw, const std::vector<float>& in)
{
    auto f = dsp::MakeMultiFilterType(type);
    dsp_test::SetUpFilter(*f, rate, cutoff, res, bw);
    std::vector<float> out;
    for (float x : in) {
        f->InputValue = x;
        f->Process();
        out.push_back(f->OutputValue);
    }
    return out;
}

// Runs a signal through the node's ProcessBlock, block by block.
std::vector<float> NodeBlocks(TDSPMultiFilter& m, const std::vector<float>& in)
{
    const size_t n = size_t(m.Info->BlockLength);
    std::vector<float> out;
    for (size_t pos = 0; pos + n <= in.size(); pos += n) {
        std::copy(in.begin() + pos, in.begin() + pos + n, m.InputBlock);
        m.ProcessBlock();
        out.insert(out.end(), m.OutputBlock, m.OutputBlock + n);
    }
    return out;
}

TEST(MultiFilter, ANewNodeHoldsTheFirstButterworthLowPassWithItsDefaults)
{
    TDSPMultiFilter m;
    EXPECT_EQ(typeid(m.Filter()), typeid(TButterworthFilter1LP));
    EXPECT_EQ(m.FilterType(), 0);
    EXPECT_EQ(m.FilterTypeValue(), 0.0f);
    EXPECT_TRUE(m.Ready);
    EXPECT_EQ(m.Filter().Cutoff(), 8000.0f);
    EXPECT_EQ(m.Filter().Resonance(), 0.001f);
    EXPECT_EQ(m.Filter().Bandwidth(), 0.5f);
}

TEST(MultiFilter, TypeValuesAreClampedRoundedAndComparedWithTheLastValue)
{
    struct Step {
        float Value;
        int16_t Type;
        bool Rebuilds;
        const std::type_info& Class;
    };
    const Step steps[] = {
        {36.4f, 36, true, typeid(TPinkNoiseFilter)},  {36.0f, 36, true, typeid(TPinkNoiseFilter)},
        {36.0f, 36, false, typeid(TPinkNoiseFilter)}, {-3.0f, 0, true, typeid(TButterworthFilter1LP)},
        {77.0f, 50, true, typeid(TLowLP4)},           {49.5f, 50, true, typeid(TLowLP4)},
        {48.5f, 48, true, typeid(TLowLP2)},           {NAN, 48, false, typeid(TLowLP2)},
    };
    auto m = Node();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Value);
        const TDSPFilter* before = &m->Filter();
        m->SetFilterType(s.Value);
        EXPECT_EQ(m->FilterType(), s.Type);
        EXPECT_EQ(&m->Filter() != before, s.Rebuilds);
        EXPECT_EQ(typeid(m->Filter()), s.Class);
        EXPECT_TRUE(m->Ready);
    }
}

TEST(MultiFilter, ASwitchCarriesParametersAndFlagWithZeroedState)
{
    auto m = Node(48000);
    m->SetFilterType(20);
    SetParameters(m->Filter(), 3000.0f, 0.7f, 0.2f);
    m->SetBandwidthOffsetsCutoff(true);
    NodeBlocks(*m, Noise(480, 0.8f)); // leaves state in the RBJ filter
    m->SetFilterType(9);
    ASSERT_EQ(typeid(m->Filter()), typeid(T24DBResonantFilter2LP));
    EXPECT_EQ(m->Filter().Cutoff(), 3000.0f);
    EXPECT_EQ(m->Filter().Resonance(), 0.7f);
    EXPECT_EQ(m->Filter().Bandwidth(), 0.2f);
    EXPECT_TRUE(m->Filter().BandwidthOffsetsCutoff);
    std::vector<float> impulse(480, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(NodeBlocks(*m, impulse), BareRun(9, 48000, 3000.0f, 0.7f, 0.2f, impulse));
}

// Whether built at once in the node's place or queued from another thread and adopted at the
// block start, a new type plays as the bare class set up with the carried parameters, whatever
// the place held before and whatever state that filter left.
TEST(MultiFilter, ANewTypeBuiltInPlaceOrQueuedPlaysAsTheBareClass)
{
    const auto noise = Noise(480, 0.9f);
    std::vector<float> impulse(480, 0.0f);
    impulse[0] = 1.0f;
    for (const int32_t before : {0, 19, 30, 44})
        for (int32_t type = 0; type < kMultiFilterTypeCount; ++type)
            for (const bool queued : {false, true}) {
                SCOPED_TRACE(std::to_string(before) + " -> " + std::to_string(type) + (queued ? " queued" : ""));
                auto m = Node(48000);
                m->SetBuffered(false);
                m->SetFilterType(float(before));
                SetParameters(m->Filter(), 3000.0f, 0.7f, 0.2f);
                for (float x : noise)
                    m->ProcessValue(x);
                // The same type by another value is a new filter too.
                const float value = float(type) + (type == before ? 0.25f : 0.0f);
                if (queued) {
                    m->QueueFilterType(value);
                    m->ApplyPendingType();
                } else {
                    m->SetFilterType(value);
                }
                std::vector<float> heard = impulse;
                for (float& x : heard)
                    m->ProcessValue(x);
                EXPECT_EQ(heard, BareRun(type, 48000, 3000.0f, 0.7f, 0.2f, impulse));
            }
}

TEST(MultiFilter, EveryPathGivesTheBareClassOutputBitForBit)
{
    const auto in = Noise(44 * 20, 0.9f);
    for (int32_t type : {0, 5, 9, 13, 20, 31, 44, 45, 47, 50}) {
        SCOPED_TRACE(type);
        const auto expected = BareRun(type, 44100, 1500.0f, 0.6f, 0.4f, in);
        auto make = [&] {
            auto m = Node();
            m->SetFilterType(float(type));
            SetParameters(m->Filter(), 1500.0f, 0.6f, 0.4f);
            return m;
        };
        auto block = make();
        EXPECT_EQ(NodeBlocks(*block, in), expected);

        auto inPlace = make();
        std::vector<float> buffer = in;
        for (size_t pos = 0; pos < buffer.size(); pos += 44)
            inPlace->ProcessInPlace(buffer.data() + pos);
        EXPECT_EQ(buffer, expected);

        auto inputs = make();
        std::vector<float> sample(1);
        inputs->Inputs[0] = sample.data();
        std::vector<float> viaSample;
        for (float x : in) {
            sample[0] = x;
            CurrentSampleIndex = 0;
            inputs->ProcessInputSample();
            viaSample.push_back(inputs->OutputBlock[0]);
        }
        EXPECT_EQ(viaSample, expected);
    }
}

TEST(MultiFilter, EveryTypeStaysFiniteAndBoundedAtExtremeSettings)
{
    std::vector<float> impulse(44 * 200, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> loud = Noise(44 * 200, 1.0f);
    for (int32_t type = 0; type < kMultiFilterTypeCount; ++type)
        for (float cutoff : {0.001f, 22050.0f})
            for (float res : {0.001f, 0.999f})
                for (float bw : {0.001f, 0.999f})
                    for (const auto* in : {&impulse, &loud}) {
                        SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << cutoff << " res " << res
                                                        << " bw " << bw << (in == &loud ? " noise" : " impulse"));
                        auto m = Node();
                        m->SetFilterType(float(type));
                        SetParameters(m->Filter(), cutoff, res, bw);
                        const auto out = NodeBlocks(*m, *in);
                        float peak = 0.0f;
                        bool finite = true;
                        for (float y : out) {
                            finite = finite && std::isfinite(y);
                            peak = std::max(peak, std::fabs(y));
                        }
                        EXPECT_TRUE(finite);
                        EXPECT_LT(peak, 1e4f); // the sharpest resonances peak near 1.6e3
                    }
}

TEST(MultiFilter, ABlockThatArrivesDuringASwitchLeavesTheOutputUntouched)
{
    auto m = Node();
    std::fill(m->InputBlock, m->InputBlock + 44, 0.5f);
    std::fill(m->OutputBlock, m->OutputBlock + 44, 7.0f);
    m->Ready = false;
    m->ProcessBlock();
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(m->OutputBlock[i], 7.0f);
}

TEST(MultiFilter, AQueuedTypeWaitsForTheBlockStartAndTakesTheQueuedParameters)
{
    auto m = Node();
    SetParameters(m->Filter(), 2000.0f, 0.3f, 0.6f);
    m->QueueFilterType(20.0f);
    m->QueueCutoff(1234.0f);
    EXPECT_EQ(m->FilterType(), 0);
    EXPECT_EQ(m->Filter().Cutoff(), 2000.0f);
    m->ProcessBlock();
    EXPECT_EQ(typeid(m->Filter()), typeid(TRBJFilterLP));
    EXPECT_EQ(m->FilterType(), 20);
    EXPECT_EQ(m->Filter().Cutoff(), 1234.0f);
    EXPECT_EQ(m->Filter().Resonance(), 0.3f);
    EXPECT_EQ(m->Filter().Bandwidth(), 0.6f);

    // Only the last request counts; a repeat of it is no request.
    m->QueueFilterType(5.0f);
    m->QueueFilterType(77.0f);
    const TDSPFilter* before = &m->Filter();
    m->QueueFilterType(50.0f);
    m->ApplyPendingType();
    EXPECT_EQ(m->FilterType(), 50);
    EXPECT_NE(&m->Filter(), before);
    before = &m->Filter();
    m->QueueFilterType(50.0f);
    m->ApplyPendingType();
    EXPECT_EQ(&m->Filter(), before);
}

// Types change only at block starts, with zeroed state and carried parameters, and the
// render thread never allocates: each run of blocks of one type is replayed on a bare
// filter and must match bit for bit.
TEST(MultiFilter, TypesQueuedWhileRenderingChangeOnlyAtBlockStarts)
{
    constexpr int32_t kBlocks = 3000;
    constexpr int32_t kN = 44;
    auto m = Node();
    SetParameters(m->Filter(), 2500.0f, 0.5f, 0.3f);
    const auto in = Noise(size_t(kBlocks) * kN, 0.7f);
    std::vector<float> out(in.size());
    std::vector<int16_t> types(kBlocks);
    // A change of object marks an adoption even where the type repeats.
    std::vector<const TDSPFilter*> filters(kBlocks);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> requests{0};
    const size_t allocationsBefore = tlv_test::AllocationsInRenderScopes();
    std::thread render([&] {
        int32_t seen = 0;
        tlv_test::BeginRenderScope();
        for (int32_t b = 0; b < kBlocks; ++b) {
            // Now and then wait for a request made since the last wait, so types change
            // however the two threads are scheduled.
            if (b % 100 == 0) {
                while (requests.load() == seen)
                    std::this_thread::yield();
                seen = requests.load();
            }
            std::copy(in.begin() + b * kN, in.begin() + (b + 1) * kN, m->InputBlock);
            m->ProcessBlock();
            std::copy(m->OutputBlock, m->OutputBlock + kN, out.begin() + b * kN);
            types[size_t(b)] = m->FilterType();
            filters[size_t(b)] = &m->Filter();
        }
        tlv_test::EndRenderScope();
        stop = true;
    });
    const float cycle[] = {9.0f, 20.0f, 44.0f, 13.0f, 45.0f, 0.0f};
    for (int i = 0; !stop; ++i) {
        m->QueueFilterType(cycle[i % 6]);
        ++requests;
    }
    render.join();
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocationsBefore);

    int changes = 0;
    for (int32_t first = 0; first < kBlocks;) {
        int32_t last = first;
        while (last + 1 < kBlocks && filters[size_t(last + 1)] == filters[size_t(first)])
            ++last;
        const std::vector<float> part(in.begin() + first * kN, in.begin() + (last + 1) * kN);
        const auto expected = BareRun(types[size_t(first)], 44100, 2500.0f, 0.5f, 0.3f, part);
        const std::vector<float> got(out.begin() + first * kN, out.begin() + (last + 1) * kN);
        EXPECT_EQ(got, expected) << "blocks " << first << ".." << last << " type " << types[size_t(first)];
        first = last + 1;
        ++changes;
    }
    EXPECT_GE(changes, kBlocks / 100);
}

} // namespace

// A buffered node (a card's voice filter that runs on its own blocks) changing type in the
// block hands its blocks on: nothing is allocated, and the new type filters as a bare one.
TEST(MultiFilter, ABufferedNodeChangesEveryTypeWithoutAllocatingAndFiltersAsThatTypeAlone)
{
    const auto in = Noise(960, 0.8f, 5);
    for (const int32_t rate : {44100, 48000, 96000}) {
        auto m = Node(rate);
        SetParameters(m->Filter(), 2000.0f, 0.6f, 0.3f);
        for (int32_t type = 0; type < kMultiFilterTypeCount; ++type) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, type " + std::to_string(type));
            m->SetFilterType(float((type + 25) % kMultiFilterTypeCount));
            NodeBlocks(*m, in); // state in the type before
            const float* blocks = m->Filter().ParamBlocks[0];
            {
                tlv_test::RenderScope scope;
                m->SetFilterType(float(type));
            }
            ASSERT_EQ(m->FilterType(), type);
            EXPECT_TRUE(m->Filter().Buffered);
            EXPECT_EQ(m->Filter().ParamBlocks[0], blocks);
            const std::vector<float> got = NodeBlocks(*m, in);
            std::vector<float> want = BareRun(type, rate, 2000.0f, 0.6f, 0.3f, in);
            want.resize(got.size()); // whole blocks only
            EXPECT_EQ(got, want);
        }
    }
}

namespace {

// A node of Type at Rate set to Cutoff, 0.6 and 0.4.
std::unique_ptr<TDSPMultiFilter> NodeOfType(int32_t Rate, int32_t Type, float Cutoff = 1500.0f)
{
    auto m = Node(Rate);
    m->SetFilterType(float(Type));
    SetParameters(m->Filter(), Cutoff, 0.6f, 0.4f);
    return m;
}

// M's blocks over In sound as a new bare filter of its type, rate and NodeOfType's settings.
void ExpectPlaysAsNew(TDSPMultiFilter& M, const std::vector<float>& In)
{
    const std::vector<float> heard = NodeBlocks(M, In);
    std::vector<float> fresh = BareRun(M.FilterType(), M.Info->SampleRate, 1500.0f, 0.6f, 0.4f, In);
    fresh.resize(heard.size()); // whole blocks only
    EXPECT_EQ(heard, fresh);
}

// Check at each rate for each type, a noise played into it Before.
void ForEveryRateAndType(const std::function<void(int32_t Rate, int32_t Type, const std::vector<float>& Before)>& Check)
{
    const auto before = Noise(480, 0.9f, 3);
    for (const int32_t rate : {44100, 48000, 96000})
        for (int32_t type = 0; type < kMultiFilterTypeCount; ++type) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, type " + std::to_string(type));
            Check(rate, type, before);
        }
}

} // namespace

// A voice cut silent: whatever the type's own clear keeps (a resonator's history) or zeroes (a
// band-pass's coefficients), the filter then plays as a new one of its type and settings.
TEST(MultiFilter, EveryTypeResetPlaysAsANewFilterOfItsTypeWithoutAllocating)
{
    const auto after = Noise(480, 0.9f, 4);
    ForEveryRateAndType([&](int32_t Rate, int32_t Type, const std::vector<float>& Before) {
        auto m = NodeOfType(Rate, Type);
        NodeBlocks(*m, Before);
        {
            tlv_test::RenderScope scope;
            m->ResetState();
        }
        ExpectPlaysAsNew(*m, after);
    });
}

// A copy of a design taking over a playing voice: a node of the same type goes on exactly as the
// one it took the state from, under its own settings when they differ; another type keeps its
// own start.
TEST(MultiFilter, EveryTypeTakesAnotherNodesRunningStateOfItsTypeOnly)
{
    const auto after = Noise(480, 0.9f, 6);
    ForEveryRateAndType([&](int32_t Rate, int32_t Type, const std::vector<float>& Before) {
        auto playing = NodeOfType(Rate, Type);
        NodeBlocks(*playing, Before);
        auto same = NodeOfType(Rate, Type);
        auto retuned = NodeOfType(Rate, Type, 2500.0f);
        auto other = NodeOfType(Rate, (Type + 1) % kMultiFilterTypeCount);
        same->CopyVoiceState(*playing);
        retuned->CopyVoiceState(*playing);
        other->CopyVoiceState(*playing);
        // The played node retuned as a knob retunes it.
        auto turned = NodeOfType(Rate, Type);
        NodeBlocks(*turned, Before);
        turned->Filter().SetCutoff(2500.0f);

        EXPECT_EQ(NodeBlocks(*same, after), NodeBlocks(*playing, after));
        EXPECT_EQ(NodeBlocks(*retuned, after), NodeBlocks(*turned, after));
        ExpectPlaysAsNew(*other, after);
    });
}
